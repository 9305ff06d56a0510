/*
 * Creates, values and deletes stock batches for issues, transfers and receipts, with
 * StockBatchKind supplying the line table, the summed field and the costing step. The caller's
 * data set holds the batch record, while the lines go through a separate table limited to that
 * batch's number. Valuing and deleting each run in one transaction, joining the caller's if one is
 * running, so lines and batch record change together.
 */
#include "inventory/StockBatches.h"

#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;

    // The lines of one batch, read through a table of their own so that the
    // caller's line view (filtered, linked or in edit) stays as it is.
    void openBatchLines(TtbTable& lines, const StockBatchKind& kind, int batch)
    {
        OpenGuardedTable(lines, kind.lineTable, "batch", "batch line");
        // Lower and upper bound are the same number, so the table shows the lines of this batch
        // alone.
        lines.SetRange({ batch }, { batch });
    }

    TtbDatabase& databaseOf(const TDataSet& batches)
    {
        // Callers pass a plain TDataSet, but only a TtbTable knows its database; anything else is
        // refused before a transaction starts.
        auto* table = dynamic_cast<const TtbTable*>(&batches);
        if (table == nullptr || table->Database() == nullptr)
            throw Exception(QStringLiteral("A stock batch needs a table of the data folder"));
        return *table->Database();
    }

}

int CurrentBatchNumber(const TDataSet& batches) { return fieldOf(batches, "batchno").AsInteger(); }

int CreateStockBatch(TDataSet& batches, const NewStockBatch& batch)
{
    batches.Append();
    fieldOf(batches, "description").SetAsString(batch.description.left(30));
    fieldOf(batches, "operator").SetAsString(batch.operatorName);
    if (batch.batchDate.isValid())
        fieldOf(batches, "batchdate").SetValue(batch.batchDate);
    if (batch.accountingDate.isValid())
        fieldOf(batches, "accountingdate").SetValue(batch.accountingDate);
    fieldOf(batches, "status").SetAsInteger(BatchOpen);
    fieldOf(batches, "locked").SetAsBoolean(false);
    batches.Post();
    // Read after Post, since the number is given when the record is saved.
    return CurrentBatchNumber(batches);
}

JoinedBatchTransaction::JoinedBatchTransaction(TtbDatabase& database)
    : database_(database)
    , own_(!database.InTransaction())
{
    // Whether the transaction is its own is settled once, here; Commit and the destructor go by
    // that and leave a caller's transaction alone.
    if (own_)
        database_.StartTransaction();
}

JoinedBatchTransaction::~JoinedBatchTransaction()
{
    // Reached without Commit when an exception leaves the scope. InTransaction is asked again
    // because the transaction may have ended in the meantime.
    if (own_ && !done_ && database_.InTransaction())
        database_.Rollback();
}

void JoinedBatchTransaction::Commit()
{
    if (own_)
        database_.Commit();
    done_ = true;
}

void CountAndValueStockBatch(TDataSet& batches, const StockBatchKind& kind)
{
    TtbDatabase& database = databaseOf(batches);
    JoinedBatchTransaction transaction(database);
    const int batch = CurrentBatchNumber(batches);
    // Costing comes before the lines are read, so the sum below takes the costs just written, and
    // inside the transaction, so a failure undoes both.
    if (kind.costLayeredLines != nullptr)
        kind.costLayeredLines(database, batch);
    TtbTable lines(&database);
    const ClosingTable closing(lines);
    openBatchLines(lines, kind, batch);
    int entries = 0;
    double value = 0;
    TField& amount = fieldOf(lines, kind.valueField);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        ++entries;
        value += amount.AsFloat();
    }
    StoreStockBatchCountAndValue(batches, entries, value);
    transaction.Commit();
}

void StoreStockBatchCountAndValue(TDataSet& batches, int entries, double value)
{
    // A batch the caller already has in edit or insert stays so, and its pending changes are saved
    // by the same Post.
    if (batches.State() == TDataSetState::dsBrowse)
        batches.Edit();
    fieldOf(batches, "noofentries").SetAsInteger(entries);
    fieldOf(batches, "batchvalue").SetAsFloat(RoundCurrency(value));
    fieldOf(batches, "locked").SetAsBoolean(false);
    batches.Post();
}

void DeleteStockBatch(
    TtbTable& batches, const StockBatchKind& kind, const std::function<void(TDataSet& line)>& beforeLineDelete)
{
    TtbDatabase& database = databaseOf(batches);
    const bool own = !database.InTransaction();
    try {
        if (own)
            database.StartTransaction();
        TtbTable lines(&database);
        const ClosingTable closing(lines);
        openBatchLines(lines, kind, CurrentBatchNumber(batches));
        lines.First();
        // There is no Next: deleting a line brings the following one into its place.
        while (!lines.Eof()) {
            if (beforeLineDelete)
                beforeLineDelete(lines);
            lines.Delete();
        }
        batches.Edit();
        fieldOf(batches, "status").SetAsInteger(BatchDeleted);
        batches.Post();
        if (own)
            database.Commit();
    } catch (...) {
        // The lines table is already gone here, destroyed as the exception left the try block. The
        // open edit is dropped before the rollback, and the record is read again after it, so the
        // list shows what is stored.
        if (batches.State() != TDataSetState::dsBrowse)
            batches.Cancel();
        if (own && database.InTransaction())
            database.Rollback();
        // In a joined transaction the caller still has to roll back, so a refresh here would come
        // too soon.
        if (own)
            batches.Refresh();
        throw;
    }
}

// Other statuses, such as Open or Reserved, pass without effect. It must be called before the
// posting's first write.
void RefuseBatchTakenElsewhere(int storedStatus, const QString& batchName)
{
    if (storedStatus == BatchPosted)
        throw BatchTakenElsewhere(batchName + QStringLiteral(" was already posted at another workstation."));
    if (storedStatus == BatchDeleted)
        throw BatchTakenElsewhere(batchName + QStringLiteral(" was deleted at another workstation."));
}

}
