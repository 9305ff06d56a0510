#pragma once
// Reading an .xlsx workbook: the zip package's relationships lead to the
// workbook part (sheet list, date system, active sheet), the shared strings,
// the styles (number formats, fonts, cell formats) and each worksheet part
// (cells and column widths). Every part is read through platform/xml, so no
// DTD or external entity is ever loaded, and its size is bounded.

#include <QByteArray>

namespace sheet {

class Workbook;

// Adds the sheets of the .xlsx `data` to `workbook`. Throws Exception (a
// message to be completed with the file name) when the package or one of
// its parts is damaged.
void readXlsx(const QByteArray& data, Workbook& workbook);

}
