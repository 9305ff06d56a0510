#pragma once
// Equipment-maintenance work orders on invoice lines: the work-order field's
// rules and the cost transaction (emwotran, kind 1) of each line that names
// one. The work-order files are the host module's own database, which the
// posting's transaction does not cover: the posting or unposting records in
// its own transaction what each line owes, and the owed costs are settled
// into the work-order files right after its commit (data/host
// OwedWorkOrderCosts). Each line of a posted invoice with a work order then
// has exactly one transaction, found by (invoiceno, reference), and each line
// of an unposted invoice none, even when the program dies after the commit.

#include <QString>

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

// The work-order costs of an invoice being posted (posted), or their removal
// when it is unposted (not), for every line of the invoice (vendor, number) with a work order, inside the
// posting's or unposting's transaction on database: each line owes its cost,
// or the removal of its cost (OwedWorkOrderCosts), identified by (invoiceno
// cut to 12, the invoice line number). Without the equipment-maintenance
// module nothing is owed.
void OweInvoiceWorkOrderCosts(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber, bool posted);
