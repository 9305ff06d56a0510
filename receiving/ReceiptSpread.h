#pragma once
// The spread of a receipt's add-on charges over its lines, in proportion to
// the lines' values received: the shares the receipt window keeps on its
// lines (prorateamount, altsupprorate) while a receipt is typed. It is not
// data/Proration's `ProrateToCents`, which the invoice totals and the
// alternate vendors' invoices use: that one picks the remainder line by the
// running sum of the unrounded shares, this one by the running sum rounded
// to the cent at each line.

#include <vector>

// Spreads total over the lines whose value is above 0, in line order: each
// line's share is its part of total rounded to the cent (halves to the even
// cent) while the rounded running total stays more than 1.00 from total; the
// line that brings it within 1.00 takes the remainder, and the lines after it
// take what is left then (normally 0). shares holds the lines' current shares
// and is changed only for lines with a value above 0; when no line has a value
// above 0 nothing changes. total 0 gives those lines 0.
void SpreadAddonTotal(const std::vector<double>& values, double total, std::vector<double>& shares);
