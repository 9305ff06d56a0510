/*
 * Recomputes derived columns of the order, item, receipt and stock transaction tables in six
 * numbered steps, each in its own transaction, and then writes sp.ver. The checks that work here
 * by SQL read first, gather record ids and new values in memory, and write once the reading
 * statement is closed, so no scan meets its own updates. Step 1 must precede step 3, because the
 * on-order sums read the unitsinsum it corrects. The tax step hands its work to Tspdm. Progress
 * goes out through optional callbacks.
 */
#include "maintenance/DataChecks.h"

#include <limits>
#include <vector>

#include <QDate>
#include <QHash>

#include "data/UQZDM.h"
#include "maintenance/StoreTables.h"
#include "maintenance/Uspdm.h"
#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/settings/Paths.h"

namespace {

// An accounting date this far before today is no date at all.
constexpr qint64 kBlankDateDays = 37000;

// One pending update: the record's id and the new value, where an empty QVariant stands for a
// blank field.
struct RowValue {
    qint64 recordId = 0;
    QVariant value;
};

qint64 CountRows(const StoreTable& file)
{
    db::StatementScope count(file.sql().cached(QStringLiteral("SELECT count(*) FROM ") + file.table));
    count->step();
    return count->columnInt(0);
}

// Stores each value in the field of its record.
void WriteValues(const StoreTable& file, const QString& field, const std::vector<RowValue>& rows)
{
    // With nothing to change, neither beginWrite nor endWrite is called on the table.
    if (rows.empty())
        return;
    db::SqlStatement& update = file.sql().cached(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(file.table, db::quoteIdentifier(field), QLatin1String(db::kRecordIdColumn)));
    for (const RowValue& row : rows) {
        file.beginWrite();
        // A scope for each row, because SQLite accepts new bindings only after the statement has
        // been reset.
        db::StatementScope scope(update);
        // The value is first put into the form the field stores, so callers may pass plain
        // doubles, dates or text.
        scope->bind(1, file.stored(field, row.value));
        scope->bindInt(2, row.recordId);
        scope->step();
    }
    file.endWrite();
}

// The key of an item (codes compare without regard to case, as the item
// index does) and of an item at a location (locations compare exactly).
QString ItemKey(const QString& itemCode) { return itemCode.toUpper(); }
// The null character keeps the two parts apart: without it, item "A1" at "2" and item "A" at "12"
// would both give "A12".
QString ItemLocationKey(const QString& itemCode, const QString& location)
{
    return itemCode.toUpper() + QChar(0) + location;
}

// Stock lines on order: a line counts while it is not completed, has neither
// job nor equipment, and its order is committed and not voided; only a
// commit puts a line on order, so pending and voided orders never count.
QString OnOrderLinesSql(const StoreTable& lines, const StoreTable& orders, const QString& groupColumns)
{
    // A line of 10 units with 4 received adds 6, and one received beyond its order adds a negative
    // amount. The group columns also lead the select list, so the sum is column 1 when grouped by
    // item and column 2 when grouped by item and location. Callers must read it accordingly.
    return QStringLiteral("SELECT %3, total(d.unitsinsum - d.unitsrecinsum) FROM %1 d JOIN %2 h"
                          " ON h.ponumber = d.ponumber COLLATE NOCASE"
                          " WHERE d.completed = 0 AND trim(d.job) = '' AND trim(d.equipment) = ''"
                          " AND h.committed <> 0 AND h.voided = 0 GROUP BY %3")
        .arg(lines.table, orders.table, groupColumns);
}

}

// The lines stand in step order, one for each of the six steps.
QStringList SpecialProcessingLines()
{
    return { QStringLiteral("Reorder Special Processing Completed"),
        QStringLiteral("Receipt Descriptions Updated"), QStringLiteral("OnOrder by Location Updated"),
        QStringLiteral("ICTrans Accounting Date Updated."), QStringLiteral("PODetail Value Received Checked"),
        QStringLiteral("Liabilty/Actual Tax Distribution Updated.") };
}

SpecialProcessing::SpecialProcessing(TQZDM& data, bool taxInUse, SpecialProcessingFeedback feedback)
    : data_(data)
    , taxInUse_(taxInUse)
    , feedback_(std::move(feedback))
{
}

void SpecialProcessing::Run(int startStep)
{
    // A later start skips the steps before it. When a step throws, the steps already committed
    // stand, the rest do not run and sp.ver is not written.
    for (int step = startStep; step <= 6; ++step)
        RunStep(step);
    WriteSpVer(data_.KQDATA.Directory());
}

void SpecialProcessing::RunStep(int step)
{
    // A check that throws, or an unknown step number, leaves before Commit, so a step's changes
    // are kept together or not at all.
    TransactionGuard guard(data_.KQDATA);
    switch (step) {
    case 1:
        // Detail lines come first: the quantities on order are summed from the unitsinsum values
        // corrected here.
        CheckDetailLines();
        CheckQuantitiesOnOrder();
        break;
    case 2:
        UpdateReceiptDescriptions();
        break;
    case 3:
        BuildQuantitiesByLocation();
        break;
    case 4:
        UpdateAccountingDates();
        break;
    case 5:
        CheckValueReceived();
        break;
    case 6:
        UpdateTaxDistribution();
        break;
    default:
        throw Exception(QStringLiteral("There is no special processing step %1.").arg(step));
    }
    guard.Commit();
}

void SpecialProcessing::WriteSpVer(const QString& dataFolder)
{
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(dataFolder, QStringLiteral("sp.ver")));
    QByteArray text;
    for (const QString& line : SpecialProcessingLines())
        text += line.toUtf8() + "\r\n";
    // SaveFileWhole reports failure by returned text, not by throwing. An empty result means the
    // file was written.
    const QString failure = SaveFileWhole(path, text);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + failure);
}

// Sets unitsinsum to the revised quantity times the conversion factor, so 5 ordered at a factor of
// 12 gives 60. Only lines whose stored figure differs are written.
void SpecialProcessing::CheckDetailLines()
{
    describe("Checking Detail Lines");
    const StoreTable lines = FindStoreTable(data_.KQDATA, QStringLiteral("PODETAIL"));
    begin(CountRows(lines));
    std::vector<RowValue> changed;
    {
        db::StatementScope walk(lines.sql().cached(
            QStringLiteral("SELECT %1, unitsinsum, revqtyordered, conversionfactor FROM %2")
                .arg(QLatin1String(db::kRecordIdColumn), lines.table)));
        while (walk->step()) {
            const double units = walk->columnDouble(2) * walk->columnDouble(3);
            if (walk->columnDouble(1) != units)
                changed.push_back({ walk->columnInt(0), units });
            advance();
        }
    }
    WriteValues(lines, QStringLiteral("unitsinsum"), changed);
    finish();
}

// Sums the open stock lines by item in one query, then looks each item up in the result, which
// avoids a query for each item. The orders' item codes are upper-cased in the SQL because ItemKey
// upper-cases the item's code.
void SpecialProcessing::CheckQuantitiesOnOrder()
{
    describe("Checking Quantities on Order");
    const StoreTable lines = FindStoreTable(data_.KQDATA, QStringLiteral("PODETAIL"));
    const StoreTable orders = FindStoreTable(data_.KQDATA, QStringLiteral("POHEADER"));
    const StoreTable items = FindStoreTable(data_.KQDATA, QStringLiteral("ITMMASTR"));
    QHash<QString, double> onOrder;
    {
        db::StatementScope sums(
            lines.sql().cached(OnOrderLinesSql(lines, orders, QStringLiteral("upper(d.itemcode)"))));
        while (sums->step())
            onOrder.insert(sums->column(0).toString(), sums->columnDouble(1));
    }
    begin(CountRows(items));
    std::vector<RowValue> rows;
    {
        db::StatementScope walk(
            items.sql().cached(QStringLiteral("SELECT %1, itemcode FROM %2")
                                   .arg(QLatin1String(db::kRecordIdColumn), items.table)));
        while (walk->step()) {
            // Items without an open line get 0 rather than being skipped, which clears a figure
            // left from orders since completed or voided.
            rows.push_back({ walk->columnInt(0), onOrder.value(ItemKey(walk->column(1).toString()), 0.0) });
            advance();
        }
    }
    WriteValues(items, QStringLiteral("quantityonorder"), rows);
    finish();
}

// Copies the order line's short description onto the receipt lines. The subquery yields NULL when
// the line number is zero or negative, or when it does not match exactly one order line; max()
// merely picks the value of that single row.
void SpecialProcessing::UpdateReceiptDescriptions()
{
    describe("Updating Receipt Descriptions");
    const StoreTable receiptLines = FindStoreTable(data_.KQDATA, QStringLiteral("RECTRANS"));
    const StoreTable lines = FindStoreTable(data_.KQDATA, QStringLiteral("PODETAIL"));
    begin(CountRows(receiptLines));
    std::vector<RowValue> changed;
    {
        // A line number names one order line; a receipt line whose number
        // finds none (or, in a damaged file, several) keeps its description.
        db::StatementScope walk(receiptLines.sql().cached(
            QStringLiteral("SELECT t.%1, (SELECT CASE WHEN count(*) = 1 THEN max(d.shortdescription) END"
                           " FROM %3 d WHERE d.polineno = t.polineno AND t.polineno > 0) FROM %2 t")
                .arg(QLatin1String(db::kRecordIdColumn), receiptLines.table, lines.table)));
        while (walk->step()) {
            // NULL means no usable order line, or one without a description. Writing it would wipe
            // the description the receipt line has.
            if (!walk->column(1).isNull())
                changed.push_back({ walk->columnInt(0), walk->column(1) });
            advance();
        }
    }
    WriteValues(receiptLines, QStringLiteral("description"), changed);
    finish();
}

// The same sums as for the items, split by location. Only existing ITEMLOCS rows are updated: an
// order line at a location without such a row counts in the item's total but appears in no
// location's figure.
void SpecialProcessing::BuildQuantitiesByLocation()
{
    describe("Building Quantities on Order by Location");
    const StoreTable lines = FindStoreTable(data_.KQDATA, QStringLiteral("PODETAIL"));
    const StoreTable orders = FindStoreTable(data_.KQDATA, QStringLiteral("POHEADER"));
    const StoreTable itemLocations = FindStoreTable(data_.KQDATA, QStringLiteral("ITEMLOCS"));
    QHash<QString, double> onOrder;
    {
        db::StatementScope sums(lines.sql().cached(
            OnOrderLinesSql(lines, orders, QStringLiteral("upper(d.itemcode), d.location"))));
        while (sums->step())
            onOrder.insert(ItemLocationKey(sums->column(0).toString(), sums->column(1).toString()),
                sums->columnDouble(2));
    }
    begin(CountRows(itemLocations));
    std::vector<RowValue> rows;
    {
        db::StatementScope walk(
            itemLocations.sql().cached(QStringLiteral("SELECT %1, itemcode, location FROM %2")
                                           .arg(QLatin1String(db::kRecordIdColumn), itemLocations.table)));
        while (walk->step()) {
            const QString key = ItemLocationKey(walk->column(1).toString(), walk->column(2).toString());
            // A location with nothing on order is set to 0, so old quantities do not linger.
            rows.push_back({ walk->columnInt(0), onOrder.value(key, 0.0) });
            advance();
        }
    }
    WriteValues(itemLocations, QStringLiteral("qtyonorder"), rows);
    finish();
}

// Gives stock transactions without a usable accounting date their transaction date. Dates are
// compared as Julian day numbers: if today were day 2461000, the bound would be 2424000, about 101
// years earlier, and a stored day below it would be replaced.
void SpecialProcessing::UpdateAccountingDates()
{
    describe("Updating Accouting Dates on ICTrans");
    const StoreTable transactions = FindStoreTable(data_.KQDATA, QStringLiteral("ICTRANS"));
    const qint64 earliest = QDate::currentDate().toJulianDay() - kBlankDateDays;
    begin(CountRows(transactions));
    std::vector<RowValue> changed;
    {
        db::StatementScope walk(
            transactions.sql().cached(QStringLiteral("SELECT %1, accountingdate, date FROM %2")
                                          .arg(QLatin1String(db::kRecordIdColumn), transactions.table)));
        while (walk->step()) {
            // A blank date is stored as day 0, far before the bound.
            if (walk->columnInt(1) < earliest) {
                const qint64 day = walk->columnInt(2);
                // A transaction date of day 0 or less is blank too, so the accounting date is then
                // stored as blank, not as a date built from that number.
                changed.push_back(
                    { walk->columnInt(0), day > 0 ? QVariant(QDate::fromJulianDay(day)) : QVariant() });
            }
            advance();
        }
    }
    WriteValues(transactions, QStringLiteral("accountingdate"), changed);
    finish();
}

// Rebuilds each order line's received value from receipt lines, counting posted receipts only.
// Lines of 10, 20 and 30.5 against one order line give 60.5.
void SpecialProcessing::CheckValueReceived()
{
    describe("Checking Value Received");
    const StoreTable lines = FindStoreTable(data_.KQDATA, QStringLiteral("PODETAIL"));
    const StoreTable receiptLines = FindStoreTable(data_.KQDATA, QStringLiteral("RECTRANS"));
    const StoreTable receipts = FindStoreTable(data_.KQDATA, QStringLiteral("RECHEADER"));
    const StoreTable receiptOrders = FindStoreTable(data_.KQDATA, QStringLiteral("RECDETAIL"));
    // Received value of each order line over the posted receipts of its order.
    QHash<QString, double> received;
    {
        // RECDETAIL is tested with EXISTS rather than joined, so several of its rows for one
        // receipt and order cannot count a receipt line's value more than once.
        db::StatementScope sums(lines.sql().cached(
            QStringLiteral("SELECT upper(t.ponumber), t.polineno, total(t.valuereceived) FROM %1 t"
                           " JOIN %2 h ON h.recnumber = t.recnumber COLLATE NOCASE AND h.posted <> 0"
                           " WHERE EXISTS (SELECT 1 FROM %3 r WHERE r.recnumber = t.recnumber COLLATE NOCASE"
                           " AND r.ponumber = t.ponumber COLLATE NOCASE)"
                           " GROUP BY upper(t.ponumber), t.polineno")
                .arg(receiptLines.table, receipts.table, receiptOrders.table)));
        while (sums->step())
            received.insert(sums->column(0).toString() + QChar(0) + QString::number(sums->columnInt(1)),
                sums->columnDouble(2));
    }
    begin(CountRows(lines));
    std::vector<RowValue> changed;
    {
        db::StatementScope walk(
            lines.sql().cached(QStringLiteral("SELECT %1, ponumber, polineno, valuereceived FROM %2")
                                   .arg(QLatin1String(db::kRecordIdColumn), lines.table)));
        while (walk->step()) {
            // Must be built exactly like the key of the sums above: order number in upper case,
            // null character, line number. Otherwise the lookup yields 0 and the line is passed
            // over.
            const QString key
                = walk->column(1).toString().toUpper() + QChar(0) + QString::number(walk->columnInt(2));
            // A total of 0, whether from no posted receipt or from amounts that cancel out, leaves
            // the stored value as it is. The on-order steps, by contrast, write their zeros.
            const double total = received.value(key, 0.0);
            // Compared as the field stores it, so a sum that rounds to the
            // stored value changes nothing.
            if (total != 0
                && lines.stored(QStringLiteral("valuereceived"), total).toDouble() != walk->columnDouble(3))
                changed.push_back({ walk->columnInt(0), total });
            advance();
        }
    }
    WriteValues(lines, QStringLiteral("valuereceived"), changed);
    finish();
}

void SpecialProcessing::UpdateTaxDistribution()
{
    describe("Updating Tax Distribution");
    // Without taxes the step ends before begin, so finish is not called either. It still counts as
    // done: RunStep commits and Run goes on to write sp.ver.
    if (!taxInUse_)
        return;
    Tspdm module(data_.KQDATA);
    // The progress range is set once, and both passes below advance it.
    begin(module.HeaderCount());
    module.TakeReceiptTaxAsActual([this] { advance(); });
    module.TakeInvoiceTaxAsActual([this] { advance(); });
    finish();
}

void SpecialProcessing::describe(const char* text)
{
    if (feedback_.describe)
        feedback_.describe(QString::fromLatin1(text));
}

// The count is capped before it is narrowed to int: 3000000000 rows would be announced as
// 2147483647 instead of overflowing.
void SpecialProcessing::begin(qint64 rows)
{
    if (feedback_.begin)
        feedback_.begin(int(qMin<qint64>(rows, std::numeric_limits<int>::max())));
}

void SpecialProcessing::advance()
{
    // Called for each row read, changed or not, so progress follows the row count given to begin
    // and not the number of updates.
    if (feedback_.advance)
        feedback_.advance();
}

void SpecialProcessing::finish()
{
    if (feedback_.finish)
        feedback_.finish();
}
