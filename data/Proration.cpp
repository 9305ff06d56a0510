/*
 * Counts the shares in whole cents, so the remainder is an exact subtraction.
 */
#include "data/Proration.h"

#include <cmath>

#include "data/Money.h"

namespace {

long long centsOf(double amount) { return std::llround(RoundCents(amount) * 100.0); }

}

std::vector<double> ProrateToCents(const std::vector<double>& values, double total)
{
    std::vector<double> shares(values.size(), 0.0);
    double base = 0;
    for (const double value : values)
        if (value > 0)
            base += value;
    if (total == 0 || base == 0)
        return shares;
    const long long totalCents = centsOf(total);
    double cumulative = 0;
    long long allocatedCents = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] <= 0)
            continue;
        // Values 1, 1, 1 with total 100.00: the first two lines leave more than 1.00 and get 33.33
        // each; the third gets 100.00 less 66.66, 33.34.
        const double exact = values[i] / base * total;
        cumulative += exact;
        long long shareCents = 0;
        if (std::fabs(total - cumulative) > 1.00) {
            shareCents = centsOf(RoundCurrency(exact));
        } else {
            shareCents = totalCents - allocatedCents;
            // The unrounded shares still to come add up to at most 1.00, so later lines stay in
            // this branch.
            cumulative = total;
        }
        allocatedCents += shareCents;
        shares[i] = static_cast<double>(shareCents) / 100.0;
    }
    return shares;
}
