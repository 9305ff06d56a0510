/*
 * Builds workbook files in memory or on disk with chosen parts swapped or sizes misstated. Each
 * xlsx starts from the package of one small real workbook, whose parts are copied except where a
 * caller puts its own in place. Small parts go through the zip writer in memory, while big ones
 * are described as a repeated piece and streamed to disk through QuaZip. A finished archive can
 * also have one entry's stated size overwritten in place.
 */
#include "tests/platform/sheet/HostileWorkbooks.h"

#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "platform/core/Errors.h"
#include "platform/zip/Zip.h"

namespace hostileworkbooks {

namespace {

    // When copies is above zero, repeated must not be empty: the block would never fill and the
    // division below would be by zero.
    void writeEntry(QuaZip& archive, const RepeatedPart& part)
    {
        QuaZipFile entry(&archive);
        if (!entry.open(
                QIODevice::WriteOnly, QuaZipNewInfo(part.name), nullptr, 0, Z_DEFLATED, Z_BEST_COMPRESSION))
            throw Exception(QStringLiteral("The part %1 cannot be written.").arg(part.name));
        entry.write(part.start);
        if (part.copies > 0) {
            // Written a megabyte at a time: a few calls, never the whole part.
            QByteArray block;
            while (block.size() < (1 << 20))
                block += part.repeated;
            // The block is a whole number of copies, so it may run a little over a megabyte. A row
            // of 251 bytes gives 4178 copies in a block; for 10000 rows that is two blocks and
            // then 1644 single rows.
            const qint64 copiesPerBlock = block.size() / part.repeated.size();
            qint64 written = 0;
            for (; written + copiesPerBlock <= part.copies; written += copiesPerBlock)
                entry.write(block);
            for (; written < part.copies; ++written)
                entry.write(part.repeated);
        }
        entry.write(part.end);
        entry.close();
        // Asked after close, because closing still writes out the last of the deflated data and
        // can fail as well.
        if (entry.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("The part %1 cannot be completed.").arg(part.name));
    }

}

QByteArray smallWorkbook(sheet::FileFormat format)
{
    sheet::Workbook book;
    auto& sheet = book.addSheet(QStringLiteral("Sheet1"));
    sheet.setText(1, 1, QStringLiteral("ITEM_DESC"));
    sheet.setNumber(2, 1, 1200);
    sheet.setNumberFormat(2, 1, QStringLiteral("#,##0"));
    return book.toBytes(format);
}

// A name that the small workbook lacks adds a new part, and a replaced part moves to the end of
// the archive.
QByteArray xlsxWithPart(const QString& name, const QByteArray& content)
{
    const auto original = smallWorkbook(sheet::FileFormat::Xlsx);
    const zip::ZipReader reader(original, QStringLiteral("book.xlsx"));
    QList<zip::ZipEntry> entries;
    for (const auto& entry : reader.entryNames())
        if (entry != name)
            entries.append({ entry, reader.read(entry, 1 << 20) });
    // Null and empty differ here: an empty array that is not null still gives a part, one with no
    // bytes.
    if (!content.isNull())
        entries.append({ name, content });
    return zip::writeArchive(entries);
}

RepeatedPart rowsOfCells(qint64 rows, const QByteArray& cell)
{
    // The rows carry no row number, so a reader has to count them. With the default cell of 15
    // bytes a row takes 16 * 15 + 11 = 251 bytes.
    return { sheetPart,
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
        "<row>" + cell.repeated(16) + "</row>", rows, "</sheetData></worksheet>" };
}

void writeXlsx(const QString& path, const QList<RepeatedPart>& parts)
{
    const auto original = smallWorkbook(sheet::FileFormat::Xlsx);
    const zip::ZipReader reader(original, QStringLiteral("book.xlsx"));
    QuaZip archive(path);
    if (!archive.open(QuaZip::mdCreate))
        throw Exception(QStringLiteral("The archive %1 cannot be created.").arg(path));
    // The small workbook's own parts go first, without those the caller replaces; otherwise the
    // archive would hold two entries of one name.
    for (const auto& name : reader.entryNames())
        if (std::none_of(
                parts.begin(), parts.end(), [&name](const RepeatedPart& part) { return part.name == name; }))
            writeEntry(archive, { name, reader.read(name, 1 << 20), {}, 0, {} });
    for (const auto& part : parts)
        writeEntry(archive, part);
    // Closing writes the zip directory, without which the file cannot be read, so the error is
    // checked after it.
    archive.close();
    if (archive.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The archive %1 cannot be completed.").arg(path));
}

QByteArray withStatedSize(QByteArray archive, const QString& name, quint32 size)
{
    const QByteArray directoryEntry("PK\x01\x02", 4);
    const QByteArray encodedName = name.toUtf8();
    // Each directory entry starts with this signature. From there the uncompressed size is at 24,
    // the name length at 28, the offset of the local header at 42 and the name at 46. Comparing
    // the name picks the right entry.
    for (qsizetype at = archive.indexOf(directoryEntry); at >= 0;
         at = archive.indexOf(directoryEntry, at + 4)) {
        const auto nameLength = qFromLittleEndian<quint16>(archive.constData() + at + 28);
        if (archive.mid(at + 46, nameLength) != encodedName)
            continue;
        qToLittleEndian(size, archive.data() + at + 24);
        const auto localHeader = qFromLittleEndian<quint32>(archive.constData() + at + 42);
        // The local header states the uncompressed size a second time, at its offset 22, and both
        // have to agree on the wrong value.
        qToLittleEndian(size, archive.data() + localHeader + 22);
        return archive;
    }
    throw Exception(QStringLiteral("The archive has no entry %1.").arg(name));
}

}
