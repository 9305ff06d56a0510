/*
 * Tests receiving against purchase orders on two levels. The tolerance cases feed plain
 * ToleranceEntry values to ReceiptToleranceVerdict and need no database. The fixture tests store
 * orders in a sample company, open a PORecData on them and drive it as a user would, by adding
 * orders, typing into PODetail and answering scripted dialogs. An entry has to reach three places
 * together: the order line's to-date fields, the receipt line in RecTrans and the totals in
 * RecHeader. Most checks therefore compare these after a step, or show that a failed step changed
 * none of the stored lines.
 */
#include "receiving/ReceiptLineRules.h"

#include <gtest/gtest.h>

#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/ReceiptTolerance.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

// --- the tolerance check --------------------------------------------------------------

ToleranceEntry purchaseLine(int kind)
{
    // 10 ordered at 5.00, 4 received earlier.
    ToleranceEntry e;
    e.kind = kind;
    e.orderType = 1;
    e.fr = 1;
    e.r = 5;
    e.Qo = 10;
    e.Qr = 4;
    e.f = 1;
    e.ro = 5;
    e.Vo = 50;
    e.Vr = 20;
    // The cases below show where these apply: the first to the value overrun of a quantity
    // receipt, index 2 to the rise in unit rate, and index 3 to the overrun of a subcontract.
    // Exceeding one raises the level from 1 to 2.
    e.limits[0] = 100;
    e.limits[2] = 0.25;
    e.limits[3] = 100;
    return e;
}

TEST(ReceiptTolerance, TheCasesOfTheOrderLine)
{
    const QString more = QStringLiteral("You are receiving more than is on order.");
    const QString over = QStringLiteral("You are exceeding the original value of this order line.");
    struct Case {
        const char* name;
        ToleranceEntry entry;
        bool flagged;
        int level;
        QString text;
    };
    std::vector<Case> cases;
    ToleranceEntry seven = purchaseLine(1);
    // 4 + 7 = 11 exceeds the 10 ordered, and 20 + 7 * 5 = 55 exceeds the 50 of the order, so both
    // sentences appear, joined by a carriage return. The overrun of 5 is under the limit of 100,
    // which keeps the level at 1.
    seven.q = 7;
    cases.push_back({ "7 of 10 with 4 earlier", seven, true, 1, more + QLatin1Char('\r') + over });
    ToleranceEntry limited = seven;
    limited.limits[0] = 4.99;
    cases.push_back(
        { "overrun 5.00 beyond a limit of 4.99", limited, true, 2, more + QLatin1Char('\r') + over });
    ToleranceEntry blanket = seven;
    // The same overrun as before; the order type alone turns the warning off.
    blanket.orderType = 2;
    cases.push_back({ "blanket order", blanket, false, 1, QString() });
    ToleranceEntry unitRateQuantity = seven;
    unitRateQuantity.orderType = 3;
    cases.push_back({ "unit rate quantity", unitRateQuantity, false, 1, QString() });
    ToleranceEntry unitRate = purchaseLine(3);
    unitRate.orderType = 3;
    // 5.50 is 0.50 above the ordered 5.00, past the tolerance of 0.25. The 5.20 tried next is 0.20
    // above: still reported, but at level 1 and with the shorter text.
    unitRate.r = 5.5;
    cases.push_back({ "unit rate 0.50 up, tolerance 0.25", unitRate, true, 2,
        QStringLiteral("The unit rate is greater than the original unit rate plus tolerance.") });
    unitRate.r = 5.2;
    cases.push_back({ "unit rate 0.20 up, tolerance 0.25", unitRate, true, 1,
        QStringLiteral("The unit rate is greater than the original unit rate.") });
    ToleranceEntry credit = purchaseLine(4);
    credit.v = -500;
    cases.push_back({ "negative value", credit, false, 1, QString() });
    // 0.005 over: within the 0.009 of kinds 1 to 3, not of kind 4.
    ToleranceEntry byQuantity = purchaseLine(1);
    byQuantity.q = 6;
    // 6 * 5.000833333 is 30.005, and with the 20 received earlier that makes 50.005 against 50.
    // The quantity is exactly 4 + 6 = 10, so the value alone is being tested.
    byQuantity.r = 5.000833333;
    cases.push_back({ "0.005 over by quantity", byQuantity, false, 1, QString() });
    ToleranceEntry byValue = purchaseLine(4);
    byValue.v = 30.005;
    cases.push_back({ "0.005 over by value", byValue, true, 1, over });
    ToleranceEntry subcontract = purchaseLine(4);
    subcontract.orderType = 4;
    // 20 + 40 = 60 is 10 over the order, beyond the limit of 5 set next, hence level 2.
    subcontract.v = 40;
    subcontract.limits[3] = 5;
    cases.push_back({ "subcontract value 10 over, limit 5", subcontract, true, 2, over });
    ToleranceEntry completed = purchaseLine(4);
    // 20 + 10 = 30 stays well under 50, so the earlier completion is the sole cause of the
    // warning.
    completed.v = 10;
    completed.completedEarlier = true;
    cases.push_back({ "completed earlier", completed, true, 1,
        QStringLiteral(
            "This order line was previously marked as complete.\rIf you continue you will change this "
            "flag.") });
    ToleranceEntry unknownUnit = purchaseLine(2);
    // 4 + 6 reaches the 10 ordered exactly, and meeting the order is not exceeding it.
    unknownUnit.q = 6;
    unknownUnit.fr = 1;
    cases.push_back({ "unit factor 1 within the order", unknownUnit, false, 1, QString() });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToleranceVerdict verdict = ReceiptToleranceVerdict(c.entry);
        EXPECT_EQ(verdict.flagged, c.flagged);
        // Level and text are compared for flagged cases only; in the others the 1 and the empty
        // string are fillers.
        if (c.flagged) {
            EXPECT_EQ(verdict.level, c.level);
            EXPECT_EQ(verdict.text, c.text);
        }
    }
}

// --- the receipt's lines on the sample company ------------------------------------------

class LinesRecordingView final : public PORecView {
public:
    // Takes the place of the receipt window as the view handed to PORecData, so a request to
    // distribute tax is counted and nothing is displayed.
    void DistributeLineTax() override { ++distributions; }
    int distributions = 0;
};

class ReceiptLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tax setting outlives the fixture, so the old value is kept for TearDown to put back.
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        // Status 2 and committed are what let T1 be received. OTHER differs in its supplier and
        // PEND in its status and commitment, and AddTypedOrder refuses both.
        appendRow("poheader",
            { { "ponumber", "T1" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
                { "potype", "1" }, { "supname", "Acme Lumber & Supply" }, { "supadd3", "Springfield" } });
        // Line 501: 10 at 5.00, 4 received by an earlier receipt; line 502:
        // 12 at 10.00 taxed at ORT.
        appendRow("podetail",
            { { "ponumber", "T1" }, { "polineno", 501 }, { "poline", 1 }, { "revqtyordered", 10.0 },
                { "unitrate", 5.0 }, { "revextendedvalue", 50.0 }, { "unitsinsum", 10.0 },
                { "conversionfactor", 1.0 }, { "unitofmeasure", "EA" }, { "qtyrecd", 4.0 },
                { "valuereceived", 20.0 }, { "unitsrecinsum", 4.0 }, { "glaccount", "5000" } });
        appendRow("podetail",
            { { "ponumber", "T1" }, { "polineno", 502 }, { "poline", 2 }, { "revqtyordered", 12.0 },
                { "unitrate", 10.0 }, { "revextendedvalue", 120.0 }, { "unitsinsum", 12.0 },
                { "conversionfactor", 1.0 }, { "unitofmeasure", "EA" }, { "taxgroup", "ORT" },
                { "glaccount", "5000" } });
        appendRow("poheader",
            { { "ponumber", "OTHER" }, { "supplier", "200" }, { "postatus", 2 }, { "committed", true } });
        appendRow("poheader",
            { { "ponumber", "PEND" }, { "supplier", "ACME" }, { "postatus", 1 }, { "committed", false } });
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        data->ReceiptWindowActivated = true;
        // The vendor has to be on the receipt before an order is added, because an order of
        // another vendor is turned down.
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        // A missing tax group gives 0, which the first test rejects up front; its tax comparisons
        // would otherwise compare zero with zero.
        rate = HostTaxGroupRate(QStringLiteral("ORT")).value_or(0);
    }
    void TearDown() override
    {
        // The datasets are closed and the module destroyed while the view, company and dialog
        // script it works with still exist.
        data->CloseDown();
        data.reset();
        SetTaxInUse(taxInUse_);
        // Fails the test if the dialog script recorded a problem while the test ran.
        EXPECT_EQ(script.failures(), QStringList());
    }
    // An ASSERT in a helper leaves only the helper; the calling test goes on, though it is marked
    // as failed.
    void line(int lineNo) { ASSERT_TRUE(data->PODetail.Locate(QStringLiteral("polineno"), lineNo)); }
    void type(int lineNo, const char* name, const QVariant& value)
    {
        line(lineNo);
        data->PODetail.Edit();
        fieldOf(data->PODetail, name).SetValue(value);
        // Setting the field may already have ended the edit, so the row is posted only if it is
        // still being edited.
        if (data->PODetail.State() == TDataSetState::dsEdit)
            data->PODetail.Post();
    }
    // The to-date fields of every order line equal the earlier receipts plus
    // this receipt's stored line.
    void expectToDateInvariant(const std::map<int, ReceiptShare>& earlier)
    {
        // Read again from the table, so that the comparison uses stored receipt lines and not a
        // stale buffer.
        data->RecTrans.Refresh();
        for (const auto& [lineNo, before] : earlier) {
            SCOPED_TRACE(lineNo);
            line(lineNo);
            // Stays at zero when the receipt has no line for this order line; the to-date fields
            // must then equal the earlier receipts alone.
            ReceiptShare stored;
            if (data->RecTrans.Locate(QStringLiteral("polineno"), lineNo))
                stored = { number(data->RecTrans, "valuereceived"), number(data->RecTrans, "recqtyinsum"),
                    number(data->RecTrans, "taxamount"), number(data->RecTrans, "retentionamt") };
            EXPECT_NEAR(number(data->PODetail, "valuereceived"), before.value + stored.value, 1e-6);
            EXPECT_NEAR(number(data->PODetail, "unitsrecinsum"), before.units + stored.units, 1e-9);
            EXPECT_NEAR(number(data->PODetail, "qtyrecd"), before.units + stored.units, 1e-9);
            EXPECT_NEAR(number(data->PODetail, "txrecamt"), before.tax + stored.tax, 1e-6);
            EXPECT_NEAR(number(data->PODetail, "retheld"), before.retention + stored.retention, 1e-6);
        }
    }
    int orderStatus(const char* order)
    {
        // The status is changed by the code under test, so the row is fetched again before it is
        // read.
        data->POH.Refresh();
        EXPECT_TRUE(data->POH.FindKey({ QString::fromLatin1(order) }));
        return fieldOf(data->POH, "postatus").AsInteger();
    }

    // Members are built in this order: the dialog script is installed before the company is
    // created, and the view exists before PORecData receives it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    LinesRecordingView view;
    std::unique_ptr<PORecData> data;
    double rate = 0;
    const std::map<int, ReceiptShare> earlier { { 501, { 20, 4, 0, 0 } }, { 502, {} } };

private:
    bool taxInUse_ = false;
};

TEST_F(ReceiptLinesTest, TypedEntriesReceiveAllAndRemovalKeepTheToDateFields)
{
    ASSERT_GT(rate, 0);
    EXPECT_TRUE(data->Documents().AddTypedOrder(QStringLiteral("T1")));
    // Adding the order moves it from status 2 to 3, and removing it at the end has to bring the 2
    // back.
    EXPECT_EQ(orderStatus("T1"), 3);
    EXPECT_EQ(fieldOf(data->RecHeader, "vendorcity").AsString(), QStringLiteral("Springfield"));
    ASSERT_FALSE(data->ReceiptNumber().trimmed().isEmpty());

    // 6 of 12 with "Backorder?" answered Yes: the line stays open and its
    // tax is in the to-date tax at once.
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    type(502, "qtythistran", 6.0);
    line(502);
    EXPECT_EQ(number(data->PODetail, "valuethistran"), 60.0);
    EXPECT_NEAR(number(data->PODetail, "txrecamttt"), RoundCurrency(60 * rate / 100), 1e-9);
    EXPECT_NEAR(number(data->PODetail, "txrecamt"), number(data->PODetail, "txrecamttt"), 1e-9);
    EXPECT_FALSE(fieldOf(data->PODetail, "completed").AsBoolean());
    expectToDateInvariant(earlier);

    // Changing the entry moves the to-date fields by the change only.
    data->BackorderChoice = 1;
    type(502, "qtythistran", 8.0);
    type(502, "thistranunitrate", 9.5);
    // The typed value replaces the 8 * 9.50 = 76.00 worked out before. The to-date value has to
    // end at 77.77, not at a sum of the successive entries.
    type(502, "valuethistran", 77.77);
    line(502);
    EXPECT_NEAR(number(data->PODetail, "valuereceived"), 77.77, 1e-9);
    expectToDateInvariant(earlier);

    // Receive-all: the rest of each line, this receipt's share old + rest.
    data->Documents().ReceiveAll();
    line(501);
    EXPECT_EQ(number(data->PODetail, "qtythistran"), 6.0);
    EXPECT_EQ(number(data->PODetail, "valuethistran"), 30.0);
    EXPECT_TRUE(fieldOf(data->PODetail, "completed").AsBoolean());
    line(502);
    EXPECT_EQ(number(data->PODetail, "qtythistran"), 12.0);
    EXPECT_NEAR(number(data->PODetail, "valuereceived"), 120.0, 1e-9);
    expectToDateInvariant(earlier);
    EXPECT_NEAR(number(data->RecHeader, "recvalue"), 150.0, 1e-9);

    // Unreceive: the line gives back this receipt's share, its receipt line goes.
    data->PODetail.Locate(QStringLiteral("polineno"), 502);
    data->Documents().ReceiveOrUnreceiveLine();
    line(502);
    EXPECT_EQ(number(data->PODetail, "qtyrecd"), 0.0);
    EXPECT_FALSE(fieldOf(data->PODetail, "completed").AsBoolean());
    EXPECT_FALSE(data->RecTrans.Locate(QStringLiteral("polineno"), 502));
    expectToDateInvariant(earlier);
    // Receive one line again, then uncomplete it.
    data->Documents().ReceiveOrUnreceiveLine();
    expectToDateInvariant(earlier);
    ASSERT_TRUE(data->UncompleteLine());
    // UncompleteLine changes the current row, and the Post here stores it.
    data->PODetail.Post();
    expectToDateInvariant(earlier);

    // Removing the order restores its lines exactly; no other receipt holds it.
    script.answer(DialogButton::Yes, QStringLiteral("Do you really want to delete order number T1"));
    data->Documents().RemoveDocument();
    EXPECT_TRUE(data->RecDetail.IsEmpty());
    EXPECT_EQ(orderStatus("T1"), 2);
    // The final values are read through a separate table, so they show what was stored and not
    // what the module's buffer holds.
    data->PODetail.Close();
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("polineno"), 501));
    EXPECT_NEAR(number(lines, "qtyrecd"), 4.0, 1e-9);
    EXPECT_NEAR(number(lines, "valuereceived"), 20.0, 1e-9);
    EXPECT_FALSE(fieldOf(lines, "completed").AsBoolean());
    ASSERT_TRUE(lines.Locate(QStringLiteral("polineno"), 502));
    for (const char* name :
        { "qtyrecd", "valuereceived", "unitsrecinsum", "txrecamt", "retheld", "qtythistran" })
        EXPECT_NEAR(number(lines, name), 0.0, 1e-9) << name;
}

TEST_F(ReceiptLinesTest, AnOverReceiptLeavesNothingOutstandingAndPercentCompleteSetsTheValue)
{
    ASSERT_TRUE(data->Documents().AddTypedOrder(QStringLiteral("T1")));
    data->BackorderChoice = 2;
    // 13 against 12 ordered: the outstanding quantity must stop at 0 and not become -1.
    type(502, "qtythistran", 13.0);
    ASSERT_TRUE(data->RecTrans.Locate(QStringLiteral("polineno"), 502));
    EXPECT_TRUE(fieldOf(data->RecTrans, "complete").AsBoolean());
    EXPECT_EQ(number(data->RecTrans, "notrecqty"), 0.0);

    // "Backorder?" answered No completes a line received in part.
    data->BackorderChoice = 0;
    script.answer(DialogButton::No, QStringLiteral("Backorder?"));
    type(501, "qtythistran", 2.0);
    line(501);
    EXPECT_TRUE(fieldOf(data->PODetail, "completedthistran").AsBoolean());
    ASSERT_TRUE(data->RecTrans.Locate(QStringLiteral("polineno"), 501));
    // 10 ordered less 4 earlier and 2 now leaves 4, which stays recorded although the line was
    // marked complete.
    EXPECT_EQ(number(data->RecTrans, "notrecqty"), 4.0);

    // 60 % of 50.00 with 20.00 received earlier: 10.00 on this receipt.
    data->BackorderChoice = 1;
    line(501);
    data->Lines().SetPercentComplete(60);
    line(501);
    EXPECT_NEAR(number(data->PODetail, "valuethistran"), 10.0, 1e-9);
    EXPECT_NEAR(number(data->PODetail, "valuereceived"), 30.0, 1e-9);
    expectToDateInvariant(earlier);
}

TEST_F(ReceiptLinesTest, AFailureAtAnyWriteOfAnEntryLeavesTheLinesAsTheyWere)
{
    ASSERT_TRUE(data->Documents().AddTypedOrder(QStringLiteral("T1")));
    data->BackorderChoice = 1;
    // Gives the line a stored entry to return to, so a rollback that wiped the line would show up
    // as well.
    type(502, "qtythistran", 3.0);
    const auto snapshot = [&] {
        // Both tables are refreshed so that the snapshot shows stored values, not edits left in a
        // buffer.
        data->PODetail.Refresh();
        data->RecTrans.Refresh();
        line(502);
        QStringList values;
        for (const char* name : { "qtythistran", "valuethistran", "qtyrecd", "valuereceived", "txrecamt" })
            values << QString::number(number(data->PODetail, name));
        if (data->RecTrans.Locate(QStringLiteral("polineno"), 502))
            values << QString::number(number(data->RecTrans, "qtyreceived"))
                   << QString::number(number(data->RecTrans, "valuereceived"));
        return values;
    };
    const QStringList before = snapshot();
    // Five values of the order line plus two of the receipt line; fewer would mean that the
    // receipt line was not found.
    ASSERT_EQ(before.size(), 7);
    const QString rolledBack
        = QStringLiteral("An error occurred during receipting. Your database has been rolled back.");
    struct Write {
        const char* name;
        // Points at the handler inside the dataset, so the loop can swap it and put it back.
        TDataSet::TDataSetNotifyEvent* event;
    };
    // Between them the three hooks break the update at the receipt line, the order line and the
    // totals, so a rollback is needed from different depths.
    for (Write write : { Write { "receipt line", &data->RecTrans.AfterPost },
             Write { "order line", &data->PODetail.AfterPost },
             Write { "totals", &data->RecHeader.BeforePost } }) {
        SCOPED_TRACE(write.name);
        // Copied before the replacement, since the new handler calls it and would otherwise call
        // itself.
        const TDataSet::TDataSetNotifyEvent original = *write.event;
        *write.event = [original](TDataSet& d) {
            // The program's own handler runs first, so the failure comes after its follow-up work
            // and that has to be undone too.
            if (original)
                original(d);
            throw Exception(QStringLiteral("disk full"));
        };
        type(502, "qtythistran", 9.0);
        EXPECT_EQ(script.messages().last(), rolledBack);
        EXPECT_EQ(snapshot(), before);
        // Receive-all goes through the same hooked writes, so the same handler makes it fail and
        // it too must leave the lines unchanged.
        data->Documents().ReceiveAll();
        EXPECT_EQ(snapshot(), before);
        *write.event = original;
    }
}

TEST_F(ReceiptLinesTest, AddingAndRemovingDocuments)
{
    // Another vendor's order and one not committed are not added: the box is cleared.
    EXPECT_FALSE(data->Documents().AddTypedOrder(QStringLiteral("OTHER")));
    EXPECT_FALSE(data->Documents().AddTypedOrder(QStringLiteral("PEND")));
    EXPECT_TRUE(data->RecDetail.IsEmpty());
    // A failed store rolls back with the message; the box is cleared.
    const auto afterPost = data->RecDetail.AfterPost;
    // Fails just after the document row is posted, so that row and the order's status both have to
    // be undone.
    data->RecDetail.AfterPost = [](TDataSet&) { throw Exception(QStringLiteral("disk full")); };
    EXPECT_FALSE(data->Documents().AddTypedOrder(QStringLiteral("T1")));
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error occurred during receipting. Your database has been rolled back."));
    data->RecDetail.AfterPost = afterPost;
    EXPECT_TRUE(data->RecDetail.IsEmpty());
    EXPECT_EQ(orderStatus("T1"), 2);
    // An order on another pending receipt: No leaves the receipt as it was.
    appendRow("recdetail", { { "recnumber", "999999" }, { "ponumber", "T1" }, { "potype", 1 } });
    TtbTable orders(&QZDM->KQDATA);
    orders.SetTableName(QStringLiteral("poheader"));
    orders.Open();
    ASSERT_TRUE(orders.FindKey({ QStringLiteral("T1") }));
    orders.Edit();
    // Puts the order in the state it would have with another receipt open, to go with the
    // recdetail row of receipt 999999.
    fieldOf(orders, "postatus").SetAsInteger(3);
    orders.Post();
    script.answer(DialogButton::No, QStringLiteral("currently on an unposted receipt"));
    // Declining is no refusal: the result is true although nothing was added, whereas the refused
    // and failed orders above gave false.
    EXPECT_TRUE(data->Documents().AddTypedOrder(QStringLiteral("T1")));
    EXPECT_TRUE(data->RecDetail.IsEmpty());
    script.answer(DialogButton::Yes, QStringLiteral("currently on an unposted receipt"));
    EXPECT_TRUE(data->Documents().AddOrder(QStringLiteral("T1")));
    EXPECT_EQ(data->RecDetail.RecordCount(), 1);
    // Added again: nothing twice, no question for an order already here.
    script.answer(DialogButton::Yes, QStringLiteral("currently on an unposted receipt"));
    EXPECT_TRUE(data->Documents().AddOrder(QStringLiteral("T1")));
    EXPECT_EQ(data->RecDetail.RecordCount(), 1);
    // Another receipt still holds it: "Partially Received".
    script.answer(DialogButton::Yes, QStringLiteral("delete order number T1"));
    data->Documents().RemoveDocument();
    // Status 4 and not 2, because the row of receipt 999999 still refers to the order after this
    // receipt lets it go.
    EXPECT_EQ(orderStatus("T1"), 4);
}

}
