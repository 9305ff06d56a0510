// Reading in key order: duplicates and case, index selection, keys, ranges,
// filters, search, bookmarks and positions.

#include <functional>
#include <tuple>

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Filter.h"
#include "platform/db/KeySet.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// Fields not listed here, such as voided and podate, are left as Append sets them.
struct Order {
    const char* ponumber;
    const char* supplier;
    double amount;
    int qty;
    bool committed;
};

// Inserted in this order; ponumbers and suppliers mix their case on purpose.
const Order kOrders[] = {
    { "P-003", "beta", 30.0, 2, true },
    { "p-001", "ACME", 10.0, 1, false },
    { "P-002", "acme", 20.0, 2, true },
    { "P-010", "Acme", 100.0, 1, false },
    { "P-005", "zed", 50.0, 2, false },
    { "P-004", "Beta", 40.0, 0, true },
};

// Each test gets its own folder with six orders and starts on p-001, the first in ponumber order.
// The expected lists below can be worked out from kOrders: insertion order matters wherever key
// values are equal.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
        for (const Order& o : kOrders) {
            orders.Append();
            orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(o.ponumber));
            orders.FieldByName(QStringLiteral("supplier")).SetAsString(QLatin1String(o.supplier));
            orders.FieldByName(QStringLiteral("amount")).SetAsFloat(o.amount);
            orders.FieldByName(QStringLiteral("qty")).SetAsInteger(o.qty);
            orders.FieldByName(QStringLiteral("committed")).SetAsBoolean(o.committed);
            orders.Post();
        }
        orders.First();
    }

    // ponumbers from the current record to the end.
    QStringList forward(TDataSet& set, const char* field = "ponumber")
    {
        // Starts at the current record and runs to Eof, so the set is left at its end; a caller
        // that needs its old place must keep a bookmark.
        QStringList seen;
        for (; !set.Eof(); set.Next())
            seen << set.FieldByName(QLatin1String(field)).AsString();
        return seen;
    }

    QStringList all(TDataSet& set, const char* field = "ponumber")
    {
        set.First();
        return forward(set, field);
    }

    // ponumbers from the last record to the first.
    QStringList backward(TDataSet& set)
    {
        QStringList seen;
        // The loop ends when Prior finds nothing before the first record, which sets Bof; that
        // record has been added by then.
        for (set.Last(); !set.Bof(); set.Prior())
            seen << set.FieldByName(QStringLiteral("ponumber")).AsString();
        return seen;
    }

    QString folder;
    TtbDatabase database;
    TtbTable orders { &database };
};

// On the second key ACME, acme and Acme count as one supplier, so ponumber decides among them. On
// qty, P-003 comes before P-002 because it was inserted first, and walking backward must give the
// exact reverse, equal keys included.
TEST_F(NavigationTest, KeysOrderCaseInsensitivelyAndDuplicatesKeepInsertionOrder)
{
    EXPECT_EQ(all(orders), QStringList({ "p-001", "P-002", "P-003", "P-004", "P-005", "P-010" }));
    orders.SetIndexName(QStringLiteral(" 1 - supplier+ponumber"));
    EXPECT_EQ(all(orders), QStringList({ "p-001", "P-002", "P-010", "P-003", "P-004", "P-005" }));
    orders.SetIndexFieldNames(QStringLiteral("qty"));
    EXPECT_EQ(all(orders), QStringList({ "P-004", "p-001", "P-010", "P-003", "P-002", "P-005" }));
    EXPECT_EQ(backward(orders), QStringList({ "P-005", "P-002", "P-003", "P-010", "p-001", "P-004" }));
}

TEST_F(NavigationTest, CaseSensitiveAndDescendingSegments)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("LINES"));
    lines.Open();
    const char* descriptions[] = { "bolt", "Anchor", "anchor", "Bolt" };
    const double costs[] = { 1.5, 3.0, 1.5, 2.0 };
    for (int i = 0; i < 4; ++i) {
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P"));
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(i + 1);
        lines.FieldByName(QStringLiteral("descr")).SetAsString(QLatin1String(descriptions[i]));
        lines.FieldByName(QStringLiteral("cost")).SetAsFloat(costs[i]);
        lines.Post();
    }
    // This key keeps case apart, so both capitalised descriptions come before the lower-case ones.
    lines.SetIndexName(QStringLiteral("1"));
    EXPECT_EQ(all(lines, "descr"), QStringList({ "Anchor", "Bolt", "anchor", "bolt" }));
    lines.SetIndexName(QStringLiteral("cost"));
    // Cost runs downward: 3.0, 2.0, then the two lines at 1.5. Those two stay in insertion order,
    // 1 before 3, although the key is descending.
    EXPECT_EQ(all(lines, "polineno"), QStringList({ "2", "4", "1", "3" }));
    EXPECT_TRUE(lines.FindKey({ 2.0 }));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 4);
    lines.Next();
    lines.Next();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 3);
}

// An index can be chosen by its number, by its fields in either case, or by both together. When
// number and fields disagree, as in " 1 - ponumber", the choice is refused and not settled in
// favour of one of them.
TEST_F(NavigationTest, IndexNamesAndFieldListsChooseKeys)
{
    struct Case {
        const char* indexName;
        const char* indexFieldNames;
        int status; // 0: accepted
        const char* firstField;
    };
    const Case cases[] = {
        { " 1 - supplier+ponumber", "", 0, "supplier" },
        { "1", "", 0, "supplier" },
        { "SUPPLIER+ponumber", "", 0, "supplier" },
        { "qty", "", 0, "qty" },
        { " 1 - ponumber", "", BtrieveStatus::InvalidKeyNumber, "" },
        { " 7 - ponumber", "", BtrieveStatus::InvalidKeyNumber, "" },
        { "", "supplier", 0, "supplier" },
        { "", "ponumber", 0, "ponumber" },
        { "", "podate", BtrieveStatus::InvalidKeyNumber, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.indexName) + "/" + c.indexFieldNames);
        // Each case starts from the same index, so that after a refusal the test can tell that the
        // old one is still in use.
        orders.SetIndexFieldNames(QStringLiteral("ponumber"));
        try {
            if (*c.indexName)
                orders.SetIndexName(QLatin1String(c.indexName));
            else
                orders.SetIndexFieldNames(QLatin1String(c.indexFieldNames));
            // Reached only when nothing was thrown, so a case that should be refused fails here.
            EXPECT_EQ(c.status, 0);
            EXPECT_EQ(orders.IndexFields().first(), QLatin1String(c.firstField));
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_EQ(orders.IndexFields().first(), QStringLiteral("ponumber"));
        }
    }
}

// No key covers supplier and qty together. The order is acme with 1, 1, 2, then beta with 0, 2,
// then zed; p-001 stays before P-010 on equal values because it was inserted first.
TEST_F(NavigationTest, FieldsWithoutAKeyOrderTheRecordsWhereAllowed)
{
    orders.SetUnkeyedOrders(true);
    orders.SetIndexFieldNames(QStringLiteral("supplier;qty"));
    EXPECT_EQ(all(orders), QStringList({ "p-001", "P-010", "P-002", "P-004", "P-003", "P-005" }));
    EXPECT_EQ(backward(orders), QStringList({ "P-005", "P-003", "P-004", "P-002", "P-010", "p-001" }));
    // One value for an order of two fields finds the first record with that supplier: P-004 with
    // qty 0, the fourth in this order.
    ASSERT_TRUE(orders.FindKey({ QStringLiteral("BETA") }));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    EXPECT_EQ(orders.RecNo(), 4);
    // A field the file lacks is still refused, and the order stays.
    EXPECT_THROW(orders.SetIndexFieldNames(QStringLiteral("nosuchfield")), EDatabaseError);
    EXPECT_EQ(orders.IndexFieldNames(), QStringLiteral("supplier;qty"));
}

TEST_F(NavigationTest, FindKeyAndFindNearest)
{
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("P-001") }));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("p-001"));
    // A key must match whole: "P-00" is only the start of some numbers, so the search fails and
    // the table stays where it was.
    EXPECT_FALSE(orders.FindKey({ QStringLiteral("P-00") }));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("p-001"));
    orders.FindNearest({ QStringLiteral("p-004") });
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    // Without an exact match the nearest record is the next greater one, so P-006 leads to P-010.
    // Beyond the last key the table shows its last record with Eof set.
    orders.FindNearest({ QStringLiteral("P-006") });
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-010"));
    orders.FindNearest({ QStringLiteral("Q") });
    EXPECT_TRUE(orders.Eof());
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-010"));

    orders.SetIndexName(QStringLiteral("1"));
    // A search may give fewer values than the key has segments; it stops on the first match,
    // P-003, and a walk goes on from there in key order.
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("BETA") }));
    EXPECT_EQ(forward(orders), QStringList({ "P-003", "P-004", "P-005" }));
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("beta"), QStringLiteral("p-004") }));
    EXPECT_THROW(
        orders.FindKey({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }), EDatabaseError);
    // Besides too many values, a text holding a null character is refused, and so is text that is
    // no number on the qty key.
    EXPECT_THROW(orders.FindKey({ QStringLiteral("beta"), QString(QStringLiteral("P-0") + QChar(0)) }), EDatabaseError);
    orders.SetIndexName(QStringLiteral("qty"));
    EXPECT_THROW(orders.FindKey({ QStringLiteral("two") }), EDatabaseError);

    // A key longer than its field is sought as the field keeps it: cut.
    orders.SetIndexFieldNames(QStringLiteral("ponumber"));
    orders.Append();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P-0123456789"));
    orders.Post();
    // The sought text has 15 characters and matches the stored 12 once it is cut to the field's
    // width; case is ignored as usual.
    EXPECT_TRUE(orders.FindKey({ QStringLiteral("p-0123456789XYZ") }));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-0123456789"));
}

// A read of one record shows it and keeps it through later reads that find
// nothing, whatever was read or written before: the batches of single
// records are made again from those no longer shown, never from the one
// shown.
TEST_F(NavigationTest, SingleRecordReadsShowTheirOwnRecord)
{
    ASSERT_TRUE(orders.FindKey({ QStringLiteral("P-002") }));
    const TBookmark second = orders.GetBookmark();
    struct Step {
        const char* name;
        std::function<void(TtbTable&)> read;
        const char* shown;
        double amount;
    };
    // The steps run in order on one table and build on each other: a search that finds nothing
    // must still show the record of the step before. The amount is checked along with the number,
    // so a mix of two records would be noticed.
    const Step steps[] = {
        { "found", [](TtbTable& t) { t.FindKey({ QStringLiteral("P-005") }); }, "P-005", 50.0 },
        { "not found", [](TtbTable& t) { t.FindKey({ QStringLiteral("P-006") }); }, "P-005", 50.0 },
        { "found by other case", [](TtbTable& t) { t.FindKey({ QStringLiteral("P-001") }); }, "p-001", 10.0 },
        { "bookmark", [&](TtbTable& t) { t.GotoBookmark(second); }, "P-002", 20.0 },
        { "not found again", [](TtbTable& t) { t.FindKey({ QStringLiteral("P-000") }); }, "P-002", 20.0 },
        { "located", [](TtbTable& t) { t.Locate(QStringLiteral("supplier"), QStringLiteral("zed")); }, "P-005",
            50.0 },
        { "posted",
            [](TtbTable& t) {
                // Edits the record the step before located, P-005; the later steps expect its new
                // amount, 55, also after the table has been elsewhere.
                t.Edit();
                t.FieldByName(QStringLiteral("amount")).SetAsFloat(55.0);
                t.Post();
            },
            "P-005", 55.0 },
        { "found after the post", [](TtbTable& t) { t.FindKey({ QStringLiteral("P-010") }); }, "P-010", 100.0 },
        { "the posted one again", [](TtbTable& t) { t.FindKey({ QStringLiteral("p-005") }); }, "P-005", 55.0 },
        { "not found at the end", [](TtbTable& t) { t.FindKey({ QStringLiteral("Q") }); }, "P-005", 55.0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.read(orders);
        EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QLatin1String(step.shown));
        EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsFloat(), step.amount);
    }
}

TEST_F(NavigationTest, RangesLimitTheRecords)
{
    orders.SetIndexName(QStringLiteral("1"));
    // Bounds that give just the first segment take in all records with that supplier, whatever
    // their ponumber, and both ends are inclusive.
    orders.SetRange({ QStringLiteral("ACME") }, { QStringLiteral("acme") });
    EXPECT_EQ(all(orders), QStringList({ "p-001", "P-002", "P-010" }));
    EXPECT_EQ(orders.RecordCount(), 3);
    orders.SetRange({ QStringLiteral("acme"), QStringLiteral("P-002") },
        { QStringLiteral("beta"), QStringLiteral("P-003") });
    // With both segments given, p-001 falls before the lower bound and P-004 behind the upper one,
    // although their suppliers lie within the range.
    EXPECT_EQ(all(orders), QStringList({ "P-002", "P-010", "P-003" }));
    // The bounds need not exist as keys: both spellings of beta sort between "b" and "c".
    orders.SetRange({ QStringLiteral("b") }, { QStringLiteral("c") });
    EXPECT_EQ(all(orders), QStringList({ "P-003", "P-004" }));
    // The table is already at the end of the range, so this does not move it. Cancelling the range
    // keeps P-004 as the current record while the count grows to 6.
    orders.Next();
    orders.CancelRange();
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    EXPECT_EQ(orders.RecordCount(), 6);
    orders.SetIndexName(QStringLiteral("qty"));
    orders.SetRange({ 1 }, { 2 });
    EXPECT_EQ(all(orders), QStringList({ "p-001", "P-010", "P-003", "P-002", "P-005" }));
}

TEST_F(NavigationTest, FiltersSelectRecords)
{
    struct Case {
        const char* filter;
        TFilterOptions options;
        QStringList expected;
    };
    // A final * asks for values that start with the text, so <> 'B*' drops both spellings of beta;
    // with foNoPartialCompare the star is an ordinary character and nothing matches. "and" binds
    // tighter than "or". A quoted number is compared as a number: 40 < '100' holds, which it would
    // not as text. In like, case is ignored and _ stands for itself, or 'P_00%' would find P-002.
    const Case cases[] = {
        { "Committed=False and Voided=False", {}, { "p-001", "P-005", "P-010" } },
        { "committed", {}, { "P-002", "P-003", "P-004" } },
        { "not (committed) and amount > 50", {}, { "P-010" } },
        { "supplier = 'acme' or qty = 0", {}, { "P-002", "P-004" } },
        { "supplier = 'acme'", foCaseInsensitive, { "p-001", "P-002", "P-010" } },
        { "supplier <> 'B*'", foCaseInsensitive, { "p-001", "P-002", "P-005", "P-010" } },
        { "SUPPLIER = 'B*'", foNoPartialCompare, {} },
        { "amount >= 30.0 and amount < '100'", {}, { "P-003", "P-004", "P-005" } },
        { "(qty=2)and(supplier='zed')or ponumber='P-010'", {}, { "P-005", "P-010" } },
        { "qty <> '2'", {}, { "p-001", "P-004", "P-010" } },
        { "[ponumber] = \"P-002\"", {}, { "P-002" } },
        { "ponumber like '%00%'", {}, { "p-001", "P-002", "P-003", "P-004", "P-005" } },
        { "ponumber like 'p%1%'", {}, { "p-001", "P-010" } },
        { "ponumber like 'P_00%'", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The old filter is switched off first, so that it is not applied for a moment with the
        // next case's options.
        orders.SetFiltered(false);
        orders.SetFilterOptions(c.options);
        orders.SetFilter(QLatin1String(c.filter));
        orders.SetFiltered(true);
        EXPECT_EQ(all(orders), c.expected);
        EXPECT_EQ(orders.RecordCount(), c.expected.size());
    }
}

TEST_F(NavigationTest, AFilterThatDoesNotParseIsRefusedAndChangesNothing)
{
    // This filter selects the 3 records with qty 2; after each refusal the same text and the same
    // count must still be there.
    orders.SetFilter(QStringLiteral("qty = 2"));
    orders.SetFiltered(true);
    // The list covers a missing value, an unknown field, values that do not fit their field's
    // type, an open quote or bracket, and text left over after a complete condition.
    const char* bad[] = { "qty = ", "nosuchfield = 1", "qty = 'two'", "supplier = 'open", "(qty = 1",
        "qty = 1 junk", "qty = 1; DROP TABLE x", "podate = 'yesterday'" };
    for (const char* filter : bad) {
        SCOPED_TRACE(filter);
        try {
            orders.SetFilter(QLatin1String(filter));
            FAIL() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(filter))) << e.what();
        }
        EXPECT_EQ(orders.Filter(), QStringLiteral("qty = 2"));
        EXPECT_EQ(orders.RecordCount(), 3);
    }
}

TEST_F(NavigationTest, QuotedValuesNeverBreakOutOfAFilter)
{
    // The inner quotes must stay part of one text value. If the first of them ended it, the rest
    // would read as a condition that is true for every record, and the count would be 6 instead of
    // 0.
    const QString hostile = QStringLiteral("x' or '1'='1");
    orders.SetFilter(QStringLiteral("supplier = ") + QuotedStr(hostile));
    orders.SetFiltered(true);
    EXPECT_EQ(orders.RecordCount(), 0);
}

TEST_F(NavigationTest, LocateAndLookup)
{
    // In ponumber order the first supplier starting with "be" in either case is that of P-003.
    // Without loCaseInsensitive no supplier starts with "BE", and the failed search leaves the
    // table there.
    EXPECT_TRUE(
        orders.Locate(QStringLiteral("supplier"), QStringLiteral("BE"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-003"));
    EXPECT_FALSE(orders.Locate(QStringLiteral("supplier"), QStringLiteral("BE"), loPartialKey));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-003"));
    // Several fields take a list with one value for each; a single value for two fields is refused
    // at the end of this test.
    EXPECT_TRUE(orders.Locate(QStringLiteral("supplier;qty"), QVariantList { QStringLiteral("Beta"), 0 }));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    // Lookup answers from another record without moving: one list for several result fields, a
    // null value when no record matches. The table is still on P-004 afterwards.
    EXPECT_EQ(
        orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("P-010"), QStringLiteral("amount;supplier")),
        QVariant(QVariantList { 100.0, QStringLiteral("Acme") }));
    EXPECT_TRUE(
        orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("none"), QStringLiteral("amount")).isNull());
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    EXPECT_THROW(orders.Locate(QStringLiteral("supplier;qty"), QStringLiteral("x")), EDatabaseError);
}

TEST_F(NavigationTest, FieldColumnsAreTheRecordsShownInOrderWithoutMoving)
{
    orders.SetIndexName(QStringLiteral("1"));
    // The range keeps the suppliers acme and beta, which is five records, and the filter then
    // drops P-004 for its qty of 0.
    orders.SetRange({ QStringLiteral("ACME") }, { QStringLiteral("beta") });
    orders.SetFilter(QStringLiteral("qty > 0"));
    orders.SetFiltered(true);
    orders.First();
    orders.Next();
    // A pending change is stored first, as a walk's first move would store it.
    orders.Edit();
    orders.FieldByName(QStringLiteral("amount")).SetAsFloat(25.0);
    // The table stands on P-002 with an unsaved amount of 25. The call posts it before reading, so
    // the column shows 25 and not 20, and the table is back in browse on the same record.
    const TFieldColumns columns = orders.ReadFieldColumns({ "ponumber", "amount", "committed" });
    EXPECT_EQ(orders.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-002"));
    QStringList seen;
    for (int i = 0; i < columns.RecordCount(); ++i)
        seen << QStringLiteral("%1 %2 %3")
                    .arg(columns.Value(i, 0).toString())
                    .arg(columns.AsFloat(i, 1))
                    .arg(columns.AsBoolean(i, 2));
    EXPECT_EQ(seen, QStringList({ "p-001 10 0", "P-002 25 1", "P-010 100 0", "P-003 30 1" }));
    // Rows count from 0, so bookmark 2 belongs to the third record, P-010.
    orders.GotoBookmark(columns.Bookmark(2));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-010"));
    EXPECT_THROW(orders.ReadFieldColumns({ "nosuchfield" }), EDatabaseError);
}

// A key set answers every question as FindKey does (case, blank padding,
// numbers given as text, several segments) without moving the data set;
// it holds the records the data set shows when read, and no others.
TEST_F(NavigationTest, KeySetAnswersAsFindKeyWithoutMoving)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("LINES"));
    lines.Open();
    // The two lines differ in the case of ponumber, which that key ignores, and of descr, where
    // the key does not.
    for (const auto& [ponumber, lineNo, descr, cost] :
        { std::tuple { "P", 1, "bolt", 1.5 }, { "p", 2, "Anchor", 3.0 } }) {
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(ponumber));
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(lineNo);
        lines.FieldByName(QStringLiteral("descr")).SetAsString(QLatin1String(descr));
        lines.FieldByName(QStringLiteral("cost")).SetAsFloat(cost);
        lines.Post();
    }
    struct Case {
        TtbTable* table;
        const char* index;
        QVariantList key;
        bool held;
    };
    // The expected answer serves both the key set and FindKey, so a rule added to one of them
    // alone would fail here. Trailing blanks do not count, "0" and "2" as text work on number
    // fields, and "BOLT" is missed because the descr key keeps case.
    const Case cases[] = {
        { &orders, "ponumber", { QStringLiteral("P-010") }, true },
        { &orders, "ponumber", { QStringLiteral("p-005") }, true },
        { &orders, "ponumber", { QStringLiteral("P-01") }, false },
        { &orders, "supplier;ponumber", { QStringLiteral("acme"), QStringLiteral("P-001") }, true },
        { &orders, "supplier;ponumber", { QStringLiteral("ACME  "), QStringLiteral("p-002") }, true },
        { &orders, "supplier;ponumber", { QStringLiteral("acme        "), QStringLiteral("P-001") }, true },
        { &orders, "supplier;ponumber", { QStringLiteral("acme"), QStringLiteral("P-003") }, false },
        { &orders, "qty", { 2 }, true },
        { &orders, "qty", { QStringLiteral("0") }, true },
        { &orders, "qty", { 3 }, false },
        { &lines, "ponumber;polineno", { QStringLiteral("p"), 1 }, true },
        { &lines, "ponumber;polineno", { QStringLiteral("P"), QStringLiteral("2") }, true },
        { &lines, "ponumber;polineno", { QStringLiteral("P"), 3 }, false },
        { &lines, "descr", { QStringLiteral("bolt") }, true },
        { &lines, "descr", { QStringLiteral("BOLT") }, false },
        { &lines, "cost", { 1.5 }, true },
        { &lines, "cost", { 2.0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.index), c.key.first().toString()).toStdString());
        // The index has to be chosen before the key set is built, because the set answers for the
        // key in use at that time.
        c.table->SetIndexFieldNames(QLatin1String(c.index));
        c.table->First();
        const qint64 before = c.table->GetBookmark().recordId;
        const TKeySet keys(*c.table);
        EXPECT_EQ(keys.Contains(c.key), c.held);
        // FindKey moves the table when it succeeds, so it is called after the position has been
        // compared.
        EXPECT_EQ(c.table->GetBookmark().recordId, before);
        EXPECT_EQ(c.table->FindKey(c.key), c.held);
    }

    orders.SetIndexFieldNames(QStringLiteral("qty"));
    // Values that FindKey would refuse, text that is no number or more values than the key has,
    // are errors here too and not a plain "not found".
    EXPECT_THROW(TKeySet(orders).Contains({ QStringLiteral("two") }), EDatabaseError);
    EXPECT_THROW(TKeySet(orders).Contains({ 1, 2 }), EDatabaseError);
    orders.SetIndexFieldNames(QStringLiteral("ponumber"));
    orders.SetRange({ QStringLiteral("P-002") }, { QStringLiteral("P-004") });
    // The set is built within the range and keeps those records: cancelling the range does not
    // bring in P-005, nor does P-003A enter it when added later, though it falls between the
    // bounds.
    const TKeySet ranged(orders);
    orders.CancelRange();
    orders.Append();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P-003A"));
    orders.Post();
    EXPECT_TRUE(ranged.Contains({ QStringLiteral("P-003") }));
    EXPECT_FALSE(ranged.Contains({ QStringLiteral("P-005") }));
    EXPECT_FALSE(ranged.Contains({ QStringLiteral("P-003A") }));
}

TEST_F(NavigationTest, BookmarksRecordNumbersAndMoveBy)
{
    // MoveBy returns how far it really went. From record 1 it reaches 4; asked for 10 more it
    // finds 2, stops on the last record and sets Eof; then -2 leads back to 4.
    EXPECT_EQ(orders.MoveBy(3), 3);
    EXPECT_EQ(orders.RecNo(), 4);
    const TBookmark mark = orders.GetBookmark();
    EXPECT_EQ(orders.MoveBy(10), 2);
    EXPECT_TRUE(orders.Eof());
    EXPECT_EQ(orders.MoveBy(-2), -2);
    orders.GotoBookmark(mark);
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-004"));
    // Record numbers count from 1 in the current order, so 2 is P-002.
    orders.SetRecNo(2);
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-002"));
    orders.GotoBookmark(mark);
    orders.Delete();
    EXPECT_FALSE(orders.BookmarkValid(mark));
    // A bookmark to a deleted record is refused and does not lead to a neighbour.
    EXPECT_THROW(orders.GotoBookmark(mark), EDatabaseError);
}

// A pass deletes records it read by their bookmarks, the current one among
// them, without moving; its next move goes on from where it stood.
TEST_F(NavigationTest, DeleteAtRemovesRecordsByBookmarkAndTheWalkGoesOn)
{
    ASSERT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("p-001"));
    const TBookmark first = orders.GetBookmark();
    orders.Next();
    const TBookmark second = orders.GetBookmark();
    // From P-002 this reaches P-004, the fourth record; the table then returns to P-002 before the
    // deletions start.
    orders.MoveBy(2);
    const TBookmark fourth = orders.GetBookmark();
    orders.GotoBookmark(second);
    orders.DeleteAt(fourth);
    // Deletes the record the table stands on. The Next below must give P-003: moving on already at
    // the deletion would make it skip one record.
    orders.DeleteAt(second);
    EXPECT_FALSE(orders.BookmarkValid(second));
    orders.Next();
    EXPECT_EQ(forward(orders), QStringList({ "P-003", "P-005", "P-010" }));
    // Deleting a second time is an error, so a pass cannot take a record already gone for one it
    // has removed.
    EXPECT_THROW(orders.DeleteAt(second), EDatabaseError);
    orders.DeleteAt(first);
    EXPECT_EQ(all(orders), QStringList({ "P-003", "P-005", "P-010" }));
    EXPECT_EQ(orders.RecordCount(), 3);
}

// A walk that steps over the end of what it read ahead and goes back to a
// record it passed (by its bookmark), then on again, shows every record once
// and each as last written: by the walk itself in either batch, or by another
// data set of this process. Both batches are kept for such a return, each
// with the records the walk rewrote in it.
TEST_F(NavigationTest, AWalkBackToARecordJustPassedAndOnShowsEachRecordOnceAsWritten)
{
    // Padding to three digits makes the text order equal the numeric order, and "Q-" puts these 40
    // records behind the six P-orders.
    const auto po = [](int k) { return QStringLiteral("Q-%1").arg(k, 3, 10, QLatin1Char('0')); };
    const auto amount = [](TDataSet& set) { return set.FieldByName(QStringLiteral("amount")).AsFloat(); };
    for (int k = 0; k < 40; ++k) {
        orders.Append();
        orders.FieldByName(QStringLiteral("ponumber")).SetAsString(po(k));
        orders.FieldByName(QStringLiteral("amount")).SetAsFloat(k);
        orders.Post();
    }
    TtbTable other(&database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    const auto rewrite = [&](TDataSet& set, int k, double value) {
        // The other table has to find the record first; the walking table already stands on the
        // one it rewrites, and searching would disturb the walk under test.
        if (&set == &other) {
            ASSERT_TRUE(other.FindKey({ po(k) }));
        }
        set.Edit();
        set.FieldByName(QStringLiteral("amount")).SetAsFloat(value);
        set.Post();
    };
    // Where the walk rewrites a record: before stepping over the first
    // batch's end (16 records: the 6 P-orders and ), after, or
    // another data set does after.
    enum class Writer { None, WalkBefore, WalkAfter, Other };
    // A first batch of 16 records holds the six P-orders and Q-000 to Q-009. So Q-005, Q-006 and
    // Q-007 lie in the first batch and Q-012 in the second, and the walk to Q-012 crosses the
    // boundary.
    for (const Writer writer : { Writer::None, Writer::WalkBefore, Writer::WalkAfter, Writer::Other }) {
        SCOPED_TRACE(int(writer));
        QHash<QString, double> expected;
        // Each round has its own thousands: Q-005 is 5 in the first round and 2005 in the third. A
        // value left over from an earlier round is therefore noticed.
        for (int k = 0; k < 40; ++k)
            expected[po(k)] = k + 1000.0 * int(writer);
        for (int k = 0; k < 40; ++k)
            rewrite(other, k, expected[po(k)]);
        // In a transaction, as a posting walks: an edit there works on the
        // record as read ahead, which it rewrites in place.
        database.StartTransaction();
        orders.First();
        TBookmark passed;
        // The bookmark is taken at Q-005 on the way. The loop has no check for the end and relies
        // on Q-012 being there.
        while (orders.FieldByName(QStringLiteral("ponumber")).AsString() != po(12)) {
            if (orders.FieldByName(QStringLiteral("ponumber")).AsString() == po(5))
                passed = orders.GetBookmark();
            // The assignment inside the call notes the new amount as expected while it is written,
            // so the two cannot differ.
            if (writer == Writer::WalkBefore && orders.FieldByName(QStringLiteral("ponumber")).AsString() == po(7))
                rewrite(orders, 7, expected[po(7)] = -7);
            orders.Next();
        }
        if (writer == Writer::WalkAfter)
            rewrite(orders, 12, expected[po(12)] = -12);
        // Q-006 has been passed already, but the walk meets it again after going back to Q-005 and
        // must then show the other table's value.
        if (writer == Writer::Other)
            rewrite(other, 6, expected[po(6)] = -6);

        orders.GotoBookmark(passed);
        QStringList seen;
        for (; !orders.Eof(); orders.Next()) {
            const QString number = orders.FieldByName(QStringLiteral("ponumber")).AsString();
            seen << number;
            EXPECT_EQ(amount(orders), expected.value(number)) << number.toStdString();
        }
        QStringList rest;
        // From Q-005 on there are 35 records; comparing the whole list finds a record shown twice
        // or left out where the batches meet.
        for (int k = 5; k < 40; ++k)
            rest << po(k);
        EXPECT_EQ(seen, rest);
        database.Commit();
    }
}

// A range puts the data set on its first record, and callers move to the
// first record again: that shows the records as stored whatever happened
// between the two, and scrolls as any other move does.
TEST_F(NavigationTest, FirstAfterARangeShowsTheRecordsAsStored)
{
    TtbTable other(&database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    const auto setAmount = [](TDataSet& set, double value) {
        set.Edit();
        set.FieldByName(QStringLiteral("amount")).SetAsFloat(value);
        set.Post();
    };
    // P-000 with supplier acme falls into the range and before p-001, so it becomes the record
    // that First has to show.
    const auto addFirst = [&](double amount) {
        other.Append();
        other.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P-000"));
        other.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("acme"));
        other.FieldByName(QStringLiteral("amount")).SetAsFloat(amount);
        other.Post();
    };
    struct Case {
        const char* name;
        std::function<void()> before; // before the range is set
        std::function<void()> between; // between the range and First
        QStringList expected; // ponumber:amount from the first record on
    };
    const auto none = [] {};
    const QStringList stored { "p-001:10", "P-002:20", "P-010:100" };
    // In the last case the range is set while P-000 exists, so the table lands on it; the rollback
    // then removes it, and First must not show the record it had read. The other cases change the
    // position or the data after the range is set.
    const Case cases[] = {
        { "nothing", none, none, stored },
        { "moved away", none, [&] { orders.Next(); orders.Next(); }, stored },
        { "another data set rewrote the first", none,
          [&] {
              ASSERT_TRUE(other.FindKey({ QStringLiteral("p-001") }));
              setAmount(other, 11);
          },
          { "p-001:11", "P-002:20", "P-010:100" } },
        { "another data set added one before", none, [&] { addFirst(5); },
          { "P-000:5", "p-001:10", "P-002:20", "P-010:100" } },
        { "this data set rewrote the second", none, [&] { orders.Next(); setAmount(orders, 21); },
          { "p-001:10", "P-002:21", "P-010:100" } },
        { "the first was rolled back", [&] { database.Mark(); addFirst(5); }, [&] { database.RollbackToMark(); },
          stored },
    };
    orders.SetIndexName(QStringLiteral("1"));
    QStringList scrolls;
    orders.BeforeScroll = [&](TDataSet&) { scrolls << QStringLiteral("BeforeScroll"); };
    orders.AfterScroll = [&](TDataSet&) { scrolls << QStringLiteral("AfterScroll"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a transaction, as a posting reads: what it read there holds
        // until its own process writes or rolls back.
        database.StartTransaction();
        // The order of the steps is the point: prepare, set the range, interfere, then call First
        // and look.
        c.before();
        orders.SetRange({ QStringLiteral("acme") }, { QStringLiteral("acme") });
        c.between();
        // Setting the range and the step after it may scroll as well; clearing the list leaves
        // just the events of First.
        scrolls.clear();
        orders.First();
        // The table may already be on the first record, yet First must raise both events, once
        // each and in this order.
        EXPECT_EQ(scrolls, QStringList({ "BeforeScroll", "AfterScroll" }));
        EXPECT_TRUE(orders.Bof());
        EXPECT_EQ(orders.RecNo(), 1);
        QStringList seen;
        for (; !orders.Eof(); orders.Next())
            seen << orders.FieldByName(QStringLiteral("ponumber")).AsString() + QLatin1Char(':')
                    + orders.FieldByName(QStringLiteral("amount")).AsString();
        EXPECT_EQ(seen, c.expected);
        // Takes back the changed amounts and the added record, so the next case finds the stored
        // records unchanged.
        database.Rollback();
    }
}

// The walk stands on P-002 when another workstation adds P-0025, which sorts right behind it, and
// deletes P-004 further on. No transaction is open, and both changes must show in the rest of the
// walk.
TEST_F(NavigationTest, ScanningSeesRecordsWrittenMeanwhile)
{
    TtbDatabase otherDatabase;
    otherDatabase.SetDirectory(folder);
    TtbTable other(&otherDatabase);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    orders.First();
    orders.Next();
    other.Append();
    other.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P-0025"));
    other.Post();
    other.FindKey({ QStringLiteral("P-004") });
    other.Delete();
    EXPECT_EQ(forward(orders), QStringList({ "P-002", "P-0025", "P-003", "P-005", "P-010" }));
}

// A range without records has no current one: fields read as null, the record number is 0, moves
// go nowhere without an error, and Delete is refused.
TEST_F(NavigationTest, EmptyDataSetIsBothBofAndEof)
{
    orders.SetIndexName(QStringLiteral("1"));
    orders.SetRange({ QStringLiteral("nobody") }, { QStringLiteral("nobody") });
    EXPECT_TRUE(orders.IsEmpty());
    EXPECT_TRUE(orders.Bof());
    EXPECT_TRUE(orders.Eof());
    EXPECT_EQ(orders.RecordCount(), 0);
    EXPECT_EQ(orders.RecNo(), 0);
    EXPECT_TRUE(orders.FieldByName(QStringLiteral("ponumber")).IsNull());
    EXPECT_EQ(orders.MoveBy(1), 0);
    EXPECT_THROW(orders.Delete(), EDatabaseError);
}

// A key value written past the record manager in another storage class
// (text in a date or number column, a fraction in a whole-number one) ends a
// scan in that key's order with an error naming it, instead of meeting the
// record again and again; the other keys still read every record.
TEST_F(NavigationTest, AKeyValueOfAnotherStorageClassEndsTheScanWithAnError)
{
    for (const char* stored : { "'2026-01-05'", "2.5" }) {
        SCOPED_TRACE(stored);
        {
            // Writes straight to the store, past the checks of the table layer. The block closes
            // this connection before the table reads again.
            db::SqlConnection other(QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
                db::SqlConnection::Mode::OpenExisting, 3000);
            other.exec(QStringLiteral("UPDATE \"ORDERS.DAT\" SET qty = %1 WHERE ponumber = 'P-003'")
                           .arg(QLatin1String(stored)));
        }
        int read = 0;
        std::string error;
        try {
            // Choosing the index lies within the try as well, so a refusal raised there is caught
            // and checked in the same way.
            orders.SetIndexFieldNames(QStringLiteral("qty"));
            // The file has 6 records, so the bound ends the loop at 7 if the scan goes round in
            // circles; the check below then fails instead of the test never ending.
            for (orders.First(); !orders.Eof() && read <= 6; orders.Next())
                ++read;
        } catch (const EDatabaseError& refused) {
            error = refused.what();
        }
        EXPECT_LE(read, 6) << "the scan ends";
        EXPECT_NE(error.find("the key field qty of record"), std::string::npos) << error;
        orders.SetIndexFieldNames(QStringLiteral("ponumber"));
        // The order by ponumber does not use the odd value, so the same six records can still be
        // read.
        EXPECT_EQ(all(orders).size(), 6);
    }
}

}
