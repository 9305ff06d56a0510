#include "orders/POEntryData.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class SilentView final : public POEntryView {
public:
    void ShowOrderNumber(const QString&) override { }
    void SetNewButtonsEnabled(bool) override { }
    void ShowTypePanels(const QString&) override { }
    void FocusVendor() override { }
    void FocusOrderNumber(bool) override { }
};

struct Entry {
    const char* field;
    QString value;
};

// Order entry on the sample company with the host's own account, tax and
// code rules, on a new order from ACME with one line being inserted.
class POLineCodeChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        entry = std::make_unique<POEntryData>(QZDM->KQDATA, view);
        entry->Open();
        ASSERT_TRUE(entry->StartNewOrder(QString()));
        entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        entry->POHeader.Post();
        entry->PODetail.Append();
    }
    void TearDown() override
    {
        entry->PODetail.Cancel();
        entry->CloseDown();
        entry.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    void enter(const Entry& e) { line(e.field).SetAsString(e.value); }
    TField& line(const char* name) { return entry->PODetail.FieldByName(QLatin1String(name)); }
    // The message a refused entry gives; empty when it was taken.
    QString refusal(const Entry& e)
    {
        try {
            enter(e);
        } catch (const EAbort&) {
            return QStringLiteral("(abandoned)");
        } catch (const Exception& error) {
            return error.message();
        }
        return {};
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    SilentView view;
    std::unique_ptr<POEntryData> entry;
};

TEST_F(POLineCodeChecksTest, CodesNotFitForTheLineAreRefusedWithTheirMessages)
{
    MayAddJobs = false;
    MayAddCostCodes = false;
    const Entry jobLine { "job", QStringLiteral("24-1002") };
    const Entry equipmentLine { "equipment", QStringLiteral("EXC-002") };
    const struct {
        std::vector<Entry> before;
        Entry entered;
        QString message;
    } cases[] = {
        { {}, { "job", QStringLiteral("99-9999") }, QStringLiteral("Job does not exist!") },
        { {}, { "job", QStringLiteral("23-0950") }, QStringLiteral("This job is closed and can not accept entries.") },
        { { equipmentLine }, jobLine,
            QStringLiteral("This is an equipment line and therefore cannot contain job information") },
        { {}, { "costcode", QStringLiteral("03-30-100") }, QStringLiteral("You cannot enter a costcode without a job.") },
        { { jobLine }, { "costcode", QStringLiteral("03-30-999") }, QStringLiteral("Cost Code does not exist!") },
        { {}, { "category", QStringLiteral("MAT") }, QStringLiteral("You cannot enter a category without a job.") },
        { { jobLine, { "costcode", QStringLiteral("03-30-100") } }, { "category", QStringLiteral("XYZ") },
            QStringLiteral("Invalid Category. Please use a standard category.") },
        { {}, { "equipment", QStringLiteral("EXC-999") }, QStringLiteral("Equipment does not exist!") },
        { { jobLine }, equipmentLine, QStringLiteral("This is a Job line and therefore cannot be used for equipment.") },
        { {}, { "equipcostcode", QStringLiteral("02-20") }, QStringLiteral("You need to have an Equipment code first.") },
        { { equipmentLine }, { "equipcostcode", QStringLiteral("09-90") },
            QStringLiteral("Equipment Cost Code does not exist!") },
        { {}, { "glaccount", QStringLiteral("01-10-51999.00") },
            QStringLiteral("Account ") + FormatGLAccount(QStringLiteral("01-10-51999.00"))
                + QStringLiteral(" does not exist!") },
    };
    for (const auto& c : cases) {
        for (const char* name : { "job", "equipment", "equipcostcode", "costcode", "category", "glaccount" })
            line(name).Clear();
        for (const Entry& e : c.before)
            enter(e);
        const QString before = line(c.entered.field).AsString();
        EXPECT_EQ(refusal(c.entered), c.message) << c.entered.field << " " << c.entered.value.toStdString();
        EXPECT_EQ(line(c.entered.field).AsString(), before) << c.entered.field;
    }
}

TEST_F(POLineCodeChecksTest, CodesFoundOnlyInKeyFormAreStoredInKeyForm)
{
    enter({ "equipment", QStringLiteral("EXC-002") });
    EXPECT_EQ(line("equipment").AsString(), FormatEquipment(QStringLiteral("EXC-002")));
    enter({ "equipcostcode", QStringLiteral("02-20") });
    EXPECT_EQ(line("equipcostcode").AsString(), FormatEquipCostCode(QStringLiteral("02-20")));
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Tires"));
    enter({ "glaccount", QStringLiteral("01-10-54000.00") });
    EXPECT_EQ(line("glaccount").AsString(), FormatGLAccount(QStringLiteral("01-10-54000.00")));

    line("equipment").Clear();
    enter({ "job", QStringLiteral("24-1002") });
    EXPECT_EQ(line("job").AsString(), FormatJob(QStringLiteral("24-1002")));
    enter({ "costcode", QStringLiteral("03-30-100") });
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("03-30-100")));
}

TEST_F(POLineCodeChecksTest, AStandardCostCodeIsAddedToTheJobAfterAskingUnlessTheItemsCodeWasAccepted)
{
    MayAddCostCodes = true;
    const QString question = QStringLiteral("Cost Code 03-30-200 is not valid for this job.\rDo you want to add it from the standard list?");
    enter({ "job", QStringLiteral("24-1002") });
    script.answer(DialogButton::No, question);
    EXPECT_EQ(refusal({ "costcode", QStringLiteral("03-30-200") }), QStringLiteral("(abandoned)"));
    EXPECT_EQ(KQJCDM->CostCodeExists(QStringLiteral("24-1002"), {}, QStringLiteral("03-30-200")), 3);

    entry->LineFlags.ItemCostCodeAccepted = true;
    enter({ "costcode", QStringLiteral("03-30-200") });
    EXPECT_FALSE(entry->LineFlags.ItemCostCodeAccepted);
    EXPECT_EQ(KQJCDM->CostCodeExists(QStringLiteral("24-1002"), {}, QStringLiteral("03-30-200")), 1);
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("03-30-200")));
    EXPECT_EQ(script.pendingSteps(), 0);
}

}

namespace {

TEST_F(POLineCodeChecksTest, AJobLineTakesItsAccountAndTaxGroupFromTheHost)
{
    enter({ "job", QStringLiteral("24-1002") });
    enter({ "costcode", QStringLiteral("03-30-100") });
    script.answerEvery(QStringLiteral("Add category"), DialogButton::Yes);
    enter({ "category", QStringLiteral("MAT") });
    line("origextendedvalue").SetAsFloat(200);
    // Materials of the job: the cost type's account of account group A, the job's materials tax group.
    EXPECT_EQ(line("glaccount").AsString(), FormatGLAccount(QStringLiteral("01-10-51000.00")));
    EXPECT_EQ(line("taxgroup").AsString(), QStringLiteral("ORT"));
    EXPECT_EQ(line("taxamount").AsFloat(), 15.0);

    // Stored through the host's budget and account checks.
    line("description").SetAsString(QStringLiteral("Rebar"));
    entry->PODetail.Post();
    EXPECT_EQ(entry->PODetail.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(entry->POHeader.FieldByName(QStringLiteral("taxtotal")).AsFloat(), 15.0);
    entry->PODetail.Append();
}

}
