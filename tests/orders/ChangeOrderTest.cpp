// Change orders without a display: numbering, the change rows a stored line
// keeps, the working fields a shown change order writes, totals, guards,
// reversal, scratch pad, Delete and the lock, on the sample company with
// committed orders written straight into its files.

#include "orders/POVarData.h"

#include <QDate>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/ScratchPad.h"
#include "platform/core/ScopedFlag.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using orders::ChangeOrderNumberText;

// Keeps only the last pair shown, since each call overwrites the one before. A test reads
// totals.first after a Post to see what the footer would display.
class FooterView final : public POVarView {
public:
    void ShowTotals(double amount, double tax) override { totals = { amount, tax }; }
    std::pair<double, double> totals;
};

QVariant storedField(const char* file, const QString& index, const QVariantList& key, const char* name)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(index);
    const TableScope scope(table);
    return table.FindKey(key) ? table.FieldByName(QLatin1String(name)).Value() : QVariant();
}

// Counts the stored rows equal to the key. The index may name fewer fields than identify a row:
// povardet by ponumber counts the rows of all change orders of an order, by ponumber;povarno those
// of one.
int rowCount(const char* file, const QString& index, const QVariantList& key)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(index);
    const TableScope scope(table);
    // The same key at both ends narrows the range to the rows that match it exactly.
    table.SetRange(key, key);
    return table.RecordCount();
}

// Writes a row directly, past the rules POVarData puts on its own tables, so a test can set up
// states the screen logic would refuse or compute differently.
void appendRecord(const char* file, const QVariantMap& values)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    table.Append();
    // QVariantMap runs in key order, so the fields are set alphabetically and not in the order the
    // caller wrote them. A field that depends on another being set first cannot rely on its place
    // in the list.
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

// The usual order in a test is committedOrder, then open, then showWithNewChangeOrder or
// OrderBoxExit, then goToLine before lineField. The files are filled before POVarData opens them.
// lineField looks at the current row in memory, while row looks at the stored povardet record, so
// the two together show whether a Post carried a change through.
class ChangeOrderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that closes and resets data itself leaves nothing to do here.
        if (data) {
            data->CloseDown();
            data.reset();
        }
        // Checked after CloseDown, so that a question raised while closing counts as well. This is
        // also how a test proves that no question came up: it scripts no answer and leaves the
        // rest to this check.
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A committed order "C1" of ACME with two original lines: 9001 of 10
    // units at 5.00 (conversion factor 1) and 9002 of 4 units worth 100.
    void committedOrder(const QString& number = QStringLiteral("C1"), const QVariantMap& extra = {})
    {
        // The default header agrees with the two lines below: 10 at 5.00 is 50 and 4 at 25.00 is
        // 100, which gives the revised amount of 150.
        QVariantMap header { { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), FormatVendor(QStringLiteral("ACME")) },
            { QStringLiteral("postatus"), 2 }, { QStringLiteral("committed"), true },
            { QStringLiteral("potype"), QStringLiteral("1") }, { QStringLiteral("porevisedamt"), 150.0 },
            { QStringLiteral("deliverydate"), QDate(2026, 3, 1) },
            { QStringLiteral("requisitionno"), QStringLiteral("R-7") } };
        // Inserting a map replaces the values of keys already there, so extra wins over the
        // defaults. Passing committed as false turns the standard order into an uncommitted one
        // without touching its lines.
        header.insert(extra);
        company.appendOrder(header);
        line(number, nextLine_++, 10, 5, 50);
        line(number, nextLine_++, 4, 25, 100);
    }
    // Original and revised quantity and value start out equal, as on a line no change order has
    // altered yet. The description carries the line number, which lets a test recognise a copied
    // line.
    void line(const QString& order, int lineNo, double quantity, double rate, double value)
    {
        appendRecord("podetail",
            { { QStringLiteral("ponumber"), order }, { QStringLiteral("polineno"), lineNo },
                { QStringLiteral("origqtyordered"), quantity }, { QStringLiteral("revqtyordered"), quantity },
                { QStringLiteral("unitrate"), rate }, { QStringLiteral("origextendedvalue"), value },
                { QStringLiteral("revextendedvalue"), value }, { QStringLiteral("conversionfactor"), 1.0 },
                { QStringLiteral("unitofmeasure"), QStringLiteral("EA") },
                { QStringLiteral("description"), QStringLiteral("Line %1").arg(lineNo) } });
    }
    void open()
    {
        data = std::make_unique<POVarData>(QZDM->KQDATA, view);
        data->Open();
        data->WindowActive = true;
    }
    // The order chosen and a first change order made through New.
    void showWithNewChangeOrder(const QString& order = QStringLiteral("C1"))
    {
        // OrderBoxExit asks this when the order has no change order yet, and Yes makes the first
        // one. It therefore suits only orders without rows in povar; otherwise the scripted answer
        // would have no question to meet.
        script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
        data->OrderBoxExit(order);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(data->HasChangeOrder());
    }
    // Line ids are unique over all orders, so the number alone finds the line. This moves the
    // cursor of data->podetail, and lineField then refers to that row.
    bool goToLine(int lineNo) { return data->podetail.Locate(QStringLiteral("polineno"), lineNo); }
    TField& lineField(const char* name) { return data->podetail.FieldByName(QLatin1String(name)); }
    QVariant row(const QString& order, const QString& changeOrder, int lineNo, const char* name)
    {
        return storedField(
            "povardet", QStringLiteral("ponumber;povarno;polineno"), { order, changeOrder, lineNo }, name);
    }

    // Members are destroyed in reverse order, so the order here matters: the installation refers
    // to script and must go before it, and data refers to view and works on the company's files,
    // so it must go before both.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    FooterView view;
    std::unique_ptr<POVarData> data;
    // Line ids are unique over all orders; the first order's lines are 9001 and 9002.
    int nextLine_ = 9001;
};

TEST(ChangeOrderArithmetic, StockingChangeValuesAndScratchRows)
{
    // Lowering 10 units (factor 1) by 4 in a unit of 12 recomputes the whole line.
    const orders::StockingChange lowered = orders::ChangeInStockingUnits(-4, 10, 12, 1);
    EXPECT_EQ(lowered.convfactor, 12.0);
    EXPECT_EQ(lowered.qtyordinsum, 62.0);
    // With no factor on either side 1 is used, so the change of 3 stays 3.
    const orders::StockingChange noFactors = orders::ChangeInStockingUnits(3, 0, 0, 0);
    EXPECT_EQ(noFactors.convfactor, 1.0);
    EXPECT_EQ(noFactors.qtyordinsum, 3.0);
    // A factor of 0 for the change falls back on the line's own factor, here 10.
    EXPECT_EQ(orders::ChangeInStockingUnits(2, 5, 0, 10).convfactor, 10.0);

    // The value follows the same pattern as the quantity: (10 + 2) * 6 - 10 * 5 = 22. In the next
    // call the quantity does not change but the rate goes from 0 to a third, and 3 units must come
    // out as exactly 1.
    EXPECT_EQ(orders::ChangeValue(10, 2, 6, 5), 22.0);
    EXPECT_EQ(orders::ChangeValue(3, 0, 1.0 / 3, 0), 1.0);
    // Quantities of zero are left out of the product instead of making it zero: 2 * 3 is 6, and a
    // row with only a rate of 5 counts as 5, together 11.
    EXPECT_EQ(ScratchRowAmount(2, 3, 0, 0, ScratchPadKind::OrderEntry)
            + ScratchRowAmount(5, 0, 0, 0, ScratchPadKind::OrderEntry),
        11.0);
    // The plain product would be 100000 * 100000 * 10, so the cap is what comes back.
    EXPECT_EQ(ScratchRowAmount(100000, 100000, 10, 0, ScratchPadKind::OrderEntry), kScratchAmountCap);

    // Numbers are right-aligned with leading blanks to five characters. povarno is stored in this
    // form, so a key built from a plain "1" would not be the same text.
    EXPECT_EQ(ChangeOrderNumberText(1), QStringLiteral("    1"));
    EXPECT_EQ(orders::ChangeOrderStatusName(3), QStringLiteral("Voided"));
    // A status without a name gives an empty string, not an error.
    EXPECT_EQ(orders::ChangeOrderStatusName(4), QString());
    EXPECT_EQ(orders::ReportingStatusName(2), QStringLiteral("Approved"));
}

// The search starts at lastvarno itself and moves up past numbers that have a povar row. With 3 as
// the last number and 3 and 4 on file the result is 5; with only 1 and 2 on file, 3 is free and is
// used again.
TEST_F(ChangeOrderTest, NumbersCountUpFromTheLastNumberAndSkipThoseOnFile)
{
    struct Case {
        int lastvarno;
        QList<int> onFile;
        QString expected;
    };
    const Case cases[] = { { 0, {}, QStringLiteral("    1") }, { 3, { 3, 4 }, QStringLiteral("    5") },
        // Change order 3 was deleted: its number is given again.
        { 3, { 1, 2 }, QStringLiteral("    3") } };
    int n = 0;
    for (const Case& c : cases) {
        const QString order = QStringLiteral("N%1").arg(++n);
        committedOrder(order, { { QStringLiteral("lastvarno"), c.lastvarno } });
        // These rows are committed, so NewChangeOrder does not ask about uncommitted change orders
        // and no answer needs scripting for it.
        for (int number : c.onFile)
            appendRecord("povar",
                { { QStringLiteral("ponumber"), order },
                    { QStringLiteral("povarno"), ChangeOrderNumberText(number) },
                    { QStringLiteral("postatus"), 2 }, { QStringLiteral("committed"), true } });
    }
    open();
    // Restarted so that the second loop builds the same names, N1 to N3, in the same order as the
    // cases.
    n = 0;
    for (const Case& c : cases) {
        const QString order = QStringLiteral("N%1").arg(++n);
        SCOPED_TRACE(order.toStdString());
        // Only an order without change orders raises this question. No keeps OrderBoxExit from
        // making one, so that the call to NewChangeOrder below draws the first number.
        if (c.onFile.isEmpty())
            script.answer(DialogButton::No, QStringLiteral("There are no Change Orders"));
        data->OrderBoxExit(order);
        ASSERT_TRUE(data->NewChangeOrder(order));
        EXPECT_EQ(data->ChangeOrderNumber(), c.expected);
        // The number given is written back to the order as its new lastvarno, even when it equals
        // the old one, as in the third case.
        EXPECT_EQ(storedField("poheader", QStringLiteral("ponumber"), { order }, "lastvarno").toInt(),
            c.expected.trimmed().toInt());
        // The header takes the order's fields.
        EXPECT_EQ(data->POVar.FieldByName(QStringLiteral("requistionno")).AsString().trimmed(),
            QStringLiteral("R-7"));
        EXPECT_EQ(data->POVar.FieldByName(QStringLiteral("postatus")).AsInteger(), 1);
        EXPECT_EQ(data->POVar.FieldByName(QStringLiteral("operator")).AsString().trimmed(), UserID);
    }
}

// C1 has a pending change order numbered 201, above the limit, so New goes ahead without a
// question; none is scripted, and TearDown would report one. C2 has a pending number 3 and does
// raise it.
TEST_F(ChangeOrderTest, OnlyPendingChangeOrdersUpTo200RaiseTheQuestion)
{
    committedOrder(QStringLiteral("C1"), { { QStringLiteral("lastvarno"), 201 } });
    committedOrder(QStringLiteral("C2"), { { QStringLiteral("lastvarno"), 3 } });
    appendRecord("povar",
        { { QStringLiteral("ponumber"), QStringLiteral("C1") },
            { QStringLiteral("povarno"), ChangeOrderNumberText(201) }, { QStringLiteral("postatus"), 1 } });
    appendRecord("povar",
        { { QStringLiteral("ponumber"), QStringLiteral("C2") },
            { QStringLiteral("povarno"), ChangeOrderNumberText(3) }, { QStringLiteral("postatus"), 1 } });
    open();
    data->OrderBoxExit(QStringLiteral("C1"));
    ASSERT_TRUE(data->NewChangeOrder(QStringLiteral("C1")));
    EXPECT_EQ(data->ChangeOrderNumber(), ChangeOrderNumberText(202));
    // Change order 3 is still pending: No makes nothing and draws no number.
    data->OrderBoxExit(QStringLiteral("C2"));
    script.answer(
        DialogButton::No, QStringLiteral("One or more uncommitted change order(s) exist for this order."));
    EXPECT_FALSE(data->NewChangeOrder(QStringLiteral("C2")));
    // Both the counter and the count of povar rows are checked, because a refusal must leave no
    // trace in either file.
    EXPECT_EQ(
        storedField("poheader", QStringLiteral("ponumber"), { QStringLiteral("C2") }, "lastvarno").toInt(),
        3);
    EXPECT_EQ(rowCount("povar", QStringLiteral("ponumber"), { QStringLiteral("C2") }), 1);
}

TEST_F(ChangeOrderTest, TwoWorkstationsPressingNewGetTwoNumbers)
{
    committedOrder(QStringLiteral("C1"), { { QStringLiteral("lastvarno"), 3 } });
    // No committed or status value is set on these rows, so they count as uncommitted and each
    // workstation is asked once when it presses New.
    for (int number : { 3, 4 })
        appendRecord("povar",
            { { QStringLiteral("ponumber"), QStringLiteral("C1") },
                { QStringLiteral("povarno"), ChangeOrderNumberText(number) } });
    open();
    data->OrderBoxExit(QStringLiteral("C1"));
    // The second workstation shows the order before the first presses New.
    TtbDatabase second;
    // A separate database object on the same folder stands for the other workstation: the two
    // share the files but no tables or buffers.
    second.SetDirectory(company.dataFolder);
    second.Open();
    POVarView otherView;
    POVarData other(second, otherView);
    other.Open();
    // At this moment 5 is still the next free number for both. New must therefore look at the
    // files again when it is pressed, or both workstations would end up with 5.
    other.OrderBoxExit(QStringLiteral("C1"));
    script.answer(DialogButton::Yes, QStringLiteral("uncommitted change order"));
    ASSERT_TRUE(data->NewChangeOrder(QStringLiteral("C1")));
    script.answer(DialogButton::Yes, QStringLiteral("uncommitted change order"));
    ASSERT_TRUE(other.NewChangeOrder(QStringLiteral("C1")));
    EXPECT_EQ(data->ChangeOrderNumber(), ChangeOrderNumberText(5));
    EXPECT_EQ(other.ChangeOrderNumber(), ChangeOrderNumberText(6));
    EXPECT_EQ(
        storedField("poheader", QStringLiteral("ponumber"), { QStringLiteral("C1") }, "lastvarno").toInt(),
        6);
    // TearDown closes only data, so this second object is closed here, while its view and database
    // still exist.
    other.CloseDown();
}

TEST_F(ChangeOrderTest, AFailedHeaderDrawsNoNumber)
{
    committedOrder();
    open();
    // Answering No leaves the order shown without a change order, so that the fault is set just
    // before NewChangeOrder and hits its writes, not those of OrderBoxExit.
    script.answer(DialogButton::No, QStringLiteral("There are no Change Orders"));
    data->OrderBoxExit(QStringLiteral("C1"));
    FaultInjection::FailAtWrite(2);
    EXPECT_ANY_THROW(data->NewChangeOrder(QStringLiteral("C1")));
    FaultInjection::Clear();
    EXPECT_FALSE(data->HasChangeOrder());
    // The counter and the header belong to one step: when the header fails, lastvarno goes back to
    // 0 too. The retry below gets number 1, which shows that the failed attempt left no row
    // holding it.
    EXPECT_EQ(
        storedField("poheader", QStringLiteral("ponumber"), { QStringLiteral("C1") }, "lastvarno").toInt(),
        0);
    ASSERT_TRUE(data->NewChangeOrder(QStringLiteral("C1")));
    EXPECT_EQ(data->ChangeOrderNumber(), ChangeOrderNumberText(1));
}

TEST_F(ChangeOrderTest, OrdersThatCannotBeChangedAreRefused)
{
    committedOrder(QStringLiteral("B1"), { { QStringLiteral("potype"), QStringLiteral("2") } });
    committedOrder(
        QStringLiteral("U1"), { { QStringLiteral("committed"), false }, { QStringLiteral("postatus"), 1 } });
    // V1 stays committed with status 2, so being voided is the only thing that can refuse it. In
    // the same way B1 differs from a good order only in its type.
    committedOrder(QStringLiteral("V1"), { { QStringLiteral("voided"), true } });
    open();
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("B1"), QStringLiteral("This order is a blanket order and cannot be changed.") },
        { QStringLiteral("U1"),
            QStringLiteral("This order is not committed and therefore cannot be changed.") },
        { QStringLiteral("V1"), QStringLiteral("This order is voided and therefore cannot be changed.") },
        { QStringLiteral("X9"), QStringLiteral("Order X9 does not exist.") },
        { QStringLiteral("  "), QStringLiteral("Order number cannot be blank.") },
    };
    // The refusal comes as an exception whose text is compared in full, not as a dialog.
    // ADD_FAILURE does not leave the loop, so the remaining orders are still tried.
    for (const auto& [order, message] : cases) {
        try {
            data->OrderBoxExit(order);
            ADD_FAILURE() << order.toStdString() << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST_F(ChangeOrderTest, AStoredLineKeepsItsRowAndTheTotals)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    const QString co = data->ChangeOrderNumber();
    // 10 units at 5.00 become 12 at 6.00: the whole line at the new rate less the old line.
    ASSERT_TRUE(goToLine(9001));
    data->podetail.Edit();
    lineField("qtythistran").SetAsFloat(2);
    lineField("thistranunitrate").SetAsFloat(6);
    // The value is worked out as soon as the fields are set, before any Post: 12 * 6 - 10 * 5 =
    // 22.
    EXPECT_EQ(lineField("valuethistran").AsFloat(), 22.0);
    data->podetail.Post();
    EXPECT_EQ(lineField("RevQty").AsFloat(), 12.0);
    EXPECT_EQ(row("C1", co, 9001, "extendedvalue").toDouble(), 22.0);
    // The conversion factor is 1 on both sides, so the stocking quantity is simply (10 + 2) * 1 -
    // 10 * 1 = 2.
    EXPECT_EQ(row("C1", co, 9001, "qtyordinsum").toDouble(), 2.0);
    EXPECT_FALSE(row("C1", co, 9001, "newpoline").toBool());
    EXPECT_EQ(
        storedField("povar", QStringLiteral("ponumber;povarno"), { QStringLiteral("C1"), co }, "povaramount")
            .toDouble(),
        22.0);
    EXPECT_EQ(view.totals.first, 22.0);

    // A failure while the row is written leaves line, row and totals as they were.
    ASSERT_TRUE(goToLine(9002));
    data->podetail.Edit();
    lineField("qtythistran").SetAsFloat(1);
    // Set only after the edit has begun, so that the fault falls into the writes made by Post.
    FaultInjection::FailAtWrite(2);
    EXPECT_ANY_THROW(data->podetail.Post());
    FaultInjection::Clear();
    // Read from the file, since the row in memory was being edited. The povardet check after it
    // uses isValid, because a missing row and a quantity of 0 would look alike as numbers.
    EXPECT_EQ(storedField("podetail", QStringLiteral("ponumber;polineno"), { QStringLiteral("C1"), 9002 },
                  "qtythistran")
                  .toDouble(),
        0.0);
    EXPECT_FALSE(row("C1", co, 9002, "qtyordered").isValid());
    EXPECT_EQ(
        storedField("povar", QStringLiteral("ponumber;povarno"), { QStringLiteral("C1"), co }, "povaramount")
            .toDouble(),
        22.0);
}

TEST_F(ChangeOrderTest, TaxFollowsTheHostGroupOnlyWithTheTaxInterface)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    const QString co = data->ChangeOrderNumber();
    // Stores a tax group and a value on a line, for change orders where the rules for original
    // lines would refuse the group.
    const auto store = [this](int lineNo, const QString& group, double value) {
        ASSERT_TRUE(goToLine(lineNo));
        data->podetail.Edit();
        {
            // The group is written as stored; the field rules are not the point here.
            const ScopedFlag off(data->Marks.ChangeSyncOff);
            lineField("taxgroup").SetAsString(group);
            lineField("valuethistran").SetAsFloat(value);
        }
        data->podetail.Post();
    };
    // The tax setting outlives this test, so its value is kept and put back before the last
    // checks.
    const bool taxWas = TaxInUse();
    SetTaxInUse(true);
    store(9001, QStringLiteral("ORT"), 100);
    store(9002, QStringLiteral("ZZZ"), 50);
    EXPECT_GT(row("C1", co, 9001, "taxamount").toDouble(), 0.0);
    EXPECT_EQ(row("C1", co, 9002, "taxamount").toDouble(), 0.0);
    // Without the tax interface the row keeps its tax.
    const double kept = row("C1", co, 9001, "taxamount").toDouble();
    SetTaxInUse(false);
    // Under the tax interface ZZZ gave no tax, so a recalculation would show up as 0. The tax must
    // stay while extendedvalue still moves from 100 to 200: only the tax is left alone, not the
    // whole row.
    store(9001, QStringLiteral("ZZZ"), 200);
    SetTaxInUse(taxWas);
    EXPECT_EQ(row("C1", co, 9001, "taxamount").toDouble(), kept);
    EXPECT_EQ(row("C1", co, 9001, "extendedvalue").toDouble(), 200.0);
}

// Showing a change order copies its povardet rows into the working fields of the lines. A line
// without a row must be cleared as well, or it would show quantities that belong to another change
// order.
TEST_F(ChangeOrderTest, ShowingAChangeOrderResetsTheLinesWithoutARow)
{
    committedOrder();
    appendRecord("povar",
        { { QStringLiteral("ponumber"), QStringLiteral("C1") },
            { QStringLiteral("povarno"), ChangeOrderNumberText(1) }, { QStringLiteral("postatus"), 1 } });
    appendRecord("povardet",
        { { QStringLiteral("ponumber"), QStringLiteral("C1") },
            { QStringLiteral("povarno"), ChangeOrderNumberText(1) }, { QStringLiteral("polineno"), 9001 },
            { QStringLiteral("qtyordered"), 3.0 }, { QStringLiteral("extendedvalue"), 15.0 },
            { QStringLiteral("unitrate"), 5.0 }, { QStringLiteral("unitofmeasure"), QStringLiteral("BOX") },
            { QStringLiteral("convfactor"), 12.0 } });
    // Line 9002 carries working fields another change order left behind.
    {
        // Written through a table of its own before open, so that POVarData finds the leftovers
        // already in the file.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        const TableScope scope(lines);
        ASSERT_TRUE(lines.Locate(QStringLiteral("polineno"), 9002));
        lines.Edit();
        lines.FieldByName(QStringLiteral("qtythistran")).SetAsFloat(7);
        lines.FieldByName(QStringLiteral("valuethistran")).SetAsFloat(70);
        lines.FieldByName(QStringLiteral("uomthistran")).SetAsString(QStringLiteral("CS"));
        lines.Post();
    }
    open();
    data->OrderBoxExit(QStringLiteral("C1"));
    ASSERT_TRUE(goToLine(9001));
    EXPECT_EQ(lineField("qtythistran").AsFloat(), 3.0);
    EXPECT_EQ(lineField("valuethistran").AsFloat(), 15.0);
    EXPECT_EQ(lineField("uomthistran").AsString().trimmed(), QStringLiteral("BOX"));
    EXPECT_EQ(lineField("convfactthistran").AsFloat(), 12.0);
    ASSERT_TRUE(goToLine(9002));
    EXPECT_EQ(lineField("qtythistran").AsFloat(), 0.0);
    EXPECT_EQ(lineField("valuethistran").AsFloat(), 0.0);
    // Unit and rate are not blanked but taken from the line itself, EA and 25.00, while quantity
    // and value go to 0.
    EXPECT_EQ(lineField("uomthistran").AsString().trimmed(), QStringLiteral("EA"));
    EXPECT_EQ(lineField("thistranunitrate").AsFloat(), 25.0);
    // Nothing was claimed by merely showing it.
    EXPECT_TRUE(data->LockedChangeOrders.isEmpty());
}

TEST_F(ChangeOrderTest, GuardsRefuseChangesTheChangeOrderMayNotMake)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    // Changes the stored header through a second table, then refreshes data->POVar so that the
    // guards see the new value and not the one loaded earlier.
    const auto setHeader = [this](const char* name, const QVariant& value) {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("povar"));
        const TableScope scope(header);
        ASSERT_TRUE(header.Locate(QStringLiteral("ponumber;povarno"),
            QVariantList { QStringLiteral("C1"), data->ChangeOrderNumber() }));
        header.Edit();
        header.FieldByName(QLatin1String(name)).SetValue(value);
        header.Post();
        data->POVar.Refresh();
    };
    // Kept so that the setting can be put back after the loop and does not carry over into other
    // tests.
    const bool advancedWas = UseAdvancedApproval;
    UseAdvancedApproval = true;
    struct Case {
        const char* field;
        QVariant value;
        QVariant reset;
        QString message;
    };
    const Case cases[] = {
        { "committed", true, false,
            QStringLiteral("The current change order is already committed.  You must press \"New\" to add a "
                           "new change order") },
        { "approvalstate", 1, 0,
            QStringLiteral("The current change order cannot be changed due to the approval status.") },
        { "approvalstate", 3, 0,
            QStringLiteral("The current change order cannot be changed due to the approval status.") },
        { "voided", true, false,
            QStringLiteral(
                "The current change order is voided.  You must press \"New\" to add a new change order") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        setHeader(c.field, c.value);
        ASSERT_TRUE(goToLine(9001));
        try {
            data->podetail.Edit();
            ADD_FAILURE() << "edit allowed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The header guard covers new lines as well as changes to existing ones.
        EXPECT_THROW(data->podetail.Append(), Exception);
        // Each value is reset before the next case, so that only one reason to refuse is in force
        // at a time and the message compared belongs to it.
        setHeader(c.field, c.reset);
    }
    UseAdvancedApproval = advancedWas;
    // Approval state 2 (denied) lets the lines change.
    setHeader("approvalstate", 2);
    ASSERT_TRUE(goToLine(9001));
    data->podetail.Edit();
    data->podetail.Cancel();

    // An original line keeps its codes and its unit.
    const std::pair<const char*, QString> originals[] = {
        { "job",
            QStringLiteral("You can not change the Job on an original line. You must reverse the original "
                           "and add another.") },
        { "costcode",
            QStringLiteral("You can not change the Cost Code on an original line. You must reverse the "
                           "original and add another.") },
        { "category",
            QStringLiteral("You can not change the Category on an original line. You must reverse the "
                           "original and add another.") },
        { "equipment",
            QStringLiteral("You can not change the Job on an original line. You must reverse the original "
                           "and add another.") },
        { "equipcostcode",
            QStringLiteral("You can not change the Cost Code on an original line. You must reverse the "
                           "original and add another.") },
        { "itemcode",
            QStringLiteral("You can not change the Item Code on an original line. You must reverse the "
                           "original and add another.") },
        { "taxgroup",
            QStringLiteral("You cannot alter the tax group on an original line. You must reverse the "
                           "original and add another.") },
    };
    ASSERT_TRUE(goToLine(9001));
    data->podetail.Edit();
    // A refused field leaves the line in edit state, so the loop goes on to the next field without
    // another Edit. Equipment shares the Job message and equipcostcode the Cost Code message.
    for (const auto& [field, message] : originals) {
        SCOPED_TRACE(field);
        try {
            lineField(field).SetAsString(QStringLiteral("X1"));
            ADD_FAILURE() << "taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    // These two fields refuse in another way: the text is shown as a message and the exception is
    // an EAbort, so the wording is looked up among the script's messages instead of in the
    // exception.
    EXPECT_THROW(lineField("location").SetAsString(QStringLiteral("MAIN")), EAbort);
    EXPECT_THROW(lineField("unitofmeasure").SetAsString(QStringLiteral("BOX")), EAbort);
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You can not change the Location on an original line. You "
                                                  "must reverse the original and add another.")));
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You cannot change the original unit of measure.")));
    data->podetail.Cancel();
}

TEST_F(ChangeOrderTest, ForcedNewLinesLeaveEarlierLinesAlone)
{
    committedOrder();
    company.setOrderControl({ { QStringLiteral("comodlines"), true } });
    open();
    showWithNewChangeOrder();
    ASSERT_TRUE(goToLine(9001));
    try {
        data->podetail.Edit();
        ADD_FAILURE() << "edit allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral(
                "You cannot change an existing line.\rYou must add additional lines to the order."));
    }
    // A line of this change order may be changed.
    data->podetail.Append();
    lineField("description").SetAsString(QStringLiteral("Added"));
    lineField("valuethistran").SetAsFloat(10);
    data->podetail.Post();
    // After Post the cursor is still on the added line, so this edits a line that the change order
    // itself created, which the setting permits.
    data->podetail.Edit();
    lineField("valuethistran").SetAsFloat(12);
    data->podetail.Post();
    // The line number was assigned while the line was added, so it is read back from the row.
    // Changing 10 to 12 replaces the amount in the existing row; it is not added to it.
    EXPECT_EQ(
        row("C1", data->ChangeOrderNumber(), lineField("polineno").AsInteger(), "extendedvalue").toDouble(),
        12.0);
}

TEST_F(ChangeOrderTest, AReversalLineTakesTheWholeLineBack)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    ASSERT_TRUE(goToLine(9002));
    ASSERT_TRUE(data->CanCreateReversalLine());
    // Leaves the new line in insert state, filled but not stored, so the caller decides between
    // Post and Cancel.
    data->CreateReversalLine();
    ASSERT_EQ(data->podetail.State(), TDataSetState::dsInsert);
    EXPECT_EQ(lineField("qtythistran").AsFloat(), -4.0);
    EXPECT_EQ(lineField("valuethistran").AsFloat(), -100.0);
    EXPECT_EQ(lineField("thistranunitrate").AsFloat(), 25.0);
    EXPECT_EQ(lineField("description").AsString(), QStringLiteral("Line 9002"));
    // The reversal is carried by the working fields alone; the added line has no ordered quantity
    // of its own.
    EXPECT_EQ(lineField("revqtyordered").AsFloat(), 0.0);
    data->podetail.Post();
    const int added = lineField("polineno").AsInteger();
    EXPECT_TRUE(row("C1", data->ChangeOrderNumber(), added, "newpoline").toBool());
    EXPECT_EQ(lineField("povarid").AsInteger(), 1);
    // A line the change order added is not reversed again.
    EXPECT_FALSE(data->CanCreateReversalLine());
}

TEST_F(ChangeOrderTest, TheScratchPadTotalBecomesTheChangeValue)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    data->podetail.Append();
    lineField("description").SetAsString(QStringLiteral("Extra blocking"));
    // Opening the scratch pad posts the line being inserted, as the browse state below shows, so
    // the line is stored before any scratch rows are added for it.
    ASSERT_TRUE(data->OpenScratchPad());
    ASSERT_EQ(data->podetail.State(), TDataSetState::dsBrowse);
    const auto scratch = [this](double rate, double q1) {
        data->podetscr.Append();
        data->podetscr.FieldByName(QStringLiteral("rate")).SetAsFloat(rate);
        data->podetscr.FieldByName(QStringLiteral("q1")).SetAsFloat(q1);
        data->podetscr.Post();
    };
    // 2 * 3 gives 6, and the row without a quantity counts its rate of 5, so the pad comes to 11.
    scratch(2, 3);
    scratch(5, 0);
    EXPECT_EQ(data->podetscr.FieldByName(QStringLiteral("action")).AsInteger(), 1);
    // Closing puts the total into the working field of the line only. The line still has to be
    // posted before the header amount follows.
    data->CloseScratchPad();
    EXPECT_EQ(lineField("valuethistran").AsFloat(), 11.0);
    data->podetail.Post();
    EXPECT_EQ(data->POVar.FieldByName(QStringLiteral("povaramount")).AsFloat(), 11.0);

    // An empty line has no scratch pad.
    data->podetail.Append();
    // Refused with false and not with an exception; the line stays in insert state, so it is
    // cancelled afterwards.
    EXPECT_FALSE(data->OpenScratchPad());
    data->podetail.Cancel();
}

TEST_F(ChangeOrderTest, DeleteRemovesExactlyTheAddedLinesAndAllRowsInOneStep)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    const QString co = data->ChangeOrderNumber();
    ASSERT_TRUE(goToLine(9001));
    data->podetail.Edit();
    lineField("qtythistran").SetAsFloat(1);
    data->podetail.Post();
    data->podetail.Append();
    lineField("description").SetAsString(QStringLiteral("Added line"));
    lineField("valuethistran").SetAsFloat(40);
    data->podetail.Post();
    const int added = lineField("polineno").AsInteger();
    // The scratch row is tied to the line by polineno alone, so Delete has to find it through the
    // added line.
    appendRecord("podetscr", { { QStringLiteral("polineno"), added }, { QStringLiteral("amount"), 40.0 } });
    // Two original lines and the added one.
    ASSERT_EQ(rowCount("podetail", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 3);

    // A failure half-way through changes nothing.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this change order?"));
    // The fault comes at write 4, after Delete has begun changing the files, so the counts below
    // hold only if the earlier writes are taken back.
    FaultInjection::FailAtWrite(4);
    EXPECT_THROW(data->DeleteChangeOrder(), EDatabaseError);
    FaultInjection::Clear();
    EXPECT_EQ(rowCount("podetail", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 3);
    EXPECT_EQ(rowCount("povardet", QStringLiteral("ponumber;povarno"), { QStringLiteral("C1"), co }), 2);
    EXPECT_EQ(rowCount("podetscr", QStringLiteral("polineno"), { added }), 1);
    EXPECT_EQ(rowCount("povar", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 1);

    // The question is put anew for each attempt, so it needs a second answer.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this change order?"));
    ASSERT_TRUE(data->DeleteChangeOrder());
    EXPECT_EQ(rowCount("podetail", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 2);
    EXPECT_EQ(rowCount("povardet", QStringLiteral("ponumber;povarno"), { QStringLiteral("C1"), co }), 0);
    EXPECT_EQ(rowCount("podetscr", QStringLiteral("polineno"), { added }), 0);
    EXPECT_EQ(rowCount("povar", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 0);
    // The changed original line stays as it was; with no change order left
    // to show, its working fields hold no change.
    EXPECT_EQ(storedField("podetail", QStringLiteral("ponumber;polineno"), { QStringLiteral("C1"), 9001 },
                  "revqtyordered")
                  .toDouble(),
        10.0);
    EXPECT_EQ(storedField("podetail", QStringLiteral("ponumber;polineno"), { QStringLiteral("C1"), 9001 },
                  "qtythistran")
                  .toDouble(),
        0.0);
    // With no change order left, Delete refuses by exception before it asks anything; no answer is
    // scripted here.
    EXPECT_THROW(data->DeleteChangeOrder(), Exception);
}

TEST_F(ChangeOrderTest, ASecondWorkstationIsRefusedTheChangeOrder)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    // Making the change order leaves it claimed by this session. The claim is given up first so
    // that the other workstation can take it.
    data->ReleaseAllLocks();
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 2 C1-1")), QStringLiteral("CLAIMED"));
    // The lock is tried when an edit starts, so moving to the line is still allowed while another
    // workstation holds the change order.
    ASSERT_TRUE(goToLine(9001));
    try {
        data->podetail.Edit();
        ADD_FAILURE() << "edit allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral(
                "The Current change order is already being processed on another workstation by CLERK.\n"
                "You cannot modify it at this time."));
    }
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 2 C1-1")), QStringLiteral("OK"));
    // Once the other side lets go, the same Edit succeeds without showing the order again.
    data->podetail.Edit();
    data->podetail.Cancel();
    // The claim made by Edit outlasts Cancel: it belongs to the change order and not to the single
    // edit, so the other workstation is still turned away.
    EXPECT_EQ(peer.ask(QStringLiteral("claim 2 C1-1")), QStringLiteral("HELD ") + SessionUserName);
}

TEST_F(ChangeOrderTest, ClosingWithABlankLineStoresNothing)
{
    committedOrder();
    open();
    showWithNewChangeOrder();
    // Counted before the grid is entered, so that the blank line cannot be part of the expected
    // number.
    const int lines = rowCount("podetail", QStringLiteral("ponumber"), { QStringLiteral("C1") });
    // Entering the grid starts a new line by itself, so a user who only passes through leaves an
    // untouched insert behind. CloseDown must drop it instead of posting it.
    data->LineGridEnter();
    ASSERT_EQ(data->podetail.State(), TDataSetState::dsInsert);
    data->CloseDown();
    // Reset here so that TearDown does not close the same object a second time.
    data.reset();
    EXPECT_EQ(rowCount("podetail", QStringLiteral("ponumber"), { QStringLiteral("C1") }), lines);
    EXPECT_EQ(rowCount("povardet", QStringLiteral("ponumber"), { QStringLiteral("C1") }), 0);
}

}
