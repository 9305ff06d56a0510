// Files that travel between this system and other spreadsheet programs: the
// details those programs are strict about.
#include "platform/sheet/Workbook.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/sheet/BiffRecords.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/OpenXmlText.h"
#include "platform/zip/Zip.h"
#include "tests/platform/sheet/SheetFixtures.h"

namespace {

using sheet::CellType;
using sheet::FileFormat;
using sheet::Workbook;

// The data of every record of type `type` in the workbook stream of `xls`,
// each as its record and CONTINUE segments.
std::vector<std::vector<QByteArray>> records(const QByteArray& xls, quint16 type)
{
    // The workbook stream is local to this function, so the segments are returned as byte arrays
    // of their own and never as views into it.
    const auto stream = sheet::CompoundFileReader(xls).stream(QStringLiteral("Workbook")).value();
    sheet::biff::RecordReader reader(stream, 0);
    std::vector<std::vector<QByteArray>> found;
    sheet::biff::Record record;
    // One turn covers one logical record: its first segment is the record itself and the later
    // ones are its CONTINUE data. A caller can therefore look at the seam between two segments,
    // which joined data would hide.
    while (reader.next(record)) {
        if (record.type != type)
            continue;
        std::vector<QByteArray> segments;
        for (const auto& segment : record.segments)
            segments.push_back(segment.toByteArray());
        found.push_back(segments);
    }
    return found;
}

// Slides a surrogate pair across the end of the first string table record, one character at a
// time. At each position it checks both sides of every seam in the raw file and then that the text
// reads back whole.
TEST(Exchange, XlsNeverSplitsASurrogatePairBetweenRecords)
{
    // This one character is U+1F527, which UTF-16 holds as the pair D83D DD27.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7");
    // The first record of the string table has room for 4106 two-byte
    // characters of the first string: these put the pair on, before and after
    // that boundary.
    for (int before = 4100; before <= 4110; ++before) {
        // With 4104 characters before it, the pair takes the last two places of the 4106 and stays
        // in the first record. With 4105 only the high half would fit, so the writer has to move
        // the pair on as a whole. With 4106 the pair begins in the next record anyway.
        SCOPED_TRACE(before);
        // The ten characters after the pair make even the shortest text 4100 + 2 + 10 = 4112 long.
        // That is more than 4106, so each turn of the loop has a seam to look at.
        const QString text = QString(before, u'a') + emoji + QString(10, u'b');
        Workbook book;
        book.addSheet(QStringLiteral("Tools")).setText(1, 1, text);
        const auto xls = book.toBytes(FileFormat::Xls);

        const auto tables = records(xls, sheet::biff::Sst);
        // These two are assertions because the loop below indexes tables[0] and would check
        // nothing if there were only one segment.
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_GE(tables[0].size(), 2u);
        // Written as s + 1 < size because each turn looks at a segment together with the one after
        // it; the last segment has no seam behind it.
        for (size_t s = 0; s + 1 < tables[0].size(); ++s) {
            const auto& segment = tables[0][s];
            // The table holds a single two-byte string, so the last two bytes of a segment that is
            // continued are its last UTF-16 unit.
            const auto last = qFromLittleEndian<quint16>(segment.constData() + segment.size() - 2);
            EXPECT_FALSE(QChar::isHighSurrogate(last)) << "segment " << s;
            const auto& next = tables[0][s + 1];
            // A string that goes on in a CONTINUE record starts there with a flags byte of its
            // own, so its first character is at offset 1 and not 0.
            const auto first = qFromLittleEndian<quint16>(next.constData() + 1);
            EXPECT_FALSE(QChar::isLowSurrogate(first)) << "segment " << s + 1;
        }
        // The seams may be right and the text still wrong, for instance if a flags byte were read
        // as text, so the reader has to give back the same string.
        EXPECT_EQ(Workbook::read(xls, QStringLiteral("tools.xls")).sheet(0).text(1, 1), text);
    }
}

// Our own .xlsx of one text cell, with its shared strings and first sheet
// replaced.
QByteArray xlsxWith(const QByteArray& sharedStrings, const QByteArray& sheetData)
{
    // A saved workbook supplies the other parts of the package, so a test writes by hand only the
    // two parts it is about.
    Workbook book;
    book.addSheet(QStringLiteral("Notes")).setText(1, 1, QStringLiteral("x"));
    const auto original = book.toBytes(FileFormat::Xlsx);
    const zip::ZipReader reader(original, QStringLiteral("notes.xlsx"));
    QList<zip::ZipEntry> entries;
    // Parts are replaced as their names come up, in the package's own order. A name that the
    // package did not contain would not be added.
    for (const auto& name : reader.entryNames()) {
        if (name == QLatin1String("xl/sharedStrings.xml"))
            entries.append({ name,
                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sharedStrings + "</sst>" });
        else if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            entries.append({ name,
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                    + sheetData + "</sheetData></worksheet>" });
        else
            entries.append({ name, reader.read(name, 1 << 20) });
    }
    return zip::writeArchive(entries);
}

// First tries the decoder by itself, then the places in a sheet where escaped text can stand.
TEST(Exchange, XlsxEscapesAreDecoded)
{
    // An escape is _x, four hex digits of either case and a closing underscore; anything short of
    // that stays as it is. Decoding is a single pass: _x005F_ gives an underscore, and the x0041_
    // behind it must not join with it into a new escape, which would give A. Two escapes in a row
    // may form one surrogate pair.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        { "line1_x000D_", "line1\r" },
        { "_x005F_x0041_", "_x0041_" },
        { "a_x0009_b_x000a_c", "a\tb\nc" },
        { "_x0001__x001F_", "\x01\x1F" },
        { "_xD83D__xDD27_", "\xF0\x9F\x94\xA7" },
        { "_x00E9", "_x00E9" },
        { "_xZZZZ_ and _x12_", "_xZZZZ_ and _x12_" },
        { "snake_case_x", "snake_case_x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(sheet::openxml::unescapeText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.read));
    }

    // A1 and B1 point to shared strings 0 and 1, C1 holds its text inline and D1 holds the saved
    // text result of a formula. The second shared string is split into two runs, so joining them
    // gives _x0041_, which must not be decoded once more.
    const auto xlsx = xlsxWith("<si><t>line1_x000D_</t></si><si><r><t>_x005F_</t></r><r><t>x0041_</t></r></si>",
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>tab_x0009_</t></is></c>"
        "<c r=\"D1\" t=\"str\"><f>\"a\"</f><v>a_x000D_b</v></c></row>");
    const auto book = Workbook::read(xlsx, QStringLiteral("notes.xlsx"));
    const auto& notes = book.sheet(0);
    EXPECT_EQ(notes.text(1, 1), QStringLiteral("line1\r"));
    EXPECT_EQ(notes.text(1, 2), QStringLiteral("_x0041_"));
    EXPECT_EQ(notes.text(1, 3), QStringLiteral("tab\t"));
    EXPECT_EQ(notes.text(1, 4), QStringLiteral("a\rb"));
}

TEST(Exchange, ControlCharactersAndCarriageReturnsRoundTrip)
{
    // A carriage return is escaped because an XML parser turns a bare one into a line feed; tab
    // and line feed stay as they are. Text that already looks like an escape gets its first
    // underscore escaped, while _x00_ is too short to need it. The space after \x07 matters in
    // C++, since the e of esc would otherwise be taken as another hex digit.
    const struct {
        const char* text;
        const char* stored; // in the .xlsx shared strings
    } cases[] = {
        { "line1\r\nline2", "line1_x000D_\nline2" },
        { "a\tb\rc", "a\tb_x000D_c" },
        { "bell\x07 esc\x1B soh\x01", "bell_x0007_ esc_x001B_ soh_x0001_" },
        { "_x0041_", "_x005F_x0041_" },
        { "_x00_ and __x", "_x00_ and __x" },
        { "plain", "plain" },
    };
    // The first loop checks each case by itself and also puts it in its own row, so that one
    // workbook carries all the cases through both formats.
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Notes"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto text = QString::fromUtf8(cases[i].text);
        EXPECT_EQ(sheet::openxml::escapeText(text), QString::fromUtf8(cases[i].stored)) << cases[i].text;
        EXPECT_EQ(sheet::openxml::unescapeText(sheet::openxml::escapeText(text)), text) << cases[i].text;
        sheet.setText(i + 1, 1, text);
    }
    for (const auto format : { FileFormat::Xls, FileFormat::Xlsx }) {
        const auto read = Workbook::read(book.toBytes(format), QStringLiteral("notes"));
        for (int i = 0; i < int(std::size(cases)); ++i)
            EXPECT_EQ(read.sheet(0).text(i + 1, 1), QString::fromUtf8(cases[i].text)) << cases[i].text;
    }
    // A round trip does not show how the file spells a character, so the stored part itself is
    // looked at as well.
    const zip::ZipReader package(book.toBytes(FileFormat::Xlsx), QStringLiteral("notes.xlsx"));
    EXPECT_TRUE(package.read(QStringLiteral("xl/sharedStrings.xml"), 1 << 20).contains("line1_x000D_\nline2"));
}

// Reads the FORMAT records straight from the file, then checks that the reader shows the cells
// under those formats.
TEST(Exchange, XlsWritesAFormatRecordForEveryFormatACellUses)
{
    // These four are built-in formats with the ids 5 to 8, and even so the file must spell them
    // out.
    const QString currency[] = {
        QStringLiteral("$#,##0_);($#,##0)"),
        QStringLiteral("$#,##0_);[Red]($#,##0)"),
        QStringLiteral("$#,##0.00_);($#,##0.00)"),
        QStringLiteral("$#,##0.00_);[Red]($#,##0.00)"),
    };
    Workbook book;
    auto& prices = book.addSheet(QStringLiteral("Prices"));
    for (int i = 0; i < 4; ++i) {
        prices.setNumber(i + 1, 1, -1234.5);
        prices.setNumberFormat(i + 1, 1, currency[i]);
    }
    // 0.000 is not a built-in format and gets the first custom id, 164. The cell after it is given
    // no format, so nothing should be written for id 0.
    prices.setNumber(5, 1, 2);
    prices.setNumberFormat(5, 1, QStringLiteral("0.000"));
    prices.setNumber(6, 1, 3);
    const auto xls = book.toBytes(FileFormat::Xls);

    // Format id to format string, as the file states them.
    std::map<int, QString> written;
    for (const auto& record : records(xls, sheet::biff::Format)) {
        // The record holds the id in bytes 0 and 1, the length in bytes 2 and 3, flags in byte 4
        // and the characters from byte 5. The length counts characters, not bytes, and bit 0 of
        // the flags tells whether each takes two bytes.
        const auto& data = record.front();
        const int length = qFromLittleEndian<quint16>(data.constData() + 2);
        const bool wide = data[4] & 1;
        written[qFromLittleEndian<quint16>(data.constData())] = wide
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 5), length)
            : QString::fromLatin1(data.constData() + 5, length);
    }
    // Indexing the map adds an empty string for an id the file lacks, so a missing record fails as
    // a mismatch. The check for id 0 uses count, which adds nothing.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(written[5 + i], currency[i]) << 5 + i;
    EXPECT_EQ(written[164], QStringLiteral("0.000"));
    EXPECT_EQ(written.count(0), 0u);

    const auto read = Workbook::read(xls, QStringLiteral("prices.xls"));
    // The sign shows as brackets, and -1234.5 without decimals is rounded away from zero to 1,235.
    EXPECT_EQ(read.sheet(0).text(1, 1), QStringLiteral("($1,235)"));
    EXPECT_EQ(read.sheet(0).text(3, 1), QStringLiteral("($1,234.50)"));
    EXPECT_EQ(read.sheet(0).format(4, 1).numberFormat, currency[3]);
}

// Small workbooks written by other programs' libraries (see the fixtures'
// README): the same take-off in .xlsx and .xls.
TEST(Exchange, WorkbooksWrittenByOtherLibrariesReadAsTheyShow)
{
    // Dates have the type Number, because a date cell is a number shown under a date format. A
    // blank cell is listed too, so that its type is checked along with its empty text.
    const struct {
        int row;
        int column;
        CellType type;
        const char* text;
    } cells[] = {
        { 1, 1, CellType::Text, "ITEM_DESC" },
        { 2, 1, CellType::Text, "Pipe, 2 inch" },
        { 2, 2, CellType::Number, "1,200" },
        { 2, 3, CellType::Number, "2.50" },
        { 2, 5, CellType::Boolean, "TRUE" },
        { 2, 6, CellType::Number, "12/31/2024" },
        { 3, 1, CellType::Text, "line1\r\nline2" },
        { 3, 3, CellType::Number, "12.50%" },
        { 3, 5, CellType::Boolean, "FALSE" },
        { 3, 6, CellType::Number, "3/5/2024" },
        { 4, 1, CellType::Text, "Wrench \xF0\x9F\x94\xA7" },
        { 4, 2, CellType::Number, "($1,234.50)" },
        { 4, 3, CellType::Blank, "" },
    };
    for (const char* name : { "openpyxl-3.0.9.xlsx", "xlwt-1.3.0.xls" }) {
        SCOPED_TRACE(name);
        const auto book = Workbook::open(sheetfixtures::path(QLatin1String(name)));
        // The checks below reach for sheet 1, so the test stops here if it is not there.
        ASSERT_EQ(book.sheetCount(), 2);
        const auto& takeoff = book.sheet(0);
        for (const auto& cell : cells) {
            EXPECT_EQ(takeoff.type(cell.row, cell.column), cell.type) << cell.row << "," << cell.column;
            EXPECT_EQ(takeoff.text(cell.row, cell.column), QString::fromUtf8(cell.text)) << cell.row << "," << cell.column;
        }
        // Formulas saved without a computed result.
        EXPECT_EQ(takeoff.text(2, 4), QString());
        EXPECT_EQ(takeoff.text(3, 4), QString());
        // The value follows the format: the same kind of number comes back as a date in column 6
        // and as a plain number in column 2.
        EXPECT_EQ(takeoff.value(2, 6), QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))));
        EXPECT_EQ(takeoff.value(4, 2), QVariant(-1234.5));
        EXPECT_EQ(takeoff.format(4, 2).numberFormat, QStringLiteral("$#,##0.00_);($#,##0.00)"));
        // The two files need not state exactly the same width, so a difference of one is allowed.
        EXPECT_NEAR(takeoff.columnWidth(1), 30, 1);
        EXPECT_NEAR(takeoff.columnWidth(6), 12, 1);
        EXPECT_EQ(book.sheet(1).name(), QStringLiteral("Rates"));
        EXPECT_TRUE(book.sheet(1).isHidden());
        EXPECT_EQ(book.sheet(1).value(1, 2), QVariant(42.75));
    }
}

}
