// Several workstations on one data folder: record locks (status 84), name
// claims, locks that die with their process, no lost updates, exclusive opens, bounded
// waits, and a transaction killed half way.

#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "platform/db/LockFile.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// The peer process of a test; killed when the test ends.
class Peer final {
public:
    // The folder goes first on the command line, then the command and its arguments. start() does
    // not wait for the peer to get going, so a test must read the peer's first line before it
    // relies on what the peer holds.
    Peer(const QString& folder, const QStringList& args)
    {
        process_.setProgram(QStringLiteral(DB_TEST_PEER));
        process_.setArguments(QStringList { folder } + args);
        process_.start();
    }
    // Waiting after the kill keeps the next statements of the test from running beside a peer that
    // is still ending, and with it the locks it holds.
    ~Peer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The next line the peer prints.
    QString readLine()
    {
        // A single wait may bring several lines, so a buffered line is looked for before waiting
        // again. A peer silent for 15 seconds yields a text that equals none of the expected
        // answers, so the comparison fails instead of the test hanging.
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(15000))
                return QStringLiteral("(no answer)");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void tell(const char* line)
    {
        // No event loop runs in these tests, so the line is pushed out here; the newline marks the
        // end of the command.
        process_.write(QByteArray(line) + '\n');
        process_.waitForBytesWritten();
    }
    void kill()
    {
        // The peer gets no chance to release what it holds, unlike after a "quit" line. The wait
        // lets a test check the locks in its very next statement.
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool finished() { return process_.waitForFinished(15000); }

private:
    QProcess process_;
};

// This process and its peers share one folder, where ORDERS holds P1 and P2. Each test starts with
// the table on P1, and several edit or delete that record without seeking it first.
class LockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder(QStringLiteral("shared"));
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
        for (const char* number : { "P1", "P2" }) {
            orders.Append();
            orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(number));
            orders.Post();
        }
        orders.FindKey({ QStringLiteral("P1") });
    }

    // Tries to edit the current record and gives the edit up at once, so success leaves no lock
    // behind. It returns 0 or the status of the refusal, does not move the table, and expects a
    // refused edit to leave the table browsing.
    int editStatus()
    {
        try {
            orders.Edit();
            orders.Cancel();
            return 0;
        } catch (const EDatabaseError& e) {
            // This ties the helper to refusals for a record in use: an error of another kind would
            // fail here, even where the caller expects its status.
            EXPECT_TRUE(e.message().contains(QLatin1String("84"))) << e.what();
            EXPECT_EQ(orders.State(), TDataSetState::dsBrowse);
            return e.status();
        }
    }

    QString folder;
    TtbDatabase database;
    // Members are destroyed in reverse order, so the table goes before the database whose address
    // it was given.
    TtbTable orders { &database };
};

// The peer holds P1 in edit. Edit, Delete and DeleteAt must each be refused on P1 while P2 stays
// free, which shows that the lock covers one record and not the file.
TEST_F(LockTest, ARecordInEditElsewhereIsInUseUntilReleased)
{
    Peer peer(folder, { QStringLiteral("hold-edit"), QStringLiteral("P1") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    EXPECT_EQ(editStatus(), BtrieveStatus::RecordInUse);
    const TBookmark held = orders.GetBookmark();
    const std::function<void()> deletes[] = { [&] { orders.Delete(); }, [&] { orders.DeleteAt(held); } };
    for (const auto& remove : deletes) {
        try {
            remove();
            FAIL() << "a locked record was deleted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        }
    }
    EXPECT_EQ(orders.RecordCount(), 2);
    orders.FindKey({ QStringLiteral("P2") });
    EXPECT_EQ(editStatus(), 0);
    orders.FindKey({ QStringLiteral("P1") });
    peer.tell("quit");
    // The peer's exit is awaited before P1 is tried again; without that the check would race with
    // the release of the lock.
    ASSERT_TRUE(peer.finished());
    EXPECT_EQ(editStatus(), 0);
}

TEST_F(LockTest, LocksDieWithTheirProcess)
{
    Peer peer(folder, { QStringLiteral("hold-edit"), QStringLiteral("P1") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    EXPECT_EQ(editStatus(), BtrieveStatus::RecordInUse);
    peer.kill();
    EXPECT_EQ(editStatus(), 0);
}

// A name claim keeps a name from every other process, not from its own,
// by space; it ends when released or when its process dies.
TEST_F(LockTest, ANameClaimIsHeldAgainstOtherProcessesUntilReleasedOrItsProcessDies)
{
    const auto locks = db::LockFile::forFolder(folder);
    ASSERT_TRUE(locks->claimName(1, QStringLiteral("000007")));
    // A repeated claim by the holder succeeds, but claims are not counted: the single release
    // further down frees the name after these two claims.
    EXPECT_TRUE(locks->claimName(1, QStringLiteral("000007")));
    EXPECT_TRUE(locks->holdsName(1, QStringLiteral("000007")));
    // The peer is local to the lambda, so it is killed once its answer is read. A claim it was
    // granted therefore ends with the call and cannot disturb the next question.
    const auto peerClaims = [this](const char* space, const char* name) {
        Peer peer(folder, { QStringLiteral("hold-name"), QLatin1String(space), QLatin1String(name) });
        return peer.readLine();
    };
    EXPECT_EQ(peerClaims("1", "000007"), QStringLiteral("TAKEN"));
    EXPECT_EQ(peerClaims("2", "000007"), QStringLiteral("READY"));
    EXPECT_EQ(peerClaims("1", "000008"), QStringLiteral("READY"));
    locks->releaseName(1, QStringLiteral("000007"));
    EXPECT_FALSE(locks->holdsName(1, QStringLiteral("000007")));
    EXPECT_EQ(peerClaims("1", "000007"), QStringLiteral("READY"));

    Peer holder(folder, { QStringLiteral("hold-name"), QStringLiteral("1"), QStringLiteral("000009") });
    ASSERT_EQ(holder.readLine(), QStringLiteral("READY"));
    EXPECT_FALSE(locks->claimName(1, QStringLiteral("000009")));
    // A refused claim must not be noted as held, or this process would take the name for its own
    // while the other process has it.
    EXPECT_FALSE(locks->holdsName(1, QStringLiteral("000009")));
    holder.kill();
    EXPECT_TRUE(locks->claimName(1, QStringLiteral("000009")));
    locks->releaseName(1, QStringLiteral("000009"));
}

// Record locks are spread over several lock files: a record held elsewhere is
// in use whichever file holds its lock, and emptying the file sees any of them.
TEST_F(LockTest, EveryRecordHeldElsewhereIsSeenWhicheverLockFileHoldsIt)
{
    // Together with P1 and P2 this makes 40 records, the count expected below when a peer holds
    // them all.
    for (int number = 3; number <= 40; ++number) {
        orders.Append();
        orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P%1").arg(number));
        orders.Post();
    }
    // One record out of the 40 is held in each pass, and that alone must stop EmptyTable. The peer
    // dies at the end of the pass, so the next pass tests its own record alone.
    for (const char* held : { "P1", "P2", "P3" }) {
        Peer peer(folder, { QStringLiteral("hold-edit"), QLatin1String(held) });
        ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
        orders.FindKey({ QLatin1String(held) });
        EXPECT_TRUE(orders.CurrentRecordLockedElsewhere()) << held;
        try {
            orders.EmptyTable();
            ADD_FAILURE() << "emptied the file while " << held << " was held elsewhere";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        }
    }
    Peer peer(folder, { QStringLiteral("hold-all") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    int held = 0;
    for (orders.First(); !orders.Eof(); orders.Next()) {
        EXPECT_TRUE(orders.CurrentRecordLockedElsewhere());
        // editStatus leaves the table on the same record, so the walk can go on with Next after
        // each refusal.
        held += editStatus() == BtrieveStatus::RecordInUse ? 1 : 0;
    }
    EXPECT_EQ(held, 40);
    peer.tell("commit");
    ASSERT_EQ(peer.readLine(), QStringLiteral("DONE"));
    for (orders.First(); !orders.Eof(); orders.Next()) {
        EXPECT_FALSE(orders.CurrentRecordLockedElsewhere());
        EXPECT_EQ(editStatus(), 0);
    }
    // The same call that was refused above goes through once no record is held, which shows that
    // the refusals left nothing behind.
    orders.EmptyTable();
    EXPECT_EQ(orders.RecordCount(), 0);
}

// A transaction holds a whole file while no other workstation has a record
// of it in hand (their claims fail at once until it ends), and claims record
// by record otherwise; a record still in hand when it ends stays held.
TEST_F(LockTest, ATransactionHoldsAFileWholeOnlyWhileNoOneElseHasARecordOfIt)
{
    // One peer serves the whole test: it is sent a number, tries to edit that record, and answers
    // "OK" or the status as text. That is why the expected status is turned into a string below.
    Peer probe(folder, { QStringLiteral("try-edit") });
    ASSERT_EQ(probe.readLine(), QStringLiteral("READY"));
    const auto peerEdits = [&](const char* number) {
        probe.tell(number);
        return probe.readLine();
    };
    const QString inUse = QString::number(BtrieveStatus::RecordInUse);
    // This data set shares the database object, and so the transaction, with the first. It can
    // have a record in edit at the moment the transaction commits.
    TtbTable second(&database);
    second.SetTableName(QStringLiteral("ORDERS"));
    second.Open();
    {
        TransactionGuard transaction(database);
        orders.Edit();
        orders.Post();
        // The transaction has written P1 alone, yet P2 is refused to the peer: with no record in
        // other hands, the file is held whole.
        EXPECT_EQ(peerEdits("P2"), inUse);
        second.FindKey({ QStringLiteral("P2") });
        second.Edit();
        transaction.Commit();
    }
    // Commit frees P1, but P2 stays in use because the second data set is still editing it; the
    // Cancel that follows is what lets it go.
    EXPECT_EQ(peerEdits("P1"), QStringLiteral("OK"));
    EXPECT_EQ(peerEdits("P2"), inUse);
    second.Cancel();
    EXPECT_EQ(peerEdits("P2"), QStringLiteral("OK"));

    Peer holder(folder, { QStringLiteral("hold-edit"), QStringLiteral("P1") });
    ASSERT_EQ(holder.readLine(), QStringLiteral("READY"));
    {
        TransactionGuard transaction(database);
        // The holder has P1, so the transaction cannot have the whole file and claims P2 by itself
        // when it is edited. That claim outlasts the Post, and the peer gets P2 only after the
        // commit.
        EXPECT_EQ(editStatus(), BtrieveStatus::RecordInUse);
        orders.FindKey({ QStringLiteral("P2") });
        orders.Edit();
        orders.Post();
        EXPECT_EQ(peerEdits("P2"), inUse);
        transaction.Commit();
    }
    EXPECT_EQ(peerEdits("P2"), QStringLiteral("OK"));
    probe.tell("quit");
}

// Locks separate data sets, not just processes: two tables on one database object refuse each
// other's record. The first check runs before a handler is set, so the refusal comes out as an
// exception.
TEST_F(LockTest, TwoDataSetsOfOneProcessExcludeEachOther)
{
    TtbTable other(&database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    other.Edit();
    EXPECT_EQ(editStatus(), BtrieveStatus::RecordInUse);
    int retries = 0;
    // daRetry makes Edit try again. The first two refusals change nothing, the third cancels the
    // other edit, and the next attempt succeeds, so the handler runs exactly 3 times.
    orders.OnEditError = [&](TDataSet&, const EDatabaseError& e, TDataAction& action) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        if (++retries == 3)
            other.Cancel();
        action = TDataAction::daRetry;
    };
    orders.Edit();
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(orders.State(), TDataSetState::dsEdit);
}

// A claim for the transaction, without an edit: a record held elsewhere goes
// to OnEditError as Edit's claim does; once claimed, the record is in use for
// other workstations until the transaction ends, not when the table moves.
TEST_F(LockTest, AClaimForTheTransactionHoldsTheRecordUntilItEnds)
{
    TtbTable other(&database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    // Without a transaction the claim has no end to be tied to, and it is refused.
    EXPECT_THROW(orders.ClaimCurrentForTransaction(), EDatabaseError);
    other.Edit();
    database.StartTransaction();
    int retries = 0;
    orders.OnEditError = [&](TDataSet&, const EDatabaseError& e, TDataAction& action) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        // The record is let go on the second refusal, so the claim succeeds on its third attempt
        // and the handler has run twice.
        if (++retries == 2)
            other.Cancel();
        action = TDataAction::daRetry;
    };
    EXPECT_GT(orders.ClaimCurrentForTransaction(), 0);
    EXPECT_EQ(retries, 2);
    orders.OnEditError = nullptr;
    // The table leaves P1, which must stay claimed: the claim belongs to the transaction and not
    // to the position.
    orders.FindKey({ QStringLiteral("P2") });
    // A second database object on the same folder stands in for another workstation, within this
    // process. Its table opens on P1, the claimed record.
    TtbDatabase workstation;
    workstation.SetDirectory(folder);
    TtbTable theirs(&workstation);
    theirs.SetTableName(QStringLiteral("ORDERS"));
    theirs.Open();
    try {
        theirs.Edit();
        FAIL() << "a record claimed for the transaction was edited";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
    }
    database.Rollback();
    // An exception here would fail the test, so the plain call checks that the rollback has freed
    // the record.
    theirs.Edit();
    theirs.Cancel();
}

// A claim by bookmark takes the record it names, not the one the table
// stands on (its handling of a record held elsewhere is the claim above's).
TEST_F(LockTest, AClaimByBookmarkHoldsThatRecordNotTheCurrentOne)
{
    orders.FindKey({ QStringLiteral("P2") });
    const TBookmark second = orders.GetBookmark();
    orders.FindKey({ QStringLiteral("P1") });
    // As with the claim on the current record, a bookmark cannot be claimed outside a transaction.
    EXPECT_THROW(orders.ClaimRecordForTransaction(second), EDatabaseError);
    database.StartTransaction();
    orders.ClaimRecordForTransaction(second);
    TtbDatabase workstation;
    workstation.SetDirectory(folder);
    TtbTable theirs(&workstation);
    theirs.SetTableName(QStringLiteral("ORDERS"));
    theirs.Open();
    theirs.FindKey({ QStringLiteral("P1") });
    // The claiming table stands on P1, so this edit would be refused if the claim had gone to the
    // current record instead of the bookmarked one.
    theirs.Edit();
    theirs.Cancel();
    theirs.FindKey({ QStringLiteral("P2") });
    EXPECT_THROW(theirs.Edit(), EDatabaseError);
    database.Rollback();
    theirs.Edit();
    theirs.Cancel();
}

// The table still shows P1 as read before the other workstation deleted it. Edit must find out
// that the record is gone and stay in browse; Refresh then moves on to the next record left, P2.
TEST_F(LockTest, EditingARecordDeletedElsewhereFails)
{
    TtbDatabase other;
    other.SetDirectory(folder);
    TtbTable otherOrders(&other);
    otherOrders.SetTableName(QStringLiteral("ORDERS"));
    otherOrders.Open();
    otherOrders.FindKey({ QStringLiteral("P1") });
    otherOrders.Delete();
    try {
        orders.Edit();
        FAIL() << "edited a deleted record";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::KeyNotFound);
    }
    EXPECT_EQ(orders.State(), TDataSetState::dsBrowse);
    orders.Refresh();
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P2"));
}

TEST_F(LockTest, NoUpdateIsLostWhenTwoWorkstationsPostInTurn)
{
    // Both sides add 1 to the same field 60 times, so the sum must be 120; a write based on an
    // outdated read would leave it lower.
    const int times = 60;
    Peer peer(folder, { QStringLiteral("increment"), QStringLiteral("P1"), QString::number(times) });
    // The counter moves on only after a successful Post, so a refused round is repeated. Seeking
    // P1 again at the start of a round reads the record afresh.
    for (int done = 0; done < times;) {
        try {
            orders.FindKey({ QStringLiteral("P1") });
            orders.Edit();
            TField& qty = orders.FieldByName(QStringLiteral("qty"));
            qty.SetAsInteger(qty.AsInteger() + 1);
            orders.Post();
            ++done;
        } catch (const EDatabaseError& e) {
            ASSERT_EQ(e.status(), BtrieveStatus::RecordInUse) << e.what();
            // A refused Post may leave the table in edit, and the next round's search must not
            // start from there.
            orders.Cancel();
        }
    }
    // The peer has to finish before the sum is read, and Refresh replaces a copy that may be older
    // than its last additions.
    ASSERT_EQ(peer.readLine(), QStringLiteral("DONE"));
    orders.Refresh();
    EXPECT_EQ(orders.FieldByName(QStringLiteral("qty")).AsInteger(), 2 * times);
}

// Exclusion works both ways: an exclusive open fails beside a shared one, and a shared open fails
// beside an exclusive one, even between two tables of the same database object.
TEST_F(LockTest, AnExclusiveOpenFailsWhileAnotherWorkstationHasTheFile)
{
    TtbDatabase sessions;
    sessions.SetDirectory(folder);
    TtbTable first(&sessions);
    first.SetTableName(QStringLiteral("USERCURR"));
    first.SetExclusive(true);
    {
        // The inner block ends the peer and its hold on the file, so that the exclusive open below
        // can succeed.
        Peer peer(folder, { QStringLiteral("hold-open"), QStringLiteral("USERCURR") });
        ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
        try {
            first.Open();
            FAIL() << "opened exclusively beside another workstation";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::FileInUse);
        }
        EXPECT_FALSE(first.Active());
    }
    first.Open();
    first.EmptyTable();
    TtbTable shared(&sessions);
    shared.SetTableName(QStringLiteral("USERCURR"));
    EXPECT_THROW(shared.Open(), EDatabaseError);
    first.Close();
    shared.Open();
    first.SetExclusive(true);
    EXPECT_THROW(first.Open(), EDatabaseError);
}

TEST_F(LockTest, AWriteWaitingForAnotherTransactionFailsWithinTheBound)
{
    Peer peer(folder, { QStringLiteral("hold-transaction"), QStringLiteral("P2") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    // Post may wait 300 ms for the store. The check below allows 3000 ms, which leaves room for a
    // slow machine but still fails if the wait ignores the bound.
    database.SetBusyTimeout(300);
    orders.Append();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P3"));
    QElapsedTimer timer;
    timer.start();
    try {
        orders.Post();
        FAIL() << "wrote beside another workstation's transaction";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        EXPECT_TRUE(e.message().contains(QLatin1String("84")));
    }
    EXPECT_LT(timer.elapsed(), 3000);
    // The failed Post keeps the new record pending, so a caller could try again; here it must be
    // cancelled before the table searches.
    EXPECT_EQ(orders.State(), TDataSetState::dsInsert);
    orders.Cancel();
    // The record the transaction wrote stays locked until it ends.
    orders.FindKey({ QStringLiteral("P2") });
    EXPECT_EQ(editStatus(), BtrieveStatus::RecordInUse);
    peer.tell("commit");
    ASSERT_EQ(peer.readLine(), QStringLiteral("DONE"));
    orders.Refresh();
    // The peer's transaction wrote -1 to P2, and it becomes visible here after its commit and a
    // Refresh.
    EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsFloat(), -1.0);
    EXPECT_EQ(editStatus(), 0);
}

// A workstation writing short transactions one after another keeps no other
// from the store: the other's write, on its own or in a transaction, gets
// its turn when the transaction in hand ends, long before the wait limit.
TEST_F(LockTest, AWriteBesideBackToBackTransactionsGetsItsTurnWhenOneEnds)
{
    Peer peer(folder, { QStringLiteral("write-back-to-back") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    // The limit is 30 seconds while each write must be done within 10, so a write that got in only
    // as the limit ran out would fail.
    database.SetBusyTimeout(30000);
    const struct {
        const char* number;
        bool inTransaction;
    } cases[] = { { "P3", false }, { "P4", true } };
    for (const auto& with : cases) {
        // Each write a chance to be passed over.
        for (int write = 0; write < 25; ++write) {
            // The time taken includes starting and committing the transaction, since the wait for
            // the store may fall in either of them and not just in Post.
            QElapsedTimer timer;
            timer.start();
            if (with.inTransaction)
                database.StartTransaction();
            orders.Append();
            orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("%1-%2").arg(QLatin1String(with.number)).arg(write));
            orders.Post();
            if (with.inTransaction)
                database.Commit();
            EXPECT_LT(timer.elapsed(), 10000) << with.number;
        }
    }
    // Still writing until told: the writes above went in between its transactions.
    peer.tell("quit");
    EXPECT_EQ(peer.readLine(), QStringLiteral("DONE"));
}

TEST_F(LockTest, OpeningAFileWhileTheStoreIsBusyElsewhereWaitsWhileTheDatabaseSaysSo)
{
    Peer peer(folder, { QStringLiteral("hold-store") });
    ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
    // Another workstation's program starting: its first table opens the
    // folder's connection and reads the dictionary.
    const auto openElsewhere = [this](const std::function<bool(const EDatabaseError&)>& onBusy) {
        // Each call uses a new database object, so nothing opened earlier can spare it the wait.
        // With a null handler the busy store ends in an exception after about 100 ms.
        TtbDatabase starting;
        starting.SetDirectory(folder);
        starting.SetBusyTimeout(100);
        starting.OnStoreBusy = onBusy;
        TtbTable table(&starting);
        table.SetTableName(QStringLiteral("ORDERS"));
        table.Open();
        return table.RecordCount();
    };
    try {
        openElsewhere(nullptr);
        FAIL() << "opened past another workstation's exclusive lock";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse) << e.what();
    }
    int asked = 0;
    const int count = openElsewhere([&](const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::RecordInUse);
        // Returning true means wait once more. The second question tells the peer to commit, but
        // the store may still be busy for a further round, hence at least 2 below and not exactly
        // 2.
        if (++asked == 2)
            peer.tell("commit");
        return true;
    });
    EXPECT_EQ(count, 2);
    EXPECT_GE(asked, 2);
}

TEST_F(LockTest, ATransactionKilledHalfWayLeavesTheFilesAsTheyWere)
{
    {
        Peer peer(folder, { QStringLiteral("hold-transaction"), QStringLiteral("P2") });
        ASSERT_EQ(peer.readLine(), QStringLiteral("READY"));
        peer.kill();
    }
    orders.Refresh();
    EXPECT_EQ(orders.RecordCount(), 2);
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("P2") }));
    // P2 must show its old amount, since the peer's write was never committed.
    EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsFloat(), 0.0);
    EXPECT_EQ(editStatus(), 0);
    // The store is opened directly, beside the table layer, and SQLite checks its own structure; a
    // sound file gives the single row "ok".
    db::SqlConnection check(
        QDir(folder).filePath(QStringLiteral("documents.qzdb")), db::SqlConnection::Mode::OpenExisting, 1000);
    db::StatementScope integrity(check.cached(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(integrity->step());
    EXPECT_EQ(integrity->column(0).toString(), QStringLiteral("ok"));
}

}
