#include "inventory/SheetCells.h"

#include "data/Uutils.h"
#include "platform/db/Field.h"

namespace inventory::sheetcells {

QVariant CellValue(FieldKind kind, const QString& shown)
{
    if (kind == FieldKind::Text)
        return shown;
    const QString bare = shown.trimmed().remove(QLatin1Char(','));
    if (kind == FieldKind::Whole) {
        bool ok = false;
        const int value = bare.toInt(&ok);
        return IsWholeNumber(bare) && ok ? value : 0;
    }
    return IsNumeric(bare) ? bare.toDouble() : 0.0;
}

QString CellText(const TField& field, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return field.AsString();
    case FieldKind::Whole:
        return QString::number(field.AsInteger());
    case FieldKind::Decimal:
        break;
    }
    return QString::number(field.AsFloat(), 'g', 15);
}

}
