/*
 * Tests the commit window against a sample company. A test appends pending orders, opens the
 * window with a scripted answer to its selection dialog, ticks rows and runs ProcessPendingOrders.
 * The results are then read in three places: the window's own rows, the stored tables and the
 * recorded print, mail and message output. Orders go in before the window is opened. The approval
 * regime is a global switch, which the fixture turns off around each test.
 */
#include "orders/forms/UCommitOrd.h"

#include <QHeaderView>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "data/host/HostKeyFormat.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/data/DataFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds the sample company and the recording services, with helpers that work on the window's
// current row. The window itself is opened by each test, since its constructor already asks for
// the selection.
class CommitordersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A global that outlives the fixture; a test that needs advanced approval turns it on
        // before calling open().
        UseAdvancedApproval = false;
        const QString reportFolder = testsupport::freshDir(QStringLiteral("designs")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        // The module must exist before the next line reaches its settings through CRPEDM.
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        // Both limits are 1000, well above the 68 of a default order, so no order here is refused
        // for its amount. The address is the one the notice for R3 is checked against.
        company.setUser({ { "approvalID", "DEMOAPP" }, { "poapplmt", 1000.0 }, { "pocommitlmt", 1000.0 },
            { "email", "demo@example.com" } });
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2")));
        // The sample item may already have a quantity on order, so the tests compare against this
        // starting value.
        anchorsBefore = items.FieldByName(QStringLiteral("quantityonorder")).AsFloat();
    }
    void TearDown() override
    {
        // A QPointer turns null once its window is deleted. That covers a test that opened no
        // window or deleted it, and the delete below then does nothing.
        if (window)
            window->close();
        delete window;
        UseAdvancedApproval = false;
        // Checked after the window is gone, so that dialogs raised while closing are covered too.
        EXPECT_EQ(script.failures(), QStringList());
    }

    // Adds an order header with one line of 120 anchors. The defaults describe a pending order of
    // status 1; job goes to the line, not to the header.
    void appendOrder(const QString& number, const QVariantMap& more = {}, const QString& job = {})
    {
        QVariantMap values { { "ponumber", number }, { "potype", "1" }, { "postatus", 1 },
            { "operator", "DEMO" }, { "supplier", FormatVendor(QStringLiteral("ACME")) },
            { "poorigamount", 68.0 } };
        // Values in more replace the defaults of the same name: { "postatus", 2 } turns the
        // pending order into one of status 2.
        values.insert(more);
        company.appendOrder(values);
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        lines.Append();
        // Counts on across all orders of a test, from 9001, so no two of these lines share a
        // number.
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(++lastLineId);
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("ANCHOR-1/2"));
        lines.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("MAIN"));
        lines.FieldByName(QStringLiteral("unitsinsum")).SetAsFloat(120);
        lines.FieldByName(QStringLiteral("job")).SetAsString(job);
        lines.Post();
    }

    // Opens the window with the selection answered by choose; by default
    // every pending order, of any approval code.
    void open(std::function<void(TCommitPendingIDFilter&)> choose = {})
    {
        // choose is captured by value, so the callback holds its own copy. Without one, clearing
        // UserID lifts the limit to the user's own approval code.
        window = new TCommitorders(nullptr, [choose](TCommitPendingIDFilter& selection) {
            if (choose)
                choose(selection);
            else
                selection.UserID->SetValue(QString());
            return int(QDialog::Accepted);
        });
    }

    bool moveTo(const QString& number) { return window->Orders.Locate(QStringLiteral("ponumber"), number); }
    // Sets the values through the row's fields, as an edit in the window would, and posts the row.
    // The window's own checks can therefore throw from here.
    void tick(const QString& number, const QVariantMap& values)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(moveTo(number));
        window->Orders.Edit();
        // A QVariantMap runs in key order, not in the order written by the caller. For R3 that
        // means Approve, Method, PrintPO, although the test lists Method last.
        for (auto it = values.begin(); it != values.end(); ++it)
            window->Orders.FieldByName(it.key()).SetValue(it.value());
        window->Orders.Post();
    }
    // Reads the header through a table of its own, so the answer is what was written to the data,
    // not what the window shows. The order must exist.
    QVariant stored(const QString& number, const char* field)
    {
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("poheader"));
        headers.Open();
        headers.Locate(QStringLiteral("ponumber"), number);
        return headers.FieldByName(QLatin1String(field)).Value();
    }
    // Gives the change since SetUp: one committed default order makes it 120, two make it 240.
    double anchorsOnOrder()
    {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"));
        return items.FieldByName(QStringLiteral("quantityonorder")).AsFloat() - anchorsBefore;
    }
    // CommitStatus speaks for the current row, hence the move first.
    int commitStatus(const QString& number)
    {
        moveTo(number);
        return window->CommitStatus();
    }

    // Members are built in this order and destroyed in reverse, so the recording services exist
    // before the company and outlast it.
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    RecordingDesktopLauncher launcher;
    ScriptedDialogService script;
    OrderEntryCompany company;
    QObject owner;
    QPointer<TCommitorders> window;
    double anchorsBefore = 0;
    int lastLineId = 9000;
};

// Cancelling "Document Selection" opens no window; the selection offers the
// options of the regime, preset with the user's approval code.
TEST_F(CommitordersTest, SelectionDecidesTheListAndCancelOpensNothing)
{
    // The exception leaves the constructor, so no window object is left to delete.
    EXPECT_THROW(
        TCommitorders(nullptr, [](TCommitPendingIDFilter&) { return int(QDialog::Rejected); }), EAbort);

    // W1 waits for DEMOAPP, W2 for BOB, W3 is at approval state 3 with DEMOAPP as its commitID,
    // and W4 is already committed.
    appendOrder(QStringLiteral("W1"), { { "approvalstate", 1 }, { "approvalID", "DEMOAPP" } });
    appendOrder(QStringLiteral("W2"), { { "approvalstate", 1 }, { "approvalID", "BOB" } });
    appendOrder(QStringLiteral("W3"), { { "approvalstate", 3 }, { "commitID", "DEMOAPP" } });
    appendOrder(
        QStringLiteral("W4"), { { "postatus", 2 }, { "committed", true }, { "approvalID", "DEMOAPP" } });
    UseAdvancedApproval = true;
    QString preset;
    open([&preset](TCommitPendingIDFilter& selection) {
        // The dialog is reachable only inside this callback, so its preset is copied out for the
        // check after open().
        preset = selection.UserID->Value();
        EXPECT_TRUE(selection.Waiting->isChecked());
        // A title bar of the dialog's width shows its title whole.
        EXPECT_GT(selection.minimumWidth(), selection.fontMetrics().horizontalAdvance(selection.windowTitle()));
    });
    EXPECT_EQ(preset, QStringLiteral("DEMOAPP"));
    // Of the four orders only W1 is both waiting and assigned to DEMOAPP.
    EXPECT_EQ(window->Orders.RecordCount(), 1);
    EXPECT_TRUE(moveTo(QStringLiteral("W1")));
    // open() overwrites the pointer, so the first window has to be deleted here or TearDown would
    // never reach it.
    delete window;

    open([](TCommitPendingIDFilter& selection) { selection.AllOrders->setChecked(true); });
    // UserID keeps its preset, so the three are the orders that carry DEMOAPP: W1, W3 and W4. W2
    // belongs to BOB.
    EXPECT_EQ(window->Orders.RecordCount(), 3);
    // A committed order shows status 1 and cannot be ticked for commitment.
    EXPECT_EQ(commitStatus(QStringLiteral("W4")), 1);
    window->Orders.Edit();
    EXPECT_THROW(window->Orders.FieldByName(QStringLiteral("Commit")).SetAsBoolean(true), EAbort);
    // The refused tick leaves the row in edit state; Cancel ends it before the next move.
    window->Orders.Cancel();
    // Under advanced approval only a ready order may be ticked.
    ASSERT_TRUE(moveTo(QStringLiteral("W1")));
    window->Orders.Edit();
    EXPECT_THROW(window->Orders.FieldByName(QStringLiteral("Commit")).SetAsBoolean(true), Exception);
    window->Orders.Cancel();
}

// One run: an approval queued for its mail, a commit with its quantities and
// print, a refused one marked failed, a "Notify Sender" row mailed only, a
// held order's tick refused; the claims are gone after the run.
TEST_F(CommitordersTest, RunApprovesCommitsPrintsAndMails)
{
    // R1 commits cleanly, R2 has a line with job ERROR, R3 is only approved and R4 is locked by
    // another user.
    appendOrder(QStringLiteral("R1"));
    appendOrder(QStringLiteral("R2"), {}, QStringLiteral("ERROR"));
    appendOrder(QStringLiteral("R3"), { { "commitID", "DEMOAPP" } });
    appendOrder(QStringLiteral("R4"));
    // Held in a named variable so that it lasts to the end of the test; the lock below carries the
    // same MARIA-2.
    const auto maria = datafixture::RunningSession(GFDM->GFDATA, QStringLiteral("MARIA-2"));
    {
        // The block closes this table before the window opens.
        TtbTable locks(&GFDM->GFDATA);
        locks.SetTableName(QStringLiteral("userlocks"));
        locks.Open();
        locks.Append();
        locks.FieldByName(QStringLiteral("userid")).SetAsString(QStringLiteral("MARIA-2"));
        locks.FieldByName(QStringLiteral("doctype")).SetAsInteger(DocumentType::PurchaseOrder);
        locks.FieldByName(QStringLiteral("docid")).SetAsString(QStringLiteral("R4"));
        locks.Post();
    }
    open();
    // The locked R4 is listed as well; the lock only matters once it is ticked.
    EXPECT_EQ(window->Orders.RecordCount(), 4);
    tick(QStringLiteral("R1"), { { "Commit", true }, { "Method", "Print" }, { "PrintPO", true } });
    // The vendor's own way of receiving orders, with its address.
    tick(QStringLiteral("R2"), { { "Commit", true }, { "PrintPO", true } });
    // tick() leaves the window on R2, so these fields are those filled in for it.
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("Method")).AsString(), QStringLiteral("E-Mail"));
    EXPECT_FALSE(window->Orders.FieldByName(QStringLiteral("supemail")).AsString().isEmpty());
    tick(QStringLiteral("R3"), { { "Approve", true }, { "PrintPO", true }, { "Method", "Notify Sender" } });
    ASSERT_TRUE(moveTo(QStringLiteral("R4")));
    window->Orders.Edit();
    // EXPECT_THROW could not compare the text, which has to name the user holding the lock.
    try {
        window->Orders.FieldByName(QStringLiteral("Commit")).SetAsBoolean(true);
        FAIL() << "a held order was ticked";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral(
                "The current order is being processed on another workstation by user MARIA-2.\nYou "
                "cannot commit it at this time."));
    }
    window->Orders.Cancel();

    window->ProcessPendingOrders();
    // The list is compared whole, so R2's refusal must be the only message of the run.
    EXPECT_EQ(
        script.messages(), QStringList { "You cannot commit PO R2 as it has an error on one of the lines." });
    // Status 1 marks a committed row and 2 a failed one.
    EXPECT_EQ(commitStatus(QStringLiteral("R1")), 1);
    EXPECT_EQ(commitStatus(QStringLiteral("R2")), 2);
    EXPECT_EQ(stored(QStringLiteral("R1"), "postatus").toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("R1"), "approvedby").toString(), QStringLiteral("DEMOAPP"));
    EXPECT_TRUE(stored(QStringLiteral("R1"), "printed").toBool());
    // The refused order keeps the pending status 1 it was appended with, while R1 went from 1 to
    // 2.
    EXPECT_EQ(stored(QStringLiteral("R2"), "postatus").toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("R3"), "approvalstate").toInt(), 3);
    // Only R1 counts. Had the failed R2 added its line too, this would be 240.
    EXPECT_EQ(anchorsOnOrder(), 120);
    EXPECT_EQ(printers.jobs().size(), 1u);
    ASSERT_TRUE(moveTo(QStringLiteral("R1")));
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("PrintSendStatus")).AsInteger(), 1);
    // R3 was approved and asked for a notice, pending: not printed, one mail.
    ASSERT_TRUE(moveTo(QStringLiteral("R3")));
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("PrintSendStatus")).AsInteger(), 0);
    // ASSERT rather than EXPECT, because the next lines read element 0.
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests()[0].target.contains(QStringLiteral("demo@example.com")));
    EXPECT_TRUE(launcher.requests()[0].target.contains(QStringLiteral("R3")));
    {
        const TableScope locks(GFDM->UserLocks);
        // The one lock left is MARIA-2's on R4, so the run released its own claims and did not
        // touch hers.
        EXPECT_EQ(GFDM->UserLocks.RecordCount(), 1);
    }
    // A row committed in this window is not committed again.
    tick(QStringLiteral("R1"), { { "PrintPO", false } });
    window->ProcessPendingOrders();
    EXPECT_EQ(anchorsOnOrder(), 120);
}

// Orders being sent to the host stop a run before anything is written.
TEST_F(CommitordersTest, PostingFlagStopsTheRun)
{
    appendOrder(QStringLiteral("S1"));
    open();
    tick(QStringLiteral("S1"), { { "Commit", true } });
    // Claimed only after the tick, so it is the run itself that has to notice the flag.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    window->ProcessPendingOrders();
    // Released before the checks, so the flag is cleared whatever they find.
    ReleasePostingFlag(*GFDM, PostingFlag::SendOrders);
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly.") });
    EXPECT_EQ(stored(QStringLiteral("S1"), "postatus").toInt(), 1);
    EXPECT_EQ(anchorsOnOrder(), 0);
}

// "Filter Records " keeps the rows whose current column starts with the
// typed text, a quote included; an empty text shows every row again.
TEST_F(CommitordersTest, FilterRecordsKeepsRowsStartingWithTheText)
{
    // Both descriptions begin with O, so only the quote and the letter after it tell the rows
    // apart. The typed text is lower case, which shows that case is ignored.
    appendOrder(QStringLiteral("F1"), { { "podesc", "O'Brien yard" } });
    appendOrder(QStringLiteral("F2"), { { "podesc", "Other yard" } });
    open();
    // The filter works on the grid's current column, so it is chosen before the click.
    window->Grid->SetSelectedField(QStringLiteral("podesc"));
    // The answer is queued first because the click asks for the text and filters before it
    // returns.
    script.input(QStringLiteral("o'b"));
    window->FilterRecordsClick();
    EXPECT_EQ(window->Orders.RecordCount(), 1);
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("F1"));
    script.input(QString());
    window->FilterRecordsClick();
    EXPECT_EQ(window->Orders.RecordCount(), 2);
}

// The grid's title row makes room for "Print/Send~Status" on two lines.
TEST_F(CommitordersTest, TheTitleRowHoldsTwoLineHeadings)
{
    // No order is needed, as the heading's height does not depend on rows.
    open();
    QHeaderView* header = window->Grid->View().horizontalHeader();
    EXPECT_GE(header->sizeHint().height(), 2 * header->fontMetrics().height());
}

}
