/*
 * Turns a table of cell texts into one string as HTML, SYLK or quoted text, then saves it as UTF-8
 * or puts it on the clipboard. Saving goes through GridExportDocument, which picks the builder for
 * the format; copying calls the builders directly, because it offers the text form beside the
 * chosen one. Each builder writes the title, the headers and then the rows in order, and nothing
 * is kept between calls.
 */
#include "platform/ui/GridExport.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"

namespace {

const QString crlf = QStringLiteral("\r\n");

// Quotes inside the field are doubled before the outer pair goes on, so 5" pipe becomes "5""
// pipe". Tabs and line breaks stay as they are, held inside the quotes.
QString quotedField(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString textLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << quotedField(field);
    return quoted.join(QLatin1Char('\t')) + crlf;
}

QString textDocument(const GridExportTable& table)
{
    QString out = textLine({ table.title }) + textLine(table.headers);
    for (const QStringList& row : table.rows)
        out += textLine(row);
    return out;
}

// Row and column count from 1. The text is appended to the position instead of passing through
// arg, so a "%1" in a cell stays as it is.
QString sylkCell(int row, int column, const QString& text)
{
    const QString position = QStringLiteral("C;Y%1;X%2;K").arg(row).arg(column);
    bool number = false;
    text.toDouble(&number);
    if (number && !text.trimmed().isEmpty() && text == text.trimmed())
        return position + text + crlf;
    // In SYLK ";" separates fields, so a text doubles it; a cell is one line.
    QString escaped = text;
    escaped.replace(QLatin1Char(';'), QLatin1String(";;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // The pair goes before the single line feed; the other way round, "\r\n" would leave a stray
    // carriage return in the record.
    escaped.replace(QLatin1String("\r\n"), QLatin1String(" "));
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return position + QLatin1Char('"') + escaped + QLatin1Char('"') + crlf;
}

QString sylkDocument(const GridExportTable& table)
{
    QString out = QStringLiteral("ID;PQZ") + crlf;
    int row = 1;
    out += sylkCell(row++, 1, table.title);
    // Shares row with the lines around it and moves it on after the cells, even for an empty list.
    // The title takes row 1, the headers row 2 and the first data row is 3.
    const auto addRow = [&](const QStringList& cells) {
        for (int column = 0; column < cells.size(); ++column)
            out += sylkCell(row, column + 1, cells[column]);
        ++row;
    };
    addRow(table.headers);
    for (const QStringList& cells : table.rows)
        addRow(cells);
    return out + QStringLiteral("E") + crlf;
}

QString htmlCells(const QStringList& cells, const QString& tag)
{
    QString out;
    // Line feeds become tags only after the escaping, which would otherwise turn the tags
    // themselves into visible text.
    for (const QString& cell : cells)
        out += QLatin1Char('<') + tag + QLatin1Char('>')
            + cell.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<BR>")) + QLatin1String("</")
            + tag + QLatin1Char('>');
    return out;
}

QString htmlDocument(const GridExportTable& table)
{
    const QString title = table.title.toHtmlEscaped();
    QString out = QStringLiteral(
                      "<HTML>\n<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                      "<TITLE>")
        + title + QStringLiteral("</TITLE></HEAD>\n<BODY>\n<H3>") + title
        + QStringLiteral("</H3>\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2>\n<TR>")
        + htmlCells(table.headers, QStringLiteral("TH")) + QStringLiteral("</TR>\n");
    // Both colours must be valid; with just one, all rows go out uncoloured.
    const bool colours = table.rowColor.isValid() && table.alternateRowColor.isValid();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const QColor& colour = i % 2 == 0 ? table.rowColor : table.alternateRowColor;
        out += colours ? QStringLiteral("<TR BGCOLOR=\"%1\">").arg(colour.name().toUpper())
                       : QStringLiteral("<TR>");
        out += htmlCells(table.rows[i], QStringLiteral("TD")) + QStringLiteral("</TR>\n");
    }
    return out + QStringLiteral("</TABLE>\n</BODY>\n</HTML>\n");
}

}

QString GridExportDocument(const GridExportTable& table, GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Html:
        return htmlDocument(table);
    case GridExportFormat::Sylk:
        return sylkDocument(table);
    case GridExportFormat::Text:
        return textDocument(table);
    }
    // Reached only by a value outside the enumeration, which yields an empty document.
    return QString();
}

QString GridExportExtension(GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Html:
        return QStringLiteral(".HTM");
    case GridExportFormat::Sylk:
        return QStringLiteral(".SLK");
    case GridExportFormat::Text:
        return QStringLiteral(".TXT");
    }
    return QString();
}

QString GridExportFilter(GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Html:
        return QStringLiteral("HTML (*.html)|*.HTM");
    case GridExportFormat::Sylk:
        return QStringLiteral("SYLK (*.slk)|*.SLK");
    case GridExportFormat::Text:
        return QStringLiteral("Text files (*.txt)|*.TXT");
    }
    return QString();
}

QString GridExportFileName(const QString& path, GridExportFormat format)
{
    // Any suffix counts, not just the format's own: "report" becomes "report.HTM", while
    // "report.v2" is kept.
    return QFileInfo(path).suffix().isEmpty() ? path + GridExportExtension(format) : path;
}

void WriteGridExport(const GridExportTable& table, GridExportFormat format, const QString& path)
{
    // The result is a failure text, and an empty one means the file was written.
    const QString failure = SaveFileWhole(path, GridExportDocument(table, format).toUtf8());
    // A link at the name is told; the other failures keep the short message.
    if (failure == LinkRefusal())
        throw Exception(QStringLiteral("Cannot create file %1: %2").arg(path, failure));
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot create file %1").arg(path));
}

void CopyGridExportToClipboard(const GridExportTable& table, GridExportFormat format)
{
    auto* data = new QMimeData;
    // The text form goes in whatever the format, so a program that reads neither HTML nor SYLK can
    // still paste.
    data->setText(textDocument(table));
    if (format == GridExportFormat::Html)
        data->setHtml(htmlDocument(table));
    else if (format == GridExportFormat::Sylk)
        data->setData(QStringLiteral("application/x-sylk"), sylkDocument(table).toUtf8());
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}
