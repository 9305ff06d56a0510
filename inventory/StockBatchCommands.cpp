/*
 * Decides whether the current batch of a list may be opened, posted or deleted, telling or asking
 * the user through dialogs. Each command first turns away an empty list, then weighs the batch's
 * status and, for Open and Delete, the `locked` claim. Only Open writes to the batch; Post and
 * Delete just return the answer, and the caller does the work.
 */
#include "inventory/StockBatchCommands.h"

#include "inventory/StockBatches.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;

    int batchStatusOf(const TDataSet& batches) { return fieldOf(batches, "status").AsInteger(); }

    // A claim may be stale (a window that died), so the user decides.
    bool passClaim(const TDataSet& batches, const char* doing)
    {
        // An unclaimed batch passes without a question, as the dialog is reached only when
        // `locked` is set.
        return !fieldOf(batches, "locked").AsBoolean()
            || dialogs().confirmYesNo(QStringLiteral("Batch may be in use by another operator and therefore should not be ")
                + QLatin1String(doing) + QStringLiteral(". Continue?"));
    }

}

bool ClaimStockBatchToOpen(TDataSet& batches, const StockBatchCommands& commands)
{
    if (batches.IsEmpty())
        return false;
    switch (batchStatusOf(batches)) {
    case BatchPosted:
        dialogs().showMessage(QStringLiteral("Batch has already been posted and therefore cannot be opened."));
        return false;
    case BatchDeleted:
        dialogs().showMessage(QStringLiteral("Batch has been Deleted and therefore cannot be opened."));
        return false;
    // Without reservable this status is treated like an open batch and goes on to the claim check.
    case BatchReserved:
        if (!commands.reservable)
            break;
        dialogs().showMessage(
            QStringLiteral("Batch has been Reserved and therefore cannot be opened until it is unreserved."));
        return false;
    default:
        break;
    }
    if (!passClaim(batches, "opened"))
        return false;
    // The claim is saved before the caller opens anything, so the next one to open or delete the
    // batch meets the question in passClaim.
    batches.Edit();
    fieldOf(batches, "locked").SetAsBoolean(true);
    batches.Post();
    return true;
}

bool ConfirmStockBatchPost(const TDataSet& batches, const StockBatchCommands& commands)
{
    if (batches.IsEmpty())
        return false;
    switch (batchStatusOf(batches)) {
    case BatchPosted:
        dialogs().showMessage(QStringLiteral("Batch has already been posted and therefore cannot be posted again."));
        return false;
    case BatchDeleted:
        dialogs().showMessage(QStringLiteral("Batch has been Deleted and therefore cannot be Posted."));
        return false;
    case BatchOpen:
        break;
    case BatchReserved:
    case BatchPartiallyPosted:
        if (commands.reservable)
            break;
        // No message here: a kind of batch without reservations simply does not post from these
        // statuses.
        return false;
    default:
        return false;
    }
    // With the question "Post stock issues batch No " and batch 12 the user reads "Post stock
    // issues batch No 12 ?".
    return dialogs().confirmYesNo(
        commands.postQuestion + QString::number(CurrentBatchNumber(batches)) + QStringLiteral(" ?"));
}

bool ConfirmStockBatchDelete(const TDataSet& batches)
{
    // The empty check stands first because passClaim reads a field of the current record.
    if (batches.IsEmpty() || !passClaim(batches, "deleted"))
        return false;
    if (batchStatusOf(batches) == BatchPosted) {
        dialogs().showMessage(QStringLiteral("Batch has already been posted and therefore cannot be Deleted."));
        return false;
    }
    return dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete Batch ")
        + QString::number(CurrentBatchNumber(batches)) + QStringLiteral("?"));
}

}
