// The firm's data on a Unix group share, as a firm sets it up: every folder
// of the installation 2775 of the firm's group, every file group-writable.
// One user starts, posts an order, sends it, backs the data up, restores
// them and upgrades them, under umask 022 and under 002; every file and
// folder that leaves behind is still the firm's group's to read and write,
// and no message or setting names a path through /proc. Run as root, the
// user is an account of his own in the firm's group, and then a colleague
// (another account of the group, umask 022) starts and posts after him;
// otherwise the work runs as this process's user and the modes and groups
// are checked alone. The cases a colleague meets at the same moment (a
// restore during a start, two first starts at once, a folder with the
// sticky bit, a journal a user outside the firm could have written) run
// the same way, with a third account outside the firm's group.

#include <cctype>
#include <functional>
#include <utility>
#include <vector>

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
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/FolderBackup.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/LockFile.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/NameGivingFaults.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/IniStore.h"
#include "platform/settings/Registry.h"
#include "shell/ErrorLog.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableDefinitions.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// The firm's group, two of its users and a user outside it, when this
// process may be them.
constexpr gid_t kFirm = 61000;
constexpr uid_t kAnn = 61001;
constexpr uid_t kBob = 61002;
constexpr uid_t kCarol = 61003;

bool runsAsRoot() { return ::geteuid() == 0; }

// An account working on the share: its ids (this process's own when it may
// not take another's), the groups it is in besides its own, and a home of
// its own (settings, temporary files).
struct Account {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    std::vector<gid_t> groups { kFirm };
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

// A child process at work as an account, not yet waited for.
struct Child {
    pid_t pid = -1;
    // Where it says what it threw.
    int said = -1;
};

// Starts work in a child process as account with umask mask.
Child startAs(const Account& account, mode_t mask, const std::function<void()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QString failure;
        try {
            if (account.uid != ::geteuid()
                && (::setgroups(account.groups.size(), account.groups.data()) != 0
                    || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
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
    if (child < 0) {
        ::close(channel[0]);
        return {};
    }
    return { child, channel[0] };
}

// Waits for the child; returns what it threw, or why it could not run the
// work; empty when all went well.
QString finish(const Child& child)
{
    if (child.pid < 0)
        return QStringLiteral("no child");
    const QString failure = readAll(child.said);
    ::close(child.said);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (failure.isEmpty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return QStringLiteral("the child ended with status %1").arg(status);
    return failure;
}

// Runs work in a child process as account (in the firm's group) with umask
// mask; returns what it threw, or why the child could not run it; empty
// when all went well.
QString failureAs(const Account& account, mode_t mask, const std::function<void()>& work)
{
    return finish(startAs(account, mask, work));
}

// Where a child stops until this process lets it go on: made before the
// child starts.
class Pause final {
public:
    Pause() { ok_ = ::pipe2(reached_, O_CLOEXEC) == 0 && ::pipe2(resumed_, O_CLOEXEC) == 0; }
    ~Pause()
    {
        for (const int descriptor : { reached_[0], reached_[1], resumed_[0], resumed_[1] })
            if (descriptor >= 0)
                ::close(descriptor);
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

    // In the child: says it is there and waits to go on.
    void Reach() const
    {
        char byte = 1;
        if (::write(reached_[1], &byte, 1) != 1 || ::read(resumed_[0], &byte, 1) != 1)
            throw Exception(QStringLiteral("the pause broke"));
    }
    // Here, once the child started: waits until it is there; false when it
    // ended first.
    bool Reached()
    {
        ::close(std::exchange(reached_[1], -1));
        char byte = 0;
        return ok_ && ::read(reached_[0], &byte, 1) == 1;
    }
    void Resume() const
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(resumed_[1], &byte, 1);
    }

private:
    bool ok_ = false;
    int reached_[2] { -1, -1 };
    int resumed_[2] { -1, -1 };
};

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
        carol = account(runsAsRoot() ? kCarol : ::geteuid(), QStringLiteral("carol"));
        if (runsAsRoot())
            carol.groups.clear();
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
    // Outside the firm.
    Account carol;
};

TEST_F(GroupShareTest, EveryFileOneUserMakesStaysTheFirmsGroups)
{
    for (const mode_t mask : { mode_t(022), mode_t(002) }) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        oneUsersWork(ann, mask);
        EXPECT_EQ(notTheFirms(root.path() + QStringLiteral("/share")), QStringList());
    }
}

// The orders stored in the data folder at folder.
int ordersIn(const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable orders(&database);
    orders.SetTableName(QStringLiteral("poheader"));
    orders.Open();
    return orders.RecordCount();
}

// A colleague's restore never takes the data folder from under a program
// at work on it. Its session is registered before anything waits for its
// user (special processing's box at the first start): a restore meanwhile
// is refused, and the order committed after it is in the data folder. Where
// the data folder was replaced all the same under a program that had
// opened it (here by hand, as a restore or an upgrade that did not wait
// would), its posting is refused naming the restore, and nothing is written
// to the old data or to the new.
TEST_F(GroupShareTest, AColleaguesRestoreNeverTakesTheDataFolderFromUnderAProgramAtWork)
{
    const QString archive = installed.companyFolder + QStringLiteral("/Backups/firm.zip");
    const QString data = DataFolderOf(installed.companyFolder);
    const QString kept = installed.companyFolder + QStringLiteral("/PVData/00001QZD");
    BackUpFolder(data, archive);
    const int before = ordersIn(data);
    {
        SCOPED_TRACE("a restore while her first start shows special processing");
        Pause box;
        const Child start = startAs(ann, 022, [&] {
            ScriptedDialogService script;
            const DialogServiceInstallation installation(script);
            SetSpecialProcessingLauncher([&box](TQZDM&, int) { box.Reach(); });
            const OrderEntryCompany company(installed);
            CommitSampleOrder(script);
        });
        if (!box.Reached()) {
            ADD_FAILURE() << "special processing was not shown: " << finish(start).toStdString();
            return;
        }
        const QString restore = failureAs(
            bob, 022, [&] { RestoreBackup(archive, installed.companyFolder + QStringLiteral("/KQ.Ctl")); });
        box.Resume();
        EXPECT_TRUE(restore.startsWith(QStringLiteral("Another workstation has the data in ")))
            << restore.toStdString();
        EXPECT_EQ(finish(start), QString());
        EXPECT_EQ(ordersIn(data), before + 1);
        EXPECT_FALSE(QFileInfo::exists(kept));
    }
    {
        SCOPED_TRACE("the data folder replaced while her program has it open");
        Pause opened;
        const Child work = startAs(ann, 022, [&] {
            ScriptedDialogService script;
            const DialogServiceInstallation installation(script);
            const OrderEntryCompany company(installed);
            OpenCompanyFolders();
            opened.Reach();
            QString failure;
            try {
                CommitSampleOrder(script);
            } catch (const EAbort&) {
            } catch (const Exception& error) {
                failure = error.message();
            }
            CloseCompanyFolders();
            const QString said = script.messages().join(QLatin1Char('|'));
            if (!said.contains(QStringLiteral("The data folder ") + QDir::cleanPath(data)
                    + QStringLiteral(
                        " was replaced by a restore or a data upgrade after this program opened it")))
                throw Exception(QStringLiteral("The posting was not refused: ") + said + failure);
        });
        if (!opened.Reached()) {
            ADD_FAILURE() << "the data were not opened: " << finish(work).toStdString();
            return;
        }
        const QString replaced = failureAs(bob, 022, [&] {
            if (!QDir().rename(data, kept) || !QDir().mkdir(data))
                throw Exception(QStringLiteral("Cannot put the data folder aside"));
            for (const QString& name : QDir(kept).entryList(QDir::Files | QDir::Hidden))
                if (!QFile::copy(QDir(kept).filePath(name), QDir(data).filePath(name)))
                    throw Exception(QStringLiteral("Cannot copy ") + name);
        });
        opened.Resume();
        EXPECT_EQ(replaced, QString());
        EXPECT_EQ(finish(work), QString());
        EXPECT_EQ(ordersIn(data), before + 1);
        EXPECT_EQ(ordersIn(kept), before + 1);
    }
}

// A start's work on the share: the data opened, an order committed, a
// setting and the user's own setting saved, a line in the error log.
void startAndWork(const SampleInstallation& installed)
{
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    const OrderEntryCompany company(installed);
    CommitSampleOrder(script);
    IniStore(DataFolder + QStringLiteral("PO.ini")).update([](IniDocument& settings) {
        settings.setValue(QStringLiteral("Started"), QString::number(::getpid()), QStringLiteral("1"));
        return true;
    });
    TRegistry registry;
    if (!registry.OpenKey(QStringLiteral("Software\\Quorvel\\Test"), true))
        throw Exception(QStringLiteral("Cannot open the user's settings"));
    registry.WriteString(QStringLiteral("Started"), QString::number(::getpid()));
    if (const QString failure = LogError(QStringLiteral("a line")); !failure.isEmpty())
        throw Exception(failure);
}

// The temporary names left anywhere below folder.
QStringList temporaryNamesBelow(const QString& folder)
{
    QStringList left;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext())
        if (const QString path = entries.next(); QFileInfo(path).fileName().startsWith(QLatin1String(".qz")))
            left << path;
    return left;
}

// On a share that gives a new file its name by a link (NFS), a start killed
// right after the link that named each file it makes so (the lock file,
// the record lock files, the settings' lock, the error log, a store's
// journal, the user's own settings' lock) leaves that file a second name;
// the next start of either colleague works all the same, and afterwards no
// temporary name is left anywhere.
TEST_F(GroupShareTest, AStartKilledAfterEachLinkOnANetworkShareShutsNoOneOut)
{
    const QString data = DataFolderOf(installed.companyFolder);
    ASSERT_EQ(failureAs(ann, 022, [&] { startAndWork(installed); }), QString());
    const struct {
        const char* what;
        std::function<bool(const QByteArray& name)> named;
        // What stands there from earlier starts, removed so that it is made.
        QString made;
    } cases[] = {
        { "the lock file", [](const QByteArray& name) { return name == "documents.qzdb-locks"; },
            data + QStringLiteral("/documents.qzdb-locks") },
        { "a record lock file", [](const QByteArray& name) { return name.size() == 2 && std::isdigit(name[0]); },
            data + QStringLiteral("/documents.qzdb-locks.d") },
        { "the settings' lock", [](const QByteArray& name) { return name == "PO.ini.lock"; },
            data + QStringLiteral("/PO.ini.lock") },
        { "the error log", [](const QByteArray& name) { return name == "ErrLog.txt"; },
            data + QStringLiteral("/ErrLog.txt") },
        { "a store's journal", [](const QByteArray& name) { return name.endsWith("-journal"); }, {} },
        { "the user's settings' lock", [](const QByteArray& name) { return name == "registry.ini.lock"; },
            ann.home + QStringLiteral("/config/Quorvel/registry.ini.lock") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.made.isEmpty()) {
            ASSERT_TRUE(QFileInfo(c.made).isDir() ? QDir(c.made).removeRecursively() : QFile::remove(c.made));
        }
        const QString killed = failureAs(ann, 022, [&] {
            NameGivingFaults::Faults faults;
            faults.noReplaceRenameRefused = true;
            faults.afterLink = [&](const QByteArray& name) {
                if (c.named(name))
                    ::_exit(42);
            };
            NameGivingFaults::Set(faults);
            startAndWork(installed);
        });
        ASSERT_EQ(killed, QStringLiteral("the child ended with status %1").arg(42 << 8));
        ASSERT_FALSE(temporaryNamesBelow(root.path()).isEmpty());
        // She first: the test's accounts are unknown to the system's user
        // database, so a colleague would not take a journal she left as
        // one the store's users could have written.
        for (const Account& next : { ann, bob }) {
            const QString failure = failureAs(next, 022, [&] {
                NameGivingFaults::Faults faults;
                faults.noReplaceRenameRefused = true;
                NameGivingFaults::Set(faults);
                startAndWork(installed);
            });
            EXPECT_EQ(failure, QString()) << failure.toStdString();
        }
        EXPECT_EQ(temporaryNamesBelow(root.path()), QStringList());
        EXPECT_EQ(notTheFirms(root.path() + QStringLiteral("/share")), QStringList());
    }
}

// The bytes of the company's settings and error log in the data folder
// data, and its orders.
QString dataOf(const QString& data)
{
    QString seen = QString::number(ordersIn(data));
    for (const char* name : { "/PO.ini", "/ErrLog.txt" }) {
        QFile file(data + QLatin1String(name));
        seen += QLatin1Char('|') + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("none"));
    }
    return seen;
}

// The company folder, PVData or the data folder replaced by a copy while a
// program has them open (an administrator's restore by hand): its posting,
// a single save, a setting and a line of the error log are each refused,
// naming the folder replaced, and neither copy changes.
TEST_F(GroupShareTest, AnyFolderDownToTheDataReplacedUnderAProgramTakesNoWrite)
{
    const QString company = installed.companyFolder;
    const QString data = DataFolderOf(company);
    ASSERT_EQ(failureAs(ann, 022, [&] { startAndWork(installed); }), QString());
    const struct {
        QString folder;
        QString named;
    } cases[] = {
        { company, QStringLiteral("The company folder ") + company },
        { company + QStringLiteral("/PVData"),
            QStringLiteral("The folder ") + company + QStringLiteral("/PVData, which holds the data folder,") },
        { QDir::cleanPath(data), QStringLiteral("The data folder ") + QDir::cleanPath(data) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString kept = c.folder + QStringLiteral(".old");
        const QString keptData = kept + QDir::cleanPath(data).mid(c.folder.size());
        const QString before = dataOf(data);
        Pause opened;
        const Child work = startAs(ann, 022, [&] {
            ScriptedDialogService script;
            const DialogServiceInstallation installation(script);
            const OrderEntryCompany started(installed);
            OpenCompanyFolders();
            opened.Reach();
            QStringList taken;
            // Each write is refused by an exception naming the folder, or
            // by a message naming it and a silent abort.
            const auto refused = [&](const char* what, const std::function<void()>& write) {
                const auto saidBefore = script.messages().filter(c.named).size();
                QString thrown;
                try {
                    write();
                } catch (const EAbort&) {
                } catch (const Exception& error) {
                    thrown = error.message();
                }
                if (!thrown.contains(c.named) && script.messages().filter(c.named).size() == saidBefore)
                    taken << QLatin1String(what) + QStringLiteral(": ") + thrown;
            };
            refused("the posting", [&] { CommitSampleOrder(script); });
            refused("a single save", [&] {
                const TableScope control(QZDM->Control);
                QZDM->Control.First();
                QZDM->Control.Edit();
                QZDM->Control.FieldByName(QStringLiteral("defaulttaxgrp")).SetAsString(QStringLiteral("SAVED"));
                QZDM->Control.Post();
            });
            refused("a setting", [&] {
                TIniFile(DataFolder + QStringLiteral("PO.ini"))
                    .WriteString(QStringLiteral("POVarDetail"), QStringLiteral("ponumber"), QStringLiteral("PO"));
            });
            refused("the error log", [&] {
                if (const QString failure = LogError(QStringLiteral("a line")); !failure.isEmpty())
                    throw Exception(failure);
            });
            CloseCompanyFolders();
            if (!taken.isEmpty())
                throw Exception(QStringLiteral("Not refused: ") + taken.join(QStringLiteral("; ")));
        });
        if (!opened.Reached()) {
            ADD_FAILURE() << "the data were not opened: " << finish(work).toStdString();
            return;
        }
        const QString replaced = failureAs(bob, 022, [&] {
            if (!QDir().rename(c.folder, kept)
                || QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), kept, c.folder }) != 0)
                throw Exception(QStringLiteral("Cannot replace the folder"));
        });
        opened.Resume();
        EXPECT_EQ(replaced, QString());
        EXPECT_EQ(finish(work), QString());
        EXPECT_EQ(dataOf(data), before);
        EXPECT_EQ(dataOf(keptData), before);
        ASSERT_TRUE(QDir(c.folder).removeRecursively());
        ASSERT_TRUE(QDir().rename(kept, c.folder));
    }
}

// Two colleagues start at the same moment where no lock file stands yet (a
// new company, the first start after a restore or an upgrade), each with
// umask 077: every lock file, the folder of record locks and the settings'
// lock shows under its name only once the firm may open it, so neither is
// shut out, round after round; so too on a share that names a new file by a
// link and removes its temporary name a round trip later, where each meets
// the other's file with two names for a moment.
TEST_F(GroupShareTest, TwoFirstStartsAtOnceShutNoOneOut)
{
    const struct {
        const char* what;
        int rounds;
        // A share that names a new file by a link and removes its temporary
        // name a server's round trip later (NFS), else the local disk.
        bool share;
    } cases[] = { { "a local folder", 100, false }, { "a network share, 20 ms a round trip", 50, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rounds = installed.companyFolder + QStringLiteral("/rounds-") + QString::number(c.share);
        for (int round = 0; round < c.rounds; ++round)
            ASSERT_TRUE(QDir().mkpath(rounds + QLatin1Char('/') + QString::number(round)));
        shareWithTheFirm(rounds);
        const auto start = [&](const Pause& ready) {
            return [&] {
                if (c.share) {
                    NameGivingFaults::Faults faults;
                    faults.noReplaceRenameRefused = true;
                    faults.removalDelay = std::chrono::milliseconds(20);
                    NameGivingFaults::Set(faults);
                }
                ready.Reach();
                for (int round = 0; round < c.rounds; ++round) {
                    const QString folder = rounds + QLatin1Char('/') + QString::number(round);
                    db::LockFile::forFolder(folder)->claimName(1, QStringLiteral("first"));
                    IniStore(folder + QStringLiteral("/PO.ini")).update([](IniDocument& settings) {
                        settings.setValue(
                            QStringLiteral("Started"), QString::number(::getpid()), QStringLiteral("1"));
                        return true;
                    });
                }
            };
        };
        Pause annReady;
        Pause bobReady;
        const Child annStarts = startAs(ann, 077, start(annReady));
        const Child bobStarts = startAs(bob, 077, start(bobReady));
        const bool ready = annReady.Reached() && bobReady.Reached();
        annReady.Resume();
        bobReady.Resume();
        EXPECT_TRUE(ready);
        EXPECT_EQ(finish(annStarts), QString());
        EXPECT_EQ(finish(bobStarts), QString());
        EXPECT_EQ(temporaryNamesBelow(rounds), QStringList());
    }
}

// A company folder, its PVData or its data folder with the sticky bit lets
// each user replace and remove only his own files there: the start refuses
// it for every colleague, naming the sticky bit and the mode to set.
TEST_F(GroupShareTest, AStickyFolderIsRefusedAtTheStartSayingWhatToSet)
{
    const QString company = installed.companyFolder;
    const QString data = QDir::cleanPath(DataFolderOf(company));
    const struct {
        QString folder;
        mode_t mode;
    } cases[] = { { company, 03775 }, { QFileInfo(data).path(), 03775 }, { data, 03777 }, { data, 02775 } };
    for (const auto& c : cases) {
        const QByteArray folder = QFile::encodeName(c.folder);
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        for (const Account& user : { ann, bob }) {
            SCOPED_TRACE(c.folder.toStdString() + " of mode " + std::to_string(c.mode) + " for user "
                + std::to_string(user.uid));
            const QString said = failureAs(user, 022, [&] {
                DataRoot = company;
                CompanyFolder = company + QLatin1Char('/');
                DataFolder = data + QLatin1Char('/');
                OpenCompanyFolders();
                CloseCompanyFolders();
            });
            if ((c.mode & S_ISVTX) == 0) {
                EXPECT_EQ(said, QString());
                continue;
            }
            const QString mode = QString::number(c.mode, 8);
            EXPECT_EQ(said,
                FolderRefusalMessage(c.folder,
                    QStringLiteral(
                        "it has the sticky bit (mode %1), with which each user may replace and remove "
                        "only the files he made there, so the company's users would shut one another "
                        "out of the files they share; clear it (chmod -t, mode %2)")
                        .arg(mode, QString::number(c.mode & ~S_ISVTX, 8))));
        }
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
    }
}

// The user version of the store at path (a number in its first page).
int userVersionOf(const QString& store)
{
    const db::SqlConnection opened(store, db::SqlConnection::Mode::OpenExisting, 1000);
    db::SqlStatement version(opened.handle(), QStringLiteral("PRAGMA user_version"), QStringLiteral("test"));
    return version.step() ? version.columnInt(0) : -1;
}

// A journal crafted from a copy of store (taken aside in folder) whose user
// version is 4242: rolled back into store, it makes the version 4242.
QByteArray journalSettingTheVersion(const QString& store, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/copy.qzdb");
    EXPECT_TRUE(QFile::copy(store, copy));
    db::SqlConnection forging(copy, db::SqlConnection::Mode::OpenExisting, 1000);
    // Enough new pages that the change spills into the copy before its
    // commit, its journal on disk whole.
    forging.exec(QStringLiteral(
        "PRAGMA user_version = 4242; PRAGMA cache_size = 2; BEGIN; PRAGMA user_version = 1;"
        "CREATE TABLE filler(data BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO filler SELECT randomblob(1000) FROM n;"));
    QFile journal(copy + QStringLiteral("-journal"));
    const QByteArray crafted = journal.open(QIODevice::ReadOnly) ? journal.readAll() : QByteArray();
    forging.exec(QStringLiteral("ROLLBACK"));
    return crafted;
}

// In a data folder every user may write (0777) the program makes its error
// log open to all. A journal a posting killed half way left has the store's
// permissions and is taken at the next start. A journal crafted to change
// the store, written by a user outside the firm into the error log and
// renamed to the store's journal, is owned by the store's user all the
// same, but anyone could have written it: it is refused, naming who could
// have, and the store stays as it was; the same journal with the store's
// permissions, as only the firm could have written it, is rolled back.
TEST_F(GroupShareTest, AJournalAUserOutsideTheFirmCouldHaveWrittenIsNotApplied)
{
    const QString data = DataFolderOf(installed.companyFolder);
    const QString store = data + QStringLiteral("/documents.qzdb");
    const QString journal = store + QStringLiteral("-journal");
    const QString log = data + QStringLiteral("/ErrLog.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
    const int version = userVersionOf(store);
    const QString killed = failureAs(ann, 022, [&] {
        ScriptedDialogService script;
        const DialogServiceInstallation installation(script);
        const OrderEntryCompany company(installed);
        if (const QString failure = AppendToFile(log, "line\r"); !failure.isEmpty())
            throw Exception(failure);
        const TableScope control(QZDM->Control);
        QZDM->KQDATA.StartTransaction();
        QZDM->Control.First();
        QZDM->Control.Edit();
        QZDM->Control.FieldByName(QStringLiteral("defaulttaxgrp")).SetAsString(QStringLiteral("KILLED"));
        QZDM->Control.Post();
        ::_exit(0);
    });
    ASSERT_EQ(killed, QString());
    struct stat storeStatus { };
    struct stat journalStatus { };
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &storeStatus), 0);
    ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &journalStatus), 0);
    EXPECT_EQ(journalStatus.st_mode & 07777, storeStatus.st_mode & 0666);
    EXPECT_EQ(journalStatus.st_gid, storeStatus.st_gid);
    const QByteArray crafted = journalSettingTheVersion(store, root.path());
    ASSERT_GT(crafted.size(), 1024);
    const auto putAsTheFirm = [&] {
        QFile put(journal);
        if (!put.open(QIODevice::WriteOnly) || put.write(crafted) != crafted.size())
            return put.errorString();
        put.close();
        const QByteArray name = QFile::encodeName(journal);
        return ::chown(name.constData(), ann.uid, storeStatus.st_gid) == 0
                && ::chmod(name.constData(), storeStatus.st_mode & 0666) == 0
            ? QString()
            : QStringLiteral("Cannot give the journal the store's permissions");
    };
    const struct {
        const char* what;
        // Puts the journal at its name (the one left, when not set).
        std::function<QString()> put;
        // What the refusal says of who could have written it; empty: taken.
        QString refusal;
        int version;
    } cases[] = {
        { "the journal her killed posting left", {}, {}, version },
        { "a crafted journal, written by a user outside the firm into the error log and renamed",
            [&] {
                return failureAs(carol, 022, [&] {
                    QFile written(log);
                    if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate)
                        || written.write(crafted) != crafted.size())
                        throw Exception(
                            QStringLiteral("Cannot write the error log: ") + written.errorString());
                    written.close();
                    if (::rename(QFile::encodeName(log).constData(), QFile::encodeName(journal).constData())
                        != 0)
                        throw Exception(QStringLiteral("Cannot rename the error log"));
                });
            },
            QStringLiteral("its journal %1 may be written by every user (mode 0666), and not every user may "
                           "write the data file, so it is no record of a change to it and is not applied")
                .arg(journal),
            version },
        { "the same journal with the store's permissions", putAsTheFirm, {}, 4242 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.put) {
            ASSERT_EQ(c.put(), QString());
        }
        QFile original(store);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray stored = original.readAll();
        original.close();
        // Her next start reads it (the test's accounts are unknown to the
        // system's user database, which tells whether a colleague who left
        // a journal may write the store).
        const QString opened = failureAs(ann, 022, [&] {
            ordersIn(data);
            if (const int version = userVersionOf(store); version != c.version)
                throw Exception(QStringLiteral("The store's version is %1").arg(version));
        });
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(opened, QString());
            continue;
        }
        EXPECT_TRUE(opened.contains(c.refusal)) << opened.toStdString();
        EXPECT_TRUE(QFileInfo::exists(journal));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), stored);
        ASSERT_TRUE(QFile::remove(journal));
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
