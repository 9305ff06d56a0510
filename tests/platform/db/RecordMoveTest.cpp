// Moving records into another file by their ids: the target record as
// Append, SetValue and Post would write it, the source record deleted as
// Delete deletes it, all inside the caller's transaction.

#include <gtest/gtest.h>

#include <QDate>

#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/RecordMove.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// The tables share one database, so a single TransactionGuard covers both the file a record leaves
// and the file it enters. Tests add lines first, open a guard, build a RecordMove inside it, name
// the fields, move, and commit; the files are then compared as text.
class RecordMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.SetDirectory(makeFolder());
        lines.SetTableName(QStringLiteral("LINES"));
        notes.SetTableName(QStringLiteral("NOTES"));
        orders.SetTableName(QStringLiteral("ORDERS"));
        for (TtbTable* table : { &lines, &notes, &orders })
            table->Open();
    }
    // Runs even when a test stops early, so that a write failure still armed does not strike the
    // next test.
    void TearDown() override { FaultInjection::Clear(); }

    // The bookmark returned is what Move takes to find the source record. The line is posted
    // before the test opens its transaction, so a rollback there does not take it away.
    TBookmark addLine(const QString& number, int lineNo, const QString& descr, double cost)
    {
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(lineNo);
        lines.FieldByName(QStringLiteral("descr")).SetAsString(descr);
        lines.FieldByName(QStringLiteral("cost")).SetAsFloat(cost);
        lines.Post();
        return lines.GetBookmark();
    }

    // The records of a file, one line each: "field=value ..." in field order.
    static QString rows(TtbTable& table)
    {
        QStringList result;
        // Without this the walk could show records read before the move. The walk leaves the table
        // past its last record, so callers must not count on its position afterwards.
        table.Refresh();
        for (table.First(); !table.Eof(); table.Next()) {
            QStringList values;
            for (int i = 0; i < table.FieldCount(); ++i)
                values << table.Fields(i).FieldName() + QLatin1Char('=') + table.Fields(i).AsString();
            result << values.join(QLatin1Char(' '));
        }
        // An empty file gives an empty string, which equals the QString() some tests compare with.
        return result.join(QLatin1Char('\n'));
    }

    // Lines to notes: the number copied as it is, the description cut to
    // the note's twenty characters, the note's number given.
    static void toNotes(RecordMove& move)
    {
        // The target's field comes first, the source's second. A field named by Give takes its
        // value from the list passed to each Move, in the order of the Give calls; here that list
        // holds just the note's number.
        move.Copy("ponumber", "ponumber");
        move.Copy("polineno", "polineno");
        move.Copy("text", "descr");
        move.Give("noteno");
    }

    TtbDatabase database;
    TtbTable lines { &database };
    TtbTable notes { &database };
    TtbTable orders { &database };
};

TEST_F(RecordMoveTest, MovesTheRecordsGivenAndLeavesTheOthers)
{
    const TBookmark first = addLine(QStringLiteral("P1"), 1, QStringLiteral("Anchor bolts, galvanised, M12"), 1);
    addLine(QStringLiteral("P1"), 2, QStringLiteral("Stays"), 2);
    const TBookmark third = addLine(QStringLiteral("P2"), 1, QStringLiteral("Washers"), 3);
    TransactionGuard guard(database);
    // Must come after the guard, since the constructor itself throws when no transaction is open.
    RecordMove move(lines, notes);
    toNotes(move);
    move.Move(first, { 7 });
    move.Move(third, { 8 });
    guard.Commit();
    // Twenty characters of the first description end within a word: "Anchor bolts, " is fourteen,
    // "galvan" the other six.
    EXPECT_EQ(rows(notes),
        QStringLiteral("ponumber=P1 polineno=1 noteno=7 text=Anchor bolts, galvan\n"
                       "ponumber=P2 polineno=1 noteno=8 text=Washers"));
    EXPECT_EQ(rows(lines), QStringLiteral("ponumber=P1 polineno=2 descr=Stays cost=2"));
}

TEST_F(RecordMoveTest, ConvertsWhatTheTargetHoldsOtherwise)
{
    // Into ORDERS: the cost to money of two decimals, the line number to a
    // two-byte integer, the description to the memo; the supplier and date
    // given, the flags left empty.
    const struct {
        // As doubles, 1.005 and -2.675 lie slightly nearer zero than written, so rounding the
        // binary value would give 1.00 and -2.67. The expected amounts need rounding on the
        // decimal digits, halves away from zero.
        double cost;
        // 32767 is the largest value a signed two-byte integer holds; 32768 must be refused, not
        // wrapped to a negative quantity.
        int lineNo;
        QString amount; // or the status of the refusal
        QString qty;
    } cases[] {
        { 1.005, 7, QStringLiteral("1.01"), QStringLiteral("7") },
        { -2.675, 32767, QStringLiteral("-2.68"), QStringLiteral("32767") },
        { 3, 32768, QStringLiteral("status 1"), QString() },
    };
    int order = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineNo);
        // Each case has a number of its own, so the lookups below cannot find the order or line of
        // an earlier case.
        const QString number = QStringLiteral("P%1").arg(++order);
        const TBookmark line = addLine(number, c.lineNo, QStringLiteral("Bolts"), c.cost);
        const QString before = rows(orders);
        try {
            TransactionGuard guard(database);
            RecordMove move(lines, orders);
            move.Copy("ponumber", "ponumber");
            move.Copy("amount", "cost");
            move.Copy("qty", "polineno");
            move.Copy("note", "descr");
            move.Give("supplier");
            move.Give("podate");
            // Supplier, then date, as the Give calls above name them.
            move.Move(line, { QStringLiteral("ACME"), QDate(2026, 12, 1) });
            guard.Commit();
        } catch (const EDatabaseError& error) {
            // The guard has already gone out of scope uncommitted, so the checks here see the
            // files after the rollback. A refusal in a case that should succeed fails here too, as
            // "status ..." does not equal its amount.
            EXPECT_EQ(QStringLiteral("status %1").arg(error.status()), c.amount);
            EXPECT_EQ(rows(orders), before);
            EXPECT_TRUE(lines.Locate(QStringLiteral("ponumber"), number));
            continue;
        }
        ASSERT_TRUE(orders.FindKey({ number }));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsString(), c.amount);
        EXPECT_EQ(orders.FieldByName(QStringLiteral("qty")).AsString(), c.qty);
        EXPECT_EQ(orders.FieldByName(QStringLiteral("supplier")).AsString(), QStringLiteral("ACME"));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("podate")).AsDate(), QDate(2026, 12, 1));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("note")).AsString(), QStringLiteral("Bolts"));
        // Neither copied nor given, so it must read as false.
        EXPECT_FALSE(orders.FieldByName(QStringLiteral("committed")).AsBoolean());
        EXPECT_FALSE(lines.Locate(QStringLiteral("ponumber"), number));
    }
}

TEST_F(RecordMoveTest, RefusesOutsideATransactionAHeldRecordAndAMissingOne)
{
    const TBookmark line = addLine(QStringLiteral("P1"), 1, QStringLiteral("Bolts"), 1);
    try {
        // Building the object is enough to be refused; no field is named and no record touched.
        RecordMove move(lines, notes);
        FAIL() << "moved outside a transaction";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.status(), BtrieveStatus::TransactionError);
    }

    TtbTable editor(&database);
    editor.SetTableName(QStringLiteral("LINES"));
    editor.Open();
    // The newly opened table stands on the only line, and Edit claims it. The claim belongs to
    // this table object, so it holds against the move even though both use the same database.
    editor.Edit();
    {
        TransactionGuard guard(database);
        RecordMove move(lines, notes);
        toNotes(move);
        try {
            move.Move(line, { 1 });
            FAIL() << "moved a record in another's hands";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.status(), BtrieveStatus::RecordInUse);
        }
    }
    // Gives up the claim; otherwise the first move below would be refused with RecordInUse as
    // well.
    editor.Cancel();

    TransactionGuard guard(database);
    RecordMove move(lines, notes);
    toNotes(move);
    move.Move(line, { 1 });
    try {
        // The first move is not committed yet, but within the transaction the line is already
        // gone, so its bookmark finds nothing.
        move.Move(line, { 2 });
        FAIL() << "moved a record twice";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.status(), BtrieveStatus::KeyNotFound);
    }
}

TEST_F(RecordMoveTest, MovesAKeysRecordsByOneStatementAndRefusesAHeldOne)
{
    addLine(QStringLiteral("P1"), 2, QStringLiteral("Stays"), 2);
    addLine(QStringLiteral("P1"), 1, QStringLiteral("Bolts"), 1);
    addLine(QStringLiteral("P2"), 1, QStringLiteral("Nuts"), 3);
    const TBookmark held = addLine(QStringLiteral("P3"), 1, QStringLiteral("Pins"), 4);
    // The key values below follow this index's fields. The number alone takes both lines of P1;
    // number and line number together take the single line of P2.
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    {
        TransactionGuard guard(database);
        // The number and line copied by name, as stored; the note's own
        // fields left empty.
        RecordMove move(lines, notes);
        // The two files share only ponumber and polineno. The description is called descr in one
        // and text in the other, so it is not carried over and the note's text stays empty.
        move.CopySameNames();
        EXPECT_EQ(move.MoveKey({ QStringLiteral("P1") }), 2);
        // A key without records is no error; the count is simply zero.
        EXPECT_EQ(move.MoveKey({ QStringLiteral("P9") }), 0);
        EXPECT_EQ(lines.DeleteKey({ QStringLiteral("P2"), 1 }), 1);
        guard.Commit();
    }
    EXPECT_EQ(rows(notes),
        QStringLiteral("ponumber=P1 polineno=1 noteno=0 text=\n"
                       "ponumber=P1 polineno=2 noteno=0 text="));
    EXPECT_EQ(rows(lines), QStringLiteral("ponumber=P3 polineno=1 descr=Pins cost=4"));

    TtbTable editor(&database);
    editor.SetTableName(QStringLiteral("LINES"));
    editor.Open();
    ASSERT_TRUE(editor.Locate(QStringLiteral("ponumber"), QStringLiteral("P3")));
    // Makes sure the editor is on the very record added as P3 before claiming it, so the refusals
    // below concern that record.
    ASSERT_EQ(editor.GetBookmark().recordId, held.recordId);
    editor.Edit();
    // Moving by key and deleting by key must both respect the claim. Each round has its own guard,
    // which ends without a commit.
    for (const bool deleteOnly : { false, true }) {
        SCOPED_TRACE(deleteOnly);
        TransactionGuard guard(database);
        RecordMove move(lines, notes);
        move.CopySameNames();
        try {
            if (deleteOnly)
                lines.DeleteKey({ QStringLiteral("P3") });
            else
                move.MoveKey({ QStringLiteral("P3") });
            FAIL() << "took a record in another's hands";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.status(), BtrieveStatus::RecordInUse);
        }
    }
    editor.Cancel();
    EXPECT_EQ(rows(lines), QStringLiteral("ponumber=P3 polineno=1 descr=Pins cost=4"));
}

TEST_F(RecordMoveTest, MovesManyRecordsWithTheirOwnGivenValues)
{
    // Into ORDERS, the number copied as it is, the amount and supplier given
    // per record: each record's values land on its own row, converted.
    std::vector<TBookmark> records;
    // One flat list, record after record, each with its values in the order of the Give calls:
    // 1.005, ACME, -2.675, BOLT, 3.1, CLIP.
    std::vector<QVariant> given;
    const struct {
        const char* number;
        double amount;
        const char* supplier;
        const char* stored;
    } cases[] { { "P1", 1.005, "ACME", "1.01" }, { "P2", -2.675, "BOLT", "-2.68" },
        { "P3", 3.1, "CLIP", "3.1" } };
    for (const auto& c : cases) {
        records.push_back(addLine(QLatin1String(c.number), 1, QStringLiteral("Bolts"), 1));
        given.insert(given.end(), { c.amount, QLatin1String(c.supplier) });
    }
    // Each call has its own transaction, so the refused one ends before the full one begins.
    const auto moveAll = [&](const std::vector<QVariant>& values) {
        TransactionGuard guard(database);
        RecordMove move(lines, orders);
        move.Copy("ponumber", "ponumber");
        move.Give("amount");
        move.Give("supplier");
        move.MoveAll(records, values);
        guard.Commit();
    };
    try {
        // Five values for three records of two fields each. The list must be refused as a whole,
        // not moved as far as it reaches.
        moveAll({ given.begin(), given.end() - 1 });
        FAIL() << "moved with a value missing";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.status(), BtrieveStatus::InvalidOperation);
    }
    // The same bookmarks are used again, so this succeeds only if the refused call left every line
    // in place.
    moveAll(given);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(orders.FindKey({ QLatin1String(c.number) }));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsString(), QLatin1String(c.stored));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("supplier")).AsString(), QLatin1String(c.supplier));
    }
    EXPECT_EQ(rows(lines), QString());
}

TEST_F(RecordMoveTest, AFailureAtAnyWriteLeavesBothFilesAsTheyWere)
{
    const TBookmark first = addLine(QStringLiteral("P1"), 1, QStringLiteral("Bolts"), 1);
    const TBookmark second = addLine(QStringLiteral("P1"), 2, QStringLiteral("Nuts"), 2);
    // Taken once for all rounds: each must bring back exactly this state, and the two bookmarks
    // must still find their lines in the next round.
    const QString before = rows(lines);
    // Two writes a record: the insert and the delete.
    for (int write = 1; write <= 4; ++write) {
        SCOPED_TRACE(write);
        // Counts 1 and 2 fall in the first record's move, 3 and 4 in the second's. From 3 on the
        // first record has already moved in full, and the rollback must bring it back too.
        FaultInjection::FailAtWrite(write);
        EXPECT_THROW(
            {
                TransactionGuard guard(database);
                RecordMove move(lines, notes);
                toNotes(move);
                move.Move(first, { 1 });
                move.Move(second, { 2 });
                guard.Commit();
            },
            EDatabaseError);
        // Disarmed before the files are read, so the checks below run without the fault.
        FaultInjection::Clear();
        EXPECT_EQ(rows(lines), before);
        EXPECT_EQ(rows(notes), QString());
    }
}

}
