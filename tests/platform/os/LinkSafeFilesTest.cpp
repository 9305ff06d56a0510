// Files written in shared folders: appended, saved whole and copied as
// asked, and never through a symbolic link planted under the name, whether
// it points at a file or at nothing yet.

#include "platform/os/LinkSafeFiles.h"

#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker and not an empty array, so a missing file is
    // told apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves this helper only, and the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(LinkSafeFiles, WritesAsAsked)
{
    const QDir folder(testsupport::freshDir(QStringLiteral("linksafe")));
    const QString log = folder.filePath(QStringLiteral("log.txt"));
    EXPECT_EQ(AppendToFile(log, "one\r"), QString());
    EXPECT_EQ(AppendToFile(log, "two\r"), QString());
    EXPECT_EQ(contentOf(log), QByteArray("one\rtwo\r"));

    const QString saved = folder.filePath(QStringLiteral("db.ver"));
    EXPECT_EQ(SaveFileWhole(saved, "8.2.0\n"), QString());
    // Fixes the mode before the second save, so the check below shows whether replacing the file
    // widens it.
    ASSERT_TRUE(QFile::setPermissions(saved, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(SaveFileWhole(saved, "9.0.0\n"), QString());
    EXPECT_EQ(contentOf(saved), QByteArray("9.0.0\n"));
    // The new file is the user's alone (the folder lets no one else write),
    // and no new file is left beside it.
    const QFileDevice::Permissions userBits
        = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // Qt also reports what the current user may do, which depends on who runs the test; those bits
    // are masked out to compare owner, group and others alone.
    EXPECT_EQ((QFileInfo(saved).permissions() & ~userBits).toInt(),
        (QFileDevice::ReadOwner | QFileDevice::WriteOwner).toInt());
    // Hidden entries are listed as well, since a leftover temporary file may have a name that
    // starts with a dot.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("db.ver"), QStringLiteral("log.txt") }));

    const QString copy = folder.filePath(QStringLiteral("copy.ver"));
    EXPECT_EQ(CopyFileWhole(saved, copy), QString());
    EXPECT_EQ(contentOf(copy), QByteArray("9.0.0\n"));

    // An empty string means success, so a non-empty one is the failure's reason. A missing parent
    // folder is not created for either call.
    EXPECT_FALSE(SaveFileWhole(folder.filePath(QStringLiteral("missing/db.ver")), "x").isEmpty());
    EXPECT_FALSE(AppendToFile(folder.filePath(QStringLiteral("missing/log.txt")), "x").isEmpty());
}

// A disk that fills up while a file is saved or copied whole takes part of
// it, or none: the failure gives the system's reason, the file under the
// name stays as it was, and no new file is left beside it.
TEST(LinkSafeFiles, AFullDiskSaysWhyAndLeavesTheFileAsItWas)
{
    struct Case {
        const char* what;
        // How many bytes fit before the simulated disk is full: of the 100 bytes of content, 0
        // takes none and 40 takes a part.
        qint64 fullAt;
        std::function<QString(const QDir& folder)> write;
    };
    const QByteArray content(100, 'x');
    const std::vector<Case> cases = {
        { "saved, nothing fits", 0,
            [&](const QDir& folder) { return SaveFileWhole(folder.filePath(QStringLiteral("JCCommit.TXT")), content); } },
        { "saved, part fits", 40,
            [&](const QDir& folder) { return SaveFileWhole(folder.filePath(QStringLiteral("JCCommit.TXT")), content); } },
        { "copied a piece at a time, part fits", 40,
            [](const QDir& folder) {
                const int opened = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                // One descriptor serves as both source and target folder. The result is kept in a
                // variable so the descriptor can be closed before returning.
                const QString failure = CopyFileAt(opened, "from", opened, "JCCommit.TXT");
                ::close(opened);
                return failure;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir folder(testsupport::freshDir(QStringLiteral("fulldisk")));
        writeFile(folder.filePath(QStringLiteral("JCCommit.TXT")), "old\n");
        writeFile(folder.filePath(QStringLiteral("from")), content);
        const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
        // The limit is static and so applies to each FileSavedWhole in the process. It is set
        // after the starting files are written and lifted straight after the one write under test,
        // before any assertion can leave the test and pass the limit on to later saves.
        FileSavedWhole::DiskFullAt = c.fullAt;
        const QString failure = c.write(folder);
        FileSavedWhole::DiskFullAt = -1;
        // The system's text for ENOSPC, passed on with nothing added.
        EXPECT_EQ(failure, QStringLiteral("No space left on device"));
        EXPECT_EQ(contentOf(folder.filePath(QStringLiteral("JCCommit.TXT"))), QByteArray("old\n"));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), before);
    }
}

TEST(LinkSafeFiles, APlantedLinkIsNeitherWrittenNorReadThrough)
{
    using Write = std::function<QString(const QString& path)>;
    struct Case {
        const char* name;
        Write write;
    };
    const QString elsewhere = testsupport::freshDir(QStringLiteral("linksafe-elsewhere"));
    const QString source = QDir(elsewhere).filePath(QStringLiteral("own.txt"));
    writeFile(source, "own\n");
    // In the first three cases the link stands where the file would be written. In "copy from" it
    // is the source, and the copy would go to a plain name beside it.
    const std::vector<Case> cases = {
        { "append", [](const QString& path) { return AppendToFile(path, "planted\r"); } },
        { "save", [](const QString& path) { return SaveFileWhole(path, "planted\n"); } },
        { "copy to", [&source](const QString& path) { return CopyFileWhole(source, path); } },
        { "copy from",
            [](const QString& path) {
                return CopyFileWhole(path, QFileInfo(path).dir().filePath("copied"));
            } },
    };
    for (const Case& c : cases) {
        // A link to nothing matters on its own: opening it to create a file would make the target,
        // so checking only links to existing files would miss that.
        for (const bool targetExists : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? ", to a file" : ", to nothing"));
            const QDir shared(testsupport::freshDir(QStringLiteral("linksafe-shared")));
            const QString target = QDir(elsewhere).filePath(QStringLiteral("target"));
            // The folder elsewhere is shared by all rounds while shared is made anew, so a target
            // left by the round before has to go first.
            QFile::remove(target);
            if (targetExists)
                writeFile(target, "the user's own file\n");
            const QString link = shared.filePath(QStringLiteral("ErrLog.txt"));
            ASSERT_TRUE(QFile::link(target, link));
            // Must hold for a link to nothing too, where QFileInfo::exists would follow the link
            // and answer false.
            EXPECT_TRUE(IsSymbolicLink(link));
            EXPECT_EQ(c.write(link), LinkRefusal());
            EXPECT_EQ(contentOf(target), targetExists ? QByteArray("the user's own file\n") : "<missing>");
            // A save that renames its new file over the name would leave the target alone yet
            // replace the link; the refusal has to come before that.
            EXPECT_TRUE(IsSymbolicLink(link));
            // Only "copy from" could make this file; it shows that a refused source leaves no
            // copy, not even an empty one.
            EXPECT_FALSE(QFileInfo::exists(shared.filePath(QStringLiteral("copied"))));
        }
    }
    EXPECT_FALSE(IsSymbolicLink(source));
}

}
