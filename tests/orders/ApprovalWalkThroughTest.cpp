// The approval walk-through of docs/guide/orders.md on the sample company under advanced
// approval: the buyer requests approval of his order, Maria approves it for
// Bob in Process Pending Orders, Bob commits it there and the buyer prints
// it to a PDF file from Enter Orders.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "orders/forms/UCommitOrd.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "orders/forms/UPOEntry.h"
#include "orders/forms/UPOEntryPrintDialog.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// Opens a table of its own for each call, so the result does not depend on where a window's cursor
// stands. A missing stock row counts as 0. The key values follow the order of the index fields,
// item before location.
double AnchorsOnOrderAtMain()
{
    TtbTable stock(&QZDM->KQDATA);
    stock.SetTableName(QStringLiteral("itemlocs"));
    stock.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    stock.Open();
    if (!stock.FindKey({ QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }))
        return 0;
    return stock.FieldByName(QStringLiteral("qtyonorder")).AsFloat();
}

// Reads one header field through a fresh table, apart from the data sets of the open windows. The
// order has to be on file, since the field is taken from wherever Locate leaves the cursor.
QVariant Stored(const QString& number, const char* field)
{
    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("poheader"));
    headers.Open();
    headers.Locate(QStringLiteral("ponumber"), number);
    return headers.FieldByName(QLatin1String(field)).Value();
}

// Process Pending Orders as user, listing the option's orders of code.
std::unique_ptr<TCommitorders> OpenPendingOrders(const QString& user, bool readyToCommit)
{
    // The user is switched before the form is built, because the selection is expected to come up
    // with that user already filled in.
    UserID = user;
    // The callback takes the place of the selection dialog: it picks one option and accepts. It
    // captures the parameters by reference, so it is valid only while this function runs.
    return std::make_unique<TCommitorders>(nullptr, [&](TCommitPendingIDFilter& selection) {
        EXPECT_EQ(selection.UserID->Value(), user);
        (readyToCommit ? selection.ReadyToCommit : selection.Waiting)->setChecked(true);
        return int(QDialog::Accepted);
    });
}

}

// One order passes through three users, and each step builds on the stored state the one before it
// left. The launcher keeps its requests over the whole test, so the mails are numbered 0 to Maria,
// 1 to Bob and 2 to the buyer.
TEST(ApprovalWalkThrough, RequestApproveCommitAndPrint)
{
    report::RecordingPrinterService printers({ "Office" }, "Office");
    RecordingDesktopLauncher launcher;
    ScriptedDialogService script;
    // Installed before the company and the windows exist, so that questions raised from here on
    // reach the script instead of a display.
    const DialogServiceInstallation installation(script);
    OrderEntryCompany company;
    QObject owner;
    const QString reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
    // The folder name ends in a slash because file names are simply appended to it, as for the PDF
    // below. The designs go in before the report module is pointed at the folder.
    designs::InstallDesigns(reportFolder);
    CreateReportModule(owner);
    CRPEDM->Settings.ReportFolder = reportFolder;
    // Data Folder Settings: "Use Advanced Approval System".
    UseAdvancedApproval = true;
    // Taken before the order exists, so the difference at the end is what this order added.
    const double anchorsBefore = AnchorsOnOrderAtMain();

    // The buyer keys the README's order for Maria's approval and asks for it.
    QMdiArea area;
    area.resize(1280, 720);
    area.show();
    // A QPointer turns null by itself when its window is destroyed, where a plain pointer would
    // dangle after the window is finished or closed.
    QPointer<TPOEntry> entry = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(entry, nullptr);
    // The key press makes the window assign a number, so it has to come before AssignedOrderNumber
    // is read. The later lookups of the stored order use that number.
    QTest::keyClick(entry->PONumber, Qt::Key_F11);
    const QString number = entry->Data().AssignedOrderNumber;
    TDataSet& header = entry->Data().POHeader;
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    header.FieldByName(QStringLiteral("approvalID")).SetAsString(QStringLiteral("MARIA"));
    header.Post();
    TDataSet& detail = entry->Data().PODetail;
    AppendSampleOrderLines(detail, 2);
    // Answers are queued before the action that asks, since trigger() returns only after its slots
    // have run.
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    entry->ApprovalsAction->trigger();
    EXPECT_EQ(Stored(number, "approvalstate").toInt(), 1);
    entry->FinishAction->trigger();
    // Lets pending events run before the mails are counted. The count is an ASSERT because
    // indexing an empty list would be undefined.
    QCoreApplication::processEvents();
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(
        launcher.requests()[0].target.startsWith(QStringLiteral("mailto:maria@harbourridge.example")));

    // Maria approves it for Bob.
    {
        const auto pending = OpenPendingOrders(QStringLiteral("MARIA"), false);
        ASSERT_TRUE(pending->Orders.Locate(QStringLiteral("ponumber"), number));
        // Edit and the field writes act on the row Locate has just made current, and Post ends the
        // edit before the orders are processed.
        pending->Orders.Edit();
        pending->Orders.FieldByName(QStringLiteral("Approve")).SetAsBoolean(true);
        pending->Orders.FieldByName(QStringLiteral("commitID")).SetAsString(QStringLiteral("BOB"));
        pending->Orders.Post();
        CaptureForReview(*pending, QStringLiteral("process-pending-orders-approval"));
        pending->ProcessPendingOrders();
    }
    // The approval state has gone from 1, requested, to 3, approved. It is read after the block,
    // when Maria's form has been destroyed.
    EXPECT_EQ(Stored(number, "approvalstate").toInt(), 3);
    EXPECT_EQ(Stored(number, "approvedby").toString(), QStringLiteral("MARIA"));
    ASSERT_EQ(launcher.requests().size(), 2u);
    EXPECT_TRUE(launcher.requests()[1].target.startsWith(QStringLiteral("mailto:bob@harbourridge.example")));

    // Bob commits it and tells the buyer.
    {
        const auto pending = OpenPendingOrders(QStringLiteral("BOB"), true);
        ASSERT_TRUE(pending->Orders.Locate(QStringLiteral("ponumber"), number));
        pending->Orders.Edit();
        pending->Orders.FieldByName(QStringLiteral("Commit")).SetAsBoolean(true);
        // This method is what leads to the third mail, addressed to the buyer who entered the
        // order.
        pending->Orders.FieldByName(QStringLiteral("Method")).SetAsString(QStringLiteral("Notify Sender"));
        pending->Orders.FieldByName(QStringLiteral("PrintPO")).SetAsBoolean(true);
        pending->Orders.Post();
        pending->ProcessPendingOrders();
        // The checks below read the current row, so the order is located again in case processing
        // moved the cursor.
        ASSERT_TRUE(pending->Orders.Locate(QStringLiteral("ponumber"), number));
        EXPECT_EQ(pending->CommitStatus(), 1);
        // The row shows the order as stored: Maria approved it, and it is past its approval.
        EXPECT_EQ(pending->Orders.FieldByName(QStringLiteral("approvedby")).AsString().trimmed(),
            QStringLiteral("MARIA"));
        EXPECT_EQ(pending->Orders.FieldByName(QStringLiteral("ApprovalStatus")).AsString(), QStringLiteral("Committed"));
        // Checks the value through the grid's model as well, at the row of the view's current
        // index, so that a grid left behind by its data set would be noticed.
        const DataSetModel& shown = pending->Grid->Model();
        const int row = pending->Grid->View().currentIndex().row();
        EXPECT_EQ(shown.index(row, shown.ColumnOf(QStringLiteral("approvedby"))).data().toString().trimmed(),
            QStringLiteral("MARIA"));
    }
    EXPECT_EQ(Stored(number, "approvedby").toString().trimmed(), QStringLiteral("MARIA"));
    EXPECT_EQ(Stored(number, "committedby").toString().trimmed(), QStringLiteral("BOB"));
    EXPECT_EQ(Stored(number, "postatus").toInt(), 2);
    // The order's two sample lines raise the anchors on order at MAIN by 120 once it is committed.
    EXPECT_EQ(AnchorsOnOrderAtMain() - anchorsBefore, 120);
    ASSERT_EQ(launcher.requests().size(), 3u);
    EXPECT_TRUE(
        launcher.requests()[2].target.startsWith(QStringLiteral("mailto:buyer@harbourridge.example")));
    // The request for approval is the only message so far; a further message from approving or
    // committing would show up in this list.
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Send email for approval?") });

    // The buyer prints it to a PDF file from Enter Orders.
    UserID = QStringLiteral("DEMO");
    entry = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(entry, nullptr);
    entry->Data().ShowOrder(number);
    const QString pdf = reportFolder + number + QStringLiteral(".pdf");
    // Runs in place of the modal dialog. The cast to a reference throws std::bad_cast if another
    // dialog arrives, and the file name is scripted before PrintClick because printing to a file
    // asks for it.
    entry->RunDialog = [&](QDialog& dialog) {
        auto& print = dynamic_cast<TPOEntryPrintDialog&>(dialog);
        EXPECT_EQ(print.DesignList->currentText(), QStringLiteral("PO Purchase Order.crs"));
        print.PrintToFile->setChecked(true);
        print.FileTypes->setCurrentIndex(print.FileTypes->findText(QStringLiteral("PDF")));
        script.saveFile(pdf);
        print.PrintClick();
        return print.result();
    };
    entry->PrintAction->trigger();
    // QFileInfo gives size 0 for a missing file, so this covers both that the file exists and that
    // it is not empty.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(Stored(number, "printed").toBool());
    entry->close();
    // The setting is global and would otherwise stay on for tests that run later in the same
    // process.
    UseAdvancedApproval = false;
    EXPECT_EQ(script.failures(), QStringList());
}
