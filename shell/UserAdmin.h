#pragma once
// The rules of user and group maintenance, apart from the windows so that
// they run and are tested without a display.
//
// Every workstation runs under the host's user id; USERS holds the program's
// record of each user (group, administrator, limits, order options) and
// USERGROUP one boolean per right for each group. An administrator has every
// command; the others get the rights of their group. Security is never
// switched off from here: the last administrator can be neither demoted nor
// deleted, whether or not other users exist.

#include <array>
#include <vector>

#include <QString>

class TField;
class TtbTable;

// The refusals and questions of "User Settings".
QString LastAdministratorDisableRefusal();
QString LastAdministratorDeleteRefusal();
QString NoAdministratorRefusal();
QString InvalidGroupRefusal(const QString& group);

QString AdministratorOnlyRefusal();

// Administrators stored in users' file other than userId (compared without
// regard to case). Reads the file afresh through a second cursor, so users'
// own position and pending edit are left alone. Throws EDatabaseError when
// the file cannot be read.
int OtherAdministrators(TtbTable& users, const QString& userId);

// Whether actingUserId (the user running the program) may set or clear the
// "Administrator" box: only an administrator may, since the User Settings
// right alone would otherwise let its holder make anyone, himself included,
// an administrator. While no stored user is an administrator (data from
// elsewhere), anyone in User Settings may, as the window asks for one before
// it closes. Reads users as OtherAdministrators reads.
bool MayChangeAdministratorBox(TtbTable& users, const QString& actingUserId);

// The check behind the "Administrator" box of the user being edited, made
// by actingUserId: a change throws Exception(AdministratorOnlyRefusal())
// unless MayChangeAdministratorBox; clearing it throws
// Exception(LastAdministratorDisableRefusal()) when no other stored user is
// an administrator. Install, with the acting user bound, as the
// administrator field's OnValidate.
void AdministratorValidate(TField& administrator, const QString& actingUserId);

// "&Delete" on users' current record: asks "Are you sure you want to delete "
// + user id (Yes/No); the last administrator is refused with
// LastAdministratorDeleteRefusal() before the question. Returns whether the
// user was deleted. Throws EDatabaseError when the file cannot be written.
bool DeleteUser(TtbTable& users);

// "Add New User": the trimmed text in upper case is appended as a user with
// only its id, unless it is empty or a user of that id exists (compared
// without regard to case). users must be open; it is refreshed first. Returns
// whether a user was added. Throws EDatabaseError when the post fails.
bool AddUser(TtbTable& users, const QString& text);

// Closing "User Settings": a pending edit is posted when its user id is not
// blank and cancelled otherwise; then, when users exist and none is an
// administrator, shows NoAdministratorRefusal() and returns false.
bool MayCloseUserSettings(TtbTable& users);

// The check behind the user's "Group" (a blank group is allowed): throws
// Exception(InvalidGroupRefusal(group)) when groups holds no such group.
// groups must be open. Throws EDatabaseError when it cannot be read.
void CheckUserGroup(TtbTable& groups, const QString& group);

// The order types: 1 purchase, 2 blanket, 3 unit rate, 4 subcontract.
struct DefaultOrderTypeChoice {
    int type = 0;
    QString caption;
};

// The "Default Order Type" list: the types the company uses and the user may
// create, in type order.
std::vector<DefaultOrderTypeChoice> DefaultOrderTypeChoices(
    const std::array<bool, 4>& companyUses, const std::array<bool, 4>& userAllowed);
