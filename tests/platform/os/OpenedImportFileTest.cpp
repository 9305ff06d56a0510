#include "platform/os/OpenedImportFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// How long a file of line records has stood unchanged is told by what the
// import itself sees, never by the file's times: a file just written, its
// time set back or ahead, and one older than the quiet period are each
// taken once the import has watched it stand still, the wait shown as it
// goes.
TEST(OpenedImportFile, AFileIsTakenOnceTheImportHasSeenItStandStill)
{
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        // Its time of modification set this far from now; none when 0.
        int shiftSeconds;
        bool stoodStill;
    } cases[] = {
        { "just written", 0, false },
        { "just written, its time set an hour back", -3600, false },
        { "just written, its time set an hour ahead", 3600, false },
        { "older than the quiet period", 0, true },
    };
    OpenedImportFile::QuietPeriod = milliseconds(200);
    for (const auto& with : cases) {
        const QString path
            = QDir(testsupport::freshDir(QStringLiteral("import"))).filePath(QStringLiteral("in.txt"));
        const QByteArray bytes = "I,Batch,,\nIL,MAIN,CEMENT-94,1,BAG";
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        if (with.shiftSeconds != 0) {
            struct timespec times[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) + with.shiftSeconds, 0 } };
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
        if (with.stoodStill)
            std::this_thread::sleep_for(milliseconds(300));
        int waits = 0;
        int longestWait = 0;
        const OpenedImportFile opened(path, QStringLiteral("missing"), [&](int waited, int longest) {
            ++waits;
            EXPECT_LT(waited, longest) << with.name;
            longestWait = longest;
        });
        EXPECT_EQ(opened.Bytes(), bytes) << with.name;
        EXPECT_GT(waits, 0) << with.name;
        EXPECT_EQ(longestWait, 600) << with.name;
    }
    OpenedImportFile::QuietPeriod = {};
}

// The record of a part taken knows it by its digest: a part's is the hash of
// its bytes alone, and the whole file's is the one the file keeps.
TEST(OpenedImportFile, APartsDigestIsTheHashOfItsBytes)
{
    const QString path = QDir(testsupport::freshDir(QStringLiteral("import"))).filePath(QStringLiteral("in.txt"));
    const QByteArray bytes = "C,Order,,\nCI,1,CEMENT-94\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const OpenedImportFile opened(path, QStringLiteral("missing"));
    for (const qsizetype length : { qsizetype(0), qsizetype(10), bytes.size() })
        EXPECT_EQ(opened.DigestOf(length),
            QCryptographicHash::hash(bytes.first(length), QCryptographicHash::Sha256).toHex())
            << length;
    EXPECT_EQ(opened.Digest(), opened.DigestOf(bytes.size()));
}

// A folder whose times do not move while a file is written (some servers
// move them only when the writer closes the file; here they stand an hour
// back for good), and a writer adding a line every 100 to 900 ms: the file
// is taken only with every line, or refused as still being written, never
// part-way; and a rewrite of the same length is seen by what it holds.
TEST(OpenedImportFile, OnAFolderWhoseTimesDoNotMoveTheWriterIsWaitedFor)
{
    using std::chrono::milliseconds;
    OpenedImportFile::QuietPeriod = milliseconds(1500);
    const time_t frozen = ::time(nullptr) - 3600;
    OpenedImportFile::TimeKept = [frozen](struct timespec& time) { time = { frozen, 0 }; };
    const QString path = QDir(testsupport::freshDir(QStringLiteral("import"))).filePath(QStringLiteral("in.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray all = "I,Batch,,\n";
    file.write(all);
    file.flush();
    const int pauses[] = { 100, 900, 300, 600 };
    std::vector<QByteArray> lines;
    for (const int pause : pauses)
        lines.push_back("IL,MAIN,CEMENT-94," + QByteArray::number(pause) + ",BAG\n");
    // The last one rewrites the first line in place, its length kept.
    lines.back() = "I,BATCH,,\n";
    std::thread writer([&] {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            std::this_thread::sleep_for(milliseconds(pauses[line]));
            if (line + 1 == lines.size())
                file.seek(0);
            file.write(lines[line]);
            file.flush();
        }
    });
    for (std::size_t line = 0; line + 1 < lines.size(); ++line)
        all += lines[line];
    all.replace(0, lines.back().size(), lines.back());
    QByteArray read;
    for (;;) {
        try {
            const OpenedImportFile opened(path, QStringLiteral("missing"), ImportFileWaiting {});
            read = opened.Bytes();
            break;
        } catch (const Exception& failure) {
            if (!failure.message().contains(QStringLiteral("is still being written"))) {
                ADD_FAILURE() << failure.message().toStdString();
                break;
            }
        }
    }
    writer.join();
    OpenedImportFile::TimeKept = {};
    OpenedImportFile::QuietPeriod = {};
    EXPECT_EQ(read, all);
}

// A file whose name takes the most bytes a folder allows: the file made
// beside it to read the server's clock has a short name of its own, and a
// name found beside it is cut to fit, keeping its marker and suffix.
TEST(OpenedImportFile, AFileOfTheLongestNameHasRoomBesideIt)
{
    const QString folder = testsupport::freshDir(QStringLiteral("import"));
    const QString name = QString(251, u'n') + QStringLiteral(".csv");
    const QString path = QDir(folder).filePath(name);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a,b\r\n");
    }
    const OpenedImportFile opened(path, QStringLiteral("missing"), ImportFileWaiting {});
    EXPECT_EQ(opened.Bytes(), QByteArray("a,b\r\n"));
    EXPECT_EQ(opened.ChangeRefusal(), QString());
    for (const int saved : { 1, 2 }) {
        const QString beside = opened.FreeNameBeside(QStringLiteral("rejects"));
        EXPECT_LE(QFile::encodeName(beside).size(), 255);
        EXPECT_TRUE(beside.endsWith(saved == 1 ? QStringLiteral(".rejects.csv") : QStringLiteral(".rejects2.csv")))
            << beside.toStdString();
        EXPECT_EQ(opened.SaveBeside(beside, "kept"), QString()) << saved;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

}
