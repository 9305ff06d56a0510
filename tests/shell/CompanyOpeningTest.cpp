/*
 * Checks what happens as a company opens: menu commands are hidden or renamed, missing ledgers are
 * reported, and the help file is handed to the desktop. The menu tests build a CommandWindow, pass
 * its window to the function under test, then read the actions back by object name. The ledger
 * test compares returned lists only. The help test depends on the global HelpFile, which must be
 * set before the viewer runs.
 */
#include "shell/CompanyOpening.h"

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/settings/Paths.h"
#include "shell/HelpTopics.h"
#include "shell/StartupHandOffs.h"
#include "tests/support/TestSupport.h"

namespace {

// A window with every command that follows a host module, spelt as the menus
// may spell them, plus the change-order command and one that no module governs.
struct CommandWindow {
    CommandWindow()
    {
        for (const char* name :
            { "ic16", "IC12", "po17", "po5", "PO19", "IC17", "ic7", "ic19", "po35", "IC20", "po2", "po1" }) {
            // The window is the parent, so it owns the actions and findChild can reach them. The
            // object name stays fixed when a test changes the text.
            auto* action = new QAction(QString::fromLatin1(name), &window);
            action->setObjectName(QString::fromLatin1(name));
        }
    }

    QStringList hidden() const
    {
        QStringList names;
        // Direct children come back in creation order, so the expected lists below must follow the
        // constructor's order and spelling.
        for (const QAction* action : window.findChildren<QAction*>())
            if (!action->isVisible())
                names << action->objectName();
        return names;
    }

    // The lookup is case-sensitive and gives null for an unknown name, so pass the constructor's
    // exact spelling.
    QAction* command(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }

    QWidget window;
};

}

TEST(CompanyOpening, AbsentHostModulesHideTheirCommands)
{
    struct Case {
        HostModules modules;
        QStringList hidden;
    };
    const std::vector<Case> cases = {
        { {}, {} },
        { { false, true, true, true }, { "ic16", "IC12" } },
        { { true, false, true, true }, { "po17", "po5", "PO19", "IC17", "ic7" } },
        { { true, true, false, true }, { "ic19", "po35" } },
        { { true, true, true, false }, { "IC20" } },
        { { false, false, false, false },
            { "ic16", "IC12", "po17", "po5", "PO19", "IC17", "ic7", "ic19", "po35", "IC20" } },
    };
    for (const Case& c : cases) {
        // A fresh window for each case, since commands hidden by one case would still be hidden in
        // the next.
        CommandWindow commands;
        HideAbsentModuleItems(commands.window, c.modules);
        EXPECT_EQ(commands.hidden(), c.hidden) << c.hidden.join(QLatin1Char(',')).toStdString();
    }
}

TEST(CompanyOpening, ChangeOrderTermNamesTheCommand)
{
    CommandWindow commands;
    // An empty term leaves the text alone; "variation" then becomes "Enter Variations",
    // capitalised and plural.
    ApplyChangeOrderTerm(commands.window, QString());
    EXPECT_EQ(commands.command("po2")->text(), QStringLiteral("po2"));
    ApplyChangeOrderTerm(commands.window, QStringLiteral("variation"));
    EXPECT_EQ(commands.command("po2")->text(), QStringLiteral("Enter Variations"));
    EXPECT_EQ(commands.command("po1")->text(), QStringLiteral("po1"));
}

TEST(CompanyOpening, MissingLedgerMessages)
{
    const QString ap = QStringLiteral(
        "Accounts Payable master files do not exist.\rThese must be created before proceeding.");
    const QString gl = QStringLiteral(
        "General Ledger master files do not exist.\rThese must be created before proceeding.");
    EXPECT_EQ(MissingLedgerMessages(false, false), QStringList());
    EXPECT_EQ(MissingLedgerMessages(true, false), QStringList { ap });
    // With both flags set, Accounts Payable comes first.
    EXPECT_EQ(MissingLedgerMessages(true, true), (QStringList { ap, gl }));
    EXPECT_EQ(MissingLedgerMessages(false, true), QStringList { gl });
}

TEST(StartupHandOffs, HelpFileOfTheModeOpensThroughTheDesktop)
{
    const QString system = testsupport::freshDir(QStringLiteral("system"));
    EXPECT_EQ(HelpFileFor(system, StartupMode::Purchasing), system + QStringLiteral("/Winhelp/PO.htm"));
    EXPECT_EQ(HelpFileFor(system, StartupMode::ImportOnly), system + QStringLiteral("/WINHELP/IV.htm"));
    EXPECT_EQ(HelpFileFor(QString(), StartupMode::Inventory), QStringLiteral("/WINHELP/IV.htm"));

    RecordingDesktopLauncher launcher;
    HelpFile = HelpFileFor(system, StartupMode::Purchasing);
    // The viewer receives only a context and takes the path from HelpFile.
    ProgramHelpViewer()(HelpContentsContext);
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests()[0].kind, LaunchKind::Document);
    EXPECT_EQ(launcher.requests()[0].target, HelpFile);
}

