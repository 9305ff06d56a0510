/*
 * Checks what a worksheet keeps and moves when cells or rows are deleted, how it tells dates from
 * numbers, and which arguments it refuses. Three tests build a workbook in memory, change it and
 * read it back cell by cell. The last one works on copies of fixture workbooks, deleting cells,
 * saving in place and opening the result again to compare it with a workbook read before the save.
 */
#include "platform/sheet/Workbook.h"

#include <tuple>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/sheet/CellAddress.h"
#include "tests/platform/sheet/SheetFixtures.h"

namespace {

using sheet::Workbook;

// The texts of columns A..C of rows 1..lastRow, one string per row.
QStringList rowTexts(const sheet::Worksheet& sheet, int lastColumn = 3)
{
    QStringList rows;
    // lastRow covers the whole sheet, so a row filled solely beyond lastColumn still yields a
    // line; with three columns a blank row reads "||".
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        QStringList cells;
        for (int column = 1; column <= lastColumn; ++column)
            cells.append(sheet.text(row, column));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

TEST(Worksheet, DeletesCellsShiftingUpOnlyInTheirColumns)
{
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Rows"));
    const int columnBA = sheet::columnNumber(u"BA");
    for (int row = 1; row <= 5; ++row) {
        sheet.setText(row, 1, QStringLiteral("a%1").arg(row));
        sheet.setText(row, 3, QStringLiteral("c%1").arg(row));
        sheet.setText(row, columnBA, QStringLiteral("ba%1").arg(row));
    }
    // The requisition import removes imported rows from the last up, each as
    // the range A to AZ; column BA is outside that range.
    const int columnAZ = sheet::columnNumber(u"AZ");
    // Row 4 goes before row 2 so that each number still names the original row; in the other order
    // a4 would already sit in row 3.
    sheet.deleteCellsShiftUp(4, 4, 1, columnAZ);
    sheet.deleteCellsShiftUp(2, 2, 1, columnAZ);
    // The two deletions lift a5 to row 3. Column BA still reaches down to row 5, so lastRow stays
    // 5 and two blank lines follow.
    EXPECT_EQ(rowTexts(sheet), QStringList({ "a1||c1", "a3||c3", "a5||c5", "||", "||" }));
    EXPECT_EQ(sheet.text(5, columnBA), QStringLiteral("ba5"));

    // Whole rows take column BA along: ba3, which the range deletions left in row 3, comes up to
    // row 1.
    sheet.deleteRows(1, 2);
    EXPECT_EQ(rowTexts(sheet), QStringList({ "a5||c5", "||", "||" }));
    EXPECT_EQ(sheet.text(1, columnBA), QStringLiteral("ba3"));
}

TEST(Worksheet, DeletesListedRowsInOnePass)
{
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Rows"));
    const int columnBA = sheet::columnNumber(u"BA");
    for (int row = 1; row <= 6; ++row) {
        sheet.setText(row, 1, QStringLiteral("a%1").arg(row));
        sheet.setText(row, columnBA, QStringLiteral("ba%1").arg(row));
    }
    // Whole rows: the cells beyond AZ go with their rows.
    sheet.deleteRows(std::vector<int> { 5, 2, 3, 2 });
    // The numbers mean the rows as they stood before the call, in any order, and the second 2
    // counts once: rows 2, 3 and 5 go, leaving 1, 4 and 6.
    EXPECT_EQ(sheet.lastRow(), 3);
    for (const auto& [row, a, ba] : { std::tuple { 1, "a1", "ba1" }, { 2, "a4", "ba4" }, { 3, "a6", "ba6" } }) {
        EXPECT_EQ(sheet.text(row, 1), QLatin1String(a));
        EXPECT_EQ(sheet.text(row, columnBA), QLatin1String(ba));
    }
    sheet.deleteRows(std::vector<int> {});
    EXPECT_EQ(sheet.lastRow(), 3);
    EXPECT_THROW(sheet.deleteRows(std::vector<int> { 0 }), Exception);
}

TEST(Worksheet, DatesValuesAndChecks)
{
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Checks"));
    sheet.setDate(1, 1, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(sheet.format(1, 1).numberFormat, QStringLiteral("m/d/yyyy"));
    // A date format set beforehand survives setDate, which gave the unformatted cell m/d/yyyy. The
    // text shows just the day, while the value keeps the noon time.
    sheet.setNumberFormat(1, 2, QStringLiteral("yyyy-mm-dd"));
    sheet.setDate(1, 2, QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("2024-03-05"));
    EXPECT_EQ(sheet.value(1, 2).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    // 45356 is the serial day of 5 March 2024 in the 1900 date system, so the format alone decides
    // whether it reads as a date.
    sheet.setNumber(1, 3, 45356);
    EXPECT_EQ(sheet.value(1, 3), QVariant(45356.0)) << "a number without a date format stays a number";
    sheet.clear(1, 3);
    EXPECT_EQ(sheet.type(1, 3), sheet::CellType::Blank);
    EXPECT_EQ(sheet.lastColumn(), 2);

    EXPECT_THROW(sheet.setText(0, 1, QStringLiteral("x")), Exception);
    EXPECT_THROW(sheet.setText(1, sheet::maxColumns + 1, QStringLiteral("x")), Exception);
    EXPECT_THROW(sheet.setCell(1, 1, sheet::Cell { sheet::CellType::Number, 1, {}, 99 }), Exception);
    EXPECT_THROW(sheet.setColumnWidth(1, 256), Exception);
    // Refused in turn: an empty name, forbidden characters, 32 characters where 31 is the limit,
    // and a name differing from the existing "Checks" in case alone.
    for (const char* bad : { "", "a:b", "x/y", "[1]", "abcdefghijklmnopqrstuvwxyz123456", "checks" })
        EXPECT_THROW(book.addSheet(QLatin1String(bad)), Exception) << bad;
    EXPECT_THROW(book.sheet(5), Exception);
}

// The requisition import: imported rows go, the workbook is saved in place,
// and its other sheets keep their values and formats.
TEST(Worksheet, RowDeletionSavedInPlaceKeepsTheOtherSheets)
{
    for (const char* name : { "takeoff.xls", "takeoff.xlsx", "takeoff-biff5.xls" }) {
        SCOPED_TRACE(name);
        const auto path = sheetfixtures::copy(QLatin1String(name));
        // Read before the save replaces the file at this path, this workbook keeps the state to
        // compare against.
        const auto original = Workbook::open(path);
        {
            auto book = Workbook::open(path);
            auto& takeoff = book.sheet(0);
            const int columnAZ = sheet::columnNumber(u"AZ");
            takeoff.deleteCellsShiftUp(4, 4, 1, columnAZ);
            takeoff.deleteCellsShiftUp(2, 2, 1, columnAZ);
            book.save();
        }
        const auto saved = Workbook::open(path);
        EXPECT_EQ(saved.fileFormat(), original.fileFormat());
        ASSERT_EQ(saved.sheetCount(), 3);
        EXPECT_EQ(saved.activeSheetIndex(), original.activeSheetIndex());
        const auto& takeoff = saved.sheet(0);
        EXPECT_EQ(rowTexts(takeoff, 6),
            QStringList({ "item_desc|Takeoff_Quantity|AMOUNT|RATE|PHASE|DONE",
                QString::fromUtf8("Elbow 90\xC2\xB0|3|10.00|13%|01-200|FALSE") }));
        // Formats travel with their cells: what was row 3 now stands in row 2.
        EXPECT_EQ(takeoff.format(2, 5), original.sheet(0).format(3, 5));
        for (int index = 1; index <= 2; ++index) {
            const auto& before = original.sheet(index);
            const auto& after = saved.sheet(index);
            EXPECT_EQ(after.name(), before.name());
            // The row counts must agree first, since the loop walks the rows of before and would
            // miss a row that the save added.
            ASSERT_EQ(after.rows().size(), before.rows().size());
            for (const auto& [row, cells] : before.rows()) {
                for (const auto& [column, cell] : cells) {
                    EXPECT_EQ(after.text(row, column), before.text(row, column));
                    EXPECT_EQ(after.value(row, column), before.value(row, column));
                    EXPECT_EQ(after.format(row, column), before.format(row, column));
                }
            }
            EXPECT_EQ(after.columnWidths(), before.columnWidths());
            EXPECT_EQ(after.defaultColumnWidth(), before.defaultColumnWidth());
        }
    }
}

}
