#pragma once
// The automatic commit of the orders an order import has just written: each
// order becomes committed (status 2) in a transaction of its own, its lines
// numbered and its stock lines counted as on order. Refused, with nothing
// committed, while orders are being sent to the host job cost.

#include <QStringList>

class TQZDM;

// importName: "Import CSV Orders" or "Import XML Orders" (in the refusal).
// Shows its own messages; an order whose transaction fails stays pending.
void CommitImportedOrders(TQZDM& module, const QStringList& orders, const QString& importName);
