#pragma once
// The rules of the price lists as their windows keep them: price codes
// (ICPRICECODE) in upper case, unique without regard to case, code and
// description given together; item prices (ICPRICELIST) of items on file,
// one per item and list, never without a list; class discounts
// (ICCLASSDISC) of classes on file, a row without a class not stored; an
// item price without an item is refused. What
// the rows mean is what data/ItemPricing's LookupItemPrice reads.

#include <QStringList>

class TtbDatabase;
class TtbTable;

namespace inventory {

// Installs the code and description rules on the price codes.
void AttachPriceCodeRules(TtbTable& codes);

// Installs the item-code and store rules on the item prices of a list;
// items is the item file the codes are checked against.
void AttachItemPriceRules(TtbTable& prices, TtbTable& items);

// Installs the class rules on the class discounts; classes is the class
// file the codes are checked against.
void AttachClassDiscountRules(TtbTable& discounts, TtbTable& classes);

// Whether the breaks of a price row give unit prices (breaktype 1) rather
// than discounts: any other value, a never-set one included, is discounts.
inline bool BreaksGivePrices(int breakType) { return breakType == 1; }

// The captions of the item's user fields 3 to 6 (SYSDESC icuser3 to
// icuser6), which name the bases of discounts: entry k stands for 1 + k as a
// class discount's base and for 2 + k as a price row's discount base.
QStringList PriceBaseCaptions(TtbDatabase& database);

}
