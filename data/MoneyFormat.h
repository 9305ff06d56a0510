#pragma once
// How the program shows money: an amount with two decimals, a unit cost or
// rate with four, in every grid cell, footer, box and label, never with group
// separators. One rule decides from the field alone (its name, type and
// decimals) for every field a window gives no display format of its own;
// where a window gives one, that decides (the scratch pad shows its rate with
// two decimals; a stock issue's value and extended cost and a stock
// receipt's Value Rec'd show four, the places the stock's value keeps):
//
// - a unit cost or rate (unitrate, unitcost, price, averagecost, the rates
//   of receipt and invoice lines, ...) shows four decimals, whatever its type;
// - any other MONEY field, NUMERIC field of two decimals (the tax splits) or
//   float field that holds an amount (valuereceived, cost, amount, the
//   approval limits, ...) shows two;
// - every other number (quantities, factors, percentages) shows as stored.
//
// The files keep many amounts in FLOAT columns, which carry no decimals;
// those are named here rather than given decimals in the definitions, which
// would change the stored layouts.

#include <optional>

#include <QString>

class TField;

// The decimals field's value shows with: 4 for a unit cost, 2 for another
// money field, nothing for any other field.
std::optional<int> MoneyDecimalsOf(const TField& field);

// amount as money shows: two decimals, no group separators ("1316.50").
QString MoneyText(double amount);

// Makes MoneyDecimalsOf the display rule of every number field without a
// display format of its own (TField::SetDisplayDecimalsRule). The central
// data module installs it when it opens.
void InstallMoneyDisplayRule();
