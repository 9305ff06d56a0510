/*
 * Divides an add-on total over lines, rounding as it goes and settling the cent difference on a
 * late line; shares must already be as long as values.
 */
#include "receiving/ReceiptSpread.h"

#include <cmath>

#include "data/Money.h"

void SpreadAddonTotal(const std::vector<double>& values, double total, std::vector<double>& shares)
{
    double base = 0;
    for (const double value : values)
        if (value > 0)
            base += value;
    if (base == 0)
        return;
    double running = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = values[i];
        if (value <= 0)
            continue;
        if (total == 0) {
            shares[i] = 0;
            continue;
        }
        // Total 10 over values 1, 1 and 1 gives 3.33, 3.33 and then 10 - 6.66 = 3.34.
        const double previous = RoundCents(running);
        running = RoundCents(value / base * total + running);
        if (std::fabs(total - running) > 1.00) {
            shares[i] = RoundCents(value / base * total);
        } else {
            shares[i] = RoundCents(total - previous);
            running = total;
        }
    }
}
