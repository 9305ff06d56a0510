// Copying a requisition onto the current one: what the new lines take over,
// what they get afresh, the header details, the refusals and the rollback.

#include "tests/requisitions/RequisitionFixture.h"

#include <algorithm>

#include "platform/db/FaultInjection.h"

namespace {

// The tests that get as far as copying lines answer No to this in advance, so that the prices of
// R2 are carried over as they stand.
const QString repriceQuestion = QStringLiteral("Would you like to reprice items while copying?");

// Copies from R2, stored here, onto the fixture's current requisition R1, which starts without
// lines. The helpers move the cursor of dm->ReqDetail, and line() reads wherever it was left.
class RequisitionCopyTest : public RequisitionTest {
protected:
    // Requisition R2 with two lines, one on a job and one without.
    void SetUp() override
    {
        RequisitionTest::SetUp();
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("REQHEADER"));
        headers.Open();
        addRow(headers,
            { { "requisitionno", "R2" }, { "podesc", "Site hut" }, { "requestedby", "AB" },
                { "retrule", "UP" } });
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        // The amounts agree with each other: 4 at 2.5 makes 10, and 5 percent of that is 0.5. The
        // order number, Source 4 and the completed mark are there to show that they are not
        // carried over.
        addRow(lines,
            { { "requisitionno", "R2" }, { "Reqlineno", 9001 }, { "ReqRowNo", 1 }, { "description", "Ply" },
                { "job", "100" }, { "extra", "1" }, { "origqtyordered", 4 }, { "conversionfactor", 2 },
                { "unitrate", 2.5 }, { "origextendedvalue", 10 }, { "taxrate", 5 }, { "taxamount", 0.5 },
                { "ponumber", "PO77" }, { "Source", 4 }, { "completed", true }, { "WBS1", "W" } });
        // With a rate of 0 the value 7 cannot come from quantity times rate, so finding 7 on the
        // copy proves that the stored value was taken.
        addRow(lines,
            { { "requisitionno", "R2" }, { "Reqlineno", 9002 }, { "ReqRowNo", 2 }, { "description", "Nails" },
                { "origqtyordered", 3 }, { "unitrate", 0 }, { "origextendedvalue", 7 } });
    }
    // Leaves the dataset at its end, so a line must be located again before its fields are read.
    int lineCount()
    {
        int n = 0;
        for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
            ++n;
        return n;
    }
    bool findLine(const char* description)
    {
        return dm->ReqDetail.Locate(QStringLiteral("description"), QLatin1String(description), {});
    }
};

TEST_F(RequisitionCopyTest, CopiedLinesTakeTheSourceFieldsAndStartAsNewLines)
{
    script.answer(DialogButton::No, repriceQuestion);
    ASSERT_TRUE(dm->CopyRequisition(QStringLiteral("R2"), QString(), QString()));
    ASSERT_EQ(lineCount(), 2);
    ASSERT_TRUE(findLine("Ply"));
    // Both sides are compared as text, so 4.0 has to read "4". The source line gives no
    // unitsinsum: the copy works it out as 4 ordered times the conversion factor 2, which is 8.
    const struct {
        const char* field;
        QVariant expected;
    } copied[] = {
        { "requisitionno", "R1" },
        { "job", "100" },
        { "extra", "1" },
        { "origqtyordered", 4.0 },
        { "unitsinsum", 8.0 },
        { "unitrate", 2.5 },
        { "origextendedvalue", 10.0 },
        { "taxrate", 5.0 },
        { "taxamount", 0.5 },
        { "ponumber", "" },
        { "WBS1", "" },
    };
    for (const auto& c : copied)
        EXPECT_EQ(line(c.field).AsString().trimmed(), c.expected.toString()) << c.field;
    EXPECT_FALSE(line("completed").AsBoolean());
    EXPECT_NE(line("Reqlineno").AsInteger(), 9001);
    // The source line had 4. The copy must start lower, as it has not been ordered.
    EXPECT_LT(line("Source").AsInteger(), 4);
    ASSERT_TRUE(findLine("Nails"));
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 7.0);
    EXPECT_EQ(line("job").AsString().trimmed(), QString());
    EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Site hut"));
    EXPECT_EQ(header("retrule").AsString().trimmed(), QStringLiteral("UP"));
    // The header total is the sum of the copied lines, 10 for Ply and 7 for Nails.
    EXPECT_DOUBLE_EQ(header("poorigamount").AsFloat(), 17.0);
}

TEST_F(RequisitionCopyTest, AChosenJobReplacesTheJobOfJobLinesOnly)
{
    script.answer(DialogButton::No, repriceQuestion);
    // The second argument is the job to use instead. Ply moves from 100 to 200 but keeps its
    // extra, and Nails, which had no job, does not gain one.
    ASSERT_TRUE(dm->CopyRequisition(QStringLiteral("R2"), QStringLiteral("200"), QString()));
    ASSERT_TRUE(findLine("Ply"));
    EXPECT_EQ(line("job").AsString().trimmed(), QStringLiteral("200"));
    EXPECT_EQ(line("extra").AsString().trimmed(), QStringLiteral("1"));
    ASSERT_TRUE(findLine("Nails"));
    EXPECT_EQ(line("job").AsString().trimmed(), QString());
}

// The copy draws its lines' numbers at once: the numbers and the counter
// are those of one draw per line, also from a counter behind the lines on
// file (the first then follows the highest, as one draw repairs it).
TEST_F(RequisitionCopyTest, CopiedLinesTakeTheNumbersOfOneDrawEach)
{
    // The second pass runs on top of the first, so its list begins with 9003 and 9005. Its counter
    // of 20000 is ahead of the lines on file and is simply continued with 20001 and 20002.
    const struct {
        int counter;
        QList<int> numbers;
        int counterAfter;
    } cases[] = { { 10, { 9003, 9005 }, 9005 }, { 20000, { 9003, 9005, 20001, 20002 }, 20002 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        dm->Control.Open();
        dm->Control.Edit();
        // The counter holds the last number given out, despite its name: from 20000 the first line
        // gets 20001.
        dm->Control.FieldByName(QStringLiteral("NextLineNo")).SetAsInteger(c.counter);
        dm->Control.Post();
        script.answer(DialogButton::No, repriceQuestion);
        ASSERT_TRUE(dm->CopyRequisition(QStringLiteral("R2"), QString(), QString()));
        QList<int> numbers;
        for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
            numbers << line("Reqlineno").AsInteger();
        // The lines are walked in the dataset's own order, which need not be that of their
        // numbers.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers);
        dm->Control.Open();
        // The copy moved the counter on, so the record is read afresh before comparing.
        dm->Control.Refresh();
        EXPECT_EQ(dm->Control.FieldByName(QStringLiteral("NextLineNo")).AsInteger(), c.counterAfter);
    }
}

TEST_F(RequisitionCopyTest, AFailureHalfWayLeavesNothing)
{
    script.answer(DialogButton::No, repriceQuestion);
    // The second write fails, when one write has already gone through and there is something to
    // undo. Clear must follow, or the fault setting could reach into later writes.
    FaultInjection::FailAtWrite(2);
    EXPECT_FALSE(dm->CopyRequisition(QStringLiteral("R2"), QString(), QString()));
    FaultInjection::Clear();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error has occurred during copying.  Your database has been rolled back."));
    dm->ReqDetail.Refresh();
    EXPECT_EQ(lineCount(), 0);
    // The header details belong to the same rollback: the description of R2 must not stay behind
    // on R1.
    EXPECT_EQ(header("podesc").AsString().trimmed(), QString());
}

TEST_F(RequisitionCopyTest, RefusedSourcesCopyNothing)
{
    // The lower-case "r1" is recognized as the current requisition R1, so letter case does not get
    // round the refusal.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        { "r1", "You cannot copy a Requisition to itself!" },
        { "R9", "Requisition R9 does not exist." },
    };
    for (const auto& c : cases) {
        try {
            // These refusals arrive as exceptions, unlike a failure during the copy, which gives
            // false and a message.
            dm->CopyRequisition(QLatin1String(c.source), QString(), QString());
            ADD_FAILURE() << c.source;
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), QLatin1String(c.message));
        }
    }
    EXPECT_EQ(lineCount(), 0);
}

}
