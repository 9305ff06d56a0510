#pragma once
// The automatic commit of the orders an order import has just written: each
// order becomes committed (status 2) in a transaction of its own, its lines
// numbered and its stock lines counted as on order. Refused, with nothing
// committed, while orders are being sent to the host job cost and without a
// current user. The user's limit holds as on every other commit path: the
// commitment limit under advanced approval, else the approval limit; an
// order worth more stays imported and pending, and the message names it.

#include <QStringList>

class TQZDM;

// importName: "Import CSV Orders" or "Import XML Orders" (in the refusal).
// Shows its own messages; an order whose transaction fails stays pending.
void CommitImportedOrders(TQZDM& module, const QStringList& orders, const QString& importName);

// The message naming the imported orders left uncommitted over the limit.
QString ImportedOrdersOverLimitMessage(const QStringList& orders);
