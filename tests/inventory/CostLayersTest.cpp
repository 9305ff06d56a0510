/*
 * Checks how stock transactions use up or open cost layers, working on stored rows throughout. A
 * test puts layers into icvtrans, appends a transaction to ictrans and runs the step on it. The
 * outcome is then read from three places: the transaction itself, what each layer still holds, and
 * the draw rows written as history. The transaction appended last stays current in the fixture's
 * cursor, and both the step and the checks rely on that. The later tests also mix in receipt
 * postings, to show that all these writers keep the same layers consistent.
 */
#include "inventory/CostLayers.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include <QDate>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "receiving/ReceiptLayers.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using inventory::CostLayerOptions;
using inventory::LayerKind;
using inventory::LayerOrder;
using receipttests::appendRow;

namespace {

const QString item = QStringLiteral("ANCHOR-1/2");
const QString main = QStringLiteral("MAIN");
const QString shop = QStringLiteral("SHOP");
const QDate march1 { 2026, 3, 1 };
const QDate march5 { 2026, 3, 5 };
// Later than both layer dates, so a layer opened by the step itself can be recognised by its date.
const QDate accounting { 2026, 3, 9 };

// The value is the total for the whole quantity, not a unit cost: 5 valued 50 means 10.00 each.
struct Layer {
    int id;
    QDate date;
    double quantity, value;
};

// Quantity and value left in a layer.
using Left = std::pair<double, double>;

// Every test starts with no layers at all and builds the ones it needs. Two cursors stay open
// throughout, one on the layers and one on the stock transactions.
class CostLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inventory::OpenLayerTable(layers);
        stockTran.SetTableName(QStringLiteral("ictrans"));
        stockTran.Open();
        reset();
    }
    // No layer at all: the sample's opening layers of the anchors stay out
    // of these cases.
    void reset()
    {
        // A transaction still being edited is posted first, so the cursor is back in browse state
        // before the next one is appended.
        if (stockTran.State() != TDataSetState::dsBrowse)
            stockTran.Post();
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("icvtrans"));
        rows.Open();
        // Each delete takes the current row away, so the loop needs no step to the next one. It
        // removes draw and change rows as well as layers.
        while (!rows.IsEmpty())
            rows.Delete();
        // The rows were deleted through another cursor, so this one has to read the table again.
        layers.Refresh();
    }
    void layer(const Layer& l, const QString& location = main)
    {
        // An untouched layer: what is left equals what came in. The transaction number 0 ties it
        // to no stock transaction of the test.
        appendRow("icvtrans",
            { { "itemcode", item }, { "location", location }, { "trantype", 1 }, { "trandate", l.date },
                { "id", l.id }, { "origqty", l.quantity }, { "origvalue", l.value },
                { "currqty", l.quantity }, { "currvalue", l.value }, { "ictranid", 0 } });
    }
    void transaction(double quantity, double cost = 0, double markup = 0)
    {
        // The row is posted but stays current, which is how the step finds the transaction to
        // cost. Negative quantities go out, and the cost is the total of the transaction.
        stockTran.Append();
        stockTran.FieldByName(QStringLiteral("itemcode")).SetAsString(item);
        stockTran.FieldByName(QStringLiteral("location")).SetAsString(main);
        stockTran.FieldByName(QStringLiteral("quantity")).SetAsFloat(quantity);
        stockTran.FieldByName(QStringLiteral("cost")).SetAsFloat(cost);
        stockTran.FieldByName(QStringLiteral("markuprate")).SetAsFloat(markup);
        stockTran.FieldByName(QStringLiteral("accountingdate")).SetAsDate(accounting);
        stockTran.Post();
    }
    // Reads the cursor's current row, so it has to be called before another transaction is
    // appended.
    double tranNumber(const char* field) { return stockTran.FieldByName(QLatin1String(field)).AsFloat(); }
    // Every layer (kind 1) by id.
    std::map<int, Left> layersLeft(const QString& location = main)
    {
        // A layer that is used up still appears here, with 0 left and 0 value, because drawing
        // does not delete its row.
        std::map<int, Left> left;
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("icvtrans"));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("trantype")).AsInteger() == 1
                && rows.FieldByName(QStringLiteral("location")).AsString() == location)
                left[rows.FieldByName(QStringLiteral("id")).AsInteger()]
                    = { rows.FieldByName(QStringLiteral("currqty")).AsFloat(),
                          rows.FieldByName(QStringLiteral("currvalue")).AsFloat() };
        return left;
    }
    // The rows of a kind in the order written: layer id, quantity, value.
    std::vector<std::tuple<int, double, double>> rowsOf(LayerKind kind)
    {
        std::vector<std::tuple<int, double, double>> found;
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("icvtrans"));
        rows.SetIndexFieldNames(QStringLiteral("ictranid"));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("trantype")).AsInteger() == int(kind)) {
                found.emplace_back(rows.FieldByName(QStringLiteral("id")).AsInteger(),
                    rows.FieldByName(QStringLiteral("origqty")).AsFloat(),
                    rows.FieldByName(QStringLiteral("origvalue")).AsFloat());
                // A history row carries its amounts in the original fields only. Anything in the
                // current fields would count as stock a second time.
                EXPECT_EQ(rows.FieldByName(QStringLiteral("currqty")).AsFloat(), 0);
                EXPECT_EQ(rows.FieldByName(QStringLiteral("currvalue")).AsFloat(), 0);
            }
        return found;
    }

    // Declared before the tables so that the sample company is there when they are bound to its
    // database, and is still there when they are destroyed.
    OrderEntryCompany company;
    TtbTable layers { &QZDM->KQDATA };
    TtbTable stockTran { &QZDM->KQDATA };
};

// One run of the step, with the rows it starts from and the rows it has to leave behind.
struct StepCase {
    const char* name;
    std::vector<Layer> layers;
    LayerOrder order;
    CostLayerOptions options;
    double quantity; // of the transaction: negative out
    // Expected: the transaction after the step, the layers, the draw rows.
    double cost, quantityAfter;
    std::map<int, Left> left;
    std::vector<std::tuple<int, double, double>> draws;
};

// Unit costs of 10.00 and 12.00, so the order of drawing shows in the cost.
const std::vector<Layer> twoDates = { { 1, march1, 5, 50 }, { 2, march5, 5, 60 } };
// Unit costs of 10.00 and 15.00 on one date, so only the quantities, 4 and 2, can decide which
// layer goes first.
const std::vector<Layer> oneDate = { { 1, march1, 4, 40 }, { 2, march1, 2, 30 } };

TEST_F(CostLayersTest, TheStepDrawsInOrderAndCostsTheTransaction)
{
    // Drawing 7 costs 5 x 10.00 + 2 x 12.00 = 74 oldest first, but 5 x 12.00 + 2 x 10.00 = 80
    // newest first. Amounts keep four decimals: a third of 10 is 3.3333 and leaves 6.6667. In the
    // tie case each half of 0.0005 is 0.00025, and both the drawn and the remaining half are
    // expected as 0.0002.
    const std::vector<StepCase> cases = {
        { "FIFO 7 of 5 at 10.00 and 5 at 12.00", twoDates, LayerOrder::Fifo, CostLayerOptions::IssuePosting(),
            -7, -74, -7, { { 1, { 0, 0 } }, { 2, { 3, 36 } } }, { { 1, -5, -50 }, { 2, -2, -24 } } },
        { "LIFO the same", twoDates, LayerOrder::Lifo, CostLayerOptions::IssuePosting(), -7, -80, -7,
            { { 1, { 3, 30 } }, { 2, { 0, 0 } } }, { { 2, -5, -60 }, { 1, -2, -20 } } },
        { "a value that does not divide", { { 1, march1, 3, 10 } }, LayerOrder::Fifo,
            CostLayerOptions::IssuePosting(), -1, -3.3333, -1, { { 1, { 2, 6.6667 } } },
            { { 1, -1, -3.3333 } } },
        { "same date, FIFO smallest first", oneDate, LayerOrder::Fifo, CostLayerOptions::IssuePosting(), -2,
            -30, -2, { { 1, { 4, 40 } }, { 2, { 0, 0 } } }, { { 2, -2, -30 } } },
        { "same date, LIFO largest first", oneDate, LayerOrder::Lifo, CostLayerOptions::IssuePosting(), -2,
            -20, -2, { { 1, { 2, 20 } }, { 2, { 2, 30 } } }, { { 1, -2, -20 } } },
        { "a tie goes to the even neighbour", { { 1, march1, 2, 0.0005 } }, LayerOrder::Fifo,
            CostLayerOptions::IssuePosting(), -1, -0.0002, -1, { { 1, { 1, 0.0002 } } },
            { { 1, -1, -0.0002 } } },
        { "a count stops quietly when short", twoDates, LayerOrder::Fifo, CostLayerOptions::PhysicalCount(),
            -12, -110, -12, { { 1, { 0, 0 } }, { 2, { 0, 0 } } }, { { 1, -5, -50 }, { 2, -5, -60 } } },
        { "service usage books only what the layers covered", twoDates, LayerOrder::Fifo,
            CostLayerOptions::ServiceUsage(), -12, -110, -10, { { 1, { 0, 0 } }, { 2, { 0, 0 } } },
            { { 1, -5, -50 }, { 2, -5, -60 } } },
        { "a count that finds nothing empties every layer oldest first", twoDates, LayerOrder::Lifo,
            CostLayerOptions::PhysicalCountEmptying(), -3, 0, -3, { { 1, { 0, 0 } }, { 2, { 0, 0 } } },
            { { 1, -5, -50 }, { 2, -5, -60 } } },
    };
    // Two cases ask for 12 with only 10 in the layers: the count keeps its quantity of -12, while
    // service usage is cut to -10. The emptying count asks for 3 but clears both layers, and its
    // transaction costs 0.
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the layer ids 1 and 2, so the rows of the previous case have to go
        // first.
        reset();
        for (const Layer& l : c.layers)
            layer(l);
        transaction(c.quantity);
        inventory::ConsumeCostLayers(*QZDM, layers, stockTran, c.order, c.options);
        EXPECT_DOUBLE_EQ(tranNumber("cost"), c.cost);
        EXPECT_DOUBLE_EQ(tranNumber("quantity"), c.quantityAfter);
        // The map is compared exactly, so expected values have to be written as they are stored,
        // such as 6.6667.
        EXPECT_EQ(layersLeft(), c.left);
        const auto draws = rowsOf(LayerKind::Draw);
        // The loop below indexes both lists together, so a different length has to end the test
        // here.
        ASSERT_EQ(draws.size(), c.draws.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(std::get<0>(draws[i]), std::get<0>(c.draws[i]));
            EXPECT_DOUBLE_EQ(std::get<1>(draws[i]), std::get<1>(c.draws[i]));
            EXPECT_DOUBLE_EQ(std::get<2>(draws[i]), std::get<2>(c.draws[i]));
        }
    }
}

TEST_F(CostLayersTest, AnIssueValueFollowsTheCostOnlyWithoutMarkUp)
{
    // Two of five at 10.00 cost 20. Without markup the issue value is overwritten with -20; with a
    // markup of 3.5 it keeps the -7 entered before the step.
    for (const double markup : { 0.0, 3.5 }) {
        SCOPED_TRACE(markup);
        reset();
        layer({ 1, march1, 5, 50 });
        transaction(-2, 0, markup);
        stockTran.Edit();
        stockTran.FieldByName(QStringLiteral("issuevalue")).SetAsFloat(-7);
        stockTran.Post();
        inventory::ConsumeCostLayers(
            *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::IssuePosting());
        EXPECT_DOUBLE_EQ(tranNumber("issuevalue"), markup == 0 ? -20 : -7);
    }
}

TEST_F(CostLayersTest, AnIssueBeyondTheLayersFailsAndTheRollbackLeavesThemAlone)
{
    for (const Layer& l : twoDates)
        layer(l);
    // One more than the 10 the two layers hold together.
    transaction(-11);
    {
        // The guard is never committed, so leaving this block rolls back whatever the step had
        // drawn before it failed. The checks have to come after the block.
        TransactionGuard posting(QZDM->KQDATA);
        try {
            inventory::ConsumeCostLayers(
                *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::IssuePosting());
            FAIL() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Insufficient stock for item ANCHOR-1/2"));
        }
    }
    layers.Refresh();
    EXPECT_EQ(layersLeft(), (std::map<int, Left> { { 1, { 5, 50 } }, { 2, { 5, 60 } } }));
    EXPECT_TRUE(rowsOf(LayerKind::Draw).empty());
}

TEST_F(CostLayersTest, StockComingInOpensALayerDatedTheAccountingDate)
{
    TtbTable& control = QZDM->Control;
    if (!control.Active())
        control.Open();
    // The last number used is read before the step runs, because the step takes the next one.
    control.Refresh();
    control.First();
    const int next = control.FieldByName(QStringLiteral("iccostseq")).AsInteger() + 1;
    transaction(2, 21.5);
    const auto result = inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::IssuePosting());
    EXPECT_EQ(result.openedLayer, next);
    // The new layer takes over the transaction's quantity and total cost as they stand, and the
    // cost is not changed in return.
    EXPECT_EQ(layersLeft(), (std::map<int, Left> { { next, { 2, 21.5 } } }));
    ASSERT_TRUE(layers.Locate(QStringLiteral("id"), next));
    EXPECT_EQ(layers.FieldByName(QStringLiteral("trandate")).AsDate(), accounting);
    EXPECT_DOUBLE_EQ(tranNumber("cost"), 21.5);
}

TEST_F(CostLayersTest, ATransferOpensTheDrawnLayersAtTheReceivingLocation)
{
    for (const Layer& l : twoDates)
        layer(l);
    transaction(-7);
    inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::Transfer(shop));
    EXPECT_DOUBLE_EQ(tranNumber("cost"), -74);
    // The receiving location gets one layer for each layer drawn, 5 valued 50 and 2 valued 24,
    // rather than a single one of 7 valued 74. Their new ids are not known here, so only the
    // contents are compared, in id order.
    std::vector<Left> atShop;
    for (const auto& [id, left] : layersLeft(shop))
        atShop.push_back(left);
    EXPECT_EQ(atShop, (std::vector<Left> { { 5, 50 }, { 2, 24 } }));
}

// Layers opened and changed by receipts and invoices (kinds 1, 2 and 3) and
// drawn by the inventory postings: every layer's quantity received plus its
// draws and changes is what it holds, and only layers count as stock.
TEST_F(CostLayersTest, EveryWriterKeepsEachLayerEqualToItsHistory)
{
    // A receipt of 10 at 1.85 and one of 6 valued 12.00.
    transaction(10, 18.5);
    OpenReceiptLayer(*QZDM, layers, stockTran, march1, 10, 18.5);
    transaction(6, 12);
    // The transaction's total of 12 for 6 makes a second layer at 2.00 each, next to the first at
    // 1.85.
    AdjustReceiptLayers(*QZDM, stockTran, march5, 6);
    // An issue of 4 (FIFO), an invoice raising the newer layer's value, a
    // receipt unposting that draws 3, a transfer of 2 and a count of -1.
    transaction(-4);
    inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::IssuePosting());
    // Four from the older layer: 4 x 1.85 = 7.40.
    EXPECT_DOUBLE_EQ(tranNumber("cost"), -7.4);
    transaction(0, 1.2);
    // Layers are numbered in the order opened: the newer follows the older.
    const long long newer = NextLayerWithStock(*QZDM, layers, item, main) + 1;
    // No quantity moves; only the newer layer's value rises, from 12.00 to 13.20.
    ShiftReceiptLayer(layers, stockTran, newer, march5, 0, 1.2);
    transaction(-3);
    AdjustReceiptLayers(*QZDM, stockTran, march5, -3);
    // The unposting draws from the older layer too: 3 x 1.85 = 5.55. That leaves 3 there, which
    // the transfer of 2 and the count of 1 use up.
    EXPECT_DOUBLE_EQ(tranNumber("cost"), -5.55);
    transaction(-2);
    inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::Transfer(shop));
    transaction(-1);
    inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::PhysicalCount());
    // The older layer is used up; the newer holds 6 valued 13.20.
    EXPECT_DOUBLE_EQ(tranNumber("cost"), -1.85);

    // Draws carry negative original quantities, so the sum over all rows of an id gives what
    // should be left. For the older layer that is 10 - 4 - 3 - 2 - 1 = 0.
    std::map<int, double> history;
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QStringLiteral("icvtrans"));
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next())
        history[rows.FieldByName(QStringLiteral("id")).AsInteger()]
            += rows.FieldByName(QStringLiteral("origqty")).AsFloat();
    for (const QString& location : { main, shop })
        for (const auto& [id, left] : layersLeft(location)) {
            SCOPED_TRACE(id);
            EXPECT_NEAR(history[id], left.first, 1e-9);
        }
    // Kinds 2 and 3 are history: a draw of everything takes only the layers.
    transaction(-100);
    const auto all = inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::PhysicalCount());
    // Of the 100 asked for, only the newer layer's 6 are found. The 2 transferred to the other
    // location are not touched.
    EXPECT_DOUBLE_EQ(all.quantityDrawn, 6);
    EXPECT_DOUBLE_EQ(all.valueDrawn, 13.2);
}

}

namespace {

// The guide's walk: the anchors' opening layer at MAIN (60 at 1.85), a
// receipt of 60 more valued 113.80 (with their shares of the freight), and
// an issue of 70 that takes the opening layer first and then 10 of the
// receipt's: 129.97.
TEST_F(CostLayersTest, AnIssueOfSeventyAnchorsTakesTheOpeningLayerFirst)
{
    layer({ 1, QDate(2024, 2, 20), 60, 111 });
    transaction(60, 113.80);
    OpenReceiptLayer(*QZDM, layers, stockTran, QDate(2026, 3, 2), 60, 113.80);
    // The receipt's number is read while it is still the current transaction. The layer it opened
    // carries that number and is found by it, because its id is not known in advance.
    const qint64 received = stockTran.FieldByName(QStringLiteral("counter")).AsLargeInt();
    ASSERT_TRUE(layers.Locate(QStringLiteral("ictranid"), received));
    const int receiptLayer = layers.FieldByName(QStringLiteral("id")).AsInteger();
    transaction(-70);
    inventory::ConsumeCostLayers(
        *QZDM, layers, stockTran, LayerOrder::Fifo, CostLayerOptions::IssuePosting());
    // The receipt's unit cost is 113.80 / 60, so 10 of it come to 18.9667. With the 111 of the
    // opening layer that makes 129.9667, and 94.8333 stays with the remaining 50.
    EXPECT_DOUBLE_EQ(tranNumber("cost"), -129.9667);
    EXPECT_EQ(rowsOf(LayerKind::Draw),
        (std::vector<std::tuple<int, double, double>> { { 1, -60, -111 }, { receiptLayer, -10, -18.9667 } }));
    EXPECT_EQ(layersLeft(), (std::map<int, Left> { { 1, { 0, 0 } }, { receiptLayer, { 50, 94.8333 } } }));
}

}
