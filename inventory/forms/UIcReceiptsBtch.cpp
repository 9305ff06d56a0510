/*
 * Lists the open receipt batches and leads each from entry to posting. Entry windows report back
 * when they close so that the list is read again. Posting runs through a journal dialog: printing
 * there marks the batch in ReceiptJournalPrinted, and the dialog's Post callback comes back to
 * PostReceiptBatch, which requires that mark.
 */
#include "inventory/forms/UIcReceiptsBtch.h"

#include <QPointer>

#include "data/JournalDesigns.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "inventory/StockReceiptPosting.h"
#include "inventory/forms/UICReceipts.h"
#include "inventory/forms/UICReceiptsPJL.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "reports/UCRPEDM.h"

namespace {

constexpr int receiptListingJournal = 13;

}

TICRecptCtrl::TICRecptCtrl(QWidget* parent)
    : StockBatchControl("icreceiptsbtch", inventory::ReceiptBatchKind, parent)
{
    setObjectName(QStringLiteral("ICRecptCtrl"));
    setWindowTitle(QStringLiteral("Stock Receipts Control"));
    BindBatchColumnHelp(2100);
    RestoreFormPlacement(*this);
}

QString TICRecptCtrl::PostQuestion() const { return QStringLiteral("Post stock receipts batch No "); }

void TICRecptCtrl::OpenEntryWindow(int batch)
{
    // The entry window may still be open when this one is gone; the QPointer is null by then and
    // the callback does nothing.
    QPointer<TICRecptCtrl> control(this);
    ShowBeside(new TICReceipts(batch, [control] {
        if (control)
            control->RefreshBatches();
    }));
    RefreshBatches();
}

void TICRecptCtrl::RunPostingJournal()
{
    if (CRPEDM != nullptr && GFDM != nullptr) {
        // Must come before the dialog is created, since its constructor loads the printer defaults
        // for this design. A blank entry leaves the design name as it was.
        const QString design = JournalDesign(GFDM->sysjrnls, receiptListingJournal).trimmed();
        if (!design.isEmpty())
            CRPEDM->ReportDesignName = design;
    }
    TICReceiptsPJL journal(*this, CurrentBatch(), this);
    journal.Post = [this] { return PostReceiptBatch(); };
    RunDialog(journal);
}

bool TICRecptCtrl::PostReceiptBatch()
{
    if (!ReceiptJournalPrinted.Allows(CurrentBatch())) {
        dialogs().information(QStringLiteral("You must print your batch listing before Posting"));
        return false;
    }
    if (GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) {
        dialogs().information(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        return false;
    }
    try {
        // Ends with the try block, also on an exception, so the messages below appear under the
        // normal cursor.
        HourglassCursor busy;
        inventory::PostReceiptBatch(*QZDM, CurrentBatch());
    } catch (const inventory::BatchTakenElsewhere& taken) {
        // The mark goes here and after success, but stays after other failures, so that batch can
        // be posted again without a new listing.
        ReceiptJournalPrinted.Clear();
        dialogs().information(taken.message());
        return true;
    } catch (const std::exception& failure) {
        dialogs().error(
            QStringLiteral("An error occurred during posting.  Your database has been rolled back.\n")
            + QString::fromUtf8(failure.what()));
        return true;
    }
    ReceiptJournalPrinted.Clear();
    dialogs().information(QStringLiteral("Stock receipts were posted successfully."));
    return true;
}
