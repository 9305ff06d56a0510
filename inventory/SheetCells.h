#pragma once
// How the item and price-list spreadsheets turn a cell's shown text into a
// stored value and a stored value into cell text: text as it stands;
// numbers trimmed and without thousands separators, 0 when what is left is
// not a number; numbers written with up to 15 significant digits.

#include <QString>
#include <QVariant>

class TField;

namespace inventory::sheetcells {

enum class FieldKind { Text, Whole, Decimal };

// Throws Exception for a number its field cannot hold: a whole number past
// the integer range, a decimal that is not finite ("NaN", "inf", "1e999", or
// a number cell holding one, which shows as "#NUM!") or of 1e15 or more.
QVariant CellValue(FieldKind kind, const QString& shown);
QString CellText(const TField& field, FieldKind kind);

}
