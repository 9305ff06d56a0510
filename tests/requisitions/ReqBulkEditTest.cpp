// Editing selected requisition lines at once, and the approval mail.

#include "tests/requisitions/RequisitionFixture.h"

#include "data/UGFDM.h"
#include "data/host/HostKeyFormat.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "requisitions/ReqApprovalMail.h"
#include "requisitions/ReqBulkEdit.h"

namespace {

// Adds lines to the requisition R1 that the base fixture works on, and reads them back by
// description. Tests name a line by its text, since the bookmarks say nothing about which line
// they stand for.
class RequisitionBulkEditTest : public RequisitionTest {
protected:
    // Three lines: an open job line, a completed one, an open equipment line.
    std::vector<TBookmark> threeLines()
    {
        std::vector<TBookmark> rows;
        const struct {
            const char* description;
            bool completed;
            bool equipment;
        } lines[] = { { "Pipe", false, false }, { "Done", true, false }, { "Oil", false, true } };
        for (const auto& l : lines) {
            TtbTable table(&QZDM->KQDATA);
            table.SetTableName(QStringLiteral("REQDETAIL"));
            table.Open();
            // The size of rows numbers the lines: Pipe gets 700 and row 1, Done 701 and row 2, Oil
            // 702 and row 3.
            QVariantMap values { { "requisitionno", "R1" }, { "Reqlineno", 700 + int(rows.size()) },
                { "ReqRowNo", int(rows.size()) + 1 }, { "description", l.description },
                { "completed", l.completed }, { "Source", l.completed ? 5 : 3 }, { "linestatus", 1 },
                { "origqtyordered", 1.0 } };
            // A line carries either equipment codes or a job, not both, and each is stored in the
            // host's key layout so that later comparisons match.
            if (l.equipment) {
                values.insert("equipment", FormatEquipment(QStringLiteral("EXC-002")));
                values.insert("equipcostcode", FormatEquipCostCode(QStringLiteral("02-20")));
            } else {
                values.insert("job", FormatJob(QStringLiteral("24-1002")));
            }
            addRow(table, values);
            // An empty bookmark is pushed only to move the count on for the next line's numbers.
            // The usable bookmarks are collected further down.
            rows.push_back({});
        }
        // The lines were written through separate table objects, so the module's own dataset must
        // be refreshed before it is walked. Bookmarks are taken from this dataset because the edit
        // works on it.
        dm->ReqDetail.Refresh();
        rows.clear();
        for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
            rows.push_back(dm->ReqDetail.GetBookmark());
        return rows;
    }
    QString text(const char* description, const char* field)
    {
        // Locate leaves the dataset on the line found, and line() then reads from that position. A
        // missing line is reported, but the read still goes ahead on whichever line is current.
        EXPECT_TRUE(dm->ReqDetail.Locate(QStringLiteral("description"), QLatin1String(description), {}));
        return line(field).AsString().trimmed();
    }
};

TEST_F(RequisitionBulkEditTest, ValuesReachOpenLinesOnlyAndReplaceTheOtherKindOfCodes)
{
    const std::vector<TBookmark> rows = threeLines();
    RequDetailEditValues values;
    values.createIssue = true;
    values.job = FormatJob(QStringLiteral("24-1002"));
    // The index counts from zero, so entry 2 is the field WBS3.
    values.wbs[2] = QStringLiteral("W3");
    // All three bookmarks are passed, the completed line's included: leaving that line alone is
    // the work of the edit, not of the selection.
    ApplyRequDetailEdit(*dm, rows, values);

    // Oil began as an equipment line. Taking a job clears its equipment and equipment cost code,
    // so the line does not end up with both kinds.
    EXPECT_EQ(text("Oil", "job"), FormatJob(QStringLiteral("24-1002")).trimmed());
    EXPECT_EQ(text("Oil", "equipment"), QString());
    EXPECT_EQ(text("Oil", "equipcostcode"), QString());
    EXPECT_EQ(text("Oil", "WBS3"), QStringLiteral("W3"));
    EXPECT_EQ(text("Pipe", "WBS3"), QStringLiteral("W3"));
    EXPECT_EQ(text("Done", "WBS3"), QString());
    // createIssue was set for the whole edit, yet the completed line keeps its flag at 0.
    EXPECT_EQ(text("Done", "GenIssue"), QStringLiteral("0"));

    // The same rows are edited the other way round: equipment now pushes out the job on Pipe,
    // while the completed line keeps the job it was stored with.
    RequDetailEditValues equipment;
    equipment.equipment = FormatEquipment(QStringLiteral("EXC-002"));
    ApplyRequDetailEdit(*dm, rows, equipment);
    EXPECT_EQ(text("Pipe", "job"), QString());
    EXPECT_EQ(text("Pipe", "equipment"), FormatEquipment(QStringLiteral("EXC-002")).trimmed());
    EXPECT_EQ(text("Done", "job"), FormatJob(QStringLiteral("24-1002")).trimmed());
}

TEST_F(RequisitionBulkEditTest, EmptyValuesStillRecheckEveryOpenLine)
{
    const std::vector<TBookmark> rows = threeLines();
    ApplyRequDetailEdit(*dm, rows, {});
    // The lines were stored unchecked (LineError 0); each open one is checked
    // now: the job line lacks its cost code (2, in error), the equipment line
    // has both its codes on the host (1, fit to order).
    EXPECT_EQ(text("Pipe", "LineError"), QStringLiteral("2"));
    EXPECT_EQ(text("Oil", "LineError"), QStringLiteral("1"));
    // A completed line is not checked, so it still shows the 0 it was stored with.
    EXPECT_EQ(text("Done", "LineError"), QStringLiteral("0"));
}

TEST_F(RequisitionBulkEditTest, ChecksRefuseWhatTheHostDoesNotHold)
{
    // One edit that holds both a job and an equipment cost code is refused, while an edit with no
    // values passes.
    RequDetailEditValues both;
    both.job = QStringLiteral("X");
    both.equipCostCode = QStringLiteral("Y");
    EXPECT_THROW(CheckRequDetailEditValues(both), Exception);
    EXPECT_NO_THROW(CheckRequDetailEditValues({}));

    // An accepted code comes back in the host's key layout rather than as typed.
    EXPECT_EQ(CheckRequDetailEditCode(RequDetailEditBox::Job, QStringLiteral("24-1002")).code,
        FormatJob(QStringLiteral("24-1002")));
    const struct {
        RequDetailEditBox box;
        const char* value;
        const char* message;
    } refused[] = {
        { RequDetailEditBox::Job, "99-9999", "Invalid Job Number" },
        { RequDetailEditBox::Vendor, "NOBODY", "Invalid Vendor Code" },
        { RequDetailEditBox::Item, "NO-SUCH-ITEM", "Invalid Item Code" },
        { RequDetailEditBox::Equipment, "NONE-1", "Invalid Equipment ID" },
    };
    for (const auto& r : refused) {
        try {
            CheckRequDetailEditCode(r.box, QLatin1String(r.value));
            // Reached only when the check accepts the value. Without this a missing exception
            // would go unnoticed, as the message is compared only in the handler.
            ADD_FAILURE() << r.value;
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), QLatin1String(r.message));
        }
    }
}

TEST(RequisitionApprovalBody, TemplateExampleAndAmpersands)
{
    // The placeholders are taken in either letter case: %n here and %N below both give the vendor.
    // The template's own ampersand becomes "and".
    RequisitionMailValues values;
    values.requisitionNo = QStringLiteral("000123");
    values.vendorName = QStringLiteral("Smith Supply");
    values.job = QStringLiteral("100");
    EXPECT_EQ(
        RequisitionApprovalBody(QStringLiteral("Please approve requisition %P for %n & job %J"), values),
        QStringLiteral("Please approve requisition 000123 for Smith Supply and job 100"));
    // An ampersand inside a value is replaced too, while its # and % pass through unchanged.
    // Encoding those is left to the building of the mail link.
    values.vendorName = QStringLiteral("Smith & Sons #2 100%");
    EXPECT_EQ(
        RequisitionApprovalBody(QStringLiteral("%N"), values), QStringLiteral("Smith and Sons #2 100%"));
}

TEST_F(RequisitionBulkEditTest, ApprovalMailIsEncodedAndMarksTheHeaderOnlyWhenSent)
{
    RecordingDesktopLauncher launcher;
    dm->Control.Open();
    // The control table may have no record yet, so one is appended in that case and otherwise the
    // present one is edited.
    if (dm->Control.IsEmpty())
        dm->Control.Append();
    else
        dm->Control.Edit();
    dm->Control.FieldByName(QStringLiteral("EmailMsg"))
        .SetAsString(QStringLiteral("Approve %P for %N, 100% #1"));
    dm->Control.Post();
    dm->ReqHeader.Edit();
    header("supname").SetAsString(QStringLiteral("Smith & Sons"));
    header("approvalID").SetAsString(QStringLiteral("NOBODY"));
    dm->ReqHeader.Post();

    // Only the next launch fails. The second call below therefore goes through with the same
    // header and message.
    launcher.failNext(QStringLiteral("no mail program"));
    EXPECT_FALSE(SendRequisitionApproval(*dm));
    EXPECT_FALSE(header("approvalsent").AsBoolean());
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Auto method failed.\rno mail program") });

    EXPECT_TRUE(SendRequisitionApproval(*dm));
    EXPECT_TRUE(header("approvalsent").AsBoolean());
    // The failed launch is recorded as well, so the mail that was sent is entry 1.
    ASSERT_EQ(launcher.requests().size(), 2u);
    // The text is filled in first, to "Approve R1 for Smith and Sons, 100% #1", and then encoded:
    // space as %20, comma %2C, percent %25 and # as %23. A bare # would end the body there.
    EXPECT_EQ(launcher.requests()[1].target,
        QStringLiteral("mailto:?subject=Requistion%20Processing%20Request"
                       "&body=Approve%20R1%20for%20Smith%20and%20Sons%2C%20100%25%20%231"));
}

}
