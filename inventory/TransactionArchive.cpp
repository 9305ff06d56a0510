/*
 * Moves chosen stock transactions from the live file to the history file, and builds a report's
 * selection formula from the same options. ArchiveTypeChosen decides by kind and leaves job issues
 * to jobIssueChosen, which needs the statuses gathered by ReadHostJobStatuses. Move first collects
 * the counters that receipt and invoice lines name, then reads the deciding fields of the live
 * rows, tests row by row and hands the qualifying ones to RecordMove in groups. One transaction
 * spans the groups.
 */
#include "inventory/TransactionArchive.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <QDateTime>

#include "data/Money.h"
#include "data/TableScope.h"
#include "inventory/StockTransactions.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/RecordMove.h"
#include "platform/db/Table.h"
#include "platform/report/FormulaText.h"

namespace inventory {

namespace {

using fieldaccess::fieldOf;

// History field and the live field it is filled from, where the value goes
// over unchanged. batch, cost, datestamp and the rounded fields below are
// filled apart; the history's work-order fields stay empty.
constexpr std::array<std::pair<const char*, const char*>, 27> archivedFields { {
    { "itemcode", "itemcode" },
    { "location", "location" },
    { "description", "description" },
    { "quantity", "quantity" },
    { "job", "job" },
    { "extra", "extra" },
    { "costcode", "costcode" },
    { "category", "category" },
    { "equipment", "equipment" },
    { "equipcostcode", "equipcostcode" },
    { "glaccount", "debitac" },
    { "receivinglocation", "receivinglocation" },
    { "porderno", "porderno" },
    { "vendor", "vendor" },
    { "invoiceno", "invoiceno" },
    { "transactiontype", "transactiontype" },
    { "referenceno", "referenceno" },
    { "date", "date" },
    { "accountingdate", "accountingdate" },
    { "postingseq", "kqpostseq" },
    { "srcecurrvalue", "srcecurrvalue" },
    { "srcecurrratetype", "srcecurrratetype" },
    { "srcecurrdate", "srcecurrratedate" },
    { "taxgroup", "taxgroup" },
    { "pricelist", "pricelist" },
    { "operator", "operator" },
    { "ictrannote", "ictrannote" },
} };

// History fields that round the live field of the same name to their
// decimals. The move is given their values from the read that decides on
// the rows, so that it copies every other field as stored, many rows a
// statement.
constexpr std::array<const char*, 5> roundedFields { "markup", "srcecurrrate", "taxamount", "issuevalue",
    "markuprate" };

// With at least one job chosen, an issue without a job qualifies whatever onlyClosedJobs says. The
// list is compared with the job as stored, padding and letter case included, whereas the status is
// looked up in upper case, as ReadHostJobStatuses keys it.
bool jobIssueChosen(const QString& job, const ArchiveOptions& options, const HostJobStatuses& jobs)
{
    if (options.jobs.isEmpty())
        return false;
    if (job.trimmed().isEmpty())
        return true;
    if (!options.jobs.contains(job))
        return false;
    if (!options.onlyClosedJobs)
        return true;
    const auto status = jobs.constFind(job.toUpper());
    // A job the statuses do not hold counts as closed, so its issues move; one with status 2
    // stays.
    return status == jobs.constEnd() || *status == 3;
}

// Adds to counters, so that calls for several files build one set. A field that reads 0 or less
// names no transaction and is passed over.
void collectCounters(TtbDatabase& database, const char* file, std::initializer_list<const char*> fields,
    QSet<int>& counters)
{
    TtbTable table(&database);
    OpenTableOn(table, file);
    const TableScope scope(table);
    for (table.First(); !table.Eof(); table.Next())
        for (const char* field : fields)
            if (const int counter = fieldOf(table, field).AsInteger(); counter > 0)
                counters.insert(counter);
}

}

// Codes that differ only in letter case share one entry, in which the later row's status replaces
// the earlier one.
HostJobStatuses ReadHostJobStatuses(TDataSet& jobs)
{
    HostJobStatuses statuses;
    for (jobs.First(); !jobs.Eof(); jobs.Next())
        statuses.insert(fieldOf(jobs, "JOB").AsString().toUpper(), fieldOf(jobs, "JSTATUS").AsInteger());
    return statuses;
}

// The switch has no default: a number outside the enumeration, 99 for instance, matches no case
// and reaches the return below it, as type 13 does through its break. A new type therefore
// qualifies until it is given a case.
bool ArchiveTypeChosen(int type, const QString& job, const ArchiveOptions& options, const HostJobStatuses& jobs)
{
    switch (StockTransactionType(type)) {
    case StockTransactionType::StockReceipt:
    case StockTransactionType::OtherStockReceipt:
        return options.itemReceipts;
    case StockTransactionType::JobIssue:
        return jobIssueChosen(job, options, jobs);
    case StockTransactionType::PhysicalAdjustment:
    case StockTransactionType::ReceiptAdjustment:
    case StockTransactionType::ReceiptWriteoff:
        return options.physicalAdjustments;
    case StockTransactionType::IssueToAccount:
    case StockTransactionType::EquipmentIssue:
        return options.otherIssues;
    case StockTransactionType::TransferOut:
    case StockTransactionType::TransferIn:
        return options.itemTransfers;
    case StockTransactionType::BillingSale:
    case StockTransactionType::BillingJobIssue:
        return options.itemSales;
    case StockTransactionType::ServiceUsage:
        break;
    }
    return true;
}

// The chosen kinds are joined inside one bracket and the cutoff is put before it, so that the date
// limits each of them and not just the first. Transfers alone give a second bracket of
// ({ictrans.transactiontype} = 6.00 or {ictrans.transactiontype} = 7.00).
QString ArchiveSelectionFormula(const ArchiveOptions& options)
{
    QString jobPart;
    if (!options.jobs.isEmpty()) {
        jobPart = QStringLiteral("(({ictrans.transactiontype} = 2.00) and {ictrans.job} in ")
            + report::stringList(options.jobs)
            + (options.onlyClosedJobs ? QStringLiteral(" and ({MASTER_JCM_R1.JStatus} = 3.00))")
                                      : QStringLiteral(")"));
    }
    QStringList others;
    if (options.otherIssues)
        others << QStringLiteral("{ictrans.transactiontype} = 4.00  or {ictrans.transactiontype} = 11.00");
    if (options.physicalAdjustments)
        others << QStringLiteral("{ictrans.transactiontype} = 3.00  or {ictrans.transactiontype} = 9.00  or "
                                 "{ictrans.transactiontype} = 10.00");
    if (options.itemTransfers)
        others << QStringLiteral("{ictrans.transactiontype} = 6.00 or {ictrans.transactiontype} = 7.00");
    if (options.itemReceipts)
        others << QStringLiteral("{ictrans.transactiontype} = 1.00 OR {ictrans.transactiontype} = 5.00");
    if (options.itemSales)
        others << QStringLiteral("{ictrans.transactiontype} = 8.00 or {ictrans.transactiontype} = 12.00");
    QStringList parts;
    if (!jobPart.isEmpty())
        parts << jobPart;
    if (!others.isEmpty())
        parts << others.join(QStringLiteral(" or "));
    // Without this return the formula would end in an empty bracket.
    if (parts.isEmpty())
        return {};
    const QDate& cutoff = options.cutoff;
    return QStringLiteral("({ictrans.date} <= Date(%1,%2,%3)) and (")
               .arg(cutoff.year())
               .arg(cutoff.month())
               .arg(cutoff.day())
        + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

QString ArchiveFailureText()
{
    return QStringLiteral("An error occurred during the archive process. Your database has been rolled back.");
}

QSet<int> StockTransactionsHeldByDocuments(TtbDatabase& database)
{
    QSet<int> held;
    collectCounters(database, "rectrans", { "ictranid", "ictranidconf" }, held);
    collectCounters(database, "apintrans", { "ictransid" }, held);
    return held;
}

TransactionArchive::TransactionArchive(TtbDatabase& database)
    : database_(database)
{
}

int TransactionArchive::Move(const ArchiveOptions& options, const HostJobStatuses& jobs)
{
    const QSet<int> held = StockTransactionsHeldByDocuments(database_);
    TtbTable live(&database_);
    OpenTableOn(live, "ictrans");
    const TableScope liveScope(live);
    TtbTable history(&database_);
    OpenTableOn(history, "ictranhist");
    const TableScope historyScope(history);

    if (RunStarted)
        RunStarted(live.RecordCount());
    // Taken once, so that a run past midnight gives its rows one and the same datestamp.
    const QDate today = QDate::currentDate();
    int moved = 0;
    TransactionGuard transaction(database_);
    // The rows are decided on from one read of the fields the rules look at,
    // in counter order, and each one that qualifies is moved by its record
    // id: deleting while walking the file would make it read its position
    // again after every row.
    const TFieldColumns rows = live.ReadFieldColumns({ "counter", "kqupdate", "date", "transactiontype",
        "job", "batch", "cost", "markup", "srcecurrrate", "taxamount", "issuevalue", "markuprate" });
    // Positions in the field list just read; the two must change together. Rounded is 7, the place
    // of markup, and the fields after it follow the order of roundedFields, so Rounded + 4 is
    // markuprate.
    enum { Counter, Sent, Date, Type, Job, Batch, Cost, Rounded };
    RecordMove move(live, history);
    for (const auto& [target, source] : archivedFields)
        move.Copy(target, source);
    // The order of these calls is the order of a row's values in given: batch, cost, datestamp,
    // then the five rounded fields, eight in all.
    move.Give("batch");
    move.Give("cost");
    move.Give("datestamp");
    for (const char* field : roundedFields)
        move.Give(field);
    // The qualifying rows go in groups, each deleted by one statement after
    // its inserts; the groups keep the walk's progress near the writes.
    constexpr std::size_t group = 500;
    std::vector<TBookmark> moving;
    std::vector<QVariant> given;
    // Both lists are emptied together: a leftover in either would pair the next group's rows with
    // the wrong values, as each bookmark goes with eight of them.
    const auto moveGroup = [&] {
        move.MoveAll(moving, given);
        moved += int(moving.size());
        moving.clear();
        given.clear();
    };
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const bool moves = rows.Value(row, Sent).toString() == SentFlag()
            && rows.Value(row, Date).toDate() <= options.cutoff
            && ArchiveTypeChosen(rows.Value(row, Type).toInt(), rows.Value(row, Job).toString(), options, jobs)
            && !held.contains(rows.Value(row, Counter).toInt());
        if (moves) {
            moving.push_back(rows.Bookmark(row));
            // A batch number of 0 or less goes to history as 1; batch 27 stays 27.
            given.insert(given.end(),
                { std::max(rows.Value(row, Batch).toInt(), 1), RoundCurrency(rows.AsFloat(row, Cost)),
                    today });
            for (int field = 0; field < int(roundedFields.size()); ++field)
                given.push_back(rows.Value(row, Rounded + field));
            if (moving.size() == group)
                moveGroup();
        }
        // Called for rows that stay as well, because RunStarted announced the live rows and not
        // the qualifying ones.
        if (RowWalked)
            RowWalked();
    }
    // The loop moves full groups only: of 1200 qualifying rows it has moved 1000, and the last 200
    // go here.
    moveGroup();
    transaction.Commit();
    return moved;
}

}
