#pragma once
// The fields of an order's lines as a line grid offers them. Enter Orders and
// the order card show the same lines, so they prepare them with this one
// function and cannot drift apart.

class TDataSet;

namespace orders {

// Tags the offered columns by group (the PODetail offer), takes the columns of
// host features not in use out of the offer and hides them, offers the work
// order column with the equipment codes only where the host keeps work orders
// (EMPresent), labels the fields in the company's words (LineLabelTerms),
// gives the code fields the host's edit masks and display widths, shows the
// tax rate with two decimals, and makes each column at least as wide as its
// caption and its mask. Fields lines lacks are skipped.
void PrepareOrderLineGridFields(TDataSet& lines);

} // namespace orders
