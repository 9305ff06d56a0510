// Transactions: a rollback (asked for, by a guard, or after an injected
// failure) leaves every file as it was; commits keep everything.

#include <gtest/gtest.h>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/RecordMove.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <optional>
#include <vector>

#include <QDir>

using namespace dbtest;

namespace {

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        lines.SetTableName(QStringLiteral("LINES"));
        orders.Open();
        lines.Open();
        addOrder(QStringLiteral("KEEP"), 1);
    }
    void TearDown() override { FaultInjection::Clear(); }

    void addOrder(const QString& number, int lineCount)
    {
        orders.Append();
        orders.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        orders.FieldByName(QStringLiteral("amount")).SetAsFloat(lineCount * 10.0);
        orders.Post();
        for (int line = 1; line <= lineCount; ++line) {
            lines.Append();
            lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
            lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(line);
            lines.Post();
        }
    }

    // A posting that changes both files.
    void post(const QString& number)
    {
        TransactionGuard guard(database);
        orders.FindKey({QStringLiteral("KEEP")});
        orders.Edit();
        orders.FieldByName(QStringLiteral("amount")).SetAsFloat(999);
        orders.Post();
        addOrder(number, 3);
        guard.Commit();
    }

    QString state()
    {
        orders.Refresh();
        lines.Refresh();
        return QStringLiteral("%1 orders, %2 lines, KEEP %3")
            .arg(orders.RecordCount())
            .arg(lines.RecordCount())
            .arg(orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("KEEP"), QStringLiteral("amount")).toDouble());
    }

    // Another workstation's program on the folder, its writes waiting at
    // most 100 ms for a lock.
    struct OtherWorkstation {
        explicit OtherWorkstation(const QString& folder)
        {
            database.SetDirectory(folder);
            database.SetBusyTimeout(100);
            orders.SetTableName(QStringLiteral("ORDERS"));
            orders.Open();
        }
        TtbDatabase database;
        TtbTable orders { &database };
    };

    static void writeOrder(TtbTable& table, const QString& number)
    {
        table.Append();
        table.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        table.Post();
    }

    QString folder;
    TtbDatabase database;
    TtbTable orders{&database};
    TtbTable lines{&database};
};

TEST_F(TransactionTest, CommitKeepsAndRollbackUndoesEveryFile)
{
    const QString before = state();
    database.StartTransaction();
    addOrder(QStringLiteral("NEW"), 2);
    orders.FindKey({QStringLiteral("KEEP")});
    orders.Delete();
    EXPECT_EQ(state(), QStringLiteral("1 orders, 3 lines, KEEP 0"));
    database.Rollback();
    EXPECT_EQ(state(), before);

    post(QStringLiteral("P1"));
    EXPECT_EQ(state(), QStringLiteral("2 orders, 4 lines, KEEP 999"));
}

TEST_F(TransactionTest, AGuardLeftWithoutCommitRollsBack)
{
    const QString before = state();
    try {
        TransactionGuard guard(database);
        addOrder(QStringLiteral("NEW"), 2);
        throw EDatabaseError(QStringLiteral("posting failed"));
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(database.InTransaction());
    EXPECT_EQ(state(), before);
}

// A write check (the data folder still the company's) runs as each
// transaction starts and before each write outside one: refusing, it stops
// the work before anything is written; reads go on.
TEST_F(TransactionTest, ARefusingWriteCheckStopsEveryWriteBeforeItIsWritten)
{
    const QString before = state();
    int checks = 0;
    bool refuse = true;
    database.SetWriteCheck([&] {
        ++checks;
        if (refuse)
            throw Exception(QStringLiteral("refused"));
    });
    EXPECT_EQ(testsupport::refusalOf([&] { post(QStringLiteral("P1")); }), "refused");
    EXPECT_FALSE(database.InTransaction());
    EXPECT_EQ(testsupport::refusalOf([&] { addOrder(QStringLiteral("NEW"), 0); }), "refused");
    orders.Cancel();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(checks, 2);
    refuse = false;
    post(QStringLiteral("P1"));
    EXPECT_EQ(checks, 3);
    addOrder(QStringLiteral("NEW"), 1);
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(state(), QStringLiteral("3 orders, 5 lines, KEEP 999"));
}

TEST_F(TransactionTest, AFailureAtAnyWriteLeavesEveryFileAsItWas)
{
    const QString before = state();
    // The posting makes 5 writes; fail each of them in turn.
    for (int failAt = 1; failAt <= 5; ++failAt) {
        SCOPED_TRACE(failAt);
        FaultInjection::FailAtWrite(failAt);
        try {
            post(QStringLiteral("P1"));
            FAIL() << "the injected failure did not happen";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::IoError);
        }
        orders.Cancel();
        lines.Cancel();
        EXPECT_EQ(state(), before);
    }
    FaultInjection::Clear();
    post(QStringLiteral("P1"));
    EXPECT_EQ(state(), QStringLiteral("2 orders, 4 lines, KEEP 999"));
    db::SqlConnection check(QDir(folder).filePath(QStringLiteral("documents.qzdb")), db::SqlConnection::Mode::OpenExisting, 1000);
    db::StatementScope integrity(check.cached(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(integrity->step());
    EXPECT_EQ(integrity->column(0).toString(), QStringLiteral("ok"));
}

// A disk that fills up during a transaction: SQLite may undo only the
// failed statement, or the whole transaction. However the caller takes the
// failure (lets it pass, catches it and commits what is left, or rolls back
// to a mark and goes on), the refusal says the disk is full and nothing was
// posted, and every file stays as it was, also once the disk has room again.
TEST_F(TransactionTest, AFullDiskRefusesTheWholeTransactionHoweverTheCallerTakesIt)
{
    const QString before = state();
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // The transaction's first write, which always writes the journal.
    const auto writeOnFullDisk = [this] {
        FaultInjection::FillDisk();
        int status = 0;
        try {
            addOrder(QStringLiteral("FULL"), 1);
        } catch (const EDatabaseError& error) {
            status = error.status();
        }
        EXPECT_EQ(status, BtrieveStatus::DiskFull);
        FaultInjection::Clear();
        orders.Cancel();
        lines.Cancel();
    };
    const std::vector<Case> cases = {
        { "let pass", [this] { FaultInjection::CallAtWrite(3, [] { FaultInjection::FillDisk(); }); post(QStringLiteral("P1")); } },
        { "caught, the rest committed",
            [&] {
                TransactionGuard guard(database);
                writeOnFullDisk();
                addOrder(QStringLiteral("LAST"), 1);
                guard.Commit();
            } },
        { "caught, rolled back to its mark",
            [&] {
                TransactionGuard guard(database);
                database.Mark();
                writeOnFullDisk();
                database.RollbackToMark();
                addOrder(QStringLiteral("LAST"), 1);
                guard.Commit();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        int status = 0;
        try {
            c.run();
        } catch (const EDatabaseError& error) {
            refusal = error.what();
            status = error.status();
        }
        FaultInjection::Clear();
        orders.Cancel();
        lines.Cancel();
        EXPECT_EQ(status, BtrieveStatus::DiskFull);
        EXPECT_TRUE(refusal.ends_with(": the disk is full (No space left on device), so nothing was posted (status 18)"))
            << refusal;
        EXPECT_FALSE(database.InTransaction());
        EXPECT_EQ(state(), before);
    }
    post(QStringLiteral("P1"));
    EXPECT_EQ(state(), QStringLiteral("2 orders, 4 lines, KEEP 999"));
}

TEST_F(TransactionTest, MisusedTransactionsFailWithStatus37)
{
    for (auto misuse : {+[](TtbDatabase& d) { d.Commit(); }, +[](TtbDatabase& d) { d.Rollback(); },
                        +[](TtbDatabase& d) { d.Mark(); }, +[](TtbDatabase& d) { d.RollbackToMark(); },
                        +[](TtbDatabase& d) { d.ReleaseMark(); },
                        +[](TtbDatabase& d) { d.StartTransaction(); d.StartTransaction(); },
                        +[](TtbDatabase& d) { d.Mark(); d.Mark(); }}) {
        try {
            misuse(database);
            FAIL() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::TransactionError);
        }
    }
    database.Rollback();
}

TEST_F(TransactionTest, RollingBackToAMarkUndoesOnlyWhatFollowsIt)
{
    database.StartTransaction();
    addOrder(QStringLiteral("BEFORE"), 1);
    database.Mark();
    addOrder(QStringLiteral("AFTER"), 2);
    orders.FindKey({QStringLiteral("KEEP")});
    orders.Edit();
    orders.FieldByName(QStringLiteral("amount")).SetAsFloat(999);
    orders.Post();
    database.RollbackToMark();
    // Read without a refresh: what the data set kept of the undone writes is stale.
    ASSERT_TRUE(orders.FindKey({QStringLiteral("KEEP")}));
    EXPECT_DOUBLE_EQ(orders.FieldByName(QStringLiteral("amount")).AsFloat(), 10);
    EXPECT_FALSE(orders.FindKey({QStringLiteral("AFTER")}));
    EXPECT_TRUE(database.InTransaction());
    addOrder(QStringLiteral("LATER"), 1);
    database.Commit();
    EXPECT_EQ(state(), QStringLiteral("3 orders, 3 lines, KEEP 10"));

    // Marked before the transaction wrote anything: the store it began
    // afterwards rolls back whole, and the transaction goes on.
    database.StartTransaction();
    database.Mark();
    addOrder(QStringLiteral("AFTER"), 2);
    database.RollbackToMark();
    addOrder(QStringLiteral("LAST"), 1);
    database.Commit();
    EXPECT_EQ(state(), QStringLiteral("4 orders, 4 lines, KEEP 10"));

    // A released mark keeps what followed it, and the next part is marked
    // on its own.
    database.StartTransaction();
    addOrder(QStringLiteral("FIRST"), 1);
    database.Mark();
    addOrder(QStringLiteral("KEPT"), 1);
    database.ReleaseMark();
    database.Mark();
    addOrder(QStringLiteral("UNDONE"), 1);
    database.RollbackToMark();
    database.Commit();
    EXPECT_EQ(state(), QStringLiteral("6 orders, 6 lines, KEEP 10"));
}

// Inside a transaction a data set answers some searches and walks from what
// it read: each answer must still follow every write of the program, through
// this data set or another one on the same file.
TEST_F(TransactionTest, ReadsInsideATransactionFollowTheProgramsOwnWrites)
{
    TtbTable again(&database);
    again.SetTableName(QStringLiteral("ORDERS"));
    again.Open();
    TtbTable otherLines(&database);
    otherLines.SetTableName(QStringLiteral("LINES"));
    otherLines.Open();
    const auto amountOf = [&](const char* number) {
        return orders.Locate(QStringLiteral("ponumber"), QString::fromLatin1(number), loCaseInsensitive)
            ? orders.FieldByName(QStringLiteral("amount")).AsFloat()
            : -1.0;
    };
    TransactionGuard guard(database);

    // The current record found again by its unique key, after another data
    // set changed it.
    EXPECT_EQ(amountOf("keep"), 10);
    EXPECT_EQ(amountOf("KEEP"), 10);
    ASSERT_TRUE(again.Locate(QStringLiteral("ponumber"), QStringLiteral("KEEP")));
    again.Edit();
    again.FieldByName(QStringLiteral("amount")).SetAsFloat(25);
    again.Post();
    EXPECT_EQ(amountOf("KEEP"), 25);

    // A search that found nothing, asked again after the record was added.
    EXPECT_EQ(amountOf("LATER"), -1);
    EXPECT_TRUE(orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("LATER"), QStringLiteral("amount"))
                    .isNull());
    again.Append();
    again.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("LATER"));
    again.FieldByName(QStringLiteral("amount")).SetAsFloat(7);
    again.Post();
    EXPECT_EQ(amountOf("LATER"), 7);
    EXPECT_EQ(orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("LATER"), QStringLiteral("amount"))
                  .toDouble(),
        7);

    // A range read whole, then a record added after its last one.
    lines.SetRange({ QStringLiteral("KEEP") }, { QStringLiteral("KEEP") });
    ASSERT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 1);
    otherLines.Append();
    otherLines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("KEEP"));
    otherLines.FieldByName(QStringLiteral("polineno")).SetAsInteger(2);
    otherLines.Post();
    lines.Next();
    ASSERT_FALSE(lines.Eof());
    EXPECT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 2);
    lines.Next();
    EXPECT_TRUE(lines.Eof());
    lines.CancelRange();

    // A seek on part of a key, asked again, finds the same first record
    // until another data set writes the table, even when the record found
    // was read again since.
    const auto firstLineOf = [&](const char* number) {
        return lines.FindKey({ QString::fromLatin1(number) }) ? lines.FieldByName(QStringLiteral("polineno")).AsInteger()
                                                                : -1;
    };
    EXPECT_EQ(firstLineOf("KEEP"), 1);
    EXPECT_EQ(firstLineOf("KEEP"), 1);
    otherLines.Append();
    otherLines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("KEEP"));
    otherLines.FieldByName(QStringLiteral("polineno")).SetAsInteger(0);
    otherLines.Post();
    lines.Refresh();
    ASSERT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 1);
    EXPECT_EQ(firstLineOf("KEEP"), 0);
    guard.Commit();
}

// What a data set read inside this process's write transaction is kept
// across calls only while its table is not written since: every write path
// marks the table written (Store::endWrite). A path that forgets to leaves
// the walk below reading its kept rows again, as they were before the write.
TEST_F(TransactionTest, EveryWritePathMarksItsTableSoKeptReadsSeeTheWrite)
{
    addOrder(QStringLiteral("MORE"), 2);
    TtbTable writer(&database);
    writer.SetTableName(QStringLiteral("LINES"));
    writer.Open();
    TtbTable notes(&database);
    notes.SetTableName(QStringLiteral("NOTES"));
    notes.Open();
    const auto walk = [](TtbTable& table) {
        QStringList seen;
        for (table.First(); !table.Eof(); table.Next())
            seen << table.FieldByName(QStringLiteral("ponumber")).AsString() + QLatin1Char('/')
                    + table.FieldByName(QStringLiteral("polineno")).AsString() + QLatin1Char('/')
                    + table.FieldByName(QStringLiteral("descr")).AsString();
        return seen.join(u' ');
    };
    const auto findLine = [&writer](const char* number, int line) {
        EXPECT_TRUE(writer.FindKey({ QString::fromLatin1(number), line }));
    };
    const struct {
        const char* path;
        std::function<void()> write;
        const char* after;
    } cases[] = {
        { "an insert",
            [&] {
                writer.Append();
                writer.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("KEEP"));
                writer.FieldByName(QStringLiteral("polineno")).SetAsInteger(2);
                writer.Post();
            },
            "KEEP/1/ KEEP/2/ MORE/1/ MORE/2/" },
        { "an edit",
            [&] {
                findLine("MORE", 2);
                writer.Edit();
                writer.FieldByName(QStringLiteral("descr")).SetAsString(QStringLiteral("changed"));
                writer.Post();
            },
            "KEEP/1/ MORE/1/ MORE/2/changed" },
        { "a delete",
            [&] {
                findLine("MORE", 1);
                writer.Delete();
            },
            "KEEP/1/ MORE/2/" },
        { "a delete by key", [&] { writer.DeleteKey({ QStringLiteral("MORE") }); }, "KEEP/1/" },
        { "a file emptied", [&] { writer.EmptyTable(); }, "" },
        { "a move to another file",
            [&] {
                findLine("KEEP", 1);
                RecordMove move(writer, notes);
                move.Copy("ponumber", "ponumber");
                move.Give("noteno");
                move.Move(writer.GetBookmark(), { 1 });
            },
            "MORE/1/ MORE/2/" },
    };
    for (const auto& with : cases) {
        database.StartTransaction();
        // The transaction holds the store once it has written.
        orders.FindKey({ QStringLiteral("KEEP") });
        orders.Edit();
        orders.FieldByName(QStringLiteral("amount")).SetAsFloat(1);
        orders.Post();
        ASSERT_EQ(walk(lines), QStringLiteral("KEEP/1/ MORE/1/ MORE/2/")) << with.path;
        with.write();
        EXPECT_EQ(walk(lines), QLatin1String(with.after)) << with.path;
        database.Rollback();
        lines.Refresh();
        writer.Refresh();
    }
}

TEST_F(TransactionTest, AnotherComponentSeesOnlyCommittedWork)
{
    TtbDatabase other;
    other.SetDirectory(folder);
    TtbTable otherOrders(&other);
    otherOrders.SetTableName(QStringLiteral("ORDERS"));
    otherOrders.Open();
    database.StartTransaction();
    addOrder(QStringLiteral("NEW"), 0);
    otherOrders.Refresh();
    EXPECT_EQ(otherOrders.RecordCount(), 1);
    database.Commit();
    otherOrders.Refresh();
    EXPECT_EQ(otherOrders.RecordCount(), 2);
}

// Components on one folder read its dictionary through one connection to
// its documents store, the one the first of them to open a documents file
// transacts on; another that opens one gets a connection of its own, so
// their transactions stay apart. A component closed inside a read scope
// ends it: the shared connection locks no other workstation out after it.
TEST_F(TransactionTest, ComponentsShareTheDocumentsStoreButNotTheirTransactions)
{
    const quint64 before = db::Store::FilesOpened();
    const auto held = DatabaseFolder::Hold(folder);
    EXPECT_TRUE(DatabaseFolder::FileExists(folder, QStringLiteral("lines")));
    TtbDatabase sessions;
    sessions.SetDirectory(folder);
    TtbTable current(&sessions);
    current.SetTableName(QStringLiteral("USERCURR"));
    current.Open();
    EXPECT_EQ(db::Store::FilesOpened() - before, 1U) << "the workstation store alone";

    OtherWorkstation other(folder);
    EXPECT_EQ(db::Store::FilesOpened() - before, 2U) << "its own documents store, for its transactions";
    other.database.StartTransaction();
    writeOrder(other.orders, QStringLiteral("THEIRS"));
    other.database.Rollback();
    post(QStringLiteral("MINE"));
    EXPECT_EQ(state(), QStringLiteral("2 orders, 4 lines, KEEP 999"));

    database.StartReading();
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("KEEP") }));
    database.Close();
    writeOrder(other.orders, QStringLiteral("AFTER"));
    other.orders.Refresh();
    EXPECT_EQ(other.orders.RecordCount(), 3);
}

// A read scope keeps the store's shared lock from its first read to its
// end: another workstation's commit waits for it (and fails past its busy
// bound), a write inside it is refused, and afterwards both write again.
TEST_F(TransactionTest, AReadScopeHoldsOneMomentAndRefusesWrites)
{
    OtherWorkstation other(folder);
    TtbTable& otherOrders = other.orders;
    {
        const ReadGuard reading(database);
        const ReadGuard nested(database);
        EXPECT_TRUE(orders.FindKey({ QStringLiteral("KEEP") }));
        try {
            writeOrder(otherOrders, QStringLiteral("OTHER"));
            ADD_FAILURE() << "another workstation wrote during the read scope";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.status(), BtrieveStatus::RecordInUse);
        }
        otherOrders.Cancel();
        try {
            writeOrder(orders, QStringLiteral("INSIDE"));
            ADD_FAILURE() << "a write inside the read scope was let through";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.status(), BtrieveStatus::TransactionError);
        }
        orders.Cancel();
        EXPECT_THROW(database.StartTransaction(), EDatabaseError);
    }
    writeOrder(otherOrders, QStringLiteral("OTHER"));
    writeOrder(orders, QStringLiteral("INSIDE"));
    EXPECT_EQ(orders.RecordCount(), 3);
}

// A walk through one order's lines while another data set writes the same
// file at every step (inserts elsewhere, just ahead, after the end and
// behind, rewrites, deletes, a line moved back): each line is visited once,
// in order, with the values it has when it is reached; inside a transaction
// and outside one.
TEST_F(TransactionTest, AWalkWritingToItsOwnTableVisitsEveryRowOnceInOrder)
{
    // The walked order has the even lines 2 .. last. Enough of them inside a
    // transaction to pass several read-aheads; each write outside one is a
    // commit of its own.
    int last = 0;
    const auto put = [](TtbTable& writer, const QString& number, int line, double cost) {
        writer.Append();
        writer.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        writer.FieldByName(QStringLiteral("polineno")).SetAsInteger(line);
        writer.FieldByName(QStringLiteral("cost")).SetAsFloat(cost);
        writer.Post();
    };
    const auto edit = [](TtbTable& writer, const QString& number, int line, const char* field, double value) {
        ASSERT_TRUE(writer.FindKey({ number, line }));
        writer.Edit();
        writer.FieldByName(QLatin1String(field)).SetAsFloat(value);
        writer.Post();
    };
    const auto even = [&](int n) { return n >= 2 && n <= last && n % 2 == 0; };
    struct Case {
        const char* name;
        // At line n of order walked, through writer; elsewhere is another order.
        std::function<void(TtbTable& writer, const QString& walked, const QString& elsewhere, int n)> write;
        // The lines visited, and the cost each one shows.
        std::function<bool(int n)> visited;
        std::function<double(int n)> cost;
    };
    const std::vector<Case> cases = {
        { "insert elsewhere", [&](TtbTable& w, const QString&, const QString& x, int n) { put(w, x, n, n); }, even,
            [](int) { return 0.0; } },
        { "insert just ahead", [&](TtbTable& w, const QString& o, const QString&, int n) {
             if (n % 2 == 0)
                 put(w, o, n + 1, 7);
         },
            [&](int n) { return n >= 2 && n <= last + 1; }, [](int n) { return n % 2 == 1 ? 7.0 : 0.0; } },
        { "insert after the end", [&](TtbTable& w, const QString& o, const QString&, int n) {
             if (n <= last)
                 put(w, o, 1000 + n, 7);
         },
            [&](int n) { return even(n % 1000); }, [](int n) { return n > 1000 ? 7.0 : 0.0; } },
        { "insert behind", [&](TtbTable& w, const QString& o, const QString&, int n) { put(w, o, -n, 7); }, even,
            [](int) { return 0.0; } },
        { "rewrite the next line", [&](TtbTable& w, const QString& o, const QString&, int n) {
             if (n < last)
                 edit(w, o, n + 2, "cost", -(n + 2));
         },
            even, [](int n) { return n == 2 ? 0.0 : -double(n); } },
        { "delete the next line", [&](TtbTable& w, const QString& o, const QString&, int n) {
             if (n < last && w.FindKey({ o, n + 2 }))
                 w.Delete();
         },
            [&](int n) { return even(n) && n % 4 == 2; }, [](int) { return 0.0; } },
        { "move the next line back", [&](TtbTable& w, const QString& o, const QString&, int n) {
             if (n < last)
                 edit(w, o, n + 2, "polineno", -(n + 2));
         },
            [&](int n) { return even(n) && n % 4 == 2; }, [](int) { return 0.0; } },
    };
    TtbTable writer(&database);
    writer.SetTableName(QStringLiteral("LINES"));
    writer.Open();
    int run = 0;
    for (const Case& c : cases)
        for (const bool inTransaction : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (inTransaction ? " in a transaction" : " without one"));
            const QString walked = QStringLiteral("W%1").arg(++run);
            const QString elsewhere = QStringLiteral("X%1").arg(run);
            last = inTransaction ? 300 : 24;
            {
                TransactionGuard setUp(database);
                for (int n = 2; n <= last; n += 2)
                    put(writer, walked, n, 0);
                setUp.Commit();
            }
            std::optional<TransactionGuard> guard;
            if (inTransaction)
                guard.emplace(database);
            lines.SetRange({ walked }, { walked });
            QList<int> seen;
            for (lines.First(); !lines.Eof(); lines.Next()) {
                const int n = lines.FieldByName(QStringLiteral("polineno")).AsInteger();
                seen << n;
                EXPECT_EQ(lines.FieldByName(QStringLiteral("cost")).AsFloat(), c.cost(n)) << "line " << n;
                c.write(writer, walked, elsewhere, n);
            }
            QList<int> expected;
            for (const int base : { 0, 1000 })
                for (int n = base + 1; n <= base + last + 1; ++n)
                    if (c.visited(n))
                        expected << n;
            EXPECT_EQ(seen, expected);
            if (guard)
                guard->Commit();
            lines.CancelRange();
        }
}

}
