/*
 * Keeps the rules for users, groups and the administrator box. The administrator checks count what
 * is stored, through readStoredUsers and its own cursor, so an unposted change in the caller's
 * table does not count. AdministratorValidate and CheckUserGroup refuse by throwing, while
 * DeleteUser and MayCloseUserSettings show a warning and return false.
 */
#include "shell/UserAdmin.h"

#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

const QString userIdField = QStringLiteral("userid");
const QString administratorField = QStringLiteral("administrator");

bool isEditing(const TtbTable& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

struct StoredUsers {
    int users = 0;
    int otherAdministrators = 0;
    bool administrator = false; // the user asked about
};

// Walks the whole file once and sorts each record into the user asked about or the others. With
// administrators ANN and BOB and userId "bob", otherAdministrators is 1 and administrator is true.
StoredUsers readStoredUsers(TtbTable& users, const QString& userId)
{
    TtbTable probe(users.Database());
    probe.SetTableName(users.TableName());
    probe.SetReadOnly(true);
    probe.Open();
    StoredUsers stored;
    for (probe.First(); !probe.Eof(); probe.Next()) {
        ++stored.users;
        // Trimmed on both sides and compared without case, so a stored "BOB  " and "bob" are the
        // same user.
        const bool other = probe.FieldByName(userIdField)
                               .AsString()
                               .trimmed()
                               .compare(userId.trimmed(), Qt::CaseInsensitive)
            != 0;
        const bool administrator = probe.FieldByName(administratorField).AsBoolean();
        if (other && administrator)
            ++stored.otherAdministrators;
        if (!other && administrator)
            stored.administrator = true;
    }
    return stored;
}

}

QString LastAdministratorDisableRefusal()
{
    return QStringLiteral("This is the last administrator account. You cannot disable it without enabling "
                          "another account first.");
}

QString LastAdministratorDeleteRefusal()
{
    return QStringLiteral("This is the last administrator account. You cannot delete it without enabling "
                          "another account first.");
}

QString NoAdministratorRefusal()
{
    return QStringLiteral(
        "You do not have a user setup with administrative privileges.  You must set one up before exiting.");
}

QString InvalidGroupRefusal(const QString& group)
{
    return group + QStringLiteral(" is not a valid group. Please select one from the list");
}

QString AdministratorOnlyRefusal()
{
    return QStringLiteral("Only an administrator can set or clear the Administrator box.");
}

int OtherAdministrators(TtbTable& users, const QString& userId)
{
    return readStoredUsers(users, userId).otherAdministrators;
}

bool MayChangeAdministratorBox(TtbTable& users, const QString& actingUserId)
{
    const StoredUsers stored = readStoredUsers(users, actingUserId);
    // A blank acting id could match a record with a blank id, so it is not accepted as an
    // administrator. For a named user who is none, a count of 0 means that nobody is, and the
    // change is allowed.
    return (stored.administrator && !actingUserId.trimmed().isEmpty()) || stored.otherAdministrators == 0;
}

void AdministratorValidate(TField& administrator, const QString& actingUserId)
{
    // An unchanged box passes for everyone, before the file is read.
    if (administrator.AsBoolean() == administrator.OldValue().toBool())
        return;
    // The field must belong to a TtbTable; the cast to a reference throws std::bad_cast otherwise.
    auto& users = dynamic_cast<TtbTable&>(administrator.DataSet());
    if (!MayChangeAdministratorBox(users, actingUserId))
        throw Exception(AdministratorOnlyRefusal());
    // Applies to clearing alone. The count leaves out the user being edited, who is still stored
    // as an administrator until the post.
    if (!administrator.AsBoolean()
        && OtherAdministrators(users, users.FieldByName(userIdField).AsString()) == 0)
        throw Exception(LastAdministratorDisableRefusal());
}

bool DeleteUser(TtbTable& users)
{
    if (users.IsEmpty())
        return false;
    const QString userId = users.FieldByName(userIdField).AsString().trimmed();
    // The value before any pending edit is used: unticking the box without posting does not get
    // the last administrator past the check.
    const bool storedAdministrator = users.FieldByName(administratorField).OldValue().toBool();
    if (storedAdministrator && OtherAdministrators(users, userId) == 0) {
        dialogs().warning(LastAdministratorDeleteRefusal());
        return false;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete ") + userId))
        return false;
    users.Delete();
    return true;
}

bool AddUser(TtbTable& users, const QString& text)
{
    // Refreshed before the search, so that an id added elsewhere in the meantime is found.
    users.Refresh();
    const QString userId = text.trimmed().toUpper();
    if (userId.isEmpty() || users.Locate(userIdField, userId, loCaseInsensitive))
        return false;
    users.Append();
    users.FieldByName(userIdField).SetAsString(userId);
    users.Post();
    return true;
}

bool MayCloseUserSettings(TtbTable& users)
{
    // Settled first, because the count below sees stored records and would miss an administrator
    // who is still pending.
    if (isEditing(users)) {
        if (users.FieldByName(userIdField).AsString().trimmed().isEmpty())
            users.Cancel();
        else
            users.Post();
    }
    // A blank id matches no user who has one, so otherAdministrators here counts all
    // administrators with an id. An empty file may be closed without any.
    const StoredUsers stored = readStoredUsers(users, QString());
    if (stored.users > 0 && stored.otherAdministrators == 0) {
        dialogs().warning(NoAdministratorRefusal());
        return false;
    }
    return true;
}

void CheckUserGroup(TtbTable& groups, const QString& group)
{
    // A group of blanks passes without a search; otherwise Locate leaves groups on the record
    // found.
    if (!group.trimmed().isEmpty()
        && !groups.Locate(QStringLiteral("group"), group.trimmed(), loCaseInsensitive))
        throw Exception(InvalidGroupRefusal(group.trimmed()));
}

std::vector<DefaultOrderTypeChoice> DefaultOrderTypeChoices(
    const std::array<bool, 4>& companyUses, const std::array<bool, 4>& userAllowed)
{
    static const char* const captions[]
        = { "Purchase Order", "Blanket Order", "Unit Rate Order", "Subcontract" };
    std::vector<DefaultOrderTypeChoice> choices;
    // Types count from 1 and the arrays from 0, hence type - 1 throughout.
    for (int type = 1; type <= 4; ++type)
        if (companyUses[std::size_t(type - 1)] && userAllowed[std::size_t(type - 1)])
            choices.push_back({ type, QLatin1String(captions[type - 1]) });
    return choices;
}
