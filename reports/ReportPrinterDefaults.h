#pragma once
// The printer a user chose for a design, kept per design in the registry of
// the current user under Software\Quorvel\Reports\ + the design's file name:
// "PrinterName" and the five settings "Copies", "Bin", "Paper",
// "Orientation", "Collate". The settings are numbered as a printer's device
// mode numbers them (paper 1 letter, 9 A4 ...; orientation 1 portrait,
// 2 landscape; bin 1 upper, 2 lower, 7 automatic ...; collate 1 on), so that
// 0 always means "not set"; the functions below translate to Qt's values.

#include <optional>

#include <QPageLayout>
#include <QPageSize>
#include <QString>

struct ReportPrinterSettings {
    int Copies = 0;
    int Bin = 0;
    int Paper = 0;
    int Orientation = 0;
    int Collation = 0;
};

struct StoredReportPrinter {
    QString PrinterName;
    ReportPrinterSettings Settings;
};

// The key of a design ("PO Order Receipt.crs", any folder dropped).
QString ReportPrinterKey(const QString& designFileName);

// The stored printer of a design; nothing when the design has no key.
// Unreadable values count as not set; "Copies" and "Bin" stored as text
// holding a number are accepted.
std::optional<StoredReportPrinter> ReadReportPrinterDefaults(const QString& designFileName);

// Writes all six values, creating the key. Throws ERegistryException when the
// registry cannot be written.
void WriteReportPrinterDefaults(const QString& designFileName, const StoredReportPrinter& printer);

int DevicePaper(QPageSize::PageSizeId size);
// Nothing for 0 or a number Qt does not know.
std::optional<QPageSize::PageSizeId> PageSizeOfDevicePaper(int paper);
int DeviceOrientation(QPageLayout::Orientation orientation);
std::optional<QPageLayout::Orientation> OrientationOfDevice(int orientation);
// Bins against QPrinter::PaperSource values.
int DeviceBin(int paperSource);
std::optional<int> PaperSourceOfDeviceBin(int bin);
