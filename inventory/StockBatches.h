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

class TDataSet;
class TtbTable;

namespace inventory {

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
};

inline constexpr StockBatchKind IssueBatchKind { "icissue", "issuevalue" };
inline constexpr StockBatchKind TransferBatchKind { "ictfrs", "extendedcost" };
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

// Counts the lines of the current batch and sums their value field: stores
// `noofentries`, `batchvalue` (four decimals) and `locked` cleared, and
// saves the batch. Runs inside the caller's transaction when there is one.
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

}
