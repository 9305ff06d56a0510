#include "inventory/SheetCells.h"

#include <algorithm>
#include <cmath>

#include "data/Uutils.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/sheet/NumberFormat.h"

namespace inventory::sheetcells {

namespace {

    // The amounts of the files hold at most 15 digits (a money field, and
    // what a double keeps exactly); a larger number is no price or cost.
    constexpr double largestNumber = 1e15;

    [[noreturn]] void refuseNumber(const QString& shown)
    {
        throw Exception(QStringLiteral("The number %1 does not fit its field.").arg(shown.trimmed()));
    }

}

QVariant CellValue(FieldKind kind, const QString& shown)
{
    if (kind == FieldKind::Text)
        return shown;
    // A number cell holding NaN or an infinity shows as the spreadsheet
    // shows it: refused as the same value typed as text is.
    if (shown.trimmed() == sheet::NotFiniteNumberText())
        refuseNumber(shown);
    const QString bare = shown.trimmed().remove(QLatin1Char(','));
    bool ok = false;
    if (kind == FieldKind::Whole) {
        if (!IsWholeNumber(bare))
            return 0;
        const int value = bare.toInt(&ok);
        if (ok)
            return value;
        // Digits alone that do not convert are too many for the field.
        if (std::all_of(bare.cbegin(), bare.cend(), [](QChar c) { return c.isDigit(); }))
            refuseNumber(shown);
        return 0;
    }
    const double value = bare.toDouble(&ok);
    // What is no number counts as 0; a number the field cannot hold (not
    // finite, such as NaN, or too large) is refused rather than stored as 0
    // or as it stands.
    if (!ok && !std::isinf(value))
        return 0.0;
    if (!std::isfinite(value) || std::fabs(value) >= largestNumber)
        refuseNumber(shown);
    return value;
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
