#include "inquiries/forms/UMoveRecToHistory.h"

#include <QDateEdit>
#include <QDir>

#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"

TMoveRecToHistory::TMoveRecToHistory(TtbDatabase& database, QWidget* parent)
    : TMoveToHistoryFrame(QStringLiteral("Move Receipts and Invoices To History"),
        QStringLiteral("PO Rec Transfer to History.crs"), 7901, parent)
    , move_(database)
{
    setObjectName(QStringLiteral("MoveRecToHistory"));
    move_.RunStarted = [this](int documents) { StartProgress(documents); };
    move_.DocumentWalked = [this] { StepProgress(); };
}

void TMoveRecToHistory::PreProcess()
{
    if (!dialogs().confirmYesNo(
            QStringLiteral("This process will simulate moving receipts and invoices to history to allow you "
                           "to print a preprocess journal.\nAre you sure you want to continue?"),
            MessageKind::Warning))
        return;
    {
        const HourglassCursor hourglass;
        move_.PreProcess(CutoffDate->date());
    }
    ResetProgress();
    dialogs().information(move_.PreProcessMessage());
}

void TMoveRecToHistory::TransferToHistory()
{
    if (!dialogs().confirmYesNo(QStringLiteral("This process will permanently move receipts and invoices to "
                                               "history.\nAre you sure you want to continue?"),
            MessageKind::Warning))
        return;
    if (!SingleUser())
        return;
    {
        const HourglassCursor hourglass;
        move_.TransferToHistory(CutoffDate->date());
    }
    ResetProgress();
    dialogs().information(move_.TransferMessage());
}

QString TMoveRecToHistory::WriteJournal()
{
    if (move_.Invoices().empty() && move_.Receipts().isEmpty() && move_.LeftLiveDocuments().empty()) {
        dialogs().showMessage(QStringLiteral("Nothing To print"));
        throw EAbort();
    }
    if (!move_.MoveHasRun() && !move_.TrialHasRun()) {
        dialogs().showMessage(QStringLiteral("You must move the records to history before printing"));
        throw EAbort();
    }
    const QDate today = QDate::currentDate();
    const QString path = QDir(DataFolder).filePath(move_.JournalFileName(today));
    WriteJournalFile(path, move_.JournalLines(today, DataFolder, CompanyName));
    return path;
}

QString TMoveRecToHistory::OpenFailureText() const
{
    return move_.TrialHasRun() ? QStringLiteral("Could not open the Invoice To History log file ")
                               : QStringLiteral("Could not open the PO To History log file ");
}
