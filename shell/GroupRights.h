#pragma once
// The rights of a group (USERGROUP: s1..s20, i1..i50, p1..p50) as "Group
// Setup" offers them, module by module, and the main-window command each one
// enables for users who are not administrators (s4 -> sy4, p7 -> po7,
// i8 -> ic8).

#include <vector>

#include <QString>

class TtbTable;

enum class RightsModule { System, Purchasing, Inventory };

struct GroupRight {
    QString field; // s1, p12, i33 ...
    QString caption;
    bool startsColumn = false; // the view breaks to a new column before it
};

// The rights offered for module in display order. p35 and i19 need the host's
// equipment ledger, i20 its service management.
std::vector<GroupRight> OfferedRights(
    RightsModule module, bool equipmentPresent, bool serviceManagementPresent);

// "System Options", "Purchasing Options", "Inventory Options".
QString RightsPanelLabel(RightsModule module);

// The main-window command a right enables ("p7" -> "po7"); empty for a name
// that is no right.
QString CommandOfRight(const QString& right);

// The refusals and questions of "Group Setup".
QString AddGroupQuestion();
QString DeleteGroupQuestion();
QString BlankGroupRefusal();

// Sets a right of groups' current record and posts it. A group with a blank
// name is never posted (the change waits for its name). Throws
// EDatabaseError when the post fails; the edit is then cancelled.
void SetGroupRight(TtbTable& groups, const QString& right, bool value);

// Makes name (trimmed) the current group: locates it, or, when groups holds
// no such group, asks AddGroupQuestion() and on Yes appends and posts it.
// A pending insertion of another group is cancelled first. A blank name is
// refused with BlankGroupRefusal(). Returns whether a group is current.
// Throws EDatabaseError when the post fails.
bool ChooseGroup(TtbTable& groups, const QString& name);
