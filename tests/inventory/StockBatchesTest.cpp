#include "inventory/StockBatches.h"

#include <ostream>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

struct BatchCase {
    const char* batchTable;
    inventory::StockBatchKind kind;
};

void PrintTo(const BatchCase& batchCase, std::ostream* out) { *out << batchCase.batchTable; }

const BatchCase batchCases[] = {
    { "icissuesbtch", inventory::IssueBatchKind },
    { "ictfrsbtch", inventory::TransferBatchKind },
    { "icreceiptsbtch", inventory::ReceiptBatchKind },
};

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

class StockBatchesTest : public ::testing::TestWithParam<BatchCase> {
protected:
    StockBatchesTest()
        : batches(&QZDM->KQDATA)
    {
        batches.SetTableName(QLatin1String(GetParam().batchTable));
        batches.Open();
        batch = inventory::CreateStockBatch(
            batches, { QStringLiteral("A description longer than thirty characters"), QStringLiteral("DEMO"),
                         QDate(2026, 12, 1), QDate(2026, 12, 2) });
        // Another batch's line must count neither in the value nor the deletion.
        for (const auto& [number, value] : { std::pair { batch, 10.00004 }, { batch, 2.5 }, { batch + 100, 7.0 } })
            appendRow(GetParam().kind.lineTable,
                { { "batch", number }, { QLatin1String(GetParam().kind.valueField), value } });
    }
    ~StockBatchesTest() override { FaultInjection::Clear(); }

    OrderEntryCompany company;
    TtbTable batches;
    int batch = 0;
};

TEST_P(StockBatchesTest, ANewBatchIsOpenAndItsCloseStoresCountAndValue)
{
    EXPECT_EQ(batches.FieldByName(QStringLiteral("description")).AsString(),
        QStringLiteral("A description longer than thir"));
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchOpen);
    batches.Edit();
    batches.FieldByName(QStringLiteral("locked")).SetAsBoolean(true);
    batches.Post();

    inventory::CountAndValueStockBatch(batches, GetParam().kind);

    batches.Refresh();
    ASSERT_TRUE(batches.Locate(QStringLiteral("batchno"), batch));
    EXPECT_EQ(batches.FieldByName(QStringLiteral("noofentries")).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(batches.FieldByName(QStringLiteral("batchvalue")).AsFloat(), 12.5);
    EXPECT_FALSE(batches.FieldByName(QStringLiteral("locked")).AsBoolean());
}

TEST_P(StockBatchesTest, DeletionTakesEveryLineAndMarksTheBatchOrChangesNothing)
{
    FaultInjection::FailAtWrite(3); // the batch's own status, after both lines went
    EXPECT_THROW(inventory::DeleteStockBatch(batches, GetParam().kind), EDatabaseError);
    EXPECT_EQ(lineCount(GetParam().kind, batch), 2);
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchOpen);

    int seen = 0;
    inventory::DeleteStockBatch(batches, GetParam().kind, [&](TDataSet&) { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(lineCount(GetParam().kind, batch), 0);
    EXPECT_EQ(lineCount(GetParam().kind, batch + 100), 1);
    EXPECT_EQ(batches.FieldByName(QStringLiteral("status")).AsInteger(), inventory::BatchDeleted);
}

INSTANTIATE_TEST_SUITE_P(EveryBatchKind, StockBatchesTest, ::testing::ValuesIn(batchCases),
    [](const auto& info) { return std::string(info.param.kind.lineTable); });

}
