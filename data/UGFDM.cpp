/*
 * Builds the users-and-locks module: connects GFDATA to the data folder, names the table
 * components and gives them their error handlers and field rules. The tables stay closed until a
 * session, claim or look-up needs them. The approval limits are globals, replaced together at each
 * LoadUserApprovalLimits.
 */
#include "data/UGFDM.h"

#include "data/LockHandler.h"
#include "data/TableScope.h"

double POApprovalLimit = 0;
double COApprovalLimit = 0;
double POCommitLimit = 0;
TGFDM* GFDM = nullptr;

namespace {

void setUp(TtbTable& table, const char* name, const char* tableName)
{
    table.Name = QLatin1String(name);
    table.SetTableName(QLatin1String(tableName));
}

}

TGFDM::TGFDM(const QString& dataFolder)
{
    GFDATA.DatabaseName = QStringLiteral("GFDATA");
    GFDATA.SetDirectory(dataFolder);
    WaitForBusyStores(GFDATA);
    GFDATA.Open();

    setUp(UserLocks, "UserLocks", "userlocks");
    setUp(Users, "Users", "users");
    setUp(Group, "Group", "usergroup");
    setUp(Locks, "Locks", "userpost");
    setUp(SessLocks, "SessLocks", "userpost");
    setUp(Currusers, "Currusers", "usercurr");
    // A second component on usercurr: this one stays on the session's own row while Currusers is
    // opened and closed for look-ups.
    setUp(SessCurrUsers, "SessCurrUsers", "usercurr");
    setUp(RTable, "RTable", "rmenu");
    setUp(sysjrnls, "sysjrnls", "sysjrnls");

    UserLocks.OnEditError = UserLocks.OnPostError = UserLocks.OnDeleteError
        = LockedRecordHandler(QStringLiteral("user locks"));
    // SessCurrUsers gets no edit handler: a session's row is appended and deleted, not edited.
    Currusers.OnEditError = Currusers.OnPostError = Currusers.OnDeleteError = SessCurrUsers.OnPostError
        = SessCurrUsers.OnDeleteError = LockedRecordHandler(QStringLiteral("users"));
    Locks.OnEditError = Locks.OnPostError = LockedRecordHandler(QStringLiteral("locks"));
    Users.OnEditError = Users.OnPostError = LockedRecordHandler(QStringLiteral("users"));

    // Comes before FieldByName below: the table is still closed, and the field must exist to take
    // its handler.
    Users.PrepareFields();
    Users.BeforePost = [this](TDataSet& dataSet) { UsersBeforePost(dataSet); };
    Users.FieldByName(QStringLiteral("poprefix")).OnValidate = &TGFDM::UsersPoprefixValidate;
}

TGFDM::~TGFDM() = default;

void TGFDM::UsersBeforePost(TDataSet& dataSet)
{
    // Trimmed, so that an id of spaces is refused too.
    if (dataSet.FieldByName(QStringLiteral("userid")).AsString().trimmed().isEmpty())
        throw Exception(QStringLiteral("User ID cannot be blank."));
}

void TGFDM::UsersPoprefixValidate(TField& field)
{
    // The prefix RA marks return authorities; only the exact upper-case form is taken.
    if (field.AsString() == QLatin1String("RA"))
        throw Exception(QStringLiteral("\"RA\" is reserved for Return Authorizations."));
}

void TGFDM::LoadUserApprovalLimits(const QString& userId)
{
    const TableScope scope(Users);
    if (Users.FindKey({ userId })) {
        POApprovalLimit = Users.FieldByName(QStringLiteral("poapplmt")).AsFloat();
        POCommitLimit = Users.FieldByName(QStringLiteral("pocommitlmt")).AsFloat();
        COApprovalLimit = Users.FieldByName(QStringLiteral("povarapplmt")).AsFloat();
    } else {
        // Without this an unknown user would keep the limits of the user loaded before.
        POApprovalLimit = 0;
        POCommitLimit = 0;
        COApprovalLimit = 0;
    }
}
