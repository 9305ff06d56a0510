/*
 * Finds a free change-order number by probing the index upwards, then sets it in the order header.
 * DrawChangeOrderNumber posts the header itself; a caller of DrawChangeOrderNumberInEdit must post
 * it, or the number is not recorded.
 */
#include "orders/ChangeOrderNumbering.h"

#include <algorithm>

#include "orders/ChangeOrderRecords.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace orders {

namespace {

    using fieldaccess::fieldOf;

    bool numberTaken(TtbTable& changeOrders, const QString& order, int number)
    {
        return changeOrders.FindKey({ order, ChangeOrderNumberText(number) })
            || changeOrders.FindKey({ order, QString::number(number) });
    }

}

QString DrawChangeOrderNumberInEdit(TDataSet& header, TtbTable& changeOrders, ChangeOrderNumberStart start)
{
    const QString order = fieldOf(header, "ponumber").AsString();
    // Edit reads the record as stored now, inside the caller's transaction.
    header.Edit();
    // With 1, 2 and 4 held, FirstFree gives 3, while LastNumber with lastvarno 4 gives 5.
    int number = start == ChangeOrderNumberStart::FirstFree ? 1 : std::max(1, fieldOf(header, "lastvarno").AsInteger());
    while (numberTaken(changeOrders, order, number))
        ++number;
    fieldOf(header, "lastvarno").SetAsInteger(number);
    return ChangeOrderNumberText(number);
}

QString DrawChangeOrderNumber(TDataSet& header, TtbTable& changeOrders, ChangeOrderNumberStart start)
{
    const QString changeOrder = DrawChangeOrderNumberInEdit(header, changeOrders, start);
    header.Post();
    return changeOrder;
}

}
