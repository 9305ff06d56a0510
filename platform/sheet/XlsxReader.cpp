/*
 * Reads an .xlsx package into a workbook by following its relationships, from the package to the
 * workbook part and from there to the shared strings, styles and sheets. Cells refer to strings
 * and styles by index, so those tables are loaded before the sheets. Parts are read forward in a
 * single pass, and a helper that is handed the reader consumes the element it stands on up to its
 * end tag. One ReadLimits object counts entries, strings, sheets and cells across the whole
 * package. Bad references and numbers go to the reader's fail(), and the code after such a call
 * relies on it not returning.
 */
#include "platform/sheet/XlsxReader.h"

#include <map>

#include <QDir>
#include <QLocale>

#include "platform/core/Errors.h"
#include "platform/sheet/CellAddress.h"
#include "platform/sheet/ColumnWidth.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/OpenXml.h"
#include "platform/sheet/OpenXmlText.h"
#include "platform/sheet/ReadLimits.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlReader.h"
#include "platform/zip/Zip.h"

namespace sheet {

namespace {

    // Parts are read as they inflate, so their size costs time, not memory.
    // A sheet of the most cells ReadLimits.h allows takes about 35 MB; the
    // bounds leave room for long texts and keep the time a hostile package
    // takes near that of the largest workbook accepted. A part whose directory
    // states more is refused before anything is inflated, and the parts read
    // together (a sheet read twice counting twice) are bounded as well.
    constexpr qint64 maxPartSize = qint64(64) << 20;
    // Leaves 32 MB for the other parts when one of them takes the full 64 MB.
    constexpr qint64 maxPackageSize = qint64(96) << 20;
    // A sheet comes with a few parts of its own (relationships, drawings,
    // comments); each part opened walks the zip directory, so a package of
    // a great many parts would take minutes.
    constexpr qsizetype maxPackageParts = 8 * kMaxReadSheets;

    struct Relationship {
        QString type;
        QString target; // package path, no leading "/"
    };

    // A cell format as the styles part states it, with ids still unresolved. formatIndexOfStyle()
    // looks them up later, so the order of fonts, number formats and cell formats within the part
    // does not matter.
    struct XlsxCellStyle {
        int numberFormat = 0;
        int font = 0;
        HorizontalAlignment horizontal = HorizontalAlignment::General;
        bool wrapText = false;
    };

    // Anything else, including a missing attribute's empty text, counts as false.
    bool isTrue(const QString& value)
    {
        return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    // An attribute such as <b val="0"/>: present and not switched off.
    bool flagOn(const xml::XmlReader& reader)
    {
        // A bare <b/> has no val and means on, so an empty value must not go through isTrue(),
        // which would call it off.
        const auto value = reader.attribute(u"val");
        return value.isEmpty() || isTrue(value);
    }

    // The tables below are filled by a single read() and then looked up by position or id, so an
    // instance serves one package.
    class XlsxReader final {
    public:
        XlsxReader(const QByteArray& data, Workbook& workbook)
            : package_(data, QStringLiteral("the package"), maxPackageSize)
            , workbook_(workbook)
        {
        }

        void read()
        {
            // Checked before a part is opened.
            if (package_.entryNames().size() > maxPackageParts)
                throw Exception(QStringLiteral("it holds more than %1 parts.").arg(maxPackageParts));
            // The usual place, kept when the package has no relationships or none of them names a
            // main document.
            QString workbookPath = QStringLiteral("xl/workbook.xml");
            // Types are matched by their ending, because the transitional and strict variants of
            // the standard use different prefixes.
            for (const auto& relationship : relationships(QString()))
                if (relationship.second.type.endsWith(QLatin1String("/officeDocument")))
                    workbookPath = relationship.second.target;
            const auto parts = relationships(workbookPath);
            // Strings and styles come in the order of their relationship ids. Either may be first,
            // as neither uses the other.
            for (const auto& [id, relationship] : parts) {
                if (relationship.type.endsWith(QLatin1String("/sharedStrings")))
                    readSharedStrings(relationship.target);
                else if (relationship.type.endsWith(QLatin1String("/styles")))
                    readStyles(relationship.target);
            }
            readWorkbook(workbookPath, parts);
        }

    private:
        // The package reads one part at a time, so the reader returned here must be finished with
        // before another part is opened.
        xml::XmlReader part(const QString& path) const
        {
            return xml::XmlReader(package_.open(path, maxPartSize), path, maxPartSize);
        }

        // The relationships of the part at `source` ("" for the package), by id.
        std::map<QString, Relationship> relationships(const QString& source)
        {
            // For "xl/workbook.xml" the folder is "xl/" and the path "xl/_rels/workbook.xml.rels".
            // For the package itself no slash is found, lastIndexOf() gives -1, the folder is
            // empty and the path is "_rels/.rels".
            const auto slash = source.lastIndexOf(u'/');
            const QString folder = source.left(slash + 1);
            const QString path
                = folder + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
            std::map<QString, Relationship> found;
            // A part without relationships simply has no such file, which is not an error.
            if (!package_.contains(path))
                return found;
            auto reader = part(path);
            while (!reader.atEnd()) {
                if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Relationship")
                    continue;
                // External targets are outside the package, so there is no part to open.
                if (reader.attribute(u"TargetMode") == QLatin1String("External"))
                    continue;
                const auto id = reader.attribute(u"Id");
                const auto type = reader.attribute(u"Type");
                const auto target = reader.attribute(u"Target");
                limits_.countEntry(id.size() + type.size() + target.size());
                // A leading slash means the package root; other targets are relative to the
                // source's folder. From "xl/", "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml" and "../custom/a.xml" becomes "custom/a.xml", the
                // form in which entries are looked up.
                const auto resolved
                    = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(folder + target);
                // If an id occurs twice, the later one wins.
                found[id] = { type, resolved };
            }
            return found;
        }

        void readSharedStrings(const QString& path)
        {
            auto reader = part(path);
            while (!reader.atEnd()) {
                if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"si") {
                    // Cells refer to a string by its position, so an empty <si> is stored as well;
                    // leaving it out would shift the strings after it.
                    sharedStrings_.push_back(richText(reader));
                    limits_.countSharedString(sharedStrings_.back().size());
                }
            }
        }

        // The text of an <si> or <is> element: its <t> elements, the phonetic
        // runs left out.
        QString richText(xml::XmlReader& reader)
        {
            // A formatted run <r> holds its own <t>, so it is read by the same function: runs with
            // "ab" and "c" give "abc". Other children must be skipped whole, or the <t> inside a
            // phonetic run would be taken for text. The loop ends on the closing tag of the
            // element passed in.
            QString text;
            while (reader.readNextStartElement()) {
                if (reader.name() == u"t")
                    text += openxml::unescapeText(reader.readElementText());
                else if (reader.name() == u"r")
                    text += richText(reader);
                else
                    reader.skipCurrentElement();
            }
            return text;
        }

        // A missing or malformed number gives the fallback instead of an error. Callers that need
        // a valid range check it themselves.
        int intAttribute(const xml::XmlReader& reader, QStringView name, int fallback = 0) const
        {
            bool ok = false;
            const int value = reader.attribute(name).toInt(&ok);
            return ok ? value : fallback;
        }

        // Walks through the part at any depth and picks out three elements. The formats under
        // cellStyleXfs are passed over, since a cell's style index counts within cellXfs.
        void readStyles(const QString& path)
        {
            auto reader = part(path);
            while (!reader.atEnd()) {
                if (reader.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() == u"numFmt") {
                    const QString code = reader.attribute(u"formatCode");
                    limits_.countEntry(code.size());
                    // The last definition of an id replaces earlier ones.
                    numberFormats_[intAttribute(reader, u"numFmtId")] = code;
                } else if (reader.name() == u"fonts")
                    readFonts(reader);
                else if (reader.name() == u"cellXfs")
                    readXlsxCellStyles(reader);
            }
        }

        // The outer loop steps through the fonts and the inner one through the properties of one
        // font. A property that is absent keeps the default of Font.
        void readFonts(xml::XmlReader& reader)
        {
            while (reader.readNextStartElement()) {
                Font font;
                while (reader.readNextStartElement()) {
                    const auto name = reader.name();
                    if (name == u"b")
                        font.bold = flagOn(reader);
                    else if (name == u"i")
                        font.italic = flagOn(reader);
                    else if (name == u"u")
                        font.underline = reader.attribute(u"val") != QLatin1String("none");
                    else if (name == u"sz")
                        font.size = QLocale::c().toDouble(reader.attribute(u"val"));
                    else if (name == u"name")
                        font.name = reader.attribute(u"val");
                    // Moves past the property's end tag. Without it the next
                    // readNextStartElement() would stop at that tag and end the inner loop after
                    // one property.
                    reader.skipCurrentElement();
                }
                limits_.countEntry(font.name.size());
                // The position in this list is the fontId that cell formats use.
                fonts_.push_back(font);
            }
        }

        void readXlsxCellStyles(xml::XmlReader& reader)
        {
            while (reader.readNextStartElement()) {
                XlsxCellStyle style;
                style.numberFormat = intAttribute(reader, u"numFmtId");
                style.font = intAttribute(reader, u"fontId");
                while (reader.readNextStartElement()) {
                    if (reader.name() == u"alignment") {
                        const auto horizontal = reader.attribute(u"horizontal");
                        // A name's position in the table is the enumerator's value, so the table
                        // and HorizontalAlignment must keep the same order. An unknown or missing
                        // name leaves General.
                        for (int i = 0; i < int(std::size(openxml::alignmentNames)); ++i)
                            if (horizontal == QLatin1String(openxml::alignmentNames[i]))
                                style.horizontal = HorizontalAlignment(i);
                        style.wrapText = isTrue(reader.attribute(u"wrapText"));
                    }
                    reader.skipCurrentElement();
                }
                limits_.countEntry();
                styles_.push_back(style);
            }
        }

        // Turns a cell's style index into an index of the workbook's formats, resolving a style
        // when a cell first uses it. A style shared by a thousand cells is looked up once, and
        // styles without cells add no format to the workbook.
        int formatIndexOfStyle(int styleIndex, const xml::XmlReader& reader)
        {
            // Without a style table the index has nothing to point at, so any index that is not
            // negative passes and yields format 0 below.
            if (styleIndex < 0 || (!styles_.empty() && size_t(styleIndex) >= styles_.size()))
                reader.fail(QStringLiteral("a cell refers to the missing cell format %1").arg(styleIndex));
            if (styles_.empty())
                return 0;
            // Sized on first use, when the styles part has been read; -1 marks a style not
            // resolved yet.
            if (styleFormats_.size() < styles_.size())
                styleFormats_.resize(styles_.size(), -1);
            auto& cached = styleFormats_[size_t(styleIndex)];
            if (cached < 0) {
                const auto& style = styles_[size_t(styleIndex)];
                CellFormat format;
                format.numberFormat = numberFormatOfId(style.numberFormat, numberFormats_);
                format.horizontal = style.horizontal;
                format.wrapText = style.wrapText;
                // A font id outside the list leaves the default font instead of failing the file.
                if (style.font >= 0 && size_t(style.font) < fonts_.size())
                    format.font = fonts_[size_t(style.font)];
                cached = workbook_.formatIndex(format);
            }
            return cached;
        }

        void readWorkbook(const QString& path, const std::map<QString, Relationship>& parts)
        {
            int activeTab = 0;
            int tab = 0;
            // One entry per tab, with -1 for a tab that is not a worksheet, such as a chart.
            // activeTab counts those tabs too: for worksheet, chart, worksheet the list is 0, -1,
            // 1, and activeTab 2 selects sheet 1.
            std::vector<int> sheetIndexes;
            std::vector<std::pair<int, QString>> sheetParts; // sheet index, part
            {
                auto reader = part(path);
                while (!reader.atEnd()) {
                    if (reader.readNext() != QXmlStreamReader::StartElement)
                        continue;
                    if (reader.name() == u"workbookPr") {
                        // Takes effect before the sheets are read, which matters because
                        // readCell() converts ISO dates with the workbook's date system.
                        if (isTrue(reader.attribute(u"date1904")))
                            workbook_.setDateSystem(DateSystem::Date1904);
                    } else if (reader.name() == u"workbookView") {
                        activeTab = intAttribute(reader, u"activeTab");
                    } else if (reader.name() == u"sheet") {
                        ++tab;
                        limits_.countSheet();
                        const auto found = parts.find(reader.attribute(u"id"));
                        if (found == parts.end()
                            || !found->second.type.endsWith(QLatin1String("/worksheet"))) {
                            sheetIndexes.push_back(-1);
                            continue;
                        }
                        auto& sheet = workbook_.addSheet(reader.attribute(u"name"));
                        // States other than "visible" count as hidden, so "veryHidden" does as
                        // well; a missing state means visible.
                        sheet.setHidden(!reader.attribute(u"state").isEmpty()
                            && reader.attribute(u"state") != QLatin1String("visible"));
                        sheetIndexes.push_back(workbook_.sheetCount() - 1);
                        sheetParts.emplace_back(workbook_.sheetCount() - 1, found->second.target);
                    }
                }
            }
            // The package reads one part at a time: the sheets once the
            // workbook part is read.
            for (const auto& [index, target] : sheetParts)
                readSheet(target, workbook_.sheet(index));
            // An active tab that is out of range or not a worksheet leaves the workbook's own
            // choice in place.
            if (activeTab >= 0 && size_t(activeTab) < sheetIndexes.size()
                && sheetIndexes[size_t(activeTab)] >= 0)
                workbook_.setActiveSheet(sheetIndexes[size_t(activeTab)]);
        }

        void readSheet(const QString& path, Worksheet& sheet)
        {
            auto reader = part(path);
            // The position of the last cell read, from which rows and cells without a reference
            // count on.
            int row = 0;
            int column = 0;
            while (!reader.atEnd()) {
                if (reader.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() == u"sheetFormatPr") {
                    const auto width = reader.attribute(u"defaultColWidth");
                    if (!width.isEmpty())
                        sheet.setDefaultColumnWidth(
                            std::min(255.0, columnWidthFromStored(QLocale::c().toDouble(width))));
                } else if (reader.name() == u"col") {
                    readColumn(reader, sheet);
                } else if (reader.name() == u"row") {
                    // A row without a number follows the one before: after row 5 it is row 6. The
                    // column starts over, so its first unnumbered cell falls in column 1.
                    row = intAttribute(reader, u"r", row + 1);
                    column = 0;
                    if (row < 1 || row > maxRows)
                        reader.fail(QStringLiteral("the row number %1 is outside a worksheet").arg(row));
                } else if (reader.name() == u"c") {
                    const auto reference = reader.attribute(u"r");
                    if (reference.isEmpty()) {
                        ++column;
                    } else {
                        const auto position = parseCellName(reference);
                        if (position.row == 0)
                            reader.fail(QStringLiteral("\"%1\" is not a cell name").arg(reference));
                        // The cell's own reference overrides the row element. After "C7", a cell
                        // without a reference is taken as column 4 of row 7.
                        row = position.row;
                        column = position.column;
                    }
                    // Also catches a cell that comes before the first row, when row is still 0,
                    // and unnumbered cells that run past the last column.
                    if (row < 1 || column < 1 || column > maxColumns)
                        reader.fail(QStringLiteral("a cell lies outside the worksheet"));
                    readCell(reader, sheet, row, column);
                }
            }
        }

        void readColumn(const xml::XmlReader& reader, Worksheet& sheet)
        {
            // Both ends are clamped to the worksheet, which also bounds the loop below. Without
            // max the range is the single column min, and if min lies beyond max the loop does
            // nothing.
            const int first = std::max(1, intAttribute(reader, u"min", 1));
            const int last = std::min(maxColumns, intAttribute(reader, u"max", first));
            const auto widthText = reader.attribute(u"width");
            if (widthText.isEmpty())
                return;
            // 255 characters is the widest a column can be.
            const double width = std::min(255.0, columnWidthFromStored(QLocale::c().toDouble(widthText)));
            // A range that runs to the last column gives the width of the rest
            // of the sheet.
            if (last >= maxColumns) {
                sheet.setDefaultColumnWidth(width);
                return;
            }
            for (int column = first; column <= last; ++column)
                sheet.setColumnWidth(column, width);
        }

        // Parses with the C locale, so a decimal point is read alike whatever the user's settings.
        // Empty text is not a number and fails too.
        double number(const xml::XmlReader& reader, const QString& text, int row, int column) const
        {
            bool ok = false;
            const double value = QLocale::c().toDouble(text.trimmed(), &ok);
            if (!ok)
                reader.fail(QStringLiteral("cell %1 holds \"%2\", which is not a number")
                                .arg(cellName(row, column), text));
            return value;
        }

        void readCell(xml::XmlReader& reader, Worksheet& sheet, int row, int column)
        {
            // The type and style are attributes of <c> and must be read now, because the loop
            // below moves the reader on to its children.
            const auto type = reader.attribute(u"t");
            const int formatIndex = formatIndexOfStyle(intAttribute(reader, u"s"), reader);
            QString value;
            bool hasValue = false;
            bool hasFormula = false;
            while (reader.readNextStartElement()) {
                if (reader.name() == u"f") {
                    hasFormula = true;
                    reader.skipCurrentElement();
                } else if (reader.name() == u"v") {
                    value = reader.readElementText();
                    hasValue = true;
                } else if (reader.name() == u"is") {
                    value = richText(reader);
                    hasValue = true;
                } else {
                    reader.skipCurrentElement();
                }
            }
            Cell cell;
            cell.formatIndex = formatIndex;
            // Many writers leave a formula's result to be computed on opening:
            // without a cached value there is nothing to show yet.
            if (!hasValue || (hasFormula && value.isEmpty())) {
                // The cell is still stored, so that its format is kept.
                cell.type = CellType::Blank;
            } else if (type == QLatin1String("s")) {
                const auto index = qsizetype(number(reader, value, row, column));
                // An index equal to the table's size is already out of range, and with no shared
                // strings even 0 fails.
                if (index < 0 || size_t(index) >= sharedStrings_.size())
                    reader.fail(QStringLiteral("cell %1 refers to the missing shared string %2")
                                    .arg(cellName(row, column))
                                    .arg(index));
                cell.type = CellType::Text;
                cell.text = sharedStrings_[size_t(index)];
            } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
                cell.type = CellType::Text;
                // Inline text was unescaped piece by piece in richText(), while a formula's text
                // comes raw from <v>. Unescaping twice would turn "_x005F_x000D_" into a carriage
                // return instead of the literal "_x000D_".
                cell.text = type == QLatin1String("str") ? openxml::unescapeText(value) : value;
            } else if (type == QLatin1String("b")) {
                cell.type = CellType::Boolean;
                cell.number = isTrue(value.trimmed()) ? 1 : 0;
            } else if (type == QLatin1String("e")) {
                cell.type = CellType::Error;
                cell.text = value;
            } else if (type == QLatin1String("d")) {
                const auto dateTime = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
                if (!dateTime.isValid())
                    reader.fail(QStringLiteral("cell %1 holds \"%2\", which is not a date")
                                    .arg(cellName(row, column), value));
                cell.type = CellType::Number;
                // Stored as a serial number like other dates, so it looks like a date only if the
                // cell's number format says so.
                cell.number = serialFromDateTime(dateTime, workbook_.dateSystem());
            } else {
                // Reached by cells with no type, the usual case for numbers, and by types not
                // named above, whose text must then be a number.
                cell.type = CellType::Number;
                cell.number = number(reader, value, row, column);
            }
            // A shared string was counted when its table was read, so the cell adds no text of its
            // own; inline, formula and error texts are counted here.
            limits_.countCell(type == QLatin1String("s") ? 0 : cell.text.size());
            sheet.setCell(row, column, cell);
        }

        zip::ZipReader package_;
        Workbook& workbook_;
        std::vector<QString> sharedStrings_;
        // Formats declared in the styles part, by id; numberFormatOfId() gets them together with
        // the id to resolve.
        std::map<int, QString> numberFormats_;
        std::vector<Font> fonts_;
        std::vector<XlsxCellStyle> styles_;
        // Runs parallel to styles_ and holds workbook format indexes.
        std::vector<int> styleFormats_;
        ReadLimits limits_;
    };

}

// Sheets and cells go straight into the workbook, so after an exception it may hold part of the
// file.
void readXlsx(const QByteArray& data, Workbook& workbook) { XlsxReader(data, workbook).read(); }

}
