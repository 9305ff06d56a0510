#include "orders/QuantitiesOnOrder.h"

#include <QVariantList>

QuantitiesOnOrder::QuantitiesOnOrder(TtbDatabase& database)
    : items_(&database)
    , itemLocations_(&database)
{
    items_.SetTableName(QStringLiteral("itmmastr"));
    items_.SetIndexFieldNames(QStringLiteral("itemcode"));
    itemLocations_.SetTableName(QStringLiteral("itemlocs"));
    itemLocations_.SetIndexFieldNames(QStringLiteral("itemcode;location"));
}

void QuantitiesOnOrder::Add(const QString& itemCode, const QString& location, double units)
{
    Add(itemCode, location, units, units);
}

void QuantitiesOnOrder::Add(
    const QString& itemCode, const QString& location, double itemUnits, double locationUnits)
{
    if (!items_.Active())
        items_.Open();
    if (!itemLocations_.Active())
        itemLocations_.Open();
    // Both rows by their keys (item codes compare without case, as the
    // keys do); Edit keeps the row just read inside the transaction.
    if (items_.FindKey(QVariantList { itemCode })) {
        items_.Edit();
        TField& onOrder = items_.FieldByName(QStringLiteral("quantityonorder"));
        onOrder.SetAsFloat(onOrder.AsFloat() + itemUnits);
        items_.Post();
    }
    if (itemLocations_.FindKey(QVariantList { itemCode, location })) {
        itemLocations_.Edit();
        TField& onOrder = itemLocations_.FieldByName(QStringLiteral("qtyonorder"));
        onOrder.SetAsFloat(onOrder.AsFloat() + locationUnits);
    } else {
        itemLocations_.Append();
        itemLocations_.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode);
        itemLocations_.FieldByName(QStringLiteral("location")).SetAsString(location);
        itemLocations_.FieldByName(QStringLiteral("qtyonorder")).SetAsFloat(locationUnits);
    }
    itemLocations_.Post();
}

bool QuantitiesOnOrder::HasItem(const QString& itemCode)
{
    if (!items_.Active())
        items_.Open();
    return items_.FindKey(QVariantList { itemCode });
}
