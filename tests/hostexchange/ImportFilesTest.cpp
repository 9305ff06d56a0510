// Saving an import file: the destination joined as a path (also without a
// trailing separator), the write test that leaves the folder as it was and
// refuses a folder that cannot be written, CR LF lines, and another spelling
// of the name replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "hostexchange/ImportFiles.h"
#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ImportFiles, SavedWholeUnderTheFolderReplacingOtherSpellings)
{
    const QString folder = testsupport::freshDir(QStringLiteral("import-files"));
    QFile old(QDir(folder).filePath(QStringLiteral("JCCOMMIT.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale\r\n");
    old.close();

    ImportFiles::TestDestination(folder, QStringLiteral("JCCommit.TXT"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("JCCOMMIT.txt") })
        << "the write test leaves nothing behind";

    ImportFiles::Save(folder, QStringLiteral("JCCommit.TXT"), { QStringLiteral("C,1,"), QStringLiteral("CI,\"1\",") });
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("JCCommit.TXT") });
    QFile saved(ImportFiles::Path(folder, QStringLiteral("JCCommit.TXT")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("C,1,\r\nCI,\"1\",\r\n"));
}

TEST(ImportFiles, DestinationWithoutSeparatorAndUnwritableFolder)
{
    EXPECT_EQ(ImportFiles::Path(QStringLiteral("/data/export"), QStringLiteral("JCCommit.TXT")),
        QStringLiteral("/data/export/JCCommit.TXT"));
    try {
        ImportFiles::TestDestination(QStringLiteral("/no/such/folder"), QStringLiteral("JCCommit.TXT"));
        FAIL() << "an unwritable destination passed the write test";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File cannot be created. Check the Location"));
    }
}

}
