#pragma once
// The host rules an order line's code checks use, over the order shown and
// its current line: the default GL account and tax group, whether a host code
// exists, the rate of a tax group. Order entry and change-order entry fill
// their line hooks from here.

#include "orders/POLineRules.h"

class TDataSet;

// Fills DefaultGLAccount, DefaultTaxGroup, HostCodeExists and TaxGroupRate of
// hooks; header and lines must outlive them.
void SetHostLineHooks(POLineHooks& hooks, const TDataSet& header, const TDataSet& lines);
