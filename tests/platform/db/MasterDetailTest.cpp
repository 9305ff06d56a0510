// Master-detail links: one and several fields, a detail of a detail, new
// detail records, and when the detail follows.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/db/FollowersDeferred.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// Three tables form a chain: lines follow orders by one field, and notes follow lines by two. A
// move in orders can therefore change what both of the others show.
class MasterDetailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        for (TtbTable* table : {&orders, &lines, &notes})
            table->SetDatabase(&database);
        orders.SetTableName(QStringLiteral("ORDERS"));
        lines.SetTableName(QStringLiteral("LINES"));
        notes.SetTableName(QStringLiteral("NOTES"));
        orders.Open();
        lines.Open();
        notes.Open();
        for (const char* order : {"A", "B", "C"}) {
            orders.Append();
            orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(order));
            orders.Post();
        }
        const char* lineRows[][2] = {{"A", "1"}, {"A", "2"}, {"C", "1"}, {"a", "3"}};
        for (const auto& row : lineRows) {
            lines.Append();
            lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(row[0]));
            lines.FieldByName(QStringLiteral("polineno")).SetAsString(QLatin1String(row[1]));
            lines.Post();
        }
        const char* noteRows[][3] = {{"A", "1", "first"}, {"A", "2", "second"}, {"A", "1", "again"}, {"C", "1", "third"}};
        for (const auto& row : noteRows) {
            notes.Append();
            notes.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(row[0]));
            notes.FieldByName(QStringLiteral("polineno")).SetAsString(QLatin1String(row[1]));
            notes.FieldByName(QStringLiteral("text")).SetAsString(QLatin1String(row[2]));
            notes.Post();
        }
        // The links are set after the rows are in. With a link in place a new line would take its
        // order number from the master's current record.
        lines.SetMasterSource(&orderSource);
        lines.SetMasterFields(QStringLiteral("ponumber"));
        notes.SetMasterSource(&lineSource);
        notes.SetMasterFields(QStringLiteral("ponumber;polineno"));
        orders.First();
    }

    // Reads the whole set and leaves it at its end, so calling it on a master also moves that
    // master's details.
    static QStringList rows(TDataSet& set, const char* field)
    {
        QStringList seen;
        for (set.First(); !set.Eof(); set.Next())
            seen << set.FieldByName(QLatin1String(field)).AsString();
        return seen;
    }

    QString folder;
    TtbDatabase database;
    TtbTable orders, lines, notes;
    TDataSource orderSource{&orders};
    TDataSource lineSource{&lines};
};

TEST_F(MasterDetailTest, DetailsFollowTheirMasterDownTwoLevels)
{
    EXPECT_EQ(rows(lines, "polineno"), QStringList({"1", "2", "3"}));
    lines.First();
    EXPECT_EQ(rows(notes, "text"), QStringList({"first", "again"}));
    orders.Next();
    // Order B has no lines, and a detail whose master is empty must be empty too.
    EXPECT_TRUE(lines.IsEmpty());
    EXPECT_TRUE(notes.IsEmpty());
    orders.Next();
    EXPECT_EQ(rows(lines, "polineno"), QStringList({"1"}));
    EXPECT_EQ(rows(notes, "text"), QStringList({"third"}));
    EXPECT_EQ(lines.RecordCount(), 1);
}

TEST_F(MasterDetailTest, NewDetailRecordsTakeTheMasterValues)
{
    orders.Last();
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("C"));
    lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(2);
    lines.Post();
    EXPECT_EQ(rows(lines, "polineno"), QStringList({"1", "2"}));
    EXPECT_TRUE(notes.IsEmpty());
}

TEST_F(MasterDetailTest, TheDetailStaysPutUnlessTheLinkValuesChange)
{
    lines.Last();
    orders.Edit();
    orders.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("s"));
    orders.Post();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 3);

    lines.Edit();
    lines.FieldByName(QStringLiteral("descr")).SetAsString(QStringLiteral("pending"));
    // The master moves while a line is being edited: the change is stored and not dropped, as
    // Locate proves after the return to order A.
    orders.Next();
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    orders.Prior();
    EXPECT_TRUE(lines.Locate(QStringLiteral("descr"), QStringLiteral("pending")));
}

TEST_F(MasterDetailTest, DisabledControlsStopTheDetailUntilEnabled)
{
    orders.DisableControls();
    orders.Last();
    // The master is on C, but the detail still shows the 3 lines of A; C's single line appears
    // when the controls are enabled again.
    EXPECT_EQ(lines.RecordCount(), 3);
    orders.EnableControls();
    EXPECT_EQ(lines.RecordCount(), 1);
}

// A deferred master's detail stays where it was until it is caught up or
// the deferral ends, however that ends; edits of the master still reach it.
TEST_F(MasterDetailTest, DeferredFollowersCatchUpWhenAskedOrWhenTheDeferralEnds)
{
    {
        // The counts tell the orders apart: 3 lines for A, 1 for C, none for B. After Prior the
        // master is on B, yet the count stays 1 until the block ends.
        const FollowersDeferred deferred(orders);
        orders.Last();
        EXPECT_EQ(lines.RecordCount(), 3);
        orders.CatchUpFollowers();
        EXPECT_EQ(rows(lines, "polineno"), QStringList({ "1" }));
        orders.Prior();
        EXPECT_EQ(lines.RecordCount(), 1);
    }
    EXPECT_TRUE(lines.IsEmpty());

    try {
        const FollowersDeferred deferred(orders);
        orders.First();
        // Unwinding destroys the deferral too, so the move to C after the catch must reach the
        // detail at once.
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    orders.Last();
    EXPECT_EQ(lines.RecordCount(), 1);

    const FollowersDeferred deferred(orders);
    orders.Edit();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("A"));
    // The link value changes from C to A in a record still in edit, and the detail follows at
    // once, without a Post and despite the deferral.
    EXPECT_EQ(lines.RecordCount(), 3);
    orders.Cancel();
}

TEST_F(MasterDetailTest, AClosedMasterFreesTheDetail)
{
    orders.Close();
    // Without an open master the link selects nothing out, so the 4 lines of all orders show.
    EXPECT_EQ(lines.RecordCount(), 4);
    orders.Open();
    EXPECT_EQ(lines.RecordCount(), 3);
    lines.SetMasterSource(nullptr);
    EXPECT_EQ(lines.RecordCount(), 4);
}

TEST_F(MasterDetailTest, TheDetailIndexMustStartWithTheLinkFields)
{
    // The link is cleared first so that an index starting with another field can be chosen;
    // setting the link again is then refused.
    lines.SetMasterFields(QString());
    lines.SetIndexName(QStringLiteral("cost"));
    EXPECT_THROW(lines.SetMasterFields(QStringLiteral("ponumber")), EDatabaseError);
}

}
