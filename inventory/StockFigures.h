#pragma once
// The running stock figures of items (ITMMASTR) and item locations
// (ITEMLOCS) that every inventory posting keeps, and the average cost they
// give.

#include <optional>

#include <QString>

#include "platform/db/Table.h"

class TQZDM;

namespace inventory {

// Value on hand over quantity on hand, four decimals; none when the
// quantity on hand is 0, whatever the value.
std::optional<double> AverageCost(double quantityOnHand, double valueOnHand);

// The stock figures of a posting, with the item and item-location tables
// kept open for its whole run. Runs inside the posting's transaction.
class StockFigures final {
public:
    explicit StockFigures(TQZDM& module);

    // Adds quantity and value (four decimals, ties to even) to the item and
    // to the item at location, appending the location row when it is
    // missing. A non-stock item keeps no figures: false, nothing written.
    // Throws Exception when the item is not in the item master.
    bool Move(const QString& item, const QString& location, double quantity, double value);

private:
    TtbTable items_;
    TtbTable locations_;
};

}
