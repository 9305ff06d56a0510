/*
 * Checks how receipt and line numbers are drawn from counters kept in the data folder, and how a
 * receipt is claimed between workstations. Each test gets a fresh folder with one record in each
 * counter table and data modules opened on it as workstation WS1. A test sets a counter or stores
 * receipts, draws through the global QZDM, then reads the counter back from the folder to see what
 * was really stored. Two tests set a second party against WS1 on the same folder, since numbers
 * and claims must hold across sessions.
 */
#include "receiving/ReceiptNumbering.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptLocks.h"
#include "tests/data/DataFixture.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/NumberingModules.h"
#include "tests/support/TestSupport.h"

using datafixture::FirstValue;

namespace {

class ReceiptNumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("receiptnumbers")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        // Both tables need a record before any test runs: setCounter edits the first one and does
        // not add it.
        for (const char* table : { "control", "apctl" })
            datafixture::AppendRecord(folder, QLatin1String(table), {});
        modules = std::make_unique<numberingtest::NumberingModules>(folder, QStringLiteral("WS1"));
    }
    void TearDown() override { modules.reset(); }

    // Any table name other than "control" selects APCtl. The table is open only for the edit, so
    // the draw under test does not meet it left open here.
    void setCounter(const char* table, const char* field, qint64 value)
    {
        TtbTable& control
            = QString::fromLatin1(table) == QLatin1String("control") ? QZDM->Control : QZDM->APCtl;
        control.Open();
        control.First();
        control.Edit();
        control.FieldByName(QLatin1String(field)).SetAsInteger(value);
        control.Post();
        control.Close();
    }
    // Stores count receipts with consecutive numbers from first upwards; a count of 0 stores none.
    void storeReceipts(qint64 first, int count)
    {
        std::vector<datafixture::FixtureRecord> receipts;
        for (int i = 0; i < count; ++i)
            receipts.push_back({ QStringLiteral("recheader"),
                { { QStringLiteral("recnumber"), FormatReceiptNumber(first + i) },
                    { QStringLiteral("supplier"), QStringLiteral("ACME") } } });
        datafixture::AppendRecords(folder, receipts);
    }
    // Reads through the folder and not through the modules' tables, so it sees the stored value.
    // An empty field reads as 0.
    qint64 counter(const char* table, const char* field)
    {
        return FirstValue(folder, QLatin1String(table), QLatin1String(field)).toLongLong();
    }

    // Declared before the installation that refers to it, so that it is destroyed after it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    QString folder;
    std::unique_ptr<numberingtest::NumberingModules> modules;
};

TEST_F(ReceiptNumberingTest, ReceiptNumbersSkipStoredReceiptsAndMoveTheCounterPastTheNumberGiven)
{
    struct Case {
        qint64 counter;
        int storedFromCounter;
        const char* number;
        qint64 counterAfter;
    };
    // With 41 and 42 stored, a counter at 41 gives 000043 and is left at 44. The counter 1234567
    // gives only its last six digits but runs on whole to 1234568. Receipts stay stored from case
    // to case, so a new case must not run into earlier numbers.
    const Case cases[] = {
        { 41, 2, "000043", 44 },
        // A counter never set starts at 1: no receipt is numbered 0.
        { 0, 0, "000001", 2 },
        { 7, 0, "000007", 8 },
        { 1234567, 0, "234567", 1234568 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        setCounter("control", "nextreceiptno", c.counter);
        storeReceipts(c.counter, c.storedFromCounter);
        EXPECT_EQ(NextReceiptNumber(*QZDM), QLatin1String(c.number));
        EXPECT_EQ(counter("control", "nextreceiptno"), c.counterAfter);
    }
}

TEST_F(ReceiptNumberingTest, WhenTwentyFiveNumbersAreTakenNumberingRefusesAndStoresNothing)
{
    setCounter("control", "nextreceiptno", 100);
    // Fills exactly the run of numbers tried from 100 on. The number just after the run is free,
    // so the refusal shows that the search stops at its limit.
    storeReceipts(100, kReceiptNumberCandidates);
    try {
        NextReceiptNumber(*QZDM);
        FAIL() << "a number was given";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("No receipt number is free")))
            << error.message().toStdString();
    }
    EXPECT_EQ(counter("control", "nextreceiptno"), 100);
    // The counter record is not left claimed: the next draw after a gap works.
    setCounter("control", "nextreceiptno", 200);
    EXPECT_EQ(NextReceiptNumber(*QZDM), QStringLiteral("000200"));
}

TEST_F(ReceiptNumberingTest, EachLineCounterCountsZeroAsOneAndIsStoredRaised)
{
    struct Case {
        const char* field;
        qint64 (*draw)(TQZDM&);
    };
    const Case cases[] = { { "nextreclineno", NextRecLineNo }, { "nextrecaddonlineno", NextRecAddonLineNo },
        { "nextinvlineno", NextInvLineNo } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        setCounter("apctl", c.field, 0);
        EXPECT_EQ(c.draw(*QZDM), 1);
        EXPECT_EQ(counter("apctl", c.field), 2);
        EXPECT_EQ(c.draw(*QZDM), 2);
        EXPECT_EQ(counter("apctl", c.field), 3);
    }
    // The similarly named counter must stay untouched: drawing from it by mistake would raise it.
    EXPECT_EQ(counter("apctl", "nextaddonlineno"), 0);
}

TEST_F(ReceiptNumberingTest, TwoWorkstationsDrawingLineNumbersAtOnceNeverShareOne)
{
    constexpr int perWorkstation = 500;
    QProcess peer;
    peer.start(QStringLiteral(RECEIPT_LINE_PEER),
        { folder, QStringLiteral("WS2"), QString::number(perWorkstation) });
    ASSERT_TRUE(peer.waitForStarted());
    QSet<qint64> numbers;
    for (int i = 0; i < perWorkstation; ++i)
        numbers.insert(NextRecLineNo(*QZDM));
    ASSERT_TRUE(peer.waitForFinished(120000));
    const QList<QByteArray> lines = peer.readAllStandardOutput().trimmed().split('\n');
    // Checked before the lines are converted, because text that is not a number would enter the
    // set as 0. The first line is shown since it may tell why the peer fell short.
    ASSERT_EQ(lines.size(), perWorkstation) << lines.value(0).toStdString();
    for (const QByteArray& line : lines)
        numbers.insert(line.trimmed().toLongLong());
    // A number given to both sides enters the set once, so a single shared one would leave 999 of
    // the 1000.
    EXPECT_EQ(numbers.size(), 2 * perWorkstation);
    // The counter starts at 0, which counts as 1, so 1000 draws leave it at 1001. A lost update
    // would leave it lower.
    EXPECT_EQ(counter("apctl", "nextreclineno"), 2 * perWorkstation + 1);
}

TEST_F(ReceiptNumberingTest, AReceiptClaimedByAnotherWorkstationIsRefusedUntilItMovesOff)
{
    gfdmtest::Peer peer(folder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 3 000001")), QStringLiteral("CLAIMED"));
    try {
        LockReceipt(QStringLiteral("000001"));
        FAIL() << "the claim was given twice";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), ReceiptInUseMessage());
    }
    EXPECT_TRUE(ReceiptInUseMessage().contains(QStringLiteral("workstation.  You cannot modify")));
    // A receipt not yet stored claims nothing.
    EXPECT_NO_THROW(LockReceipt(QStringLiteral("  ")));

    ASSERT_EQ(peer.ask(QStringLiteral("unlock 3 000001")), QStringLiteral("OK"));
    EXPECT_NO_THROW(LockReceipt(QStringLiteral("000001")));
    // Claiming again in the same session is allowed, and claims are not counted: the single unlock
    // below frees the receipt for the peer.
    EXPECT_NO_THROW(LockReceipt(QStringLiteral("000001")));
    EXPECT_EQ(peer.ask(QStringLiteral("claim 3 000001")), QStringLiteral("HELD WS1"));

    UnlockReceipt(QStringLiteral("000001"));
    EXPECT_EQ(peer.ask(QStringLiteral("claim 3 000001")), QStringLiteral("CLAIMED"));
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 3 000001")), QStringLiteral("OK"));

    // Closing the window releases this session's first receipt claim only.
    LockReceipt(QStringLiteral("000002"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 3 000003")), QStringLiteral("CLAIMED"));
    UnlockFirstReceipt();
    EXPECT_EQ(peer.ask(QStringLiteral("claim 3 000002")), QStringLiteral("CLAIMED"));
    // With no claim of its own left, the call does nothing. The peer's claim on 000003 survives
    // it, as the next line shows.
    EXPECT_NO_THROW(UnlockFirstReceipt());
    EXPECT_THROW(LockReceipt(QStringLiteral("000003")), Exception);
}

}
