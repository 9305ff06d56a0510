// The lines of a return authority on a receipt: completing and reopening,
// the credit typed by return type, the edit guard and the mirror receipt
// line, stored with the line in one transaction.
#include "receiving/ReceiptReturnLines.h"

#include <gtest/gtest.h>

#include <map>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "returns/RAReturnTypes.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

namespace returnlinetests {

using fieldaccess::fieldOf;
using receipttests::appendRow;

// Ties the rows together: it is the `ranumber` of the header and its three lines, the `ponumber`
// of the receipt line, and half of the key that `mirror()` searches by.
const QString returnNo = QStringLiteral("RA-5");

// Each test starts from one unposted receipt for ACME whose current document is a return with
// three lines: 7001 earns a credit, 7002 does not, 7003 is already complete. The tests drive the
// lines through `data` and then read back both the return line and the receipt row that mirrors
// it.
class ReceiptReturnLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tax switch outlives the fixture, so its old value is kept here and put back in
        // `TearDown`; without that, later tests would run with tax turned on.
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        // The type codes are looked up by name rather than written as numbers, and setup stops if
        // either lookup gives no positive code.
        const QList<RAReturnType> types = ReadReturnTypes(QZDM->KQDATA);
        damaged = ReturnTypeByName(types, QStringLiteral("DAMAGED"));
        sample = ReturnTypeByName(types, QStringLiteral("SAMPLE"));
        ASSERT_GT(damaged, 0);
        ASSERT_GT(sample, 0);

        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        data->ReceiptWindowActivated = true;
        // The supplier has to be the vendor of the return header appended below, and the header is
        // posted before the receipt number is used to key the receipt line.
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        appendRow("raheader", { { "ranumber", returnNo }, { "vendor", "ACME" }, { "status", 3 } });
        // Line 1: 4 at 12.50 to be credited, taxed at the sample's 7.5 %; line 2: a sample, no credit;
        // line 3: completed on an earlier receipt.
        appendRow("radetail",
            { { "ralineno", 7001 }, { "ranumber", returnNo }, { "racode", damaged }, { "quantity", 4.0 },
                { "uom", "BOX" }, { "conversion", 10.0 }, { "rate", 12.5 }, { "amount", 50.0 },
                { "taxgroup", "ORT" }, { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" },
                { "account", "14000" }, { "description", "Anchors" } });
        appendRow("radetail",
            { { "ralineno", 7002 }, { "ranumber", returnNo }, { "racode", sample }, { "quantity", 1.0 },
                { "amount", 8.0 }, { "job", "JOB" }, { "account", "51000" }, { "description", "Sample" } });
        // This line is complete, yet no row of the current receipt mirrors it; that is what makes
        // it count as completed on another receipt.
        appendRow("radetail",
            { { "ralineno", 7003 }, { "ranumber", returnNo }, { "racode", damaged }, { "quantity", 1.0 },
                { "complete", true }, { "account", "51000" } });
        // This row links the receipt to the return. Its `potype` of 5 is what the check of the
        // current document type at the end of setup expects.
        appendRow("recdetail",
            { { "recnumber", data->ReceiptNumber() }, { "ponumber", returnNo }, { "potype", 5 } });
        // The rows above were appended without going through `data`, so its tables must be reread
        // before a test can locate a line.
        data->RefreshReceiptTables();
        ASSERT_EQ(data->CurrentDocumentType(), 5);
    }
    void TearDown() override
    {
        // Disarmed first, because a test that stopped early may have left a write set to fail, and
        // closing down should not run into it.
        FaultInjection::Clear();
        data->CloseDown();
        data.reset();
        SetTaxInUse(taxInUse_);
        // Checked last, so that dialog failures raised while the receipt closes are reported as
        // well.
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with the cursor
    // wherever it was.
    void onLine(int lineNo) { ASSERT_TRUE(data->RADetail.Locate(QStringLiteral("ralineno"), lineNo)); }
    double line(const char* name) { return fieldOf(data->RADetail, name).AsFloat(); }
    bool lineFlag(const char* name) { return fieldOf(data->RADetail, name).AsBoolean(); }
    // The receipt line mirroring lineNo, positioned on; false when there is none.
    bool mirror(int lineNo)
    {
        // Refreshed on every call, so the answer reflects what is stored now and not rows read
        // before the line was changed.
        data->RecTrans.Refresh();
        return !data->RecTrans.IsEmpty()
            && data->RecTrans.Locate(QStringLiteral("ponumber;polineno"), QVariantList { returnNo, lineNo });
    }
    double mirrored(const char* name) { return fieldOf(data->RecTrans, name).AsFloat(); }
    void type(const char* name, double value)
    {
        // No Post follows. Setting the field is itself expected to recalculate and store the line
        // with its mirror, and both `Edit` and the assignment may throw a refusal.
        data->RADetail.Edit();
        fieldOf(data->RADetail, name).SetAsFloat(value);
    }

    // The order of declaration matters: the installation refers to `script`, so it is built after
    // it and destroyed before it. `TearDown` resets `data` while the company is still in place.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PORecView view;
    std::unique_ptr<PORecData> data;
    int damaged = 0, sample = 0;
    bool taxInUse_ = false;
};

TEST_F(ReceiptReturnLinesTest, CompletingACreditLineMirrorsItNegatedAndReopeningTakesItBack)
{
    onLine(7001);
    data->ReturnLines().ToggleRALineComplete(true);
    onLine(7001);
    // The credit is taken from the line itself: 4 at 12.50 gives 50, 7.5 % of that is 3.75 tax,
    // and 4 times the conversion of 10 gives 40 in `credqtyinsum`.
    EXPECT_DOUBLE_EQ(line("credqty"), 4);
    EXPECT_DOUBLE_EQ(line("credrate"), 12.5);
    EXPECT_DOUBLE_EQ(line("credamount"), 50);
    EXPECT_DOUBLE_EQ(line("credtax"), 3.75);
    EXPECT_DOUBLE_EQ(line("credqtyinsum"), 40);
    EXPECT_EQ(fieldOf(data->RADetail, "creduom").AsString(), QStringLiteral("BOX"));
    EXPECT_TRUE(lineFlag("complete"));
    EXPECT_TRUE(lineFlag("completedtt"));
    EXPECT_EQ(fieldOf(data->RADetail, "Status").AsInteger(), 4);
    ASSERT_TRUE(mirror(7001));
    // Quantities, value and tax change sign on the mirror, but the rate stays positive: -4 at 12.5
    // is -50.
    EXPECT_DOUBLE_EQ(mirrored("qtyreceived"), -4);
    EXPECT_DOUBLE_EQ(mirrored("valuereceived"), -50);
    EXPECT_DOUBLE_EQ(mirrored("taxamount"), -3.75);
    EXPECT_DOUBLE_EQ(mirrored("recqtyinsum"), -40);
    EXPECT_DOUBLE_EQ(mirrored("recrate"), 12.5);
    EXPECT_DOUBLE_EQ(mirrored("origpoqty"), -4);
    EXPECT_DOUBLE_EQ(mirrored("origpovalue"), -50);
    // The tax goes to the vendor's column: ACME's taxes are not a liability.
    EXPECT_DOUBLE_EQ(mirrored("taxamountAC"), -3.75);
    EXPECT_DOUBLE_EQ(mirrored("taxamountLB"), 0);
    EXPECT_EQ(fieldOf(data->RecTrans, "glaccount").AsString().trimmed(), QStringLiteral("14000"));
    EXPECT_EQ(fieldOf(data->RecTrans, "location").AsString().trimmed(), QStringLiteral("MAIN"));
    EXPECT_TRUE(fieldOf(data->RecTrans, "complete").AsBoolean());
    // The receipt total takes the mirror's value without its tax, hence -50 and not -53.75.
    EXPECT_DOUBLE_EQ(fieldOf(data->RecHeader, "recvalue").AsFloat(), -50);

    // Reopened: the credit cleared and the mirror deleted.
    onLine(7001);
    // The same call works both ways: the line is complete now, so this one reopens it.
    data->ReturnLines().ToggleRALineComplete(true);
    onLine(7001);
    EXPECT_DOUBLE_EQ(line("credqty"), 0);
    EXPECT_DOUBLE_EQ(line("credamount"), 0);
    EXPECT_FALSE(lineFlag("complete"));
    EXPECT_FALSE(mirror(7001));
    EXPECT_DOUBLE_EQ(fieldOf(data->RecHeader, "recvalue").AsFloat(), 0);

    // Without the grid's focus a double click does nothing.
    data->ReturnLines().ToggleRALineComplete(false);
    onLine(7001);
    EXPECT_FALSE(lineFlag("complete"));
}

TEST_F(ReceiptReturnLinesTest, ANoCreditLineCompletesWithoutValueAndRefusesACredit)
{
    onLine(7002);
    data->ReturnLines().ToggleRALineComplete(true);
    // This is a notice and not a refusal: the line is still completed and mirrored, only with zero
    // quantity and value.
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("This line has not created a credit value due to the RA Type."));
    onLine(7002);
    EXPECT_TRUE(lineFlag("complete"));
    ASSERT_TRUE(mirror(7002));
    EXPECT_DOUBLE_EQ(mirrored("qtyreceived"), 0);
    EXPECT_DOUBLE_EQ(mirrored("valuereceived"), 0);
    EXPECT_EQ(fieldOf(data->RecTrans, "job").AsString().trimmed(), QStringLiteral("JOB"));
    EXPECT_EQ(fieldOf(data->RecTrans, "description").AsString(), QStringLiteral("Sample"));

    const struct {
        const char* field;
        QString message;
    } refusals[] = {
        { "credqty",
            QStringLiteral(
                "This line is not a return for credit line and therefore cannot have a quantity") },
        { "credamount",
            QStringLiteral("This line is not a return for credit line and therefore cannot have a value.") },
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.field);
        onLine(7002);
        try {
            type(r.field, 2);
            ADD_FAILURE() << "a credit on a no-credit line was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), r.message);
        }
        // Drops the pending edit after the refusal, so the next pass starts clean and the check
        // below reads the stored value.
        data->RADetail.Cancel();
        onLine(7002);
        EXPECT_DOUBLE_EQ(line(r.field), 0);
    }
}

TEST_F(ReceiptReturnLinesTest, TypedCreditsAreRecalculatedAndZeroReopensTheLine)
{
    onLine(7001);
    type("credqty", 2);
    onLine(7001);
    // Only the quantity was typed. The rate comes from the line, and the rest follows: 2 x 10 =
    // 20, 2 x 12.5 = 25, and 7.5 % of 25 is 1.875, which is not rounded to cents.
    EXPECT_DOUBLE_EQ(line("credrate"), 12.5);
    EXPECT_DOUBLE_EQ(line("credqtyinsum"), 20);
    EXPECT_DOUBLE_EQ(line("credamount"), 25);
    EXPECT_DOUBLE_EQ(line("credtax"), 1.875);
    EXPECT_TRUE(lineFlag("complete"));
    ASSERT_TRUE(mirror(7001));
    EXPECT_DOUBLE_EQ(mirrored("valuereceived"), -25);

    type("credrate", 10);
    onLine(7001);
    // The quantity of 2 is kept and the amount follows the new rate: 2 x 10 = 20, with 1.5 tax.
    EXPECT_DOUBLE_EQ(line("credamount"), 20);
    ASSERT_TRUE(mirror(7001));
    EXPECT_DOUBLE_EQ(mirrored("valuereceived"), -20);
    EXPECT_DOUBLE_EQ(mirrored("taxamount"), -1.5);

    // Quantity and amount back to 0: the line reopens, its mirror goes.
    type("credqty", 0);
    type("credamount", 0);
    onLine(7001);
    EXPECT_FALSE(lineFlag("complete"));
    EXPECT_FALSE(lineFlag("completedtt"));
    EXPECT_FALSE(mirror(7001));

    // A type that gives no credit clears it.
    type("credqty", 3);
    // Makes sure there is a credit to lose; otherwise the zeros below would prove nothing.
    ASSERT_TRUE(mirror(7001));
    onLine(7001);
    data->RADetail.Edit();
    fieldOf(data->RADetail, "racode").SetAsInteger(sample);
    onLine(7001);
    EXPECT_DOUBLE_EQ(line("credqty"), 0);
    EXPECT_DOUBLE_EQ(line("credamount"), 0);
    // Unlike a credit typed back to 0, a change of type keeps the line's mirror and only takes its
    // value away.
    ASSERT_TRUE(mirror(7001));
    EXPECT_DOUBLE_EQ(mirrored("valuereceived"), 0);
}

TEST_F(ReceiptReturnLinesTest, LinesOfAnotherReceiptOrAPostedOneAreNotEdited)
{
    onLine(7003);
    try {
        // The guard acts on `Edit` itself, before any field is touched.
        data->RADetail.Edit();
        ADD_FAILURE() << "a line completed elsewhere was edited";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("You can not edit this detail as it has been completed on another receipt."));
    }
    const QString number = data->ReceiptNumber();
    data->RecHeader.Edit();
    fieldOf(data->RecHeader, "posted").SetAsBoolean(true);
    data->RecHeader.Post();
    ASSERT_TRUE(data->ShowReceipt(number));
    onLine(7001);
    try {
        data->RADetail.Edit();
        ADD_FAILURE() << "a line of a posted receipt was edited";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Receipt is posted. You cannot edit the detail"));
    }
}

TEST_F(ReceiptReturnLinesTest, TheLineAndItsMirrorAreStoredTogetherOrNotAtAll)
{
    // Takes the contents of the four files a completion may touch, so that a partial write in any
    // one of them shows up as a difference.
    const auto files = [] {
        std::map<QString, QString> rows;
        for (const char* file : { "radetail", "rectrans", "rectax", "recheader" })
            rows[QLatin1String(file)] = receipttests::dumpFile(file);
        return rows;
    };
    const auto before = files();
    // Fails the first write, then the second, and so on, until the failing number lies beyond the
    // last write and the completion goes through. Each earlier pass must leave no trace. The limit
    // of 50 ends the loop if the line is never stored.
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        ASSERT_LT(write, 50) << "the line was never stored";
        onLine(7001);
        FaultInjection::FailAtWrite(write);
        data->ReturnLines().ToggleRALineComplete(true);
        // Disarmed before the line is read back, so the fault can only hit the completion itself.
        FaultInjection::Clear();
        onLine(7001);
        if (lineFlag("complete"))
            break;
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("An error occurred during receipting. Your database has been rolled back."));
        // Stops at the first difference, since further passes would start from changed files.
        ASSERT_EQ(files(), before);
    }
    EXPECT_TRUE(mirror(7001));
}

}
