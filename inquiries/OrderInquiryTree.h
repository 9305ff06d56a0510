#pragma once
// The order inquiry's tree: an order, the receipts posted against it and the
// supplier invoices of each receipt. The receipt and invoice levels are those
// of every inquiry tree (data/DocumentTreeTexts.h).

#include <QString>

// "PO <number> - <vendor name> - <date>" (each trimmed).
QString OrderNodeText(const QString& ponumber, const QString& supname, const QString& podate);

// "PO <number> - <vendor name>": the history inquiry's order level.
QString HistoryOrderNodeText(const QString& ponumber, const QString& supname);

// Receipts hang under an order from "Receipt in Progress" (3) on: a pending
// or committed order has none.
bool OrderNodeHasReceipts(int postatus);

// The third tab: the host's change-order term with its first letter in upper
// case and "s" appended; "Change Orders" when the term is empty.
QString ChangeOrderTabCaption(const QString& changeOrderTerm);
