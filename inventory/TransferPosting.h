#pragma once
// The posting of a stock transfer batch: for every line a transfer-out
// transaction (type 6) at the shipping location and a transfer-in (type 7)
// at the receiving location, the on-hand quantity and value moved between
// the two item locations, and for LIFO and FIFO items the layers taken at
// the shipping location opened again at the receiving one, their value
// becoming the line's cost. The item's own totals stay: the stock only
// changes place. Lines are deleted as they post (with their pending LIFO/FIFO
// quantity) and the batch becomes Posted, all in one transaction.

#include <functional>

class TQZDM;

namespace inventory {

// The cost a transfer line moves (positive): its extended cost, or for a
// stocked LIFO or FIFO item what drawLayers takes from the shipping
// location's layers (nothing for a quantity in stocking units of 0 or less).
double TransferLineCost(double quantity, double extendedCost, bool stocked, int costingMethod,
    const std::function<double()>& drawLayers);

// Posts the batch numbered batch. False, with nothing written, when it has
// no lines (it stays Open). Throws what failed; the transaction is then
// rolled back and the batch stays Open with its lines.
bool PostTransferBatch(TQZDM& module, int batch);

}
