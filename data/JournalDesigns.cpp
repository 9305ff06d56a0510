/*
 * Resolves the report design of each journal kind from one constant table that also holds the
 * captions, the CONTROL fields and the shipped designs. Loading prefers the stored name, then the
 * CONTROL field, then the shipped design, and keeps the result in memory; sysjrnls changes only
 * when a set is passed to SaveJournalDesigns. JournalDesign looks at the stored row alone, so a
 * fallback found while loading has no effect there until it has been saved.
 */
#include "data/JournalDesigns.h"

#include "data/TableScope.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

using enum JournalPage;

// Entry n must carry jrnid n: captions are picked by position, while the loops below use the jrnid
// in the entry. A list shorter than JournalKindCount would still compile and end in entries with
// jrnid 0, whose index jrnid - 1 is out of range.
const std::array<JournalKind, JournalKindCount> kinds { {
    { 1, "PO Format", Purchasing, "poorderfmt", nullptr },
    { 2, "PO Fax Format", Purchasing, "poorderfaxfmt", nullptr },
    { 3, "CO Format", Purchasing, "povarfmt", nullptr },
    { 4, "CO Fax Format", Purchasing, "povarfaxfmt", nullptr },
    { 5, "Subcontract Format", Purchasing, nullptr, nullptr },
    { 6, "Subcontract Fax", Purchasing, nullptr, nullptr },
    { 7, "PO Receipt Journal", Purchasing, nullptr, "PO Order Receipt.crs" },
    { 8, "Subcontract Payment Advice", Purchasing, "subpayfmt", "PO Subcontract payment.crs" },
    { 9, "AP Invoice", Purchasing, nullptr, "PO APInvoice.crs" },
    { 10, "Send Orders to JC Journal", Purchasing, nullptr, "PO Posting Journal.crs" },
    { 11, "Send Invoices to AP Journal", Purchasing, nullptr, "PO AP Posting Journal.crs" },
    { 12, "Import Orders Journal", Purchasing, nullptr, "PO Import Audit List.crs" },
    { 13, "Inventory Receipts Journal", Inventory, nullptr, "IV Receipts Posting Journal.crs" },
    { 14, "Inventory Issues Journal", Inventory, nullptr, "IV Issues Posting Journal.crs" },
    { 15, "Inventory Transfers Journal", Inventory, nullptr, "IV Transfers Posting Journal.crs" },
    { 16, "Transfer Shipping Documents", Inventory, nullptr, "IV Transfers Shipping Docs.crs" },
    { 17, "Physical Variance Report", Inventory, nullptr, "IV Item Physical Count Variation.crs" },
    { 18, "Physical Posting Journal", Inventory, nullptr, "IV Post Physical.crs" },
    { 19, "Send IC to JC Journal", Inventory, nullptr, "IV Post to JC.crs" },
    { 20, "Resend IC to JC Journal", Inventory, nullptr, "IV Repost to JC.crs" },
    { 21, "Import Issues Journal", Inventory, nullptr, "IV Import Issues.crs" },
    { 22, "Billing Posting Journal", Inventory, nullptr, "IV Billing Posting Journal.crs" },
    { 23, "Unit Rate Order Format", Purchasing, nullptr, nullptr },
    { 24, "Blanket Order Format", Purchasing, nullptr, nullptr },
    { 25, "Return Authority Format", Purchasing, nullptr, nullptr },
    { 26, "Requisition Format", Both, nullptr, "IV Requisition Report.crs" },
    { 27, "Requisition Picking Slip", Inventory, nullptr, "IV Requisition Picking.crs" },
    { 28, "API User Design", Purchasing, nullptr, nullptr },
} };

const QString jrnidField = QStringLiteral("jrnid");
const QString designField = QStringLiteral("designname");

}

const std::array<JournalKind, JournalKindCount>& JournalKinds() { return kinds; }

QString JournalCaption(int jrnid, const QString& apinvuserrpt)
{
    // Keeps jrnid - 1 inside the table: 1 gives index 0 and 28 gives index 27, while 0 and 29
    // throw.
    if (jrnid < 1 || jrnid > JournalKindCount)
        throw Exception(QStringLiteral("There is no journal kind %1.").arg(jrnid));
    // The kind with its own caption is recognised by being the last, so a kind added after it
    // would take over the override.
    if (jrnid == JournalKindCount && !apinvuserrpt.trimmed().isEmpty())
        return apinvuserrpt.trimmed();
    return QString::fromLatin1(kinds[std::size_t(jrnid - 1)].caption);
}

JournalDesignSet LoadJournalDesigns(TtbTable& sysjrnls, const TDataSet& control)
{
    JournalDesignSet designs;
    {
        const TableScope scope(sysjrnls);
        // A kind without a row keeps its empty string and is then treated like one with a blank
        // name.
        for (const JournalKind& kind : kinds)
            if (sysjrnls.Locate(jrnidField, kind.jrnid))
                designs[std::size_t(kind.jrnid - 1)] = sysjrnls.FieldByName(designField).AsString().trimmed();
    }
    for (const JournalKind& kind : kinds) {
        QString& design = designs[std::size_t(kind.jrnid - 1)];
        // With no stored name, kind 8 tries subpayfmt and, if that is blank too, gets PO
        // Subcontract payment.crs. Kind 1 tries poorderfmt and stays empty when that is blank.
        if (design.isEmpty() && kind.controlField != nullptr)
            design = control.FieldByName(QLatin1String(kind.controlField)).AsString().trimmed();
        if (design.isEmpty() && kind.defaultDesign != nullptr)
            design = QLatin1String(kind.defaultDesign);
    }
    return designs;
}

void SaveJournalDesigns(TtbTable& sysjrnls, const JournalDesignSet& designs)
{
    const TableScope scope(sysjrnls);
    for (const JournalKind& kind : kinds) {
        if (sysjrnls.Locate(jrnidField, kind.jrnid)) {
            sysjrnls.Edit();
        } else {
            sysjrnls.Append();
            sysjrnls.FieldByName(jrnidField).SetAsInteger(kind.jrnid);
        }
        // An empty design is written as well, so clearing one blanks its row, and the next load
        // applies the fallbacks to it again.
        sysjrnls.FieldByName(designField).SetAsString(designs[std::size_t(kind.jrnid - 1)]);
        sysjrnls.Post();
    }
}

QString JournalDesign(TtbTable& sysjrnls, int jrnid)
{
    const TableScope scope(sysjrnls);
    if (!sysjrnls.Locate(jrnidField, jrnid))
        return {};
    return sysjrnls.FieldByName(designField).AsString().trimmed();
}
