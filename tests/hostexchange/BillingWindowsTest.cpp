// The billing windows on the sample company, offscreen: Send Items to
// Billing gives every item its code and sends them at the chosen price;
// Update from Billing refuses to work while an item has no code, then takes
// CUST-01's STUD-2X4 line at MAIN as a job issue through its grid (selection,
// location lookup, menu, F4, colours, kept layout) and clears the lines of no
// stock item; a failed posting leaves the window as it was.

#include <memory>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KDDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQBLDM.h"
#include "hostexchange/forms/USNInterface.h"
#include "hostexchange/forms/USendItems.h"
#include "inventory/ItemMasterRules.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/BillingFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Works the two billing windows through real clicks and key presses, then checks the scripted
// messages, the grid cells and the marks on the host's lines. The send dialog is run modally and
// owned by the test, so its steps are queued before exec() blocks. The update window deletes
// itself when it closes, so the tests hold it through a QPointer and call settle() before they
// look at it again. That window stays open only when every item has its code, so the tests that
// work in it generate the codes and offer the lines first.
const QString studCode = QStringLiteral("STUD-2X4");

class BillingWindowsTest : public ::testing::Test {
protected:
    // Runs after each test body, so an entry in the script's failure list fails the test even when
    // its own checks all passed.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // processEvents() does not carry out deleteLater() requests, so the second call delivers them
    // by hand. Without it a closed window would still exist and the isNull() checks on the
    // QPointer would fail.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks the item up through the itemcode index and trims the field. An item that is not found
    // gives the same empty string as a blank field.
    static QString itemText(const char* item, const char* field)
    {
        TtbTable items(&QZDM->KQDATA);
        OpenTableOn(items, "itmmastr", "itemcode");
        return items.FindKey({ QLatin1String(item) }) ? items.FieldByLatin1(field).AsString().trimmed() : QString();
    }
    static QString marks() { return billingfixture::lineMarks(); }
    // Waits until the window is active, because the tests go on to set focus and send keys. The
    // result can be null if the window closed itself while settling, so callers check it before
    // use.
    static QPointer<TSNInterface> openUpdate()
    {
        QPointer<TSNInterface> window = new TSNInterface(*QZDM, *KQBLDM, KQ->Session());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
        return window;
    }
    // Compares the trimmed IISITEM text exactly, case included, and returns the first matching
    // row, or -1 when no line has the item.
    static int rowOf(TSNInterface& window, const QString& standardItem)
    {
        const DataSetModel& model = window.snigrid->Model();
        const int column = model.ColumnOf(QStringLiteral("IISITEM"));
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, column).data().toString().trimmed() == standardItem)
                return row;
        return -1;
    }
    static QString cell(TSNInterface& window, int row, const char* field)
    {
        const DataSetModel& model = window.snigrid->Model();
        return model.index(row, model.ColumnOf(QLatin1String(field))).data().toString().trimmed();
    }
    // The click goes to the viewport, since visualRect() is given in the viewport's coordinates.
    // The first column's cell stands for the whole row.
    static void clickRow(TSNInterface& window, int row)
    {
        QTableView& view = window.snigrid->View();
        const QRect rect = view.visualRect(window.snigrid->Model().index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The order of these three matters: dialogs is built on script, so script must be declared
    // before it and is then destroyed after it.
    OrderEntryCompany company;
    ScriptedDialogService script;
    const DialogServiceInstallation dialogs { script };
};

TEST_F(BillingWindowsTest, SendItemsMakesTheCodesThenSendsAtTheChosenPrice)
{
    // Run as the menu runs a modal window: the opener owns and deletes it.
    auto dialog = std::make_unique<Tsenditems>(QZDM->KQDATA, *KQBLDM, KQ->Session());
    // The timer fires once exec() has started its event loop. With the dialog as its context, the
    // step is dropped if the dialog goes away first.
    QTimer::singleShot(0, dialog.get(), [this, &dialog] {
        // The codes are made once the dialog shows.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !script.messages().isEmpty(); }));
        EXPECT_EQ(script.messages(),
            QStringList { "Some items do not have Sernavo interface codes.  These will now be created." });
        EXPECT_EQ(itemText("STUD-2X4", "reference"), studCode) << "a short code keeps its own code";
        EXPECT_EQ(dialog->POptionsLst->checkedId(), 0) << "Unit Cost is the default";
        // Moves the choice from id 0, the default, to id 1, whose price is compared with the
        // item's m1 field further down.
        QTest::mouseClick(dialog->POptionsLst->button(1), Qt::LeftButton);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    dialog.reset();
    // Two messages: the one about the missing codes and the one that ends the send. This stops the
    // test before last() could read an empty list.
    ASSERT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Send Items to Billing Complete. \n1 items were updated.\n5 items were added."));
    TtbTable& standard = KQBLDM->BILLINGSTANDARDITEMS;
    openIfClosed(standard);
    // The table belongs to the shared data module and may have been open before the send, so it is
    // reread before the new row is looked for.
    standard.Refresh();
    ASSERT_TRUE(standard.Locate(QStringLiteral("ITEM"), studCode, loCaseInsensitive));
    EXPECT_DOUBLE_EQ(standard.FieldByLatin1("IUPRICE").AsFloat(), itemText("STUD-2X4", "m1").toDouble())
        << "User Field 3 prices the standard item";

    // Every item has its code now: no message; F3 closes without a send.
    dialog = std::make_unique<Tsenditems>(QZDM->KQDATA, *KQBLDM, KQ->Session());
    QTimer::singleShot(0, dialog.get(), [&dialog] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The dialog is now rejected instead of accepted, and the message count stays at 2, so
        // neither the code making nor the send ran again.
        QTest::keyClick(dialog->BitBtn1, Qt::Key_F3);
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    dialog.reset();
    EXPECT_EQ(script.messages().size(), 2);
}

TEST_F(BillingWindowsTest, UpdateFromBillingClosesWhileAnItemHasNoCode)
{
    // Opened by hand and not through openUpdate(), which expects the window to become active. This
    // one closes itself, and after settle() the pointer must be null.
    QPointer<TSNInterface> window = new TSNInterface(*QZDM, *KQBLDM, KQ->Session());
    window->show();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(script.messages(),
        QStringList { "Some of your items do not have Sernavo inferface codes.\nPlease run the Send Items to "
                      "Billing from the setup menu to rectify the situation." });
}

TEST_F(BillingWindowsTest, UpdateFromBillingTakesTheStockLineAndClearsTheOthers)
{
    // Must come before the window opens: with a code missing it would show its message and close,
    // as the test above checks.
    inventory::GenerateAllBillingCodes(QZDM->KQDATA);
    billingfixture::offerJobIssues();
    QPointer<TSNInterface> window = openUpdate();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Update from Billing"));
    EXPECT_EQ(window->PageControl->currentIndex(), 0);
    EXPECT_EQ(window->AcctDate->date(), QDate::currentDate());
    EXPECT_FALSE(window->PreviewBtn->isEnabled());
    EXPECT_FALSE(window->PlsWait->isVisible());
    TDBGrid& grid = *window->snigrid;
    // An assertion and not an expectation, because the row choice and the colour loop below count
    // on exactly three lines.
    ASSERT_EQ(grid.Model().rowCount(), 3);
    EXPECT_EQ(grid.Model().ColumnOf(QStringLiteral("IIEXTRA")) >= 0, ExtrasInUse);
    EXPECT_EQ(grid.Model().ColumnOf(QStringLiteral("IICAT")) >= 0, StdCategoriesExist);

    // The status in red; a blank code cell in the grid's background.
    const int stud = rowOf(*window, studCode);
    ASSERT_GE(stud, 0);
    // Picks a row that is certainly not the stud line: row 1 if stud is 0, otherwise row 0.
    const int other = stud == 0 ? 1 : 0;
    EXPECT_EQ(cell(*window, stud, "ICStatus"), QString());
    EXPECT_EQ(cell(*window, other, "ICStatus"), QStringLiteral("Not a stock item. Will not be updated"));
    const QModelIndex status = grid.Model().index(other, grid.Model().ColumnOf(QStringLiteral("ICStatus")));
    EXPECT_EQ(status.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    int blankCodes = 0;
    for (const char* field : { "IIJOB", "IICCODE" })
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = grid.Model().index(row, grid.Model().ColumnOf(QLatin1String(field)));
            // Blankness is judged by the raw value and the colour by what the view would paint.
            // The comparison works both ways: a blank cell must have the background colour and a
            // filled one must not.
            const bool blank = index.data(DataSetModel::RawValueRole).toString().trimmed().isEmpty();
            blankCodes += blank ? 1 : 0;
            EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>() == grid.View().palette().color(QPalette::Base), blank)
                << field << " row " << row;
        }
    // Keeps the loop from passing without having met a single blank cell.
    EXPECT_GT(blankCodes, 0) << "the lines of no item take the company's cost code, which the sample leaves blank";

    // The grid's menu selects and unselects every line.
    ASSERT_EQ(window->Popup->actions().size(), 2);
    EXPECT_EQ(window->Popup->actions()[0]->text(), QStringLiteral("Select all"));
    EXPECT_EQ(window->Popup->actions()[1]->text(), QStringLiteral("Deselect all"));
    window->Popup->actions()[0]->trigger();
    EXPECT_EQ(grid.SelectedRows().size(), 3u);
    window->Popup->actions()[1]->trigger();
    EXPECT_TRUE(grid.SelectedRows().empty());

    // F4 opens the location list and the calendar.
    window->LocationLst->setFocus();
    QTest::keyClick(window->LocationLst, Qt::Key_F4);
    EXPECT_TRUE(window->LocationLst->IsDroppedDown());
    // Closes the list again, so that it is not left open over the page that comes next.
    window->LocationLst->CloseUp(false);
    window->PageControl->setCurrentIndex(1);
    window->AcctDate->setFocus();
    QTest::keyClick(window->AcctDate, Qt::Key_F4);
    EXPECT_TRUE(window->AcctDate->calendarWidget()->isVisible());
    // The calendar sits in a popup window of its own, so that window is hidden and not just the
    // calendar in it.
    window->AcctDate->calendarWidget()->window()->hide();

    // Step 1: the STUD-2X4 line gets MAIN, typed in lower case.
    window->PageControl->setCurrentIndex(0);
    // The change of location works on the selected lines, so the row is clicked first. Afterwards
    // the other line is still blank and the selection is empty.
    clickRow(*window, stud);
    ASSERT_EQ(grid.SelectedRows().size(), 1u);
    window->LocationLst->setFocus();
    QTest::keyClicks(window->LocationLst, QStringLiteral("main"));
    QTest::mouseClick(window->ChangeLocs, Qt::LeftButton);
    EXPECT_EQ(cell(*window, stud, "Location"), QStringLiteral("MAIN"));
    EXPECT_EQ(cell(*window, other, "Location"), QString());
    EXPECT_TRUE(grid.SelectedRows().empty());

    // Step 3 books it as a job issue and marks it in the host.
    window->PageControl->setCurrentIndex(2);
    QTest::mouseClick(window->PostSales, Qt::LeftButton);
    EXPECT_EQ(script.messages(),
        (QStringList { "Sales update completed successfully.", "You should now print your posting journal." }));
    // One digit for each offered line. Only the posted line is marked here; the step that clears
    // the other two turns this into 111.
    EXPECT_EQ(marks(), QStringLiteral("100"));
    EXPECT_EQ(grid.Model().rowCount(), 2);
    EXPECT_EQ(rowOf(*window, studCode), -1);
    EXPECT_TRUE(window->PreviewBtn->isEnabled());
    EXPECT_TRUE(window->PageControl->isEnabled());
    EXPECT_TRUE(window->BottomBar->isEnabled());
    EXPECT_FALSE(window->pb1->isVisible());
    EXPECT_FALSE(window->PlsWait->isVisible());
    // The label is hidden again but keeps its last text, which lets the test read the notice after
    // the posting has ended.
    EXPECT_EQ(window->PlsWait->text(), QStringLiteral("Updating Billing Records.......Please Wait"));
    TtbTable trans(&QZDM->KQDATA);
    OpenTableOn(trans, "ictrans", "counter");
    // The table is ordered by counter, so the last row is the newest transaction. Type 12 is the
    // one the cost record tests call a billing job issue.
    trans.Last();
    EXPECT_EQ(trans.FieldByLatin1("transactiontype").AsInteger(), 12);
    EXPECT_EQ(trans.FieldByLatin1("location").AsString().trimmed(), QStringLiteral("MAIN"));
    EXPECT_EQ(trans.FieldByLatin1("category").AsString().trimmed(), QStringLiteral("MAT"));

    // Step 4 clears the lines of no stock item.
    window->PageControl->setCurrentIndex(3);
    QTest::mouseClick(window->ClearBtn, Qt::LeftButton);
    EXPECT_EQ(marks(), QStringLiteral("111"));
    EXPECT_EQ(grid.Model().rowCount(), 0);

    // A column the user widens is kept for the next window.
    const int wider = grid.View().horizontalHeader()->sectionSize(0) + 40;
    grid.View().horizontalHeader()->resizeSection(0, wider);
    // Takes the width the grid itself recorded after the resize, which is the value the next
    // window has to come up with.
    const int kept = grid.Columns().front().width;
    QTest::keyClick(window->FinishBtn, Qt::Key_F3);
    settle();
    EXPECT_TRUE(window.isNull());
    QPointer<TSNInterface> again = openUpdate();
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again->snigrid->Columns().front().width, kept);
    // The key goes to the grid's view and not to a button, so Esc must also work while the focus
    // is in the lines.
    QTest::keyClick(&again->snigrid->View(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(again.isNull()) << "Esc finishes too";
}

TEST_F(BillingWindowsTest, AFailedPostingLeavesTheWindowAsItWas)
{
    inventory::GenerateAllBillingCodes(QZDM->KQDATA);
    billingfixture::offerJobIssues();
    QPointer<TSNInterface> window = openUpdate();
    ASSERT_FALSE(window.isNull());
    clickRow(*window, rowOf(*window, studCode));
    // Sets the location directly and calls the handler, since typing and clicking are covered by
    // the test above.
    window->LocationLst->SetValue(QStringLiteral("MAIN"));
    window->ChangeLocsClick();
    window->PageControl->setCurrentIndex(2);
    // Armed only after the location has been changed, so that the fault meets the posting and
    // nothing before it.
    FaultInjection::FailAtWrite(1);
    QTest::mouseClick(window->PostSales, Qt::LeftButton);
    // Lifted before the checks, so that the fault cannot reach anything the test does afterwards.
    FaultInjection::Clear();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().front(),
        QStringLiteral("An error occurred processing your sales tranactions. Your Database has been rolled back."));
    // No line is marked, all three are still in the grid and the stud line keeps its location, so
    // the user can post again without repeating the earlier steps.
    EXPECT_EQ(marks(), QStringLiteral("000"));
    EXPECT_EQ(window->snigrid->Model().rowCount(), 3);
    EXPECT_EQ(cell(*window, rowOf(*window, studCode), "Location"), QStringLiteral("MAIN"));
    EXPECT_TRUE(window->PageControl->isEnabled());
    EXPECT_TRUE(window->BottomBar->isEnabled());
    EXPECT_FALSE(window->pb1->isVisible());
    EXPECT_FALSE(window->PreviewBtn->isEnabled());
    window->close();
    settle();
}

}
