#include "inquiries/forms/UPOToHist.h"

#include <QDateEdit>
#include <QDir>

#include "data/FolderSettings.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"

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
    if (!dialogs().confirmYesNo(
            QStringLiteral("This process will simulate move orders and change orders to history "
                           "to allow you to print a preprocess journal.\n"
                           "Are you sure you want to continue?"),
            MessageKind::Warning))
        return;
    {
        const HourglassCursor hourglass;
        move_.PreProcess(CutoffDate->date());
    }
    ResetProgress();
    dialogs().information(move_.PreProcessMessage());
}

void TPOToHist::TransferToHistory()
{
    if (!dialogs().confirmYesNo(
            QStringLiteral("This process will permanently move orders and change orders to "
                           "history.\nAre you sure you want to continue?"),
            MessageKind::Warning))
        return;
    if (!SingleUser())
        return;
    {
        const HourglassCursor hourglass;
        move_.TransferToHistory(CutoffDate->date());
    }
    dialogs().information(move_.TransferMessage());
    ResetProgress();
}

QString TPOToHist::WriteJournal()
{
    if (move_.Orders().isEmpty() && move_.LeftLiveOrders().empty()) {
        dialogs().showMessage(QStringLiteral("Nothing to Print"));
        throw EAbort();
    }
    if (!move_.MoveHasRun() && !move_.TrialHasRun()) {
        dialogs().showMessage(QStringLiteral("You must move the records to history before printing"));
        throw EAbort();
    }
    const QDate today = QDate::currentDate();
    const QString path = QDir(DataFolder).filePath(move_.JournalFileName(today));
    WriteJournalFile(path, move_.JournalLines(today, DataFolder));
    return path;
}

QString TPOToHist::OpenFailureText() const
{
    return QStringLiteral("Could not open the PO To History log file ");
}
