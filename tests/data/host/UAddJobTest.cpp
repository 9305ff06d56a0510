/*
 * Drives the dialogs that add a job, an extra or a cost code against a job cost ledger made for
 * each test. The job dialog is clicked directly, while the other two are reached through
 * CreateExtra and CreateCostCode with the global show functions replaced by stubs that act as the
 * user. Each test then asks the module what was really written and, where messages matter, reads
 * them from the scripted dialog service.
 */
#include "data/host/forms/UAddJob.h"

#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJCC.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>

#include <QLineEdit>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/host/HostLedgerFixture.h"

namespace {

class AddJobDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = createJobCostLedger();
        jcm.SetDirectory(company + QStringLiteral("PVData/master_JCM"));
        // Errors of the module go to the dialog service, so they appear in script.messages() in
        // order with those of the dialogs.
        module = std::make_unique<TKQJCDM>(jcm, session, company, [this](const QString& m) {
            dialogs().error(m);
        });
        // The job dialog takes the code to add from this global, so it must be set before a test
        // presses OK.
        NewJobCode = FormatJob(QStringLiteral("300"));
    }

    // Members are destroyed from the last to the first, so the module goes before the session and
    // database it was given.
    QString company;
    TtbDatabase jcm;
    FixtureSession session;
    std::unique_ptr<TKQJCDM> module;
    ScriptedDialogService script;
};

TEST_F(AddJobDialog, BlankDescriptionKeepsItOpen)
{
    TAddJob dialog(*module);
    dialog.OKClick();
    EXPECT_EQ(script.messages(), QStringList({QStringLiteral("Description cannot be blank.")}));
    // Rejected is also the result a new dialog starts with, so the lookup that follows is what
    // shows that nothing was added. JobExists answers 3 for a job not on file.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(module->JobExists(QStringLiteral("300")), 3);
}

TEST_F(AddJobDialog, ClosesWithOkOnlyWhenTheJobWasAdded)
{
    {
        TAddJob dialog(*module);
        dialog.description->setText(QStringLiteral("Quarry shed"));
        dialog.OKClick();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(module->JobExists(QStringLiteral("300")), 1);

    // The same job again fails: the caller must not take it as added.
    TAddJob again(*module);
    again.description->setText(QStringLiteral("Quarry shed"));
    // Starts from Accepted on purpose. A new dialog already reports Rejected, so without this line
    // the test would pass even if a failed add left the result alone.
    again.setResult(QDialog::Accepted);
    again.OKClick();
    EXPECT_EQ(again.result(), int(QDialog::Rejected));
    EXPECT_EQ(script.messages(), QStringList({QStringLiteral("Could not add Job.")}));
}

TEST_F(AddJobDialog, AddExtraCancelledOrAdded)
{
    NewJobDetails job;
    job.job = FormatJob(QStringLiteral("300"));
    job.description = QStringLiteral("Quarry shed");
    ASSERT_TRUE(module->AppendJob(job));
    // The show function is global, so it is saved here and put back at the end for other tests.
    const auto saved = ShowAddExtra;
    ShowAddExtra = [](TAddExtra&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(CreateExtra(*module, QStringLiteral("300"), QStringLiteral("4")));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("300"), QStringLiteral("4")), 3);
    ShowAddExtra = [](TAddExtra& dialog) {
        // The extra's code was given by the caller and cannot be changed in the dialog.
        EXPECT_FALSE(dialog.extra->isEnabled());
        dialog.description->setText(QStringLiteral("Loading bay"));
        return int(QDialog::Accepted);
    };
    // The stub returns Accepted without pressing OK, so the record is written by CreateExtra from
    // the dialog's fields.
    EXPECT_TRUE(CreateExtra(*module, QStringLiteral("300"), QStringLiteral("4")));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("300"), QStringLiteral("4")), 1);
    ShowAddExtra = saved;
}

TEST_F(AddJobDialog, NewCostCodeIsDescribedOrCancelledAsAWhole)
{
    const HostCodeFormats savedFormat = HostCodeFormat;
    // One segment of twelve and no separators, so code 500 has no group codes above it that would
    // have to be added too.
    HostCodeFormat.costCode = CodeSegmentFormat{{12, 0, 0, 0}, {}};
    StdCategoriesExist = true;
    JCAccountSource = 1;
    const auto saved = ShowAddJCC;

    ShowAddJCC = [](TAddJCC& dialog) {
        EXPECT_FALSE(dialog.costCode->isEnabled());
        EXPECT_TRUE(dialog.costTypeBox->isHidden()); // standard categories carry the cost type
        EXPECT_TRUE(dialog.costAccount->isHidden()); // accounts come from the job
        // OK without a description keeps the dialog open.
        dialog.OKClick();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(CreateCostCode(*module, QStringLiteral("300"), QString(), QStringLiteral("500")));
    EXPECT_EQ(module->CostCodeExists(QStringLiteral("300"), QString(), QStringLiteral("500")), 3);
    // The first message comes from pressing OK without a description, the second from the
    // cancelled add.
    EXPECT_EQ(script.messages(),
        QStringList({QStringLiteral("Description cannot be blank."), QStringLiteral("Could not add Cost Code.")}));

    ShowAddJCC = [](TAddJCC& dialog) {
        dialog.description->setText(QStringLiteral("Gravel"));
        dialog.productionUnit->setText(QStringLiteral("ton"));
        // Button 1 is stored as cost type 2: the file holds the button's number plus one.
        dialog.costType->button(1)->setChecked(true);
        dialog.OKClick();
        return dialog.result();
    };
    EXPECT_TRUE(CreateCostCode(*module, QStringLiteral("300"), QString(), QStringLiteral("500")));
    // The filter is lifted so that Locate can find the new code whatever the table was last
    // limited to.
    module->costcodes.SetFiltered(false);
    ASSERT_TRUE(module->costcodes.Locate(QStringLiteral("PHASE"), FormatCostCode(QStringLiteral("500"))));
    EXPECT_EQ(module->costcodes.FieldByName(QStringLiteral("PDESC")).AsString(), QStringLiteral("Gravel"));
    EXPECT_EQ(module->costcodes.FieldByName(QStringLiteral("PUDESC")).AsString(), QStringLiteral("ton"));
    EXPECT_EQ(module->costcodes.FieldByName(QStringLiteral("PCTYPE")).AsInteger(), 2);

    ShowAddJCC = saved;
    HostCodeFormat = savedFormat;
}

} // namespace
