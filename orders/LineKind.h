#pragma once

#include <QString>

namespace orders {

// What an order or change-order line buys. Only stock lines move quantities on
// order, so the kind decides which files a commit touches.
enum class LineKind { Job, Equipment, Stock, Account };

// The kind follows from the filled codes alone: a job wins over an equipment,
// and an item makes a stock line only without either. Blank codes count as empty.
LineKind lineKindOf(const QString &job, const QString &equipment, const QString &item);

} // namespace orders
