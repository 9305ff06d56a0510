/*
 * Works out a line's tax rows and checks amounts typed into them, as plain arithmetic that keeps
 * no state between calls. DistributeLineTax goes through the tax types once, in order, carrying
 * the magnitude already shared out in running, and splits a row through SetActualTax or
 * SetLiabilityTax. Those two derive one part from linetax and the other, so linetax must be set
 * before either is called.
 */
#include "receiving/TaxSplit.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "data/Money.h"
#include "platform/core/Errors.h"

namespace {

double withSignOf(double magnitude, double reference) { return reference < 0 ? -magnitude : magnitude; }

QString currency(double amount)
{
    const QLocale locale;
    return locale.toCurrencyString(amount, locale.currencySymbol(), 2);
}

}

std::vector<TaxSplitRow> DistributeLineTax(const std::vector<TaxTypeRate>& types,
    const std::vector<TaxSplitRow>& existing, double valueReceived, double lineTax, bool liabilityVendor,
    TaxShareRule rule)
{
    std::vector<TaxSplitRow> rows;
    const double lineMagnitude = std::fabs(lineTax);
    double running = 0;
    // Rows kept as they are still hold their share of the line tax, so the
    // types added share only what those rows leave.
    if (rule == TaxShareRule::MissingTypesOnly)
        for (const TaxSplitRow& row : existing)
            if (std::any_of(types.begin(), types.end(),
                    [&](const TaxTypeRate& type) { return type.type == row.type; }))
                running += std::fabs(row.actual + row.liability);
    for (std::size_t p = 0; p < types.size(); ++p) {
        const TaxTypeRate& type = types[p];
        const auto found = std::find_if(
            existing.begin(), existing.end(), [&](const TaxSplitRow& row) { return row.type == type.type; });
        if (rule == TaxShareRule::MissingTypesOnly && found != existing.end())
            continue;
        const double rate = type.known ? type.ratePercent / 100.0 : 0.0;
        // A value of 0.994 at 60% gives 0.59 for a new receipt row (0.99 × 0.6 = 0.594) but 0.60
        // in the other cases (0.5964).
        double share = found == existing.end() && rule == TaxShareRule::Receipt
            ? RoundCentsAwayFromZero(RoundCentsAwayFromZero(valueReceived) * rate)
            : RoundCentsAwayFromZero(valueReceived * rate);
        // With a line tax of 10.00 and a value of 100, rates of 7% and 5% give 7.00 and then,
        // capped, 3.00. Rates of 5% and 4% give 5.00 and 4.00, and the remainder step raises the
        // last share to 5.00.
        if (std::fabs(share) + running > lineMagnitude)
            share = withSignOf(lineMagnitude - running, lineTax);
        share = RoundCentsAwayFromZero(share);
        running += std::fabs(share);
        if (p + 1 == types.size())
            share = RoundCentsAwayFromZero(withSignOf(std::fabs(share) + (lineMagnitude - running), lineTax));
        if (!type.known)
            continue;
        TaxSplitRow row;
        row.type = type.type;
        row.sortorder = static_cast<int>(p) + 1;
        row.linetax = share;
        // Compared as whole cents, so binary rounding noise does not discard an existing split.
        const bool keepSplit = found != existing.end()
            && std::llround((found->actual + found->liability) * 100) == std::llround(share * 100);
        if (keepSplit) {
            row.actual = found->actual;
            row.liability = found->liability;
        } else if (liabilityVendor) {
            SetLiabilityTax(row, share);
        } else {
            SetActualTax(row, share);
        }
        rows.push_back(row);
    }
    return rows;
}

void CheckTaxEntry(double linetax, double value)
{
    const double rounded = RoundCentsAwayFromZero(value);
    // A linetax of 0 takes the else branch, whose two tests let through only amounts that round to
    // 0.
    if (linetax > 0) {
        if (value < 0)
            throw Exception(QStringLiteral("You can not have a negative tax value"));
        if (rounded > linetax)
            throw Exception(QStringLiteral("The tax value can not be geater than ") + currency(linetax));
    } else {
        if (value > 0)
            throw Exception(QStringLiteral("You can not have a Positive tax value"));
        if (rounded < linetax)
            throw Exception(QStringLiteral("The tax value can not be less than ") + currency(linetax));
    }
}

void SetActualTax(TaxSplitRow& row, double actual)
{
    row.actual = actual;
    row.liability = RoundCentsAwayFromZero(row.linetax - actual);
}

void SetLiabilityTax(TaxSplitRow& row, double liability)
{
    row.liability = liability;
    row.actual = RoundCentsAwayFromZero(row.linetax - liability);
}
