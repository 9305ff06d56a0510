#include "platform/os/OpenedImportFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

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

}
