#include "shell/UserRights.h"

#include <utility>

#include <QHash>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "shell/MenuCatalogue.h"

namespace {

QHash<QString, bool>& recordedRights()
{
    static QHash<QString, bool> rights;
    return rights;
}

UserRights none() { return {}; }

UserRights all() { return { true, {} }; }

}

UserRights ResolveUserRights(TGFDM& module, const QString& userId)
{
    if (userId.isEmpty())
        return none();
    TtbTable& users = module.Users;
    TtbTable& groups = module.Group;
    const TableScope usersScope(users);
    const TableScope groupsScope(groups);
    if (users.Locate(QStringLiteral("userid"), userId, loCaseInsensitive)) {
        if (users.FieldByName(QStringLiteral("administrator")).AsBoolean())
            return all();
        const QString group = users.FieldByName(QStringLiteral("group")).AsString();
        if (group.isEmpty() || !groups.Locate(QStringLiteral("group"), group, loCaseInsensitive))
            return none();
        return { false, GrantedRights(groups) };
    }
    const bool first = users.IsEmpty();
    users.Append();
    users.FieldByName(QStringLiteral("userid")).SetAsString(userId);
    users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(first);
    users.Post();
    return first ? all() : none();
}

QSet<QString> GrantedRights(TDataSet& group)
{
    QSet<QString> granted;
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
    if (RightOfCommand(command).isEmpty())
        return true;
    return recordedRights().value(command.toLower(), false);
}

void ForgetCommandRights() { recordedRights().clear(); }
