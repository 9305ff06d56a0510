/*
 * Judges one typed entry from its argument alone and returns the verdict. Exempt entries leave
 * first; the others pass through the tests of their kind, each of which may add a message line and
 * set the flag, while a passed user limit raises the level to 2. The tests add up, so one entry
 * can carry several lines.
 */
#include "receiving/ReceiptTolerance.h"

#include <QStringList>

namespace {

constexpr double valueAllowance = 0.009;

const QString moreThanOnOrder = QStringLiteral("You are receiving more than is on order.");
const QString overOriginalValue = QStringLiteral("You are exceeding the original value of this order line.");

// Level 2 when the overrun passes the user's limit for the order's type
// (purchase lines po1oramt, subcontract lines po4oramt).
bool beyondLimit(const ToleranceEntry& e, double overrun, bool purchaseIncludesZero)
{
    // The two forms agree on types 0 and 1 and differ only for a negative type, which just the
    // first counts as a purchase.
    const bool purchase = purchaseIncludesZero ? e.orderType < 2 : (e.orderType == 0 || e.orderType == 1);
    return (purchase && overrun > e.limits[0]) || (e.orderType == 4 && overrun > e.limits[3]);
}

}

ToleranceVerdict ReceiptToleranceVerdict(const ToleranceEntry& e)
{
    ToleranceVerdict verdict;
    // For kind 4 v is the typed value; for the other kinds it is the value the line already has.
    if (e.orderType == 2 || e.v < 0 || (e.kind == 1 && e.orderType == 3))
        return verdict;
    QStringList lines;
    if (e.completedEarlier) {
        lines << QStringLiteral("This order line was previously marked as complete.") + QLatin1Char('\r')
                + QStringLiteral("If you continue you will change this flag.");
        verdict.flagged = true;
    }
    // The line's present value is taken out before the new one counts: q 10 at r 5, Vr 60, v 20
    // and Vo 80 give an overrun of 10.
    const double overrun = e.q * e.r + e.Vr - e.v - e.Vo;
    // Both sides are brought to one unit by their factors: Qo 10, Qr 8, qPrev 3 and f 12 leave 60,
    // so q 6 with fr 10 still fits.
    const bool moreUnits = (e.Qo - e.Qr + e.qPrev) * e.f < e.q * e.fr;
    switch (e.kind) {
    case 1:
    case 2:
        if ((e.kind == 2 || e.orderType != 3) && moreUnits) {
            lines << moreThanOnOrder;
            verdict.flagged = true;
        }
        if (overrun > valueAllowance) {
            lines << overOriginalValue;
            if (beyondLimit(e, overrun, true))
                verdict.level = 2;
            verdict.flagged = true;
        }
        break;
    case 3:
        if (e.r > e.ro) {
            // With ro 10 and a limit of 0.5, a rate of 10.4 only warns and 10.6 is refused.
            if (e.orderType == 3 && e.r - e.ro > e.limits[2]) {
                lines << QStringLiteral(
                    "The unit rate is greater than the original unit rate plus tolerance.");
                verdict.level = 2;
            } else {
                lines << QStringLiteral("The unit rate is greater than the original unit rate.");
            }
            verdict.flagged = true;
        }
        if (e.orderType != 3 && overrun > valueAllowance) {
            lines << QStringLiteral(
                "You are exceeding the original value plus tolerance of this order line.");
            if (beyondLimit(e, overrun, false))
                verdict.level = 2;
            verdict.flagged = true;
        }
        break;
    case 4: {
        const double allowed = e.Vo - e.Vr + e.vPrev;
        // With Vo 100, Vr 70 and vPrev 20, exactly 50 passes and 50.01 is flagged.
        if (e.v > allowed) {
            lines << overOriginalValue;
            if (beyondLimit(e, e.v - allowed, true))
                verdict.level = 2;
            verdict.flagged = true;
        }
        break;
    }
    default:
        break;
    }
    verdict.text = lines.join(QLatin1Char('\r'));
    return verdict;
}
