#pragma once
// Reading an .xls workbook: the compound file's "Workbook" (BIFF8) or "Book"
// (BIFF5) stream, its global records (fonts, number formats, cell formats,
// shared strings, sheet list, date system, active sheet) and each
// worksheet's cells and column widths.

#include <QByteArray>

namespace sheet {

class Workbook;

// Adds the sheets of the .xls `data` to `workbook`. Throws Exception (a
// message to be completed with the file name) when the file is damaged,
// encrypted or of an older BIFF version.
void readXls(const QByteArray& data, Workbook& workbook);

}
