#include "invoices/InvoiceWorkOrders.h"

#include <QDate>
#include <QHash>
#include <QTime>

#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// The transaction's invoice number field holds 12 characters.
constexpr int kWorkOrderInvoiceWidth = 12;
constexpr int kApCostKind = 1;

bool invoiceWorkOrdersInUse() { return EMPresent && EMDATA != nullptr; }

void openWorkOrderTable(TtbTable& table)
{
    if (!table.Active())
        table.Open();
}

// Leaves the work order current when found; the number must match exactly.
bool findInvoiceWorkOrder(const QString& number)
{
    TtbTable& workOrders = EMDATA->WoHeader;
    openWorkOrderTable(workOrders);
    for (workOrders.First(); !workOrders.Eof(); workOrders.Next())
        if (text(workOrders, "wonumber") == number)
            return true;
    return false;
}

struct InvoiceWorkOrderLine {
    QString workOrder, description, invoice, order, reference;
    qint64 invoiceLine = 0;
    double units = 0, amount = 0;
};

// The transaction counters (TransLineNo) of the invoice's work-order
// costs by their reference, read in one walk.
QHash<QString, QList<int>> workOrderTransactionsOf(const QString& invoice)
{
    TtbTable& costs = EMDATA->WOTrans;
    openWorkOrderTable(costs);
    QHash<QString, QList<int>> found;
    for (costs.First(); !costs.Eof(); costs.Next())
        if (text(costs, "invoiceno") == invoice)
            found[text(costs, "reference")] << fieldOf(costs, "TransLineNo").AsInteger();
    return found;
}

void deleteWorkOrderTransaction(int transLineNo)
{
    TtbTable& costs = EMDATA->WOTrans;
    if (costs.Locate(QStringLiteral("TransLineNo"), transLineNo))
        costs.Delete();
}

void writeWorkOrderTransaction(const InvoiceWorkOrderLine& line)
{
    TtbTable& costs = EMDATA->WOTrans;
    const int transLineNo = EMDATA->NextTransLineNo();
    openWorkOrderTable(costs);
    try {
        costs.Append();
        fieldOf(costs, "wonumber").SetAsString(line.workOrder);
        fieldOf(costs, "trantype").SetAsInteger(kApCostKind);
        fieldOf(costs, "units").SetAsFloat(line.units);
        fieldOf(costs, "amount").SetAsFloat(line.amount);
        fieldOf(costs, "description").SetAsString(line.description.left(30));
        fieldOf(costs, "reference").SetAsString(line.reference);
        fieldOf(costs, "ponumber").SetAsString(line.order);
        fieldOf(costs, "invoiceno").SetAsString(line.invoice);
        fieldOf(costs, "opstamp").SetAsString(UserID);
        fieldOf(costs, "dtstamp").SetAsDate(QDate::currentDate());
        fieldOf(costs, "tmstamp").SetValue(QTime::currentTime());
        fieldOf(costs, "TransLineNo").SetAsInteger(transLineNo);
        costs.Post();
    } catch (...) {
        if (editing(costs))
            costs.Cancel();
        throw;
    }
}

// Makes the line's transactions agree with the invoice: one when posted, none otherwise.
void settleInvoiceWorkOrderLine(
    const InvoiceWorkOrderLine& line, QList<int> existing, bool posted, WorkOrderSettlement& outcome)
{
    if (posted && existing.isEmpty()) {
        writeWorkOrderTransaction(line);
        ++outcome.written;
        return;
    }
    if (posted)
        existing.removeFirst();
    for (const int transLineNo : existing) {
        deleteWorkOrderTransaction(transLineNo);
        ++outcome.deleted;
    }
}

std::vector<InvoiceWorkOrderLine> invoiceWorkOrderLines(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.SetIndexFieldNames(QStringLiteral("invoiceno;supplier"));
    // Only lines with something in the field are read (blanks are skipped below).
    lines.SetFilter(QStringLiteral("emWOID <> ''"));
    lines.SetFiltered(true);
    lines.Open();
    lines.SetRange({ invoiceNumber, vendor }, { invoiceNumber, vendor });
    std::vector<InvoiceWorkOrderLine> found;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QString workOrder = text(lines, "emWOID").trimmed();
        if (workOrder.isEmpty())
            continue;
        InvoiceWorkOrderLine line;
        line.workOrder = workOrder;
        line.description = text(lines, "description");
        line.invoice = text(lines, "invoiceno").left(kWorkOrderInvoiceWidth);
        line.order = text(lines, "ponumber");
        line.invoiceLine = fieldOf(lines, "invoicelineno").AsLargeInt();
        line.reference = QString::number(line.invoiceLine);
        line.units = number(lines, "qtyreceived");
        line.amount = number(lines, "valuereceived");
        found.push_back(line);
    }
    return found;
}

bool invoiceIsPosted(TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("apinhead"));
    headers.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
    headers.Open();
    return headers.FindKey({ vendor, invoiceNumber }) && fieldOf(headers, "posted").AsBoolean();
}

}

void ValidateInvoiceLineWorkOrder(const TDataSet& line, const QString& workOrder)
{
    if (workOrder.isEmpty())
        return;
    if (!text(line, "job").trimmed().isEmpty())
        throw Exception(QStringLiteral("This is a Job line and therefore cannot be used for equipment."));
    if (!invoiceWorkOrdersInUse() || !findInvoiceWorkOrder(workOrder))
        throw Exception(QStringLiteral("This is not a valid Work Order ID number"));
}

void InvoiceLineWorkOrderChange(TDataSet& line)
{
    const QString workOrder = text(line, "emWOID");
    if (workOrder.isEmpty() || !invoiceWorkOrdersInUse() || !findInvoiceWorkOrder(workOrder))
        return;
    fieldOf(line, "equipment").SetAsString(text(EMDATA->WoHeader, "equipment"));
    fieldOf(line, "equipcostcode").SetAsString(text(EMDATA->WoHeader, "equipcostcode"));
}

WorkOrderSettlement SettleInvoiceWorkOrders(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    WorkOrderSettlement outcome;
    if (!invoiceWorkOrdersInUse())
        return outcome;
    const bool posted = invoiceIsPosted(database, vendor, invoiceNumber);
    const std::vector<InvoiceWorkOrderLine> lines = invoiceWorkOrderLines(database, vendor, invoiceNumber);
    if (lines.empty())
        return outcome;
    const QHash<QString, QList<int>> existing
        = workOrderTransactionsOf(invoiceNumber.left(kWorkOrderInvoiceWidth));
    const auto failed = [&outcome](const InvoiceWorkOrderLine& line, const QString& reason) {
        outcome.failures << QStringLiteral("Work order %1 (invoice line %2): %3")
                                .arg(line.workOrder)
                                .arg(line.invoiceLine)
                                .arg(reason);
    };
    // One commit for the run rather than one per write (each a sync of the
    // store). A line that fails is named and the others kept, as without
    // it; a commit that fails keeps none and names every line.
    TransactionGuard transaction(EMDATA->EMDB);
    for (const InvoiceWorkOrderLine& line : lines) {
        try {
            settleInvoiceWorkOrderLine(line, existing.value(line.reference), posted, outcome);
        } catch (const Exception& failure) {
            failed(line, failure.message());
        }
    }
    try {
        transaction.Commit();
    } catch (const Exception& failure) {
        outcome = WorkOrderSettlement();
        for (const InvoiceWorkOrderLine& line : lines)
            failed(line, failure.message());
    }
    return outcome;
}

void SettleInvoiceWorkOrdersOrThrow(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    const WorkOrderSettlement outcome = SettleInvoiceWorkOrders(database, vendor, invoiceNumber);
    if (outcome.failures.isEmpty())
        return;
    throw Exception(
        QStringLiteral("The equipment-maintenance cost of these invoice lines could not be brought "
                       "in line with the invoice:\r")
        + outcome.failures.join(QLatin1Char('\r'))
        + QStringLiteral(
            "\rThe invoice itself is saved; choosing Post on it again puts the work orders right."));
}
