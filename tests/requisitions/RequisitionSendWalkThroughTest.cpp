// A take-off through the requisition window's buttons: imported into a new
// requisition (its rows with text as quantity staying in the workbook),
// copied onto another job, twenty lines given a vendor through "Edit
// Selected", printed to PDF, and the approval mail opened.

#include "tests/requisitions/RequisitionWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include "data/FolderSettings.h"
#include "data/host/HostKeyFormat.h"
#include "designs/Designs.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/PrinterService.h"
#include "platform/sheet/Workbook.h"
#include "reports/UCRPEDM.h"
#include "requisitions/forms/UReqPrintDialog.h"
#include "requisitions/forms/URequDetailEdit.h"
#include "shell/ReportModuleSetup.h"
#include "tests/platform/report/PdfText.h"
#include "tests/support/TestSupport.h"

namespace {

// Adds what printing and mailing need to the window fixture: a report module working in a fresh
// folder, a recording printer service and a launcher that keeps requests for inspection.
class RequisitionSendWalkThrough : public RequisitionWindowFixture {
protected:
    void SetUp() override
    {
        // The trailing slash matters, because file names are appended to reportFolder directly
        // when the PDF paths are built.
        reportFolder = testsupport::freshDir(QStringLiteral("designs")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        // CRPEDM is used only after CreateReportModule has run. Designs and print files share the
        // one fresh folder.
        CRPEDM->Settings.ReportFolder = reportFolder;
        CRPEDM->Settings.PrintFileFolder = reportFolder;
    }
    // 500 rows; rows 101 and 301 carry text as their quantity.
    QString writeTakeoff()
    {
        sheet::Workbook book;
        sheet::Worksheet& sheet = book.addSheet(QStringLiteral("Takeoff"));
        sheet.setText(1, 1, QStringLiteral("ITEM_DESC"));
        sheet.setText(1, 2, QStringLiteral("TAKEOFF_QUANTITY"));
        sheet.setText(1, 3, QStringLiteral("AMOUNT"));
        sheet.setText(1, 4, QStringLiteral("PHASE"));
        // Row 1 holds the headings, so the 500 data rows are 2 to 501. The text carries the sheet
        // row, so "Stud 101" can be recognised after the import has moved it.
        for (int r = 2; r <= 501; ++r) {
            sheet.setText(r, 1, QStringLiteral("Stud %1").arg(r));
            // Two rows get text where a number belongs, which leaves 500 - 2 = 498 rows that can
            // be imported.
            if (r == 101 || r == 301)
                sheet.setText(r, 2, QStringLiteral("a few"));
            else
                sheet.setNumber(r, 2, 4);
            sheet.setNumber(r, 3, 10);
        }
        const QString path = folder.filePath(QStringLiteral("takeoff.xlsx"));
        book.saveAs(path);
        return path;
    }
    // Counts by walking the window's own dataset, which leaves it past the last line. A caller
    // that then reads a field must move to a row first.
    int lines(TRequisition& window)
    {
        int n = 0;
        TDataSet& detail = window.DM().ReqDetail;
        for (detail.First(); !detail.Eof(); detail.Next())
            ++n;
        return n;
    }

    QMdiArea area;
    QTemporaryDir folder;
    QObject owner;
    QString reportFolder;
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    RecordingDesktopLauncher launcher;
};

// Each stage feeds the next: the imported requisition is the source of the copy, and the copy is
// what gets edited, printed and mailed. The two numbers are kept so that the later checks can tell
// which requisition was used.
TEST_F(RequisitionSendWalkThrough, ImportCopyEditPrintAndMail)
{
    TRequisition& window = open();
    const QString path = writeTakeoff();

    ReqImportOptions options;
    options.newRequisition = true;
    options.description = QStringLiteral("Level 2 framing");
    options.job = FormatJob(QStringLiteral("24-1001"));
    // Takes the place of the options dialog. The lambda refers to the local options, so they must
    // live until the import has run.
    window.AskImportOptions = [&] { return std::optional<ReqImportOptions>(options); };
    script.openFile(path);
    window.ImportAction->trigger();
    ASSERT_FALSE(script.messages().isEmpty());
    const QString result = script.messages().last();
    // Only the start of the message is compared, so what follows the second rejected row is left
    // open. The counts are 498 + 2 = 500.
    EXPECT_TRUE(
        result.startsWith(QStringLiteral("There were 498 lines imported\n2 lines were not imported\n"
                                         "Row 101, column TAKEOFF_QUANTITY: \"a few\" is not a number\n"
                                         "Row 301, column TAKEOFF_QUANTITY")))
        << result.toStdString();
    const QString imported = header("requisitionno").AsString().trimmed();
    EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Level 2 framing"));
    EXPECT_EQ(lines(window), 498);
    {
        const sheet::Workbook book = sheet::Workbook::open(path);
        const sheet::Worksheet& sheet = book.sheet(0);
        // The workbook is opened again from disk to see what the import left in it: the heading
        // row plus the two refused rows, so the last row is 3. Old row 101 is now row 2 and old
        // row 301 is row 3.
        EXPECT_EQ(sheet.lastRow(), 3);
        EXPECT_EQ(sheet.text(2, 1), QStringLiteral("Stud 101"));
        EXPECT_EQ(sheet.text(3, 1), QStringLiteral("Stud 301"));
    }

    // Copied onto job 24-1002 in a new requisition.
    window.NewAction->trigger();
    const QString copy = header("requisitionno").AsString().trimmed();
    // Stops here if no new requisition was made, since the copy below would then have the same
    // requisition as source and target.
    ASSERT_NE(copy, imported);
    script.answer(DialogButton::No, QStringLiteral("Would you like to reprice items while copying?"));
    ASSERT_TRUE(window.DM().CopyRequisition(imported, FormatJob(QStringLiteral("24-1002")), QString()));
    EXPECT_EQ(lines(window), 498);
    // lines() has just run to the end, so the dataset is put back on a row before job is read.
    window.DM().ReqDetail.First();
    EXPECT_EQ(window.DM().ReqDetail.FieldByName(QStringLiteral("job")).AsString(),
        FormatJob(QStringLiteral("24-1002")));

    // Twenty lines get a vendor through "Edit Selected".
    QTableView& view = window.ReqGrid->View();
    // Select without Clear adds to the selection, so the passes build up 20 whole rows instead of
    // keeping just the last.
    for (int row = 0; row < 20; ++row)
        view.selectionModel()->select(
            view.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window.ReqGrid->SelectedRows().size(), 20u);
    window.RunDialog = [](QDialog& dialog) {
        // A cast to a reference throws if another dialog was opened, so no null check is needed
        // here.
        auto& edit = dynamic_cast<TRequDetailEdit&>(dialog);
        edit.Box(RequDetailEditBox::Vendor)->setText(QStringLiteral("ACME"));
        // Setting the text from code does not move the focus, so the exit handler is called by
        // hand before the dialog is confirmed.
        edit.CodeExit(RequDetailEditBox::Vendor);
        edit.BitBtn1Click();
        return dialog.result();
    };
    window.EditSelectedItem->trigger();
    int withVendor = 0;
    for (window.DM().ReqDetail.First(); !window.DM().ReqDetail.Eof(); window.DM().ReqDetail.Next())
        if (window.DM().ReqDetail.FieldByName(QStringLiteral("vendor")).AsString().trimmed()
            == QLatin1String("ACME"))
            ++withVendor;
    // Exactly 20 of the 498 lines may carry the vendor. More would mean the edit reached lines
    // outside the selection.
    EXPECT_EQ(withVendor, 20);
    EXPECT_TRUE(window.ReqGrid->SelectedRows().empty());

    // Printed to PDF: the requisition's own design, with its lines.
    const QString pdf = reportFolder + QStringLiteral("requisition.pdf");
    window.RunDialog = [&](QDialog& dialog) {
        auto& print = dynamic_cast<TReqPrintDialog&>(dialog);
        print.Requisition->click();
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Requisition Report.crs"));
        print.PrttoFile->setChecked(true);
        print.FileTypes->setCurrentIndex(print.FileTypes->findText(QStringLiteral("PDF")));
        // The file name must be queued before PrintBtnClick, which asks for it.
        script.saveFile(pdf);
        print.PrintBtnClick();
        return int(QDialog::Rejected);
    };
    window.PrintAction->trigger();
    // QFileInfo gives size 0 for a file that does not exist, so this covers both a missing and an
    // empty PDF.
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    const QString text = testsupport::pdfText(pdf);
    // Looks for the number of the copy, which shows that the current requisition was printed and
    // not the imported one.
    EXPECT_TRUE(text.contains(QStringLiteral("Requisition ") + copy)) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stud 2"))) << text.left(400).toStdString();

    // The approval mail.
    window.MailAction->trigger();
    ASSERT_EQ(launcher.requests().size(), 1u);
    // The sample company's requisitions go to the buyer's approval code.
    EXPECT_TRUE(launcher.requests()[0].target.startsWith(
        QStringLiteral(
            "mailto:buyer@harbourridge.example?subject=Requistion%20Processing%20Request&body=Requisition%20")
        + copy + QStringLiteral("%20")))
        << launcher.requests()[0].target.toStdString();
    EXPECT_TRUE(header("approvalsent").AsBoolean());
}

// Builds the print dialog directly, without a requisition window, so header() cannot be used here.
// The fixture's TearDown copes with a window that was never opened.
TEST_F(RequisitionSendWalkThrough, PrintDialogFollowsTheViewAndTheCompletedLines)
{
    ModeKey = QStringLiteral("orders");
    {
        TReqPrintDialog dialog(nullptr, QStringLiteral("R1"));
        EXPECT_EQ(dialog.SelectionJournalKind(), RequisitionJournalKind);
        EXPECT_TRUE(dialog.FormType->isHidden());
    }
    // ModeKey and the saved print option are set before the dialog is built, because the checks
    // right after construction depend on them. With option 0 the dialog starts on the picking
    // slip, and the click on Requisition saves 1.
    ModeKey = QStringLiteral("inventory");
    SaveRequisitionPrintOption(0);
    TReqPrintDialog dialog(nullptr, QStringLiteral("R1"));
    EXPECT_EQ(dialog.SelectionJournalKind(), PickingSlipJournalKind);
    EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Requisition Picking.crs"));
    dialog.Requisition->click();
    EXPECT_EQ(LoadRequisitionPrintOption(), 1);

    // Completed lines in or out of the printed requisition.
    addHeader(QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1, { { "shortdescription", QStringLiteral("Open stud") } });
    addLine(QStringLiteral("R1"), 2,
        { { "shortdescription", QStringLiteral("Done stud") }, { "completed", true } });
    // One dialog prints twice, to a separate file each time, so the second check cannot read the
    // first pass's output. The open line must appear in both, the completed one only while
    // ShowCompleted is on.
    for (const bool completed : { true, false }) {
        const QString pdf = reportFolder + QStringLiteral("r1-%1.pdf").arg(completed);
        dialog.ShowCompleted->setChecked(completed);
        dialog.PrttoFile->setChecked(true);
        dialog.FileTypes->setCurrentIndex(dialog.FileTypes->findText(QStringLiteral("PDF")));
        script.saveFile(pdf);
        dialog.PrintBtnClick();
        const QString text = testsupport::pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Open stud"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Done stud")), completed) << text.toStdString();
    }
}

}
