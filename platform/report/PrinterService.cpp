/*
 * Keeps one process-wide pointer to the current printer service, which an installation object
 * swaps in and puts back on destruction, and supplies a recording service that logs jobs instead
 * of printing them.
 */
#include "platform/report/PrinterService.h"

#include <stdexcept>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    PrinterService*& installed()
    {
        static PrinterService* service = nullptr;
        return service;
    }

}

PrinterService& printers()
{
    if (installed() == nullptr)
        throw std::logic_error("No printer service is installed");
    return *installed();
}

PrinterServiceInstallation::PrinterServiceInstallation(PrinterService& service)
    : previous_(installed())
{
    installed() = &service;
}

// Nested installations have to end in reverse order, or a pointer to an ended service comes back.
PrinterServiceInstallation::~PrinterServiceInstallation() { installed() = previous_; }

RecordingPrinterService::RecordingPrinterService(QStringList printers, QString defaultPrinter)
    : installation_(*this)
    , printers_(std::move(printers))
    , default_(std::move(defaultPrinter))
{
}

void RecordingPrinterService::print(const RenderedReport& report, const PrintJob& job)
{
    if (!printers_.contains(job.printerName))
        throw EReportError(ReportErrorCode::OutputFailed,
            QStringLiteral("The printer %1 is not installed.").arg(job.printerName));
    const auto [first, last] = jobPageRange(job, static_cast<int>(report.pages.size()));
    jobs_.push_back(PrintedJob { job, std::max(0, last - first + 1), report.pageSize });
}

std::pair<int, int> jobPageRange(const PrintJob& job, int pageCount)
{
    if (job.fromPage <= 0 && job.toPage <= 0)
        return { 0, pageCount - 1 };
    const int first = std::max(job.fromPage, 1) - 1;
    // An open end means the last page: from 3, to 0 in a 10-page report gives indexes 2 to 9; from
    // 12 gives 11 to 9, an empty range.
    const int last = std::min(job.toPage > 0 ? job.toPage : pageCount, pageCount) - 1;
    return { first, last };
}

}
