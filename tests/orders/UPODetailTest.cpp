// The order card and the scratch pad and subcontract pages through their
// windows: Process Pending Orders' "&Detail" opens the card and takes the new
// order value back; order entry's Scratch Pad column hands a two-row total
// to a lump-sum line and shows the subcontract pages for type "4".

#include "orders/forms/UPODetail.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/GridDefaults.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/forms/UCommitOrd.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "orders/OrderLineGridFields.h"
#include "orders/OrderRecords.h"
#include "orders/forms/UPOEntry.h"
#include "orders/forms/UPOEntryPONoAssign.h"
#include "orders/forms/UPOScratchPad.h"
#include "orders/forms/USubcontractPages.h"
#include "orders/ScratchPad.h"
#include "platform/db/Table.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/core/Errors.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/Help.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Each test gets its own sample company, order area and scripted dialog service, and works through
// real windows. Questions asked by the program are answered from the script, and windows that
// would run a modal dialog hand it to a RunDialog callback set by the test. The card's mode comes
// from the two global flags POCardEditable and POCardForReceipt, which must be set before a card
// is constructed.
class POCardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The area has to be on screen because Qt reports a child as visible only when its
        // ancestors are shown; the scratch pad tests check isVisible on a popup of a window opened
        // here.
        area.resize(1100, 700);
        area.show();
    }
    void TearDown() override
    {
        // Both flags are globals, so they are cleared here to stop one test's card mode from
        // reaching the next. The script's failures are also checked once for the whole fixture,
        // which spares each test from doing it.
        POCardEditable = POCardForReceipt = false;
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A pending order with one line of 68.00 (1 at 68).
    void appendPendingOrder(const QString& number)
    {
        // The header's amount of 68.00 has to agree with the line below (1 x 68), because the
        // tests derive their new totals from that rate: 3 gives 204, 2 gives 136 and 5 gives 340.
        company.appendOrder(
            { { "ponumber", number }, { "potype", "1" }, { "postatus", 1 }, { "operator", "DEMO" },
                { "supplier", FormatVendor(QStringLiteral("ACME")) }, { "poorigamount", 68.0 } });
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        lines.Append();
        // The line number is fixed so that a test can find the stored line and its note again by
        // the key 7001. A test that called this twice would have two lines with the same number,
        // so each calls it once.
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(7001);
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Safety signs"));
        // The line goes straight into the table, not through a window's dataset, so the account is
        // put into its formatted key here. The order entry tests below assign the plain text
        // instead.
        lines.FieldByName(QStringLiteral("glaccount"))
            .SetAsString(FormatGLAccount(QStringLiteral("01-10-55000.00")));
        lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(1);
        lines.FieldByName(QStringLiteral("unitrate")).SetAsFloat(68);
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(68);
        lines.Post();
    }

    // The order of these members matters. The installation refers to the script and so must follow
    // it, and as members are destroyed in reverse, the area goes first, while the company's data
    // and the dialog service still exist.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

// Covers the round trip from the list: the located row decides which order the card opens, the
// card stores the changed line and its new total, and the list stands on the same row with the new
// amount once the card has closed.
TEST_F(POCardWindowTest, DetailOfAPendingOrderChangesAQuantityAndTheListShowsTheNewValue)
{
    appendPendingOrder(QStringLiteral("P1"));
    // The callback answers the user filter in place of a person: it sets the user to an empty
    // value and accepts, so the constructor can go on without waiting for input.
    auto* window = new TCommitorders(nullptr, [](TCommitPendingIDFilter& selection) {
        selection.UserID->SetValue(QString());
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(window->Orders.Locate(QStringLiteral("ponumber"), QStringLiteral("P1")));
    bool shown = false;
    // The callback runs inside the click on Detail, in place of the dialog's own modal loop, so
    // everything done with the card has to happen here. It returns the result that Finish left in
    // the dialog. The cast is to a reference and throws if some other dialog arrives.
    window->RunDialog = [&shown](QDialog& dialog) {
        auto& card = dynamic_cast<TPOCard&>(dialog);
        shown = true;
        EXPECT_EQ(card.Data().Mode(), POCardMode::PendingOrders);
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Purchase Order Detail"));
        // Counting from the right, section -2 is the last but one part of the key between
        // backslashes, which is where the layout's name stands. The name differs by mode, so each
        // mode keeps its own columns.
        EXPECT_EQ(
            card.PODetailGrid->LayoutKey().section(QLatin1Char('\\'), -2, -2), QStringLiteral("pocardCO"));
        EXPECT_FALSE(card.SubcontractPages->Shown());
        TDataSet& lines = card.Data().PODetail;
        lines.Edit();
        lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(3);
        lines.Post();
        // The line was posted before this, so its value is already in the header when Finish
        // closes the card: 3 x 68 = 204, the amount expected in the list below.
        card.FinishAction->trigger();
        return dialog.result();
    };
    window->DetailButton->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(CardReturnedOrderNo, QStringLiteral("P1"));
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P1"));
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 204.0);
    window->close();
    // The window was created without a parent, so nothing else frees it and the test deletes it
    // after closing.
    delete window;
}

// F4 in the grid of the card opened from "&Detail" opens the current
// column's picker, list or memo, as order entry does; the description memo
// is plain text and its text goes back into the line; F4 on the header's
// job opens the job picker and on the header's lookups their lists.
TEST_F(POCardWindowTest, FunctionKeyFourOpensThePickerOfTheCardsCurrentColumn)
{
    appendPendingOrder(QStringLiteral("P2"));
    auto* window = new TCommitorders(nullptr, [](TCommitPendingIDFilter& selection) {
        selection.UserID->SetValue(QString());
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(window->Orders.Locate(QStringLiteral("ponumber"), QStringLiteral("P2")));
    bool shown = false;
    window->RunDialog = [&shown](QDialog& dialog) {
        auto& card = dynamic_cast<TPOCard&>(dialog);
        shown = true;
        // Focus and key presses reach a widget as they would for a user only in a shown and active
        // window, so the card is shown here although its modal loop never runs.
        card.show();
        card.activateWindow();
        // Each entry is field, width and title separated by tabs. The layout is set explicitly so
        // that every column used below exists whatever the company's default is, and job stands
        // first because the focus check further down expects the first column.
        card.PODetailGrid->SetSelected(
            { QStringLiteral("job\t10\tJob"), QStringLiteral("costcode\t12\tCost Code"),
                QStringLiteral("category\t4\tCategory"), QStringLiteral("equipment\t10\tEquipment"),
                QStringLiteral("itemcode\t12\tItem"), QStringLiteral("description\t30\tDescription"),
                QStringLiteral("glaccount\t25\tAccount"), QStringLiteral("taxgroup\t6\tTax Group"),
                QStringLiteral("unitofmeasure\t10\tUnit"), QStringLiteral("polineno\t6\tScratch Pad") });
        QStringList dialogs;
        // Every dialog the card opens is noted by title. The memo is accepted with a changed text
        // so that its way back into the line can be checked; the pickers are rejected, which
        // leaves the line's codes as they were.
        card.RunDialog = [&dialogs](QDialog& opened) {
            dialogs << opened.windowTitle();
            if (auto* memo = qobject_cast<TMemoDialog*>(&opened)) {
                EXPECT_FALSE(memo->RichText());
                memo->SetText(QStringLiteral("Safety signs, reflective"));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        // One key press on one column. A row expects either a dialog or a list in the cell, and a
        // row with both pointers null expects the key to do nothing, as F5 does on the job.
        struct Case {
            const char* field;
            int key;
            const char* dialog; // the dialog's title, or nullptr
            const char* listValue; // a value the column's list offers, or nullptr
        };
        const Case cases[] = {
            { "job", Qt::Key_F4, "Job Lookup", nullptr },
            { "category", Qt::Key_F4, "Category Lookup", nullptr },
            { "itemcode", Qt::Key_F4, "Item Lookup", nullptr },
            // F5 on the item column opens the item tree; elsewhere nothing.
            { "itemcode", Qt::Key_F5, "Item Lookup", nullptr },
            { "job", Qt::Key_F5, nullptr, nullptr },
            { "equipment", Qt::Key_F4, "Equipment Lookup", nullptr },
            { "taxgroup", Qt::Key_F4, nullptr, "ORT" },
            { "glaccount", Qt::Key_F4, nullptr, "" },
            { "description", Qt::Key_F4, "POLine Description (F2 to Close)", nullptr },
        };
        QTableView& view = card.PODetailGrid->View();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            dialogs.clear();
            // The column is made current before the view gets the focus and the key, since the key
            // acts on whatever column is current at that moment.
            card.PODetailGrid->SetSelectedField(QLatin1String(c.field));
            view.setFocus();
            QTest::keyClick(&view, Qt::Key(c.key));
            EXPECT_EQ(dialogs, c.dialog ? QStringList { QLatin1String(c.dialog) } : QStringList());
            // A column with a list shows it as a combo box placed in the current cell, so the
            // cell's index widget tells whether one opened. In the dialog rows it has to be null,
            // which also shows that no list from an earlier row is left there.
            auto* list = qobject_cast<QComboBox*>(view.indexWidget(view.currentIndex()));
            if (c.listValue) {
                // EXPECT is used with an explicit check because the callback returns an int, and a
                // fatal ASSERT can only leave a function that returns void. The continue keeps the
                // null list from being used.
                EXPECT_NE(list, nullptr);
                if (list == nullptr)
                    continue;
                bool offered = false;
                for (int i = 0; i < list->count(); ++i)
                    offered = offered || list->itemText(i).startsWith(QLatin1String(c.listValue));
                EXPECT_TRUE(offered);
                // The popup is closed first and Escape then goes to the combo box itself, so the
                // cell's editor is given up before the next row moves to another column.
                list->hidePopup();
                QTest::keyClick(list, Qt::Key_Escape);
            } else {
                EXPECT_EQ(list, nullptr);
            }
        }
        TDataSet& lines = card.Data().PODetail;
        EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(),
            QStringLiteral("Safety signs, reflective"));
        // The accepted memo text has so far only changed the line being edited; posting stores it
        // before the help and focus checks move around the grid.
        lines.Post();
        // F1 names the card's own topic of the current column.
        QList<int> topics;
        // The installation takes over help for the rest of this callback and notes the topic
        // number instead of showing a page. Comparing with a list of one topic also proves that F1
        // asks for help exactly once.
        HelpViewerInstallation viewer([&topics](int context) { topics << context; });
        const std::pair<const char*, int> helpCases[]
            = { { "job", 3050 }, { "itemcode", 3060 }, { "description", 2722 }, { "polineno", 3065 } };
        for (const auto& [field, topic] : helpCases) {
            SCOPED_TRACE(field);
            topics.clear();
            card.PODetailGrid->SetSelectedField(QLatin1String(field));
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_F1);
            EXPECT_EQ(topics, QList<int> { topic });
        }
        // Entering the grid from another control starts on its first column.
        QApplication::setActiveWindow(&card);
        card.Pages->setCurrentIndex(1);
        // The header's job is on the second page, so that page is made current before the control
        // can take the focus. The help checks left the grid on polineno, the last column, so
        // finding job selected afterwards proves that entering the grid moved it.
        card.HeaderJob->setFocus();
        view.setFocus(Qt::TabFocusReason);
        EXPECT_EQ(card.PODetailGrid->SelectedField(), QStringLiteral("job"));
        // F4 on the header's job opens the job picker too.
        dialogs.clear();
        card.Pages->setCurrentIndex(1);
        card.HeaderJob->setFocus();
        QTest::keyClick(card.HeaderJob, Qt::Key_F4);
        EXPECT_EQ(dialogs, QStringList { QStringLiteral("Job Lookup") });
        // The header's tax group drops its list of the host's groups on F4;
        // the chosen group goes into the header.
        auto* taxGroup = card.findChild<TDBLookupCombo*>(QStringLiteral("taxgroup"));
        EXPECT_NE(taxGroup, nullptr);
        if (taxGroup != nullptr) {
            taxGroup->setFocus();
            QTest::keyClick(taxGroup, Qt::Key_F4);
            EXPECT_TRUE(taxGroup->IsDroppedDown());
            // Locating ORT moves the list's own dataset to that row, and CloseUp(true) then takes
            // the current row as the choice. The value is trimmed before comparing because the
            // stored code may be padded.
            EXPECT_TRUE(taxGroup->LookupSource()->DataSet()->Locate(
                QStringLiteral("GGROUP"), QStringLiteral("ORT"), loCaseInsensitive));
            taxGroup->CloseUp(true);
            EXPECT_FALSE(taxGroup->IsDroppedDown());
            EXPECT_EQ(card.Data().POHeader.FieldByName(QStringLiteral("taxgroup")).AsString().trimmed(),
                QStringLiteral("ORT"));
        }
        card.FinishAction->trigger();
        return dialog.result();
    };
    window->DetailButton->click();
    EXPECT_TRUE(shown);
    window->close();
    delete window;
}

// A header lookup choice made while a line is still being edited: the line
// is stored first (its totals go into the header) and the choice still
// reaches the header, which keeps it through Finish.
TEST_F(POCardWindowTest, AHeaderChoiceWhileALineIsEditedReachesTheHeader)
{
    appendPendingOrder(QStringLiteral("P3"));
    // This card is built directly, without the pending orders list, so the test sets the mode
    // flags itself before the constructor runs.
    POCardEditable = true;
    POCardForReceipt = false;
    auto card = std::make_unique<TPOCard>(nullptr, QStringLiteral("P3"));
    card->show();
    card->activateWindow();
    TDataSet& lines = card->Data().PODetail;
    lines.Edit();
    // The line is deliberately left unposted. The dropdown below is opened and used while this
    // edit is open, and the browse state checked afterwards shows that the card posted it.
    lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(2);
    card->Pages->setCurrentIndex(1);
    auto* taxGroup = card->findChild<TDBLookupCombo*>(QStringLiteral("taxgroup"));
    ASSERT_NE(taxGroup, nullptr);
    taxGroup->setFocus();
    QTest::keyClick(taxGroup, Qt::Key_F4);
    ASSERT_TRUE(taxGroup->IsDroppedDown());
    ASSERT_TRUE(taxGroup->LookupSource()->DataSet()->Locate(
        QStringLiteral("GGROUP"), QStringLiteral("ORT"), loCaseInsensitive));
    // The choice is made with Return in the dropdown's grid, as a user would, so the path from the
    // key to the header field is covered too, not only a direct call to CloseUp.
    QTest::keyClick(&taxGroup->DropDownGrid().View(), Qt::Key_Return);
    EXPECT_FALSE(taxGroup->IsDroppedDown());
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    TDataSet& header = card->Data().POHeader;
    EXPECT_EQ(header.FieldByName(QStringLiteral("taxgroup")).AsString().trimmed(), QStringLiteral("ORT"));
    // Both results have to be in the header together: the tax group just chosen and the total of
    // the stored line, 2 x 68 = 136. Neither write may undo the other.
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 136.0);
    card->FinishAction->trigger();
    // The card is destroyed before the table is read again, so the checks below see what Finish
    // stored and not values still held in the card's datasets.
    card.reset();

    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("poheader"));
    // FindKey searches on the index in use, so the index is chosen before the table is opened and
    // the order number is looked up.
    stored.SetIndexFieldNames(QStringLiteral("ponumber"));
    stored.Open();
    ASSERT_TRUE(stored.FindKey({ QStringLiteral("P3") }));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("taxgroup")).AsString().trimmed(), QStringLiteral("ORT"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 136.0);
}

// Codes the host or the items lack are added from the card as order entry
// adds them: the extra through "Add Extra", the job through "Add New Job"
// and the item through "New Item".
TEST_F(POCardWindowTest, TheCardAddsMissingExtrasJobsAndItems)
{
    // The rights are globals shared with the other tests, so their values are kept here and put
    // back at the end. Both must be granted before the questions below can lead to an add dialog.
    const bool mayAddExtras = MayAddExtras;
    const bool mayAddJobs = MayAddJobs;
    MayAddExtras = MayAddJobs = true;
    RecordCommandRight(QStringLiteral("po8"), true);
    appendPendingOrder(QStringLiteral("P4"));
    POCardEditable = true;
    auto card = std::make_unique<TPOCard>(nullptr, QStringLiteral("P4"));
    QStringList dialogs;
    card->RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    // The extra's dialog is opened through a global hook while those for jobs and items go through
    // the card's RunDialog. Both note their titles in the same list, so one check serves all three
    // cases. The former hook is put back after the loop.
    const auto previous = ShowAddExtra;
    ShowAddExtra = [&dialogs](TAddExtra& dialog) {
        dialogs << dialog.windowTitle();
        dialog.description->setText(QStringLiteral("Night works"));
        return int(QDialog::Accepted);
    };
    // A field given a code that is not on file, the question this must raise, and the title of the
    // dialog that opens once the question is answered with OK.
    struct Case {
        const char* field;
        const char* value;
        const char* question;
        const char* dialog;
    };
    const Case cases[] = {
        { "extra", "9", "Extra 9 does not exist do you want to add it?", "Add Extra" },
        // The question names the job as typed, not in the key it is kept in.
        { "job", "24-1099", "Job 24-1099 is not set up.", "Add New Job" },
        { "itemcode", "NO-SUCH-ITEM", "Item NO-SUCH-ITEM does not exist. Would you like to add it?", "New Item" },
    };
    TDataSet& lines = card->Data().PODetail;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        lines.Append();
        // The job is set first because an extra belongs to a job, as the lookup by job and extra
        // at the end shows. In the job case it is then replaced by the unknown one.
        lines.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1001"));
        dialogs.clear();
        // The answer is queued before the value is assigned because the question is asked inside
        // SetAsString, which returns only after the dialog has closed.
        script.answer(DialogButton::Ok, QLatin1String(c.question));
        // Rejecting the add dialog can abandon the assignment with EAbort, which is a quiet way
        // out and not an error here. Any other exception still fails the test.
        try {
            lines.FieldByName(QLatin1String(c.field)).SetAsString(QLatin1String(c.value));
        } catch (const EAbort&) {
        }
        EXPECT_EQ(dialogs, QStringList { QLatin1String(c.dialog) });
        // Cancelling drops the unfinished line, so nothing of it is stored and the next case
        // starts on a fresh one.
        lines.Cancel();
    }
    ShowAddExtra = previous;
    MayAddExtras = mayAddExtras;
    MayAddJobs = mayAddJobs;
    // The extra's dialog was accepted, so extra 9 now exists at the host for job 24-1001 even
    // though the line that asked for it was cancelled.
    EXPECT_EQ(KQJCDM->ExtraExists(QStringLiteral("24-1001"), QStringLiteral("9")), 1);
}

// The amounts are 12.5 x 40 = 500 and 85 x 2 = 170, so the pad's footer and the line's value must
// both show 670. The second half switches the same window to the subcontract type and counts what
// appears.
TEST_F(POCardWindowTest, ALumpSumLineTakesTheTotalOfTwoScratchRowsInOrderEntry)
{
    auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    window->NewClick();
    TDataSet& header = window->Data().POHeader;
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    // The header is posted before a line is added, so the order exists with its supplier when the
    // line is begun.
    header.Post();
    TDataSet& lines = window->Data().PODetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("description"))
        .SetAsString(QStringLiteral("Temporary fencing, lump sum"));
    lines.FieldByName(QStringLiteral("glaccount")).SetAsString(QStringLiteral("01-10-55000.00"));
    // The pad is opened while the new line is still being entered. Its total goes into that open
    // line when the pad collapses, which is why the line is posted only afterwards.
    window->ScratchPadClick();
    ASSERT_TRUE(window->ScratchPadPopup->isVisible());
    TDataSet& rows = *window->ScratchPadPopup->Grid->DataSet();
    const auto addRow = [&rows](double rate, double q1) {
        rows.Append();
        rows.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Panels"));
        rows.FieldByName(QStringLiteral("rate")).SetAsFloat(rate);
        rows.FieldByName(QStringLiteral("q1")).SetAsFloat(q1);
        rows.Post();
    };
    addRow(12.5, 40);
    addRow(85, 2);
    // The footer is text in the system's currency format, so the expected value is built from the
    // same locale. Commas are taken out of both sides so that digit grouping cannot make them
    // differ.
    EXPECT_EQ(window->ScratchPadPopup->Grid->ColumnFooter(QStringLiteral("amount")).remove(QLatin1Char(',')),
        QLocale::system().toCurrencyString(670.0, QString(), 2).remove(QLatin1Char(',')));
    window->ScratchPadPopup->Collapse();
    EXPECT_FALSE(window->ScratchPadPopup->isVisible());
    EXPECT_EQ(lines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat(), 670.0);
    lines.Post();

    // A subcontract order shows its seven pages.
    EXPECT_FALSE(window->SubcontractPages->Shown());
    // Only the panels are switched here; the order keeps its own type. That is enough to check
    // which pages and checklist ticks belong to type 4.
    window->ShowTypePanels(QStringLiteral("4"));
    EXPECT_TRUE(window->SubcontractPages->Shown());
    int visible = 0;
    // A page counts as shown when its tab is visible, and each true adds one to the sum.
    for (QWidget* page : window->SubcontractPages->Pages())
        visible += window->Pages->isTabVisible(window->Pages->indexOf(page));
    EXPECT_EQ(visible, 7);
    // The sample's host tracks the first seven checklist rows.
    int ticks = 0;
    // A checklist row that is not tracked has a null entry in the list, so the entries that are
    // not null are counted. Index 6 checked below is the seventh and last of them.
    for (QCheckBox* tick : window->SubcontractPages->ChecklistTicks)
        ticks += tick != nullptr;
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(window->SubcontractPages->ChecklistTicks[6]->text(), JCMiscLabel1);
    window->close();
}

// With both flags cleared the card opens for inquiry. The layout names must stay distinct: pocard
// for inquiry, pocardBO for receipt and pocardCO for pending orders. The receipt name is asked of
// the class directly, so no receipt card has to be opened.
TEST_F(POCardWindowTest, InquiryModeIsReadOnlyAndUsesTheInquiryLayout)
{
    appendPendingOrder(QStringLiteral("Q1"));
    POCardEditable = false;
    POCardForReceipt = false;
    TPOCard card(nullptr, QStringLiteral("Q1"));
    EXPECT_EQ(card.Data().Mode(), POCardMode::Inquiry);
    EXPECT_TRUE(card.PODetailGrid->ReadOnly());
    EXPECT_EQ(card.PODetailGrid->LayoutKey().section(QLatin1Char('\\'), -2, -2), QStringLiteral("pocard"));
    EXPECT_EQ(TPOCard::LayoutName(POCardMode::Receipt), QStringLiteral("pocardBO"));
    card.FinishClick();
}

// Enter Orders and the order card show the same order lines: each field is
// offered in the same column group, labelled, masked and sized alike, the
// work order column among the equipment codes where the host keeps work
// orders and out of the offer where it does not.
TEST_F(POCardWindowTest, TheCardPreparesTheLineFieldsAsOrderEntryDoes)
{
    appendPendingOrder(QStringLiteral("Q3"));
    const bool workOrders = EMPresent;
    // The guard puts the flag back on every way out, including the early return of a failed ASSERT
    // below.
    const auto restore = qScopeGuard([workOrders] { EMPresent = workOrders; });
    // Set before either window is opened, so that both prepare their line fields with work orders
    // in use.
    EMPresent = true;
    POCardEditable = false;
    POCardForReceipt = false;
    TPOCard card(nullptr, QStringLiteral("Q3"));
    auto* entry = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(entry, nullptr);
    TDataSet& cardLines = card.Data().PODetail;
    const TDataSet& entryLines = entry->Data().PODetail;
    EXPECT_EQ(cardLines.FieldByName(QStringLiteral("emwoid")).Tag(), LineColumnGroup::EquipmentCodes);
    EXPECT_EQ(cardLines.FieldByName(QStringLiteral("origqtyordered")).DisplayLabel(), QStringLiteral("Quantity"));
    for (int i = 0; i < entryLines.FieldCount(); ++i) {
        const TField& field = entryLines.Fields(i);
        const TField* same = cardLines.FindField(field.FieldName());
        // Fields that only order entry has are passed over; the comparison covers those found in
        // both. The name is added to each check because a failure inside the loop would not
        // otherwise say which field differs.
        if (same == nullptr)
            continue;
        const std::string name = field.FieldName().toStdString();
        EXPECT_EQ(same->Tag(), field.Tag()) << name;
        EXPECT_EQ(same->DisplayLabel(), field.DisplayLabel()) << name;
        EXPECT_EQ(same->DisplayWidth(), field.DisplayWidth()) << name;
        EXPECT_EQ(same->EditMask(), field.EditMask()) << name;
    }
    EMPresent = false;
    // The flag is read when the fields are prepared, so changing it does nothing to fields already
    // set up. They are prepared a second time to move emwoid from the equipment codes to the group
    // that is not offered.
    orders::PrepareOrderLineGridFields(cardLines);
    EXPECT_EQ(cardLines.FieldByName(QStringLiteral("emwoid")).Tag(), LineColumnGroup::NotOffered);
    card.FinishClick();
    entry->close();
}

// The order inquiry's way in (both flags cleared): the line's description is
// shown read-only, the order type only shown; a line note is still taken and
// the line's notes flag stored, and the order is read-only again afterwards.
TEST_F(POCardWindowTest, InquiryShowsTheDescriptionReadOnlyAndTakesALineNote)
{
    appendPendingOrder(QStringLiteral("Q2"));
    POCardEditable = false;
    POCardForReceipt = false;
    TPOCard card(nullptr, QStringLiteral("Q2"));
    card.show();
    card.activateWindow();
    EXPECT_EQ(card.OrderType->currentText(), QStringLiteral("Purchase Order"));
    const auto* types = qobject_cast<QStandardItemModel*>(card.OrderType->model());
    ASSERT_NE(types, nullptr);
    // The purchase order type is the first row and the only one left enabled, so the box can show
    // the type but offers no other to choose.
    for (int row = 0; row < types->rowCount(); ++row)
        EXPECT_EQ(types->item(row)->isEnabled(), row == 0);

    QStringList dialogs;
    // One callback plays the user for the whole test. The description memo must arrive read-only
    // and is accepted, the second note choice is picked, the note itself is written and confirmed,
    // and anything else is noted and rejected.
    card.RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        if (auto* memo = qobject_cast<TMemoDialog*>(&dialog)) {
            EXPECT_TRUE(memo->ReadOnly());
            EXPECT_EQ(memo->Text(), QStringLiteral("Safety signs"));
            return int(QDialog::Accepted);
        }
        if (auto* select = qobject_cast<TPONoteSelect*>(&dialog)) {
            select->Choices->setCurrentRow(1);
            return int(QDialog::Accepted);
        }
        if (auto* notes = qobject_cast<TAttachments*>(&dialog)) {
            notes->show();
            TDataSet& note = *notes->NoteSource->DataSet();
            note.Append();
            // The text is put into both the dataset field and the memo control so that the two
            // agree when OKClick stores the note.
            note.FieldByName(QStringLiteral("POLineNote")).SetAsString(QStringLiteral("Deliver to gate 3"));
            notes->NoteMemo->setPlainText(QStringLiteral("Deliver to gate 3"));
            notes->OKClick();
            return dialog.result();
        }
        return int(QDialog::Rejected);
    };
    TDataSet& lines = card.Data().PODetail;
    QTableView& view = card.PODetailGrid->View();
    card.PODetailGrid->SetSelectedField(QStringLiteral("description"));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F4);
    EXPECT_EQ(dialogs, QStringList { QStringLiteral("POLine Description (F2 to Close)") });
    // Accepting the memo must not write its text back: the line stays in browse state, whereas on
    // an editable card the accepted text goes into the line.
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    // No picker opens on an order only looked at.
    dialogs.clear();
    card.PODetailGrid->SetSelectedField(QStringLiteral("itemcode"));
    QTest::keyClick(&view, Qt::Key_F4);
    QTest::keyClick(&view, Qt::Key_F5);
    EXPECT_EQ(dialogs, QStringList());

    // Notes is placed second because the check below reads the picture from row 0, column 1 of the
    // view.
    card.PODetailGrid->SetSelected(
        { QStringLiteral("description\t30\tDescription"), QStringLiteral("Notes\t4\tNotes") });
    const auto notesPictureMissing = [&view] {
        // The picture is the cell's decoration. A cell without one yields an empty value, which
        // converts to a null icon, so the same check serves before and after the note is added.
        return view.model()->data(view.model()->index(0, 1), Qt::DecorationRole).value<QIcon>().isNull();
    };
    EXPECT_TRUE(notesPictureMissing());
    // One action leads through two dialogs in turn, first the choice of note and then the note.
    // The line's notes flag is set on the way although the order is only being looked at.
    card.NotesAction->trigger();
    EXPECT_EQ(dialogs, (QStringList { QStringLiteral("Note Selection"), QStringLiteral("Order Line Note") }));
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    EXPECT_FALSE(notesPictureMissing());
    EXPECT_TRUE(card.PODetailGrid->ReadOnly());
    // Storing the flag needs a write to the line, so both datasets are tried afterwards: a refused
    // Edit shows that the card did not stay open for changes.
    EXPECT_THROW(lines.Edit(), EDatabaseError);
    EXPECT_THROW(card.Data().POHeader.Edit(), EDatabaseError);
    card.FinishClick();

    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("podetail"));
    stored.SetIndexName(QStringLiteral(" 0 - polineno"));
    stored.Open();
    // The line and its note share the key 7001 given in appendPendingOrder. Reading both from
    // fresh tables proves that they were stored and not just shown in the card.
    ASSERT_TRUE(stored.FindKey({ 7001 }));
    EXPECT_TRUE(stored.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    TtbTable notes(&QZDM->KQDATA);
    notes.SetTableName(QStringLiteral("podetnt"));
    notes.SetIndexFieldNames(QStringLiteral("polineno"));
    notes.Open();
    ASSERT_TRUE(notes.FindKey({ 7001 }));
    EXPECT_EQ(
        notes.FieldByName(QStringLiteral("POLineNote")).AsString(), QStringLiteral("Deliver to gate 3"));
}

// With the host's tax groups in upper case, what is typed into the header's
// tax group and the grid's tax group column is taken in upper case.
TEST_F(POCardWindowTest, TaxGroupsAreTypedInUpperCaseWhenTheHostAsks)
{
    appendPendingOrder(QStringLiteral("P4"));
    // The rest relies on tax being in use in the sample company, so the test stops here if it is
    // not.
    ASSERT_TRUE(TaxInUse());
    const bool hostUpper = HostCodeFormat.taxGroupUpper;
    HostCodeFormat.taxGroupUpper = true;
    POCardEditable = true;
    POCardForReceipt = false;
    {
        // The card lives in an inner block so that it is gone before the host's setting is put
        // back at the end.
        TPOCard card(nullptr, QStringLiteral("P4"));
        card.show();
        card.activateWindow();
        card.Pages->setCurrentIndex(1);
        auto* taxGroup = card.findChild<TDBLookupCombo*>(QStringLiteral("taxgroup"));
        ASSERT_NE(taxGroup, nullptr);
        taxGroup->setFocus();
        // Selecting the present text makes the typed letters replace it. The check that follows
        // reads the control before anything is stored, so it covers the conversion during typing.
        taxGroup->selectAll();
        QTest::keyClicks(taxGroup, QStringLiteral("ort"));
        EXPECT_EQ(taxGroup->text(), QStringLiteral("ORT"));
        card.PODetailGrid->SetSelected(
            { QStringLiteral("description\t30\tDescription"), QStringLiteral("taxgroup\t6\tTax Group") });
        card.PODetailGrid->SetSelectedField(QStringLiteral("taxgroup"));
        QTableView& view = card.PODetailGrid->View();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F4);
        auto* list = qobject_cast<QComboBox*>(view.indexWidget(view.currentIndex()));
        ASSERT_NE(list, nullptr);
        // A combo box has a line edit only when it is editable, and the typing below goes into
        // that. The popup is closed first so that the list does not take the keys.
        ASSERT_NE(list->lineEdit(), nullptr);
        list->hidePopup();
        list->lineEdit()->clear();
        QTest::keyClicks(list->lineEdit(), QStringLiteral("ort"));
        EXPECT_EQ(list->lineEdit()->text(), QStringLiteral("ORT"));
        QTest::keyClick(list, Qt::Key_Escape);
        // Both typed values are given up, first in the cell and then in the two datasets, so that
        // Finish closes the card with nothing left to store.
        card.Data().PODetail.Cancel();
        card.Data().POHeader.Cancel();
        card.FinishClick();
    }
    HostCodeFormat.taxGroupUpper = hostUpper;
}

// The walk-through on the sample company, through the windows: a
// subcontract order for PACELEC (general liability lapsed on 31 January
// 2024) with a lump-sum line valued from a scratch pad of two rows is
// refused at commit under control level 4 and committed after the warning
// under level 2; then Process Pending Orders' "&Detail" on a pending order, a
// quantity typed into the card's grid and Finish: the row shows the new value.
TEST_F(POCardWindowTest, WalkThroughSubcontractCommitScratchPadAndPendingDetail)
{
    // Data Folder Settings: subcontract orders in use beside purchase orders.
    company.setOrderControl({ { QStringLiteral("usepo4"), true } });
    QApplication::setActiveWindow(&area);
    auto* entry = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(entry, nullptr);
    QStringList dialogs;
    entry->RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    // New asks for the type: Subcontract Order.
    bool typeChosen = false;
    // The type selection runs its own modal loop, so the key press that opens it does not return
    // until it is closed. The timer is therefore set beforehand; it fires inside that loop, finds
    // the active modal window and answers it.
    QTimer::singleShot(0, [&typeChosen] {
        auto* selection = qobject_cast<TPOEntryPONoAssign*>(QApplication::activeModalWidget());
        ASSERT_NE(selection, nullptr);
        selection->TypeButtons().button(orders::OrderType::Subcontract)->click();
        selection->AcceptSelection();
        typeChosen = true;
    });
    QTest::keyClick(entry->PONumber, Qt::Key_F11);
    EXPECT_TRUE(typeChosen);
    // New has assigned the number by now. It is copied because the stored order is looked up by it
    // later, after each attempt to commit.
    const QString number = entry->Data().AssignedOrderNumber;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_TRUE(entry->SubcontractPages->Shown());
    TDataSet& header = entry->Data().POHeader;
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("PACELEC"));
    header.Post();

    TDataSet& lines = entry->Data().PODetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("description"))
        .SetAsString(QStringLiteral("Electrical rough-in, lump sum"));
    lines.FieldByName(QStringLiteral("glaccount")).SetAsString(QStringLiteral("01-10-55000.00"));
    entry->ScratchPadClick();
    ASSERT_TRUE(entry->ScratchPadPopup->isVisible());
    TDataSet& rows = *entry->ScratchPadPopup->Grid->DataSet();
    // The pad's two rows give 12.5 x 40 = 500 and 85 x 2 = 170. The 670 is first in the line, when
    // the pad collapses, and reaches the header only when the line is posted.
    for (const auto& [rate, quantity] : { std::pair { 12.5, 40.0 }, std::pair { 85.0, 2.0 } }) {
        rows.Append();
        rows.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Rough-in"));
        rows.FieldByName(QStringLiteral("rate")).SetAsFloat(rate);
        rows.FieldByName(QStringLiteral("q1")).SetAsFloat(quantity);
        rows.Post();
    }
    entry->ScratchPadPopup->Collapse();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat(), 670.0);
    lines.Post();
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 670.0);

    // A new table is opened on each call, so the answer comes from the stored order and not from
    // the window's copy. An order that cannot be found counts as not committed.
    const auto committed = [&number] {
        TtbTable stored(&QZDM->KQDATA);
        stored.SetTableName(QStringLiteral("poheader"));
        stored.SetIndexFieldNames(QStringLiteral("ponumber"));
        stored.Open();
        return stored.FindKey({ number }) && stored.FieldByName(QStringLiteral("committed")).AsBoolean();
    };
    const QString lapsed = QStringLiteral("insurance details for this subcontractor are either not complete");
    // At level 4 no answer is queued because the user gets no choice: the lapsed insurance is
    // reported and the commit ends there. The order must still be stored as uncommitted.
    company.setOrderControl({ { QStringLiteral("subins1"), 4 } });
    entry->CommitAction->trigger();
    EXPECT_FALSE(committed());
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().contains(lapsed));

    company.setOrderControl({ { QStringLiteral("subins1"), 2 } });
    // At level 2 the same text is a warning that can be passed with OK, and the usual question
    // about committing follows. The answers are queued in that order, and no steps left over
    // afterwards proves that both were asked.
    script.answer(DialogButton::Ok, lapsed).answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    entry->CommitAction->trigger();
    EXPECT_TRUE(committed());
    EXPECT_EQ(script.pendingSteps(), 0);
    entry->close();

    // The pending order is added only after the entry window has closed, and the list is created
    // after that so that it reads the new order.
    appendPendingOrder(QStringLiteral("P6"));
    auto* window = new TCommitorders(nullptr, [](TCommitPendingIDFilter& selection) {
        selection.UserID->SetValue(QString());
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(window->Orders.Locate(QStringLiteral("ponumber"), QStringLiteral("P6")));
    window->RunDialog = [](QDialog& dialog) {
        auto& card = dynamic_cast<TPOCard&>(dialog);
        card.show();
        QApplication::setActiveWindow(&card);
        QTableView& view = card.PODetailGrid->View();
        // The company's default columns, whatever layout an earlier card saved.
        card.ResetColumnsClick();
        card.PODetailGrid->SetSelectedField(QStringLiteral("origqtyordered"));
        EXPECT_EQ(card.PODetailGrid->SelectedField(), QStringLiteral("origqtyordered"));
        view.setFocus();
        // The first key opens the cell's editor, which takes the next ones.
        QTest::keyClick(&view, Qt::Key_5);
        QWidget* editor = QApplication::focusWidget();
        EXPECT_NE(editor, &view);
        if (editor != nullptr)
            QTest::keyClick(editor, Qt::Key_Return);
        card.FinishAction->trigger();
        return dialog.result();
    };
    window->DetailButton->click();
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P6"));
    // The typed quantity has gone through the line and the header into the list: 5 x 68 = 340.
    EXPECT_EQ(window->Orders.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 340.0);
    window->close();
    delete window;
}

}
