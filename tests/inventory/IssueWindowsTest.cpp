// The stock issue windows on the sample company, offscreen: the guide's
// walk-through from "Enter Stock Issues" to the posted batch, the journal
// that must be printed (a preview does not count), and the entry window's
// availability and meter rules.

#include "inventory/forms/UIssues.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UIssuesPJL.h"
#include "inventory/forms/UIssuesZoom.h"
#include "inventory/forms/UImportIssues.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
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
#include "tests/inventory/StockWalkThroughs.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/platform/report/PdfText.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace {

using stockwalks::OnlyRow;

// Adds nothing to its base, from which the tests below take script, the queued dialog answers and
// shown messages, and reportFolder.
class IssueWindowsTest : public stockwalks::StockWindowsFixture {};

// The receipt has to come before the issue: the batch draws more anchors than the opening layer
// holds, so the second cost layer must already be in stock when it is posted.
TEST_F(IssueWindowsTest, TheSampleBatchIsEnteredPrintedAndPosted)
{
    stockwalks::ReceiveSampleAnchors();
    const int number = stockwalks::PostSampleIssues(script, reportFolder);
    // The anchors: the opening layer (60 at 1.85) and 10 of the receipt's
    // (113.80 for 60), as the guide's cost layers walk says.
    QVariantMap anchors;
    // If no row of the batch carries the anchors, the map stays empty, its cost reads as 0 and the
    // check below fails.
    for (const QVariantMap& row : rowsWhere("ictrans", "batch", number))
        if (row.value(QStringLiteral("itemcode")).toString().trimmed() == QLatin1String("ANCHOR-1/2"))
            anchors = row;
    // 60 x 1.85 = 111.00, plus 10 x 113.80 / 60 = 18.9667, makes 129.9667 to four places; the sign
    // is negative because the issue takes cost out of stock.
    EXPECT_DOUBLE_EQ(anchors.value(QStringLiteral("cost")).toDouble(), -129.9667);
}

// "Edit Batch Header" opens the list's cells until the header is stored; the
// journal is not left, nor its batch posted or reserved, while a report runs.
TEST_F(IssueWindowsTest, TheHeaderIsEditedInPlaceAndTheJournalWaitsForItsReport)
{
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    const QDate today = QDate::currentDate();
    // The list is read again after the batch is created and must stand on it, since the header
    // edit and the posting below both act on the current batch.
    const int number = control->Control().CreateBatch(QStringLiteral("Yard stock"), today, today);
    control->Control().Refresh();
    ASSERT_EQ(control->Control().CurrentNumber(), number);
    TDBGrid& grid = *control->Btchgrid;
    // The starting state, so that the change after the menu action is proved to come from it:
    // whole rows are selected and the current cell offers no editor.
    EXPECT_TRUE(grid.RowSelect());
    EXPECT_EQ(grid.DropDownCurrentCell(), nullptr);

    // The action is found by its caption; renaming the menu entry stops the test at the assertion
    // instead of triggering a null pointer.
    QAction* editHeader = nullptr;
    for (QAction* action : grid.PopupMenu()->actions())
        if (action->text() == QLatin1String("Edit Batch Header"))
            editHeader = action;
    ASSERT_NE(editHeader, nullptr);
    editHeader->trigger();
    EXPECT_FALSE(grid.RowSelect());
    // The editor belongs to the current cell, so the field is chosen before the editor is asked
    // for.
    grid.SetSelectedField(QStringLiteral("description"));
    auto* edit = qobject_cast<QLineEdit*>(grid.DropDownCurrentCell());
    ASSERT_NE(edit, nullptr);
    // Without selecting the old text, the typed words would be added to "Yard stock" instead of
    // replacing it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Yard restock"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Ends any pending edit of the batch row, so that the next line reads the stored header and
    // not one still being changed.
    control->Control().Batches.CheckBrowseMode();
    EXPECT_EQ(OnlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("description")).toString().trimmed(),
        QStringLiteral("Yard restock"));
    // Stored: the list is whole rows again and its cells closed.
    EXPECT_TRUE(grid.RowSelect());
    EXPECT_EQ(grid.DropDownCurrentCell(), nullptr);

    int journals = 0;
    // Stands in for the modal loop: the journal is driven from inside the callback while PostClick
    // waits for its result. The cast to a reference throws if some other dialog is opened.
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TIssuesPJL&>(dialog);
        ++journals;
        int finished = 0;
        // Counts each time the dialog is ended, whichever way, so a button that closes it during
        // the report is noticed even if the message is shown as well.
        QObject::connect(&journal, &QDialog::finished, [&finished] { ++finished; });
        // The report counts as running for as long as its preview window is open, which is what
        // keeps the three buttons blocked in the loop below.
        journal.PreviewClick();
        EXPECT_TRUE(CRPEDM->ReportRunning());
        for (QPushButton* button : { journal.CancelBtn, journal.PostBtn, journal.ReserveBtn }) {
            SCOPED_TRACE(button->text().toStdString());
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(script.messages().last(), QStringLiteral("Printing is still in progress. Please wait."));
            EXPECT_EQ(finished, 0);
        }
        // Closing the preview ends the report. The same Cancel button that was refused a moment
        // ago now finishes the dialog, exactly once.
        CRPEDM->PreviewWindow()->close();
        QTest::mouseClick(journal.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(finished, 1);
        return journal.result();
    };
    // The answer is queued before the click, because the question is asked inside PostClick and
    // nobody is there to answer it later.
    script.answer(DialogButton::Yes, QStringLiteral("Post stock issues batch No ") + QString::number(number));
    control->PostClick();
    EXPECT_EQ(journals, 1);
    // Posting was confirmed and the journal was opened, but it was only previewed and then
    // cancelled, so the batch must still be open.
    EXPECT_EQ(OnlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("status")).toInt(), inventory::BatchOpen);
    EXPECT_TRUE(control->close());
}

// F6 on a job line opens "Additional Information": its "Job Info" page names
// the job (as the grid masks it), extra, cost code and category with their
// descriptions and gives the budget figures of the line's job category; the
// alternates page gives each alternate's stock on hand.
TEST_F(IssueWindowsTest, TheDetailOfAJobLineShowsItsJobCostAndBudget)
{
    // The sample's alternate of the anchors.
    const double dowelsOnHand
        = OnlyRow("itmmastr", "itemcode", QStringLiteral("REBAR-4")).value(QStringLiteral("quantityonhand")).toDouble();
    // Filled by the innermost callback and checked after all windows have closed. If a dialog
    // never opens, these stay empty and the checks at the end fail.
    QStringList alternateTitles;
    QStringList alternateRow;
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    const QDate today = QDate::currentDate();
    control->Control().CreateBatch(QStringLiteral("Anchors"), today, today);
    control->Control().Refresh();
    QMap<QString, QString> shown;
    QStringList pages;
    // Two hooks are nested here: the control runs the entry window through this one, and the entry
    // window runs the detail through its own, set further down.
    control->RunDialog = [&](QDialog& dialog) {
        auto* entry = dynamic_cast<TIssues*>(&dialog);
        if (entry == nullptr)
            return int(QDialog::Rejected);
        entry->show();
        TDataSet& lines = entry->Entry().Lines;
        // The window may open with a line already begun. It is dropped so that the line typed next
        // starts from browse state.
        if (lines.State() != TDataSetState::dsBrowse)
            lines.Cancel();
        stockwalks::TypeLine(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 5.0 }, { "job", "24-1002" },
                                      { "costcode", "03-30-100" }, { "category", "MAT" } });
        // The line is posted before F6 is pressed, so the detail is opened on a finished line with
        // its job, cost code and category in place.
        lines.Post();
        // Set before the key is sent: F6 opens the detail at once, and this callback has to be
        // there to receive it.
        entry->RunDialog = [&](QDialog& detail) {

            auto* zoom = dynamic_cast<TIssuesZoom*>(&detail);
            EXPECT_NE(zoom, nullptr);
            if (zoom == nullptr)
                return int(QDialog::Rejected);
            EXPECT_EQ(zoom->windowTitle(), QStringLiteral("Additional Information"));
            for (int i = 0; i < zoom->Pages->count(); ++i)
                pages << zoom->Pages->tabText(i);
            if (QWidget* jobInfo = zoom->PageWidget(TPODetailZoom::JobInfo)) {
                auto* form = qobject_cast<QFormLayout*>(jobInfo->layout());
                // Only rows with a label on both sides are collected. A row that spans the form,
                // or holds another widget, has no such pair and is passed over.
                for (int row = 0; form != nullptr && row < form->rowCount(); ++row) {
                    const auto label = [form, row](QFormLayout::ItemRole role) {
                        QLayoutItem* item = form->itemAt(row, role);
                        return qobject_cast<QLabel*>(item != nullptr ? item->widget() : nullptr);
                    };
                    QLabel* caption = label(QFormLayout::LabelRole);
                    QLabel* value = label(QFormLayout::FieldRole);
                    if (caption != nullptr && value != nullptr)
                        shown.insert(caption->text(), value->text());
                }
            }
            // Only the first row is read, as the anchors are expected to have one alternate;
            // titles and values are gathered column by column and so stay in step.
            const QAbstractItemModel* alternates = zoom->Alternates->View().model();
            for (int column = 0; column < alternates->columnCount(); ++column) {
                alternateTitles << alternates->headerData(column, Qt::Horizontal).toString();
                alternateRow << alternates->index(0, column).data().toString().trimmed();
            }
            return int(QDialog::Accepted);
        };
        // The key press returns only after the detail callback has run, so Finish is clicked with
        // the detail already closed.
        QTest::keyClick(entry, Qt::Key_F6);
        QTest::mouseClick(entry->FinishBtn, Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(control->findChild<QPushButton*>(QStringLiteral("Open")), Qt::LeftButton);
    EXPECT_EQ(pages.value(0), QStringLiteral("Job Info"));
    // The sample's job category 24-1002 / 03-30-100 / MAT, no extra on the line.
    const QMap<QString, QString> expected {
        { JobTerm, QStringLiteral("24-1002  Cedar Hills School Addition") },
        { ExtraTerm, QStringLiteral("  ") },
        { CostCodeTerm, QStringLiteral("03-30-100  Footings") },
        { CategoryTerm, QStringLiteral("MAT  Materials") },
        { QStringLiteral("Current Budget"), QStringLiteral("21900.00") },
        { QStringLiteral("Current Commitment"), QStringLiteral("0.00") },
        { QStringLiteral("Current JTD Cost"), QStringLiteral("0.00") },
    };
    // Compares the whole map, so a row too many fails as well as one missing. Each value is a
    // code, two blanks and a description: "MAT", two blanks, "Materials". With no extra on the
    // line both parts are empty and just the two blanks remain.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(pages.value(2), QStringLiteral("Alternate Items/Suppliers"));
    EXPECT_EQ(alternateTitles,
        (QStringList { QStringLiteral("Alternate Item"), QStringLiteral("Description"), QStringLiteral("Qty on Hand") }));
    // Stops here when a column is missing, because at(2) below must not be reached with a shorter
    // list.
    ASSERT_EQ(alternateRow.size(), 3);
    EXPECT_EQ(alternateRow.mid(0, 2),
        (QStringList { QStringLiteral("REBAR-4"), QStringLiteral("Dowel in place of anchor") }));
    // Compared as a number, so the count of decimals the grid shows does not matter.
    EXPECT_DOUBLE_EQ(alternateRow.at(2).toDouble(), dowelsOnHand);
    // Text that is not a number would read as 0 and agree with an item that has no stock; a
    // quantity above zero rules that out.
    EXPECT_GT(dowelsOnHand, 0);
    EXPECT_TRUE(control->close());
}

TEST_F(IssueWindowsTest, AnImportFileBecomesABatchThatIsListedAndItsRejectsOpen)
{
    // The dates in the file are written month first and are read by this format, so it is set
    // before the import.
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    const QString folder = testsupport::freshDir(QStringLiteral("issues"));
    const QString path = QDir(folder).filePath(QStringLiteral("IREJECTS.TXT"));
    {
        // The inner block closes the file before the import opens it; the temporary stream has
        // already flushed its text at the end of its statement.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << "I,Imported,12/01/2026,12/01/2026\n"
                           << "IL,MAIN,CEMENT-94,2,BAG,Cement,1,,,,,,,R9,12/03/2026\n"
                           << "IL,NOWHERE,CEMENT-94,2,BAG,Cement,1,,,,,,,R9,\n";
    }
    // Notes what the window asks the desktop to open, so no program is started and the target can
    // be checked.
    RecordingDesktopLauncher launcher;
    // Stock Issues Control stays open in the main window while the import runs.
    QWidget mainWindow;
    // Created before the import, so its list cannot know the new batch until it is read again.
    auto* control = new TIssuesCtrl(*QZDM, &mainWindow);
    mainWindow.show();
    TImportIssues window(*QZDM);
    window.show();
    EXPECT_FALSE(window.PrintBtn->isEnabled());
    QTest::keyClicks(window.FileEdit, path);
    // The file has three lines but the counts add up to two: the "I" header line is not counted,
    // one "IL" line is valid and the other is rejected.
    script.answer(DialogButton::Yes, QStringLiteral("There are 1 valid Issue records, 1 rejects and 0 skipped lines."));
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Finished importing records"));
    EXPECT_TRUE(window.PrintBtn->isEnabled());
    // The one header gives one batch, and it holds a single entry because the rejected line is
    // left out of it.
    ASSERT_EQ(window.CreatedBatches().size(), 1);
    const QVariantMap batch = OnlyRow("icissuesbtch", "batchno", window.CreatedBatches().at(0));
    EXPECT_EQ(batch.value(QStringLiteral("noofentries")).toInt(), 1);
    // Back in the main window, the control lists the imported batch.
    QEvent activation(QEvent::WindowActivate);
    // The activation is sent by hand, so the test does not depend on the window system handing the
    // focus back to the main window.
    QApplication::sendEvent(&mainWindow, &activation);
    EXPECT_TRUE(control->Control().Batches.Locate(QStringLiteral("batchno"), window.CreatedBatches().at(0)));

    // The file was itself IREJECTS.TXT: its rejects went to IREJECT1.TXT, and the
    // file is gone once imported, so only that one opens.
    QTest::mouseClick(window.RejectsBtn, Qt::LeftButton);
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests().at(0).target.endsWith(QStringLiteral("IREJECT1.TXT")));

    int audits = 0;
    // The design name is checked inside the callback, while the audit dialog is open and the
    // report is set up for it. Rejecting the dialog leaves nothing printed.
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

