// Stock issues from requisitions: the batch and its lines, the prices and
// accounts the issue line rules give them, the pending LIFO/FIFO quantity,
// and a failure that leaves nothing behind.

#include <gtest/gtest.h>

#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

// Runs GenerateIssues against requisition rows written straight into REQDETAIL, then reads the
// issue lines, the batch and the pending quantity back through separately opened tables, so the
// checks see what was stored. The tests share one item, PLY-3/4 at MAIN, which SetUp gives 10 on
// hand worth 25 and a most recent cost of 42.5. A test that needs other stock, costing or lines
// sets them up before the run, since the run prices from what is on file at that moment.
class RequisitionIssuesTest : public RequisitionTest {
protected:
    // The base SetUp has to come first, because it provides the dm and the R1 header used here.
    // The description set on R1 is the one the batch is later expected to carry.
    void SetUp() override
    {
        RequisitionTest::SetUp();
        dm->ReqHeader.Edit();
        header("podesc").SetAsString(QStringLiteral("Site stock"));
        dm->ReqHeader.Post();
        stock(10, 25, 0);
        costing(1);
    }

    // A requisition line of R1 that passed its checks and is flagged for issue.
    void addLine(int row, const QVariantMap& more = {})
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        // These defaults describe a line that qualifies for issue: flagged with GenIssue,
        // LineError 1 and linestatus 1. Reqlineno is derived from the row, so row 2 becomes 8002,
        // and two lines added in one test need different rows.
        QVariantMap values { { "requisitionno", "R1" }, { "Reqlineno", 8000 + row }, { "ReqRowNo", row },
            { "itemcode", "PLY-3/4" }, { "description", QStringLiteral("Sheet %1").arg(row) },
            { "origqtyordered", 4 }, { "conversionfactor", 1 }, { "unitofmeasure", "SHT" },
            { "location", "MAIN" }, { "glaccount", FormatGLAccount(QStringLiteral("01-10-51000.00")) },
            { "GenIssue", 1 }, { "LineError", 1 }, { "linestatus", 1 }, { "Source", 3 },
            { "deliverydate", QDate(2024, 6, 3) } };
        // QVariantMap::insert replaces the value of an existing key, so an entry in more overrides
        // the default of the same name. The keys are case-sensitive: one spelled differently would
        // be added beside the default instead of replacing it.
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        addRow(lines, values);
        // The row went in through a separate table object, so the data module's own ReqDetail has
        // to be refreshed before a run can walk it.
        dm->ReqDetail.Refresh();
    }

    // Sets the figures behind the average cost, value over onHand, and the starting pending
    // quantity. A failed ASSERT_TRUE returns from this helper only; the calling test carries on
    // with the old stock.
    static void stock(double onHand, double value, double pending)
    {
        TtbTable& locations = QZDM->ItemLocations;
        const TableScope scope(locations);
        ASSERT_TRUE(locations.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("PLY-3/4"), QStringLiteral("MAIN") }));
        locations.Edit();
        locations.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(onHand);
        locations.FieldByName(QStringLiteral("valueonhand")).SetAsFloat(value);
        locations.FieldByName(QStringLiteral("lifofifopending")).SetAsFloat(pending);
        locations.Post();
    }

    // GoogleTest's ASSERT macros need a void function, so this one uses EXPECT_TRUE: a missing
    // location is reported, but the read below still runs.
    static double pending()
    {
        TtbTable locations(&QZDM->KQDATA);
        locations.SetTableName(QStringLiteral("ITEMLOCS"));
        locations.Open();
        EXPECT_TRUE(locations.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("PLY-3/4"), QStringLiteral("MAIN") }));
        return locations.FieldByName(QStringLiteral("lifofifopending")).AsFloat();
    }

    static void costing(int method)
    {
        TtbTable& items = QZDM->Items;
        const TableScope scope(items);
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("PLY-3/4")));
        items.Edit();
        items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(method);
        // The cost is kept far from the 2.5 average, so a unit cost shows which of the two sources
        // priced the line.
        items.FieldByName(QStringLiteral("mostrecentcost")).SetAsFloat(42.5);
        items.Post();
    }

    // issues() fills this by position, so the order of the members must match the order of the
    // values there. Swapping two members of the same type would still compile and mix up the
    // checks.
    struct Issued {
        QString description, uom, debit, credit, icdebit, iccredit;
        double quantity = 0, unitcost = 0, factor = 0, issuevalue = 0, extendedcost = 0;
        int batch = 0;
    };
    // Returns the rows of ICISSUE from all batches in table order, and tests index the result on
    // the assumption that it follows the order of the requisition lines.
    static std::vector<Issued> issues()
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QStringLiteral("ICISSUE"));
        table.Open();
        std::vector<Issued> found;
        for (table.First(); !table.Eof(); table.Next()) {
            const auto t = [&](const char* f) { return table.FieldByName(QLatin1String(f)).AsString(); };
            const auto n = [&](const char* f) { return table.FieldByName(QLatin1String(f)).AsFloat(); };
            found.push_back({ t("description"), t("uom"), t("debitac"), t("creditac"), t("icdebitac"),
                t("iccreditac"), n("quantity"), n("unitcost"), n("conversionfactor"), n("issuevalue"),
                n("extendedcost"), table.FieldByName(QStringLiteral("batch")).AsInteger() });
        }
        return found;
    }
    static int batches()
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QStringLiteral("ICISSUESBTCH"));
        table.Open();
        return table.RecordCount();
    }
};

TEST_F(RequisitionIssuesTest, OneOpenBatchWithAPricedLinePerIssuedLine)
{
    addLine(1);
    // The description is longer than an issue line holds and is expected back cut to 30
    // characters. The GenPo flag must not keep a line that is also flagged for issue out of the
    // run.
    addLine(2, { { "description", QString(50, u'D') }, { "GenPo", 1 } });
    EXPECT_EQ(dm->GenerateIssues(), 2);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Processing completed Ok - 2 records processed"));
    const std::vector<Issued> lines = issues();
    ASSERT_EQ(lines.size(), 2u);
    // Average cost at the location: 25 over 10.
    for (const Issued& issued : lines) {
        EXPECT_DOUBLE_EQ(issued.unitcost, 2.5);
        // Quantity 4 times factor 1 times cost 2.5 gives 10 a line, hence the batch value of 20
        // for the two lines below.
        EXPECT_DOUBLE_EQ(issued.issuevalue, 10);
        EXPECT_DOUBLE_EQ(issued.extendedcost, 10);
    }
    EXPECT_EQ(lines[0].description, QStringLiteral("Sheet 1"));
    EXPECT_EQ(lines[1].description, QString(30, u'D'));
    EXPECT_EQ(lines[0].debit, FormatGLAccount(QStringLiteral("01-10-51000.00")));
    EXPECT_FALSE(IsBlank(lines[0].credit));

    TtbTable batch(&QZDM->KQDATA);
    batch.SetTableName(QStringLiteral("ICISSUESBTCH"));
    batch.Open();
    ASSERT_EQ(batch.RecordCount(), 1);
    EXPECT_EQ(batch.FieldByName(QStringLiteral("batchno")).AsInteger(), lines[0].batch);
    EXPECT_EQ(batch.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Site stock"));
    EXPECT_EQ(batch.FieldByName(QStringLiteral("status")).AsInteger(), 0);
    EXPECT_EQ(batch.FieldByName(QStringLiteral("noofentries")).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(batch.FieldByName(QStringLiteral("batchvalue")).AsFloat(), 20);
    EXPECT_FALSE(batch.FieldByName(QStringLiteral("locked")).AsBoolean());

    // Each issued line is marked processed and keeps its batch number, as text, in ponumber. With
    // no open line left, the header reaches status 3 as well.
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next()) {
        EXPECT_EQ(line("linestatus").AsInteger(), 3);
        EXPECT_EQ(line("Source").AsInteger(), 5);
        EXPECT_EQ(line("ponumber").AsString(), QString::number(lines[0].batch));
    }
    EXPECT_EQ(header("postatus").AsInteger(), 3);
}

TEST_F(RequisitionIssuesTest, WithoutValueOnHandTheMostRecentCostPrices)
{
    // Ten on hand worth nothing would average to a cost of 0, so the price has to come from the
    // item's most recent cost.
    stock(10, 0, 0);
    addLine(1);
    dm->GenerateIssues();
    ASSERT_EQ(issues().size(), 1u);
    EXPECT_DOUBLE_EQ(issues()[0].unitcost, 42.5);
}

TEST_F(RequisitionIssuesTest, ALineWithoutAFactorIsIssuedInStockingUnits)
{
    // The line's values are worked out once it is filled, from its final
    // quantity, cost and factor (a factor of 0 taken as 1).
    addLine(1, { { "origqtyordered", 3 }, { "conversionfactor", 0 } });
    // Two boxes of 6 stocking units at 2.5 each come to 30, while the first line's 3 units come to
    // 7.5.
    addLine(2, { { "origqtyordered", 2 }, { "conversionfactor", 6 }, { "unitofmeasure", "BOX" } });
    dm->GenerateIssues();
    const std::vector<Issued> lines = issues();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].factor, 1);
    EXPECT_DOUBLE_EQ(lines[0].issuevalue, 7.5);
    EXPECT_DOUBLE_EQ(lines[0].extendedcost, 7.5);
    EXPECT_DOUBLE_EQ(lines[1].factor, 6);
    EXPECT_DOUBLE_EQ(lines[1].issuevalue, 30);
    EXPECT_DOUBLE_EQ(lines[1].extendedcost, 30);
}

TEST_F(RequisitionIssuesTest, FifoItemsCountTheIssueAsPendingInStockingUnits)
{
    costing(4);
    // The average stays at 2.5 (250 over 100). Pending starts at 3 rather than 0 to show that the
    // run adds to the quantity and does not overwrite it.
    stock(100, 250, 3);
    // The second line of the item is priced and counted from what the run
    // read for the first.
    for (const int number : { 1, 2 })
        addLine(number, { { "origqtyordered", 5 }, { "conversionfactor", 12 }, { "unitofmeasure", "BOX" } });
    dm->GenerateIssues();
    // Each line issues 5 boxes of 12, or 60 stocking units, so 3 + 60 + 60 = 123.
    EXPECT_DOUBLE_EQ(pending(), 123);
    ASSERT_EQ(issues().size(), 2u);
    for (const Issued& issued : issues()) {
        EXPECT_EQ(issued.uom, QStringLiteral("BOX"));
        EXPECT_DOUBLE_EQ(issued.issuevalue, 5 * 12 * 2.5);
    }
}

TEST_F(RequisitionIssuesTest, TheBatchDescriptionFallsBackToTheRequisitionNumber)
{
    const struct {
        const char *number, *expected;
    } cases[] = { { "000123", "Generated from Requ. 123" }, { "R-7", "Generated from Requ. R-7" } };
    for (const auto& c : cases) {
        // The new header gets no podesc, unlike R1, and that is what brings on the fallback.
        dm->ReqHeader.Append();
        header("requisitionno").SetAsString(QLatin1String(c.number));
        dm->ReqHeader.Post();
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        addRow(lines,
            { { "requisitionno", QLatin1String(c.number) }, { "Reqlineno", 8100 + batches() },
                { "ReqRowNo", 1 }, { "itemcode", "PLY-3/4" }, { "origqtyordered", 1 }, { "location", "MAIN" },
                { "glaccount", FormatGLAccount(QStringLiteral("01-10-51000.00")) }, { "GenIssue", 1 },
                { "LineError", 1 }, { "linestatus", 1 }, { "Source", 3 } });
        dm->ReqDetail.Refresh();
        dm->GenerateIssues();
        TtbTable batch(&QZDM->KQDATA);
        batch.SetTableName(QStringLiteral("ICISSUESBTCH"));
        batch.Open();
        // The second pass finds the first pass's batch still on file, so the newest one is taken.
        batch.Last();
        EXPECT_EQ(batch.FieldByName(QStringLiteral("description")).AsString(), QLatin1String(c.expected));
    }
}

TEST_F(RequisitionIssuesTest, AccountsOfAnotherCompanyGetIntercompanyAccounts)
{
    if (!GLPresent)
        GTEST_SKIP() << "the sample ledger has no account prefixes";
    addLine(1);
    addLine(2, { { "glaccount", FormatGLAccount(QStringLiteral("02-10-51000.00")) } });
    dm->GenerateIssues();
    const std::vector<Issued> lines = issues();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].icdebit, QString());
    EXPECT_EQ(lines[0].iccredit, QString());
    EXPECT_FALSE(IsBlank(lines[1].icdebit));
    EXPECT_FALSE(IsBlank(lines[1].iccredit));
    EXPECT_NE(lines[1].icdebit, lines[1].iccredit);
}

// The run walks the lines the window walks: with the processed ones hidden
// or shown, the open lines are issued and a processed one is left alone.
TEST_F(RequisitionIssuesTest, ProcessedLinesHiddenOrShownTheOpenLinesAreIssued)
{
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        // The line carries the marks a run leaves, with a batch number of its own: 77 must
        // survive, and the run must count 2 lines, not 3.
        addLine(1, { { "linestatus", 3 }, { "Source", 5 }, { "ponumber", "77" } });
        addLine(2);
        addLine(3);
        dm->FilterProcessedLines(hidden);
        EXPECT_EQ(dm->GenerateIssues(), 2);
        // The filter comes off again so that First() below lands on the processed line in both
        // passes.
        dm->FilterProcessedLines(false);
        const std::vector<Issued> lines = issues();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].description, QStringLiteral("Sheet 2"));
        EXPECT_EQ(lines[1].description, QStringLiteral("Sheet 3"));
        dm->ReqDetail.First();
        EXPECT_EQ(line("ponumber").AsString(), QStringLiteral("77"));
        EXPECT_EQ(header("postatus").AsInteger(), 3);
        TtbTable table(&QZDM->KQDATA);
        // Both passes use the same row numbers and expect exactly two issues, so the files are
        // emptied in between. The one table object is closed before it is given the next name.
        for (const char* file : { "ICISSUE", "ICISSUESBTCH", "REQDETAIL" }) {
            table.Close();
            table.SetTableName(QLatin1String(file));
            table.Open();
            while (!table.IsEmpty()) {
                table.First();
                table.Delete();
            }
        }
        dm->ReqDetail.Refresh();
    }
}

TEST_F(RequisitionIssuesTest, NothingQualifyingWritesNoBatch)
{
    // The line is still flagged for issue; LineError 2 alone disqualifies it.
    addLine(1, { { "LineError", 2 } });
    EXPECT_EQ(dm->GenerateIssues(), 0);
    EXPECT_EQ(script.messages().last(), QStringLiteral("No completed records to process"));
    EXPECT_EQ(batches(), 0);
}

TEST_F(RequisitionIssuesTest, AFailureOnTheFourthLineLeavesNothingAndNamesIt)
{
    // With this costing the three good lines would raise pending by 4 each, to 12, so a pending of
    // 0 afterwards shows that the stock update was undone too.
    costing(4);
    for (int row = 1; row <= 3; ++row)
        addLine(row);
    // Nothing to debit: posting could not take the line.
    addLine(4, { { "glaccount", QString() } });
    EXPECT_EQ(dm->GenerateIssues(), 0);
    EXPECT_EQ(batches(), 0);
    EXPECT_TRUE(issues().empty());
    EXPECT_DOUBLE_EQ(pending(), 0);
    const QString message = script.messages().last();
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("There was an error during the processing of requsitions\nOn Line "
                                          "4, and your data has been rolled back \n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Debit Account cannot be blank.")));
    // The three lines ahead of the failing one must be open again as well, so that a corrected
    // requisition can be issued whole.
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
        EXPECT_EQ(line("linestatus").AsInteger(), 1);
}

}
