/*
 * Drives the dialog that picks an order type and numbers a new order, checking which panel a
 * numbering method brings up and what accepting, refusing or looking up a job leaves behind. The
 * fixture tests open a folder from a list of order types, a numbering method per type and the
 * user's rights; the job picker test takes the sample company instead. The dialogs draw on globals
 * such as the current user and the control settings, so these have to be in place before a dialog
 * is built.
 */
#include "orders/forms/UPOEntryPONoAssign.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/TypeSelectionFolder.h"

using typeselectiontest::rights;

namespace {

QString latin1(const char* text) { return QString::fromLatin1(text); }

class PONoAssignDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both globals outlive a test; without this reset the NOBODY set further down, for
        // instance, would carry over into whichever test runs next.
        UserID = latin1("JSMITH");
        CtlDefaultLocation.clear();
    }
    // Runs once the dialogs local to the test body are destroyed, so none of them outlives the
    // modules.
    void TearDown() override { modules.reset(); }

    ScriptedDialogService dialogs;
    std::unique_ptr<numberingtest::NumberingModules> modules;
};

TEST_F(PONoAssignDialog, LocationPanelPresetFromTheSavedDefault)
{
    modules = typeselectiontest::openFolder({ 1 }, { 2, 1, 1, 1 }, rights({ 1 }, 1));
    TPOEntryPONoAssign probe(nullptr, {});
    probe.LocationCombo().SetValue(latin1("MAIN"));
    probe.SaveDefaultLocation();

    // Built after the save and given no location itself, so the MAIN it shows can only come from
    // the saved default.
    TPOEntryPONoAssign dialog(nullptr, {});
    EXPECT_TRUE(dialog.LocationPanel().isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.JobPanel().isVisibleTo(&dialog));
    EXPECT_EQ(dialog.LocationCombo().text(), latin1("MAIN"));
    EXPECT_EQ(dialog.TypeButtons().buttons().size(), 1);
    EXPECT_FALSE(dialog.JobLookupButton().isEnabled());

    dialog.show();
    dialog.LocationCombo().SetValue(QString());
    // The empty location throws before the dialog closes. Rejected is also the result a QDialog
    // starts with, so the same dialog can be accepted below.
    EXPECT_THROW(dialog.AcceptSelection(), orders::EOrderTypeEntry);
    EXPECT_EQ(dialog.focusWidget(), &dialog.LocationCombo());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));

    dialog.LocationCombo().SetValue(latin1("MAIN"));
    dialog.AcceptSelection();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Result().NewOrderNumber, latin1("MN-0002"));
    EXPECT_EQ(dialog.Result().NewOrderLocation, latin1("MAIN"));
}

TEST_F(PONoAssignDialog, ChoosingAnotherTypeSwitchesThePanels)
{
    // Type 1 uses method 1 and type 2 uses method 4, the job sequence; the button ids are the type
    // numbers. isVisibleTo works here although the dialog itself is not shown.
    modules = typeselectiontest::openFolder({ 1, 2 }, { 1, 4, 1, 1 }, rights({ 1, 2 }, 1),
        { { latin1("jobsep"), latin1("-") }, { latin1("jobinclength"), 3 } });
    TPOEntryPONoAssign dialog(nullptr, {});
    EXPECT_FALSE(dialog.JobPanel().isVisibleTo(&dialog));
    dialog.TypeButtons().button(2)->click();
    EXPECT_TRUE(dialog.JobPanel().isVisibleTo(&dialog));
    dialog.TypeButtons().button(1)->click();
    EXPECT_FALSE(dialog.JobPanel().isVisibleTo(&dialog));
}

TEST_F(PONoAssignDialog, ClosesWithoutShowingOrRefuses)
{
    modules = typeselectiontest::openFolder({ 1 }, { 1, 1, 1, 1 }, rights({ 1 }, 0));
    TPOEntryPONoAssign single(nullptr, {});
    // With one type and method 1 there is nothing to ask, so Execute accepts and assigns 000040
    // without showing the dialog.
    EXPECT_EQ(single.Execute(), int(QDialog::Accepted));
    EXPECT_FALSE(single.isVisible());
    EXPECT_EQ(single.Result().NewOrderNumber, latin1("000040"));

    UserID = latin1("NOBODY");
    TPOEntryPONoAssign refused(nullptr, {});
    EXPECT_EQ(refused.Execute(), int(QDialog::Rejected));
    EXPECT_EQ(dialogs.messages(),
        QStringList(
            { latin1("The current user's security settings do not allow the creation of new orders.") }));
}

// On the sample company, "Use Job Sequence" shows the job panel, whose "..."
// and F4 open the host's job picker; the chosen job goes into the edit.
TEST(PONoAssignJobPicker, DotsAndFunctionKeyFourPickTheJob)
{
    ScriptedDialogService dialogs;
    DialogServiceInstallation installation { dialogs };
    OrderEntryCompany company;
    company.setOrderControl({ { latin1("usepo1"), true }, { latin1("poassignmeth"), latin1("4") },
        { latin1("jobsep"), latin1("-") }, { latin1("jobinclength"), 3 } });
    QZDM->LoadControlSettings();
    TPOEntryPONoAssign dialog(nullptr, {});
    ASSERT_TRUE(dialog.JobPanel().isVisibleTo(&dialog));
    ASSERT_TRUE(dialog.JobLookupButton().isEnabled());
    int shown = 0;
    // Stands in for running the picker modally. The cast to a reference throws if some other
    // dialog is opened, and the counter shows that the click and F4 each come through here once.
    dialog.RunDialog = [&shown](QDialog& opened) {
        ++shown;
        auto& picker = dynamic_cast<TJobLookup&>(opened);
        EXPECT_TRUE(picker.Jobs.Locate(latin1("JOB"), FormatJob(latin1("24-1002"))));
        picker.done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    dialog.JobLookupButton().click();
    EXPECT_EQ(dialog.JobEdit().text(), FormatJob(latin1("24-1002")));
    // Emptied so that the job found after F4 cannot be left over from the click.
    dialog.JobEdit().clear();
    dialog.show();
    dialog.JobEdit().setFocus();
    QTest::keyClick(&dialog.JobEdit(), Qt::Key_F4);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dialog.JobEdit().text(), FormatJob(latin1("24-1002")));
}

}
