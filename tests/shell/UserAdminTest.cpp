// The rules of user and group maintenance, without windows.

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/GroupRights.h"
#include "shell/UserAdmin.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

namespace {

// Exercises the rules for adding, deleting and marking users, for naming a group, and for the
// order types and rights on offer. Each fixture test turns a list of StoredUser rows into a USERS
// table on disk, opens it through a fresh TGFDM, and then works on the record the table's cursor
// stands on. Refusals come back in two ways: field validation and the group check throw an
// Exception, while deleting and closing report through the scripted dialogs. Where dialogs are
// expected, install() has to run before the rule is called. The last two tests need no table and
// call plain functions.
struct StoredUser {
    const char* id;
    bool administrator;
};

class UserRules : public ::testing::Test {
protected:
    // The dialog service has to exist before install(), which dereferences the optional without
    // checking it.
    void SetUp() override { dialogs.emplace(); }

    // actingUser: who runs the program (UserID).
    void storeUsers(const std::vector<StoredUser>& users, const QString& actingUser = QStringLiteral("ANN"))
    {
        const QString folder = testsupport::freshDir(QStringLiteral("users"));
        gfdmtest::createWorkstationFiles(folder);
        QList<QVariantList> rows;
        for (const StoredUser& user : users)
            rows.append({ QString::fromLatin1(user.id), user.administrator });
        // The rows are written to the files before the module opens them and before OnValidate is
        // attached. The administrator rule therefore doesn't judge them, and a test can start from
        // states such as a table with no administrator.
        gfdmtest::appendRows(folder, QStringLiteral("USERS"), { "userid", "administrator" }, rows);
        // Destroys the old module before the new one is built; the assignment alone would
        // construct the new one while the old still existed.
        gfdm.reset();
        gfdm = std::make_unique<TGFDM>(folder);
        gfdm->Users.Open();
        // The handler belongs to this module's field, so it has to be attached again after every
        // rebuild. It holds its own copy of actingUser because it runs long after storeUsers has
        // returned.
        gfdm->Users.FieldByName(QStringLiteral("administrator")).OnValidate
            = [actingUser](TField& field) { AdministratorValidate(field, actingUser); };
    }

    // Walks the whole table and leaves the cursor at the end, so checks on the located record have
    // to come before this call. Ids come in the table's order, not the order of storing: ABC,
    // added after ANN, is expected ahead of it.
    QStringList storedIds()
    {
        QStringList ids;
        for (gfdm->Users.First(); !gfdm->Users.Eof(); gfdm->Users.Next())
            ids << gfdm->Users.FieldByName(QStringLiteral("userid")).AsString();
        return ids;
    }

    // The order of these members matters: they are destroyed in reverse, so the installation goes
    // before the dialog service it was built on.
    std::optional<ScriptedDialogService> dialogs;
    std::optional<DialogServiceInstallation> installation;
    std::unique_ptr<TGFDM> gfdm;

    // Kept apart from SetUp so that a test can replace the dialogs first, or do without an
    // installation as the group test does.
    void install() { installation.emplace(*dialogs); }
};

// Clearing goes through the field's validation and deleting through DeleteUser, and both must
// count the administrators that would remain. With ANN and BOB both marked, either step on ANN
// passes; with BOB unmarked, both are refused.
TEST_F(UserRules, TheLastAdministratorCanBeNeitherDemotedNorDeleted)
{
    enum class Action { Clear, Delete };
    struct Case {
        const char* name;
        std::vector<StoredUser> users;
        Action action;
        const char* target;
        const char* refusal; // nullptr: allowed
        QStringList remaining;
    };
    const QString disable = LastAdministratorDisableRefusal();
    const QString remove = LastAdministratorDeleteRefusal();
    const std::vector<Case> cases {
        { "two administrators, clear one", { { "ANN", true }, { "BOB", true } }, Action::Clear, "ANN",
            nullptr, { "ANN", "BOB" } },
        { "clear the only administrator", { { "ANN", true }, { "BOB", false } }, Action::Clear, "ANN",
            "disable", { "ANN", "BOB" } },
        { "clear the only user", { { "ANN", true } }, Action::Clear, "ANN", "disable", { "ANN" } },
        { "clear a plain user", { { "ANN", true }, { "BOB", false } }, Action::Clear, "BOB", nullptr,
            { "ANN", "BOB" } },
        { "delete one of two administrators", { { "ANN", true }, { "BOB", true } }, Action::Delete, "ANN",
            nullptr, { "BOB" } },
        { "delete the only administrator", { { "ANN", true }, { "BOB", false } }, Action::Delete, "ANN",
            "delete", { "ANN", "BOB" } },
        { "delete the only user", { { "ANN", true } }, Action::Delete, "ANN", "delete", { "ANN" } },
        { "delete a plain user", { { "ANN", true }, { "BOB", false } }, Action::Delete, "BOB", nullptr,
            { "ANN" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case keeps messages of earlier cases out of the exact comparison
        // below. It has to come before install(), which binds to the current object.
        dialogs.emplace();
        install();
        storeUsers(c.users);
        ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QString::fromLatin1(c.target)));
        // The words in the table are just keys: null means no refusal, "disable" picks the
        // demotion text and anything else the deletion text.
        const QString refusal = c.refusal == nullptr               ? QString()
            : QLatin1String(c.refusal) == QLatin1String("disable") ? disable
                                                                   : remove;
        if (c.action == Action::Clear) {
            gfdm->Users.Edit();
            // Stays empty when nothing is thrown, which equals the empty refusal of an allowed
            // case.
            QString thrown;
            try {
                gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(false);
            } catch (const Exception& error) {
                thrown = error.message();
            }
            EXPECT_EQ(thrown, refusal);
            // The record is still being edited after a refused value, so Post works in both
            // outcomes.
            gfdm->Users.Post();
            // A refused clear leaves the mark; an allowed one removes it.
            EXPECT_EQ(
                gfdm->Users.FieldByName(QStringLiteral("administrator")).AsBoolean(), !refusal.isEmpty());
        } else {
            // An answer is scripted just where the question is expected. A refused deletion must
            // show the refusal as its single message, without asking first.
            if (refusal.isEmpty())
                dialogs->answer(
                    DialogButton::Yes, QStringLiteral("Are you sure you want to delete ") + c.target);
            EXPECT_EQ(DeleteUser(gfdm->Users), refusal.isEmpty());
            const QString shown
                = refusal.isEmpty() ? QStringLiteral("Are you sure you want to delete ") + c.target : refusal;
            EXPECT_EQ(dialogs->messages(), QStringList { shown });
        }
        EXPECT_EQ(storedIds(), c.remaining);
        EXPECT_EQ(dialogs->failures(), QStringList());
        // Must end before the next pass replaces the dialog service that the installation refers
        // to.
        installation.reset();
    }
}

TEST_F(UserRules, OnlyAnAdministratorSetsOrClearsTheAdministratorBox)
{
    struct Case {
        const char* acting;
        const char* target;
        bool set;
        bool allowed;
    };
    // ANN is the administrator; BOB holds only the User Settings right.
    const Case cases[] = {
        { "BOB", "BOB", true, false },
        { "BOB", "CARA", true, false },
        { "BOB", "ANN", false, false },
        { "", "BOB", true, false },
        { "DAN", "BOB", true, false },
        { "ann", "BOB", true, true },
        { "ANN", "CARA", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acting) + " sets " + c.target + (c.set ? " on" : " off"));
        install();
        storeUsers({ { "ANN", true }, { "BOB", false }, { "CARA", false } }, QLatin1String(c.acting));
        ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QString::fromLatin1(c.target)));
        gfdm->Users.Edit();
        QString thrown;
        try {
            gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(c.set);
        } catch (const Exception& error) {
            thrown = error.message();
        }
        EXPECT_EQ(thrown, c.allowed ? QString() : AdministratorOnlyRefusal());
        gfdm->Users.Post();
        // ANN is the one target stored with the mark, so this is the value a refused write must
        // leave. BOB clearing ANN, for example, is refused and the box stays true.
        const bool stored = QLatin1String(c.target) == QLatin1String("ANN");
        EXPECT_EQ(
            gfdm->Users.FieldByName(QStringLiteral("administrator")).AsBoolean(), c.allowed ? c.set : stored);
        // Writing what the box already holds is no change.
        gfdm->Users.Edit();
        // This holds for refused acting users too: BOB may write true over ANN's true. Cancel then
        // drops the edit.
        EXPECT_NO_THROW(
            gfdm->Users.FieldByName(QStringLiteral("administrator"))
                .SetAsBoolean(gfdm->Users.FieldByName(QStringLiteral("administrator")).AsBoolean()));
        gfdm->Users.Cancel();
        installation.reset();
    }
}

// BOB is no administrator, so the last-administrator rule doesn't step in and the question is
// reached.
TEST_F(UserRules, DeleteAsksAndKeepsTheUserOnNo)
{
    install();
    storeUsers({ { "ANN", true }, { "BOB", false } });
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("BOB")));
    dialogs->answer(DialogButton::No, QStringLiteral("Are you sure you want to delete BOB"));
    EXPECT_FALSE(DeleteUser(gfdm->Users));
    EXPECT_EQ(storedIds(), (QStringList { "ANN", "BOB" }));
}

TEST_F(UserRules, NewUsersAreStoredInUpperCaseOnce)
{
    install();
    storeUsers({ { "ANN", true } });
    // The id is trimmed and upper-cased before it is compared, so " abc " is stored as ABC, "Abc"
    // is then a duplicate, and three blanks count as no id. The new user starts without the mark
    // and without a group.
    EXPECT_TRUE(AddUser(gfdm->Users, QStringLiteral(" abc ")));
    EXPECT_FALSE(AddUser(gfdm->Users, QStringLiteral("Abc")));
    EXPECT_FALSE(AddUser(gfdm->Users, QStringLiteral("   ")));
    EXPECT_EQ(storedIds(), (QStringList { "ABC", "ANN" }));
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("ABC")));
    EXPECT_FALSE(gfdm->Users.FieldByName(QStringLiteral("administrator")).AsBoolean());
    EXPECT_EQ(gfdm->Users.FieldByName(QStringLiteral("group")).AsString(), QString());
}

TEST_F(UserRules, UserSettingsStayOpenWhileUsersHaveNoAdministrator)
{
    install();
    storeUsers({ { "ANN", false }, { "BOB", false } });
    EXPECT_FALSE(MayCloseUserSettings(gfdm->Users));
    EXPECT_EQ(dialogs->messages(), QStringList { NoAdministratorRefusal() });

    // A new user left without an id is dropped; the administrator mark is
    // posted (while nobody is an administrator, anyone here may make one).
    gfdm->Users.Append();
    // Dropping the empty record doesn't permit closing: ANN and BOB remain, both unmarked.
    EXPECT_FALSE(MayCloseUserSettings(gfdm->Users));
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("BOB")));
    gfdm->Users.Edit();
    gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(true);
    // The edit of BOB is still pending here; closing has to post it before looking for an
    // administrator.
    EXPECT_TRUE(MayCloseUserSettings(gfdm->Users));
    EXPECT_EQ(storedIds(), (QStringList { "ANN", "BOB" }));

    // An empty table needs no administrator, so the rule applies just once there are users.
    storeUsers({});
    EXPECT_TRUE(MayCloseUserSettings(gfdm->Users));
}

TEST_F(UserRules, UnknownGroupsAreRefused)
{
    storeUsers({ { "ANN", true } });
    gfdm->Group.Open();
    gfdm->Group.Append();
    gfdm->Group.FieldByName(QStringLiteral("group")).SetAsString(QStringLiteral("BUYERS"));
    gfdm->Group.Post();
    // Group names match without regard to case, and an empty name means no group, which is
    // allowed.
    EXPECT_NO_THROW(CheckUserGroup(gfdm->Group, QStringLiteral("buyers")));
    EXPECT_NO_THROW(CheckUserGroup(gfdm->Group, QString()));
    try {
        CheckUserGroup(gfdm->Group, QStringLiteral("CLERKS"));
        // Without this line the test would pass if nothing were thrown.
        ADD_FAILURE() << "CLERKS accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("CLERKS is not a valid group. Please select one from the list"));
    }
}

// A type is offered where both arrays hold true at its position, and it keeps its own number. In
// the second check the company drops type 2 and the user type 3, leaving 1 and 4 rather than 1 and
// 2.
TEST(OrderOptions, DefaultTypesAreThoseTheCompanyUsesAndTheUserMayCreate)
{
    const auto captions = [](const std::array<bool, 4>& company, const std::array<bool, 4>& user) {
        QStringList list;
        for (const DefaultOrderTypeChoice& choice : DefaultOrderTypeChoices(company, user))
            list << QStringLiteral("%1 %2").arg(choice.type).arg(choice.caption);
        return list;
    };
    EXPECT_EQ(captions({ true, true, true, true }, { true, true, true, true }),
        (QStringList { "1 Purchase Order", "2 Blanket Order", "3 Unit Rate Order", "4 Subcontract" }));
    EXPECT_EQ(captions({ true, false, true, true }, { true, true, false, true }),
        (QStringList { "1 Purchase Order", "4 Subcontract" }));
    EXPECT_EQ(captions({ true, true, true, true }, { false, false, false, false }), QStringList());
}

TEST(GroupRightsOffer, ModulesOfferTheirRightsAndHostLedgersDecideTheRest)
{
    EXPECT_EQ(OfferedRights(RightsModule::System, true, true).size(), std::size_t(7));
    EXPECT_EQ(OfferedRights(RightsModule::Purchasing, true, true).size(), std::size_t(37));
    EXPECT_EQ(OfferedRights(RightsModule::Inventory, true, true).size(), std::size_t(22));
    // With both flags off, purchasing shrinks from 37 to 36 by losing p35, and inventory from 22
    // to 20 by losing i19 and i20.
    const std::vector<GroupRight> purchasing = OfferedRights(RightsModule::Purchasing, false, false);
    const std::vector<GroupRight> inventory = OfferedRights(RightsModule::Inventory, false, false);
    EXPECT_EQ(purchasing.size(), std::size_t(36));
    EXPECT_EQ(inventory.size(), std::size_t(20));
    for (const auto& list : { purchasing, inventory })
        for (const GroupRight& right : list)
            EXPECT_TRUE(right.field != QLatin1String("p35") && right.field != QLatin1String("i19")
                && right.field != QLatin1String("i20"));
    // Rights are listed in display order, not by number: p12 stands third, and p7 at index 10
    // opens a new column.
    EXPECT_EQ(purchasing.at(2).field, QStringLiteral("p12"));
    EXPECT_EQ(purchasing.at(2).caption, QStringLiteral("Commit Pending Orders"));
    EXPECT_TRUE(purchasing.at(10).startsColumn);
    EXPECT_EQ(purchasing.at(10).field, QStringLiteral("p7"));
    EXPECT_EQ(RightsPanelLabel(RightsModule::Inventory), QStringLiteral("Inventory Options"));
    // The letter selects the prefix (s to sy, p to po, i to ic) and the number is kept. An unknown
    // letter, a missing number or s21 gives an empty command.
    for (const auto& [right, command] : { std::pair { "s4", "sy4" }, std::pair { "p7", "po7" },
             std::pair { "i8", "ic8" }, std::pair { "p37", "po37" }, std::pair { "x1", "" },
             std::pair { "s21", "" }, std::pair { "p", "" } })
        EXPECT_EQ(CommandOfRight(QLatin1String(right)), QLatin1String(command)) << right;
}

}
