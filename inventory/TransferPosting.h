#pragma once
// The posting of a stock transfer batch: for every line a transfer-out
// transaction (type 6) at the shipping location and a transfer-in (type 7)
// at the receiving location, the on-hand quantity and value moved between
// the two item locations, and for LIFO and FIFO items the layers taken at
// the shipping location opened again at the receiving one, their value
// becoming the line's cost. The item's own quantity stays: the stock only
// changes place. Lines are deleted as they post (with their pending LIFO/FIFO
// quantity) and the batch becomes Posted, all in one transaction.
//
// A line at a marked-up rate sells the goods to the receiving location: they
// leave the shipping location at their cost and reach the receiving one at
// the transfer value (quantity x rate), in its value on hand, its average
// and, for LIFO and FIFO items, one layer of the whole quantity. The host's
// ledger books the same: the giver's stock credited at cost against its cost
// of goods, the receiver's stock debited at the transfer value against the
// giver's revenue, so every company's stock account moves as its locations'
// value does. The item's value on hand, the sum of its locations', takes the
// mark-up.

#include <functional>
#include <optional>

class TQZDM;

namespace inventory {

// The cost a transfer line moves (positive): its extended cost, or for a
// stocked LIFO or FIFO item what drawLayers takes from the shipping
// location's layers (nothing for a quantity in stocking units of 0 or less).
double TransferLineCost(double quantity, double extendedCost, bool stocked, int costingMethod,
    const std::function<double()>& drawLayers);

// The value a marked-up transfer line brings to its receiving location: its
// quantity in stocking units at its rate (per stocking unit), four decimals.
// None at cost: the receiving location takes what the shipping one gives.
std::optional<double> MarkedUpTransferValue(double quantity, double markupRate);

// The value a transfer line brings to its receiving location (its transfer
// value): marked up, the value above; else cost, what the shipping location
// gives. The transfer-in row books it; the journal prints it.
double TransferValue(double quantity, double markupRate, double cost);

// Posts the batch numbered batch. False, with nothing written, when it has
// no lines (it stays Open). Throws what failed; the transaction is then
// rolled back and the batch stays Open with its lines.
bool PostTransferBatch(TQZDM& module, int batch);

}
