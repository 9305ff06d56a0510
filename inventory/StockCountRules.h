#pragma once
// The rules of count entry over the item-location rows (ITEMLOCS): the item's
// class, description and stocking unit beside each row, what may be typed
// into Actual Count and New Unit Rate, the warning when a row of a location
// not prepared is edited, the two orders of the rows, the filter and the
// cells that stand out.

#include <functional>

#include <QString>
#include <QStringList>

class TQZDM;
class TtbTable;

namespace inventory {

// Attaches the rules to rows (an ITEMLOCS table, closed) with items (ITMMASTR,
// open on its item code) for the item's fields. notPrepared is called when a
// row of a location not prepared enters edit; the edit goes on.
void AttachStockCountRules(TQZDM& module, TtbTable& rows, TtbTable& items, std::function<void()> notPrepared);

// The picture of Actual Count: an optional minus, up to 11 digits, up to 4
// decimals. The stored count holds 10 characters: a longer one is refused
// with CountTooLongText and the row keeps its count.
QString CountPicture();

// The key order of the rows when the title of fieldName is clicked:
// "location;itemcode" for the item code, "location;binlocation" for the bin;
// empty for any other column.
QString StockCountOrder(const QString& fieldName);

// The fields the filter offers, "field\tlabel".
QStringList StockCountFilterFields();
// The filter that keeps the rows whose field begins with text (a number
// field: equals it); the text stays a quoted value. Empty for an empty text.
QString StockCountFilter(const QString& field, const QString& text);

enum class CountCell { Plain, Entered, Fixed };
// How a cell of the count grid stands out: the columns that cannot be edited
// are Fixed, so is New Unit Rate of a LIFO or FIFO item; an Actual Count
// typed and a New Unit Rate other than "0.0000" are Entered.
CountCell StockCountCell(const QString& fieldName, const QString& shownText, int costingMethod);

}
