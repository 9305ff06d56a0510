// The close run of Close Orders against the raw SQLite writes it implies:
// N partially received orders of 10 stock lines (20 ordered worth 100.00
// each, 10 received worth 50.00), every one marked to close with an
// automatic change order. The layer side runs orders::RunCloseOrders; the
// raw side writes the same end state with prepared statements, in the same
// two transactions per order (the change order with its commit, then the
// close): the change order and its lines already committed, each line's
// revised quantity, stocking units, value, completion, factor, rate and
// unit, the items' quantities on order on the item and at the location (a
// missing location row appended), the order's lastvarno, revised amount and
// tax, then status 5 and every line completed. Each repetition starts from a
// fresh copy of the same folder; the written columns of both end states are
// compared row by row.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>
#include <QDir>

#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/host/KQGlobals.h"
#include "orders/CloseOrders.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using bench::storeOf;
using bench::tableOf;

// Each order has one line per item, so this is also the number of items in the folder, and a
// header's starting porevisedamt is 100.0 * 10 = 1000.
constexpr int kLinesPerOrder = 10;
// The day is fixed because both sides write it as povardate, which closeEndState compares.
const QDate kCloseDay(2026, 12, 15);

// Zero padding keeps text order equal to numeric order: 7 gives C000007, which sorts before
// C000010.
QString orderNumber(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }
QString itemCode(int i) { return QStringLiteral("ITEM%1").arg(i, 5, 10, QLatin1Char('0')); }

// The folder of n received orders, made once per size.
const QString& closeFolder(int orders)
{
    // An empty string marks a size not made yet. References into a std::map survive later
    // insertions, so the returned folder stays valid when other sizes are added.
    static std::map<int, QString> folders;
    QString& folder = folders[orders];
    if (!folder.isEmpty())
        return folder;
    folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.Open();
    TtbTable locations(&database);
    locations.SetTableName(QStringLiteral("itemlocs"));
    locations.Open();
    for (int i = 0; i < kLinesPerOrder; ++i) {
        // Each order leaves 20 - 10 = 10 units of each item outstanding, so 100 orders start the
        // item at 1000.
        bench::appendRow(items, { { "itemcode", itemCode(i) }, { "quantityonorder", 10.0 * orders } });
        // Only even-numbered items get a location row, so the run meets both cases: updating an
        // existing row and appending a missing one.
        if (i % 2 == 0)
            bench::appendRow(locations, { { "itemcode", itemCode(i) }, { "location", "MAIN" }, { "qtyonorder", 5.0 } });
    }
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("poheader"));
    headers.Open();
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    // The counter runs on across orders, so polineno is unique in the whole folder while poline
    // restarts at 1: the second order's first line has polineno 11 and poline 1.
    int lineId = 0;
    for (int o = 0; o < orders; ++o) {
        // With lastvarno at 0, the first change order of each order is number 1, the number
        // closeRawWrites relies on.
        bench::appendRow(headers,
            { { "ponumber", orderNumber(o) }, { "potype", "1" }, { "postatus", 4 }, { "committed", true },
                { "supplier", "ACME" }, { "requisitionno", "R1" }, { "stocklocation", "MAIN" },
                { "deliverydate", QDate(2026, 11, 1) }, { "porevisedamt", 100.0 * kLinesPerOrder },
                { "revtaxtotal", 0.0 }, { "lastvarno", 0 } });
        for (int i = 0; i < kLinesPerOrder; ++i)
            bench::appendRow(lines,
                { { "ponumber", orderNumber(o) }, { "polineno", ++lineId }, { "poline", i + 1 },
                    { "itemcode", itemCode(i) }, { "location", "MAIN" }, { "revqtyordered", 20.0 },
                    { "revextendedvalue", 100.0 }, { "unitsinsum", 20.0 }, { "qtyrecd", 10.0 },
                    { "valuereceived", 50.0 }, { "unitsrecinsum", 10.0 }, { "conversionfactor", 1.0 },
                    { "unitofmeasure", "EA" }, { "taxgroup", "T1" }, { "glaccount", "14000" },
                    { "completed", false } });
    }
    transaction.Commit();
    return folder;
}

QString freshCloseCopy(int orders) { return bench::freshCopyOf(closeFolder(orders)); }

// The written columns of every row the run touches, quoted (NULL apart from 0).
QString closeEndState(const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // The first three columns of each list (or all, if fewer) are also its sort key, so they must
    // put the rows of both folders in the same order. Names are split on a comma and one space, so
    // keep that separator exact.
    const std::pair<const char*, const char*> parts[] = {
        { "poheader", "ponumber, postatus, lastvarno, porevisedamt, revtaxtotal" },
        { "podetail",
            "ponumber, polineno, revqtyordered, unitsinsum, revextendedvalue, completed, conversionfactor, "
            "unitrate, unitofmeasure, poline" },
        { "povar",
            "ponumber, povarno, supplier, requistionno, povardate, autocoorder, stocklocation, deliverydate, "
            "postatus, status, povaramount, taxtotal, committed" },
        { "povardet",
            "ponumber, povarno, polineno, qtyordered, extendedvalue, unitrate, taxgroup, glaccount, convfactor, "
            "unitofmeasure, qtyordinsum, taxamount, newpoline" },
        { "itmmastr", "itemcode, quantityonorder" },
        { "itemlocs", "itemcode, location, qtyonorder" },
    };
    QStringList state;
    for (const auto& [file, columns] : parts) {
        QStringList quoted;
        // Joining a bare NULL with || would turn the whole row into NULL, and group_concat would
        // then drop the row from the comparison.
        for (const QString& column : QString::fromLatin1(columns).split(QStringLiteral(", ")))
            quoted << QStringLiteral("quote(%1)").arg(column);
        const QString query = QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT %1 AS r FROM %2 ORDER BY %3)")
                                  .arg(quoted.join(QStringLiteral(" || ',' || ")), tableOf(sql, file),
                                      QString::fromLatin1(columns).section(QStringLiteral(", "), 0, 2));
        db::StatementScope statement(sql.cached(query));
        // An aggregate without GROUP BY gives exactly one row, even for an empty table, so a
        // single step is enough.
        statement->step();
        int bytes = 0;
        const char* text = statement->columnText(0, &bytes);
        state << QString::fromUtf8(text, bytes);
    }
    return state.join(QLatin1Char('|'));
}

// The clock is stopped on entry and must be stopped again on return. Building the rows and opening
// the store stay outside the measured part.
void closeThroughRules(benchmark::State& state, const QString& folder)
{
    // The raw side writes a taxtotal of 0.0 and leaves revtaxtotal at its value, so the rules must
    // run without tax for the end states to agree.
    SetTaxInUse(false);
    TtbDatabase database;
    database.SetDirectory(folder);
    std::vector<orders::CloseRow> rows;
    for (int o = 0; o < int(state.range(0)); ++o)
        rows.push_back({ orderNumber(o), { true, true }, orders::CloseProcessed::None, {} });
    // The window lists the orders it closes from the same database: the
    // run finds the store already open.
    {
        TtbTable orders(&database);
        orders.SetTableName(QStringLiteral("poheader"));
        orders.Open();
    }
    state.ResumeTiming();
    const orders::CloseRunCounts counts = orders::RunCloseOrders(database, rows, 0, kCloseDay);
    state.PauseTiming();
    // Both counts must match: an order closed without its change order would otherwise be timed as
    // if the full work had been done.
    if (counts.closed != int(rows.size()) || counts.generated != int(rows.size()))
        state.SkipWithError("not every order was closed");
}

// One order line held in memory, so that reading podetail is finished before its rows are updated.
// rid addresses the row for the update; completed keeps the state from before the run.
struct RawLine {
    qint64 rid, lineNo;
    bool stock, completed;
    QByteArray item, location, unit, taxgroup, account;
    double quantity, value, units, received, valueReceived, unitsReceived, factor;
};

// Returns a copy, because SQLite's text pointer is valid only until the statement steps again or
// is reset.
QByteArray textOf(db::SqlStatement& statement, int column)
{
    int bytes = 0;
    const char* text = statement.columnText(column, &bytes);
    return QByteArray(text, bytes);
}

void closeRawWrites(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString headers = tableOf(sql, "poheader");
    const QString details = tableOf(sql, "podetail");
    // The column positions are used by number where the lines are read below, so a change to this
    // list must be carried through there.
    db::SqlStatement& readLines = sql.cached(QStringLiteral(
        "SELECT _qz_rid, polineno, job, equipment, itemcode, location, completed, revqtyordered, "
        "revextendedvalue, unitsinsum, qtyrecd, valuereceived, unitsrecinsum, conversionfactor, unitofmeasure, "
        "taxgroup, glaccount FROM %1 WHERE ponumber = ? COLLATE NOCASE ORDER BY ponumber COLLATE NOCASE, "
        "polineno, _qz_rid")
                                                 .arg(details));
    db::SqlStatement& freeNumber = sql.cached(
        QStringLiteral("SELECT 1 FROM %1 WHERE ponumber = ? COLLATE NOCASE AND povarno = ?").arg(tableOf(sql, "povar")));
    // The parameters are, in order, the change order number, the day, the amount and the order
    // number; the rest is copied from the order's header or constant. The column is spelled
    // requistionno in povar but requisitionno in poheader.
    db::SqlStatement& insertChange = sql.cached(QStringLiteral(
        "INSERT INTO %1 (ponumber, povarno, supplier, requistionno, povardate, autocoorder, stocklocation, "
        "deliverydate, postatus, status, povaramount, taxtotal, committed) SELECT ponumber, ?, supplier, "
        "requisitionno, ?, 1, stocklocation, deliverydate, 2, 2, ?, 0.0, 1 FROM %2 WHERE ponumber = ? COLLATE NOCASE")
                                                    .arg(tableOf(sql, "povar"), headers));
    // taxamount is not listed, so it takes the column's default; closeEndState compares it all the
    // same.
    db::SqlStatement& insertRow = sql.cached(QStringLiteral(
        "INSERT INTO %1 (ponumber, povarno, polineno, qtyordered, extendedvalue, unitrate, taxgroup, glaccount, "
        "convfactor, unitofmeasure, qtyordinsum, newpoline) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                                                 .arg(tableOf(sql, "povardet")));
    db::SqlStatement& writeLine = sql.cached(QStringLiteral(
        "UPDATE %1 SET revqtyordered = ?, unitsinsum = ?, revextendedvalue = ?, completed = 1, "
        "conversionfactor = ?, unitrate = ?, unitofmeasure = ? WHERE _qz_rid = ?")
                                                 .arg(details));
    // Adding 0 leaves revtaxtotal's value as it was. An order at status 5 would go back to 4 here,
    // while one at 4 stays there until closeHeader sets 5.
    db::SqlStatement& writeHeader = sql.cached(QStringLiteral(
        "UPDATE %1 SET lastvarno = ?, porevisedamt = round(porevisedamt + ?, 4), revtaxtotal = revtaxtotal + 0, "
        "postatus = CASE WHEN postatus = 5 THEN 4 ELSE postatus END WHERE ponumber = ? COLLATE NOCASE")
                                                   .arg(headers));
    db::SqlStatement& closeHeader = sql.cached(
        QStringLiteral("UPDATE %1 SET postatus = 5 WHERE ponumber = ? COLLATE NOCASE").arg(headers));
    db::SqlStatement& closeLines = sql.cached(
        QStringLiteral("UPDATE %1 SET completed = 1 WHERE ponumber = ? COLLATE NOCASE AND completed = 0").arg(details));
    bench::RawQuantitiesOnOrder quantities(sql);
    // The number is text, right-aligned to five characters. It is compared as stored, so "1"
    // without the blanks would be a different end state.
    const QByteArray changeOrder = QByteArrayLiteral("    1");
    const int orders = int(state.range(0));
    state.ResumeTiming();
    for (int o = 0; o < orders; ++o) {
        const QByteArray order = orderNumber(o).toUtf8();
        // IMMEDIATE takes the write lock at once, before the reads, so the lines read cannot be
        // changed by another writer before they are updated.
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        std::vector<RawLine> lines;
        {
            db::StatementScope read(readLines);
            read->bindText(1, order);
            // A stock line has a blank job and a blank equipment but an item code; text of spaces
            // only counts as blank.
            while (read->step())
                lines.push_back({ read->columnInt(0), read->columnInt(1),
                    textOf(*read, 2).trimmed().isEmpty() && textOf(*read, 3).trimmed().isEmpty()
                        && !textOf(*read, 4).trimmed().isEmpty(),
                    read->columnInt(6) != 0, textOf(*read, 4), textOf(*read, 5), textOf(*read, 14),
                    textOf(*read, 15), textOf(*read, 16), read->columnDouble(7), read->columnDouble(8),
                    read->columnDouble(9), read->columnDouble(10), read->columnDouble(11), read->columnDouble(12),
                    read->columnDouble(13) });
        }
        {
            db::StatementScope taken(freeNumber);
            taken->bindText(1, order);
            taken->bindText(2, changeOrder);
            if (taken->step())
                state.SkipWithError("change order 1 exists");
        }
        double amount = 0;
        for (RawLine& line : lines) {
            // The change brings the line down to what was received: 50 - 100 = -50. A line whose
            // value already matches gets no change row, and only closeLines completes it.
            const double value = line.valueReceived - line.value;
            if (value == 0)
                continue;
            // For the prepared lines this is 10 - 20 = -10, and the units below come to -10 as
            // well.
            const double quantity = line.received - line.quantity;
            const double units = line.unitsReceived - line.units;
            const double factor = line.factor == 0 ? 1 : line.factor;
            db::StatementScope row(insertRow);
            row->bindText(1, order);
            row->bindText(2, changeOrder);
            row->bindInt(3, line.lineNo);
            row->bindDouble(4, quantity);
            row->bindDouble(5, value);
            // The rate is value per unit ordered, -50 / -10 = 5. Without a quantity there is
            // nothing to divide by, so it is stored as NULL.
            if (quantity != 0)
                row->bindDouble(6, value / quantity);
            else
                row->bindNull(6);
            row->bindText(7, line.taxgroup);
            row->bindText(8, line.account);
            row->bindDouble(9, factor);
            row->bindText(10, line.unit);
            row->bindDouble(11, units);
            row->step();
            amount += value;
            // Only stock lines still open when read change the quantities on order; the amount is
            // units (-10 here), not the ordered quantity, which can differ under a conversion
            // factor.
            if (line.stock && !line.completed)
                quantities.add(line.item, line.location, units);
            // After these additions the line equals its receipts: quantity 10, units 10, value 50.
            line.quantity += quantity;
            line.units += units;
            line.value += value;
            db::StatementScope write(writeLine);
            write->bindDouble(1, line.quantity);
            write->bindDouble(2, line.units);
            write->bindDouble(3, line.value);
            write->bindDouble(4, factor);
            // factor is never 0 here, since 0 was replaced by 1 above, so the test turns on the
            // quantity: 50 / 10 = 5, or NULL for a line with nothing received.
            if (line.quantity * factor != 0)
                write->bindDouble(5, line.value / line.quantity);
            else
                write->bindNull(5);
            write->bindText(6, line.unit);
            write->bindInt(7, line.rid);
            write->step();
        }
        {
            // The change order is inserted after its lines because its amount is their sum: ten
            // lines of -50 give -500.
            db::StatementScope change(insertChange);
            change->bindText(1, changeOrder);
            change->bindInt(2, kCloseDay.toJulianDay());
            change->bindDouble(3, amount);
            change->bindText(4, order);
            change->step();
        }
        {
            // lastvarno takes the number just used, and the revised amount falls from 1000 to 500.
            db::StatementScope header(writeHeader);
            header->bindInt(1, 1);
            header->bindDouble(2, amount);
            header->bindText(3, order);
            header->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
        // The close is a transaction of its own, so each order pays for two commits. Merging them
        // would make the raw side do less work than the run it is measured against.
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        {
            db::StatementScope header(closeHeader);
            header->bindText(1, order);
            header->step();
        }
        {
            // For this data no row is left to change, as writeLine has already completed all ten
            // lines; the statement still runs for lines skipped with a zero value.
            db::StatementScope close(closeLines);
            close->bindText(1, order);
            close->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.PauseTiming();
}

// The initializer registers the pair before main runs. The largest size, 10000 orders, means
// 100000 lines, and order numbers still fit their six digits.
const bool registered = bench::registerPair({ "CloseOrders", bench::bySize(freshCloseCopy), closeThroughRules,
    closeRawWrites, closeEndState, bench::sizes({ 10, 100, 1000, 10000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
