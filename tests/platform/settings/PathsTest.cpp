/*
 * Checks how path strings with backslashes or the wrong letter case become paths this system can
 * open, and how an unusable folder is explained. The first test works on strings alone; the others
 * create files under a fresh directory and compare results with what is on disk.
 */
#include "platform/settings/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(Paths, NativeAndJoinedPaths)
{
    struct Case {
        QString folder;
        QString relative;
        QString expected;
    };
    // Row 2 has a separator on both sides of the joint and row 3 a doubled one; each must come out
    // as one slash. An empty folder must not add a leading slash, which would make the path
    // absolute.
    const Case cases[] = {
        { "/data/co", "PVData\\Qzdata\\", "/data/co/PVData/Qzdata/" },
        { "/data/co/", "\\PVData\\master_GLM\\GLM_r1.MKD", "/data/co/PVData/master_GLM/GLM_r1.MKD" },
        { "", "PVData\\\\Qzdata", "PVData/Qzdata" },
        { "rel", "x", "rel/x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::JoinPath(c.folder, c.relative), c.expected) << c.relative.toStdString();
    EXPECT_EQ(Paths::WithTrailingSeparator("/a\\b"), QStringLiteral("/a/b/"));
}

TEST(Paths, FindsFilesWhateverTheCase)
{
    const QString root = testsupport::freshDir(QStringLiteral("case"));
    QDir(root).mkpath(QStringLiteral("PVData/QZData"));
    QFile(root + QStringLiteral("/PVData/QZData/Control.dat")).open(QIODevice::WriteOnly);

    EXPECT_EQ(Paths::FindCaseInsensitive(root + QStringLiteral("\\pvdata\\Qzdata\\CONTROL.DAT")),
        root + QStringLiteral("/PVData/QZData/Control.dat"));
    EXPECT_EQ(Paths::FindCaseInsensitive(root + QStringLiteral("/pvdata/qzdata/")), root + QStringLiteral("/PVData/QZData/"));
    // Matching ends at the first missing part: pvdata is corrected to PVData, the rest stays as
    // asked.
    EXPECT_EQ(Paths::FindCaseInsensitive(root + QStringLiteral("/pvdata/Missing/x.dat")),
        root + QStringLiteral("/PVData/Missing/x.dat"));
}

// The system's own reason a folder cannot be used, for messages that name it.
TEST(Paths, FolderRefusalGivesTheSystemsReason)
{
    const QString root = testsupport::freshDir(QStringLiteral("refusal"));
    QFile(root + QStringLiteral("/file")).open(QIODevice::WriteOnly);
    EXPECT_EQ(Paths::FolderRefusal(root, true), QString());
    EXPECT_EQ(Paths::FolderRefusal(root + QStringLiteral("/missing"), false), QStringLiteral("No such file or directory"));
    EXPECT_EQ(Paths::FolderRefusal(root + QStringLiteral("/file"), false), QStringLiteral("Not a directory"));
}

}
