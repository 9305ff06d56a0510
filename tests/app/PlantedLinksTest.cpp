// Another user of the shared data folder plants a symbolic link where one of
// the program's files goes, pointing at a file of the user running the
// program. Every writer refuses and says so, the file pointed at stays as it
// was, and the backup leaves the link out instead of archiving what it
// points at.

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "inquiries/HistoryMove.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/UpgradeLog.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/zip/Zip.h"
#include "shell/ErrorLog.h"
#include "tests/support/TestSupport.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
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
        { "ErrLog.txt",
            [](const QString&, const QString& data) {
                return AppendErrorLine(data, QStringLiteral("x;echo\r"));
            },
            refused },
        { "MOVEHIST612026.TXT",
            [](const QString&, const QString& data) {
                return messageOf(
                    [&] { WriteJournalFile(QDir(data).filePath("MOVEHIST612026.TXT"), { "line" }); });
            },
            refused },
        { "UPGRADE.LOG",
            [](const QString&, const QString& data) {
                return messageOf([&] { UpgradeLog(data).Add(QStringLiteral("Upgrade started")); });
            },
            refused },
        { "db.ver",
            [](const QString& company, const QString&) {
                UpgradeSettings settings;
                settings.companyFolder = company;
                settings.sessionUserName = QStringLiteral("ANN");
                return messageOf([&] { DataUpgrade(settings).WriteMarker(); });
            },
            refused },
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

}
