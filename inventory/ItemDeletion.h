#pragma once
// Deleting an item with its companion records. The item master calls it
// once the user has confirmed.

#include <QString>

class TQZDM;

namespace inventory {

// Refuses (Exception with the item master's text) an item that still has
// quantity on hand, quantity on order or value on hand, item-wide or at one
// of its locations; else deletes its location figures, units, alternates,
// set members, vendor items, contracts and price-list prices, then the item,
// all in one transaction. Records of other items that name it as an
// alternate or a set member stay. Throws Exception when the item is missing.
void DeleteItem(TQZDM& module, const QString& item);

}
