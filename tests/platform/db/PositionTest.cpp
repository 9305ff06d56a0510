// Positions kept through moves: RecNo, RecordCount, MoveBy (near and far,
// into the ends), SetRecNo and bookmarks stay right after inserts, deletes,
// ranges and filters, checked against a second data set that walks the same
// records from the first.

#include <functional>
#include <optional>

#include <QDir>

#include <gtest/gtest.h>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// More records than one read ahead holds, so that far moves skip in the store.
constexpr int kRecords = 60;

// Padding to three digits makes text order the same as number order, so in the fresh file
// number(i) is the record at zero-based place i. It also leaves gaps for later inserts: "P0005"
// sorts between P000 and P001, "P0455" between P045 and P046.
QString number(int i) { return QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')); }

// Two data sets look at one folder. The tests move orders about, while check only steps with First
// and Next, so its list does not rest on the record numbers and jumps being tested. A case that
// sets or cancels a range on orders must change the range member to match, or the two show
// different records.
class PositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
        // The sixty records are committed together, before check opens the same file through a
        // database of its own.
        TransactionGuard transaction(database);
        for (int i = 0; i < kRecords; ++i)
            add(orders, number(i), QStringLiteral("S%1").arg(i % 3), i % 5);
        transaction.Commit();
        // Post leaves the data set on the record just added, here P059, so the tests need this
        // step to start from P000.
        orders.First();
        checkDatabase.SetDirectory(folder);
        check.SetTableName(QStringLiteral("ORDERS"));
        check.Open();
    }

    static void add(TtbTable& table, const QString& ponumber, const QString& supplier, int qty)
    {
        table.Append();
        table.FieldByName(QStringLiteral("ponumber")).SetAsString(ponumber);
        table.FieldByName(QStringLiteral("supplier")).SetAsString(supplier);
        table.FieldByName(QStringLiteral("qty")).SetAsInteger(qty);
        table.Post();
    }

    QString current() const { return orders.FieldByName(QStringLiteral("ponumber")).AsString(); }

    // The records the data set shows, walked by the checking data set under
    // the same index, range and filter.
    QStringList walked()
    {
        // Index and filter are taken from orders at each call, so a case need not repeat them
        // here. The range is instead imitated below by comparing suppliers, which gives the
        // expected records without using SetRange.
        check.SetIndexFieldNames(orders.IndexFieldNames());
        check.SetFilter(orders.Filter());
        check.SetFiltered(orders.Filtered());
        QStringList seen;
        for (check.First(); !check.Eof(); check.Next())
            if (!range || (check.FieldByName(QStringLiteral("supplier")).AsString() == *range))
                seen << check.FieldByName(QStringLiteral("ponumber")).AsString();
        return seen;
    }

public:
    QString folder;
    TtbDatabase database;
    TtbTable orders { &database };
    TtbDatabase checkDatabase;
    TtbTable check { &checkDatabase };
    // The supplier the data set's range keeps, for the walk.
    std::optional<QString> range;
};

struct Case {
    const char* name;
    // Takes the fixture as well as the table, because the range cases must also tell the walk
    // which supplier to keep.
    std::function<void(PositionTest&, TtbTable&)> act;
    // The current record afterwards; empty: not checked (the walk decides).
    QString expected;
};

TEST_F(PositionTest, RecordNumbersAndCountsFollowEveryChange)
{
    TtbDatabase otherDatabase;
    otherDatabase.SetDirectory(folder);
    TtbTable other(&otherDatabase);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    // The change goes in through another database object, so orders has to notice it rather than
    // account for a write of its own.
    auto otherAdds
        = [&](const char* ponumber) { add(other, QLatin1String(ponumber), QStringLiteral("S1"), 1); };
    auto otherDeletes = [&](const char* ponumber) {
        ASSERT_TRUE(other.FindKey({ QLatin1String(ponumber) }));
        other.Delete();
    };

    // The cases run in this order on one cursor and one file: each starts from the position,
    // records, index and filter the one before it left. Adding, removing or reordering a case
    // changes the expected values of those after it.
    const std::vector<Case> cases {
        { "far forward", [](auto&, TtbTable& t) { t.First(), t.MoveBy(40); }, number(40) },
        { "near back", [](auto&, TtbTable& t) { t.MoveBy(-3); }, number(37) },
        { "far back from the last", [](auto&, TtbTable& t) { t.Last(), t.MoveBy(-45); }, number(14) },
        { "past the end",
            [](auto&, TtbTable& t) {
                // The return value is the distance really moved: from P014, fourteen places in, to
                // P059 is 45, not 100. The way back from P059 to P000 likewise gives -59.
                EXPECT_EQ(t.MoveBy(100), 45);
                EXPECT_TRUE(t.Eof());
            },
            number(59) },
        { "past the beginning",
            [](auto&, TtbTable& t) {
                EXPECT_EQ(t.MoveBy(-100), -59);
                EXPECT_TRUE(t.Bof());
            },
            number(0) },
        { "record number far", [](auto&, TtbTable& t) { t.SetRecNo(51); }, number(50) },
        { "record number near", [](auto&, TtbTable& t) { t.SetRecNo(47); }, number(46) },
        { "record number beyond the end stays", [](auto&, TtbTable& t) { t.SetRecNo(kRecords + 5); },
            number(46) },
        { "found by key", [](auto&, TtbTable& t) { t.FindKey({ number(30) }); }, number(30) },
        { "inserted before elsewhere", [&](auto&, TtbTable&) { otherAdds("P0005"); }, number(30) },
        { "deleted before elsewhere", [&](auto&, TtbTable&) { otherDeletes("P001"); }, number(30) },
        { "far forward after the changes", [](auto&, TtbTable& t) { t.MoveBy(20); }, number(50) },
        { "inserted here",
            [](auto&, TtbTable& t) { add(t, QStringLiteral("P0205"), QStringLiteral("S2"), 3); }, "P0205" },
        { "deleted here", [](auto&, TtbTable& t) { t.Delete(); }, number(21) },
        { "deleted the last", [](auto&, TtbTable& t) { t.Last(), t.Delete(); }, number(58) },
        { "edited key moves",
            [](auto&, TtbTable& t) {
                // The record leaves its place after P009 and sorts in after P045. The cursor goes
                // with the record and does not stay at the old number.
                t.FindKey({ number(10) });
                t.Edit();
                t.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P0455"));
                t.Post();
            },
            "P0455" },
        { "bookmark far away",
            [](auto&, TtbTable& t) {
                // P0005 has come in and P001 has gone, so the fifth record is P004.
                t.SetRecNo(5);
                const TBookmark mark = t.GetBookmark();
                t.Last();
                t.GotoBookmark(mark);
            },
            QString() },
        { "range",
            [](PositionTest& test, TtbTable& t) {
                // The index must begin with supplier for a range of one supplier value. Twenty
                // records have S1: P0005 came, P001 went, and P010 still counts as P0455. In the
                // next case Last is number 20, and 18 back is number 2, P004.
                t.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
                t.SetRange({ QStringLiteral("S1") }, { QStringLiteral("S1") });
                test.range = QStringLiteral("S1");
                t.MoveBy(17);
            },
            QString() },
        { "range back from its end", [](auto&, TtbTable& t) { t.Last(), t.MoveBy(-18); }, QString() },
        { "range cancelled",
            [](PositionTest& test, TtbTable& t) {
                t.CancelRange();
                test.range.reset();
            },
            QString() },
        { "filter",
            [](auto&, TtbTable& t) {
                // Back to number order, where twelve records have a quantity of 2: P002, P007 and
                // so on to P057.
                t.SetIndexFieldNames(QStringLiteral("ponumber"));
                t.SetFilter(QStringLiteral("qty = 2"));
                t.SetFiltered(true);
                t.MoveBy(9);
            },
            QString() },
        { "filter back past the beginning", [](auto&, TtbTable& t) { t.MoveBy(-30); }, QString() },
        { "filtered out by an edit",
            [](auto&, TtbTable& t) {
                // The case before ended on P002, so four further is P022. Its new quantity takes
                // it out of the filter, and the cursor must then be on one of the eleven records
                // left.
                t.MoveBy(4);
                t.Edit();
                t.FieldByName(QStringLiteral("qty")).SetAsInteger(3);
                t.Post();
            },
            QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*this, orders);
        const QStringList records = walked();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(current(), c.expected);
        }
        EXPECT_EQ(orders.RecordCount(), records.size());
        const int at = int(records.indexOf(current()));
        // A current record the walk does not show ends the whole test, since the checks below need
        // a real place and the later cases start from here.
        ASSERT_GE(at, 0);
        EXPECT_EQ(orders.RecNo(), at + 1);
        // Moves from a kept position land where the walk says, and keep it.
        const int back = std::min(at, 20);
        // The step back is cut to the records before the cursor, so it never meets the beginning:
        // from place 59 it goes 20 back to number 40, from place 14 it goes 14 back to number 1.
        // Returning by the same distance leaves the next case its starting point.
        EXPECT_EQ(orders.MoveBy(-back), -back);
        EXPECT_EQ(current(), records.value(at - back));
        EXPECT_EQ(orders.RecNo(), at - back + 1);
        EXPECT_EQ(orders.MoveBy(back), back);
        EXPECT_EQ(current(), records.value(at));
    }
}

TEST_F(PositionTest, ACountSeesAnotherProgramsCommit)
{
    orders.MoveBy(10);
    // Asked once before the other commit, so that the second count below would show a number
    // merely remembered from here.
    ASSERT_EQ(orders.RecordCount(), kRecords);
    db::SqlConnection other(QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
        db::SqlConnection::Mode::OpenExisting, 3000);
    other.exec(QStringLiteral("INSERT INTO \"ORDERS.DAT\" (ponumber) VALUES ('P0001')"));
    EXPECT_EQ(orders.RecordCount(), kRecords + 1);
    orders.Refresh();
    // P0001 sorts between P000 and P001, so P010, number 11 until then, becomes number 12 once the
    // data set is refreshed.
    EXPECT_EQ(orders.RecNo(), 12);
}

}
