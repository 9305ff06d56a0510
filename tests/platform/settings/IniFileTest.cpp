#include "platform/settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/settings/IniDocument.h"
#include "platform/settings/IniStore.h"
#include "tests/support/TestSupport.h"

namespace {

QString writeFile(const QByteArray& content)
{
    const QString path = testsupport::freshDir(QStringLiteral("ini")) + QStringLiteral("/KQ.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(IniFile, ReadsIgnoreCaseAndFallBackToDefaults)
{
    TIniFile ini(writeFile("[General]\nDate Style=3\nPreferences Storage = 1 \nName=\"Quoted Co\"\nBad=abc\n"));
    struct Case {
        const char* section;
        const char* ident;
        int fallback;
        int expected;
    };
    const Case cases[] = {
        { "general", "date style", 1, 3 },
        { "GENERAL", "PREFERENCES STORAGE", 9, 1 },
        { "General", "Missing", 5, 5 },
        { "Missing", "Date Style", 6, 6 },
        { "General", "Bad", 4, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(c.section, c.ident, c.fallback), c.expected) << c.section << "/" << c.ident;
    EXPECT_EQ(ini.ReadString("general", "name", ""), QStringLiteral("Quoted Co"));
    EXPECT_EQ(ini.ReadString("general", "nothing", "dflt"), QStringLiteral("dflt"));
}

TEST(IniFile, WritesKeepSpellingOrderAndOtherSections)
{
    const QString path = writeFile("[POHeader]\nponumber=Order\n[PODetail]\nitemcode=Item\n");
    TIniFile ini(path);
    ini.WriteString("poheader", "SUPPLIER", "Vendor");
    ini.WriteString("POHEADER", "PONUMBER", "Order No");
    EXPECT_EQ(ini.ReadSection("POHeader"), (QStringList { "ponumber", "SUPPLIER" }));
    EXPECT_EQ(ini.ReadSectionValues("poheader"), (QStringList { "ponumber=Order No", "SUPPLIER=Vendor" }));
    EXPECT_EQ(ini.ReadSections(), (QStringList { "POHeader", "PODetail" }));

    TIniFile again(path);
    EXPECT_EQ(again.ReadString("PODETAIL", "ITEMCODE", ""), QStringLiteral("Item"));
}

TEST(IniFile, DeletingKeysAndSections)
{
    const QString path = writeFile("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    TIniFile ini(path);
    ini.DeleteKey("a", "X");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_TRUE(ini.ValueExists("A", "y"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.DeleteKey("Nowhere", "x");

    // Every deletion is on disk: a second reader of the file sees what is
    // left, and the sections around the erased one keep their keys.
    TIniFile again(path);
    EXPECT_FALSE(again.ValueExists("A", "x"));
    EXPECT_EQ(again.ReadInteger("A", "y", 0), 2);
    EXPECT_FALSE(again.SectionExists("B"));
    EXPECT_FALSE(again.ValueExists("B", "z"));
    EXPECT_EQ(again.ReadInteger("C", "w", 0), 4);
    EXPECT_EQ(again.ReadSections(), (QStringList { "A", "C" }));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_FALSE(text.contains("x=1"));
    EXPECT_FALSE(text.contains("z=3"));
    EXPECT_FALSE(text.contains("Nowhere"));
}

TEST(IniFile, MalformedFileReadAsFarAsValid)
{
    TIniFile ini(writeFile("orphan=1\n[Good]\na=1\n[Bad\nb=2\n=novalue\n\xff\xfe\n[Good2]\nc=3\n"));
    EXPECT_EQ(ini.ReadInteger("Good", "a", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Good", "b", 0), 0);
    EXPECT_EQ(ini.ReadInteger("Good2", "c", 0), 3);
}

TEST(IniFile, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    const QString path = testsupport::freshDir(QStringLiteral("ini")) + QStringLiteral("/sub/PO.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadBool("x", "y", true), true);
    ini.WriteBool("x", "y", false);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(TIniFile(path).ReadBool("X", "Y", true), false);
}

// Another program holds the settings file's lock and keeps it: once its wait
// is over, a change says who holds it and since when by whose clock, and the
// file stays as it was. The lock file's record (control characters escaped)
// names the holder only where the lock itself names that process; a record
// the holder did not write (another program's lock, or a record written
// over) is said to be maybe stale.
TEST(IniFile, ALockHeldByAnotherSaysWhoAndSinceWhen)
{
    const qint64 since = QDateTime::currentSecsSinceEpoch() - 3600;
    const QString sinceText
        = QDateTime::fromSecsSinceEpoch(since).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        + QStringLiteral(" by the clock of the computer that stores the lock file");
    // Sets the lock file's record (when given) and its time an hour back.
    const auto recordAnHourAgo = [since](const QString& lockFile, const QByteArray& record) {
        const int file = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(file, 0);
        if (!record.isNull()) {
            ASSERT_EQ(::ftruncate(file, 0), 0);
            ASSERT_EQ(::pwrite(file, record.constData(), std::size_t(record.size()), 0), record.size());
        }
        const struct timespec times[2] = { { time_t(since), 0 }, { time_t(since), 0 } };
        ASSERT_EQ(::futimens(file, times), 0);
        ::close(file);
    };
    const auto refusalOfChange = [](const QString& path) {
        return testsupport::refusalOf([&] {
            IniStore(path, std::chrono::milliseconds(50)).update([](IniDocument& document) {
                document.setValue(QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("80"));
                return true;
            });
        });
    };
    struct Case {
        const char* what;
        // Whether another process of this program holds the lock (else this
        // process holds the whole file as another program would).
        bool programHolds;
        // A record written over the holder's; none keeps the holder's own.
        QByteArray overwritten;
        // What the refusal says: {process} the holder's process, {since}
        // the record's time and whose clock it is, {me} the user and
        // machine running the test.
        QString says;
    };
    const std::vector<Case> cases = {
        { "this program, its own record", true, QByteArray(),
            QStringLiteral("it is held by {me}, process {process} since {since}.") },
        { "this program, a record written over", true, "ann on desk-7, process 42\x1b[2J",
            QStringLiteral(
                "it is held by process {process}, which did not say who it is; the lock file's last "
                "record, ann on desk-7, process 42\\x1b[2J since {since}, may be stale.") },
        { "another program", false, "ann on desk-7, process 42\x1b[2J",
            QStringLiteral("it is held by a program the lock does not name; the lock file's last record, "
                           "ann on desk-7, process 42\\x1b[2J since {since}, may be stale.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile("[Grid]\r\nWidth=10\r\n");
        const QString lockFile = path + QStringLiteral(".lock");
        std::string refusal;
        qint64 holder = 0;
        if (c.programHolds) {
            const int status = testsupport::statusOfPausedChild(
                [&](const std::function<void()>& pause) {
                    IniStore(path).update([&](IniDocument&) {
                        pause();
                        return false;
                    });
                },
                [&] {
                    QFile lock(lockFile);
                    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
                    holder = lock.readAll().split(' ').last().toLongLong();
                    recordAnHourAgo(lockFile, c.overwritten);
                    refusal = refusalOfChange(path);
                });
            EXPECT_EQ(status, 0);
        } else {
            const int other
                = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(other, 0);
            struct flock whole { };
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &whole), 0);
            recordAnHourAgo(lockFile, c.overwritten);
            refusal = refusalOfChange(path);
            ::close(other);
        }
        const QString expected = QString(c.says)
                                     .replace(QStringLiteral("{process}"), QString::number(holder))
                                     .replace(QStringLiteral("{since}"), sinceText)
                                     .replace(QStringLiteral("{me}"),
                                         qEnvironmentVariable("USER", QStringLiteral("a user"))
                                             + QStringLiteral(" on ") + QSysInfo::machineHostName());
        EXPECT_NE(refusal.find(expected.toStdString()), std::string::npos) << refusal << "\n"
                                                                           << expected.toStdString();
        EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("Grid"), QStringLiteral("Width"), QString()),
            QStringLiteral("10"));
    }
}

// The lock file's time is set by the clock of the computer that stores it,
// which may be hours from this one's either way. A lock another program
// holds is waited for whatever that time says, well past the moment a
// holder takes to record itself, and the change is written once it is
// free; a lock nobody holds is taken at once. The cases wait side by side.
TEST(IniFile, ALockIsJudgedByWhetherItIsHeldNeverByItsTime)
{
    struct Case {
        const char* what;
        qint64 secondsFromNow;
        bool held;
    };
    const Case cases[] = {
        { "stored 20 s behind, held", -20, true },
        { "stored 3 h behind, held", -3 * 3600, true },
        { "stored 3 h ahead, held", 3 * 3600, true },
        { "stored 3 h behind, free", -3 * 3600, false },
        { "stored 3 h ahead, free", 3 * 3600, false },
    };
    // Past where a lock's time was once taken to say how long it was held.
    constexpr auto kHeldFor = std::chrono::milliseconds(1200);
    std::vector<std::thread> changes;
    for (const Case& c : cases)
        changes.emplace_back([c, kHeldFor] {
            SCOPED_TRACE(c.what);
            const QString path = writeFile("[Grid]\nWidth=10\n");
            int holder = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(holder, 0);
            const QByteArray record("ann on desk-7, process 42");
            ASSERT_EQ(::pwrite(holder, record.constData(), std::size_t(record.size()), 0), record.size());
            const time_t stamp = time_t(QDateTime::currentSecsSinceEpoch() + c.secondsFromNow);
            const struct timespec times[2] = { { stamp, 0 }, { stamp, 0 } };
            ASSERT_EQ(::futimens(holder, times), 0);
            struct flock whole { };
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (c.held) {
                ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &whole), 0);
            }
            IniStore store(path);
            const auto started = std::chrono::steady_clock::now();
            bool waited = false;
            store.WhileHeld = [&] {
                waited = true;
                if (holder >= 0 && std::chrono::steady_clock::now() - started >= kHeldFor) {
                    ::close(holder);
                    holder = -1;
                }
            };
            store.update([](IniDocument& document) {
                document.setValue(QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("80"));
                return true;
            });
            // A held lock was released only by the wait, past kHeldFor.
            EXPECT_EQ(waited, c.held);
            EXPECT_EQ(holder < 0, c.held);
            if (holder >= 0)
                ::close(holder);
            EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("Grid"), QStringLiteral("Width"), QString()),
                QStringLiteral("80"));
        });
    for (std::thread& change : changes)
        change.join();
}

// Another program saves the settings file whole (a new file renamed over
// its name) again and again while this one reads it: a file read may have no
// name left by the time it is checked, which makes it no hard link. Every
// read gets one whole version of the file, none is refused.
TEST(IniFile, ASettingsFileSavedWhileItIsReadIsReadWhole)
{
    const QString path = writeFile("[Program]\nSaved=0\n");
    std::atomic<bool> saving { true };
    std::thread saver([&] {
        for (int save = 1; save <= 300; ++save) {
            IniDocument document;
            document.setValue(QStringLiteral("Program"), QStringLiteral("Saved"), QString::number(save));
            document.save(path);
        }
        saving = false;
    });
    QString failure;
    while (saving && failure.isEmpty()) {
        try {
            if (IniDocument::load(path).value(QStringLiteral("Program"), QStringLiteral("Saved")) == nullptr)
                failure = QStringLiteral("a read without the value saved");
        } catch (const Exception& error) {
            failure = error.message();
        }
    }
    saver.join();
    EXPECT_EQ(failure, QString()) << failure.toStdString();
}

}
