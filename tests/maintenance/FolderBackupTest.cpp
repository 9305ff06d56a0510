#include "maintenance/FolderBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "maintenance/StoreSnapshot.h"
#include "platform/core/Errors.h"
#include "platform/db/DataFolder.h"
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

}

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
    RestoreBackup(archive, kqCtl);
    const QString data = RestoreDataFolder(kqCtl);
    EXPECT_TRUE(data.endsWith(QStringLiteral("pvdata/qzdata")));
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

TEST_F(FolderBackupTest, AnEntryLeavingTheFolderIsRefused)
{
    const QString hostile = testsupport::freshDir(QStringLiteral("hostile")) + QStringLiteral("/evil.zip");
    QFile file(hostile);
    file.open(QIODevice::WriteOnly);
    file.write(zip::writeArchive({ { QStringLiteral("../escape.txt"), "x" } }));
    file.close();
    EXPECT_THROW(RestoreBackup(hostile, kqCtl), Exception);
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("/pvdata/escape.txt")));
}
