// Copying the lines of one order into another on the sample company, without
// a display: order entry's data with its line rules and POCopyOrder.
#include "orders/POCopyOrder.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/POEntryData.h"
#include "platform/core/Errors.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// The fields of one podetail row that the tests compare, copied out so they outlive the table they
// were read from. storedLines fills it by position, so the member order must stay in step with
// that initializer.
struct StoredLine {
    QString job, itemcode, s1, s2, glaccount;
    int i1 = 0, i2 = 0;
    double value = 0;
};

// Builds orders by typing into the entry's live data sets, the same ones the copier is given.
class POCopyOrderTest : public ::testing::Test {
protected:
    void SetUp() override { entry.Open(); }
    void TearDown() override
    {
        entry.CloseDown();
        EXPECT_EQ(script.failures(), QStringList());
    }

    void type(const char* name, const QVariant& value)
    {
        entry.PODetail.FieldByName(QLatin1String(name)).SetValue(value);
    }

    // A new order of Acme; returns its number.
    QString newOrder()
    {
        EXPECT_TRUE(entry.StartNewOrder(QString()));
        const QString number = entry.AssignedOrderNumber;
        entry.POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        entry.POHeader.FieldByName(QStringLiteral("podesc")).SetAsString(QStringLiteral("Order ") + number);
        entry.POHeader.Post();
        return number;
    }

    // No price is typed: the entry's rules find it from the item. Twelve at 18.00 make 216.00.
    void stockLine()
    {
        entry.PODetail.Append();
        type("itemcode", QStringLiteral("ANCHOR-1/2"));
        type("location", QStringLiteral("MAIN"));
        type("origqtyordered", 12);
        entry.PODetail.Post();
    }

    // 120 at 6.85 make 822.00. s1 and s2, like i1 and i2, hold different values so that a copy
    // shows which of the two it was taken from.
    void jobLine()
    {
        entry.PODetail.Append();
        type("job", QStringLiteral("24-1002"));
        type("costcode", QStringLiteral("06-10-100"));
        type("category", QStringLiteral("MAT"));
        type("description", QStringLiteral("2x6x10 SPF framing lumber"));
        type("origqtyordered", 120);
        type("unitrate", 6.85);
        type("s1", QStringLiteral("FIRST"));
        type("s2", QStringLiteral("SECOND"));
        type("i1", 3);
        type("i2", 9);
        entry.PODetail.Post();
    }

    // Has neither item nor quantity; its value of 150 is typed directly, so there is no rate to
    // look up again.
    void accountLine()
    {
        entry.PODetail.Append();
        type("glaccount", QStringLiteral("01-10-55000.00"));
        type("description", QStringLiteral("Safety signs and barricade tape"));
        type("origextendedvalue", 150);
        entry.PODetail.Post();
    }

    // The source of the guide's copy: a stock, a job and an account line (1188.00).
    QString sourceOrder()
    {
        // The lines must stay in this order, because tests find them by position: stock 216.00,
        // job 822.00, account 150.00.
        const QString number = newOrder();
        stockLine();
        jobLine();
        accountLine();
        return number;
    }

    // Reads the lines through a table of its own, so the result is what the file holds and not
    // what entry.PODetail has buffered. Equal range ends on the first index field pick one order,
    // and the index puts its lines in polineno order.
    std::vector<StoredLine> storedLines(const QString& order)
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
        const TableScope scope(lines);
        lines.SetRange({ order }, { order });
        std::vector<StoredLine> result;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const auto text
                = [&lines](const char* f) { return lines.FieldByName(QLatin1String(f)).AsString(); };
            const auto whole
                = [&lines](const char* f) { return int(lines.FieldByName(QLatin1String(f)).AsInteger()); };
            result.push_back({ text("job"), text("itemcode"), text("s1"), text("s2"), text("glaccount"), whole("i1"),
                whole("i2"), lines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat() });
        }
        return result;
    }

    // Reads the entry's header and not the file, so it also shows whether the data set was brought
    // up to date after a copy.
    double headerValue(const char* field)
    {
        return entry.POHeader.FieldByName(QLatin1String(field)).AsFloat();
    }

    POCopyOrder copier()
    {
        return POCopyOrder(*QZDM, entry.POHeader, entry.PODetail, entry.LineFlags, *entry.LineRules);
    }

    ScriptedDialogService script;
    OrderEntryCompany company;
    POEntryView view;
    // Declared last because its initializer needs view and a usable QZDM, and because members are
    // destroyed in reverse, so it goes first.
    POEntryData entry { QZDM->KQDATA, view };
};

// Three lines copied into an order of two give five; the header holds the
// value of all five and the source header's description. The user fields
// repeat the source's first ones; a line without a job keeps none though a
// replacement job is given.
TEST_F(POCopyOrderTest, CopiedLinesJoinTheOrdersOwnAndTheHeaderSumsThemAll)
{
    const QString source = sourceOrder();
    // Started after the source, so this is the order the entry stands on and the one the copier
    // writes to.
    const QString target = newOrder();
    stockLine();
    accountLine();
    // 216 for the stock line and 150 for the account line give 366, so the header must end at
    // 1554.
    const double ownValue = headerValue("poorigamount");

    CopyOrderRequest request;
    request.sourceOrder = source;
    request.job = FormatJob(QStringLiteral("24-1003"));
    std::vector<int> progress;
    request.progress = [&progress](int percent) { progress.push_back(percent); };
    ASSERT_TRUE(copier().CopyOrderLines(request));

    const std::vector<StoredLine> lines = storedLines(target);
    ASSERT_EQ(lines.size(), 5u);
    // One call per line copied, with the percentage cut to a whole number: 1 of 3 gives 33, 2 of 3
    // gives 66.
    EXPECT_EQ(progress, (std::vector<int> { 33, 66, 100 }));
    EXPECT_DOUBLE_EQ(headerValue("poorigamount"), ownValue + 1188.0);
    EXPECT_DOUBLE_EQ(headerValue("porevisedamt"), ownValue + 1188.0);
    EXPECT_EQ(
        entry.POHeader.FieldByName(QStringLiteral("podesc")).AsString(), QStringLiteral("Order ") + source);
    // Positions 0 and 1 are the target's own lines; the copies follow in source order as 2, 3 and
    // 4.
    const StoredLine& copiedJobLine = lines[3];
    EXPECT_EQ(copiedJobLine.job, FormatJob(QStringLiteral("24-1003")));
    EXPECT_DOUBLE_EQ(copiedJobLine.value, 822.0);
    EXPECT_EQ(copiedJobLine.s1, QStringLiteral("FIRST"));
    // The source had SECOND in s2 and 9 in i2; the copies hold the values of s1 and i1 instead.
    EXPECT_EQ(copiedJobLine.s2, QStringLiteral("FIRST"));
    EXPECT_EQ(copiedJobLine.i2, 3);
    EXPECT_EQ(lines[4].job.trimmed(), QString());
    EXPECT_EQ(lines[2].itemcode, QStringLiteral("ANCHOR-1/2"));
}

// Repricing looks each line's price up again; a line whose price is not found
// (rate 0) keeps the source's value.
TEST_F(POCopyOrderTest, RepricingKeepsTheSourceValueWhenNoPriceIsFound)
{
    const QString source = sourceOrder();
    const QString target = newOrder();
    CopyOrderRequest request;
    request.sourceOrder = source;
    request.reprice = true;
    ASSERT_TRUE(copier().CopyOrderLines(request));
    const std::vector<StoredLine> lines = storedLines(target);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].value, 216.0);
    // The account line has no rate, so the lookup yields nothing and the typed 150 has to survive.
    EXPECT_DOUBLE_EQ(lines[2].value, 150.0);
}

// The guide's copy into an order for job 24-1003 with repricing: the
// account line keeps the account it was bought on, not the vendor's
// default; the stock line the account of its item.
TEST_F(POCopyOrderTest, AnAccountLineKeepsItsAccountAndAJobLineTakesItsJobs)
{
    const QString source = sourceOrder();
    const std::vector<StoredLine> original = storedLines(source);
    const QString target = newOrder();
    CopyOrderRequest request;
    request.sourceOrder = source;
    request.job = FormatJob(QStringLiteral("24-1003"));
    request.reprice = true;
    ASSERT_TRUE(copier().CopyOrderLines(request));
    const std::vector<StoredLine> lines = storedLines(target);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].glaccount, original[2].glaccount);
    EXPECT_EQ(lines[2].glaccount, FormatGLAccount(QStringLiteral("01-10-55000.00")));
    EXPECT_EQ(lines[0].glaccount, original[0].glaccount);
}

// A failure on the way leaves the file as it was, and the window's data sets
// show the order as stored again.
TEST_F(POCopyOrderTest, AFailureRollsEverythingBack)
{
    const QString source = sourceOrder();
    const QString target = newOrder();
    stockLine();
    accountLine();
    const double ownValue = headerValue("poorigamount");
    CopyOrderRequest request;
    request.sourceOrder = source;
    // Armed only after both orders are stored, so that building them cannot trip it.
    FaultInjection::FailAtWrite(4);
    EXPECT_FALSE(copier().CopyOrderLines(request));
    // Cleared before the file is read again, and reached even if the expectation above fails,
    // since EXPECT does not leave the test.
    FaultInjection::Clear();
    // The line's own failure message comes first.
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.messages().value(1),
        QStringLiteral("An error has occurred during copying.  Your database has been rolled back."));
    EXPECT_EQ(storedLines(target).size(), 2u);
    EXPECT_EQ(entry.PODetail.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(entry.PODetail.RecordCount(), 2);
    EXPECT_EQ(entry.POHeader.State(), TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(headerValue("poorigamount"), ownValue);
    // LineFlags belongs to the entry and outlives the copier, so a flag left set would stay set
    // for lines typed later.
    EXPECT_FALSE(entry.LineFlags.CopyModeFlag);
}

TEST_F(POCopyOrderTest, OrdersThatMayNotReceiveLinesAreRefused)
{
    newOrder();
    struct Case {
        const char* field;
        QVariant value;
        const char* message;
    };
    // A global switch: the approval cases are refused only while it is on, and it is turned off
    // again below for the last check and for later tests.
    UseAdvancedApproval = true;
    const Case cases[] = {
        { "committed", true, "You can not copy a purchase order to a committed order." },
        { "voided", true, "You can not copy a purchase order to a voided order." },
        { "supplier", QString(), "You must identify the vendor before copying." },
        { "approvalstate", 1, "You cannot copy to this order due to the current approval status." },
        { "approvalstate", 3, "You cannot copy to this order due to the current approval status." },
    };
    // CheckCopyTarget is given only a header data set, so a memory table with these four fields is
    // enough.
    TClientDataSet header;
    for (const char* field : { "committed", "voided" })
        header.AddFieldDef(QLatin1String(field), TFieldType::ftBoolean);
    header.AddFieldDef(QStringLiteral("supplier"), TFieldType::ftString, 10);
    header.AddFieldDef(QStringLiteral("approvalstate"), TFieldType::ftInteger);
    header.CreateDataSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        header.EmptyDataSet();
        header.Append();
        header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        // Set after the supplier, so the blank supplier case overwrites ACME while the other cases
        // keep a vendor.
        header.FieldByName(QLatin1String(c.field)).SetValue(c.value);
        header.Post();
        try {
            CheckCopyTarget(header);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    UseAdvancedApproval = false;
    // Reuses the last case's record: ACME, neither flag set, approval state taken from 3 to 1. The
    // same state 1 was refused above with the switch on.
    header.Edit();
    header.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(1);
    header.Post();
    EXPECT_NO_THROW(CheckCopyTarget(header));
}

}
