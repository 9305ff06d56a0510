#include "data/LockHandler.h"

#include <chrono>
#include <thread>

#include "platform/db/Database.h"
#include "data/TableScope.h"
#include "platform/ui/DialogService.h"

int LockRetryCount = 0;

namespace {

// The wait for what another workstation holds for a moment (a record, the
// store): true to try again, after a silent retry or the user's OK.
bool retryWhileInUse(const QString& description)
{
    if (LockRetryCount < kMaxSilentLockRetries) {
        ++LockRetryCount;
        // Another workstation holds the record for the length of one
        // post; on a busy machine it may not run again for a while, so
        // after a quick burst the retries pause and the silent wait
        // lasts about the same time on any machine, not a few spins.
        if (LockRetryCount > kQuickLockRetries)
            std::this_thread::sleep_for(kLockRetryPause);
        return true;
    }
    const DialogButton answer = dialogs().ask(MessageKind::Confirmation,
        QStringLiteral("The ") + description
            + QStringLiteral(" is currently in use by another user do you wish to retry\n"
                             "If there are no other users logged on then you should log off and restart purchasing"),
        DialogButton::Ok | DialogButton::Cancel);
    LockRetryCount = 0;
    return answer == DialogButton::Ok;
}

}

TDataAction HandleLockedRecord(
    const EDatabaseError& error, TDataSet& table, const QString& description, bool showError, bool refresh)
{
    // The engine's status, not the text: "1845" in a message is no lock.
    if (error.status() == BtrieveStatus::RecordInUse) {
        if (!retryWhileInUse(description))
            return TDataAction::daAbort;
        // A failed post keeps the user's changes; only a browsing table is re-read.
        if (refresh && table.State() == TDataSetState::dsBrowse)
            table.Refresh();
        return TDataAction::daRetry;
    }
    if (!showError)
        return TDataAction::daFail;
    dialogs().error(QStringLiteral("An error has occurred when posting this ") + description
        + QStringLiteral(".\n") + error.message()
        + QStringLiteral("\n Please Close this screen and Retry.  Please contact support is it persists."));
    if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
        table.Cancel();
    return TDataAction::daAbort;
}

TDataSet::TDataSetErrorEvent LockedRecordHandler(const QString& description, bool showError, bool refresh)
{
    return
        [description, showError, refresh](TDataSet& table, const EDatabaseError& error, TDataAction& action) {
            action = HandleLockedRecord(error, table, description, showError, refresh);
        };
}

void GuardRecordErrors(
    TDataSet& table, const QString& file, std::initializer_list<RecordDescription> descriptions)
{
    for (const RecordDescription& record : descriptions) {
        if (file.compare(QLatin1String(record.file), Qt::CaseInsensitive) != 0)
            continue;
        const auto handler = LockedRecordHandler(QLatin1String(record.description), false, false);
        table.OnPostError = handler;
        table.OnEditError = handler;
        if (record.deletes)
            table.OnDeleteError = handler;
        return;
    }
    throw Exception(QStringLiteral("No description is set for the records of ") + file + QLatin1Char('.'));
}

void WaitForBusyStores(TtbDatabase& database)
{
    database.OnStoreBusy = [](const EDatabaseError&) { return retryWhileInUse(QStringLiteral("data folder")); };
}

void OpenGuardedTable(TtbTable& table, const char* file, const char* index, const char* description)
{
    OpenTableOn(table, file, index);
    GuardRecordErrors(table, QLatin1String(file), { { file, description } });
}
