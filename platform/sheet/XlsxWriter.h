#pragma once
// Writing an .xlsx workbook: the smallest package the spreadsheet programs
// accept (content types, relationships, workbook, styles, shared strings and
// one part per sheet), every XML part with the declaration version="1.0"
// standalone="yes".

#include <QByteArray>

namespace sheet {

class Workbook;

// The .xlsx file of `workbook`. Throws Exception when the package cannot be
// built.
QByteArray writeXlsx(const Workbook& workbook);

}
