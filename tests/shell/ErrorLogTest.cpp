// ErrLog.txt: the exact line, the credential kept out, and several
// workstations appending at the same moment without losing or mixing lines.

#include "shell/ErrorLog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include "platform/db/FormatSettings.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks how an error line is built and how it is appended to the log in a shared folder. SetUp
// fixes the global date and time formats, because the expected lines spell them out. Workstations
// are played by forked processes, so the appends compete between processes and not merely between
// threads.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        FormatSettings::SetLongTimeFormat(QStringLiteral("hh:mm:ss AP"));
    }
};

TEST_F(ErrorLogTest, LineFormat)
{
    const QDateTime when(QDate(2026, 12, 14), QTime(14, 5, 9));
    struct Case {
        const char* session;
        const char* message;
        const char* credential;
        const char* line;
    };
    // An empty session keeps the three blanks on both sides, giving six in a row. In the last case
    // pw42 turns into five asterisks and the inner line break into one blank.
    const Case cases[] = {
        { "ann1", "Job does not exist!", "", "12/14/2026  02:05:09 PM   ann1   Job does not exist!\r\n" },
        { "", "Early failure", "", "12/14/2026  02:05:09 PM      Early failure\r\n" },
        { "ann", "Login pw42 refused\r\nby host", "pw42",
            "12/14/2026  02:05:09 PM   ann   Login ***** refused by host\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorLogLine(
                      when, QLatin1String(c.session), QLatin1String(c.message), QLatin1String(c.credential)),
            QLatin1String(c.line));
}

TEST_F(ErrorLogTest, WorkstationsAppendingAtOnceLoseNoLine)
{
    const QString folder = testsupport::freshDir(QStringLiteral("errlog"));
    // Written before any fork, so this line must come first in the file. An empty result means
    // success.
    ASSERT_EQ(AppendErrorLine(folder, QStringLiteral("first\r\n")), QString());
    constexpr int workstations = 4;
    constexpr int linesEach = 250;
    std::vector<pid_t> children;
    for (int station = 0; station < workstations; ++station) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int line = 0; line < linesEach; ++line) {
                // Station and line number make every text unique, and the 200 letters make mixed
                // writes show.
                const QString text = QStringLiteral("station %1 line %2 ").arg(station).arg(line)
                    + QString(200, QLatin1Char('x')) + QStringLiteral("\r\n");
                if (!AppendErrorLine(folder, text).isEmpty())
                    _exit(1);
            }
            // _exit ends the child without running the exit handlers and test code it inherited
            // from the parent.
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QFile file(folder + QStringLiteral("/ErrLog.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QList<QByteArray> lines = content.split('\n');
    // The file ends in a line feed, so the split leaves one empty piece at the end.
    ASSERT_EQ(lines.takeLast(), QByteArray());
    // 4 * 250 + 1 = 1001 lines, counting the parent's.
    ASSERT_EQ(lines.size(), workstations * linesEach + 1);
    EXPECT_EQ(lines.takeFirst(), QByteArray("first\r"));
    QSet<QByteArray> distinct;
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.startsWith("station ") && line.endsWith(QByteArray(200, 'x').append('\r'))) << line.constData();
        distinct.insert(line);
    }
    // The right total with 1000 distinct texts means none was lost or written twice.
    EXPECT_EQ(distinct.size(), workstations * linesEach);
}

TEST_F(ErrorLogTest, AMissingFolderIsReportedToTheCaller)
{
    // The fresh folder exists but its subfolder does not, so the append must return an error text.
    EXPECT_FALSE(AppendErrorLine(testsupport::freshDir() + QStringLiteral("/missing"), QStringLiteral("x\r"))
                     .isEmpty());
}

}
