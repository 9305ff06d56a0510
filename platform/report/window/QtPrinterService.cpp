/*
 * Lists the machine's printers and sends a rendered report to one of them. print checks the
 * printer, sets up the job, then paints the chosen pages in order through one painter; a step
 * found to fail throws an error naming the printer and the cause.
 */
#include "platform/report/window/QtPrinterService.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/report/PagePainter.h"
#include "platform/report/ReportError.h"

namespace report {

QStringList QtPrinterService::installedPrinters() const { return QPrinterInfo::availablePrinterNames(); }

QString QtPrinterService::defaultPrinter() const { return QPrinterInfo::defaultPrinterName(); }

void QtPrinterService::print(const RenderedReport& report, const PrintJob& job)
{
    const auto failed = [&](const QString& why) {
        return EReportError(ReportErrorCode::OutputFailed,
            QStringLiteral("The report could not be printed on %1: %2").arg(job.printerName, why));
    };
    if (!installedPrinters().contains(job.printerName))
        throw failed(QStringLiteral("the printer is not installed."));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(job.printerName);
    if (!printer.isValid())
        throw failed(QStringLiteral("the printer cannot be used."));
    printer.setDocName(job.documentName);
    printer.setCopyCount(std::max(job.copies, 1));
    printer.setCollateCopies(job.collate);
    // Full page puts the origin at the paper's corner rather than at the printable area's, so
    // positions on the page need no margin offset.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(report.pageSize, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    if (job.paperSource)
        printer.setPaperSource(static_cast<QPrinter::PaperSource>(*job.paperSource));
    // Both ends are zero-based page indexes, and last is included.
    const auto [first, last] = jobPageRange(job, static_cast<int>(report.pages.size()));
    QPainter painter;
    if (!painter.begin(&printer))
        throw failed(QStringLiteral("the print job could not be started."));
    const double factor = printer.resolution() / 72.0;
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first page, so a new one is asked for only from the
        // second on.
        if (page > first && !printer.newPage())
            throw failed(QStringLiteral("the printer refused a new page."));
        paintPage(painter, report.pages[static_cast<std::size_t>(page)], factor);
    }
    // Ended by hand, since the painter's destructor could not report a failure.
    if (!painter.end())
        throw failed(QStringLiteral("the print job could not be finished."));
}

}
