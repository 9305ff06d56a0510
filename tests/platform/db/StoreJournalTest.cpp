// A store's journal in a shared folder. Anyone who can write the folder can
// put a file at a journal's name; a journal that a program changing the
// store left behind is rolled back into the store by the next program that
// opens it, so a planted one would write its maker's pages into a store he
// may not write himself. A journal that someone who cannot write the store
// could have written (its owner, its group or every user, by its mode and
// its folder's) is refused, naming it and who could have, and the store
// stays as it was; one only the store's users could have written is rolled
// back as ever. New stores, journals and lock files have what their folder
// gives every file the program makes there.

#include <atomic>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

using namespace dbtest;

namespace {

// An account that owns nothing here, and whose name the system knows.
constexpr uid_t kNobody = 65534;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double costIn(const QString& store)
{
    db::SqlConnection opened(store, db::SqlConnection::Mode::OpenExisting, 1000);
    db::SqlStatement cost(opened.handle(), QStringLiteral("SELECT cost FROM item"), QStringLiteral("test"));
    return cost.step() ? cost.columnDouble(0) : -1;
}

// A store whose item costs 14.25, with enough other pages that a change of
// them all spills into the store before its commit.
void makeStore(const QString& store)
{
    db::SqlConnection made(store, db::SqlConnection::Mode::Create, 1000);
    made.exec(QStringLiteral("CREATE TABLE item(cost REAL); INSERT INTO item VALUES (14.25);"
                             "CREATE TABLE filler(data BLOB);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                             "INSERT INTO filler SELECT randomblob(1000) FROM n;"));
}

// The journal a program changing a copy of store (its cost set to 0.01
// first) would leave if it died with its change spilled: rolled back into
// store, it makes the cost 0.01.
QByteArray journalSettingTheCost(const QString& store)
{
    const QString copy = testsupport::freshDir(QStringLiteral("forger")) + QStringLiteral("/copy.qzdb");
    EXPECT_TRUE(QFile::copy(store, copy));
    db::SqlConnection forging(copy, db::SqlConnection::Mode::OpenExisting, 1000);
    forging.exec(QStringLiteral("UPDATE item SET cost = 0.01; PRAGMA cache_size = 10; BEGIN;"
                                "UPDATE item SET cost = 99; UPDATE filler SET data = randomblob(1000);"));
    const QByteArray journal = contentOf(copy + QStringLiteral("-journal"));
    forging.exec(QStringLiteral("ROLLBACK"));
    return journal;
}

TEST(StoreJournal, AJournalSomeoneWhoCannotWriteTheStoreCouldHaveWrittenIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a journal to another user";
    struct Case {
        const char* what;
        mode_t storeMode;
        uid_t journalOwner;
        mode_t journalMode;
        mode_t folderMode;
        // What the refusal says of who could have written it; empty: rolled back.
        const char* refusal;
    };
    const Case cases[] = {
        { "planted by a user who cannot write the store", 0644, kNobody, 0644, 0755,
            "belongs to nobody, who cannot write the data file" },
        { "left by the store's owner", 0644, 0, 0644, 0755, "" },
        { "left by a user the store lets write", 0666, kNobody, 0644, 0755, "" },
        { "the store owner's, but every user may write it", 0644, 0, 0666, 0777,
            "may be written by every user (mode 0666), and not every user may write the data file" },
        { "every user may write it, but only the store's users may enter its folder", 0664, 0, 0666, 0770,
            "" },
        { "its group may write it, and the store too", 0664, 0, 0664, 0777, "" },
        { "its group may write it, but not the store", 0644, 0, 0664, 0777,
            "may be written by the users of group " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::freshDir(QStringLiteral("journal"));
        const QString store = folder + QStringLiteral("/documents.qzdb");
        makeStore(store);
        const QString journal = store + QStringLiteral("-journal");
        {
            QFile planted(journal);
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            const QByteArray forged = journalSettingTheCost(store);
            ASSERT_GT(forged.size(), 512);
            planted.write(forged);
        }
        for (const auto& [path, mode] : { std::pair { store, c.storeMode },
                 std::pair { journal, c.journalMode }, std::pair { folder, c.folderMode } }) {
            ASSERT_EQ(
                ::chown(QFile::encodeName(path).constData(), path == journal ? c.journalOwner : 0, kNobody),
                0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        }
        const QByteArray before = contentOf(store);
        const std::string refusal = testsupport::refusalOf([&] { costIn(store); });
        if (*c.refusal != '\0') {
            EXPECT_NE(refusal.find("documents.qzdb: the data file cannot be opened (its journal "
                          + journal.toStdString() + " " + c.refusal),
                std::string::npos)
                << refusal;
            EXPECT_EQ(contentOf(store), before);
            EXPECT_TRUE(QFile::exists(journal));
            ASSERT_TRUE(QFile::remove(journal));
            EXPECT_EQ(costIn(store), 14.25);
        } else {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(costIn(store), 0.01);
        }
    }
}

// The WAL file (and its index) of a copy of store in WAL mode whose cost
// was set to 0.01: read beside store, they make the cost 0.01.
std::pair<QByteArray, QByteArray> walSettingTheCost(const QString& store)
{
    const QString copy = testsupport::freshDir(QStringLiteral("wal-forger")) + QStringLiteral("/copy.qzdb");
    EXPECT_TRUE(QFile::copy(store, copy));
    sqlite3* forging = nullptr;
    // SQLite's own file layer, which the program's refuses a WAL file to.
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &forging,
                  SQLITE_OPEN_READWRITE, "unix"),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(forging,
                  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE item SET cost = 0.01;", nullptr,
                  nullptr, nullptr),
        SQLITE_OK);
    std::pair files { contentOf(copy + QStringLiteral("-wal")), contentOf(copy + QStringLiteral("-shm")) };
    sqlite3_close(forging);
    return files;
}

// The stores keep a rollback journal, never a WAL file. A WAL file beside a
// store, put there by a user outside the firm in a folder all may write (as
// a file of his own, or written into a file the program made open to all
// and renamed), or its index alone, refuses the store by the file's name
// before anything reads it, whether it stood there at the opening or came
// after; the store stays as it was. An empty one is no WAL file and is
// left alone.
TEST(StoreJournal, AWalFileBesideAStoreRefusesItByName)
{
    struct Case {
        const char* what;
        const char* suffix;
        // Put after the store was opened.
        bool late;
        bool empty;
    };
    const Case cases[] = {
        { "a WAL file at the opening", "-wal", false, false },
        { "a WAL file after the opening", "-wal", true, false },
        { "its index alone", "-shm", false, false },
        { "an empty WAL file", "-wal", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::freshDir(QStringLiteral("wal"));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString store = folder + QStringLiteral("/documents.qzdb");
        makeStore(store);
        const auto [wal, index] = walSettingTheCost(store);
        ASSERT_GT(wal.size(), 0);
        const QString planted = store + QLatin1String(c.suffix);
        const QByteArray content = c.empty ? QByteArray() : (QByteArray(c.suffix) == "-wal" ? wal : index);
        const auto plant = [&] {
            QFile file(planted);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions(0x6666)));
        };
        const QByteArray before = contentOf(store);
        std::string refusal;
        if (c.late) {
            db::SqlConnection opened(store, db::SqlConnection::Mode::OpenExisting, 1000);
            plant();
            refusal = testsupport::refusalOf([&] {
                db::SqlStatement cost(opened.handle(), QStringLiteral("SELECT cost FROM item"), QStringLiteral("test"));
                cost.step();
            });
        } else {
            plant();
            refusal = testsupport::refusalOf([&] { costIn(store); });
        }
        if (c.empty) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(costIn(store), 14.25);
            continue;
        }
        EXPECT_NE(refusal.find(planted.toStdString() + " stands beside it, which the program never makes"),
            std::string::npos)
            << refusal;
        EXPECT_EQ(contentOf(store), before);
        EXPECT_EQ(contentOf(planted), content);
        ASSERT_TRUE(QFile::remove(planted));
        EXPECT_EQ(costIn(store), 14.25);
    }
}

// A neighbour puts at the journal's name, in turn, an empty file and a
// pipe, as fast as he can, while the program reads and writes the store:
// what a look at the name finds is not what an opening then meets. The journal is
// opened without waiting and checked as opened, so a transaction meeting
// the pipe is refused at once and none waits on it (a program waiting there
// would hold every workstation's postings on the store).
TEST(StoreJournal, APipeSwappedInAtTheJournalsNameIsNeverWaitedOn)
{
    const QString store
        = testsupport::freshDir(QStringLiteral("swapped")) + QStringLiteral("/documents.qzdb");
    makeStore(store);
    const QByteArray journal = QFile::encodeName(store + QStringLiteral("-journal"));
    db::SqlConnection reading(store, db::SqlConnection::Mode::OpenExisting, 1000);
    testsupport::PipeWatch watch(QFile::decodeName(journal));
    std::atomic<bool> swapping { true };
    const QByteArray pipe = journal + ".pipe";
    const QByteArray empty = journal + ".empty";
    std::thread neighbour([&] {
        while (swapping) {
            ::mkfifo(pipe.constData(), 0666);
            ::rename(pipe.constData(), journal.constData());
            ::close(::open(empty.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
            ::rename(empty.constData(), journal.constData());
        }
        ::unlink(journal.constData());
    });
    // Each read first looks for a journal a dead program left, and opens
    // what it finds there to read it.
    for (int read = 0; read < 10000; ++read)
        testsupport::refusalOf([&] { reading.exec(QStringLiteral("SELECT cost FROM item")); });
    swapping = false;
    neighbour.join();
    EXPECT_FALSE(watch.WaitedAt());
    reading.exec(QStringLiteral("UPDATE item SET cost = 1"));
    EXPECT_EQ(costIn(store), 1.0);
}

// Files made with the user's umask in a group's folder would shut the
// group's other users out: each store, journal and lock file is made with
// what the folder gives, whatever the umask.
TEST(StoreJournal, StoresJournalsAndLockFilesHaveTheirFoldersPermissions)
{
    const struct {
        mode_t folder;
        mode_t file;
    } modes[] = { { 0755, 0600 }, { 02775, 0660 }, { 0777, 0666 } };
    installDefinitions();
    const mode_t umask = ::umask(022);
    for (const auto& mode : modes) {
        SCOPED_TRACE("a folder of mode " + std::to_string(mode.folder));
        const QString folder = testsupport::freshDir(QStringLiteral("modes"));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode.folder), 0);
        DatabaseFolder::CreateFile(folder, orders());
        QStringList made;
        {
            TtbDatabase database;
            database.SetDirectory(folder);
            TtbTable table(&database);
            table.SetTableName(QStringLiteral("ORDERS"));
            table.Open();
            table.Append();
            table.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("A1"));
            table.Post();
            // A record claimed outside a transaction has a lock file of its own.
            table.Edit();
            table.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
            table.Post();
            database.StartTransaction();
            table.Edit();
            table.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("BOLTS"));
            table.Post();
            // The journal stands while the transaction is open.
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                made << name;
            for (const QString& name :
                QDir(folder + QStringLiteral("/documents.qzdb-locks.d")).entryList(QDir::Files))
                made << QStringLiteral("documents.qzdb-locks.d/") + name;
            database.Commit();
        }
        EXPECT_TRUE(made.contains(QStringLiteral("documents.qzdb-journal"))) << made.join(' ').toStdString();
        for (const QString& name : std::as_const(made)) {
            SCOPED_TRACE(name.toStdString());
            struct stat status { };
            if (::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &status) == 0) {
                EXPECT_EQ(status.st_mode & 07777, mode.file);
            }
        }
        struct stat locks { };
        ASSERT_EQ(
            ::stat(QFile::encodeName(folder + QStringLiteral("/documents.qzdb-locks.d")).constData(), &locks),
            0);
        EXPECT_EQ(locks.st_mode & 0777, mode.file | ((mode.file & 0444) >> 2));
    }
    ::umask(umask);
}

}
