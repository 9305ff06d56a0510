/*
 * Drives the rules that TransferLineRules hangs on the transfer line table ictfrs, the way an
 * entry screen would: append a line, set fields, then post, cancel or delete it. Setting a field
 * may fill in others, ask through the scripted dialogs or be refused; posting checks the whole
 * line and gives it its accounts. Storing and deleting lines also keeps the pending quantity in
 * itemlocs in step. Location and item are set before the quantity, since the cost and the stock
 * check depend on both. The last test also deletes a whole batch.
 */
#include "inventory/TransferLines.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace transferlinetests {

// Handed to the rules with the batch number; new lines are expected to take it as their TfrDate.
const QDate batchDate(2026, 11, 2);
constexpr int batch = 7;

class TransferLinesTest : public ::testing::Test {
protected:
    TransferLinesTest()
    {
        lines.SetTableName(QStringLiteral("ictfrs"));
        lines.SetIndexFieldNames(QStringLiteral("batch"));
        // The rules are attached before the table is opened and before any line is appended, so
        // they are in place for the first event a test causes.
        rules = std::make_unique<inventory::TransferLineRules>(*QZDM, lines, batch, batchDate);
        lines.Open();
        // A location under a balancing prefix of its own, needed for the transfer that books
        // intercompany accounts.
        appendRow(
            "location", { { "location", "PROP" }, { "prefix", QStringLiteral("0210").rightJustified(20) } });
    }
    // An item of costing method with quantity on hand at MAIN.
    static void item(const QString& code, int method, double onHand, double value = 10.0)
    {
        // The standard cost of 3.0 and the most recent cost of 4.0 differ from each other and from
        // the averages the tests use where these must be told apart, so the unit cost of a line
        // shows which source it came from.
        appendRow("itmmastr",
            { { "itemcode", code }, { "costingmethod", method }, { "standardcost", 3.0 },
                { "mostrecentcost", 4.0 }, { "stockinguom", "EA" }, { "class", "FASTEN" } });
        // The average cost at the location is value divided by onHand, for example 25 / 10 = 2.50.
        appendRow("itemlocs",
            { { "itemcode", code }, { "location", "MAIN" }, { "qtyonhand", onHand },
                { "valueonhand", value } });
    }
    // An open layer of item at MAIN, received on day of March.
    static void layer(const QString& code, int day, double quantity, double value)
    {
        // Being static, the number goes on rising from call to call, so no two layers share an id.
        static int id = 900;
        // Current and original figures are equal: nothing has been taken from the layer yet.
        appendRow("icvtrans",
            { { "itemcode", code }, { "location", "MAIN" }, { "trantype", 1 }, { "id", ++id },
                { "trandate", QDate(2026, 3, day) }, { "origqty", quantity }, { "origvalue", value },
                { "currqty", quantity }, { "currvalue", value } });
    }
    // Goes through the field, so the rules react just as they do to typed input; a refused value
    // comes out of here as an exception.
    void set(const char* field, const QVariant& value)
    {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    }
    QVariant get(const char* field) const { return lines.FieldByName(QLatin1String(field)).Value(); }
    // A new line of quantity of item from MAIN to SHOP, stored.
    void store(const QString& code, double quantity, const QString& reference = QStringLiteral("R-1"),
        const QString& to = QStringLiteral("SHOP"))
    {
        // The row stays current after the Post, so a test can go on to read, edit or delete the
        // line it has just stored.
        lines.Append();
        set("batch", batch);
        set("transferrefno", reference);
        set("location", "MAIN");
        set("reclocation", to);
        set("itemcode", code);
        set("quantity", quantity);
        lines.Post();
    }
    static double pending(const QString& code)
    {
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", code))
            if (row.value("location").toString().trimmed() == QStringLiteral("MAIN"))
                return row.value("lifofifopending").toDouble();
        // No record at MAIN gives -1, which can't be mistaken for a record with nothing pending.
        return -1;
    }

    OrderEntryCompany company;
    ScriptedDialogService dialogs;
    // Declared before the rules that work on it: members are destroyed in reverse order, so the
    // rules go while the table still exists.
    TtbTable lines { &QZDM->KQDATA };
    std::unique_ptr<inventory::TransferLineRules> rules;
};

TEST_F(TransferLinesTest, NewLinesCarryTheLastStoredLineWhenItHadAReference)
{
    // No line has been stored yet, so the new one gets the batch date and the default location.
    lines.Append();
    EXPECT_EQ(get("TfrDate").toDate(), batchDate);
    EXPECT_EQ(get("location").toString().trimmed(), CtlDefaultLocation.trimmed());
    lines.Cancel();

    item(QStringLiteral("T-AVG"), 1, 50);
    store(QStringLiteral("T-AVG"), 2);
    // Reference and receiving location come from the stored line, while the quantity of 2 is not
    // repeated: it starts at 0 again.
    lines.Append();
    EXPECT_EQ(get("transferrefno").toString(), QStringLiteral("R-1"));
    EXPECT_EQ(get("reclocation").toString(), QStringLiteral("SHOP"));
    EXPECT_EQ(get("TfrDate").toDate(), batchDate);
    EXPECT_EQ(get("conversionfactor").toDouble(), 1);
    EXPECT_EQ(get("quantity").toDouble(), 0);
    lines.Cancel();

    // Without a reference on the last stored line nothing is carried over, so the receiving
    // location starts empty.
    store(QStringLiteral("T-AVG"), 2, QString());
    lines.Append();
    EXPECT_TRUE(get("reclocation").toString().isEmpty());
    lines.Cancel();
}

TEST_F(TransferLinesTest, TheItemPricesTheLineByItsCostingMethod)
{
    // Method 2 takes the standard cost, 5 the most recent cost and 1 the average, 50 / 10 = 5.0.
    // With nothing on hand there is no average to work out, and the line falls back to the most
    // recent cost of 4.0.
    struct Case {
        const char* item;
        int method;
        double onHand, value, unitCost;
    } const cases[] = {
        { "T-STD", 2, 10, 50, 3.0 },
        { "T-LAST", 5, 10, 50, 4.0 },
        { "T-AVG", 1, 10, 50, 5.0 },
        { "T-EMPTY", 1, 0, 0, 4.0 },
    };
    // T-EMPTY has no stock, so its quantity of 2 brings up the shortage question; OK lets the line
    // keep it.
    dialogs.answerEvery(QStringLiteral("You are transfering more stock"), DialogButton::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        item(QLatin1String(c.item), c.method, c.onHand, c.value);
        lines.Append();
        set("location", "MAIN");
        set("itemcode", QLatin1String(c.item));
        EXPECT_EQ(get("unitcost").toDouble(), c.unitCost);
        EXPECT_EQ(get("uom").toString().trimmed(), QStringLiteral("EA"));
        set("quantity", 2.0);
        EXPECT_EQ(get("extendedcost").toDouble(), 2 * c.unitCost);
        lines.Cancel();
    }
}

// A LIFO or FIFO line shows, as soon as its quantity is typed, the cost its
// posting will take from the shipping location's layers (5 at 2.00, then 5
// at 3.00; the location's average is 2.50), after what the batch's earlier
// lines take; an edited line counts once. Other items keep the average.
TEST_F(TransferLinesTest, ALayeredLineShowsTheCostItsPostingWillTake)
{
    // With an earlier line of 4, FIFO has 1 left at 2.00 and takes 3 at 3.00: 11.00, or 2.75 a
    // unit. LIFO has 1 left at 3.00 and takes 3 at 2.00: 9.00, or 2.25 a unit.
    struct Case {
        const char* item;
        int method;
        double earlier; // a line of the item stored before, 0 for none
        double quantity;
        double unitCost, extendedCost;
    } const cases[] = {
        { "T-FIFO", 4, 0, 3, 2.0, 6.0 },
        { "T-FIFO-AFTER", 4, 4, 4, 2.75, 11.0 },
        { "T-LIFO", 3, 0, 3, 3.0, 9.0 },
        { "T-LIFO-AFTER", 3, 4, 4, 2.25, 9.0 },
        { "T-AVG", 1, 0, 3, 2.5, 7.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString code = QLatin1String(c.item);
        // Ten on hand cover the earlier line and the new one together, so no shortage gets in the
        // way of the costs.
        item(code, c.method, 10, 25);
        layer(code, 1, 5, 10.0);
        layer(code, 2, 5, 15.0);
        if (c.earlier != 0)
            store(code, c.earlier);
        lines.Append();
        set("location", "MAIN");
        set("itemcode", code);
        EXPECT_DOUBLE_EQ(get("unitcost").toDouble(), 2.5) << "the average until a quantity is typed";
        set("quantity", c.quantity);
        EXPECT_DOUBLE_EQ(get("unitcost").toDouble(), c.unitCost);
        EXPECT_DOUBLE_EQ(get("extendedcost").toDouble(), c.extendedCost);
        set("reclocation", "SHOP");
        lines.Post();
        // Read again after the Post, to show that storing the line keeps the cost that was shown
        // while typing.
        EXPECT_NEAR(get("extendedcost").toDouble(), c.extendedCost, 1e-9);
    }

    // The stored FIFO line edited to 6 takes the first layer and one of the
    // second, not what it held itself.
    ASSERT_TRUE(lines.Locate(QStringLiteral("itemcode"), QStringLiteral("T-FIFO")));
    // The line holds 3 of the first layer itself. Leaving that out, 6 units cost 5 x 2.00 + 1 x
    // 3.00 = 13.00; counted twice, they would come to 2 x 2.00 + 4 x 3.00 = 16.00.
    lines.Edit();
    set("quantity", 6.0);
    EXPECT_DOUBLE_EQ(get("extendedcost").toDouble(), 13.0);
    lines.Cancel();

    // Layers short of the quantity leave the line at the average.
    item(QStringLiteral("T-FIFO-BARE"), 4, 10, 25);
    // This item has 10 on hand but no layers at all, so 2 units stay at the average: 2 x 2.50 =
    // 5.00.
    lines.Append();
    set("location", "MAIN");
    set("itemcode", QStringLiteral("T-FIFO-BARE"));
    set("quantity", 2.0);
    EXPECT_DOUBLE_EQ(get("extendedcost").toDouble(), 5.0);
    lines.Cancel();
}

TEST_F(TransferLinesTest, MoreThanIsAvailableIsRefusedForLayersAndAskedOtherwise)
{
    item(QStringLiteral("T-FIFO"), 4, 2.3);
    item(QStringLiteral("T-STD"), 2, 2.3);
    // A layered item is refused whichever button is pressed; for the other item OK accepts the
    // shortage and Cancel refuses it.
    struct Case {
        const char* item;
        DialogButton answer;
        bool accepted;
    } const cases[] = {
        { "T-FIFO", DialogButton::Ok, false },
        { "T-FIFO", DialogButton::Cancel, false },
        { "T-STD", DialogButton::Ok, true },
        { "T-STD", DialogButton::Cancel, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.answer == DialogButton::Ok ? " OK" : " Cancel"));
        lines.Append();
        set("location", "MAIN");
        set("itemcode", QLatin1String(c.item));
        // The answer is laid down before the quantity is set, because the question comes up inside
        // that call. Its text carries the quantity on hand.
        dialogs.answer(
            c.answer, QStringLiteral("You are transfering more stock then you have on hand (2.3). "));
        // A refusal arrives as EAbort. It is swallowed here so that the check below can see that
        // the field went back to 0.
        try {
            set("quantity", 2.4);
        } catch (const EAbort&) {
        }
        EXPECT_EQ(get("quantity").toDouble(), c.accepted ? 2.4 : 0);
        lines.Cancel();
    }
    // The sign is checked as soon as the quantity is set, even before the line has an item or a
    // location.
    EXPECT_EQ(testsupport::refusalOf([this] {
        lines.Append();
        set("quantity", -1.0);
    }),
        "Transfers can not be negative!\nTo reverse a transfer please swap the Shipping and Receiving "
        "locations.");
    lines.Cancel();
}

TEST_F(TransferLinesTest, AStoredLineIsCheckedAndGetsItsAccounts)
{
    item(QStringLiteral("T-AVG"), 1, 50);
    // Each case mends what the one before was refused for, so the list also shows the order of the
    // checks: item, quantity, receiving location, then cost. The lower-case "main" is still
    // recognised as the shipping location.
    struct Case {
        const char* name;
        QVariantMap values;
        const char* refusal;
    } const cases[] = {
        { "no item", { { "quantity", 1.0 } }, "Item cannot be Blank" },
        { "no quantity", { { "itemcode", "T-AVG" } }, "Quantity cannot be Zero" },
        { "no receiving location", { { "itemcode", "T-AVG" }, { "quantity", 1.0 } },
            "Ship to location cannot be blank!" },
        { "receiving at the shipping location",
            { { "itemcode", "T-AVG" }, { "quantity", 1.0 }, { "reclocation", "main" } },
            "Ship to location cannot be the same as the Ship from location!" },
        { "no cost",
            { { "itemcode", "T-AVG" }, { "quantity", 1.0 }, { "reclocation", "SHOP" }, { "unitcost", 0.0 } },
            "Cost cannot be Zero" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Append();
        set("location", "MAIN");
        // The map runs in key order: itemcode, quantity, reclocation, unitcost. So the cost of 0
        // is set last and replaces the one that the item had filled in.
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            set(it.key().toLatin1().constData(), it.value());
        // A refused Post leaves the line unsaved and still being edited, hence the Cancel before
        // the next case appends.
        EXPECT_EQ(testsupport::refusalOf([this] { lines.Post(); }), c.refusal);
        lines.Cancel();
    }
    // An unknown location is refused when the field is set, without waiting for the Post.
    EXPECT_EQ(testsupport::refusalOf([this] {
        lines.Append();
        set("reclocation", "NOWHERE");
    }),
        "Invalid Location");
    lines.Cancel();
    EXPECT_TRUE(rowsWhere("ictfrs", "batch", batch).empty());

    // Both locations under one balancing prefix: no intercompany accounts.
    store(QStringLiteral("T-AVG"), 1);
    EXPECT_FALSE(get("debitac").toString().trimmed().isEmpty());
    EXPECT_TRUE(get("icdebitac").toString().trimmed().isEmpty());
    EXPECT_TRUE(get("iccreditac").toString().trimmed().isEmpty());
    // Another company's location: each side books against the other.
    store(QStringLiteral("T-AVG"), 1, QStringLiteral("R-2"), QStringLiteral("PROP"));
    // PROP lies under the other prefix, so the two sides no longer share one account and both
    // intercompany accounts are filled.
    EXPECT_NE(get("debitac"), get("creditac"));
    EXPECT_FALSE(get("icdebitac").toString().trimmed().isEmpty());
    EXPECT_FALSE(get("iccreditac").toString().trimmed().isEmpty());
}

TEST_F(TransferLinesTest, ThePendingQuantityFollowsTheStoredLines)
{
    item(QStringLiteral("T-FIFO"), 4, 20);
    store(QStringLiteral("T-FIFO"), 5);
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 5);
    lines.Edit();
    set("quantity", 3.0);
    // Storing the edit replaces the old quantity instead of adding to it: 5 becomes 3, not 8.
    lines.Post();
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 3);
    // An edit given up holds the stored quantity again.
    lines.Edit();
    set("quantity", 1.0);
    lines.Cancel();
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 3);
    // Two lines now add up, 3 + 4 = 7; deleting the current one, the line of 4, brings it back to
    // 3.
    store(QStringLiteral("T-FIFO"), 4);
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 7);
    lines.Delete();
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 3);

    appendRow("ictfrsbtch", { { "batchno", batch }, { "status", 0 } });
    TtbTable batches(&QZDM->KQDATA);
    batches.SetTableName(QStringLiteral("ictfrsbtch"));
    batches.Open();
    // DeleteTransferBatch works on the row the table stands on, so the batch has to be found
    // first.
    ASSERT_TRUE(batches.Locate(QStringLiteral("batchno"), batch));
    // Releases the 3 still pending and removes the line, but keeps the batch row itself and marks
    // it with status 2.
    inventory::DeleteTransferBatch(batches);
    EXPECT_EQ(pending(QStringLiteral("T-FIFO")), 0);
    EXPECT_TRUE(rowsWhere("ictfrs", "batch", batch).empty());
    EXPECT_EQ(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("status").toInt(), 2);
}

}
