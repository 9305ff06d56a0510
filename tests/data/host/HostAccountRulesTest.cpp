// The account, tax and budget rules on the sample company's ledgers and a
// small data folder of the system's own.

#include "data/host/HostAccountRules.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostBudgetRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/data/host/SampleBridge.h"

using datafixture::AppendRecord;

namespace {

// Each test gets a bridge on the sample company plus a fresh data folder holding a few classes,
// items and locations. Ledger facts such as jobs, units and vendors come from the sample, while
// stock accounts and location prefixes come from the records added here.
class AccountRules : public HostBridgeOnSample {
protected:
    void SetUp() override
    {
        // The budget messages are compared word for word, with amounts such as $6,675.00, so the
        // locale is fixed and not taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        sample_ = std::make_unique<SampleInstallation>(install());
        kq_ = demoBridge(*sample_);
        // A message shown while the bridge starts means that the set-up went wrong, and the fatal
        // check stops before a test runs on it.
        ASSERT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        // The closing slash matters: file names such as sp.ver are appended directly to this path.
        folder = testsupport::freshDir(QStringLiteral("qzdata")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        UserID = QStringLiteral("DEMO");
        QFile spVer(folder + QStringLiteral("sp.ver"));
        ASSERT_TRUE(spVer.open(QIODevice::WriteOnly));
        spVer.write("1\n2\n3\n4\n5\n6\n");
        spVer.close();
        // The setup's own stock account, used for items such as NAILS that have no class to supply
        // one.
        AppendRecord(folder, QStringLiteral("control"), {{QStringLiteral("glstockac"), QStringLiteral("14100.00")}});
        AppendRecord(folder, QStringLiteral("icclass"),
            {{QStringLiteral("class"), QStringLiteral("LUMBER")}, {QStringLiteral("stockaccount"), QStringLiteral("14000.00")},
                {QStringLiteral("taxgroup"), QStringLiteral("EXEMPT")}});
        AppendRecord(folder, QStringLiteral("itmmastr"),
            {{QStringLiteral("itemcode"), QStringLiteral("STUD")}, {QStringLiteral("class"), QStringLiteral("LUMBER")}});
        AppendRecord(folder, QStringLiteral("itmmastr"), {{QStringLiteral("itemcode"), QStringLiteral("NAILS")}});
        AppendRecord(folder, QStringLiteral("location"),
            {{QStringLiteral("location"), QStringLiteral("YARD")}, {QStringLiteral("prefix"), QStringLiteral("0120")},
                {QStringLiteral("taxgroup"), QStringLiteral("10")}});
        // VAN has neither prefix nor tax group, which gives the tests a location that cannot
        // complete a stock account.
        AppendRecord(folder, QStringLiteral("location"), {{QStringLiteral("location"), QStringLiteral("VAN")}});
        // Created only after the folder, its alias and its records are in place.
        QZDM = std::make_unique<TQZDM>();
        // These globals outlive a test, and the tests below change them, so each test starts from
        // known values.
        UseEstOverrun = false;
        EstOverrunWarn = false;
        CtlDefaultTaxGroup.clear();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the data module goes before the bridge.
        QZDM.reset();
        kq_.reset();
    }

    // An order line of the system's own, on the footings' materials of job 24-1001.
    void orderLine(int line, int postingSeq, double value, double tax, const QString& category = QStringLiteral("MAT"))
    {
        // The codes are stored in their formatted form, the same form the tests use when they ask
        // for the job's orders. The tax rate is 10 on each line, whatever tax amount is passed.
        AppendRecord(folder, QStringLiteral("podetail"),
            {{QStringLiteral("polineno"), line}, {QStringLiteral("ponumber"), QStringLiteral("PO-%1").arg(line)},
                {QStringLiteral("postingseq"), postingSeq}, {QStringLiteral("job"), FormatJob(QStringLiteral("24-1001"))},
                {QStringLiteral("extra"), FormatExtra(QStringLiteral("1"))},
                {QStringLiteral("costcode"), FormatCostCode(QStringLiteral("03-30-100"))},
                {QStringLiteral("category"), category}, {QStringLiteral("origextendedvalue"), value},
                {QStringLiteral("taxamount"), tax}, {QStringLiteral("taxrate"), 10.0}});
    }

    QString folder;

private:
    std::unique_ptr<SampleInstallation> sample_;
    std::unique_ptr<TKQ> kq_;
};

TEST_F(AccountRules, GLAccountsOfJobEquipmentItemAndVendorLines)
{
    // DefaultGLAccount is called below with just one kind of source filled in at a time, so each
    // expectation shows what that source alone leads to.
    const QString footings = FormatCostCode(QStringLiteral("03-30-100"));
    // Job lines follow the job cost account rule (here: category first).
    EXPECT_EQ(DefaultGLAccount(QStringLiteral("24-1001"), QStringLiteral("1"), footings, QStringLiteral("MAT"), {}, {}, {},
                  {}, {}),
        FormatGLAccount(QStringLiteral("01-10-51000.00")));
    // Equipment: the unit's prefix and the distribution table's account by cost code.
    EXPECT_EQ(EquipCostAccount(QStringLiteral("TRK-001"), FormatEquipCostCode(QStringLiteral("01-10"))),
        QStringLiteral("01105400000"));
    // Another unit and cost code lead to the same account 54000.00, but behind this unit's own
    // prefix: 0120 + 5400000, where TRK-001 gave 0110 + 5400000.
    EXPECT_EQ(EquipCostAccount(QStringLiteral("GEN-010"), QStringLiteral("99-99")), QStringLiteral("01205400000"));
    EXPECT_EQ(DefaultGLAccount({}, {}, {}, {}, QStringLiteral("TRK-001"), FormatEquipCostCode(QStringLiteral("01-10")), {},
                  {}, {}),
        FormatGLAccount(QStringLiteral("01105400000")));
    // Items: the class's stock account, else the setup's, behind the location's
    // balancing prefix (stock is a balance-sheet account).
    EXPECT_EQ(ItemStockAccount(QStringLiteral("STUD"), QStringLiteral("YARD")), QStringLiteral("010014000.00"));
    // Item and location codes are found in either case. NAILS has no class, so the setup's
    // 14100.00 is used, and YARD's prefix 0120 is balanced to 0100.
    EXPECT_EQ(ItemStockAccount(QStringLiteral("nails"), QStringLiteral("yard")), QStringLiteral("010014100.00"));
    // The class does supply an account here, but without a prefix from the location the result is
    // the suspense account and not a bare 14000.00.
    EXPECT_EQ(ItemStockAccount(QStringLiteral("STUD"), QStringLiteral("VAN")), SuspenseAccount);
    EXPECT_EQ(DefaultGLAccount({}, {}, {}, {}, {}, {}, QStringLiteral("STUD"), QStringLiteral("YARD"), {}),
        FormatGLAccount(QStringLiteral("010014000.00")));
    // Nothing else: the vendor's expense account, then the suspense account as it is.
    EXPECT_EQ(DefaultGLAccount({}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("ACME")),
        FormatGLAccount(QStringLiteral("01-10-51000.00")));
    // SuspenseAccount is compared without FormatGLAccount, unlike the accounts above, because it
    // is returned unformatted.
    EXPECT_EQ(DefaultGLAccount({}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("NOSUCH")), SuspenseAccount);
}

TEST_F(AccountRules, BalancingPrefixesAndApprovers)
{
    // Balancing at level A: the division digits become zeros.
    EXPECT_EQ(BalancingLevelPrefix(QStringLiteral("0120")), QStringLiteral("0100"));
    // BalancingPrefix fills both intercompany accounts as a side effect. They are emptied first so
    // that the values checked below must come from that call.
    IntercompanyPayableAccount.clear();
    IntercompanyReceivableAccount.clear();
    // The prefix 0120 becomes 0100 and comes back right-aligned behind 14 blanks, 18 characters in
    // all.
    EXPECT_EQ(BalancingPrefix(FormatGLAccount(QStringLiteral("01-20-14000.00"))), QString(14, u' ') + QStringLiteral("0100"));
    EXPECT_EQ(IntercompanyPayableAccount, FormatGLBase(QStringLiteral("21500.00")));
    EXPECT_EQ(IntercompanyReceivableAccount, FormatGLBase(QStringLiteral("11500.00")));
    // Balance-sheet accounts take the balancing prefix; income-statement ones stay.
    EXPECT_EQ(PrefixBalanceSheetAccount(QStringLiteral("01-20-14000.00")), QStringLiteral("01001400000"));
    // 51000.00 is an income-statement account, so its prefix stays 0120 where 14000.00 above moved
    // to 0100.
    EXPECT_EQ(PrefixBalanceSheetAccount(QStringLiteral("01-20-51000.00")), FormatGLAccount(QStringLiteral("01-20-51000.00")));

    EXPECT_EQ(InvoiceApprover(QStringLiteral("24-1001"), {}), QStringLiteral("BOB")); // the job's own
    // Here the approver comes from the GL account's prefix. The same call gives nothing further
    // down, once the account format has no prefix levels.
    EXPECT_EQ(InvoiceApprover(QStringLiteral("24-1002"), QStringLiteral("01-10-51000.00")), QStringLiteral("BOB"));

    // Without prefix levels there is no balancing and no GL approver.
    const HostCodeFormats saved = HostCodeFormat;
    // The first three lengths are the prefix levels, now all 0; the base of 5 and the suffix of 2
    // remain, so 14000.00 is a whole account.
    HostCodeFormat.glAccount.lengths = {0, 0, 0, 5, 2};
    EXPECT_EQ(BalancingLevelPrefix(QStringLiteral("0120")), QString());
    EXPECT_EQ(InvoiceApprover(QStringLiteral("24-1002"), QStringLiteral("01-10-51000.00")), QString());
    EXPECT_EQ(PrefixBalanceSheetAccount(QStringLiteral("14000.00")), FormatGLAccount(QStringLiteral("14000.00")));
    // The format is a global that later tests rely on. The checks above are non-fatal, so a failed
    // one does not leave the test before this line.
    HostCodeFormat = saved;
}

TEST_F(AccountRules, TaxGroupOfALine)
{
    const QString footings = FormatCostCode(QStringLiteral("03-30-100"));
    const QString job = QStringLiteral("24-1001");
    const QString extra = QStringLiteral("1");
    const QString none;
    // The item's class, when the item has no group of its own.
    QZDM->Items.Open();
    // The items table is opened and placed on STUD before the rule is asked about that item; if
    // the record is not there, the expectation below would mean nothing.
    ASSERT_TRUE(QZDM->Items.Locate(QStringLiteral("itemcode"), QStringLiteral("STUD")));
    // Job, cost code and category are passed as well and would give ORT, so EXEMPT shows that the
    // item's class goes before the job.
    EXPECT_EQ(DefaultTaxGroup(job, extra, footings, QStringLiteral("MAT"), QStringLiteral("STUD"), none, none, none),
        QStringLiteral("EXEMPT"));
    // The job's group for the category's cost type: materials ORT, labour EXEMPT.
    EXPECT_EQ(DefaultTaxGroup(job, extra, footings, QStringLiteral("MAT"), none, none, none, none), QStringLiteral("ORT"));
    EXPECT_EQ(DefaultTaxGroup(job, extra, footings, QStringLiteral("LAB"), none, none, none, none), QStringLiteral("EXEMPT"));
    // Without a category, the job cost code's type (materials).
    EXPECT_EQ(DefaultTaxGroup(job, extra, footings, none, none, none, none, none), QStringLiteral("ORT"));
    // Then the location, the default given, the setup and the host's default.
    EXPECT_EQ(DefaultTaxGroup(none, none, none, none, none, QStringLiteral("X1"), none, QStringLiteral("YARD")),
        QStringLiteral("10"));
    // The same default X1 was passed together with YARD above and lost to the location's group 10;
    // without a location it is used.
    EXPECT_EQ(DefaultTaxGroup(none, none, none, none, none, QStringLiteral("X1"), none, none), QStringLiteral("X1"));
    // With no argument to go by, the setup's group answers; once it is cleared again, the host's
    // default does.
    CtlDefaultTaxGroup = QStringLiteral("CO");
    EXPECT_EQ(DefaultTaxGroup(none, none, none, none, none, none, none, none), QStringLiteral("CO"));
    CtlDefaultTaxGroup.clear();
    EXPECT_EQ(DefaultTaxGroup(none, none, none, none, none, none, none, none), APDefaultTaxGroup());
    // With tax switched off the result is empty, although both the job and the default X1 could
    // supply a group.
    SetTaxInUse(false);
    EXPECT_EQ(DefaultTaxGroup(job, extra, footings, QStringLiteral("MAT"), none, QStringLiteral("X1"), none, none),
        QString());
    // The switch is not among the values SetUp resets, so it is turned on again here for the tests
    // that follow.
    SetTaxInUse(true);
}

TEST_F(AccountRules, OutstandingOrdersAreTheLinesTheHostHasNotSeen)
{
    orderLine(1, 0, 100, 7.5);
    // This posting sequence counts as not yet sent, just as 0 does: the 50 is part of both totals
    // below.
    orderLine(2, 9999999, 50, 3);
    orderLine(3, 5, 1000, 70); // sent: only its change-order lines not yet sent count
    // Same job, extra and cost code, but another category, so its 400 must stay out of the MAT
    // totals.
    orderLine(4, 0, 400, 0, QStringLiteral("LAB"));
    AppendRecord(folder, QStringLiteral("povardet"),
        {{QStringLiteral("ponumber"), QStringLiteral("PO-3")}, {QStringLiteral("povarno"), 1},
            {QStringLiteral("polineno"), 3}, {QStringLiteral("extendedvalue"), 200.0}, {QStringLiteral("postedtokq"), 0}});
    // This change-order line is already posted and must not count; its 999 would stand out in
    // either total.
    AppendRecord(folder, QStringLiteral("povardet"),
        {{QStringLiteral("ponumber"), QStringLiteral("PO-3")}, {QStringLiteral("povarno"), 2},
            {QStringLiteral("polineno"), 3}, {QStringLiteral("extendedvalue"), 999.0}, {QStringLiteral("postedtokq"), 1}});
    const QString job = FormatJob(QStringLiteral("24-1001"));
    const QString extra = FormatExtra(QStringLiteral("1"));
    const QString code = FormatCostCode(QStringLiteral("03-30-100"));
    EXPECT_EQ(OutstandingOrderValue(job, extra, code, false, QStringLiteral("MAT")), 350.0);
    // With tax, the unsent lines give 107.5 + 53 = 160.5. The change order has no tax amount of
    // its own and takes the order line's rate: 200 + 10% = 220. Together that is 380.5.
    EXPECT_EQ(OutstandingOrderValue(job, extra, code, true, QStringLiteral("MAT")), 380.5);
    // Exact comparison: a category in other case is another one.
    EXPECT_EQ(OutstandingOrderValue(job, extra, code, false, QStringLiteral("mat")), 0.0);
}

TEST_F(AccountRules, BudgetOverrunsAgainstTheUncommittedBudget)
{
    // Stands in for the message boxes during the whole test. The list compared at the end holds a
    // single message, so the refusals before it threw without showing one.
    ScriptedDialogService script;
    const QString job = FormatJob(QStringLiteral("24-1001"));
    const QString extra = FormatExtra(QStringLiteral("1"));
    const QString code = FormatCostCode(QStringLiteral("03-30-100"));
    const QString mat = QStringLiteral("MAT");
    // An unsent order of 600 takes its share of the budget before the checked line does.
    orderLine(1, 0, 600, 0);
    // Uncommitted: 28,800.00 estimate less 22,125.00 committed = 6,675.00.
    UseEstOverrun = true;
    // 6,075 + 600 is exactly the uncommitted 6,675, and reaching the limit is still allowed.
    EXPECT_NO_THROW(CheckJobBudget(job, extra, code, mat, {}, 6075, 0, 0, 0));
    try {
        // 6,100 + 600 = 6,700 is 25 over the budget, and with a tolerance of 0 it is refused.
        CheckJobBudget(job, extra, code, mat, {}, 6100, 0, 0, 0);
        ADD_FAILURE() << "an overrun beyond the allowance was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("You are exceeding your allowance for overriding the budget.\rJC Uncommitted Budget    = "
                           "$6,675.00\rOther outstanding orders = $600.00\rThis Line Item Value          = "
                           "$6,100.00\rYour Tolerance                  = $0.00"));
    }
    // Nothing happens to a line of no value, and a tax group that does not
    // claim every tax leaves the tax out.
    EXPECT_NO_THROW(CheckJobBudget(job, extra, code, mat, {}, 0, 0, 99999, 0));
    // If the 500 of tax counted, this line would be over; with group 10 it is left out, and 6,075
    // + 600 just fits.
    EXPECT_NO_THROW(CheckJobBudget(job, extra, code, mat, QStringLiteral("10"), 6075, 0, 500, 0));
    // Only the tax group differs from the call above. ORT brings the tax in, so 6,075 + 500 + 600
    // = 7,175 exceeds 6,675.
    EXPECT_THROW(CheckJobBudget(job, extra, code, mat, QStringLiteral("ORT"), 6075, 0, 500, 0), Exception);

    // A warning only: shown and accepted.
    UseEstOverrun = false;
    EstOverrunWarn = true;
    // The 100 is taken off the other outstanding orders, which the message therefore gives as 500
    // and not 600. 6,300 + 500 = 6,800 is over the budget, yet the call returns normally.
    CheckJobBudget(job, extra, code, mat, {}, 6300, 100, 0, 0);
    EXPECT_EQ(script.messages(),
        QStringList({QStringLiteral("You are exceeding the budget for this category.\rJC Uncommitted Budget    = "
                                    "$6,675.00\rOther outstanding orders = $500.00\rThis Line Item Value          = "
                                    "$6,300.00\rYour Tolerance                  = $0.00")}));
}

} // namespace
