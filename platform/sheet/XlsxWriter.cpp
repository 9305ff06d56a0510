/*
 * Turns a Workbook into the bytes of a zip package: each XML part is built in memory, then all are
 * handed to the archive writer together. The worksheets are serialized first, because writing a
 * text cell registers its string in the shared table that a later part lists. Parts refer to each
 * other by position: a cell's style number is an index into the workbook's formats, a text cell's
 * value an index into the string table, and sheet index 0 gives sheet1.xml and rId1. Code
 * producing the two sides of such a reference has to change together.
 */
#include "platform/sheet/XlsxWriter.h"

#include <functional>

#include <QHash>
#include <QXmlStreamWriter>

#include "platform/sheet/CellAddress.h"
#include "platform/sheet/ColumnWidth.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/OpenXml.h"
#include "platform/sheet/OpenXmlText.h"
#include "platform/sheet/SharedStrings.h"
#include "platform/sheet/Workbook.h"
#include "platform/zip/Zip.h"

namespace sheet {

namespace {

    // Seventeen significant digits bring any finite double back exactly, at the price of longer
    // forms: 0.1 becomes 0.10000000000000001, while 10.5 stays 10.5. QString::number ignores the
    // locale, so the decimal separator is a point, as the XML number types require.
    QString number(double value) { return QString::number(value, 'g', 17); }

    // Runs body between the XML declaration and the end of the document. The body has completed by
    // the time this returns, which lets the callers' lambdas capture by reference.
    QByteArray xmlPart(const std::function<void(QXmlStreamWriter&)>& body)
    {
        QByteArray bytes;
        QXmlStreamWriter writer(&bytes);
        writer.writeStartDocument(QStringLiteral("1.0"), true);
        body(writer);
        writer.writeEndDocument();
        return bytes;
    }

    void writeRelationship(
        QXmlStreamWriter& writer, const QString& id, const QString& type, const QString& target)
    {
        // Attributes written after writeEmptyElement still belong to that element, because the
        // writer closes the tag when the next node starts. The other empty elements in this file
        // rely on the same behaviour.
        writer.writeEmptyElement(QStringLiteral("Relationship"));
        writer.writeAttribute(QStringLiteral("Id"), id);
        writer.writeAttribute(QStringLiteral("Type"), type);
        writer.writeAttribute(QStringLiteral("Target"), target);
    }

    // The path is relative to the xl folder and shifts the zero-based index by one: index 0 gives
    // worksheets/sheet1.xml. Workbook relationships use it unchanged, since their targets resolve
    // against the folder of the workbook part; the archive entry prepends "xl/" and the content
    // type override "/xl/".
    QString sheetPartName(int index) { return QStringLiteral("worksheets/sheet%1.xml").arg(index + 1); }

    // Holds the state of one export. The string table fills up while sheets are written and is not
    // cleared, so an instance is meant for a single write(); a second call would start with the
    // strings of the first.
    class XlsxWriter final {
    public:
        explicit XlsxWriter(const Workbook& workbook)
            : workbook_(workbook)
        {
        }

        QByteArray write()
        {
            QList<zip::ZipEntry> parts;
            std::vector<QByteArray> sheets;
            // Has to run before sharedStringsPart(), because sheetPart() adds the cell texts to
            // sharedStrings_. The results wait in a vector whose position equals the sheet index,
            // so the archive can still list the sheets last.
            for (int i = 0; i < workbook_.sheetCount(); ++i)
                sheets.push_back(sheetPart(workbook_.sheet(i), i == workbook_.activeSheetIndex()));
            parts.append({ QStringLiteral("[Content_Types].xml"), contentTypes() });
            parts.append({ QStringLiteral("_rels/.rels"), packageRelationships() });
            parts.append({ QStringLiteral("xl/workbook.xml"), workbookPart() });
            parts.append({ QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships() });
            parts.append({ QStringLiteral("xl/styles.xml"), stylesPart() });
            parts.append({ QStringLiteral("xl/sharedStrings.xml"), sharedStringsPart() });
            for (size_t i = 0; i < sheets.size(); ++i)
                parts.append({ QStringLiteral("xl/") + sheetPartName(int(i)), sheets[i] });
            return zip::writeArchive(parts);
        }

    private:
        QByteArray contentTypes() const
        {
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("Types"));
                writer.writeDefaultNamespace(
                    QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
                const auto addDefault = [&](const char* extension, const char* type) {
                    writer.writeEmptyElement(QStringLiteral("Default"));
                    writer.writeAttribute(QStringLiteral("Extension"), QLatin1String(extension));
                    writer.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
                };
                // Overrides name a part by its absolute path, with a leading slash that the
                // archive entries do not have. A part without an override would fall back to the
                // plain application/xml given for the xml extension.
                const auto addOverride = [&](const QString& part, const char* type) {
                    writer.writeEmptyElement(QStringLiteral("Override"));
                    writer.writeAttribute(QStringLiteral("PartName"), part);
                    writer.writeAttribute(QStringLiteral("ContentType"),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.")
                            + QLatin1String(type));
                };
                addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
                addDefault("xml", "application/xml");
                addOverride(QStringLiteral("/xl/workbook.xml"), "sheet.main+xml");
                addOverride(QStringLiteral("/xl/styles.xml"), "styles+xml");
                addOverride(QStringLiteral("/xl/sharedStrings.xml"), "sharedStrings+xml");
                for (int i = 0; i < workbook_.sheetCount(); ++i)
                    addOverride(QStringLiteral("/xl/") + sheetPartName(i), "worksheet+xml");
                writer.writeEndElement();
            });
        }

        static QByteArray packageRelationships()
        {
            return xmlPart([](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("Relationships"));
                writer.writeDefaultNamespace(openxml::packageRelationshipNamespace);
                // A reader starts here to find the workbook. This target resolves against the
                // package root, so it carries the xl folder, unlike the targets in
                // workbookRelationships().
                writeRelationship(writer, QStringLiteral("rId1"), openxml::officeDocumentType,
                    QStringLiteral("xl/workbook.xml"));
                writer.writeEndElement();
            });
        }

        QByteArray workbookPart() const
        {
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("workbook"));
                writer.writeDefaultNamespace(openxml::mainNamespace);
                writer.writeNamespace(openxml::relationshipNamespace, QStringLiteral("r"));
                writer.writeEmptyElement(QStringLiteral("workbookPr"));
                // Cell numbers are written unconverted, so a date serial denotes the right day
                // only together with this flag. Without the attribute readers assume the 1900 date
                // system.
                if (workbook_.dateSystem() == DateSystem::Date1904)
                    writer.writeAttribute(QStringLiteral("date1904"), QStringLiteral("1"));
                writer.writeStartElement(QStringLiteral("bookViews"));
                writer.writeEmptyElement(QStringLiteral("workbookView"));
                // This index counts from zero, unlike the sheetId and rId numbers below. The same
                // activeSheetIndex() decides which sheet part gets tabSelected, which keeps the
                // two in agreement.
                writer.writeAttribute(
                    QStringLiteral("activeTab"), QString::number(workbook_.activeSheetIndex()));
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("sheets"));
                for (int i = 0; i < workbook_.sheetCount(); ++i) {
                    const auto& sheet = workbook_.sheet(i);
                    writer.writeEmptyElement(QStringLiteral("sheet"));
                    writer.writeAttribute(QStringLiteral("name"), sheet.name());
                    writer.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
                    if (sheet.isHidden())
                        writer.writeAttribute(QStringLiteral("state"), QStringLiteral("hidden"));
                    // Must equal the Id that workbookRelationships() gives the same sheet index;
                    // otherwise the name would lead to another part or to none.
                    writer.writeAttribute(openxml::relationshipNamespace, QStringLiteral("id"),
                        QStringLiteral("rId%1").arg(i + 1));
                }
                writer.writeEndElement();
                writer.writeEndElement();
            });
        }

        QByteArray workbookRelationships() const
        {
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("Relationships"));
                writer.writeDefaultNamespace(openxml::packageRelationshipNamespace);
                // Sheets take the first ids so that workbookPart() can compute them from the index
                // alone; styles and shared strings follow. With three sheets, the sheets get rId1
                // to rId3, the styles rId4 and the shared strings rId5.
                const int sheets = workbook_.sheetCount();
                for (int i = 0; i < sheets; ++i)
                    writeRelationship(
                        writer, QStringLiteral("rId%1").arg(i + 1), openxml::worksheetType, sheetPartName(i));
                writeRelationship(writer, QStringLiteral("rId%1").arg(sheets + 1), openxml::stylesType,
                    QStringLiteral("styles.xml"));
                writeRelationship(writer, QStringLiteral("rId%1").arg(sheets + 2), openxml::sharedStringsType,
                    QStringLiteral("sharedStrings.xml"));
                writer.writeEndElement();
            });
        }

        // Works in two passes: the first collects the distinct fonts and custom number formats,
        // the second writes those tables and then one xf per workbook format. The xf entries must
        // keep the order of formats(), because writeCell() writes formatIndex as a position in
        // cellXfs.
        QByteArray stylesPart() const
        {
            // The default font takes index 0, which the base xf below refers to. Formats whose
            // fonts are default, bold, default therefore give a table of two fonts and the ids 0,
            // 1, 0.
            std::vector<Font> fonts { Font {} };
            QHash<QString, int> customFormats;
            for (const auto& format : workbook_.formats()) {
                if (std::find(fonts.begin(), fonts.end(), format.font) == fonts.end())
                    fonts.push_back(format.font);
                // A negative id marks a code without a built-in number. Such codes are numbered
                // upwards from firstCustomFormatId in the order they are first met: the second
                // distinct code gets firstCustomFormatId + 1, and a repeated one keeps its first
                // id.
                if (builtInNumberFormatId(format.numberFormat) < 0
                    && !customFormats.contains(format.numberFormat))
                    customFormats.insert(
                        format.numberFormat, firstCustomFormatId + int(customFormats.size()));
            }
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("styleSheet"));
                writer.writeDefaultNamespace(openxml::mainNamespace);
                if (!customFormats.isEmpty()) {
                    writer.writeStartElement(QStringLiteral("numFmts"));
                    writer.writeAttribute(QStringLiteral("count"), QString::number(customFormats.size()));
                    // QHash iterates in no defined order. Sorting by id makes the list follow the
                    // order in which the codes were numbered.
                    std::map<int, QString> byId;
                    for (auto it = customFormats.constBegin(); it != customFormats.constEnd(); ++it)
                        byId[it.value()] = it.key();
                    for (const auto& [id, code] : byId) {
                        writer.writeEmptyElement(QStringLiteral("numFmt"));
                        writer.writeAttribute(QStringLiteral("numFmtId"), QString::number(id));
                        writer.writeAttribute(QStringLiteral("formatCode"), code);
                    }
                    writer.writeEndElement();
                }
                writer.writeStartElement(QStringLiteral("fonts"));
                writer.writeAttribute(QStringLiteral("count"), QString::number(fonts.size()));
                for (const auto& font : fonts)
                    writeFont(writer, font);
                writer.writeEndElement();
                // The two fills and the border every package carries.
                writer.writeStartElement(QStringLiteral("fills"));
                writer.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
                // The order matters, as a fill is referred to by position: the fillId 0 written in
                // the xf entries below selects "none".
                for (const char* pattern : { "none", "gray125" }) {
                    writer.writeStartElement(QStringLiteral("fill"));
                    writer.writeEmptyElement(QStringLiteral("patternFill"));
                    writer.writeAttribute(QStringLiteral("patternType"), QLatin1String(pattern));
                    writer.writeEndElement();
                }
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("borders"));
                writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
                writer.writeEmptyElement(QStringLiteral("border"));
                writer.writeEndElement();
                // The one base format, with all its references at 0. The xfId 0 in the cellXfs
                // entries and in the "Normal" style points to it.
                writer.writeStartElement(QStringLiteral("cellStyleXfs"));
                writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
                writer.writeEmptyElement(QStringLiteral("xf"));
                for (const char* attribute : { "numFmtId", "fontId", "fillId", "borderId" })
                    writer.writeAttribute(QLatin1String(attribute), QStringLiteral("0"));
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("cellXfs"));
                writer.writeAttribute(QStringLiteral("count"), QString::number(workbook_.formats().size()));
                for (const auto& format : workbook_.formats()) {
                    // Neither lookup for this format can miss: the loop at the top inserted each
                    // code that has no built-in id, and added each font not yet in the list. The
                    // font's distance from begin() is its fontId.
                    const int builtIn = builtInNumberFormatId(format.numberFormat);
                    writer.writeStartElement(QStringLiteral("xf"));
                    writer.writeAttribute(QStringLiteral("numFmtId"),
                        QString::number(builtIn >= 0 ? builtIn : customFormats.value(format.numberFormat)));
                    writer.writeAttribute(QStringLiteral("fontId"),
                        QString::number(std::find(fonts.begin(), fonts.end(), format.font) - fonts.begin()));
                    writer.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
                    writer.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
                    writer.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
                    writer.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
                    writer.writeAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
                    writer.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
                    // The element is left out when it would carry no attribute, which leaves
                    // general alignment without wrapping.
                    if (format.horizontal != HorizontalAlignment::General || format.wrapText) {
                        writer.writeEmptyElement(QStringLiteral("alignment"));
                        // The enum's numeric value indexes the name table, so alignmentNames must
                        // stay in the order of the HorizontalAlignment values.
                        if (format.horizontal != HorizontalAlignment::General)
                            writer.writeAttribute(QStringLiteral("horizontal"),
                                QLatin1String(openxml::alignmentNames[int(format.horizontal)]));
                        if (format.wrapText)
                            writer.writeAttribute(QStringLiteral("wrapText"), QStringLiteral("1"));
                    }
                    writer.writeEndElement();
                }
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("cellStyles"));
                writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
                writer.writeEmptyElement(QStringLiteral("cellStyle"));
                writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
                writer.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
                writer.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
                writer.writeEndElement();
                writer.writeEndElement();
            });
        }

        static void writeFont(QXmlStreamWriter& writer, const Font& font)
        {
            writer.writeStartElement(QStringLiteral("font"));
            // The presence of b, i or u switches the property on, so nothing is written for one
            // that is off.
            if (font.bold)
                writer.writeEmptyElement(QStringLiteral("b"));
            if (font.italic)
                writer.writeEmptyElement(QStringLiteral("i"));
            if (font.underline)
                writer.writeEmptyElement(QStringLiteral("u"));
            writer.writeEmptyElement(QStringLiteral("sz"));
            writer.writeAttribute(QStringLiteral("val"), number(font.size));
            writer.writeEmptyElement(QStringLiteral("name"));
            writer.writeAttribute(QStringLiteral("val"), font.name);
            writer.writeEndElement();
        }

        // Lists the strings the sheets have registered so far; called before the sheets are
        // written, it would produce an empty table. The entries carry no number of their own, so
        // their order has to match the indexes that add() returned to writeCell().
        QByteArray sharedStringsPart() const
        {
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("sst"));
                writer.writeDefaultNamespace(openxml::mainNamespace);
                writer.writeAttribute(QStringLiteral("count"), QString::number(sharedStrings_.uses()));
                writer.writeAttribute(
                    QStringLiteral("uniqueCount"), QString::number(sharedStrings_.strings().size()));
                for (const auto& text : sharedStrings_.strings()) {
                    writer.writeStartElement(QStringLiteral("si"));
                    writer.writeStartElement(QStringLiteral("t"));
                    // Without this attribute a reader may drop white space at the ends of the
                    // text. A text of nothing but spaces gets it too, since it trims to an empty
                    // one; "a  b" does not, because its spaces are inside.
                    if (text != text.trimmed())
                        writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    // writeCharacters() itself escapes markup such as & and <, so escapeText()
                    // must not return XML entities, or they would be escaped twice.
                    writer.writeCharacters(openxml::escapeText(text));
                    writer.writeEndElement();
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            });
        }

        // Not const, because writing the cells adds to sharedStrings_. The schema fixes the order
        // of the child elements: sheetViews, sheetFormatPr, cols, sheetData.
        QByteArray sheetPart(const Worksheet& sheet, bool active)
        {
            return xmlPart([&](QXmlStreamWriter& writer) {
                writer.writeStartElement(QStringLiteral("worksheet"));
                writer.writeDefaultNamespace(openxml::mainNamespace);
                writer.writeStartElement(QStringLiteral("sheetViews"));
                writer.writeEmptyElement(QStringLiteral("sheetView"));
                if (active)
                    writer.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
                writer.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
                writer.writeEndElement();
                writer.writeEmptyElement(QStringLiteral("sheetFormatPr"));
                writer.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("12.75"));
                // The comparison uses the workbook's own width, before storedColumnWidth()
                // converts it for the file. A sheet with the standard width gets no attribute.
                if (sheet.defaultColumnWidth() != Worksheet::standardColumnWidth)
                    writer.writeAttribute(QStringLiteral("defaultColWidth"),
                        number(storedColumnWidth(sheet.defaultColumnWidth())));
                // The schema demands at least one col inside cols, so the whole element is left
                // out when no column has a width of its own.
                if (!sheet.columnWidths().empty()) {
                    writer.writeStartElement(QStringLiteral("cols"));
                    for (const auto& [column, width] : sheet.columnWidths()) {
                        writer.writeEmptyElement(QStringLiteral("col"));
                        // Each column gets its own entry with min equal to max, even when
                        // neighbours share a width. The number is written without a shift, so the
                        // keys of columnWidths() have to count from 1 as the file format does.
                        writer.writeAttribute(QStringLiteral("min"), QString::number(column));
                        writer.writeAttribute(QStringLiteral("max"), QString::number(column));
                        writer.writeAttribute(QStringLiteral("width"), number(storedColumnWidth(width)));
                        writer.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
                    }
                    writer.writeEndElement();
                }
                writer.writeStartElement(QStringLiteral("sheetData"));
                // Rows and cells are written in the order rows() yields them, and nothing here
                // sorts them. Gaps need no filler, because each row states its number: rows 1 and
                // 5 give two row elements with r="1" and r="5".
                for (const auto& [row, cells] : sheet.rows()) {
                    writer.writeStartElement(QStringLiteral("row"));
                    writer.writeAttribute(QStringLiteral("r"), QString::number(row));
                    for (const auto& [column, cell] : cells)
                        writeCell(writer, row, column, cell);
                    writer.writeEndElement();
                }
                writer.writeEndElement();
                writer.writeEndElement();
            });
        }

        // The s and t attributes have to be written before the v element, because the writer
        // closes the start tag of c as soon as a child begins.
        void writeCell(QXmlStreamWriter& writer, int row, int column, const Cell& cell)
        {
            writer.writeStartElement(QStringLiteral("c"));
            writer.writeAttribute(QStringLiteral("r"), cellName(row, column));
            // A missing s means style 0, so cells with the first format need no attribute.
            if (cell.formatIndex != 0)
                writer.writeAttribute(QStringLiteral("s"), QString::number(cell.formatIndex));
            switch (cell.type) {
            case CellType::Text:
                writer.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
                // The value is the position in the string table, not the text itself.
                writer.writeTextElement(QStringLiteral("v"), QString::number(sharedStrings_.add(cell.text)));
                break;
            // No t attribute is needed, since a cell without one is read as a number.
            case CellType::Number:
                writer.writeTextElement(QStringLiteral("v"), number(cell.number));
                break;
            case CellType::Boolean:
                writer.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
                // Booleans live in the number field; any value other than zero is written as 1.
                writer.writeTextElement(
                    QStringLiteral("v"), cell.number != 0 ? QStringLiteral("1") : QStringLiteral("0"));
                break;
            case CellType::Error:
                writer.writeAttribute(QStringLiteral("t"), QStringLiteral("e"));
                // The error's text goes directly into the cell and bypasses the string table.
                writer.writeTextElement(QStringLiteral("v"), cell.text);
                break;
            // The cell is still written, without a value, so that its format reaches the file.
            case CellType::Blank:
                break;
            }
            writer.writeEndElement();
        }

        // Not owned: the workbook must outlive the writer and stay unchanged during write(),
        // because its sheets and formats are walked several times and the results must agree.
        const Workbook& workbook_;
        SharedStrings sharedStrings_;
    };

}

// The temporary writer gives each export a string table of its own and ends with this statement,
// while the caller's workbook is still alive.
QByteArray writeXlsx(const Workbook& workbook) { return XlsxWriter(workbook).write(); }

}
