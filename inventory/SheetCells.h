#pragma once
// How the item and price-list spreadsheets turn a cell into a stored value
// and a stored value into cell text, and how they are exported: text as it stands; numbers read by the
// rule of every import (data/ImportSheetCells), 0 when the cell is blank;
// numbers written with up to 15 significant digits.

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

class ImportField;
class TDataSet;
class TField;

namespace sheet {
class Worksheet;
}

namespace inventory::sheetcells {

// Choice: a whole number naming one of a list (a costing method), which the
// import replaces by its default when it names none; what is no whole
// number then reads as 0, none of the list.
enum class FieldKind { Text, Whole, Decimal, Choice };

// The value of the cell for field (found once for the file). Throws
// Exception with the reason, naming the field, for a text holding a NUL
// character and for a number that is none ("price 12,5 is not a number"),
// is not finite, or does not fit the field.
QVariant CellValue(FieldKind kind, const sheet::Worksheet& sheet, int row, int column, const ImportField& field);
// The fields of a table definition a sheet's columns fill, named by headers
// (one for each column, in order), found once for the file.
std::vector<ImportField> ColumnFields(const QString& definition, const QStringList& headers);
QString CellText(const TField& field, FieldKind kind);

// Writes the records of records (from the first, within its range) to a new
// workbook saved at path: a first row of the field names in headers, then a
// row a record, each cell the field's CellText by kindOf, right-aligned and
// formatted as text so the sheet keeps it as written. step is told of each
// row written, out of the records' count. Returns the rows written under
// the headers.
int ExportSheet(TDataSet& records, const QStringList& headers,
    const std::function<FieldKind(const QString& field)>& kindOf, const QString& path,
    const std::function<void(int done, int total)>& step);
}
