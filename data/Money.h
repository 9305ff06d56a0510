#pragma once
// Rounding of money amounts. Amounts are kept as double; the currency fields
// of the files hold four decimals, and a value brought to them rounds a tie to
// the even last digit, as the host's currency type does.

#include <QtGlobal>

// value rounded to four decimals, a tie going to the even last digit. A value
// within a few units of the last place of double precision from a tie counts
// as the tie, so 0.00005 (stored a hair below or above) rounds to 0.0000 and
// 0.00015 to 0.0002.
double RoundCurrency(double value);

// value rounded to three decimals, a tie going to the even last digit (the
// unit rate an import derives from a value and a quantity).
double RoundThousandths(double value);

// value rounded to whole cents, a tie going to the even cent (within the same
// tolerance as RoundCurrency).
double RoundCents(double value);

// value rounded to whole cents, a tie going away from zero; the tax split's
// rounding. A value beyond the range of 64-bit cents counts as 0.
double RoundCentsAwayFromZero(double value);

// amount in whole cents, a tie going away from zero, as the host's payables
// import counts them: cents that need more than 15 digits count as 0.
qint64 RoundToCents(double amount);

// value rounded to four decimals, a tie going away from zero; the add-on
// tax and the cost layers' values.
double RoundCurrencyAwayFromZero(double value);
