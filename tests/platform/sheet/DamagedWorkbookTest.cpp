/*
 * Feeds damaged, cut and oversized .xls and .xlsx data to the workbook reader and checks that it
 * either copes or refuses with an Exception. Small builders patch a finished workbook or assemble
 * one from records and XML parts, and readError turns the outcome into a text that the tables of
 * cases compare. Other tests damage bytes at random, go just past the reader's limits, or open
 * large files in a child process to measure peak memory.
 */
#include "platform/sheet/Workbook.h"

#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/sheet/BiffRecords.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/ReadLimits.h"
#include "platform/xml/XmlReader.h"
#include "platform/zip/Zip.h"
#include "tests/platform/sheet/HostileWorkbooks.h"
#include "tests/platform/sheet/SheetFixtures.h"

namespace {

using hostileworkbooks::smallWorkbook;
using hostileworkbooks::xlsxWithPart;
using sheet::FileFormat;
using sheet::Workbook;

// The error message of reading `data`, "" when it was read.
QString readError(const QByteArray& data)
{
    // Only Exception is caught; any other type leaves the helper and fails the calling test. Data
    // in .xlsx form are passed under the .xls name too, so the reader has to tell the format from
    // the bytes.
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
    // Sector n begins at (n + 1) * 512, as the header takes the first 512 bytes, and an entry is 4
    // bytes wide. With the table in sector 9, entry 1 would lie at 10 * 512 + 4 = 5124.
    setU32(data, (fatSector + 1) * 512 + entry * 4, value);
    return data;
}

QByteArray xlsWithWorkbookStream(const QByteArray& stream)
{
    return sheet::writeCompoundFile({ { QStringLiteral("Workbook"), stream } });
}

// Lays out one record: type and data length, each 16 bits with the low byte first, then the data.
// The cast drops higher bits of the length, so data must not exceed 65535 bytes.
QByteArray record(quint16 type, const QByteArray& data)
{
    QByteArray out;
    out.resize(4);
    setU16(out, 0, type);
    setU16(out, 2, quint16(data.size()));
    return out + data;
}

// The version is a parameter so that a case can ask for one the reader refuses: the cases below
// get past 0x0600 but not past 0x0400.
QByteArray globalsBof(quint16 version)
{
    QByteArray data(16, '\0');
    setU16(data, 0, version);
    setU16(data, 2, 0x0005);
    return record(0x0809, data);
}

const QByteArray sheetStart = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray sheetEnd = "</sheetData></worksheet>";

// B1 has an empty value, C1 a self-closed one and D1 none at all; all three must come out blank,
// not as 0 or an error. E1 keeps its stored 6, so it is the missing value that makes a cell blank,
// not the formula. Rows and columns count from 1.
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
    // Entry 1 set to 0 sends the chain from sector 1 back to sector 0, where the stream starts, so
    // following it would never end. Set to 0x00FFFFFF, it names a sector that would begin 8 GB
    // into the file.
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
                // The first record starts at offset 512 and its length follows the 2-byte type.
                // The new length claims 65520 bytes of data, more than the stream holds.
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
    // readError gives "" for a workbook that was read, so both checks fail when damage is silently
    // accepted.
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
        // Both writers run on whatever the reader let through, so odd values must not break them
        // either. An Exception from here counts as a refusal as well.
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
    // The fixed seed gives the same numbers in each run, so a failure can be repeated. Reordering
    // the sources or adding draws changes all damage that follows.
    std::mt19937 random(20240305);
    int refused = 0;
    for (const auto& source : sources) {
        // An empty source would make the modulo below divide by zero.
        ASSERT_FALSE(source.isEmpty());
        for (qsizetype length = 0; length < source.size(); length += 37)
            refused += survives(source.left(length)) ? 0 : 1;
        for (int round = 0; round < 400; ++round) {
            auto damaged = source;
            // One to four bytes are replaced. A position can be drawn twice and a new byte can
            // equal the old one, so a round may change less than that.
            const int flips = 1 + int(random() % 4);
            for (int flip = 0; flip < flips; ++flip)
                damaged[qsizetype(random() % quint32(damaged.size()))] = char(random());
            refused += survives(damaged) ? 0 : 1;
        }
    }
    EXPECT_GT(refused, 0);
}

// An .xls whose one sheet holds `rows` rows of 256 blank cells, a row a
// record of about 500 bytes.
QByteArray xlsOfBlankRows(int rows)
{
    QByteArray boundSheet(8, '\0'); // offset, visibility, type, name length, name flags
    boundSheet[6] = 6;
    boundSheet += "Sheet1";
    const QByteArray globalsStart = globalsBof(0x0600) + record(sheet::biff::Xf, QByteArray(20, '\0'));
    // This is where the sheet's start record lies in the stream: globalsStart is 20 + 24 = 44
    // bytes, this record takes 4 + 14 and the empty end record 4, so the sheet starts at 66. The
    // name must already be appended when the size is taken, and a record added to the globals
    // later has to be counted here.
    setU32(boundSheet, 0, quint32(globalsStart.size() + 4 + boundSheet.size() + 4));
    QByteArray stream
        = globalsStart + record(sheet::biff::BoundSheet, boundSheet) + record(sheet::biff::Eof, {});
    QByteArray sheetBof(16, '\0');
    setU16(sheetBof, 0, 0x0600);
    setU16(sheetBof, 2, 0x0010);
    stream += record(sheet::biff::Bof, sheetBof);
    QByteArray cells(2 + 2 + 2 * 256 + 2, '\0'); // row, first column, a style per cell, last column
    // Columns count from 0 in the record, so 255 closes a run of 256 cells. The row number has 16
    // bits, which limits rows to 65536.
    setU16(cells, cells.size() - 2, 255);
    for (int row = 0; row < rows; ++row) {
        setU16(cells, 0, quint16(row));
        stream += record(sheet::biff::MulBlank, cells);
    }
    return xlsWithWorkbookStream(stream + record(sheet::biff::Eof, {}));
}

const QByteArray mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray sharedStrings(const QByteArray& items)
{
    return "<sst xmlns=\"" + mainNamespace + "\">" + items + "</sst>";
}

TEST(DamagedWorkbook, WhatAFileMayMakeTheReaderKeepIsBounded)
{
    QByteArray sheets;
    // The sheets differ in name and number but share one r:id, so a single small part stands
    // behind them all. The limit therefore has to count listed sheets, not parts.
    for (int number = 1; number <= sheet::kMaxReadSheets + 1; ++number)
        sheets += QStringLiteral("<sheet name=\"S%1\" sheetId=\"%1\" r:id=\"rId1\"/>").arg(number).toUtf8();
    const QByteArray workbookPart = "<workbook xmlns=\"" + mainNamespace
        + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        + sheets + "</sheets></workbook>";
    QList<zip::ZipEntry> parts;
    for (int part = 0; part <= 8 * sheet::kMaxReadSheets; ++part)
        parts.append({ QStringLiteral("p%1").arg(part), QByteArray() });
    // Most data are sized from the limit they exceed and follow it when it changes. The two cases
    // of long texts have fixed sizes: 17 texts of 1000000 characters must together pass
    // kMaxReadCharacters while each stays within kMaxXmlTokenSize, which the single text of 2 MB
    // must pass.
    const struct {
        const char* label;
        QByteArray data;
        QString expected;
    } cases[] = {
        { "a package of many parts", zip::writeArchive(parts),
            QStringLiteral("it holds more than %1 parts.").arg(8 * sheet::kMaxReadSheets) },
        { "blank cells of two bytes each", xlsOfBlankRows(int(sheet::kMaxReadCells / 256) + 1),
            QStringLiteral("it holds more than %1 cells.").arg(sheet::kMaxReadCells) },
        { "empty shared texts",
            xlsxWithPart(hostileworkbooks::sharedStringsPart,
                sharedStrings(QByteArray("<si/>").repeated(sheet::kMaxReadSharedStrings + 1))),
            QStringLiteral("it holds more than %1 shared texts.").arg(sheet::kMaxReadSharedStrings) },
        { "long shared texts",
            xlsxWithPart(hostileworkbooks::sharedStringsPart,
                sharedStrings(QByteArray("<si><t>" + QByteArray(1000000, 'x') + "</t></si>").repeated(17))),
            QStringLiteral("its texts hold more than %1 characters.").arg(sheet::kMaxReadCharacters) },
        { "cell formats",
            xlsxWithPart(QStringLiteral("xl/styles.xml"),
                "<styleSheet xmlns=\"" + mainNamespace + "\"><cellXfs>"
                    + QByteArray("<xf/>").repeated(sheet::kMaxReadEntries + 1) + "</cellXfs></styleSheet>"),
            QStringLiteral("it holds more than %1 fonts, formats and links.").arg(sheet::kMaxReadEntries) },
        { "one sheet part listed as many sheets",
            xlsxWithPart(QStringLiteral("xl/workbook.xml"), workbookPart),
            QStringLiteral("it holds more than %1 sheets.").arg(sheet::kMaxReadSheets) },
        { "one text of 2 MB",
            xlsxWithPart(hostileworkbooks::sheetPart,
                sheetStart + "<row><c t=\"inlineStr\"><is><t>" + QByteArray(2 << 20, 'x')
                    + "</t></is></c></row>" + sheetEnd),
            QStringLiteral("one item is longer than the %1 bytes accepted").arg(xml::kMaxXmlTokenSize) },
    };
    for (const auto& c : cases) {
        const auto message = readError(c.data);
        EXPECT_TRUE(message.startsWith(QLatin1String("The workbook \"damaged.xls\" cannot be read: ")))
            << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected)) << c.label << ": " << message.toStdString();
    }
}

struct ChildRead {
    QString message; // of the refusal, "" when the workbook was read
    qint64 peakMemory = 0; // bytes resident at most
};

// Opens the workbook at `path` in a child process, so that its memory can be
// measured alone.
ChildRead readInChild(const QString& path)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw Exception(QStringLiteral("No pipe to a child process."));
    // The child starts as a copy of this process, so memory the test holds at the fork counts
    // towards the peak as well.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QByteArray message;
        try {
            Workbook::open(path);
        } catch (const Exception& error) {
            message = error.message().toUtf8();
        }
        const bool sent = write(channel[1], message.constData(), size_t(message.size())) == message.size();
        // _exit skips the exit handlers and buffered output inherited from the test program.
        // Returning instead would let the child carry on with the tests.
        _exit(sent ? 0 : 1);
    }
    // The parent has to give up its own write end, or read would never report the end of the data
    // and the loop would wait forever. The loop comes before wait4, since a child whose text
    // overfills the pipe cannot exit until it is read.
    close(channel[1]);
    QByteArray message;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, count);
    close(channel[0]);
    int status = 0;
    rusage usage {};
    // wait4 gives the usage of this one child. On Linux ru_maxrss is in kilobytes, hence the
    // factor 1024.
    wait4(child, &status, 0, &usage);
    return { QString::fromUtf8(message), qint64(usage.ru_maxrss) * 1024 };
}

// The bombs of a hostile sender, each a file of at most a few megabytes, and
// a workbook that fills every bound the reader allows: none takes the reader
// past 300 MB; a bomb is refused before its sheet is inflated, or, when its
// directory understates the sheet, once the stated size is read.
TEST(DamagedWorkbook, NoFileTakesTheReaderPast300MB)
{
    const QString folder = testsupport::freshDir(QStringLiteral("bombs"));
    const QString bomb = folder + QStringLiteral("/bomb.xlsx");
    const QByteArray row = hostileworkbooks::rowsOfCells(1).repeated;
    // The number of rows is 500 MB divided by the length of one row, rounded down: rows of 1000
    // bytes would give 524288000 / 1000 = 524288 of them.
    hostileworkbooks::writeXlsx(bomb, { hostileworkbooks::rowsOfCells((qint64(500) << 20) / row.size()) });
    QFile bombFile(bomb);
    ASSERT_TRUE(bombFile.open(QIODevice::ReadOnly));
    const QByteArray bombBytes = bombFile.readAll();
    bombFile.close();
    EXPECT_LT(bombBytes.size(), 10 << 20);
    const QString understated = folder + QStringLiteral("/understated.xlsx");
    QFile understatedFile(understated);
    ASSERT_TRUE(understatedFile.open(QIODevice::WriteOnly));
    understatedFile.write(hostileworkbooks::withStatedSize(bombBytes, hostileworkbooks::sheetPart, 4096));
    understatedFile.close();
    // As many shared texts of 15 digits as are allowed, and as many cells.
    const QString atTheBounds = folder + QStringLiteral("/bounds.xlsx");
    // This file must be read, which makes the limits the last accepted values, not the first
    // refused ones. Each cell refers to shared text 0. The divisor 16 has to match the number of
    // cells rowsOfCells puts in a row, or the total misses the limit.
    hostileworkbooks::writeXlsx(atTheBounds,
        { { hostileworkbooks::sharedStringsPart, "<sst xmlns=\"" + mainNamespace + "\">",
              "<si><t>123456789012345</t></si>", sheet::kMaxReadSharedStrings, "</sst>" },
            hostileworkbooks::rowsOfCells(sheet::kMaxReadCells / 16, "<c t=\"s\"><v>0</v></c>") });
    EXPECT_LT(QFileInfo(atTheBounds).size(), 10 << 20);

    const struct {
        const char* label;
        QString path;
        QString refusal; // contained in the message; empty: read
    } cases[] = {
        { "a sheet of 500 MB", bomb, QStringLiteral("is larger than 67108864 bytes") },
        { "the same stating 4096 bytes", understated, QStringLiteral("is damaged") },
        { "a workbook at the bounds", atTheBounds, QString() },
    };
    // Each file gets a child of its own, because the recorded peak of a process never goes down
    // and a large file would hide the use of the next.
    for (const auto& c : cases) {
        const ChildRead read = readInChild(c.path);
        if (c.refusal.isEmpty())
            EXPECT_EQ(read.message, QString()) << c.label;
        else
            EXPECT_TRUE(read.message.contains(c.refusal)) << c.label << ": " << read.message.toStdString();
        EXPECT_LT(read.peakMemory, qint64(300) << 20) << c.label;
    }
}
}
