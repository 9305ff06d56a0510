/*
 * Exercises the requisition data module through its tables: defaults and numbers of new headers
 * and lines, refusals, header status, totals and claims between sessions. Each test starts on the
 * fixture's requisition R1, and the detail table shows the lines linked to the current header, so
 * moving the header changes which lines a later call works on. Several tests write stored rows
 * through a second table object and then call the data module, which has to find the change. A
 * line whose Source is 5 counts as processed. The status is 1 with no processed line, 2 with some
 * and 3 when all are.
 */
#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "tests/data/GfdmPeer.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

using RequisitionRecordsTest = RequisitionTest;

// Leaves the control table with a record holding value, whether or not it had one: an empty table
// needs Append, since there is no record to edit.
void setNextLineNo(TRequDM& dm, int value)
{
    dm.Control.Open();
    if (dm.Control.IsEmpty())
        dm.Control.Append();
    else
        dm.Control.Edit();
    dm.Control.FieldByName(QStringLiteral("NextLineNo")).SetAsInteger(value);
    dm.Control.Post();
}

int nextLineNo(TRequDM& dm)
{
    dm.Control.Open();
    return dm.Control.FieldByName(QStringLiteral("NextLineNo")).AsInteger();
}

// Stores a line of work of value, with its estimate.
void addWorkLine(TRequDM& dm, double value, double estimate)
{
    dm.ReqDetail.Append();
    dm.ReqDetail.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("work"));
    dm.ReqDetail.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(value);
    dm.ReqDetail.FieldByName(QStringLiteral("Estimate")).SetAsFloat(estimate);
    dm.ReqDetail.Post();
}

TEST_F(RequisitionRecordsTest, LineNumbersFollowTheCounterAndRepairOneThatFellBehind)
{
    setNextLineNo(*dm, 0);
    EXPECT_EQ(dm->NextRequisitionLineNo(), 1);
    EXPECT_EQ(nextLineNo(*dm), 1);

    // The counter says 10 but a stored line already has 57, so the next number comes from the
    // highest line: 58. The repair stores 59, one past the number it gave out, whereas the
    // ordinary path above stores the very number it returns. The following call therefore gives
    // 60, and 59 is skipped.
    setNextLineNo(*dm, 10);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("reqdetail"));
    // The line belongs to another requisition because line numbers are unique across the whole
    // table, not per requisition.
    addRow(lines, { { "Reqlineno", 57 }, { "ReqRowNo", 1 }, { "requisitionno", "OLD" } });
    EXPECT_EQ(dm->NextRequisitionLineNo(), 58);
    EXPECT_EQ(nextLineNo(*dm), 59);
    EXPECT_EQ(dm->NextRequisitionLineNo(), 60);
}

TEST_F(RequisitionRecordsTest, ANewRequisitionAndANewLineTakeTheirDefaults)
{
    EXPECT_EQ(header("postatus").AsInteger(), 1);
    EXPECT_EQ(header("potype").AsString(), QStringLiteral("1"));
    EXPECT_EQ(header("reqdate").AsDate(), QDate::currentDate());
    EXPECT_EQ(header("operator").AsString(), UserID);
    EXPECT_EQ(header("Status").AsString(), QStringLiteral("Pending"));

    dm->ReqDetail.Append();
    EXPECT_EQ(line("requisitionno").AsString(), QStringLiteral("R1"));
    EXPECT_EQ(line("Source").AsInteger(), 3);
    EXPECT_EQ(line("linestatus").AsInteger(), 1);
    EXPECT_EQ(line("conversionfactor").AsFloat(), 1.0);
    EXPECT_EQ(line("ReqRowNo").AsInteger(), 1);
    EXPECT_GE(line("Reqlineno").AsInteger(), 1);
}

// A line inserted at row 5 is numbered from the current line: 5 + 1 = 6 when the direction is
// empty or DOWN, 5 - 1 = 4 when it is UP.
TEST_F(RequisitionRecordsTest, RowNumbersOfNewLinesFollowTheSortDirection)
{
    const struct {
        const char* direction;
        int expected;
    } cases[] = { { "", 6 }, { "DOWN", 6 }, { "UP", 4 } };
    for (const auto& c : cases) {
        dm->ReqHeader.Edit();
        header("retrule").SetAsString(QLatin1String(c.direction));
        dm->ReqHeader.Post();
        dm->ReqDetail.Append();
        line("description").SetAsString(QStringLiteral("current"));
        line("ReqRowNo").SetAsInteger(5);
        dm->ReqDetail.Post();
        // Insert takes its number from the line the cursor is on, so the cursor must be on row 5
        // first.
        dm->ReqDetail.Locate(QStringLiteral("ReqRowNo"), 5);
        dm->ReqDetail.Insert();
        EXPECT_EQ(line("ReqRowNo").AsInteger(), c.expected) << c.direction;
        dm->ReqDetail.Cancel();
        // The cancelled insert stored nothing, so only row 5 has to go for the next direction to
        // start without lines.
        dm->ReqDetail.Locate(QStringLiteral("ReqRowNo"), 5);
        dm->ReqDetail.Delete();
    }
}

TEST_F(RequisitionRecordsTest, ALineOfARequisitionWithoutNumberAddsNothing)
{
    // The new header has no number yet, so a line would have nothing to link to. The append is
    // abandoned with EAbort, and the detail table must be back in browse state rather than holding
    // a half-made line.
    dm->ReqHeader.Insert();
    EXPECT_THROW(dm->ReqDetail.Append(), EAbort);
    EXPECT_EQ(dm->ReqDetail.State(), TDataSetState::dsBrowse);
    dm->ReqHeader.Cancel();
}

TEST_F(RequisitionRecordsTest, HeaderNumbersMustBeGivenAndNew)
{
    dm->ReqHeader.Insert();
    try {
        dm->ReqHeader.Post();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No Requisition number"));
    }
    // The refused Post leaves the header in insert state, so the same record can be filled in and
    // posted again without another Insert.
    header("requisitionno").SetAsString(QStringLiteral("R1"));
    // The typed number differs from the existing R1 only in case and must still be refused as a
    // duplicate.
    view.typedNumber = QStringLiteral("r1");
    try {
        dm->ReqHeader.Post();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("This requisition already exists. Please enter a new Requistion Number."));
    }
    dm->ReqHeader.Cancel();
}

// The re-check of every line works the totals out as it walks the lines
// when they are all shown, and from a read of its own when processed lines
// are hidden: the same totals either way, processed lines included.
TEST_F(RequisitionRecordsTest, TheReCheckTotalsEveryLineWhetherProcessedLinesAreShownOrNot)
{
    const struct {
        double value;
        double estimate;
    } lines[] = { { 100.25, 150 }, { 10, 0 }, { 50.5, 40 } };
    for (const auto& l : lines) {
        addWorkLine(*dm, l.value, l.estimate);
    }
    TtbTable raw(&QZDM->KQDATA);
    raw.SetTableName(QStringLiteral("reqdetail"));
    raw.Open();
    // The line of 10 is found by its value and marked processed. Leaving it out when hidden would
    // give 150.75 instead of 160.75.
    ASSERT_TRUE(raw.Locate(QStringLiteral("origextendedvalue"), 10.0, {}));
    raw.Edit();
    raw.FieldByName(QStringLiteral("Source")).SetAsInteger(5);
    raw.Post();
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden);
        // The totals are cleared before each pass, so the second cannot succeed on figures left by
        // the first.
        dm->ReqHeader.Edit();
        for (const char* total : { "poorigamount", "poreceivedamount", "porevisedamt" })
            header(total).SetAsFloat(0);
        dm->ReqHeader.Post();
        dm->FilterProcessedLines(hidden);
        dm->ReqDetail.Refresh();
        dm->ValidateAllLines();
        EXPECT_DOUBLE_EQ(header("poorigamount").AsFloat(), 160.75);
        // This field holds the sum of the estimates, 150 + 0 + 40, and the next one the estimates
        // less the values, 190 - 160.75 = 29.25.
        EXPECT_DOUBLE_EQ(header("poreceivedamount").AsFloat(), 190);
        EXPECT_DOUBLE_EQ(header("porevisedamt").AsFloat(), 29.25);
    }
}

// The status counts the lines the header's link selects: the number without
// regard to case, no line of another requisition.
TEST_F(RequisitionRecordsTest, StatusCountsTheLinesOfTheRequisition)
{
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("reqdetail"));
    const struct {
        int lineNo;
        const char* requisition;
        int source;
        int status; // expected after the line is added
        int linked; // lines the header's link then shows
    } steps[] = {
        { 901, "R2", 5, 1, 0 },
        { 902, "r1", 5, 3, 1 },
        { 903, "R1", 3, 2, 2 },
        { 904, "R1X", 3, 2, 2 },
    };
    // R2's processed line leaves R1 at 1; r1 is R1's only line and processed, giving 3; an open
    // line beside it gives 2. R1X merely begins with the number, so the linked count stays at 2.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.lineNo);
        addRow(lines,
            { { "Reqlineno", step.lineNo }, { "ReqRowNo", step.lineNo },
                { "requisitionno", step.requisition }, { "Source", step.source } });
        dm->UpdateHeaderStatus();
        EXPECT_EQ(header("postatus").AsInteger(), step.status);
        dm->ReqDetail.Refresh();
        EXPECT_EQ(dm->ReqDetail.RecordCount(), step.linked);
    }
}

TEST_F(RequisitionRecordsTest, StatusFollowsTheProcessedLines)
{
    // Status 0 has an empty text of its own, while 7 gives back the text passed in.
    EXPECT_EQ(TRequDM::StatusText(0, QStringLiteral("Pending")), QString());
    EXPECT_EQ(TRequDM::StatusText(7, QStringLiteral("Pending")), QStringLiteral("Pending"));
    dm->UpdateHeaderStatus();
    EXPECT_EQ(header("postatus").AsInteger(), 1);
    for (int i = 0; i < 3; ++i) {
        dm->ReqDetail.Append();
        line("description").SetAsString(QStringLiteral("line %1").arg(i));
        dm->ReqDetail.Post();
    }
    TtbTable raw(&QZDM->KQDATA);
    raw.SetTableName(QStringLiteral("reqdetail"));
    raw.Open();
    const int expected[] = { 2, 2, 3 };
    int processed = 0;
    // The loop walks the whole table, one expected status per line, so it must hold just the three
    // lines added above.
    for (raw.First(); !raw.Eof(); raw.Next()) {
        raw.Edit();
        raw.FieldByName(QStringLiteral("Source")).SetAsInteger(5);
        raw.Post();
        dm->UpdateHeaderStatus();
        EXPECT_EQ(header("postatus").AsInteger(), expected[processed++]);
    }
    EXPECT_EQ(header("Status").AsString(), QStringLiteral("Complete"));

    // Processed lines can be neither changed nor deleted.
    dm->ReqDetail.Refresh();
    dm->ReqDetail.First();
    try {
        dm->ReqDetail.Edit();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Line has already been committed and cannot be edited."));
    }
    try {
        dm->ReqDetail.Delete();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("This line has been committed and cannot be deleted"));
    }
    // The result is false while processed lines are hidden and true once they are shown. All three
    // are processed, so hiding them empties the detail table.
    EXPECT_FALSE(dm->FilterProcessedLines(true));
    EXPECT_TRUE(dm->ReqDetail.IsEmpty());
    EXPECT_TRUE(dm->FilterProcessedLines(false));
    EXPECT_FALSE(dm->ReqDetail.IsEmpty());
}

TEST_F(RequisitionRecordsTest, TotalsSumValuesEstimatesAndTheirVariance)
{
    const struct {
        double value;
        double estimate;
        const char* job;
    } lines[] = { { 100.25, 150, "" }, { 50.5, 40, "24-1002" } };
    for (const auto& l : lines) {
        addWorkLine(*dm, l.value, l.estimate);
        if (*l.job) {
            TtbTable raw(&QZDM->KQDATA);
            raw.SetTableName(QStringLiteral("reqdetail"));
            raw.Open();
            // The line just added is the last one, so the job goes to the second line only. The
            // header must then take its job from that line, though the first has none.
            raw.Last();
            raw.Edit();
            raw.FieldByName(QStringLiteral("job")).SetAsString(QLatin1String(l.job));
            raw.Post();
        }
    }
    dm->UpdateRequisitionTotals();
    EXPECT_DOUBLE_EQ(header("poorigamount").AsFloat(), 150.75);
    EXPECT_DOUBLE_EQ(header("poreceivedamount").AsFloat(), 190);
    EXPECT_DOUBLE_EQ(header("porevisedamt").AsFloat(), 39.25);
    EXPECT_EQ(header("job").AsString(), QStringLiteral("24-1002"));
    EXPECT_DOUBLE_EQ(view.variance, 39.25);
    EXPECT_DOUBLE_EQ(view.value, 150.75);
    // The current line is still the second: its variance is 40 - 50.5 = -10.5, against 190 -
    // 150.75 = 39.25 for the requisition.
    EXPECT_DOUBLE_EQ(line("EstVar").AsFloat(), -10.5);
}

TEST_F(RequisitionRecordsTest, ARequisitionClaimedElsewhereIsRefusedNamingTheHolder)
{
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register JOE")), QStringLiteral("JOE"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 5 R2")), QStringLiteral("CLAIMED"));
    // JOE's claim on R2 does not stop the header from being added; it is the later Edit that is
    // refused.
    dm->ReqHeader.Append();
    header("requisitionno").SetAsString(QStringLiteral("R2"));
    dm->ReqHeader.Post();
    try {
        dm->ReqHeader.Edit();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral(
                "The Current requisition is already being processed on another workstation by JOE.\n"
                "You cannot modify it at this time."));
    }
    EXPECT_EQ(dm->ReqHeader.State(), TDataSetState::dsBrowse);

    // Both sessions claim R1 at once: the guarded append lets exactly one in.
    peer.tell(QStringLiteral("claim 5 R1"));
    // The claim is made for the current header, so it has to move from R2 to R1. The peer was told
    // without waiting for its reply, which lets the two attempts overlap.
    dm->ReqHeader.Locate(QStringLiteral("requisitionno"), QStringLiteral("R1"));
    bool refused = false;
    try {
        dm->LockRequisition();
    } catch (const Exception&) {
        refused = true;
    }
    const bool theyClaimed = peer.answer() == QStringLiteral("CLAIMED");
    // Either session may win, so the test checks only that this one is refused exactly when the
    // peer got the claim.
    EXPECT_EQ(refused, theyClaimed);
    TtbTable locks(&GFDM->GFDATA);
    locks.SetTableName(QStringLiteral("userlocks"));
    locks.Open();
    int claims = 0;
    for (locks.First(); !locks.Eof(); locks.Next())
        claims += locks.FieldByName(QStringLiteral("docid")).AsString().trimmed() == QLatin1String("R1");
    EXPECT_EQ(claims, 1);
    // Asking again claims nothing new.
    if (!refused)
        dm->LockRequisition();
    locks.Refresh();
    // One record is JOE's claim on R2, the other the winner's on R1; a repeated claim by its
    // holder must not add a third.
    EXPECT_EQ(locks.RecordCount(), 2);
}

}
