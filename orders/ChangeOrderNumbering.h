#pragma once
// The one numbering of change orders, for every path that makes one: the
// change-order window's New, the automatic change orders of receipts and of
// Close Orders, and the change-order import. Every number is stored in one
// form (right-justified to 5, "    3"), never given twice to one order, and
// recorded as the order's last change-order number, so that no two change
// orders of an order reach the host under one number.

#include <QString>

class TDataSet;
class TtbTable;

namespace orders {

// Where the search for a free number starts.
enum class ChangeOrderNumberStart {
    // At the order's lastvarno (1 when 0): the window and the import. The
    // number of a last change order that was deleted is given again; gaps
    // below lastvarno are never filled.
    LastNumber,
    // At 1, the first free number: the automatic change orders.
    FirstFree,
};

// Draws the number of a new change order of the order header is on
// (POHEADER), inside the caller's transaction: from start upwards, the first
// number no change order of the order holds in changeOrders (POVAR, indexed
// on ponumber;povarno; its position moves), whether stored right-justified
// or, as older imports wrote it, without the blanks. Records it as the
// order's lastvarno (header edited and posted) and returns its stored form.
QString DrawChangeOrderNumber(TDataSet& header, TtbTable& changeOrders, ChangeOrderNumberStart start);
// The same with header left in edit, its lastvarno set, for a caller that
// writes the header's other changes in the same post.
QString DrawChangeOrderNumberInEdit(TDataSet& header, TtbTable& changeOrders, ChangeOrderNumberStart start);

}
