// The windows of user and group maintenance, driven offscreen.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/GroupRights.h"
#include "shell/UAdminUsers.h"
#include "shell/UGridDefaults.h"
#include "shell/UGroups.h"
#include "shell/UUserNew.h"
#include "shell/UUserPOOptions.h"
#include "shell/Uusermaint.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

namespace {

// Works on a fresh folder with two users: ANN, an administrator who may create order types 1 and
// 3, and BOB, who has none of these rights.
class AdminWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("admin"));
        gfdmtest::createWorkstationFiles(folder);
        // The values follow the column names in order. They are written before TGFDM opens the
        // folder, so the module finds both users from the start.
        gfdmtest::appendRows(folder, QStringLiteral("USERS"),
            { "userid", "administrator", "potype1", "potype3" },
            { { QStringLiteral("ANN"), true, true, true }, { QStringLiteral("BOB"), false, false, false } });
        gfdm = std::make_unique<TGFDM>(folder);
    }

    // Opens a table of its own, so it reads what is stored and not what the window shows. A group
    // that does not exist gives false, as does a right that is not set.
    bool storedRight(const QString& group, const QString& right)
    {
        TtbTable groups(&gfdm->GFDATA);
        groups.SetTableName(QStringLiteral("usergroup"));
        groups.Open();
        return groups.Locate(QStringLiteral("group"), group) && groups.FieldByName(right).AsBoolean();
    }

    QString folder;
    ScriptedDialogService dialogs;
    DialogServiceInstallation installation { dialogs };
    std::unique_ptr<TGFDM> gfdm;
};

TEST_F(AdminWindows, ARightTickedInGroupSetupIsStoredAndEnablesItsCommand)
{
    auto* setup = new TGroupSetup(gfdm->GFDATA, false, true);
    setup->show();
    // BUYERS does not exist yet, so choosing it asks whether to add it; the answer has to be
    // waiting.
    dialogs.answer(DialogButton::Yes, AddGroupQuestion());
    ASSERT_TRUE(setup->GroupChosen(QStringLiteral("BUYERS")));
    setup->ShowModule(RightsModule::Purchasing);
    // A right without a box on the shown page gives null, so a box is checked for before it is
    // first clicked.
    EXPECT_EQ(setup->RightBox(QStringLiteral("p35")), nullptr);
    ASSERT_NE(setup->RightBox(QStringLiteral("p7")), nullptr);
    setup->RightBox(QStringLiteral("p7"))->click();
    setup->ShowModule(RightsModule::Inventory);
    ASSERT_NE(setup->RightBox(QStringLiteral("i20")), nullptr);
    // Nothing is pressed to save: the click alone must have stored the right by the time it is
    // read below.
    setup->RightBox(QStringLiteral("i8"))->click();
    CaptureForReview(*setup, QStringLiteral("group-setup"));
    EXPECT_TRUE(storedRight(QStringLiteral("BUYERS"), QStringLiteral("p7")));
    EXPECT_TRUE(storedRight(QStringLiteral("BUYERS"), QStringLiteral("i8")));
    EXPECT_FALSE(storedRight(QStringLiteral("BUYERS"), QStringLiteral("p8")));
    EXPECT_EQ(CommandOfRight(QStringLiteral("p7")), QStringLiteral("po7"));

    // A second group, then back: the boxes show each group's own rights.
    dialogs.answer(DialogButton::Yes, AddGroupQuestion());
    ASSERT_TRUE(setup->GroupChosen(QStringLiteral("CLERKS")));
    EXPECT_FALSE(setup->RightBox(QStringLiteral("i8"))->isChecked());
    // Ticked and unticked again, so the second click has to store the removal as well; CLERKS must
    // end without the right.
    setup->RightBox(QStringLiteral("i8"))->click();
    setup->RightBox(QStringLiteral("i8"))->click();
    // No answer is queued here: the lower-case name must find the existing group without a
    // question, and the box then shows its stored spelling.
    ASSERT_TRUE(setup->GroupChosen(QStringLiteral("buyers")));
    EXPECT_TRUE(setup->RightBox(QStringLiteral("i8"))->isChecked());
    EXPECT_EQ(setup->GroupCombo->currentText(), QStringLiteral("BUYERS"));
    EXPECT_FALSE(storedRight(QStringLiteral("CLERKS"), QStringLiteral("i8")));

    // Answering No leaves the group out, and a blank name is refused with a message before any
    // question; either way the choice fails.
    dialogs.answer(DialogButton::No, AddGroupQuestion());
    EXPECT_FALSE(setup->GroupChosen(QStringLiteral("NOBODY")));
    EXPECT_FALSE(setup->GroupChosen(QStringLiteral("  ")));
    EXPECT_EQ(dialogs.messages().last(), BlankGroupRefusal());
    dialogs.answer(DialogButton::Yes, DeleteGroupQuestion());
    // Neither refused name replaced the chosen group, so this deletes BUYERS.
    setup->DeleteBtnClick();
    EXPECT_FALSE(storedRight(QStringLiteral("BUYERS"), QStringLiteral("p7")));
    setup->close();
    EXPECT_EQ(dialogs.failures(), QStringList());
}

TEST_F(AdminWindows, UserSettingsHoldTheFlagAndStayOpenWithoutAnAdministrator)
{
    // Set before the window opens, because the user signed on decides whether the Administrator
    // box is enabled.
    UserID = QStringLiteral("ANN");
    QMdiArea area;
    area.resize(900, 560);
    area.show();
    Tusermaint* window = OpenUserSettings(area, *gfdm, { true, true, true, true });
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Administrator->isEnabled());
    EXPECT_TRUE(PostingFlagSet(*gfdm, PostingFlag::UserSettings));
    // A second opening gives back the window that is already there.
    EXPECT_EQ(OpenUserSettings(area, *gfdm, { true, true, true, true }), window);
    CaptureForReview(area, QStringLiteral("user-settings"));

    TUserNew newUser(gfdm->Users);
    newUser.NewUser->setText(QStringLiteral("cara"));
    // The name is typed in lower case and stored as CARA.
    newUser.OKBtnClick();
    EXPECT_EQ(newUser.result(), int(QDialog::Accepted));
    EXPECT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("CARA")));

    // Another administrator first, then ANN may be demoted; with no
    // administrator left the window stays open.
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("ANN")));
    gfdm->Users.Edit();
    // While the window is open, the field's validation refuses to take the administrator right
    // from ANN; the edit is then cancelled.
    EXPECT_ANY_THROW(gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(false));
    gfdm->Users.Cancel();
    // Removing the validation is the test's way to reach a user file without an administrator, a
    // state the field itself has just refused.
    gfdm->Users.FieldByName(QStringLiteral("administrator")).OnValidate = nullptr;
    gfdm->Users.Edit();
    gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(false);
    gfdm->Users.Post();
    window->FinishBtnClick();
    EXPECT_EQ(dialogs.messages().last(),
        QStringLiteral("You do not have a user setup with administrative privileges.  You must set one up "
                       "before exiting."));
    // The refused finish keeps both the window and its posting flag.
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(PostingFlagSet(*gfdm, PostingFlag::UserSettings));

    gfdm->Users.Edit();
    gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(true);
    gfdm->Users.Post();
    window->FinishBtnClick();
    // The closed window is deleted later through a posted event. No event loop runs here, so the
    // event is delivered by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area.subWindowList().size(), 0);
    EXPECT_FALSE(PostingFlagSet(*gfdm, PostingFlag::UserSettings));
    EXPECT_EQ(dialogs.failures(), QStringList());
}

TEST_F(AdminWindows, UserSettingsWithoutAdministratorLeaveTheAdministratorBoxAlone)
{
    // BOB reaches User Settings by the right of his group, not as an administrator.
    UserID = QStringLiteral("BOB");
    QMdiArea area;
    Tusermaint* window = OpenUserSettings(area, *gfdm, { true, true, true, true });
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Administrator->isEnabled());
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("BOB")));
    gfdm->Users.Edit();
    // The disabled box is not the only bar: the field refuses the value too, even when it is set
    // directly on the table.
    EXPECT_THROW(gfdm->Users.FieldByName(QStringLiteral("administrator")).SetAsBoolean(true), Exception);
    gfdm->Users.Cancel();
    // ANN is still an administrator, so finishing raises no unexpected question.
    window->FinishBtnClick();
    EXPECT_EQ(dialogs.failures(), QStringList());
}

TEST_F(AdminWindows, OrderOptionsOfferOnlyTypesTheCompanyUsesAndTheUserMayCreate)
{
    gfdm->Users.Open();
    ASSERT_TRUE(gfdm->Users.Locate(QStringLiteral("userid"), QStringLiteral("ANN")));
    TDataSource source(&gfdm->Users);
    // The flags name the order types the company uses; the second is off, so its box is disabled
    // below. Boxes count from 0 but fields from 1: AllowType[2] belongs to potype3 and
    // AllowType[3] to potype4.
    TUserPOOptions options(gfdm->Users, source, { true, false, true, true });
    options.show();
    EXPECT_FALSE(options.AllowType[1]->isEnabled());
    // Reads the combo afresh at each call, since every click on an allowed type may change what it
    // offers.
    const auto listed = [&] {
        QStringList items;
        for (int n = 0; n < options.DefaultType->count(); ++n)
            items << options.DefaultType->itemText(n);
        return items;
    };
    EXPECT_EQ(listed(), (QStringList { "Purchase Order", "Unit Rate Order" }));
    CaptureForReview(options, QStringLiteral("order-options"));
    // ANN had types 1 and 3; unticking the third takes Unit Rate Order off the list, and ticking
    // the fourth then adds Subcontract.
    options.AllowType[2]->click();
    EXPECT_EQ(listed(), QStringList { "Purchase Order" });
    options.AllowType[3]->click();
    EXPECT_EQ(listed(), (QStringList { "Purchase Order", "Subcontract" }));

    dialogs.openFile(QStringLiteral("/reports/PO Own Layout.crs"));
    // Format 2 goes to poformat2, counted from 1 unlike the boxes. Only the file name is kept,
    // without the folder it was picked from.
    options.ChooseFormat(2);
    options.OKBtnClick();
    EXPECT_EQ(
        gfdm->Users.FieldByName(QStringLiteral("poformat2")).AsString(), QStringLiteral("PO Own Layout.crs"));
    EXPECT_FALSE(gfdm->Users.FieldByName(QStringLiteral("potype3")).AsBoolean());
    EXPECT_TRUE(gfdm->Users.FieldByName(QStringLiteral("potype4")).AsBoolean());
}

TEST_F(AdminWindows, TheUsersListShowsIdsAndAdministrators)
{
    TAdminUsers users(gfdm->GFDATA);
    users.show();
    EXPECT_EQ(users.Users.RecordCount(), 2);
    // The list is for viewing only: its table must not accept changes.
    EXPECT_FALSE(users.Users.CanModify());
    CaptureForReview(users, QStringLiteral("users-list"));
}

}

namespace {

TEST(GridDefaultsPage, TickingWritesTheGridsSectionWhenTheGridChanges)
{
    const QString dataFolder = testsupport::freshDir(QStringLiteral("grid-page")) + QLatin1Char('/');
    GridLabelTerms terms;
    terms.job = QStringLiteral("Job");
    terms.equipment = QStringLiteral("Plant");
    terms.itemCode = QStringLiteral("Item Code");
    TGridDefaultsPage page(dataFolder, terms, GridHostFeatures {});
    page.resize(640, 420);
    page.show();
    EXPECT_EQ(page.EntryGridList->currentItem()->text(), QStringLiteral("Purchase Order Entry"));
    // Ticking the job column also ticks the cost code and category that go with it, so the section
    // read below holds more than the one column clicked.
    page.ColumnList->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(page.ColumnList->item(2)->checkState(), Qt::Checked);
    CaptureForReview(page, QStringLiteral("grid-defaults"));
    // Choosing another grid is what writes the ticks, so the ini file is opened only after this
    // step.
    page.EntryGridList->setCurrentRow(1);
    TIniFile ini(GridDefaultsFileName(dataFolder));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("PODetail")),
        (QStringList { "job", "extra", "costcode", "category" }));
    // Going back to the first grid must bring its ticks back, including those that were set along
    // with the job.
    page.EntryGridList->setCurrentRow(0);
    EXPECT_EQ(page.ColumnList->item(3)->checkState(), Qt::Checked);
}

}
