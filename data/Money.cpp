#include "data/Money.h"

#include <algorithm>
#include <cmath>

double RoundCurrency(double value)
{
    const double scaled = value * 10000.0;
    const double lower = std::floor(scaled);
    const double fraction = scaled - lower;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    double rounded = 0;
    if (std::fabs(fraction - 0.5) <= tolerance)
        rounded = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    else
        rounded = std::round(scaled);
    return rounded / 10000.0;
}
