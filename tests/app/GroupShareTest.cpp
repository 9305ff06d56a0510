// The firm's data on a Unix group share, as a firm sets it up: every folder
// of the installation 2775 of the firm's group, every file group-writable.
// One user starts, posts an order, sends it, backs the data up, restores
// them and upgrades them, under umask 022 and under 002; every file and
// folder that leaves behind is still the firm's group's to read and write,
// and no message or setting names a path through /proc. Run as root, the
// user is an account of his own in the firm's group, and then a colleague
// (another account of the group, umask 022) starts and posts after him;
// otherwise the work runs as this process's user and the modes and groups
// are checked alone.

#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/FolderBackup.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableDefinitions.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// The firm's group and two of its users, when this process may be them.
constexpr gid_t kFirm = 61000;
constexpr uid_t kAnn = 61001;
constexpr uid_t kBob = 61002;

bool runsAsRoot() { return ::geteuid() == 0; }

// An account working on the share: its ids (this process's own when it may
// not take another's) and a home of its own (settings, temporary files).
struct Account {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    QString home;
};

// What a child process sends back: its failure, or nothing.
QString readAll(int descriptor)
{
    QByteArray said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        said.append(buffer, got);
    return QString::fromUtf8(said);
}

// Runs work in a child process as account (in the firm's group) with umask
// mask; returns what it threw, or why the child could not run it; empty
// when all went well.
QString failureAs(const Account& account, mode_t mask, const std::function<void()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QString failure;
        try {
            const gid_t groups[] = { kFirm };
            if (account.uid != ::geteuid()
                && (::setgroups(1, groups) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
                throw Exception(QStringLiteral("Cannot become user %1").arg(account.uid));
            ::umask(mask);
            const QByteArray home = QFile::encodeName(account.home);
            ::setenv("HOME", home.constData(), 1);
            ::setenv("XDG_CONFIG_HOME", QByteArray(home + "/config").constData(), 1);
            ::setenv("TMPDIR", QByteArray(home + "/tmp").constData(), 1);
            work();
        } catch (const Exception& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        const QByteArray said = failure.toUtf8();
        [[maybe_unused]] const ssize_t written
            = ::write(channel[1], said.constData(), std::size_t(said.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    const QString failure = child < 0 ? QStringLiteral("no child") : readAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (failure.isEmpty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return QStringLiteral("the child ended with status %1").arg(status);
    return failure;
}

// Every message shown that names a path through a descriptor.
void refuseProcPaths(const QStringList& messages)
{
    for (const QString& message : messages)
        if (message.contains(QLatin1String("/proc/")))
            throw Exception(QStringLiteral("A message names a path through /proc: ") + message);
}

class GroupShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The share below a folder every user of the machine may pass through,
        // and the built host core library the colleagues load reachable too (a
        // build below a private folder is not).
        for (const QString& start : { QDir::tempPath(), QFileInfo(QStringLiteral(KQXCORE_PATH)).path() })
            for (QString folder = start; folder != QLatin1String("/"); folder = QFileInfo(folder).path()) {
                struct stat status { };
                if (::stat(QFile::encodeName(folder).constData(), &status) != 0
                    || (status.st_mode & S_IXOTH) == 0)
                    GTEST_SKIP() << "other users cannot pass through " << folder.toStdString();
            }
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        firm = runsAsRoot() ? kFirm : ::getegid();
        qputenv(
            "QZ_MACHINE_REGISTRY", QFile::encodeName(root.path() + QStringLiteral("/machine/registry.ini")));
        InstallTableDefinitions();
        SampleInstallationOptions options
            = OrderEntryCompany::Options(root.path() + QStringLiteral("/share"));
        options.emptyDataTemplate = true;
        installed = SampleInstallation::create(options);
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/machine")));
        ASSERT_TRUE(QDir().mkpath(installed.companyFolder + QStringLiteral("/Backups")));
        shareWithTheFirm(root.path() + QStringLiteral("/share"));
        shareWithTheFirm(root.path() + QStringLiteral("/machine"));
        ann = account(runsAsRoot() ? kAnn : ::geteuid(), QStringLiteral("ann"));
        bob = account(runsAsRoot() ? kBob : ::geteuid(), QStringLiteral("bob"));
    }

    void TearDown() override { qputenv("QZ_MACHINE_REGISTRY", machineRegistry); }

    // Gives the firm's group every folder (2775) and file (group-writable)
    // below folder, as the firm's administrator does.
    void shareWithTheFirm(const QString& folder)
    {
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        QStringList all { folder };
        while (entries.hasNext())
            all << entries.next();
        for (const QString& path : std::as_const(all)) {
            const QByteArray name = QFile::encodeName(path);
            struct stat status { };
            ASSERT_EQ(::lstat(name.constData(), &status), 0);
            if (S_ISLNK(status.st_mode))
                continue;
            ASSERT_EQ(::chown(name.constData(), uid_t(-1), firm), 0) << path.toStdString();
            ASSERT_EQ(
                ::chmod(name.constData(), S_ISDIR(status.st_mode) ? 02775 : (status.st_mode & 0777) | 0660),
                0);
        }
    }

    // The account uid working here, with a home of its own.
    Account account(uid_t uid, const QString& name)
    {
        Account made;
        made.uid = uid;
        made.gid = runsAsRoot() ? gid_t(uid) : ::getegid();
        made.home = root.path() + QLatin1Char('/') + name;
        for (const char* folder : { "", "/config", "/tmp" }) {
            const QByteArray path = QFile::encodeName(made.home + QLatin1String(folder));
            EXPECT_EQ(::mkdir(path.constData(), 0700), 0);
            EXPECT_EQ(::chown(path.constData(), made.uid, made.gid), 0);
        }
        return made;
    }

    // What is wrong with the entries below folder for the firm: each entry
    // not of its group, a folder it may not enter and write, a file it may
    // not read and write, anything all may write.
    QStringList notTheFirms(const QString& folder) const
    {
        QStringList wrong;
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            struct stat status { };
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISLNK(status.st_mode))
                continue;
            const mode_t wanted = S_ISDIR(status.st_mode) ? 0770 : 0660;
            if (status.st_gid != firm || (status.st_mode & wanted) != wanted
                || (status.st_mode & S_IWOTH) != 0)
                wrong << QStringLiteral("%1 (mode %2, group %3)")
                             .arg(QDir(root.path()).relativeFilePath(path))
                             .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
                             .arg(status.st_gid);
        }
        return wrong;
    }

    // A start, an order committed and sent; the data backed up, restored and
    // upgraded; every message and the user's settings free of /proc paths.
    void oneUsersWork(const Account& user, mode_t mask)
    {
        const QString archive = installed.companyFolder + QStringLiteral("/Backups/firm.zip");
        const QString failure = failureAs(user, mask, [&] {
            ScriptedDialogService script;
            const DialogServiceInstallation installation(script);
            {
                OrderEntryCompany company(installed);
                CommitSampleOrder(script);
                CommitmentFileSettings file;
                file.dateFormat = QStringLiteral("MM/dd/yyyy");
                file.now = QDateTime::currentDateTime();
                ImportFiles::Save(ExportFileFolder, QStringLiteral("JCCommit.TXT"),
                    OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, file).lines);
            }
            const QString data = DataFolderOf(installed.companyFolder);
            BackUpFolder(data, archive);
            RestoreBackup(archive, installed.companyFolder + QStringLiteral("/KQ.Ctl"));
            DataUpgrade upgrade({ installed.companyFolder + QLatin1Char('/'),
                installed.systemFolder + QStringLiteral("/MISC/QzEpdata.epd"), QStringLiteral("DEMO"),
                ProgramVersion() });
            upgrade.WriteMarker();
            if (!upgrade.Migrate({}))
                throw Exception(
                    QStringLiteral("The upgrade failed: ") + script.messages().join(QLatin1Char('|')));
            refuseProcPaths(script.messages());
        });
        EXPECT_EQ(failure, QString()) << failure.toStdString();
        QFile settings(user.home + QStringLiteral("/config/Quorvel/registry.ini"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_FALSE(settings.readAll().contains("/proc/"));
    }

    QTemporaryDir root { QDir::tempPath() + QStringLiteral("/qz-share-XXXXXX") };
    const QByteArray machineRegistry = qgetenv("QZ_MACHINE_REGISTRY");
    gid_t firm = 0;
    SampleInstallation installed;
    Account ann;
    Account bob;
};

TEST_F(GroupShareTest, EveryFileOneUserMakesStaysTheFirmsGroups)
{
    for (const mode_t mask : { mode_t(022), mode_t(002) }) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        oneUsersWork(ann, mask);
        EXPECT_EQ(notTheFirms(root.path() + QStringLiteral("/share")), QStringList());
    }
}

// Root alone may run a colleague under another user id, or take /proc away
// in a namespace of its own.
class RootGroupShareTest : public GroupShareTest {
protected:
    void SetUp() override
    {
        if (!runsAsRoot())
            GTEST_SKIP() << "only root may take another user's id or take /proc away";
        GroupShareTest::SetUp();
    }
};

TEST_F(RootGroupShareTest, AfterOneUsersWorkAColleagueStartsAndPosts)
{
    for (const mode_t mask : { mode_t(022), mode_t(002) }) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        oneUsersWork(ann, mask);
        const QString failure = failureAs(bob, 022, [&] {
            ScriptedDialogService script;
            const DialogServiceInstallation installation(script);
            const OrderEntryCompany company(installed);
            CommitSampleOrder(script);
            refuseProcPaths(script.messages());
        });
        EXPECT_EQ(failure, QString()) << failure.toStdString();
    }
}

// Without /proc the program cannot reach the files of the folders it opened:
// the start and a restore refuse, each naming the folder by its own path and
// the missing /proc as the cause, and the restore leaves nothing behind.
TEST_F(RootGroupShareTest, WithoutProcTheStartAndARestoreSaySo)
{
    const QString archive = installed.companyFolder + QStringLiteral("/Backups/firm.zip");
    BackUpFolder(DataFolderOf(installed.companyFolder), archive);
    const Account self = account(::geteuid(), QStringLiteral("self"));
    const QString said = failureAs(self, 022, [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            throw Exception(QStringLiteral("no namespace"));
        const std::string started
            = testsupport::refusalOf([&] { const OrderEntryCompany company(installed); });
        const std::string restored = testsupport::refusalOf(
            [&] { RestoreBackup(archive, installed.companyFolder + QStringLiteral("/KQ.Ctl")); });
        throw Exception(QString::fromStdString(started + "\n" + restored));
    });
    if (said == QLatin1String("no namespace"))
        GTEST_SKIP() << "no mount namespace here";
    const QStringList messages = said.split(QLatin1Char('\n'));
    ASSERT_EQ(messages.size(), 2) << said.toStdString();
    for (const QString& message : messages) {
        EXPECT_TRUE(message.contains(QLatin1String("the system's /proc is not mounted")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String("/proc/self"))) << message.toStdString();
        EXPECT_TRUE(
            message.contains(installed.companyFolder) || message.contains(QLatin1String("temporary folder")))
            << message.toStdString();
    }
    EXPECT_TRUE(QDir(self.home + QStringLiteral("/tmp")).isEmpty());
    EXPECT_EQ(QDir(installed.companyFolder + QStringLiteral("/PVData"))
                  .entryList(
                      QStringList { QStringLiteral(".*") }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

}
