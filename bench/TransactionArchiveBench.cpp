// The move of stock transactions to history against the raw SQLite writes it
// implies: N sent transactions of the kinds the options take, with one in
// ten left live (unsent, after the cutoff, or named by a live receipt line).
// The layer side runs TransactionArchive::Move; the raw side, in one
// transaction, copies the qualifying rows into ICTRANHIST with one
// INSERT ... SELECT (the columns mapped as the move maps them) and deletes
// them with one DELETE. Each repetition starts from a fresh copy of the same
// folder; ICTRANS, ICTRANHIST and RECTRANS of both end states are compared
// column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "inventory/TransactionArchive.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using bench::storeOf;
using bench::tableOf;

// The cutoff day itself still moves; the first day that stays live is 1 December 2026.
const QDate kArchiveCutoff(2026, 11, 30);

const QString& archiveFolder(int rows)
{
    static std::map<int, QString> folders;
    // An empty path means the folder of this size has not been made yet. The reference stays
    // valid, since std::map does not move its entries.
    QString& folder = folders[rows];
    if (!folder.isEmpty())
        return folder;
    folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable transactions(&database), receiptLines(&database);
    transactions.SetTableName(QStringLiteral("ictrans"));
    transactions.Open();
    receiptLines.SetTableName(QStringLiteral("rectrans"));
    receiptLines.Open();
    // Counts from 1 because i also serves as the transaction number that the receipt lines name.
    for (int i = 1; i <= rows; ++i) {
        // Spreads the rows over types 1 to 12: row 12 gets type 1, row 13 type 2. Type 2 rows
        // carry the job that everyKind() lists.
        const int type = 1 + i % 12;
        // The remainders 0, 10 and 20 of 30 mark the three reasons to stay live, so no row has two
        // of them. Of 2000 rows 66 are unsent, 67 late and 67 named by a receipt line: 200 stay.
        const bool unsent = i % 30 == 0;
        const bool late = i % 30 == 10;
        bench::appendRow(transactions,
            { { "itemcode", QStringLiteral("ITEM%1").arg(i % 1000, 4, 10, QLatin1Char('0')) },
                { "location", "MAIN" }, { "transactiontype", type }, { "kqupdate", unsent ? "F" : "T" },
                { "date", late ? kArchiveCutoff.addDays(1) : kArchiveCutoff.addDays(-(i % 90)) },
                { "quantity", -2.0 }, { "cost", -12.3456 }, { "job", type == 2 ? "   24-1002" : "" },
                { "batch", i % 7 }, { "debitac", "5100-00" }, { "creditac", "1400-00" }, { "kqpostseq", 4 },
                { "description", "Anchor bolts" } });
        if (i % 30 == 20)
            bench::appendRow(receiptLines, { { "receiptlineno", i }, { "ictranid", i } });
    }
    transaction.Commit();
    return folder;
}

QString freshArchiveCopy(int rows) { return bench::freshCopyOf(archiveFolder(rows)); }

QString archiveEndState(const QString& folder)
{
    return bench::StoreRows(folder, { "ictrans", "ictranhist", "rectrans" });
}

// Every kind is switched on because the raw side does not look at the type at all; with one off,
// the end states would differ. The job must match the seeded text, leading blanks included.
inventory::ArchiveOptions everyKind()
{
    inventory::ArchiveOptions options;
    options.cutoff = kArchiveCutoff;
    options.jobs = { QStringLiteral("   24-1002") };
    options.onlyClosedJobs = false;
    options.otherIssues = options.physicalAdjustments = options.itemTransfers = options.itemReceipts
        = options.itemSales = true;
    return options;
}

// Opening the folder is not measured. A move of nothing is reported as an error, since its time
// would mean nothing.
void archiveThroughRules(benchmark::State& state, const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    state.ResumeTiming();
    inventory::TransactionArchive archive(database);
    const int moved = archive.Move(everyKind(), {});
    state.PauseTiming();
    if (moved == 0)
        state.SkipWithError("nothing was moved");
}

void archiveRawWrites(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString live = tableOf(sql, "ictrans");
    const QString history = tableOf(sql, "ictranhist");
    QStringList liveColumns;
    for (const QString& column : bench::StoreColumns(sql, live))
        liveColumns << column.toLower();
    // History column to the SQL expression that fills it. SQLite's MAX with two arguments returns
    // the larger, so batch 0 becomes 1 and batch 3 stays 3.
    const std::map<QString, QString> renamed { { QStringLiteral("glaccount"), QStringLiteral("debitac") },
        { QStringLiteral("postingseq"), QStringLiteral("kqpostseq") },
        { QStringLiteral("srcecurrdate"), QStringLiteral("srcecurrratedate") },
        { QStringLiteral("batch"), QStringLiteral("MAX(batch, 1)") },
        { QStringLiteral("datestamp"), QString::number(QDate::currentDate().toJulianDay()) } };
    QStringList targets, sources;
    for (const QString& column : bench::StoreColumns(sql, history)) {
        const QString name = column.toLower();
        if (name == QLatin1String("emwoid") || name == QLatin1String("smwoid"))
            continue;
        const auto mapped = renamed.find(name);
        // A history column with neither a mapping nor a live column of its name is left to its
        // default.
        if (mapped == renamed.end() && !liveColumns.contains(name))
            continue;
        // Both lists grow together, since the INSERT pairs them by position. Mapped sources go in
        // unquoted because some are expressions.
        targets << db::quoteIdentifier(column);
        sources << (mapped != renamed.end() ? mapped->second : db::quoteIdentifier(column));
    }
    // The INSERT and the DELETE share this text, so they pick the same rows. NOT IN is never true
    // once its list holds a NULL, so the move counts on these three columns having none.
    const QString moving = QStringLiteral(
        "kqupdate = 'T' AND date <= %1 AND counter NOT IN (SELECT ictranid FROM %2 UNION "
        "SELECT ictranidconf FROM %2 UNION SELECT ictransid FROM %3)")
                               .arg(kArchiveCutoff.toJulianDay())
                               .arg(tableOf(sql, "rectrans"), tableOf(sql, "apintrans"));
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Copies before it deletes, in one transaction. The copy changes none of the tables the
    // condition reads, so the DELETE finds the same rows.
    sql.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 ORDER BY counter")
                 .arg(history, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), live, moving));
    sql.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(live, moving));
    sql.exec(QStringLiteral("COMMIT"));
    state.PauseTiming();
}

const bool registered = bench::registerPair({ "ArchiveTransactions", bench::bySize(freshArchiveCopy), archiveThroughRules, archiveRawWrites, archiveEndState,
    bench::sizes({ 2000, 20000, 200000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
