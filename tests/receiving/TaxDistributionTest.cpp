#include "receiving/TaxDistribution.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// The sample company's group ORT: STATE at 6 %, CITY at 1.5 %.
class TaxDistributionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        TtbTable& line = data->RecTrans;
        line.Append();
        fieldOf(line, "receiptlineno").SetAsInteger(7);
        fieldOf(line, "recnumber").SetAsString(data->ReceiptNumber());
        fieldOf(line, "polineno").SetAsInteger(1);
        fieldOf(line, "taxgroup").SetAsString(QStringLiteral("ORT"));
        line.Post();
        data->RecTax.Refresh();
    }
    void TearDown() override
    {
        // The split was built on the tables inside data, so it has to go before they are closed.
        split.reset();
        data->CloseDown();
        EXPECT_EQ(script.failures(), QStringList());
    }
    // Sets the line's value and tax and opens the split as the dialog does.
    void distribute(double value, double tax)
    {
        // The line is posted before the split is built, so the split starts from stored values.
        // Assigning to split constructs the new object before destroying the old one; tests that
        // need the earlier one closed first call split.reset().
        TtbTable& line = data->RecTrans;
        line.Edit();
        fieldOf(line, "valuereceived").SetAsFloat(value);
        fieldOf(line, "taxamount").SetAsFloat(tax);
        line.Post();
        split = std::make_unique<TaxDistribution>(data->RecHeader, data->RecTrans, data->RecTax);
        split->Distribute();
    }
    // Type: actual / liability of each row, in row order.
    QStringList splitRows()
    {
        QStringList result;
        TtbTable& rows = data->RecTax;
        // Leaves the cursor past the last row, so a caller must move it again before reading a
        // field.
        for (rows.First(); !rows.Eof(); rows.Next())
            result << QStringLiteral("%1:%2/%3")
                          .arg(fieldOf(rows, "TaxType").AsString().trimmed())
                          .arg(fieldOf(rows, "ActualTax").AsFloat(), 0, 'f', 2)
                          .arg(fieldOf(rows, "LiabilityTa").AsFloat(), 0, 'f', 2);
        return result;
    }
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    // Declaration order matters: installation takes script, and members are destroyed in reverse,
    // so split goes before data, and data before view and company.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PORecView view;
    std::unique_ptr<PORecData> data;
    std::unique_ptr<TaxDistribution> split;
};

TEST_F(TaxDistributionTest, SharesByTypeCappedWithTheRemainderOnTheLastType)
{
    struct Case {
        double value;
        double tax;
        QStringList expected;
    };
    // On 100 the rates give 6.00 and 1.50. With a tax of 5, STATE is capped at 5 and nothing is
    // left for CITY; with 8, STATE keeps 6 and CITY, being last, takes the remaining 2. Negative
    // amounts mirror the positive ones.
    const Case cases[] = {
        { 100, 7.5, { "STATE:6.00/0.00", "CITY:1.50/0.00" } },
        { 100, 5, { "STATE:5.00/0.00", "CITY:0.00/0.00" } },
        { 100, 8, { "STATE:6.00/0.00", "CITY:2.00/0.00" } },
        { -100, -7.5, { "STATE:-6.00/0.00", "CITY:-1.50/0.00" } },
    };
    // All cases reuse one line, so each tax must differ from the one before it; rows that still
    // add up would be kept instead of recalculated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax);
        distribute(c.value, c.tax);
        EXPECT_EQ(splitRows(), c.expected);
        split->Finish(TaxPrompt::ShowOnReceive);
        EXPECT_NEAR(fieldOf(data->RecTrans, "taxamountAC").AsFloat(), c.tax, 0.00001);
        EXPECT_EQ(fieldOf(data->RecTrans, "taxamountLB").AsFloat(), 0);
        data->RecTrans.Post();
    }
    EXPECT_EQ(TaxDistribution::SavedPrompt(), TaxPrompt::ShowOnReceive);
    data->RecTax.First();
    EXPECT_EQ(fieldOf(data->RecTax, "Description").AsString().isEmpty(), false);
    EXPECT_EQ(fieldOf(data->RecTax, "sortorder").AsInteger(), 1);
}

TEST_F(TaxDistributionTest, TypingOneColumnMovesTheShareAndASplitIsKeptWhileItStillAddsUp)
{
    distribute(100, 7.5);
    TtbTable& rows = data->RecTax;
    rows.First();
    rows.Edit();
    // The STATE share is 6, so both -1 and 7 fall outside what the column accepts.
    EXPECT_EQ(
        refusal([&] { fieldOf(rows, "ActualTax").SetAsFloat(-1); }), "You can not have a negative tax value");
    EXPECT_TRUE(refusal([&] {
        fieldOf(rows, "ActualTax").SetAsFloat(7);
    }).starts_with("The tax value can not be geater than "));
    // The share stays 6: typing 4 as actual moves the other 2 to liability. With CITY's 1.50 the
    // actual total becomes 5.5.
    fieldOf(rows, "ActualTax").SetAsFloat(4);
    EXPECT_EQ(fieldOf(rows, "LiabilityTa").AsFloat(), 2);
    rows.Post();
    EXPECT_EQ(split->ActualTotal(), 5.5);
    EXPECT_EQ(split->LiabilityTotal(), 2);
    // Closed with the close box: rows stay, the line's totals do not change.
    EXPECT_EQ(fieldOf(data->RecTrans, "taxamountAC").AsFloat(), 0);

    split.reset();
    // 4 + 2 + 1.50 still equals 7.5, so the typed split survives reopening. A tax of 15 no longer
    // matches, and the rows are recalculated from the rates.
    distribute(100, 7.5);
    EXPECT_EQ(splitRows(), (QStringList { "STATE:4.00/2.00", "CITY:1.50/0.00" }));
    split.reset();
    distribute(200, 15);
    EXPECT_EQ(splitRows(), (QStringList { "STATE:12.00/0.00", "CITY:3.00/0.00" }));
}

TEST_F(TaxDistributionTest, RowsOfTypesGoneFromTheGroupAreRemovedAndTheUserCannotAddRows)
{
    distribute(100, 7.5);
    split.reset();
    // A row left from an earlier group.
    TtbTable file(&QZDM->KQDATA);
    // The stale row goes in through a separate table object because RecTax itself refuses Append,
    // as the last check shows.
    file.SetTableName(QStringLiteral("rectax"));
    file.Open();
    file.Append();
    fieldOf(file, "RecLineNo").SetAsInteger(7);
    fieldOf(file, "TaxType").SetAsString(QStringLiteral("OLD"));
    fieldOf(file, "linetax").SetAsFloat(3);
    fieldOf(file, "ActualTax").SetAsFloat(3);
    file.Post();
    file.Close();
    distribute(100, 7.5);
    EXPECT_EQ(splitRows(), (QStringList { "STATE:6.00/0.00", "CITY:1.50/0.00" }));
    EXPECT_THROW(data->RecTax.Append(), EAbort);
}

TEST_F(TaxDistributionTest, APostedReceiptIsOnlyShown)
{
    distribute(100, 7.5);
    split.reset();
    data->RecHeader.Edit();
    // Posted receipts leave the window's list; the header is only marked here.
    fieldOf(data->RecHeader, "posted").SetAsBoolean(true);
    split = std::make_unique<TaxDistribution>(data->RecHeader, data->RecTrans, data->RecTax);
    ASSERT_TRUE(split->Posted());
    data->RecTrans.Edit();
    // 20 no longer matches the rows' 7.5, which would force a recalculation on an unposted
    // receipt; unchanged rows show that Distribute left them alone.
    fieldOf(data->RecTrans, "taxamount").SetAsFloat(20);
    data->RecTrans.Post();
    split->Distribute();
    // On a posted receipt Finish still saves the prompt choice but writes no totals to the line.
    split->Finish(TaxPrompt::NeverShow);
    EXPECT_EQ(splitRows(), (QStringList { "STATE:6.00/0.00", "CITY:1.50/0.00" }));
    EXPECT_EQ(fieldOf(data->RecTrans, "taxamountAC").AsFloat(), 0);
    EXPECT_EQ(TaxDistribution::SavedPrompt(), TaxPrompt::NeverShow);
    data->RecHeader.Cancel();
}

TEST_F(TaxDistributionTest, ThePromptAndTheSingleTaxRule)
{
    {
        // The inner block destroys the registry object before SavedPrompt reads the value. An
        // unknown word such as "often" yields ShowOnReceiveAll.
        TRegistry registry;
        registry.OpenKey(QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\DISTax"), true);
        registry.WriteString(QStringLiteral("prompt"), QStringLiteral("often"));
    }
    EXPECT_EQ(TaxDistribution::SavedPrompt(), TaxPrompt::ShowOnReceiveAll);
    TtbTable& line = data->RecTrans;
    line.Edit();
    fieldOf(line, "taxamount").SetAsFloat(4.25);
    // Starts at 9 so that the later 0 proves the liability is overwritten; the whole 4.25 goes to
    // actual.
    fieldOf(line, "taxamountLB").SetAsFloat(9);
    ApplySingleTax(line, FormatVendor(QStringLiteral("ACME")));
    EXPECT_EQ(fieldOf(line, "taxamountAC").AsFloat(), 4.25);
    EXPECT_EQ(fieldOf(line, "taxamountLB").AsFloat(), 0);
    line.Cancel();
}

}
