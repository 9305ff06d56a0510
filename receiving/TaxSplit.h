#pragma once
// The split of a line's tax over the tax types of its tax group, and each
// type's share into an actual part (charged by the vendor) and a liability
// part (owed by the buyer). Shared by receipt lines and invoice lines; the
// rows live in RECTAX or INVTAX, this is the arithmetic.

#include <vector>

#include <QString>

// One tax type of the group, in the group's order. known: the host has the
// type (its rate is then TRATE percent; an unknown type's rate is 0 and its
// row is never stored).
struct TaxTypeRate {
    QString type;
    double ratePercent = 0;
    bool known = true;
};

// One split row of a line.
struct TaxSplitRow {
    QString type;
    double actual = 0;
    double liability = 0;
    double linetax = 0;
    int sortorder = 0;
};

// How the shares of a distribution are worked. Receipt: a new row's share is
// taken from the value rounded to cents first. Invoice: every share from the
// value as it is. MissingTypesOnly (an invoice's own line): only types without
// a row are shared out at the value as it is; the rows that exist are left out
// of the result, their shares already taken from the line tax, and the last
// type of the group takes the remainder only when it is itself missing.
enum class TaxShareRule { Receipt, Invoice, MissingTypesOnly };

// Distributes lineTax over types. A type with a row in `existing` (matched by
// type) is shared at valueReceived × rate, a new one (by the receipt rule) at
// the value rounded to cents first; shares are capped so that their magnitudes never pass the line
// tax's, the last type takes the remainder, and every share carries the sign
// of the line tax. An existing row whose split still adds up to its new share
// keeps it; any other row has its share in the vendor's column (liability when
// liabilityVendor) and 0 in the other. Rows of unknown types are left out;
// rows of types no longer in the group are dropped.
std::vector<TaxSplitRow> DistributeLineTax(const std::vector<TaxTypeRate>& types,
    const std::vector<TaxSplitRow>& existing, double valueReceived, double lineTax, bool liabilityVendor,
    TaxShareRule rule = TaxShareRule::Receipt);

// Refuses (Exception) an actual or liability amount typed for a row: of the
// sign opposite to linetax, or beyond it: "You can not have a negative tax
// value", "The tax value can not be geater than " + amount, "You can not have
// a Positive tax value", "The tax value can not be less than " + amount.
void CheckTaxEntry(double linetax, double value);

// The row with `actual` typed: the liability part follows (and the other way round).
void SetActualTax(TaxSplitRow& row, double actual);
void SetLiabilityTax(TaxSplitRow& row, double liability);
