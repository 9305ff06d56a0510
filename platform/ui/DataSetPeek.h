#pragma once
// Reading records of a data set that are not the current one, for windows
// that show many records at once (grids, drop-down lists).
//
// The data set is moved to each record with its controls disabled and its
// scroll events held back, and returned to its record (and to its end or
// beginning flag) afterwards, so that no business rule sees a scroll and no
// detail data set follows. Calculated and lookup fields are worked out for each
// record as for a scroll. While a peek runs, PeekInProgress() is true: data
// links that would answer the data set's one "changed" notice at the end by
// reading again (other grids) ignore it.

#include <functional>

class TDataSet;

// Visits the records at 0-based positions first .. first + count - 1 of the
// data set's current order (range, link and filter applied), calling
// visit(position) while the fields read that record. Returns how many records
// were visited (fewer at the end). Reads nothing (returns 0) unless the data
// set is open and in browse state: a record being edited or inserted must not
// be posted for a look at others. Exceptions of the reads propagate after the
// data set is back on its record.
int PeekRecords(TDataSet& dataSet, int first, int count, const std::function<void(int position)>& visit);

bool PeekInProgress();
