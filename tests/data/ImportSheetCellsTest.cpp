/*
 * Fills a worksheet column with text, number and missing cells, then reads each back as a number.
 * A read gives three results together: whether the cell is blank, its value if it is a usable
 * number, and the text to show the user. Text and number cells follow different rules, so the kind
 * of cell matters as much as its content.
 */
#include "data/ImportSheetCells.h"

#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"

namespace {

// One cell per case in column A of a sheet: a text cell is read as typed
// (the program's plain form alone), a number cell as the sheet shows it.
TEST(ImportSheetCells, ATextCellIsAPlainNumberANumberCellIsReadAsShown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* label;
        // The held type picks the setter: a QString is stored as text, a double as a number, and
        // an invalid QVariant leaves the row empty.
        QVariant cell; // QString: a text cell; double: a number cell; invalid: none
        const char* format; // of a number cell
        bool blank;
        std::optional<double> value;
        const char* shown;
    } cases[] = {
        { "plain text", QStringLiteral(" 12.5 "), nullptr, false, 12.5, "12.5" },
        { "comma decimal typed", QStringLiteral("12,5"), nullptr, false, std::nullopt, "12,5" },
        { "thousands and comma decimal typed", QStringLiteral("1.234,50"), nullptr, false, std::nullopt, "1.234,50" },
        { "several commas typed", QStringLiteral("1,2,3"), nullptr, false, std::nullopt, "1,2,3" },
        { "grouping typed", QStringLiteral("1,000"), nullptr, false, std::nullopt, "1,000" },
        { "letters", QStringLiteral("abc"), nullptr, false, std::nullopt, "abc" },
        { "NaN typed", QStringLiteral("NaN"), nullptr, false, std::nullopt, "NaN" },
        { "blanks typed", QStringLiteral("   "), nullptr, true, std::nullopt, "" },
        { "no cell", QVariant(), nullptr, true, std::nullopt, "" },
        { "number grouped by its format", 1250.5, "#,##0.00", false, 1250.5, "1,250.50" },
        { "number shown rounded", 12.345, "0.00", false, 12.35, "12.35" },
        { "currency format", 3000.0, "\"$\"#,##0.00", false, 3000.0, "$3,000.00" },
        { "percent format", 0.125, "0.0%", false, 0.125, "12.5%" },
        { "NaN number", nan, "General", false, std::nullopt, "#NUM!" },
        { "too large for an amount", 1e16, "0", false, std::nullopt, "10000000000000000" },
    };
    sheet::Workbook book;
    sheet::Worksheet& cells = book.addSheet(QStringLiteral("Sheet1"));
    int row = 0;
    for (const auto& c : cases) {
        // The row advances even when nothing is written, so the reading loop below stays in step:
        // "no cell" is case 9 and reads the untouched row 9.
        ++row;
        if (c.cell.typeId() == QMetaType::QString) {
            cells.setText(row, 1, c.cell.toString());
        } else if (c.cell.isValid()) {
            cells.setNumber(row, 1, c.cell.toDouble());
            cells.setNumberFormat(row, 1, QLatin1String(c.format));
        }
    }
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const SheetNumber read = ReadSheetNumber(cells, ++row, 1);
        EXPECT_EQ(read.blank, c.blank);
        // The value follows the display: 12.345 under "0.00" must read as 12.35, yet 0.125 shown
        // as "12.5%" stays 0.125. A refused cell has no value but keeps its shown text, as 1e16
        // does.
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.shown, QLatin1String(c.shown));
    }
}

TEST(ImportSheetCells, AWholeNumberHasNoDecimalsAndFitsAnInteger)
{
    sheet::Workbook book;
    sheet::Worksheet& cells = book.addSheet(QStringLiteral("Sheet1"));
    cells.setText(1, 1, QStringLiteral("4"));
    cells.setText(2, 1, QStringLiteral("2.5"));
    cells.setNumber(3, 1, 3.0);
    // 99999999999 has no decimals but is above 2147483647, the largest 32-bit integer, so no value
    // comes back.
    cells.setText(4, 1, QStringLiteral("99999999999"));
    EXPECT_EQ(ReadSheetWholeNumber(cells, 1, 1).value, 4.0);
    EXPECT_EQ(ReadSheetWholeNumber(cells, 2, 1).value, std::nullopt);
    EXPECT_EQ(ReadSheetWholeNumber(cells, 3, 1).value, 3.0);
    EXPECT_EQ(ReadSheetWholeNumber(cells, 4, 1).value, std::nullopt);
    EXPECT_EQ(NotANumberText(QStringLiteral("price"), QStringLiteral("12,5")), QStringLiteral("price 12,5 is not a number"));
}

}
