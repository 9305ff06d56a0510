// The main window's menus on a sample company: the two views, the rights of
// the user, single-instance windows, posting-flag refusals, the shell
// commands and the hidden code formatter.

#include "shell/UMain.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/ProgramVersion.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "host/sample/SampleInstallation.h"
#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/ToolBar.h"
#include "returns/forms/URACodes.h"
#include "returns/forms/URAEntry.h"
#include "returns/forms/URAInquiry.h"
#include "shell/SetupWindows.h"
#include "shell/TaskWindows.h"
#include "shell/UAbout.h"
#include "shell/UserRights.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/shell/PlainTaskWindows.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the main window on a sample host company and checks what its commands show, open, refuse or
// hand to the desktop. SetUp creates the company and makes its folder current; a test then builds
// a TMainForm from start-up arguments, triggers commands by key and reads back windows, counters
// and messages. Dialogs end up in script and desktop launches in launcher. Task windows come from
// a registry that outlasts a form, so tests that register their own clear them again. A closed
// window counts as gone only after its deferred delete has been delivered.
StartupArguments menuArgumentsFor(const char* mode, const char* user = "DEMO")
{
    // The arguments go by position: program, two empty places, mode, splash word, user and
    // credential. The last two turn up again in the call to the companion library.
    return StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(), QString::fromUtf8(mode),
        QStringLiteral("Splash"), QString::fromUtf8(user), QStringLiteral("secret") });
}

// A menu widget is visible only while it is popped up; whether the menu bar offers it is a
// property of its menu action.
bool mainMenuShown(const QMenu* menu) { return menu->menuAction()->isVisible(); }

// A sample host company with the program's data; the company folder is the
// current folder, as when the host starts the program.
class MainMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the current folder changes, so that TearDown can put it back.
        previousFolder_ = QDir::currentPath();
        SampleInstallationOptions options;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.credentialIterations = testsupport::kQuickCredentialIterations;
        // Start-up opens the host bridge on the real core library, which needs
        // the payables and general ledgers.
        for (const char* code : { "BLI", "BLS", "EQM", "EQS", "JCM", "TXM", "ABM" })
            options.company.missingLedgers << QString::fromLatin1(code);
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        // Any user id opens the host company; the program's own rights are tested.
        options.company.security = false;
        // The data carries the version of the running program, so the two agree at start-up.
        options.dataVersion = ProgramVersion();
        host = SampleInstallation::create(options);
        // Relative paths now lead into the company folder; the companion test reads its call
        // record that way.
        QDir::setCurrent(host.companyFolder);
        dataFolder = host.companyFolder + QStringLiteral("/PVData/Qzdata/");
        // A registered report, so that no start offers the report-menu update.
        gfdmtest::appendRows(dataFolder, QStringLiteral("rmenu"), { "rname", "rdesc", "menugroup", "rtype" },
            { { "PO Open Orders by Job.crs", "Open Orders by Job", "Order Reports", 1 } });
        // A global that one test turns off, so every test has to begin with it on.
        MayEnterAPInvoices = true;
    }
    void TearDown() override
    {
        // The workstation module outlives a main window that was never closed.
        delete GFDM;
        // Cleared after the delete, so that a later TearDown without a new module deletes null and
        // not a dead pointer.
        GFDM = nullptr;
        QDir::setCurrent(previousFolder_);
        CompanyName.clear();
    }

    QList<QMdiSubWindow*> children(const TMainForm& form) const { return form.mdiArea()->subWindowList(); }
    void closeChildren(const TMainForm& form) const
    {
        // The window list is a copy, so closing windows does not disturb the loop.
        for (QMdiSubWindow* child : children(form))
            child->close();
        // No event loop runs between the steps of a test, so the deferred deletes have to be
        // delivered by hand before anything counts windows again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
    PlainTaskWindows windows;
    SampleInstallation host;
    QString dataFolder;

private:
    QString previousFolder_;
};

// Both views are chosen on the same form, so the second pass also shows that the first view's
// menus are taken away again.
TEST_F(MainMenusTest, TheViewSwitchShowsOneViewsMenus)
{
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    struct View {
        const char* item;
        const char* title;
        const char* modeKey;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // po34 belongs to both views and is in both shown lists, while View is hidden in both. The
    // mode keys differ in case, "orders" and "Inventory", and are compared exactly.
    const std::vector<View> views = {
        { "Orders", "Harbour Ridge Builders Inc. - Purchasing", "orders",
            { "TasksPO", "POSetup", "InquiryPO", "ReportsPO", "MoveDataPO", "po17", "po21", "po22", "po34" },
            { "TasksIC", "IVSetup", "InquiryIC", "ReportsIC", "Movedataic", "ic18", "ic20", "View" } },
        { "Inventory", "Harbour Ridge Builders Inc. - Inventory", "Inventory",
            { "TasksIC", "IVSetup", "InquiryIC", "ReportsIC", "Movedataic", "ic18", "ic20", "po34" },
            { "TasksPO", "POSetup", "InquiryPO", "ReportsPO", "MoveDataPO", "po17", "po21", "po22",
                "View" } },
    };
    // The names in the lists mix menus and single commands. A name that is no menu is looked up as
    // a command, and each kind has its own test for being visible.
    const auto visible = [&](const char* name) {
        const QString key = QString::fromUtf8(name);
        return form.Menu(key) != nullptr ? mainMenuShown(form.Menu(key)) : form.Command(key)->isVisible();
    };
    for (const View& view : views) {
        form.Command(QString::fromUtf8(view.item))->trigger();
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(view.title));
        EXPECT_EQ(ModeKey, QString::fromUtf8(view.modeKey));
        for (const char* name : view.shown)
            EXPECT_TRUE(visible(name)) << view.item << " " << name;
        for (const char* name : view.hidden)
            EXPECT_FALSE(visible(name)) << view.item << " " << name;
        EXPECT_TRUE(mainMenuShown(form.SysTools));
        EXPECT_FALSE(mainMenuShown(form.Code1));
        // Without the companion libraries their commands stay hidden.
        EXPECT_FALSE(form.Command(QStringLiteral("po23"))->isVisible());
        EXPECT_FALSE(form.Command(QStringLiteral("sys10"))->isVisible());
        const bool orders = ModeKey == QLatin1String("orders");
        // Opens one window of the view, so that the captured main window is not empty.
        form.Command(orders ? QStringLiteral("po1") : QStringLiteral("ic1"))->trigger();
        CaptureForReview(form, QStringLiteral("main-window-") + ModeKey.toLower());
        QMenu* tasks = orders ? form.TasksPO : form.TasksIC;
        CaptureForReview(*tasks, QStringLiteral("main-menu-tasks-") + ModeKey.toLower());
        // Puts the popup away before the windows close and the next view is chosen.
        tasks->hide();
        closeChildren(form);
    }
    // Item by item as the menus list them.
    QStringList tasks;
    // Separators are actions too and would add empty texts to the list.
    for (QAction* action : form.TasksPO->actions())
        if (!action->isSeparator())
            tasks << action->text();
    // The lists are compared place by place, so a moved item fails as well as a missing one. The
    // ampersands mark the access keys and are part of the text.
    EXPECT_EQ(tasks,
        QStringList(
            { "Enter &Orders", "&Process Pending Orders", "Enter Change Orders", "Enter Re&turn Authorities",
                "Enter Re&quisitions", "Administer &Mobile Orders", "Enter &Receipts", "Enter &Invoices",
                "Send Orders to &Job Cost", "Send Invoices to &Accounts Payable", "Close Orders" }));
    // The blank at the end belongs to the expected text, here and in the status tip below.
    EXPECT_EQ(form.Command(QStringLiteral("sy9"))->text(), QStringLiteral("File &Tools "));
    EXPECT_EQ(
        form.Command(QStringLiteral("ic18"))->statusTip(), QStringLiteral("Import Issues from text file "));
}

// With the host's service management, "SM Synchronization" is enabled
// while the data folder synchronises items and disabled while it does not,
// each time the settings are loaded.
TEST_F(MainMenusTest, SmSynchronizationFollowsTheItemSynchronisationSetting)
{
    TMainForm form(menuArgumentsFor("iv"));
    // The test works on the settings module directly, so it stops here if start-up did not create
    // it.
    ASSERT_NE(QZDM, nullptr);
    // Keeps the value found after start-up, both to check it below and to restore the global at
    // the end.
    const bool smPresent = SMPresent;
    SMPresent = true;
    QAction* item = form.Command(QStringLiteral("ic20"));
    ASSERT_TRUE(item->isVisible());
    // The sample has the service side and ticks "Synchronize Items".
    EXPECT_TRUE(smPresent);
    EXPECT_TRUE(item->isEnabled());
    // The item starts out enabled, so off, on, off covers the change in both directions and one
    // repeat.
    for (const bool synchronise : { false, true, false }) {
        // Stores the setting in the first control record and closes the table before loading. It
        // is the load that moves the menu item, not the edit.
        QZDM->Control.Open();
        QZDM->Control.First();
        QZDM->Control.Edit();
        QZDM->Control.FieldByName(QStringLiteral("syncsm")).SetAsBoolean(synchronise);
        QZDM->Control.Post();
        QZDM->Control.Close();
        QZDM->LoadControlSettings();
        EXPECT_EQ(item->isEnabled(), synchronise);
    }
    SMPresent = smPresent;
}

// Reloading the settings (the Report Manager's save, Data Folder Settings'
// save) with "Synchronize Items" on gives "SM Synchronization" back only to
// a user whose group grants it, and the rights check answers as the item.
TEST_F(MainMenusTest, SmSynchronizationKeepsTheUsersRightAcrossReloads)
{
    {
        // Starts and ends the program once as DEMO before the other users are added, so DEMO's is
        // the first start on this data folder.
        TMainForm first(menuArgumentsFor("iv", "DEMO"));
    }
    // Column i20 carries the right to command ic20: CLERKS lack it and SERVICE have it.
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERGROUP"),
        { QStringLiteral("group"), QStringLiteral("i1"), QStringLiteral("i20") },
        { { QStringLiteral("CLERKS"), true, false }, { QStringLiteral("SERVICE"), true, true } });
    // The users name their group as "Service" where the group row says "SERVICE". SAM gets his
    // right all the same, so the match ignores case.
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERS"),
        { QStringLiteral("userid"), QStringLiteral("group") },
        { { QStringLiteral("ANN"), QStringLiteral("Clerks") },
            { QStringLiteral("SAM"), QStringLiteral("Service") } });
    const bool smPresent = SMPresent;
    // Each user gets a form of his own, because the user comes in with the start-up arguments.
    for (const auto& [user, granted] : { std::pair { "ANN", false }, std::pair { "SAM", true } }) {
        SCOPED_TRACE(user);
        TMainForm form(menuArgumentsFor("iv", user));
        ASSERT_NE(QZDM, nullptr);
        SMPresent = true;
        QAction* item = form.Command(QStringLiteral("ic20"));
        // Two loads in a row, so that a right respected the first time is not given back by the
        // second.
        for (int reload = 0; reload < 2; ++reload) {
            QZDM->LoadControlSettings();
            EXPECT_EQ(item->isEnabled(), granted);
            // The menu item and the rights check must give the same answer, or a caller asking
            // UserHasRight would let through what the menu refuses.
            EXPECT_EQ(UserHasRight(QStringLiteral("ic20")), granted);
        }
        SMPresent = smPresent;
    }
}

TEST_F(MainMenusTest, RightsOfAdministratorsGroupsAndUsersWithoutThem)
{
    {
        // As above, DEMO starts first; the cases below then expect every listed command to be open
        // to DEMO.
        TMainForm first(menuArgumentsFor("po", "DEMO"));
    }
    // The columns stand for commands: p1 for po1, s3 for Sy3, s7 for Sy7 and p21 for po21.
    // Commands such as po5, whose right this row does not set, must come out disabled for ANN.
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERGROUP"),
        { QStringLiteral("group"), QStringLiteral("p1"), QStringLiteral("s3"), QStringLiteral("s7"),
            QStringLiteral("p21") },
        { { QStringLiteral("BUYERS"), true, true, true, true } });
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERS"),
        { QStringLiteral("userid"), QStringLiteral("group") },
        { { QStringLiteral("ANN"), QStringLiteral("Buyers") } });

    struct Case {
        const char* user;
        std::vector<const char*> enabled;
        std::vector<const char*> disabled;
    };
    // ANN holds p21 but not p17, so ImportXMLOrders is open to her and ImportCSVOrders is not.
    // STRANGER has no row in USERS and still gets a main window, with e-mail and print files
    // available but no task.
    const std::vector<Case> cases = {
        { "DEMO", { "po1", "po5", "po34", "Sy3", "Sy7", "ic9", "sy1" }, {} },
        // The import-only mode's Import items follow the rights of the Tools
        // items that open the same imports.
        { "ANN", { "po1", "Sy3", "Sy7", "po21", "Email1", "ImportXMLOrders" },
            { "po5", "po34", "po8", "ic9", "sy1", "sy2", "po17", "ImportCSVOrders", "po37" } },
        // Added without rights: Import Receipts follows its right like every other command.
        { "STRANGER", { "Email1", "PrintFiles" },
            { "po1", "po34", "Sy3", "Sy7", "IC33", "sy9", "ImportCSVOrders", "ImportXMLOrders" } },
    };
    for (const Case& c : cases) {
        // A new form for each case, since the rights under test are those of the user named at
        // start-up.
        TMainForm form(menuArgumentsFor("po", c.user));
        for (const char* name : c.enabled) {
            EXPECT_TRUE(form.Command(QLatin1String(name))->isEnabled()) << c.user << " " << name;
            // Each name is checked twice, on the menu item and through UserHasRight, so that the
            // two cannot drift apart.
            EXPECT_TRUE(UserHasRight(QLatin1String(name))) << c.user << " " << name;
        }
        for (const char* name : c.disabled) {
            EXPECT_FALSE(form.Command(QLatin1String(name))->isEnabled()) << c.user << " " << name;
            EXPECT_FALSE(UserHasRight(QLatin1String(name))) << c.user << " " << name;
        }
    }
}

// The sample's approvers reach what the approval walk-through uses, and no
// tool-bar button looks usable while its menu item is not.
TEST_F(MainMenusTest, TheSampleApproversReachTheirTasksAndButtonsFollowTheirItems)
{
    // These users come with the sample data; the test adds no rows of its own.
    for (const char* user : { "MARIA", "BOB" }) {
        TMainForm form(menuArgumentsFor("po", user));
        form.show();
        for (const char* name : { "po1", "po12", "po2", "po7" })
            EXPECT_TRUE(form.Command(QLatin1String(name))->isEnabled()) << user << " " << name;
        for (const char* name : { "sy1", "po3", "po5" })
            EXPECT_FALSE(form.Command(QLatin1String(name))->isEnabled()) << user << " " << name;
        // Counts the buttons that were really compared. Without it the loop would pass if no
        // button name matched a command.
        int compared = 0;
        for (QAction* button : form.ToolBarStrip->actions()) {
            // Cutting the seven characters of "Button_" leaves the command key, as "Button_po1"
            // gives "po1". A name that leads to no command is skipped.
            QAction* item = form.Command(button->objectName().mid(QStringLiteral("Button_").size()));
            if (item == nullptr)
                continue;
            ++compared;
            EXPECT_EQ(button->isEnabled(), item->isEnabled()) << user << " " << button->objectName().toStdString();
        }
        EXPECT_GT(compared, 0);
        // A right taken away later greys the button out with its item.
        QAction* orders = form.ToolBarStrip->findChild<QAction*>(QStringLiteral("Button_po1"));
        ASSERT_NE(orders, nullptr);
        EXPECT_TRUE(orders->isEnabled());
        // Only the menu item is changed here, so the button has to follow it without new rights
        // being loaded.
        form.Command(QStringLiteral("po1"))->setEnabled(false);
        EXPECT_FALSE(orders->isEnabled());
    }
}

TEST_F(MainMenusTest, SingleInstanceWindowsComeToTheFront)
{
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    form.Command(QStringLiteral("po1"))->trigger();
    form.Command(QStringLiteral("po7"))->trigger();
    ASSERT_EQ(children(form).size(), 2);
    // Order entry and po7 are counted separately, one in each counter.
    EXPECT_EQ(form.OpenTaskCount1, 1);
    EXPECT_EQ(form.OpenTaskCount2, 1);
    // Windows are looked up by the name of their flag, POEntryOpen, which is not the name of their
    // class, TPOEntry.
    EXPECT_EQ(form.OpenWindow(QStringLiteral("POEntryOpen"))->objectName(), QStringLiteral("TPOEntry"));

    form.Command(QStringLiteral("po1"))->trigger();
    EXPECT_EQ(children(form).size(), 2);
    // The active subwindow is the frame, so the comparison uses the widget inside it.
    EXPECT_EQ(form.mdiArea()->activeSubWindow()->widget(), form.OpenWindow(QStringLiteral("POEntryOpen")));
    EXPECT_EQ(form.OpenTaskCount1, 1);

    // Both views' Enter Requisitions share one window.
    form.Command(QStringLiteral("PO33"))->trigger();
    form.Command(QStringLiteral("IC33"))->trigger();
    // Two more commands but only one more window: three in all, and the first counter goes from 1
    // to 2 and not to 3.
    EXPECT_EQ(children(form).size(), 3);
    EXPECT_EQ(form.OpenTaskCount1, 2);

    // Closed, the window is gone from its flag and counter; the next choice opens a new one.
    MdiFrameOf(form.OpenWindow(QStringLiteral("POEntryOpen")))->close();
    // The flag and the counter are read after the delete has been delivered, when the window is
    // really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form.WindowOpen(QStringLiteral("POEntryOpen")));
    // Requisitions remain open, so the counter drops from 2 to 1.
    EXPECT_EQ(form.OpenTaskCount1, 1);
    form.Command(QStringLiteral("po1"))->trigger();
    EXPECT_TRUE(form.WindowOpen(QStringLiteral("POEntryOpen")));
    EXPECT_EQ(children(form).size(), 3);
    closeChildren(form);
}

// A command whose window class nobody registered is a programming error:
// thrown for the application's handler, nothing opened or counted.
TEST_F(MainMenusTest, AnUnregisteredWindowIsAnErrorNotAWindow)
{
    TMainForm form(menuArgumentsFor("po"));
    // Registering an empty factory takes the window class out of the registry.
    RegisterTaskWindow(QStringLiteral("TPOEntry"), {});
    try {
        // ExecuteCommand is called directly and not through the action, so the exception reaches
        // this catch without passing through Qt's signal delivery.
        form.ExecuteCommand(QStringLiteral("po1"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No window is registered for TPOEntry."));
    }
    // The error must leave no trace: a flag or counter set before the failure would claim a window
    // that does not exist.
    EXPECT_FALSE(form.WindowOpen(QStringLiteral("POEntryOpen")));
    EXPECT_EQ(form.OpenTaskCount1, 0);
    EXPECT_TRUE(children(form).isEmpty());
}

TEST_F(MainMenusTest, AWindowThatFailsToOpenLeavesItsCommandWorking)
{
    TMainForm form(menuArgumentsFor("po"));
    // The class is registered this time, but its factory throws before there is a window.
    RegisterTaskWindow(QStringLiteral("TPOEntry"),
        [](QWidget*) -> QWidget* { throw Exception(QStringLiteral("Order entry could not start")); });
    EXPECT_THROW(form.ExecuteCommand(QStringLiteral("po1")), Exception);
    // Neither flag nor counter may stay behind, for the same command has to open a window below.
    EXPECT_FALSE(form.WindowOpen(QStringLiteral("POEntryOpen")));
    EXPECT_EQ(form.OpenTaskCount1, 0);

    // A second registration under the same name replaces the throwing factory. The label's text
    // then proves which factory made the window.
    RegisterTaskWindow(
        QStringLiteral("TPOEntry"), [](QWidget*) { return new QLabel(QStringLiteral("orders")); });
    form.ExecuteCommand(QStringLiteral("po1"));
    EXPECT_TRUE(form.WindowOpen(QStringLiteral("POEntryOpen")));
    EXPECT_EQ(qobject_cast<QLabel*>(form.OpenWindow(QStringLiteral("POEntryOpen")))->text(),
        QStringLiteral("orders"));
    // Takes the label factory out of the registry, so it does not stay there after this test.
    RegisterTaskWindow(QStringLiteral("TPOEntry"), {});
    closeChildren(form);
}

TEST_F(MainMenusTest, PostingFlagsRefuseOrBringTheOwnWindowForward)
{
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    // Set by another workstation: refused, nothing opens.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    form.Command(QStringLiteral("po5"))->trigger();
    EXPECT_EQ(script.messages(), QStringList { PostingFlagRefusal(PostingFlag::SendOrders) });
    EXPECT_TRUE(children(form).isEmpty());

    // Free: the window opens (and claims the flag itself); chosen again it comes forward.
    ReleasePostingFlag(*GFDM, PostingFlag::SendOrders);
    form.Command(QStringLiteral("po5"))->trigger();
    ASSERT_EQ(children(form).size(), 1);
    // The claim succeeds although the window is open, so the window used here has not made it and
    // the test does so in its place. With the flag set and the window its own, po5 must bring it
    // forward and not refuse.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    // Puts another window in front, so that the return of the first one can be seen.
    form.Command(QStringLiteral("po1"))->trigger();
    form.Command(QStringLiteral("po5"))->trigger();
    EXPECT_EQ(children(form).size(), 2);
    EXPECT_EQ(form.mdiArea()->activeSubWindow()->widget(), form.OpenWindow(QStringLiteral("TPostPO")));
    // Still only the refusal from the start of the test; coming forward gives no message.
    EXPECT_EQ(script.messages().size(), 1);

    // The order imports and the data-folder settings only refuse.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders));
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::DataFolderSettings));
    form.Command(QStringLiteral("po17"))->trigger();
    form.Command(QStringLiteral("ImportCSVOrders"))->trigger();
    form.Command(QStringLiteral("sy1"))->trigger();
    // Skips the one message from before; three are added here, which makes four.
    EXPECT_EQ(script.messages().mid(1),
        QStringList(
            { PostingFlagRefusal(PostingFlag::ImportOrders), PostingFlagRefusal(PostingFlag::ImportOrders),
                PostingFlagRefusal(PostingFlag::DataFolderSettings) }));
    // With its flag free again, sy1 gets as far as the check for open windows, which the next step
    // is about.
    ReleasePostingFlag(*GFDM, PostingFlag::DataFolderSettings);

    // Single-workstation tools refuse while a child window is open.
    for (const char* name : { "sy1", "Sy5", "sy9" })
        form.Command(QLatin1String(name))->trigger();
    // Starts after the four earlier messages. The two windows opened by po5 and po1 are what these
    // tools object to, and the line breaks are part of the texts.
    EXPECT_EQ(script.messages().mid(4),
        QStringList({ "You still have active windows open.  Please close them\nbefore attempting to make "
                      "changes "
                      "to the Data Folder Settings",
            "You still have active windows open.  Please close them before attempting to upgrade.",
            "You still have active windows open.  Please close them before attempting to use file tools." }));
    EXPECT_EQ(children(form).size(), 2);
    closeChildren(form);
}

// Custom Descriptions: one window per program, one workstation at a time.
TEST_F(MainMenusTest, CustomDescriptionsComeForwardHereAndAreRefusedElsewhere)
{
    // Brings in the program's own setup windows, since this test depends on their claims, captions
    // and places. The end of the test takes them out again.
    RegisterSetupWindows();
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    form.Command(QStringLiteral("sy2"))->trigger();
    ASSERT_EQ(children(form).size(), 1);
    QWidget* window = form.OpenWindow(QStringLiteral("TCustDesc"));
    ASSERT_NE(window, nullptr);
    // Moves order entry to the front, so that the second sy2 has something to bring its window
    // past.
    form.Command(QStringLiteral("po1"))->trigger();
    form.Command(QStringLiteral("sy2"))->trigger();
    EXPECT_EQ(children(form).size(), 2);
    EXPECT_EQ(form.mdiArea()->activeSubWindow()->widget(), window);
    closeChildren(form);
    // Closing the window must give the flag back. It is read after closeChildren, which has also
    // delivered the deletes.
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::CustomDescriptions));
    // Held by another workstation: refused, nothing opens.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::CustomDescriptions));
    form.Command(QStringLiteral("sy2"))->trigger();
    EXPECT_EQ(script.messages(), QStringList { PostingFlagRefusal(PostingFlag::CustomDescriptions) });
    EXPECT_TRUE(children(form).isEmpty());
    ReleasePostingFlag(*GFDM, PostingFlag::CustomDescriptions);

    // The setup lists open from their menu commands, at their own places
    // (left, top); a negative left means centred, unchecked here.
    struct SetupList {
        const char* command;
        const char* caption;
        int left, top;
    };
    // The keys are written as the menu has them, some in capitals. Two lists have a negative left
    // and are checked by caption only.
    const SetupList lists[] = { { "po11", "Standard Text Setup", -1, 0 }, { "po15", "Terms", 160, 0 },
        { "po13", "Retainage Setup", 85, 0 }, { "PO16", "Receipt Delivery Conditions", 180, 0 },
        { "PO18", "Vendor Details - Alternate Addresses", 100, 0 },
        { "po30", "Pricelist / Job / Vendor Table Maintenance", -1, 0 } };
    for (const SetupList& list : lists) {
        form.Command(QLatin1String(list.command))->trigger();
        // A fatal check, because the active frame is used without a test for null in the next
        // steps.
        ASSERT_FALSE(children(form).isEmpty()) << list.command;
        // A list just opened is the active window, so its frame can be found without knowing its
        // flag.
        QMdiSubWindow* frame = form.mdiArea()->activeSubWindow();
        EXPECT_EQ(frame->widget()->windowTitle(), QLatin1String(list.caption)) << list.command;
        if (list.left >= 0) {
            EXPECT_EQ(frame->pos(), QPoint(list.left, list.top)) << list.command;
        }
    }
    // Only the refusal of Custom Descriptions is there, so none of the lists opened with a
    // message.
    EXPECT_EQ(script.messages().size(), 1);
    closeChildren(form);
    // Empty factories take the setup windows out of the registry again.
    for (const char* window : { "TCustDesc", "TStdTextMaint", "TTerms", "TRetentions", "TRecDelCond",
             "TAPVShiptoMaint", "TICJobPricelist" })
        RegisterTaskWindow(QLatin1String(window), {});
}

TEST_F(MainMenusTest, InvoicesNeedTheHostRight)
{
    TMainForm form(menuArgumentsFor("po"));
    // The host's answer, taken at start-up.
    MayEnterAPInvoices = false;
    // The host's answer was changed after the form was built, so the commands have to read it when
    // they are chosen and not at start-up.
    form.Command(QStringLiteral("po4"))->trigger();
    form.Command(QStringLiteral("po6"))->trigger();
    // Entering and posting invoices are refused with texts of their own, in the order the commands
    // were triggered.
    EXPECT_EQ(script.messages(),
        QStringList({ "You do not have permission to enter invoices.\nYou must be granted permission in KQ "
                      "Accounts Payable",
            "You do not have permission to post invoices.\nYou must be granted permission in KQ Accounts "
            "Payable" }));
    EXPECT_TRUE(children(form).isEmpty());
}

TEST_F(MainMenusTest, TheHiddenCodeMenuFormatsHostCodes)
{
    TMainForm form(menuArgumentsFor("po"));
    // The menu is hidden, but its commands can still be found by key and triggered, which the
    // cases below rely on.
    EXPECT_FALSE(form.Code1->menuAction()->isVisible());
    struct Case {
        const char* item;
        const char* entered;
        QString formatted;
    };
    // The order matters: the two equipment items expect the account result left behind by the case
    // before them, and both would fail if run first.
    const std::vector<Case> cases = {
        { "JobFormat1", "12-345", FormatJob(QStringLiteral("12-345")) },
        { "JobCCFormat1", "01.100", FormatCostCode(QStringLiteral("01.100")) },
        { "GLFormat1", "1000-00", FormatGLAccount(QStringLiteral("1000-00")) },
        // The equipment items leave the previous result.
        { "EquipFormat1", "E-1", FormatGLAccount(QStringLiteral("1000-00")) },
        { "EquipCCFormat1", "E-1", FormatGLAccount(QStringLiteral("1000-00")) },
    };
    for (const Case& c : cases) {
        // The form's fields carry the code in and the result out, so no dialog is involved.
        form.EnteredCode = QString::fromUtf8(c.entered);
        form.Command(QString::fromUtf8(c.item))->trigger();
        EXPECT_EQ(form.FormattedCode, c.formatted) << c.item;
    }
    // The cases compare with the formatter itself, so this one literal pins its result: the hyphen
    // is dropped and 12345 is padded on the left to ten characters.
    EXPECT_EQ(FormatJob(QStringLiteral("12-345")), QStringLiteral("     12345"));
}

TEST_F(MainMenusTest, ShellCommandsGoThroughTheDesktop)
{
    TMainForm form(menuArgumentsFor("po"));
    // The folder where the file dialog starts. It is a global, so the test clears it at the end.
    PrintFileFolder = host.companyFolder;
    // One answer for each of the three PrintFiles commands, used in this order: a file that opens,
    // one that fails and a cancelled dialog.
    script.openFile(host.companyFolder + QStringLiteral("/report.txt"));
    script.openFile(host.companyFolder + QStringLiteral("/missing.pdf"));
    script.openFile(std::nullopt);
    form.Command(QStringLiteral("PrintFiles"))->trigger();
    // Set after the first launch, so that it is the second one, for missing.pdf, that fails.
    launcher.failNext(QStringLiteral("no such file"));
    form.Command(QStringLiteral("PrintFiles"))->trigger();
    form.Command(QStringLiteral("PrintFiles"))->trigger();
    form.Command(QStringLiteral("Email1"))->trigger();
    form.Command(QStringLiteral("Calculator1"))->trigger();

    // Three file dialogs and one error message. The message has index 2, between the second and
    // the third dialog.
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[0].filter,
        QStringLiteral("Documents|*.TXT;*.RTF;*.CSV;*.XLS;*.DOC;*.WK3;*.HTM;*.HTML;*.PDF"));
    EXPECT_EQ(script.shown()[0].startFolder, host.companyFolder);
    EXPECT_EQ(script.shown()[2].text,
        QStringLiteral("Unable to open file ") + host.companyFolder + QStringLiteral("/missing.pdf"));
    const auto& requests = launcher.requests();
    // The failed launch is recorded too, while the cancelled dialog makes none: report.txt,
    // missing.pdf, the mail and the calculator.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, host.companyFolder + QStringLiteral("/report.txt"));
    EXPECT_EQ(requests[2].kind, LaunchKind::Mail);
    EXPECT_EQ(requests[2].target, QStringLiteral("mailto:?subject=&body="));
    EXPECT_EQ(requests[3].kind, LaunchKind::Program);
    EXPECT_EQ(requests[3].arguments, QStringList());
    PrintFileFolder.clear();
}

// Without a mail program E-mail says so, in the launcher's words.
TEST_F(MainMenusTest, EMailWithoutAMailProgramSaysSo)
{
    TMainForm form(menuArgumentsFor("po"));
    launcher.failNext(QStringLiteral("No mail program was found to write a new mail."));
    try {
        // Unlike PrintFiles, which shows its own message, this command lets the launcher's failure
        // pass to the caller with its words unchanged.
        form.ExecuteCommand(QStringLiteral("Email1"));
        ADD_FAILURE() << "the failure reaches the application's handler";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No mail program was found to write a new mail."));
    }
}

TEST_F(MainMenusTest, CompanionLibrariesAreCalledWhenPresent)
{
    TMainForm form(menuArgumentsFor("po"));
    // The library is copied into this folder below; with an empty name the path would lead to the
    // root of the file system.
    ASSERT_FALSE(HostSharedFolder.isEmpty());
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the text and throws again, so that the outer macro still
                // sees the exception.
                form.ExecuteCommand(QStringLiteral("po23"));
            } catch (const Exception& error) {
                EXPECT_EQ(error.message(), QStringLiteral("Unable To load QZPalm.dll"));
                throw;
            }
        },
        Exception);

    ASSERT_TRUE(
        QFile::copy(QStringLiteral(COMPANION_LIBRARY), HostSharedFolder + QStringLiteral("/QZPalm.dll")));
    // Choosing the view again brings out the library's commands, so a library added while the
    // program runs needs no restart.
    form.Command(QStringLiteral("Orders"))->trigger();
    EXPECT_TRUE(form.Command(QStringLiteral("po23"))->isVisible());
    EXPECT_TRUE(form.Command(QStringLiteral("sys10"))->isVisible());
    // sy10 and sys10 are two different commands; only the second one appears with the library.
    EXPECT_FALSE(form.Command(QStringLiteral("sy10"))->isVisible());
    form.Command(QStringLiteral("sys10"))->trigger();
    // The library writes its call to a file in the current folder, which SetUp made the company
    // folder. The values are separated by bars.
    QFile calls(QStringLiteral("companion-calls.txt"));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList fields = QString::fromUtf8(calls.readAll()).trimmed().split(QLatin1Char('|'));
    // Fatal, because the fields are read by index from here on.
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], QStringLiteral("show_barcode"));
    EXPECT_EQ(fields[3], CompanyFolder);
    EXPECT_EQ(fields[4], HostSystemFolder);
    // The user and the credential from the start-up arguments are handed on as the last two
    // values.
    EXPECT_EQ(fields.mid(5), QStringList({ "DEMO", "secret" }));

    // An entry the library does not have is the loader's error.
    EXPECT_THROW(form.ExecuteCommand(QStringLiteral("ic34")), Exception);
}

TEST_F(MainMenusTest, TheAboutBoxOfEachView)
{
    // No main window is built here, so the session name shown in the box has to be set by hand; it
    // is cleared at the end.
    SessionUserName = QStringLiteral("DEMO1");
    for (const auto& [orders, product] :
        { std::pair { true, "Purchasing" }, std::pair { false, "Inventory" } }) {
        // The flag picks the view: true gives Purchasing in title and product name, false gives
        // Inventory.
        TAboutBox box(orders);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About ") + QString::fromUtf8(product));
        EXPECT_EQ(box.ProductName->text(), QString::fromUtf8(product));
        EXPECT_EQ(box.CurrentUser->text(), QStringLiteral("Current User ID : DEMO1"));
        // No installed copy's version file here: the running program's version.
        EXPECT_EQ(box.Version->text(), QStringLiteral("Version ") + ProgramFullVersion());
    }
    SessionUserName.clear();
}

TEST_F(MainMenusTest, EditCommandsActOnTheFocusedControl)
{
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    // The edit commands act on the control that has the focus, and a widget gets it only in an
    // active window.
    QApplication::setActiveWindow(&form);
    auto* edit = new QLineEdit(QStringLiteral("xyz"));
    ShowMdiChild(*form.mdiArea(), edit);
    edit->setFocus();
    QCoreApplication::processEvents();
    // Stops the test if the focus is elsewhere, since the commands would then act on another
    // control.
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // With the cursor in front and nothing selected, Delete takes the character to its right and
    // "xyz" becomes "yz".
    edit->setCursorPosition(0);
    form.Command(QStringLiteral("Delete1"))->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("yz"));
    // Everything is selected, so Cut empties the field into the clipboard and Paste brings the
    // same "yz" back.
    edit->selectAll();
    form.Command(QStringLiteral("Cut1"))->trigger();
    EXPECT_EQ(edit->text(), QString());
    form.Command(QStringLiteral("Paste1"))->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("yz"));
    EXPECT_TRUE(form.Command(QStringLiteral("Cut1"))->isEnabled());
    closeChildren(form);
}

// After a child window closed by Alt+F or by its Finish button, the first
// Alt+T opens the view's Tasks: the other view's Tasks menu, hidden, does not
// take every other Alt+T.
TEST_F(MainMenusTest, AfterAChildWindowClosesTheFirstAltKeyOpensTheMenu)
{
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    QApplication::setActiveWindow(&form);
    // Both ways of closing run on the same form, first Alt+F and then a click on the button, so
    // the second round also starts from what the first left behind.
    for (const bool byKey : { true, false }) {
        SCOPED_TRACE(byKey);
        auto* child = new QWidget;
        auto* tools = new TToolBar(child);
        // The ampersand makes Alt+F the key of this button, which the first round presses.
        QAction* finish = tools->addAction(QStringLiteral("&Finish"));
        // The child is the context of the connection, so the connection ends when the window is
        // deleted.
        QObject::connect(finish, &QAction::triggered, child, [child] { CloseMdiChild(*child); });
        auto* edit = new QLineEdit(child);
        auto* layout = new QVBoxLayout(child);
        layout->addWidget(tools);
        layout->addWidget(edit);
        ShowMdiChild(*form.mdiArea(), child);
        edit->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        if (byKey)
            QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
        else
            QTest::mouseClick(tools->widgetForAction(finish), Qt::LeftButton);
        // The order counts: the close is handled first, then the deferred delete, then whatever
        // the deletion itself posted. Only after that is the focus where Alt+T will find it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_TRUE(children(form).isEmpty());
        // Where the window manager delivers a key: the focused control, else
        // the active window itself.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
        // Pressed once only; a key that first had to choose between two Tasks menus would open
        // none.
        QTest::keyClick(target, Qt::Key_T, Qt::AltModifier);
        QCoreApplication::processEvents();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // The popup has to be the purchasing Tasks menu, as the form was started in that view.
        EXPECT_EQ(popup, form.Menu(QStringLiteral("TasksPO")));
        // Escape closes the menu and leaves the menu bar, as the clerk does.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

TEST_F(MainMenusTest, SingleWorkstationToolsRefuseWhileOthersAreIn)
{
    TMainForm form(menuArgumentsFor("po"));
    // Another workstation's session; this one's name is put back afterwards.
    const QString ownSession = SessionUserName;
    RegisterSession(*GFDM, QStringLiteral("OTHER"));
    // RegisterSession puts the new name into this global. With the other name left there, the form
    // would take the foreign session for its own.
    SessionUserName = ownSession;
    // No child window is open, so the refusals can only come from the second session.
    form.Command(QStringLiteral("Sy5"))->trigger();
    form.Command(QStringLiteral("sy9"))->trigger();
    EXPECT_EQ(script.messages(),
        QStringList({ "There are currently other users accessing the system.\rPlease exit all other sessions "
                      "before upgrading.",
            "There are currently other users accessing the system.\rPlease exit all other sessions before "
            "using file tools." }));
    EXPECT_TRUE(children(form).isEmpty());
}

// The return authority windows as the program registers them: po25 opens
// one entry window and brings it forward when chosen again; po26 and po28
// open a new window on every choice.
TEST_F(MainMenusTest, ReturnAuthorityCommandsOpenTheirWindows)
{
    // The windows of the returns module replace the ones registered for the fixture, because the
    // test looks at their class and titles.
    RegisterTaskWindow(QStringLiteral("TRAEntry"), [](QWidget* owner) { return new TRAEntry(owner); });
    RegisterTaskWindow(QStringLiteral("TRACodes"), [](QWidget* owner) { return new TRACodes(owner); });
    RegisterTaskWindow(QStringLiteral("TRAInquiry"), [](QWidget* owner) { return new TRAInquiry(owner); });
    TMainForm form(menuArgumentsFor("po"));
    form.show();
    form.Command(QStringLiteral("po25"))->trigger();
    // The second choice must not add a window, as the next check shows.
    form.Command(QStringLiteral("po25"))->trigger();
    ASSERT_EQ(children(form).size(), 1);
    EXPECT_NE(qobject_cast<TRAEntry*>(form.OpenWindow(QStringLiteral("RAEntryOpen"))), nullptr);
    form.Command(QStringLiteral("po26"))->trigger();
    form.Command(QStringLiteral("po28"))->trigger();
    form.Command(QStringLiteral("po28"))->trigger();
    QStringList titles;
    // The MDI area lists its windows in the order they were created, so the titles follow the
    // commands: one entry window, one for po26 and two for po28.
    for (QMdiSubWindow* child : children(form))
        titles << child->widget()->windowTitle();
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Return Authority Entry"), QStringLiteral("Return Type Maintenance"),
            QStringLiteral("Return Authorization Inquiry"),
            QStringLiteral("Return Authorization Inquiry") }));
    closeChildren(form);
    // Clears the three registrations again, since the registry outlasts this test.
    for (const char* window : { "TRAEntry", "TRACodes", "TRAInquiry" })
        RegisterTaskWindow(QLatin1String(window), {});
}

}
