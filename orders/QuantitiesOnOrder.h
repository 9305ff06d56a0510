#pragma once
// The quantities on order of stock items, kept on the item (ITMMASTR
// quantityonorder) and on the item at each stock location (ITEMLOCS
// qtyonorder). Committing an order raises them by the stocking units of its
// stock lines, uncommitting lowers them; both run inside the caller's
// transaction on the documents database, record by record.

#include <QString>

#include "platform/db/Table.h"

class QuantitiesOnOrder final {
public:
    // Tables on database, opened on first use and closed with the object.
    explicit QuantitiesOnOrder(TtbDatabase& database);

    // Adds units (negative to lower) to the item's quantity on order when the
    // item is on file, and to the quantity on order of (item, location),
    // appending that row with units when it is missing. Throws EDatabaseError
    // when a file cannot be written; the caller's transaction then rolls back.
    void Add(const QString& itemCode, const QString& location, double units);
    // The same with different amounts for the item and for (item, location).
    void Add(const QString& itemCode, const QString& location, double itemUnits, double locationUnits);
    // Whether the item is on file (its code without regard to case).
    bool HasItem(const QString& itemCode);

private:
    // Each opens its table and finds the fields written there, once for
    // the object.
    void openItems();
    void openItemLocations();
    void appendItemLocation(const QString& itemCode, const QString& location, double units);

    // The item and (item, location) records, their keys and quantities on
    // order alone; newItemLocations_ whole, for a missing (item, location).
    TtbTable items_;
    TtbTable itemLocations_;
    TtbTable newItemLocations_;
    TField* itemOnOrder_ = nullptr;
    TField* locationOnOrder_ = nullptr;
};
