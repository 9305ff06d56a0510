// The stock issue windows on the sample company, offscreen: the README's
// walk-through from "Enter Stock Issues" to the posted batch, the journal
// that must be printed (a preview does not count), and the entry window's
// availability and meter rules.

#include "inventory/forms/UIssues.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UIssuesPJL.h"
#include "inventory/forms/UIssuesZoom.h"
#include "inventory/forms/UImportIssues.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTextStream>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "designs/Designs.h"
#include "inventory/StockBatches.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/platform/report/PdfText.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace {

class IssueWindowsTest : public ::testing::Test {
protected:
    IssueWindowsTest()
    {
        reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // A line typed field by field as the grid stores it.
    static void type(TDataSet& lines, std::initializer_list<std::pair<const char*, QVariant>> fields)
    {
        lines.Append();
        for (const auto& [field, value] : fields)
            lines.FieldByName(QLatin1String(field)).SetValue(value);
    }
    static QVariantMap onlyRow(const char* file, const char* field, const QVariant& value)
    {
        const auto rows = rowsWhere(file, field, value);
        return rows.size() == 1 ? rows.at(0) : QVariantMap();
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    QObject owner;
    QString reportFolder;
};

TEST_F(IssueWindowsTest, TheSampleBatchIsEnteredPrintedAndPosted)
{
    // The README's receipt of 60 anchors at 2.00 stands beside the opening layer.
    appendRow("icvtrans",
        { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "trantype", 1 }, { "id", 900 },
            { "trandate", QDate(2026, 3, 2) }, { "origqty", 60.0 }, { "origvalue", 120.0 }, { "currqty", 60.0 },
            { "currvalue", 120.0 } });
    {
        TtbTable stock(&QZDM->KQDATA);
        stock.SetTableName(QStringLiteral("itemlocs"));
        stock.Open();
        ASSERT_TRUE(stock.Locate(QStringLiteral("itemcode;location"), QVariantList { "ANCHOR-1/2", "MAIN" }));
        stock.Edit();
        stock.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(120);
        stock.FieldByName(QStringLiteral("valueonhand")).SetAsFloat(231);
        stock.Post();
    }

    // "Enter Stock &Issues" (ic2) opens this window.
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    EXPECT_EQ(control->windowTitle(), QStringLiteral("Stock Issues Control"));

    int entries = 0;
    control->RunDialog = [&](QDialog& dialog) {
        if (auto* entry = dynamic_cast<TIssues*>(&dialog)) {
            ++entries;
            entry->show();
            TDataSet& lines = entry->Entry().Lines;
            if (lines.State() != TDataSetState::dsBrowse)
                lines.Cancel();
            type(lines, { { "itemcode", "CEMENT-94" }, { "quantity", 10.0 }, { "job", "24-1002" },
                            { "costcode", "03-30-100" }, { "category", "MAT" } });
            // Cement is a set with rebar; the walk-through issues the cement alone.
            script.answer(DialogButton::Cancel, QStringLiteral("has associated items"));
            lines.Post();
            type(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 70.0 }, { "job", "24-1002" },
                            { "costcode", "03-30-100" }, { "category", "MAT" } });
            lines.Post();
            type(lines, { { "itemcode", "STUD-2X4" }, { "quantity", 4.0 }, { "emwoid", "WO-1001" } });
            EXPECT_EQ(lines.FieldByName(QStringLiteral("equipment")).AsString().trimmed(), QStringLiteral("TRK001"));
            lines.Post();
            type(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 500.0 }, { "job", "24-1002" },
                            { "costcode", "03-30-100" }, { "category", "MAT" } });
            const std::string refusal = testsupport::refusalOf([&] { lines.Post(); });
            EXPECT_NE(refusal.find("You can not proceed."), std::string::npos) << refusal;
            lines.Cancel();
            EXPECT_EQ(CutCaptions(*entry), QStringList());
            CaptureForReview(*entry, QStringLiteral("stock-issues"));
            QTest::mouseClick(entry->FinishBtn, Qt::LeftButton);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(control->findChild<QPushButton*>(QStringLiteral("New")), Qt::LeftButton);
    ASSERT_TRUE(control->NewBatchPanel->isVisible());
    QTest::keyClicks(control->NewDescription, QStringLiteral("24-1002 materials"));
    QTest::mouseClick(control->CreateBtn, Qt::LeftButton);
    ASSERT_EQ(entries, 1);

    const QVariantMap batch = onlyRow("icissuesbtch", "description", QStringLiteral("24-1002 materials"));
    ASSERT_FALSE(batch.isEmpty());
    const int number = batch.value(QStringLiteral("batchno")).toInt();
    EXPECT_EQ(batch.value(QStringLiteral("noofentries")).toInt(), 3);
    EXPECT_FALSE(batch.value(QStringLiteral("locked")).toBool());
    EXPECT_EQ(rowsWhere("icissue", "batch", number).size(), 3u);
    EXPECT_EQ(CutCaptions(*control), QStringList());
    // The list's titles are the system's own, "StatusDesc" among them.
    CaptureForReview(*control, QStringLiteral("stock-issues-control"));

    // Post: a preview does not count as the print the posting waits for.
    ASSERT_TRUE(control->Control().Batches.Locate(QStringLiteral("batchno"), number));
    const QString pdf = reportFolder + QStringLiteral("issues.pdf");
    int journals = 0;
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TIssuesPJL&>(dialog);
        ++journals;
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Issues Posting Journal.crs"));
        if (journals == 1) {
            journal.PreviewClick();
            EXPECT_FALSE(control->Control().JournalPrinted);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != control && window->isVisible() && window->inherits("report::ReportPreviewWindow"))
                    window->close();
        } else {
            journal.PrintToFile->setChecked(true);
            journal.FileFormat->setCurrentIndex(journal.FileFormat->findText(QStringLiteral("PDF")));
            script.saveFile(pdf);
            journal.PrintClick();
            EXPECT_TRUE(control->Control().JournalPrinted);
        }
        journal.PostClick();
        return journal.result();
    };
    script.answer(DialogButton::Yes, QStringLiteral("Post stock issues batch No ") + QString::number(number));
    control->PostClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Batch must be printed before posting."));
    EXPECT_EQ(rowsWhere("icissue", "batch", number).size(), 3u);
    script.answer(DialogButton::Yes, QStringLiteral("Post stock issues batch No "));
    control->PostClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Stock issues were posted successfully."));
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(QStringLiteral("CEMENT-94")));

    const auto trans = rowsWhere("ictrans", "batch", number);
    ASSERT_EQ(trans.size(), 3u);
    QMap<int, int> types;
    for (const QVariantMap& t : trans) {
        ++types[t.value(QStringLiteral("transactiontype")).toInt()];
        EXPECT_EQ(t.value(QStringLiteral("kqupdate")).toString(), QStringLiteral("F"));
    }
    EXPECT_EQ(types, (QMap<int, int> { { 2, 2 }, { 11, 1 } }));
    // The anchors: the opening layer (60 at 1.85) and 10 of the receipt's at 2.00.
    const QVariantMap anchors = onlyRow("ictrans", "itemcode", QStringLiteral("ANCHOR-1/2"));
    EXPECT_DOUBLE_EQ(anchors.value(QStringLiteral("cost")).toDouble(), -131);
    EXPECT_EQ(onlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("status")).toInt(), inventory::BatchPosted);
    // The studs' cost reached the work order once.
    TtbTable costs(&EMDATA->EMDB);
    costs.SetTableName(QStringLiteral("emwotran"));
    costs.Open();
    int charged = 0;
    for (costs.First(); !costs.Eof(); costs.Next())
        if (costs.FieldByName(QStringLiteral("trantype")).AsInteger() == 2) {
            ++charged;
            EXPECT_DOUBLE_EQ(costs.FieldByName(QStringLiteral("units")).AsFloat(), 4);
        }
    EXPECT_EQ(charged, 1);
    EXPECT_TRUE(control->close());
}

// "Edit Batch Header" opens the list's cells until the header is stored; the
// journal is not left, nor its batch posted or reserved, while a report runs.
TEST_F(IssueWindowsTest, TheHeaderIsEditedInPlaceAndTheJournalWaitsForItsReport)
{
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    const QDate today = QDate::currentDate();
    const int number = control->Control().CreateBatch(QStringLiteral("Yard stock"), today, today);
    control->Control().Refresh();
    ASSERT_EQ(control->Control().CurrentNumber(), number);
    TDBGrid& grid = *control->Btchgrid;
    EXPECT_TRUE(grid.RowSelect());
    EXPECT_EQ(grid.DropDownCurrentCell(), nullptr);

    QAction* editHeader = nullptr;
    for (QAction* action : grid.PopupMenu()->actions())
        if (action->text() == QLatin1String("Edit Batch Header"))
            editHeader = action;
    ASSERT_NE(editHeader, nullptr);
    editHeader->trigger();
    EXPECT_FALSE(grid.RowSelect());
    grid.SetSelectedField(QStringLiteral("description"));
    auto* edit = qobject_cast<QLineEdit*>(grid.DropDownCurrentCell());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Yard restock"));
    QTest::keyClick(edit, Qt::Key_Return);
    control->Control().Batches.CheckBrowseMode();
    EXPECT_EQ(onlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("description")).toString().trimmed(),
        QStringLiteral("Yard restock"));
    // Stored: the list is whole rows again and its cells closed.
    EXPECT_TRUE(grid.RowSelect());
    EXPECT_EQ(grid.DropDownCurrentCell(), nullptr);

    int journals = 0;
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TIssuesPJL&>(dialog);
        ++journals;
        int finished = 0;
        QObject::connect(&journal, &QDialog::finished, [&finished] { ++finished; });
        journal.PreviewClick();
        EXPECT_TRUE(CRPEDM->ReportRunning());
        for (QPushButton* button : { journal.CancelBtn, journal.PostBtn, journal.ReserveBtn }) {
            SCOPED_TRACE(button->text().toStdString());
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(script.messages().last(), QStringLiteral("Printing is still in progress. Please wait."));
            EXPECT_EQ(finished, 0);
        }
        CRPEDM->PreviewWindow()->close();
        QTest::mouseClick(journal.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(finished, 1);
        return journal.result();
    };
    script.answer(DialogButton::Yes, QStringLiteral("Post stock issues batch No ") + QString::number(number));
    control->PostClick();
    EXPECT_EQ(journals, 1);
    EXPECT_EQ(onlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("status")).toInt(), inventory::BatchOpen);
    EXPECT_TRUE(control->close());
}

// F6 on a job line opens "Additional Information": its "Job Info" page names
// the job, extra, cost code and category with their descriptions and gives
// the budget figures of the line's job category.
TEST_F(IssueWindowsTest, TheDetailOfAJobLineShowsItsJobCostAndBudget)
{
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    const QDate today = QDate::currentDate();
    control->Control().CreateBatch(QStringLiteral("Anchors"), today, today);
    control->Control().Refresh();
    QMap<QString, QString> shown;
    QStringList pages;
    control->RunDialog = [&](QDialog& dialog) {
        auto* entry = dynamic_cast<TIssues*>(&dialog);
        if (entry == nullptr)
            return int(QDialog::Rejected);
        entry->show();
        TDataSet& lines = entry->Entry().Lines;
        if (lines.State() != TDataSetState::dsBrowse)
            lines.Cancel();
        type(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 5.0 }, { "job", "24-1002" },
                        { "costcode", "03-30-100" }, { "category", "MAT" } });
        lines.Post();
        entry->RunDialog = [&](QDialog& detail) {

            auto* zoom = dynamic_cast<TIssuesZoom*>(&detail);
            EXPECT_NE(zoom, nullptr);
            if (zoom == nullptr)
                return int(QDialog::Rejected);
            EXPECT_EQ(zoom->windowTitle(), QStringLiteral("Additional Information"));
            for (int i = 0; i < zoom->Pages->count(); ++i)
                pages << zoom->Pages->tabText(i);
            if (auto* jobInfo = zoom->findChild<QWidget*>(QStringLiteral("JobInfo"))) {
                auto* form = qobject_cast<QFormLayout*>(jobInfo->layout());
                for (int row = 0; form != nullptr && row < form->rowCount(); ++row) {
                    auto* caption = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                    auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
                    if (caption != nullptr && value != nullptr)
                        shown.insert(caption->text(), value->text());
                }
            }
            return int(QDialog::Accepted);
        };
        QTest::keyClick(entry, Qt::Key_F6);
        QTest::mouseClick(entry->FinishBtn, Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(control->findChild<QPushButton*>(QStringLiteral("Open")), Qt::LeftButton);
    EXPECT_EQ(pages.value(0), QStringLiteral("Job Info"));
    // The sample's job category 24-1002 / 03-30-100 / MAT, no extra on the line.
    const QMap<QString, QString> expected {
        { JobTerm, QStringLiteral("241002  Cedar Hills School Addition") },
        { ExtraTerm, QStringLiteral("  ") },
        { CostCodeTerm, QStringLiteral("0330100  Footings") },
        { CategoryTerm, QStringLiteral("MAT  Materials") },
        { QStringLiteral("Current Budget"), QStringLiteral("21900.00") },
        { QStringLiteral("Current Commitment"), QStringLiteral("0.00") },
        { QStringLiteral("Current JTD Cost"), QStringLiteral("0.00") },
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(control->close());
}

TEST_F(IssueWindowsTest, AnImportFileBecomesABatchThatIsListedAndItsRejectsOpen)
{
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    const QString folder = testsupport::freshDir(QStringLiteral("issues"));
    const QString path = QDir(folder).filePath(QStringLiteral("IREJECTS.TXT"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << "I,Imported,12/01/2026,12/01/2026\n"
                           << "IL,MAIN,CEMENT-94,2,BAG,Cement,1,,,,,,,R9,12/03/2026\n"
                           << "IL,NOWHERE,CEMENT-94,2,BAG,Cement,1,,,,,,,R9,\n";
    }
    RecordingDesktopLauncher launcher;
    TImportIssues window(*QZDM);
    window.show();
    EXPECT_FALSE(window.PrintBtn->isEnabled());
    QTest::keyClicks(window.FileEdit, path);
    script.answer(DialogButton::Yes, QStringLiteral("There are 1 valid Issue records, 1 rejects and 0 skipped lines."));
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Finished importing records"));
    EXPECT_TRUE(window.PrintBtn->isEnabled());
    ASSERT_EQ(window.CreatedBatches().size(), 1);
    const QVariantMap batch = onlyRow("icissuesbtch", "batchno", window.CreatedBatches().at(0));
    EXPECT_EQ(batch.value(QStringLiteral("noofentries")).toInt(), 1);

    // The file was itself IREJECTS.TXT: its rejects went to IREJECT1.TXT, and the
    // file is gone once imported, so only that one opens.
    QTest::mouseClick(window.RejectsBtn, Qt::LeftButton);
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests().at(0).target.endsWith(QStringLiteral("IREJECT1.TXT")));

    int audits = 0;
    window.RunDialog = [&](QDialog& dialog) {
        ++audits;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Issue Print Audit"));
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Import Issues.crs"));
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(window.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(audits, 1);
}

}

