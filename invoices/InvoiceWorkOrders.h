#pragma once
// Equipment-maintenance work orders on invoice lines: the work-order field's
// rules and the cost transaction (emwotran, kind 1) of each line that names
// one. The work-order files are the host module's own database, which the
// posting's transaction does not cover, so the costs are not written inside
// it: after the posting, unposting or deletion has committed or rolled back,
// SettleInvoiceWorkOrders brings the transactions in line with the invoice
// as stored, in one transaction of its own on the work-order database. Each line of a posted invoice with a work order then has exactly
// one transaction, found by (invoiceno, reference), and each line of an
// unposted invoice none. The step can be run again at any time: a run that
// failed half-way is repaired by the next.

#include <QString>
#include <QStringList>

class TDataSet;
class TtbDatabase;

// APInTransemWOIDValidate: an empty value passes; a line with a job is
// refused with "This is a Job line and therefore cannot be used for
// equipment."; a number that is not a work order (exact, case-sensitive) with
// "This is not a valid Work Order ID number". Errors: Exception.
void ValidateInvoiceLineWorkOrder(const TDataSet& line, const QString& workOrder);

// APInTransemWOIDChange: a stored work order gives the line (in edit) its
// equipment and equipment cost code.
void InvoiceLineWorkOrderChange(TDataSet& line);

// The outcome of settling one invoice's work-order costs.
struct WorkOrderSettlement {
    int written = 0;
    int deleted = 0;
    // One entry per line that could not be settled, naming its work order.
    QStringList failures;
};

// TAPInv.PostWorkOrderCost and TAPInv.UnpostWorkOrderCost for every line of
// the invoice (vendor, number) on database (APINHEAD, APINTRANS): a posted
// invoice's line with a work order gets its transaction when it has none (and
// loses any duplicates); an unposted or deleted invoice's lines lose theirs.
// Without the equipment-maintenance module nothing happens. Each line is
// settled on its own; the failures are collected, not thrown (a line that
// fails leaves the others settled; a failed commit settles none and names
// every line).
WorkOrderSettlement SettleInvoiceWorkOrders(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber);

// SettleInvoiceWorkOrders, then the failures as one Exception: "The cost of
// work order ... could not be ..." with the reason, and that running the
// posting or unposting again repairs it.
void SettleInvoiceWorkOrdersOrThrow(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber);
