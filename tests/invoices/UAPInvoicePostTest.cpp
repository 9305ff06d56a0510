// "Post Invoice" and "AP Print Invoice" offscreen over the invoice window:
// the journal of the invoice printed to a PDF file and its text checked, the
// document choice kept, the terms box and OK running the posting.
#include "invoices/forms/UAPInvoicePost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include "designs/Designs.h"
#include "invoices/forms/UAPInvPJL.h"
#include "platform/report/PrinterService.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/invoices/InvoiceWindowFixture.h"
#include "tests/platform/report/PdfText.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// Adds the report module, a folder with the report designs and a printer service to the invoice
// fixture, then gives the open invoice one line of 1234.50. The tests build the dialogs themselves
// or catch them in a hook, and press their buttons without a modal run.
class InvoicePostDialogTest : public InvoiceWindowFixture {
protected:
    void SetUp() override
    {
        InvoiceWindowFixture::SetUp();
        // The slash is part of the value because file names are simply appended to it.
        reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        // The module has to be created before the next line, which reaches its settings through
        // CRPEDM.
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        openInvoice();
        // Entered through the window's own table after openInvoice(), so the dialogs built on
        // window->Data() find the line there.
        TtbTable& lines = window->Data().APINTrans;
        lines.Append();
        fieldOf(lines, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
        fieldOf(lines, "description").SetAsString(QStringLiteral("Anchor bolts galvanised"));
        fieldOf(lines, "valuereceived").SetAsFloat(1234.5);
        lines.Post();
    }

    // Members are destroyed in reverse order, so owner and the objects it owns go before this
    // service.
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    QObject owner;
    QString reportFolder;
};

// Follows the path from the post dialog's print button over OpenJournal to the journal dialog and
// its file, then looks for the invoice's data in the text of that file.
TEST_F(InvoicePostDialogTest, TheInvoiceJournalPrintedToAPdfFromThePostDialog)
{
    TAPInvoicePost post(window->Data(), window);
    EXPECT_EQ(post.windowTitle(), QStringLiteral("Post Invoice"));
    EXPECT_EQ(post.ReceiptTotal->text(), QStringLiteral("1234.50"));
    const QString pdf = reportFolder + QStringLiteral("invoice.pdf");
    int opened = 0;
    // Takes the place of showing the journal dialog. It is set before PrintBtn is clicked and
    // counts its calls, so a button that did nothing would fail the test.
    post.OpenJournal = [&] {
        ++opened;
        TAPInvPJL journal(window->Data(), &post);
        EXPECT_EQ(journal.windowTitle(), QStringLiteral("AP Print Invoice"));
        EXPECT_EQ(journal.DocumentSelection->currentText(), QStringLiteral("Invoice Journal"));
        // Building the dialog is enough to set the design that goes with the selected document;
        // nothing has been chosen by hand yet.
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("PO APInvoice.crs"));
        EXPECT_FALSE(journal.FileFormat->isEnabled());
        journal.PrintToFile->setChecked(true);
        EXPECT_TRUE(journal.FileFormat->isEnabled());
        // Looked up by its text, so the test does not depend on the order of the formats.
        journal.FileFormat->setCurrentIndex(journal.FileFormat->findText(QStringLiteral("PDF")));
        // The file name has to be waiting in the script before PrintClick() asks for it.
        script.saveFile(pdf);
        journal.PrintClick();
        EXPECT_EQ(journal.result(), QDialog::Accepted);
    };
    post.PrintBtn->click();
    EXPECT_EQ(opened, 1);
    // QFileInfo gives size 0 for a file that does not exist, so this covers both no file and an
    // empty one.
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QString printed = testsupport::pdfText(pdf);
    EXPECT_TRUE(printed.contains(invoiceNumber)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Anchor bolts galvanised"))) << printed.toStdString();
    // The report groups the thousands, while the dialog's total above reads 1234.50.
    EXPECT_TRUE(printed.contains(QStringLiteral("1,234.50"))) << printed.toStdString();
}

TEST_F(InvoicePostDialogTest, TheDocumentChoiceIsKeptForTheUser)
{
    {
        // This dialog is destroyed at the end of the block. The next one is a new object, so index
        // 1 can reach it only through a choice kept outside the dialog.
        TAPInvPJL journal(window->Data(), window);
        EXPECT_EQ(journal.DocumentSelection->count(), 2);
        EXPECT_EQ(journal.DocumentSelection->itemText(1), QStringLiteral("Custom report"));
        journal.DocumentSelection->setCurrentIndex(1);
    }
    {
        TAPInvPJL journal(window->Data(), window);
        EXPECT_EQ(journal.DocumentSelection->currentIndex(), 1);
        // Going back to the first document also brings back its design name, and it is the choice
        // the third dialog below must open with.
        journal.DocumentSelection->setCurrentIndex(0);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("PO APInvoice.crs"));
    }
    // The invoice window's print button shows the same dialog.
    int shown = 0;
    window->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TAPInvPJL&>(dialog);
        EXPECT_EQ(journal.DocumentSelection->currentIndex(), 0);
        // Counts the call and rejects the dialog, so nothing is printed.
        return ++shown, int(QDialog::Rejected);
    };
    window->PrintClick();
    EXPECT_EQ(shown, 1);
}

TEST_F(InvoicePostDialogTest, TermsAndOkRunThePosting)
{
    TAPInvoicePost post(window->Data(), window);
    // An empty terms box takes the vendor's payment day.
    window->Data().TermsCode = QStringLiteral("X");
    // Called directly with the empty text. The code X set before must be replaced by 30, which
    // shows that the old value does not survive.
    post.TermsChange(QString());
    EXPECT_EQ(window->Data().TermsCode, QStringLiteral("30"));
    int posted = 0;
    // Replaces the real posting, so the test sees that OK calls it once and that the dialog
    // accepts afterwards, without changing any data.
    post.PostInvoice = [&] {
        ++posted;
        post.Progress->setValue(80);
    };
    post.OKBtn->click();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(post.result(), QDialog::Accepted);

    // A failing posting still closes the dialog with OK.
    TAPInvoicePost again(window->Data(), window);
    again.PostInvoice = [] {
        throw Exception(QStringLiteral("An error occurred during posting and the database "
                                       "has been rolled back."));
    };
    // The handler is called directly rather than by a click, because Qt does not support
    // exceptions passing through a signal. The message must reach the caller unchanged.
    EXPECT_EQ(testsupport::refusalOf([&] { again.PostRecpClick(); }),
        "An error occurred during posting and the database has been rolled back.");
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

}
