// Another user of the shared data folder plants a symbolic link where one of
// the program's files goes, pointing at a file of the user running the
// program. Every writer refuses and says so, the file pointed at stays as it
// was, and the backup leaves the link out instead of archiving what it
// points at. The same user may put a link in place of a whole shared folder,
// or beside it under another letter case; or a hard link or a pipe where a
// file goes: each is refused, or changes nothing, and never hangs.

#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "hostexchange/ImportFiles.h"
#include "inquiries/HistoryMove.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/UpgradeLog.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/os/InheritedLock.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/report/Design.h"
#include "platform/settings/IniFile.h"
#include "platform/zip/Zip.h"
#include "shell/ErrorLog.h"
#include "shell/StartupChecks.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString messageOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const Exception& error) {
        return error.message();
    }
    return QStringLiteral("<written>");
}

// The writers met by both kinds of planted file; each returns what it said.
QString appendToErrorLog(const QString&, const QString& data)
{
    return AppendErrorLine(data, QStringLiteral("x;echo\r"));
}

QString addToUpgradeLog(const QString&, const QString& data)
{
    return messageOf([&] { UpgradeLog(data).Add(QStringLiteral("Upgrade started")); });
}

QString writeUpgradeMarker(const QString& company, const QString&)
{
    UpgradeSettings settings;
    settings.companyFolder = company;
    settings.sessionUserName = QStringLiteral("ANN");
    return messageOf([&] { DataUpgrade(settings).WriteMarker(); });
}

TEST(PlantedLinks, EachWriterRefusesAndTheFilePointedAtStaysAsItWas)
{
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    FormatSettings::SetLongTimeFormat(QStringLiteral("hh:mm:ss AP"));
    struct Case {
        const char* fileName;
        // Runs the writer on the data folder; returns what it said.
        std::function<QString(const QString& companyFolder, const QString& dataFolder)> write;
        QString says;
    };
    const QString refused = LinkRefusal();
    const std::vector<Case> cases = {
        { "ErrLog.txt", appendToErrorLog, refused },
        { "MOVEHIST612026.TXT",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { WriteJournalFile(QDir(data).filePath("MOVEHIST612026.TXT"), { "line" }); });
            },
            refused },
        { "UPGRADE.LOG", addToUpgradeLog, refused },
        { "db.ver", writeUpgradeMarker, refused },
        { "PO.ini",
            [](const QString&, const QString& data) {
                const QString archive = QDir(data).filePath(QStringLiteral("../backup.zip"));
                const BackupResult result = BackUpFolder(data, archive);
                const QString unpacked = testsupport::freshDir(QStringLiteral("links-unpacked"));
                zip::extractAll(archive, unpacked);
                EXPECT_EQ(
                    QDir(unpacked).entryList(QDir::Files), QStringList { QStringLiteral("Control.dat") });
                EXPECT_EQ(result.archived, 1);
                return LinksLeftOutMessage(result.links);
            },
            LinksLeftOutMessage({ QStringLiteral("PO.ini") }) },
    };
    const QString home = testsupport::freshDir(QStringLiteral("links-home"));
    const QString ownFile = QDir(home).filePath(QStringLiteral(".profile"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        QFile::remove(ownFile);
        {
            QFile own(ownFile);
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write("the user's own start file\n");
        }
        const QString company = testsupport::freshDir(QStringLiteral("links-company"));
        const QString data = QDir(company).filePath(QStringLiteral("PVData/QZData"));
        ASSERT_TRUE(QDir().mkpath(data));
        {
            QFile control(QDir(data).filePath(QStringLiteral("Control.dat")));
            ASSERT_TRUE(control.open(QIODevice::WriteOnly));
        }
        const QString link = QDir(data).filePath(QLatin1String(c.fileName));
        ASSERT_TRUE(QFile::link(ownFile, link));
        const QString said = c.write(company, data);
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        EXPECT_EQ(contentOf(ownFile), QByteArray("the user's own start file\n"));
        EXPECT_TRUE(IsSymbolicLink(link));
    }
}

// A folder of another user's, which the program must never write to or read
// from: its one file stays as it was and nothing joins it.
class OtherUsersFolder final {
public:
    OtherUsersFolder()
        : path_(testsupport::freshDir(QStringLiteral("other-home")))
    {
        QFile key(QDir(path_).filePath(QStringLiteral("id_rsa")));
        EXPECT_TRUE(key.open(QIODevice::WriteOnly));
        key.write("private key\n");
    }
    const QString& path() const { return path_; }
    bool untouched() const
    {
        return QDir(path_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            == QStringList { QStringLiteral("id_rsa") }
        && contentOf(QDir(path_).filePath(QStringLiteral("id_rsa"))) == "private key\n";
    }

private:
    QString path_;
};

// The four shared folders, each met three ways: replaced by a link to
// another user's folder before the program opens it; a link beside it whose
// name differs in letter case only; swapped for such a link after the
// program opened it. Each is refused with a message naming it, or the
// program's files land in the folder it opened; the other folder stays as
// it was.
TEST(PlantedLinks, ASharedFolderIsOpenedOnceAndNeverLeadsElsewhere)
{
    enum class Way { ReplacedByALink, SiblingOfOtherCase, SwappedAfterOpening };
    struct Company {
        QString company;
        QString data;
        QString exports;
        QString backups;
    };
    struct Case {
        const char* folder;
        // The folder of the company this case plants at.
        std::function<QString(const Company&)> planted;
        // Opens what the program opens first (the session's folders, the
        // send's destination test); may throw.
        std::function<void(const Company&)> open;
        // Writes what the program writes there; gets the step that swaps the
        // folder after it was opened, for writers that run one of their own.
        std::function<void(const Company&, const std::function<void()>& swap)> write;
        // Where the files written are found when nothing was refused.
        std::function<QStringList(const QString& folder)> written;
    };
    const auto openSession = [](const Company& c) {
        DataRoot = c.company;
        CompanyFolder = c.company + QLatin1Char('/');
        DataFolder = CompanyFolder + QStringLiteral("PVData/Qzdata/");
        OpenCompanyFolders();
    };
    const auto writeDataFolder = [](const Company& c, const std::function<void()>& swap) {
        swap();
        const QString log = AppendErrorLine(c.data, QStringLiteral("line\r"));
        if (!log.isEmpty())
            throw Exception(log);
        db::SqlConnection store(
            QDir(c.data).filePath(QStringLiteral("Test.qzdb")), db::SqlConnection::Mode::Create, 1000);
        store.exec(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
    };
    const auto dataFiles = [](const QString& folder) {
        return QDir(folder).entryList(
            { QStringLiteral("ErrLog.txt"), QStringLiteral("Test.qzdb") }, QDir::Files);
    };
    const std::vector<Case> cases = {
        { "data", [](const Company& c) { return c.data; }, openSession, writeDataFolder, dataFiles },
        { "company", [](const Company& c) { return c.company; }, openSession, writeDataFolder,
            [&dataFiles](const QString& folder) {
                return dataFiles(QDir(folder).filePath(QStringLiteral("PVData/QZData")));
            } },
        { "export", [](const Company& c) { return c.exports; },
            [](const Company& c) { ImportFiles::TestDestination(c.exports, QStringLiteral("JCCommit.TXT")); },
            [](const Company& c, const std::function<void()>& swap) {
                swap();
                ImportFiles::Save(c.exports, QStringLiteral("JCCommit.TXT"), { QStringLiteral("C,1") });
            },
            [](const QString& folder) { return QDir(folder).entryList(QDir::Files); } },
        { "backup", [](const Company& c) { return c.backups; }, [](const Company&) {},
            [](const Company& c, const std::function<void()>& swap) {
                // Swapped while the archive is being written in it.
                bool swapped = false;
                BackUpFolder(c.data, QDir(c.backups).filePath(QStringLiteral("harbour.zip")), [&](int) {
                    if (!std::exchange(swapped, true))
                        swap();
                });
            },
            [](const QString& folder) { return QDir(folder).entryList(QDir::Files); } },
    };
    for (const Case& c : cases) {
        for (const Way way : { Way::ReplacedByALink, Way::SiblingOfOtherCase, Way::SwappedAfterOpening }) {
            SCOPED_TRACE(std::string(c.folder) + " folder, way " + std::to_string(int(way)));
            const OtherUsersFolder other;
            const QString root = testsupport::freshDir(QStringLiteral("shared"));
            Company company { QDir(root).filePath(QStringLiteral("Harbour")), {},
                QDir(root).filePath(QStringLiteral("exports")),
                QDir(root).filePath(QStringLiteral("backups")) };
            company.data = QDir(company.company).filePath(QStringLiteral("PVData/QZData"));
            for (const QString& folder : { company.data, company.exports, company.backups })
                ASSERT_TRUE(QDir().mkpath(folder));
            writeFile(QDir(company.data).filePath(QStringLiteral("PO.ini")), "[Settings]\n");
            const QString planted = c.planted(company);
            const QString moved = planted + QStringLiteral(".moved");
            const auto swap = [&] {
                if (way != Way::SwappedAfterOpening)
                    return;
                ASSERT_TRUE(QDir().rename(planted, moved));
                ASSERT_TRUE(QFile::link(other.path(), planted));
            };
            QString refusal;
            try {
                if (way == Way::ReplacedByALink) {
                    ASSERT_TRUE(QDir().rename(planted, moved));
                    ASSERT_TRUE(QFile::link(other.path(), planted));
                } else if (way == Way::SiblingOfOtherCase) {
                    const QString upper = QFileInfo(planted).path() + QLatin1Char('/')
                        + QFileInfo(planted).fileName().toUpper();
                    ASSERT_TRUE(QFile::link(other.path(), upper));
                }
                c.open(company);
                c.write(company, swap);
            } catch (const Exception& error) {
                refusal = error.message();
            }
            CloseCompanyFolders();
            EXPECT_TRUE(other.untouched());
            switch (way) {
            case Way::ReplacedByALink:
                EXPECT_TRUE(refusal.contains(LinkRefusal())) << refusal.toStdString();
                break;
            case Way::SiblingOfOtherCase:
                EXPECT_TRUE(refusal.contains(QStringLiteral("spelled in more than one way")))
                    << refusal.toStdString();
                break;
            case Way::SwappedAfterOpening:
                // Written where the folder was opened, or refused by a
                // writer that opens the folder afresh, or, in the company's
                // folders, as no longer standing at its name.
                EXPECT_TRUE(refusal.isEmpty()
                        ? !c.written(moved).isEmpty()
                        : refusal.contains(LinkRefusal())
                            || refusal.contains(QLatin1String("was replaced by a restore or a data upgrade")))
                    << refusal.toStdString();
                break;
            }
            if (!refusal.isEmpty()) {
                EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(QFileInfo(planted).path())))
                    << refusal.toStdString();
            }
        }
    }
}

// A hard link or a named pipe where the log, db.ver or PO.ini (or its lock)
// goes: each is refused with a message naming why, at once, and the file
// hard-linked stays as it was.
TEST(PlantedLinks, AHardLinkOrAPipeAtAFileIsRefusedWithoutWaiting)
{
    struct Case {
        const char* fileName;
        // Runs the reader or writer on the data folder; returns what it said.
        std::function<QString(const QString& companyFolder, const QString& dataFolder)> use;
    };
    const std::vector<Case> cases = {
        { "ErrLog.txt", appendToErrorLog },
        { "UPGRADE.LOG", addToUpgradeLog },
        { "db.ver",
            [](const QString&, const QString& data) { return messageOf([&] { UpgradeInProgress(data); }); } },
        { "db.ver", writeUpgradeMarker },
        { "PO.ini",
            [](const QString&, const QString& data) {
                return messageOf([&] {
                    TIniFile(QDir(data).filePath(QStringLiteral("PO.ini")))
                        .ReadString(QStringLiteral("Grid"), QStringLiteral("Width"), QString());
                });
            } },
        { "PO.ini.lock",
            [](const QString&, const QString& data) {
                return messageOf([&] {
                    TIniFile(QDir(data).filePath(QStringLiteral("PO.ini")))
                        .WriteString(QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("80"));
                });
            } },
        { "PO.ini",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { BackUpFolder(data, QDir(data).filePath(QStringLiteral("../backup.zip"))); });
            } },
        { "sp.ver",
            [](const QString&, const QString& data) {
                return messageOf([&] { PendingSpecialProcessingStep(data); });
            } },
        { "icexport.Txt.import-lock",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { InheritedLock::Take(data, QStringLiteral("icexport.Txt.import-lock"), "send"); });
            } },
        { "icexport.Txt.import-lock",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { InheritedLock::HeldRecord(data, QStringLiteral("icexport.Txt.import-lock")); });
            } },
        { "PO Form.crs",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { report::loadDesign(QDir(data).filePath(QStringLiteral("PO Form.crs"))); });
            } },
    };
    for (const Case& c : cases) {
        for (const bool pipe : { true, false }) {
            SCOPED_TRACE(std::string(c.fileName) + (pipe ? ", a pipe" : ", a hard link"));
            const QString home = testsupport::freshDir(QStringLiteral("pipes-home"));
            const QString ownFile = QDir(home).filePath(QStringLiteral(".profile"));
            writeFile(ownFile, "the user's own start file\n");
            const QString company = testsupport::freshDir(QStringLiteral("pipes-company"));
            const QString data = QDir(company).filePath(QStringLiteral("PVData/QZData"));
            ASSERT_TRUE(QDir().mkpath(data));
            const QString planted = QDir(data).filePath(QLatin1String(c.fileName));
            ASSERT_EQ(pipe
                    ? ::mkfifo(QFile::encodeName(planted).constData(), 0600)
                    : ::link(QFile::encodeName(ownFile).constData(), QFile::encodeName(planted).constData()),
                0);
            testsupport::PipeWatch watch(planted);
            const QString said = c.use(company, data);
            EXPECT_FALSE(watch.WaitedAt());
            EXPECT_TRUE(said.contains(NotPlainFileRefusal())) << said.toStdString();
            EXPECT_EQ(contentOf(ownFile), QByteArray("the user's own start file\n"));
        }
    }
}

// A pipe at a store's journal: the check for a journal a dead program left
// refuses the store at once instead of waiting for a writer.
TEST(PlantedLinks, APipeAtAStoresJournalIsRefusedWithoutWaiting)
{
    const QString store
        = QDir(testsupport::freshDir(QStringLiteral("journal"))).filePath(QStringLiteral("Test.qzdb"));
    {
        db::SqlConnection created(store, db::SqlConnection::Mode::Create, 1000);
        created.exec(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
    }
    const QString journal = store + QStringLiteral("-journal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    testsupport::PipeWatch watch(journal);
    const QString said = messageOf([&] {
        db::SqlConnection opened(store, db::SqlConnection::Mode::OpenExisting, 1000);
        opened.exec(QStringLiteral("SELECT x FROM t"));
    });
    EXPECT_FALSE(watch.WaitedAt());
    EXPECT_NE(said, QStringLiteral("<written>"));
    EXPECT_TRUE(said.contains(QStringLiteral("Test.qzdb"))) << said.toStdString();
}

// A file someone else planted with every permission and the setuid and
// setgid bits, saved whole by the program: the new file is the user's, with
// what its folder gives every file the program makes there (read and write
// for the user, for the folder's group where the group may write the folder,
// for all where all may), never the planted file's bits.
TEST(PlantedLinks, AFileSavedWholeHasTheFoldersPermissionsNotThePlantedFiles)
{
    struct Saver {
        const char* fileName;
        std::function<void(const QString& folder)> save;
    };
    const std::vector<Saver> savers = {
        { "PO.ini",
            [](const QString& folder) {
                TIniFile(QDir(folder).filePath(QStringLiteral("PO.ini")))
                    .WriteString(QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("80"));
            } },
        { "JCCommit.TXT",
            [](const QString& folder) {
                ImportFiles::Save(folder, QStringLiteral("JCCommit.TXT"), { "C,1" });
            } },
        { "PREPOHST.TXT",
            [](const QString& folder) {
                ImportFiles::Save(folder, QStringLiteral("PREPOHST.TXT"), { "H,1" });
            } },
    };
    const struct {
        mode_t folder;
        mode_t file;
    } modes[] = { { 0755, 0600 }, { 02775, 0660 }, { 0777, 0666 }, { 01777, 0600 } };
    // An account that owns nothing here, when this process may give files away.
    constexpr uid_t kOtherUser = 65534;
    for (const auto& mode : modes) {
        for (const Saver& saver : savers) {
            SCOPED_TRACE(std::string(saver.fileName) + " in a folder of mode " + std::to_string(mode.folder));
            const QString folder = testsupport::freshDir(QStringLiteral("setuid"));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode.folder), 0);
            const QByteArray planted
                = QFile::encodeName(QDir(folder).filePath(QLatin1String(saver.fileName)));
            writeFile(QFile::decodeName(planted), "planted\n");
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(planted.constData(), kOtherUser, kOtherUser), 0);
            }
            ASSERT_EQ(::chmod(planted.constData(), 06777), 0);
            saver.save(folder);
            struct stat saved { };
            ASSERT_EQ(::lstat(planted.constData(), &saved), 0);
            EXPECT_EQ(saved.st_mode & 07777, mode.file);
            EXPECT_EQ(saved.st_uid, ::geteuid());
            EXPECT_NE(contentOf(QFile::decodeName(planted)), QByteArray("planted\n"));
        }
    }
}

// The private folder a backup or a restore puts its work together in is
// made in the temporary folder (TMPDIR) only where nobody else can rename
// or replace it: a temporary folder others may write without the sticky
// bit, or another user's, is refused with a message naming it, before
// anything is read; the data stay as they were.
TEST(PlantedLinks, APrivateFolderIsMadeOnlyWhereOthersCannotReplaceIt)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool anotherUsers;
        bool refused;
    };
    const std::vector<Case> cases = {
        { "writable by all without the sticky bit", 0777, false, true },
        { "writable by its group without the sticky bit", 0775, false, true },
        { "another user's", 0755, true, true },
        { "writable by all with the sticky bit", 01777, false, false },
        { "the user's own", 0700, false, false },
        // Whatever is made in it takes the bit (and the group) from it.
        { "the user's own with the set-group-id bit", 02700, false, false },
    };
    constexpr uid_t kOtherUser = 65534;
    const QByteArray temporary = qgetenv("TMPDIR");
    const QString source = testsupport::freshDir(QStringLiteral("tmpdir-source"));
    datafixture::CreateEmptyDataFolder(source);
    writeFile(QDir(source).filePath(QStringLiteral("marker.txt")), "backed up\n");
    const QString archive
        = QDir(testsupport::freshDir(QStringLiteral("tmpdir-backups"))).filePath(QStringLiteral("a.zip"));
    BackUpFolder(source, archive);
    for (const Case& c : cases) {
        if (c.anotherUsers && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.what);
        const QString place = testsupport::freshDir(QStringLiteral("tmpdir"));
        ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), c.mode), 0);
        if (c.anotherUsers) {
            ASSERT_EQ(::chown(QFile::encodeName(place).constData(), kOtherUser, kOtherUser), 0);
        }
        const QString company = testsupport::freshDir(QStringLiteral("tmpdir-company"));
        writeFile(QDir(company).filePath(QStringLiteral("KQ.Ctl")), "");
        const QString data = QDir(company).filePath(QStringLiteral("PVData/QZData"));
        ASSERT_TRUE(QDir().mkpath(data));
        writeFile(QDir(data).filePath(QStringLiteral("marker.txt")), "old\n");
        qputenv("TMPDIR", QFile::encodeName(place));
        const QString backedUp = messageOf([&] { BackUpFolder(source, archive); });
        const QString restored
            = messageOf([&] { RestoreBackup(archive, QDir(company).filePath(QStringLiteral("KQ.Ctl"))); });
        qputenv("TMPDIR", temporary);
        for (const QString& said : { backedUp, restored }) {
            if (c.refused)
                EXPECT_TRUE(said.startsWith(QStringLiteral("The temporary folder ")
                    + QDir::toNativeSeparators(place) + QStringLiteral(" cannot hold")))
                    << said.toStdString();
            else
                EXPECT_EQ(said, QStringLiteral("<written>"));
        }
        EXPECT_TRUE(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(contentOf(QDir(data).filePath(QStringLiteral("marker.txt"))),
            c.refused ? QByteArray("old\n") : QByteArray("backed up\n"));
    }
}
}
