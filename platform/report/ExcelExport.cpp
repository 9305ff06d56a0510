// The Excel export: the printed values as rows of an Excel 97-2003 workbook,
// with column headings and the number formats the report shows.
#include "platform/report/PageExports.h"

#include <QDateTime>
#include <QRegularExpression>

#include "platform/report/ReportError.h"
#include "platform/sheet/Workbook.h"

namespace report {

namespace {

    // Turns each character Excel forbids in a sheet name into a space, then cuts to its limit of
    // 31 characters. The second trim drops a space the cut may leave at the end. A title with
    // nothing left gives "Report".
    QString sheetName(const QString& title)
    {
        static const QRegularExpression forbidden(QStringLiteral("[:\\\\/?*\\[\\]]"));
        QString name = QString(title).replace(forbidden, QStringLiteral(" ")).trimmed().left(31).trimmed();
        return name.isEmpty() ? QStringLiteral("Report") : name;
    }

    // The number format that shows a number as the report printed it
    // ("1,250.00" -> "#,##0.00").
    QString numberFormatOf(const QString& printed)
    {
        // Without a point this is -1 and the decimals are 0. For "1,250.00" the point is at 5 of 8
        // characters, so 8 - 5 - 1 gives 2 decimals.
        const int point = static_cast<int>(printed.lastIndexOf(u'.'));
        const int decimals = point < 0 ? 0 : static_cast<int>(printed.size()) - point - 1;
        QString format = printed.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (decimals > 0)
            format += u'.' + QString(decimals, u'0');
        return format;
    }

}

QByteArray excelWorkbook(const RenderedReport& report)
{
    sheet::Workbook book;
    sheet::Worksheet& sheet = book.addSheet(sheetName(report.title));
    int row = 1;
    // The first Details line gives the headings. Without one there is no heading row, data start
    // in row 1 and no column width is set.
    const auto details = std::find_if(report.dataLines.begin(), report.dataLines.end(),
        [](const DataLine& line) { return line.section == QLatin1String("Details"); });
    // Longest text per column in characters, starting with the heading: "Amount" (6) over
    // "1,250.00" (8) gives 8, set as 10 with the margin of 2.
    std::vector<int> widths;
    if (details != report.dataLines.end()) {
        sheet::CellFormat heading;
        heading.font.bold = true;
        for (int c = 0; c < static_cast<int>(details->cells.size()); ++c) {
            const QString& name = details->cells[static_cast<std::size_t>(c)].name;
            sheet.setText(row, c + 1, name);
            sheet.setFormat(row, c + 1, heading);
            widths.push_back(static_cast<int>(name.size()));
        }
        ++row;
    }
    try {
        for (const DataLine& line : report.dataLines) {
            for (int c = 0; c < static_cast<int>(line.cells.size()); ++c) {
                const DataCell& cell = line.cells[static_cast<std::size_t>(c)];
                switch (cell.value.typeId()) {
                case QMetaType::Double:
                    // A number that printed as nothing stays an empty cell instead of showing 0.
                    // The break leaves only the switch, so the width check below still runs.
                    if (cell.text.isEmpty())
                        break;
                    sheet.setNumber(row, c + 1, cell.value.toDouble());
                    sheet.setNumberFormat(row, c + 1, numberFormatOf(cell.text));
                    break;
                case QMetaType::QDate:
                    sheet.setDate(row, c + 1, QDateTime(cell.value.toDate(), QTime(0, 0)));
                    break;
                case QMetaType::Bool:
                    sheet.setBoolean(row, c + 1, cell.value.toBool());
                    break;
                default:
                    if (!cell.text.isEmpty())
                        sheet.setText(row, c + 1, cell.text);
                }
                // Lines of other sections don't widen columns, so a long title can't stretch one.
                // Cells beyond the first Details line's count have no width entry.
                if (line.section == QLatin1String("Details") && c < static_cast<int>(widths.size()))
                    widths[static_cast<std::size_t>(c)]
                        = std::max(widths[static_cast<std::size_t>(c)], static_cast<int>(cell.text.size()));
            }
            // Advances for a line without cells too, which leaves an empty row.
            ++row;
        }
        // Columns as wide as the details need.
        for (int c = 0; c < static_cast<int>(widths.size()); ++c)
            sheet.setColumnWidth(c + 1, std::clamp(widths[static_cast<std::size_t>(c)] + 2, 4, 60));
        return book.toBytes(sheet::FileFormat::Xls);
    } catch (const EReportError&) {
        // Keeps the report error's own code, which the handler below would replace with
        // OutputFailed.
        throw;
    } catch (const Exception& error) {
        throw EReportError(ReportErrorCode::OutputFailed, error.message());
    }
}

}
