/*
 * Opens the same three-sheet workbook from three fixture files and checks that each reads alike.
 * One test compares the displayed text cell by cell, the other the typed values, formats and
 * column widths beneath it. Both walk one table of files, which also holds the two things that
 * differ between them, the active sheet and the text of one formula cell. A new fixture has to
 * match the shared table of texts.
 */
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

#include "tests/platform/sheet/SheetFixtures.h"

namespace {

using sheet::CellType;
using sheet::Workbook;

struct ForeignFile {
    const char* name;
    int activeSheet;
    const char* formulaText; // Takeoff!C4, a formula with a text result
};

// The formula's text result reads as 0 in the first file, so this cell is expected per file and
// left out of the shared table.
const ForeignFile foreignFiles[] = {
    { "takeoff.xls", 0, "0" },
    { "takeoff-biff5.xls", 2, "Valve x" },
    { "takeoff.xlsx", 0, "Valve x" },
};

// Takeoff as the spreadsheet shows it, except C4 (see formulaText).
const char* const shownTakeoff[4][6] = {
    { "item_desc", "Takeoff_Quantity", "AMOUNT", "RATE", "PHASE", "DONE" },
    { "Pipe, 2 inch, black", "1,200", "3,000.00", "2.50", "01-100", "TRUE" },
    { "Elbow 90\xC2\xB0", "3", "10.00", "13%", "01-200", "FALSE" },
    { "Valve", "4.5", nullptr, "#DIV/0!", "12/31/2024", "" },
};

TEST(WorkbookRead, ForeignWorkbooksShowTheirDisplayedText)
{
    for (const auto& file : foreignFiles) {
        SCOPED_TRACE(file.name);
        auto book = Workbook::open(sheetfixtures::path(QLatin1String(file.name)));
        // Stops here for this test if sheets are missing, since the lines below index all three.
        ASSERT_EQ(book.sheetCount(), 3);
        EXPECT_EQ(book.sheet(0).name(), QStringLiteral("Takeoff"));
        EXPECT_EQ(book.sheet(1).name(), QStringLiteral("Notes"));
        EXPECT_EQ(book.sheet(2).name(), QStringLiteral("Rates"));
        EXPECT_EQ(book.activeSheetIndex(), file.activeSheet);
        // The name is matched without regard to case, and the result points to the workbook's own
        // sheet, not to a copy.
        EXPECT_EQ(book.findSheet(QStringLiteral("rates")), &book.sheet(2));

        const auto& takeoff = book.sheet(0);
        EXPECT_EQ(takeoff.lastRow(), 4);
        for (int row = 1; row <= 4; ++row) {
            for (int column = 1; column <= 6; ++column) {
                // Null marks the cell that is checked against the file's own formula text below.
                // An empty string is a real expectation.
                if (shownTakeoff[row - 1][column - 1]) {
                    EXPECT_EQ(takeoff.text(row, column), QString::fromUtf8(shownTakeoff[row - 1][column - 1]))
                        << "row " << row << ", column " << column;
                }
            }
        }
        EXPECT_EQ(takeoff.text(4, 3), QString::fromUtf8(file.formulaText));
        // A row past the last one reads as empty text and is no error.
        EXPECT_EQ(takeoff.text(5, 1), QString());

        // Headers are matched without regard to case or outer spaces. Columns count from 1, so 0
        // means that no header matched.
        EXPECT_EQ(takeoff.findColumn(QStringLiteral("ITEM_DESC")), 1);
        EXPECT_EQ(takeoff.findColumn(QStringLiteral(" takeoff_quantity ")), 2);
        EXPECT_EQ(takeoff.findColumn(QStringLiteral("VENDOR_NUMBER")), 0);

        const auto& notes = book.sheet(1);
        EXPECT_EQ(notes.text(1, 1), QStringLiteral("Take-off for Level 2"));
        EXPECT_TRUE(notes.format(1, 1).font.bold);
        EXPECT_EQ(notes.text(2, 1), QStringLiteral("3/5/2024"));
        EXPECT_EQ(notes.text(3, 1), QStringLiteral("5.25%"));
        EXPECT_EQ(book.sheet(2).text(2, 2), QStringLiteral("1,234.50"));
    }
}

TEST(WorkbookRead, ForeignWorkbooksGiveTypedValuesFormatsAndWidths)
{
    for (const auto& file : foreignFiles) {
        SCOPED_TRACE(file.name);
        const auto book = Workbook::open(sheetfixtures::path(QLatin1String(file.name)));
        const auto& takeoff = book.sheet(0);
        EXPECT_EQ(takeoff.value(2, 1), QVariant(QStringLiteral("Pipe, 2 inch, black")));
        EXPECT_EQ(takeoff.value(2, 2), QVariant(1200.0));
        // The value keeps what the display rounds away: this cell shows 13%.
        EXPECT_EQ(takeoff.value(3, 4), QVariant(0.125));
        EXPECT_EQ(takeoff.value(2, 6), QVariant(true));
        // A number under a date format comes back as a date and time.
        EXPECT_EQ(takeoff.value(4, 5), QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))));
        EXPECT_EQ(takeoff.type(4, 4), CellType::Error);
        // An error cell gives its error text as the value, so only the type tells it from a cell
        // with that text typed in.
        EXPECT_EQ(takeoff.value(4, 4), QVariant(QStringLiteral("#DIV/0!")));
        // A cell that does not exist gives an invalid QVariant, not an empty string or zero.
        EXPECT_FALSE(takeoff.value(9, 9).isValid());

        // The phase codes look like numbers or dates, and the text format is what keeps 01-100 as
        // typed.
        EXPECT_EQ(takeoff.format(2, 5).numberFormat, QStringLiteral("@"));
        EXPECT_EQ(takeoff.format(2, 5).horizontal, sheet::HorizontalAlignment::Right);
        EXPECT_EQ(takeoff.format(2, 3).numberFormat, QStringLiteral("#,##0.00"));
        // Widths are compared with a small tolerance, as the files store them in different units.
        // Column 30 lies beyond the six columns of data and still has a width.
        EXPECT_NEAR(takeoff.columnWidth(1), 24.8, 0.02);
        EXPECT_NEAR(takeoff.columnWidth(6), 4.96, 0.02);
        EXPECT_NEAR(takeoff.columnWidth(30), 9.37, 0.02);
    }
}

}
