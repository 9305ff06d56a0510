// In-memory data sets: defined fields and indexes, filling from a provider,
// pending changes applied to the provider's table or cancelled.

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// Walks the set from First to Eof, so it reads in the active index's order, skips filtered-out
// records and leaves the cursor at the end. A test that cares about the current record must
// position the set again afterwards.
QStringList column(TDataSet& set, const char* field)
{
    QStringList values;
    for (set.First(); !set.Eof(); set.Next())
        values << set.FieldByName(QLatin1String(field)).AsString();
    return values;
}

TEST(ClientDataSetTest, DefinedFieldsIndexesAndFilters)
{
    TClientDataSet vendors;
    vendors.AddFieldDef(QStringLiteral("VENDOR"), TFieldType::ftString, 10);
    vendors.AddFieldDef(QStringLiteral("VNAME"), TFieldType::ftString, 30);
    vendors.AddFieldDef(QStringLiteral("balance"), TFieldType::ftCurrency);
    vendors.AddIndex(QStringLiteral("byName"), QStringLiteral("VNAME"), ixCaseInsensitive);
    vendors.CreateDataSet();
    // Entered so that input order (300, 100, 200), VENDOR order and name order all differ, which
    // lets each check below tell which order is in force.
    const char* rows[][2] = {{"300", "beta"}, {"100", "Alpha"}, {"200", "gamma"}};
    for (const auto& row : rows) {
        vendors.Append();
        vendors.FieldByName(QStringLiteral("vendor")).SetAsString(QLatin1String(row[0]));
        vendors.FieldByName(QStringLiteral("vname")).SetAsString(QLatin1String(row[1]));
        vendors.Post();
    }
    // No index has been chosen yet, so the records come back as they were appended.
    EXPECT_EQ(column(vendors, "VENDOR"), QStringList({"300", "100", "200"}));
    vendors.SetIndexFieldNames(QStringLiteral("VENDOR"));
    EXPECT_EQ(column(vendors, "VENDOR"), QStringList({"100", "200", "300"}));
    vendors.SetIndexName(QStringLiteral("byName"));
    EXPECT_EQ(column(vendors, "VNAME"), QStringList({"Alpha", "beta", "gamma"}));
    // FindKey searches the active index, here byName. The stored value is "gamma", so the match
    // rests on the index's ixCaseInsensitive option.
    EXPECT_TRUE(vendors.FindKey({QStringLiteral("GAMMA")}));
    vendors.SetFilter(QStringLiteral("vendor >= '200'"));
    vendors.SetFiltered(true);
    // The filter keeps 300 and 200 and hides 100. ChangeCount still gives 3, because the appended
    // records stay pending whether or not the filter shows them.
    EXPECT_EQ(vendors.RecordCount(), 2);
    EXPECT_EQ(vendors.ChangeCount(), 3);
    // Emptying discards the pending changes together with the records, instead of logging three
    // deletions.
    vendors.EmptyDataSet();
    EXPECT_EQ(vendors.ChangeCount(), 0);
    EXPECT_TRUE(vendors.IsEmpty());
}

class ProvidedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
        for (const char* number : {"P1", "P2", "P3"}) {
            orders.Append();
            orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(number));
            orders.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("S"));
            orders.Post();
        }
        // Parks the source on its middle record. A fill that walked the table without restoring
        // its place would leave it somewhere other than P2.
        orders.FindKey({QStringLiteral("P2")});
        provider.DataSet = &orders;
        client.SetProvider(&provider);
        // ORDERS has no such field, so its values exist in the client alone. Defined before Open,
        // it comes after the fields taken from the provider.
        client.AddFieldDef(QStringLiteral("Location"), TFieldType::ftString, 10);
        client.Open();
    }

    // Logs one edit, one delete and one insert, in that order, so ChangeCount becomes 3; the two
    // fields set on P1 count as a single change. The table stays as it was until ApplyUpdates.
    void change()
    {
        client.Locate(QStringLiteral("ponumber"), QStringLiteral("P1"));
        client.Edit();
        client.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("NEW"));
        client.FieldByName(QStringLiteral("Location")).SetAsString(QStringLiteral("YARD"));
        client.Post();
        client.Locate(QStringLiteral("ponumber"), QStringLiteral("P3"));
        client.Delete();
        client.Append();
        client.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P9"));
        client.Post();
    }

    QString folder;
    // Members are destroyed in reverse order: the client goes before the provider it uses, and the
    // table before its database. Keep that order when adding members.
    TtbDatabase database;
    TtbTable orders{&database};
    TDataSetProvider provider;
    TClientDataSet client;
};

TEST_F(ProvidedTest, FillsFromTheProviderWithoutMovingIt)
{
    EXPECT_EQ(column(client, "ponumber"), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(client.FieldNames().last(), QStringLiteral("Location"));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P2"));
}

// A provider naming its fields gives only those (any case), in the source's order.
TEST_F(ProvidedTest, ProviderFieldNamesLimitTheFields)
{
    TClientDataSet narrow;
    TDataSetProvider named(&orders);
    named.FieldNames = {QStringLiteral("SUPPLIER"), QStringLiteral("ponumber")};
    narrow.SetProvider(&named);
    narrow.Open();
    EXPECT_EQ(narrow.FieldNames(), QStringList({"ponumber", "supplier"}));
    EXPECT_EQ(column(narrow, "ponumber"), QStringList({"P1", "P2", "P3"}));
}

TEST_F(ProvidedTest, PendingChangesAreAppliedByKey)
{
    change();
    EXPECT_EQ(client.ChangeCount(), 3);
    // The argument is the number of errors tolerated and the result the number met. Location has
    // no column in ORDERS, yet the edit of P1 must still go through.
    EXPECT_EQ(client.ApplyUpdates(0), 0);
    EXPECT_EQ(client.ChangeCount(), 0);
    EXPECT_EQ(column(orders, "ponumber"), QStringList({"P1", "P2", "P9"}));
    EXPECT_EQ(orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("P1"), QStringLiteral("supplier")), QVariant(QStringLiteral("NEW")));
}

TEST_F(ProvidedTest, CancelUpdatesRestoresEveryRecord)
{
    change();
    client.CancelUpdates();
    EXPECT_EQ(client.ChangeCount(), 0);
    EXPECT_EQ(column(client, "ponumber"), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(column(client, "supplier"), QStringList({"S", "S", "S"}));
    EXPECT_EQ(column(orders, "ponumber"), QStringList({"P1", "P2", "P3"}));
}

TEST_F(ProvidedTest, FailedChangesStayPendingAndTheFirstErrorStops)
{
    change();
    // Changes the table behind the client's back: the pending delete of P3 now finds no record,
    // and the pending insert of P9 collides with the unique key 0.
    orders.FindKey({QStringLiteral("P3")});
    orders.Delete();
    orders.Append();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P9"));
    orders.Post();
    // The edit of P1 is applied and leaves the log, then the delete fails and stops the run before
    // the insert is tried: one error, two changes left.
    EXPECT_EQ(client.ApplyUpdates(0), 1);
    EXPECT_EQ(client.ChangeCount(), 2);
    // With -1 there is no limit, so both remaining changes are tried and both fail. Their errors
    // are listed in the order of the changes, the delete first.
    EXPECT_EQ(client.ApplyUpdates(-1), 2);
    EXPECT_TRUE(client.ApplyErrors().first().contains(QLatin1String("no longer exists")));
    EXPECT_TRUE(client.ApplyErrors().last().contains(QLatin1String("(status 5)")));
    EXPECT_EQ(orders.Lookup(QStringLiteral("ponumber"), QStringLiteral("P1"), QStringLiteral("supplier")), QVariant(QStringLiteral("NEW")));
}

}
