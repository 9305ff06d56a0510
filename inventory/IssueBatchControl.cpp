/*
 * Carries a stock issue batch from creation through opening, closing, reserving and posting to
 * deletion, for the windows that work on it. One table, filtered on status, serves as the list,
 * and BatchNumber remembers the batch taken from it. Creating, opening or confirming a post sets
 * that number; closing, posting and reserving go by it and not by the list's current row. Other
 * workstations can change the same batches, so posting rereads the stored status first and the
 * list afterwards.
 */
#include "inventory/IssueBatchControl.h"

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/LockHandler.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inventory/IssuePosting.h"
#include "inventory/StockBatchCommands.h"
#include "inventory/StockBatches.h"
#include "inventory/StockIssueLines.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;

    constexpr int issueJournalKind = 14;

    StockBatchCommands issueBatchCommands()
    {
        return { .reservable = true, .postQuestion = QStringLiteral("Post stock issues batch No ") };
    }

}

QString IssueBatchStatusText(int status)
{
    switch (status) {
    case BatchOpen:
        return QStringLiteral("Open");
    case BatchPosted:
        return QStringLiteral("Posted");
    case BatchDeleted:
        return QStringLiteral("Deleted");
    case BatchReserved:
        return QStringLiteral("Reserved");
    case BatchPartiallyPosted:
        return QStringLiteral("Partially Posted");
    default:
        return QString();
    }
}

IssueBatchControl::IssueBatchControl(TQZDM& module)
    : Batches(&module.KQDATA)
    , module_(module)
{
    Batches.SetTableName(QStringLiteral("icissuesbtch"));
    Batches.SetIndexFieldNames(QStringLiteral("batchno"));
    Batches.SetFilter(QStringLiteral("Status <> 1 and Status <> 2"));
    Batches.SetFiltered(true);
    GuardRecordErrors(Batches, QStringLiteral("icissuesbtch"), { { "icissuesbtch", "issue batch" } });
    Batches.AddCalculatedField(QStringLiteral("StatusDesc"), TFieldType::ftString, 15);
    Batches.OnCalcFields = [](TDataSet& batches) {
        fieldOf(batches, "StatusDesc").SetAsString(IssueBatchStatusText(fieldOf(batches, "status").AsInteger()));
    };
    Batches.Open();
    Batches.Last();
}

int IssueBatchControl::Status() const { return fieldOf(Batches, "status").AsInteger(); }

int IssueBatchControl::CurrentNumber() const { return Batches.IsEmpty() ? 0 : CurrentBatchNumber(Batches); }

// The row is found again by number, since the reread may leave the table elsewhere. Zero stands
// for an empty list and skips the search; a batch that has meanwhile left the filter puts the list
// on its last row.
void IssueBatchControl::Refresh()
{
    const int current = CurrentNumber();
    Batches.Refresh();
    if (current != 0)
        locateBatch(current);
}

void IssueBatchControl::locateBatch(int batch)
{
    if (!Batches.Locate(QStringLiteral("batchno"), batch))
        Batches.Last();
}

int IssueBatchControl::CreateBatch(
    const QString& description, const QDate& transactionDate, const QDate& accountingDate)
{
    BatchNumber = CreateStockBatch(Batches, { description, UserID, transactionDate, accountingDate });
    return BatchNumber;
}

bool IssueBatchControl::OpenBatch()
{
    // Reread first, so that the claim is decided on fresh rows. A refused claim leaves BatchNumber
    // as it was.
    Refresh();
    if (!ClaimStockBatchToOpen(Batches, issueBatchCommands()))
        return false;
    BatchNumber = CurrentBatchNumber(Batches);
    return true;
}

void IssueBatchControl::CloseBatch()
{
    Batches.Refresh();
    // Looked up by number because the list may stand on another row by now. A batch no longer
    // listed ends here with nothing counted.
    if (!Batches.Locate(QStringLiteral("batchno"), BatchNumber))
        return;
    CountAndValueStockBatch(Batches, IssueBatchKind);
}

bool IssueBatchControl::ConfirmPost()
{
    if (!ConfirmStockBatchPost(Batches, issueBatchCommands()))
        return false;
    BatchNumber = CurrentBatchNumber(Batches);
    JournalDesignName = JournalDesign(GFDM->sysjrnls, issueJournalKind).trimmed();
    return true;
}

void IssueBatchControl::DeleteBatch()
{
    if (Batches.IsEmpty())
        return;
    // Kept before the question and the reread, so that the same batch can be found again below.
    const int batch = CurrentBatchNumber(Batches);
    if (ConfirmStockBatchDelete(Batches)) {
        TtbDatabase& database = module_.KQDATA;
        TransactionGuard transaction(database);
        try {
            // Reserved quantities go back with the lines that held them; the
            // stored status tells, as another workstation may have reserved
            // or released them since the list was read.
            if (StoredIssueBatchStatus(module_, batch) == BatchReserved) {
                ReserveIssueLines(module_, batch, -1);
                // The release works on the stored lines and batch, so the list is reread and put
                // back on this batch before the delete uses its current row.
                Batches.Refresh();
                locateBatch(batch);
            }
            // The callback takes each line's quantity off the pending LIFO or FIFO figure, undoing
            // the +1 that saving the line added.
            DeleteStockBatch(Batches, IssueBatchKind, [](TDataSet& line) { AdjustLifoFifoPending(line, -1); });
            transaction.Commit();
        } catch (...) {
            for (TtbTable* table : { &module_.ItemLocations, &Batches })
                if (table->Active()) {
                    // The exception may have struck in the middle of an edit, which is given up
                    // before the table is reread. The exception then goes on to the caller, so the
                    // final Refresh is skipped.
                    if (table->State() != TDataSetState::dsBrowse)
                        table->Cancel();
                    table->Refresh();
                }
            throw;
        }
    }
    Refresh();
}

void IssueBatchControl::refuseWhileSending() const
{
    // Nothing is returned, so a refusal can stop the caller only by an exception.
    RefuseWhilePosting(*GFDM, { PostingFlag::SendInventoryCosts }, PostingInProgressMessage());
}

// False keeps the journal open: no valid print, or the user declined to unreserve. A batch taken
// elsewhere gives true after its message, because there is nothing left to wait for.
bool IssueBatchControl::PostIssueBatch()
{
    locateBatch(BatchNumber);
    if (!JournalPrinted.Allows(BatchNumber)) {
        dialogs().showMessage(QStringLiteral("Batch must be printed before posting."));
        return false;
    }
    const auto takenElsewhere = [this](const BatchTakenElsewhere& taken) {
        JournalPrinted.Clear();
        Refresh();
        dialogs().information(taken.message());
        return true;
    };
    // The stored status decides, not the list's: a batch another
    // workstation posted or deleted is refused before any question, and one
    // it reserved or unreserved is taken as it now is.
    bool reserved = false;
    try {
        reserved = StoredIssueBatchStatus(module_, BatchNumber) == BatchReserved;
    } catch (const BatchTakenElsewhere& taken) {
        return takenElsewhere(taken);
    }
    if (reserved
        && !dialogs().confirmOkCancel(QStringLiteral("This batch has been posted as Reserved and will be "
                                                     "unreserved before posting as Issued. Continue?")))
        return false;
    // An exception from here leaves the journal's print valid, as the clearing is done further
    // down.
    refuseWhileSending();
    IssuePosting posting(module_, BatchNumber);
    posting.LogError = LogError;
    posting.LineWritten = LineWritten;
    IssuePosting::Outcome outcome;
    try {
        if (reserved) {
            // The batch's own reservations are released before posting, so that they do not count
            // against the stock its lines are about to take.
            ReserveIssueLines(module_, BatchNumber, -1);
            dialogs().information(QStringLiteral("Stock issues were unreserved successfully."));
        }
        outcome = posting.Post();
    } catch (const BatchTakenElsewhere& taken) {
        return takenElsewhere(taken);
    } catch (...) {
        JournalPrinted.Clear();
        Refresh();
        throw;
    }
    // The print is used up even by a partial posting, so the remaining lines need a newly printed
    // journal.
    JournalPrinted.Clear();
    Refresh();
    if (outcome.remaining > 0)
        dialogs().warning(QStringLiteral("Stock issues were only partially posted successfully.\nSome entries "
                                         "may have been rejected due to not enough stock on hand."));
    else
        dialogs().information(QStringLiteral("Stock issues were posted successfully."));
    return true;
}

void IssueBatchControl::ReserveIssueBatch()
{
    changeReservation(1, QStringLiteral("Stock reserves were posted successfully."));
}

void IssueBatchControl::UnreserveIssueBatch()
{
    changeReservation(-1, QStringLiteral("Stock issues were unreserved successfully."));
}

void IssueBatchControl::changeReservation(int sign, const QString& done)
{
    refuseWhileSending();
    try {
        // Only a batch changed elsewhere is handled here; other exceptions pass to the caller
        // before the success message can be shown.
        ReserveIssueLines(module_, BatchNumber, sign);
    } catch (const BatchTakenElsewhere& taken) {
        Refresh();
        dialogs().information(taken.message());
        return;
    }
    Refresh();
    dialogs().information(done);
}

}
