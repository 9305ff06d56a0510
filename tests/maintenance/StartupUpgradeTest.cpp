// The main window with the upgrade and file-tools windows registered as the
// program registers them: start-up on data of an earlier version shows the
// upgrade, which converts them, and the company data open afterwards, but
// only to a user with the Upgrade Files right while no other session is in;
// the File Tools command opens the wizard, whose restore makes a company
// without its data folder open again.

#include "shell/UMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/ProgramVersion.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "host/sample/SampleInstallation.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/UBackup.h"
#include "maintenance/UUpgradefiles.h"
#include "maintenance/Usp.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/TaskWindows.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/support/TestSupport.h"

namespace {

StartupArguments ArgumentsFor(const char* user)
{
    return StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(), QStringLiteral("po"),
        QStringLiteral("Splash"), QString::fromUtf8(user), QStringLiteral("secret") });
}

class StartupUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.answerEvery(QStringLiteral("update your report Menu"), DialogButton::Cancel);
        previousFolder_ = QDir::currentPath();
        SampleInstallationOptions options;
        options.company.security = hostSecurity_;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.credentialIterations = testsupport::kQuickCredentialIterations;
        options.company.viewerCredential = QStringLiteral("viewer");
        for (const char* code : { "BLI", "BLS", "EQM", "EQS", "JCM", "TXM", "ABM" })
            options.company.missingLedgers << QString::fromLatin1(code);
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.emptyDataTemplate = true;
        options.dataVersion = QStringLiteral("8.2.0");
        host = SampleInstallation::create(options);
        QDir::setCurrent(host.companyFolder);
        dataFolder = host.companyFolder + QStringLiteral("/PVData/Qzdata/");
    }
    void TearDown() override
    {
        RegisterTaskWindow(QStringLiteral("TUpgradefiles"), {});
        RegisterTaskWindow(QStringLiteral("TBackup"), {});
        QDir::setCurrent(previousFolder_);
    }

    // Counts the upgrade windows shown; each would upgrade at once.
    void registerUpgrade(int& windows)
    {
        RegisterTaskWindow(QStringLiteral("TUpgradefiles"), [&windows](QWidget* owner) -> QWidget* {
            auto* main = qobject_cast<TMainForm*>(owner);
            auto* window = new TUpgradefiles([main] { main->ReleaseCompanyData(); });
            ++windows;
            // The user presses Start and then Close.
            QTimer::singleShot(0, window, [window] {
                try {
                    window->StartBtn->click();
                } catch (const std::exception& error) {
                    ADD_FAILURE() << error.what();
                }
                window->CloseBtn->click();
            });
            return window;
        });
    }

    ScriptedDialogService script;
    SampleInstallation host;
    QString dataFolder;
    // Off: users the host does not know start the program too.
    bool hostSecurity_ = true;

private:
    QString previousFolder_;
};

// Users other than the host's own start the program.
class StartupUpgradeByAnyUserTest : public StartupUpgradeTest {
protected:
    void SetUp() override
    {
        hostSecurity_ = false;
        StartupUpgradeTest::SetUp();
    }
};

TEST_F(StartupUpgradeTest, OlderDataAreUpgradedAtStartAndOpened)
{
    int windows = 0;
    registerUpgrade(windows);
    script.answer(DialogButton::Yes, QStringLiteral("Do you wish to upgrade the Lumvero data files in"));
    TMainForm form(ArgumentsFor("DEMO"));
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(form.DataOpened()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(NoDataMode);
    EXPECT_TRUE(UpgradeDone);
    EXPECT_EQ(
        maintenancetest::ReadLines(dataFolder + QStringLiteral("db.ver")), QStringList { ProgramVersion() });
    EXPECT_EQ(maintenancetest::ReadLines(dataFolder + QStringLiteral("UPGRADE.LOG")).last(),
        QStringLiteral("Database Version Updated to ") + ProgramVersion());
    EXPECT_EQ(script.failures(), QStringList());
}

// The boxes of a start, the data checks' "Special Processing Complete" after
// the upgrade among them, are titled with the program's name, not the
// executable's.
TEST_F(StartupUpgradeTest, TheStartsMessagesCarryTheProgramsName)
{
    int windows = 0;
    registerUpgrade(windows);
    InstallSpecialProcessing();
    SetApplicationTitle(QString());
    script.answer(DialogButton::Yes, QStringLiteral("Do you wish to upgrade the Lumvero data files in"));
    TMainForm form(ArgumentsFor("DEMO"));
    SetSpecialProcessingLauncher({});
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Special Processing Complete")))
        << script.messages().join(QLatin1Char('|')).toStdString();
    for (const ShownDialog& shown : script.shown()) {
        if (shown.kind == MessageKind::Plain && shown.caption.isEmpty()) {
            EXPECT_EQ(shown.title, QStringLiteral("Purchasing")) << shown.text.toStdString();
        }
    }
}

TEST_F(StartupUpgradeByAnyUserTest, WithoutTheUpgradeRightTheUpgradeIsRefusedNamingWhoMay)
{
    int windows = 0;
    registerUpgrade(windows);
    // BOB's group has no Upgrade Files right; CARL is not a user yet.
    for (const char* user : { "BOB", "CARL" }) {
        SCOPED_TRACE(user);
        const qsizetype before = script.messages().size();
        TMainForm form(ArgumentsFor(user));
        EXPECT_EQ(windows, 0);
        EXPECT_FALSE(form.DataOpened());
        EXPECT_EQ(script.messages().mid(before),
            (QStringList {
                QStringLiteral("Your database was created using a previous version and needs to be "
                               "upgraded.\rPlease upgrade your data files before proceeding."),
                QStringLiteral(
                    "You do not have the right to upgrade the data files.\rThey may be upgraded by "
                    "an administrator or by a user whose group has the Upgrade Files right: DEMO.") }));
        // Nor are the file tools offered to a user without their right.
        EXPECT_FALSE(form.Command(QStringLiteral("Sy5"))->isEnabled());
        EXPECT_FALSE(form.sy9->isEnabled());
    }
    EXPECT_EQ(maintenancetest::ReadLines(dataFolder + QStringLiteral("db.ver")), QStringList { "8.2.0" });
    // Nobody is added to the users while the data wait for the upgrade.
    TGFDM users(dataFolder);
    users.Users.Open();
    EXPECT_FALSE(users.Users.Locate(QStringLiteral("userid"), QStringLiteral("CARL")));
    EXPECT_EQ(script.failures(), QStringList());
}

TEST_F(StartupUpgradeTest, WhileAnotherSessionIsInTheUpgradeWaits)
{
    int windows = 0;
    registerUpgrade(windows);
    {
        TGFDM otherWorkstation(dataFolder);
        ResetLocksIfFirstSession(otherWorkstation);
        RegisterSession(otherWorkstation, QStringLiteral("MARIA"));
        TMainForm form(ArgumentsFor("DEMO"));
        EXPECT_EQ(windows, 0);
        EXPECT_FALSE(form.DataOpened());
        EXPECT_EQ(script.messages().mid(1),
            QStringList { QStringLiteral("There are currently other users accessing the system.\r"
                                         "Please exit all other sessions before upgrading.") });
        EXPECT_TRUE(form.Command(QStringLiteral("Sy5"))->isEnabled());
        EXPECT_EQ(maintenancetest::ReadLines(dataFolder + QStringLiteral("db.ver")), QStringList { "8.2.0" });
        UnregisterSession(otherWorkstation);
    }
    // Once the other session has ended, the next start upgrades.
    script.answer(DialogButton::Yes, QStringLiteral("Do you wish to upgrade the Lumvero data files in"));
    TMainForm form(ArgumentsFor("DEMO"));
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(form.DataOpened()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.failures(), QStringList());
}

TEST_F(StartupUpgradeTest, FileToolsOpensTheWizard)
{
    QFile version(dataFolder + QStringLiteral("db.ver"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly | QIODevice::Truncate));
    version.write((ProgramVersion() + QLatin1Char('\n')).toUtf8());
    version.close();
    QString caption;
    RegisterTaskWindow(QStringLiteral("TBackup"), [&caption](QWidget*) -> QWidget* {
        auto* window = new TBackup({}, {});
        caption = window->windowTitle();
        QTimer::singleShot(0, window, &QDialog::reject);
        return window;
    });
    TMainForm form(ArgumentsFor("DEMO"));
    ASSERT_TRUE(form.DataOpened());
    form.ExecuteCommand(QStringLiteral("sy9"));
    EXPECT_EQ(caption, QStringLiteral("Purchasing And Inventory File Tools"));
}

// A company whose data folder is gone (a new machine): the start is the
// restricted one, File Tools restores a backup into the data folder by the
// program's spelling of its name, with no empty folder kept beside it, and
// the next start opens the restored data.
TEST_F(StartupUpgradeTest, ARestoreOntoAMissingDataFolderOpensAtTheNextStart)
{
    QFile version(dataFolder + QStringLiteral("db.ver"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly | QIODevice::Truncate));
    version.write((ProgramVersion() + QLatin1Char('\n')).toUtf8());
    version.close();
    const QString archive = testsupport::freshDir(QStringLiteral("backups")) + QStringLiteral("/HARBOUR.zip");
    BackUpFolder(dataFolder, archive);
    ASSERT_TRUE(QDir(dataFolder).removeRecursively());
    const QString kqCtl = host.companyFolder + QStringLiteral("/KQ.Ctl");
    ASSERT_TRUE(QFile::exists(kqCtl));
    RegisterTaskWindow(QStringLiteral("TBackup"), [&](QWidget* owner) -> QWidget* {
        auto* main = qobject_cast<TMainForm*>(owner);
        auto* window
            = new TBackup([main] { main->ReleaseCompanyData(); }, [](bool) { ShutdownRequested = true; });
        QTimer::singleShot(0, window, [window, &archive, &kqCtl] {
            window->TaskList->setCurrentRow(1);
            window->SelectSourceFile(archive);
            window->SelectTarget(kqCtl);
            window->ActionBtn->click();
        });
        return window;
    });
    {
        TMainForm form(ArgumentsFor("DEMO"));
        EXPECT_TRUE(NoDataMode);
        form.ExecuteCommand(QStringLiteral("sy9"));
    }
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("Process Complete.")))
        << script.messages().join(QLatin1Char('|')).toStdString();
    const QStringList folders = QDir(host.companyFolder + QStringLiteral("/PVData"))
                                    .entryList({ QStringLiteral("*QZ*") }, QDir::Dirs | QDir::Hidden);
    EXPECT_EQ(folders, QStringList { QStringLiteral("Qzdata") });

    TMainForm form(ArgumentsFor("DEMO"));
    EXPECT_FALSE(NoDataMode);
    EXPECT_TRUE(form.DataOpened()) << script.messages().join(QLatin1Char('|')).toStdString();
}

}
