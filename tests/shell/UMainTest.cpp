#include "shell/UMain.h"

#include "reports/UCRPEDM.h"

#include <map>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "data/ProgramVersion.h"
#include "data/Uutils.h"
#include "data/UGFDM.h"
#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/Sessions.h"
#include "data/UQZDM.h"
#include "data/host/KDDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "host/sample/SampleInstallation.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/FileSystems.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/ErrorLog.h"
#include "shell/ProgramEntry.h"
#include "shell/ProgramSettings.h"
#include "shell/Splash.h"
#include "shell/StartupChecks.h"
#include "shell/StartupHandOffs.h"
#include "shell/TaskWindows.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

namespace {

StartupArguments argumentsFor(const char* mode, const char* user = "DEMO", QStringList more = {})
{
    QStringList line { QStringLiteral("qzcommon"), QString(), QString::fromUtf8(mode),
        QStringLiteral("Splash"), QString::fromUtf8(user), QStringLiteral("secret") };
    return StartupArguments::fromCommandLine(line + more);
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

const QString upgradeNeeded
    = QStringLiteral("Your database was created using a previous version and needs to be upgraded.\r");

QStringList codes(std::initializer_list<const char*> names)
{
    QStringList result;
    for (const char* name : names)
        result << QString::fromLatin1(name);
    return result;
}

// A sample host installation with the payables and general ledgers only;
// the company folder is the current folder, as when the host starts the
// program.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample's report registry is empty: the report-menu update is
        // offered at every build of the Reports menus.
        script.answerEvery(QStringLiteral("update your report Menu"), DialogButton::Cancel);
        previousFolder_ = QDir::currentPath();
        // The bridge only ever sets these; each test starts from a host with both.
        APLedgerMissing = false;
        GLLedgerMissing = false;
    }
    void TearDown() override
    {
        RegisterTaskWindow(QStringLiteral("TUpgradefiles"), {});
        QDir::setCurrent(previousFolder_);
    }

    // The upgrade window, closed without upgrading; records NoDataMode as
    // each one opens.
    void registerUpgradeClosedUnused()
    {
        RegisterTaskWindow(QStringLiteral("TUpgradefiles"), [this](QWidget*) -> QWidget* {
            upgradeOffers.push_back(NoDataMode);
            auto* window = new QDialog;
            QTimer::singleShot(0, window, &QDialog::reject);
            return window;
        });
    }

    void install(bool withData, bool withArchive = false,
        const QStringList& missingLedgers = codes({ "BLI", "BLS", "EQM", "EQS", "JCM", "TXM", "ABM" }))
    {
        SampleInstallationOptions options;
        options.root = testsupport::freshDir(QStringLiteral("host"));
        options.company.demoCredential = QStringLiteral("secret");
        options.company.credentialIterations = testsupport::kQuickCredentialIterations;
        options.company.viewerCredential = QStringLiteral("viewer");
        options.company.missingLedgers = missingLedgers;
        options.coreLibrary = QStringLiteral(KQXCORE_PATH);
        options.company.security = hostSecurity;
        options.emptyDataTemplate = withArchive;
        if (withData)
            options.dataVersion = ProgramVersion();
        host = SampleInstallation::create(options);
        QDir::setCurrent(host.companyFolder);
        dataFolder = host.companyFolder + QStringLiteral("/PVData/Qzdata/");
    }

    ScriptedDialogService script;
    // With the host's security on, only its users with their credentials get in.
    bool hostSecurity = true;
    SampleInstallation host;
    QString dataFolder;
    // NoDataMode at each opening of the upgrade window.
    std::vector<bool> upgradeOffers;

private:
    QString previousFolder_;
};

// Shows and activates the window and lets the events it posts run.
void activate(TMainForm& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool menuShown(const QMenu* menu) { return menu->menuAction()->isVisible(); }

// Every file and folder below folder, hidden ones too, each file with its
// bytes.
std::map<QString, QByteArray> contentsBelow(const QString& folder)
{
    std::map<QString, QByteArray> contents;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        contents[path.mid(folder.size())] = entries.fileInfo().isDir() ? QByteArray("<folder>")
            : file.open(QIODevice::ReadOnly)                          ? file.readAll()
                                                                      : QByteArray("<unreadable>");
    }
    return contents;
}

// A folder mounted through sshfs, its sftp server run here by sshfs itself
// (no ssh server needed); unmounted at the end. Mounted() is false where
// FUSE, sshfs or an sftp server is missing, or the mount failed (Why()).
class SshfsMount final {
public:
    SshfsMount(const QString& source, const QString& mountPoint)
        : mountPoint_(mountPoint)
    {
        QString server;
        for (const char* candidate :
            { "/usr/lib/openssh/sftp-server", "/usr/libexec/openssh/sftp-server", "/usr/lib/ssh/sftp-server" })
            if (QFileInfo(QLatin1String(candidate)).isExecutable())
                server = QLatin1String(candidate);
        const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")) || sshfs.isEmpty() || server.isEmpty()) {
            why_ = QStringLiteral("no FUSE, sshfs or sftp server here");
            return;
        }
        // sshfs runs its ssh command with ssh's arguments: a script drops them.
        const QString command = testsupport::freshDir(QStringLiteral("sftp")) + QStringLiteral("/sftp");
        QFile script(command);
        if (!script.open(QIODevice::WriteOnly)
            || script.write("#!/bin/sh\nexec " + QFile::encodeName(server) + "\n") < 0
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            why_ = script.errorString();
            return;
        }
        script.close();
        QProcess mount;
        mount.start(sshfs,
            { QStringLiteral("-o"), QStringLiteral("ssh_command=") + command,
                QStringLiteral("localhost:") + source, mountPoint });
        // sshfs returns once the folder is mounted, or failed to be.
        mounted_ = mount.waitForFinished(-1) && mount.exitStatus() == QProcess::NormalExit
            && mount.exitCode() == 0;
        if (!mounted_)
            why_ = QStringLiteral("sshfs failed: ") + QString::fromLocal8Bit(mount.readAllStandardError());
    }
    ~SshfsMount()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("fusermount3"), { QStringLiteral("-u"), mountPoint_ });
    }
    SshfsMount(const SshfsMount&) = delete;
    SshfsMount& operator=(const SshfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Why() const { return why_; }

private:
    QString mountPoint_;
    bool mounted_ = false;
    QString why_;
};

TEST_F(MainFormTest, FullStartOpensTheCompanyData)
{
    install(true);
    for (const auto& [mode, view] : { std::pair { "po", "orders" }, std::pair { "IV", "Inventory" } }) {
        TMainForm form(argumentsFor(mode));
        form.show();
        EXPECT_TRUE(form.DataOpened()) << mode;
        EXPECT_NE(QZDM, nullptr);
        EXPECT_EQ(ModeKey, QString::fromUtf8(view));
        EXPECT_FALSE(menuShown(form.View1));
        EXPECT_FALSE(menuShown(form.Code1));
        EXPECT_TRUE(form.sy1->isVisible());
        // The sample's first user becomes the administrator: nothing disabled.
        EXPECT_TRUE(form.sy1->isEnabled());
    }
    EXPECT_EQ(script.messages(), QStringList());
    EXPECT_EQ(FormatSettings::ShortDateFormat(), QStringLiteral("MM/dd/yyyy"));
}

// The first start on a data folder shows special processing, which waits
// for the user: the session is registered by then, so that no colleague's
// restore takes the data folder meanwhile.
TEST_F(MainFormTest, TheSessionIsRegisteredBeforeSpecialProcessingWaits)
{
    install(true);
    std::vector<bool> registered;
    SetSpecialProcessingLauncher([&registered](TQZDM&, int) {
        registered.push_back(GFDM != nullptr && SessionIsAlive(*GFDM, SessionUserName));
    });
    TMainForm form(argumentsFor("po"));
    SetSpecialProcessingLauncher({});
    EXPECT_TRUE(form.DataOpened());
    EXPECT_EQ(registered, std::vector<bool> { true });
}

TEST_F(MainFormTest, UsersWithoutRightsAndWithoutId)
{
    hostSecurity = false;
    install(true);
    {
        TMainForm first(argumentsFor("po", "DEMO"));
    }
    // A later unknown user is added without rights; no user id at all is
    // treated the same.
    for (const char* user : { "VIEWER", "" }) {
        TMainForm form(argumentsFor("po", user));
        EXPECT_TRUE(form.DataOpened());
        EXPECT_FALSE(form.sy1->isEnabled()) << user;
        EXPECT_FALSE(form.sy2->isEnabled()) << user;
    }
}

TEST_F(MainFormTest, DataVersionCases)
{
    install(true);
    registerUpgradeClosedUnused();
    struct Case {
        QByteArray dbVer; // "-" : no db.ver
        bool opened;
        QString message;
    };
    const std::vector<Case> cases = {
        { ProgramVersion().toUtf8() + "\n", true, {} },
        { "  " + ProgramVersion().toUtf8() + " \nnext\n", true, {} },
        { ProgramVersion().toUtf8() + ".1\n", false,
            upgradeNeeded + QStringLiteral("Please upgrade your data files before proceeding.") },
        { "-", false,
            upgradeNeeded
                + QStringLiteral("Please use upgrade files to upgrade your data files before proceeding.") },
    };
    for (const Case& c : cases) {
        if (c.dbVer == "-")
            QFile::remove(dataFolder + QStringLiteral("db.ver"));
        else
            writeFile(dataFolder + QStringLiteral("db.ver"), c.dbVer);
        const qsizetype before = script.messages().size();
        upgradeOffers.clear();
        TMainForm form(argumentsFor("po"));
        EXPECT_EQ(form.DataOpened(), c.opened) << c.dbVer.constData();
        // Data that need an upgrade are offered it, without data.
        EXPECT_EQ(upgradeOffers, c.opened ? std::vector<bool>() : std::vector<bool> { true });
        const QStringList expected = c.message.isEmpty() ? QStringList() : QStringList { c.message };
        EXPECT_EQ(script.messages().mid(before), expected);
        if (!c.opened) {
            EXPECT_FALSE(form.sy1->isVisible());
            // Closed without upgrading: still no data, and the program says so.
            EXPECT_TRUE(NoDataMode) << c.dbVer.constData();
        }
    }
    // The missing db.ver was written empty: the next start asks for the upgrade.
    EXPECT_EQ(readFile(dataFolder + QStringLiteral("db.ver")), QString());
}

TEST_F(MainFormTest, UpgradeInProgressStopsAtActivation)
{
    install(true);
    writeFile(dataFolder + QStringLiteral("db.ver"), "8.3.0 inprogress\n");
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(ShutdownRequested);
    EXPECT_FALSE(form.DataOpened());
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral(
            "Your database is currently being upgraded by\nanother user please wait until this "
            "is completed \nbefore starting this application again.") });
    activate(form);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, InstalledCopyOfAnotherVersionStopsAtActivation)
{
    install(true);
    writeFile(host.systemFolder + QStringLiteral("/QZcommon"), "program");
    writeFile(host.systemFolder + QStringLiteral("/QZcommon.version"), "1.0.0.0\n");
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(ShutdownRequested);
    EXPECT_FALSE(form.DataOpened());
    EXPECT_NE(KQ, nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(script.shown()[0].text,
        QStringLiteral(
            "The installed version differs from the version installed in your accounting System folder.\r"
            "You must perform a workstation install before continuing."));
    activate(form);
    EXPECT_FALSE(form.isVisible());
}

// A second user of the group starts his own build of the program: the
// system folder's QZcommon is a link to the group's build. The same version
// starts on the company; another version is refused as before.
TEST_F(MainFormTest, AnInstalledLinkToAnotherBuildRefusesOnlyAnotherVersion)
{
    install(true);
    const QString builds = testsupport::freshDir(QStringLiteral("builds"));
    const QString installed = host.systemFolder + QStringLiteral("/QZcommon");
    const QString refusal = QStringLiteral(
        "The installed version differs from the version installed in your accounting System folder.\r"
        "You must perform a workstation install before continuing.");
    for (const QByteArray& version : { ProgramFullVersion().toLatin1(), QByteArray("1.0.0") }) {
        const bool same = version == ProgramFullVersion().toLatin1();
        SCOPED_TRACE(version.constData());
        const QString build = builds + QStringLiteral("/qzcommon-") + QString::fromLatin1(version);
        testsupport::writeStampedProgram(build, ProgramVersionSection, version);
        QFile::remove(installed);
        ASSERT_TRUE(QFile::link(build, installed));
        const std::size_t before = script.shown().size();
        TMainForm form(argumentsFor("po"));
        EXPECT_EQ(ShutdownRequested, !same);
        EXPECT_EQ(form.DataOpened(), same);
        QStringList shown;
        for (std::size_t i = before; i < script.shown().size(); ++i)
            shown << script.shown()[i].text;
        EXPECT_EQ(shown, same ? QStringList() : QStringList { refusal });
    }
}

TEST_F(MainFormTest, HostMissingAndOldHostVersion)
{
    install(true);
    writeFile(host.systemFolder + QStringLiteral("/KQVersion.txt"), "9.0.1\n");
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_TRUE(form.DataOpened());
    }
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(script.shown()[0].text,
        QStringLiteral("This version is designed for accounting Versions 8.0 to 8.3 and may not work with "
                       "this release."));

    // Without the host there is no host core library to open the company
    // with: start-up fails and the program entry ends the program.
    TRegistry(RegistryRoot::LocalMachine).DeleteKey(QStringLiteral("Software\\Korrindale\\General"));
    EXPECT_THROW(TMainForm form(argumentsFor("po")), Exception);
    EXPECT_EQ(script.messages().at(1),
        QStringLiteral("Korrindale Office does not appear to be installed. Please check that it is.\r"
                       "If this problem persists please contact support."));
}

TEST_F(MainFormTest, RestrictedStartThenDataCreation)
{
    install(false, true);
    TMainForm form(argumentsFor("po"));
    form.show();
    EXPECT_TRUE(NoDataMode);
    EXPECT_FALSE(menuShown(form.TasksPO));
    EXPECT_FALSE(menuShown(form.View1));
    EXPECT_TRUE(form.sy9->isVisible());
    EXPECT_FALSE(form.sy2->isVisible());
    EXPECT_FALSE(form.ToolBarStrip->isVisible());
    const auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    EXPECT_EQ(panel->text(), QStringLiteral("Data Folder = ") + host.companyFolder + QStringLiteral("/"));

    script.answer(DialogButton::Ok,
        QStringLiteral("No PO or IV files exist for the current data set.\rWould you like to create them?"));
    form.sy1->trigger();
    // The new data folder has no report registered: the report-menu update
    // is offered once the company data are open.
    EXPECT_EQ(script.messages().mid(script.messages().size() - 2),
        QStringList({ QStringLiteral("Data File creation was successful"),
            QStringLiteral(
                "Lumvero will now update your report Menu\rDo you wish to proceed with this  ?") }));
    EXPECT_FALSE(NoDataMode);
    EXPECT_TRUE(form.DataOpened());
    EXPECT_EQ(readFile(Paths::FindCaseInsensitive(dataFolder + QStringLiteral("db.ver"))).trimmed(),
        ProgramVersion());
}

// A data folder that is there but cannot be used ends the start with a
// message naming it and why; a missing one is named too, and the restricted
// start offers to create it.
TEST_F(MainFormTest, AnUnusableDataFolderIsNamedWithTheReason)
{
    install(false, true);
    const QString folder = QDir::cleanPath(host.companyFolder + QStringLiteral("/PVData/Qzdata"));
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_TRUE(NoDataMode);
        EXPECT_FALSE(ShutdownRequested);
        EXPECT_TRUE(script.messages().contains(QStringLiteral("The data folder ") + folder
            + QStringLiteral(" does not exist (No such file or directory).\rChoose File > Data Folder "
                             "Settings to create its data files, or restore a backup of them with Tools > "
                             "File Tools > Restore.")))
            << script.messages().join(QLatin1Char('|')).toStdString();
        // Both ways the message names are on the restricted start's menus.
        for (QAction* named : { form.sy1, form.sy9 }) {
            EXPECT_TRUE(named->isVisible()) << named->text().toStdString();
            EXPECT_TRUE(named->isEnabled()) << named->text().toStdString();
        }
    }
    // One there without the data files (put under another spelling, say,
    // beside the one looked for): named, not taken for a missing company.
    const QString otherSpelling = QDir::cleanPath(host.companyFolder + QStringLiteral("/PVData/QZData"));
    ASSERT_TRUE(QDir().mkpath(otherSpelling));
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_TRUE(NoDataMode);
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("The data folder ") + otherSpelling
                + QStringLiteral(
                    " was found, but the data file Control.dat was not found in it.\rChoose File > "
                    "Data Folder Settings to create its data files."));
    }
    // Both spellings: the start ends naming them.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_TRUE(ShutdownRequested);
        EXPECT_TRUE(script.messages().last().contains(QStringLiteral("(QZData, Qzdata)")))
            << script.messages().last().toStdString();
    }
    ASSERT_TRUE(QDir(otherSpelling).removeRecursively());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "not a folder");
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(ShutdownRequested);
    EXPECT_FALSE(form.DataOpened());
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("The data folder ") + folder + QStringLiteral(" cannot be used: Not a directory."));
}

// A company folder, its PVData or its data folder on a file system whose
// locks stay on each workstation ends the start before anything there is
// opened or written: the message names the folder, the file system and
// what it lacks, and every file below the company folder is as it was.
TEST_F(MainFormTest, AShareWhoseLocksStayHereIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        // The folder mounted, below the company folder.
        const char* mounted;
        // %1: where it is mounted.
        const char* mount;
        const char* lacking;
    } cases[] = {
        { "", "ann@fs:/srv/firm %1 fuse.sshfs rw,nosuid,nodev,user_id=0,group_id=0 0 0",
            "a FUSE file system, which keeps its locks in this workstation's kernel" },
        { "/PVData", "fs:/export/pv %1 nfs rw,vers=3,nolock,local_lock=all 0 0", "mounted with nolock" },
        { "/PVData/Qzdata", "//nas/qz %1 cifs rw,vers=3.1.1,nobrl 0 0", "mounted with nobrl" },
    };
    install(true);
    const QString company = QFileInfo(host.companyFolder).canonicalFilePath();
    const std::map<QString, QByteArray> before = contentsBelow(company);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mounted);
        const QString folder = company + QString::fromUtf8(c.mounted);
        // The sample company's name has a blank, which the table escapes.
        const MountTableOverride mounts(QStringLiteral("/dev/vda1 / ext4 rw,relatime 0 0\n")
            + QString::fromUtf8(c.mount).arg(QString(folder).replace(QLatin1Char(' '), QLatin1String("\\040"))));
        {
            TMainForm form(argumentsFor("po"));
            EXPECT_TRUE(ShutdownRequested);
            EXPECT_FALSE(form.DataOpened());
        }
        ASSERT_FALSE(script.messages().isEmpty());
        const QString message = script.messages().last();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be used: it is on ")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.lacking))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("kernel's NFS client with locks"))) << message.toStdString();
        EXPECT_EQ(contentsBelow(company), before);
    }
}

// The company folder on a file server reached over SFTP, mounted through
// sshfs at two places as two workstations mount it: a start from either
// mount is refused naming it, and so is the opening of a host ledger's
// store there. Skipped where this machine cannot mount through FUSE.
TEST_F(MainFormTest, BothSshfsMountsOfACompanyAreRefused)
{
    install(true);
    const QString company = QFileInfo(host.companyFolder).canonicalFilePath();
    const std::map<QString, QByteArray> before = contentsBelow(company);
    const QString workstations = QFileInfo(testsupport::freshDir(QStringLiteral("workstations"))).canonicalFilePath();
    for (const char* workstation : { "/first", "/second" }) {
        SCOPED_TRACE(workstation);
        const QString mountPoint = workstations + QLatin1String(workstation);
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        const SshfsMount mount(company, mountPoint);
        if (!mount.Mounted())
            GTEST_SKIP() << mount.Why().toStdString();
        ASSERT_TRUE(QDir::setCurrent(mountPoint));
        {
            TMainForm form(argumentsFor("po"));
            EXPECT_TRUE(ShutdownRequested);
            EXPECT_FALSE(form.DataOpened());
        }
        ASSERT_TRUE(QDir::setCurrent(company));
        ASSERT_FALSE(script.messages().isEmpty());
        const QString message = script.messages().last();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The folder ") + mountPoint
            + QStringLiteral(" cannot be used: it is on localhost:") + company + QStringLiteral(" (fuse.sshfs mounted at ")
            + mountPoint + QStringLiteral("), a FUSE file system")))
            << message.toStdString();
        const std::string ledger
            = testsupport::refusalOf([&] { DatabaseFolder::Hold(mountPoint + QStringLiteral("/PVData/master_GLM")); });
        EXPECT_NE(ledger.find("fuse.sshfs"), std::string::npos) << ledger;
    }
    EXPECT_EQ(contentsBelow(company), before);
}

// A data folder whose name is spelled otherwise than the program spells it
// (restored or made so by an earlier version) is the company's data folder
// all the same: the start opens its data.
TEST_F(MainFormTest, ADataFolderSpelledOtherwiseIsOpened)
{
    install(true);
    const QString folder = QDir::cleanPath(dataFolder);
    for (const char* spelling : { "qzdata", "QZData" }) {
        SCOPED_TRACE(spelling);
        const QString other = QDir::cleanPath(Paths::FindCaseInsensitive(folder));
        ASSERT_TRUE(
            QDir().rename(other, QFileInfo(folder).path() + QLatin1Char('/') + QLatin1String(spelling)));
        TMainForm form(argumentsFor("po"));
        EXPECT_FALSE(NoDataMode);
        EXPECT_TRUE(form.DataOpened()) << script.messages().join(QLatin1Char('|')).toStdString();
    }
}

// A host ledger whose lock file cannot be opened ends the start with one
// message naming it, which asks for no database engine.
TEST_F(MainFormTest, AnUnopenableLockFileIsToldOnce)
{
    install(true);
    const QString lock = host.companyFolder + QStringLiteral("/PVData/master_GLM/documents.qzdb-locks");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(ShutdownRequested);
    QStringList told;
    for (const QString& message : script.messages())
        if (message.contains(QStringLiteral("lock file")))
            told << message;
    ASSERT_EQ(told.size(), 1) << script.messages().join(QStringLiteral("\n|")).toStdString();
    EXPECT_TRUE(told.first().contains(lock)) << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("engine"), Qt::CaseInsensitive));
}

// A damaged store ends the start with a message naming the data folder, the
// store and the reason.
TEST_F(MainFormTest, ADamagedStoreIsNamedWithItsFolder)
{
    install(true);
    const QString folder = QDir::cleanPath(Paths::FindCaseInsensitive(dataFolder));
    writeFile(folder + QStringLiteral("/documents.qzdb"), QByteArray(8192, 'x'));
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(ShutdownRequested);
    EXPECT_FALSE(form.DataOpened());
    ASSERT_FALSE(script.messages().isEmpty());
    const QString message = script.messages().last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The data folder ") + folder
        + QStringLiteral(" cannot be used: documents.qzdb: the data file is damaged")))
        << message.toStdString();
}

TEST_F(MainFormTest, DataCreationWithoutArchiveFails)
{
    install(false, false);
    TMainForm form(argumentsFor("po"));
    script.answer(DialogButton::Cancel);
    form.sy1->trigger();
    EXPECT_TRUE(NoDataMode);
    script.answer(DialogButton::Ok);
    form.sy1->trigger();
    EXPECT_TRUE(NoDataMode);
    EXPECT_FALSE(form.DataOpened());
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("Data File creation failed.")));
    EXPECT_FALSE(QFile::exists(Paths::FindCaseInsensitive(dataFolder + QStringLiteral("db.ver"))));
}

TEST_F(MainFormTest, ImportOnlyModeClosesAfterTheImportOnlyWithData)
{
    install(true);
    QStringList imports;
    for (const char* kind : { "csv", "xml" })
        RegisterOrderImport(QString::fromUtf8(kind),
            [&imports, kind](const QString& file) { imports << QString::fromUtf8(kind) + QLatin1Char(' ') + file; });
    for (const auto& [kind, closes] :
        { std::pair { "csv", true }, std::pair { "XML", true }, std::pair { "txt", false } }) {
        TMainForm form(argumentsFor(
            "bo", "DEMO", { QString::fromUtf8(kind), QStringLiteral("orders.csv"), QStringLiteral(" ") }));
        imports.clear();
        activate(form);
        EXPECT_EQ(form.isVisible(), !closes) << kind;
        EXPECT_TRUE(menuShown(form.Import1));
        EXPECT_FALSE(menuShown(form.TasksPO));
        EXPECT_EQ(
            form.windowTitle(), QStringLiteral("Import Orders from Buyout - Harbour Ridge Builders Inc."));
        // The closed window took its users-and-locks module with it; the
        // flag the import held is free again.
        TGFDM flags(Paths::FindCaseInsensitive(dataFolder));
        EXPECT_FALSE(PostingFlagSet(flags, PostingFlag::ImportOrders)) << kind;
        EXPECT_EQ(imports,
            closes ? QStringList { QString::fromUtf8(kind).toLower() + QStringLiteral(" orders.csv") }
                   : QStringList())
            << kind;
    }
    for (const char* kind : { "csv", "xml" })
        RegisterOrderImport(QString::fromUtf8(kind), {});
    // Without data the import is not started and the window stays.
    registerUpgradeClosedUnused();
    writeFile(dataFolder + QStringLiteral("db.ver"), "1.0.0\n");
    TMainForm form(argumentsFor("bo", "DEMO", { QStringLiteral("csv"), QStringLiteral("orders.csv") }));
    activate(form);
    EXPECT_TRUE(form.isVisible());
}

// The import-only start takes the menu path's checks: the right of the
// import (a user without it is refused), and the order-import flag, claimed
// for the import's time (refused while another workstation holds it, whose
// flag stays set).
TEST_F(MainFormTest, ImportOnlyModeNeedsTheRightAndTheFreeFlag)
{
    hostSecurity = false;
    install(true);
    {
        TMainForm first(argumentsFor("po"));
    }
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERGROUP"),
        { QStringLiteral("group"), QStringLiteral("p21") }, { { QStringLiteral("XMLONLY"), true } });
    gfdmtest::appendRows(dataFolder, QStringLiteral("USERS"),
        { QStringLiteral("userid"), QStringLiteral("group") },
        { { QStringLiteral("ANN"), QStringLiteral("XmlOnly") } });
    // Whether the flag was held while each import ran.
    QList<bool> heldWhileRunning;
    for (const char* kind : { "csv", "xml" })
        RegisterOrderImport(QLatin1String(kind), [&heldWhileRunning](const QString&) {
            heldWhileRunning << PostingFlagSet(*GFDM, PostingFlag::ImportOrders);
        });
    const struct {
        const char* user;
        const char* kind;
        bool heldElsewhere;
        bool runs;
        QString refusal;
    } cases[] = {
        { "DEMO", "csv", false, true, {} },
        { "ANN", "xml", false, true, {} },
        { "ANN", "csv", false, false, OrderImportRightRefusal(QStringLiteral("csv")) },
        { "DEMO", "xml", true, false, PostingFlagRefusal(PostingFlag::ImportOrders) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.kind);
        heldWhileRunning.clear();
        const qsizetype messages = script.messages().size();
        TMainForm form(
            argumentsFor("bo", c.user, { QString::fromUtf8(c.kind), QStringLiteral("orders.csv") }));
        if (c.heldElsewhere) {
            ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders));
        }
        activate(form);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(heldWhileRunning, c.runs ? QList<bool> { true } : QList<bool> {});
        EXPECT_EQ(
            script.messages().mid(messages), c.refusal.isEmpty() ? QStringList() : QStringList { c.refusal });
        TGFDM flags(Paths::FindCaseInsensitive(dataFolder));
        EXPECT_EQ(PostingFlagSet(flags, PostingFlag::ImportOrders), c.heldElsewhere);
        ReleasePostingFlag(flags, PostingFlag::ImportOrders);
    }
    for (const char* kind : { "csv", "xml" })
        RegisterOrderImport(QLatin1String(kind), {});
    // An import nobody registered is a programming error; the flag claimed
    // for it is free again.
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_THROW(RunOrderImport(QStringLiteral("csv"), QStringLiteral("orders.csv")), Exception);
        EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    }
    EXPECT_EQ(OrderImportRightRefusal(QStringLiteral("XML")),
        QStringLiteral(
            "You do not have permission to use \"Import XML Orders\".\rThe file was not imported."));
}

TEST_F(MainFormTest, ExitClosesUnlessAChildWindowIsOpen)
{
    install(true);
    TMainForm form(argumentsFor("iv"));
    form.show();
    auto* exit = form.findChild<QAction*>(QStringLiteral("Exit1"));
    ASSERT_NE(exit, nullptr);

    auto* child = form.mdiArea()->addSubWindow(new QLabel(QStringLiteral("order")));
    child->show();
    exit->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("You still have active windows open.  Please close them before exiting.") });

    form.mdiArea()->removeSubWindow(child);
    delete child;
    exit->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QZDM, nullptr);
}

TEST_F(MainFormTest, IsTheApplicationExceptionHandlerWhileItExists)
{
    install(true);
    {
        TMainForm form(argumentsFor("po"));
        handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("Job does not exist!"))));
    }
    // Once the window is gone its handler is too: the default error box
    // (without the application's caption) shows the next one.
    handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("later"))));

    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Job does not exist!"));
    EXPECT_EQ(script.shown()[0].caption, ApplicationTitle());
    EXPECT_EQ(script.shown()[1].caption, QString());
}

TEST_F(MainFormTest, AppExceptionLogsTheMessageWithoutTheCredential)
{
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    FormatSettings::SetLongTimeFormat(QStringLiteral("hh:mm:ss AP"));
    install(false);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("PVData/Qzdata")));
    TMainForm form(StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(),
        QStringLiteral("po"), QStringLiteral("Splash"), QStringLiteral("ann"), QStringLiteral("pw42") }));
    SessionUserName = QStringLiteral("ann1");
    // Start-up itself may have warned (no host installed here); only the next message counts.
    const size_t shownAtStart = script.shown().size();
    handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("Host refused ann/pw42"))));

    EXPECT_EQ(LastErrorMessage, QStringLiteral("Host refused ann/pw42"));
    ASSERT_EQ(script.shown().size(), shownAtStart + 1);
    EXPECT_EQ(script.shown().back().text, QStringLiteral("Host refused ann/pw42"));
    QFile log(DataFolder + QStringLiteral("ErrLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll());
    const QRegularExpression format(QStringLiteral(
        "^\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d [AP]M   ann1   Host refused ann/\\*\\*\\*\\*\\*\\r\\n$"));
    EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
    SessionUserName.clear();
}

TEST_F(MainFormTest, ReportModuleComesOnceAfterTheFirstShowing)
{
    install(true);
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_EQ(CRPEDM, nullptr);
        activate(form);
        ASSERT_NE(CRPEDM, nullptr);
        TCRPEDM* const first = CRPEDM;
        const ReportSettings& settings = CRPEDM->Settings;
        EXPECT_EQ(settings.CompanyName, QStringLiteral("Harbour Ridge Builders Inc."));
        EXPECT_EQ(settings.DataFolder, DataFolder);
        EXPECT_EQ(settings.ReportFolder, ReportFolder);
        EXPECT_FALSE(settings.ReportFolder.isEmpty());
        EXPECT_EQ(settings.GLFormat.SegmentLengths, HostCodeFormat.glAccount.lengths);
        EXPECT_EQ(settings.GLFormat.SegmentRanges, CodeMasks.GLSegmentRanges);
        EXPECT_EQ(settings.GLFormat.Separators.size(), HostCodeFormat.glAccount.segmentCount() - 1);
        EXPECT_EQ(settings.HostReportPathGL, KQGLDM->HostReportPathGL);
        EXPECT_EQ(settings.Format.shortDateFormat, QStringLiteral("MM/dd/yyyy"));

        // Reopening the company refreshes the settings of the same module.
        CRPEDM->Settings.CompanyName.clear();
        form.hide();
        activate(form);
        form.OpenCompanyData();
        EXPECT_EQ(CRPEDM, first);
        EXPECT_EQ(CRPEDM->Settings.CompanyName, QStringLiteral("Harbour Ridge Builders Inc."));
    }
    EXPECT_EQ(CRPEDM, nullptr);
}

TEST_F(MainFormTest, MissingHostLedgers)
{
    // Without payables the data open with every command disabled, even for
    // the administrator.
    install(true, false, codes({ "APM", "BLI", "BLS", "EQM", "EQS", "JCM", "TXM", "ABM" }));
    {
        TMainForm form(argumentsFor("po"));
        EXPECT_TRUE(form.DataOpened());
        EXPECT_FALSE(form.sy1->isEnabled());
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(script.shown()[0].text,
            QStringLiteral(
                "Accounts Payable master files do not exist.\rThese must be created before proceeding."));
    }
    // Without the general ledger the same: its message and every command
    // disabled. The bridge never clears the flag it set for the payables.
    APLedgerMissing = false;
    install(true, false, codes({ "GLM", "BLI", "BLS", "EQM", "EQS", "JCM", "TXM", "ABM" }));
    const size_t before = script.shown().size();
    TMainForm form(argumentsFor("po"));
    EXPECT_TRUE(form.DataOpened());
    EXPECT_FALSE(ShutdownRequested);
    EXPECT_FALSE(form.sy1->isEnabled());
    ASSERT_EQ(script.shown().size(), before + 1);
    EXPECT_EQ(script.shown()[before].text,
        QStringLiteral(
            "General Ledger master files do not exist.\rThese must be created before proceeding."));
}

TEST_F(MainFormTest, WindowPlacementIsKeptBetweenSessions)
{
    install(true);
    {
        TMainForm form(argumentsFor("po"));
        // The first opening holds the task windows at their own sizes, the
        // widest (Requisition, 790 x 422) among them, below the menus and
        // tool bar.
        EXPECT_EQ(form.size(), QSize(1024, 768));
        form.show();
        EXPECT_GE(form.mdiArea()->width(), 790);
        EXPECT_GE(form.mdiArea()->height(), 422);
        form.resize(800, 600);
        form.close();
    }
    TMainForm form(argumentsFor("po"));
    EXPECT_EQ(form.size(), QSize(800, 600));
}

TEST(StartupChecks, DateStylesAndHostVersions)
{
    const std::vector<std::pair<int, const char*>> styles
        = { { 1, "MM-dd-yyyy" }, { 2, "dd-MM-yyyy" }, { 3, "yyyy-MM-dd" }, { 4, "MM/dd/yyyy" },
              { 5, "dd/MM/yyyy" }, { 6, "yyyy/MM/dd" }, { 0, "MM/dd/yyyy" } };
    for (const auto& [style, format] : styles)
        EXPECT_EQ(ShortDateFormatForStyle(style), QString::fromUtf8(format)) << style;
    for (const char* supported : { "8.0", "8.3.0", "8.1x" })
        EXPECT_TRUE(HostVersionSupported(QString::fromUtf8(supported))) << supported;
    for (const char* other : { "8.4", "9.0", " 8.3", "", "8." })
        EXPECT_FALSE(HostVersionSupported(QString::fromUtf8(other))) << other;
    // No host settings file: style 1.
    EXPECT_EQ(HostDateStyle(testsupport::freshDir(), testsupport::freshDir()), 1);
}

TEST(ProgramEntry, StartupFailureMessage)
{
    EXPECT_EQ(StartupFailureMessage(QStringLiteral("Access denied")),
        QStringLiteral("Encountered error Access denied will attempt to gracefully shut down.  "
                       "Contact Korrindale's support if this problem persists."));
}

// The splash stays on top of every window: it closes before a message of
// start-up shows, so that nothing it says hides behind it.
TEST(SplashTest, ClosesBeforeAnyDialogShows)
{
    TSplash splash;
    splash.ShowSplash(QStringLiteral("/opt/po"), QStringLiteral("Purchasing"), QStringLiteral("8.3.0.1"),
        QStringLiteral("2003"), QString(), 30, 0);
    ASSERT_TRUE(splash.isVisible());
    QWidget other;
    other.show();
    EXPECT_TRUE(splash.isVisible());
    QDialog message;
    message.show();
    EXPECT_FALSE(splash.isVisible());
}

}
