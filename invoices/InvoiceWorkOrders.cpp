/*
 * Checks the work order named on an invoice line, copies its equipment fields to the line, and
 * records what the lines owe when an invoice is posted or unposted. The lookup moves the shared
 * WoHeader cursor, and the change handler then reads the record it stopped on. Posting first
 * collects the costs from the stored lines, then marks them one by one on the same database.
 */
#include "invoices/InvoiceWorkOrders.h"

#include <vector>

#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UEMDATA.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::text;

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
    // After a miss the cursor stands at the end, so callers may read WoHeader only when the result
    // was true.
    return false;
}

// The cost of each line with a work order, as the line stands.
std::vector<WorkOrderCost> invoiceWorkOrderCosts(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.SetIndexFieldNames(QStringLiteral("invoiceno;supplier"));
    // Only lines with something in the field are read (blanks are skipped below).
    lines.SetFilter(QStringLiteral("emWOID <> ''"));
    lines.SetFiltered(true);
    lines.Open();
    // The values follow the index order, invoice number before vendor; the same key at both ends
    // leaves one invoice's lines.
    lines.SetRange({ invoiceNumber, vendor }, { invoiceNumber, vendor });
    std::vector<WorkOrderCost> found;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const WorkOrderCost cost = InvoiceLineWorkOrderCost(lines);
        if (!cost.workOrder.isEmpty())
            found.push_back(cost);
    }
    return found;
}

}

void ValidateInvoiceLineWorkOrder(const TDataSet& line, const QString& workOrder)
{
    if (workOrder.isEmpty())
        return;
    if (!text(line, "job").trimmed().isEmpty())
        throw Exception(QStringLiteral("This is a Job line and therefore cannot be used for equipment."));
    // The module test comes first, so EMDATA is not touched when work-order costs are not in use.
    if (!WorkOrderCostsInUse() || !findInvoiceWorkOrder(workOrder))
        throw Exception(QStringLiteral("This is not a valid Work Order ID number"));
}

void InvoiceLineWorkOrderChange(TDataSet& line)
{
    const QString workOrder = text(line, "emWOID");
    // An unknown number leaves the line's equipment fields as they are; they are not cleared.
    if (workOrder.isEmpty() || !WorkOrderCostsInUse() || !findInvoiceWorkOrder(workOrder))
        return;
    fieldOf(line, "equipment").SetAsString(text(EMDATA->WoHeader, "equipment"));
    fieldOf(line, "equipcostcode").SetAsString(text(EMDATA->WoHeader, "equipcostcode"));
}

void OweInvoiceWorkOrderCosts(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber, bool posted)
{
    if (!WorkOrderCostsInUse())
        return;
    const std::vector<WorkOrderCost> costs = invoiceWorkOrderCosts(database, vendor, invoiceNumber);
    if (costs.empty())
        return;
    // The marks' file opened once for all the lines, not once a line.
    OwedWorkOrderMarks marks(database);
    for (const WorkOrderCost& cost : costs) {
        if (posted)
            marks.Owe(cost);
        else
            marks.OweRemoval(cost.document, cost.reference, cost.kind);
    }
}
