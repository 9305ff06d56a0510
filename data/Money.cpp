#include "data/Money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// value × factor rounded to a whole number, a tie going to the even number.
double roundHalfEven(double value, double factor)
{
    const double scaled = value * factor;
    const double lower = std::floor(scaled);
    const double fraction = scaled - lower;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    double rounded = 0;
    if (std::fabs(fraction - 0.5) <= tolerance)
        rounded = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    else
        rounded = std::round(scaled);
    return rounded / factor;
}

}

double RoundCents(double value) { return roundHalfEven(value, 100.0); }

double RoundThousandths(double value) { return roundHalfEven(value, 1000.0); }

namespace {

// value × 100 rounded to whole cents, a tie going away from zero; nullopt
// when the cents reach limit. The cents are written with 15 significant
// digits, as the amount is shown, so that the binary noise of amounts such
// as 0.125 * 100 does not decide the tie.
std::optional<qint64> centsAwayFromZero(double value, double limit)
{
    const double scaled = value * 100.0;
    if (!std::isfinite(scaled))
        return std::nullopt;
    // The standard library's character conversions know no locale and cost
    // far less than a formatted print; a send rounds every amount it writes.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, scaled, std::chars_format::general, 15);
    double shown = scaled;
    std::from_chars(text, written.ptr, shown);
    const double cents = std::round(shown);
    if (std::fabs(cents) >= limit)
        return std::nullopt;
    return static_cast<qint64>(cents);
}

}

double RoundCentsAwayFromZero(double value) { return static_cast<double>(centsAwayFromZero(value, 9.2e18).value_or(0)) / 100.0; }

qint64 RoundToCents(double amount) { return centsAwayFromZero(amount, 1e15).value_or(0); }

double RoundCurrency(double value) { return roundHalfEven(value, 10000.0); }

double RoundCurrencyAwayFromZero(double value) { return std::round(value * 10000.0) / 10000.0; }
