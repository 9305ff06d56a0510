// Change-order entry opened the way a user opens it: menu item po2 of the
// main window on the host stand-in's sample company, over the README's
// first order once it is committed.

#include "orders/forms/UPOVar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UShowHide.h"
#include "data/host/KQGlobals.h"
#include "host/sample/SampleInstallation.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "orders/forms/UPOEntryApprovals.h"
#include "orders/forms/UPOVarPrintDialog.h"
#include "orders/forms/USubcontractPages.h"
#include "designs/Designs.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/core/Errors.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "shell/ControlSettingsRules.h"
#include "shell/UControl.h"
#include "shell/StartupArguments.h"
#include "shell/TaskWindows.h"
#include "shell/UMain.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedHeaderJobs.h"

namespace {

// Drives change-order entry inside the real main window, over a sample company created anew for
// each test. SetUp builds the company, makes its folder the current one, registers the window and
// signs in through a command line. A test then commits an order with commitReadmeOrder, opens the
// window with openFromMenu and works it through its data, its actions or the keyboard. Questions
// are answered from the script, so each answer has to be queued before the step that asks.
// Outcomes are checked in separately opened tables as well as in the window.
class ChangeOrderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A standing answer, set before the main window exists, so that this question needs no
        // place in the tests' own order of answers.
        script.answerEvery(QStringLiteral("update your report Menu"), DialogButton::Cancel);
        // The current folder belongs to the whole process, so it is kept here and put back in
        // TearDown.
        previousFolder_ = QDir::currentPath();
        SampleInstallationOptions options;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.missingLedgers
            = { QStringLiteral("BLI"), QStringLiteral("BLS"), QStringLiteral("ABM") };
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.emptyDataTemplate = false;
        options.dataVersion = ProgramVersion();
        host = SampleInstallation::create(options);
        // Has to happen before the main window is made, since that opens the company's data.
        QDir::setCurrent(host.companyFolder);
        RegisterTaskWindow(QStringLiteral("TPOVar"), [](QWidget* owner) { return new TPOVar(owner); });
        // The user and the last argument must agree with the demo credential given to the sample
        // company above, or the sign-in fails.
        const QStringList line { QStringLiteral("qzcommon"), QString(), QStringLiteral("po"),
            QStringLiteral("Splash"), QStringLiteral("DEMO"), QStringLiteral("secret") };
        main = std::make_unique<TMainForm>(StartupArguments::fromCommandLine(line));
        main->show();
        // A failed check here skips the test body, but TearDown still runs; by now main exists, so
        // its cleanup has a window to work on.
        ASSERT_TRUE(main->DataOpened());
    }
    void TearDown() override
    {
        for (QMdiSubWindow* child : main->mdiArea()->subWindowList())
            child->close();
        // Closed windows may be waiting for deletion and no event loop is running, so the
        // deletions are carried out here while the main window is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        // An empty entry replaces the factory, so the registration does not carry over into other
        // tests.
        RegisterTaskWindow(QStringLiteral("TPOVar"), {});
        QDir::setCurrent(previousFolder_);
        // Checked after everything is closed, so that an unexpected question during closing is
        // reported too.
        EXPECT_EQ(script.failures(), QStringList());
    }
    // The README's first order of ACME with its four lines, committed.
    QString commitReadmeOrder()
    {
        // Works on the entry data directly, without an order window. Returns the number the
        // program assigned, which every test needs to find its order again.
        POEntryView view;
        POEntryData entry(QZDM->KQDATA, view);
        entry.Open();
        // A blank number asks for the next free one, which is read back on the next line. The
        // checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(entry.StartNewOrder(QString()));
        const QString number = entry.AssignedOrderNumber;
        entry.POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        entry.POHeader.Post();
        AppendSampleOrderLines(entry.PODetail);
        POOrderHooks hooks;
        // The hook keeps a reference to entry, which is declared before actions and so outlives
        // it.
        hooks.LockOrder = [&entry] { entry.LockOrder(); };
        POOrderActions actions(QZDM->KQDATA, entry.POHeader, entry.PODetail, entry.LineFlags, *GFDM, hooks);
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        EXPECT_EQ(actions.CommitOrder(), POOrderActions::Outcome::Committed);
        // Closed before the number is returned, so that the change-order window does not meet an
        // entry still open on the same order.
        entry.CloseDown();
        return number;
    }
    TPOVar* openFromMenu()
    {
        main->Command(QStringLiteral("po2"))->trigger();
        // The cast gives null when no window is open under this name or it is of another type, so
        // the callers check the result first.
        auto* window = qobject_cast<TPOVar*>(main->OpenWindow(QStringLiteral("POVarOpen")));
        if (window != nullptr)
            // Offscreen windows are not activated; the first activation allows the claims.
            window->Data().WindowActive = true;
        return window;
    }

    // Finish on window: the one approval notice it mails goes to address.
    static void finishMailing(TPOVar& window, const RecordingDesktopLauncher& launcher, const QString& address)
    {
        // Finish ends the window, and its pending deletion is carried out before the mail is
        // counted. The callers therefore open a new window afterwards and no longer use this one
        // or its data.
        window.FinishClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(launcher.requests().size(), 1u);
        EXPECT_TRUE(launcher.requests()[0].target.startsWith(QStringLiteral("mailto:") + address));
    }
    // The approver's decision in "Approvals": approve, committer, no mail.
    static void approveFor(TPOVar& window, const QString& committer)
    {
        // Only prepares the decision; it is carried out when the Approvals action opens its
        // dialog. The committer is copied into the callback because that runs after this function
        // has returned.
        window.RunDialog = [committer](QDialog& dialog) {
            // A cast to a reference throws if some other dialog is opened, so the decision cannot
            // land in the wrong one.
            auto& approvals = dynamic_cast<TPOEntryApprovals&>(dialog);
            approvals.ApproveButton->setChecked(true);
            approvals.CommitmentID->SetValue(committer);
            approvals.GenerateEmail->setChecked(false);
            // The dialog is never shown, so the decision is accepted by a direct call and its
            // result is handed back as a dialog run would do.
            approvals.AcceptDecision();
            return approvals.result();
        };
    }

    // Declared before main, so that the script and the printers are still there when the main
    // window goes.
    ScriptedDialogService script;
    report::RecordingPrinterService printers { { QStringLiteral("Office") } };
    SampleInstallation host;
    std::unique_ptr<TMainForm> main;

private:
    QString previousFolder_;
};

// Reads the stored amount past the open window. A missing record gives -1, which the tests use to
// prove a deletion. Amounts can be negative, as the reversal's -663.50 shows, so -1 is a clear
// sign only while no test stores exactly that amount.
double storedAmount(const QString& order, int changeOrder)
{
    TtbTable header(&QZDM->KQDATA);
    header.SetTableName(QStringLiteral("povar"));
    header.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
    const TableScope scope(header);
    return header.FindKey({ order, orders::ChangeOrderNumberText(changeOrder) })
        ? header.FieldByName(QStringLiteral("povaramount")).AsFloat()
        : -1;
}

// Reads one number from any table by key, and serves the order header as well as stock. The key
// values must follow the order of the index fields. A missing record gives 0, so the tests compare
// a figure taken before with one taken after.
double stockOnOrder(const char* file, const QString& index, const QVariantList& key, const char* field)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(index);
    const TableScope scope(table);
    return table.FindKey(key) ? table.FieldByName(QLatin1String(field)).AsFloat() : 0;
}

// The item's total over all locations; anchorsOnOrderAtMain reads the figure kept for one
// location, in another table under another field name.
double anchorsOnOrder()
{
    return stockOnOrder(
        "itmmastr", QStringLiteral("itemcode"), { QStringLiteral("ANCHOR-1/2") }, "quantityonorder");
}

double anchorsOnOrderAtMain()
{
    return stockOnOrder("itemlocs", QStringLiteral("itemcode;location"),
        { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }, "qtyonorder");
}

// Read from the stored header, so it changes only once the commit has written the order.
double orderRevisedAmount(const QString& order)
{
    return stockOnOrder("poheader", QStringLiteral("ponumber"), { order }, "porevisedamt");
}

TEST_F(ChangeOrderWindowTest, TheMenuItemOpensOneWindowNamedWithTheHostTerm)
{
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), TPOVar::CaptionFor(ChangeOrderTerm));
    // The host's term is put into the plural with a capital letter, while an empty term falls back
    // to a fixed caption.
    EXPECT_EQ(TPOVar::CaptionFor(QStringLiteral("variation")), QStringLiteral("Enter Variations"));
    EXPECT_EQ(TPOVar::CaptionFor(QString()), QStringLiteral("Change Order  Entry"));
    // Choosing the menu item again must bring back the open window and not add a second one.
    main->Command(QStringLiteral("po2"))->trigger();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    // The subcontract pages are offered for subcontract orders only.
    EXPECT_FALSE(window->SubcontractPages->Shown());
}

// "Show/Hide Columns" from the line grid's menu lists every column it offers
// by a caption, none by its field's name (standard text, delivery date,
// requisition number, vendor item code and location were).
TEST_F(ChangeOrderWindowTest, TheColumnChoiceListsEveryLineColumnByItsCaption)
{
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    QTableView& view = window->PODetGrid->View();
    // The signal is sent directly, in place of a right click, to have the grid build and show its
    // menu.
    Q_EMIT view.customContextMenuRequested(view.viewport()->rect().center());
    QMenu* menu = window->PODetGrid->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QAction* choice = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Show/Hide Columns"))
            choice = action;
    ASSERT_NE(choice, nullptr);
    // The menu is closed first, so that the column dialog is the next one to open.
    menu->hide();
    QMap<QString, QString> labels;
    // Set up before the action is triggered, because the dialog runs inside that call and has to
    // be answered from within it.
    gridkeys::InNextDialog([&labels](QDialog& dialog) {
        // Collects field name against caption. The dialog is then rejected, which leaves the
        // grid's columns as they were.
        for (const ShowHideLine& line : dynamic_cast<TShowHide&>(dialog).Lines())
            labels.insert(ShowHideLineField(line.text), line.label);
        dialog.reject();
    });
    choice->trigger();
    // A field that is not listed gives an empty text here, so these four checks also prove that
    // the columns are offered.
    EXPECT_EQ(labels.value(QStringLiteral("standardtextcode")), QStringLiteral("Std Text"));
    EXPECT_EQ(labels.value(QStringLiteral("deliverydate")), QStringLiteral("Delivery Date"));
    EXPECT_EQ(labels.value(QStringLiteral("requisitionno")), QStringLiteral("Requisition No"));
    EXPECT_EQ(labels.value(QStringLiteral("supplieritemcode")), QStringLiteral("Vendor Item Code"));
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        EXPECT_NE(it.value(), it.key());
}

TEST_F(ChangeOrderWindowTest, WalkThroughOnTheReadmeOrder)
{
    const QString order = commitReadmeOrder();
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    POVarData& data = window->Data();
    TtbTable& lines = data.podetail;
    // Looks the field up in the line that is current at the time of the call, so it follows the
    // moves, appends and reversal below.
    const auto field
        = [&lines](const char* name) -> TField& { return lines.FieldByName(QLatin1String(name)); };

    // New on an order without change orders: change order "    1".
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    data.OrderBoxExit(order);
    EXPECT_EQ(data.ChangeOrderNumber(), QStringLiteral("    1"));

    // Five more boxes of anchors at Acme's list price.
    lines.First();
    ASSERT_EQ(field("itemcode").AsString().trimmed(), QStringLiteral("ANCHOR-1/2"));
    lines.Edit();
    // Entering the quantity is enough: the rate of 18.00 is filled in and the value follows as 5 x
    // 18.00 = 90.00, all before the line is posted.
    field("qtythistran").SetAsFloat(5);
    EXPECT_EQ(field("thistranunitrate").AsFloat(), 18.0);
    EXPECT_EQ(field("valuethistran").AsFloat(), 90.0);
    lines.Post();

    // A new job line.
    lines.Append();
    // This line has no item code, so the rate is entered by hand; 10 x 6.85 gives 68.50.
    field("job").SetAsString(QStringLiteral("24-1002"));
    field("costcode").SetAsString(QStringLiteral("06-10-100"));
    field("category").SetAsString(QStringLiteral("MAT"));
    field("description").SetAsString(QStringLiteral("Blocking for the new openings"));
    field("qtythistran").SetAsFloat(10);
    field("thistranunitrate").SetAsFloat(6.85);
    EXPECT_EQ(field("valuethistran").AsFloat(), 68.5);
    lines.Post();
    EXPECT_EQ(field("povarid").AsInteger(), 1);

    // The lumber line reversed.
    ASSERT_TRUE(lines.Locate(QStringLiteral("description"), QStringLiteral("2x6x10 SPF framing lumber")));
    // Works on the line found just above and opens a new one with the opposite quantity: -120 x
    // 6.85 = -822.00. It still has to be posted, as happens below.
    window->CreateReversalLineClick();
    EXPECT_EQ(field("qtythistran").AsFloat(), -120.0);
    EXPECT_EQ(field("valuethistran").AsFloat(), -822.0);
    // Compared through FormatJob because the field holds the job in the host's own form, not as it
    // is typed.
    EXPECT_EQ(field("job").AsString(), FormatJob(QStringLiteral("24-1002")));
    lines.Post();

    // 90.00 + 68.50 - 822.00 = -663.50. Posting the lines alone has brought the stored change
    // order up to date.
    EXPECT_EQ(storedAmount(order, 1), 90 + 68.5 - 822);
    EXPECT_EQ(window->POVarAmount->text(), QStringLiteral("-663.50"));
    CaptureForReview(*main, QStringLiteral("change-order-entry"));

    // A second change order, made and deleted, leaves the first as it was.
    script.answer(DialogButton::Yes, QStringLiteral("uncommitted change order(s) exist"));
    // Change order 1 is still uncommitted, so New asks before it starts another.
    window->NewClick();
    EXPECT_EQ(data.ChangeOrderNumber(), QStringLiteral("    2"));
    lines.Append();
    // A lump sum: the value is entered without a quantity or a rate.
    field("description").SetAsString(QStringLiteral("Dumpster"));
    field("valuethistran").SetAsFloat(250);
    lines.Post();
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this change order?"));
    window->DeleteClick();
    EXPECT_EQ(storedAmount(order, 2), -1);
    EXPECT_EQ(storedAmount(order, 1), 90 + 68.5 - 822);
    EXPECT_EQ(data.ChangeOrderNumber(), QStringLiteral("    1"));
    // The order's four lines, the new job line and the reversal. The extra anchors sit on an
    // existing line, and the deleted change order took its own line with it.
    EXPECT_EQ(lines.RecordCount(), 6);
    EXPECT_FALSE(lines.Locate(QStringLiteral("description"), QStringLiteral("Dumpster")));

    // Its approval, once Data Folder Settings has "Use Advanced Approval System".
    RecordingDesktopLauncher launcher;
    // The guard also runs when an ASSERT leaves the test early, so the two globals never reach the
    // next test changed.
    const auto reset = qScopeGuard([] {
        UseAdvancedApproval = false;
        UserID = QStringLiteral("DEMO");
    });
    {
        // The lock on the settings is claimed before the form opens, as the form is created here
        // directly and not from the menu.
        ASSERT_TRUE(ControlSettingsEditor::ClaimLock(*GFDM));
        TControlForm settings(*QZDM, *GFDM, main.get());
        auto* advanced = settings.findChild<QCheckBox*>(QStringLiteral("useextapprval"));
        ASSERT_NE(advanced, nullptr);
        ASSERT_FALSE(advanced->isChecked());
        advanced->click();
        settings.OKBtnClick();
        ASSERT_EQ(settings.result(), QDialog::Accepted);
    }
    // Accepting the form has to switch the running program over, not only store the setting.
    ASSERT_TRUE(UseAdvancedApproval);
    // Taken before the approval, so that the refused commit and the later good one are both
    // measured against the same figures.
    const double anchors = anchorsOnOrder();
    const double revised = orderRevisedAmount(order);
    // "Authorization" MARIA on the Defaults page, "Approvals" and Yes: Commit refuses.
    window->Pages->setCurrentIndex(1);
    auto* authorization = window->findChild<TDBLookupCombo*>(QStringLiteral("approvalID"));
    ASSERT_NE(authorization, nullptr);
    // F4 works on the box that has the focus. The row is then found in the list's own data, and
    // closing with true takes it over.
    authorization->setFocus();
    QTest::keyClick(authorization, Qt::Key_F4);
    ASSERT_TRUE(authorization->LookupSource()->DataSet()->Locate(
        QStringLiteral("AUTH"), QStringLiteral("MARIA"), loCaseInsensitive));
    authorization->CloseUp(true);
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    window->ApprovalsAction->trigger();
    // State 1 is still waiting for the approver, and Commit refuses it; the decision below brings
    // it to 3, from which it can be committed.
    EXPECT_EQ(data.POVar.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 1);
    // Through the action the refusal arrives as a message. A direct call to CommitClick throws
    // instead, as the test with the PDF shows.
    window->CommitAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("This order cannot be committed because the approval status of this order is not "
                       "\"Ready to Commit\""));
    EXPECT_EQ(data.ChangeOrderStatus(), 1);
    EXPECT_EQ(anchorsOnOrder(), anchors);
    finishMailing(*window, launcher, QStringLiteral("maria@harbourridge.example"));

    // Signed in as Maria: her decision, herself as committer, then the commit.
    UserID = QStringLiteral("MARIA");
    // From here on everything goes through the new window. The references data, lines and field
    // belong to the one that was finished.
    window = openFromMenu();
    ASSERT_NE(window, nullptr);
    window->POLst->SetValue(order);
    // The order now has a change order, so it is picked up without the question about a first one.
    window->OrderBoxExit();
    ASSERT_EQ(window->Data().ChangeOrderNumber(), QStringLiteral("    1"));
    approveFor(*window, QStringLiteral("MARIA"));
    window->ApprovalsAction->trigger();
    ASSERT_EQ(window->Data().POVar.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 3);
    script.answer(DialogButton::Yes, QStringLiteral("Commit this change order?"));
    window->CommitAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Change Order committed successfully."));
    // Five boxes raise the quantity on order by 50: stock is counted in pieces, ten to the box.
    EXPECT_EQ(anchorsOnOrder() - anchors, 50.0);
    // The commit carries the change order's total into the order, whose revised amount falls by
    // 663.50.
    EXPECT_EQ(orderRevisedAmount(order) - revised, 90 + 68.5 - 822);
}

// On a company without rich text the description edits as plain text: a
// line typed with the keys is stored plain, short description too, as the
// send to job cost and the receipts read it.
TEST_F(ChangeOrderWindowTest, ANewLineTypedWithoutRichTextIsStoredPlain)
{
    // The rest of the test holds only for a company without rich text, so this is checked first.
    ASSERT_FALSE(UseRichText);
    const QString order = commitReadmeOrder();
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    // Offscreen windows are not activated on their own, and without an active window the typed
    // keys would not reach the grid.
    QApplication::setActiveWindow(main.get());
    EXPECT_EQ(window->PODetGrid->ControlType(), QStringList { QStringLiteral("description;CustomEdit;memoedit;F") });
    window->POLst->SetValue(order);
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    window->OrderBoxExit();
    // The column has to be visible before the Tab key can reach it.
    window->ShowLineColumn(QStringLiteral("valuethistran"));
    TDataSet& lines = window->Data().podetail;

    window->PODetGrid->View().setFocus();
    // The new line is started by the grid gaining the focus, so the pending events have to run
    // before the state is checked.
    QApplication::processEvents();
    ASSERT_EQ(lines.State(), TDataSetState::dsInsert) << "entering the grid starts a line";
    ASSERT_TRUE(gridkeys::TabTo(*window->PODetGrid, QStringLiteral("description")));
    gridkeys::Type(QStringLiteral("Extra studs"));
    ASSERT_TRUE(gridkeys::TabTo(*window->PODetGrid, QStringLiteral("valuethistran")));
    gridkeys::Type(QStringLiteral("250"));
    // Moving down leaves the line, and that is what stores it.
    gridkeys::Press(Qt::Key_Down);

    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("podetail"));
    const TableScope scope(stored);
    // The table holds the lines of all orders, so the search names the order too. An exact match
    // on the text would fail if formatting had been stored with it.
    ASSERT_TRUE(stored.Locate(QStringLiteral("ponumber;description"), QVariantList { order, QStringLiteral("Extra studs") }));
    // Nobody typed this field; it has to be filled from the description when the line is stored.
    EXPECT_EQ(stored.FieldByName(QStringLiteral("shortdescription")).AsString(), QStringLiteral("Extra studs"));
    EXPECT_EQ(storedAmount(order, 1), 250.0);
}

// The change order is committed from the keyboard: Alt+C with the new
// line's CO Value still being typed stores the line as typed, and the
// change order is committed at its value.
TEST_F(ChangeOrderWindowTest, AltCCommitsTheChangeOrderWithTheLineBeingTyped)
{
    const QString order = commitReadmeOrder();
    // Taken before the change order exists, so that the difference at the end is its value alone.
    const double revised = orderRevisedAmount(order);
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(main.get());
    window->POLst->SetValue(order);
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    window->OrderBoxExit();
    window->ShowLineColumn(QStringLiteral("valuethistran"));
    window->PODetGrid->View().setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(gridkeys::TabTo(*window->PODetGrid, QStringLiteral("description")));
    gridkeys::Type(QStringLiteral("Extra studs"));
    ASSERT_TRUE(gridkeys::TabTo(*window->PODetGrid, QStringLiteral("valuethistran")));
    gridkeys::Type(QStringLiteral("250"));
    // Queued before the key, because Alt+C asks at once. No Tab or Down comes after the 250, so
    // the amount is still in the cell's editor when the commit starts.
    script.answer(DialogButton::Yes, QStringLiteral("Commit this change order?"));
    gridkeys::Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Change Order committed successfully."));
    // Both figures matter: the change order could be stored at 250.00 and still be committed to
    // the order at an amount from before the typing.
    EXPECT_EQ(storedAmount(order, 1), 250.0);
    EXPECT_EQ(orderRevisedAmount(order) - revised, 250.0);
}

// The guide's change order (docs/guide/orders.md) typed with the keys on the
// shown, maximised window: the order number typed right after maximising, Tab
// and Yes make change order 1; in the grid (with the change columns shown) CO
// Qty on the anchor line, then a new job line cell by cell, each stored with
// Down.
TEST_F(ChangeOrderWindowTest, TheGuidesChangeOrderTypedWithTheKeys)
{
    const QString order = commitReadmeOrder();
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(main.get());
    QApplication::processEvents();
    // Maximised as a clerk does it, right after opening: a click on the
    // frame's maximise button. The order box keeps the focus throughout: it
    // neither says its blank number is wrong nor loses the keys typed next.
    QMdiSubWindow* frame = MdiFrameOf(window);
    ASSERT_FALSE(frame->isMaximized());
    // Committing the order has already left messages, so the list is compared with this copy and
    // not with an empty one.
    const QStringList messagesBefore = script.messages();
    gridkeys::ClickTitleBar(*frame, QStyle::SC_TitleBarMaxButton);
    EXPECT_EQ(script.messages(), messagesBefore);
    ASSERT_TRUE(frame->isMaximized());
    // The keys go to whichever control has the focus, so the order number typed next depends on
    // this.
    EXPECT_EQ(gridkeys::Focused(), window->POLst);
    gridkeys::Type(order);
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    gridkeys::Press(Qt::Key_Tab);
    POVarData& data = window->Data();
    ASSERT_EQ(data.ChangeOrderNumber(), QStringLiteral("    1"));

    // Reads the same list the column dialog shows, ticks the three change columns and applies it,
    // without opening the dialog. The other columns keep their setting.
    std::vector<ShowHideLine> columns = GridShowHideLines(*window->PODetGrid);
    for (ShowHideLine& column : columns)
        if (QStringList { "qtythistran", "thistranunitrate", "valuethistran" }.contains(
                ShowHideLineField(column.text), Qt::CaseInsensitive))
            column.checked = true;
    ApplyShowHideColumns(*window->PODetGrid, columns);

    TtbTable& lines = data.podetail;
    TDBGrid& grid = *window->PODetGrid;
    window->PODetGrid->setFocus();
    lines.First();
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtythistran"), QStringLiteral("5")));
    // Leaving the cell hands the quantity to the line, and the value is worked out then: 5 x 18.00
    // = 90.00.
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("valuethistran")).AsFloat(), 90.0);
    // Going to the last line leaves the anchor line, and Down from there starts a new one.
    lines.Last();
    gridkeys::Press(Qt::Key_Down);
    ASSERT_EQ(lines.State(), TDataSetState::dsInsert);
    using Cell = std::pair<QString, QString>;
    std::vector<Cell> cells { { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
        { "description", "Extra studs" }, { "qtythistran", "10" }, { "thistranunitrate", "6.85" } };
    // Sorted by their place in the grid, so that the cells are filled from left to right with Tab,
    // whatever order the columns are in.
    std::sort(cells.begin(), cells.end(),
        [&](const Cell& a, const Cell& b) { return grid.Model().ColumnOf(a.first) < grid.Model().ColumnOf(b.first); });
    for (const auto& [field, text] : cells) {
        ASSERT_TRUE(gridkeys::TypeInto(grid, field, text));
        gridkeys::Press(Qt::Key_Tab);
    }
    EXPECT_EQ(lines.FieldByName(QStringLiteral("valuethistran")).AsFloat(), 68.5);
    // The cell must show the worked-out value with two decimals while the line is still being
    // entered.
    EXPECT_EQ(gridkeys::CellText(grid, window->PODetGrid->Model().CurrentRow(), QStringLiteral("valuethistran")),
        QStringLiteral("68.50"));
    // Stores the job line and goes on to another, empty one. The stored total is now 90.00 + 68.50
    // = 158.50.
    gridkeys::Press(Qt::Key_Down);
    EXPECT_EQ(storedAmount(order, 1), 90 + 68.5);
    CaptureForReview(*main, QStringLiteral("change-order-typed"));

    // Drops the empty line that Down has started; after that the last line is the stored job line.
    lines.Cancel();
    lines.Last();
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("description")).AsString().contains(QStringLiteral("Extra studs")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("costcode")).AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("category")).AsString().trimmed(), QStringLiteral("MAT"));
}

// The Defaults page: "Deliver to Job" opens the job picker on F4 and on
// "..."; "Authorization" and "Committer" drop the host's approvals list.
TEST_F(ChangeOrderWindowTest, DefaultsPageOffersTheJobPickerAndTheApprovalsList)
{
    const QString order = commitReadmeOrder();
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    window->Data().OrderBoxExit(order);
    QStringList dialogs;
    // Notes the title of each dialog and turns it down, so the picker opens but the job stays as
    // it was.
    window->RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    window->Pages->setCurrentIndex(1);
    window->DeliverToJob->setFocus();
    QTest::keyClick(window->DeliverToJob, Qt::Key_F4);
    window->DeliverToJobButton->click();
    EXPECT_EQ(dialogs, QStringList({ QStringLiteral("Job Lookup"), QStringLiteral("Job Lookup") }));
    // A job typed with or without its separator is kept as the host keys
    // it and shown as the host writes it.
    TDataSet& header = window->Data().poheader;
    header.Edit();
    // Each round selects the old text first, so that the typed job replaces it. Return hands it to
    // the field, which must then hold the host's form.
    for (const testsupport::TypedHeaderJob& c : testsupport::kTypedHeaderJobs) {
        SCOPED_TRACE(c.typed);
        window->DeliverToJob->setFocus();
        window->DeliverToJob->selectAll();
        QTest::keyClicks(window->DeliverToJob, QLatin1String(c.typed));
        QTest::keyClick(window->DeliverToJob, Qt::Key_Return);
        EXPECT_EQ(header.FieldByName(QStringLiteral("job")).AsString(), QLatin1String(c.stored));
        // The box shows the job in its written form once it has lost the focus, so the focus is
        // moved away before the display is compared.
        window->Pages->setFocus();
        EXPECT_EQ(window->DeliverToJob->displayText().trimmed(), QLatin1String(c.shown));
    }
    // The jobs were typed only to look at the result; the order keeps the one it had.
    header.Cancel();

    // Each name serves twice: it finds the box on the page and, further down, the field of the
    // change order that the choice must end up in.
    for (const char* field : { "approvalID", "commitID" }) {
        SCOPED_TRACE(field);
        auto* box = window->findChild<TDBLookupCombo*>(QLatin1String(field));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        ASSERT_TRUE(box->IsDroppedDown());
        QStringList titles;
        for (const GridColumn& column : box->DropDownGrid().Columns())
            titles << column.title;
        EXPECT_EQ(titles, QStringList({ QStringLiteral("Code"), QStringLiteral("Name") }));
        ASSERT_TRUE(box->LookupSource()->DataSet()->Locate(
            QStringLiteral("AUTH"), QStringLiteral("MARIA"), loCaseInsensitive));
        box->CloseUp(true);
        EXPECT_EQ(window->Data().POVar.FieldByName(QLatin1String(field)).AsString().trimmed(),
            QStringLiteral("MARIA"));
    }
}

TEST_F(ChangeOrderWindowTest, ApprovedCommittedAndPrintedToPdf)
{
    RecordingDesktopLauncher launcher;
    // Pending events run first, because the report module is needed from the next line on.
    QCoreApplication::processEvents();
    ASSERT_NE(CRPEDM, nullptr);
    const QString reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
    designs::InstallDesigns(reportFolder);
    CRPEDM->Settings.ReportFolder = reportFolder;
    // As both globals are changed below, they are put back even if a check ends the test early.
    const auto reset = qScopeGuard([] {
        UseAdvancedApproval = false;
        UserID = QStringLiteral("DEMO");
    });
    const QString order = commitReadmeOrder();
    // Data Folder Settings: "Use Advanced Approval System".
    UseAdvancedApproval = true;
    // Three figures from before the change order. The pending approval must leave them alone, and
    // the commit must move them.
    const double anchors = anchorsOnOrder();
    const double anchorsAtMain = anchorsOnOrderAtMain();
    const double revised = orderRevisedAmount(order);

    // The buyer: change order 1 of five more boxes of anchors for Maria's approval.
    TPOVar* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    POVarData& data = window->Data();
    window->POLst->SetValue(order);
    script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
    window->OrderBoxExit();
    ASSERT_EQ(data.ChangeOrderNumber(), QStringLiteral("    1"));
    // The approver has to be stored with the change order before Approvals runs, since the notice
    // goes to that person's address.
    data.POVar.Edit();
    data.POVar.FieldByName(QStringLiteral("approvalID")).SetAsString(QStringLiteral("MARIA"));
    data.POVar.Post();
    TtbTable& lines = data.podetail;
    lines.First();
    ASSERT_EQ(
        lines.FieldByName(QStringLiteral("itemcode")).AsString().trimmed(), QStringLiteral("ANCHOR-1/2"));
    lines.Edit();
    lines.FieldByName(QStringLiteral("qtythistran")).SetAsFloat(5);
    lines.Post();
    // Taken from the change order itself and used again after the commit, when the order's revised
    // amount must have grown by exactly this much.
    const double value = data.POVar.FieldByName(QStringLiteral("povaramount")).AsFloat();
    EXPECT_EQ(value, 90.0);
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    window->ApprovalsAction->trigger();
    ASSERT_EQ(data.POVar.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 1);
    // Pending approval: no commit.
    EXPECT_THROW(window->CommitClick(), Exception);
    EXPECT_EQ(storedAmount(order, 1), 90.0);
    EXPECT_EQ(anchorsOnOrder(), anchors);
    finishMailing(*window, launcher, QStringLiteral("maria@harbourridge.example"));
    // The subject is part of the mail link, so its blanks appear there as %20.
    EXPECT_TRUE(
        launcher.requests()[0].target.contains(QStringLiteral("Change%20Order%20Approvals%20Advice")));

    // Maria approves it, commits it and prints it to a PDF file.
    UserID = QStringLiteral("MARIA");
    window = openFromMenu();
    ASSERT_NE(window, nullptr);
    // The first window has been finished, so data is no longer used and the approver's window gets
    // its own reference.
    POVarData& approver = window->Data();
    window->POLst->SetValue(order);
    window->OrderBoxExit();
    ASSERT_EQ(approver.ChangeOrderNumber(), QStringLiteral("    1"));
    approveFor(*window, QStringLiteral("MARIA"));
    window->ApprovalsAction->trigger();
    ASSERT_EQ(approver.POVar.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 3);
    script.answer(DialogButton::Yes, QStringLiteral("Commit this change order?"));
    window->CommitAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Change Order committed successfully."));
    EXPECT_EQ(approver.ChangeOrderStatus(), 2);
    EXPECT_EQ(anchorsOnOrder() - anchors, 50.0);
    // The commit has to raise both figures alike, the item's total and the one kept for the
    // location.
    EXPECT_EQ(anchorsOnOrderAtMain() - anchorsAtMain, 50.0);
    EXPECT_EQ(orderRevisedAmount(order) - revised, value);

    const QString pdf = reportFolder + QStringLiteral("change-order.pdf");
    // Replaces the approval callback, as the next dialog the window runs is the print dialog.
    window->RunDialog = [&](QDialog& dialog) {
        auto& print = dynamic_cast<TPOVarPrintDialog&>(dialog);
        EXPECT_EQ(print.DesignList->currentText(), QStringLiteral("PO Change Order.crs"));
        EXPECT_GE(print.DesignList->findText(QStringLiteral("PO Change Order Fax.crs")), 0);
        print.PrintToFile->setChecked(true);
        print.FileTypes->setCurrentIndex(print.FileTypes->findText(QStringLiteral("PDF")));
        // The file name is queued before the click, since printing to a file asks for it during
        // the click.
        script.saveFile(pdf);
        print.PrintButton->click();
        return print.result();
    };
    window->PrintAction->trigger();
    // The size is 0 for a missing file as well as for an empty one, so this one check covers both.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    TtbTable header(&QZDM->KQDATA);
    header.SetTableName(QStringLiteral("povar"));
    header.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
    const TableScope scope(header);
    // Looked up in a fresh table, so the printed mark and both names are checked as stored.
    ASSERT_TRUE(header.FindKey({ order, orders::ChangeOrderNumberText(1) }));
    EXPECT_TRUE(header.FieldByName(QStringLiteral("printed")).AsBoolean());
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvedby")).AsString().trimmed(), QStringLiteral("MARIA"));
    EXPECT_EQ(
        header.FieldByName(QStringLiteral("committedby")).AsString().trimmed(), QStringLiteral("MARIA"));
    CaptureForReview(*main, QStringLiteral("change-order-committed"));
}

}
