// The item classes and location windows on the sample company, offscreen:
// the walk-through of docs/guide/inventory.md, closing with a change that cannot be
// stored, and the quick-add item dialog's class button.

#include "inventory/forms/UCategories.h"
#include "inventory/forms/ULocMaint.h"
#include "inventory/forms/UPostST.h"
#include "inventory/forms/UStkCount.h"
#include "inventory/forms/UStkPrep.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <utility>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/ListEditor.h"
#include "data/forms/UAddIVItem.h"
#include "designs/Designs.h"
#include "inventory/PhysicalCounts.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/RecordView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "reports/UPrintDlg.h"
#include "shell/ControlSettingsRules.h"
#include "shell/ReportModuleSetup.h"
#include "shell/TaskWindows.h"
#include "shell/UControl.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/platform/report/PdfText.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TestSupport.h"

namespace {

// The shipped designs in a report folder of their own, the report module and
// one printer, for the windows that print.
struct ShippedReports {
    // The members below are initialised before this body runs, so the printers are already in
    // place when the report module is created. CRPEDM can be used only after that call.
    ShippedReports()
    {
        designs::InstallDesigns(folder);
        CreateReportModule(owner);
        // The folder is kept in two places, the module's settings and a global, and both have to
        // name the same one.
        CRPEDM->Settings.ReportFolder = folder;
        ReportFolder = folder;
    }
    QObject owner;
    // Ends with a slash because the tests append file names to it directly.
    const QString folder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
    report::RecordingPrinterService printers { { "Office" }, "Office" };
};

class InventoryWindowsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // Reads through a table of its own, so it sees what has been stored and not what a window is
    // still editing. A missing row gives "(none)", which keeps it apart from an empty field. Only
    // one key field is used, so for an item kept at several locations it returns the first row
    // found.
    QString stored(const char* file, const QString& keyField, const QString& key, const char* field)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        if (!rows.Locate(keyField, key, loCaseInsensitive))
            return QStringLiteral("(none)");
        return rows.FieldByName(QLatin1String(field)).AsString();
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
};

TEST_F(InventoryWindowsTest, ANewClassIsStoredWithItsAccountInKeyForm)
{
    auto* window = new TCategories(QZDM->KQDATA);
    window->show();
    QStringList titles;
    // The titles are compared as one list, so a column that is added, dropped or moved fails the
    // test.
    for (const GridColumn& column : window->Editor->Grid->Columns())
        titles << column.title;
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Class"), QStringLiteral("Description"), QStringLiteral("Stock Acct"),
            QStringLiteral("Rev Acct"), QStringLiteral("Tax Group"), QStringLiteral("COGS Acct"),
            QStringLiteral("Synchronize with SM") }));
    // The sample's classes show as they are stored.
    EXPECT_EQ(
        window->Table.FieldByName(QStringLiteral("stockaccount")).AsString(), QStringLiteral("   1400000"));
    // Starts a new row, which the lines below fill through the table instead of the grid's cells.
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("BOLTS"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Bolts and Nuts"));
    // Typed with its decimal point. The stored key has no point and is padded on the left to ten
    // characters.
    window->Table.FieldByName(QStringLiteral("stockaccount")).SetAsString(QStringLiteral("14000.00"));
    CaptureForReview(*window, QStringLiteral("item-classes"));
    // Nothing has posted the new row yet; closing the window stores it, so the check below reads
    // it afterwards.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("icclass", QStringLiteral("class"), QStringLiteral("BOLTS"), "stockaccount"),
        QStringLiteral("   1400000"));
}

// The class's accounts as a clerk picks them: F4 on the chosen cell drops the
// host accounts, the list as wide as its entries; an account typed as the
// host writes it fills the key from the right and is stored in key form.
TEST_F(InventoryWindowsTest, F4DropsTheAccountListOfAChosenCellAndATypedAccountIsKept)
{
    auto* window = new TCategories(QZDM->KQDATA);
    window->show();
    // The key helpers name no target widget, so the keystrokes go where the focus is. The window
    // has to be active and the grid focused before any are sent.
    QApplication::setActiveWindow(window);
    TDBGrid& grid = *window->Editor->Grid;
    window->Editor->AddClick();
    grid.View().setFocus();
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("class"), QStringLiteral("BOLTS")));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("description"), QStringLiteral("Bolts and Nuts")));
    ASSERT_TRUE(gridkeys::TabTo(grid, QStringLiteral("stockaccount")));
    // Going one cell on and back again leaves the cell chosen without an editor in it, the state
    // in which F4 has to open the list by itself.
    gridkeys::Press(Qt::Key_Tab, Qt::NoModifier);
    gridkeys::Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(grid.SelectedField(), QStringLiteral("stockaccount"));
    ASSERT_EQ(grid.View().findChild<QComboBox*>(), nullptr) << "the cell is chosen, not being edited";
    gridkeys::Press(Qt::Key_F4);
    // The list's widget does not exist until F4 is pressed, so it can be looked up only now.
    auto* accounts = grid.View().findChild<QComboBox*>();
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(accounts->view()->isVisible());
    EXPECT_GE(accounts->view()->width(), accounts->view()->sizeHintForColumn(0)) << "no entry is cut";
    // The keys go to the open list. Its text already shows the key form before the entry is
    // accepted.
    gridkeys::Type(QStringLiteral("14000.00"));
    EXPECT_EQ(accounts->currentText(), QStringLiteral("   1400000"));
    gridkeys::Press(Qt::Key_Return);
    gridkeys::Press(Qt::Key_Tab);
    // Checked before closing as well, to show that the cell itself passed the account to the row.
    EXPECT_EQ(window->Table.FieldByName(QStringLiteral("stockaccount")).AsString(), QStringLiteral("   1400000"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("icclass", QStringLiteral("class"), QStringLiteral("BOLTS"), "stockaccount"),
        QStringLiteral("   1400000"));
}

TEST_F(InventoryWindowsTest, ClosingWithAChangeThatCannotBeStoredLetsTheUserStayOrDiscard)
{
    auto* window = new TCategories(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    // The sample already has a class with this code. The new description would show up in the last
    // check if the stored class were overwritten.
    window->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("FASTEN"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Twice"));
    // Answers are given before the call that raises the question, because close does not return
    // until it has been answered.
    script.answer(DialogButton::No, QStringLiteral("another class has this code"));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // The same row is still pending, so closing tries again and this time the change is thrown
    // away.
    script.answer(DialogButton::Yes, QStringLiteral("Discard this change"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("icclass", QStringLiteral("class"), QStringLiteral("FASTEN"), "description"),
        QStringLiteral("Anchors and Fasteners"));
}

TEST_F(InventoryWindowsTest, ALocationIsAddedWithItsPrefixAndShownInItsRecordView)
{
    auto* window = new TLocMaint(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    // Typed in small letters on purpose: the record view and the stored row both have to show it
    // as PROP.
    window->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("prop"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Property Store"));
    window->Table.FieldByName(QStringLiteral("prefix")).SetAsString(QStringLiteral("0210"));
    int viewed = 0;
    // Replaces running the dialog, so the record view can be inspected without waiting for a user.
    // The cast is to a reference and throws if the window hands over another kind of dialog.
    window->RunDialog = [&viewed](QDialog& dialog) {
        auto& view = dynamic_cast<TRecordView&>(dialog);
        EXPECT_EQ(view.ValueBox(0)->text().trimmed(), QStringLiteral("PROP"));
        ++viewed;
        return int(QDialog::Rejected);
    };
    window->Editor->Grid->OnIndicatorClick();
    // The checks inside the replacement count only if it was called, which this confirms.
    EXPECT_EQ(viewed, 1);
    CaptureForReview(*window, QStringLiteral("location-setup"));
    EXPECT_TRUE(window->close());
    // The prefix is stored right-aligned in 20 characters: sixteen blanks and then 0210.
    EXPECT_EQ(stored("location", QStringLiteral("location"), QStringLiteral("PROP"), "prefix"),
        QStringLiteral("0210").rightJustified(20));

    // With prefixes in use, a location without one is refused on closing.
    window = new TLocMaint(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("BARE"));
    // Yes gives up the new row, so the window closes and the location is not stored.
    script.answer(DialogButton::Yes, QStringLiteral("Prefix can not be blank"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("location", QStringLiteral("location"), QStringLiteral("BARE"), "location"),
        QStringLiteral("(none)"));
}

// The class button of the quick-add item dialog opens the item classes
// window modally under the right po9; the dialog's list then holds a class
// added there.
TEST_F(InventoryWindowsTest, TheQuickAddClassButtonOpensTheClassesWindow)
{
    // The quick-add dialog reaches the classes window by this name. The registration outlives the
    // test's objects, so it is replaced by an empty one at the end.
    RegisterTaskWindow(
        QStringLiteral("TCategories"), [](QWidget* owner) { return new TCategories(QZDM->KQDATA, owner); });
    // The right is taken up when the classes are offered, so each value gets a dialog of its own.
    // True comes last because the dialog after the loop needs the right to be granted.
    for (const bool allowed : { false, true }) {
        SCOPED_TRACE(allowed);
        RecordCommandRight(QStringLiteral("po9"), allowed);
        TAddIVItem dialog(QStringLiteral("NEW-1"));
        OfferItemClasses(dialog);
        EXPECT_EQ(dialog.ItemClassBtn->isEnabled(), allowed);
    }
    TAddIVItem dialog(QStringLiteral("NEW-1"));
    OfferItemClasses(dialog);
    bool seen = false;
    // The click below does not return while the modal window is open. This timer is set beforehand
    // and fires inside that window's event loop, where it finds the window, adds the class and
    // closes it. Without the close the click would wait forever.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* classes = qobject_cast<TCategories*>(top); classes != nullptr && classes->isVisible()) {
                seen = classes->isModal();
                classes->Editor->AddClick();
                classes->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("BOLTS"));
                classes->close();
            }
    });
    dialog.ItemClassBtn->click();
    // If the timer had found no visible classes window, nothing inside it would have been checked.
    EXPECT_TRUE(seen);
    EXPECT_GE(dialog.ItemClass->findText(QStringLiteral("BOLTS")), 0);
    RegisterTaskWindow(QStringLiteral("TCategories"), {});
    // The recorded rights are shared too, so they are dropped for the tests that follow.
    ForgetCommandRights();
}

// The settings editor's location button opens Location Setup modally; the
// location added there is in the editor's list once it closes.
TEST_F(InventoryWindowsTest, ALocationAddedFromTheSettingsEditorJoinsItsList)
{
    RegisterTaskWindow(
        QStringLiteral("TLocMaint"), [](QWidget* owner) { return new TLocMaint(QZDM->KQDATA, owner); });
    // The settings are claimed before the editor is built, and the test goes no further without
    // the claim.
    ASSERT_TRUE(ControlSettingsEditor::ClaimLock(*GFDM));
    report::RecordingPrinterService printers { { QStringLiteral("Office") } };
    TControlForm form(*QZDM, *GFDM);
    // Stands in for the check of the user's rights, so the location button can be used.
    form.CanMaintainLocations = [] { return true; };
    bool seen = false;
    // Set before the click for the same reason as with the class button: the click waits until the
    // location window has closed.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* locations = qobject_cast<TLocMaint*>(top);
                locations != nullptr && locations->isVisible()) {
                seen = locations->isModal();
                locations->Editor->AddClick();
                locations->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("PROP"));
                // The sample's locations use prefixes, so a new one without a prefix would not be
                // stored.
                locations->Table.FieldByName(QStringLiteral("prefix")).SetAsString(QStringLiteral("0210"));
                locations->close();
            }
    });
    form.findChild<QPushButton*>(QStringLiteral("LocationBtn"))->click();
    EXPECT_TRUE(seen);
    EXPECT_GE(
        form.findChild<QComboBox*>(QStringLiteral("LocationPicker"))->findText(QStringLiteral("PROP")), 0);
    RegisterTaskWindow(QStringLiteral("TLocMaint"), {});
}

TEST_F(InventoryWindowsTest, PreparingALocationAsksAgainBeforeThrowingAwayItsCounts)
{
    auto* window = new TStockPrepare(*QZDM);
    window->show();
    auto* start = window->findChild<QPushButton*>(QStringLiteral("Start"));
    // With no location chosen, Start only shows a message and the window stays usable for the
    // second try.
    window->Location->setCurrentText(QString());
    QTest::mouseClick(start, Qt::LeftButton);
    window->Location->setCurrentText(QStringLiteral("MAIN"));
    QTest::mouseClick(start, Qt::LeftButton);
    // Asked of the stored data rather than the window, since count entry and posting depend on
    // this state.
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
    EXPECT_EQ(script.messages(),
        (QStringList {
            QStringLiteral("First choose a location."), QStringLiteral("Process completed successfully.") }));

    auto* again = new TStockPrepare(*QZDM);
    again->show();
    again->Location->setCurrentText(QStringLiteral("MAIN"));
    // No leaves the existing counts alone and keeps the window open, so it is deleted by hand
    // below.
    script.answer(DialogButton::No, QStringLiteral("already been prepared"));
    QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("Start")), Qt::LeftButton);
    EXPECT_TRUE(again->isVisible());
    delete again;
}

TEST_F(InventoryWindowsTest, PostingACountedLocationBooksTheLossAndEndsTheCount)
{
    inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("CEMENT-94"), QStringLiteral("MAIN") }));
        rows.Edit();
        // The count is stored as text. An empty one means not counted, whereas "0" means counted
        // and none found, so the anchors are written off in full while the studs are only
        // revalued.
        rows.FieldByName(QStringLiteral("stocktakecount")).SetAsString(QStringLiteral("80"));
        rows.Post();
        // ANCHOR-1/2 (FIFO) counted 0; STUD-2X4 uncounted with a new rate.
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }));
        rows.Edit();
        rows.FieldByName(QStringLiteral("stocktakecount")).SetAsString(QStringLiteral("0"));
        rows.Post();
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("STUD-2X4"), QStringLiteral("MAIN") }));
        rows.Edit();
        // The studs get a new rate and no count: their quantity stays and only their value
        // changes.
        rows.FieldByName(QStringLiteral("adjustedunitrate")).SetAsFloat(3.2);
        rows.Post();
    }
    // Set up before the window is created, because the window shows the printer's name and prints
    // from this folder.
    const ShippedReports reports;
    const QString& reportFolder = reports.folder;
    auto* window = new TPostSt(*QZDM);
    window->show();
    EXPECT_EQ(window->PName->text(), QStringLiteral("Office"));
    window->Location->setCurrentText(QStringLiteral("MAIN"));
    // The journal to a PDF file before posting, then the preview, whose
    // design stays the window's.
    const QString pdf = reportFolder + QStringLiteral("journal.pdf");
    window->PrintToFile->setChecked(true);
    window->FileFormat->setCurrentText(QStringLiteral("PDF"));
    // The file name is supplied before the click that asks for it.
    script.saveFile(pdf);
    QTest::mouseClick(window->Print, Qt::LeftButton);
    const QString printed = testsupport::pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("CEMENT-94"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("-4.00"))) << printed.toStdString();
    // What the posting books below: the studs' new rate (+24.00) counts.
    EXPECT_TRUE(printed.contains(QStringLiteral("24.00"))) << printed.toStdString();
    // The journal's total: -57 for the cement, -111 for the anchors and +24 for the studs give
    // -144.
    EXPECT_TRUE(printed.contains(QStringLiteral("-144.00"))) << printed.toStdString();
    QTest::mouseClick(window->Preview, Qt::LeftButton);
    // Previewing must not replace the design name, since a later print from this window starts
    // from it.
    EXPECT_EQ(window->ReportDesignName, QStringLiteral("IV Post Physical.crs"));
    EXPECT_NE(CRPEDM->PreviewWindow(), nullptr);
    // Closing while the preview is open is refused.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(script.messages().last(), QStringLiteral("Printing is still in progress. Please wait."));
    // While the preview stays open the window counts as printing, so it has to be closed before
    // the posting.
    CRPEDM->PreviewWindow()->close();
    // The question offers to cancel the posting, so No is the answer that lets it go on.
    script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
    QTest::mouseClick(window->Post, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Inventory has been updated."));
    EXPECT_FALSE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
    // Posting clears the count, which makes the item uncounted again for the next preparation.
    EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("CEMENT-94"), "stocktakecount"),
        QString());
    // One type-3 row per counted or revalued item, against 0110 + 59000.00.
    TtbTable adjustments(&QZDM->KQDATA);
    adjustments.SetTableName(QStringLiteral("ictrans"));
    adjustments.Open();
    QStringList booked;
    // Other transactions of the sample company are in this file too, so only the type the count
    // posting writes is collected.
    for (; !adjustments.Eof(); adjustments.Next())
        if (adjustments.FieldByName(QStringLiteral("transactiontype")).AsInteger() == 3) {
            booked << adjustments.FieldByName(QStringLiteral("itemcode")).AsString().trimmed()
                    + QLatin1Char(' ')
                    + QString::number(adjustments.FieldByName(QStringLiteral("quantity")).AsFloat())
                    + QLatin1Char(' ')
                    + QString::number(adjustments.FieldByName(QStringLiteral("cost")).AsFloat());
            EXPECT_TRUE(adjustments.FieldByName(QStringLiteral("creditac"))
                            .AsString()
                            .contains(QStringLiteral("0110")));
            EXPECT_TRUE(adjustments.FieldByName(QStringLiteral("creditac"))
                            .AsString()
                            .endsWith(QStringLiteral("5900000")));
        }
    // Sorted, so the check does not depend on the order in which the items were posted.
    booked.sort();
    // Each entry is item, quantity and cost. The anchors lose their whole opening layer, 60 x 1.85
    // = 111, and the cement loses 4 at 14.25.
    EXPECT_EQ(booked,
        (QStringList { QStringLiteral("ANCHOR-1/2 -60 -111"), QStringLiteral("CEMENT-94 -4 -57"),
            QStringLiteral("STUD-2X4 0 24") }));
    // Every FIFO layer of ANCHOR-1/2 at MAIN is emptied.
    TtbTable layers(&QZDM->KQDATA);
    layers.SetTableName(QStringLiteral("icvtrans"));
    layers.Open();
    for (; !layers.Eof(); layers.Next())
        if (layers.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == QLatin1String("ANCHOR-1/2")
            && layers.FieldByName(QStringLiteral("location")).AsString().trimmed() == QLatin1String("MAIN")
            && layers.FieldByName(QStringLiteral("trantype")).AsInteger() == 1) {
            EXPECT_EQ(layers.FieldByName(QStringLiteral("currqty")).AsFloat(), 0);
        }
}

// Count entry on MAIN as the guide walks it: a handheld import, a new rate
// refused on a FIFO item and kept on another, the cells that stand out, the
// orders and views of the grid, the warning on a location not prepared, and
// the variance report to PDF.
TEST_F(InventoryWindowsTest, CountsAreTypedImportedAndReportedOnAPreparedLocation)
{
    const ShippedReports reports;
    const QString& reportFolder = reports.folder;

    // The handheld counts are imported only for a prepared location, so this has to come first.
    inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("CEMENT-94"), QStringLiteral("MAIN"), 80);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("GREASE-EP2"), QStringLiteral("MAIN"), 3);
    auto* window = new TStockCount(*QZDM);
    window->show();
    EXPECT_EQ(window->LocLst->currentText(), QStringLiteral("MAIN")) << "the default location";
    QStringList titles;
    for (const GridColumn& column : window->STGrid->Columns())
        titles << column.title;
    EXPECT_EQ(titles,
        (QStringList { "Item Code", "Bin Location", "Class", "Description", "Qty at Prep Time",
            "Unit Rate at Prep", "UOM", "Actual Count", "New Unit Rate" }));
    // The items at MAIN only. Showing every location further down brings the number to 7.
    EXPECT_EQ(window->Rows.RecordCount(), 5);

    window->ImportAction->trigger();
    // The progress bar shows during the import and has to be gone when it ends.
    EXPECT_FALSE(window->Gauge->isVisible());
    ASSERT_TRUE(window->Rows.Locate(QStringLiteral("itemcode"), QStringLiteral("CEMENT-94")));
    EXPECT_EQ(window->Rows.FieldByName(QStringLiteral("stocktakecount")).AsString(), QStringLiteral("80"));
    EXPECT_EQ(window->Rows.FieldByName(QStringLiteral("Description")).AsString(),
        QStringLiteral("Portland Cement Type I/II, 94 lb bag"));

    // A typed cell: the value goes through the cell's editor as the user types it.
    const auto typeCell = [window](const QString& item, const char* field, const QString& text) {
        // An ASSERT inside this lambda leaves only the lambda; the test itself carries on with the
        // next statement.
        ASSERT_TRUE(window->Rows.Locate(QStringLiteral("itemcode"), item));
        window->STGrid->SetSelectedField(QLatin1String(field));
        QWidget* editor = window->STGrid->DropDownCurrentCell();
        ASSERT_NE(editor, nullptr);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        // The old content is selected so that the typed text replaces it instead of being added to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Posts the edited row, so a check that follows can read the new value from the table.
        window->Rows.CheckBrowseMode();
    };
    typeCell(QStringLiteral("ANCHOR-1/2"), "stocktakecount", QStringLiteral("0"));
    // The cell takes 11 digits and 4 decimals but the count is stored in 10
    // characters: a longer one is refused whole and the row keeps its count.
    for (const auto& [typed, kept] : { std::pair { "12345678901.5", "0" }, std::pair { "-1234567.5", "-1234567.5" },
             std::pair { "-12345678.5", "-1234567.5" } }) {
        // The limit is ten characters, counting sign and point: -1234567.5 just fits, while
        // -12345678.5 has eleven. The entries build on each other, as the third has to leave
        // behind the count stored by the second.
        SCOPED_TRACE(typed);
        const QString text = QLatin1String(typed);
        try {
            typeCell(QStringLiteral("ANCHOR-1/2"), "stocktakecount", text);
            // Reached only when the entry was accepted. For the two that are too long this
            // comparison fails, so a count taken silently does not pass.
            EXPECT_EQ(QLatin1String(kept), text);
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), inventory::CountTooLongText(text));
            // A refused entry leaves the row being edited, and the next case needs it back in
            // browse state.
            window->Rows.CheckBrowseMode();
        }
        EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"), "stocktakecount"),
            QLatin1String(kept));
    }
    // Puts the count back to 0, which the checks further down expect.
    typeCell(QStringLiteral("ANCHOR-1/2"), "stocktakecount", QStringLiteral("0"));
    // So is a handheld count: the window names its row, which stays in the handheld file.
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("REBAR-4"), QStringLiteral("MAIN"), 12345678901.5);
    // The second import handles the row just added. Its message names the item, because no cell is
    // open that could show which count was refused.
    window->ImportAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Handheld count of item REBAR-4 not taken: ")
            + inventory::CountTooLongText(QStringLiteral("12345678901.5")));
    EXPECT_EQ(stored("pitemloc", QStringLiteral("Itemcode"), QStringLiteral("REBAR-4"), "Location").trimmed(),
        QStringLiteral("MAIN"));
    // The refusal travels on to the application's handler once the cell closes.
    EXPECT_THROW(typeCell(QStringLiteral("ANCHOR-1/2"), "adjustedunitrate", QStringLiteral("2")), EAbort);
    // Ends the edit that the refused rate left open before another row is located.
    window->Rows.CheckBrowseMode();
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("You can not adjust the unit rate")));
    // The studs are not costed by layers, so their rate may be changed.
    typeCell(QStringLiteral("STUD-2X4"), "adjustedunitrate", QStringLiteral("3.20"));
    // Compared as a number, so an empty rate and a stored 0 both count as unchanged.
    EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"), "adjustedunitrate")
                  .toDouble(),
        0);
    EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"), "stocktakecount"),
        QStringLiteral("0"));
    EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("STUD-2X4"), "adjustedunitrate")
                  .toDouble(),
        3.2);
    // "(none)" sorts before "MAIN", so this holds while the item still has its row in the handheld
    // file and fails if the row is gone.
    EXPECT_GE(stored("pitemloc", QStringLiteral("Itemcode"), QStringLiteral("GREASE-EP2"), "Location"),
        QStringLiteral("MAIN"));

    // Aqua where something was entered, button face where nothing may be.
    const auto colour = [window](const QString& item, const char* field) {
        // Asks the grid's model for the background instead of reading painted pixels. A cell
        // without a colour of its own gives an invalid colour, which equals QColor().
        DataSetModel& model = window->STGrid->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.Row(row)->Value(QStringLiteral("itemcode")).toString().trimmed() == item)
                return model.data(model.index(row, model.ColumnOf(QLatin1String(field))), Qt::BackgroundRole)
                    .value<QColor>();
        return QColor();
    };
    const QColor face = window->palette().color(QPalette::Button);
    EXPECT_EQ(colour(QStringLiteral("CEMENT-94"), "stocktakecount"), QColor(Qt::cyan));
    EXPECT_EQ(colour(QStringLiteral("STUD-2X4"), "adjustedunitrate"), QColor(Qt::cyan));
    // Only the rate was entered for the studs, so their count cell has no colour of its own.
    EXPECT_EQ(colour(QStringLiteral("STUD-2X4"), "stocktakecount"), QColor());
    // The anchors' rate can't be changed, so the cell looks like the read-only columns.
    EXPECT_EQ(colour(QStringLiteral("ANCHOR-1/2"), "adjustedunitrate"), face);
    EXPECT_EQ(colour(QStringLiteral("REBAR-4"), "Description"), face);
    window->STGrid->SetSelectedField(QStringLiteral("itemcode"));
    CaptureForReview(*window, QStringLiteral("physical-count-entry"));

    // Bin order, the search, the filter and every location with its column in front.
    window->STGrid->OnTitleButtonClick(QStringLiteral("binlocation"));
    window->Rows.First();
    EXPECT_EQ(
        window->Rows.FieldByName(QStringLiteral("binlocation")).AsString().trimmed(), QStringLiteral("A-01"));
    // The search still goes by item code although the rows are now in bin order. It ignores case
    // and moves to the match as soon as the text changes.
    window->Search->setText(QStringLiteral("stu"));
    EXPECT_EQ(window->Rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed(),
        QStringLiteral("STUD-2X4"));
    // The filter applies to the chosen column, so the column is selected before F5 asks for the
    // text.
    window->STGrid->SetSelectedField(QStringLiteral("binlocation"));
    script.input(QStringLiteral("l-"));
    QTest::keyClick(&window->STGrid->View(), Qt::Key_F5);
    EXPECT_EQ(window->Rows.RecordCount(), 2);
    // An empty entry takes the filter off. If it stayed on, the row count below would cover only
    // the matching bins.
    script.input(QString());
    window->FilterClick();
    window->ViewAll->setChecked(true);
    EXPECT_EQ(window->STGrid->Columns().front().title, QStringLiteral("Location"));
    EXPECT_EQ(window->Rows.RecordCount(), 7);
    {
        QList<int> topics;
        // The viewer is in place only for this block and collects the topic numbers that F1 asks
        // for. The topic depends on the selected column, so the column is chosen first.
        const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
        window->STGrid->SetSelectedField(QStringLiteral("stocktakecount"));
        window->STGrid->View().setFocus();
        QTest::keyClick(&window->STGrid->View(), Qt::Key_F1);
        EXPECT_EQ(topics, QList<int> { 2434 });
    }
    // A row of SHOP, not prepared: the warning, and the edit goes on.
    ASSERT_TRUE(window->Rows.Locate(QStringLiteral("itemcode;location"),
        QVariantList { QStringLiteral("GREASE-EP2"), QStringLiteral("SHOP") }));
    // Starting the edit is enough to bring the warning; no value has to be typed.
    window->Rows.Edit();
    EXPECT_EQ(script.messages().last(), inventory::NotPreparedText());
    // Dropped again, so the location that was not prepared keeps its stored row.
    window->Rows.Cancel();
    // The cursor is still on the SHOP row, so the import gives the same warning.
    window->ImportAction->trigger();
    EXPECT_EQ(script.messages().last(), inventory::NotPreparedText());

    // The variance report of MAIN to a PDF file.
    const QString pdf = reportFolder + QStringLiteral("variance.pdf");
    bool ran = false;
    // Takes the place of running the print dialog: it makes the choices a user would make and
    // prints from inside. The function is kept by the window and is used again for any later print
    // dialog.
    window->RunDialog = [&](QDialog& shown) {
        auto& dialog = static_cast<TPrintDlg&>(shown);
        // The window passes the full path, built from the report folder and its own design name.
        EXPECT_EQ(
            dialog.MenuReportFile, reportFolder + QStringLiteral("IV Item Physical Count Variation.crs"));
        dialog.PrintToFile->setChecked(true);
        dialog.FileFmt->setCurrentIndex(8); // PDF
        script.saveFile(pdf);
        dialog.Run(2);
        ran = true;
        return int(QDialog::Accepted);
    };
    window->PrintAction->trigger();
    // Without this, checks inside a replacement that was never called would go unnoticed.
    ASSERT_TRUE(ran);
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QString printed = testsupport::pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("CEMENT-94"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("-4.00"))) << printed.toStdString();

    // A design that is not in the folder is reported with the folder's name, and the print dialog
    // is not needed for it.
    window->ReportDesignName = QStringLiteral("missing.crs");
    window->PrintAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Report does not exist in the reports location. Please check the Report exists in ")
            + reportFolder + QStringLiteral("."));
    delete window;
}

// Two workstations show Post Physical on MAIN: once one has posted the
// count, Post at the other refuses it before asking about the variation
// report, and writes nothing.
TEST_F(InventoryWindowsTest, PostPhysicalAtTheSecondWorkstationRefusesAPostedCountFirst)
{
    inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
    auto* here = new TPostSt(*QZDM);
    auto* there = new TPostSt(*QZDM);
    // Both windows are shown before either posts, so the first still holds its earlier view of the
    // location when its turn comes.
    for (TPostSt* window : { here, there }) {
        window->show();
        window->Location->setCurrentText(QStringLiteral("MAIN"));
    }
    script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
    QTest::mouseClick(there->Post, Qt::LeftButton);
    ASSERT_EQ(script.messages().last(), QStringLiteral("Inventory has been updated."));
    // The number of dialogs so far. The refusal may add exactly one to it.
    const int asked = int(script.shown().size());
    using receipttests::dumpFile;
    // The three files a posting writes to, taken as text. Comparing them whole also catches a
    // change in a field no other check looks at.
    const QString before = dumpFile("ictrans") + dumpFile("itemlocs") + dumpFile("location");
    // No answer has been prepared for the report question, because the refusal has to come before
    // it.
    QTest::mouseClick(here->Post, Qt::LeftButton);
    ASSERT_EQ(int(script.shown().size()), asked + 1) << "one message, no question";
    EXPECT_EQ(script.shown().back().text,
        QStringLiteral("The count of location MAIN was already posted at another workstation."));
    EXPECT_EQ(dumpFile("ictrans") + dumpFile("itemlocs") + dumpFile("location"), before);
    EXPECT_TRUE(here->isVisible()) << "another location may still be posted";
    delete here;
}

// The posting window's refusals write nothing: no location, inventory costs
// being sent, and no adjustment account (Post disabled when shown).
TEST_F(InventoryWindowsTest, PostPhysicalRefusesWithoutLocationWhileSendingOrWithoutAnAccount)
{
    inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
    {
        auto* window = new TPostSt(*QZDM);
        window->show();
        EXPECT_TRUE(window->Post->isEnabled());
        // Here the report question comes before the checks for location and accounting, so each
        // click on Post needs an answer, even when the posting is refused afterwards.
        script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
        QTest::mouseClick(window->Post, Qt::LeftButton);
        EXPECT_EQ(script.messages().last(), QStringLiteral("First choose a location."));
        // Holding this flag makes it look as if inventory costs were being sent at that moment.
        ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendInventoryCosts));
        window->Location->setCurrentText(QStringLiteral("MAIN"));
        script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
        QTest::mouseClick(window->Post, Qt::LeftButton);
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        // Released before the next try, so that it is the answer, and not the flag, that stops the
        // posting.
        ReleasePostingFlag(*GFDM, PostingFlag::SendInventoryCosts);
        // Yes to "Do you want to cancel posting." ends it there.
        script.answer(DialogButton::Yes, QStringLiteral("print your physical variation report"));
        QTest::mouseClick(window->Post, Qt::LeftButton);
        // None of the three attempts may have ended the count.
        EXPECT_TRUE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
        delete window;
    }
    {
        // The account is blanked before the next window is created, because that window checks it
        // when it is shown and disables Post at once.
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        control.Open();
        control.Edit();
        control.FieldByName(QStringLiteral("adjustmentwriteoff")).SetAsString(QString());
        control.Post();
    }
    auto* window = new TPostSt(*QZDM);
    window->show();
    EXPECT_FALSE(window->Post->isEnabled());
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("The Adjustment/Writeoff account has not been set in data folder settings. "
                       "Posting cannot proceed."));
    delete window;
    // The count is still there to be posted once an account has been set.
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
}

}
