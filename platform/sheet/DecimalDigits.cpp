/*
 * Turns a number into strings of decimal digits. The value is printed once with 15 significant
 * digits, and rounding to fewer places then works on those characters.
 */
#include "platform/sheet/DecimalDigits.h"

namespace sheet {

namespace {

struct Significant {
    QString digits; // 15 digits
    int exponent = 0;
};

Significant significant(double magnitude)
{
    // "d.dddddddddddddde+XX"
    const auto text = QString::number(magnitude, 'e', 14);
    const auto e = text.indexOf(u'e');
    Significant result;
    result.digits = text.left(e).remove(u'.');
    result.exponent = text.mid(e + 1).toInt();
    return result;
}

}

int decimalExponent(double magnitude)
{
    return significant(magnitude).exponent;
}

DecimalDigits roundedDigits(double magnitude, int fractionDigits)
{
    if (magnitude == 0)
        return { QString(), QString(fractionDigits, u'0') };
    const auto value = significant(magnitude);
    int pointPosition = value.exponent + 1; // digits before the decimal point
    // The number of leading digits to keep: 2.675 at two places keeps 1 + 2 = 3, and the following
    // 5 raises 267 to 268.
    const int keep = pointPosition + fractionDigits;
    // Even the first digit lies too far right to affect the rounding, as in 0.004 at one place.
    if (keep < 0)
        return { QString(), QString(fractionDigits, u'0') };
    QString digits;
    if (keep >= value.digits.size()) {
        digits = value.digits + QString(keep - value.digits.size(), u'0');
    } else {
        digits = value.digits.left(keep);
        if (value.digits[keep] >= u'5') {
            auto at = digits.size();
            while (at > 0 && digits[at - 1] == u'9')
                digits[--at] = u'0';
            if (at == 0) {
                // The carry ran through all kept digits: 9.99 at one place goes from 99 to 00 to
                // 100, and moving the point gives 10.0.
                digits.prepend(u'1');
                ++pointPosition;
            } else {
                digits[at - 1] = QChar(digits[at - 1].unicode() + 1);
            }
        }
    }
    DecimalDigits result;
    if (pointPosition > 0) {
        result.whole = digits.left(pointPosition);
        result.fraction = digits.mid(pointPosition);
    } else {
        result.fraction = QString(-pointPosition, u'0') + digits;
    }
    while (result.whole.startsWith(u'0'))
        result.whole.remove(0, 1);
    result.fraction = result.fraction.left(fractionDigits).leftJustified(fractionDigits, u'0');
    return result;
}

}
