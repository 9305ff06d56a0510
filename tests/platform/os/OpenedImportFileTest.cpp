#include "platform/os/OpenedImportFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// How long a file of line records has stood unchanged is told by its
// server's clock and by both its times: a time of modification set back (a
// copy that keeps it) does not make a file just written old, nor one set
// ahead (a writer whose clock runs fast) a file that has stood still young
// for good. A file older than the quiet period is read at once; a younger
// one once it has stood still, the wait shown as it goes.
TEST(OpenedImportFile, AFileIsTakenOnceItHasStoodStillByItsServersClock)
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
        EXPECT_EQ(waits > 0, !with.stoodStill) << with.name;
        if (waits > 0) {
            EXPECT_EQ(longestWait, 600) << with.name;
        }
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

// On a folder that keeps its times in whole two-second steps (FAT, some NAS
// shares: here the times as such a folder gives them), a time may tell of
// a change up to two seconds late, so the file must stand still that much
// longer: a writer adding a line every 100 ms for over two seconds loses
// none of them, the wait being as long as the step asks.
TEST(OpenedImportFile, OnAFolderOfTwoSecondTimesTheWriterIsWaitedFor)
{
    using std::chrono::milliseconds;
    OpenedImportFile::QuietPeriod = milliseconds(500);
    OpenedImportFile::TimeKept = [](struct timespec& time) {
        time.tv_sec -= time.tv_sec % 2;
        time.tv_nsec = 0;
    };
    const QString path = QDir(testsupport::freshDir(QStringLiteral("import"))).filePath(QStringLiteral("in.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("I,Batch,,\n");
    file.flush();
    constexpr int kLines = 22;
    QByteArray all = "I,Batch,,\n";
    for (int line = 0; line < kLines; ++line)
        all += "IL,MAIN,CEMENT-94," + QByteArray::number(line) + ",BAG\n";
    std::thread writer([&file] {
        for (int line = 0; line < kLines; ++line) {
            std::this_thread::sleep_for(milliseconds(100));
            file.write("IL,MAIN,CEMENT-94," + QByteArray::number(line) + ",BAG\n");
            file.flush();
        }
    });
    int longestWait = 0;
    std::string refusal;
    QByteArray read;
    try {
        const OpenedImportFile opened(
            path, QStringLiteral("missing"), [&](int, int longest) { longestWait = longest; });
        read = opened.Bytes();
    } catch (const Exception& failure) {
        refusal = failure.message().toStdString();
    }
    writer.join();
    OpenedImportFile::TimeKept = {};
    OpenedImportFile::QuietPeriod = {};
    EXPECT_EQ(refusal, std::string());
    EXPECT_EQ(read, all);
    EXPECT_EQ(longestWait, 3 * (500 + 2000));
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
