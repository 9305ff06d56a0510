/*
 * Keeps quantity and value on hand in step between the item master and the item's locations. Each
 * Move finds the item, adds the same amounts to both records and saves them one after the other,
 * so only the caller's transaction undoes the first if the second fails.
 */
#include "inventory/StockFigures.h"

#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;

    void addValue(TDataSet& table, const char* field, double amount)
    {
        // The sum is rounded at each step, so the stored value never carries more than four
        // decimals.
        fieldOf(table, field).SetAsFloat(RoundCurrency(fieldOf(table, field).AsFloat() + amount));
    }

}

std::optional<double> AverageCost(double quantityOnHand, double valueOnHand)
{
    if (quantityOnHand == 0)
        return std::nullopt;
    // A value of 10 over a quantity of 3 gives 3.3333.
    return RoundCurrency(valueOnHand / quantityOnHand);
}

StockFigures::StockFigures(TQZDM& module)
    : items_(&module.KQDATA)
    , locations_(&module.KQDATA)
{
    OpenTableOn(items_, "itmmastr", "itemcode");
    OpenTableOn(locations_, "itemlocs", "itemcode;location");
}

bool StockFigures::Move(const QString& item, const QString& location, double quantity, double value)
{
    if (!items_.FindKey({ item.trimmed() }))
        throw Exception(QStringLiteral("Item ") + item.trimmed() + QStringLiteral(" not found."));
    // Tested before the first write, so false means that neither table changed.
    if (fieldOf(items_, "nonstockitem").AsBoolean())
        return false;
    items_.Edit();
    fieldaccess::add(items_, "quantityonhand", quantity);
    addValue(items_, "valueonhand", value);
    items_.Post();
    if (locations_.FindKey({ item.trimmed(), location.trimmed() })) {
        locations_.Edit();
    } else {
        locations_.Append();
        fieldOf(locations_, "itemcode").SetAsString(item.trimmed());
        fieldOf(locations_, "location").SetAsString(location.trimmed());
    }
    fieldaccess::add(locations_, "qtyonhand", quantity);
    addValue(locations_, "valueonhand", value);
    locations_.Post();
    return true;
}

}
