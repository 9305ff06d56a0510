#pragma once
// Dates are numbers in a spreadsheet: days since a base date, the time of day
// as the fraction. Two systems exist. In the 1900 system day 1 is 1 January
// 1900 and, for compatibility with an old mistake, day 60 is the 29 February
// 1900 that never was, so from 1 March 1900 on the days count from 30
// December 1899. In the 1904 system day 0 is 1 January 1904.

#include <QDateTime>

namespace sheet {

enum class DateSystem { Date1900, Date1904 };

// The date and time of `serial`, rounded to the millisecond; invalid for a
// negative serial or one beyond 31 December 9999.
QDateTime dateTimeFromSerial(double serial, DateSystem system);

// The serial of `dateTime` (its local date and time; time zones play no
// part). Assumes a valid date from the system's first day on.
double serialFromDateTime(const QDateTime& dateTime, DateSystem system);

}
