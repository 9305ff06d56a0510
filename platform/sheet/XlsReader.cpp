/*
 * Fills a Workbook from the BIFF records of an .xls file. The workbook globals are read first, as
 * they hold what the sheets refer to by index or offset: fonts, number formats, cell styles,
 * shared strings and the list of sheets. Each worksheet is then read from its own offset in the
 * same stream, and its cells are stored through one function that counts them against the read
 * limits and turns the file's style into a workbook format. Record types not handled are passed
 * over, while a broken structure or a reference to a missing entry throws an Exception whose text
 * does not name the file.
 */
#include "platform/sheet/XlsReader.h"

#include <cstring>
#include <map>
#include <optional>

#include "platform/core/Errors.h"
#include "platform/sheet/BiffRecords.h"
#include "platform/sheet/CellAddress.h"
#include "platform/sheet/ColumnWidth.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/ReadLimits.h"
#include "platform/sheet/Workbook.h"

namespace sheet {

namespace {

    using biff::Record;
    using biff::RecordData;

    // The part of an XF record that is kept, still in the file's own terms: font number, number
    // format id and the raw alignment byte. formatIndexOfStyle() turns it into a CellFormat.
    struct XlsCellStyle {
        int font = 0;
        int numberFormat = 0;
        quint8 alignment = 0;
    };

    // One tab of the workbook as the globals list it. The offset is where the sheet's BOF record
    // starts in the workbook stream; a visibility other than 0 means hidden.
    struct SheetEntry {
        quint32 offset = 0;
        quint8 visibility = 0;
        quint8 type = 0;
        QString name;
    };

    constexpr quint8 sheetTypeWorksheet = 0;

    QString errorText(quint8 code)
    {
        switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        // Covers 0x2A, the code of #N/A, and any unknown code.
        default:
            return QStringLiteral("#N/A");
        }
    }

    // An RK value packs a number into 32 bits: bit 0 asks for a division by 100, bit 1 marks an
    // integer, and the other 30 bits hold the value. 0x1EF has both flags set and 123 above them,
    // which gives 1.23.
    double decodeRk(quint32 rk)
    {
        double value = 0;
        if (rk & 0x02) {
            // The cast to a signed type comes before the shift so that the sign is kept:
            // 0xFFFFFFFE gives -1.
            value = double(qint32(rk) >> 2);
        } else {
            // The 30 bits are the top of a double whose lower 34 bits are zero, so the flags are
            // masked off before the shift: 0x3FF00000 gives 1.0.
            const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
            std::memcpy(&value, &bits, sizeof value);
        }
        return (rk & 0x01) ? value / 100 : value;
    }

    HorizontalAlignment alignmentFrom(quint8 alignment)
    {
        static const HorizontalAlignment byCode[]
            = { HorizontalAlignment::General, HorizontalAlignment::Left, HorizontalAlignment::Center,
                  HorizontalAlignment::Right, HorizontalAlignment::Fill, HorizontalAlignment::Justify,
                  HorizontalAlignment::CenterAcrossSelection, HorizontalAlignment::Distributed };
        // The low three bits are the horizontal alignment. The mask keeps the index within the
        // eight entries, whose order must follow the file's codes.
        return byCode[alignment & 0x07];
    }

    // Reads one stream into one workbook. It holds only a view of the stream and a reference to
    // the workbook, so both must outlive it.
    class XlsReader final {
    public:
        XlsReader(QByteArrayView stream, Workbook& workbook)
            : stream_(stream)
            , workbook_(workbook)
        {
        }

        void read()
        {
            readGlobals();
            // Maps the file's tab numbers, which count every kind of sheet, to indexes in the
            // workbook, which gets worksheets only. Tabs of worksheet, chart, worksheet give 0,
            // -1, 1, so active tab 2 becomes sheet 1.
            std::vector<int> sheetIndexes;
            for (const auto& entry : sheets_) {
                if (entry.type != sheetTypeWorksheet) {
                    sheetIndexes.push_back(-1);
                    continue;
                }
                auto& sheet = workbook_.addSheet(entry.name);
                sheet.setHidden(entry.visibility != 0);
                readSheet(entry, sheet);
                sheetIndexes.push_back(workbook_.sheetCount() - 1);
            }
            // An active tab that is out of range or not a worksheet leaves the workbook's active
            // sheet as it was.
            if (activeTab_ < sheetIndexes.size() && sheetIndexes[activeTab_] >= 0)
                workbook_.setActiveSheet(sheetIndexes[activeTab_]);
        }

    private:
        bool biff8() const { return version_ == biff::versionBiff8; }

        // Used for sheet and font names; cell text takes the long form. BIFF5 strings are bytes in
        // the file's code page, so they need the decoder, which BIFF8 strings do without.
        QString shortString(RecordData& data)
        {
            return biff8() ? data.unicodeString(false) : data.byteString(false, decoder_);
        }

        QString longString(RecordData& data)
        {
            return biff8() ? data.unicodeString(true) : data.byteString(true, decoder_);
        }

        void readGlobals()
        {
            biff::RecordReader records(stream_, 0);
            Record record;
            if (!records.next(record) || record.type != biff::Bof)
                throw Exception(QStringLiteral("the workbook stream does not start with a BOF record."));
            RecordData bof(record);
            // The version has to be known before any string is read, because it decides how
            // strings are stored.
            version_ = bof.u16();
            if (version_ != biff::versionBiff8 && version_ != biff::versionBiff5)
                throw Exception(
                    QStringLiteral("its BIFF version 0x%1 is not supported (only Excel 5.0 and later).")
                        .arg(version_, 4, 16, QLatin1Char('0')));
            if (bof.u16() != biff::bofGlobals)
                throw Exception(
                    QStringLiteral("the workbook stream does not start with the workbook globals."));
            while (records.next(record)) {
                RecordData data(record);
                switch (record.type) {
                case biff::Eof:
                    return;
                case biff::FilePass:
                    // Records after this one are encrypted, so reading stops here rather than
                    // taking them for damaged data.
                    throw Exception(QStringLiteral("it is protected with a password."));
                case biff::CodePage:
                    decoder_ = biff::codePageDecoder(data.u16());
                    break;
                case biff::DateMode:
                    workbook_.setDateSystem(data.u16() == 1 ? DateSystem::Date1904 : DateSystem::Date1900);
                    break;
                case biff::Window1:
                    // Passes over the window's position, size and option flags.
                    data.skip(10);
                    activeTab_ = data.u16();
                    break;
                case biff::Font:
                    readFont(data);
                    break;
                case biff::Format: {
                    const int id = data.u16();
                    // Neither string helper fits here: the format code is a long string in BIFF8
                    // but a short one in BIFF5.
                    const QString code
                        = biff8() ? data.unicodeString(true) : data.byteString(false, decoder_);
                    limits_.countEntry(code.size());
                    // Stored by id, not by order, since styles name a format by its id and ids may
                    // have gaps.
                    numberFormats_[id] = code;
                    break;
                }
                case biff::Xf: {
                    XlsCellStyle style;
                    style.font = data.u16();
                    style.numberFormat = data.u16();
                    data.skip(2);
                    style.alignment = data.u8();
                    limits_.countEntry();
                    // Cells refer to a style by its position among the XF records, so each one is
                    // kept, in file order, even if it repeats another.
                    styles_.push_back(style);
                    break;
                }
                case biff::BoundSheet: {
                    SheetEntry entry;
                    entry.offset = data.u32();
                    // Only the low two bits hold the visibility.
                    entry.visibility = data.u8() & 0x03;
                    entry.type = data.u8();
                    entry.name = shortString(data);
                    limits_.countSheet(entry.name.size());
                    sheets_.push_back(entry);
                    break;
                }
                case biff::Sst:
                    readSharedStrings(data);
                    break;
                default:
                    break;
                }
            }
            // Reached when the records run out before the EOF record, as in a file cut short.
            throw Exception(QStringLiteral("the workbook globals have no end record."));
        }

        void readFont(RecordData& data)
        {
            Font font;
            // The size is stored in twentieths of a point: 220 is 11 points.
            font.size = data.u16() / 20.0;
            const quint16 attributes = data.u16();
            data.skip(2); // colour
            const quint16 weight = data.u16();
            data.skip(2); // super- or subscript
            const quint8 underline = data.u8();
            data.skip(3); // family, character set, reserved
            font.name = shortString(data);
            // Weight is a scale on which 400 is normal and 700 bold.
            font.bold = weight >= 700;
            font.italic = (attributes & 0x02) != 0;
            font.underline = underline != 0;
            limits_.countEntry(font.name.size());
            fonts_.push_back(font);
        }

        void readSharedStrings(RecordData& data)
        {
            data.u32(); // total uses
            const quint32 count = data.u32();
            // The count comes from the file, so the loop also ends with the data. Strings missing
            // because of that are noticed when a cell refers to them.
            for (quint32 i = 0; i < count && !data.atEnd(); ++i) {
                sharedStrings_.push_back(data.unicodeString(true));
                limits_.countSharedString(sharedStrings_.back().size());
            }
        }

        // Fonts are numbered with 4 left out, for compatibility with old files.
        Font fontAt(int index) const
        {
            // The fonts in file order carry the numbers 0, 1, 2, 3, 5, 6, so number 5 is at
            // position 4. A number without a font gives the default one.
            const int position = index >= 4 ? index - 1 : index;
            return position >= 0 && size_t(position) < fonts_.size() ? fonts_[size_t(position)] : Font {};
        }

        // Gives the workbook's format index for a style of the file. Each style is converted when
        // a cell first uses it and remembered, so many cells of one style cost one conversion, and
        // unused styles add no format to the workbook.
        int formatIndexOfStyle(quint16 styleIndex)
        {
            if (styleIndex >= styles_.size())
                throw Exception(
                    QStringLiteral("a cell refers to the missing cell format %1.").arg(styleIndex));
            // Sized on first use, when the globals have been read and the number of styles is
            // final.
            if (styleFormats_.size() < styles_.size())
                styleFormats_.resize(styles_.size());
            auto& cached = styleFormats_[styleIndex];
            if (!cached) {
                const auto& style = styles_[styleIndex];
                CellFormat format;
                format.numberFormat = numberFormatOfId(style.numberFormat, numberFormats_);
                format.horizontal = alignmentFrom(style.alignment);
                // The alignment byte also holds the wrap flag, in bit 3: 0x0A is centred (2) and
                // wrapped (8).
                format.wrapText = (style.alignment & 0x08) != 0;
                format.font = fontAt(style.font);
                cached = workbook_.formatIndex(format);
            }
            return *cached;
        }

        struct Position {
            int row = 0;
            int column = 0;
        };

        Position readPosition(RecordData& data)
        {
            // The file counts from 0, a Worksheet from 1. The sum is made as an int, so the last
            // 16-bit row, 65535, becomes 65536 and does not wrap to 0.
            const int row = data.u16() + 1;
            const int column = data.u16() + 1;
            if (column > maxColumns)
                throw Exception(
                    QStringLiteral("a cell lies in column %1, beyond the last column.").arg(column));
            return { row, column };
        }

        // sharedText: the text is the shared string table's, not one of the cell's own.
        void put(Worksheet& sheet, Position at, quint16 style, CellType type, double number = 0,
            const QString& text = {}, bool sharedText = false)
        {
            // Counted before the cell is stored, so a file over the limit stops here. Shared text
            // counts as 0 because readSharedStrings() has already counted it once, however many
            // cells use it.
            limits_.countCell(sharedText ? 0 : text.size());
            sheet.setCell(at.row, at.column, Cell { type, number, text, formatIndexOfStyle(style) });
        }

        // Reads the records from the sheet's BOF to its matching EOF and stores the cells and
        // column widths. The globals must have been read, as styles and shared strings are looked
        // up by index.
        void readSheet(const SheetEntry& entry, Worksheet& sheet)
        {
            biff::RecordReader records(stream_, qsizetype(entry.offset));
            Record record;
            if (!records.next(record) || record.type != biff::Bof)
                throw Exception(
                    QStringLiteral("the sheet \"%1\" does not start with a BOF record.").arg(entry.name));
            // An embedded chart has its own BOF and EOF inside the sheet. Counting the nesting
            // keeps its records from being taken for cells, and its EOF from ending the sheet
            // early.
            int depth = 1;
            // Set while a formula waits for its text result, which comes in a later STRING record.
            // That record has no position or style of its own, so both are remembered here.
            std::optional<Position> pendingString;
            quint16 pendingStyle = 0;
            while (records.next(record)) {
                RecordData data(record);
                if (record.type == biff::Bof) {
                    ++depth;
                    continue;
                }
                if (record.type == biff::Eof) {
                    if (--depth == 0)
                        return;
                    continue;
                }
                if (depth > 1)
                    continue;
                switch (record.type) {
                case biff::LabelSst: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    const quint32 index = data.u32();
                    if (index >= sharedStrings_.size())
                        throw Exception(
                            QStringLiteral("cell %1 of sheet \"%2\" refers to the missing shared string %3.")
                                .arg(cellName(at.row, at.column), entry.name)
                                .arg(index));
                    put(sheet, at, style, CellType::Text, 0, sharedStrings_[index], true);
                    break;
                }
                case biff::Label:
                case biff::RString: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    // The text of an RSTRING record is followed by its formatting runs, which are
                    // left unread; the cell keeps the one font of its style.
                    put(sheet, at, style, CellType::Text, 0, longString(data));
                    break;
                }
                case biff::Number: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    put(sheet, at, style, CellType::Number, data.f64());
                    break;
                }
                case biff::Rk: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    put(sheet, at, style, CellType::Number, decodeRk(data.u32()));
                    break;
                }
                case biff::MulRk:
                case biff::MulBlank:
                    readMultiple(data, record.type == biff::MulRk, sheet);
                    break;
                case biff::Blank: {
                    const auto at = readPosition(data);
                    put(sheet, at, data.u16(), CellType::Blank);
                    break;
                }
                case biff::BoolErr: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    const quint8 value = data.u8();
                    // The second byte says what the first one is: an error code when it is not 0,
                    // a boolean otherwise.
                    if (data.u8() != 0)
                        put(sheet, at, style, CellType::Error, 0, errorText(value));
                    else
                        put(sheet, at, style, CellType::Boolean, value != 0 ? 1 : 0);
                    break;
                }
                case biff::Formula: {
                    const auto at = readPosition(data);
                    const quint16 style = data.u16();
                    // Assigned for every formula, so one with a numeric result also ends the wait
                    // of an earlier one and a later STRING record cannot go to the wrong cell.
                    pendingString = readFormulaResult(data, sheet, at, style);
                    pendingStyle = style;
                    break;
                }
                case biff::String:
                    // A STRING record with no formula waiting for it is ignored.
                    if (pendingString) {
                        put(sheet, *pendingString, pendingStyle, CellType::Text, 0, longString(data));
                        pendingString.reset();
                    }
                    break;
                case biff::ColInfo:
                    readColumnInfo(data, sheet);
                    break;
                default:
                    break;
                }
            }
            throw Exception(QStringLiteral("the sheet \"%1\" has no end record.").arg(entry.name));
        }

        // The cached result of a formula; a text result follows in a STRING
        // record, whose cell position is returned.
        std::optional<Position> readFormulaResult(
            RecordData& data, Worksheet& sheet, Position at, quint16 style)
        {
            quint8 bytes[8];
            for (auto& byte : bytes)
                byte = data.u8();
            // The eight bytes are a double unless the last two are both 0xFF. In a double those
            // would be the top bytes of a NaN, which is not stored as a result, so the pattern is
            // free to mark the other kinds.
            if (bytes[6] != 0xFF || bytes[7] != 0xFF) {
                quint64 bits = 0;
                // The lowest byte comes first in the file, so the bits are put together from byte
                // 7 down. Bytes 6 and 7 of F0 and 3F, the rest 0, give 1.0 whatever the byte order
                // of the machine.
                for (int i = 7; i >= 0; --i)
                    bits = (bits << 8) | bytes[i];
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                put(sheet, at, style, CellType::Number, value);
                return std::nullopt;
            }
            // Byte 0 tells the kind of result, and byte 2 holds the boolean or the error code.
            switch (bytes[0]) {
            case 0:
                return at;
            case 1:
                put(sheet, at, style, CellType::Boolean, bytes[2] != 0 ? 1 : 0);
                break;
            case 2:
                put(sheet, at, style, CellType::Error, 0, errorText(bytes[2]));
                break;
            default:
                // Kind 3 is an empty text, for which no STRING record follows, so the cell is
                // stored at once.
                put(sheet, at, style, CellType::Text, 0, QString());
                break;
            }
            return std::nullopt;
        }

        void readMultiple(RecordData& data, bool numbers, Worksheet& sheet)
        {
            auto at = readPosition(data);
            // Each cell is a style and, for numbers, an RK value; the last two
            // bytes name the last column, which the cell count must match.
            std::vector<std::pair<quint16, quint32>> cells;
            // The record holds no cell count, so a 16-bit value is read first and the end of the
            // data tells whether it was a style or the closing column number. The cells are
            // gathered before any is stored, so a record that does not match its range adds none.
            while (true) {
                const quint16 style = data.u16();
                if (data.atEnd()) {
                    const int lastColumn = style + 1;
                    // With a stored first column of 2 and last column of 4, at.column is 3 and
                    // lastColumn 5, so three cells are expected.
                    if (lastColumn - at.column + 1 != int(cells.size()))
                        throw Exception(
                            QStringLiteral("a row of cells in sheet \"%1\" does not match its column range.")
                                .arg(sheet.name()));
                    break;
                }
                cells.emplace_back(style, numbers ? data.u32() : 0);
            }
            for (const auto& [style, rk] : cells) {
                if (numbers)
                    put(sheet, at, style, CellType::Number, decodeRk(rk));
                else
                    put(sheet, at, style, CellType::Blank);
                ++at.column;
            }
        }

        void readColumnInfo(RecordData& data, Worksheet& sheet)
        {
            const int first = data.u16() + 1;
            const int last = data.u16() + 1;
            // Widths are stored in 1/256 of a character. The cap of 255 is the most
            // setColumnWidth() accepts; a wider column would otherwise make the whole file fail.
            const double width = std::min(255.0, columnWidthFromStored(data.u16() / 256.0));
            // A range that runs to the last column gives the width of the rest
            // of the sheet.
            if (last >= biff::maxColumns) {
                // Columns given a width of their own still keep it, since columnWidth() looks
                // there first. This also keeps a stored last column, which can be as high as
                // 65,536, out of the loop below.
                sheet.setDefaultColumnWidth(width);
                return;
            }
            for (int column = first; column <= last; ++column)
                sheet.setColumnWidth(column, width);
        }

        QByteArrayView stream_;
        Workbook& workbook_;
        quint16 version_ = 0;
        // Decodes BIFF5 strings; code page 1252 holds until a CODEPAGE record names another.
        QStringDecoder decoder_ = biff::codePageDecoder(1252);
        std::vector<Font> fonts_;
        std::map<int, QString> numberFormats_;
        std::vector<XlsCellStyle> styles_;
        // Runs parallel to styles_. An empty entry means not converted yet, which a plain int
        // could not tell from format index 0.
        std::vector<std::optional<int>> styleFormats_;
        std::vector<SheetEntry> sheets_;
        std::vector<QString> sharedStrings_;
        ReadLimits limits_;
        // Counts every tab of the file, so it must go through the mapping in read() before it is
        // used as a sheet index.
        size_t activeTab_ = 0;
    };

}

void readXls(const QByteArray& data, Workbook& workbook)
{
    const CompoundFileReader container(data);
    // BIFF8 files name the stream "Workbook", BIFF5 files "Book". A file saved for both holds
    // both, and the newer one is preferred by being asked for first.
    auto stream = container.stream(QStringLiteral("Workbook"));
    if (!stream)
        stream = container.stream(QStringLiteral("Book"));
    if (!stream)
        throw Exception(QStringLiteral("it holds no workbook stream."));
    // The reader only views the stream's bytes, so the local that holds them has to last until
    // read() returns.
    XlsReader(*stream, workbook).read();
}

}
