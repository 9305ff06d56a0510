#pragma once
// The spread of an amount over lines in proportion to their values, stored
// in two-decimal money fields: the invoice totals spread add-ons this way,
// and so do the alternate vendors' invoices receipt posting and invoicing
// make. The receipt window's own add-on shares, while a receipt is typed,
// follow another rule (receiving/ReceiptSpread `SpreadAddonTotal`, which
// rounds the running sum as it goes).
//
// The shares are worked to four decimals and each is rounded to the cent as
// it is written (halves to the even cent). The running sum of the unrounded
// shares decides which line takes the remainder: the first line that brings
// it within 1.00 of the total. That line gets the total less the cents
// already written, and every line after it the total less what is written
// then (normally 0). So the stored shares add up to the total exactly, to
// the cent, and a later sum of the stored cents (the send to the host's
// payables) gives the total.

#include <vector>

// Spreads total (a two-decimal amount) over the lines with a value above 0;
// lines of 0 or below get 0. All lines get 0 when total is 0 or no line has a
// value above 0. Returns one share per value, in the same order.
std::vector<double> ProrateToCents(const std::vector<double>& values, double total);
