// Every field type round trip at its limits through a stored file, and the
// field rules: OnValidate refusal, OnChange re-entrance, read-only fields.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTime>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

using namespace dbtest;

namespace {

// Layout with a field for each stored type and size under test. It is built once, on the first
// call, and the returned reference stays valid for the whole run. The last argument of field() is
// the number of decimals for d2, n4 and m2, and the bit mask for b1 and b2, which share a byte.
// Text kept with a terminator has one byte more than its characters: z10 holds 10 in 11, memo 2047
// in 2048.
const TableDef& types()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("TYPES");
        d.fileName = QStringLiteral("TYPES.DAT");
        d.fields = { field("id", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("s10", LogicalType::String, BtrieveType::String, 10, 10),
            field("z10", LogicalType::String, BtrieveType::ZString, 10, 11),
            field("i1", LogicalType::SmallInt, BtrieveType::Integer, 2, 1),
            field("i2", LogicalType::SmallInt, BtrieveType::Integer, 2, 2),
            field("i4", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("u1", LogicalType::UnsignedSmall, BtrieveType::UnsignedBinary, 2, 1),
            field("f4", LogicalType::Float, BtrieveType::Float, 8, 4),
            field("f8", LogicalType::Float, BtrieveType::Float, 8, 8),
            field("d2", LogicalType::Float, BtrieveType::Decimal, 8, 8, 2),
            field("n4", LogicalType::Float, BtrieveType::Numeric, 8, 8, 4),
            field("m2", LogicalType::Float, BtrieveType::Money, 8, 8, 2),
            field("dt", LogicalType::Date, BtrieveType::Date, 4, 4),
            field("tm", LogicalType::Time, BtrieveType::Time, 4, 4),
            field("lg", LogicalType::Boolean, BtrieveType::Logical, 4, 1),
            field("b1", LogicalType::Boolean, BtrieveType::Bit, 4, 1, 1),
            field("b2", LogicalType::Boolean, BtrieveType::Bit, 4, 1, 2),
            field("memo", LogicalType::Memo, BtrieveType::Note, 2047, 2048),
            field("big", LogicalType::Memo, BtrieveType::Note, 31999, 32000),
            field("counter", LogicalType::Integer, BtrieveType::AutoInc, 4, 4) };
        // These two go by position: 11 is m2 and 19 is counter. A field inserted above either of
        // them shifts the numbers, which must then be changed here.
        d.fields[11].subtype = LogicalSubtype::Money;
        d.fields[19].subtype = LogicalSubtype::AutoInc;
        // The tests must give each record its own id, as this key is unique; roundTrip also uses
        // it to find its record again.
        d.keys = { key(0, true, { "id" }) };
        return d;
    }();
    return def;
}

// Fixture with a fresh folder and an open, empty TYPES table. Tests that need several records take
// their ids from lastId or count their own.
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Typed dates are read and shown by this format, so it is fixed here for the cases that
        // depend on month coming before day.
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        folder = testsupport::freshDir(QStringLiteral("types"));
        // The file has to exist before the table is opened on it below.
        DatabaseFolder::CreateFile(folder, types());
        database.SetDirectory(folder);
        table.SetTableName(QStringLiteral("TYPES"));
        table.Open();
    }

    // Stores value in a new record and reads it back from the file.
    QVariant roundTrip(const QString& name, const QVariant& value)
    {
        table.Append();
        // The id is used up even when the value is refused, which leaves a gap but never a
        // duplicate.
        table.FieldByName(QStringLiteral("id")).SetAsInteger(++lastId);
        try {
            table.FieldByName(name).SetValue(value);
        } catch (...) {
            // A refused value leaves the insert open. Cancelling it first means the next case
            // starts from a clean state and no half-filled record gets posted; the exception then
            // goes on to the caller.
            table.Cancel();
            throw;
        }
        table.Post();
        // Closing and opening again makes the value come from the file and not from the record
        // still in memory.
        table.Close();
        table.Open();
        EXPECT_TRUE(table.FindKey({ lastId }));
        return table.FieldByName(name).Value();
    }

    QString folder;
    TtbDatabase database;
    TtbTable table { &database };
    int lastId = 0;
};

// One value to store and what must come back. The expected value is written in the type the field
// returns, such as qint64 for the integer fields, not in the type that went in.
struct RoundTrip {
    const char* field;
    QVariant input;
    QVariant expected; // null: the value is refused with EDatabaseError
};

TEST_F(FieldTest, EachTypeRoundTripsAtItsLimits)
{
    // Exactly the character sizes of memo and big, so one character more is the first length that
    // must fail.
    const QString long2047(2047, QLatin1Char('m'));
    const QString long31999(31999, QLatin1Char('n'));
    // Short text that is too long is cut to 10 characters, while a memo one character over its
    // size is refused. Trailing spaces of s10 are lost, leading spaces of z10 are kept. A one-byte
    // integer takes 0 to 255, so -1 and 256 fail. Decimals round half away from zero as written in
    // decimal: 1.005 gives 1.01 and -0.005 gives -0.01. With four decimals, n4 ends at 9999.9999.
    // A four-byte float returns 0.1 at its own precision, hence double(0.1f), and cannot hold
    // 1e39.
    const RoundTrip cases[] = {
        { "s10", QStringLiteral("abc  "), QStringLiteral("abc") },
        { "s10", QStringLiteral("0123456789XYZ"), QStringLiteral("0123456789") },
        { "z10", QStringLiteral("   7"), QStringLiteral("   7") },
        { "z10", QStringLiteral("ABCDEFGHIJK"), QStringLiteral("ABCDEFGHIJ") },
        { "i1", 255, qint64(255) },
        { "i1", 256, QVariant() },
        { "i1", -1, QVariant() },
        { "i2", -32768, qint64(-32768) },
        { "i2", 32768, QVariant() },
        { "i4", qint64(2147483647), qint64(2147483647) },
        { "i4", qint64(2147483648), QVariant() },
        { "i4", QStringLiteral("12x"), QVariant() },
        { "u1", 255, qint64(255) },
        { "u1", 256, QVariant() },
        { "f4", 0.1, double(0.1f) },
        { "f4", 1e39, QVariant() },
        { "f8", 1e300, 1e300 },
        { "d2", 1.005, 1.01 },
        { "d2", 9999999999999.99, 9999999999999.99 },
        { "d2", 1e13, QVariant() },
        { "n4", 9999.9999, 9999.9999 },
        { "n4", 10000.0, QVariant() },
        { "m2", -0.005, -0.01 },
        { "m2", 2.675, 2.68 },
        { "m2", QStringLiteral("12.345"), 12.35 },
        { "dt", QDate(2024, 2, 29), QDate(2024, 2, 29) },
        { "dt", QStringLiteral("12/31/1999"), QDate(1999, 12, 31) },
        { "dt", QStringLiteral("31/12/1999"), QVariant() },
        { "tm", QTime(23, 59, 59, 990), QTime(23, 59, 59, 990) },
        { "lg", true, true },
        { "lg", QStringLiteral("maybe"), QVariant() },
        { "memo", long2047, long2047 },
        { "memo", QString(long2047 + QLatin1Char('x')), QVariant() },
        { "big", long31999, long31999 },
        { "s10", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QVariant() },
    };
    for (const RoundTrip& c : cases) {
        // Cut to 20 characters so that a failing memo case does not print thousands.
        SCOPED_TRACE(std::string(c.field) + " <- " + c.input.toString().left(20).toStdString());
        if (c.expected.isNull()) {
            EXPECT_THROW(roundTrip(QLatin1String(c.field), c.input), EDatabaseError);
            continue;
        }
        EXPECT_EQ(roundTrip(QLatin1String(c.field), c.input), c.expected);
    }
}

TEST_F(FieldTest, EmptyValuesReadAsNullAndNumbersAsZero)
{
    table.Append();
    table.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    // An integer is null only while the new record has not been given one. Once posted it reads as
    // 0 and is no longer null, whereas the text, date and time fields still read as null after the
    // post.
    EXPECT_TRUE(table.FieldByName(QStringLiteral("i4")).IsNull());
    table.Post();
    EXPECT_TRUE(table.FieldByName(QStringLiteral("s10")).IsNull());
    EXPECT_TRUE(table.FieldByName(QStringLiteral("dt")).IsNull());
    EXPECT_TRUE(table.FieldByName(QStringLiteral("tm")).IsNull());
    EXPECT_FALSE(table.FieldByName(QStringLiteral("i4")).IsNull());
    EXPECT_EQ(table.FieldByName(QStringLiteral("i4")).AsInteger(), 0);
    EXPECT_EQ(table.FieldByName(QStringLiteral("s10")).AsString(), QString());
    EXPECT_FALSE(table.FieldByName(QStringLiteral("dt")).AsDateTime().isValid());
}

TEST_F(FieldTest, BitFieldsSharingAByteAreIndependent)
{
    table.Append();
    table.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    table.FieldByName(QStringLiteral("b1")).SetAsBoolean(true);
    table.Post();
    table.Edit();
    // The second bit is set and the first cleared in one edit, so a write that treated the shared
    // byte as a single value would lose one of the two changes.
    table.FieldByName(QStringLiteral("b2")).SetAsBoolean(true);
    table.FieldByName(QStringLiteral("b1")).SetAsBoolean(false);
    table.Post();
    // Reads the record again, so that the checks see what was stored.
    table.Refresh();
    EXPECT_EQ(table.FieldByName(QStringLiteral("b1")).AsBoolean(), false);
    EXPECT_EQ(table.FieldByName(QStringLiteral("b2")).AsBoolean(), true);
}

TEST_F(FieldTest, AutoIncrementTakesTheNextNumberUnlessGiven)
{
    // A 0 stands for no number given. The run goes 1, 2, then 10 as given, then 11, because the
    // next number is the largest one plus one and not a count of records.
    const int given[] = { 0, 0, 10, 0 };
    const qint64 expected[] = { 1, 2, 10, 11 };
    for (int i = 0; i < 4; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("id")).SetAsInteger(i + 1);
        table.FieldByName(QStringLiteral("counter")).SetAsInteger(given[i]);
        table.Post();
        // The number is readable right after Post, without a refresh.
        EXPECT_EQ(table.FieldByName(QStringLiteral("counter")).AsLargeInt(), expected[i]);
    }
}

TEST_F(FieldTest, AutoIncrementInsideATransactionFollowsEveryOtherWriteOfTheTable)
{
    // Many inserts of one data set inside a transaction (past the point where
    // its statements change shape) take the largest number plus one, whatever
    // else changes the table in between: a number given, a second data set's
    // insert, the record with the largest number deleted, a rollback, a commit.
    TtbTable other(&database);
    other.SetTableName(QStringLiteral("TYPES"));
    other.Open();
    int id = 0;
    // Adds a record to either data set and returns the number its post shows. Both draw ids from
    // the same counter, since they write to one file with a unique id. With given left at 0 the
    // counter field is not touched at all.
    const auto insert = [&id](TtbTable& into, int given = 0) {
        into.Append();
        into.FieldByName(QStringLiteral("id")).SetAsInteger(++id);
        if (given != 0)
            into.FieldByName(QStringLiteral("counter")).SetAsInteger(given);
        into.Post();
        return into.FieldByName(QStringLiteral("counter")).AsLargeInt();
    };
    database.StartTransaction();
    for (qint64 expected = 1; expected <= 12; ++expected)
        EXPECT_EQ(insert(table), expected);
    // A record whose fields are set to their blanks is stored as one left unset.
    table.Append();
    table.FieldByName(QStringLiteral("id")).SetAsInteger(++id);
    for (const char* blank : { "s10", "z10", "memo" })
        table.FieldByName(QLatin1String(blank)).SetAsString(QString());
    // Assigning zero differs from leaving the field alone as far as the data set is concerned; the
    // comparison at the end of the test checks that both are stored the same way.
    for (const char* zero : { "i2", "i4", "f8", "d2", "m2" })
        table.FieldByName(QLatin1String(zero)).SetAsFloat(0);
    table.FieldByName(QStringLiteral("lg")).SetAsBoolean(false);
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("counter")).AsLargeInt(), 13);
    // A given number moves the sequence on for both data sets: 40 is followed by 41, then 42 from
    // the other one, then 43 here.
    EXPECT_EQ(insert(table, 40), 40);
    EXPECT_EQ(insert(table), 41);
    EXPECT_EQ(insert(other), 42);
    EXPECT_EQ(insert(table), 43);
    EXPECT_EQ(insert(table, 5), 5); // below the largest: the next is still 44
    EXPECT_EQ(insert(table), 44);
    // id is still that of the last insert, the record with number 44. An ASSERT is used because a
    // failed search would make the Delete below remove some other record.
    ASSERT_TRUE(table.FindKey({ id }));
    table.Delete();
    // With 44 deleted the largest number is 43 again, so 44 is given out a second time.
    EXPECT_EQ(insert(table), 44);
    database.Commit();
    database.StartTransaction();
    EXPECT_EQ(insert(table), 45);
    EXPECT_EQ(insert(table), 46);
    database.Rollback();
    // The rollback removed 45 and 46, so 45 is free again. A number remembered from inside the
    // transaction would give 47 here.
    EXPECT_EQ(insert(table), 45);
    database.StartTransaction();
    EXPECT_EQ(insert(table), 46);
    other.Append();
    other.FieldByName(QStringLiteral("id")).SetAsInteger(++id);
    other.FieldByName(QStringLiteral("counter")).SetAsInteger(90);
    other.Post();
    // The other data set stored 90 in the same transaction, after this one had stored 46, so the
    // next number must be 91 and not 47.
    EXPECT_EQ(insert(table), 91);
    database.Commit();

    // What was stored is what each post showed.
    QList<qint64> stored;
    for (table.First(); !table.Eof(); table.Next())
        stored << table.FieldByName(QStringLiteral("counter")).AsLargeInt();
    // id has reached 26 here, as it also counts the records that are gone, so 23 must remain.
    EXPECT_EQ(stored.size(), id - 3); // one deleted, two rolled back
    EXPECT_EQ(stored.last(), 91);

    // The fields left unset (or set to their blanks) are stored alike, cell
    // by cell and class by class, whichever statement stored the record.
    db::SqlConnection sql(QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
        db::SqlConnection::Mode::OpenExisting, 3000);
    // Starts with a literal so that each field can be appended with a leading ||. For s10 the loop
    // adds the column's storage class, a colon and its quoted value. quote() turns a NULL into
    // text; a bare NULL would make the whole joined string NULL, and COUNT would skip that row.
    QString cells = QStringLiteral("''");
    for (const FieldDef& def : types().fields)
        if (def.name != QLatin1String("id") && def.name != QLatin1String("counter"))
            cells += QStringLiteral(" || '|' || typeof(%1) || ':' || quote(%1)").arg(def.name);
    db::StatementScope distinct(
        sql.cached(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM \"TYPES.DAT\"").arg(cells)));
    ASSERT_TRUE(distinct->step());
    // A single distinct string means that all rows agree in value and storage class in the
    // remaining columns, so an integer 0 beside a real 0.0 would already give 2.
    EXPECT_EQ(distinct->column(0).toLongLong(), 1);
}

TEST_F(FieldTest, TextAccessConvertsBothWays)
{
    table.Append();
    // The spaces around the number are ignored. Nothing in this test is posted, so the conversions
    // are those of the open record itself.
    table.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral(" 42 "));
    table.FieldByName(QStringLiteral("f8")).SetAsString(QStringLiteral("2.5"));
    table.FieldByName(QStringLiteral("lg")).SetAsString(QStringLiteral("T"));
    table.FieldByName(QStringLiteral("dt")).SetAsDate(QDate(2003, 1, 2));
    EXPECT_EQ(table.FieldByName(QStringLiteral("id")).AsInteger(), 42);
    EXPECT_EQ(table.FieldByName(QStringLiteral("f8")).AsString(), QStringLiteral("2.5"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("lg")).AsString(), QStringLiteral("True"));
    // Shown by the MM/dd/yyyy format set in SetUp.
    EXPECT_EQ(table.FieldByName(QStringLiteral("dt")).AsString(), QStringLiteral("01/02/2003"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("s10")).Size(), 10);
    EXPECT_EQ(table.FieldByName(QStringLiteral("memo")).DataType(), TFieldType::ftMemo);
    EXPECT_EQ(table.FieldByName(QStringLiteral("m2")).DataType(), TFieldType::ftCurrency);
    table.Cancel();
}

// A typed value a field cannot take is refused naming the field as the user
// sees it: its caption (without a carry-down mark), else its name.
TEST_F(FieldTest, ATypedValueThatIsNoNumberOrDateNamesTheCaption)
{
    // Only f8 and i4 get a caption; dt and lg keep none, so their messages below must fall back to
    // the field name.
    table.FieldByName(QStringLiteral("f8")).SetDisplayLabel(QStringLiteral("Qty Received"));
    table.FieldByName(QStringLiteral("i4")).SetDisplayLabel(QStringLiteral("*Line No"));
    struct Case {
        const char* field;
        const char* typed;
        QString refusal;
    };
    const Case cases[] = {
        { "f8", "abc", QStringLiteral("Qty Received: 'abc' is not a number.") },
        { "i4", "1.5x", QStringLiteral("Line No: '1.5x' is not a whole number.") },
        { "dt", "31/31/2026", QStringLiteral("dt: '31/31/2026' is not a date.") },
        { "lg", "maybe", QStringLiteral("lg: 'maybe' is not yes or no.") },
    };
    table.Append();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(testsupport::refusalOf(
                      [&] { table.FieldByName(QLatin1String(c.field)).SetAsString(QLatin1String(c.typed)); }),
            c.refusal.toStdString());
        // All the cases use the same new record, where these fields have no value yet; a refused
        // text must leave them so.
        EXPECT_TRUE(table.FieldByName(QLatin1String(c.field)).IsNull());
    }
    table.Cancel();
}

TEST_F(FieldTest, StoredCodesShowByTheTextOfTheirItem)
{
    struct Case {
        const char* field;
        QVariant stored;
        const char* shown;
    };
    // An item is its text, a tab and its code, so "Blanket Order\t2" shows for a stored 2, whether
    // that is text in s10 or a number in i2.
    const Case cases[] = {
        { "s10", QStringLiteral("2"), "Blanket Order" },
        { "s10", QStringLiteral("Each"), "Each" }, // an item without a code is its own code
        { "s10", QStringLiteral("7"), "7" },       // a code no item holds shows as stored
        { "s10", QString(), "" },
        { "i2", 2, "Blanket Order" },
    };
    for (const Case& c : cases) {
        TField& field = table.FieldByName(QLatin1String(c.field));
        field.SetDisplayValues({ QStringLiteral("Purchase Order\t1"), QStringLiteral("Blanket Order\t2"),
            QStringLiteral("Each") });
        table.Append();
        // Each case posts a record of its own, so it needs a new id.
        table.FieldByName(QStringLiteral("id")).SetAsInteger(++lastId);
        field.SetValue(c.stored);
        table.Post();
        EXPECT_EQ(field.DisplayText(), QLatin1String(c.shown)) << c.field << " " << c.shown;
        EXPECT_EQ(field.AsString(), c.stored.toString()) << c.field; // what sorts and searches
    }
}

// A number shows with the decimals of its own display format where the
// window gave it one, else with the program's rule; never with group
// separators, whatever the workstation's locale.
TEST_F(FieldTest, NumbersShowByTheirOwnFormatElseByTheRuleUngrouped)
{
    // The rule is set for all fields of the process, not for this table, so it has to be taken
    // away again at the end of the test.
    TField::SetDisplayDecimalsRule([](const TField&) { return std::optional<int>(4); });
    struct Case {
        QLocale locale;
        const char* format;
        const char* shown;
    };
    // The rule asks for four decimals, giving 1316.2500, and the format 0.00 overrides it with
    // two. The German locale changes the decimal mark to a comma but must not add a point after
    // the 1.
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), "", "1316.2500" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "0.00", "1316.25" },
        { QLocale(QLocale::German, QLocale::Germany), "", "1316,2500" },
        { QLocale(QLocale::German, QLocale::Germany), "0.00", "1316,25" },
    };
    TField& f8 = table.FieldByName(QStringLiteral("f8"));
    table.Append();
    f8.SetAsFloat(1316.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.format);
        QLocale::setDefault(c.locale);
        f8.SetDisplayFormat(QLatin1String(c.format));
        EXPECT_EQ(f8.DisplayText(), QLatin1String(c.shown));
    }
    // The default locale and the rule outlive this test, so later ones would show numbers
    // differently if these lines were skipped. The checks above are EXPECT and not ASSERT, so a
    // failed one still gets here.
    QLocale::setDefault(QLocale::c());
    f8.SetDisplayFormat(QString());
    TField::SetDisplayDecimalsRule(nullptr);
    table.Cancel();
}

TEST_F(FieldTest, OnValidateRefusalLeavesTheFieldAsItWas)
{
    TField& s10 = table.FieldByName(QStringLiteral("s10"));
    QString seen;
    // The handler already reads the new value from the field, so seen becomes "bad" before it
    // throws. The refusal then has to put "good" back.
    s10.OnValidate = [&seen](TField& field) {
        seen = field.AsString();
        if (field.AsString() == QLatin1String("bad"))
            throw EDatabaseError(QStringLiteral("Not allowed"));
    };
    table.Append();
    table.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    s10.SetAsString(QStringLiteral("good"));
    EXPECT_THROW(s10.SetAsString(QStringLiteral("bad")), EDatabaseError);
    EXPECT_EQ(seen, QStringLiteral("bad"));
    EXPECT_EQ(s10.AsString(), QStringLiteral("good"));
    // The refused assignment leaves the record open and fit to post, with the last accepted value.
    table.Post();
    EXPECT_EQ(s10.AsString(), QStringLiteral("good"));
}

TEST_F(FieldTest, OnChangeMayAssignOtherFields)
{
    TField& s10 = table.FieldByName(QStringLiteral("s10"));
    TField& z10 = table.FieldByName(QStringLiteral("z10"));
    QStringList order;
    // The assignment to z10 runs that field's own handler at once, inside this one, so the log
    // reads s10, z10, s10 done.
    s10.OnChange = [&](TField& field) {
        order << QStringLiteral("s10");
        z10.SetAsString(field.AsString().toUpper());
        order << QStringLiteral("s10 done");
    };
    z10.OnChange = [&](TField&) { order << QStringLiteral("z10"); };
    table.Append();
    s10.SetAsString(QStringLiteral("abc"));
    EXPECT_EQ(z10.AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(
        order, QStringList({ QStringLiteral("s10"), QStringLiteral("z10"), QStringLiteral("s10 done") }));
    table.Cancel();
}

TEST_F(FieldTest, WritesOutsideEditStateOrToReadOnlyFieldsAreRefused)
{
    table.Append();
    table.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    table.Post();
    // Post has ended the insert, so the table is only browsing and takes no assignment.
    EXPECT_THROW(table.FieldByName(QStringLiteral("s10")).SetAsString(QStringLiteral("x")), EDatabaseError);
    table.FieldByName(QStringLiteral("s10")).SetReadOnly(true);
    // The table is put into edit state first, so the refusal below can only come from the
    // read-only mark on the field.
    table.Edit();
    EXPECT_THROW(table.FieldByName(QStringLiteral("s10")).SetAsString(QStringLiteral("x")), EDatabaseError);
    table.Cancel();
    // An unknown name throws, so callers get a reference and have no null to test for.
    EXPECT_THROW(table.FieldByName(QStringLiteral("nosuchfield")), EDatabaseError);
}

TEST_F(FieldTest, FieldsFoundByNameInTurnAreTheirOwn)
{
    // Rules find the same fields again and again, by literals and by
    // strings, in turns: every name finds its field each time, whichever
    // names came before it, and a buffer reused for another name finds
    // that name's field.
    const TableDef& def = types();
    // Keeps the Latin-1 texts alive for the whole test, so each name has the same address in every
    // round.
    std::vector<QByteArray> latin1;
    std::vector<QString> names;
    for (const FieldDef& field : def.fields) {
        latin1.push_back(field.name.toLatin1());
        names.push_back(field.name);
    }
    // The first round meets each name for the first time, the later ones repeat them.
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(table.FieldByLatin1(latin1[i].constData()).FieldName(), names[i]);
            EXPECT_EQ(table.FieldByName(names[i]).FieldName(), names[i]);
            // Asks for the name at the mirrored position in between, so with 20 fields the first
            // pass goes from field 0 to field 19. A lookup that only trusted the previous or the
            // next field would fail here.
            EXPECT_EQ(table.FieldByLatin1(latin1[names.size() - 1 - i].constData()).FieldName(),
                names[names.size() - 1 - i]);
        }
    char buffer[16] = "s10";
    EXPECT_EQ(table.FieldByLatin1(buffer).FieldName(), QStringLiteral("s10"));
    // The address stays the same and only the text changes, so a result remembered by the pointer
    // alone would wrongly return s10.
    std::strcpy(buffer, "memo");
    EXPECT_EQ(table.FieldByLatin1(buffer).FieldName(), QStringLiteral("memo"));
    EXPECT_THROW(table.FieldByLatin1("nosuchfield"), EDatabaseError);
}

}
