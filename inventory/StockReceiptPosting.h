#pragma once
// The posting of a stock receipt batch (stock brought in without an order
// receipt): for every line a receipt transaction (type 1), the item's and
// the item location's quantity and value raised, the most recent cost and
// last receipt date, and for LIFO and FIFO items a cost layer holding what
// came in. Lines are deleted as they post and the batch becomes Posted, all
// in one transaction.

class TQZDM;

namespace inventory {

// Posts the batch numbered batch (an empty one is simply marked Posted).
// Throws what failed, "An invalid stock item exists.  Please contact
// support!" for a stock line whose item is gone; the transaction is then
// rolled back and the batch stays Open with its lines. A layer that cannot
// be written fails the posting like any other write: stock no layer holds
// could never be drawn.
void PostReceiptBatch(TQZDM& module, int batch);

}
