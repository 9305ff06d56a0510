/*
 * Reads a commitment import file into four lists, one for each record type, and refuses the whole
 * file at the first record that breaks a rule. read picks a reader function by the record type;
 * that function checks the fields in order and brings the keys into stored form, and requireFirst
 * then checks the key against those seen before. Keys are compared only within their own record
 * type, so the types may come in any order here.
 */
#include "host/import/CommitmentImportFile.h"

#include <QFileInfo>

#include <set>
#include <tuple>

#include "host/HostKeys.h"
#include "host/import/ImportLine.h"

namespace CommitmentKeys {

// The text is trimmed first, so an order number already padded with blanks and one without padding
// give the same key.
QString order(const QString& text) { return HostKeys::rightJustifyWholeNumber(text.trimmed(), 12); }

QString changeOrder(const QString& text) { return HostKeys::rightJustify(text.trimmed(), 5); }

}

namespace {

constexpr int MaxCommitmentItem = 32767;
constexpr int OrderWidth = 12;
constexpr int ChangeOrderWidth = 5;

// Field kinds of the subcontract details (fields 29 to 91 of a C record).
enum class Detail { Quoted, Date, Amount, Flag };

// Any number in none of the three sets counts as a date: 29 is quoted, 39 an amount, 60 a flag and
// 30 a date. Call it only with 29 to 91, since a number outside that range would also pass as a
// date.
Detail subcontractDetail(int n)
{
    static const std::set<int> quoted
        = { 29, 35, 36, 40, 41, 45, 46, 50, 51, 55, 56, 57, 61, 62, 82, 83, 84, 89, 90, 91 };
    static const std::set<int> amounts = { 39, 44, 49, 54, 81, 88 };
    static const std::set<int> flags = { 60, 65, 67, 69, 70, 72, 74, 76, 78, 80, 85, 87 };
    if (quoted.count(n))
        return Detail::Quoted;
    if (amounts.count(n))
        return Detail::Amount;
    if (flags.count(n))
        return Detail::Flag;
    return Detail::Date;
}

// The order number is bare in a C record and quoted in the CI, CCO and CCOI records. Both forms go
// through the same key function, so an item's order equals that of its commitment.
QString orderKey(const ImportRecordReader& r, int n, bool quoted)
{
    const QString text = quoted ? r.quoted(n, OrderWidth, true) : r.bare(n, OrderWidth, true);
    return CommitmentKeys::order(text);
}

CommitmentRecord readCommitment(ImportRecordReader& r)
{
    // The counts leave out the empty piece after the closing comma, so a line of 10 fields splits
    // into 11 pieces.
    const int count = r.requireFieldCount({ 10, 26, 91 }, true);
    CommitmentRecord c;
    c.line = r.lineNumber();
    c.order = orderKey(r, 2, false);
    c.type = r.integer(3, 1, 2);
    c.description = r.quoted(4, 30);
    c.vendor = HostKeys::vendor(r.bare(5, 10));
    c.date = r.optionalDate(6);
    c.retention = r.number(7);
    c.committed = r.flag(8);
    r.literal(9, QStringLiteral("0"));
    r.literal(10, QStringLiteral("1"));
    // Type 2 goes with 26 fields, and type 1 with 10 or 91. Type 2 with 91 fields gives true !=
    // false and is refused, as is type 1 with 26 fields. The count itself is already known to be
    // one of the three.
    if ((c.type == 2) != (count == 26))
        r.refuse(c.type == 2 ? QStringLiteral("a commitment that is not a subcontract must have 26 fields.")
                             : QStringLiteral("a subcontract commitment must have 10 or 91 fields."));
    // The values of the fields from 11 on are checked and then dropped. A malformed one still
    // refuses the file, although nothing of it reaches the record.
    if (count == 26) {
        for (int n = 11; n <= 25; ++n)
            r.quoted(n, 30);
        r.optionalDate(26);
    } else if (count == 91) {
        for (int n = 11; n <= 28; ++n)
            r.empty(n);
        for (int n = 29; n <= 91; ++n) {
            switch (subcontractDetail(n)) {
            case Detail::Quoted:
                r.quoted(n, 380);
                break;
            case Detail::Date:
                r.optionalDate(n);
                break;
            case Detail::Amount:
                r.optionalNumber(n);
                break;
            case Detail::Flag:
                r.flag(n);
                break;
            }
        }
    }
    return c;
}

// Fields that are read without being stored, such as 5 to 7, are there for their checks alone.
CommitmentItemRecord readItem(ImportRecordReader& r)
{
    const int count = r.requireFieldCount({ 16, 17 }, true);
    CommitmentItemRecord i;
    i.line = r.lineNumber();
    i.order = orderKey(r, 2, true);
    i.item = r.integer(3, 0, MaxCommitmentItem);
    i.description = r.quoted(4, 30);
    r.optionalNumber(5);
    r.optionalDate(6);
    r.quoted(7, 380);
    i.job = r.quoted(8, 10);
    i.extra = r.quoted(9, 10);
    i.costCode = r.quoted(10, 12);
    i.category = r.quoted(11, 3);
    i.taxGroup = r.quoted(12, 6);
    r.optionalNumber(13);
    i.units = r.optionalNumber(14);
    i.unitRate = r.optionalNumber(15);
    r.quoted(16, 6);
    // With 16 fields the amount stays nullopt, which keeps "not given" apart from an amount of 0.
    // With 17 fields it must be filled in.
    if (count == 17)
        i.amount = r.number(17);
    return i;
}

ChangeOrderRecord readChangeOrder(ImportRecordReader& r)
{
    r.requireFieldCount({ 10 }, true);
    ChangeOrderRecord c;
    c.line = r.lineNumber();
    c.order = orderKey(r, 2, true);
    c.changeOrder = CommitmentKeys::changeOrder(r.bare(3, ChangeOrderWidth, true));
    c.description = r.quoted(4, 30);
    r.literal(5, QStringLiteral("0"));
    c.date = r.optionalDate(6);
    r.empty(7);
    r.empty(8);
    c.status = r.integer(9, 1, 5);
    // integer has already refused blanks, text and numbers outside 1 to 5, so this check is left
    // with 2, 3 and 4.
    if (c.status != 1 && c.status != 5)
        r.refuseField(9, QStringLiteral("must be 1 or 5"));
    c.requestedBy = r.quoted(10, 15);
    return c;
}

ChangeOrderItemRecord readChangeOrderItem(ImportRecordReader& r)
{
    r.requireFieldCount({ 7 }, true);
    ChangeOrderItemRecord i;
    i.line = r.lineNumber();
    i.order = orderKey(r, 2, true);
    i.changeOrder = CommitmentKeys::changeOrder(r.bare(3, ChangeOrderWidth, true));
    i.item = r.integer(4, 0, MaxCommitmentItem);
    r.empty(5);
    i.units = r.number(6);
    i.amount = r.number(7);
    return i;
}

// insert reports false in its second member when the key was already there, so one call both tests
// and records the key. The refusal names the line of the second record, not the first.
template <typename Key>
void requireFirst(std::set<Key>& seen, const Key& key, const ImportRecordReader& r, const QString& what)
{
    if (!seen.insert(key).second)
        r.refuse(QStringLiteral("%1 is given twice.").arg(what));
}

}

CommitmentImportFile CommitmentImportFile::read(const QString& path, int dateStyle)
{
    CommitmentImportFile file;
    std::set<QString> orders;
    std::set<std::tuple<QString, int>> items;
    std::set<std::tuple<QString, QString>> changeOrders;
    std::set<std::tuple<QString, QString, int>> changeOrderItems;
    // The sets live outside the callback and are captured by reference, so they span all records
    // of the file. If a record is refused, the exception leaves read and the partly filled lists
    // are lost with it.
    forEachImportRecord(path, QFileInfo(path).fileName(), dateStyle, [&](ImportRecordReader& r) {
        const QString type = r.recordType().trimmed();
        if (type == QLatin1String("C")) {
            CommitmentRecord c = readCommitment(r);
            // Keys are compared in upper case, so "ab-1" and "AB-1" are the same commitment, while
            // the stored record keeps its own spelling. The check comes before the move, which
            // would leave the order text unusable.
            requireFirst(
                orders, c.order.toUpper(), r, QStringLiteral("Commitment %1").arg(c.order.trimmed()));
            file.commitments.push_back(std::move(c));
        } else if (type == QLatin1String("CI")) {
            CommitmentItemRecord i = readItem(r);
            // The item number is unique only within its order: item 1 may occur in two
            // commitments, but not twice in one.
            requireFirst(items, std::make_tuple(i.order.toUpper(), i.item), r,
                QStringLiteral("Item %1 of commitment %2").arg(i.item).arg(i.order.trimmed()));
            file.items.push_back(std::move(i));
        } else if (type == QLatin1String("CCO")) {
            ChangeOrderRecord c = readChangeOrder(r);
            requireFirst(changeOrders, std::make_tuple(c.order.toUpper(), c.changeOrder.toUpper()), r,
                QStringLiteral("Change order %1 of commitment %2")
                    .arg(c.changeOrder.trimmed(), c.order.trimmed()));
            file.changeOrders.push_back(std::move(c));
        } else if (type == QLatin1String("CCOI")) {
            ChangeOrderItemRecord i = readChangeOrderItem(r);
            // All three parts form the key, so the same item may appear in several change orders
            // of one commitment.
            requireFirst(changeOrderItems,
                std::make_tuple(i.order.toUpper(), i.changeOrder.toUpper(), i.item), r,
                QStringLiteral("Item %1 of change order %2 of commitment %3")
                    .arg(i.item)
                    .arg(i.changeOrder.trimmed(), i.order.trimmed()));
            file.changeOrderItems.push_back(std::move(i));
        } else {
            r.refuse(QStringLiteral("\"%1\" is not a record type of this file.").arg(type));
        }
    });
    return file;
}
