#pragma once
// The printers of the machine, as the report engine uses them: the installed
// printers in the system's order, the default one, and printing finished
// pages with a job's settings. The program installs the Qt implementation
// (window/QtPrinterService.h); tests install a RecordingPrinterService.

#include <optional>
#include <vector>

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include "platform/report/RenderedReport.h"

namespace report {

struct PrintJob {
    QString printerName;
    QString documentName;
    int copies = 1;
    bool collate = false;
    int fromPage = 0; // 1-based; 0 and 0: every page
    int toPage = 0;
    std::optional<int> paperSource; // QPrinter::PaperSource
};

class PrinterService {
public:
    virtual ~PrinterService() = default;
    virtual QStringList installedPrinters() const = 0;
    // Empty when the machine has no printer.
    virtual QString defaultPrinter() const = 0;
    // Prints the report's pages (those of the job's range) on the job's
    // printer. Throws EReportError OutputFailed when the printer is not
    // installed or the job cannot be sent.
    virtual void print(const RenderedReport& report, const PrintJob& job) = 0;
};

// The installed service. Throws std::logic_error when none is installed.
PrinterService& printers();

// Installs a service for the lifetime of this object (nesting like the
// dialog service's installation).
class PrinterServiceInstallation final {
public:
    explicit PrinterServiceInstallation(PrinterService& service);
    ~PrinterServiceInstallation();
    PrinterServiceInstallation(const PrinterServiceInstallation&) = delete;
    PrinterServiceInstallation& operator=(const PrinterServiceInstallation&) = delete;

private:
    PrinterService* previous_ = nullptr;
};

// The printers of tests: a list of names, a default, and a record of every
// job instead of paper. While it lives it is the installed service.
class RecordingPrinterService final : public PrinterService {
public:
    struct PrintedJob {
        PrintJob job;
        int pageCount = 0; // pages in the job's range
        QSizeF pageSize; // points
    };

    explicit RecordingPrinterService(QStringList printers = {}, QString defaultPrinter = {});

    QStringList installedPrinters() const override { return printers_; }
    QString defaultPrinter() const override { return default_; }
    void print(const RenderedReport& report, const PrintJob& job) override;

    const std::vector<PrintedJob>& jobs() const { return jobs_; }

private:
    PrinterServiceInstallation installation_;
    QStringList printers_;
    QString default_;
    std::vector<PrintedJob> jobs_;
};

// The pages a job prints: first and last index (0-based, inclusive) within a
// report of pageCount pages; first > last when the range holds none.
std::pair<int, int> jobPageRange(const PrintJob& job, int pageCount);

}
