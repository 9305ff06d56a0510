/*
 * Notes service quantities as rows of SMOWED and later carries them into the host's part and
 * location rows. Settling copies the owed rows into memory, writes the host rows that still hold
 * the quantity read, sums the parts it moved, and commits that as one host transaction. The owed
 * rows are then deleted in a second transaction on their own database. A stop between the two does
 * no harm, since the next settling compares quantities again before it writes.
 */
#include "data/host/OwedServiceQuantities.h"

#include <QSet>

#include "data/host/UKQSMDM.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::set;
using fieldaccess::text;

const QString owedServiceFile = QStringLiteral("SMOWED");

void writeOwedQuantities(TtbTable& record, const OwedServiceQuantity& owed)
{
    record.Edit();
    set(record, "QTYONHAND", owed.quantity);
    set(record, "QTYONORDER", owed.onOrder);
    fieldOf(record, "LASTACTDATE").SetAsDate(owed.lastActivity);
    record.Post();
}

// Writes the row when the host still holds the quantity read; whether it did.
bool settleOwedServiceRow(TKQSMDM& sm, const OwedServiceQuantity& owed)
{
    // The part is located first because the location lookup names only STOCKLOC and so relies on
    // SMItemLocs showing the rows of the current part.
    TtbTable& parts = sm.SMItems;
    TtbTable& rows = sm.SMItemLocs;
    const bool found = parts.Locate(QStringLiteral("PARTNBR"), owed.part, loCaseInsensitive);
    if (owed.stockLocation == PartRecordStockLocation) {
        if (!found) {
            // The part was added by the batch whose host commit never came.
            if (owed.from != 0)
                return false;
            // The new part is posted with its number alone; writeOwedQuantities then edits that
            // row like an existing one.
            parts.Append();
            fieldOf(parts, "PARTNBR").SetAsString(owed.part);
            parts.Post();
        } else if (number(parts, "QTYONHAND") != owed.from) {
            // With from 10 and quantity 7, a part now holding 7 or 12 is left alone, yet its owed
            // row is still removed at the end.
            return false;
        }
        writeOwedQuantities(parts, owed);
        return true;
    }
    if (!found || !rows.Locate(QStringLiteral("STOCKLOC"), owed.stockLocation)
        || number(rows, "QTYONHAND") != owed.from)
        return false;
    writeOwedQuantities(rows, owed);
    return true;
}

// TOTALQTY is the part record's own quantity plus those of its locations: 4 on the part with 3 and
// 2 at locations gives 9. The part is located again because settling other rows has moved the
// cursor.
void settleServiceTotal(TKQSMDM& sm, const QString& part)
{
    TtbTable& parts = sm.SMItems;
    if (!parts.Locate(QStringLiteral("PARTNBR"), part, loCaseInsensitive))
        return;
    double total = number(parts, "QTYONHAND");
    for (sm.SMItemLocs.First(); !sm.SMItemLocs.Eof(); sm.SMItemLocs.Next())
        total += number(sm.SMItemLocs, "QTYONHAND");
    if (total == number(parts, "TOTALQTY"))
        return;
    parts.Edit();
    set(parts, "TOTALQTY", total);
    parts.Post();
}

}

void OpenOwedServiceQuantities(TtbTable& rows)
{
    rows.SetTableName(owedServiceFile);
    rows.SetIndexFieldNames(QStringLiteral("id"));
    rows.Open();
}

qint64 OweServiceQuantity(TtbTable& rows, const OwedServiceQuantity& owed)
{
    rows.Append();
    fieldOf(rows, "partnbr").SetAsString(owed.part);
    fieldOf(rows, "stockloc").SetAsInteger(owed.stockLocation);
    set(rows, "fromqty", owed.from);
    set(rows, "qtyonhand", owed.quantity);
    set(rows, "qtyonorder", owed.onOrder);
    fieldOf(rows, "lastactdate").SetAsDate(owed.lastActivity);
    rows.Post();
    return fieldOf(rows, "id").AsLargeInt();
}

void RemoveOwedServiceQuantities(TtbTable& rows, const std::vector<qint64>& ids)
{
    // FindKey searches the id order set by OpenOwedServiceQuantities; an id whose row is already
    // gone is passed over.
    for (const qint64 id : ids)
        if (rows.FindKey({ id }))
            rows.Delete();
}

int SettleOwedServiceQuantities(TtbDatabase& database, TKQSMDM& serviceParts)
{
    TtbTable rows(&database);
    OpenOwedServiceQuantities(rows);
    if (rows.IsEmpty())
        return 0;
    std::vector<qint64> ids;
    std::vector<OwedServiceQuantity> owed;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Takes the id of each row, including those that will write nothing, so that none is left
        // to be settled again.
        ids.push_back(fieldOf(rows, "id").AsLargeInt());
        owed.push_back({ text(rows, "partnbr").trimmed(), fieldOf(rows, "stockloc").AsInteger(),
            number(rows, "fromqty"), number(rows, "qtyonhand"), number(rows, "qtyonorder"),
            fieldOf(rows, "lastactdate").AsDate() });
    }
    openIfClosed(serviceParts.SMItems);
    openIfClosed(serviceParts.SMItemLocs);
    int written = 0;
    {
        TransactionGuard transaction(*serviceParts.SMItems.Database());
        QSet<QString> moved;
        for (const OwedServiceQuantity& row : owed)
            if (settleOwedServiceRow(serviceParts, row)) {
                ++written;
                // Upper case makes "ab1" and "AB1" one part, totalled once; settleServiceTotal
                // finds it again because its lookup ignores case.
                moved.insert(row.part.toUpper());
            }
        for (const QString& part : std::as_const(moved))
            settleServiceTotal(serviceParts, part);
        transaction.Commit();
    }
    // Removed only once the host holds them: settling a row again finds its
    // quantity written and leaves it.
    TransactionGuard transaction(database);
    RemoveOwedServiceQuantities(rows, ids);
    transaction.Commit();
    return written;
}
