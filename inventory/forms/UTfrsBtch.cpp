/*
 * Runs the control window for stock transfer batches by filling in the steps that
 * StockBatchControl leaves to it. Posting takes two steps: RunPostingJournal opens TTransfersPJL,
 * which records a printed journal in TransferJournalPrinted, and the dialog's Post callback
 * returns to PostTransferBatch, which refuses while that flag is down.
 */
#include "inventory/forms/UTfrsBtch.h"

#include <QPointer>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/forms/FormPlacement.h"
#include "inventory/TransferLines.h"
#include "inventory/TransferPosting.h"
#include "inventory/forms/UTransfers.h"
#include "inventory/forms/UTransfersPJL.h"
#include "data/UQZDM.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"

TTfrsCtrl::TTfrsCtrl(QWidget* parent)
    : StockBatchControl("ictfrsbtch", inventory::TransferBatchKind, parent)
{
    setObjectName(QStringLiteral("TfrsCtrl"));
    setWindowTitle(QStringLiteral("Stock Transfers Control"));
    BtchGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), QStringLiteral("TfrsCtrlBtchGrid"));
    BtchGrid->LoadLayout();
    BindBatchColumnHelp(2300);
    RestoreFormPlacement(*this);
}

QString TTfrsCtrl::PostQuestion() const { return QStringLiteral("Post stock Transfers batch No "); }

void TTfrsCtrl::OpenEntryWindow(int batch)
{
    // The QPointer turns null when the control window is destroyed, so an entry window that
    // outlives it skips the refresh.
    QPointer<TTfrsCtrl> control(this);
    ShowBeside(new TTransferEntry(batch, [control] {
        if (control)
            control->RefreshBatches();
    }));
}

void TTfrsCtrl::RunPostingJournal()
{
    TTransfersPJL journal(*this, CurrentBatch(), this);
    journal.Post = [this] { return PostTransferBatch(); };
    RunDialog(journal);
}

void TTfrsCtrl::DeleteBatch() { inventory::DeleteTransferBatch(Batches); }

// The result tells whether the checks were passed, not whether the batch was posted: a batch taken
// elsewhere and a failed posting also return true.
bool TTfrsCtrl::PostTransferBatch()
{
    if (!TransferJournalPrinted) {
        dialogs().information(QStringLiteral("You must print the posting journal before posting."));
        return false;
    }
    if (GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) {
        dialogs().information(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        return false;
    }
    bool posted = false;
    try {
        HourglassCursor busy;
        posted = inventory::PostTransferBatch(*QZDM, CurrentBatch());
    } catch (const inventory::BatchTakenElsewhere& taken) {
        // The printed journal no longer stands for this batch, so a new one is required before the
        // next attempt.
        TransferJournalPrinted = false;
        dialogs().information(taken.message());
        return true;
    } catch (const std::exception& failure) {
        dialogs().error(
            QStringLiteral("An error occurred during posting. Your database has been rolled back.\n")
            + QString::fromUtf8(failure.what()));
        // TransferJournalPrinted stays set here, so another attempt passes the first check without
        // a new printing.
        return true;
    }
    if (posted) {
        TransferJournalPrinted = false;
        dialogs().information(QStringLiteral("Stock Transfers were posted successfully."));
    }
    return true;
}
