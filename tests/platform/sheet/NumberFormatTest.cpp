/*
 * Checks how numbers, dates and texts turn into the text a cell shows, and the helpers for format
 * ids, date serials and cell names. Most of the tests are tables of input and expected result
 * walked by a loop, so a new case is usually one more row. The functions are called directly,
 * without a workbook or file. Date checks name their date system, because one serial means
 * different days in the two systems.
 */
#include "platform/sheet/NumberFormat.h"

#include <gtest/gtest.h>

#include "platform/sheet/CellAddress.h"
#include "tests/support/TestSupport.h"

namespace {

using sheet::DateSystem;

// Both strings are UTF-8, as a format may hold a currency sign outside ASCII.
struct NumberCase {
    double value;
    const char* format;
    const char* shown;
};

TEST(NumberFormat, ShowsNumbersAsTheSpreadsheetDoes)
{
    // General shows up to 15 significant digits, so 0.1 + 0.2 gives 0.3. Halves round away from
    // zero by their decimal digits: 2.675 gives 2.68 although the stored double lies just below
    // it. A comma at the end divides by a thousand, so 1234567 gives 1,235, and _) leaves a space
    // as wide as the bracket. Alone, mm is the month, but after hours it is minutes; [h] counts
    // past a day, so 1.5 gives 36:00. What cannot be shown, such as a negative date, becomes a row
    // of # signs.
    const NumberCase cases[] = {
        { 0, "General", "0" },
        { 1200, "General", "1200" },
        { -3.5, "General", "-3.5" },
        { 0.1 + 0.2, "General", "0.3" },
        { 1.0 / 3, "General", "0.333333333333333" },
        { 123456789012345, "General", "123456789012345" },
        { 1.5e15, "General", "1.5E+15" },
        { 1e-10, "General", "1E-10" },
        { 2.5, "0", "3" },
        { -2.5, "0", "-3" },
        { 0.4, "0", "0" },
        { 2.675, "0.00", "2.68" },
        { 3000, "0.00", "3000.00" },
        { 1200, "#,##0", "1,200" },
        { 1234567.5, "#,##0", "1,234,568" },
        { 0, "#,##0", "0" },
        { -1200, "#,##0", "-1,200" },
        { 3000, "#,##0.00", "3,000.00" },
        { 1250.5, "#,##0.00", "1,250.50" },
        { 999.995, "#,##0.00", "1,000.00" },
        { 12.5, "@", "12.5" },
        { 0.125, "0%", "13%" },
        { 0.0525, "0.00%", "5.25%" },
        { 0.285, "0%", "29%" },
        { 12345, "0.00E+00", "1.23E+04" },
        { 0.00012, "0.00E+00", "1.20E-04" },
        { 1234.5, "$#,##0.00_);($#,##0.00)", "$1,234.50 " },
        { -1234.5, "$#,##0.00_);($#,##0.00)", "($1,234.50)" },
        { -5, "#,##0.00;[Red](#,##0.00)", "(5.00)" },
        { 0, "0.00;-0.00;\"zero\"", "zero" },
        { 1234567, "#,##0,", "1,235" },
        { 123456789, "000-00-0000", "123-45-6789" },
        { 0, "#", "" },
        { 12.5, ".00", "12.50" },
        { 7, "[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 7.00" },
        { 1.5, "# ?/?", "1.5" },
        { 45356, "m/d/yyyy", "3/5/2024" },
        { 45356, "d-mmm-yy", "5-Mar-24" },
        { 45356, "mmmm d, yyyy", "March 5, 2024" },
        { 45356, "dddd", "Tuesday" },
        { 45356, "yyyy-mm-dd", "2024-03-05" },
        { 45356, "mm", "03" },
        { 0.75, "h:mm AM/PM", "6:00 PM" },
        { 0.5 + 5.0 / 1440, "hh:mm", "12:05" },
        { 0.5 + 0.49 / 86400, "h:mm:ss", "12:00:00" },
        { 1.5, "[h]:mm", "36:00" },
        { 45356.75, "m/d/yyyy h:mm", "3/5/2024 18:00" },
        { -1, "m/d/yyyy", "########" },
        { 1e300, "0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", "########" },
    };
    for (const auto& c : cases) {
        const sheet::NumberFormat format(QString::fromUtf8(c.format));
        EXPECT_EQ(format.formatNumber(c.value, DateSystem::Date1900), QString::fromUtf8(c.shown))
            << c.value << " as " << c.format;
    }
}

TEST(NumberFormat, DatesTextAndKinds)
{
    // The same day has the serial 45356 in the 1900 system, 1462 more than here.
    EXPECT_EQ(sheet::NumberFormat(QStringLiteral("m/d/yyyy")).formatNumber(43894, DateSystem::Date1904),
        QStringLiteral("3/5/2024"));
    // The fourth section of a format is for text, with @ standing for the text itself. The format
    // after it has no such section, so text passes through unchanged, its outer spaces included.
    EXPECT_EQ(sheet::NumberFormat(QStringLiteral("0;-0;0;\"Text: \"@")).formatText(QStringLiteral("x")),
        QStringLiteral("Text: x"));
    EXPECT_EQ(sheet::NumberFormat(QStringLiteral("0.00")).formatText(QStringLiteral(" as typed ")),
        QStringLiteral(" as typed "));

    // Letters count as date codes only outside quotes and brackets: the d and y in "day" do not
    // make a date, nor does the E of an exponent. An elapsed time such as [h] does, and a locale
    // tag in front changes nothing.
    const struct {
        const char* format;
        bool date;
        bool text;
    } kinds[] = {
        { "General", false, false }, { "@", false, true }, { "0.00E+00", false, false }, { "m/d/yyyy", true, false },
        { "[h]:mm:ss", true, false }, { "\"day\" 0", false, false }, { "[$-409]mmmm d", true, false },
    };
    for (const auto& k : kinds) {
        const sheet::NumberFormat format(QLatin1String(k.format));
        EXPECT_EQ(format.isDate(), k.date) << k.format;
        EXPECT_EQ(format.isText(), k.text) << k.format;
    }
}

TEST(NumberFormat, BuiltInNumbers)
{
    // The two lookups mark failure differently: an id without a built-in format gives an empty
    // string, and a format without a built-in id gives -1.
    EXPECT_EQ(sheet::builtInNumberFormat(4), QStringLiteral("#,##0.00"));
    EXPECT_EQ(sheet::builtInNumberFormat(49), QStringLiteral("@"));
    EXPECT_EQ(sheet::builtInNumberFormat(164), QString());
    EXPECT_EQ(sheet::builtInNumberFormatId(QStringLiteral("0.00%")), 10);
    EXPECT_EQ(sheet::builtInNumberFormatId(QStringLiteral("0.000")), -1);
    // The file's own table tries to redefine id 14, but the built-in format wins. Id 164 is found
    // only in the table, and an id found in neither falls back to General.
    const std::map<int, QString> fileFormats { { 14, QStringLiteral("DD.MM.YYYY") }, { 164, QStringLiteral("0.000") } };
    EXPECT_EQ(sheet::numberFormatOfId(14, fileFormats), QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(sheet::numberFormatOfId(164, fileFormats), QStringLiteral("0.000"));
    EXPECT_EQ(sheet::numberFormatOfId(200, fileFormats), QStringLiteral("General"));
}

TEST(ExcelDate, SerialsInBothSystems)
{
    // The 1900 system counts a 29 February 1900 that never existed, as serial 60. That is why 28
    // February is 59 and 1 March is 61. The 1904 system starts at 0 and has no such gap.
    const struct {
        double serial;
        DateSystem system;
        QDateTime expected;
    } cases[] = {
        { 1, DateSystem::Date1900, QDateTime(QDate(1900, 1, 1), QTime(0, 0)) },
        { 59, DateSystem::Date1900, QDateTime(QDate(1900, 2, 28), QTime(0, 0)) },
        { 61, DateSystem::Date1900, QDateTime(QDate(1900, 3, 1), QTime(0, 0)) },
        { 45356.25, DateSystem::Date1900, QDateTime(QDate(2024, 3, 5), QTime(6, 0)) },
        { 0, DateSystem::Date1904, QDateTime(QDate(1904, 1, 1), QTime(0, 0)) },
        { 43894.5, DateSystem::Date1904, QDateTime(QDate(2024, 3, 5), QTime(12, 0)) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheet::dateTimeFromSerial(c.serial, c.system), c.expected) << c.serial;
        // Compared exactly, which works because the day fractions used here, a quarter and a half,
        // have no rounding error in a double.
        EXPECT_EQ(sheet::serialFromDateTime(c.expected, c.system), c.serial) << c.serial;
    }
    EXPECT_FALSE(sheet::dateTimeFromSerial(-1, DateSystem::Date1900).isValid());
    // The last day a sheet can show, 31 December 9999, is serial 2958465, so three million is out
    // of range.
    EXPECT_FALSE(sheet::dateTimeFromSerial(3e6, DateSystem::Date1900).isValid());
}

TEST(CellAddress, NamesAndNumbers)
{
    // Letters are digits in base 26 that run from 1 to 26, with no zero. XFD is 24 * 676 + 6 * 26
    // + 4 = 16384, the last column of a sheet.
    const struct {
        const char* letters;
        int column;
    } columns[] = { { "A", 1 }, { "Z", 26 }, { "AA", 27 }, { "AZ", 52 }, { "XFD", 16384 } };
    for (const auto& c : columns) {
        EXPECT_EQ(sheet::columnNumber(QString::fromLatin1(c.letters)), c.column) << c.letters;
        EXPECT_EQ(sheet::columnName(c.column), QLatin1String(c.letters));
    }
    // Zero means not a column. XFE would be 16385, one past the last.
    for (const char* bad : { "", "XFE", "A1", "ABCD" })
        EXPECT_EQ(sheet::columnNumber(QString::fromLatin1(bad)), 0) << bad;
    EXPECT_EQ(sheet::cellName(3, 2), QStringLiteral("B3"));
    // Small letters and the $ signs of an absolute reference are accepted.
    const auto parsed = sheet::parseCellName(u"$az$12");
    EXPECT_EQ(parsed.row, 12);
    EXPECT_EQ(parsed.column, 52);
    // Row 0 marks a name that could not be parsed, as rows count from 1. 1048577 is one past the
    // last row.
    for (const char* bad : { "B0", "1B", "B", "B1048577", "B-1" })
        EXPECT_EQ(sheet::parseCellName(QString::fromLatin1(bad)).row, 0) << bad;
}

}
