#include "inventory/IssuePosting.h"

#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UEMDATA.h"
#include "inventory/IssueBatchControl.h"
#include "inventory/StockBatches.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::dumpFile;
using receipttests::rowsWhere;

namespace {

const QString issueYard = QStringLiteral("YARD");

class IssuePostingTest : public ::testing::Test {
protected:
    IssuePostingTest()
    {
        appendRow("location", { { "location", issueYard } });
        control = std::make_unique<inventory::IssueBatchControl>(*QZDM);
        batch = control->CreateBatch(QStringLiteral("Test issues"), QDate(2026, 12, 1), QDate(2026, 12, 2));
    }
    ~IssuePostingTest() override { FaultInjection::Clear(); }

    // An item of costing method in the issueYard: quantity and value on hand.
    static void stock(const QString& item, int method, double quantity, double value, bool nonStock = false)
    {
        appendRow("itmmastr",
            { { "itemcode", item }, { "costingmethod", method }, { "mostrecentcost", 2.0 },
                { "quantityonhand", quantity }, { "valueonhand", value }, { "nonstockitem", nonStock } });
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", issueYard }, { "qtyonhand", quantity }, { "valueonhand", value } });
    }
    static void layer(const QString& item, int id, const QDate& date, double quantity, double value)
    {
        appendRow("icvtrans",
            { { "itemcode", item }, { "location", issueYard }, { "trantype", 1 }, { "id", id }, { "trandate", date },
                { "origqty", quantity }, { "origvalue", value }, { "currqty", quantity },
                { "currvalue", value } });
    }
    // A line of the batch: quantity of item with its values; more fields in extra.
    void line(const QString& item, double quantity, double extended, double issueValue, QVariantMap extra = {})
    {
        extra.insert(QStringLiteral("batch"), batch);
        extra.insert(QStringLiteral("itemcode"), item);
        extra.insert(QStringLiteral("location"), issueYard);
        extra.insert(QStringLiteral("quantity"), quantity);
        if (!extra.contains(QStringLiteral("conversionfactor")))
            extra.insert(QStringLiteral("conversionfactor"), 1.0);
        extra.insert(QStringLiteral("extendedcost"), extended);
        extra.insert(QStringLiteral("issuevalue"), issueValue);
        extra.insert(QStringLiteral("issuedate"), QDate(2026, 12, 3));
        extra.insert(QStringLiteral("debitac"), QStringLiteral("D"));
        extra.insert(QStringLiteral("creditac"), QStringLiteral("C"));
        appendRow("icissue", extra);
    }
    static double figure(const char* file, const QString& item, const char* field)
    {
        const auto rows = rowsWhere(file, "itemcode", item);
        for (const QVariantMap& row : rows)
            if (QString::fromLatin1(file) == QLatin1String("itmmastr")
                || row.value(QStringLiteral("location")).toString().trimmed() == issueYard)
                return row.value(QLatin1String(field)).toDouble();
        return -999;
    }
    int status() const { return rowsWhere("icissuesbtch", "batchno", batch).at(0).value("status").toInt(); }
    // Posts with the journal printed.
    void post()
    {
        control->BatchNumber = batch;
        control->JournalPrinted.Printed(batch);
        control->PostIssueBatch();
    }
    static std::vector<QVariantMap> workOrderCosts()
    {
        TtbTable costs(&EMDATA->EMDB);
        costs.SetTableName(QStringLiteral("emwotran"));
        costs.Open();
        std::vector<QVariantMap> found;
        for (costs.First(); !costs.Eof(); costs.Next())
            if (costs.FieldByName(QStringLiteral("trantype")).AsInteger() == 2)
                found.push_back({ { "reference", costs.FieldByName(QStringLiteral("reference")).AsString().trimmed() },
                    { "amount", costs.FieldByName(QStringLiteral("amount")).AsFloat() },
                    { "units", costs.FieldByName(QStringLiteral("units")).AsFloat() } });
        return found;
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    std::unique_ptr<inventory::IssueBatchControl> control;
    int batch = 0;
};

// How each costing method values a line of 8 (issue value 20.00, extended
// cost 16.00; with a price-list rate of 3.00 the issue value is 24.00).
struct CostingCase {
    const char* name;
    int method;
    bool markedUp;
    double cost;
    double issueValue;
    const char* note;
};

const CostingCase costingCases[] = {
    { "AverageTakesTheIssueValue", 1, false, -20, -20, "Cost over ride by operator. Original Cost = 16 New Cost = 20" },
    { "AverageMarkedUpTakesTheExtendedCost", 1, true, -16, -24, "" },
    { "StandardTakesTheExtendedCost", 2, false, -16, -20, "" },
    { "StandardMarkedUp", 2, true, -16, -24, "" },
    { "LastCostTakesTheExtendedCost", 5, false, -16, -20, "" },
    { "LastCostMarkedUp", 5, true, -16, -24, "" },
    // Layers 5 @ 2.00 then 10 @ 3.00: FIFO takes 5 x 2 + 3 x 3, LIFO 8 x 3.
    { "FifoTakesTheOldestLayers", 4, false, -19, -19, "Cost over ride by operator. Original Cost = 16 New Cost = 20" },
    { "FifoMarkedUpKeepsTheIssueValue", 4, true, -19, -24, "" },
    { "LifoTakesTheNewestLayer", 3, false, -24, -24, "Cost over ride by operator. Original Cost = 16 New Cost = 20" },
    { "LifoMarkedUp", 3, true, -24, -24, "" },
};

TEST_F(IssuePostingTest, EachCostingMethodValuesItsTransactionAndStock)
{
    for (const CostingCase& c : costingCases) {
        SCOPED_TRACE(c.name);
        const QString item = QString::fromLatin1(c.name).left(20);
        stock(item, c.method, 15, 35);
        layer(item, 1, QDate(2026, 1, 1), 5, 10);
        layer(item, 2, QDate(2026, 2, 1), 10, 30);
        line(item, 8, 16, c.markedUp ? 24 : 20,
            c.markedUp ? QVariantMap { { "markeduprate", 3.0 }, { "pricelist", "P1" } } : QVariantMap {});
    }
    post();
    EXPECT_EQ(status(), inventory::BatchPosted);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Stock issues were posted successfully."));
    EXPECT_TRUE(rowsWhere("icissue", "batch", batch).empty());
    for (const CostingCase& c : costingCases) {
        SCOPED_TRACE(c.name);
        const QString item = QString::fromLatin1(c.name).left(20);
        const auto trans = rowsWhere("ictrans", "itemcode", item);
        ASSERT_EQ(trans.size(), 1u);
        const QVariantMap& t = trans.at(0);
        EXPECT_DOUBLE_EQ(t.value("quantity").toDouble(), -8);
        EXPECT_DOUBLE_EQ(t.value("cost").toDouble(), c.cost);
        EXPECT_DOUBLE_EQ(t.value("issuevalue").toDouble(), c.issueValue);
        EXPECT_EQ(t.value("ictrannote").toString(), QLatin1String(c.note));
        EXPECT_EQ(t.value("transactiontype").toInt(), 4);
        EXPECT_EQ(t.value("kqupdate").toString(), QStringLiteral("F"));
        EXPECT_EQ(t.value("batch").toInt(), batch);
        EXPECT_EQ(t.value("accountingdate").toDate(), QDate(2026, 12, 2));
        EXPECT_DOUBLE_EQ(figure("itmmastr", item, "quantityonhand"), 7);
        EXPECT_DOUBLE_EQ(figure("itmmastr", item, "valueonhand"), 35 + c.cost);
        EXPECT_DOUBLE_EQ(figure("itemlocs", item, "qtyonhand"), 7);
        EXPECT_DOUBLE_EQ(figure("itemlocs", item, "valueonhand"), 35 + c.cost);
        EXPECT_EQ(rowsWhere("itemlocs", "itemcode", item).at(0).value("lastissueddate").toDate(), QDate(2026, 12, 3));
    }
}

TEST_F(IssuePostingTest, TypesNotesNonStockAndAReturnedFifoLine)
{
    stock(QStringLiteral("JOBBED"), 1, 10, 20);
    line(QStringLiteral("JOBBED"), 2, 4, 4,
        { { "job", "24-1002" }, { "equipment", "TRK-001" }, { "notes", "Typed note" }, { "requisitionno", "R7" } });
    stock(QStringLiteral("PLANT"), 1, 10, 20);
    line(QStringLiteral("PLANT"), 1, 2, 2, { { "equipment", "TRK-001" } });
    stock(QStringLiteral("SERVICE"), 1, 0, 0, true);
    line(QStringLiteral("SERVICE"), 3, 6, 6);
    stock(QStringLiteral("RETURNED"), 4, 0, 0);
    line(QStringLiteral("RETURNED"), -4, -8, -8, { { "conversionfactor", 0.0 } });
    post();

    const QVariantMap jobbed = rowsWhere("ictrans", "itemcode", "JOBBED").at(0);
    EXPECT_EQ(jobbed.value("transactiontype").toInt(), 2);
    EXPECT_EQ(jobbed.value("ictrannote").toString(), QStringLiteral("Typed note"));
    EXPECT_EQ(jobbed.value("referenceno").toString().trimmed(), QStringLiteral("R7"));
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", "PLANT").at(0).value("transactiontype").toInt(), 11);
    // A non-stock item is issued without stock figures.
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", "SERVICE").size(), 1u);
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("SERVICE"), "quantityonhand"), 0);
    // A negative FIFO line (factor 0 counts as 1) brings stock back in a layer of its own.
    const QVariantMap returned = rowsWhere("ictrans", "itemcode", "RETURNED").at(0);
    EXPECT_DOUBLE_EQ(returned.value("quantity").toDouble(), 4);
    EXPECT_DOUBLE_EQ(returned.value("cost").toDouble(), 8);
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("RETURNED"), "qtyonhand"), 4);
    const auto layers = rowsWhere("icvtrans", "itemcode", "RETURNED");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers.at(0).value("currqty").toDouble(), 4);
    EXPECT_DOUBLE_EQ(layers.at(0).value("currvalue").toDouble(), 8);
}

// The item and its location are changed in the fields the line moves alone:
// what else they hold stays. A location the item lacks is added by the first
// line and found, with what it added, by the next.
TEST_F(IssuePostingTest, StockFiguresMoveAndTheOtherFieldsStay)
{
    appendRow("itmmastr", { { "itemcode", "KEPT" }, { "costingmethod", 1 }, { "mostrecentcost", 2.0 },
                              { "quantityonhand", 10.0 }, { "valueonhand", 20.0 } });
    appendRow("itemlocs", { { "itemcode", "KEPT" }, { "location", issueYard }, { "qtyonhand", 10.0 },
                              { "valueonhand", 20.0 }, { "qtyonorder", 7.0 } });
    appendRow("itmmastr", { { "itemcode", "NEWLOC" }, { "costingmethod", 1 }, { "itemdescription", "Held text" },
                              { "quantityonhand", 6.0 }, { "valueonhand", 12.0 } });
    for (const char* item : { "KEPT", "NEWLOC" }) {
        line(QString::fromLatin1(item), 1, 2, 2);
        line(QString::fromLatin1(item), 2, 4, 4);
    }
    post();

    EXPECT_EQ(status(), inventory::BatchPosted);
    const struct {
        const char* item;
        double onHand;
        double value;
        double locationOnHand;
        double locationValue;
    } cases[] = { { "KEPT", 7, 14, 7, 14 }, { "NEWLOC", 3, 6, -3, -6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        EXPECT_DOUBLE_EQ(figure("itmmastr", item, "quantityonhand"), c.onHand);
        EXPECT_DOUBLE_EQ(figure("itmmastr", item, "valueonhand"), c.value);
        const auto locations = rowsWhere("itemlocs", "itemcode", item);
        ASSERT_EQ(locations.size(), 1u);
        EXPECT_DOUBLE_EQ(locations.at(0).value("qtyonhand").toDouble(), c.locationOnHand);
        EXPECT_DOUBLE_EQ(locations.at(0).value("valueonhand").toDouble(), c.locationValue);
        EXPECT_EQ(locations.at(0).value("lastissueddate").toDate(), QDate(2026, 12, 3));
    }
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("KEPT"), "qtyonorder"), 7);
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("KEPT"), "mostrecentcost"), 2);
    EXPECT_EQ(rowsWhere("itmmastr", "itemcode", "NEWLOC").at(0).value("itemdescription").toString().trimmed(),
        QStringLiteral("Held text"));
}

// Lines that fail inside the batch's one transaction (no layers to draw, an
// item gone) are undone alone and keep a note; the others post with them,
// and the missing item is named once the batch is committed.
TEST_F(IssuePostingTest, ALineWithoutStockStaysWithItsNoteAndTheOthersPost)
{
    stock(QStringLiteral("FIRST"), 1, 10, 20);
    line(QStringLiteral("FIRST"), 1, 2, 2);
    stock(QStringLiteral("NOLAYERS"), 4, 10, 20);
    line(QStringLiteral("NOLAYERS"), 3, 6, 6, { { "notes", "Earlier" } });
    line(QStringLiteral("GONE"), 1, 2, 2);
    stock(QStringLiteral("THIRD"), 1, 10, 20);
    line(QStringLiteral("THIRD"), 1, 2, 2);
    QStringList logged;
    control->LogError = [&](const QString& message) { logged << message; };
    post();

    EXPECT_EQ(status(), inventory::BatchPartiallyPosted);
    EXPECT_FALSE(control->JournalPrinted.Waiting());
    EXPECT_EQ(script.messages().mid(script.messages().size() - 2),
        (QStringList { inventory::MissingIssueItemMessage(),
            QStringLiteral("Stock issues were only partially posted successfully.\nSome entries may have been "
                           "rejected due to not enough stock on hand.") }));
    const auto left = rowsWhere("icissue", "batch", batch);
    ASSERT_EQ(left.size(), 2u);
    for (const QVariantMap& kept : left) {
        const QString note = kept.value("notes").toString();
        EXPECT_EQ(note.startsWith(QStringLiteral("Earlier\n")),
            kept.value("itemcode").toString().trimmed() == QLatin1String("NOLAYERS"));
        EXPECT_TRUE(note.endsWith(QStringLiteral("\nIssue not posted, possibly due to insufficient stock.")));
    }
    // The failure's own reason reaches the error log with batch and line.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged.at(0).contains(QStringLiteral("Insufficient stock for item NOLAYERS")));
    EXPECT_TRUE(logged.at(0).contains(QStringLiteral("batch ") + QString::number(batch)));
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", "FIRST").size(), 1u);
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", "THIRD").size(), 1u);
    EXPECT_TRUE(rowsWhere("ictrans", "itemcode", "NOLAYERS").empty());
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("NOLAYERS"), "qtyonhand"), 10);
}

// The data folder's disk fills up before the posting or at one of its
// writes: the refusal says the disk is full and nothing was posted, and
// nothing was: every line stays as it was, without a note, and no stock
// moved. Once there is room the batch posts whole.
TEST_F(IssuePostingTest, AFullDiskPostsNothingAndSaysSo)
{
    stock(QStringLiteral("FIRST"), 1, 10, 20);
    line(QStringLiteral("FIRST"), 1, 2, 2, { { "notes", "Earlier" } });
    stock(QStringLiteral("LAYERED"), 4, 10, 30);
    layer(QStringLiteral("LAYERED"), 100, QDate(2026, 1, 1), 10, 30);
    line(QStringLiteral("LAYERED"), 4, 12, 12);
    stock(QStringLiteral("THIRD"), 1, 10, 20);
    line(QStringLiteral("THIRD"), 1, 2, 2);
    const char* const files[] = { "icissuesbtch", "icissue", "ictrans", "itmmastr", "itemlocs", "icvtrans" };
    QStringList before;
    for (const char* file : files)
        before << dumpFile(file);
    // 0: full before the posting starts; else full from that write on.
    for (const int fullAt : { 0, 1, 4, 7, 12 }) {
        SCOPED_TRACE(fullAt);
        if (fullAt == 0)
            FaultInjection::FillDisk();
        else
            FaultInjection::CallAtWrite(fullAt, [] { FaultInjection::FillDisk(); });
        const std::string refusal = testsupport::refusalOf([&] { post(); });
        FaultInjection::Clear();
        EXPECT_NE(refusal.find(": the disk is full (No space left on device), so nothing was posted (status 18)"),
            std::string::npos)
            << refusal;
        QStringList after;
        for (const char* file : files)
            after << dumpFile(file);
        EXPECT_EQ(after, before);
    }
    post();
    EXPECT_EQ(status(), inventory::BatchPosted);
    EXPECT_TRUE(rowsWhere("icissue", "batch", batch).empty());
    EXPECT_EQ(rowsWhere("ictrans", "batch", batch).size(), 3u);
}

TEST_F(IssuePostingTest, PostingWaitsForAPrintAndForASendOfInventoryCosts)
{
    stock(QStringLiteral("ITEM"), 1, 10, 20);
    line(QStringLiteral("ITEM"), 1, 2, 2);
    control->BatchNumber = batch;
    control->JournalPrinted.Clear();
    EXPECT_FALSE(control->PostIssueBatch());
    EXPECT_EQ(script.messages().last(), QStringLiteral("Batch must be printed before posting."));
    // Another batch's listing does not let this one post.
    control->JournalPrinted.Printed(batch + 1);
    control->PostIssueBatch();
    EXPECT_EQ(script.messages().count(QStringLiteral("Batch must be printed before posting.")), 2);
    EXPECT_EQ(rowsWhere("icissue", "batch", batch).size(), 1u);

    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendInventoryCosts));
    control->JournalPrinted.Printed(batch);
    EXPECT_THROW(control->PostIssueBatch(), EAbort);
    EXPECT_THROW(control->ReserveIssueBatch(), EAbort);
    EXPECT_EQ(script.messages().last(), PostingInProgressMessage());
    EXPECT_EQ(rowsWhere("icissue", "batch", batch).size(), 1u);
    EXPECT_EQ(status(), inventory::BatchOpen);
}

// A failure at each write of the second line (a FIFO line on a work order):
// the first line is posted, the second and its layers stand as before, and
// no work-order cost is owed or written for it.
TEST_F(IssuePostingTest, AFailureAtAnyWriteOfALineLeavesThatLineAsItWas)
{
    ASSERT_TRUE(WorkOrderCostsInUse());
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        const QString first = QStringLiteral("F%1").arg(write);
        const QString second = QStringLiteral("S%1").arg(write);
        stock(first, 1, 10, 20);
        line(first, 1, 2, 2);
        stock(second, 4, 10, 30);
        layer(second, 100 + write, QDate(2026, 1, 1), 10, 30);
        line(second, 4, 12, 12, { { "equipment", "TRK-001" }, { "emwoid", "WO-1001" } });
        const QString layersBefore = dumpFile("icvtrans");
        bool armed = false;
        control->LineWritten = [&] {
            // Armed after the first line; a fault not fired by the second line's end is dropped.
            if (armed)
                FaultInjection::Clear();
            else
                FaultInjection::FailAtWrite(write);
            armed = true;
        };
        post();
        control->LineWritten = [] {};
        FaultInjection::Clear();
        EXPECT_EQ(rowsWhere("ictrans", "itemcode", first).size(), 1u);
        if (rowsWhere("icissue", "itemcode", second).empty()) {
            // The fault came after the line's last write: every write failed once.
            EXPECT_GT(write, 5);
            break;
        }
        EXPECT_TRUE(rowsWhere("ictrans", "itemcode", second).empty());
        EXPECT_EQ(dumpFile("icvtrans"), layersBefore);
        EXPECT_DOUBLE_EQ(figure("itemlocs", second, "qtyonhand"), 10);
        EXPECT_TRUE(rowsWhere("woowed", "wonumber", "WO-1001").empty());
        EXPECT_TRUE(workOrderCosts().empty());
        // Cleared for the next round.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("icissue"));
        lines.Open();
        while (!lines.IsEmpty()) {
            lines.First();
            lines.Delete();
        }
    }
    // The last round posted its work-order line: its cost written once.
    const auto costs = workOrderCosts();
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_DOUBLE_EQ(costs.at(0).value("amount").toDouble(), 12);
    EXPECT_DOUBLE_EQ(costs.at(0).value("units").toDouble(), 4);
}

// A program killed at a few points of the posting: before the commit the
// batch stands as it was, without a cost owed, and the next run posts it
// whole; after the commit the next settling writes each work-order cost once.
TEST_F(IssuePostingTest, AKilledPostingLeavesTheBatchWholeAndChargesNoWorkOrderTwice)
{
    stock(QStringLiteral("FIRST"), 1, 10, 20);
    line(QStringLiteral("FIRST"), 1, 2, 2, { { "equipment", "TRK-001" }, { "emwoid", "WO-1001" } });
    stock(QStringLiteral("SECOND"), 4, 10, 30);
    layer(QStringLiteral("SECOND"), 7, QDate(2026, 1, 1), 10, 30);
    line(QStringLiteral("SECOND"), 4, 12, 12, { { "equipment", "TRK-001" }, { "emwoid", "WO-1001" } });
    const auto files = []() -> QString {
        return dumpFile("icissuesbtch") + dumpFile("icissue") + dumpFile("ictrans") + dumpFile("icvtrans")
            + dumpFile("itmmastr") + dumpFile("itemlocs") + dumpFile("woowed");
    };
    const QString before = files();

    // The line after whose last write the program dies, and how many writes
    // later (0: at once; 1: before the batch's status; 2: after the commit,
    // as the first work-order cost is written).
    struct KillPoint {
        int line;
        int writesLater;
    };
    for (const KillPoint point : { KillPoint { 1, 0 }, KillPoint { 2, 0 }, KillPoint { 2, 1 }, KillPoint { 2, 2 } }) {
        SCOPED_TRACE(testing::Message() << "line " << point.line << ", writes later " << point.writesLater);
        const int killed = testsupport::statusOfKilledChild([this, point] {
            int lines = 0;
            control->LineWritten = [&] {
                if (++lines != point.line)
                    return;
                if (point.writesLater == 0)
                    raise(SIGKILL);
                FaultInjection::CallAtWrite(point.writesLater, [] { raise(SIGKILL); });
            };
            post();
        });
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "child status " << killed;
        EXPECT_TRUE(workOrderCosts().empty());
        if (point.writesLater < 2) {
            EXPECT_EQ(files(), before);
        }
    }
    // The last kill came after the commit: the batch is posted whole, its
    // costs owed; settling writes each once, however often it runs.
    EXPECT_EQ(status(), inventory::BatchPosted);
    EXPECT_TRUE(rowsWhere("icissue", "batch", batch).empty());
    EXPECT_EQ(rowsWhere("woowed", "wonumber", "WO-1001").size(), 2u);
    EXPECT_EQ(SettleOwedWorkOrderCosts(QZDM->KQDATA).written, 2);
    EXPECT_EQ(SettleOwedWorkOrderCosts(QZDM->KQDATA).written, 0);
    EXPECT_EQ(workOrderCosts().size(), 2u);
    EXPECT_TRUE(rowsWhere("woowed", "wonumber", "WO-1001").empty());
}

// A batch whose lines all went before its status was written (an earlier
// version committed per line) is set as its last line would have set it.
TEST_F(IssuePostingTest, ABatchWithNoLinesLeftIsPosted)
{
    for (const int left : { inventory::BatchOpen, inventory::BatchPartiallyPosted }) {
        SCOPED_TRACE(left);
        batch = control->CreateBatch(QStringLiteral("Emptied"), QDate(2026, 12, 1), QDate(2026, 12, 2));
        control->Refresh();
        ASSERT_TRUE(control->Batches.Locate(QStringLiteral("batchno"), batch));
        control->Batches.Edit();
        control->Batches.FieldByName(QStringLiteral("status")).SetAsInteger(left);
        control->Batches.Post();
        post();
        EXPECT_EQ(status(), inventory::BatchPosted);
        EXPECT_EQ(script.messages().value(script.messages().size() - 1),
            QStringLiteral("Stock issues were posted successfully."));
    }
}

// Two workstations print the journal of one batch and post it: the batch
// is booked once and the second is told the other posted it, without the
// question about a reservation; a batch both show as Reserved is released
// once.
TEST_F(IssuePostingTest, ABatchPostedAtTwoWorkstationsIsBookedOnce)
{
    stock(QStringLiteral("ITEM"), 1, 10, 20);
    for (const bool reserved : { false, true }) {
        SCOPED_TRACE(reserved);
        batch = control->CreateBatch(QStringLiteral("Both"), QDate(2026, 12, 1), QDate(2026, 12, 2));
        line(QStringLiteral("ITEM"), 2, 4, 4);
        inventory::IssueBatchControl other(*QZDM);
        other.BatchNumber = batch;
        if (reserved) {
            other.ReserveIssueBatch();
            script.answer(DialogButton::Ok, QStringLiteral("This batch has been posted as Reserved"));
        }
        control->Refresh();
        other.JournalPrinted.Printed(batch);
        ASSERT_TRUE(other.PostIssueBatch());
        EXPECT_EQ(script.messages().last(), QStringLiteral("Stock issues were posted successfully."));

        EXPECT_NO_THROW(post());
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("Stock issue batch %1 was already posted at another workstation.").arg(batch));
        EXPECT_EQ(status(), inventory::BatchPosted);
        EXPECT_EQ(rowsWhere("ictrans", "batch", batch).size(), 1u);
        EXPECT_FALSE(control->JournalPrinted.Allows(batch));
    }
    EXPECT_EQ(figure("itmmastr", QStringLiteral("ITEM"), "quantityonhand"), 6);
    EXPECT_EQ(figure("itmmastr", QStringLiteral("ITEM"), "reservedqty"), 0);
    EXPECT_EQ(figure("itemlocs", QStringLiteral("ITEM"), "reservedqty"), 0);
}

// Two workstations show one batch and each presses Reserve, later each
// UnReserve: the quantities are reserved once and released once, the second
// told what the first did; posting a batch the other deleted asks nothing
// and is refused.
TEST_F(IssuePostingTest, ABatchReservedAtTwoWorkstationsIsReservedOnce)
{
    stock(QStringLiteral("ITEM"), 1, 10, 20);
    line(QStringLiteral("ITEM"), 2, 4, 4);
    // Another batch's reservation, which no release of this one may take.
    const int kept = control->CreateBatch(QStringLiteral("Kept"), QDate(2026, 12, 1), QDate(2026, 12, 2));
    appendRow("icissue", { { "batch", kept }, { "itemcode", QStringLiteral("ITEM") }, { "location", issueYard },
                             { "quantity", 5.0 }, { "conversionfactor", 1.0 } });
    control->BatchNumber = kept;
    control->ReserveIssueBatch();
    inventory::IssueBatchControl other(*QZDM);
    for (inventory::IssueBatchControl* workstation : { control.get(), &other }) {
        workstation->BatchNumber = batch;
        ASSERT_TRUE(workstation->Batches.Locate(QStringLiteral("batchno"), batch));
    }
    const struct {
        void (inventory::IssueBatchControl::*step)();
        int status;
        double reserved;
        const char* second;
    } steps[] = {
        { &inventory::IssueBatchControl::ReserveIssueBatch, inventory::BatchReserved, 7,
            "Stock issue batch %1 was already reserved at another workstation." },
        { &inventory::IssueBatchControl::UnreserveIssueBatch, inventory::BatchOpen, 5,
            "Stock issue batch %1 was already unreserved at another workstation." },
    };
    for (const auto& step : steps) {
        (other.*step.step)();
        (control.get()->*step.step)();
        EXPECT_EQ(script.messages().last(), QString::fromLatin1(step.second).arg(batch));
        EXPECT_EQ(status(), step.status);
        EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("ITEM"), "reservedqty"), step.reserved);
        EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("ITEM"), "reservedqty"), step.reserved);
    }

    // Reserved here, deleted there: the posting here asks nothing.
    control->ReserveIssueBatch();
    ASSERT_TRUE(other.Batches.Locate(QStringLiteral("batchno"), batch));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete Batch"));
    other.DeleteBatch();
    ASSERT_EQ(status(), inventory::BatchDeleted);
    EXPECT_NO_THROW(post());
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Stock issue batch %1 was deleted at another workstation.").arg(batch));
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("ITEM"), "reservedqty"), 5);
    EXPECT_EQ(script.failures(), QStringList());
}

// The inventory costs' send killed while its window was open, another
// workstation still signed in: this workstation posts at once.
TEST_F(IssuePostingTest, ASendKilledWhileOpenHoldsNoPostingBack)
{
    stock(QStringLiteral("ITEM"), 1, 10, 20);
    line(QStringLiteral("ITEM"), 1, 2, 2);
    gfdmtest::Peer stays(company.dataFolder);
    ASSERT_EQ(stays.ask(QStringLiteral("register ANN")), QStringLiteral("ANN"));
    {
        gfdmtest::Peer sending(company.dataFolder);
        ASSERT_EQ(sending.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
        ASSERT_EQ(sending.ask(QStringLiteral("flag-claim %1").arg(PostingFlag::SendInventoryCosts)),
            QStringLiteral("WON"));
        sending.kill();
    }
    post();
    EXPECT_EQ(status(), inventory::BatchPosted);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Stock issues were posted successfully."));
}

TEST_F(IssuePostingTest, ReservingIsOneStepThatAMissingItemOrAFailureLeavesUndone)
{
    stock(QStringLiteral("FIRST"), 1, 10, 20);
    line(QStringLiteral("FIRST"), 2, 4, 4, { { "conversionfactor", 5.0 } });
    stock(QStringLiteral("SECOND"), 1, 10, 20);
    line(QStringLiteral("SECOND"), 3, 6, 6);
    const QString before = dumpFile("itmmastr") + dumpFile("itemlocs") + dumpFile("icissuesbtch");
    control->BatchNumber = batch;

    for (int write = 1; write <= 5; ++write) {
        SCOPED_TRACE(write);
        FaultInjection::FailAtWrite(write);
        EXPECT_THROW(control->ReserveIssueBatch(), EDatabaseError);
        EXPECT_EQ(dumpFile("itmmastr") + dumpFile("itemlocs") + dumpFile("icissuesbtch"), before);
    }
    FaultInjection::Clear();

    control->ReserveIssueBatch();
    EXPECT_EQ(status(), inventory::BatchReserved);
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("FIRST"), "reservedqty"), 10);
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("SECOND"), "reservedqty"), 3);

    // A line whose item went away: unreserving names it and changes nothing.
    line(QStringLiteral("GONE"), 1, 1, 1);
    const QString reserved = dumpFile("itmmastr") + dumpFile("itemlocs") + dumpFile("icissuesbtch");
    const std::string refusal = testsupport::refusalOf([this] { control->UnreserveIssueBatch(); });
    EXPECT_NE(refusal.find("Item GONE"), std::string::npos) << refusal;
    EXPECT_EQ(dumpFile("itmmastr") + dumpFile("itemlocs") + dumpFile("icissuesbtch"), reserved);
}

TEST_F(IssuePostingTest, AReservedBatchIsReleasedWhenPostedOrDeleted)
{
    stock(QStringLiteral("ITEM"), 1, 10, 20);
    line(QStringLiteral("ITEM"), 2, 4, 4);
    control->BatchNumber = batch;
    control->ReserveIssueBatch();
    // Unprinted, the posting is refused before the reservation is touched.
    EXPECT_FALSE(control->PostIssueBatch());
    EXPECT_EQ(status(), inventory::BatchReserved);
    control->JournalPrinted.Printed(batch);
    script.answer(DialogButton::Ok, QStringLiteral("will be unreserved before posting"));
    post();
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Stock issues were unreserved successfully.")));
    EXPECT_EQ(status(), inventory::BatchPosted);
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("ITEM"), "reservedqty"), 0);

    const int second = control->CreateBatch(QStringLiteral("Second"), QDate(2026, 12, 1), QDate(2026, 12, 1));
    batch = second;
    line(QStringLiteral("ITEM"), 3, 6, 6);
    control->Refresh();
    control->ReserveIssueBatch();
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("ITEM"), "reservedqty"), 3);
    control->Refresh();
    ASSERT_TRUE(control->Batches.Locate(QStringLiteral("batchno"), second));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete Batch"));
    control->DeleteBatch();
    EXPECT_EQ(status(), inventory::BatchDeleted);
    EXPECT_TRUE(rowsWhere("icissue", "batch", second).empty());
    EXPECT_DOUBLE_EQ(figure("itemlocs", QStringLiteral("ITEM"), "reservedqty"), 0);
    EXPECT_DOUBLE_EQ(figure("itmmastr", QStringLiteral("ITEM"), "reservedqty"), 0);
}

// Open and Post by the batch's status and claim.
struct BatchStatusCase {
    int status;
    bool locked;
    const char* openMessage; // "" when Open goes on
};

TEST_F(IssuePostingTest, OpenAndPostFollowTheBatchStatus)
{
    const BatchStatusCase cases[] = {
        { 0, false, "" },
        { 4, false, "" },
        { 3, false, "Batch has been Reserved and therefore cannot be opened until it is unreserved." },
        { 0, true, "" },
    };
    for (const BatchStatusCase& c : cases) {
        SCOPED_TRACE(c.status);
        control->Refresh();
        ASSERT_TRUE(control->Batches.Locate(QStringLiteral("batchno"), batch));
        control->Batches.Edit();
        control->Batches.FieldByName(QStringLiteral("status")).SetAsInteger(c.status);
        control->Batches.FieldByName(QStringLiteral("locked")).SetAsBoolean(c.locked);
        control->Batches.Post();
        if (c.locked)
            script.answer(DialogButton::Yes, QStringLiteral("may be in use by another operator"));
        const bool opened = control->OpenBatch();
        EXPECT_EQ(opened, QLatin1String(c.openMessage).isEmpty());
        if (!opened) {
            EXPECT_EQ(script.messages().last(), QLatin1String(c.openMessage));
        } else {
            EXPECT_TRUE(rowsWhere("icissuesbtch", "batchno", batch).at(0).value("locked").toBool());
        }
        // The entry window's close releases the claim, stale or not.
        control->CloseBatch();
        EXPECT_FALSE(rowsWhere("icissuesbtch", "batchno", batch).at(0).value("locked").toBool());
        // Open, Reserved and Partially Posted batches all ask before the journal.
        script.answer(DialogButton::No, QStringLiteral("Post stock issues batch No "));
        EXPECT_FALSE(control->ConfirmPost());
        EXPECT_EQ(script.pendingSteps(), 0);
    }
    // A batch claimed elsewhere is deleted only after its question; No leaves it.
    control->Batches.Edit();
    control->Batches.FieldByName(QStringLiteral("status")).SetAsInteger(0);
    control->Batches.FieldByName(QStringLiteral("locked")).SetAsBoolean(true);
    control->Batches.Post();
    script.answer(DialogButton::No, QStringLiteral("should not be deleted. Continue?"));
    control->DeleteBatch();
    EXPECT_EQ(status(), inventory::BatchOpen);
}

}

