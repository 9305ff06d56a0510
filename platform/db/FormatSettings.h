#pragma once
// The program-wide text formats of dates and times used when a field's value is
// shown or typed as text (AsString), and of numbers shown with a fixed count of
// decimals. The shell sets the short date format from the host's INI file at
// start; until then the formats of the default QLocale.

#include <QString>

namespace FormatSettings {

// Qt date format ("MM/dd/yyyy").
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

// Qt time format ("hh:mm:ss AP").
QString LongTimeFormat();
void SetLongTimeFormat(const QString& format);

// value with exactly decimals digits after the default QLocale's decimal
// point and no group separators ("1316.50"), as a number field shows it.
QString FixedNumberText(double value, int decimals);

}
