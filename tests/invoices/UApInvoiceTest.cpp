// The invoice window and the add-on codes window, offscreen: the sample
// walk-through of docs/guide/receiving.md and closing with a code that cannot be stored.
#include "invoices/forms/UApInvoice.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "invoices/InvoiceLineRules.h"
#include "invoices/forms/UAddCharges.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Works on a sample company of its own and places the windows in an MDI area as the program does.
// Members are destroyed in reverse order: the area with any window left in it goes first, then the
// company, then the installed dialog service and the script it refers to.
class InvoiceWindowsTest : public ::testing::Test {
protected:
    // Fails a test for anything the dialog script recorded as a failure, even when the test's own
    // checks passed.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    // Return ends the entry, so the typed text has been taken over before the next step reads the
    // fields.
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }
    TField& line(TAPInv& window, const char* name)
    {
        return window.Data().APINTrans.FieldByName(QLatin1String(name));
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

// One long session: refuse a number, store an invoice, add two lines, close, and read everything
// back in a new window. Each part relies on the state left by the one before, so steps cannot be
// moved freely.
TEST_F(InvoiceWindowsTest, SampleWalkThroughStoresTypesTotalsAndReopensTheInvoiceAsLeft)
{
    area.resize(1000, 700);
    area.show();
    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("AP Invoices"));
    // A new invoice can be given its number but cannot switch modes. After it is stored both are
    // the other way round, as checked further down.
    EXPECT_TRUE(window->InvoiceNo->isEnabled());
    EXPECT_FALSE(window->ModeAction->isEnabled());

    type(window->Vendor, QStringLiteral("ACME"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    // F1 on each header control names its own topic (each while it takes the focus).
    area.activateWindow();
    // Key and focus handling need an active window. The test stops here if it does not become
    // active, since the F1 checks would then fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    // The viewer is installed only while this helper runs. The list is emptied before each key, so
    // the comparison also fails when F1 asks for help twice or not at all.
    const auto expectTopics = [](const std::vector<std::pair<QWidget*, int>>& controls) {
        QList<int> topics;
        const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
        for (const auto& [control, topic] : controls) {
            topics.clear();
            control->setFocus();
            QTest::keyClick(control, Qt::Key_F1);
            EXPECT_EQ(topics, QList<int> { topic }) << control->metaObject()->className();
        }
    };
    expectTopics({ { window->InvoiceNo, 1420 }, { window->Vendor, 1421 }, { window->Description, 1424 } });
    type(window->InvoiceNo, QStringLiteral("a-20931"));
    // With this number the invoice cannot be stored: starting a new one throws, and the number box
    // is found empty, so another number has to be typed.
    EXPECT_THROW(window->NewClick(), Exception);
    EXPECT_EQ(window->InvoiceNo->text().trimmed(), QString());

    type(window->InvoiceNo, QStringLiteral("A-21007"));
    // The payment date follows from the invoice date: 25 days are left in May after the 6th, and 5
    // more in June make 30.
    window->Data().APINHead.FieldByName(QStringLiteral("invdate")).SetValue(QDate(2024, 5, 6));
    EXPECT_EQ(window->Data().APINHead.FieldByName(QStringLiteral("paymentdate")).AsDateTime().date(),
        QDate(2024, 6, 5));
    // A new invoice stores this one; the last invoice is it.
    window->NewClick();
    // NewClick() leaves the window on an empty invoice, so it takes a move to the last record to
    // see the one just stored.
    window->Data().GoLast();
    EXPECT_EQ(window->InvoiceNo->text().trimmed(), QStringLiteral("A-21007"));
    EXPECT_EQ(window->DueDate->text().isEmpty(), false);
    EXPECT_EQ(window->Status->text(), QStringLiteral("Pending"));
    EXPECT_FALSE(window->InvoiceNo->isEnabled());
    ASSERT_TRUE(window->ModeAction->isEnabled());
    expectTopics({ { window->ReceiptBox, 1422 }, { &window->Receipts->View(), 1425 },
        { window->DeleteReceiptBtn, 312 } });

    window->ModeAction->trigger();
    EXPECT_TRUE(window->InvoiceGrid->isVisible());
    // The action is named after the mode it would switch to, so it reads Receipt while the invoice
    // lines are shown.
    EXPECT_EQ(window->ModeAction->text(), QStringLiteral("&Receipt"));
    TtbTable& lines = window->Data().APINTrans;
    lines.Append();
    line(*window, "job").SetAsString(QStringLiteral("24-1002"));
    // The line is filled through its fields and not by moving through the grid, so the handling
    // that belongs to entering a column is called by hand, after the job it may depend on.
    window->Data().Lines().ColumnEntered(QStringLiteral("costcode"));
    window->Data().Lines().ColumnEntered(QStringLiteral("category"));
    line(*window, "qtyreceived").SetAsFloat(10);
    line(*window, "rate").SetAsFloat(6.85);
    lines.Post();
    lines.Append();
    // No rate is entered for this line. The expected amount is 4 times 14.25, or 57.00, so the
    // price has to come from the item.
    line(*window, "itemcode").SetAsString(QStringLiteral("CEMENT-94"));
    line(*window, "qtyreceived").SetAsFloat(4);
    line(*window, "uom").SetAsString(QStringLiteral("BAG"));
    lines.Post();
    const double cement = 4 * 14.25;
    // 10 times 6.85 is 68.50, and with 57.00 for the cement the invoice comes to 125.50.
    // Formatting with QLocale keeps the check independent of the machine's decimal sign.
    EXPECT_EQ(window->InvoiceAmount->text(), QLocale().toString(68.5 + cement, 'f', 2));
    EXPECT_EQ(window->InvoiceGrid->ColumnFooter(QStringLiteral("valuereceived")).isEmpty(), false);
    CaptureForReview(*window, QStringLiteral("invoice-sample-invoice"));

    // The invoice's note and file links; Cancel leaves the header as it was.
    QString caption;
    window->RunDialog = [&caption](QDialog& dialog) {
        caption = dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    window->NotesClick();
    EXPECT_EQ(caption, QStringLiteral("Invoice Header Note"));
    // Browse state shows that opening and rejecting the note has not left the header in an
    // unfinished edit.
    EXPECT_EQ(window->Data().APINHead.State(), TDataSetState::dsBrowse);

    window->FinishClick();
    // The closed window is deleted later by an event. No event loop is running here, so that event
    // is delivered by hand before the area is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // A new window has to load its own data, so the two lines and the total below can come only
    // from what was stored.
    auto* again = new TAPInv(&area);
    ShowMdiChild(area, again);
    again->Data().GoLast();
    EXPECT_EQ(again->InvoiceNo->text().trimmed(), QStringLiteral("A-21007"));
    EXPECT_EQ(again->Data().APINTrans.RecordCount(), 2);
    EXPECT_EQ(again->InvoiceAmount->text(), QLocale().toString(68.5 + cement, 'f', 2));
    again->FinishClick();
}

// A right click on either line grid shows its menu: its own commands with
// the items every grid's menu ends with.
TEST_F(InvoiceWindowsTest, BothLineGridsHaveTheirMenus)
{
    // Both settings are global. The guard puts them back on every way out of the test, including a
    // failed assertion.
    const int apTaxUse = APTaxUse();
    const bool taxInUse = TaxInUse();
    const auto reset = qScopeGuard([&] {
        SetAPTaxUse(apTaxUse);
        SetTaxInUse(taxInUse);
    });
    // Set before the window is created, and under these settings both menus are expected to offer
    // the distribution of taxes.
    SetAPTaxUse(3);
    SetTaxInUse(true);
    area.resize(1000, 700);
    area.show();
    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    const auto menuOf = [](TDBGrid& grid) {
        QTableView& view = grid.View();
        // Emits the signal a right click would cause. The position is the middle of the viewport,
        // in the viewport's coordinates.
        Q_EMIT view.customContextMenuRequested(view.viewport()->rect().center());
        QStringList items;
        QMenu* menu = grid.PopupMenu();
        // No menu, or one that is not showing, gives an empty list, which then fails the
        // comparison by its content instead of crashing.
        if (menu == nullptr || !menu->isVisible())
            return items;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        // An open popup would take the input meant for the other grid, so it is closed before the
        // next one is tried.
        menu->hide();
        return items;
    };
    // The texts are compared with their ampersands and in order. The two grids share the commands
    // for columns and taxes but not the shortcut letters.
    EXPECT_EQ(menuOf(*window->InvoiceGrid),
        (QStringList { "&Delete Line", "&Reset Columns", "Distribute &Taxes", "Export Grid", "Show/Hide Columns" }));
    EXPECT_EQ(menuOf(*window->ReceiptGrid),
        (QStringList { "Detail", "Reset Columns", "Distribute Taxes", "Export Grid", "Show/Hide Columns" }));
    window->FinishClick();
}

// Moving from an invoice with lines to one without: the footers show the
// lines of the invoice shown, 0.00 when it has none.
TEST_F(InvoiceWindowsTest, TheFootersFollowTheInvoiceShown)
{
    area.resize(1000, 700);
    area.show();
    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    APInvData& data = window->Data();
    // Both headers are posted here without lines. A line is added to the first one afterwards,
    // which leaves the second as the empty case.
    for (const char* number : { "A-30001", "A-30002" }) {
        window->NewClick();
        data.APINHead.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        data.APINHead.FieldByName(QStringLiteral("invoiceno")).SetAsString(QLatin1String(number));
        data.APINHead.Post();
    }
    data.GoFirst();
    // Everything below depends on standing on A-30001, so a different record ends the test here.
    ASSERT_EQ(window->InvoiceNo->text().trimmed(), QStringLiteral("A-30001"));
    window->ModeAction->trigger();
    data.APINTrans.Append();
    line(*window, "glaccount").SetAsString(FormatGLAccount(QStringLiteral("01-10-55000.00")));
    line(*window, "description").SetAsString(QStringLiteral("Pallets"));
    line(*window, "valuereceived").SetAsFloat(20);
    data.APINTrans.Post();
    const QString value = QStringLiteral("valuereceived");
    EXPECT_EQ(window->InvoiceGrid->ColumnFooter(value), QStringLiteral("20.00"));
    data.GoNext();
    ASSERT_EQ(window->InvoiceNo->text().trimmed(), QStringLiteral("A-30002"));
    // Tells a recalculated footer from a stale 20.00 and from a blank one.
    EXPECT_EQ(window->InvoiceGrid->ColumnFooter(value), QStringLiteral("0.00"));
    data.GoFirst();
    // Going back must bring the sum up again without any line being changed.
    EXPECT_EQ(window->InvoiceGrid->ColumnFooter(value), QStringLiteral("20.00"));
    window->FinishClick();
}

TEST_F(InvoiceWindowsTest, AddonSetupKeepsAnUnstorableCodeUntilTheUserDiscardsIt)
{
    area.show();
    auto* window = new TAddCharges(&area);
    ShowMdiChild(area, window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Addon Setup"));
    {
        // F1 in the grid names the current column's topic.
        QList<int> topics;
        // Installed for this block only, so the viewer is gone before the closing of the window is
        // tested.
        const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
        const std::pair<const char*, int> columns[]
            = { { "code", 1623 }, { "description", 1624 }, { "account", 1625 }, { "costcode", 1626 } };
        for (const auto& [field, topic] : columns) {
            topics.clear();
            // The topic depends on the selected column, while the key always goes to the same grid
            // view.
            window->Grid->SetSelectedField(QLatin1String(field));
            window->Grid->View().setFocus();
            QTest::keyClick(&window->Grid->View(), Qt::Key_F1);
            EXPECT_EQ(topics, QList<int> { topic }) << field;
        }
    }
    window->Data().AddNew();
    window->Data().Codes.FieldByName(QStringLiteral("code")).SetAsString(QStringLiteral("FUEL"));
    // The answer must be queued before the window is closed, as the question comes up during the
    // call. No keeps the window and the new code.
    script.answer(DialogButton::No, QStringLiteral("could not be saved"));
    EXPECT_FALSE(CloseMdiChild(*window));
    EXPECT_EQ(area.subWindowList().size(), 1);
    // Yes gives up the code that cannot be stored. The window then closes, and the emptied area is
    // the proof.
    script.answer(DialogButton::Yes, QStringLiteral("could not be saved"));
    CloseMdiChild(*window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// F11 in the invoice box stores the invoice with the number typed there,
// without leaving the box first.
TEST_F(InvoiceWindowsTest, F11InTheInvoiceBoxStoresTheNumberTyped)
{
    area.resize(1000, 700);
    area.show();
    QApplication::setActiveWindow(&area);
    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    type(window->Vendor, QStringLiteral("ACME"));
    // Unlike type(), no Return follows the text. The number is still only in the box when F11
    // arrives, which is the case to be tested.
    window->InvoiceNo->setFocus();
    QTest::keyClicks(window->InvoiceNo, QStringLiteral("A-21007"));
    QTest::keyClick(window->InvoiceNo, Qt::Key_F11);
    // An empty box shows that the window has moved on to a new invoice; the stored one is found by
    // going to the last record.
    EXPECT_EQ(window->InvoiceNo->text().trimmed(), QString());
    window->Data().GoLast();
    EXPECT_EQ(window->InvoiceNo->text().trimmed(), QStringLiteral("A-21007"));
    EXPECT_EQ(window->Status->text(), QStringLiteral("Pending"));
    CloseMdiChild(*window);
}

}
