/*
 * Writes workbooks as .xls and .xlsx and reads them back to see that nothing is lost on the way.
 * Two helpers fill the sheets, one with texts and one with numbers, dates, other cell types and
 * formats, and the round trip compares what comes back with what they put in. Their cell positions
 * and the checks in that test must therefore be changed together. The other tests cover long and
 * numerous strings, the limits of the .xls format and the choice of format by file name.
 */
#include "platform/sheet/Workbook.h"

#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

using sheet::CellType;
using sheet::FileFormat;
using sheet::HorizontalAlignment;
using sheet::Workbook;

struct Target {
    FileFormat format;
    const char* fileName;
};

// Tests that must hold for both formats loop over this table, so an extra format would need only
// one more row.
const Target targets[] = { { FileFormat::Xls, "book.xls" }, { FileFormat::Xlsx, "book.xlsx" } };

// A price-list sheet the way the exchange writes it: header names as wide as
// they are long, every value as text under "@", aligned right.
void fillPriceList(sheet::Worksheet& prices)
{
    const QStringList headers { "pricelistcode", "itemcode", "price", "break1" };
    sheet::CellFormat asText;
    asText.numberFormat = QStringLiteral("@");
    asText.horizontal = HorizontalAlignment::Right;
    for (int column = 1; column <= headers.size(); ++column) {
        // Columns count from 1 and the list from 0, hence the column - 1.
        prices.setText(1, column, headers[column - 1]);
        prices.setColumnWidth(column, headers[column - 1].size());
    }
    const QStringList values { "LIST1", "PIPE-2", "1250.5", "0" };
    for (int column = 1; column <= values.size(); ++column) {
        // The format is set before the text, and the round trip then expects both, so setting a
        // text must not reset the format of its cell.
        prices.setFormat(2, column, asText);
        prices.setText(2, column, values[column - 1]);
    }
}

void fillNumbers(sheet::Worksheet& numbers)
{
    const struct {
        double value;
        const char* format;
    } cells[] = { { 1200, "#,##0" }, { 3000, "#,##0.00" }, { 2.5, "0.00" }, { 7, "0" }, { 0.125, "0%" },
        { 1234.5678, "0.000" }, { -1234.5, "$#,##0.00_);($#,##0.00)" } };
    int column = 1;
    for (const auto& cell : cells) {
        numbers.setNumber(1, column, cell.value);
        numbers.setNumberFormat(1, column, QLatin1String(cell.format));
        ++column;
    }
    // No number format is given for the dates. The round trip expects a plain date to show as
    // 3/5/2024 and one with a time of day as 12/31/1999 18:30, so the default depends on the time.
    numbers.setDate(2, 1, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    numbers.setDate(2, 2, QDateTime(QDate(1999, 12, 31), QTime(18, 30)));
    numbers.setBoolean(2, 3, true);
    // The error is put in as a whole cell that carries its type and its text.
    numbers.setCell(2, 4, sheet::Cell { CellType::Error, 0, QStringLiteral("#N/A"), 0 });
    // Mixes a letter that fits in one byte with a dash, a euro sign and Chinese characters that do
    // not, so the string has to be stored in the two-byte form.
    numbers.setText(3, 1, QString::fromUtf8("Z\xC3\xBCrich \xE2\x80\x93 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87"));
    sheet::CellFormat emphasis;
    emphasis.font.bold = true;
    emphasis.font.italic = true;
    emphasis.font.size = 12;
    emphasis.horizontal = HorizontalAlignment::Center;
    emphasis.wrapText = true;
    numbers.setFormat(3, 1, emphasis);
    // A cell without content must still be written, or its format would be lost.
    numbers.setFormat(3, 2, emphasis); // a formatted blank cell
    numbers.setDefaultColumnWidth(11);
}

TEST(WorkbookWrite, RoundTripsTextNumbersFormatsAndDates)
{
    // A day has a different serial in each system: 5 March 2024 is 45356 in one and 43894 in the
    // other. The same dates must come back from both, which fails if the file does not record its
    // system.
    for (const auto system : { sheet::DateSystem::Date1900, sheet::DateSystem::Date1904 }) {
        for (const auto& target : targets) {
            SCOPED_TRACE(target.fileName);
            Workbook book;
            book.setDateSystem(system);
            fillPriceList(book.addSheet(QStringLiteral("Prices")));
            fillNumbers(book.addSheet(QStringLiteral("Numbers")));
            book.addSheet(QStringLiteral("Hidden")).setHidden(true);
            // Sheets count from 0, so this is Numbers. It is not the first sheet, which a reader
            // that ignored the setting might give.
            book.setActiveSheet(1);
            const QString path = testsupport::freshDir() + "/" + target.fileName;
            book.saveAs(path, target.format);

            // Opened again from disk, so the checks see only what the file holds and nothing left
            // in the first workbook.
            auto read = Workbook::open(path);
            EXPECT_EQ(read.fileFormat(), target.format);
            ASSERT_EQ(read.sheetCount(), 3);
            EXPECT_EQ(read.activeSheetIndex(), 1);
            EXPECT_EQ(read.dateSystem(), system);
            EXPECT_TRUE(read.sheet(2).isHidden());

            const auto& prices = read.sheet(0);
            EXPECT_EQ(prices.text(1, 1), QStringLiteral("pricelistcode"));
            // The header pricelistcode has 13 characters and price has 5. The widths are compared
            // exactly, so whatever units a file uses must convert back without loss.
            EXPECT_EQ(prices.columnWidth(1), 13.0);
            EXPECT_EQ(prices.columnWidth(3), 5.0);
            EXPECT_EQ(prices.text(2, 3), QStringLiteral("1250.5"));
            // The text looks like a number but must stay text, or codes with leading zeros would
            // be changed.
            EXPECT_EQ(prices.type(2, 3), CellType::Text);
            EXPECT_EQ(prices.format(2, 3).numberFormat, QStringLiteral("@"));
            EXPECT_EQ(prices.format(2, 3).horizontal, HorizontalAlignment::Right);

            const auto& numbers = read.sheet(1);
            const char* const shown[] = { "1,200", "3,000.00", "2.50", "7", "13%", "1234.568", "($1,234.50)" };
            for (int column = 1; column <= 7; ++column)
                EXPECT_EQ(numbers.text(1, column), QLatin1String(shown[column - 1])) << "column " << column;
            // The cell shows 1234.568, but the file must keep the unrounded number.
            EXPECT_EQ(numbers.value(1, 6), QVariant(1234.5678));
            EXPECT_EQ(numbers.text(2, 1), QStringLiteral("3/5/2024"));
            EXPECT_EQ(numbers.value(2, 2), QVariant(QDateTime(QDate(1999, 12, 31), QTime(18, 30))));
            EXPECT_EQ(numbers.text(2, 2), QStringLiteral("12/31/1999 18:30"));
            EXPECT_EQ(numbers.value(2, 3), QVariant(true));
            EXPECT_EQ(numbers.text(2, 4), QStringLiteral("#N/A"));
            EXPECT_EQ(numbers.type(2, 4), CellType::Error);
            EXPECT_EQ(numbers.text(3, 1), QString::fromUtf8("Z\xC3\xBCrich \xE2\x80\x93 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87"));
            const auto& emphasis = numbers.format(3, 1);
            EXPECT_TRUE(emphasis.font.bold);
            EXPECT_TRUE(emphasis.font.italic);
            EXPECT_EQ(emphasis.font.size, 12.0);
            EXPECT_EQ(emphasis.horizontal, HorizontalAlignment::Center);
            EXPECT_TRUE(emphasis.wrapText);
            // The blank cell comes back as blank, with a format equal in every field to that of
            // the cell beside it.
            EXPECT_EQ(numbers.type(3, 2), CellType::Blank);
            EXPECT_EQ(numbers.format(3, 2), emphasis);
            EXPECT_EQ(numbers.defaultColumnWidth(), 11.0);
        }
    }
}

TEST(WorkbookWrite, LongAndManyStringsSurviveTheSharedStringTable)
{
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Strings"));
    // Enough text to spread the table over several records, with strings
    // that break across them in both the one-byte and the two-byte form.
    const QString wide = QString::fromUtf8("\xE2\x82\xAC").repeated(9000);
    // An .xls record holds at most 8224 bytes. The 9000 euro signs take 18000 bytes and this
    // string takes 20000, so each has to run over several records.
    const QString narrow = QStringLiteral("x").repeated(20000);
    sheet.setText(1, 1, wide);
    sheet.setText(1, 2, narrow);
    // Every odd row gets a Chinese character and every even row does not, so one-byte and two-byte
    // strings alternate through the table.
    for (int row = 2; row <= 3000; ++row)
        sheet.setText(row, 1, QStringLiteral("item %1 ").arg(row) + (row % 2 ? QString::fromUtf8("\xE4\xB8\xAD") : QString()));
    // The same workbook is written in each format, and its own cells serve as the expected texts.
    for (const auto& target : targets) {
        SCOPED_TRACE(target.fileName);
        const auto read = Workbook::read(book.toBytes(target.format), QLatin1String(target.fileName));
        const auto& strings = read.sheet(0);
        EXPECT_EQ(strings.text(1, 1), wide);
        EXPECT_EQ(strings.text(1, 2), narrow);
        // An assertion, so that one slip in the table ends the test at the first wrong row and
        // does not report thousands.
        for (int row = 2; row <= 3000; ++row)
            ASSERT_EQ(strings.text(row, 1), sheet.text(row, 1)) << "row " << row;
    }
}

TEST(WorkbookWrite, RefusesWhatAnXlsFileCannotHold)
{
    // Each case is one past a limit of .xls: 65536 rows, 256 columns and 32767 characters in a
    // cell. Only one limit is broken at a time, so a failure points to its check.
    const struct {
        const char* label;
        int row;
        int column;
        int textLength;
    } cases[] = {
        { "row 65537", 65537, 1, 1 },
        { "column 257", 1, 257, 1 },
        { "32768 characters", 1, 1, 32768 },
    };
    for (const auto& c : cases) {
        Workbook book;
        book.addSheet(QStringLiteral("Big")).setText(c.row, c.column, QString(c.textLength, u'a'));
        // The writer must refuse the whole file and not drop or cut the cell without a word.
        EXPECT_THROW(book.toBytes(FileFormat::Xls), Exception) << c.label;
        // The same workbook then goes through .xlsx, which shows that the refusal belongs to the
        // format and not to the workbook.
        const auto read = Workbook::read(book.toBytes(FileFormat::Xlsx), QStringLiteral("big.xlsx"));
        EXPECT_EQ(read.sheet(0).text(c.row, c.column).size(), c.textLength) << c.label;
    }
    // A workbook without any sheet is refused. The one on the next line has no file name to save
    // to either.
    EXPECT_THROW(Workbook().toBytes(FileFormat::Xls), Exception);
    EXPECT_THROW(Workbook().save(), Exception);
}

TEST(WorkbookWrite, SaveAsChoosesTheFormatByName)
{
    Workbook book;
    book.addSheet(QStringLiteral("Sheet1")).setText(1, 1, QStringLiteral("a"));
    const QString folder = testsupport::freshDir();
    // The ending is matched without regard to case. Saving also changes what the workbook
    // remembers, so the format switches again with the next call.
    book.saveAs(folder + "/x.XLSX");
    EXPECT_EQ(book.fileFormat(), FileFormat::Xlsx);
    book.saveAs(folder + "/x.xls");
    EXPECT_EQ(book.fileFormat(), FileFormat::Xls);
    EXPECT_EQ(book.fileName(), folder + "/x.xls");
    QFile written(folder + "/x.xls");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // These eight bytes open every compound file, the container of .xls. They show that the
    // content follows the name, not only the remembered format.
    EXPECT_TRUE(written.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

}
