#pragma once
// Outputs made from the pages (plain text, rich text, HTML) and from the data
// lines (CSV, tab-separated, XML, Lotus and Excel worksheets), used by
// ReportExport.

#include <vector>

#include <QByteArray>

#include "platform/report/RenderedReport.h"

namespace report {

struct TextPiece {
    double x = 0;
    double right = 0;
    HorizontalAlign align = HorizontalAlign::Left;
    QString text;
    FontSpec font;
};

// The text of a page as rows: pieces that share a top edge, left to right.
struct TextRow {
    double y = 0;
    double height = 0;
    std::vector<TextPiece> pieces;
};
std::vector<TextRow> textRows(const RenderedPage& page);

QByteArray plainTextPages(const RenderedReport& report);
QByteArray richTextPages(const RenderedReport& report);
QByteArray htmlPages(const RenderedReport& report);

QByteArray delimitedLines(const RenderedReport& report, QChar separator);
QByteArray xmlLines(const RenderedReport& report);
// Throws EReportError OutputFailed beyond 8,192 rows or 256 columns.
QByteArray lotusWorksheet(const RenderedReport& report);
// Throws EReportError OutputFailed beyond what an .xls sheet holds.
QByteArray excelWorkbook(const RenderedReport& report);

}
