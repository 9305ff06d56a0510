/*
 * Checks PostTransferBatch, which turns the lines of a transfer batch into stock movements. A line
 * becomes a transfer-out row (type 6) at the shipping location and a transfer-in row (type 7) at
 * the receiving one; for stock items the quantities and values in itemlocs follow, and for LIFO
 * and FIFO items the cost layers in icvtrans too. Afterwards the lines are gone and the batch has
 * status 1. The fixture makes an open batch, tests add items before the lines that use them, post,
 * and read the files back. The last tests show that a posting happens completely or not at all.
 */
#include "inventory/TransferPosting.h"

#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/CostLayers.h"
#include "inventory/StockBatches.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::dumpFile;
using receipttests::rowsWhere;

namespace transferpostingtests {

const QString shipping = QStringLiteral("MAIN");
const QString receiving = QStringLiteral("SHOP");
// Differs from the accounting date of the batch below, so a test can tell which of the two a
// posted row took.
const QDate transferDate(2026, 11, 20);
const QDate batchAccounting(2026, 11, 30);
constexpr int batch = 41;

// The value is that of the whole layer, not of one unit.
struct TransferLayer {
    QDate date;
    double quantity, value;
};

class TransferPostingTest : public ::testing::Test {
protected:
    TransferPostingTest()
    {
        // Status 0 is an open batch. It has no lines until a test adds them.
        appendRow("ictfrsbtch",
            { { "batchno", batch }, { "status", 0 }, { "batchdate", transferDate },
                { "AccountingDate", batchAccounting }, { "description", "Shop restock" } });
    }

    // An item of costing method with quantity and value at the shipping location.
    static void item(const QString& code, int method, double quantity, double value,
        const std::vector<TransferLayer>& layers = {}, bool nonStock = false, double pending = 0)
    {
        // The master record gets the same quantity and value as the one location, so the totals
        // start out in agreement.
        appendRow("itmmastr",
            { { "itemcode", code }, { "costingmethod", method }, { "nonstockitem", nonStock },
                { "quantityonhand", quantity }, { "valueonhand", value } });
        // The pending quantity has to be passed in because these tests write their lines directly.
        // Line entry would have added it, and posting takes it off again.
        appendRow("itemlocs",
            { { "itemcode", code }, { "location", shipping }, { "qtyonhand", quantity },
                { "valueonhand", value }, { "lifofifopending", pending } });
        // The ids rise in the order of the list, so the layers are numbered as they are given,
        // oldest first in the tests here.
        int id = 900;
        for (const TransferLayer& l : layers)
            appendRow("icvtrans",
                { { "itemcode", code }, { "location", shipping }, { "trantype", 1 }, { "id", ++id },
                    { "trandate", l.date }, { "origqty", l.quantity }, { "origvalue", l.value },
                    { "currqty", l.quantity }, { "currvalue", l.value } });
    }
    static void line(const QString& code, double quantity, double unitCost, const QVariantMap& more = {})
    {
        // The line goes straight into the file without the entry rules, so the caller answers for
        // its cost and accounts. For layered items the extended cost given here is not what gets
        // posted: 7 x 2.50 = 17.50, while the layers give 16.00 or 19.00.
        QVariantMap values { { "batch", batch }, { "itemcode", code }, { "location", shipping },
            { "reclocation", receiving }, { "quantity", quantity }, { "conversionfactor", 1.0 },
            { "unitcost", unitCost }, { "extendedcost", quantity * unitCost }, { "TfrDate", transferDate },
            { "transferrefno", "T-1" }, { "debitac", "014000.00" }, { "creditac", "014000.00" } };
        // Entries in more replace the defaults of the same name and add those that are not there,
        // such as markuprate.
        for (auto it = more.begin(); it != more.end(); ++it)
            values[it.key()] = it.value();
        appendRow("ictfrs", values);
    }
    static QVariantMap stockAt(const QString& code, const QString& location)
    {
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", code))
            if (row.value("location").toString().trimmed() == location)
                return row;
        // An empty map means there is no record at that location, which tests use to check that
        // none was made.
        return {};
    }
    // Returns the first row of the type; that is enough because the tests give an item one line,
    // and so one row of each type.
    static QVariantMap transaction(const QString& code, int type)
    {
        for (const QVariantMap& row : rowsWhere("ictrans", "itemcode", code))
            if (row.value("transactiontype").toInt() == type)
                return row;
        return {};
    }
    // "kind location quantity/value" of the item's cost-layer rows, in key order.
    static QStringList layerRows(const QString& code)
    {
        QStringList rows;
        for (const QVariantMap& row : rowsWhere("icvtrans", "itemcode", code)) {
            // A layer (kind 1) is shown with what is left in it. A row that records a taking (kind
            // 2) is shown with its original figures, which are negative.
            const bool layer = row.value("trantype").toInt() == 1;
            rows << QStringLiteral("%1 %2 %3/%4")
                        .arg(row.value("trantype").toInt())
                        .arg(row.value("location").toString().trimmed())
                        .arg(row.value(layer ? "currqty" : "origqty").toDouble())
                        .arg(row.value(layer ? "currvalue" : "origvalue").toDouble());
        }
        return rows;
    }
    // One text of all the files compared before and after a posting, so a change in any of them
    // shows up as a difference.
    static QString files()
    {
        return dumpFile("ictfrsbtch") + dumpFile("ictfrs") + dumpFile("itemlocs") + dumpFile("itmmastr")
            + dumpFile("ictrans") + dumpFile("icvtrans") + dumpFile("control");
    }

    OrderEntryCompany company;
};

// Five units at 2.00, then five at 3.00. The unequal prices make FIFO and LIFO give different
// costs for the same quantity.
const std::vector<TransferLayer> twoLayers
    = { { QDate(2026, 3, 1), 5, 10.00 }, { QDate(2026, 3, 5), 5, 15.00 } };

// The cost is the total taken from the layers, and layerRows is the expected result of layerRows()
// once the batch is posted.
struct LayerCase {
    const char* name;
    int method;
    std::vector<TransferLayer> layers;
    double quantity;
    double cost;
    QStringList layerRows;
};

TEST_F(TransferPostingTest, LayersTakenAtTheShippingLocationOpenAgainAtTheReceivingOne)
{
    // For 7 units FIFO takes 5 x 2.00 + 2 x 3.00 = 16.00 and leaves 3 worth 9; LIFO takes 5 x 3.00
    // + 2 x 2.00 = 19.00 and leaves 3 worth 6. At SHOP the part taken last is listed first. In
    // ShortLayers the layer holds 3 of the 5 units: all 5 move, but the cost is the 6.00 found and
    // the new layer holds 3.
    const LayerCase cases[] = {
        { "FIFO", 4, twoLayers, 7, 16.00,
            { "1 MAIN 0/0", "1 MAIN 3/9", "2 MAIN -5/-10", "2 MAIN -2/-6", "1 SHOP 2/6", "1 SHOP 5/10" } },
        { "LIFO", 3, twoLayers, 7, 19.00,
            { "1 MAIN 3/6", "1 MAIN 0/0", "2 MAIN -5/-15", "2 MAIN -2/-4", "1 SHOP 2/4", "1 SHOP 5/15" } },
        { "ShortLayers", 4, { { QDate(2026, 3, 1), 3, 6.00 } }, 5, 6.00,
            { "1 MAIN 0/0", "2 MAIN -3/-6", "1 SHOP 3/6" } },
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("T-") + QLatin1String(c.name);
        // The pending quantity equals that of the line, as if the line had been entered normally,
        // so it should end at 0.
        item(code, c.method, 10, 25.00, c.layers, false, c.quantity);
        line(code, c.quantity, 2.50);
    }
    // All cases are posted as lines of one batch, which also shows that the items don't disturb
    // each other's layers.
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("T-") + QLatin1String(c.name);
        EXPECT_EQ(transaction(code, 6).value("cost").toDouble(), -c.cost);
        EXPECT_EQ(transaction(code, 6).value("quantity").toDouble(), -c.quantity);
        EXPECT_EQ(transaction(code, 7).value("cost").toDouble(), c.cost);
        EXPECT_EQ(transaction(code, 7).value("quantity").toDouble(), c.quantity);
        EXPECT_EQ(layerRows(code), c.layerRows);
        // For FIFO 25.00 - 16.00 = 9.00 stays behind, which is also the value of the layer that is
        // left.
        EXPECT_EQ(stockAt(code, shipping).value("valueonhand").toDouble(), 25.00 - c.cost);
        EXPECT_EQ(stockAt(code, shipping).value("qtyonhand").toDouble(), 10 - c.quantity);
        EXPECT_EQ(stockAt(code, shipping).value("lifofifopending").toDouble(), 0);
        // No row stood at the receiving location: the transfer makes it.
        EXPECT_EQ(stockAt(code, receiving).value("valueonhand").toDouble(), c.cost);
        EXPECT_EQ(stockAt(code, receiving).value("qtyonhand").toDouble(), c.quantity);
        // The goods arrive at the cost they left with, so the item's totals over all locations
        // don't change.
        const QVariantMap master = rowsWhere("itmmastr", "itemcode", code).at(0);
        EXPECT_EQ(master.value("quantityonhand").toDouble(), 10);
        EXPECT_EQ(master.value("valueonhand").toDouble(), 25.00);
    }
    EXPECT_TRUE(rowsWhere("ictfrs", "batch", batch).empty());
    // The batch row is kept when its lines are removed, now with status 1.
    EXPECT_EQ(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
}

struct MarkedUpCase {
    const char* name;
    int method;
    std::vector<TransferLayer> layers;
    double quantity;
    // For the items without layers this is 4 x 2.50 = 10.00. The mark-up doesn't enter into it.
    double cost; // what the shipping location gives
    QStringList layerRows;
};

// A line at a marked-up rate of 3.10 sells the goods to the receiving
// location: they leave at their cost and arrive at the transfer value
// (quantity x 3.10), in the value on hand, in the transfer-in row, in the
// item's value and, for LIFO and FIFO items, in one layer of the whole
// quantity, also where the shipping layers held less than the line took.
TEST_F(TransferPostingTest, AMarkedUpLineReachesTheReceivingLocationAtItsTransferValue)
{
    constexpr double rate = 3.10;
    // Seven units arrive as 7 x 3.10 = 21.70 in a single layer, although they were taken from two.
    // In ShortLayers the new layer holds all 5 units at 15.50, while the same case without a
    // mark-up opens one of just the 3 units found.
    const MarkedUpCase cases[] = {
        { "AVG", 1, {}, 4, 10.00, {} },
        { "STD", 2, {}, 4, 10.00, {} },
        { "LAST", 5, {}, 4, 10.00, {} },
        { "FIFO", 4, twoLayers, 7, 16.00,
            { "1 MAIN 0/0", "1 MAIN 3/9", "2 MAIN -5/-10", "2 MAIN -2/-6", "1 SHOP 7/21.7" } },
        { "LIFO", 3, twoLayers, 7, 19.00,
            { "1 MAIN 3/6", "1 MAIN 0/0", "2 MAIN -5/-15", "2 MAIN -2/-4", "1 SHOP 7/21.7" } },
        { "ShortLayers", 4, { { QDate(2026, 3, 1), 3, 6.00 } }, 5, 6.00,
            { "1 MAIN 0/0", "2 MAIN -3/-6", "1 SHOP 5/15.5" } },
    };
    for (const MarkedUpCase& c : cases) {
        const QString code = QStringLiteral("M-") + QLatin1String(c.name);
        // Only items costed by layers carry a pending quantity, so the others start with 0.
        item(code, c.method, 10, 25.00, c.layers, false, inventory::CostedByLayers(c.method) ? c.quantity : 0);
        line(code, c.quantity, 2.50, { { "markuprate", rate } });
    }
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
    for (const MarkedUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("M-") + QLatin1String(c.name);
        const double value = c.quantity * rate;
        EXPECT_EQ(transaction(code, 6).value("cost").toDouble(), -c.cost);
        EXPECT_DOUBLE_EQ(transaction(code, 7).value("cost").toDouble(), value);
        EXPECT_EQ(stockAt(code, shipping).value("valueonhand").toDouble(), 25.00 - c.cost);
        EXPECT_DOUBLE_EQ(stockAt(code, receiving).value("valueonhand").toDouble(), value);
        EXPECT_EQ(stockAt(code, receiving).value("qtyonhand").toDouble(), c.quantity);
        const QVariantMap master = rowsWhere("itmmastr", "itemcode", code).at(0);
        EXPECT_EQ(master.value("quantityonhand").toDouble(), 10);
        // The item's value rises by the mark-up: for FIFO 25.00 - 16.00 + 21.70 = 30.70. The
        // quantity on hand stays at 10.
        EXPECT_DOUBLE_EQ(master.value("valueonhand").toDouble(), 25.00 - c.cost + value);
        EXPECT_EQ(layerRows(code), c.layerRows);
    }
}

TEST_F(TransferPostingTest, RowsCarryTheLineAndTheTransferInBooksOnTheTransferDate)
{
    item(QStringLiteral("T-AVG"), 1, 10, 30.00);
    // The unit cost of 3.00 and the rate of 4.50 give 12.00 going out and 18.00 coming in, so the
    // two sides can't be mixed up.
    line(QStringLiteral("T-AVG"), 4, 3.00,
        { { "markuprate", 4.5 }, { "icdebitac", "IC-D" }, { "iccreditac", "IC-C" }, { "note", "Fragile" } });
    item(QStringLiteral("T-NONSTOCK"), 1, 0, 0, {}, true);
    line(QStringLiteral("T-NONSTOCK"), 2, 5.00);
    // Taken before the posting and compared as a whole row later, so a change to any field of the
    // record would be noticed.
    const QVariantMap nonStockBefore = stockAt(QStringLiteral("T-NONSTOCK"), shipping);
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));

    const QVariantMap out = transaction(QStringLiteral("T-AVG"), 6);
    EXPECT_EQ(out.value("cost").toDouble(), -12.00);
    // The transfer-out row books on the accounting date of the batch; the transfer-in row below
    // uses the transfer date instead.
    EXPECT_EQ(out.value("accountingdate").toDate(), batchAccounting);
    EXPECT_EQ(out.value("date").toDate(), transferDate);
    EXPECT_EQ(out.value("batch").toInt(), batch);
    EXPECT_EQ(out.value("receivinglocation").toString().trimmed(), receiving);
    EXPECT_EQ(out.value("markuprate").toDouble(), 4.5);
    EXPECT_EQ(out.value("icdebitac").toString(), QStringLiteral("IC-D"));
    // New rows start as not sent. TransactionArchive::Move leaves rows with this flag where they
    // are.
    EXPECT_EQ(out.value("kqupdate").toString(), QStringLiteral("F"));
    const QVariantMap in = transaction(QStringLiteral("T-AVG"), 7);
    EXPECT_EQ(in.value("accountingdate").toDate(), transferDate);
    EXPECT_EQ(in.value("location").toString().trimmed(), receiving);
    // The transfer-in row carries neither the batch number nor a debit account; the transfer-out
    // row holds the batch number.
    EXPECT_EQ(in.value("batch").toInt(), 0);
    EXPECT_TRUE(in.value("debitac").toString().isEmpty());
    EXPECT_EQ(in.value("ictrannote").toString(), QStringLiteral("Fragile"));
    // Sold at 4.50 a unit: the goods arrive at their transfer value.
    EXPECT_EQ(in.value("cost").toDouble(), 18.00);
    EXPECT_EQ(stockAt(QStringLiteral("T-AVG"), receiving).value("valueonhand").toDouble(), 18.00);
    // What is left is 30.00 - 12.00 = 18.00. It equals the value that arrived by coincidence of
    // the numbers, not by rule.
    EXPECT_EQ(stockAt(QStringLiteral("T-AVG"), shipping).value("valueonhand").toDouble(), 18.00);

    // A non-stock line writes both rows and moves no stock.
    EXPECT_EQ(transaction(QStringLiteral("T-NONSTOCK"), 6).value("cost").toDouble(), -10.00);
    EXPECT_EQ(transaction(QStringLiteral("T-NONSTOCK"), 7).value("cost").toDouble(), 10.00);
    EXPECT_EQ(stockAt(QStringLiteral("T-NONSTOCK"), shipping), nonStockBefore);
    EXPECT_TRUE(stockAt(QStringLiteral("T-NONSTOCK"), receiving).isEmpty());
}

// A LIFO or FIFO item without a stock record at the shipping location: the
// record is made with the stock taken off, and with no pending quantity, as
// its line never added one there.
TEST_F(TransferPostingTest, AMissingShippingRecordIsMadeWithoutAPendingQuantity)
{
    for (const int method : { 3, 4 }) {
        SCOPED_TRACE(method);
        const QString code = QStringLiteral("T-UNSTOCKED-%1").arg(method);
        // Only the master record is written: without a row in itemlocs the posting has to make one
        // for the shipping location.
        appendRow("itmmastr", { { "itemcode", code }, { "costingmethod", method } });
        line(code, 3, 2.00);
    }
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
    for (const int method : { 3, 4 }) {
        SCOPED_TRACE(method);
        const QVariantMap made = stockAt(QStringLiteral("T-UNSTOCKED-%1").arg(method), shipping);
        ASSERT_FALSE(made.isEmpty());
        // The new record starts from nothing, so taking off 3 units leaves it at -3.
        EXPECT_EQ(made.value("qtyonhand").toDouble(), -3);
        // Taking the line's quantity off here as well would leave -3 pending on a record that
        // nothing was ever added to.
        EXPECT_EQ(made.value("lifofifopending").toDouble(), 0);
    }
}

TEST_F(TransferPostingTest, AnEmptyBatchWritesNothingAndStaysOpen)
{
    const QString before = files();
    // False tells the caller that there was nothing to post. The batch is part of the compared
    // files, so its status is covered too.
    EXPECT_FALSE(inventory::PostTransferBatch(*QZDM, batch));
    EXPECT_EQ(files(), before);
}

// Every write of the posting fails once in turn, and a workstation killed
// in the middle of it: the files stay as they were, the batch Open with its lines.
TEST_F(TransferPostingTest, AFailureOrAKillAtAnyWriteLeavesEveryFileAsBefore)
{
    item(QStringLiteral("T-FIFO"), 4, 10, 25.00, twoLayers, false, 7);
    line(QStringLiteral("T-FIFO"), 7, 2.50);
    item(QStringLiteral("T-AVG"), 1, 10, 30.00);
    // Sold at a price: the item's value takes the mark-up too.
    line(QStringLiteral("T-AVG"), 4, 3.00, { { "markuprate", 4.5 } });
    const QString before = files();

    const int status = testsupport::statusOfKilledChild([] {
        // SIGKILL can't be caught, so no cleanup code of the process runs. What the write before
        // had changed must be undone by the database itself.
        FaultInjection::CallAtWrite(9, [] { raise(SIGKILL); });
        inventory::PostTransferBatch(*QZDM, batch);
    });
    // Makes sure the child really died at the ninth write; had it finished or failed in another
    // way, the comparison below would prove nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(files(), before);

    bool posted = false;
    // Each round fails one write later than the last. Once the number lies beyond the last write
    // of the posting, nothing fails, the batch is posted and the loop ends, so the test needn't
    // know how many writes there are. The 60 is just an upper bound.
    for (int write = 1; write <= 60 && !posted; ++write) {
        SCOPED_TRACE(write);
        FaultInjection::FailAtWrite(write);
        try {
            posted = inventory::PostTransferBatch(*QZDM, batch);
        } catch (const std::exception&) {
            // The same batch is posted again in the next round, which works only if the failed
            // attempt left the files untouched.
            EXPECT_EQ(files(), before);
            EXPECT_EQ(rowsWhere("ictfrs", "batch", batch).size(), 2u);
        }
        // Removes the fault whether or not the posting threw, so that it can't hit a later write.
        FaultInjection::Clear();
    }
    // Fails if 60 rounds were not enough to get past the last write, in which case some writes
    // would have gone untested.
    EXPECT_TRUE(posted);
    // Guards the comparisons above: a posting that succeeds does change these files, so equal
    // texts after a failure mean something.
    EXPECT_NE(files(), before);
}

}
