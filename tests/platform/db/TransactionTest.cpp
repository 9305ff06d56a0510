// Transactions: a rollback (asked for, by a guard, or after an injected
// failure) leaves every file as it was; commits keep everything.

#include <gtest/gtest.h>

#include "platform/db/FaultInjection.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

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

TEST_F(TransactionTest, MisusedTransactionsFailWithStatus37)
{
    for (auto misuse : {+[](TtbDatabase& d) { d.Commit(); }, +[](TtbDatabase& d) { d.Rollback(); },
                        +[](TtbDatabase& d) { d.StartTransaction(); d.StartTransaction(); }}) {
        try {
            misuse(database);
            FAIL() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::TransactionError);
        }
    }
    database.Rollback();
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
    guard.Commit();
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

}
