// New files on a share that cannot rename without replacing (NFS): the
// program gives a file its name by a link and removes its temporary name
// after. A kill between the two, a removal that fails, or one that takes a
// server's round trip leaves the file a second name for a while or for
// good; a kill while a file is written leaves it under its temporary name.
// None of these shuts anyone out or stays behind, while a second name the
// program did not give is still refused by both names, and a file another
// program is writing is never taken from it.

#include "platform/os/LinkSafeFiles.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/os/NameGivingFaults.h"
#include "tests/support/TestSupport.h"

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

int openFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens (making it where missing) the file name in folder as a lock file is
// opened; its failure, empty when it opened.
QString openLockFile(const QString& folder, const QByteArray& name)
{
    const int opened = openFolder(folder);
    QString failure;
    const int descriptor = OpenPlainFileAt(opened, name, O_RDWR | O_CREAT, failure);
    if (descriptor >= 0)
        ::close(descriptor);
    ::close(opened);
    return failure;
}

// Runs work in a child process and waits for it; its exit status.
int inChild(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

using Arm = std::function<void(NameGivingFaults::Faults&)>;

// A share that cannot rename without replacing, with the faults arm gives.
struct ShareFaults {
    explicit ShareFaults(const Arm& arm)
    {
        NameGivingFaults::Faults faults;
        faults.noReplaceRenameRefused = true;
        arm(faults);
        NameGivingFaults::Set(std::move(faults));
    }
    ~ShareFaults() { NameGivingFaults::Clear(); }
    ShareFaults(const ShareFaults&) = delete;
    ShareFaults& operator=(const ShareFaults&) = delete;
};

// A start killed right after the link that named its new file leaves the
// file a second name: the next opening, for writing or for reading, removes
// it and goes on. A removal of the temporary name that fails (EIO, for good)
// leaves none either: the opening that met it removes it. Either way the
// folder then holds the file under its name alone.
TEST(NameGiving, ASecondNameTheProgramLeftGoesAtTheNextOpening)
{
    const Arm killedAfterLink
        = [](NameGivingFaults::Faults& faults) { faults.afterLink = [](const QByteArray&) { ::_exit(0); }; };
    const Arm removalFails = [](NameGivingFaults::Faults& faults) { faults.failedRemovals = 1000; };
    const QString lockFile = QStringLiteral("/documents.qzdb-locks");
    const struct {
        const char* what;
        Arm arm;
        // What the next program does with the file; none: nothing was left.
        std::function<QString(const QString& folder)> next;
    } cases[] = {
        { "killed after the link, opened as a lock file", killedAfterLink,
            [](const QString& folder) { return openLockFile(folder, "documents.qzdb-locks"); } },
        { "killed after the link, appended to", killedAfterLink,
            [&](const QString& folder) { return AppendToFile(folder + lockFile, "line\r\n"); } },
        { "killed after the link, read", killedAfterLink,
            [&](const QString& folder) {
                QByteArray read;
                return ReadFileWhole(folder + lockFile, read);
            } },
        { "the removal failed for good", removalFails, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::freshDir(QStringLiteral("left-name"));
        const int made = inChild([&] {
            const ShareFaults faults(c.arm);
            ::_exit(openLockFile(folder, "documents.qzdb-locks").isEmpty() ? 0 : 1);
        });
        ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
        if (c.next) {
            const QStringList left = entriesOf(folder);
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            EXPECT_TRUE(left.first().startsWith(QLatin1String(".qz")));
            struct stat status { };
            ASSERT_EQ(::stat(QFile::encodeName(folder + lockFile).constData(), &status), 0);
            EXPECT_EQ(status.st_nlink, 2u);
            EXPECT_EQ(c.next(folder), QString());
        }
        EXPECT_EQ(entriesOf(folder), QStringList { QStringLiteral("documents.qzdb-locks") });
    }
}

// A second name the program did not give (a name of another pattern beside
// it, or one outside its folder) is waited on for a server's round trip and
// then refused, the message naming both names where it can and saying what
// it waited for; both names stay.
TEST(NameGiving, ASecondNameTheProgramDidNotGiveIsRefusedByBothNames)
{
    const struct {
        const char* what;
        bool outside;
        const char* said;
    } cases[] = {
        { "a name beside it", false, "it is also named \"ErrLog copy.txt\" in its folder" },
        { "a name in another folder", true, "its other name is not in its folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::freshDir(QStringLiteral("planted-name"));
        const QString other = c.outside ? testsupport::freshDir(QStringLiteral("elsewhere")) : folder;
        const QString planted = other + QStringLiteral("/ErrLog copy.txt");
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const QString log = folder + QStringLiteral("/ErrLog.txt");
        ASSERT_EQ(::link(QFile::encodeName(planted).constData(), QFile::encodeName(log).constData()), 0);
        const QString failure = AppendToFile(log, "line\r\n");
        EXPECT_TRUE(failure.startsWith(NotPlainFileRefusal())) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QLatin1String(c.said))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QLatin1String("it waited "))) << failure.toStdString();
        EXPECT_TRUE(QFileInfo::exists(planted));
        EXPECT_EQ(QFileInfo(log).size(), 0);
    }
}

// Two first starts at the same moment on a share whose removal of the
// temporary name takes a server's round trip (20 ms): each opening meets
// the other's file with two names for that while, and neither is refused,
// round after round; no temporary name is left.
TEST(NameGiving, TwoFirstOpeningsAtOnceWithASlowRemovalBothGoOn)
{
    constexpr int kRounds = 20;
    const ShareFaults faults(
        [](NameGivingFaults::Faults& faults) { faults.removalDelay = std::chrono::milliseconds(20); });
    const QString rounds = testsupport::freshDir(QStringLiteral("slow-removal"));
    for (int round = 0; round < kRounds; ++round) {
        const QString folder = rounds + QLatin1Char('/') + QString::number(round);
        ASSERT_TRUE(QDir().mkpath(folder));
        std::atomic<int> ready { 0 };
        QString failures[2];
        const auto start = [&](int which) {
            ++ready;
            while (ready < 2) { }
            failures[which] = openLockFile(folder, "PO.ini.lock");
        };
        std::thread first(start, 0);
        std::thread second(start, 1);
        first.join();
        second.join();
        EXPECT_EQ(failures[0], QString()) << "round " << round;
        EXPECT_EQ(failures[1], QString()) << "round " << round;
        EXPECT_EQ(entriesOf(folder), QStringList { QStringLiteral("PO.ini.lock") }) << "round " << round;
    }
}

// A colleague's save, written and not yet named, in a child process: it
// names its file when let go.
class SaveBeingWritten final {
public:
    explicit SaveBeingWritten(const QString& path)
    {
        if (::pipe(go_) != 0 || ::pipe(written_) != 0)
            return;
        writer_ = ::fork();
        if (writer_ == 0) {
            ::close(go_[1]);
            FileSavedWhole file(path);
            const bool opened = file.Open().isEmpty() && file.Write("A,1\r\n").isEmpty();
            char byte = 1;
            if (opened)
                [[maybe_unused]] const ssize_t said = ::write(written_[1], &byte, 1);
            [[maybe_unused]] const ssize_t heard = ::read(go_[0], &byte, 1);
            ::_exit(opened && file.Commit().isEmpty() ? 0 : 1);
        }
        ::close(std::exchange(written_[1], -1));
        ::close(std::exchange(go_[0], -1));
        char byte = 0;
        writing_ = ::read(written_[0], &byte, 1) == 1;
    }
    ~SaveBeingWritten() { Finish(); }
    SaveBeingWritten(const SaveBeingWritten&) = delete;
    SaveBeingWritten& operator=(const SaveBeingWritten&) = delete;

    bool Writing() const { return writing_; }
    // Lets it name its file; whether it did.
    bool Finish()
    {
        if (writer_ <= 0)
            return false;
        for (const int descriptor : { go_[1], written_[0] })
            ::close(descriptor);
        int status = -1;
        ::waitpid(std::exchange(writer_, -1), &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int go_[2] { -1, -1 };
    int written_[2] { -1, -1 };
    pid_t writer_ = -1;
    bool writing_ = false;
};

// A save killed while it wrote leaves its file under a temporary name: the
// next save into the folder removes it, but never the file another program
// is writing at that moment, which that program then names as ever.
TEST(NameGiving, TheNextSaveRemovesWhatAKilledSaveLeftButNoFileBeingWritten)
{
    const QString folder = testsupport::freshDir(QStringLiteral("export"));
    SaveBeingWritten colleague(folder + QStringLiteral("/APInvoice.TXT"));
    ASSERT_TRUE(colleague.Writing());
    const QStringList colleagues = entriesOf(folder);
    ASSERT_EQ(colleagues.size(), 1);
    const int killed = inChild([&] {
        FileSavedWhole file(folder + QStringLiteral("/JCCommit.TXT"));
        ::_exit(file.Open().isEmpty() && file.Write(QByteArray(1724, 'x')).isEmpty() ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(killed) && WEXITSTATUS(killed) == 0);
    ASSERT_EQ(entriesOf(folder).size(), 2);

    EXPECT_EQ(SaveFileWhole(folder + QStringLiteral("/POCommit.TXT"), "C,1\r\n"), QString());
    EXPECT_EQ(entriesOf(folder), (QStringList { colleagues.first(), QStringLiteral("POCommit.TXT") }));
    EXPECT_TRUE(colleague.Finish());
    EXPECT_EQ(entriesOf(folder), (QStringList { QStringLiteral("APInvoice.TXT"), QStringLiteral("POCommit.TXT") }));
}

// A share that lacks what a new file needs to take its name (neither a
// rename that keeps what stands nor a hard link; no rename over a file that
// is open), and that sees the program's new file open a while after it was
// closed: the opening or the save fails, its reason names what the share
// lacks, the new file goes, and the file saved over stays as it was.
TEST(NameGiving, WhatAShareLacksIsNamedAndTheNewFileGoes)
{
    const struct {
        const char* what;
        Arm arm;
        std::function<QString(const QString& folder)> step;
        const char* lacking;
    } cases[] = {
        { "a lock file made without hard links",
            [](NameGivingFaults::Faults& faults) {
                faults.noHardLinks = true;
                faults.failedRemovals = 3;
                faults.busyRemovals = 3;
            },
            [](const QString& folder) { return openLockFile(folder, "documents.qzdb-locks"); },
            "Operation not permitted (the file system makes neither a rename that keeps what stands at a name "
            "nor a hard link" },
        { "a file saved whole over one that is open",
            [](NameGivingFaults::Faults& faults) {
                faults.renameOverOpenFileRefused = true;
                faults.busyRemovals = 3;
            },
            [](const QString& folder) { return SaveFileWhole(folder + QStringLiteral("/POCommit.TXT"), "C,2\r\n"); },
            "Device or resource busy (the file system does not rename a file over one that is open" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::freshDir(QStringLiteral("lacking"));
        ASSERT_EQ(SaveFileWhole(folder + QStringLiteral("/POCommit.TXT"), "C,1\r\n"), QString());
        {
            const ShareFaults faults(c.arm);
            const QString failure = c.step(folder);
            EXPECT_TRUE(failure.startsWith(QLatin1String(c.lacking))) << failure.toStdString();
        }
        EXPECT_EQ(entriesOf(folder), QStringList { QStringLiteral("POCommit.TXT") });
        QFile kept(folder + QStringLiteral("/POCommit.TXT"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("C,1\r\n"));
    }
}

}
