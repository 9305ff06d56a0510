// Orders from requisitions: which lines a run takes, how they group into
// orders, what the order records receive, the line numbers shared with order
// entry, and a failure that leaves nothing behind.

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/ItemPricing.h"
#include "data/OrderNumbering.h"
#include "data/UGFDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRecords.h"
#include "requisitions/ReqOrderOptions.h"
#include "tests/data/GfdmPeer.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

// One order header as read back from POHEADER. orders() fills it by position, so the members and
// the list there must stay in the same order.
struct Row {
    QString ponumber, supplier, potype, job, podesc, supname, supemail, paymentterms;
    double value = 0, tax = 0;
};

// Sets up R1 for ordering and reads the results back from the order tables through tables opened
// for the purpose, so that the tests see what was stored and not what the module still holds in
// memory.
class RequisitionOrdersTest : public RequisitionTest {
protected:
    void SetUp() override
    {
        RequisitionTest::SetUp();
        dm->ReqHeader.Edit();
        header("podesc").SetAsString(QStringLiteral("Footings"));
        dm->ReqHeader.Post();
        // The counter holds the last line number given out, so the first order line of a test gets
        // 501.
        company.setOrderControl({ { QStringLiteral("ponextlineno"), 500 } });
        // The assignment methods are globals that a test may change, so both are set again before
        // each one.
        POAssignMethod1 = QStringLiteral("1");
        POAssignMethod4 = QStringLiteral("1");
    }

    // A requisition line of R1 that passed its checks and is flagged for ordering.
    void addLine(int row, const QString& vendor, const QVariantMap& more = {})
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        // The defaults describe a line that a run takes. The value is 10 times the row number, so
        // an order's total tells which lines went into it: 40 for rows 1 and 3.
        QVariantMap values { { "requisitionno", "R1" }, { "Reqlineno", 7000 + row }, { "ReqRowNo", row },
            { "vendor", vendor }, { "description", QStringLiteral("Line %1").arg(row) },
            { "origqtyordered", 2 }, { "unitrate", 5 }, { "origextendedvalue", 10 * row }, { "GenPo", 1 },
            { "LineError", 1 }, { "linestatus", 1 }, { "Source", 3 }, { "location", "MAIN" } };
        // Inserting under an existing key replaces its value, so the caller's fields win over the
        // defaults. The key must be spelled exactly as above, or both spellings would end up in
        // the map.
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        addRow(lines, values);
        // The line went in through another table object, and the module's dataset has to see it
        // before the run.
        dm->ReqDetail.Refresh();
    }

    // Gives the orders made from R1 in the order the table returns them. The tests index into this
    // list, taking the first entry for the order made first.
    std::vector<Row> orders()
    {
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("POHEADER"));
        headers.Open();
        std::vector<Row> rows;
        for (headers.First(); !headers.Eof(); headers.Next()) {
            const auto t = [&](const char* f) { return headers.FieldByName(QLatin1String(f)).AsString(); };
            if (t("requisitionno") != QLatin1String("R1"))
                continue;
            rows.push_back({ t("ponumber"), t("supplier"), t("potype"), t("job"), t("podesc"), t("supname"),
                t("supemail"), t("paymentterms"),
                headers.FieldByName(QStringLiteral("poorigamount")).AsFloat(),
                headers.FieldByName(QStringLiteral("taxtotal")).AsFloat() });
        }
        return rows;
    }

    // The descriptions of an order's lines in line-number order.
    QStringList orderLines(const QString& order)
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("PODETAIL"));
        // The index sets the sort order and is also what the range works on, so it is chosen
        // first. Giving only the order number as both bounds keeps all lines of that one order,
        // sorted by line number.
        lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
        lines.Open();
        lines.SetRange({ order }, { order });
        QStringList found;
        for (lines.First(); !lines.Eof(); lines.Next())
            found << lines.FieldByName(QStringLiteral("description")).AsString();
        return found;
    }

    // Counts the whole file, whichever order the records belong to, so a test with other records
    // in it compares against a count taken before the run.
    static int rows(const char* file)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.Open();
        return table.RecordCount();
    }

    // Reads the stored counter with a fresh table, which shows whether a failed run has put it
    // back.
    static qint64 lineCounter()
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("POCTRL"));
        control.Open();
        return control.FieldByName(QStringLiteral("ponextlineno")).AsLargeInt();
    }

    static int orderClaims()
    {
        TtbTable locks(&GFDM->GFDATA);
        locks.SetTableName(QStringLiteral("userlocks"));
        locks.Open();
        int claims = 0;
        // The comparison adds 1 for each claim on a purchase order and 0 for other documents.
        // Claims of every session are counted, not only those of this one.
        for (locks.First(); !locks.Eof(); locks.Next())
            claims += locks.FieldByName(QStringLiteral("doctype")).AsInteger() == DocumentType::PurchaseOrder;
        return claims;
    }

    ReqOrderOptions purchaseOrders(bool separate = true)
    {
        ReqOrderOptions options;
        options.GenerateOrderType = orders::OrderType::PurchaseOrder;
        options.SeparateByCostCode = separate;
        return options;
    }

    // Vendor codes in the host's key layout, as they are stored on lines and orders. A test can
    // compare them directly with the supplier read back.
    const QString vendor200 = FormatVendor(QStringLiteral("200"));
    const QString vendor310 = FormatVendor(QStringLiteral("310"));
    const QString acme = FormatVendor(QStringLiteral("ACME"));
};

TEST_F(RequisitionOrdersTest, OneOrderPerVendorAndCostCodeInTheOrderOfTheirFirstLines)
{
    addLine(1, acme, { { "costcode", "X" } });
    addLine(2, acme, { { "costcode", "Y" } });
    addLine(3, acme, { { "costcode", "X" } });
    // The result counts the requisition lines processed, 3, not the 2 orders made from them.
    EXPECT_EQ(dm->GenerateOrders(purchaseOrders()), 3);
    const std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(orderLines(made[0].ponumber), (QStringList { "Line 1", "Line 3" }));
    EXPECT_EQ(orderLines(made[1].ponumber), (QStringList { "Line 2" }));
    EXPECT_DOUBLE_EQ(made[0].value, 40);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Processing completed Ok - 3 records processed\nOrders made: ") + made[0].ponumber
            + QStringLiteral(", ") + made[1].ponumber);
    // The lines are ordered and the requisition complete.
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next()) {
        // The lines were stored with linestatus 1 and Source 3. A run moves them to 2 and 5, marks
        // them completed and notes the order number on each.
        EXPECT_EQ(line("linestatus").AsInteger(), 2);
        EXPECT_EQ(line("Source").AsInteger(), 5);
        EXPECT_TRUE(line("completed").AsBoolean());
        EXPECT_FALSE(line("ponumber").AsString().isEmpty());
    }
    EXPECT_EQ(header("postatus").AsInteger(), 3);
    // Every claim of the run is released once it ends.
    EXPECT_EQ(orderClaims(), 0);
}

TEST_F(RequisitionOrdersTest, WithoutSeparationOneVendorIsOneOrder)
{
    addLine(1, acme, { { "costcode", "X" }, { "job", "" } });
    addLine(2, acme, { { "costcode", "Y" } });
    addLine(3, acme, { { "costcode", "X" } });
    // With separation off the differing cost codes X and Y no longer split the vendor's lines.
    EXPECT_EQ(dm->GenerateOrders(purchaseOrders(false)), 3);
    const std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(orderLines(made[0].ponumber), (QStringList { "Line 1", "Line 2", "Line 3" }));
    // The order takes its description from the requisition header, which SetUp filled.
    EXPECT_EQ(made[0].podesc, QStringLiteral("Footings"));
}

TEST_F(RequisitionOrdersTest, MixedModeGivesSubcontractsToTheChosenVendorTypeOnly)
{
    addLine(1, vendor200);
    addLine(2, vendor310);
    addLine(3, QStringLiteral("NOSUCH"));
    ReqOrderOptions options;
    options.GenerateOrderType = kMixedGeneratedOrders;
    // Only vendors of this type get order type 4. Of the three lines that applies to vendor 310,
    // and the others fall back to type 1.
    options.GenerateVendorType = 2;
    EXPECT_EQ(dm->GenerateOrders(options), 3);
    const std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].potype, QStringLiteral("1"));
    EXPECT_EQ(made[1].potype, QStringLiteral("4"));
    // A vendor the host does not know gets a purchase order without address or terms.
    EXPECT_EQ(made[2].potype, QStringLiteral("1"));
    EXPECT_EQ(made[2].supname, QString());
    EXPECT_EQ(made[2].paymentterms, QString());
}

// Acme's alternate addresses are the buyer's to choose in the order: the
// order made takes the vendor's own.
TEST_F(RequisitionOrdersTest, TheVendorAddressComesFromTheHostNeverAnAlternateAddress)
{
    addLine(1, acme);
    addLine(2, vendor310);
    dm->GenerateOrders(purchaseOrders());
    const std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].supname, QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(made[0].supemail, QString());
    EXPECT_EQ(made[0].paymentterms, QStringLiteral("30"));
    // The second vendor shows that name and terms are looked up for each order and not carried on
    // from the one before.
    EXPECT_EQ(made[1].supname, QStringLiteral("Northwest Steel Fabricators"));
    EXPECT_EQ(made[1].supemail, QString());
    EXPECT_EQ(made[1].paymentterms, QStringLiteral("30"));
}

TEST_F(RequisitionOrdersTest, OnlyOpenCheckedFlaggedLinesInsideTheRangesAreTaken)
{
    // Each of these lines fails a single condition, the first its check and the second the order
    // flag, so either one is enough to keep a line out. Both stay on file and must be passed over
    // by the later runs too.
    addLine(1, acme, { { "LineError", 2 } });
    addLine(2, acme, { { "GenPo", 0 } });
    dm->GenerateOrders(purchaseOrders());
    EXPECT_EQ(script.messages().last(), QStringLiteral("No completed records to process"));
    EXPECT_TRUE(orders().empty());

    addLine(3, vendor200, { { "WBS2", "B" } });
    addLine(4, vendor310, { { "WBS2", "C" } });
    addLine(5, acme, { { "WBS2", "A" } });
    ReqOrderOptions options = purchaseOrders();
    // One bound alone leaves the other side open.
    options.WBS[1] = { QStringLiteral("B"), QString() };
    EXPECT_EQ(dm->GenerateOrders(options), 2);
    options.WBS[1] = {};
    options.Vendor = { QString(), acme };
    EXPECT_EQ(dm->GenerateOrders(options), 1);
    const std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 3u);
    // The orders of both runs are listed, so the last run's order is the third.
    EXPECT_EQ(made[2].supplier, acme);
}

TEST_F(RequisitionOrdersTest, ANumberTakenByTheMethodOrNoneFallsBackToThePurchaseOrderSequence)
{
    // With this method set, the order is expected to carry the number that a direct draw from the
    // purchase order sequence gives.
    POAssignMethod1 = QStringLiteral("9");
    // The same session drawing again receives the number it holds.
    const QString expected = NextOrderNumber(1, false);
    addLine(1, acme);
    dm->GenerateOrders(purchaseOrders());
    ASSERT_EQ(orders().size(), 1u);
    EXPECT_EQ(orders()[0].ponumber, expected);
    // No claim may be left, neither the run's own nor that of the number drawn above.
    EXPECT_EQ(orderClaims(), 0);
}

TEST_F(RequisitionOrdersTest, NotesAndFileLinksFollowTheLineToItsOrderLine)
{
    addLine(1, acme);
    // Notes and links hang on the requisition line by its number, and addLine gives row 1 the
    // number 7001.
    addRow(dm->REQNote, { { "polineno", 7001 }, { "polinenote", "Deliver to gate 2" } });
    for (const char* path : { "/plans/a.pdf", "/plans/b.pdf" })
        addRow(dm->REQAttach, { { "polineno", 7001 }, { "attachment", path } });
    dm->ReqDetail.Refresh();
    dm->GenerateOrders(purchaseOrders());
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("PODETAIL"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), orders()[0].ponumber));
    // The order line has a number of its own, drawn from the order counter. The copied note and
    // links must carry that one and not 7001.
    const int orderLine = lines.FieldByName(QStringLiteral("polineno")).AsInteger();
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    TtbTable notes(&QZDM->KQDATA);
    notes.SetTableName(QStringLiteral("PODETNT"));
    notes.Open();
    ASSERT_EQ(notes.RecordCount(), 1);
    EXPECT_EQ(notes.FieldByName(QStringLiteral("polineno")).AsInteger(), orderLine);
    EXPECT_EQ(
        notes.FieldByName(QStringLiteral("polinenote")).AsString(), QStringLiteral("Deliver to gate 2"));
    TtbTable links(&QZDM->KQDATA);
    links.SetTableName(QStringLiteral("PODTATCH"));
    links.Open();
    EXPECT_EQ(links.RecordCount(), 2);
    for (links.First(); !links.Eof(); links.Next())
        EXPECT_EQ(links.FieldByName(QStringLiteral("polineno")).AsInteger(), orderLine);
}

// The notes and links are read in one pass over the range of the run's line
// numbers, or line by line when that range is wide: either way each order
// line gets its own line's and no other's, however the numbers lie.
TEST_F(RequisitionOrdersTest, EachOrderLineGetsTheNotesAndLinksOfItsOwnLineOnly)
{
    struct Case {
        const char* name;
        int first, second;
    };
    const Case cases[] = { { "close numbers", 7001, 7003 }, { "far apart", 7001, 907001 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case must not meet records of the first: left-over notes would spoil the
        // counts, and left-over order lines would share the descriptions used as keys below.
        for (const char* file : { "REQDETAIL", "REQDETNOTE", "REQDETATTACH", "PODETAIL", "PODETNT", "PODTATCH" }) {
            TtbTable table(&QZDM->KQDATA);
            table.SetTableName(QLatin1String(file));
            table.Open();
            table.EmptyTable();
        }
        // Overrides the number 7000 + row that addLine would give, so the distance between the two
        // lines is set by the case.
        addLine(1, acme, { { "Reqlineno", c.first } });
        addLine(2, acme, { { "Reqlineno", c.second } });
        // A line of another requisition numbered between them, and an empty note.
        const int between = (c.first + c.second) / 2;
        addRow(dm->REQNote, { { "polineno", between }, { "polinenote", "Not ours" } });
        addRow(dm->REQNote, { { "polineno", c.first }, { "polinenote", "" } });
        addRow(dm->REQNote, { { "polineno", c.second }, { "polinenote", "Second" } });
        // The links of the first line are entered with a foreign one between them, so both must be
        // found although they do not follow each other.
        addRow(dm->REQAttach, { { "polineno", c.first }, { "attachment", "/a.pdf" } });
        addRow(dm->REQAttach, { { "polineno", between }, { "attachment", "/other.pdf" } });
        addRow(dm->REQAttach, { { "polineno", c.first }, { "attachment", "/b.pdf" } });
        dm->ReqDetail.Refresh();
        ASSERT_EQ(dm->GenerateOrders(purchaseOrders()), 2);

        // Order line number by requisition line description.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("PODETAIL"));
        lines.Open();
        // The order line numbers are drawn during the run, so the lines are recognized by
        // description, which is copied unchanged.
        QHash<QString, int> orderLineOf;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            orderLineOf.insert(lines.FieldByName(QStringLiteral("description")).AsString(),
                lines.FieldByName(QStringLiteral("polineno")).AsInteger());
            EXPECT_TRUE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
        }
        TtbTable notes(&QZDM->KQDATA);
        notes.SetTableName(QStringLiteral("PODETNT"));
        notes.Open();
        // Three notes were entered. The foreign one and the empty one are not copied, which leaves
        // the note of the second line.
        ASSERT_EQ(notes.RecordCount(), 1);
        EXPECT_EQ(notes.FieldByName(QStringLiteral("polineno")).AsInteger(), orderLineOf.value("Line 2"));
        EXPECT_EQ(notes.FieldByName(QStringLiteral("polinenote")).AsString(), QStringLiteral("Second"));
        TtbTable links(&QZDM->KQDATA);
        links.SetTableName(QStringLiteral("PODTATCH"));
        links.Open();
        QStringList linked;
        for (links.First(); !links.Eof(); links.Next()) {
            EXPECT_EQ(links.FieldByName(QStringLiteral("polineno")).AsInteger(), orderLineOf.value("Line 1"));
            linked << links.FieldByName(QStringLiteral("attachment")).AsString();
        }
        // The links keep the order in which they were entered.
        EXPECT_EQ(linked, (QStringList { "/a.pdf", "/b.pdf" }));
    }
}

// The status follows every line of the requisition, those the run took and
// those it left, open or processed before.
TEST_F(RequisitionOrdersTest, TheStatusCountsTheLinesTheRunLeft)
{
    // The fields in left go on the second line, which the run does not take. The header status
    // must still reflect it: 2 while that line is open, 3 when it was processed earlier.
    struct Case {
        const char* name;
        QVariantMap left;
        int status;
    };
    const Case cases[] = {
        { "an open line left", { { "GenPo", 0 } }, 2 },
        { "a line processed before", { { "Source", 5 }, { "linestatus", 2 } }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        // Clears the lines of the case before, since the status is worked out from all lines of
        // the requisition.
        lines.EmptyTable();
        addLine(1, acme);
        addLine(2, acme, c.left);
        ASSERT_EQ(dm->GenerateOrders(purchaseOrders()), 1);
        EXPECT_EQ(header("postatus").AsInteger(), c.status);
    }
}

TEST_F(RequisitionOrdersTest, TotalsAndTaxFollowTheHostTaxSetting)
{
    // The setting is global, so its value is kept here and put back after the second run.
    const bool taxWas = TaxInUse();
    SetTaxInUse(true);
    addLine(1, acme, { { "origextendedvalue", 100 }, { "taxamount", 10 }, { "taxgroup", "ORT" } });
    addLine(2, acme, { { "origextendedvalue", 200 }, { "taxamount", 20 }, { "taxgroup", "ORT" } });
    addLine(3, acme, { { "origextendedvalue", 300.5 }, { "taxamount", 30.05 }, { "taxgroup", "ORT" } });
    dm->GenerateOrders(purchaseOrders());
    std::vector<Row> made = orders();
    ASSERT_EQ(made.size(), 1u);
    // 100 + 200 + 300.5 makes 600.5, and the tax 10 + 20 + 30.05 makes 60.05. The fractions show
    // that the totals are not rounded to whole amounts.
    EXPECT_DOUBLE_EQ(made[0].value, 600.5);
    EXPECT_DOUBLE_EQ(made[0].tax, 60.05);

    SetTaxInUse(false);
    // The line brings tax of its own, so the zeros below come from the host setting and not from
    // missing input.
    addLine(4, vendor200, { { "taxamount", 7 }, { "taxgroup", "ORT" }, { "taxrate", 5 } });
    dm->GenerateOrders(purchaseOrders());
    SetTaxInUse(taxWas);
    // orders() returns a copy made at the time of the call, so the list is fetched again to
    // include the second order.
    made = orders();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_DOUBLE_EQ(made[1].tax, 0);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("PODETAIL"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), made[1].ponumber));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("taxgroup")).AsString(), QString());
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("taxamount")).AsFloat(), 0);
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("taxrate")).AsFloat(), 0);
}

TEST_F(RequisitionOrdersTest, OrderEntryAndGenerationDrawFromOneLineCounter)
{
    company.setOrderControl({ { QStringLiteral("ponextlineno"), 0 } });
    addLine(1, acme);
    const qint64 drawnBefore = NextPOLineNo(*QZDM);
    dm->GenerateOrders(purchaseOrders());
    const qint64 drawnAfter = NextPOLineNo(*QZDM);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("PODETAIL"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), orders()[0].ponumber));
    const qint64 generated = lines.FieldByName(QStringLiteral("polineno")).AsLargeInt();
    EXPECT_EQ(drawnBefore, 1);
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(drawnAfter, 3);
}

TEST_F(RequisitionOrdersTest, UserFieldsTakeTheChosenRequisitionFields)
{
    TtbTable& control = dm->Control;
    control.First();
    control.Edit();
    // Each setting picks a requisition field by number for one user field of the order line: 1
    // brings LocInJob into s1, and 3 brings WBS2 into s2.
    control.FieldByName(QStringLiteral("reqpouser1")).SetAsInteger(1);
    control.FieldByName(QStringLiteral("reqpouser2")).SetAsInteger(3);
    control.Post();
    addLine(1, acme, { { "LocInJob", "Level 2" }, { "WBS2", "Slab" } });
    dm->GenerateOrders(purchaseOrders());
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("PODETAIL"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), orders()[0].ponumber));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("s1")).AsString(), QStringLiteral("Level 2"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("s2")).AsString(), QStringLiteral("Slab"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("shortdescription")).AsString(), QStringLiteral("Line 1"));
    // The revised quantity starts out equal to the 2 ordered on the requisition line.
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("revqtyordered")).AsFloat(), 2);
}

TEST_F(RequisitionOrdersTest, AFailureAtTheThirdLineLeavesNothingAndNamesTheLine)
{
    addLine(1, acme);
    addLine(2, vendor200);
    addLine(3, vendor200);
    // The note belongs to the second line, which comes before the failing one, so the rollback has
    // to cover notes as well as order lines.
    addRow(dm->REQNote, { { "polineno", 7002 }, { "polinenote", "Note" } });
    dm->ReqDetail.Refresh();
    // The third order line's number is already taken: storing it fails.
    addRow(QZDM->PODetail, { { "ponumber", "OTHER" }, { "polineno", 503 } });
    // Counted after the blocking record was added, so that record is part of the number expected
    // afterwards.
    const int linesBefore = rows("PODETAIL");
    EXPECT_EQ(dm->GenerateOrders(purchaseOrders()), 0);
    EXPECT_TRUE(orders().empty());
    EXPECT_EQ(rows("PODETAIL"), linesBefore);
    EXPECT_EQ(rows("PODETNT"), 0);
    EXPECT_EQ(rows("POHMISC"), 0);
    // The numbers drawn are given back too: the counter is part of what is rolled back.
    EXPECT_EQ(lineCounter(), 500);
    EXPECT_EQ(orderClaims(), 0);
    const QString message = script.messages().last();
    // Only the start of the message is compared, up to the line that failed. What follows it is
    // left open.
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("There was an error during the processing of requsitions\nOn Line "
                                          "3, and your data has been rolled back \n")))
        << message.toStdString();
    EXPECT_GT(message.count(QLatin1Char('\n')), 1);
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next()) {
        EXPECT_EQ(line("linestatus").AsInteger(), 1);
        EXPECT_EQ(line("ponumber").AsString(), QString());
    }
    // The header keeps its status as well, so the requisition can be ordered again once the cause
    // is removed.
    EXPECT_EQ(header("postatus").AsInteger(), 1);
}

TEST_F(RequisitionOrdersTest, ARequisitionAnotherSessionHoldsIsRefused)
{
    addLine(1, acme);
    // This session holds R1 from the fixture. It has to let go first, or the other session could
    // not claim it.
    dm->UnlockRequisition(QStringLiteral("R1"));
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register JOE")), QStringLiteral("JOE"));
    // Asserted rather than expected: without the other session's claim, the refusal below would
    // prove nothing.
    ASSERT_EQ(peer.ask(QStringLiteral("claim 5 R1")), QStringLiteral("CLAIMED"));
    // A requisition held elsewhere is refused with an exception, unlike a failure during the run,
    // which returns 0.
    EXPECT_THROW(dm->GenerateOrders(purchaseOrders()), Exception);
    EXPECT_TRUE(orders().empty());
}

TEST(ReqOrderRanges, BoundsAreInclusiveAndAnEmptyBoundIsOpen)
{
    // An empty value sorts before every other text, so it lies inside a range with only an upper
    // bound and outside one with a lower bound. In the last case "B" has a smaller character code
    // than "b" and falls below the bound.
    const struct {
        const char *first, *last, *value;
        bool held;
    } cases[] = {
        { "B", "D", "B", true }, { "B", "D", "D", true }, { "B", "D", "E", false }, { "B", "D", "A", false },
        { "B", "", "Z", true }, { "", "D", "A", true }, { "", "D", "", true }, { "B", "", "", false },
        { "b", "", "B", false }, // by character code
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            (ReqTextRange { QLatin1String(c.first), QLatin1String(c.last) }.Holds(QLatin1String(c.value))),
            c.held)
            << c.first << ".." << c.last << " " << c.value;
    // A range with neither bound is not active, so it filters nothing.
    EXPECT_FALSE(ReqTextRange {}.Active());
    // A null date plays the part of the empty text: this range starts on 1 May 2024 and has no
    // end.
    const ReqDateRange from { QDate(2024, 5, 1), QDate() };
    EXPECT_TRUE(from.Holds(QDate(2030, 1, 1)));
    EXPECT_FALSE(from.Holds(QDate(2024, 4, 30)));
}

TEST_F(RequisitionOrdersTest, RangeBoxesTakeOnlyEntriesOfTheirLists)
{
    addLine(1, acme, { { "job", "24-1002" }, { "WBS1", "W" } });
    // The lists are drawn from the requisition's lines, so the one line above gives a single
    // vendor.
    const ReqOrderRangeLists lists = dm->OrderRangeLists();
    EXPECT_EQ(lists.Vendors, QStringList { acme });
    // The entry is typed without the host's layout, but the formatted code from the list comes
    // back, ready to compare with stored lines.
    EXPECT_EQ(CheckedRangeEntry(ReqRangeKind::Vendor, QStringLiteral("ACME"), lists.Vendors), acme);
    EXPECT_EQ(CheckedRangeEntry(ReqRangeKind::WBS, QStringLiteral("W"), lists.WBS[0]), QStringLiteral("W"));
    const std::pair<ReqRangeKind, const char*> refusals[]
        = { { ReqRangeKind::Vendor, "Vendor code not a valid selection." },
              { ReqRangeKind::Job, "Job code not a valid selection." },
              { ReqRangeKind::CostCode, "Cost code not a valid selection." },
              { ReqRangeKind::WBS, "Code not a valid selection." } };
    for (const auto& [kind, message] : refusals) {
        try {
            // An empty list holds no valid entry, so each kind must refuse and answer with its own
            // message.
            CheckedRangeEntry(kind, QStringLiteral("ZZZ"), {});
            ADD_FAILURE() << message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), QLatin1String(message));
        }
    }
}

}
