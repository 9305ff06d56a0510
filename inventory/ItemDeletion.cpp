/*
 * Removes an item and the companion rows stored under its code, after checking that it carries no
 * stock, value or open orders. The refusals come before the transaction opens, so a refused item
 * has lost nothing; the companions then go first and the item row last.
 */
#include "inventory/ItemDeletion.h"

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::number;
    using fieldaccess::text;

    void refuseStockAtLocations(TQZDM& module, const QString& item)
    {
        TtbTable locations(&module.KQDATA);
        OpenTableOn(locations, "itemlocs", "itemcode");
        locations.SetRange({ item }, { item });
        for (; !locations.Eof(); locations.Next()) {
            const QString location = text(locations, "location").trimmed();
            // Any balance other than zero refuses, a negative one too, and the message names the
            // first such location met.
            if (number(locations, "qtyonhand") != 0)
                throw Exception(QStringLiteral("Item still has quantity on hand in Location ") + location);
            if (number(locations, "valueonhand") != 0)
                throw Exception(QStringLiteral("Item still has Value on hand in Location ") + location);
        }
    }

    // The rows of a companion file whose key leads with the item.
    void deleteRowsOf(TQZDM& module, const char* file, const char* itemField, const QString& item)
    {
        TtbTable rows(&module.KQDATA);
        OpenTableOn(rows, file, itemField);
        rows.SetRange({ item }, { item });
        // Delete brings the next row of the range under the cursor, so there is no Next; the loop
        // ends when the range is empty.
        while (!rows.Eof())
            rows.Delete();
    }

}

void DeleteItem(TQZDM& module, const QString& code)
{
    const QString item = code.trimmed();
    TtbTable items(&module.KQDATA);
    OpenTableOn(items, "itmmastr", "itemcode");
    if (!items.FindKey({ item }))
        throw Exception(QStringLiteral("Item ") + item + QStringLiteral(" not found."));
    if (number(items, "quantityonhand") != 0)
        throw Exception(QStringLiteral("Item still has quantity on hand"));
    if (number(items, "quantityonorder") != 0)
        throw Exception(QStringLiteral("Item still has outstanding purchase orders."));
    if (number(items, "valueonhand") != 0)
        throw Exception(QStringLiteral("Item still has Value on Hand"));
    // The totals above can be zero while locations are not, as with 5 at one and -5 at another, so
    // each location is checked as well.
    refuseStockAtLocations(module, item);

    // One transaction: a failure part-way must not leave an item without
    // some of its companions.
    TransactionGuard transaction(module.KQDATA);
    deleteRowsOf(module, "itemlocs", "itemcode", item);
    deleteRowsOf(module, "unitsofm", "itemcode", item);
    deleteRowsOf(module, "icaltern", "itemcode", item);
    deleteRowsOf(module, "icitmset", "itemcode", item);
    deleteRowsOf(module, "icsuppitms", "itemcode", item);
    deleteRowsOf(module, "iccontract", "ITEMCODE", item);
    deleteRowsOf(module, "icpricelist", "itemcode", item);
    items.Delete();
    transaction.Commit();
}

}
