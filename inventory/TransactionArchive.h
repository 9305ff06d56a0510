#pragma once
// The move of old, sent stock transactions (ICTRANS) into the history file
// ICTRANHIST, kind by kind, with job issues limited to chosen jobs and,
// optionally, to jobs the host has closed. The window TICArchive asks for
// the options and shows the progress; the journal of what would move is the
// report design "IV Transfer to History.crs" run with
// ArchiveSelectionFormula.
//
// A row moves when it was sent to the host (kqupdate "T"), is dated on or
// before the cutoff, its kind is chosen (ArchiveTypeChosen) and no live
// receipt line (RECTRANS.ictranid, ictranidconf) or invoice line
// (APINTRANS.ictransid) names it: unposting such a document finds its stock
// transaction by number, and without it the stock figures, layers and cost
// differences could not be taken back.
//
// The whole run is one transaction: on any failure nothing has moved.

#include <functional>

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TtbDatabase;
class TDataSet;

namespace inventory {

struct ArchiveOptions {
    QDate cutoff;
    // Job codes as the host keys them (right-justified); empty: no job
    // issue moves.
    QStringList jobs;
    bool onlyClosedJobs = true;
    bool otherIssues = false;
    bool physicalAdjustments = false;
    bool itemTransfers = false;
    bool itemReceipts = false;
    bool itemSales = false;
};

// The host's job statuses (1 Unstarted, 2 Open, 3 Closed) by job code in
// upper case, so that the lookup ignores letter case.
using HostJobStatuses = QHash<QString, int>;
HostJobStatuses ReadHostJobStatuses(TDataSet& jobs);

// Whether the options take a transaction of type with job in. Types without
// an option (13 and unknown numbers) always qualify.
bool ArchiveTypeChosen(int type, const QString& job, const ArchiveOptions& options, const HostJobStatuses& jobs);

// The journal's record selection formula for options; empty when neither a
// job nor another kind is chosen ("Nothing Selected!").
QString ArchiveSelectionFormula(const ArchiveOptions& options);

// "An error occurred during the archive process. Your database has been
// rolled back."
QString ArchiveFailureText();

// The counters of ICTRANS rows named by live receipt and invoice lines.
QSet<int> StockTransactionsHeldByDocuments(TtbDatabase& database);

class TransactionArchive final {
public:
    explicit TransactionArchive(TtbDatabase& database);

    // Called with the number of ICTRANS rows, then once per row walked.
    std::function<void(int rows)> RunStarted;
    std::function<void()> RowWalked;

    // Moves the qualifying rows in one transaction and returns their number.
    // Throws what the record layer throws, with everything rolled back.
    int Move(const ArchiveOptions& options, const HostJobStatuses& jobs);

private:
    TtbDatabase& database_;
};

}
