#pragma once
// The file outputs of a run, and the table of export types the report dialogs
// offer by position ("CSV Text" is 0, "PDF" 8, XML 9, anything above a print
// file of the last type used).
//
// Every type writes a readable file; the types with no program of their own
// here are written in the nearest faithful form:
//   Word Doc     the rich text of "Rich Text" (word processors open it as a
//                document)
//   Lotus (WK3)  a Lotus 1-2-3 worksheet in the WK1 record form, which every
//                spreadsheet program reads
// Text files are UTF-8.

#include <optional>

#include <QString>

#include "platform/report/RenderedReport.h"

namespace report {

enum class ExportFormat {
    Csv,
    TabSeparated,
    PlainText,
    RichText,
    Excel,
    WordDocument,
    Lotus,
    Html,
    Pdf,
    Xml
};

struct ExportType {
    int index = 0;
    QString caption; // as the dialogs list it; empty for types no list offers
    QString extension; // without dot, upper case
    QString filter; // for the save dialog
    QString attachmentName; // the file name of an e-mailed report
    // Nothing for the print file type: the previous export type is kept.
    std::optional<ExportFormat> format;
};

// The type at a dialog position; any index above 9 gives the print file type.
// -1 is not a position (callers map it first).
const ExportType& exportType(int index);

// Writes the report to path in format, replacing the file only when the new
// one is complete. Throws EReportError OutputFailed when it cannot be written
// or the report does not fit the format.
void exportReport(const RenderedReport& report, ExportFormat format, const QString& path);

// The content of the text formats, for outputs that do not go to a file.
QByteArray exportBytes(const RenderedReport& report, ExportFormat format);

}
