/*
 * Checks the rules that run while a requisition line is filled in and stored: refusals, flags for
 * invalid codes, values worked out from other fields, and what happens on leaving a line. The
 * tests assign fields of dm->ReqDetail in a chosen order, since an assignment is judged against
 * what the line already holds. The script object stands in for the user, giving answers to
 * questions and collecting messages. Permissions, code masks and the quiet and processing modes
 * are shared settings, so a test sets those it depends on before it enters values.
 */
#include <gtest/gtest.h>

#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "tests/requisitions/RequisitionFixture.h"
#include "tests/support/TypedLineJobs.h"

namespace {

using RequisitionLineRulesTest = RequisitionTest;

// One field assignment. Lists of these are applied in the order written, and that order is part of
// a case.
struct Entry {
    const char* field;
    QVariant value;
};

// Assigns through the fields, so the change rules run after each value. Nothing is caught here: a
// refused value ends the test, and expected refusals go through refusal() instead.
void enterAll(TDataSet& lines, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries)
        lines.FieldByName(QLatin1String(e.field)).SetValue(e.value);
}

// Tests take the first entry alone when an equipment line is all they need, and both when the line
// must be complete.
const Entry equipmentLine[] = { { "equipment", "EXC-002" }, { "equipcostcode", "02-20" } };

TEST_F(RequisitionLineRulesTest, TypedValuesAreRefusedWithTheirMessages)
{
    // A job format of 3-2-3: at least 6 characters, at most 8.
    CodeMasks.JobCodeMinLength = 6;
    // With these limits 12 is too short and 123456789 too long, while 1234567 has a valid length
    // and goes on to the question whether to add it.
    CodeMasks.JobCodeLength = 8;
    // Makes the three characters of cost code 123 too few.
    CodeMasks.CostCodeMinLength = 5;
    MayAddJobs = true;
    MayAddCostCodes = true;
    const QString offerJob = QStringLiteral("Job 123-4567 is not set up.\rDo you want to add this job?");
    // Declining gives no message of its own, and the table expects (abandoned) for that job.
    script.answer(DialogButton::Cancel, offerJob);
    // The entries in before make the line a job or equipment line, or give it a quantity, ahead of
    // the value under test. An empty message means the value is accepted: at quantity 1 a rate of
    // 999999999.99 passes and 1000000000 does not.
    const struct {
        std::vector<Entry> before;
        Entry entered;
        QString message;
    } cases[] = {
        { {}, { "job", "12" },
            QStringLiteral("Incorrect Job Format.\rInsufficient digits entered.\rPlease reenter the Job.") },
        { {}, { "job", "123456789" },
            QStringLiteral("Incorrect Job Format.\rToo many digits entered.\rPlease reenter the Job.") },
        { {}, { "job", "23-0950" }, QStringLiteral("This job is closed and can not accept entries.") },
        { {}, { "job", "1234567" }, QStringLiteral("(abandoned)") },
        { { equipmentLine[0] }, { "job", "24-1002" },
            QStringLiteral("This is an equipment line and therefore cannot contain job information") },
        { { { "job", "24-1002" } }, equipmentLine[0],
            QStringLiteral("This is a Job line and therefore cannot be used for equipment.") },
        { { { "job", "24-1002" } }, { "costcode", "123" },
            QStringLiteral("Not enough characters in Cost Code 123") },
        { { { "origqtyordered", 1 } }, { "unitrate", 999999999.99 }, QString() },
        { { { "origqtyordered", 1 } }, { "unitrate", 1000000000.0 },
            QStringLiteral("The total Requisition value will be too large. Please enter a lesser rate.") },
        { {}, { "location", "NOWHERE" }, QStringLiteral("Location NOWHERE Code does not exist!") },
        { {}, { "vendor", "NOBODY" }, QStringLiteral("Vendor NOBODY not set up.") },
    };
    // With adding vendors off, the unknown vendor is refused with a message instead of an offer to
    // add it.
    MayAddVendors = false;
    for (const auto& c : cases) {
        dm->ReqDetail.Append();
        enterAll(dm->ReqDetail, c.before);
        EXPECT_EQ(refusal(c.entered.field, c.entered.value), c.message)
            << c.entered.field << " " << c.entered.value.toString().toStdString();
        dm->ReqDetail.Cancel();
    }
    // Shows that the offer to add the job was really made; an unused answer would still be
    // pending.
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(RequisitionLineRulesTest, TypedJobsAreCheckedAsOnEveryLine)
{
    // The typed jobs and their outcomes come from a shared table; this test supplies just the way
    // a job is put on a requisition line.
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        dm->ReqDetail.Append();
        EXPECT_EQ(testsupport::JobCheckOutcome(script, [&](const QString& job) { line("job").SetAsString(job); }, c.typed),
            c.outcome);
        dm->ReqDetail.Cancel();
    }
}

TEST_F(RequisitionLineRulesTest, QuietAndProcessingModesMarkInsteadOfAsking)
{
    // With these permissions on, an unknown code would normally bring up a question. No answer is
    // scripted, so the modes have to keep the questions away.
    MayAddJobs = true;
    MayAddCostCodes = true;
    MayAddVendors = false;
    // Pointers to the two flags let one body run under either mode, with that flag switched off
    // again before the line is cancelled.
    for (bool* mode : { &dm->ReqQuietMode, &dm->ReqProcessingMode }) {
        dm->ReqDetail.Append();
        *mode = true;
        // The equipment is entered on a line that already has a job, which the ordinary mode
        // refuses; here it must pass without a message.
        for (const Entry& e : std::vector<Entry> { { "job", "1234567" }, { "costcode", "99-99-999" },
                 { "extra", "77" }, { "equipment", "EXC-999" }, { "glaccount", "99999" } })
            EXPECT_EQ(refusal(e.field, e.value), QString()) << e.field;
        // Vendors and locations are refused quietly too; processing takes them as they come.
        const bool quiet = mode == &dm->ReqQuietMode;
        // The two sides are equal when quiet mode gives a refusal text and processing mode gives
        // none.
        EXPECT_EQ(refusal("location", QStringLiteral("NOWHERE")).isEmpty(), !quiet);
        EXPECT_EQ(refusal("vendor", QStringLiteral("NOBODY")).isEmpty(), !quiet);
        *mode = false;
        dm->ReqDetail.Cancel();
    }
}

TEST_F(RequisitionLineRulesTest, ARateOfZeroKeepsTheValueAndAnIssueLineIsPricedFromStock)
{
    addRow(QZDM->Items,
        { { "itemcode", "ISS-1" }, { "itemdescription", "Issued" }, { "stockinguom", "EA" },
            { "mostrecentcost", 3.0 } });
    // 50 of value over 10 on hand makes an average cost of 5, kept apart from the item's most
    // recent cost of 3 so that the test can tell which one was used.
    addRow(QZDM->ItemLocations,
        { { "itemcode", "ISS-1" }, { "location", "MAIN" }, { "qtyonhand", 10.0 }, { "valueonhand", 50.0 } });
    dm->ReqDetail.Append();
    // An issue must go to a job or to equipment, so the line gets its equipment before the issue
    // flag is set.
    enterAll(dm->ReqDetail, { equipmentLine[0], equipmentLine[1] });
    enterAll(dm->ReqDetail,
        { { "itemcode", "ISS-1" }, { "location", "MAIN" }, { "origqtyordered", 2 }, { "unitrate", 4.0 } });
    EXPECT_DOUBLE_EQ(line("origextendedvalue").AsFloat(), 8);
    // The value was 2 x 4 = 8. A rate of zero does not multiply it down to 0; it stays at 8.
    line("unitrate").SetAsFloat(0);
    EXPECT_DOUBLE_EQ(line("origextendedvalue").AsFloat(), 8);

    // Ordering and issuing exclude each other: setting GenIssue afterwards must turn GenPo back to
    // 0.
    line("GenPo").SetAsInteger(1);
    line("GenIssue").SetAsInteger(1);
    EXPECT_EQ(line("GenPo").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), 5); // the location's average cost
    // ISS-1 was given stock at MAIN and nowhere else, so the change of location has to price the
    // line again.
    line("location").SetAsString(QStringLiteral("SHOP"));
    EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), 3); // no stock there: the most recent cost
    // The line is complete and asks for 2 of the 10 on hand, so the issue checks have nothing to
    // report.
    EXPECT_EQ(script.messages(), QStringList());
}

TEST_F(RequisitionLineRulesTest, IssueLinesAreCheckedAsTheFlagIsSet)
{
    addRow(QZDM->Items, { { "itemcode", "STK" }, { "itemdescription", "Stock" }, { "stockinguom", "EA" } });
    for (const char* item : { "STK", "NON" })
        addRow(QZDM->UOM, { { "itemcode", item }, { "alternativeuom", "EA" }, { "conversionfactor", 1.0 } });
    addRow(QZDM->Items,
        { { "itemcode", "NON" }, { "itemdescription", "Non-stock" }, { "stockinguom", "EA" },
            { "nonstockitem", true } });
    // Both items have 5 on hand and are asked for 9. That stops the stock item, while the
    // non-stock one may be issued beyond its quantity.
    for (const char* item : { "STK", "NON" })
        addRow(QZDM->ItemLocations,
            { { "itemcode", item }, { "location", "MAIN" }, { "qtyonhand", 5.0 }, { "valueonhand", 5.0 } });
    // These texts are compared exactly, including the space at the end of the next one.
    const QString more = QStringLiteral("You are issuing more stock then you have available.");
    const QString target = QStringLiteral("Requisition Issues must be issues to a Job or Equipment ");
    const QString location = QStringLiteral("Requisition Issues must have a location");
    const QString quantity = QStringLiteral("Requisition Issues must have a Quantity");
    const QString itemCode = QStringLiteral("Requisition Issues must have an Itemcode");
    // Apart from the stock cases, a line lacks one thing an issue needs. A check that fails leaves
    // its message and puts the flag back to 0.
    const struct {
        std::vector<Entry> line;
        QStringList messages;
        int genIssue;
    } cases[] = {
        { { equipmentLine[0], equipmentLine[1], { "itemcode", "STK" }, { "location", "MAIN" },
              { "origqtyordered", 9 } },
            { more }, 0 },
        { { equipmentLine[0], equipmentLine[1], { "itemcode", "NON" }, { "location", "MAIN" },
              { "origqtyordered", 9 } },
            {}, 1 },
        { { { "itemcode", "STK" }, { "location", "MAIN" }, { "origqtyordered", 1 } }, { target }, 0 },
        { { equipmentLine[0], equipmentLine[1], { "itemcode", "NON" }, { "location", "" },
              { "origqtyordered", 1 } },
            { location }, 0 },
        { { equipmentLine[0], equipmentLine[1], { "itemcode", "STK" }, { "location", "MAIN" } }, { quantity },
            0 },
        { { equipmentLine[0], equipmentLine[1], { "location", "MAIN" }, { "origqtyordered", 1 } },
            { itemCode }, 0 },
    };
    for (const auto& c : cases) {
        dm->ReqDetail.Append();
        enterAll(dm->ReqDetail, c.line);
        // The script keeps the messages of earlier cases, so only those added from here on are
        // compared.
        const qsizetype before = script.messages().size();
        // The checks look at the line at the moment the flag is set, so the other fields have to
        // be entered before this.
        line("GenIssue").SetAsInteger(1);
        EXPECT_EQ(script.messages().mid(before), c.messages);
        EXPECT_EQ(line("GenIssue").AsInteger(), c.genIssue);
        dm->ReqDetail.Cancel();
    }
}

TEST_F(RequisitionLineRulesTest, StarredColumnsAreCarriedDownOnlyAfterASavedLine)
{
    // The star at the start of the display label is what marks a column to be carried down;
    // LocInJob gets a label without one for contrast.
    line("description").SetDisplayLabel(QStringLiteral("*Description"));
    line("LocInJob").SetDisplayLabel(QStringLiteral("Location In Job"));
    dm->ReqDetail.Append();
    // No line has been saved yet, so there is nothing to carry even for a starred column.
    EXPECT_EQ(line("description").AsString(), QString());
    enterAll(dm->ReqDetail, { { "description", "Formwork" }, { "LocInJob", "Level 2" } });
    dm->ReqDetail.Post();
    // The new line takes Formwork from the line just saved, while Level 2 stays behind.
    dm->ReqDetail.Append();
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Formwork"));
    EXPECT_EQ(line("LocInJob").AsString(), QString());
    dm->ReqDetail.Cancel();
}

TEST_F(RequisitionLineRulesTest, AFailedSaveKeepsTheUserOnTheLineAnEmptyOneLetsTheMoveGoOn)
{
    dm->ReqDetail.Append();
    line("description").SetAsString(QStringLiteral("first"));
    dm->ReqDetail.Post();
    // An empty new line is dropped without a word.
    dm->ReqDetail.Append();
    // Setting GenPo to 0 does not make the line count as filled in, so it may still be dropped.
    line("GenPo").SetAsInteger(0);
    // The handler is called directly: returning lets the move go on, and an exception would hold
    // the cursor. The count of 1 after First shows that the empty line was not stored.
    EXPECT_NO_THROW(dm->ReqDetailBeforeScroll(dm->ReqDetail));
    dm->ReqDetail.First();
    EXPECT_EQ(dm->ReqDetail.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dm->ReqDetail.RecordCount(), 1);

    // A line whose account the host lacks stays, with what was typed.
    dm->ReqDetail.Append();
    // Quiet mode lets the unknown account onto the line. It is switched off before the move so
    // that the save is refused with its message.
    dm->ReqQuietMode = true;
    enterAll(dm->ReqDetail,
        { { "description", "second" }, { "origqtyordered", 1 }, { "unitrate", 10.0 },
            { "glaccount", "99-99-99999.99" } });
    dm->ReqQuietMode = false;
    try {
        dm->ReqDetailBeforeScroll(dm->ReqDetail);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid General Ledger Account"));
    }
    // Still inserting, with the description in place: the failed save neither stored the line nor
    // threw it away.
    EXPECT_EQ(dm->ReqDetail.State(), TDataSetState::dsInsert);
    EXPECT_EQ(line("description").AsString(), QStringLiteral("second"));
}

TEST_F(RequisitionLineRulesTest, ASampleRequisitionStoresEveryKindOfLineAndMarksAnUnknownImportedJob)
{
    // A standing answer, so the test does not depend on whether or how often the category question
    // comes up.
    script.answerEvery(QStringLiteral("Add category"), DialogButton::Yes);
    // One line each for a stock item, a job, equipment and a ledger account. The first gives no
    // vendor or rate, so both must come from the item.
    const std::vector<Entry> lines[] = {
        { { "itemcode", "PLY-3/4" }, { "origqtyordered", 10 } },
        { { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
            { "description", "Formwork" }, { "origqtyordered", 1 }, { "unitrate", 250.0 } },
        { equipmentLine[0], equipmentLine[1], { "description", "Tires" }, { "origqtyordered", 2 },
            { "unitrate", 80.0 } },
        { { "glaccount", "01-10-54000.00" }, { "description", "Office supplies" }, { "origqtyordered", 1 },
            { "unitrate", 50.0 } },
    };
    for (const auto& entries : lines) {
        dm->ReqDetail.Append();
        enterAll(dm->ReqDetail, entries);
        dm->ReqDetail.Post();
        // The flags that are set are collected just to name the cause if the check below fails; a
        // LineError of 1 is a line without errors, 2 one with them.
        QStringList flags;
        for (const char* f : { "Vuom", "vvendor", "vitemcode", "vcategory", "vjob", "vextra", "vcostcode",
                 "vequipment", "vequipcostcode", "vlocation", "vglaccount", "vtaxgroup" })
            if (line(f).AsBoolean())
                flags << QLatin1String(f);
        EXPECT_EQ(line("LineError").AsInteger(), 1)
            << entries.front().field << flags.join(u' ').toStdString();
    }
    dm->ReqDetail.First();
    EXPECT_EQ(line("vendor").AsString(), FormatVendor(QStringLiteral("ACME")));
    EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), 41.75);
    // Ten at the item's own rate of 41.75.
    EXPECT_DOUBLE_EQ(line("origextendedvalue").AsFloat(), 417.5);

    // An imported line: quiet, then every line re-checked in one go.
    dm->ReqDetail.Append();
    dm->ReqQuietMode = true;
    enterAll(
        dm->ReqDetail, { { "job", "99-9999" }, { "costcode", "99-99-999" }, { "description", "Imported" } });
    dm->ReqDetail.Post();
    dm->ReqQuietMode = false;
    dm->ValidateAllLines();
    // The check goes over all lines, so the imported one is looked up again before its flags are
    // read.
    dm->ReqDetail.Locate(QStringLiteral("description"), QStringLiteral("Imported"));
    EXPECT_TRUE(line("vjob").AsBoolean());
    EXPECT_TRUE(line("vcostcode").AsBoolean());
    EXPECT_EQ(line("LineError").AsInteger(), 2);
    EXPECT_EQ(header("Status").AsString(), QStringLiteral("Pending"));
}

}

namespace {

TEST_F(RequisitionLineRulesTest, AJobChangeClearsTheExtraAndAJobLineNeedsItsCodes)
{
    // Extras are switched on so that the line accepts one, which the test needs before it can see
    // it cleared.
    ExtrasInUse = true;
    dm->ReqDetail.Append();
    line("job").SetAsString(QStringLiteral("24-1001"));
    line("extra").SetAsString(QStringLiteral("1"));
    EXPECT_FALSE(line("extra").AsString().trimmed().isEmpty());
    // An extra belongs to its job, so extra 1 of job 24-1001 must not stay on the line once the
    // job is 24-1002.
    line("job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_EQ(line("extra").AsString(), QString());
    // A job without a cost code is an error line.
    EXPECT_TRUE(line("vcostcode").AsBoolean());
    EXPECT_EQ(line("LineError").AsInteger(), 2);
    dm->ReqDetail.Cancel();

    // A job line with a cost code but no category is flagged only when standard categories exist.
    for (const bool standardCategories : { false, true }) {
        StdCategoriesExist = standardCategories;
        dm->ReqDetail.Append();
        line("job").SetAsString(QStringLiteral("24-1002"));
        line("costcode").SetAsString(QStringLiteral("03-30-100"));
        EXPECT_EQ(line("vcategory").AsBoolean(), standardCategories);
        dm->ReqDetail.Cancel();
    }
}


// Declining to add a cost code the job lacks clears the line's cost code and
// category, so that neither stays behind from before.
TEST_F(RequisitionLineRulesTest, DecliningANewCostCodeClearsTheCostCodeAndCategory)
{
    // Allows adding, so that the unknown code leads to a question that can be declined and not to
    // a plain refusal.
    MayAddCostCodes = true;
    CodeMasks.CostCodeMinLength = 5;
    dm->ReqDetail.Append();
    // Valid codes go in first, so that the checks below see them removed and do not pass on fields
    // that were empty all along.
    line("job").SetAsString(QStringLiteral("24-1002"));
    line("costcode").SetAsString(QStringLiteral("06-10-100"));
    line("category").SetAsString(QStringLiteral("MAT"));
    // A part of the question is enough here; the full text also names the cost code and the job.
    script.answer(DialogButton::Cancel, QStringLiteral("is not valid for Job"));
    // Declining ends the assignment with EAbort, and the two fields must have been cleared by the
    // time it arrives.
    EXPECT_THROW(line("costcode").SetAsString(QStringLiteral("77-77-777")), EAbort);
    EXPECT_EQ(line("costcode").AsString().trimmed(), QString());
    EXPECT_EQ(line("category").AsString().trimmed(), QString());
    dm->ReqDetail.Cancel();
    EXPECT_EQ(script.pendingSteps(), 0);
}

}

namespace {

// Agreeing adds the code to the job on the host and the line keeps it.
TEST_F(RequisitionLineRulesTest, AgreeingToANewCostCodeAddsItToTheJob)
{
    MayAddCostCodes = true;
    CodeMasks.CostCodeMinLength = 5;
    const QString job = FormatJob(QStringLiteral("24-1002"));
    const QString code = FormatCostCode(QStringLiteral("03-30-777"));
    // The code must be missing at the start, or the question would not come up and the later check
    // for 1 would prove nothing.
    ASSERT_NE(KQJCDM->CostCodeExists(job, QString(), code), 1);
    // What "Add New Cost Code" asks for a code the standard list lacks.
    QStringList described;
    // Takes the place of the dialog: it notes the code it was asked about and returns the details,
    // which counts as filling in the form.
    KQJCDM->AskNewCostCode = [&described](const QString& asked) {
        described << asked;
        NewCostCodeDetails details;
        details.description = QStringLiteral("Formwork ties");
        details.costType = 1;
        return std::optional<NewCostCodeDetails>(details);
    };
    dm->ReqDetail.Append();
    line("job").SetAsString(QStringLiteral("24-1002"));
    // The line keeps its codes in key form, and so does the question.
    script.answer(DialogButton::Ok, QStringLiteral("Cost Code 0330777 is not valid for Job 241002."));
    // An empty text means the assignment went through, although a question was asked on the way.
    EXPECT_EQ(refusal("costcode", QStringLiteral("03-30-777")), QString());
    // Asked exactly once, and with the code in key form, not as typed.
    EXPECT_EQ(described, QStringList{ code });
    EXPECT_EQ(KQJCDM->CostCodeExists(job, QString(), code), 1);
    EXPECT_EQ(line("costcode").AsString(), code);
    EXPECT_FALSE(line("vcostcode").AsBoolean());
    // The change rules ran on the stored code: the line takes its description.
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Formwork ties"));
    dm->ReqDetail.Cancel();
    EXPECT_EQ(script.pendingSteps(), 0);
}

}
