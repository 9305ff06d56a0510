#include "data/host/forms/UAddJob.h"

#include "data/host/forms/UAddExtra.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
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
        module = std::make_unique<TKQJCDM>(jcm, session, company, [this](const QString& m) {
            dialogs().error(m);
        });
        NewJobCode = FormatJob(QStringLiteral("300"));
    }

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
    const auto saved = ShowAddExtra;
    ShowAddExtra = [](TAddExtra&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(CreateExtra(*module, QStringLiteral("300"), QStringLiteral("4")));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("300"), QStringLiteral("4")), 3);
    ShowAddExtra = [](TAddExtra& dialog) {
        EXPECT_FALSE(dialog.extra->isEnabled());
        dialog.description->setText(QStringLiteral("Loading bay"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(CreateExtra(*module, QStringLiteral("300"), QStringLiteral("4")));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("300"), QStringLiteral("4")), 1);
    ShowAddExtra = saved;
}

} // namespace
