/*
 * Supplies the questions, the run and the journal for moving receipts and invoices, while the
 * frame decides when each is called and shows the outcome. Both the trial and the real move leave
 * their results in move_, from which the journal and the question on closing are answered.
 */
#include "inquiries/forms/UMoveRecToHistory.h"

#include <QDateEdit>

#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"

TMoveRecToHistory::TMoveRecToHistory(TtbDatabase& database, QWidget* parent)
    : TMoveToHistoryFrame(QStringLiteral("Move Receipts and Invoices To History"),
        QStringLiteral("PO Rec Transfer to History.crs"), 7901, parent)
    , move_(database)
{
    setObjectName(QStringLiteral("MoveRecToHistory"));
    // The move announces its number of documents first and then each one walked, which sizes and
    // advances the bar.
    move_.RunStarted = [this](int documents) { StartProgress(documents); };
    move_.DocumentWalked = [this] { StepProgress(); };
}

void TMoveRecToHistory::PreProcess()
{
    // False leaves out the second check for other workstations, since the trial only simulates the
    // move.
    RunAsked(QStringLiteral("This process will simulate moving receipts and invoices to history to allow you "
                            "to print a preprocess journal.\nAre you sure you want to continue?"),
        false, [this] {
            // The cut-off date is read here, after the user's Yes.
            move_.PreProcess(CutoffDate->date());
            return move_.PreProcessMessage();
        });
}

void TMoveRecToHistory::TransferToHistory()
{
    // True has the frame check again, after the Yes, that no other workstation is in.
    RunAsked(QStringLiteral("This process will permanently move receipts and invoices to history.\n"
                            "Are you sure you want to continue?"),
        true, [this] {
            move_.TransferToHistory(CutoffDate->date());
            return move_.TransferMessage();
        });
}

QString TMoveRecToHistory::WriteJournal()
{
    // Taken once, so the file name and the journal lines carry the same date even across midnight.
    const QDate today = QDate::currentDate();
    // Documents left live count as listed, so a run that moved nothing can still have a journal.
    return WriteRunJournal(
        move_.Invoices().empty() && move_.Receipts().isEmpty() && move_.LeftLiveDocuments().empty(),
        move_.MoveHasRun() || move_.TrialHasRun(), QStringLiteral("Nothing To print"), move_.JournalFileName(today),
        [this, today] { return move_.JournalLines(today, DataFolder, CompanyName); });
}

QString TMoveRecToHistory::OpenFailureText() const
{
    return move_.TrialHasRun() ? QStringLiteral("Could not open the Invoice To History log file ")
                               : QStringLiteral("Could not open the PO To History log file ");
}
