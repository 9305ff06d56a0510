// The move of orders to history against the raw SQLite writes it implies:
// N finished orders of 10 lines, each line with a note, each order with a
// committed change order of one line, all sent in an earlier run. The layer
// side runs OrderHistoryMove::TransferToHistory; the raw side picks the same
// orders with one query, checks each order's change orders, and per order in
// a transaction of its own copies the shared columns of its change-order
// lines, change orders, notes, lines and header into the history files with
// INSERT ... SELECT and deletes the live rows. Each repetition starts from a
// fresh copy of the same folder; the twelve files of both end states are
// compared column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "inquiries/OrderHistoryMove.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using bench::storeOf;
using bench::tableOf;

constexpr int kMoveLines = 10;
// Stored in the control row as kqcmpostseq and bound as the raw query's upper limit. The folder's
// sequences, 3 on headers and 4 on change orders, must stay below it or the raw side moves
// nothing.
constexpr int kSendRun = 5;
const QDate kMoveCutoff(2026, 12, 15);

// Zero-padded to six digits, so 42 gives "H000042" and text order matches numeric order up to
// 999999.
QString movedOrder(int i) { return QStringLiteral("H%1").arg(i, 6, 10, QLatin1Char('0')); }

// Builds the folder once per order count and returns the kept path on later calls. The reference
// stays valid because a std::map does not move its entries when others are added.
const QString& moveFolder(int orders)
{
    static std::map<int, QString> folders;
    QString& folder = folders[orders];
    if (!folder.isEmpty())
        return folder;
    folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    // One transaction spans all the appends: 10000 orders make 230000 rows besides the control
    // row, and a commit for each would dominate the set-up.
    TransactionGuard transaction(database);
    const auto opened = [&database](TtbTable& table, const char* file) {
        table.SetDatabase(&database);
        table.SetTableName(QLatin1String(file));
        table.Open();
    };
    TtbTable control, headers, lines, notes, changeOrders, changeLines;
    opened(control, "control");
    opened(headers, "poheader");
    opened(lines, "podetail");
    opened(notes, "podetnt");
    opened(changeOrders, "povar");
    opened(changeLines, "povardet");
    bench::appendRow(control, { { "kqcmpostseq", kSendRun } });
    // Runs on across orders while poline restarts at 1, because notes carry only polineno and need
    // it unique in the whole folder. The third order gets 21 to 30.
    int lineId = 0;
    for (int o = 0; o < orders; ++o) {
        const QString order = movedOrder(o);
        // These values pass every condition of the raw query: status 5 is above 4, both flags are
        // set, sequence 3 is below 5 and 1 November precedes the cutoff.
        bench::appendRow(headers,
            { { "ponumber", order }, { "potype", "1" }, { "postatus", 5 }, { "committed", true },
                { "postedtokq", true }, { "popostsequence", 3 }, { "podate", QDate(2026, 11, 1) },
                { "supplier", "ACME" }, { "supname", "Acme Supply" }, { "lastvarno", 1 },
                { "porevisedamt", 1234.56 }, { "pohnote", "Delivered in full" } });
        for (int i = 0; i < kMoveLines; ++i) {
            bench::appendRow(lines,
                { { "ponumber", order }, { "polineno", ++lineId }, { "poline", i + 1 },
                    { "itemcode", "ANCHOR" }, { "revqtyordered", 20.0 }, { "qtyrecd", 20.0 },
                    { "revextendedvalue", 123.45 }, { "valuereceived", 123.45 }, { "completed", true },
                    { "description", "Anchor bolt" } });
            bench::appendRow(notes, { { "polineno", lineId }, { "polinenote", "Gate 3" } });
        }
        bench::appendRow(changeOrders,
            { { "ponumber", order }, { "povarno", "    1" }, { "postedtokq", true }, { "committed", true },
                { "postatus", 2 }, { "popostsequence", 4 }, { "povaramount", -12.34 } });
        bench::appendRow(changeLines,
            { { "ponumber", order }, { "povarno", "    1" }, { "polineno", lineId }, { "qtyordered", -1.0 },
                { "extendedvalue", -12.34 } });
    }
    transaction.Commit();
    return folder;
}

QString freshMoveCopy(int orders) { return bench::freshCopyOf(moveFolder(orders)); }

// Lists the six live files beside their six history files, so a row left behind shows up as well
// as one wrongly copied.
QString moveEndState(const QString& folder)
{
    return bench::StoreRows(folder,
        { "poheader", "podetail", "podetnt", "podtatch", "povar", "povardet", "histpoh", "histpod",
            "hstpodnt", "hstpodat", "hstpovar", "hstpovd" });
}

// Timing is resumed only once the database is set up and paused again before the result is
// checked. A run that moves fewer orders than the folder holds is reported as an error, so it
// can't pass for a fast one.
void moveThroughRules(benchmark::State& state, const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    state.ResumeTiming();
    OrderHistoryMove move(database);
    move.TransferToHistory(kMoveCutoff);
    state.PauseTiming();
    if (move.MovedOrders() != int(state.range(0)) || !move.LeftLiveOrders().empty())
        state.SkipWithError("not every order was moved");
}

void moveRawWrites(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // Both conditions use the single parameter ?1, so the loop below can bind the order number the
    // same way for each step.
    const QString byOrder = QStringLiteral("ponumber = ?1 COLLATE NOCASE");
    const QString byOrderLines
        = QStringLiteral("polineno IN (SELECT polineno FROM %1 WHERE ponumber = ?1 COLLATE NOCASE)")
              .arg(tableOf(sql, "podetail"));
    const std::pair<const char*, const char*> byOrderFiles[] = { { "podetail", "histpod" },
        { "povardet", "hstpovd" }, { "povar", "hstpovar" }, { "poheader", "histpoh" } };
    const std::pair<const char*, const char*> byLineFiles[]
        = { { "podtatch", "hstpodat" }, { "podetnt", "hstpodnt" } };
    std::vector<db::SqlStatement*> steps;
    // The files keyed by line go first: their condition looks up the order's lines in podetail,
    // and once those rows were deleted it would match nothing and leave the notes behind. Within
    // each pair the copy must precede the delete.
    for (const auto& [live, history] : byLineFiles) {
        steps.push_back(&sql.cached(bench::HistoryCopyStatement(sql, live, history, byOrderLines)));
        steps.push_back(
            &sql.cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableOf(sql, live), byOrderLines)));
    }
    for (const auto& [live, history] : byOrderFiles) {
        steps.push_back(&sql.cached(bench::HistoryCopyStatement(sql, live, history, byOrder)));
        steps.push_back(
            &sql.cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableOf(sql, live), byOrder)));
    }
    db::SqlStatement& qualifying = sql.cached(QStringLiteral(
        "SELECT ponumber FROM %1 WHERE postatus > 4 AND committed <> 0 AND postedtokq <> 0 AND "
        "popostsequence < ?1 AND podate <= ?2 ORDER BY ponumber COLLATE NOCASE")
                                                  .arg(tableOf(sql, "poheader")));
    db::SqlStatement& changeOrders = sql.cached(
        QStringLiteral("SELECT postedtokq, voided, popostsequence FROM %1 WHERE ponumber = ? COLLATE NOCASE "
                       "ORDER BY povarno COLLATE NOCASE")
            .arg(tableOf(sql, "povar")));
    state.ResumeTiming();
    // The order numbers are collected in full before the first move, so the query is not still
    // walking poheader while the loop deletes from it.
    QList<QByteArray> orders;
    {
        db::StatementScope read(qualifying);
        read->bindInt(1, kSendRun);
        read->bindInt(2, kMoveCutoff.toJulianDay());
        while (read->step())
            orders << bench::ColumnBytes(*read, 0);
    }
    for (const QByteArray& order : orders) {
        // IMMEDIATE takes the write lock at the start, so no other connection can change the
        // change orders between the check and the move.
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        bool allowed = true;
        qint64 lastRun = 0;
        {
            db::StatementScope read(changeOrders);
            read->bindText(1, order);
            // Stops at the first change order neither posted nor voided, which keeps the order
            // live. Otherwise lastRun ends as the sequence of the last one by povarno, or 0 if
            // there are none. Here it is 4, which differs from 5, so the order moves.
            while (allowed && read->step()) {
                allowed = read->columnInt(0) != 0 || read->columnInt(1) != 0;
                lastRun = read->columnInt(2);
            }
        }
        if (allowed && lastRun != kSendRun)
            for (db::SqlStatement* step : steps) {
                // One step runs an INSERT or DELETE to its end, since neither returns rows.
                db::StatementScope write(*step);
                write->bindText(1, order);
                write->step();
            }
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.PauseTiming();
}

// Initialised before main runs, so the pair is already registered when runPostings is called.
const bool registered = bench::registerPair({ "MoveOrders", bench::bySize(freshMoveCopy), moveThroughRules, moveRawWrites, moveEndState,
    bench::sizes({ 100, 1000, 10000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
