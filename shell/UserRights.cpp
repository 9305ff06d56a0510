/*
 * Works out a user's rights from the user and group tables, and separately remembers which
 * commands are enabled. UserHasRight answers from that memory, not from the tables, so a changed
 * group takes effect there once the caller records the commands again.
 */
#include "shell/UserRights.h"

#include <utility>

#include <QHash>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "shell/MenuCatalogue.h"

namespace {

// A static inside the function is built on first use, so callers do not depend on the order in
// which files are initialised.
QHash<QString, bool>& recordedRights()
{
    static QHash<QString, bool> rights;
    return rights;
}

UserRights none() { return {}; }

UserRights all() { return { true, {} }; }

// The rights of the user at users' current record.
UserRights storedRights(TtbTable& users, TtbTable& groups)
{
    // Tested first, so an administrator's group does not matter, even a missing one.
    if (users.FieldByName(QStringLiteral("administrator")).AsBoolean())
        return all();
    const QString group = users.FieldByName(QStringLiteral("group")).AsString();
    // Locate also moves groups to the record that GrantedRights reads next.
    if (group.isEmpty() || !groups.Locate(QStringLiteral("group"), group, loCaseInsensitive))
        return none();
    return { false, GrantedRights(groups) };
}

// userId's rights; one not in USERS is added there when addMissing.
UserRights rightsOf(TGFDM& module, const QString& userId, bool addMissing)
{
    if (userId.isEmpty())
        return none();
    TtbTable& users = module.Users;
    TtbTable& groups = module.Group;
    // The scopes last until the function returns, which covers the search, the reading of the
    // group and the append.
    const TableScope usersScope(users);
    const TableScope groupsScope(groups);
    if (users.Locate(QStringLiteral("userid"), userId, loCaseInsensitive))
        return storedRights(users, groups);
    // Asked before Append, after which the table would no longer be empty.
    const bool first = users.IsEmpty();
    if (addMissing) {
        users.Append();
        users.FieldByName(QStringLiteral("userid")).SetAsString(userId);
        users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(first);
        users.Post();
    }
    // The same answer whether or not the user was added, so looking up and resolving agree.
    return first ? all() : none();
}

}

UserRights ResolveUserRights(TGFDM& module, const QString& userId) { return rightsOf(module, userId, true); }

UserRights LookUpUserRights(TGFDM& module, const QString& userId) { return rightsOf(module, userId, false); }

QStringList UsersWithRight(TGFDM& module, const QString& right)
{
    TtbTable& users = module.Users;
    TtbTable& groups = module.Group;
    const TableScope usersScope(users);
    const TableScope groupsScope(groups);
    QStringList holders;
    // storedRights moves groups but not users, so the walk keeps its place.
    for (users.First(); !users.Eof(); users.Next()) {
        const UserRights rights = storedRights(users, groups);
        // An administrator's granted set is empty, so all must be tested as well.
        if (rights.all || rights.granted.contains(right))
            holders << users.FieldByName(QStringLiteral("userid")).AsString().trimmed();
    }
    return holders;
}

QSet<QString> GrantedRights(TDataSet& group)
{
    QSet<QString> granted;
    // Reads 20 + 50 + 50 = 120 boolean fields, named from s1 to i50.
    for (const auto& [prefix, count] :
        { std::pair { "s", 20 }, std::pair { "p", 50 }, std::pair { "i", 50 } }) {
        for (int number = 1; number <= count; ++number) {
            const QString right = QLatin1String(prefix) + QString::number(number);
            if (group.FieldByName(right).AsBoolean())
                granted.insert(right);
        }
    }
    return granted;
}

void RecordCommandRight(const QString& command, bool enabled)
{
    recordedRights().insert(command.toLower(), enabled);
}

bool UserHasRight(const QString& command)
{
    // Answered before the map is read, since an unrecorded command comes out of it as not allowed.
    if (RightOfCommand(command).isEmpty())
        return true;
    return recordedRights().value(command.toLower(), false);
}

void ForgetCommandRights() { recordedRights().clear(); }
