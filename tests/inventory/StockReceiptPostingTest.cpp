/*
 * Posts batches of receipt lines and checks the rows they leave in the item master, location
 * stock, transactions, cost layers and batch header. The fixture writes an open batch and a
 * location straight to the tables, and each test adds items and lines before calling
 * PostReceiptBatch. One test covers the arithmetic for each kind of line; the last shows that
 * posting is all or nothing by refusing, killing and failing it at successive writes and comparing
 * dumps of the tables.
 */
#include "inventory/StockReceiptPosting.h"

#include <cmath>
#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::dumpFile;
using receipttests::rowsWhere;

namespace stockreceiptpostingtests {

const QString yard = QStringLiteral("YARD");
const QDate receivedOn(2026, 10, 14);
const QDate accountingDate(2026, 10, 31);
constexpr int batch = 52;

class StockReceiptPostingTest : public ::testing::Test {
protected:
    StockReceiptPostingTest()
    {
        appendRow("location", { { "location", yard } });
        appendRow("icreceiptsbtch",
            { { "batchno", batch }, { "status", 0 }, { "batchdate", receivedOn },
                { "AccountingDate", accountingDate } });
    }
    // Every item starts with 6 on hand worth 54.00, 9.00 each, in the master only and with no
    // itemlocs row. Expected totals must therefore include this opening stock in the master but
    // not at the location.
    static void item(const QString& code, int method, bool nonStock = false)
    {
        appendRow("itmmastr",
            { { "itemcode", code }, { "costingmethod", method }, { "nonstockitem", nonStock },
                { "mostrecentcost", 9.0 }, { "quantityonhand", 6.0 }, { "valueonhand", 54.0 } });
    }
    // Writes a line directly, past the entry rules, so a test can store combinations of quantity
    // and amount as it likes. Entries in more replace the defaults of the same name.
    static void line(const QString& code, double stockQuantity, double amount, const QVariantMap& more = {})
    {
        QVariantMap values { { "batch", batch }, { "itemcode", code }, { "location", yard },
            { "date", receivedOn }, { "recqty", stockQuantity }, { "convfact", 1.0 },
            { "stockqty", stockQuantity }, { "amount", amount }, { "deldoc", "DD-7" }, { "vendor", "ACME" },
            { "invoiceno", "INV-7" }, { "porderno", "P-7" }, { "debitac", "D" }, { "creditac", "C" } };
        for (auto it = more.begin(); it != more.end(); ++it)
            values[it.key()] = it.value();
        appendRow("icrecpt", values);
    }
    static QVariantMap master(const QString& code) { return rowsWhere("itmmastr", "itemcode", code).at(0); }
    static std::vector<QVariantMap> stockOf(const QString& code)
    {
        return rowsWhere("itemlocs", "itemcode", code);
    }
    // Joins the dumps of the seven tables compared before and after a posting. A table that
    // posting starts to write must be added here, or a partial write to it would go unnoticed.
    static QString files()
    {
        return dumpFile("icreceiptsbtch") + dumpFile("icrecpt") + dumpFile("itemlocs") + dumpFile("itmmastr")
            + dumpFile("ictrans") + dumpFile("icvtrans") + dumpFile("control");
    }
    // Opens the control table anew on each call, so the number read is the stored one and not a
    // row buffered before the posting.
    static double costSequence()
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        control.Open();
        control.First();
        return control.FieldByName(QStringLiteral("iccostseq")).AsFloat();
    }

    OrderEntryCompany company;
};

TEST_F(StockReceiptPostingTest, EachKindOfLinePostsItsStock)
{
    item(QStringLiteral("R-FIFO"), 4);
    // 10 received x 12 = 120 in stock for 300.00, or 2.50 each.
    line(QStringLiteral("R-FIFO"), 120, 300.00, { { "recqty", 10.0 }, { "convfact", 12.0 } });
    item(QStringLiteral("R-NONSTOCK"), 1, true);
    line(QStringLiteral("R-NONSTOCK"), 4, 10.00);
    // A stock quantity typed 0 under a value leaves the most recent cost as it was.
    line(QStringLiteral("R-NONSTOCK"), 0, 8.00);
    item(QStringLiteral("R-WIP"), 1);
    line(QStringLiteral("R-WIP"), 3, 15.00,
        { { "unitcost", 4.0 }, { "markup", 25.0 }, { "unitprice", 5.0 }, { "inttransfer", 1 } });
    // Read before posting, because the new layer's number is checked relative to it.
    const double sequence = costSequence();
    inventory::PostReceiptBatch(*QZDM, batch);

    // 10 boxes of 12 of a FIFO item, first received at this location.
    const QVariantMap fifo = master(QStringLiteral("R-FIFO"));
    // 6 + 120 = 126 on hand and 54.00 + 300.00 = 354.00, while the most recent cost is that of the
    // receipt alone, 300.00 / 120 = 2.50.
    EXPECT_EQ(fifo.value("quantityonhand").toDouble(), 126);
    EXPECT_EQ(fifo.value("valueonhand").toDouble(), 354.00);
    EXPECT_EQ(fifo.value("mostrecentcost").toDouble(), 2.50);
    EXPECT_EQ(fifo.value("lastreceiveddate").toDate(), receivedOn);
    // No location row existed, so posting had to create it, and it holds just the 120 received.
    ASSERT_EQ(stockOf(QStringLiteral("R-FIFO")).size(), 1u);
    const QVariantMap fifoStock = stockOf(QStringLiteral("R-FIFO")).at(0);
    EXPECT_EQ(fifoStock.value("qtyonhand").toDouble(), 120);
    EXPECT_EQ(fifoStock.value("valueonhand").toDouble(), 300.00);
    EXPECT_EQ(fifoStock.value("lastreceiveddate").toDate(), receivedOn);
    const std::vector<QVariantMap> trans = rowsWhere("ictrans", "itemcode", QStringLiteral("R-FIFO"));
    ASSERT_EQ(trans.size(), 1u);
    const QVariantMap receipt = trans.at(0);
    EXPECT_EQ(receipt.value("transactiontype").toInt(), 1);
    EXPECT_EQ(receipt.value("quantity").toDouble(), 120);
    EXPECT_EQ(receipt.value("cost").toDouble(), 300.00);
    EXPECT_EQ(receipt.value("referenceno").toString().trimmed(), QStringLiteral("DD-7"));
    EXPECT_EQ(receipt.value("accountingdate").toDate(), accountingDate);
    EXPECT_EQ(receipt.value("batch").toInt(), batch);
    EXPECT_EQ(receipt.value("porderno").toString(), QStringLiteral("P-7"));
    EXPECT_EQ(receipt.value("kqupdate").toString(), QStringLiteral("F"));
    EXPECT_FALSE(receipt.value("internaltransfer").toBool());
    const std::vector<QVariantMap> layers = rowsWhere("icvtrans", "itemcode", QStringLiteral("R-FIFO"));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers.at(0).value("currqty").toDouble(), 120);
    EXPECT_EQ(layers.at(0).value("currvalue").toDouble(), 300.00);
    EXPECT_EQ(layers.at(0).value("trandate").toDate(), receivedOn);
    // The layer takes the next number, and the control row moves on by exactly one although four
    // lines were posted: only the FIFO line uses a number.
    EXPECT_EQ(layers.at(0).value("id").toDouble(), sequence + 1);
    // The layer points back to its receipt through the transaction's counter, so the transaction's
    // number must be known when the layer is written.
    EXPECT_EQ(layers.at(0).value("ictranid"), receipt.value("counter"));
    EXPECT_EQ(costSequence(), sequence + 1);

    // Non-stock: only the most recent cost and receipt date, and its transactions.
    const QVariantMap nonStock = master(QStringLiteral("R-NONSTOCK"));
    // The first line gives 10.00 / 4 = 2.50. The second has 8.00 over a quantity of 0, which would
    // divide to infinity, so it must leave the cost alone.
    EXPECT_EQ(nonStock.value("mostrecentcost").toDouble(), 2.50);
    EXPECT_TRUE(std::isfinite(nonStock.value("mostrecentcost").toDouble()));
    EXPECT_EQ(nonStock.value("quantityonhand").toDouble(), 6);
    EXPECT_EQ(nonStock.value("lastreceiveddate").toDate(), receivedOn);
    EXPECT_TRUE(stockOf(QStringLiteral("R-NONSTOCK")).empty());
    // The line with a quantity of 0 is still recorded as a transaction, which makes two.
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", QStringLiteral("R-NONSTOCK")).size(), 2u);

    const QVariantMap wip = rowsWhere("ictrans", "itemcode", QStringLiteral("R-WIP")).at(0);
    EXPECT_TRUE(wip.value("internaltransfer").toBool());
    EXPECT_EQ(wip.value("markup").toDouble(), 25.0);
    // Costing method 1 gets no layer, unlike the FIFO item with method 4.
    EXPECT_TRUE(rowsWhere("icvtrans", "itemcode", QStringLiteral("R-WIP")).empty());

    EXPECT_TRUE(rowsWhere("icrecpt", "batch", batch).empty());
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
}

TEST_F(StockReceiptPostingTest, AnEmptyBatchIsMarkedPosted)
{
    inventory::PostReceiptBatch(*QZDM, batch);
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
}

// A missing stock item, a failure at any write (the cost layer's too) and a
// workstation killed in the middle: the files stay as they were, the batch
// Open with its lines.
TEST_F(StockReceiptPostingTest, AFailureOrAKillAtAnyWriteLeavesEveryFileAsBefore)
{
    item(QStringLiteral("R-FIFO"), 4);
    line(QStringLiteral("R-FIFO"), 12, 30.00);
    item(QStringLiteral("R-AVG"), 1);
    line(QStringLiteral("R-AVG"), 2, 8.00);
    // This item has no master row yet, and its line comes after two that could be posted.
    line(QStringLiteral("R-GONE"), 1, 1.00);
    const QString before = files();
    EXPECT_EQ(testsupport::refusalOf([] { inventory::PostReceiptBatch(*QZDM, batch); }),
        "An invalid stock item exists.  Please contact support!");
    EXPECT_EQ(files(), before);
    // The missing master row is added so the same batch can now be posted. That changes itmmastr,
    // so a new baseline is taken for the checks that follow.
    appendRow("itmmastr", { { "itemcode", "R-GONE" } });
    const QString ready = files();

    // The posting runs in a child process that kills itself at its fifth write. SIGKILL cannot be
    // caught, so no handler or destructor in the child can undo anything, and the tables must be
    // whole when the parent reads them.
    const int status = testsupport::statusOfKilledChild([] {
        FaultInjection::CallAtWrite(5, [] { raise(SIGKILL); });
        inventory::PostReceiptBatch(*QZDM, batch);
    });
    // Proves the child really died at that write; had it finished or exited by itself, the
    // comparison after it would mean nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(files(), ready);

    // Fails write 1, then 2, and so on, until a posting gets through because it has fewer writes
    // than the number set. Each failed attempt must leave the tables as they were, so every round
    // starts from the same state.
    bool posted = false;
    for (int write = 1; write <= 40 && !posted; ++write) {
        SCOPED_TRACE(write);
        FaultInjection::FailAtWrite(write);
        try {
            inventory::PostReceiptBatch(*QZDM, batch);
            posted = true;
        } catch (const std::exception&) {
            EXPECT_EQ(files(), ready);
            EXPECT_EQ(rowsWhere("icrecpt", "batch", batch).size(), 3u);
        }
        // Cleared on both paths, since after the successful round the failure is still waiting and
        // would hit a later write.
        FaultInjection::Clear();
    }
    // Also proves that 40 rounds were enough to pass the last write; if posting grows beyond that,
    // the limit has to be raised.
    EXPECT_TRUE(posted);
    // One layer after all the attempts, so none was left behind by a failed one.
    EXPECT_EQ(rowsWhere("icvtrans", "itemcode", QStringLiteral("R-FIFO")).size(), 1u);
}

}
