// The order of data-set events, implicit posts, error events, calculated and
// lookup fields, data sources and controls.

#include <gtest/gtest.h>

#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

// Fixture with its own folder holding orders P1, P2 and P3, the cursor on P1 and an empty log. The
// handlers write their event names into log, so a test can compare the exact sequence. gtest
// builds a new fixture object for each test, so a handler replaced in one does not reach the next.
class EventTest : public ::testing::Test {
public:
    void SetUp() override
    {
        folder = makeFolder();
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
        // The records go in before the handlers below are attached, so the events of these posts
        // never reach a test's log.
        for (const char* number : {"P1", "P2", "P3"})
            add(number);
        orders.First();
        log.clear();
        // Builds one logging handler per event. It keeps the bare pointer to the name, so pass
        // string literals, which live as long as the program.
        auto record = [this](const char* name) { return [this, name](TDataSet&) { log << QLatin1String(name); }; };
        orders.BeforeOpen = record("BeforeOpen");
        orders.AfterOpen = record("AfterOpen");
        orders.BeforeClose = record("BeforeClose");
        orders.AfterClose = record("AfterClose");
        orders.BeforeInsert = record("BeforeInsert");
        orders.AfterInsert = record("AfterInsert");
        orders.OnNewRecord = record("OnNewRecord");
        orders.BeforeEdit = record("BeforeEdit");
        orders.AfterEdit = record("AfterEdit");
        orders.BeforePost = record("BeforePost");
        orders.AfterPost = record("AfterPost");
        orders.BeforeCancel = record("BeforeCancel");
        orders.AfterCancel = record("AfterCancel");
        orders.BeforeDelete = record("BeforeDelete");
        orders.AfterDelete = record("AfterDelete");
        orders.BeforeScroll = record("BeforeScroll");
        orders.AfterScroll = record("AfterScroll");
    }

    void add(const char* number)
    {
        orders.Append();
        orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QLatin1String(number));
        orders.Post();
    }

    QString current() { return orders.FieldByName(QStringLiteral("ponumber")).AsString(); }
    TField& supplier() { return orders.FieldByName(QStringLiteral("supplier")); }

    QString folder;
    // Must stay declared before orders, which is given its address: members are built in this
    // order and destroyed in the reverse one.
    TtbDatabase database;
    TtbTable orders{&database};
    QStringList log;
};

TEST_F(EventTest, OperationsFireTheirEventsInOrder)
{
    // The run functions capture nothing and get the fixture as a parameter, so the table of cases
    // can be written as plain data.
    struct Case {
        const char* name;
        std::function<void(EventTest&)> run;
        QStringList expected;
    };
    // The cases share one table and run in this order, so what one stores or deletes is there for
    // the next. The insert adds P9 and the delete removes P1, which leaves P2, P3 and P9; the
    // searches further down need P2 and P3. Leaving a changed edit posts it, leaving an unchanged
    // one cancels it, both before BeforeScroll. A search that finds nothing logs BeforeScroll
    // without AfterScroll.
    const Case cases[] = {
        {"close and open", [](EventTest& t) { t.orders.Close(); t.orders.Open(); },
         {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"insert and post", [](EventTest& t) { t.orders.Insert(); t.orders.FieldByName("ponumber").SetAsString("P9"); t.orders.Post(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}},
        {"edit and cancel", [](EventTest& t) { t.orders.Edit(); t.supplier().SetAsString("x"); t.orders.Cancel(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"delete", [](EventTest& t) { t.orders.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"scroll", [](EventTest& t) { t.orders.Next(); t.orders.First(); },
         {"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}},
        {"modified edit posts on scroll", [](EventTest& t) { t.orders.Edit(); t.supplier().SetAsString("x"); t.orders.Next(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"unmodified edit cancels on scroll", [](EventTest& t) { t.orders.Edit(); t.orders.Last(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        {"insert, insert", [](EventTest& t) { t.orders.Insert(); t.orders.Insert(); t.orders.Cancel(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel",
          "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel"}},
        {"locate found and not", [](EventTest& t) { t.orders.Locate("ponumber", "P3"); t.orders.Locate("ponumber", "none"); },
         {"BeforeScroll", "AfterScroll", "BeforeScroll"}},
        {"find key found and not", [](EventTest& t) { t.orders.FindKey({"P2"}); t.orders.FindKey({"none"}); },
         {"BeforeScroll", "AfterScroll", "BeforeScroll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.run(*this);
        EXPECT_EQ(log, c.expected);
        // Ends any edit left open by a failed case and goes back to the first record. The events
        // of both calls are dropped by the clear at the top of the next round.
        orders.Cancel();
        orders.First();
    }
}

TEST_F(EventTest, ValuesSetInOnNewRecordAloneDoNotMakeTheRecordModified)
{
    // Takes the place of the logging handler, so each insert in this test starts with the number
    // AUTO already filled in.
    orders.OnNewRecord = [this](TDataSet&) { orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("AUTO")); };
    orders.Insert();
    EXPECT_FALSE(orders.Modified());
    // Moving away from the unmodified insert drops it, so the search that follows must not find
    // AUTO.
    orders.First();
    EXPECT_FALSE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("AUTO")));
    orders.Insert();
    // One assignment outside OnNewRecord is enough: the move now posts the whole record, including
    // the number the handler supplied.
    supplier().SetAsString(QStringLiteral("s"));
    orders.First();
    EXPECT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("AUTO")));
}

TEST_F(EventTest, EditOfAnEmptyDataSetInserts)
{
    // No order has this number, so the filter leaves the data set empty while the file still holds
    // three records.
    orders.SetFilter(QStringLiteral("ponumber = 'none'"));
    orders.SetFiltered(true);
    log.clear();
    orders.Edit();
    EXPECT_EQ(orders.State(), TDataSetState::dsInsert);
    // The sequence is that of a plain Insert; neither BeforeEdit nor AfterEdit fires.
    EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
}

TEST_F(EventTest, ADuplicateKeyFailsWithStatus5AndPostErrorDecides)
{
    orders.Insert();
    // Lower case on purpose: key 0 ignores case, so p2 collides with the stored P2.
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("p2"));
    try {
        orders.Post();
        FAIL() << "a duplicate key was stored";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::DuplicateKey);
        EXPECT_TRUE(e.message().contains(QLatin1String("ponumber"))) << e.what();
    }
    // A failed post leaves the record in insert state with its values, which is why the same
    // record can be posted again twice below without a new Insert.
    EXPECT_EQ(orders.State(), TDataSetState::dsInsert);

    // With daAbort the caller gets EAbort in place of the database error, and the insert again
    // stays open.
    orders.OnPostError = [](TDataSet&, const EDatabaseError&, TDataAction& action) { action = TDataAction::daAbort; };
    EXPECT_THROW(orders.Post(), EAbort);
    EXPECT_EQ(orders.State(), TDataSetState::dsInsert);

    int calls = 0;
    // The handler repairs the record and asks for another try. The first attempt fails on p2, the
    // handler sets P4, and the second attempt succeeds, so it runs once. Without the new number
    // the retry would meet the same duplicate again.
    orders.OnPostError = [this, &calls](TDataSet&, const EDatabaseError& e, TDataAction& action) {
        ++calls;
        EXPECT_EQ(e.status(), BtrieveStatus::DuplicateKey);
        orders.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P4"));
        action = TDataAction::daRetry;
    };
    orders.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(current(), QStringLiteral("P4"));
    // The three orders of the fixture plus P4; the refused attempts stored nothing.
    EXPECT_EQ(orders.RecordCount(), 4);
}

TEST_F(EventTest, AnAbortInABeforeEventStopsTheOperation)
{
    orders.BeforePost = [](TDataSet&) { throw EAbort(); };
    orders.BeforeDelete = [](TDataSet&) { throw EAbort(); };
    orders.Edit();
    supplier().SetAsString(QStringLiteral("changed"));
    EXPECT_THROW(orders.Post(), EAbort);
    // The exception leaves the edit open with its change, so it takes the Cancel below to drop it
    // before the delete is tried.
    EXPECT_EQ(orders.State(), TDataSetState::dsEdit);
    orders.Cancel();
    EXPECT_THROW(orders.Delete(), EAbort);
    EXPECT_EQ(orders.RecordCount(), 3);
    // The fixture never sets a supplier, so a blank here shows that the aborted post did not store
    // "changed".
    EXPECT_EQ(supplier().AsString(), QString());
}

TEST_F(EventTest, CalculatedAndLookupFieldsFollowTheRecord)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("LINES"));
    TField& total = lines.AddCalculatedField(QStringLiteral("total"), TFieldType::ftFloat);
    // The lookup takes the line's ponumber, finds the order with the same ponumber and shows that
    // order's supplier. The two equal names are the field on each side.
    TField& supplierOfOrder = lines.AddLookupField(QStringLiteral("ordersupplier"), TFieldType::ftString, 10, &orders,
                                                   QStringLiteral("ponumber"), QStringLiteral("ponumber"), QStringLiteral("supplier"));
    int calculations = 0;
    lines.OnCalcFields = [&](TDataSet& set) {
        ++calculations;
        total.SetAsFloat(set.FieldByName(QStringLiteral("cost")).AsFloat() * 2);
    };
    // P2 gets a supplier while P1 and P3 stay blank, so ACME can only come from the matching
    // order.
    orders.FindKey({QStringLiteral("P2")});
    orders.Edit();
    supplier().SetAsString(QStringLiteral("ACME"));
    orders.Post();
    lines.Open();
    lines.Append();
    lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P2"));
    lines.FieldByName(QStringLiteral("cost")).SetAsFloat(1.25);
    // Both values are right while the line is still being inserted: 1.25 * 2 = 2.5, and the
    // supplier follows the ponumber just typed.
    EXPECT_EQ(total.AsFloat(), 2.5);
    EXPECT_EQ(supplierOfOrder.AsString(), QStringLiteral("ACME"));
    lines.Post();
    EXPECT_GT(calculations, 0);
    // Only the calculation handler may assign a calculated field; here, after the post, the
    // assignment is refused. A search on such a field is refused too.
    EXPECT_THROW(total.SetAsFloat(1), EDatabaseError);
    EXPECT_THROW(lines.Locate(QStringLiteral("total"), 2.5), EDatabaseError);
    // Added fields come after the stored ones, in the order they were added.
    EXPECT_EQ(lines.FieldNames(), QStringList({"ponumber", "polineno", "descr", "cost", "total", "ordersupplier"}));
}

TEST_F(EventTest, CalculatedFieldsAreWorkedOutWhenReadAfterAChange)
{
    // A walk or a rule that fills a record without reading its calculated
    // fields does not work them out at each move and set; a read after any
    // change gives the value of the record as it is then.
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("LINES"));
    TField& total = lines.AddCalculatedField(QStringLiteral("total"), TFieldType::ftFloat);
    int calculations = 0;
    lines.OnCalcFields = [&](TDataSet& set) {
        ++calculations;
        total.SetAsFloat(set.FieldByName(QStringLiteral("cost")).AsFloat() * 2);
    };
    lines.Open();
    TField& cost = lines.FieldByName(QStringLiteral("cost"));
    for (int line = 1; line <= 3; ++line) {
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P1"));
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(line);
        cost.SetAsFloat(line);
        lines.Post();
    }
    // The costs 1, 2 and 3 become 11, 12 and 13 without a read of total, so the counter must still
    // be 0 after three inserts, three edits and the moves between them.
    for (lines.First(); !lines.Eof(); lines.Next()) {
        lines.Edit();
        cost.SetAsFloat(cost.AsFloat() + 10);
        lines.Post();
    }
    EXPECT_EQ(calculations, 0);

    lines.First();
    EXPECT_EQ(total.AsFloat(), 22);
    // The second read takes the value already worked out, 11 * 2 = 22, so the count stays at 1.
    EXPECT_EQ(total.AsFloat(), 22);
    EXPECT_EQ(calculations, 1);
    lines.Edit();
    cost.SetAsFloat(5);
    lines.FieldByName(QStringLiteral("descr")).SetAsString(QStringLiteral("changed"));
    // Two assignments only mark the value as out of date; the next read does the work once, for
    // both.
    EXPECT_EQ(calculations, 1);
    EXPECT_EQ(total.AsFloat(), 10);
    cost.SetAsFloat(6);
    EXPECT_EQ(total.AsFloat(), 12);
    lines.Cancel();
    // Cancel brings back the cost of 11, so the total worked out for the dropped cost of 6 must
    // not survive it.
    EXPECT_EQ(total.AsFloat(), 22);
    lines.Next();
    EXPECT_EQ(total.AsFloat(), 24);
    lines.Edit();
    cost.SetAsFloat(7);
    lines.Post();
    EXPECT_EQ(total.AsFloat(), 14);
    // One calculation for each read that followed a change: 22, 10, 12, 22 after the cancel, 24 on
    // the second line and 14 after the post.
    EXPECT_EQ(calculations, 6);
}

// Writes each notification down as a word. A null field means the whole record changed and is
// logged as "record"; otherwise the field's own name is logged.
class RecordingLink final : public TDataLink {
public:
    QStringList events;
    void ActiveChanged() override { events << QStringLiteral("active"); }
    void RecordChanged(TField* field) override { events << (field ? field->FieldName() : QStringLiteral("record")); }
    void EditingChanged() override { events << QStringLiteral("state"); }
};

TEST_F(EventTest, DataSourcesNotifyLinksUnlessControlsAreDisabled)
{
    TDataSource source(&orders);
    RecordingLink link;
    link.SetDataSource(&source);
    // Drops what attaching the source reported, so the list below starts with the move.
    link.events.clear();
    orders.Next();
    orders.Edit();
    supplier().SetAsString(QStringLiteral("s"));
    orders.Post();
    // Next gives "record", Edit gives "state" and "record", the assignment gives the field's name,
    // and Post gives "state" and "record".
    EXPECT_EQ(link.events, QStringList({"record", "state", "record", "supplier", "state", "record"}));
    link.events.clear();
    orders.DisableControls();
    orders.First();
    orders.Next();
    orders.DisableControls();
    // DisableControls nests: this call only undoes the inner one, so the links still hear nothing.
    // The outer EnableControls then reports both moves as a single "record".
    orders.EnableControls();
    EXPECT_TRUE(link.events.isEmpty());
    orders.EnableControls();
    EXPECT_EQ(link.events, QStringList({"record"}));
    // Nothing held back: enabling again tells the links nothing.
    orders.DisableControls();
    orders.EnableControls();
    EXPECT_EQ(link.events, QStringList({"record"}));
    orders.Close();
    EXPECT_EQ(link.events.last(), QStringLiteral("active"));
    EXPECT_FALSE(link.Active());
}

TEST_F(EventTest, ReadOnlyTablesAndEmptyingATable)
{
    // A second data set on the same file as orders; the read-only setting belongs to this one
    // alone, so orders can still empty the table below.
    TtbTable readOnly(&database);
    readOnly.SetTableName(QStringLiteral("ORDERS"));
    readOnly.SetReadOnly(true);
    readOnly.Open();
    // Written as try and catch because the status is checked as well as the exception type.
    try {
        readOnly.Edit();
        FAIL() << "a read-only table went into edit";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::AccessDenied);
    }
    EXPECT_THROW(readOnly.Insert(), EDatabaseError);
    EXPECT_THROW(readOnly.EmptyTable(), EDatabaseError);
    orders.EmptyTable();
    EXPECT_TRUE(orders.IsEmpty());
    readOnly.Refresh();
    EXPECT_EQ(readOnly.RecordCount(), 0);
}

}
