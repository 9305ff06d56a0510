#include "data/ImportFileFields.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"

namespace {

TEST(CsvField, UnquotesAfterSplitting)
{
    const QString longText = QString(300, QLatin1Char('y'));
    const struct {
        QString line;
        int field;
        QString value;
    } cases[] = {
        { "C,100,\"a,b\",desc", 3, "a,b" },
        { "C,100,\"a,b\",desc", 4, "desc" },
        { "C,'quoted',x", 2, "quoted" },
        { "C,\"\",x", 2, "" },
        { "C,\"'both'\",x", 2, "both" },
        { "C,100", 0, "" },
        { "C,100", 9, "" },
        { "C," + longText + ",tail", 2, longText },
        { "C," + longText + ",tail", 3, "tail" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.line, c.field), c.value) << c.line.left(30).toStdString() << " #" << c.field;
        // The reader that splits a line once agrees field by field.
        EXPECT_EQ(CsvFields(c.line)(c.field), c.value) << c.line.left(30).toStdString() << " #" << c.field;
    }
}

// The reader that splits a line once takes each field's text in one step:
// every field of lines whose quotes sit at the edges of a field reads as
// CsvField reads it, empty or null alike.
TEST(CsvField, TheLineSplitOnceReadsEveryFieldAsCsvField)
{
    const QString lines[] = { QString(), "", ",", "\"", "\"\"", "\"\"\"", "'", "''", "a,\"\",'',\"'\",'\"'",
        "\"'x'\",'\"y\"',\"\"z\"\",\"a,b\"c,d", "x\",\"y,\"q\"\"\",", "CI,,,Item 1,,,text,,,,,,,3,2.5,EA,0" };
    for (const QString& line : lines) {
        const CsvFields fields(line);
        for (int field = 0; field <= CsvFieldCount(line) + 1; ++field) {
            const QString expected = CsvField(line, field);
            EXPECT_EQ(fields(field), expected) << line.toStdString() << " #" << field;
            EXPECT_EQ(fields(field).isNull(), expected.isNull()) << line.toStdString() << " #" << field;
        }
    }
}

// The spans' trimmed field is the split field trimmed, whatever quotes and
// blanks stand at its edges, and they count the fields as CsvFieldCount.
TEST(CsvField, TheSpansTrimAsTheSplitFieldTrimmed)
{
    const QString lines[]
        = { QString(), " ", "\"", "\" \"", "\"\"\"", " \" a \" , b ,\t", "\"a, b \" ,\" c\"\" \"",
              "IL, MAIN ,IT100,4 ,EA,Issue,1,,,,,,,R1,12/03/2026", "x\",\"y,\"q\"\"\", " };
    for (const QString& line : lines) {
        const CsvFieldSpans spans(line);
        EXPECT_EQ(spans.Count(), CsvFieldCount(line)) << line.toStdString();
        for (int field = 0; field <= CsvFieldCount(line) + 1; ++field)
            EXPECT_EQ(spans.Trimmed(field), SplitCsvField(line, field).trimmed())
                << line.toStdString() << " #" << field;
    }
}

TEST(CsvField, RightJustifiedKeysAndReplacedFields)
{
    EXPECT_EQ(RightJustifyKey10(QStringLiteral("12-34")), QStringLiteral("      1234"));
    EXPECT_EQ(RightJustifyKey10(QStringLiteral("ABCDEFGHIJKL")), QStringLiteral("CDEFGHIJKL"));
    EXPECT_EQ(RightJustifyKey12(QStringLiteral("1.2/3=4_5")), QStringLiteral("       12345"));
    EXPECT_EQ(RightJustifyKey12(QString()), QString(12, QLatin1Char(' ')));
    // A quoted comma before the field stays one field.
    EXPECT_EQ(ReplaceCsvField(QStringLiteral("C,1,\"a,b\",d,CONTACTID:X,y"), 5, QStringLiteral("ACME")),
        QStringLiteral("C,1,\"a,b\",d,ACME,y"));
    EXPECT_EQ(ReplaceCsvField(QStringLiteral("C,1"), 4, QStringLiteral("a b")), QStringLiteral("C,1,,\"a b\""));
    EXPECT_EQ(ReplaceCsvField(QStringLiteral("C,1,x"), 3, QStringLiteral("q\"")), QStringLiteral("C,1,\"q\"\"\""));
}

TEST(CsvField, DatesSwitchTheRunsSeparatorOnly)
{
    QString format = QStringLiteral("MM/dd/yyyy");
    EXPECT_EQ(ReadImportDateSwitching(QStringLiteral("2/3/2026"), format), QDate(2026, 2, 3));
    EXPECT_EQ(format, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(ReadImportDateSwitching(QStringLiteral("12-31-2004"), format), QDate(2004, 12, 31));
    EXPECT_EQ(format, QStringLiteral("MM-dd-yyyy"));
    EXPECT_FALSE(ReadImportDateSwitching(QStringLiteral("31/12/2004"), format).isValid());
    EXPECT_EQ(format, QStringLiteral("MM-dd-yyyy"));
    EXPECT_EQ(ReadImportDate(QStringLiteral("5 Dec 2026"), QStringLiteral("dd MMM yyyy")), QDate(2026, 12, 5));
}

}

namespace {

// Numbers from outside files: what the store could not keep exactly, or at
// all, is refused where it is read.
TEST(ImportNumbers, OnlyFiniteNumbersOfFifteenDigitsAreRead)
{
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        { " 12.5 ", 12.5 },
        { "-3", -3.0 },
        { "999999999999999", 999999999999999.0 },
        { "1e3", 1000.0 },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "inf", std::nullopt },
        { "-inf", std::nullopt },
        { "nan", std::nullopt },
        { "1e308", std::nullopt },
        { "1e15", std::nullopt },
        { "12345678901234567890", std::nullopt },
        { QStringLiteral("12") + QChar(0), std::nullopt },
        // Separators are not the program's form: read without them, each
        // would be ten or a thousand times off.
        { "12,5", std::nullopt },
        { "1.234,50", std::nullopt },
        { "1,2,3", std::nullopt },
        { "1,000", std::nullopt },
        { "1 000", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadImportNumber(c.text), c.value) << c.text.toStdString();
}

// A number cell is read by its value, not by the text of its digits: both
// must take and refuse the same numbers, to the last bit.
TEST(ImportNumbers, ANumberCellReadsAsTheTextOfItsEveryDigit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool read;
    } cases[] = {
        { 0.0, true },
        { -0.0, true },
        { 42.0, true },
        { -3.0, true },
        { 12.5, true },
        { 0.1, true },
        { 1.0 / 3.0, true },
        { -2.675, true },
        { 123456.789, true },
        { 999999999999999.0, true },
        { 999999999999999.9, true },
        { -999999999999999.0, true },
        { 1e-300, true },
        { std::numeric_limits<double>::denorm_min(), true },
        { std::numeric_limits<double>::min(), true },
        { 1e15, false },
        { -1e15, false },
        { 1e308, false },
        { inf, false },
        { -inf, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const auto& c : cases) {
        const QString digits = QString::number(c.value, 'g', 17);
        const std::optional<double> byValue = ImportNumberOf(c.value);
        const std::optional<double> byText = ReadImportNumber(digits);
        EXPECT_EQ(byValue.has_value(), c.read) << digits.toStdString();
        ASSERT_EQ(byValue.has_value(), byText.has_value()) << digits.toStdString();
        if (byValue) {
            EXPECT_EQ(std::bit_cast<quint64>(*byValue), std::bit_cast<quint64>(*byText))
                << digits.toStdString();
        }
    }
}

// The reading of a plain decimal by its digits gives what the locale-free
// reading gives, bit for bit (the sign of a zero too), and refuses what it
// refuses.
TEST(ImportNumbers, TheReadingAgreesWithTheGeneralReadingBitForBit)
{
    const auto general = [](const QString& text) -> std::optional<double> {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) >= 1e15 || HoldsNulCharacter(text))
            return std::nullopt;
        return value;
    };
    QStringList texts { "", " ", "-", "+", ".", "-.", "0", "-0", "+0", "00", "-0.0", "0.000", "7", "+7", "-7", "2.5",
        "-2.5", "0.1", "0.3", "-0.7", ".5", "5.", "-.5", "1.2.3", "1..2", "--1", "-+1", "1-", "\t3.25\t", "  3.25  ",
        " -3.25 ", "3 .25", "3. 25", QStringLiteral("\u00a03"), QStringLiteral("\u00a03\u00a0"), "\n4\r", "1e3",
        "1E3", "-1e-3", "1e", "1e+", "2.5e2", "0x10", "1_000", "1,000", "abc", "12abc", "inf", "-Infinity", "nan",
        "NaN", "999999999999999", "-999999999999999", "1000000000000000", "999999999999999.4",
        "99999999999999.99", "0.000000000000001", "0.0000000000000000000001", "0.00000000000000000000001",
        "0000000000000000000000012.5", "123456789012345", "1234567890123456", "9007199254740993",
        "0.1234567890123456", "0.12345678901234567890", QStringLiteral("\u0663"), QStringLiteral("\uff11"),
        QStringLiteral("1") + QChar(0), QStringLiteral("1") + QChar(0) + QStringLiteral("2") };
    // Decimals of every length a file gives, with digits that round in
    // the division in both directions.
    for (int i = 0; i < 4000; ++i) {
        const quint64 whole = quint64(i) * 2654435761u % 1000000007u;
        const int decimals = i % 16;
        QString text = QString::number(whole % 10000000);
        if (decimals > 0)
            text += u'.' + QString::number(whole).rightJustified(decimals, u'0').right(decimals);
        texts << text << u'-' + text;
    }
    for (const QString& text : std::as_const(texts)) {
        const std::optional<double> read = ReadImportNumber(text), expected = general(text);
        ASSERT_EQ(read.has_value(), expected.has_value()) << text.toStdString();
        if (read) {
            EXPECT_EQ(std::bit_cast<quint64>(*read), std::bit_cast<quint64>(*expected)) << text.toStdString();
        }
    }
}

TEST(ImportNumbers, ANumberFitsItsFieldOrIsRefused)
{
    // A money field keeps 13 digits before the point, a 4-byte decimal 5,
    // an 8-byte float every number the reading gives.
    const ImportField amount(QStringLiteral("PODETAIL"), QStringLiteral("origextendedvalue"));
    EXPECT_TRUE(amount.Fits(9999999999999.0));
    EXPECT_FALSE(amount.Fits(1e13));
    const ImportField retainage(QStringLiteral("POHEADER"), QStringLiteral("postdretention"));
    EXPECT_TRUE(retainage.Fits(99999.99));
    EXPECT_FALSE(retainage.Fits(100000.0));
    EXPECT_EQ(retainage.ReadNumber(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(retainage.ReadNumber(QStringLiteral("100000")), std::nullopt);
    EXPECT_TRUE(ImportField(QStringLiteral("PODETAIL"), QStringLiteral("origqtyordered")).Fits(1e14));
    const ImportField tax(QStringLiteral("RECTRANS"), QStringLiteral("taxamount"));
    EXPECT_EQ(tax.ReadNumber(QStringLiteral("25.5")), 25.5);
    EXPECT_EQ(tax.ReadNumber(QStringLiteral("1e14")), std::nullopt);
    // A field the layout lacks is a fault of the import, not of the file.
    EXPECT_THROW(ImportField(QStringLiteral("PODETAIL"), QStringLiteral("nosuchfield")), Exception);
}

TEST(ImportNumbers, FieldsAreCountedAsTheSplitterReadsThem)
{
    EXPECT_EQ(CsvFieldCount(QString()), 1);
    EXPECT_EQ(CsvFieldCount(QStringLiteral("A,B,")), 3);
    EXPECT_EQ(CsvFieldCount(QStringLiteral("\"A,1\",B")), 2);
    EXPECT_EQ(InvalidFieldCountText(), QStringLiteral("Invalid number of fields"));
    EXPECT_TRUE(HoldsNulCharacter(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    EXPECT_FALSE(HoldsNulCharacter(QStringLiteral("ab")));
}

// A code longer than its field would be cut by the store onto the record
// of its first characters: refused with the field's length, whatever kind
// of text field holds it.
TEST(ImportCodes, ACodeLongerThanItsFieldIsRefused)
{
    const struct {
        const char* caption;
        QString code;
        const char* definition;
        const char* field;
        QString reason;
    } cases[] = {
        { "Item code", "CUTITEM-ABCDEFGHIJKL", "PODETAIL", "itemcode", {} },
        { "Item code", " CUTITEM-ABCDEFGHIJKL ", "PODETAIL", "itemcode", {} },
        { "Item code", "CUTITEM-ABCDEFGHIJKLXYZ", "PODETAIL", "itemcode",
            "Item code CUTITEM-ABCDEFGHIJKLXYZ is longer than its 20 characters" },
        { "Order", "CUTORDER0012XYZ", "POHEADER", "ponumber",
            "Order CUTORDER0012XYZ is longer than its 12 characters" },
        { "Location", "CUTLOC0123XYZ", "ICISSUE", "location", "Location CUTLOC0123XYZ is longer than its 10 characters" },
        { "Job", "24100299", "PODETAIL", "job", {} },
        { "Job", "", "PODETAIL", "job", {} },
    };
    for (const auto& c : cases) {
        const ImportField field(QLatin1String(c.definition), QLatin1String(c.field));
        EXPECT_EQ(field.CodeTooLong(QLatin1String(c.caption), c.code), c.reason) << c.code.toStdString();
    }
    EXPECT_THROW(ImportField(QStringLiteral("PODETAIL"), QStringLiteral("nosuchfield")), Exception);
}

}
