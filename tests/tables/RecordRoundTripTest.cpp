// Every own layout through the record manager: one record with each field at
// the limit of its type written and read back, and the layouts' edge cases
// (BIT fields sharing a byte, ZSTRING size, one-byte small integers, memo
// tails, file names in any letter case).

#include <cfloat>
#include <cmath>
#include <limits>

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tables/DataFolderFiles.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/support/TestSupport.h"

namespace {

// A text of exactly `length` characters that differs from field to field, with
// a character beyond Latin-1 so that the store keeps characters, not bytes.
QString textAtLimit(const FieldDef& field, int length)
{
    // A limit shorter than the name leaves only a prefix of it, without the euro sign: "code" at
    // length 4 stays "code".
    QString text = field.name + QStringLiteral("\u20ac");
    // The letters follow from position and field number. For field 1 named "code" at length 8 the
    // text starts with five characters, (5 + 1) % 26 gives 'g', and the result is "code€ghi".
    while (text.size() < length)
        text += QChar(char16_t(u'a' + (text.size() + field.number) % 26));
    return text.left(length);
}

// Odd-numbered fields take the top of their range and even-numbered ones the
// bottom, so that two fields of one type swapped on the way show.
QVariant valueAtLimit(const FieldDef& field, TFieldType type, int size)
{
    const bool top = field.number % 2 == 1;
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        return textAtLimit(field, size);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: {
        // A one-byte integer counts as unsigned here, as the postatus test below expects, so its
        // bottom is 0.
        const bool isSigned = field.btrieveType == BtrieveType::Integer && field.length > 1;
        const bool isUnsigned = field.btrieveType == BtrieveType::UnsignedBinary;
        // One bit goes to the sign unless the field is unsigned or one byte long: a two-byte
        // integer has 15 bits, so 32767 down to -32768; two unsigned bytes reach 65535 and a
        // single byte 255.
        const int bits = 8 * field.length - (isUnsigned || field.length == 1 ? 0 : 1);
        const qint64 max = (qint64(1) << bits) - 1;
        if (!top && isSigned)
            return -max - 1;
        // Zero would ask an AUTOINC field for its next number; 1 is its bottom.
        return top ? max : qint64(field.btrieveType == BtrieveType::AutoInc ? 1 : 0);
    }
    case TFieldType::ftBoolean:
        return top;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        double max = field.length == 4 ? double(FLT_MAX) : DBL_MAX;
        // Packed types hold two digits a byte, less one half-byte for the sign, so six bytes make
        // 11 digits; NUMERIC holds one digit a byte. Zero marks a binary float, which keeps the
        // FLT_MAX or DBL_MAX limit.
        const int digits = field.btrieveType == BtrieveType::Numeric ? field.length
            : field.btrieveType == BtrieveType::Decimal || field.btrieveType == BtrieveType::Money
            ? 2 * field.length - 1
            : 0;
        if (digits > 0) {
            // A double holds 15 significant digits exactly.
            const int decimals = field.decimalsOrBit;
            // Six bytes of money with two decimals leave 9 whole digits, and 10^9 - 10^-2 is
            // 999999999.99. Ten bytes would have 19 digits, cut to 15, which leaves 13 whole ones.
            const int whole = std::min(digits, 15) - decimals;
            max = std::pow(10.0, whole) - std::pow(10.0, -decimals);
        }
        return top ? max : -max;
    }
    case TFieldType::ftDate:
        return top ? QDate(9999, 12, 31) : QDate(1, 1, 1);
    case TFieldType::ftTime:
        return top ? QTime(23, 59, 59, 990) : QTime(0, 0);
    case TFieldType::ftUnknown:
        break;
    }
    // The failure is recorded without ending the test; the caller gets an invalid QVariant and
    // goes on to the next field.
    ADD_FAILURE() << "field " << field.name.toStdString() << " has no data-set type";
    return {};
}

// The data folder is created once and shared by the suite, while gtest builds a new fixture, and
// so a new TtbDatabase, for each test. Records of an earlier test are therefore still in the files
// until emptyTable clears them. Tables are built on a pointer to `database` and must not outlive
// the fixture.
class RecordRoundTripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallTableDefinitions();
        folder = new QString(testsupport::freshDir(QStringLiteral("QZData")));
        tables::createDataFiles(*folder);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override { database.SetDirectory(*folder); }

    // An open table of the shared folder, emptied so that each test starts
    // from its own records.
    std::unique_ptr<TtbTable> emptyTable(const QString& tableName)
    {
        auto table = std::make_unique<TtbTable>(&database);
        table->SetTableName(tableName);
        table->Open();
        table->EmptyTable();
        return table;
    }

    static QString* folder;
    TtbDatabase database;
};

QString* RecordRoundTripTest::folder = nullptr;

// The inner block destroys the writing table before the second one opens, so the values compared
// come from the file and not from the buffer they were set in. `written` carries the expected
// values across.
TEST_F(RecordRoundTripTest, EveryFieldOfEveryOwnLayoutKeepsAValueAtItsLimit)
{
    for (const TableDef* def : tables::dataFolderLayouts()) {
        SCOPED_TRACE(def->name.toStdString());
        std::map<QString, QVariant> written;
        {
            // Written through the folder's dictionary ...
            std::unique_ptr<TtbTable> table = emptyTable(def->name);
            table->Append();
            for (const FieldDef& f : def->fields) {
                TField& field = table->FieldByName(f.name);
                const QVariant value = valueAtLimit(f, field.DataType(), field.Size());
                field.SetValue(value);
                written[f.name] = value;
            }
            table->Post();
        }
        // ... and read through the compiled definition, where the layout has one.
        TtbTable table(&database);
        // A compiled layout such as POCTRL is opened as "POCTRL.DAT;RES:POCTRL". One known only to
        // the dictionary, such as ICCLASSDISC, has no definition to name and is opened by its
        // plain name.
        table.SetTableName(tables::findDefinition(def->name)
                ? def->fileName + QStringLiteral(";RES:") + def->name
                : def->name);
        table.Open();
        // Without exactly one record the field comparisons would mean nothing. The assertion ends
        // the whole test, so the layouts after this one are not tried.
        ASSERT_EQ(table.RecordCount(), 1);
        for (const FieldDef& f : def->fields) {
            SCOPED_TRACE(f.name.toStdString());
            const TField& field = table.FieldByName(f.name);
            const QVariant& expected = written[f.name];
            // Doubles may differ by a few units in the last place after conversion to the stored
            // form; every other type must come back equal.
            if (expected.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(field.AsFloat(), expected.toDouble());
            else
                EXPECT_EQ(field.Value(), expected);
        }
    }
}

TEST_F(RecordRoundTripTest, BitFieldsSharingAByteAreSetAndClearedIndependently)
{
    const TableDef* control = tables::findDefinition(QStringLiteral("CONTROL"));
    const FieldDef* approval = control->findField(QStringLiteral("useextapprval"));
    const FieldDef* rtf = control->findField(QStringLiteral("usertf"));
    // Fatal, because the states below prove nothing about sharing unless both bits lie in the same
    // byte.
    ASSERT_EQ(approval->offset, rtf->offset);
    EXPECT_EQ(approval->decimalsOrBit, 1);
    EXPECT_EQ(rtf->decimalsOrBit, 2);

    // The returned table is dropped, so it is destroyed at the end of this statement and only the
    // emptied file remains for the table opened next.
    emptyTable(QStringLiteral("CONTROL"));
    TtbTable table(&database);
    table.SetTableName(QStringLiteral("Control"));
    table.Open();
    table.Append();
    table.Post();
    // From the second state on, each step changes one flag and keeps the other, so a write that
    // replaced the whole byte would show in the flag left alone.
    const std::pair<bool, bool> states[]
        = { { true, false }, { true, true }, { false, true }, { false, false } };
    for (const auto& [useApproval, useRtf] : states) {
        SCOPED_TRACE(testing::Message() << useApproval << useRtf);
        table.Edit();
        table.FieldByName(QStringLiteral("useextapprval")).SetAsBoolean(useApproval);
        table.FieldByName(QStringLiteral("usertf")).SetAsBoolean(useRtf);
        table.Post();
        // Reopening makes the checks read the stored byte instead of the edited record.
        table.Close();
        table.Open();
        EXPECT_EQ(table.FieldByName(QStringLiteral("useextapprval")).AsBoolean(), useApproval);
        EXPECT_EQ(table.FieldByName(QStringLiteral("usertf")).AsBoolean(), useRtf);
    }
}

TEST_F(RecordRoundTripTest, AZStringOfSizeTenKeepsTenCharacters)
{
    const FieldDef* format
        = tables::findDefinition(QStringLiteral("CONTROL"))->findField(QStringLiteral("databaseformat"));
    EXPECT_EQ(format->btrieveType, BtrieveType::ZString);
    EXPECT_EQ(format->size, 10);
    // One byte more than the size, for the terminating zero.
    EXPECT_EQ(format->length, 11);

    std::unique_ptr<TtbTable> table = emptyTable(QStringLiteral("CONTROL"));
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("7.10.0.123"), QStringLiteral("7.10.0.123") },
        // Longer text is cut to the field's size, as the record manager stores it.
        { QStringLiteral("7.10.0.1234"), QStringLiteral("7.10.0.123") },
        { QStringLiteral("1"), QStringLiteral("1") },
    };
    for (const auto& [written, kept] : cases) {
        SCOPED_TRACE(written.toStdString());
        table->Append();
        table->FieldByName(QStringLiteral("databaseformat")).SetAsString(written);
        table->Post();
        table->Close();
        table->Open();
        // Records pile up, one for each case, so the newest has to be sought after reopening; this
        // relies on an appended record coming last.
        table->Last();
        EXPECT_EQ(table->FieldByName(QStringLiteral("databaseformat")).AsString(), kept);
    }
}

TEST_F(RecordRoundTripTest, AOneByteSmallIntegerHoldsZeroTo255)
{
    const FieldDef* status
        = tables::findDefinition(QStringLiteral("POHEADER"))->findField(QStringLiteral("postatus"));
    EXPECT_EQ(status->logicalType, LogicalType::SmallInt);
    EXPECT_EQ(status->size, 2);
    EXPECT_EQ(status->length, 1);

    std::unique_ptr<TtbTable> table = emptyTable(QStringLiteral("POHEADER"));
    int ponumber = 0;
    // 127 and 128 lie on either side of a signed byte's limit: read as signed, 128 would come back
    // as -128 and 255 as -1.
    for (const int value : { 0, 1, 127, 128, 255 }) {
        SCOPED_TRACE(value);
        table->Append();
        // A number of its own for each record lets Locate find the one just written.
        table->FieldByName(QStringLiteral("ponumber")).SetAsString(QString::number(++ponumber));
        table->FieldByName(QStringLiteral("postatus")).SetAsInteger(value);
        table->Post();
        table->Close();
        table->Open();
        ASSERT_TRUE(table->Locate(QStringLiteral("ponumber"), QString::number(ponumber)));
        EXPECT_EQ(table->FieldByName(QStringLiteral("postatus")).Value(), QVariant(qint64(value)));
    }
    table->Append();
    // The range is checked when the value is set, not at Post, so the appended record is never
    // written and Cancel discards it.
    for (const int value : { 256, -1 }) {
        SCOPED_TRACE(value);
        EXPECT_THROW(table->FieldByName(QStringLiteral("postatus")).SetAsInteger(value), EDatabaseError);
    }
    table->Cancel();
}

TEST_F(RecordRoundTripTest, MemoTailsHoldTheirSizeAndNoMore)
{
    // The order header's note is the one long memo; every other is 2047.
    for (const TableDef* def : tables::dataFolderLayouts()) {
        for (const FieldDef& f : def->fields) {
            if (f.btrieveType == BtrieveType::Note) {
                EXPECT_EQ(f.size, def->name == QLatin1String("POHEADER") ? 31999 : 2047)
                    << def->name.toStdString();
            }
        }
    }

    struct Case {
        QString table;
        QString keyField;
        QVariant key;
        QString memo;
        int size;
    };
    const Case cases[] = {
        { QStringLiteral("POHEADER"), QStringLiteral("ponumber"), QStringLiteral("P1"),
            QStringLiteral("pohnote"), 31999 },
        { QStringLiteral("PODETNT"), QStringLiteral("polineno"), 1, QStringLiteral("polinenote"), 2047 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        std::unique_ptr<TtbTable> table = emptyTable(c.table);
        // The last character takes two bytes in UTF-8, so 31999 characters would be 32000 bytes
        // there. A limit counted in such bytes would refuse this text.
        const QString full = QString(c.size - 1, QLatin1Char('n')) + QStringLiteral("\u00e9");
        table->Append();
        // Unlike the ZSTRING above, a memo one character too long is refused, not cut. The record
        // stays in insert mode, so the same Append goes on with the text that fits.
        EXPECT_THROW(table->FieldByName(c.memo).SetAsString(full + QLatin1Char('x')), EDatabaseError);
        table->FieldByName(c.keyField).SetValue(c.key);
        table->FieldByName(c.memo).SetAsString(full);
        table->Post();
        table->Close();
        table->Open();
        EXPECT_EQ(table->FieldByName(c.memo).AsString(), full);
    }
}

TEST_F(RecordRoundTripTest, FileNamesInAnyLetterCaseOpenOneFile)
{
    // Taken before any table is opened: on a file system that tells letter case apart, a file
    // created as PODetail.DAT beside PODETAIL.DAT would lengthen the list compared at the end.
    const QStringList before = DatabaseFolder::FileNames(*folder);
    emptyTable(QStringLiteral("PODETAIL"));
    {
        TtbTable mixed(&database);
        mixed.SetTableName(QStringLiteral("PODetail.DAT;RES:PODETAIL"));
        mixed.Open();
        mixed.Append();
        mixed.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("P7"));
        mixed.Post();
    }
    for (const QString& name : { QStringLiteral("PODETAIL.DAT;RES:PODETAIL"), QStringLiteral("podetail") }) {
        SCOPED_TRACE(name.toStdString());
        TtbTable table(&database);
        table.SetTableName(name);
        table.Open();
        ASSERT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("P7"));
    }
    EXPECT_EQ(DatabaseFolder::FileNames(*folder), before);
}

}
