// The close run without a display, on the sample company with received
// orders written straight into its files: automatic change orders for the
// unreceived balance, the close itself, and an order whose change order
// fails left whole while the run goes on.

#include "orders/CloseOrders.h"

#include <QDate>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "orders/ChangeOrderRecords.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

using orders::ChangeOrderNumberText;
using orders::CloseMarks;
using orders::CloseRow;
using storedrows::storedValue;

const QDate closeDay(2026, 12, 15);

QVariant closeCoHeader(const QString& order, int n, const char* name)
{
    return storedValue("povar", QStringLiteral("ponumber;povarno"), { order, ChangeOrderNumberText(n) }, name);
}

QVariant closeCoRow(const QString& order, int n, int lineNo, const char* name)
{
    return storedValue("povardet", QStringLiteral("ponumber;povarno;polineno"),
        { order, ChangeOrderNumberText(n), lineNo }, name);
}

QVariant closedHeader(const QString& order, const char* name)
{
    return storedValue("poheader", QStringLiteral("ponumber"), { order }, name);
}

QVariant closedLine(const QString& order, int lineNo, const char* name)
{
    return storedValue("podetail", QStringLiteral("ponumber;polineno"), { order, lineNo }, name);
}

double anchorsStillOnOrder()
{
    return storedValue("itmmastr", QStringLiteral("itemcode"), { QStringLiteral("ANCHOR-1/2") },
        "quantityonorder")
        .toDouble();
}

// One stock line of anchors: ordered and received quantity and value.
struct Line {
    double ordered;
    double orderedValue;
    double received;
    double receivedValue;
    bool completed = false;
    double rate = 0;
};

class CloseOrdersTest : public ::testing::Test {
public:
    void SetUp() override { SetTaxInUse(false); }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    int receivedOrder(const QString& number, const Line& l, int lastvarno = 0)
    {
        company.appendOrder({ { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), QStringLiteral("ACME") }, { QStringLiteral("postatus"), 4 },
            { QStringLiteral("committed"), true }, { QStringLiteral("potype"), QStringLiteral("1") },
            { QStringLiteral("porevisedamt"), l.orderedValue }, { QStringLiteral("lastvarno"), lastvarno },
            { QStringLiteral("stocklocation"), QStringLiteral("MAIN") } });
        return receivedLine(number, l);
    }
    // One more stock line of anchors on the order.
    int receivedLine(const QString& number, const Line& l)
    {
        storedrows::appendStored("podetail",
            { { QStringLiteral("ponumber"), number }, { QStringLiteral("polineno"), nextLine_ },
                { QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2") },
                { QStringLiteral("location"), QStringLiteral("MAIN") },
                { QStringLiteral("revqtyordered"), l.ordered },
                { QStringLiteral("revextendedvalue"), l.orderedValue },
                { QStringLiteral("unitrate"), l.rate }, { QStringLiteral("unitsinsum"), l.ordered }, { QStringLiteral("qtyrecd"), l.received },
                { QStringLiteral("valuereceived"), l.receivedValue },
                { QStringLiteral("unitsrecinsum"), l.received },
                { QStringLiteral("conversionfactor"), 1.0 }, { QStringLiteral("unitofmeasure"), "EA" },
                { QStringLiteral("completed"), l.completed }, { QStringLiteral("poline"), 1 } });
        return nextLine_++;
    }
    void changeOrder(const QString& order, int n, int postatus, bool committed)
    {
        storedrows::appendStored("povar",
            { { QStringLiteral("ponumber"), order }, { QStringLiteral("povarno"), ChangeOrderNumberText(n) },
                { QStringLiteral("postatus"), postatus }, { QStringLiteral("committed"), committed } });
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    int nextLine_ = 9201;
};

TEST_F(CloseOrdersTest, MarksPairOnlyWithAutoSelect)
{
    struct Case {
        CloseMarks before;
        bool closeMark; // which mark the user sets
        bool on;
        bool autoSelect;
        CloseMarks after;
    };
    const Case cases[] = {
        { { false, false }, true, true, true, { true, true } },
        { { true, true }, true, false, true, { false, false } },
        { { false, false }, false, true, true, { true, true } },
        { { true, true }, false, false, true, { true, false } },
        { { false, false }, true, true, false, { true, false } },
        { { true, true }, true, false, false, { false, true } },
        { { false, false }, false, true, false, { false, true } },
    };
    for (const Case& c : cases) {
        const CloseMarks after = c.closeMark ? orders::SetCloseMark(c.before, c.on, c.autoSelect)
                                             : orders::SetAutoCOMark(c.before, c.on, c.autoSelect);
        EXPECT_EQ(after.close, c.after.close);
        EXPECT_EQ(after.autoCO, c.after.autoCO);
    }
}

TEST_F(CloseOrdersTest, PendingChangeOrdersRefuseTheMarks)
{
    struct Case {
        const char* order;
        int postatus;
        bool committed;
        bool pending;
    };
    const Case cases[] = {
        { "P1", 1, false, true }, // pending
        { "P2", 3, false, true }, // voided
        { "P3", 2, true, false },
        { "P4", 1, true, false },
    };
    for (const Case& c : cases) {
        receivedOrder(QLatin1String(c.order), { 10, 100, 5, 50 }, 1);
        changeOrder(QLatin1String(c.order), 1, c.postatus, c.committed);
        EXPECT_EQ(orders::HasPendingChangeOrder(QZDM->KQDATA, QLatin1String(c.order), 1), c.pending) << c.order;
    }
    // lastvarno 0: change orders are not looked at.
    EXPECT_FALSE(orders::HasPendingChangeOrder(QZDM->KQDATA, QStringLiteral("P1"), 0));
}

TEST_F(CloseOrdersTest, CloseRunCases)
{
    struct Case {
        const char* order;
        Line l;
        CloseMarks marks;
        double mincovalue;
        std::vector<int> existing; // committed change orders on file
        int made; // the change order made (0: none)
        double amount, quantity;
        double unitrate; // 0: none
        double anchorsMoved;
    };
    const Case cases[] = {
        // 10 of 20 received: the 10 short leave the order.
        { "K1", { 20, 100, 10, 50 }, { true, true }, 0, {}, 1, -50, -10, 5.0, -10 },
        // Fully received: no change order even at a minimum of 0.
        { "K2", { 20, 100, 20, 100 }, { true, true }, 0, {}, 0, 0, 0, 0, 0 },
        // Over-received by 100.00 with a minimum of 100: positive change.
        { "K3", { 20, 100, 22, 200 }, { true, true }, 100, {}, 1, 100, 2, 50.0, 2 },
        // Below the minimum either way: closed without a change order.
        { "K4", { 20, 100, 10, 50 }, { true, true }, 60, {}, 0, 0, 0, 0, 0 },
        // Change orders 1 and 3 exist: the first free number is 2.
        { "K5", { 20, 100, 10, 50 }, { true, true }, 0, { 1, 3 }, 2, -50, -10, 5.0, -10 },
        // All the quantity received at another value: quantity 0, no rate.
        { "K6", { 20, 100, 20, 90 }, { true, true }, 0, {}, 1, -10, 0, 0, 0 },
        // A completed stock line keeps the quantity on order as it stands.
        { "K7", { 20, 100, 10, 50, true }, { true, true }, 0, {}, 1, -50, -10, 5.0, 0 },
        // Closed without Auto CO.
        { "K8", { 20, 100, 10, 50 }, { true, false }, 0, {}, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString order = QLatin1String(c.order);
        const int lineNo = receivedOrder(order, c.l, c.existing.empty() ? 0 : c.existing.back());
        for (int n : c.existing)
            changeOrder(order, n, 2, true);
        const double anchors = anchorsStillOnOrder();
        std::vector<CloseRow> rows { { order, c.marks, orders::CloseProcessed::None, {} } };
        const orders::CloseRunCounts counts = orders::RunCloseOrders(QZDM->KQDATA, rows, c.mincovalue, closeDay);
        EXPECT_EQ(counts.closed, 1);
        EXPECT_EQ(counts.generated, c.made == 0 ? 0 : 1);
        EXPECT_EQ(rows[0].processed, orders::CloseProcessed::Done);
        EXPECT_EQ(closedHeader(order, "postatus").toInt(), 5);
        EXPECT_TRUE(closedLine(order, lineNo, "completed").toBool());
        EXPECT_EQ(anchorsStillOnOrder() - anchors, c.anchorsMoved);
        if (c.made == 0) {
            EXPECT_EQ(closedHeader(order, "porevisedamt").toDouble(), c.l.orderedValue);
            EXPECT_EQ(closedHeader(order, "lastvarno").toInt(), c.existing.empty() ? 0 : c.existing.back());
            continue;
        }
        EXPECT_EQ(closedHeader(order, "lastvarno").toInt(), c.made);
        EXPECT_EQ(closeCoHeader(order, c.made, "postatus").toInt(), 2);
        EXPECT_TRUE(closeCoHeader(order, c.made, "committed").toBool());
        EXPECT_TRUE(closeCoHeader(order, c.made, "autocoorder").toBool());
        EXPECT_EQ(closeCoHeader(order, c.made, "povardate").toDate(), closeDay);
        EXPECT_EQ(closeCoHeader(order, c.made, "povaramount").toDouble(), c.amount);
        EXPECT_EQ(closeCoRow(order, c.made, lineNo, "extendedvalue").toDouble(), c.amount);
        EXPECT_EQ(closeCoRow(order, c.made, lineNo, "qtyordered").toDouble(), c.quantity);
        EXPECT_EQ(closeCoRow(order, c.made, lineNo, "unitrate").toDouble(), c.unitrate);
        EXPECT_EQ(closedHeader(order, "porevisedamt").toDouble(), c.l.orderedValue + c.amount);
        EXPECT_EQ(closedLine(order, lineNo, "revextendedvalue").toDouble(), c.l.receivedValue);
    }
}

// The rate a closed line is left with agrees with its revised quantity and
// value: a line closed to a value without a quantity has no rate.
TEST_F(CloseOrdersTest, AClosedLinesRateAgreesWithItsQuantityAndValue)
{
    struct Case {
        const char* order;
        Line l;
        double quantity, value, rate;
    };
    const Case cases[] = {
        // A box at 300.00 received for 150.00 in value only.
        { "R1", { 1, 300, 0, 150, false, 300 }, 0, 150, 0 },
        { "R2", { 20, 100, 10, 50, false, 5 }, 10, 50, 5 },
        // Nothing received: nothing left to disagree with the rate.
        { "R3", { 2, 300, 0, 0, false, 150 }, 0, 0, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString order = QLatin1String(c.order);
        const int lineNo = receivedOrder(order, c.l);
        std::vector<CloseRow> rows { { order, { true, true }, orders::CloseProcessed::None, {} } };
        orders::RunCloseOrders(QZDM->KQDATA, rows, 0, closeDay);
        EXPECT_EQ(rows[0].processed, orders::CloseProcessed::Done);
        EXPECT_EQ(closedLine(order, lineNo, "revqtyordered").toDouble(), c.quantity);
        EXPECT_EQ(closedLine(order, lineNo, "revextendedvalue").toDouble(), c.value);
        EXPECT_EQ(closedLine(order, lineNo, "unitrate").toDouble(), c.rate);
    }
}

// A line the closing change order leaves alone (received in full but still
// open) is completed by the close all the same, beside the line it changed.
TEST_F(CloseOrdersTest, TheCloseCompletesTheLinesTheChangeOrderLeaves)
{
    const int changed = receivedOrder(QStringLiteral("L1"), { 20, 100, 10, 50 });
    const int left = receivedLine(QStringLiteral("L1"), { 20, 100, 20, 100 });
    std::vector<CloseRow> rows { { QStringLiteral("L1"), { true, true }, orders::CloseProcessed::None, {} } };
    const orders::CloseRunCounts counts = orders::RunCloseOrders(QZDM->KQDATA, rows, 0, closeDay);
    EXPECT_EQ(counts.generated, 1);
    EXPECT_EQ(counts.closed, 1);
    EXPECT_FALSE(closeCoRow(QStringLiteral("L1"), 1, left, "polineno").isValid());
    EXPECT_TRUE(closedLine(QStringLiteral("L1"), changed, "completed").toBool());
    EXPECT_TRUE(closedLine(QStringLiteral("L1"), left, "completed").toBool());
    EXPECT_EQ(closedHeader(QStringLiteral("L1"), "postatus").toInt(), 5);
}

TEST_F(CloseOrdersTest, AFailedOrderStaysWholeAndTheRunGoesOn)
{
    const int first = receivedOrder(QStringLiteral("F1"), { 20, 100, 10, 50 });
    receivedOrder(QStringLiteral("F2"), { 20, 100, 10, 50 });
    receivedOrder(QStringLiteral("F3"), { 20, 100, 10, 50 });
    std::vector<CloseRow> rows;
    for (const auto& [order, marks] : std::vector<std::pair<QString, CloseMarks>> {
             { "F1", { true, true } }, { "F2", { true, true } }, { "F3", { true, false } } })
        rows.push_back({ order, marks, orders::CloseProcessed::None, {} });
    const double anchors = anchorsStillOnOrder();
    // F1's change order fails at its last write (the order header): per
    // line the change row, the line and its item's two quantities on order,
    // then the change order and the header with its number and value.
    FaultInjection::FailAtWrite(4 + 2);
    const orders::CloseRunCounts counts = orders::RunCloseOrders(QZDM->KQDATA, rows, 0, closeDay);
    FaultInjection::Clear();
    EXPECT_EQ(rows[0].processed, orders::CloseProcessed::Failed);
    EXPECT_FALSE(rows[0].failure.isEmpty());
    EXPECT_EQ(rows[1].processed, orders::CloseProcessed::Done);
    EXPECT_EQ(rows[2].processed, orders::CloseProcessed::Done);
    EXPECT_EQ(counts.generated, 1);
    EXPECT_EQ(counts.closed, 2);
    // F1 as it was: no change order, status 4, its line open.
    EXPECT_FALSE(closeCoHeader(QStringLiteral("F1"), 1, "postatus").isValid());
    EXPECT_EQ(closedHeader(QStringLiteral("F1"), "lastvarno").toInt(), 0);
    EXPECT_EQ(closedHeader(QStringLiteral("F1"), "postatus").toInt(), 4);
    EXPECT_EQ(closedHeader(QStringLiteral("F1"), "porevisedamt").toDouble(), 100.0);
    EXPECT_FALSE(closedLine(QStringLiteral("F1"), first, "completed").toBool());
    EXPECT_EQ(anchorsStillOnOrder() - anchors, -10.0);
    EXPECT_EQ(orders::CloseRunMessage(counts),
        QStringLiteral("2 Orders were closed. 1 change order has been generated."));
}

// A close that fails half-way (its header written, its line not) leaves
// the order as it was, and the next order of the run still closes.
TEST_F(CloseOrdersTest, AFailedCloseStaysWholeAndTheNextOrderCloses)
{
    const int first = receivedOrder(QStringLiteral("G1"), { 20, 100, 10, 50 });
    const int second = receivedOrder(QStringLiteral("G2"), { 20, 100, 10, 50 });
    std::vector<CloseRow> rows { { QStringLiteral("G1"), { true, false }, orders::CloseProcessed::None, {} },
        { QStringLiteral("G2"), { true, false }, orders::CloseProcessed::None, {} } };
    FaultInjection::FailAtWrite(2);
    const orders::CloseRunCounts counts = orders::RunCloseOrders(QZDM->KQDATA, rows, 0, closeDay);
    FaultInjection::Clear();
    EXPECT_EQ(rows[0].processed, orders::CloseProcessed::Failed);
    EXPECT_EQ(rows[1].processed, orders::CloseProcessed::Done);
    EXPECT_EQ(counts.closed, 1);
    EXPECT_EQ(closedHeader(QStringLiteral("G1"), "postatus").toInt(), 4);
    EXPECT_FALSE(closedLine(QStringLiteral("G1"), first, "completed").toBool());
    EXPECT_EQ(closedHeader(QStringLiteral("G2"), "postatus").toInt(), 5);
    EXPECT_TRUE(closedLine(QStringLiteral("G2"), second, "completed").toBool());
}

TEST_F(CloseOrdersTest, FinalMessage)
{
    EXPECT_EQ(orders::CloseRunMessage({ 1, 0 }), QStringLiteral("1 Orders were closed. "));
    EXPECT_EQ(orders::CloseRunMessage({ 3, 2 }),
        QStringLiteral("3 Orders were closed. 2 change orders have been generated."));
}

}
