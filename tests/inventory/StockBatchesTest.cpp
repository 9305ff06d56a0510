/*
 * Checks the life of a stock batch for issues, transfers and receipts: creation, closing with
 * count and value, deletion, and the refusal to post a batch that has changed meanwhile. The first
 * tests run once for each kind, on a new batch with two lines of its own and one line of another
 * batch. An injected write failure shows that a deletion is undone as a whole. The last test works
 * through a table of cases, each of which leaves a batch or a count as another workstation would,
 * tries to process it and compares the stored files before and after.
 */
#include "inventory/StockBatches.h"

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/IssuePosting.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/PhysicalPosting.h"
#include "inventory/StockReceiptPosting.h"
#include "inventory/TransferPosting.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

// The batch table is named here, while the kind names the line table and the field that is summed.
struct BatchCase {
    const char* batchTable;
    inventory::StockBatchKind kind;
};

// GoogleTest finds this overload through the namespace of BatchCase and prints the table's name in
// a failure. Without it the parameter would be shown as raw bytes.
void PrintTo(const BatchCase& batchCase, std::ostream* out) { *out << batchCase.batchTable; }

const BatchCase batchCases[] = {
    { "icissuesbtch", inventory::IssueBatchKind },
    { "ictfrsbtch", inventory::TransferBatchKind },
    { "icreceiptsbtch", inventory::ReceiptBatchKind },
};

// Opens a table of its own on each call, so it counts what is stored and does not move a cursor
// the test is using. It reads the table to its end, because lines of different batches lie in it
// together.
int lineCount(const inventory::StockBatchKind& kind, int batch)
{
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QLatin1String(kind.lineTable));
    lines.Open();
    int found = 0;
    for (lines.First(); !lines.Eof(); lines.Next())
        found += lines.FieldByName(QStringLiteral("batch")).AsInteger() == batch ? 1 : 0;
    return found;
}

// Each test and each kind gets a new company and a new batch. The company is declared ahead of the
// table because it must be there first and go last.
class StockBatchesTest : public ::testing::TestWithParam<BatchCase> {
protected:
    StockBatchesTest()
        : batches(&QZDM->KQDATA)
    {
        batches.SetTableName(QLatin1String(GetParam().batchTable));
        batches.Open();
        // The new batch is left as the current record of batches. The tests rely on this when they
        // read or edit its fields without a Locate.
        batch = inventory::CreateStockBatch(
            batches, { QStringLiteral("A description longer than thirty characters"), QStringLiteral("DEMO"),
                         QDate(2026, 12, 1), QDate(2026, 12, 2) });
        // Another batch's line must count neither in the value nor the deletion.
        for (const auto& [number, value] : { std::pair { batch, 10.00004 }, { batch, 2.5 }, { batch + 100, 7.0 } })
            appendRow(GetParam().kind.lineTable,
                { { "batch", number }, { QLatin1String(GetParam().kind.valueField), value } });
    }
    // The planned failure is not a member of the fixture and would outlast it. Clearing it here
    // keeps it away from the next test, even when this one ends early.
    ~StockBatchesTest() override { FaultInjection::Clear(); }

    OrderEntryCompany company;
    TtbTable batches;
    int batch = 0;
};

TEST_P(StockBatchesTest, ANewBatchIsOpenAndItsCloseStoresCountAndValue)
{
    // The description is cut to its first 30 characters and not refused, which leaves "thirty" as
    // "thir".
    EXPECT_EQ(batches.FieldByName(QStringLiteral("description")).AsString(),
        QStringLiteral("A description longer than thir"));
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchOpen);
    // The batch is locked first, so that the check at the end shows the lock being released and
    // not merely never set.
    batches.Edit();
    batches.FieldByName(QStringLiteral("locked")).SetAsBoolean(true);
    batches.Post();

    inventory::CountAndValueStockBatch(batches, GetParam().kind);

    // Reads the table again and finds the batch anew, so that the checks see stored values and not
    // what the record buffer held.
    batches.Refresh();
    ASSERT_TRUE(batches.Locate(QStringLiteral("batchno"), batch));
    EXPECT_EQ(batches.FieldByName(QStringLiteral("noofentries")).AsInteger(), 2);
    // The lines add up to 12.50004, stored as 12.5, so the value is rounded. The other batch's 7.0
    // would have made it 19.5.
    EXPECT_DOUBLE_EQ(batches.FieldByName(QStringLiteral("batchvalue")).AsFloat(), 12.5);
    EXPECT_FALSE(batches.FieldByName(QStringLiteral("locked")).AsBoolean());
}

TEST_P(StockBatchesTest, DeletionTakesEveryLineAndMarksTheBatchOrChangesNothing)
{
    FaultInjection::FailAtWrite(3); // the batch's own status, after both lines went
    EXPECT_THROW(inventory::DeleteStockBatch(batches, GetParam().kind), EDatabaseError);
    // Both lines were already deleted when the third write failed, so finding two again shows that
    // the deletion is one transaction.
    EXPECT_EQ(lineCount(GetParam().kind, batch), 2);
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchOpen);

    int seen = 0;
    // The failure was used up by the first attempt, so this call runs through. The callback is
    // handed each line of the batch, two here, and not the other batch's line.
    inventory::DeleteStockBatch(batches, GetParam().kind, [&](TDataSet&) { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(lineCount(GetParam().kind, batch), 0);
    EXPECT_EQ(lineCount(GetParam().kind, batch + 100), 1);
    // A deleted batch keeps its record and just changes status, which is why it can still be read
    // here.
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchDeleted);
}

INSTANTIATE_TEST_SUITE_P(EveryBatchKind, StockBatchesTest, ::testing::ValuesIn(batchCases),
    [](const auto& info) { return std::string(info.param.kind.lineTable); });

// Another workstation posted (or deleted) the batch after this one listed
// it: every batch posting reads the batch again inside its transaction and
// refuses, naming it, before it writes anything. So do an issue batch's
// reservation and its release, of a batch another workstation reserved or
// released first. A location's count is its
// batch, posted once the location is no longer prepared.
TEST(BatchPostedElsewhere, EveryBatchPostingRefusesABatchTakenMeanwhile)
{
    OrderEntryCompany company;
    ScriptedDialogService dialogs;
    // Builds a maker of batches: the tables and the line are fixed now, the status is given later.
    // The inner lambda copies what it needs, since the arguments of this call are gone by the time
    // it runs.
    const auto stockBatch = [](const char* batchTable, const char* lineTable, const QVariantMap& line) {
        return [=](int storedStatus) {
            TtbTable batches(&QZDM->KQDATA);
            batches.SetTableName(QLatin1String(batchTable));
            batches.Open();
            const int number = inventory::CreateStockBatch(
                batches, { QStringLiteral("Yard"), QStringLiteral("DEMO"), QDate(2026, 12, 1), QDate(2026, 12, 1) });
            // The line is copied before the batch number goes in, because the captured one is
            // constant and serves for each later call.
            QVariantMap row = line;
            row.insert(QStringLiteral("batch"), number);
            appendRow(lineTable, row);
            // The status is written straight into the batch record, with no posting behind it. The
            // stock is therefore untouched, and the refusal can rest on the stored status alone.
            batches.Edit();
            batches.FieldByName(QStringLiteral("status")).SetAsInteger(storedStatus);
            batches.Post();
            return number;
        };
    };
    // The three kinds of line share this item and location and add the fields of their own kind.
    const QVariantMap cement { { "itemcode", "CEMENT-94" }, { "location", "MAIN" } };
    QVariantMap issueLine = cement;
    issueLine.insert(QStringLiteral("quantity"), 1.0);
    QVariantMap transferLine = cement;
    transferLine.insert(QStringLiteral("reclocation"), QStringLiteral("YARD"));
    transferLine.insert(QStringLiteral("quantity"), 1.0);
    QVariantMap receiptLine = cement;
    receiptLine.insert(QStringLiteral("stockqty"), 1.0);
    receiptLine.insert(QStringLiteral("amount"), 13.5);

    // The batch is held as a function, not as a number, so that it is made when its case runs and
    // not while the table is being filled.
    struct Case {
        const char* kind;
        int storedStatus;
        std::function<int(int storedStatus)> batch; // the batch as the other workstation left it
        std::function<void(int batch)> post;
        const char* refusal;
    };
    // The same stored status can be met by different work. ReserveIssueLines takes 1 to reserve
    // and -1 to release: a reserved batch refuses the 1, an open batch refuses the -1, and a
    // posted batch refuses the release with the words the posting uses.
    const Case cases[] = {
        { "issues", inventory::BatchPosted, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::IssuePosting(*QZDM, batch).Post(); },
            "Stock issue batch %1 was already posted at another workstation." },
        { "issues", inventory::BatchDeleted, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::IssuePosting(*QZDM, batch).Post(); },
            "Stock issue batch %1 was deleted at another workstation." },
        { "issue reservation", inventory::BatchReserved, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::ReserveIssueLines(*QZDM, batch, 1); },
            "Stock issue batch %1 was already reserved at another workstation." },
        { "issue reservation", inventory::BatchPartiallyPosted, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::ReserveIssueLines(*QZDM, batch, 1); },
            "Stock issue batch %1 was partially posted at another workstation." },
        { "issue reservation", inventory::BatchDeleted, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::ReserveIssueLines(*QZDM, batch, 1); },
            "Stock issue batch %1 was deleted at another workstation." },
        { "issue unreservation", inventory::BatchOpen, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::ReserveIssueLines(*QZDM, batch, -1); },
            "Stock issue batch %1 was already unreserved at another workstation." },
        { "issue unreservation", inventory::BatchPosted, stockBatch("icissuesbtch", "icissue", issueLine),
            [](int batch) { inventory::ReserveIssueLines(*QZDM, batch, -1); },
            "Stock issue batch %1 was already posted at another workstation." },
        { "transfers", inventory::BatchPosted, stockBatch("ictfrsbtch", "ictfrs", transferLine),
            [](int batch) { inventory::PostTransferBatch(*QZDM, batch); },
            "Stock transfer batch %1 was already posted at another workstation." },
        { "transfers", inventory::BatchDeleted, stockBatch("ictfrsbtch", "ictfrs", transferLine),
            [](int batch) { inventory::PostTransferBatch(*QZDM, batch); },
            "Stock transfer batch %1 was deleted at another workstation." },
        { "stock receipts", inventory::BatchPosted, stockBatch("icreceiptsbtch", "icrecpt", receiptLine),
            [](int batch) { inventory::PostReceiptBatch(*QZDM, batch); },
            "Stock receipt batch %1 was already posted at another workstation." },
        { "stock receipts", inventory::BatchDeleted, stockBatch("icreceiptsbtch", "icrecpt", receiptLine),
            [](int batch) { inventory::PostReceiptBatch(*QZDM, batch); },
            "Stock receipt batch %1 was deleted at another workstation." },
        { "count", inventory::BatchPosted,
            [](int) {
                // Preparing the location and then clearing its flag leaves the count as it stands
                // after a posting elsewhere. The count has no batch number, so 0 is returned and
                // the posting ignores it.
                inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
                TtbTable locations(&QZDM->KQDATA);
                locations.SetTableName(QStringLiteral("location"));
                locations.Open();
                EXPECT_TRUE(locations.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
                locations.Edit();
                locations.FieldByName(QStringLiteral("physicalprep")).SetAsBoolean(false);
                locations.Post();
                return 0;
            },
            [](int) {
                // The run is filled in completely and its account is reported as existing, so that
                // the missing preparation is what gets refused and not the input.
                inventory::PhysicalPostingRun run;
                run.location = QStringLiteral("MAIN");
                run.accountingDate = QDate(2026, 12, 1);
                run.adjustmentAccount = QStringLiteral("59000.00");
                run.accountExists = [](const QString&) { return true; };
                inventory::PostPhysicalCount(*QZDM, run);
            },
            "The count of location MAIN was already posted at another workstation." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.storedStatus));
        const int batch = c.batch(c.storedStatus);
        // Taken after the batch was made, so that its own rows are in both pictures and any
        // difference comes from the attempt to post.
        const QStringList before = storedrows::storedFiles({ "icissuesbtch", "icissue", "ictfrsbtch", "ictfrs",
            "icreceiptsbtch", "icrecpt", "ictrans", "itmmastr", "itemlocs", "location" });
        // Just the refusal for a batch taken elsewhere is caught. Another exception leaves the
        // loop and fails the test, so a refusal for the wrong reason does not pass.
        try {
            c.post(batch);
            ADD_FAILURE() << "posted";
        } catch (const inventory::BatchTakenElsewhere& refusal) {
            // The batch number replaces %1. The message about the count has no such place and is
            // compared as it stands.
            EXPECT_EQ(refusal.message(), QString::fromLatin1(c.refusal).arg(batch));
        }
        // The same ten files are read again: batches and lines of the three kinds, the stock
        // transactions, the items, their locations and the locations. Equality shows that the
        // refusal came before any of them was changed for good.
        EXPECT_EQ(storedrows::storedFiles({ "icissuesbtch", "icissue", "ictfrsbtch", "ictfrs", "icreceiptsbtch",
                      "icrecpt", "ictrans", "itmmastr", "itemlocs", "location" }),
            before);
    }
}

}
