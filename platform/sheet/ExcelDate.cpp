/*
 * Converts day serials to Qt dates and back, with a change of base date at 1 March 1900 in the
 * 1900 system.
 */
#include "platform/sheet/ExcelDate.h"

#include <cmath>

namespace sheet {

static constexpr double millisecondsPerDay = 86400000.0;
static constexpr double lastSerial1900 = 2958465.0; // 31 December 9999

static QDate baseDate(double wholeDays, DateSystem system)
{
    if (system == DateSystem::Date1904)
        return QDate(1904, 1, 1);
    // QDate has no 29 February 1900, so serials 60 and 61 both give 1 March.
    return wholeDays < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
}

QDateTime dateTimeFromSerial(double serial, DateSystem system)
{
    // 1 January 1904 is day 1462 in the 1900 system and day 0 here.
    const double last = system == DateSystem::Date1904 ? lastSerial1900 - 1462 : lastSerial1900;
    if (!std::isfinite(serial) || serial < 0 || serial >= last + 1)
        return {};
    // Rounding before the split lets a time just short of midnight carry into the next day.
    auto milliseconds = std::llround(serial * millisecondsPerDay);
    const auto wholeDays = double(milliseconds / qint64(millisecondsPerDay));
    milliseconds %= qint64(millisecondsPerDay);
    const auto date = baseDate(wholeDays, system).addDays(qint64(wholeDays));
    return QDateTime(date, QTime(0, 0).addMSecs(int(milliseconds)));
}

double serialFromDateTime(const QDateTime& dateTime, DateSystem system)
{
    const auto date = dateTime.date();
    QDate base;
    if (system == DateSystem::Date1904)
        base = QDate(1904, 1, 1);
    else
        base = date < QDate(1900, 3, 1) ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return double(base.daysTo(date)) + dateTime.time().msecsSinceStartOfDay() / millisecondsPerDay;
}

}
