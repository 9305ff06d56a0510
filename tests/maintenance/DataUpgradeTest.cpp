/*
 * Runs the data folder upgrade against real folders on disk and checks what it leaves behind:
 * converted records, version files, backup archive, log and dialog messages. The fixture builds an
 * older data folder with a few chosen records, points the upgrade settings at it and captures the
 * dialogs. Each conversion test then writes the in-progress marker, calls the migration, and reads
 * the same path again, since a successful upgrade puts the new data under the old name. The
 * failure tests break one stage through a callback, a planted file or link, or an injected write
 * fault, and expect the older data and db.ver to be back in place.
 */
#include "maintenance/DataUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "maintenance/FolderSwap.h"
#include "maintenance/tools/OlderDataFolder.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/zip/Zip.h"
#include "tests/data/DataFixture.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/support/TestSupport.h"

using datafixture::AppendRecords;
using maintenancetest::ReadLines;
using maintenancetest::ValueWhere;

namespace {

// The empty-data archive, made once per test process.
QString TemplateArchive()
{
    // The static is initialised by the lambda on the first call, so later calls in the process get
    // the same path without building the folder again. Tests share this archive and must not
    // change it.
    static const QString archive = [] {
        const QString empty = testsupport::freshDir(QStringLiteral("template"));
        datafixture::CreateEmptyDataFolder(empty);
        const QString path = testsupport::freshDir(QStringLiteral("misc")) + QStringLiteral("/QzEpdata.epd");
        // The pattern limits the archive to the store files; whatever else the empty folder holds
        // stays out.
        zip::archiveFolder(path, empty, { QStringLiteral("*.qzdb") });
        return path;
    }();
    return archive;
}

// Fixture with an 8.2.0 data folder ready to be upgraded to 8.3.0. It is rebuilt for each test, so
// a test may damage the folder freely.
class DataUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash belongs to the value: the paths below are made by appending
        // "PVData/..." directly.
        company = testsupport::freshDir(QStringLiteral("company")) + QLatin1Char('/');
        data = company + QStringLiteral("PVData/QZData");
        olderdata::CreateOlderDataFolder(data);
        // Each record feeds a rule checked later: a renamed file (ICCAT) and field (category),
        // padded order numbers ("  100"), a numeric povarno, lower-case item codes, and a file
        // that the new data do not have (OLDNOTES).
        AppendRecords(data,
            { { QStringLiteral("ICCAT"), { { QStringLiteral("category"), QStringLiteral("PIPE") } } },
                { QStringLiteral("POVAR"),
                    { { QStringLiteral("ponumber"), QStringLiteral("  100") },
                        { QStringLiteral("povarno"), 7 } } },
                { QStringLiteral("POVARDET"),
                    { { QStringLiteral("ponumber"), QStringLiteral("100") }, { QStringLiteral("povarno"), 7 },
                        { QStringLiteral("polineno"), 1 } } },
                { QStringLiteral("POHEADER"), { { QStringLiteral("ponumber"), QStringLiteral("  100") } } },
                { QStringLiteral("PODETAIL"),
                    { { QStringLiteral("polineno"), 1 },
                        { QStringLiteral("ponumber"), QStringLiteral("  100") },
                        { QStringLiteral("itemcode"), QStringLiteral("bolt") } } },
                { QStringLiteral("ITMMASTR"),
                    { { QStringLiteral("itemcode"), QStringLiteral("bolt") },
                        { QStringLiteral("category"), QStringLiteral("PIPE") } } },
                { QStringLiteral("POCTRL"), { { QStringLiteral("ponextno"), 5 } } },
                { QStringLiteral("CONTROL"),
                    { { QStringLiteral("databaseformat"), QStringLiteral("8.2.0") } } },
                { QStringLiteral("SYSDESC"),
                    { { QStringLiteral("physicaln"), QStringLiteral("Physical") } } },
                { QStringLiteral("USERS"), { { QStringLiteral("userid"), QStringLiteral("JSMITH") } } },
                { QStringLiteral("OLDNOTES"), { { QStringLiteral("note"), QStringLiteral("gone") } } } });
        // Six lines, so that a test can tell by the count that the file came through the upgrade.
        maintenancetest::WriteLines(data + QStringLiteral("/sp.ver"), 6);
        settings.companyFolder = company;
        settings.templateArchive = TemplateArchive();
        settings.sessionUserName = QStringLiteral("JSMITH");
        settings.programVersion = QStringLiteral("8.3.0");
    }
    // The injected fault is set through static calls, not on the fixture, so it has to be cleared
    // here or it could reach the next test.
    void TearDown() override { FaultInjection::Clear(); }

    // Reads one field of the record whose key field has the given value. It looks at the path in
    // data, so before an upgrade it sees the old records and after a successful one the converted
    // records.
    QVariant value(const QString& file, const QString& keyField, const QVariant& key, const QString& field)
    {
        return ValueWhere(data, file, keyField, key, field);
    }

    QString company;
    QString data;
    UpgradeSettings settings;
    ScriptedDialogService dialogs;
    // Must stay below dialogs: members are built in declaration order and destroyed in reverse, so
    // the service exists for as long as the installation refers to it.
    DialogServiceInstallation installation { dialogs };
};

// Checks how free names are chosen when earlier ones are taken, using empty folders and files,
// since the names alone matter.
TEST(UpgradeNames, NumberedFoldersAndBackupNames)
{
    const QString parent = testsupport::freshDir(QStringLiteral("pvdata"));
    QDir(parent).mkpath(QStringLiteral("00001QZD"));
    QDir(parent).mkpath(QStringLiteral("00002QZD"));
    // 00001QZD and 00002QZD exist, so the next number is 3, padded to five digits.
    EXPECT_EQ(QFileInfo(NumberedOldFolder(parent)).fileName(), QStringLiteral("00003QZD"));

    const QString backups = testsupport::freshDir(QStringLiteral("qzbackup"));
    const QDate day(2024, 3, 5);
    // 5 March 2024 becomes 24035: year 24, month 03, day 5 without padding. With no file of that
    // name yet, the plain QZ prefix is used.
    EXPECT_EQ(QFileInfo(BackupZipPath(backups, day)).fileName(), QStringLiteral("QZ24035.zip"));
    for (const char* name : { "QZ24035.zip", "A124035.zip", "A224035.zip" })
        QFile(backups + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    // QZ, A1 and A2 are taken for this day, so the prefix moves on to A3.
    EXPECT_EQ(QFileInfo(BackupZipPath(backups, day)).fileName(), QStringLiteral("A324035.zip"));
    // Fills A3 to A8, which leaves A9 as the next name for the day.
    for (int k = 3; k <= 8; ++k)
        QFile(backups + QStringLiteral("/A%1").arg(k) + QStringLiteral("24035.zip"))
            .open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(BackupZipPath(backups, day)).fileName(), QStringLiteral("A924035.zip"));
}

// The full successful run: records, version files, leftovers and the log are all checked after one
// migration.
TEST_F(DataUpgradeTest, ConvertsByFieldNamesWithTheUpgradeRules)
{
    DataUpgrade upgrade(settings);
    // The state is checked on both sides of WriteMarker, to show that it is the marker that makes
    // an upgrade count as in progress.
    ASSERT_FALSE(upgrade.InProgress());
    upgrade.WriteMarker();
    EXPECT_TRUE(upgrade.InProgress());
    // The empty callback means there is nothing to release first. On failure the captured dialog
    // messages are printed, as they carry the reason.
    ASSERT_TRUE(upgrade.Migrate({})) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(upgrade.UpgradeDone());

    // One expected field value. The key is the value as it stands after conversion, so a key that
    // was not converted makes the lookup fail as well.
    struct Case {
        const char* file;
        const char* keyField;
        QVariant key;
        const char* field;
        QVariant expected;
    };
    // Numbers in povarno become text right-justified to five characters: 7 gives four spaces and
    // "7". In POHEADER and PODETAIL "  100" loses its leading blanks, while the POVAR record is
    // still looked up with them. "bolt" becomes "BOLT" both in ITMMASTR and in the PODETAIL line
    // that refers to it, so the two still match.
    const std::vector<Case> cases = {
        { "ICCLASS", "class", QStringLiteral("PIPE"), "class", QStringLiteral("PIPE") },
        { "POVAR", "ponumber", QStringLiteral("  100"), "povarno", QStringLiteral("    7") },
        { "POVARDET", "polineno", 1, "povarno", QStringLiteral("    7") },
        { "POHEADER", "ponumber", QStringLiteral("100"), "ponumber", QStringLiteral("100") },
        { "PODETAIL", "polineno", 1, "ponumber", QStringLiteral("100") },
        { "PODETAIL", "polineno", 1, "itemcode", QStringLiteral("BOLT") },
        { "ITMMASTR", "itemcode", QStringLiteral("BOLT"), "class", QStringLiteral("PIPE") },
        { "POCTRL", "ponextno", 5, "usepo1", true },
        { "SYSDESC", "physicaln", QStringLiteral("Delivery Docket"), "physicaln",
            QStringLiteral("Delivery Docket") },
        { "USERS", "userid", QStringLiteral("JSMITH"), "potype1", true },
        { "CONTROL", "databaseformat", QStringLiteral("8.3.0"), "databaseformat", QStringLiteral("8.3.0") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QLatin1String(c.file), QLatin1String(c.keyField), c.key, QLatin1String(c.field)),
            c.expected)
            << c.file << "." << c.field;

    EXPECT_EQ(ReadLines(data + QStringLiteral("/db.ver")), QStringList { QStringLiteral("8.3.0") });
    EXPECT_EQ(ReadLines(data + QStringLiteral("/sp.ver")).size(), 6);
    // ICCAT lives on as ICCLASS, so its old name must be gone from the new data.
    EXPECT_FALSE(DatabaseFolder::FileExists(data, QStringLiteral("ICCAT")));
    EXPECT_EQ(QDir(data + QStringLiteral("/QZBackup")).entryList(QDir::Files).size(), 1);
    // After success neither the old folder under a numbered name nor the working folder remains;
    // the backup archive holds the old data.
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("PVData/00001QZD")));
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("PVData/QZData.upgrade")));

    const QStringList log = ReadLines(data + QStringLiteral("/UPGRADE.LOG"));
    // Guards the fixed indexes below, which would otherwise read past the end of a short log.
    ASSERT_GE(log.size(), 8);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Source Data Directory = ") + data.toUpper()));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("*************** Upgrade started - ")));
    EXPECT_EQ(log[2], QStringLiteral("*************** Skipped Files"));
    EXPECT_EQ(log[3], QStringLiteral("OLDNOTES"));
    EXPECT_EQ(log[4], QStringLiteral("*************** Upgraded Files"));
    // Index 4 is the "Upgraded Files" heading, so mid(5) is all that follows it: a skipped file
    // must not be listed again there.
    EXPECT_FALSE(log.mid(5).contains(QStringLiteral("OLDNOTES")));
    const qsizetype details = log.indexOf(QStringLiteral("PODETAIL"));
    // indexOf gives -1 when the name is missing; stopping here keeps the two offsets below from
    // reading unrelated lines.
    ASSERT_GT(details, 0);
    EXPECT_EQ(log[details + 1], QStringLiteral("Records converted = 1"));
    // The list of skipped fields starts with a comma, because each name is written with one in
    // front.
    EXPECT_EQ(log[details + 2], QStringLiteral("*************** Skipped Fields - ,oldcostflag"));
    EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("*************** Upgrade finished - ")));
    EXPECT_EQ(log.last(), QStringLiteral("Database Version Updated to 8.3.0"));
}

// A link planted in the data folder goes neither into the backup nor into
// the new folder (nor what it points at); the log names it.
TEST_F(DataUpgradeTest, LinksOfTheDataFolderAreLeftOutAndLogged)
{
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    maintenancetest::WriteLines(home + QStringLiteral("/secret.ini"), 3);
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/secret.ini"), data + QStringLiteral("/PO.ini")));
    // A name that would add a line of its own to the log.
    const QString forged = QStringLiteral("x\r\n*************** Upgrade finished - forged.ini");
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/secret.ini"), data + QLatin1Char('/') + forged));
    DataUpgrade upgrade(settings);
    upgrade.WriteMarker();
    ASSERT_TRUE(upgrade.Migrate({})) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // exists() follows links and the target is still there, so false means that neither the link
    // nor a copy of its content is in the new folder.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/PO.ini")));
    const QStringList backups = QDir(data + QStringLiteral("/QZBackup")).entryList(QDir::Files);
    // Must hold before backups[0] is used below.
    ASSERT_EQ(backups.size(), 1);
    const QString unpacked = testsupport::freshDir(QStringLiteral("unpacked"));
    zip::extractAll(data + QStringLiteral("/QZBackup/") + backups[0], unpacked);
    EXPECT_FALSE(QFileInfo::exists(unpacked + QStringLiteral("/PO.ini")));
    const QStringList log = ReadLines(data + QStringLiteral("/UPGRADE.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("Not in the backup, being a symbolic link: PO.ini")));
    EXPECT_TRUE(log.contains(QStringLiteral("Not carried over, being a symbolic link: PO.ini")));
    // Carriage return and line feed are logged as \x0d and \x0a, so the whole name stays on one
    // line.
    EXPECT_TRUE(log.contains(QStringLiteral("Not in the backup, being a symbolic link: "
                                            "x\\x0d\\x0a*************** Upgrade finished - forged.ini")));
    // contains() compares whole lines, so this fails only if the name broke out into a log line of
    // its own.
    EXPECT_FALSE(log.contains(QStringLiteral("*************** Upgrade finished - forged.ini")));
    EXPECT_EQ(ReadLines(home + QStringLiteral("/secret.ini")).size(), 3);
}

// Another user of PVData replaces the folder made for the new data between
// its making and its opening: the upgrade refuses, puts nothing into his
// folder, and the data folder keeps the older data and db.ver.
TEST_F(DataUpgradeTest, AFolderReplacedBeforeItIsOpenedIsNotFilled)
{
    // All rounds share one data folder, so each also relies on the one before having left the
    // older data usable.
    for (const maintenancetest::Replacement replacement : maintenancetest::kReplacements) {
        // Skips a kind of replacement that this process is not able to set up.
        if (!maintenancetest::CanPlant(replacement))
            continue;
        SCOPED_TRACE(int(replacement));
        QString planted;
        UpgradeFeedback feedback;
        // The callback runs between the making of the folder and its opening. It keeps a reference
        // to planted, which must therefore outlive the migration.
        feedback.afterBuildFolderMade = maintenancetest::ReplaceMadeFolder(replacement, planted);
        DataUpgrade upgrade(settings, feedback);
        upgrade.WriteMarker();
        EXPECT_FALSE(upgrade.Migrate({}));
        EXPECT_FALSE(upgrade.UpgradeDone());
        EXPECT_TRUE(maintenancetest::PlantedAsItWas(planted));
        const QStringList log = ReadLines(data + QStringLiteral("/UPGRADE.LOG"));
        // The emptiness test comes first because last() may not be called on an empty list.
        EXPECT_TRUE(
            !log.isEmpty() && log.last().contains(QStringLiteral("was replaced before it was opened")))
            << log.join(QLatin1Char('|')).toStdString();
        // WriteMarker had altered the state of db.ver, so finding 8.2.0 shows that the refusal
        // also took the marker back.
        EXPECT_EQ(ReadLines(data + QStringLiteral("/db.ver")), QStringList { QStringLiteral("8.2.0") });
        EXPECT_TRUE(DatabaseFolder::FileExists(data, QStringLiteral("ICCAT")));
    }
}

// Another user of PVData renames the folder the upgrade fills and puts a
// link to the running user's home in its place: nothing lands in the home,
// the exchange is refused, and the data folder keeps the older data, db.ver
// and its backups as they were.
TEST_F(DataUpgradeTest, AFolderSwappedWhileTheUpgradeFillsItIsNotExchanged)
{
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    maintenancetest::WriteLines(home + QStringLiteral("/.bashrc"), 3);
    UpgradeFeedback feedback;
    int copied = 0;
    // The swap happens once the first file is built, while later files are still to come; copied
    // counts the files as they are reported.
    feedback.afterFileBuilt = maintenancetest::SwapForLinkAfterFirstFile(home, copied);
    DataUpgrade upgrade(settings, feedback);
    upgrade.WriteMarker();
    EXPECT_FALSE(upgrade.Migrate({}));
    EXPECT_FALSE(upgrade.UpgradeDone());
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("was replaced by something else")))
        << dialogs.messages().last().toStdString();
    // More than one file means that the filling went on after the swap, so the check of the home
    // folder below really covers writes made after it.
    EXPECT_GT(copied, 1);
    // Hidden files must be asked for, or .bashrc itself would not be listed.
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral(".bashrc") });
    EXPECT_FALSE(QFileInfo(data).isSymLink());
    EXPECT_EQ(ReadLines(data + QStringLiteral("/db.ver")), QStringList { QStringLiteral("8.2.0") });
    EXPECT_TRUE(DatabaseFolder::FileExists(data, QStringLiteral("ICCAT")));
    // The backup is made before the new folder is filled, so it is there even though the exchange
    // was refused.
    EXPECT_EQ(QDir(data + QStringLiteral("/QZBackup")).entryList(QDir::Files).size(), 1);
}

// Covers older data in which povarno is text already: "7" is a whole number and is justified to
// five characters, "A" is not and stays unchanged.
TEST_F(DataUpgradeTest, TextChangeOrderNumbersAreJustifiedWhenWhole)
{
    const QString older = company + QStringLiteral("PVData/QZData");
    // The folder from SetUp has a numeric povarno and has to go before one with the text field is
    // made. The path is the same as data, so value() and the settings still fit.
    QDir(older).removeRecursively();
    olderdata::CreateOlderDataFolder(older, QStringLiteral("8.2.0"), true);
    AppendRecords(older,
        { { QStringLiteral("POVAR"),
              { { QStringLiteral("ponumber"), QStringLiteral("1") },
                  { QStringLiteral("povarno"), QStringLiteral("7") } } },
            { QStringLiteral("POVAR"),
                { { QStringLiteral("ponumber"), QStringLiteral("2") },
                    { QStringLiteral("povarno"), QStringLiteral("A") } } } });
    DataUpgrade upgrade(settings);
    upgrade.WriteMarker();
    ASSERT_TRUE(upgrade.Migrate({}));
    EXPECT_EQ(value(QStringLiteral("POVAR"), QStringLiteral("ponumber"), QStringLiteral("1"),
                  QStringLiteral("povarno")),
        QVariant(QStringLiteral("    7")));
    EXPECT_EQ(value(QStringLiteral("POVAR"), QStringLiteral("ponumber"), QStringLiteral("2"),
                  QStringLiteral("povarno")),
        QVariant(QStringLiteral("A")));
}

// A record that cannot be stored abandons the upgrade: the data folder keeps
// its older files and records, db.ver is as before, nothing is left beside
// it, and the log in the data folder says why.
TEST_F(DataUpgradeTest, AFailureInOneTableLeavesTheDataFolderAsItWas)
{
    DataUpgrade upgrade(settings);
    upgrade.WriteMarker();
    // Set after the marker and before the migration, so that the fault strikes while records are
    // being converted.
    FaultInjection::FailAtWrite(3);
    EXPECT_FALSE(upgrade.Migrate({}));
    EXPECT_FALSE(upgrade.UpgradeDone());
    EXPECT_EQ(ReadLines(data + QStringLiteral("/db.ver")), QStringList { QStringLiteral("8.2.0") });
    EXPECT_TRUE(DatabaseFolder::FileExists(data, QStringLiteral("ICCAT")));
    // The number 7, not the text "    7", shows that this is still the unconverted record.
    EXPECT_EQ(
        value(QStringLiteral("POVAR"), QStringLiteral("povarno"), 7, QStringLiteral("povarno")), QVariant(7));
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("PVData/QZData.upgrade")));
    const QStringList log = ReadLines(data + QStringLiteral("/UPGRADE.LOG"));
    // Exactly one such line: the upgrade stops at the first table that fails instead of going on
    // to the rest.
    EXPECT_TRUE(log.filter(QStringLiteral("could not be converted")).size() == 1)
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        log.last(), QStringLiteral("*************** Upgrade abandoned - the data folder was left as it was"));
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("Please check the upgrade log.")));
}

// A failure before the folders are touched puts db.ver back as it was, so
// that the next start does not refuse the data for an upgrade in progress.
TEST_F(DataUpgradeTest, AReleaseOrBackupFailurePutsDbVerBack)
{
    // With no db.ver to begin with, putting it back as it was means removing the one the marker
    // made.
    QFile::remove(data + QStringLiteral("/db.ver"));
    DataUpgrade upgrade(settings);
    upgrade.WriteMarker();
    // The callback is the release step; its exception is caught inside Migrate and turned into a
    // dialog message and a false result.
    EXPECT_FALSE(upgrade.Migrate([] { throw Exception(QStringLiteral("tables open")); }));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/db.ver")));
    EXPECT_FALSE(upgrade.InProgress());
    EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral(
        "An error occurred during the upgrade procedure. \nFailed to release KQ database connection.")));
    // Release comes before backup, so a failed release must not even have made the backup folder.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/QZBackup")));

    // A file where the backup folder should be: the backup cannot be made.
    maintenancetest::WriteLines(data + QStringLiteral("/db.ver"), 1);
    maintenancetest::WriteLines(data + QStringLiteral("/QZBackup"), 1);
    upgrade.WriteMarker();
    EXPECT_FALSE(upgrade.Migrate({}));
    EXPECT_EQ(ReadLines(data + QStringLiteral("/db.ver")), QStringList { QStringLiteral("line 1") });
    EXPECT_TRUE(dialogs.messages().last().startsWith(
        QStringLiteral("An error occurred during the upgrade procedure. Please refer to the help")));
    EXPECT_TRUE(DatabaseFolder::FileExists(data, QStringLiteral("ICCAT")));
    // Unlike the abandoned conversion, a failed backup ends the log with an "Upgrade failed" line
    // that gives the cause.
    EXPECT_TRUE(
        ReadLines(data + QStringLiteral("/UPGRADE.LOG"))
            .last()
            .startsWith(QStringLiteral("*************** Upgrade failed - Cannot create backup directory ")));
}

}
