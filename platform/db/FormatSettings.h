#pragma once
// The program-wide text formats of dates and times used when a field's value is
// shown or typed as text (AsString), and of numbers shown with a fixed count of
// decimals. The shell sets the short date format from the host's INI file at
// start; until then the formats of the default QLocale.

#include <QDate>
#include <QString>

namespace FormatSettings {

// Qt date format ("MM/dd/yyyy").
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

// A date as a user types it in the short date format, forgiving what a
// typist does not mind: one or two digits for the day and month, a two-digit
// year (this century), any of "/", "-" and "." between the parts, or no
// separators at all ("12162026" in the format "MM/dd/yyyy"). Invalid when the
// text reads as no date.
QDate ReadTypedDate(const QString& typed);

// Qt time format ("hh:mm:ss AP").
QString LongTimeFormat();
void SetLongTimeFormat(const QString& format);

// value with exactly decimals digits after the default QLocale's decimal
// point and no group separators ("1316.50"), as a number field shows it.
QString FixedNumberText(double value, int decimals);

}
