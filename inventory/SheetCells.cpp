#include "inventory/SheetCells.h"

#include <cmath>

#include "data/ImportFileFields.h"
#include "data/ImportSheetCells.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/sheet/Worksheet.h"

namespace inventory::sheetcells {

QVariant CellValue(FieldKind kind, const sheet::Worksheet& sheet, int row, int column, const QString& definition,
    const QString& field)
{
    if (kind == FieldKind::Text) {
        const QString text = sheet.text(row, column);
        if (HoldsNulCharacter(text))
            throw Exception(field + QStringLiteral(" holds a NUL character"));
        return text;
    }
    const SheetNumber read = kind == FieldKind::Whole ? ReadSheetWholeNumber(sheet, row, column)
                                                      : ReadSheetNumber(sheet, row, column);
    if (read.blank)
        return kind == FieldKind::Decimal ? QVariant(0.0) : QVariant(0);
    if (kind == FieldKind::Choice && (!read.value || *read.value != std::floor(*read.value)))
        return 0;
    if (!read.value)
        throw Exception(kind == FieldKind::Decimal ? NotANumberText(field, read.shown)
                                                   : NotAWholeNumberText(field, read.shown));
    if (!ImportValueFits(*read.value, definition, field))
        throw Exception(NumberDoesNotFitText(field, read.shown));
    return kind == FieldKind::Decimal ? QVariant(*read.value) : QVariant(int(*read.value));
}

QString CellText(const TField& field, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return field.AsString();
    case FieldKind::Whole:
    case FieldKind::Choice:
        return QString::number(field.AsInteger());
    case FieldKind::Decimal:
        break;
    }
    return QString::number(field.AsFloat(), 'g', 15);
}

}
