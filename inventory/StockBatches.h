#pragma once
// The batch records every stock batch shares (issues ICISSUESBTCH, transfers
// ICTFRSBTCH, stock receipts ICRECEIPTSBTCH): a batch is created Open, its
// count and value are kept on it whenever a writer of its lines is done, and
// a deleted batch loses its lines and stays in the file as Deleted. The
// kinds differ only in their line table and the line field the batch value
// sums; each line table links to its batch by `batch` and has an index
// beginning with it.
//
// The batch data set is the caller's (its current record is the batch), so
// the caller's list shows what these steps wrote; lines are read and deleted
// through tables of their own on the batch's database.

#include <functional>

#include <QDate>
#include <QString>

#include "inventory/PostingPreview.h"
#include "platform/core/Errors.h"

class TDataSet;
class TtbDatabase;
class TtbTable;

namespace inventory {

// A transaction of its own, or the caller's when one is running (a
// deletion releasing a batch's reservations, an import valuing its
// batches): Commit commits only its own; leaving the scope without Commit
// rolls its own back.
class JoinedBatchTransaction final {
public:
    explicit JoinedBatchTransaction(TtbDatabase& database);
    ~JoinedBatchTransaction();
    JoinedBatchTransaction(const JoinedBatchTransaction&) = delete;
    JoinedBatchTransaction& operator=(const JoinedBatchTransaction&) = delete;
    void Commit();

private:
    TtbDatabase& database_;
    bool own_ = false;
    bool done_ = false;
};

// Batch status values shared by the three kinds (transfers and stock
// receipts use 0 to 2 only).
enum StockBatchStatus : int {
    BatchOpen = 0,
    BatchPosted = 1,
    BatchDeleted = 2,
    BatchReserved = 3,
    BatchPartiallyPosted = 4,
};

struct StockBatchKind {
    // The line table's file ("icissue", "ictfrs", "icrecpt").
    const char* lineTable;
    // The line field the batch value sums ("issuevalue", "extendedcost", "amount").
    const char* valueField;
    // Costs the LIFO and FIFO lines as their posting will take them
    // (PostingPreview.h) before the batch is valued; none for stock
    // receipts, whose lines post what they hold.
    void (*costLayeredLines)(TtbDatabase& database, int batch) = nullptr;
};

inline constexpr StockBatchKind IssueBatchKind { "icissue", "issuevalue", &CostLayeredIssueLines };
inline constexpr StockBatchKind TransferBatchKind { "ictfrs", "extendedcost", &CostLayeredTransferLines };
inline constexpr StockBatchKind ReceiptBatchKind { "icrecpt", "amount" };

struct NewStockBatch {
    QString description;
    QString operatorName;
    QDate batchDate;
    QDate accountingDate;
};

// Appends a batch in status Open (description cut to 30 characters, blank
// dates left blank) and saves it; returns the number the record manager gave.
int CreateStockBatch(TDataSet& batches, const NewStockBatch& batch);

// Counts the lines of the current batch and sums their value field, the
// kind's LIFO and FIFO lines costed first: stores `noofentries`,
// `batchvalue` (four decimals) and `locked` cleared, and saves the batch.
// Runs inside the caller's transaction when there is one, else in its own.
void CountAndValueStockBatch(TDataSet& batches, const StockBatchKind& kind);

// The same for a caller that wrote every line of the batch itself and kept
// their count and the sum of their stored values, in the order of the lines.
void StoreStockBatchCountAndValue(TDataSet& batches, int entries, double value);

// Deletes every line of the current batch and marks it Deleted, in one
// transaction of the batch's database (joining the caller's when one is
// active). beforeLineDelete, when given, sees each line first (pending or
// reserved quantities it holds go back with it). On failure nothing changes
// and the batch record is read again.
void DeleteStockBatch(TtbTable& batches, const StockBatchKind& kind,
    const std::function<void(TDataSet& line)>& beforeLineDelete = {});

// The batch number of the current batch.
int CurrentBatchNumber(const TDataSet& batches);

// Two workstations may both show a batch as still to post and both post it.
// Every batch posting (issues, transfers, stock receipts, a location's
// count) reads its batch inside its own transaction, which holds the data
// folder's write lock from that read to its commit, and hands the status it
// read here: a batch already Posted or Deleted there is refused with
// BatchTakenElsewhere before anything is written. batchName opens the
// message ("Stock issue batch 12").
class BatchTakenElsewhere final : public Exception {
public:
    using Exception::Exception;
};
void RefuseBatchTakenElsewhere(int storedStatus, const QString& batchName);

}
