#pragma once
// Export of a grid's rows: to the clipboard or to a file, as HTML, SYLK
// (the symbolic-link format older spreadsheets read) or text. Every form writes
// the title and the column headers; the text form puts each field in double
// quotes; HTML keeps the grid's alternating row colours.

#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

enum class GridExportFormat { Html, Sylk, Text };

// What is exported: cell texts as the grid shows them.
struct GridExportTable {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    // Row colours of even and odd rows (0-based); invalid: no colours.
    QColor rowColor;
    QColor alternateRowColor;
};

// The export in format. HTML: a table document; SYLK: one cell record per
// text ("C;Y<row>;X<column>;K..."; numbers unquoted so spreadsheets can
// compute with them); text: tab-separated quoted fields, one line per row.
QString GridExportDocument(const GridExportTable& table, GridExportFormat format);

// ".HTM", ".SLK", ".TXT".
QString GridExportExtension(GridExportFormat format);

// The file chooser filter of a format: "HTML (*.html)|*.HTM",
// "SYLK (*.slk)|*.SLK", "Text files (*.txt)|*.TXT".
QString GridExportFilter(GridExportFormat format);

// path, or path with the format's extension when its file name has none.
QString GridExportFileName(const QString& path, GridExportFormat format);

// Writes the export into the file path (UTF-8), replacing it.
// Throws Exception "Cannot create file <path>" when it cannot be written.
void WriteGridExport(const GridExportTable& table, GridExportFormat format, const QString& path);

// Puts the export on the clipboard: the document in its format (HTML as rich
// text, SYLK under its MIME type) and, for pasting anywhere, the text form.
void CopyGridExportToClipboard(const GridExportTable& table, GridExportFormat format);
