/*
 * Turns a workbook into the records of one BIFF8 stream and wraps that stream in a compound file.
 * Records refer to each other by number, so the tables come first: fonts and number formats are
 * collected before a cell format record is built. The sheets are serialised next, since writing
 * their text cells fills the shared string table. The global records, which contain that table,
 * are therefore built after the sheets although they stand before them in the stream. Finally the
 * sheets are appended and their offsets patched into the globals. The tables grow during a run and
 * are not reset, so a writer serves one workbook once.
 */
#include "platform/sheet/XlsWriter.h"

#include <map>

#include <QHash>

#include "platform/core/Errors.h"
#include "platform/sheet/BiffRecords.h"
#include "platform/sheet/ByteStream.h"
#include "platform/sheet/CellAddress.h"
#include "platform/sheet/ColumnWidth.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SharedStrings.h"
#include "platform/sheet/Workbook.h"

namespace sheet {

namespace {

    // Row numbers are stored zero-based in 16 bits, so row 65536 becomes 65535, the largest value
    // that fits.
    constexpr int xlsRows = 65536;
    constexpr int xlsMaxText = 32767;
    constexpr int styleRecordCount = 15; // style formats 0..14; cell formats follow
    constexpr quint16 codePageUtf16 = 1200;

    // The header is four bytes, type then length. The offsets computed in globals() and
    // putSharedStrings() add that 4 themselves and must change with it.
    void putRecord(QByteArray& out, quint16 type, const QByteArray& data)
    {
        putU16(out, type);
        putU16(out, quint16(data.size()));
        out.append(data);
    }

    // An empty text counts as Latin-1, so it is written in the one-byte form.
    bool fitsLatin1(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    }

    // The narrow form keeps just the low byte of a character, so `wide` may be false only for text
    // that passed fitsLatin1().
    void putCharacters(QByteArray& out, QStringView text, bool wide)
    {
        for (const auto c : text) {
            if (wide)
                putU16(out, c.unicode());
            else
                putU8(out, quint8(c.unicode()));
        }
    }

    // A string with a 1-byte (sheet and font names) or 2-byte length.
    QByteArray unicodeString(const QString& text, bool longCount)
    {
        // The length counts UTF-16 units, not bytes: "ab" is stored as 2, flag 0 and two bytes,
        // while a single Greek letter is stored as 1, flag 1 and two bytes. The one-byte length
        // has room for 255 units.
        QByteArray out;
        if (longCount)
            putU16(out, quint16(text.size()));
        else
            putU8(out, quint8(text.size()));
        const bool wide = !fitsLatin1(text);
        putU8(out, wide ? 1 : 0);
        putCharacters(out, text, wide);
        return out;
    }

    quint8 errorCode(const QString& text)
    {
        // The comparison is exact, including case. "#N/A" is left out because it shares the
        // fallback below with unknown texts.
        static const std::pair<const char*, quint8> codes[] = { { "#NULL!", 0x00 }, { "#DIV/0!", 0x07 },
            { "#VALUE!", 0x0F }, { "#REF!", 0x17 }, { "#NAME?", 0x1D }, { "#NUM!", 0x24 } };
        for (const auto& [name, code] : codes)
            if (text == QLatin1String(name))
                return code;
        return 0x2A; // #N/A
    }

    // The enumerator's value is the BIFF code itself, and cellXf() combines it with flags from
    // 0x08 upwards. Reordering HorizontalAlignment would change the alignment of the files
    // written.
    quint8 alignmentCode(HorizontalAlignment alignment) { return quint8(alignment); }

    // The workbook globals and a worksheet open with the same record; `type` alone tells them
    // apart.
    QByteArray bof(quint16 type)
    {
        QByteArray data;
        putU16(data, biff::versionBiff8);
        putU16(data, type);
        putU16(data, 0x0DBB); // build
        putU16(data, 0x07CC); // year
        putU32(data, 0x00000041);
        putU32(data, 0x00000006);
        return data;
    }

    // Collects the tables that the records point into while it writes them. It keeps a reference
    // to the workbook, which must outlive it and stay unchanged, since format indexes are
    // positions in workbook.formats().
    class XlsWriter final {
    public:
        explicit XlsWriter(const Workbook& workbook)
            : workbook_(workbook)
        {
        }

        QByteArray write()
        {
            collectFonts();
            collectNumberFormats();
            // putCell() hands out the shared string indexes, so the string table is complete only
            // after the last sheet is serialised.
            std::vector<QByteArray> sheetStreams;
            for (int i = 0; i < workbook_.sheetCount(); ++i)
                sheetStreams.push_back(sheetStream(workbook_.sheet(i), i == workbook_.activeSheetIndex()));

            // This call also fills sheetOffsetPositions_, which the loop below reads.
            QByteArray stream = globals();
            for (size_t i = 0; i < sheetStreams.size(); ++i) {
                // The size before appending is where the sheet's BOF record will start. With
                // globals of 2000 bytes and a first sheet of 500, the offsets are 2000 and 2500.
                setU32At(stream, sheetOffsetPositions_[i], quint32(stream.size()));
                stream.append(sheetStreams[i]);
            }
            return writeCompoundFile({ { QStringLiteral("Workbook"), stream } });
        }

    private:
        // The default font is left out because globals() writes it separately. Fonts keep the
        // order in which they are first met, and fontIndex() derives their numbers from that
        // order.
        void collectFonts()
        {
            for (const auto& format : workbook_.formats())
                if (format.font != Font {}
                    && std::find(extraFonts_.begin(), extraFonts_.end(), format.font) == extraFonts_.end())
                    extraFonts_.push_back(format.font);
        }

        // The first extra font is the fifth font record but has number 5, the second has number 6.
        // A font that is not in the list is the default one, provided collectFonts() has run.
        int fontIndex(const Font& font) const
        {
            const auto found = std::find(extraFonts_.begin(), extraFonts_.end(), font);
            // Indexes 0-3 are the default font; 4 does not exist.
            return found == extraFonts_.end() ? 0 : 5 + int(found - extraFonts_.begin());
        }

        // Gives each distinct code that is not built in the next free id. The size before
        // insertion is the distance from the first custom id, so the ids run without gaps.
        void collectNumberFormats()
        {
            for (const auto& format : workbook_.formats()) {
                const auto& code = format.numberFormat;
                if (builtInNumberFormatId(code) >= 0 || customFormats_.contains(code))
                    continue;
                if (code.size() > 255)
                    throw Exception(
                        QStringLiteral("The number format \"%1\" is too long for an .xls file.").arg(code));
                customFormats_.insert(code, firstCustomFormatId + int(customFormats_.size()));
            }
        }

        // A custom code must already have been collected: value() returns 0 for an unknown key,
        // which would show the cell as General.
        int numberFormatId(const QString& code) const
        {
            const int builtIn = builtInNumberFormatId(code);
            return builtIn >= 0 ? builtIn : customFormats_.value(code);
        }

        static QByteArray fontRecord(const Font& font)
        {
            QByteArray data;
            // The height is in twentieths of a point: 11 points give 220 and 10.5 points give 210.
            putU16(data, quint16(std::lround(font.size * 20)));
            putU16(data, font.italic ? 0x0002 : 0x0000);
            putU16(data, 0x7FFF); // automatic colour
            putU16(data, font.bold ? 700 : 400);
            putU16(data, 0);
            putU8(data, font.underline ? 1 : 0);
            putU8(data, 0);
            putU8(data, 0);
            putU8(data, 0);
            data.append(unicodeString(font.name, false));
            return data;
        }

        // The style records are identical fillers that bring the cell formats to index 15. Record
        // 0 is also the parent that cellXf() names.
        static QByteArray styleXf()
        {
            QByteArray data;
            putU16(data, 0);
            putU16(data, 0);
            putU16(data, 0xFFF5); // locked, style, no parent
            putU8(data, 0x20); // bottom aligned
            putU8(data, 0);
            putU8(data, 0);
            putU8(data, 0);
            putU32(data, 0);
            putU32(data, 0);
            putU16(data, 0x20C0); // default pattern colours
            return data;
        }

        QByteArray cellXf(const CellFormat& format) const
        {
            QByteArray data;
            putU16(data, quint16(fontIndex(format.font)));
            putU16(data, quint16(numberFormatId(format.numberFormat)));
            putU16(data, 0x0001); // locked, parent style 0
            // The low three bits hold the alignment, 0x08 wraps the text and 0x20 aligns it to the
            // bottom. Alignment code 2 with wrapping gives 0x02 + 0x08 + 0x20 = 0x2A.
            putU8(data, quint8(alignmentCode(format.horizontal) | (format.wrapText ? 0x08 : 0) | 0x20));
            putU8(data, 0);
            putU8(data, 0);
            putU8(data, 0xFC); // number format, font, alignment... are this format's own
            putU32(data, 0);
            putU32(data, 0);
            putU16(data, 0x20C0);
            return data;
        }

        // Fonts and cell formats are known by their position among records of their kind, so the
        // order of the loops below is part of the numbering. Positions are appended to
        // sheetOffsetPositions_, so a second call would leave stale entries at its front.
        QByteArray globals()
        {
            QByteArray out;
            putRecord(out, biff::Bof, bof(biff::bofGlobals));
            QByteArray codePage;
            putU16(codePage, codePageUtf16);
            putRecord(out, biff::CodePage, codePage);

            QByteArray window;
            for (const quint16 value : { 0x0168, 0x001E, 0x3A5C, 0x23BE, 0x0038 })
                putU16(window, value);
            // The zero-based active sheet. sheetStream() marks the same sheet in its own window
            // record, and the two must agree.
            putU16(window, quint16(workbook_.activeSheetIndex()));
            putU16(window, 0);
            putU16(window, 1);
            putU16(window, 0x0258);
            putRecord(out, biff::Window1, window);

            // Date cells are written as the plain serial numbers the workbook holds, so this flag
            // must match its date system; the wrong one shifts dates by 1,462 days.
            QByteArray dateMode;
            putU16(dateMode, workbook_.dateSystem() == DateSystem::Date1904 ? 1 : 0);
            putRecord(out, biff::DateMode, dateMode);

            // These copies take font numbers 0 to 3. With fewer of them, the numbers from
            // fontIndex() would point at the wrong records.
            for (int i = 0; i < 4; ++i)
                putRecord(out, biff::Font, fontRecord(Font {}));
            for (const auto& font : extraFonts_)
                putRecord(out, biff::Font, fontRecord(font));

            // Built-in formats get a record too: some readers know only a few of
            // them (the currency ones depend on the locale) and show the rest as
            // General.
            std::map<int, QString> formatsById;
            for (const auto& format : workbook_.formats()) {
                const int builtIn = builtInNumberFormatId(format.numberFormat);
                // Id 0 is General, which readers know without a record, and negative means the
                // code is not built in.
                if (builtIn > 0)
                    formatsById[builtIn] = builtInNumberFormat(builtIn);
            }
            // The hash has no fixed order; going through the map writes the records by ascending
            // id.
            for (auto it = customFormats_.constBegin(); it != customFormats_.constEnd(); ++it)
                formatsById[it.value()] = it.key();
            for (const auto& [id, code] : formatsById) {
                QByteArray data;
                putU16(data, quint16(id));
                data.append(unicodeString(code, true));
                putRecord(out, biff::Format, data);
            }

            for (int i = 0; i < styleRecordCount; ++i)
                putRecord(out, biff::Xf, styleXf());
            // The order of workbook_.formats() must be kept, because putCell() derives a cell's
            // record number from its index there.
            for (const auto& format : workbook_.formats())
                putRecord(out, biff::Xf, cellXf(format));

            // The built-in style is tied to style record 0.
            QByteArray normalStyle;
            putU16(normalStyle, 0x8000);
            putU8(normalStyle, 0);
            putU8(normalStyle, 0xFF);
            putRecord(out, biff::Style, normalStyle);

            for (int i = 0; i < workbook_.sheetCount(); ++i) {
                const auto& sheet = workbook_.sheet(i);
                QByteArray data;
                putU32(data, 0); // offset of the sheet, set once known
                putU8(data, sheet.isHidden() ? 1 : 0);
                putU8(data, 0);
                data.append(unicodeString(sheet.name(), false));
                // Taken before the record is written: four header bytes come first, then the
                // offset field. For a record that starts at 1500 the field is at 1504.
                sheetOffsetPositions_.push_back(out.size() + 4);
                putRecord(out, biff::BoundSheet, data);
            }

            putSharedStrings(out);
            putRecord(out, biff::Eof, {});
            return out;
        }

        // The shared string table, split over CONTINUE records, and its index
        // (EXTSST), which records where every bucket of strings starts.
        void putSharedStrings(QByteArray& out) const
        {
            const int count = int(sharedStrings_.strings().size());
            // Rounds up so that the index has at most 128 buckets of at least 8 strings: 500
            // strings give buckets of 8, while 2000 give (2000 + 127) / 128 = 16 and so 125
            // buckets.
            const int bucketSize = std::max(8, (count + 127) / 128);
            QByteArray index;
            putU16(index, quint16(bucketSize));

            QByteArray data;
            putU32(data, quint32(sharedStrings_.uses()));
            putU32(data, quint32(count));
            quint16 type = biff::Sst;
            // The first record written is the SST and the later ones are CONTINUE records. The
            // call after the loop writes what is left, which for a workbook without text is just
            // the two counts.
            const auto flush = [&] {
                putRecord(out, type, data);
                data.clear();
                type = biff::Continue;
            };
            for (int i = 0; i < count; ++i) {
                const auto& text = sharedStrings_.strings()[size_t(i)];
                const bool wide = !fitsLatin1(text);
                const qsizetype charSize = wide ? 2 : 1;
                // The length, the flag byte and the first character have to share a record, so a
                // new one is begun when they no longer fit.
                if (data.size() + 3 + charSize > biff::maxRecordData)
                    flush();
                if (i % bucketSize == 0) {
                    // Must follow the possible flush above, which changes both sizes. With 1000
                    // bytes in `out` and 8 in `data`, the string starts at 1000 + 4 + 8 = 1012 in
                    // the stream and at 12 in its record. The first figure is right because `out`
                    // is the start of the whole stream.
                    putU32(index, quint32(out.size() + 4 + data.size()));
                    putU16(index, quint16(4 + data.size()));
                    putU16(index, 0);
                }
                // putCell() refuses longer texts, so the length fits 16 bits.
                putU16(data, quint16(text.size()));
                putU8(data, wide ? 1 : 0);
                QStringView rest(text);
                while (!rest.isEmpty()) {
                    // Counted in characters and rounded down: 5 bytes left hold two wide
                    // characters, and the odd byte stays unused.
                    qsizetype room = (biff::maxRecordData - data.size()) / charSize;
                    // Readers decode each record's characters on their own, so a
                    // surrogate pair split between two records is a broken character.
                    if (room < rest.size() && room > 0 && rest[room - 1].isHighSurrogate())
                        --room;
                    // Text carried on in a CONTINUE record begins with the flag byte again. The
                    // fresh record then has room, so the loop moves on.
                    if (room == 0) {
                        flush();
                        putU8(data, wide ? 1 : 0);
                        continue;
                    }
                    const auto part = rest.left(room);
                    putCharacters(data, part, wide);
                    rest = rest.mid(part.size());
                }
            }
            flush();
            putRecord(out, biff::ExtSst, index);
        }

        QByteArray sheetStream(const Worksheet& sheet, bool active)
        {
            // Checked before anything is written, because rows and columns are cast to 16 bits
            // further down.
            if (sheet.lastRow() > xlsRows || sheet.lastColumn() > biff::maxColumns)
                throw Exception(
                    QStringLiteral("The sheet \"%1\" has more rows or columns than an .xls file holds.")
                        .arg(sheet.name()));
            QByteArray out;
            putRecord(out, biff::Bof, bof(biff::bofWorksheet));
            QByteArray defaultWidth;
            putU16(defaultWidth, 8);
            putRecord(out, biff::DefColWidth, defaultWidth);
            // One record per run of columns of the same width; columns of the
            // standard width need none.
            for (int first = 1; first <= biff::maxColumns;) {
                // Columns 2 to 4 of equal width give first = 2 and last = 4, stored as 1 and 3,
                // and the search resumes at column 5.
                const double width = sheet.columnWidth(first);
                int last = first;
                while (last < biff::maxColumns && sheet.columnWidth(last + 1) == width)
                    ++last;
                if (width != Worksheet::standardColumnWidth) {
                    QByteArray data;
                    putU16(data, quint16(first - 1));
                    putU16(data, quint16(last - 1));
                    // Widths are stored in 1/256 of a character: a stored width of 12.71 becomes
                    // 3254.
                    putU16(data, quint16(std::lround(storedColumnWidth(width) * 256)));
                    putU16(data, styleRecordCount);
                    putU16(data, 0x0002); // width set by the user
                    putU16(data, 0);
                    putRecord(out, biff::ColInfo, data);
                }
                first = last + 1;
            }

            QByteArray dimensions;
            // The first row is zero-based and the last is one past the end: rows 3 to 10 are
            // stored as 2 and 10. An empty sheet has no first row to look at and gets 0 and 0.
            putU32(dimensions, sheet.lastRow() > 0 ? quint32(sheet.rows().begin()->first - 1) : 0);
            putU32(dimensions, quint32(sheet.lastRow()));
            putU16(dimensions, 0);
            putU16(dimensions, quint16(sheet.lastColumn()));
            putU16(dimensions, 0);
            putRecord(out, biff::Dimensions, dimensions);

            for (const auto& [row, cells] : sheet.rows())
                for (const auto& [column, cell] : cells)
                    putCell(out, sheet, row, column, cell);

            QByteArray window;
            // The two values differ in the bits 0x0600, which mark the active sheet.
            putU16(window, active ? 0x06B6 : 0x00B6);
            putU16(window, 0);
            putU16(window, 0);
            putU16(window, 0x0040);
            putU16(window, 0);
            putU16(window, 0);
            putU16(window, 0);
            putU32(window, 0);
            putRecord(out, biff::Window2, window);
            putRecord(out, biff::Eof, {});
            return out;
        }

        // The cell records share their first six bytes: zero-based row, zero-based column and cell
        // format number. Cell B3 with format index 2 gives 2, 1 and 15 + 2 = 17.
        void putCell(QByteArray& out, const Worksheet& sheet, int row, int column, const Cell& cell)
        {
            QByteArray data;
            putU16(data, quint16(row - 1));
            putU16(data, quint16(column - 1));
            putU16(data, quint16(styleRecordCount + cell.formatIndex));
            switch (cell.type) {
            case CellType::Text:
                if (cell.text.size() > xlsMaxText)
                    throw Exception(QStringLiteral("Cell %1 of sheet \"%2\" holds more than %3 characters.")
                                        .arg(cellName(row, column), sheet.name())
                                        .arg(xlsMaxText));
                // The cell holds just the string's index; the text itself goes out later with the
                // globals.
                putU32(data, quint32(sharedStrings_.add(cell.text)));
                putRecord(out, biff::LabelSst, data);
                break;
            case CellType::Number:
                putF64(data, cell.number);
                putRecord(out, biff::Number, data);
                break;
            case CellType::Boolean:
                // Booleans and errors share a record type, and the second byte tells them apart: 0
                // here, 1 for an error.
                putU8(data, cell.number != 0 ? 1 : 0);
                putU8(data, 0);
                putRecord(out, biff::BoolErr, data);
                break;
            case CellType::Error:
                putU8(data, errorCode(cell.text));
                putU8(data, 1);
                putRecord(out, biff::BoolErr, data);
                break;
            case CellType::Blank:
                // A blank cell is still written, because the record carries its format.
                putRecord(out, biff::Blank, data);
                break;
            }
        }

        const Workbook& workbook_;
        // Position plus 5 is the font number.
        std::vector<Font> extraFonts_;
        // Format code to id, for codes that are not built in.
        QHash<QString, int> customFormats_;
        SharedStrings sharedStrings_;
        // Where in the globals each sheet's offset field lies, in workbook order.
        std::vector<qsizetype> sheetOffsetPositions_;
    };

}

QByteArray writeXls(const Workbook& workbook) { return XlsWriter(workbook).write(); }

}
