/*
 * Checks how stock cost layers, kept as icvtrans rows, are drawn down and opened in a sample
 * company database. The fixture empties icvtrans and posts one ictrans row for the item. A test
 * then adds layers of known quantity and value or fills in a receipt, calls ConsumeReceiptLayers
 * or AdjustReceiptLayers, and reads the stored rows back through a separate table. Tests that take
 * stock set the costing method first, because it decides which layer gives up stock first.
 */
#include "receiving/ReceiptLayers.h"

#include <gtest/gtest.h>

#include <QDate>

#include "data/UQZDM.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

const QString item = QStringLiteral("ANCHOR-1/2");
const QString location = QStringLiteral("MAIN");

class ReceiptLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample's opening layers of the anchors stay out of these cases.
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        while (!layers.IsEmpty())
            layers.Delete();
        stockTran.SetTableName(QStringLiteral("ictrans"));
        stockTran.Open();
        stockTran.Append();
        stockTran.FieldByName(QStringLiteral("itemcode")).SetAsString(item);
        stockTran.FieldByName(QStringLiteral("location")).SetAsString(location);
        stockTran.FieldByName(QStringLiteral("quantity")).SetAsFloat(-4);
        stockTran.Post();
    }
    void costing(int method)
    {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), item));
        items.Edit();
        items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(method);
        items.Post();
        // The shared Items table may already be open with the old method in its current row, and
        // the change above went through a separate table.
        if (QZDM->Items.Active())
            QZDM->Items.Refresh();
    }
    void layer(int id, const QDate& date, double quantity, double value)
    {
        // Original and current amounts start equal, so the layer counts as untouched.
        appendRow("icvtrans",
            { { "itemcode", item }, { "location", location }, { "trantype", 1 }, { "trandate", date },
                { "id", id }, { "origqty", quantity }, { "origvalue", value }, { "currqty", quantity },
                { "currvalue", value } });
    }
    // Quantity and value left in a layer.
    std::pair<double, double> left(int id)
    {
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        // The type is part of the search because a withdrawal is stored under the id of the layer
        // it drew on, with trantype 3. ASSERT_TRUE would not compile in a function that returns a
        // value.
        EXPECT_TRUE(layers.Locate(QStringLiteral("id;trantype"), QVariantList { id, 1 }));
        return { layers.FieldByName(QStringLiteral("currqty")).AsFloat(),
            layers.FieldByName(QStringLiteral("currvalue")).AsFloat() };
    }

    OrderEntryCompany company;
    // Declared after company, so it is built later and destroyed earlier than the company.
    TtbTable stockTran { &QZDM->KQDATA };
    const QDate older { 2026, 1, 5 };
    const QDate newer { 2026, 2, 5 };
};

TEST_F(ReceiptLayersTest, FifoTakesTheOldestLayersAndLifoTheNewest)
{
    struct Case {
        const char* name;
        int method;
        std::pair<double, double> olderLeft, newerLeft;
    };
    // Taking 15: FIFO empties layer 8 and takes 5 at 3.00 from layer 9, leaving 5 worth 15. LIFO
    // empties layer 9 and takes 5 at 2.00 from layer 8, leaving 5 worth 10.
    for (const Case& c :
        { Case { "FIFO", 4, { 0, 0 }, { 5, 15 } }, Case { "LIFO", 3, { 5, 10 }, { 0, 0 } } }) {
        SCOPED_TRACE(c.name);
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        // SetUp runs once for the test, not for each case, so the second case would otherwise meet
        // the first one's layers.
        while (!layers.IsEmpty())
            layers.Delete();
        costing(c.method);
        // An emptied layer, older than both, is never touched.
        layer(7, QDate(2025, 12, 1), 0, 0);
        layer(8, older, 10, 20);
        layer(9, newer, 10, 30);
        ConsumeReceiptLayers(*QZDM, stockTran, 15);
        EXPECT_EQ(left(8), c.olderLeft);
        EXPECT_EQ(left(9), c.newerLeft);
        EXPECT_EQ(left(7), std::make_pair(0.0, 0.0));
    }
}

TEST_F(ReceiptLayersTest, TakingMoreThanTheLayersHoldRecordsWhatWasTaken)
{
    costing(4);
    layer(3, older, 3, 9);
    // 4 are asked for but 3 exist, so the withdrawal and the stock transaction's cost carry 3 at
    // 3.00, which is -9 and not -12.
    AdjustReceiptLayers(*QZDM, stockTran, newer, -4);
    EXPECT_EQ(left(3), std::make_pair(0.0, 0.0));
    TtbTable layers(&QZDM->KQDATA);
    layers.SetTableName(QStringLiteral("icvtrans"));
    layers.Open();
    ASSERT_TRUE(layers.Locate(QStringLiteral("trantype"), 3));
    EXPECT_EQ(layers.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    EXPECT_DOUBLE_EQ(layers.FieldByName(QStringLiteral("origqty")).AsFloat(), -3);
    EXPECT_DOUBLE_EQ(layers.FieldByName(QStringLiteral("origvalue")).AsFloat(), -9);
    EXPECT_EQ(layers.FieldByName(QStringLiteral("trandate")).AsDate(), newer);
    EXPECT_EQ(layers.FieldByName(QStringLiteral("ictranid")).AsLargeInt(),
        stockTran.FieldByName(QStringLiteral("counter")).AsLargeInt());
    // The emptied layer stays as a row beside its withdrawal.
    EXPECT_EQ(layers.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(stockTran.FieldByName(QStringLiteral("cost")).AsFloat(), -9);
}

TEST_F(ReceiptLayersTest, APartOfAFractionalLayerKeepsItsUnitCost)
{
    costing(4);
    layer(4, older, 0.5, 1);
    // The unit cost is 1 / 0.5 = 2, so taking 0.25 removes 0.5 of the value.
    ConsumeReceiptLayers(*QZDM, stockTran, 0.25);
    EXPECT_EQ(left(4), std::make_pair(0.25, 0.5));
}

TEST_F(ReceiptLayersTest, AReceiptOpensALayerNumberedFromTheCompanyCounter)
{
    TtbTable& control = QZDM->Control;
    if (!control.Active())
        control.Open();
    control.Refresh();
    control.First();
    const long long before = control.FieldByName(QStringLiteral("iccostseq")).AsLargeInt();
    stockTran.Edit();
    stockTran.FieldByName(QStringLiteral("quantity")).SetAsFloat(60);
    // This is the cost of all 60 units, and it becomes the value of the new layer.
    stockTran.FieldByName(QStringLiteral("cost")).SetAsFloat(57);
    stockTran.Post();
    AdjustReceiptLayers(*QZDM, stockTran, newer, 60);
    control.Refresh();
    control.First();
    EXPECT_EQ(control.FieldByName(QStringLiteral("iccostseq")).AsLargeInt(), before + 1);
    EXPECT_EQ(left(int(before + 1)), std::make_pair(60.0, 57.0));
}

}
