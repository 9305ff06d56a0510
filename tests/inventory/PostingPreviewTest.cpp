#include "inventory/PostingPreview.h"

#include <map>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "data/Money.h"
#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "inventory/IssuePosting.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/StockBatches.h"
#include "inventory/TransferPosting.h"
#include "platform/db/Table.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportRun.h"
#include "platform/report/TableRowSource.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace {

const QString yard = QStringLiteral("YARD");
const QString shop = QStringLiteral("SHOP");
const QString fifo = QStringLiteral("FIFO-ITEM");
const QString lifo = QStringLiteral("LIFO-ITEM");
const QString average = QStringLiteral("AVG-ITEM");
constexpr int batch = 77;

// What a journal shows for its lines against what their posting wrote: the
// same figures line by line, so the totals agree too. Each LIFO and FIFO
// item holds layers whose values differ from the location's average, and
// one item comes twice, so a line must see what the earlier one took.
class PostingPreviewTest : public ::testing::Test {
protected:
    PostingPreviewTest()
    {
        appendRow("location", { { "location", yard }, { "prefix", QStringLiteral("01") } });
        stock(fifo, 4, 10, 25, { { 1, 5, 10.00 }, { 2, 5, 15.00 } });
        stock(lifo, 3, 10, 25, { { 1, 5, 10.00 }, { 2, 5, 15.00 } });
        stock(average, 1, 10, 27, {});
    }

    struct Layer {
        int day;
        double quantity, value;
    };
    static void stock(const QString& item, int method, double quantity, double value, const std::vector<Layer>& layers)
    {
        appendRow("itmmastr",
            { { "itemcode", item }, { "costingmethod", method }, { "mostrecentcost", 2.0 },
                { "quantityonhand", quantity }, { "valueonhand", value } });
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", yard }, { "qtyonhand", quantity }, { "valueonhand", value } });
        static int id = 700;
        for (const Layer& layer : layers)
            appendRow("icvtrans",
                { { "itemcode", item }, { "location", yard }, { "trantype", 1 }, { "id", ++id },
                    { "trandate", QDate(2026, 3, layer.day) }, { "origqty", layer.quantity },
                    { "origvalue", layer.value }, { "currqty", layer.quantity }, { "currvalue", layer.value } });
    }
    // The posted rows' figures (negated, as a journal shows what goes out)
    // of kind type in the order written.
    static std::vector<double> posted(int type, const char* field, const char* key, const QVariant& value)
    {
        std::vector<double> figures;
        for (const QVariantMap& row : rowsWhere("ictrans", key, value))
            if (row.value("transactiontype").toInt() == type)
                figures.push_back(-row.value(QLatin1String(field)).toDouble());
        return figures;
    }
    static std::vector<double> previewed(const std::vector<inventory::LinePreview>& lines, bool issueValue)
    {
        std::vector<double> figures;
        for (const inventory::LinePreview& line : lines)
            if (line.refusal.isEmpty())
                figures.push_back(RoundCurrency(issueValue ? line.issueValue : line.cost));
        return figures;
    }

    OrderEntryCompany company;
};

TEST_F(PostingPreviewTest, AnIssueJournalShowsWhatItsPostingWritesAndTheBatchValueIsItsTotal)
{
    appendRow("icissuesbtch",
        { { "batchno", batch }, { "status", 0 }, { "accountingdate", QDate(2026, 12, 2) },
            { "description", "Mixed issues" } });
    const auto line = [](const QString& item, double quantity, double extended, double issueValue,
                          double markup = 0) {
        appendRow("icissue",
            { { "batch", batch }, { "itemcode", item }, { "location", yard }, { "quantity", quantity },
                { "conversionfactor", 1.0 }, { "unitcost", extended / quantity }, { "extendedcost", extended },
                { "issuevalue", issueValue }, { "markeduprate", markup }, { "issuedate", QDate(2026, 12, 3) },
                { "debitac", "D" }, { "creditac", "C" } });
    };
    // Entered at the location's average, as issue entry prices them.
    line(fifo, 3, 7.5, 7.5);
    line(fifo, 4, 10, 10);
    line(lifo, 50, 125, 125); // more than the layers hold: the posting leaves it
    line(lifo, 7, 17.5, 17.5);
    line(lifo, 1, 2.5, 4.0, 4.0); // marked up: charged its price, costed from the layers
    line(average, 4, 10.8, 12.0); // the issue value typed over: the posting books it

    const std::vector<inventory::LinePreview> journal = inventory::PreviewIssueBatch(QZDM->KQDATA, batch);
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_FALSE(journal[2].refusal.isEmpty());
    EXPECT_EQ(previewed(journal, false), (std::vector<double> { 6.0, 10.0, 19.0, 2.0, 12.0 }))
        << "FIFO 3 of the layer at 2.00, then its last 2 and 2 of the one at 3.00; LIFO the other way";
    EXPECT_EQ(previewed(journal, true), (std::vector<double> { 6.0, 10.0, 19.0, 4.0, 12.0 }));

    // The batch is valued as the lines window leaves it: its layered lines costed.
    TtbTable batches(&QZDM->KQDATA);
    batches.SetTableName(QStringLiteral("icissuesbtch"));
    batches.Open();
    ASSERT_TRUE(batches.Locate(QStringLiteral("batchno"), batch));
    inventory::CountAndValueStockBatch(batches, inventory::IssueBatchKind);
    const double batchValue = batches.FieldByName(QStringLiteral("batchvalue")).AsFloat();

    inventory::IssuePosting(*QZDM, batch).Post();
    std::vector<double> costs, charged;
    for (int type : { 2, 4, 11 }) {
        const auto some = posted(type, "cost", "batch", batch);
        costs.insert(costs.end(), some.begin(), some.end());
        const auto values = posted(type, "issuevalue", "batch", batch);
        charged.insert(charged.end(), values.begin(), values.end());
    }
    EXPECT_EQ(costs, previewed(journal, false));
    EXPECT_EQ(charged, previewed(journal, true));
    double total = 0;
    for (double value : charged)
        total += value;
    EXPECT_DOUBLE_EQ(batchValue, RoundCurrency(total + 125)) << "the value counts the line left behind too";
}

TEST_F(PostingPreviewTest, ATransferJournalShowsWhatItsPostingMoves)
{
    appendRow("ictfrsbtch",
        { { "batchno", batch }, { "status", 0 }, { "AccountingDate", QDate(2026, 12, 2) },
            { "description", "Restock" } });
    const auto line = [](const QString& item, double quantity, double unitCost, const QVariantMap& more = {}) {
        QVariantMap values { { "batch", batch }, { "itemcode", item }, { "location", yard },
            { "reclocation", shop }, { "quantity", quantity }, { "conversionfactor", 1.0 },
            { "unitcost", unitCost }, { "extendedcost", quantity * unitCost }, { "TfrDate", QDate(2026, 12, 3) },
            { "transferrefno", "T-9" } };
        values.insert(more);
        appendRow("ictfrs", values);
    };
    line(fifo, 3, 2.5);
    line(fifo, 4, 2.5);
    line(lifo, 7, 2.5);
    line(average, 4, 2.7);
    // Sold to the shop at 5.00 a unit, then one sent back: it leaves the
    // shop at the value it arrived at, not at the yard's cost of 2.00.
    const QString sold = QStringLiteral("SOLD-LIFO");
    stock(sold, 3, 4, 8, { { 1, 4, 8.00 } });
    line(sold, 4, 2.0, { { "markuprate", 5.0 } });
    line(sold, 1, 2.0, { { "location", shop }, { "reclocation", yard } });

    const std::vector<inventory::LinePreview> journal = inventory::PreviewTransferBatch(QZDM->KQDATA, batch);
    EXPECT_EQ(previewed(journal, false), (std::vector<double> { 6.0, 10.0, 19.0, 10.8, 8.0, 5.0 }));
    std::vector<double> transferValues;
    for (const inventory::LinePreview& line : journal)
        transferValues.push_back(-RoundCurrency(line.transferValue));
    EXPECT_EQ(transferValues, (std::vector<double> { -6.0, -10.0, -19.0, -10.8, -20.0, -5.0 }));
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
    EXPECT_EQ(posted(6, "cost", "batch", batch), previewed(journal, false));
    // The transfer-in rows carry no batch: the batch's reference finds them.
    EXPECT_EQ(posted(7, "cost", "referenceno", QStringLiteral("T-9")), transferValues);
}

// The printed journal of a batch with marked-up lines: each line's cost
// beside the value its receiving location takes and the mark-up between
// them, and totals that are what the posting moves out and books in.
TEST_F(PostingPreviewTest, ATransferJournalPrintsEachLinesTransferValueAndMarkUp)
{
    appendRow("ictfrsbtch",
        { { "batchno", batch }, { "status", 0 }, { "AccountingDate", QDate(2026, 12, 2) },
            { "description", "Restock" } });
    struct Case {
        QString item;
        double quantity, unitCost, price;
        const char* printed; // cost, transfer value, mark-up, ending the line
    };
    const std::vector<Case> cases {
        { average, 1, 1.85, 5.0, R"(1\.85 +5\.00 +3\.15)" },
        { fifo, 3, 2.5, 0, R"(6\.00 +6\.00 +0\.00)" }, // at cost: from its first layer at 2.00
        { lifo, 2, 2.5, 4.0, R"(6\.00 +8\.00 +2\.00)" }, // its last layer at 3.00
    };
    for (const Case& c : cases)
        appendRow("ictfrs",
            { { "batch", batch }, { "itemcode", c.item }, { "location", yard }, { "reclocation", shop },
                { "quantity", c.quantity }, { "conversionfactor", 1.0 }, { "unitcost", c.unitCost },
                { "extendedcost", c.quantity * c.unitCost }, { "markuprate", c.price },
                { "TfrDate", QDate(2026, 12, 3) }, { "transferrefno", "T-10" } });

    const auto tables = inventory::TransferJournalTables(QZDM->KQDATA, batch);
    report::TableRowSource files(company.dataFolder);
    report::TablesInFront source(*tables, files);
    report::RunRequest request;
    request.parameters.insert(QStringLiteral("Batch"), QString::number(batch));
    const QString text = QString::fromUtf8(report::exportBytes(
        report::runReport(report::parseDesign(designs::ShippedDesign(QStringLiteral("IV Transfers Posting Journal.crs")),
                              QStringLiteral("IV Transfers Posting Journal.crs")),
            source, request),
        report::ExportFormat::PlainText));
    const auto printedLine = [&text](const QString& pattern) {
        return text.contains(QRegularExpression(pattern + QStringLiteral(R"( *\r?$)"), QRegularExpression::MultilineOption));
    };
    for (const Case& c : cases)
        EXPECT_TRUE(printedLine(c.item + QStringLiteral(".* ") + QLatin1String(c.printed)))
            << c.item.toStdString() << " in:\n" << text.toStdString();
    EXPECT_TRUE(printedLine(QStringLiteral(R"(Unit Cost +Cost +Transfer Value +Mark-up)")));
    EXPECT_TRUE(printedLine(QStringLiteral(R"(Report Total +13\.85 +19\.00 +5\.15)"))) << text.toStdString();

    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
    double out = 0, in = 0;
    for (const QVariantMap& row : rowsWhere("ictrans", "referenceno", QStringLiteral("T-10")))
        (row.value("transactiontype").toInt() == 6 ? out : in) += row.value("cost").toDouble();
    EXPECT_DOUBLE_EQ(RoundCurrency(out), -13.85);
    EXPECT_DOUBLE_EQ(RoundCurrency(in), 19.0);
}

TEST_F(PostingPreviewTest, ACountJournalShowsWhatItsPostingBooks)
{
    inventory::PrepareLocation(*QZDM, yard);
    const auto count = [](const QString& item, const QVariantMap& values) {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"), QVariantList { item, yard }));
        rows.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.FieldByName(it.key()).SetValue(it.value());
        rows.Post();
    };
    count(fifo, { { "stocktakecount", QStringLiteral("3") } }); // a loss of 7 from the layers
    count(lifo, { { "stocktakecount", QStringLiteral("12") } }); // a gain at the prepared rate
    count(average, { { "adjustedunitrate", 3.0 } }); // not counted, a new rate on what is held

    std::map<QString, double> journal;
    for (const inventory::CountPreview& row : inventory::PreviewPhysicalCount(QZDM->KQDATA, yard))
        journal[row.item] = row.adjustment.cost;
    EXPECT_EQ(journal, (std::map<QString, double> { { fifo, -16.0 }, { lifo, 5.0 }, { average, 3.0 } }))
        << "the FIFO loss at its layers (5 at 2.00, 2 at 3.00), not at the prepared rate";

    inventory::PhysicalPostingRun run;
    run.location = yard;
    run.accountingDate = QDate(2026, 12, 1);
    run.adjustmentAccount = QStringLiteral("59000.00");
    run.accountExists = [](const QString&) { return true; };
    inventory::PostPhysicalCount(*QZDM, run);
    std::map<QString, double> booked;
    for (const QVariantMap& row : rowsWhere("ictrans", "location", yard))
        if (row.value("transactiontype").toInt() == 3)
            booked[row.value("itemcode").toString().trimmed()] = row.value("cost").toDouble();
    EXPECT_EQ(booked, journal);
}

}
