// Automatic change orders after a receipt and the close-out of unit-rate
// orders, without a display, on the sample company with received orders
// written straight into its files.

#include "orders/AutoChangeOrders.h"

#include <QDate>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "orders/ChangeOrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

using orders::AutoChangeOrders;
using orders::ChangeOrderNumberText;

// The change order number is stored as text, so the key has to go through ChangeOrderNumberText;
// the plain integer is not the key.
QVariant coHeader(const QString& order, int n, const char* name)
{
    return storedrows::storedValue(
        "povar", QStringLiteral("ponumber;povarno"), { order, ChangeOrderNumberText(n) }, name);
}

// A row is keyed by order, change order and line id. The tests take an invalid QVariant from here
// as proof that no such row was written.
QVariant coRow(const QString& order, int n, int lineNo, const char* name)
{
    return storedrows::storedValue("povardet", QStringLiteral("ponumber;povarno;polineno"),
        { order, ChangeOrderNumberText(n), lineNo }, name);
}

QVariant autoOrder(const QString& order, const char* name)
{
    return storedrows::storedValue("poheader", QStringLiteral("ponumber"), { order }, name);
}

QVariant autoLine(const QString& order, int lineNo, const char* name)
{
    return storedrows::storedValue("podetail", QStringLiteral("ponumber;polineno"), { order, lineNo }, name);
}

// A received line: ordered quantity and value, received quantity and value,
// conversion factor and unit (stocking units follow the factor).
struct ReceivedLine {
    double ordered;
    double orderedValue;
    double received;
    double receivedValue;
    // May be 0, which case A7 uses: the line is then stored with factor 0 while its units are
    // worked out as if the factor were 1.
    double factor = 1;
    QString unit = QStringLiteral("EA");
    bool completed = false;
};

// Fixture that writes received orders straight into the tables, runs the generator built by make()
// and reads the results back with the helpers above. Logged errors collect in logged and dialog
// messages in script. The line counter runs on through a test, so ids stay distinct between
// orders.
class AutoChangeOrdersTest : public ::testing::Test {
public:
    // With tax off the amounts are those of the lines alone, which is why the tax fields are
    // expected to be 0.
    void SetUp() override { SetTaxInUse(false); }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // An order (status 5 unless extra says otherwise) of one stock line of
    // anchors; returns the line id.
    int receivedOrder(const QString& number, const ReceivedLine& line, const QVariantMap& extra = {})
    {
        QVariantMap header { { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), QStringLiteral("ACME") }, { QStringLiteral("postatus"), 5 },
            { QStringLiteral("committed"), true }, { QStringLiteral("potype"), QStringLiteral("1") },
            { QStringLiteral("porevisedamt"), line.orderedValue },
            { QStringLiteral("requisitionno"), QStringLiteral("R-9") },
            { QStringLiteral("stocklocation"), QStringLiteral("MAIN") } };
        // Inserting a map replaces the values of keys already present, so extra wins over the
        // defaults: case A8 passes postatus 4 and gets 4 instead of 5.
        header.insert(extra);
        company.appendOrder(header);
        const double factor = line.factor == 0 ? 1 : line.factor;
        // Units are quantity times factor: 12 boxes of 10 are stored as 120 units ordered, 10
        // received boxes as 100. The received quantity must not be 0, because the unit rate is the
        // received value divided by it.
        storedrows::appendStored("podetail",
            { { QStringLiteral("ponumber"), number }, { QStringLiteral("polineno"), nextLine_ },
                { QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2") },
                { QStringLiteral("location"), QStringLiteral("MAIN") },
                { QStringLiteral("revqtyordered"), line.ordered },
                { QStringLiteral("revextendedvalue"), line.orderedValue },
                { QStringLiteral("unitsinsum"), line.ordered * factor },
                { QStringLiteral("qtyrecd"), line.received },
                { QStringLiteral("valuereceived"), line.receivedValue },
                { QStringLiteral("unitsrecinsum"), line.received * factor },
                { QStringLiteral("conversionfactor"), line.factor },
                { QStringLiteral("unitofmeasure"), line.unit },
                { QStringLiteral("thistranunitrate"), line.receivedValue / line.received },
                { QStringLiteral("completed"), line.completed }, { QStringLiteral("poline"), 1 } });
        // Returns the id just used and then moves on, so after a call nextLine_ - 1 is the line of
        // the latest order.
        return nextLine_++;
    }
    void existingChangeOrder(const QString& order, int n, int postatus)
    {
        // The voided flag follows from the status: 3 sets it, the other statuses leave it off. The
        // order's lastvarno is not touched here, so the caller passes it to receivedOrder.
        storedrows::appendStored("povar",
            { { QStringLiteral("ponumber"), order }, { QStringLiteral("povarno"), ChangeOrderNumberText(n) },
                { QStringLiteral("postatus"), postatus }, { QStringLiteral("voided"), postatus == 3 } });
    }
    double anchorsOnOrder()
    {
        return storedrows::storedValue(
            "itmmastr", QStringLiteral("itemcode"), { QStringLiteral("ANCHOR-1/2") }, "quantityonorder")
            .toDouble();
    }
    // Replaces the previous generator, so a reference returned by an earlier call dangles after
    // the next one. The list of logged messages is not cleared and runs on from one generator to
    // the next.
    AutoChangeOrders& make(const QStringList& orders, bool autoCommit, double maxValue)
    {
        changeOrders = std::make_unique<AutoChangeOrders>(QZDM->KQDATA);
        changeOrders->LogError = [this](const QString& message) { logged << message; };
        changeOrders->ChangeOrderDate = QDate(2026, 7, 1);
        changeOrders->COAutoCommit = autoCommit;
        changeOrders->MaxAutoCOValue = maxValue;
        for (const QString& order : orders)
            changeOrders->Orderlist.push_back({ order, QString(), QString() });
        return *changeOrders;
    }

    ScriptedDialogService script;
    // Declared after script, which it refers to, and before company, so the script is in place
    // while the company is set up. Members are destroyed in reverse: the generator goes before the
    // company whose tables it uses.
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    std::unique_ptr<AutoChangeOrders> changeOrders;
    QStringList logged;
    int nextLine_ = 9101;
};

// Writes the orders of the table first and then runs the generator once per case with that case's
// commit rule and maximum. The expected values are computed from the received line, so a new case
// needs only a row.
TEST_F(AutoChangeOrdersTest, GenerationCases)
{
    struct Case {
        const char* order;
        ReceivedLine line;
        QVariantMap header;
        // Change orders on file before: number and status.
        std::vector<std::pair<int, int>> existing;
        bool autoCommit;
        double maxValue;
        QString status;
        // The change order made: its number (0: none) and whether committed.
        int made;
        bool committed;
        double amount;
    };
    // The amount is received value less ordered value. A2 and A3 are both 220 - 100 = 120: a
    // maximum of 100 leaves the change order uncommitted, a maximum of exactly 120 commits it. An
    // existing change order with status 1 or 3 stops the generation (A4, A5); with status 2 it
    // does not (A6).
    const Case cases[] = {
        // Received 10 short at 5.00: committed for any maximum of 0 or more.
        { "A1", { 20, 100, 10, 50 }, {}, {}, true, 0, orders::kChangeOrderCreated, 1, true, -50 },
        { "A2", { 20, 100, 20, 220 }, {}, {}, true, 100, orders::kChangeOrderCreated, 1, false, 120 },
        { "A3", { 20, 100, 20, 220 }, {}, {}, true, 120, orders::kChangeOrderCreated, 1, true, 120 },
        { "A4", { 20, 100, 10, 50 }, {}, { { 1, 1 } }, true, 0, orders::kUncommittedChangeOrders, 0, false,
            0 },
        { "A5", { 20, 100, 10, 50 }, {}, { { 1, 3 } }, true, 0, orders::kUncommittedChangeOrders, 0, false,
            0 },
        { "A6", { 20, 100, 10, 50 }, { { QStringLiteral("lastvarno"), 2 } }, { { 1, 2 }, { 2, 2 } }, false, 0,
            orders::kChangeOrderCreated, 3, false, -50 },
        { "A7", { 20, 100, 10, 50, 0 }, {}, {}, false, 0, orders::kChangeOrderCreated, 1, false, -50 },
        { "A8", { 20, 100, 10, 50 }, { { QStringLiteral("postatus"), 4 } }, {}, true, 0,
            orders::kOrderNotComplete, 0, false, 0 },
        // No difference: a change order without lines, worth 0.
        { "A9", { 20, 100, 20, 100 }, {}, {}, false, 0, orders::kChangeOrderCreated, 1, false, 0 },
    };
    QStringList numbers;
    std::vector<int> lineIds;
    for (const Case& c : cases) {
        QVariantMap header = c.header;
        // Keeps the order's last number in step with the change orders written for it: A4 has one
        // and gets 1. A6 gives its own value, which is left alone.
        if (!c.existing.empty() && !header.contains(QStringLiteral("lastvarno")))
            header.insert(QStringLiteral("lastvarno"), int(c.existing.size()));
        lineIds.push_back(receivedOrder(QLatin1String(c.order), c.line, header));
        for (const auto& [n, status] : c.existing)
            existingChangeOrder(QLatin1String(c.order), n, status);
        // The generator is given the number in lower case, "a1" for A1, so each case also shows
        // that an order is found whatever the case of its letters.
        numbers << QString::fromLatin1(c.order).toLower();
    }
    // One run per case: the rule and maximum differ between cases.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.order);
        const QString order = QLatin1String(c.order);
        // Read anew for each case, because the cases share one stock item and a committed case
        // changes its quantity.
        const double anchors = anchorsOnOrder();
        AutoChangeOrders& generation = make({ numbers[int(i)] }, c.autoCommit, c.maxValue);
        generation.GenerateChangeOrders();
        EXPECT_EQ(generation.Orderlist[0].status, c.status);
        // A refused order must leave the stock alone, and as there is no change order to read, the
        // remaining checks are skipped.
        if (c.made == 0) {
            EXPECT_EQ(anchorsOnOrder(), anchors);
            continue;
        }
        EXPECT_EQ(coHeader(order, c.made, "povaramount").toDouble(), c.amount);
        EXPECT_EQ(coHeader(order, c.made, "taxtotal").toDouble(), 0.0);
        EXPECT_TRUE(coHeader(order, c.made, "autocoorder").toBool());
        EXPECT_EQ(coHeader(order, c.made, "povardate").toDate(), QDate(2026, 7, 1));
        // The change order's field is spelt requistionno, the order's requisitionno; each lookup
        // needs the spelling its table uses.
        EXPECT_EQ(coHeader(order, c.made, "requistionno").toString().trimmed(), QStringLiteral("R-9"));
        EXPECT_EQ(autoOrder(order, "lastvarno").toInt(), c.made);
        EXPECT_EQ(coHeader(order, c.made, "postatus").toInt(), c.committed ? 2 : 1);
        EXPECT_EQ(coHeader(order, c.made, "status").toInt(), c.committed ? 2 : 1);
        const int lineId = lineIds[i];
        // An amount of 0 means no line differed, so the change order has a header but no row, as
        // in A9.
        if (c.amount != 0) {
            EXPECT_EQ(coRow(order, c.made, lineId, "extendedvalue").toDouble(), c.amount);
            EXPECT_EQ(
                coRow(order, c.made, lineId, "qtyordered").toDouble(), c.line.received - c.line.ordered);
            EXPECT_EQ(coRow(order, c.made, lineId, "convfactor").toDouble(),
                c.line.factor == 0 ? 1.0 : c.line.factor);
            EXPECT_EQ(coRow(order, c.made, lineId, "taxamount").toDouble(), 0.0);
        } else {
            EXPECT_FALSE(coRow(order, c.made, lineId, "extendedvalue").isValid());
        }
        // Only a commit moves the order's value: A3 goes from 100 to 220, while A2, left
        // uncommitted, stays at 100.
        EXPECT_EQ(
            autoOrder(order, "porevisedamt").toDouble(), c.line.orderedValue + (c.committed ? c.amount : 0));
        // Stock moves by the quantity difference in stocking units and only on commit: A1 gives
        // (10 - 20) x 1 = -10, while A3 changes the value alone and gives 0.
        EXPECT_EQ(anchorsOnOrder() - anchors,
            c.committed ? (c.line.received - c.line.ordered) * (c.line.factor == 0 ? 1 : c.line.factor)
                        : 0.0);
        EXPECT_EQ(autoLine(order, lineId, "completed").toBool(), c.committed);
    }
    // Refusals such as those of A4 and A8 are reported through the status and do not reach the
    // error log.
    EXPECT_EQ(logged, QStringList());
}

TEST_F(AutoChangeOrdersTest, TheUnitRateOfABoxLineIsPerBox)
{
    // 12 boxes of 10 ordered at 50.00, 10 received: 10 boxes worth 500.00 are 50.00 a box.
    const int line = receivedOrder(QStringLiteral("B1"), { 12, 600, 10, 500, 10, QStringLiteral("BOX") });
    AutoChangeOrders& generation = make({ QStringLiteral("B1") }, true, 0);
    // The difference is 500 - 600 = -100, which is within the maximum of 0, so the change order
    // commits at once and the line can be checked.
    generation.GenerateChangeOrders();
    EXPECT_EQ(coHeader(QStringLiteral("B1"), 1, "postatus").toInt(), 2);
    EXPECT_EQ(autoLine(QStringLiteral("B1"), line, "unitrate").toDouble(), 50.0);
    EXPECT_EQ(autoLine(QStringLiteral("B1"), line, "revqtyordered").toDouble(), 10.0);
    // 10 boxes of 10 units. Dividing the value by these 100 units instead of the 10 boxes would
    // give a rate of 5.00.
    EXPECT_EQ(autoLine(QStringLiteral("B1"), line, "unitsinsum").toDouble(), 100.0);
}

TEST_F(AutoChangeOrdersTest, SummaryAndFailures)
{
    receivedOrder(QStringLiteral("S1"), { 20, 100, 10, 50 });
    receivedOrder(QStringLiteral("S2"), { 20, 100, 10, 50 }, { { QStringLiteral("lastvarno"), 1 } });
    existingChangeOrder(QStringLiteral("S2"), 1, 1);
    receivedOrder(QStringLiteral("S3"), { 20, 100, 10, 50 });
    // S1 is created and committed; S3's commit fails (its stock write) and is rolled back.
    AutoChangeOrders& generation
        = make({ QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3") }, true, 0);
    // Writes per change order: header, lastvarno, row, totals; per commit:
    // change order, item, location row, line, order header.
    FaultInjection::FailAtWrite(4 + 6 + 4 + 2);
    // The 16th write fails: S1 takes 4 to create and 6 to commit, S2 is refused and adds none, S3
    // takes 4 to create, and the second write of its commit is the one that fails. A change in the
    // number of writes moves the failure elsewhere, so the sum has to be kept in step.
    generation.GenerateChangeOrders();
    FaultInjection::Clear();
    EXPECT_EQ(generation.Orderlist[0].status, orders::kChangeOrderCreated);
    EXPECT_EQ(generation.Orderlist[1].status, orders::kUncommittedChangeOrders);
    EXPECT_EQ(generation.Orderlist[2].status, orders::kChangeOrderNotCommitted);
    EXPECT_EQ(coHeader(QStringLiteral("S1"), 1, "postatus").toInt(), 2);
    // Creation and commit are undone separately: the change order of S3 stays on file as pending,
    // and the order keeps its value of 100.
    EXPECT_EQ(coHeader(QStringLiteral("S3"), 1, "postatus").toInt(), 1);
    EXPECT_EQ(autoOrder(QStringLiteral("S3"), "porevisedamt").toDouble(), 100.0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(
        logged[0].startsWith(QStringLiteral("The change order of order S3 was created but not committed")));
    // S3 counts among the 2 generated, since its change order exists, and is named again in the
    // last line for its commit. S2 is the one refused.
    EXPECT_EQ(script.messages().last(),
        QStringLiteral(
            "2 change orders have been generated.\n"
            "1 change order was not created due to the existence of uncommitted change orders.\n"
            "The change order of order S3 was created but could not be committed; see the error log."));

    // A failure while creating leaves no change order and passes on.
    receivedOrder(QStringLiteral("S4"), { 20, 100, 10, 50 });
    AutoChangeOrders& again = make({ QStringLiteral("S4") }, false, 0);
    // The third write is the row. The header and the new lastvarno have been written by then, so
    // the checks below show that both are taken back. Unlike a failed commit, this failure reaches
    // the caller as an exception.
    FaultInjection::FailAtWrite(3);
    EXPECT_THROW(again.GenerateChangeOrders(), Exception);
    FaultInjection::Clear();
    EXPECT_FALSE(coHeader(QStringLiteral("S4"), 1, "postatus").isValid());
    EXPECT_FALSE(coRow(QStringLiteral("S4"), 1, nextLine_ - 1, "extendedvalue").isValid());
    EXPECT_EQ(autoOrder(QStringLiteral("S4"), "lastvarno").toInt(), 0);

    // Nothing generated and nothing refused: an empty summary.
    AutoChangeOrders& none = make({ QStringLiteral("NOSUCH") }, false, 0);
    // An unknown order gets a status of its own, but the summary does not mention it.
    none.GenerateChangeOrders();
    EXPECT_EQ(none.Orderlist[0].status, orders::kOrderNotFound);
    EXPECT_EQ(none.Summary(), QString());
}

// Takes an order from open to complete with MarkOrderComplete and then closes it out. Both steps
// use one generator, whose close-out list is separate from Orderlist; that is why make() gets no
// orders.
TEST_F(AutoChangeOrdersTest, UnitRateCloseOutAndCompletion)
{
    // Over-received by 20.00 on an open line; change orders 1 and 2 exist.
    const int line = receivedOrder(QStringLiteral("U1"), { 10, 100, 12, 120 },
        { { QStringLiteral("potype"), QStringLiteral("3") }, { QStringLiteral("postatus"), 4 },
            { QStringLiteral("lastvarno"), 2 } });
    // Both existing change orders have status 2 and do not block the close-out. With lastvarno at
    // 2, the new one is number 3.
    existingChangeOrder(QStringLiteral("U1"), 1, 2);
    existingChangeOrder(QStringLiteral("U1"), 2, 2);
    const double anchors = anchorsOnOrder();
    AutoChangeOrders& closeOut = make({}, false, 0);
    closeOut.MarkOrderComplete(QStringLiteral("u1"));
    EXPECT_EQ(autoOrder(QStringLiteral("U1"), "postatus").toInt(), 5);
    EXPECT_TRUE(autoLine(QStringLiteral("U1"), line, "completed").toBool());
    closeOut.UnitRateCloseOutList = { QStringLiteral("U1") };
    closeOut.CloseOutUnitRateOrders();
    // Committed although the generator was made with automatic commit off and a maximum of 0:
    // neither holds back a close-out. The amount is 120 - 100 = 20.
    EXPECT_EQ(coHeader(QStringLiteral("U1"), 3, "postatus").toInt(), 2);
    EXPECT_TRUE(coHeader(QStringLiteral("U1"), 3, "committed").toBool());
    EXPECT_FALSE(coHeader(QStringLiteral("U1"), 3, "autocoorder").toBool());
    EXPECT_EQ(coHeader(QStringLiteral("U1"), 3, "povaramount").toDouble(), 20.0);
    EXPECT_EQ(autoOrder(QStringLiteral("U1"), "porevisedamt").toDouble(), 120.0);
    EXPECT_EQ(autoOrder(QStringLiteral("U1"), "postatus").toInt(), 5);
    // Completed or not, a changed stock line moves the stock.
    EXPECT_EQ(anchorsOnOrder() - anchors, 2.0);

    // A failing close-out rolls the whole list back, names it and logs it.
    receivedOrder(
        QStringLiteral("U2"), { 10, 100, 12, 120 }, { { QStringLiteral("potype"), QStringLiteral("3") } });
    closeOut.UnitRateCloseOutList = { QStringLiteral("U2") };
    FaultInjection::FailAtWrite(3);
    // Here the failure is not thrown on. It ends in a message and a log entry, and the header and
    // number written before the failing third write are gone.
    closeOut.CloseOutUnitRateOrders();
    FaultInjection::Clear();
    EXPECT_FALSE(coHeader(QStringLiteral("U2"), 1, "postatus").isValid());
    EXPECT_EQ(autoOrder(QStringLiteral("U2"), "lastvarno").toInt(), 0);
    // The single entry belongs to U2; the same list was in use for U1, so its close-out logged
    // nothing.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(
        script.messages().last().startsWith(QStringLiteral("The unit rate orders U2 were not closed out")));
}

}
