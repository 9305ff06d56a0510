/*
 * Runs one journal design through TCRPEDM to every kind of output: preview, printer, file, mail
 * and fax. The fixture writes the design to a fresh folder and supplies rows, printers, dialog
 * answers and a launcher that record or script what would otherwise need a user. A test first
 * calls prepareJournal, which loads the printer defaults and sets the report and its parameter,
 * then queues the dialog answers, and only then calls RunReport. Results are read from the
 * recorded jobs, messages and launch requests or from the exported file.
 */
#include "reports/UCRPEDM.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QAction>
#include <QFile>

#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/PrinterService.h"
#include "platform/report/ReportError.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/settings/Registry.h"
#include "reports/ReportPrinterDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

// The selection compares the batch with the parameter, so a run for batch 7 shows CEM-50 and
// leaves out SAND. KQCOMPANY is empty and FMTJOB is the bare field: the company name and the job
// separators seen in the output must come from the module's settings.
const char* const kJournal = R"json({
  "format": "quorvel-report-design", "version": 1, "title": "Issues Journal", "keywords": "Journals",
  "parameters": [ { "name": "Batch", "type": "integer" } ],
  "tables": [ { "alias": "icissue", "name": "ICISSUE" } ],
  "selection": "{icissue.batch} = {?Batch}",
  "formulas": [ { "name": "KQCOMPANY", "text": "\"\"" }, { "name": "FMTJOB", "text": "{icissue.job}" } ],
  "sections": {
    "pageHeader": { "height": 10, "objects": [
      { "type": "field", "value": "{@KQCOMPANY}", "x": 0, "y": 0, "w": 120, "h": 6 } ] },
    "details": { "height": 6, "objects": [
      { "type": "field", "value": "{icissue.itemcode}", "x": 0, "y": 0, "w": 40, "h": 5 },
      { "type": "field", "name": "job", "value": "{@FMTJOB}", "x": 45, "y": 0, "w": 40, "h": 5 } ] }
  }
})json";

// A design, two rows and four printers are set up anew for each test. EmailOptionsDialog captures
// this, so the callback uses the fixture's counters and answer.
class CrpedmTest : public ::testing::Test {
protected:
    CrpedmTest()
        : printers_({ "HP Laser 1", "Office", "HP Laser 2", "LaserFAX" }, "Office")
    {
        auto source = std::make_shared<report::MemoryRowSource>();
        source->addTable("ICISSUE", { "batch", "itemcode", "job" });
        source->addRecord("ICISSUE", { { "batch", 7 }, { "itemcode", "CEM-50" }, { "job", "100200   1" } });
        source->addRecord("ICISSUE", { { "batch", 8 }, { "itemcode", "SAND" }, { "job", "100200   2" } });
        rows_ = source;
        folder_ = testsupport::freshDir("report") + '/';
        QFile design(folder_ + "IV Issues Posting Journal.crs");
        design.open(QIODevice::WriteOnly);
        design.write(kJournal);
        // The design must be closed, and so flushed to disk, before the module reads it by name.
        design.close();

        // Stored defaults live in the registry and not in the fixture, so those left by another
        // test are removed before the module is created.
        TRegistry().DeleteKey(ReportPrinterKey("IV Issues Posting Journal.crs"));
        module_ = std::make_unique<TCRPEDM>(rows_);
        module_->Settings.ReportFolder = folder_;
        module_->Settings.PrintFileFolder = folder_;
        module_->Settings.CompanyName = "Acme \"Best\" Building";
        module_->Settings.JobFormat
            = ReportCodeFormat { { 3, 3, 4 }, { "-", "." }, { "[1 to 3]", "[4 to 6]", "[7 to 10]" } };
        // Returning false stands for a cancelled dialog. Otherwise the callback fills in the
        // address and message, and the value of emailAnswer_ becomes the export type.
        module_->EmailOptionsDialog = [this](TCRPEDM& m) {
            ++emailDialogs_;
            if (!emailAnswer_)
                return false;
            m.EmailTo = "buyer@vendor.example";
            m.EmailMessage = "Line 1\nLine 2";
            m.EmailFileType = *emailAnswer_;
            return true;
        };
    }

    // What a journal print path does before RunReport.
    void prepareJournal(int batch = 7)
    {
        module_->ReportDesignName = "IV Issues Posting Journal.crs";
        // Loading the defaults also makes the next run prepare the design again, so settings
        // changed since the last run take effect.
        module_->LoadReportPrinterDefaults(module_->ReportDesignName);
        module_->Crpe1.ReportName = folder_ + module_->ReportDesignName;
        module_->Crpe1.SetParameter("Batch", QString::number(batch));
        module_->EmailTo.clear();
    }

    // The save answer is queued before the run, which asks for the file name. The counter gives
    // each export a new name, such as out2-1.txt and then out2-2.txt, so the overwrite question
    // does not come up.
    QString exportedText(int type)
    {
        const QString path = folder_ + QString("out%1-%2.txt").arg(type).arg(++exports_);
        dialogs_.saveFile(path);
        module_->RunReport(2, type, true, false);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    report::RecordingPrinterService printers_;
    ScriptedDialogService dialogs_;
    RecordingDesktopLauncher launcher_;
    std::shared_ptr<report::MemoryRowSource> rows_;
    QString folder_;
    std::unique_ptr<TCRPEDM> module_;
    int emailDialogs_ = 0;
    int exports_ = 0;
    // Empty means that the mail dialog is cancelled.
    std::optional<int> emailAnswer_;
};

TEST_F(CrpedmTest, PrinterDefaultsSelectTheLastInstalledMatch)
{
    // With nothing stored, the default printer is both returned and made current.
    EXPECT_EQ(module_->LoadReportPrinterDefaults("IV Issues Posting Journal.crs"), "Office");
    EXPECT_EQ(module_->CurrentPrinter(), "Office");

    // "HP Laser" is part of two printer names: the later one is taken.
    WriteReportPrinterDefaults("IV Issues Posting Journal.crs", { "HP Laser", { 2, 0, 5, 2, 1 } });
    // The stored name is returned for display, while the matching installed printer is used: "HP
    // Laser" is shown and "HP Laser 2" prints.
    EXPECT_EQ(module_->LoadReportPrinterDefaults("IV Issues Posting Journal.crs"), "HP Laser");
    EXPECT_EQ(module_->CurrentPrinter(), "HP Laser 2");
    EXPECT_EQ(module_->Crpe1.PrinterName, "HP Laser 2");
    EXPECT_EQ(module_->Crpe1.Copies, 2);
    EXPECT_FALSE(module_->Crpe1.KeepOwnOrientation);

    // This loads the defaults again, so the job below is printed with the stored settings: two
    // copies, paper 5, orientation 2 and collation 1.
    prepareJournal();
    module_->RunReport(2, 0, false, false);
    ASSERT_EQ(printers_.jobs().size(), 1u);
    const auto& printed = printers_.jobs()[0];
    EXPECT_EQ(printed.job.printerName, "HP Laser 2");
    EXPECT_EQ(printed.job.copies, 2);
    EXPECT_TRUE(printed.job.collate);
    // Legal paper is 8.5 by 14 inches, which is 612 by 1008 points at 72 to the inch, here with
    // the sides exchanged.
    EXPECT_EQ(printed.pageSize, QSizeF(1008, 612)); // legal paper turned to landscape
    EXPECT_FALSE(module_->ReportRunning());

    // A stored printer that is gone: the default, but the stored name is shown.
    WriteReportPrinterDefaults("IV Issues Posting Journal.crs", { "Plotter", {} });
    EXPECT_EQ(module_->LoadReportPrinterDefaults("IV Issues Posting Journal.crs"), "Plotter");
    EXPECT_EQ(module_->CurrentPrinter(), "Office");
    // An empty printer name in the engine goes together with the fallback to the default printer.
    EXPECT_EQ(module_->Crpe1.PrinterName, "");
}

TEST_F(CrpedmTest, PrinterSetupKeepsTheChoiceWhenAsked)
{
    module_->LoadReportPrinterDefaults("IV Issues Posting Journal.crs");
    PrinterChoice choice;
    choice.printerName = "HP Laser 1";
    choice.copies = 3;
    choice.collate = true;
    choice.orientation = QPageLayout::Landscape;
    choice.pageSize = QPageSize::A4;
    dialogs_.printer(choice).answer(DialogButton::Yes, "Keep these settings as defaults for this report?");
    EXPECT_EQ(module_->ReportPrinterSetup("IV Issues Posting Journal.crs"), "HP Laser 1");
    // The choice is kept as device numbers: A4 becomes paper 9 and landscape becomes orientation
    // 2.
    EXPECT_EQ(module_->ReportPrinter.Copies, 3);
    EXPECT_EQ(module_->ReportPrinter.Paper, 9);
    EXPECT_EQ(module_->ReportPrinter.Orientation, 2);

    // Answering Yes writes the choice to the registry, from where it is read back independently of
    // the module.
    const auto stored = ReadReportPrinterDefaults("IV Issues Posting Journal.crs");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->PrinterName, "HP Laser 1");
    EXPECT_EQ(stored->Settings.Copies, 3);
    EXPECT_EQ(stored->Settings.Collation, 1);

    // Cancelled: nothing changes, the current printer is returned.
    dialogs_.printer(std::nullopt);
    EXPECT_EQ(module_->ReportPrinterSetup("IV Issues Posting Journal.crs"), "HP Laser 1");
    // No scripted step is left over, so both printer dialogs and the question were really shown.
    EXPECT_EQ(dialogs_.pendingSteps(), 0);
}

TEST_F(CrpedmTest, PreviewRunsUntilItsWindowCloses)
{
    prepareJournal();
    // The parameters are read from the design before anything has run.
    const std::vector<report::DesignParameter> parameters = module_->Crpe1.ParameterFields();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].name, "Batch");
    EXPECT_EQ(parameters[0].type, report::ParameterType::Integer);
    // Kind 1 returns while the preview is still open, so the report counts as running until the
    // window closes. The last argument decides whether the window has a print button.
    module_->RunReport(1, 0, false, true);
    report::ReportPreviewWindow* window = module_->PreviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(module_->ReportRunning());
    EXPECT_TRUE(window->hasPrintButton());
    EXPECT_EQ(window->windowTitle(), "Issues Journal - Preview");
    // Printing from the preview goes to the current printer, here the default one.
    window->printAction()->trigger();
    ASSERT_EQ(printers_.jobs().size(), 1u);
    EXPECT_EQ(printers_.jobs()[0].job.printerName, "Office");
    window->close();
    EXPECT_FALSE(module_->ReportRunning());

    module_->RunReport(1, 0, false, false);
    // The window is fetched again because the second run has its own preview.
    EXPECT_FALSE(module_->PreviewWindow()->hasPrintButton());
    module_->PreviewWindow()->close();
}

TEST_F(CrpedmTest, FileOutputAsksBeforeOverwritingAndCancelIsSilent)
{
    prepareJournal();
    const QString text = exportedText(2);
    EXPECT_TRUE(text.contains("CEM-50")) << text.toStdString();
    // This row belongs to batch 8 and is removed by the selection formula.
    EXPECT_FALSE(text.contains("SAND"));
    // The company text with its quotes and the job in its host format.
    EXPECT_TRUE(text.contains("Acme \"Best\" Building"));
    EXPECT_TRUE(text.contains("100-200.   1"));
    EXPECT_EQ(dialogs_.shown().back().filter, "Text files (*.txt)|*.TXT");
    EXPECT_EQ(dialogs_.shown().back().startFolder, folder_);

    // Existing file: No offers the dialog again; cancelling it ends the run.
    dialogs_.saveFile(folder_ + "out2-1.txt").answer(DialogButton::No, "overwrite").saveFile(std::nullopt);
    // The abort is raised without a message, so a caller has to expect EAbort whenever the user
    // cancels.
    EXPECT_THROW(module_->RunReport(2, 2, true, false), EAbort);
    EXPECT_EQ(dialogs_.pendingSteps(), 0);
    EXPECT_FALSE(module_->ReportRunning());

    // Type 9 is XML; above 9 the file keeps the previous export type.
    EXPECT_TRUE(exportedText(9).contains("<Field name=\"itemcode\">CEM-50</Field>"));
    EXPECT_EQ(dialogs_.shown().back().filter, "XML (*.XML)|*.XML");
    // The order of these exports matters: type 12 has its own file filter but writes XML only
    // because type 9 ran just before it.
    EXPECT_TRUE(exportedText(12).contains("<Field name=\"itemcode\">CEM-50</Field>"));
    EXPECT_EQ(dialogs_.shown().back().filter, "Print out file (*.prn)|*.PRN");
    // -1 counts as 0 (CSV).
    EXPECT_TRUE(exportedText(-1).startsWith("\"Acme"));
}

TEST_F(CrpedmTest, MailAttachesTheExportAndOpensTheMailProgram)
{
    prepareJournal();
    module_->ReportDialogCaption = "Issues Journal";
    // Type 8 is PDF. It replaces the 0 passed to RunReport, as the name of the attachment shows.
    emailAnswer_ = 8;
    module_->RunReport(3, 0, false, false);
    // The subject is taken from the caption of the report dialog.
    EXPECT_EQ(module_->EmailSubject, "Issues Journal");
    ASSERT_EQ(launcher_.requests().size(), 1u);
    const LaunchRequest& mail = launcher_.requests()[0];
    EXPECT_EQ(mail.target, "xdg-email");
    ASSERT_EQ(mail.arguments.size(), 4);
    EXPECT_EQ(mail.arguments[1], "--attach");
    EXPECT_TRUE(mail.arguments[2].endsWith("/Crystal.PDF"));
    EXPECT_TRUE(QFile::exists(mail.arguments[2]));
    // Line breaks in the message become carriage return and line feed in the mail address.
    EXPECT_EQ(mail.arguments[3], mailToUrl("buyer@vendor.example", "Issues Journal", "Line 1\r\nLine 2"));
    // The attachment outlives the run, since the mail program opens it later, so the test removes
    // its folder itself.
    QDir(QFileInfo(mail.arguments[2]).path()).removeRecursively();

    emailAnswer_.reset();
    // Cancelling the mail dialog aborts the run: the dialog was shown a second time, but no second
    // mail was launched.
    EXPECT_THROW(module_->RunReport(3, 0, false, false), EAbort);
    EXPECT_EQ(launcher_.requests().size(), 1u);
    EXPECT_EQ(emailDialogs_, 2);
}

TEST_F(CrpedmTest, FaxGoesToTheFaxPrinterOrLaserFax)
{
    prepareJournal();
    module_->RunReport(4, 0, false, false);
    ASSERT_EQ(printers_.jobs().size(), 1u);
    // With no fax printer in the settings, the installed LaserFAX is taken and also becomes the
    // current printer.
    EXPECT_EQ(printers_.jobs()[0].job.printerName, "LaserFAX");
    EXPECT_EQ(module_->CurrentPrinter(), "LaserFAX");

    // A configured fax printer comes before LaserFAX, although that is still installed.
    module_->Settings.FaxPrinterName = "Office";
    module_->RunReport(4, 0, false, false);
    EXPECT_EQ(printers_.jobs()[1].job.printerName, "Office");

    module_->RunReport(5, 0, false, false); // no such kind: nothing happens
    EXPECT_EQ(printers_.jobs().size(), 2u);
    EXPECT_FALSE(module_->WinFaxAvailable());
}

TEST_F(CrpedmTest, ADesignIsPreparedOnceUntilThePrinterDefaultsAreLoaded)
{
    prepareJournal();
    EXPECT_TRUE(exportedText(2).contains("Acme \"Best\" Building"));
    module_->Settings.CompanyName = "Renamed Ltd";
    // The old name still appears because the design was prepared during the first run and is used
    // again as it is.
    EXPECT_TRUE(exportedText(2).contains("Acme \"Best\" Building"));
    prepareJournal();
    EXPECT_TRUE(exportedText(2).contains("Renamed Ltd"));
}

TEST_F(CrpedmTest, EngineErrorsShowTheirMessagesAndEndTheRun)
{
    // The change in arrange is made after prepareJournal, so it alone causes the error. The
    // message is the expected beginning of the text shown.
    struct Case {
        std::function<void()> arrange;
        QString message;
    };
    const std::vector<Case> cases = {
        { [&] { module_->Crpe1.ReportName = folder_ + "Nowhere.crs"; },
            "This report does not appear to exist in the report directory\nError number 114 " },
        { [&] { module_->Crpe1.ParamFields.clear(); },
            "This report has parameters that are not supported by this print dialog\nPlease use another "
            "report.\n"
            "Error number 202 The parameter Batch has no value." },
        { [&] {
             // The parameter value is missing as well, but the message is about the design, so
             // that check comes first. ReportName still points to the existing file.
             module_->Crpe1.ParamFields.clear();
             module_->ReportDesignName = "Gone.crs";
         },
            "The selected report does not exist in the report directory " + folder_ },
        { [&] { module_->Crpe1.SelectionFormula = "{icissue.batch} ="; },
            "There is a formula error in the replacement formula text.\nError number 515 " },
        { [&] { module_->Crpe1.SelectionFormula = "{icissue.colour} = 1"; },
            "This report may need to be verified against the current database\nError number 534 " },
    };
    for (const Case& c : cases) {
        prepareJournal();
        c.arrange();
        EXPECT_THROW(module_->RunReport(2, 0, false, false), EAbort);
        ASSERT_FALSE(dialogs_.messages().isEmpty());
        // Only the beginning is compared, because details from the engine may follow the error
        // number.
        EXPECT_TRUE(dialogs_.messages().back().startsWith(c.message))
            << dialogs_.messages().back().toStdString();
        // A failed run must not stay marked as running, or the cases after it would start from a
        // wrong state.
        EXPECT_FALSE(module_->ReportRunning());
    }
    EXPECT_TRUE(printers_.jobs().empty());

    // Errors without a message of their own reach the caller as they are.
    prepareJournal();
    module_->Settings.FaxPrinterName = "Not installed";
    // The type matters here: EReportError reaches the caller, while the errors above were shown to
    // the user and turned into EAbort.
    EXPECT_THROW(module_->RunReport(4, 0, false, false), report::EReportError);
}

}
