// The Reports menus and the tool bar of the main window on the sample
// company: the first start's report-menu update, the groups, running a report
// through the report dialog, the recent reports, the refusals of a report
// choice, the tool bar's buttons per view and the rights they follow.

#include "shell/UMain.h"

#include "reports/UCRPEDM.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QToolBar>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/ProgramVersion.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "host/sample/SampleInstallation.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UPrintDlg.h"
#include "shell/MenuCatalogue.h"
#include "shell/ToolbarCommands.h"
#include "shell/UToolbarForm.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/shell/PlainTaskWindows.h"
#include "tests/support/TestSupport.h"

namespace {

// The last argument must stay equal to the demoCredential that SetUp gives the sample company, so
// change the two together.
StartupArguments purchasing()
{
    return StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(), QStringLiteral("po"),
        QStringLiteral("Splash"), QStringLiteral("DEMO"), QStringLiteral("secret") });
}

// Nothing is filtered out and the menu's order is kept, so a test can check the first entry or
// compare two whole lists.
QStringList captions(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions())
        result << action->text();
    return result;
}

// Searches exactly one level down: the group must be an action with a submenu, and the title must
// match an item's text in full. The first match wins; with none the result is null, so callers
// assert on it before they trigger it.
QAction* entry(const QMenu& menu, const QString& group, const QString& title)
{
    for (const QAction* action : menu.actions()) {
        if (action->text() == group && action->menu() != nullptr) {
            for (QAction* item : action->menu()->actions()) {
                if (item->text() == title)
                    return item;
            }
        }
    }
    return nullptr;
}

// Each test builds its TMainForm as a local of the test body, so the form is destroyed before
// TearDown deletes the global GFDM, and the fixture's services outlive both.
class ReportMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so it is kept here for TearDown to
        // put back.
        previousFolder_ = QDir::currentPath();
        SampleInstallationOptions options;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.credentialIterations = testsupport::kQuickCredentialIterations;
        // With job cost: the jobs are looked up and inventory costs go to it.
        for (const char* code : { "BLI", "BLS", "EQM", "EQS", "TXM", "ABM" })
            options.company.missingLedgers << QString::fromLatin1(code);
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.company.security = false;
        // Taken from the program instead of written out, so the sample data stays at the running
        // program's version when that changes.
        options.dataVersion = ProgramVersion();
        options.designsFolder = QStringLiteral(DESIGNS_FOLDER);
        host = SampleInstallation::create(options);
        // The arguments from purchasing() carry no folder; the process has to stand in the company
        // folder before a test builds its form.
        QDir::setCurrent(host.companyFolder);
        dataFolder = host.companyFolder + QStringLiteral("/PVData/Qzdata/");
    }
    void TearDown() override
    {
        // SetUp does not create GFDM, and deleting a null pointer is harmless. The reset to null
        // keeps the next test from meeting a dangling pointer.
        delete GFDM;
        GFDM = nullptr;
        QDir::setCurrent(previousFolder_);
        CompanyName.clear();
    }
    // The values follow the order of the field names. Type 1 puts the row in the purchasing
    // reports; tests call this before building the form, so that the row is there when the menus
    // are filled.
    void addRow(const char* file, const char* title)
    {
        gfdmtest::appendRows(dataFolder, QStringLiteral("rmenu"), { "rname", "rdesc", "menugroup", "rtype" },
            { { QString::fromLatin1(file), QString::fromLatin1(title), "Order Reports", 1 } });
    }

    ScriptedDialogService script;
    PlainTaskWindows windows;
    // Has to be declared before printerInstallation, which is constructed from it: members are
    // built in order of declaration and destroyed in reverse.
    report::RecordingPrinterService printers { { QStringLiteral("Office") }, QStringLiteral("Office") };
    const report::PrinterServiceInstallation printerInstallation { printers };
    SampleInstallation host;
    QString dataFolder;

private:
    QString previousFolder_;
};

TEST_F(ReportMenusTest, FirstStartRegistersTheDesignsAndAMenuReportPreviews)
{
    // A company whose registry holds no report yet.
    {
        // The inner scope destroys the table and the database before the form starts on the same
        // folder.
        TtbDatabase files;
        files.SetDirectory(dataFolder);
        TtbTable rmenu(&files);
        rmenu.SetTableName(QStringLiteral("rmenu"));
        rmenu.EmptyTable();
    }
    // Queued before the form exists, because the update's message comes up while the form starts
    // and would find no answer afterwards.
    script.answer(DialogButton::Ok, QStringLiteral("will now update your report Menu"));
    TMainForm form(purchasing());
    form.show();
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("This procedure will now update your report menus")));
    // Kept for the end of the test, where the menu must be the same after a switch to Inventory
    // and back.
    const QStringList groups = captions(*form.ReportsPO);
    EXPECT_EQ(groups.first(), "Report Manager");
    EXPECT_TRUE(groups.contains("Order Reports"));
    EXPECT_TRUE(groups.contains("PO Forms"));
    EXPECT_FALSE(groups.contains("Stock Reports"));
    EXPECT_TRUE(captions(*form.ReportsIC).contains("Stock Reports"));

    QAction* report
        = entry(*form.ReportsPO, QStringLiteral("Order Reports"), QStringLiteral("Open Orders by Job"));
    ASSERT_NE(report, nullptr);
    QStringList panels;
    int previewPages = 0;
    // trigger() does not return while the modal dialog is open. The zero timer is therefore set
    // first and fires inside the dialog's own event loop, where the lambda inspects the dialog and
    // must close it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TPrintDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const TPrintDlg::RangePanel& panel : dialog->Panels)
            panels << panel.spec.name;
        dialog->Run(1);
        // Read while the dialog is still open. With no preview window the count stays 0 and the
        // check after trigger() fails instead of a null pointer being followed.
        previewPages = CRPEDM->PreviewWindow() != nullptr ? CRPEDM->PreviewWindow()->pageCount() : 0;
        dialog->reject();
    });
    report->trigger();
    EXPECT_EQ(panels, QStringList({ "Dates", "Jobs" }));
    EXPECT_GE(previewPages, 1);
    EXPECT_EQ(form.RecentReportList().first(), "Open Orders by Job");

    // A view switch rebuilds the menus without asking again; the stock
    // report's ranges look up the company's items and locations.
    form.Command(QStringLiteral("Inventory"))->trigger();
    QAction* stock = entry(*form.ReportsIC, QStringLiteral("Stock Reports"), QStringLiteral("Stock Status"));
    ASSERT_NE(stock, nullptr);
    QStringList lookups;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TPrintDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const TPrintDlg::RangePanel& panel : dialog->Panels) {
            // Counts only ranges whose lower field is a lookup combo; a range with another kind of
            // field is passed over. The text added is the untouched upper limit.
            if (qobject_cast<TDBLookupCombo*>(panel.fromText) != nullptr)
                lookups << panel.spec.name + QLatin1Char(' ') + panel.toText->text();
        }
        dialog->reject();
    });
    stock->trigger();
    // The upper limits start as a run of z, 20 of them for items and 10 for locations.
    EXPECT_EQ(lookups, QStringList({ "Items " + QString(20, 'z'), "Locs " + QString(10, 'z') }));
    // The list belongs to the view: the order report run earlier is absent here. The dialog was
    // rejected without a run, so choosing a report is enough to list it.
    EXPECT_EQ(form.RecentReportList(), QStringList({ "Stock Status" }));
    form.Command(QStringLiteral("Orders"))->trigger();
    EXPECT_EQ(captions(*form.ReportsPO), groups);
}

TEST_F(ReportMenusTest, ChoicesWithoutADesignAreRefused)
{
    // Both rows reach the menu although neither can be opened; the file name is judged only when
    // the report is chosen.
    addRow("PO Missing.crs", "Missing Design");
    addRow("..\\PO Open Orders by Job.crs", "Outside");
    TMainForm form(purchasing());
    form.show();
    QAction* missing
        = entry(*form.ReportsPO, QStringLiteral("Order Reports"), QStringLiteral("Missing Design"));
    ASSERT_NE(missing, nullptr);
    missing->trigger();
    EXPECT_TRUE(script.messages().last().startsWith("Report does not exist in the reports location."));

    // This action stands in no menu and has no row. Its text loses the ampersand on the way to the
    // message, so "&Gone" is reported as "Gone".
    QAction stale(QStringLiteral("&Gone"));
    form.DoReport(&stale);
    EXPECT_EQ(script.messages().last(), "Report Gone File Not Found");

    QAction* outside = entry(*form.ReportsPO, QStringLiteral("Order Reports"), QStringLiteral("Outside"));
    ASSERT_NE(outside, nullptr);
    // DoReport is called directly, not through trigger(), so the exception reaches the test
    // without passing through Qt's signal delivery.
    EXPECT_THROW(form.DoReport(outside), Exception);
    // The newest choice comes first, and all three refused ones are listed, even the one that
    // threw. Only the first three are compared, so older entries do not matter.
    EXPECT_EQ(form.RecentReportList().mid(0, 3), QStringList({ "Outside", "Gone", "Missing Design" }));
}

// Writes the bar as words in order: "|" for a separator, the caption for a button, "[box]" for an
// action without text. Separators are tested first, since they have no text either and would
// otherwise come out as boxes.
QStringList buttons(const TMainForm& form)
{
    QStringList result;
    for (const QAction* action : form.ToolBarStrip->actions()) {
        if (action->isSeparator())
            result << "|";
        else if (!action->text().isEmpty())
            result << action->text();
        else
            result << "[box]";
    }
    return result;
}

// Returns null when the current view's bar lacks the button. The tests ask again before each
// trigger instead of keeping the pointer, because a view switch or BuildToolBar changes the bar.
QAction* button(const TMainForm& form, const QString& text)
{
    for (QAction* action : form.ToolBarStrip->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST_F(ReportMenusTest, EachViewHasItsOwnButtonsAndTheyFollowTheRights)
{
    addRow("PO Open Orders by Job.crs", "Open Orders by Job");
    TMainForm form(purchasing());
    form.show();
    EXPECT_EQ(buttons(form),
        QStringList({ "|", "Exit", "|", "Purchase Orders", "Change Orders", "Receipts", "Invoices",
            "Send Orders To Job Cost", "|", "PO Inquiry", "|", "[box]", "|", "Whats this" }));
    form.Command(QStringLiteral("Inventory"))->trigger();
    EXPECT_EQ(buttons(form),
        QStringList({ "|", "Exit", "|", "Stock Receipts", "Stock Issues", "Stock Transfers",
            "Prepare For Physical", "Enter Physical Count", "Post Physical",
            "Send Inventory Cost To Job Cost", "|", "[box]", "|", "Whats this" }));

    // Customize in the Orders view: the Inventory view keeps its buttons.
    form.Command(QStringLiteral("Orders"))->trigger();
    {
        // The callback holds a reference to the form, so the dialog lives in a scope that ends
        // well before the form does.
        TToolbarForm customize(true, [&form] { form.BuildToolBar(); });
        // The category is found by name, so its position may change. It has to be selected before
        // the loop, which reads the commands listed for it.
        customize.Categories->setCurrentRow(toolbar::Categories().indexOf("Tasks"));
        for (int row = 0; row < customize.Commands->count(); ++row) {
            if (customize.Commands->item(row)->text() == "Process Pending Orders")
                customize.Commands->item(row)->setCheckState(Qt::Checked);
        }
        customize.OkClick();
    }
    // An assertion, because the same lookup is followed without a check further down.
    ASSERT_NE(button(form, "Process Pending Orders"), nullptr);
    form.Command(QStringLiteral("Inventory"))->trigger();
    EXPECT_EQ(button(form, "Process Pending Orders"), nullptr);
    form.Command(QStringLiteral("Orders"))->trigger();

    // Without the right the button does nothing; with it, it opens the window.
    form.DisableAllCommands();
    // The button is still on the bar here; only its effect is gone, which the empty window area
    // shows.
    button(form, "Process Pending Orders")->trigger();
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    // Granting the right of po12 alone is enough for this button, which ties the button to the
    // menu command's right and not to one of its own.
    form.ApplyGroupRights({ RightOfCommand(QStringLiteral("po12")) });
    button(form, "Process Pending Orders")->trigger();
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 1);
}

TEST_F(ReportMenusTest, SendInventoryCostsRefusesWhilePostingAndTheRecentBoxRunsAReport)
{
    addRow("PO Open Orders by Job.crs", "Open Orders by Job");
    TMainForm form(purchasing());
    form.show();
    form.Command(QStringLiteral("Inventory"))->trigger();
    form.ApplyGroupRights({ RightOfCommand(QStringLiteral("ic7")) });
    ASSERT_NE(button(form, "Send Inventory Cost To Job Cost"), nullptr);
    // Needs the form above, since the fixture does not set up GFDM itself. If the claim failed,
    // the refusal checked below would have nothing to cause it.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendInventoryCosts));
    button(form, "Send Inventory Cost To Job Cost")->trigger();
    // last() must not be called on an empty list, so this check has to stop the test.
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_EQ(script.messages().last(), PostingFlagRefusal(PostingFlag::SendInventoryCosts));
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    // Nothing else changes between the two clicks, so the window that opens next shows that the
    // flag alone held the command back.
    ReleasePostingFlag(*GFDM, PostingFlag::SendInventoryCosts);
    button(form, "Send Inventory Cost To Job Cost")->trigger();
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 1);

    // Added while the Inventory view is current, though the row is a purchasing report: the box
    // can run a title of either type.
    form.AddRecentReport(QStringLiteral("Open Orders by Job"));
    auto* box = form.ToolBarStrip->findChild<QComboBox*>(QStringLiteral("RecentReports"));
    ASSERT_NE(box, nullptr);
    // The box is filled when it drops down, so this call must come before its entries are counted.
    form.RecentReportsDropDown(*box);
    ASSERT_EQ(box->count(), 1);
    QString opened;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TPrintDlg*>(QApplication::activeModalWidget())) {
            opened = dialog->windowTitle();
            dialog->reject();
        }
    });
    // Qt emits textActivated only for a user's choice, not when code sets the index, so the test
    // emits it itself.
    Q_EMIT box->textActivated(box->itemText(0));
    // The dialog's title is the design's file name without its extension, not the title shown in
    // the menu, which lacks the "PO".
    EXPECT_EQ(opened, "PO Open Orders by Job");
}

}
