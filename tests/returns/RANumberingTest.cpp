/*
 * Checks how RA numbers and RA line numbers are drawn from the counters kept in the poctrl record.
 * Each test starts on a fresh data folder with one poctrl row and the numbering modules opened on
 * it as WS1, then compares the numbers drawn with the counter left in the table. The last test
 * runs a second process on the same folder and merges what both drew.
 */
#include "returns/RANumbering.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/data/NumberingModules.h"
#include "tests/support/TestSupport.h"

using datafixture::FirstValue;

namespace {

class RANumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("ranumbers")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        datafixture::AppendRecord(folder, QStringLiteral("poctrl"), {});
        modules = std::make_unique<numberingtest::NumberingModules>(folder, QStringLiteral("WS1"));
    }
    void TearDown() override { modules.reset(); }

    // Edits the first poctrl record, the only one SetUp writes, to put a counter where a test
    // needs it.
    void setCounter(const char* field, qint64 value)
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("poctrl"));
        control.Open();
        control.First();
        control.Edit();
        control.FieldByName(QLatin1String(field)).SetAsInteger(value);
        control.Post();
    }
    void storeRA(const QString& number)
    {
        datafixture::AppendRecord(
            folder, QStringLiteral("raheader"), { { QStringLiteral("ranumber"), number } });
    }
    // Reads the counter back from the folder's table, not from the modules; a value that is no
    // number reads as 0.
    qint64 counter(const char* field)
    {
        return FirstValue(folder, QStringLiteral("poctrl"), QLatin1String(field)).toLongLong();
    }

    // The order matters: the installation refers to the script, and members are destroyed in
    // reverse, so the script outlives both it and the modules.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    QString folder;
    std::unique_ptr<numberingtest::NumberingModules> modules;
};

TEST_F(RANumberingTest, RANumbersStartAtOneAndSkipNumbersOnFile)
{
    EXPECT_EQ(FormatRANumber(1), QStringLiteral("RA0000000001"));
    // Eleven digits do not fit the ten places, so the leading 1 is dropped.
    EXPECT_EQ(FormatRANumber(12345678901), QStringLiteral("RA2345678901"));
    // From 0 the draw gives 1 and stores 2: the counter holds the next number to try.
    setCounter("ranextno", 0);
    EXPECT_EQ(NextRANumber(*QZDM), QStringLiteral("RA0000000001"));
    EXPECT_EQ(counter("ranextno"), 2);

    storeRA(QStringLiteral("RA0000000007"));
    // Number 7 is on file, so the draw moves on to 8 and leaves 9.
    setCounter("ranextno", 7);
    EXPECT_EQ(NextRANumber(*QZDM), QStringLiteral("RA0000000008"));
    EXPECT_EQ(counter("ranextno"), 9);
}

TEST_F(RANumberingTest, LineNumbersCountFromOneAndAFailureIsReportedAsItself)
{
    EXPECT_EQ(NextRALineNo(*QZDM), 1);
    EXPECT_EQ(NextRALineNo(*QZDM), 2);
    EXPECT_EQ(counter("ranextlineno"), 3);
    // A write that fails is not retried as if the record were held: it
    // reaches the caller, and the counter stays.
    FaultInjection::FailAtWrite(1);
    EXPECT_THROW(NextRALineNo(*QZDM), EDatabaseError);
    FaultInjection::Clear();
    EXPECT_EQ(counter("ranextlineno"), 3);
    // The failed draw used nothing up, so 3 comes out now.
    EXPECT_EQ(NextRALineNo(*QZDM), 3);
    EXPECT_TRUE(script.failures().isEmpty());
}

TEST_F(RANumberingTest, TwoWorkstationsSavingRAsAndLinesAtOnceNeverShareANumber)
{
    constexpr int perWorkstation = 200;
    QProcess peer;
    peer.start(
        QStringLiteral(RA_LINE_PEER), { folder, QStringLiteral("WS2"), QString::number(perWorkstation) });
    ASSERT_TRUE(peer.waitForStarted());
    // Both draw at once from the peer's first number on; opening its
    // modules is not what is tested.
    ASSERT_TRUE(peer.waitForReadyRead(60000));
    QSet<QString> numbers;
    QSet<qint64> lines;
    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("raheader"));
    headers.OnPostError = LockedRecordHandler(QStringLiteral("RA header"));
    headers.Open();
    for (int i = 0; i < perWorkstation; ++i) {
        lines.insert(NextRALineNo(*QZDM));
        const QString number = NextRANumber(*QZDM);
        headers.Append();
        headers.FieldByName(QStringLiteral("ranumber")).SetAsString(number);
        headers.Post();
        numbers.insert(number);
    }
    ASSERT_TRUE(peer.waitForFinished(120000));
    // The peer prints a line number, then an RA number, in each round: 200 rounds make 400 lines.
    const QList<QByteArray> output = peer.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(output.size(), 2 * perWorkstation) << output.last().toStdString();
    for (int i = 0; i < output.size(); i += 2) {
        lines.insert(output[i].trimmed().toLongLong());
        numbers.insert(QString::fromLatin1(output[i + 1].trimmed()));
    }
    // Sets drop duplicates, so one shared number would leave fewer than 400.
    EXPECT_EQ(lines.size(), 2 * perWorkstation);
    EXPECT_EQ(numbers.size(), 2 * perWorkstation);
    EXPECT_EQ(counter("ranextlineno"), 2 * perWorkstation + 1);
}

}
