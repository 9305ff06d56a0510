/*
 * Checks the inventory functions that name transaction types, work out average costs, move stock
 * figures and delete items. The tests prepare rows with setRow or appendRow, call the function,
 * then read the outcome back with figure or count, which open a table of their own and so see what
 * was stored. Because setRow writes beside the shared item tables of QZDM, it also refreshes those
 * that are open. Several tests overwrite the figures of one sample item, the anchor, relying on a
 * fixture built anew for each test.
 */
#include "inventory/ItemDeletion.h"
#include "inventory/StockFigures.h"
#include "inventory/StockIssueLines.h"
#include "inventory/StockTransactions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

const QString anchor = QStringLiteral("ANCHOR-1/2");

class StockRecordsTest : public ::testing::Test {
protected:
    // Sets fields of a row found by keyFields.
    void setRow(const char* table, const QString& keyFields, const QVariant& key, const QVariantMap& values)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        // A missing row ends this helper before Edit, but ASSERT_TRUE returns from the helper
        // alone: the calling test records the failure and runs on.
        ASSERT_TRUE(rows.Locate(keyFields, key, loCaseInsensitive));
        rows.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.FieldByName(it.key()).SetValue(it.value());
        rows.Post();
        // The values went in through a separate table object, so the shared tables are refreshed
        // to stop code under test from reading rows they loaded earlier. A closed table is
        // skipped, having nothing to reload.
        for (TtbTable* shared : { &QZDM->Items, &QZDM->ItemLocations })
            if (shared->Active())
                shared->Refresh();
    }
    // Rows of table whose field equals value.
    int count(const char* table, const char* field, const QString& value)
    {
        // Adds up the comparisons row by row, true counting as 1. Case is ignored, but nothing is
        // trimmed here.
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        int found = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            found
                += rows.FieldByName(QLatin1String(field)).AsString().compare(value, Qt::CaseInsensitive) == 0;
        return found;
    }
    double figure(const char* table, const QString& keyFields, const QVariant& key, const char* field)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        // EXPECT_TRUE, as gtest's ASSERT macros need a function returning void. After a failed
        // lookup the field is still read, so the number returned then means nothing.
        EXPECT_TRUE(rows.Locate(keyFields, key, loCaseInsensitive));
        return rows.FieldByName(QLatin1String(field)).AsFloat();
    }

    OrderEntryCompany company;
};

TEST_F(StockRecordsTest, TransactionTypesHaveTheirNames)
{
    EXPECT_EQ(inventory::StockTransactionTypeName(1), QStringLiteral("Stock Receipt"));
    EXPECT_EQ(inventory::StockTransactionTypeName(5), QStringLiteral("Stock Receipt"));
    EXPECT_EQ(inventory::StockTransactionTypeName(4), QStringLiteral("Issue to a GL Account"));
    EXPECT_EQ(inventory::StockTransactionTypeName(13), QStringLiteral("SM Inventory Useage"));
    EXPECT_EQ(inventory::StockTransactionTypeName(0), QString());
    EXPECT_EQ(inventory::StockTransactionTypeName(14), QString());
}

TEST_F(StockRecordsTest, AverageCostNeedsAQuantityOnHand)
{
    EXPECT_EQ(inventory::AverageCost(0, 25), std::nullopt);
    // 10 / 3 is expected as 3.3333, so the average is rounded to four decimals. A negative
    // quantity is still divided, 5 / -2 giving -2.5, while a quantity of zero gives no value
    // rather than 0.
    EXPECT_EQ(inventory::AverageCost(3, 10), std::optional<double>(3.3333));
    EXPECT_EQ(inventory::AverageCost(-2, 5), std::optional<double>(-2.5));
}

TEST_F(StockRecordsTest, TheLocationAverageBehindAnIssueLineFollowsTheCallersForm)
{
    struct Case {
        double quantity, value, aboveZero, nonZero;
    };
    using inventory::AverageCostForm;
    // Quantity and value are followed by the two expected averages. -4 valued -10 averages 2.5
    // where both need only be non-zero, but 0 where both must be above zero; 4 valued -10 gives
    // -2.5 and 0. With a zero on either side both forms return 0.
    for (const Case& c : { Case { 4, 10, 2.5, 2.5 }, Case { -4, -10, 0, 2.5 }, Case { 4, -10, 0, -2.5 },
             Case { 0, 10, 0, 0 }, Case { 4, 0, 0, 0 } }) {
        SCOPED_TRACE(QStringLiteral("%1 valued %2").arg(c.quantity).arg(c.value).toStdString());
        setRow("itemlocs", QStringLiteral("itemcode;location"),
            QVariantList { anchor, QStringLiteral("MAIN") },
            { { QStringLiteral("qtyonhand"), c.quantity }, { QStringLiteral("valueonhand"), c.value } });
        EXPECT_DOUBLE_EQ(
            inventory::LocationAverageCost(anchor, QStringLiteral("MAIN"), AverageCostForm::BothAboveZero),
            c.aboveZero);
        EXPECT_DOUBLE_EQ(
            inventory::LocationAverageCost(anchor, QStringLiteral("MAIN"), AverageCostForm::BothNonZero),
            c.nonZero);
    }
}

TEST_F(StockRecordsTest, TheFigureStepMovesItemAndLocationAndSkipsNonStockItems)
{
    const double itemQuantity = figure("itmmastr", QStringLiteral("itemcode"), anchor, "quantityonhand");
    const double itemValue = figure("itmmastr", QStringLiteral("itemcode"), anchor, "valueonhand");
    inventory::StockFigures figures(*QZDM);
    // A location the item has no row at gains one.
    EXPECT_TRUE(figures.Move(anchor, QStringLiteral("YARD2"), 3, 5.55555));
    // 5.55555 is stored as 5.5556, rounded to four decimals. The row is new, so its value is the
    // moved amount alone; the item's value below is a sum of doubles, hence the tolerance there.
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("itemcode;location"),
                         QVariantList { anchor, QStringLiteral("YARD2") }, "valueonhand"),
        5.5556);
    EXPECT_DOUBLE_EQ(
        figure("itmmastr", QStringLiteral("itemcode"), anchor, "quantityonhand"), itemQuantity + 3);
    EXPECT_NEAR(
        figure("itmmastr", QStringLiteral("itemcode"), anchor, "valueonhand"), itemValue + 5.5556, 1e-9);

    // For a non-stock item Move answers false and the item's quantity stays at the 3 gained above.
    // An item code with no record is an error instead and throws.
    setRow("itmmastr", QStringLiteral("itemcode"), anchor, { { QStringLiteral("nonstockitem"), true } });
    EXPECT_FALSE(figures.Move(anchor, QStringLiteral("SHOP"), 3, 6));
    EXPECT_DOUBLE_EQ(
        figure("itmmastr", QStringLiteral("itemcode"), anchor, "quantityonhand"), itemQuantity + 3);
    EXPECT_THROW(figures.Move(QStringLiteral("NO-SUCH"), QStringLiteral("MAIN"), 1, 1), Exception);
}

TEST_F(StockRecordsTest, AnItemWithStockOrOrdersIsNotDeleted)
{
    struct Case {
        const char* file;
        QVariantMap values;
        const char* message;
    };
    // Written to the item before each case, so a figure left by the case before cannot cause the
    // refusal instead.
    const QVariantMap clear = { { QStringLiteral("quantityonhand"), 0 }, { QStringLiteral("valueonhand"), 0 },
        { QStringLiteral("quantityonorder"), 0 } };
    const std::vector<Case> cases = {
        { "itmmastr", { { QStringLiteral("quantityonhand"), 2 } }, "Item still has quantity on hand" },
        { "itmmastr", { { QStringLiteral("quantityonorder"), 2 } },
            "Item still has outstanding purchase orders." },
        { "itmmastr", { { QStringLiteral("valueonhand"), 2 } }, "Item still has Value on Hand" },
        { "itemlocs", { { QStringLiteral("qtyonhand"), 2 } },
            "Item still has quantity on hand in Location MAIN" },
        { "itemlocs", { { QStringLiteral("qtyonhand"), 0 }, { QStringLiteral("valueonhand"), 2 } },
            "Item still has Value on hand in Location MAIN" },
    };
    for (const QString& location : { QStringLiteral("MAIN"), QStringLiteral("SHOP") })
        setRow("itemlocs", QStringLiteral("itemcode;location"), QVariantList { anchor, location },
            { { QStringLiteral("qtyonhand"), 0 }, { QStringLiteral("valueonhand"), 0 } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        setRow("itmmastr", QStringLiteral("itemcode"), anchor, clear);
        if (qstrcmp(c.file, "itmmastr") == 0)
            setRow("itmmastr", QStringLiteral("itemcode"), anchor, c.values);
        else
            setRow("itemlocs", QStringLiteral("itemcode;location"),
                QVariantList { anchor, QStringLiteral("MAIN") }, c.values);
        // EXPECT_THROW would check the type alone; the catch is written out to compare the
        // message, which tells which figure stopped the deletion. ADD_FAILURE does not throw, so
        // the row count below is checked either way.
        try {
            inventory::DeleteItem(*QZDM, anchor);
            ADD_FAILURE() << "deleted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
        EXPECT_EQ(count("itmmastr", "itemcode", anchor), 1);
        // The clear values reset the item record only, so MAIN is emptied here for the next case.
        setRow("itemlocs", QStringLiteral("itemcode;location"),
            QVariantList { anchor, QStringLiteral("MAIN") },
            { { QStringLiteral("qtyonhand"), 0 }, { QStringLiteral("valueonhand"), 0 } });
    }
}

TEST_F(StockRecordsTest, DeletingAnItemTakesItsCompanionsAndLeavesOthersNamingIt)
{
    const QString item = QStringLiteral("GONE-1");
    appendRow("itmmastr",
        { { "itemcode", item }, { "itemdescription", QStringLiteral("Going") },
            { "class", QStringLiteral("FASTEN") } });
    appendRow("itemlocs", { { "itemcode", item }, { "location", QStringLiteral("MAIN") } });
    appendRow("unitsofm",
        { { "itemcode", item }, { "alternativeuom", QStringLiteral("EA") }, { "conversionfactor", 1 } });
    // The two rows point opposite ways: the first belongs to the item being deleted, the second to
    // the anchor and merely names that item.
    appendRow("icaltern", { { "itemcode", item }, { "alternate", anchor } });
    appendRow("icaltern", { { "itemcode", anchor }, { "alternate", item } });
    appendRow("icitmset", { { "itemcode", item }, { "setitem", anchor } });
    appendRow("icsuppitms", { { "itemcode", item }, { "supplier", QStringLiteral("V1") } });
    appendRow("iccontract",
        { { "ITEMCODE", item }, { "LOCATION", QStringLiteral("MAIN") },
            { "SUPPLIER", QStringLiteral("V1") } });
    appendRow("icpricelist", { { "itemcode", item }, { "pricelistcode", QStringLiteral("RETAIL") } });
    // Taken after the reverse row was added, so an unchanged count at the end shows that the
    // anchor's row survived the deletion.
    const int anchorAlternates = count("icaltern", "itemcode", anchor);
    inventory::DeleteItem(*QZDM, item);
    for (const char* file :
        { "itmmastr", "itemlocs", "unitsofm", "icaltern", "icitmset", "icsuppitms", "icpricelist" }) {
        SCOPED_TRACE(file);
        EXPECT_EQ(count(file, "itemcode", item), 0);
    }
    EXPECT_EQ(count("iccontract", "ITEMCODE", item), 0);
    EXPECT_EQ(count("icaltern", "itemcode", anchor), anchorAlternates);
}

}
