/*
 * Registers the running program as a row of USERCURR and tells from the row locks which sessions
 * still live. BeginSession sets the order: the reset while USERCURR is exclusive, the
 * registration, the check of the data folder, and only then GFDM. SessCurrUsers stays open on the
 * session's locked row; look-ups and counts go through Currusers, which leaves that position
 * alone.
 */
#include "data/Sessions.h"

#include <algorithm>
#include <memory>

#include <QDate>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"

namespace {

const QString userNameField = QStringLiteral("username");
// Registrations that may lose the race for a name before giving up.
constexpr int maxNumberedAttempts = 100;

void openShared(TtbTable& sessions)
{
    sessions.Close();
    sessions.SetExclusive(false);
    sessions.Open();
}

// Appends the session row and holds its lock; false when another program
// took the name first.
bool appendSession(TtbTable& sessions, const QString& name)
{
    sessions.Append();
    sessions.FieldByName(userNameField).SetAsString(name);
    sessions.FieldByName(QStringLiteral("date")).SetAsDate(QDate::currentDate());
    try {
        sessions.Post();
    } catch (const EDatabaseError& error) {
        // Takes the refused row out of edit, so that the table can be read again for the next
        // name.
        sessions.Cancel();
        if (error.status() != BtrieveStatus::DuplicateKey)
            throw;
        return false;
    }
    if (!sessions.FindKey({ name }))
        throw EDatabaseError(QStringLiteral("The session ") + name
                + QStringLiteral(" was removed from USERCURR as it was registered."),
            BtrieveStatus::KeyNotFound);
    sessions.HoldCurrentRecord();
    return true;
}

qint64 largestNumberedSession(TtbTable& sessions)
{
    // Starting at 1 makes 2 the first number given, also when no row holds a number.
    qint64 largest = 1;
    for (sessions.First(); !sessions.Eof(); sessions.Next()) {
        bool isNumber = false;
        // A user id made of digits counts as well: rows "7", "AB" and "12" give 12, and the next
        // session becomes 13.
        const qint64 number = sessions.FieldByName(userNameField).AsString().trimmed().toLongLong(&isNumber);
        if (isNumber)
            largest = std::max(largest, number);
    }
    return largest;
}

}

bool ResetLocksIfFirstSession(TGFDM& module)
{
    TtbTable& sessions = module.SessCurrUsers;
    sessions.Close();
    sessions.SetExclusive(true);
    try {
        sessions.Open();
    } catch (const EDatabaseError& error) {
        // Set back before the rethrow too, so that a later open of this component does not ask for
        // exclusive use.
        sessions.SetExclusive(false);
        if (error.status() != BtrieveStatus::FileInUse)
            throw;
        sessions.Open();
        return false;
    }
    try {
        sessions.EmptyTable();
        ClearAllPostingFlags(module);
        // USERCURR is still exclusive here, so no other program can register and claim a document
        // only to have the claim wiped out.
        const TableScope scope(module.UserLocks);
        module.UserLocks.EmptyTable();
    } catch (const EDatabaseError&) {
        // Left exclusive after a failure, USERCURR would keep the other workstations out.
        openShared(sessions);
        throw;
    }
    openShared(sessions);
    return true;
}

QString RegisterSession(TGFDM& module, const QString& userId)
{
    TtbTable& sessions = module.SessCurrUsers;
    if (!sessions.Active())
        sessions.Open();
    if (!userId.isEmpty()) {
        for (int suffix = 0; suffix <= kMaxSessionSuffix; ++suffix) {
            // With AB and AB1 on file, AB2 is registered. A name lost between FindKey and Post
            // makes appendSession return false, and the next suffix is tried.
            const QString name = suffix == 0 ? userId : userId + QString::number(suffix);
            sessions.Refresh();
            if (!sessions.FindKey({ name }) && appendSession(sessions, name))
                return SessionUserName = name;
        }
        throw Exception(QStringLiteral("All session names of user ") + userId + QStringLiteral(" (") + userId
            + QStringLiteral(" to ") + userId + QString::number(kMaxSessionSuffix)
            + QStringLiteral(") are in use. Close one of the programs running under this user id "
                             "before starting another."));
    }
    for (int attempt = 0; attempt < maxNumberedAttempts; ++attempt) {
        // Read anew at each attempt, since the program that won the last number has raised the
        // largest one.
        sessions.Refresh();
        const QString name = QString::number(largestNumberedSession(sessions) + 1);
        if (appendSession(sessions, name))
            return SessionUserName = name;
    }
    throw EDatabaseError(
        QStringLiteral("No free session name could be registered in USERCURR."), BtrieveStatus::DuplicateKey);
}

void BeginSession(const QString& dataFolder, const QString& userId)
{
    // The unique_ptr owns the module until the last check has passed; a throw before that destroys
    // it.
    auto module = std::make_unique<TGFDM>(dataFolder);
    ResetLocksIfFirstSession(*module);
    RegisterSession(*module, userId);
    if (const QString refusal = DataFolderReplacedRefusal(); !refusal.isEmpty()) {
        // Registered in the old data, where it keeps no one out.
        UnregisterSession(*module);
        throw Exception(refusal);
    }
    GFDM = module.release();
}

void UnregisterSession(TGFDM& module)
{
    // Through the table holding the row's lock: the delete takes the lock
    // over from the hold and frees it.
    const TableScope scope(module.SessCurrUsers);
    if (module.SessCurrUsers.FindKey({ SessionUserName }))
        module.SessCurrUsers.Delete();
}

bool SessionIsAlive(TGFDM& module, const QString& sessionName)
{
    // To this second component the lock held through SessCurrUsers is one held elsewhere, which is
    // why the program's own session counts as running.
    TtbTable& sessions = module.Currusers;
    return RetryBusyRead(sessions, QStringLiteral("users"), [&] {
        // Opened inside the retried function, so each try reads the row afresh.
        const TableScope scope(sessions);
        return sessions.FindKey({ sessionName }) && sessions.CurrentRecordLockedElsewhere();
    });
}

int SessionCount(TGFDM& module)
{
    const TableScope scope(module.Currusers);
    return module.Currusers.RecordCount();
}
