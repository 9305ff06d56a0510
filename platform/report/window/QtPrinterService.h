#pragma once
// The machine's printers through Qt print support (CUPS on Linux).

#include "platform/report/PrinterService.h"

namespace report {

class QtPrinterService final : public PrinterService {
public:
    QStringList installedPrinters() const override;
    QString defaultPrinter() const override;
    void print(const RenderedReport& report, const PrintJob& job) override;
};

}
