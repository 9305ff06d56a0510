// The sample company after the README's first order: special processing
// agrees with what the commit put on order, a backup of its data folder
// restored into a second company opens there with the order, and an older
// copy of its data folder is upgraded with its orders, items and users.
// Every folder here is a copy in the test's own folders.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "host/sample/SampleCompanyData.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/DataChecks.h"
#include "maintenance/tools/OlderDataFolder.h"
#include "platform/db/Alias.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

double Stored(
    TtbDatabase& database, const char* file, const char* keyField, const QString& key, const char* field)
{
    TtbTable table(&database);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    if (!table.Locate(QLatin1String(keyField), key, loCaseInsensitive))
        return -1;
    return table.FieldByName(QLatin1String(field)).AsFloat();
}

int LinesOf(TtbDatabase& database, const QString& orderNumber)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("PODETAIL"));
    const TableScope scope(lines);
    int count = 0;
    for (lines.First(); !lines.Eof(); lines.Next())
        count += lines.FieldByName(QStringLiteral("ponumber")).AsString() == orderNumber ? 1 : 0;
    return count;
}

}

TEST(SampleMaintenanceWalkThrough, BackupRestoreAndUpgradeKeepTheReadmeOrder)
{
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    OrderEntryCompany company;
    const QString orderNumber = CommitSampleOrder(script);
    const QString anchor = QStringLiteral("ANCHOR-1/2");
    const double onOrder = Stored(QZDM->KQDATA, "ITMMASTR", "itemcode", anchor, "quantityonorder");
    EXPECT_EQ(onOrder, 120.0);

    // Special processing rebuilds the quantities on order from the committed
    // orders and arrives at what the commit stored.
    SpecialProcessing(*QZDM, false).Run(1);
    EXPECT_EQ(Stored(QZDM->KQDATA, "ITMMASTR", "itemcode", anchor, "quantityonorder"), onOrder);
    EXPECT_EQ(
        maintenancetest::ReadLines(company.dataFolder + QStringLiteral("sp.ver")), SpecialProcessingLines());

    // File Tools: a backup of the data folder restored into a second company.
    const QString archive = testsupport::freshDir(QStringLiteral("backups")) + QStringLiteral("/harbour.zip");
    BackUpFolder(company.dataFolder, archive);
    const QString second = testsupport::freshDir(QStringLiteral("second company"));
    ASSERT_TRUE(QFile::copy(
        company.sample.companyFolder + QStringLiteral("/KQ.Ctl"), second + QStringLiteral("/KQ.CTL")));
    RestoreBackup(archive, second + QStringLiteral("/KQ.CTL"));
    {
        TtbDatabase restored;
        restored.SetDirectory(RestoreDataFolder(second + QStringLiteral("/KQ.CTL")));
        EXPECT_EQ(Stored(restored, "POHEADER", "ponumber", orderNumber, "poorigamount"), 1316.0);
        EXPECT_EQ(LinesOf(restored, orderNumber), 4);
        EXPECT_EQ(Stored(restored, "ITMMASTR", "itemcode", anchor, "quantityonorder"), onOrder);
    }

    // Upgrade Files: an older copy of the data folder in a third company.
    const QString third = testsupport::freshDir(QStringLiteral("older company")) + QLatin1Char('/');
    const QString older = third + QStringLiteral("PVData/QZData");
    olderdata::CreateOlderDataFolder(older);
    olderdata::CopyIntoOlderFolder(company.dataFolder, older);
    const QString templateArchive
        = testsupport::freshDir(QStringLiteral("misc")) + QStringLiteral("/QzEpdata.epd");
    SampleCompanyData::writeEmptyDataTemplate(templateArchive);
    const int users = datafixture::RecordCount(company.dataFolder, QStringLiteral("USERS"));
    DataUpgrade upgrade({ third, templateArchive, QStringLiteral("DEMO"), ProgramVersion() });
    upgrade.WriteMarker();
    ASSERT_TRUE(upgrade.Migrate({})) << script.messages().join(QLatin1Char('|')).toStdString();
    TtbDatabase upgraded;
    upgraded.SetDirectory(older);
    EXPECT_EQ(Stored(upgraded, "POHEADER", "ponumber", orderNumber, "poorigamount"), 1316.0);
    EXPECT_EQ(LinesOf(upgraded, orderNumber), 4);
    EXPECT_EQ(Stored(upgraded, "ITMMASTR", "itemcode", anchor, "quantityonorder"), onOrder);
    EXPECT_EQ(datafixture::RecordCount(older, QStringLiteral("USERS")), users);
    const QStringList log = maintenancetest::ReadLines(older + QStringLiteral("/UPGRADE.LOG"));
    for (const auto& [table, records] : { std::pair { QStringLiteral("POHEADER"), 1 },
             std::pair { QStringLiteral("PODETAIL"), 4 }, std::pair { QStringLiteral("USERS"), users } }) {
        const qsizetype at = log.indexOf(table);
        ASSERT_GE(at, 0) << table.toStdString();
        EXPECT_EQ(log.value(at + 1), QStringLiteral("Records converted = %1").arg(records))
            << table.toStdString();
    }
    EXPECT_EQ(log.last(), QStringLiteral("Database Version Updated to ") + ProgramVersion());
}
