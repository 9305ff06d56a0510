#pragma once
// The automatic commit of the orders an order import has just written: each
// order becomes committed (status 2) in a transaction of its own, its lines
// numbered and its stock lines counted as on order. Refused, with nothing
// committed, while orders are being sent to the host job cost and without a
// current user. The gates of every other commit path hold: under advanced
// approval an order must be "Ready to Commit"; the user's limit (the
// commitment limit under advanced approval, else the approval limit). An
// order either gate stops stays imported and pending, and a message names it.

#include <QStringList>

class TQZDM;

// importName: "Import CSV Orders" or "Import XML Orders" (in the refusal).
// Shows its own messages; an order whose transaction fails stays pending.
void CommitImportedOrders(TQZDM& module, const QStringList& orders, const QString& importName);

// The messages naming the imported orders left uncommitted: over the limit,
// and not "Ready to Commit" under advanced approval.
QString ImportedOrdersOverLimitMessage(const QStringList& orders);
QString ImportedOrdersNotReadyMessage(const QStringList& orders);
