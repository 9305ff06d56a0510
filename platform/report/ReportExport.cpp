/*
 * Turns a finished report into the bytes of one output format and writes them to a file.
 * exportReport gets the complete content from exportBytes, which picks the writer for the format,
 * before it starts on the target file. PDF is produced here, by painting the pages onto a PDF
 * device in memory.
 */
#include "platform/report/ReportExport.h"

#include <QBuffer>
#include <QPdfWriter>

#include "platform/os/LinkSafeFiles.h"
#include "platform/report/PageExports.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    constexpr int kPdfResolution = 1200;

    QByteArray pdfBytes(const RenderedReport& report)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner scope destroys the painter and then the writer, so the PDF is finished
            // before the buffer is read.
            QPdfWriter writer(&buffer);
            writer.setResolution(kPdfResolution);
            // Set before the painter begins, so that it applies to the first page too.
            writer.setPageLayout(QPageLayout(
                QPageSize(report.pageSize, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
            writer.setTitle(report.title);
            writer.setCreator(QStringLiteral("Quorvel"));
            QPainter painter(&writer);
            for (std::size_t i = 0; i < report.pages.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                // Page sizes are in points, 72 to the inch, so 1200 / 72 gives about 16.67 dots
                // per point.
                paintPage(painter, report.pages[i], kPdfResolution / 72.0);
            }
        }
        return buffer.data();
    }

}

QByteArray exportBytes(const RenderedReport& report, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv:
        return delimitedLines(report, u',');
    case ExportFormat::TabSeparated:
        return delimitedLines(report, u'\t');
    case ExportFormat::PlainText:
        return plainTextPages(report);
    case ExportFormat::RichText:
    case ExportFormat::WordDocument:
        return richTextPages(report);
    case ExportFormat::Excel:
        return excelWorkbook(report);
    case ExportFormat::Lotus:
        return lotusWorksheet(report);
    case ExportFormat::Html:
        return htmlPages(report);
    case ExportFormat::Pdf:
        return pdfBytes(report);
    case ExportFormat::Xml:
        return xmlLines(report);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

void exportReport(const RenderedReport& report, ExportFormat format, const QString& path)
{
    const QString failure = SaveFileWhole(path, exportBytes(report, format));
    if (!failure.isEmpty())
        throw EReportError(ReportErrorCode::OutputFailed,
            QStringLiteral("The file %1 could not be written: %2").arg(path, failure));
}

}
