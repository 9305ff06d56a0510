#include "platform/sheet/Workbook.h"

#include <random>

#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/zip/Zip.h"
#include "tests/platform/sheet/SheetFixtures.h"

namespace {

using sheet::FileFormat;
using sheet::Workbook;

QByteArray smallWorkbook(FileFormat format)
{
    Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Sheet1"));
    sheet.setText(1, 1, QStringLiteral("ITEM_DESC"));
    sheet.setNumber(2, 1, 1200);
    sheet.setNumberFormat(2, 1, QStringLiteral("#,##0"));
    return book.toBytes(format);
}

// The error message of reading `data`, "" when it was read.
QString readError(const QByteArray& data)
{
    try {
        Workbook::read(data, QStringLiteral("damaged.xls"));
        return {};
    } catch (const Exception& error) {
        return error.message();
    }
}

void setU32(QByteArray& data, qsizetype at, quint32 value)
{
    qToLittleEndian(value, data.data() + at);
}

void setU16(QByteArray& data, qsizetype at, quint16 value)
{
    qToLittleEndian(value, data.data() + at);
}

// Our own .xls: the workbook stream starts in sector 0 (offset 512); the
// header's first table entry names the allocation table's sector.
QByteArray xlsWithFatEntry(quint32 entry, quint32 value)
{
    auto data = smallWorkbook(FileFormat::Xls);
    const quint32 fatSector = qFromLittleEndian<quint32>(data.constData() + 76);
    setU32(data, (fatSector + 1) * 512 + entry * 4, value);
    return data;
}

QByteArray xlsWithWorkbookStream(const QByteArray& stream)
{
    return sheet::writeCompoundFile({ { QStringLiteral("Workbook"), stream } });
}

QByteArray record(quint16 type, const QByteArray& data)
{
    QByteArray out;
    out.resize(4);
    setU16(out, 0, type);
    setU16(out, 2, quint16(data.size()));
    return out + data;
}

QByteArray globalsBof(quint16 version)
{
    QByteArray data(16, '\0');
    setU16(data, 0, version);
    setU16(data, 2, 0x0005);
    return record(0x0809, data);
}

// Our own .xlsx with one part replaced.
QByteArray xlsxWithPart(const QString& name, const QByteArray& content)
{
    const auto original = smallWorkbook(FileFormat::Xlsx);
    const zip::ZipReader reader(original, QStringLiteral("book.xlsx"));
    QList<zip::ZipEntry> entries;
    for (const auto& entry : reader.entryNames())
        if (entry != name)
            entries.append({ entry, reader.read(entry, 1 << 20) });
    if (!content.isNull())
        entries.append({ name, content });
    return zip::writeArchive(entries);
}

const QByteArray sheetStart = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray sheetEnd = "</sheetData></worksheet>";

TEST(DamagedWorkbook, FormulaWithoutCachedValueReadsAsEmpty)
{
    const auto data = xlsxWithPart(QStringLiteral("xl/worksheets/sheet1.xml"),
        sheetStart + "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1+1</f><v></v></c>"
                     "<c r=\"C1\" t=\"str\"><f>\"x\"&amp;A1</f><v/></c><c r=\"D1\"><f>A1*2</f></c>"
                     "<c r=\"E1\"><f>A1*3</f><v>6</v></c></row>"
            + sheetEnd);
    const auto book = Workbook::read(data, QStringLiteral("report.xlsx"));
    const auto& sheet = book.sheet(0);
    EXPECT_EQ(sheet.value(1, 1), QVariant(2.0));
    for (int column = 2; column <= 4; ++column) {
        EXPECT_EQ(sheet.type(1, column), sheet::CellType::Blank) << column;
        EXPECT_EQ(sheet.text(1, column), QString()) << column;
    }
    EXPECT_EQ(sheet.value(1, 5), QVariant(6.0));
}

TEST(DamagedWorkbook, GivesAClearError)
{
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    const struct {
        const char* label;
        QByteArray data;
        const char* expected;
    } cases[] = {
        { "not a workbook", "just some text", "neither an .xls nor an .xlsx" },
        { "cut inside the header", smallWorkbook(FileFormat::Xls).left(300), "the header is missing" },
        { "sector chain in a loop", xlsWithFatEntry(1, 0), "runs in a loop" },
        { "sector outside the file", xlsWithFatEntry(1, 0x00FFFFFF), "outside the file" },
        { "record longer than the stream",
            [] {
                auto data = smallWorkbook(FileFormat::Xls);
                setU16(data, 512 + 2, 0xFFF0);
                return data;
            }(),
            "cut short" },
        { "BIFF4", xlsWithWorkbookStream(globalsBof(0x0400) + record(0x000A, {})), "not supported" },
        { "password", xlsWithWorkbookStream(globalsBof(0x0600) + record(0x002F, QByteArray(6, '\0'))), "password" },
        { "no end of the globals", xlsWithWorkbookStream(globalsBof(0x0600)), "no end record" },
        { "no workbook stream", sheet::writeCompoundFile({ { QStringLiteral("Other"), QByteArray(10, 'x') } }),
            "no workbook stream" },
        { "package cut short", smallWorkbook(FileFormat::Xlsx).left(400), "zip archive" },
        { "workbook part missing", xlsxWithPart(QStringLiteral("xl/workbook.xml"), QByteArray()), "has no part" },
        { "external entity in a sheet",
            xlsxWithPart(sheetPart,
                "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + sheetStart
                    + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row>" + sheetEnd),
            "document type declarations are not accepted" },
        { "missing shared string",
            xlsxWithPart(sheetPart, sheetStart + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>" + sheetEnd),
            "missing shared string 7" },
        { "number that is none",
            xlsxWithPart(sheetPart, sheetStart + "<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>" + sheetEnd),
            "not a number" },
        { "bad cell name",
            xlsxWithPart(sheetPart, sheetStart + "<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>" + sheetEnd),
            "not a cell name" },
    };
    for (const auto& c : cases) {
        const auto message = readError(c.data);
        EXPECT_TRUE(message.startsWith(QLatin1String("The workbook \"damaged.xls\" cannot be read: ")))
            << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.expected))) << c.label << ": " << message.toStdString();
    }
    EXPECT_THROW(Workbook::open(sheetfixtures::path(QStringLiteral("missing.xls"))), Exception);
}

// Reads, shows and writes whatever the damaged data still hold. Only
// Exception may come out; anything else (or a crash) fails the test.
bool survives(const QByteArray& data)
{
    try {
        auto book = Workbook::read(data, QStringLiteral("fuzz"));
        for (int index = 0; index < book.sheetCount(); ++index) {
            const auto& sheet = book.sheet(index);
            for (const auto& [row, cells] : sheet.rows()) {
                for (const auto& [column, cell] : cells) {
                    sheet.text(row, column);
                    sheet.value(row, column);
                }
            }
        }
        book.toBytes(FileFormat::Xls);
        book.toBytes(FileFormat::Xlsx);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

TEST(DamagedWorkbook, TruncatedOrCorruptedInputNeverCrashes)
{
    const QList<QByteArray> sources { sheetfixtures::bytes(QStringLiteral("takeoff.xls")),
        sheetfixtures::bytes(QStringLiteral("takeoff-biff5.xls")), sheetfixtures::bytes(QStringLiteral("takeoff.xlsx")),
        smallWorkbook(FileFormat::Xls), smallWorkbook(FileFormat::Xlsx) };
    std::mt19937 random(20240305);
    int refused = 0;
    for (const auto& source : sources) {
        ASSERT_FALSE(source.isEmpty());
        for (qsizetype length = 0; length < source.size(); length += 37)
            refused += survives(source.left(length)) ? 0 : 1;
        for (int round = 0; round < 400; ++round) {
            auto damaged = source;
            const int flips = 1 + int(random() % 4);
            for (int flip = 0; flip < flips; ++flip)
                damaged[qsizetype(random() % quint32(damaged.size()))] = char(random());
            refused += survives(damaged) ? 0 : 1;
        }
    }
    EXPECT_GT(refused, 0);
}

}
