/*
 * Runs the order-to-history move from a dialog, first as a trial or directly for good, and writes
 * its journal. Both runs go through RunAsked with a question, a flag and a callback that works on
 * move_ and returns the closing message. The journal is then built from what the last run left in
 * move_, so that object has to live as long as the dialog.
 */
#include "inquiries/forms/UPOToHist.h"

#include <QDateEdit>

#include "data/FolderSettings.h"

TPOToHist::TPOToHist(TtbDatabase& database, QWidget* parent)
    : TMoveToHistoryFrame(QStringLiteral("Move PO's & CO's To History"),
        QStringLiteral("PO Transfer to History.crs"), 7801, parent)
    , move_(database)
{
    setObjectName(QStringLiteral("POToHist"));
    move_.RunStarted = [this](int orders) { StartProgress(orders); };
    move_.OrderWalked = [this] { StepProgress(); };
}

void TPOToHist::PreProcess()
{
    RunAsked(QStringLiteral("This process will simulate move orders and change orders to history "
                            "to allow you to print a preprocess journal.\n"
                            "Are you sure you want to continue?"),
        false, [this] {
            // The cutoff is read inside the callback, so it is the date showing when the run
            // starts.
            move_.PreProcess(CutoffDate->date());
            return move_.PreProcessMessage();
        });
}

void TPOToHist::TransferToHistory()
{
    RunAsked(QStringLiteral("This process will permanently move orders and change orders to "
                            "history.\nAre you sure you want to continue?"),
        true, [this] {
            move_.TransferToHistory(CutoffDate->date());
            return move_.TransferMessage();
        });
}

QString TPOToHist::WriteJournal()
{
    // Read once, so the file name and the journal's lines agree even when midnight passes between
    // them.
    const QDate today = QDate::currentDate();
    return WriteRunJournal(move_.Orders().isEmpty() && move_.LeftLiveOrders().empty(),
        move_.MoveHasRun() || move_.TrialHasRun(), QStringLiteral("Nothing to Print"),
        move_.JournalFileName(today), [this, today] { return move_.JournalLines(today, DataFolder); });
}

QString TPOToHist::OpenFailureText() const
{
    return QStringLiteral("Could not open the PO To History log file ");
}
