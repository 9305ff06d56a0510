#pragma once
// Decimal digits of a number as the spreadsheet keeps it: 15 significant
// digits, then rounded half away from zero to the places a format shows.
// Working on the digit string avoids binary artefacts such as 2.675 showing
// as 2.67.

#include <QString>

namespace sheet {

struct DecimalDigits {
    QString whole;    // without leading zeros; "" when the whole part is 0
    QString fraction; // exactly the requested number of digits
};

// `magnitude` (>= 0, finite) rounded to `fractionDigits` places.
DecimalDigits roundedDigits(double magnitude, int fractionDigits);

// The power of ten of the leading digit of `magnitude` (> 0, finite) after
// rounding to 15 significant digits: 0 for 9.5, 2 for 999.9999999999999.
int decimalExponent(double magnitude);

}
