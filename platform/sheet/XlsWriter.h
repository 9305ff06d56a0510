#pragma once
// Writing an .xls workbook: BIFF8 (Excel 97-2003) records in the "Workbook"
// stream of a compound file. Text goes to the shared string table; numbers,
// booleans, errors and formatted blank cells are written as such; each
// distinct format becomes a cell format record with its font and number
// format; column widths and the active sheet are kept.

#include <QByteArray>

namespace sheet {

class Workbook;

// The .xls file of `workbook`. Throws Exception when it does not fit the
// format: more than 65,536 rows or 256 columns, a text longer than 32,767
// characters, a number format longer than 255 characters.
QByteArray writeXls(const Workbook& workbook);

}
