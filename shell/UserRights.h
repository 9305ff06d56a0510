#pragma once
// The user's rights to the main window's commands. Who the user is decides
// which rights apply (ResolveUserRights); the main window then enables each
// governed command by its right and records the result here, where every
// other screen reads it (UserHasRight) without knowing the main window.

#include <QSet>
#include <QString>
#include <QStringList>

class TDataSet;
class TGFDM;

struct UserRights {
    // Every governed command keeps its state (an administrator, or the first
    // user, who becomes one).
    bool all = false;
    // Otherwise the rights that are granted ("p1", "s3"); empty: none.
    QSet<QString> granted;
};

// Looks userId up in USERS (case-insensitive) and returns its rights:
//   administrator: all;
//   not an administrator, group found in USERGROUP (case-insensitive): the
//     group's rights that are set;
//   no group, or a group that does not exist: none;
//   not in USERS: added as a non-administrator with none, unless USERS is
//     empty: then added as the administrator, with all;
//   empty userId: none, since nobody can be told apart.
// Opens and closes USERS and USERGROUP of module. Throws EDatabaseError when
// they cannot be read or the new user cannot be written.
UserRights ResolveUserRights(TGFDM& module, const QString& userId);

// The rights userId has as USERS and USERGROUP stand, as ResolveUserRights
// tells them, but writing nothing: a user id not in USERS has none, or all
// while USERS is empty (the first user becomes the administrator). For the
// start before the data are opened, when nobody may be added yet. Opens and
// closes USERS and USERGROUP of module. Throws EDatabaseError when they
// cannot be read.
UserRights LookUpUserRights(TGFDM& module, const QString& userId);

// The user ids of USERS that have right ("s5"): the administrators and the
// members of a group granting it, in USERS' order. Throws EDatabaseError
// when USERS or USERGROUP cannot be read.
QStringList UsersWithRight(TGFDM& module, const QString& right);

// The rights ("s1".."s20", "p1".."p50", "i1".."i50") set in the current
// record of group.
QSet<QString> GrantedRights(TDataSet& group);

// Records the enabled state of a governed command (case-insensitive name).
void RecordCommandRight(const QString& command, bool enabled);

// Whether the user may use command (a short code such as "po8" or "ic10",
// any case), as the main window's command shows it: a governed command is
// allowed while it is enabled; a command no right governs is always allowed.
// A governed command whose state was never recorded (no main window) is not
// allowed.
bool UserHasRight(const QString& command);

// Forgets every recorded state (the main window goes away).
void ForgetCommandRights();
