#include "maintenance/FolderBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "maintenance/FolderSwap.h"
#include "maintenance/StoreSnapshot.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/os/SharedFolder.h"
#include "platform/zip/Zip.h"
#include "tests/data/DataFixture.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/support/TestSupport.h"

namespace {

class FolderBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = testsupport::freshDir(QStringLiteral("source"));
        datafixture::CreateEmptyDataFolder(source);
        datafixture::AppendRecord(
            source, QStringLiteral("ITMMASTR"), { { QStringLiteral("itemcode"), QStringLiteral("BOLT") } });
        // A journal left by a program that died: never archived.
        QFile journal(source + QStringLiteral("/documents.qzdb-journal"));
        journal.open(QIODevice::WriteOnly);
        journal.write("stale");
        journal.close();
        // A file another program is still making under its temporary name:
        // it may be gone before the backup reaches it, and is never data.
        QFile making(source + QStringLiteral("/.qz1k3x9"));
        making.open(QIODevice::WriteOnly);
        making.write("half");
        making.close();
        archive = testsupport::freshDir(QStringLiteral("backups")) + QStringLiteral("/abc.zip");
        BackUpFolder(source, archive);
        company = testsupport::freshDir(QStringLiteral("company"));
        kqCtl = company + QStringLiteral("/kq.Ctl");
        QFile(kqCtl).open(QIODevice::WriteOnly);
    }

    QString source;
    QString archive;
    QString company;
    QString kqCtl;
};

TEST(BackupNames, KeysAndExtension)
{
    EXPECT_EQ(BackupNameCharacters(QStringLiteral("ab.c")), QStringLiteral("abc"));
    EXPECT_EQ(BackupNameCharacters(QStringLiteral("Q_1 -/x")), QStringLiteral("Q_1x"));
    EXPECT_EQ(BackupFileName(QStringLiteral("abc")), QStringLiteral("abc.zip"));
    EXPECT_EQ(BackupFileName(QStringLiteral("abc.ZIP")), QStringLiteral("abc.ZIP"));
}

TEST_F(FolderBackupTest, RestoreCreatesTheDataFolderAndOpensThere)
{
    zip::ZipReader reader(
        [&] {
            QFile file(archive);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }(),
        archive);
    EXPECT_FALSE(reader.contains(QStringLiteral("documents.qzdb-journal")));
    EXPECT_FALSE(reader.contains(QStringLiteral(".qz1k3x9")));
    RestoreBackup(archive, kqCtl);
    const QString data = RestoreDataFolder(kqCtl);
    // Made as the program spells it, so that its start finds it; and no
    // empty old folder is kept beside it.
    EXPECT_TRUE(data.endsWith(QStringLiteral("/PVData/Qzdata")));
    EXPECT_EQ(QDir(company + QStringLiteral("/PVData")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Qzdata") });
    EXPECT_EQ(maintenancetest::ValueWhere(data, QStringLiteral("ITMMASTR"), QStringLiteral("itemcode"),
                  QStringLiteral("BOLT"), QStringLiteral("itemcode")),
        QVariant(QStringLiteral("BOLT")));
    CheckStoreIntegrity(data + QStringLiteral("/documents.qzdb"));
}

// A failure while the archive is unpacked (after its first file) leaves the
// data folder exactly as it was, with no folder left beside it.
TEST_F(FolderBackupTest, AFailedRestoreLeavesTheTargetAsItWas)
{
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    QDir().mkpath(data);
    maintenancetest::WriteLines(data + QStringLiteral("/PO.ini"), 2);
    RestoreOptions options;
    options.progress = [](int percent) {
        if (percent > 0)
            throw Exception(QStringLiteral("disk full"));
    };
    EXPECT_THROW(RestoreBackup(archive, kqCtl, options), Exception);
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList { QStringLiteral("PO.ini") });
    EXPECT_EQ(QDir(company + QStringLiteral("/pvdata")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("qzdata") });
}

// A backup refused (an entry leaving the folder, a store that is none) is
// said of the data folder by its own path, never by the private folder the
// restore was put together in.
TEST_F(FolderBackupTest, ARefusedBackupIsSaidOfTheDataFolder)
{
    const QString data = RestoreDataFolder(kqCtl);
    const struct {
        const char* entry;
        QByteArray content;
        QString says;
    } cases[] = {
        { "../escape.txt", "x", QStringLiteral("would be written outside \"%1\"").arg(data) },
        { "documents.qzdb", "not a store", data + QStringLiteral("/documents.qzdb is not a data store") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString hostile
            = testsupport::freshDir(QStringLiteral("hostile")) + QStringLiteral("/evil.zip");
        QFile file(hostile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zip::writeArchive({ { QLatin1String(c.entry), c.content } }));
        file.close();
        const std::string refusal = testsupport::refusalOf([&] { RestoreBackup(hostile, kqCtl); });
        EXPECT_NE(refusal.find(c.says.toStdString()), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("/proc/"), std::string::npos) << refusal;
    }
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("/pvdata/escape.txt")));
}

// A backup taken while another workstation commits batch after batch holds
// each store as of one commit: it opens and passes the integrity check, and
// no journal goes into the archive.
TEST_F(FolderBackupTest, ABackupDuringAnotherProgramsWritesIsConsistent)
{
    QProcess peer;
    peer.start(QStringLiteral(STORE_WRITER_PEER), { source });
    ASSERT_TRUE(peer.waitForStarted());
    ASSERT_TRUE(peer.waitForReadyRead(30000));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("writing"));
    std::vector<QString> archives;
    for (int i = 0; i < 3; ++i) {
        archives.push_back(testsupport::freshDir(QStringLiteral("busy")) + QStringLiteral("/busy.zip"));
        BackUpFolder(source, archives.back());
    }
    peer.kill();
    peer.waitForFinished();
    for (const QString& busy : archives) {
        const QString unpacked = testsupport::freshDir(QStringLiteral("unpacked"));
        zip::extractAll(busy, unpacked);
        EXPECT_TRUE(QDir(unpacked).entryList({ QStringLiteral("*-journal") }, QDir::Files).isEmpty());
        CheckStoreIntegrity(unpacked + QStringLiteral("/documents.qzdb"));
        // Whole batches only: the bolt and twenty items per committed batch.
        EXPECT_EQ((datafixture::RecordCount(unpacked, QStringLiteral("ITMMASTR")) - 1) % 20, 0);
    }
}

// Another workstation with the data open keeps the restore out; a journal
// left beside the old stores never reaches the restored ones.
TEST_F(FolderBackupTest, RestoreWaitsForOtherWorkstationsAndLeavesNoJournal)
{
    const QString data = company + QStringLiteral("/PVData/QZData");
    datafixture::CreateEmptyDataFolder(data);
    {
        TtbDatabase other;
        other.SetDirectory(data);
        TtbTable sessions(&other);
        sessions.SetTableName(QStringLiteral("USERCURR"));
        sessions.Open();
        EXPECT_THROW(RestoreBackup(archive, kqCtl), Exception);
        EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 0);
    }
    QFile journal(data + QStringLiteral("/workstation.qzdb-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("stale");
    journal.close();
    const QString kept = RestoreBackup(archive, kqCtl).keptFolder;
    EXPECT_EQ(QFileInfo(kept).fileName(), QStringLiteral("00001QZD"));
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 1);
    EXPECT_TRUE(QDir(data).entryList({ QStringLiteral("*-journal") }, QDir::Files).isEmpty());
}

// A link planted in the data folder is not carried into the restored folder
// (nor what it points at).
TEST_F(FolderBackupTest, ARestoreFollowsNoLink)
{
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    maintenancetest::WriteLines(home + QStringLiteral("/secret.txt"), 3);
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/secret.txt"), data + QStringLiteral("/SMSync.txt")));
    const RestoreResult result = RestoreBackup(archive, kqCtl);
    EXPECT_EQ(result.links, QStringList { QStringLiteral("SMSync.txt") });
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/SMSync.txt")));
    EXPECT_TRUE(QFileInfo(result.keptFolder + QStringLiteral("/SMSync.txt")).isSymLink());
    EXPECT_EQ(QDir(home).entryList(QDir::Files), QStringList { QStringLiteral("secret.txt") });
    EXPECT_EQ(maintenancetest::ReadLines(home + QStringLiteral("/secret.txt")).size(), 3);
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 1);
}

// Another user of the company folder renames the folder the restore fills
// and puts a link to the running user's home in its place: the rest is
// still written into the folder built, never into the home, and the
// exchange is refused; the data folder keeps the old data.
TEST_F(FolderBackupTest, AFolderSwappedWhileTheRestoreFillsItIsNotExchanged)
{
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    maintenancetest::WriteLines(home + QStringLiteral("/.bashrc"), 3);
    RestoreOptions options;
    int copied = 0;
    options.afterFileBuilt = maintenancetest::SwapForLinkAfterFirstFile(home, copied);
    const std::string refusal = testsupport::refusalOf([&] { RestoreBackup(archive, kqCtl, options); });
    EXPECT_NE(refusal.find("was replaced by something else"), std::string::npos) << refusal;
    EXPECT_GT(copied, 1);
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral(".bashrc") });
    EXPECT_EQ(maintenancetest::ReadLines(home + QStringLiteral("/.bashrc")).size(), 3);
    EXPECT_FALSE(QFileInfo(data).isSymLink());
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 0);
}

// "Prompt For File Overwrite": a file the user keeps comes from the old
// folder, the others from the backup.
TEST_F(FolderBackupTest, AFileKeptUnderThePromptStaysAsItWas)
{
    maintenancetest::WriteLines(source + QStringLiteral("/PO.ini"), 2);
    BackUpFolder(source, archive);
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    maintenancetest::WriteLines(data + QStringLiteral("/PO.ini"), 5);
    QStringList asked;
    RestoreOptions options;
    options.promptForOverwrite = true;
    options.confirmOverwrite = [&asked](const QString& path) {
        asked << QFileInfo(path).fileName();
        return !path.endsWith(QStringLiteral("PO.ini"));
    };
    RestoreBackup(archive, kqCtl, options);
    asked.sort();
    EXPECT_EQ(asked,
        (QStringList { QStringLiteral("PO.ini"), QStringLiteral("documents.qzdb"),
            QStringLiteral("workstation.qzdb") }));
    EXPECT_EQ(maintenancetest::ReadLines(data + QStringLiteral("/PO.ini")).size(), 5);
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 1);
}

// Another user of the company folder replaces the folder made for the
// restored data between its making and its opening: the restore refuses,
// puts nothing into his folder, and the data folder keeps the old data.
TEST_F(FolderBackupTest, AFolderReplacedBeforeItIsOpenedIsNotFilled)
{
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    for (const maintenancetest::Replacement replacement : maintenancetest::kReplacements) {
        if (!maintenancetest::CanPlant(replacement))
            continue;
        SCOPED_TRACE(int(replacement));
        QString planted;
        RestoreOptions options;
        options.afterBuildFolderMade = maintenancetest::ReplaceMadeFolder(replacement, planted);
        const std::string refusal = testsupport::refusalOf([&] { RestoreBackup(archive, kqCtl, options); });
        EXPECT_NE(refusal.find("was replaced before it was opened"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("was left as it was"), std::string::npos) << refusal;
        EXPECT_TRUE(maintenancetest::PlantedAsItWas(planted));
        EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 0);
    }
}

// The data folder on a group share (folders 2775, the user's umask 022):
// the restore is built in a folder that takes the set-group-id bit from
// its parent, and what it puts in place keeps what the old data had, so
// every other user of the group goes on working: each file the mode and
// group of the file it replaces, a new one what the folder gives (the
// group's to read and write), the data folder its own mode and group.
TEST_F(FolderBackupTest, ARestoreOnAGroupShareKeepsEveryonesAccess)
{
    // A group this process is not of, which root may give files to.
    constexpr gid_t kOtherGroup = 65534;
    const QString pvdata = company + QStringLiteral("/PVData");
    const QString data = pvdata + QStringLiteral("/Qzdata");
    datafixture::CreateEmptyDataFolder(data);
    // A file only the archive holds: new to the folder.
    {
        const QString withExtra = testsupport::freshDir(QStringLiteral("extra"));
        zip::extractAll(archive, withExtra);
        maintenancetest::WriteLines(withExtra + QStringLiteral("/Rejects.txt"), 1);
        zip::archiveFolder(archive, withExtra, { QStringLiteral("*.*") });
    }
    const gid_t group = ::geteuid() == 0 ? kOtherGroup : ::getegid();
    for (const QString& folder : { pvdata, data }) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    }
    const QByteArray store = QFile::encodeName(data + QStringLiteral("/documents.qzdb"));
    ASSERT_EQ(::chown(store.constData(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(store.constData(), 0666), 0);
    const mode_t umask = ::umask(022);
    RestoreBackup(archive, kqCtl);
    ::umask(umask);
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 1);
    const struct {
        const char* name;
        mode_t mode;
    } expected[] = { { "", 02775 }, { "/documents.qzdb", 0666 }, { "/Rejects.txt", 0660 } };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.name);
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(data + QLatin1String(entry.name)).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, entry.mode);
        EXPECT_EQ(status.st_gid, group);
    }
    // Nothing of the restore is left beside the data (the old data are kept
    // under their numbered name).
    EXPECT_EQ(QDir(pvdata).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("00001QZD"), QStringLiteral("Qzdata") }));
}

// What stands at the name of the folder made for the new data is refused
// (here the folder made, opened to others before it was opened): the
// restore leaves the data as they were and removes the folder it made,
// every time.
TEST_F(FolderBackupTest, TheFolderMadeForARefusedRestoreIsRemoved)
{
    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    RestoreOptions options;
    options.afterBuildFolderMade
        = [](const QString& folder) { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0); };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::string refusal = testsupport::refusalOf([&] { RestoreBackup(archive, kqCtl, options); });
        EXPECT_NE(refusal.find("others may enter it (mode 755, not 700)"), std::string::npos) << refusal;
        EXPECT_EQ(QDir(company + QStringLiteral("/pvdata"))
                      .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("qzdata") });
        EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 0);
    }
}

// Names the program never makes itself, in the data folder: one as long as
// the system allows, one that is not UTF-8. A restore carries both from the
// old folder, byte for byte; a backup archives the long one and refuses the
// other, saying which file and why.
TEST_F(FolderBackupTest, LongAndNonUtf8NamesAreCarriedOrRefusedByName)
{
    const auto write = [](const QString& folder, const QByteArray& name, const QByteArray& content) {
        const int descriptor = ::open(QByteArray(QFile::encodeName(folder) + '/' + name).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0) << name.toStdString();
        ASSERT_EQ(::write(descriptor, content.constData(), std::size_t(content.size())), content.size());
        ::close(descriptor);
    };
    const auto read = [](const QString& folder, const QByteArray& name) {
        QByteArray content(64, '\0');
        const int descriptor
            = ::open(QByteArray(QFile::encodeName(folder) + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
        const ssize_t size
            = descriptor < 0 ? -1 : ::read(descriptor, content.data(), std::size_t(content.size()));
        if (descriptor >= 0)
            ::close(descriptor);
        return size < 0 ? QByteArray("<missing>") : content.left(size);
    };
    const QByteArray longName = QByteArray(251, 'L') + ".txt";
    const QByteArray oddName = "bad\xff.txt";
    ASSERT_EQ(longName.size(), 255);

    const QString data = company + QStringLiteral("/pvdata/qzdata");
    datafixture::CreateEmptyDataFolder(data);
    write(data, longName, "long\n");
    write(data, oddName, "odd\n");
    const std::string restoring = testsupport::refusalOf([&] { RestoreBackup(archive, kqCtl); });
    EXPECT_EQ(restoring, "");
    EXPECT_EQ(read(data, longName), QByteArray("long\n"));
    EXPECT_EQ(read(data, oddName), QByteArray("odd\n"));
    EXPECT_EQ(datafixture::RecordCount(data, QStringLiteral("ITMMASTR")), 1);

    write(source, longName, "long\n");
    const std::string backingUp = testsupport::refusalOf([&] { BackUpFolder(source, archive); });
    EXPECT_EQ(backingUp, "");
    const QString unpacked = testsupport::freshDir(QStringLiteral("unpacked"));
    zip::extractAll(archive, unpacked);
    EXPECT_EQ(read(unpacked, longName), QByteArray("long\n"));

    write(source, oddName, "odd\n");
    const std::string refused = testsupport::refusalOf([&] { BackUpFolder(source, archive); });
    EXPECT_NE(refused.find("\"bad\\xff.txt\" cannot be archived: its name is not UTF-8"), std::string::npos)
        << refused;
}

// After the exchange, someone who can write the parent folder moves the old
// data away and puts a link under the name they had: they are not said to
// be kept under that name.
TEST(FolderSwap, OldDataAreNamedOnlyWhereTheyWereFound)
{
    const QString parent = testsupport::freshDir(QStringLiteral("swap"));
    const QString dataPath = parent + QStringLiteral("/QZData");
    ASSERT_TRUE(QDir().mkpath(dataPath));
    maintenancetest::WriteLines(dataPath + QStringLiteral("/PO.ini"), 1);
    const QString elsewhere = testsupport::freshDir(QStringLiteral("elsewhere"));
    for (const bool moved : { false, true }) {
        SCOPED_TRACE(moved ? "moved" : "where they were");
        const SharedFolder data(dataPath);
        BuildFolder building(data, QStringLiteral("restore"));
        building.TakePlaceOfData();
        if (moved) {
            ASSERT_TRUE(QDir().rename(building.Path(), elsewhere + QStringLiteral("/taken")));
            ASSERT_TRUE(QFile::link(elsewhere, building.Path()));
        }
        const QString kept = building.KeepOldData();
        if (moved) {
            EXPECT_EQ(kept, QString());
        } else {
            EXPECT_EQ(QFileInfo(kept).fileName(), QStringLiteral("00001QZD"));
            EXPECT_EQ(maintenancetest::ReadLines(kept + QStringLiteral("/PO.ini")).size(), 1);
        }
    }
}
}
