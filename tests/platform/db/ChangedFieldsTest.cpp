// A post writes only the fields that changed: the stored record is exactly
// the one a write of the whole record stores, for every field type, key
// fields, blanks and memos; changes of other programs are met as before.

#include <functional>

#include <QDate>
#include <QDir>

#include <gtest/gtest.h>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"

using namespace dbtest;

namespace {

const QVariantMap kBase {
    { "ponumber", "P-100" },
    { "supplier", "ACME" },
    { "amount", 250.75 },
    { "podate", QDate(2025, 6, 30) },
    { "committed", true },
    { "voided", false },
    { "qty", 12 },
    { "note", "First line\nsecond line" },
};

QString storeOf(const QString& folder)
{
    return QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore));
}

// The stored columns of the only record, without its record id.
QVariantList storedRow(const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::StatementScope statement(sql.cached(QStringLiteral(
        "SELECT ponumber, supplier, amount, podate, committed, voided, qty, note FROM \"ORDERS.DAT\"")));
    QVariantList row;
    if (statement->step())
        for (int column = 0; column < 8; ++column)
            row << statement->column(column);
    EXPECT_FALSE(statement->step()) << "one record only";
    return row;
}

// Every record of the file, in an order, as the columns' storage classes and
// values as SQLite quotes them.
QStringList quotedRows(const QString& folder, std::initializer_list<const char*> columns, const char* order)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    QString cells;
    for (const char* column : columns)
        cells += QStringLiteral(" || '|' || typeof(%1) || ':' || quote(%1)").arg(QLatin1String(column));
    db::StatementScope statement(sql.cached(QStringLiteral("SELECT ''") + cells
        + QStringLiteral(" FROM \"ORDERS.DAT\" ORDER BY %1").arg(QLatin1String(order))));
    QStringList rows;
    while (statement->step())
        rows << statement->column(0).toString();
    return rows;
}

// The same for every column, in the order of insertion.
QStringList quotedRows(const QString& folder)
{
    return quotedRows(
        folder, { "ponumber", "supplier", "amount", "podate", "committed", "voided", "qty", "note" }, "rowid");
}

struct Store {
    QString folder = makeFolder(QStringLiteral("changed"));
    TtbDatabase database;
    TtbTable orders { &database };
    Store()
    {
        database.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("ORDERS"));
        orders.Open();
    }
    void set(const QVariantMap& values)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            orders.FieldByName(it.key()).SetValue(it.value());
    }
    void append(const QVariantMap& values)
    {
        orders.Append();
        set(values);
        orders.Post();
    }
};

TEST(ChangedFields, APostStoresWhatAWholeRecordWriteStores)
{
    const QString longText = QString(2000, QLatin1Char('x'));
    const std::vector<std::pair<const char*, QVariantMap>> cases {
        { "nothing changed", { { "amount", 250.75 } } },
        { "text key", { { "ponumber", "P-007" } } },
        { "key segment", { { "supplier", "Zenith" } } },
        { "blank text", { { "supplier", "" } } },
        { "money", { { "amount", 0.01 } } },
        { "money to zero", { { "amount", 0 } } },
        { "date", { { "podate", QDate(2026, 1, 31) } } },
        { "blank date", { { "podate", QVariant() } } },
        { "bit of a shared byte", { { "committed", false }, { "voided", true } } },
        { "integer key", { { "qty", -7 } } },
        { "long memo", { { "note", longText } } },
        { "blank memo", { { "note", "" } } },
        { "several, with a key",
            { { "ponumber", "P-001" }, { "amount", 1e6 }, { "note", "changed" }, { "qty", 0 } } },
    };
    for (const auto& [name, changes] : cases) {
        SCOPED_TRACE(name);
        Store edited;
        edited.append(kBase);
        edited.orders.First();
        edited.orders.Edit();
        edited.set(changes);
        edited.orders.Post();

        QVariantMap whole = kBase;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            whole.insert(it.key(), it.value());
        Store written;
        written.append(whole);
        EXPECT_EQ(storedRow(edited.folder), storedRow(written.folder));

        // And the data set shows the record as stored, where a key sends it.
        edited.orders.Refresh();
        for (auto it = whole.begin(); it != whole.end(); ++it)
            EXPECT_EQ(
                edited.orders.FieldByName(it.key()).Value(), written.orders.FieldByName(it.key()).Value())
                << it.key().toStdString();
    }
}

TEST(ChangedFields, AnotherProgramsChangeBeforeTheEditIsKept)
{
    // Another program changes one field after this one read the record,
    // before it edits another: the edit starts from the record as stored,
    // inside a transaction begun before or after the read.
    for (const bool readInTransaction : { false, true }) {
        SCOPED_TRACE(readInTransaction ? "read inside the transaction" : "read before the transaction");
        Store store;
        store.append(kBase);
        std::optional<TransactionGuard> transaction;
        if (readInTransaction)
            transaction.emplace(store.database);
        store.orders.First();
        if (!readInTransaction) {
            db::SqlConnection other(storeOf(store.folder), db::SqlConnection::Mode::OpenExisting, 3000);
            other.exec(QStringLiteral("UPDATE \"ORDERS.DAT\" SET amount = 99.5"));
            transaction.emplace(store.database);
        }
        store.orders.Edit();
        store.orders.FieldByName(QStringLiteral("qty")).SetAsInteger(3);
        store.orders.Post();
        transaction->Commit();
        const QVariantList row = storedRow(store.folder);
        EXPECT_EQ(row.value(2).toDouble(), readInTransaction ? 250.75 : 99.5);
        EXPECT_EQ(row.value(6).toInt(), 3);
    }
}

TEST(ChangedFields, AnEditReadsEachFieldAsStoredWhenFirstAskedForOrSet)
{
    // An edit reads a field from the row only when it is asked for or set:
    // values read, old values and what the post stores are those of the
    // record as stored, whichever fields were touched and in what order.
    Store store;
    store.append(kBase);
    store.orders.First();
    store.orders.Edit();
    store.orders.FieldByName(QStringLiteral("qty")).SetAsInteger(3);
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("qty")).OldValue().toInt(), 12);
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("amount")).OldValue().toDouble(), 250.75);
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("supplier")).AsString(), QStringLiteral("ACME"));
    store.orders.FieldByName(QStringLiteral("amount")).SetAsFloat(10.5);
    store.orders.Post();
    QVariantList expected = storedRow(store.folder);
    EXPECT_EQ(expected.value(6).toInt(), 3);
    EXPECT_EQ(expected.value(2).toDouble(), 10.5);
    EXPECT_EQ(expected.value(7).toString(), QStringLiteral("First line\nsecond line"));

    // Untouched by a cancelled edit; an edit that only reads stores nothing new.
    store.orders.Edit();
    store.orders.FieldByName(QStringLiteral("note")).SetAsString(QStringLiteral("gone"));
    store.orders.Cancel();
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("note")).AsString(), QStringLiteral("First line\nsecond line"));
    store.orders.Edit();
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-100"));
    store.orders.Post();
    EXPECT_EQ(storedRow(store.folder), expected);
}

TEST(ChangedFields, EachEditStoresTheFieldsItSetAndKeepsTheRest)
{
    // Edits of records in turn, each setting a few fields: a post stores
    // exactly the values set, every other field stays as stored, and what
    // an earlier edit or a cancelled one set is never taken for a later
    // record's value.
    Store store;
    store.append(kBase);
    const QVariantMap second { { "ponumber", "P-200" }, { "supplier", "Zenith" }, { "amount", 9.5 },
        { "podate", QDate(2024, 2, 29) }, { "committed", false }, { "voided", true }, { "qty", 1 },
        { "note", "Other" } };
    store.append(second);
    const auto rowOf = [&](const QString& number) {
        db::SqlConnection sql(storeOf(store.folder), db::SqlConnection::Mode::OpenExisting, 3000);
        db::StatementScope statement(sql.cached(QStringLiteral("SELECT ponumber, supplier, amount, podate, "
                                                               "committed, voided, qty, note FROM \"ORDERS.DAT\" "
                                                               "WHERE ponumber = ?")));
        statement->bindText(1, number.toUtf8());
        QVariantList row;
        if (statement->step())
            for (int column = 0; column < 8; ++column)
                row << statement->column(column);
        return row;
    };
    const QVariantList firstAsStored = rowOf(QStringLiteral("P-100"));
    const QVariantList secondAsStored = rowOf(QStringLiteral("P-200"));
    auto& orders = store.orders;

    ASSERT_TRUE(orders.FindKey({ QStringLiteral("P-100") }));
    orders.Edit();
    store.set({ { "supplier", "Changed" }, { "note", "set then cancelled" }, { "qty", 40 } });
    orders.Cancel();
    ASSERT_TRUE(orders.FindKey({ QStringLiteral("P-200") }));
    orders.Edit();
    EXPECT_EQ(orders.FieldByName(QStringLiteral("supplier")).AsString(), QStringLiteral("Zenith"));
    store.set({ { "amount", 12.25 }, { "qty", 2 } });
    orders.Post();
    QVariantList expected = secondAsStored;
    expected[2] = 12.25;
    expected[6] = qlonglong(2);
    EXPECT_EQ(rowOf(QStringLiteral("P-200")), expected);

    ASSERT_TRUE(orders.FindKey({ QStringLiteral("P-100") }));
    orders.Edit();
    // Set and set back: nothing to store for it.
    store.set({ { "note", "for a moment" } });
    store.set({ { "note", kBase.value("note") }, { "committed", false } });
    EXPECT_EQ(orders.FieldByName(QStringLiteral("amount")).AsFloat(), 250.75);
    EXPECT_EQ(orders.FieldByName(QStringLiteral("qty")).OldValue().toInt(), 12);
    orders.Post();
    expected = firstAsStored;
    expected[4] = qlonglong(0);
    EXPECT_EQ(rowOf(QStringLiteral("P-100")), expected);
    EXPECT_EQ(rowOf(QStringLiteral("P-200"))[2].toDouble(), 12.25);
}

TEST(ChangedFields, InsideATransactionAnEditSeesWhatThisProcessWroteMeanwhile)
{
    Store store;
    store.append(kBase);
    TransactionGuard transaction(store.database);
    store.orders.First();
    TtbTable other(&store.database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    other.Edit();
    other.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("OTHER"));
    other.Post();
    store.orders.Edit();
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("supplier")).AsString(), QStringLiteral("OTHER"));
    store.orders.FieldByName(QStringLiteral("qty")).SetAsInteger(1);
    store.orders.Post();
    transaction.Commit();
    EXPECT_EQ(storedRow(store.folder).value(1).toString(), QStringLiteral("OTHER"));
}

TEST(ChangedFields, AWalkThatEditsEveryRecordReadsBackItsOwnWrites)
{
    // Edits that leave each record in its place: walking on needs no read,
    // and walking back finds every record as written.
    Store store;
    TransactionGuard transaction(store.database);
    for (int i = 0; i < 40; ++i)
        store.append({ { "ponumber", QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')) }, { "qty", 0 } });
    int written = 0;
    for (store.orders.First(); !store.orders.Eof(); store.orders.Next()) {
        store.orders.Edit();
        store.orders.FieldByName(QStringLiteral("qty")).SetAsInteger(++written);
        store.orders.FieldByName(QStringLiteral("note")).SetAsString(QStringLiteral("line %1").arg(written));
        store.orders.Post();
    }
    ASSERT_EQ(written, 40);
    QStringList back;
    do
        back << store.orders.FieldByName(QStringLiteral("qty")).AsString() + QLatin1Char('/')
                + store.orders.FieldByName(QStringLiteral("note")).AsString();
    while (store.orders.MoveBy(-1) == -1);
    transaction.Commit();
    QStringList expected;
    for (int i = 40; i >= 1; --i)
        expected << QStringLiteral("%1/line %1").arg(i);
    EXPECT_EQ(back, expected);
    store.orders.MoveBy(25);
    EXPECT_EQ(store.orders.FieldByName(QStringLiteral("qty")).AsInteger(), 26);
}

TEST(ChangedFields, ManyInsertsStoreWhatTheFirstOnesStore)
{
    // Later inserts of a data set take the blank values from the statement:
    // each record is stored as the first records of its shape were, cell by
    // cell and class by class (blank text, zero, negative zero, non-ASCII).
    const std::vector<QVariantMap> shapes {
        {},
        { { "supplier", QStringLiteral("M\u00fcller") }, { "amount", 0.0 }, { "qty", 0 },
            { "podate", QDate(2025, 1, 2) }, { "committed", true },
            { "note", QStringLiteral("\u00dcber \U0001F600 line") } },
        { { "supplier", "ACME" }, { "amount", -0.0 }, { "qty", 7 }, { "voided", true }, { "note", "" } },
    };
    Store store;
    const int records = 30;
    for (int i = 0; i < records; ++i) {
        QVariantMap values = shapes[std::size_t(i) % shapes.size()];
        values.insert(QStringLiteral("ponumber"), QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')));
        store.append(values);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.value().typeId() == QMetaType::QString) {
                EXPECT_EQ(store.orders.FieldByName(it.key()).AsString(), it.value().toString()) << i;
            }
    }
    const QStringList stored = quotedRows(
        store.folder, { "supplier", "amount", "podate", "committed", "voided", "qty", "note" }, "ponumber");
    ASSERT_EQ(stored.size(), records);
    for (int i = int(shapes.size()); i < records; ++i)
        EXPECT_EQ(stored[i], stored[i % int(shapes.size())]) << "record " << i;
    EXPECT_NE(stored[1], stored[0]);
    EXPECT_NE(stored[2], stored[0]);
}
}

TEST(ChangedFields, ARecordJustInsertedShowsWhatARereadShows)
{
    // The data set shows a new record as it encoded it for the insert, not
    // read back: every field must read as the stored record reads, blank
    // padding cut, numbers rounded, non-ASCII text and empty values alike,
    // for the first inserts and the later ones the statement's shape serves.
    const std::vector<QVariantMap> shapes {
        {},
        { { "supplier", "ACME   " }, { "amount", -0.0 }, { "podate", QDate(2025, 1, 2) }, { "committed", true },
            { "qty", -7 }, { "note", QStringLiteral("\u00dcber \U0001F600 line ") } },
        { { "supplier", QStringLiteral("M\u00fcller  ") }, { "amount", 1.005 }, { "voided", true },
            { "note", "" } },
    };
    Store store;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        QVariantMap values = shapes[std::size_t(i) % shapes.size()];
        values.insert(QStringLiteral("ponumber"), QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')));
        store.append(values);
        std::vector<std::pair<QVariant, QString>> shown;
        for (int field = 0; field < store.orders.FieldCount(); ++field)
            shown.emplace_back(store.orders.Fields(field).Value(), store.orders.Fields(field).AsString());
        store.orders.Refresh();
        for (int field = 0; field < store.orders.FieldCount(); ++field) {
            const TField& reread = store.orders.Fields(field);
            EXPECT_EQ(shown[std::size_t(field)].first, reread.Value()) << reread.FieldName().toStdString();
            EXPECT_EQ(shown[std::size_t(field)].second, reread.AsString()) << reread.FieldName().toStdString();
        }
    }
}

TEST(ChangedFields, ANewRecordStartsEmptyWhateverTheLastEditHeld)
{
    // The record buffer is kept from record to record: a new record must
    // show none of what an edit read or set, nor what the last new one set.
    Store store;
    store.append(kBase);
    store.orders.First();
    store.orders.Edit();
    for (int field = 0; field < store.orders.FieldCount(); ++field)
        store.orders.Fields(field).Value();
    store.set({ { "supplier", "Zenith" }, { "qty", 3 } });
    store.orders.Post();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        store.orders.Append();
        for (int field = 0; field < store.orders.FieldCount(); ++field)
            EXPECT_TRUE(store.orders.Fields(field).Value().isNull())
                << store.orders.Fields(field).FieldName().toStdString();
        store.set({ { "ponumber", QStringLiteral("P-20%1").arg(round) }, { "amount", 5.5 }, { "note", "x" } });
        store.orders.Post();
    }
}

namespace {

const QVariantMap kOther { { "ponumber", "P-200" }, { "supplier", "Zenith" }, { "amount", 9.5 },
    { "podate", QDate(2024, 2, 29) }, { "committed", false }, { "voided", true }, { "qty", 1 },
    { "note", "Other" } };

} // namespace

TEST(FieldsRead, AnEditOfSomeFieldsStoresThemAndLeavesTheRestAsStored)
{
    // A data set reading a few fields finds a record by a key (whose fields
    // it may not read), changes some of what it read, and posts: the file
    // then holds exactly what a whole-record edit of those fields stores,
    // the other record untouched, inside a transaction or not.
    struct Case {
        const char* name;
        QStringList read;
        QString index;
        QVariantList key;
        QVariantMap changes;
        bool inTransaction;
    };
    const std::vector<Case> cases {
        { "money by its key", { "ponumber", "amount" }, "ponumber", { "P-100" }, { { "amount", 1.5 } }, true },
        { "key fields not read", { "qty" }, "supplier;ponumber", { "ACME", "P-100" }, { { "qty", -7 } }, false },
        { "a memo, fields out of order", { "note", "supplier" }, "ponumber", { "P-100" },
            { { "note", QString(2000, QLatin1Char('x')) } }, true },
        { "a key segment moves the record", { "supplier", "qty" }, "supplier;ponumber", { "ACME" },
            { { "supplier", "Beta" }, { "qty", 0 } }, true },
        { "a bit of a shared byte", { "voided", "ponumber" }, "qty", { 12 }, { { "voided", true } }, false },
        { "nothing changed", { "amount" }, "ponumber", { "P-100" }, { { "amount", 250.75 } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store edited;
        edited.append(kBase);
        edited.append(kOther);
        TtbTable narrow(&edited.database);
        narrow.SetTableName(QStringLiteral("ORDERS"));
        narrow.SetIndexFieldNames(c.index);
        narrow.SetFieldsRead(c.read);
        narrow.Open();
        QStringList expectedNames;
        for (const QString& name : edited.orders.FieldNames())
            if (c.read.contains(name, Qt::CaseInsensitive))
                expectedNames << name;
        EXPECT_EQ(narrow.FieldNames(), expectedNames);
        std::optional<TransactionGuard> transaction;
        if (c.inTransaction)
            transaction.emplace(edited.database);
        ASSERT_TRUE(narrow.FindKey(c.key));
        narrow.Edit();
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            narrow.FieldByName(it.key()).SetValue(it.value());
        narrow.Post();
        if (transaction)
            transaction->Commit();

        Store written;
        QVariantMap whole = kBase;
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            whole.insert(it.key(), it.value());
        written.append(whole);
        written.append(kOther);
        EXPECT_EQ(quotedRows(edited.folder), quotedRows(written.folder));
        // The data set shows the record as stored.
        narrow.Refresh();
        ASSERT_TRUE(written.orders.Locate(QStringLiteral("ponumber"), QStringLiteral("P-100")));
        for (const QString& name : c.read)
            EXPECT_EQ(narrow.FieldByName(name).Value(), written.orders.FieldByName(name).Value())
                << name.toStdString();
    }
}

TEST(FieldsRead, FieldsNotReadAndNewRecordsAreRefused)
{
    Store store;
    store.append(kBase);
    const QStringList before = quotedRows(store.folder);
    TtbTable narrow(&store.database);
    narrow.SetTableName(QStringLiteral("ORDERS"));
    narrow.SetFieldsRead({ QStringLiteral("ponumber"), QStringLiteral("qty") });
    narrow.Open();
    EXPECT_THROW(narrow.SetFieldsRead({}), EDatabaseError) << "set while open";
    EXPECT_EQ(narrow.FindField(QStringLiteral("supplier")), nullptr);
    try {
        narrow.FieldByName(QStringLiteral("supplier"));
        ADD_FAILURE() << "a field not read was found";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'supplier' not found"))) << e.message().toStdString();
    }
    // A new record would store the fields not read empty: refused before
    // anything is written, in or out of a transaction, the data set still
    // on its record.
    for (const bool inTransaction : { false, true }) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        std::optional<TransactionGuard> transaction;
        if (inTransaction)
            transaction.emplace(store.database);
        EXPECT_THROW(narrow.Append(), EDatabaseError);
        EXPECT_THROW(narrow.Insert(), EDatabaseError);
        EXPECT_EQ(narrow.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(narrow.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P-100"));
        if (transaction)
            transaction->Commit();
        EXPECT_EQ(quotedRows(store.folder), before);
    }
    // A name the file lacks fails the open; an empty list reads whole records again.
    narrow.Close();
    narrow.SetFieldsRead({ QStringLiteral("ponumber"), QStringLiteral("nosuchfield") });
    EXPECT_THROW(narrow.Open(), EDatabaseError);
    EXPECT_FALSE(narrow.Active());
    narrow.SetFieldsRead({});
    narrow.Open();
    EXPECT_EQ(narrow.FieldNames(), store.orders.FieldNames());
    EXPECT_EQ(narrow.FieldByName(QStringLiteral("supplier")).AsString(), QStringLiteral("ACME"));
    narrow.Append();
    narrow.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P-300"));
    narrow.Post();
    EXPECT_EQ(quotedRows(store.folder).size(), 2);
}

TEST(FieldsRead, OrdersRangesAndSearchesKeepTheirRecords)
{
    // Reading only qty, the records still come in the order of a key whose
    // fields are not read, within a range on them, forward and back.
    Store store;
    const std::vector<std::pair<QString, int>> records {
        { "ACME", 3 }, { "Beta", 5 }, { "acme", 1 }, { "ACME", 2 }, { "Zenith", 4 } };
    for (std::size_t i = 0; i < records.size(); ++i)
        store.append({ { "ponumber", QStringLiteral("P-%1").arg(9 - int(i)) }, { "supplier", records[i].first },
            { "qty", records[i].second } });
    TtbTable narrow(&store.database);
    narrow.SetTableName(QStringLiteral("ORDERS"));
    narrow.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
    narrow.SetFieldsRead({ QStringLiteral("qty") });
    narrow.Open();
    const auto walk = [&](bool forward) {
        QList<int> seen;
        forward ? narrow.First() : narrow.Last();
        while (!(forward ? narrow.Eof() : narrow.Bof())) {
            seen << narrow.FieldByName(QStringLiteral("qty")).AsInteger();
            forward ? narrow.Next() : narrow.Prior();
        }
        return seen;
    };
    // supplier then ponumber: ACME P-6 (2), acme P-7 (1), ACME P-9 (3), ...
    EXPECT_EQ(walk(true), QList<int>({ 2, 1, 3, 5, 4 }));
    EXPECT_EQ(walk(false), QList<int>({ 4, 5, 3, 1, 2 }));
    narrow.SetRange({ QStringLiteral("acme") }, { QStringLiteral("ACME") });
    EXPECT_EQ(walk(true), QList<int>({ 2, 1, 3 }));
    EXPECT_EQ(narrow.RecordCount(), 3);
    narrow.CancelRange();
    narrow.FindNearest({ QStringLiteral("B") });
    EXPECT_EQ(narrow.FieldByName(QStringLiteral("qty")).AsInteger(), 5);
    EXPECT_TRUE(narrow.Locate(QStringLiteral("qty"), 4));
    EXPECT_FALSE(narrow.FindKey({ QStringLiteral("Omega") }));
    EXPECT_EQ(narrow.FieldByName(QStringLiteral("qty")).AsInteger(), 4);
}
