#include "orders/QuantitiesOnOrder.h"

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

// Fields live as long as their data set: an order of many lines finds them
// once rather than by name on every line.
void QuantitiesOnOrder::openItems()
{
    if (itemOnOrder_)
        return;
    items_.Open();
    itemOnOrder_ = &items_.FieldByName(QStringLiteral("quantityonorder"));
}

void QuantitiesOnOrder::openItemLocations()
{
    if (locationOnOrder_)
        return;
    itemLocations_.Open();
    locationItem_ = &itemLocations_.FieldByName(QStringLiteral("itemcode"));
    location_ = &itemLocations_.FieldByName(QStringLiteral("location"));
    locationOnOrder_ = &itemLocations_.FieldByName(QStringLiteral("qtyonorder"));
}

void QuantitiesOnOrder::Add(
    const QString& itemCode, const QString& location, double itemUnits, double locationUnits)
{
    openItems();
    openItemLocations();
    // Both rows by their keys (item codes compare without case, as the
    // keys do); Edit keeps the row just read inside the transaction.
    if (items_.FindKey({ itemCode })) {
        items_.Edit();
        itemOnOrder_->SetAsFloat(itemOnOrder_->AsFloat() + itemUnits);
        items_.Post();
    }
    if (itemLocations_.FindKey({ itemCode, location })) {
        itemLocations_.Edit();
        locationOnOrder_->SetAsFloat(locationOnOrder_->AsFloat() + locationUnits);
    } else {
        itemLocations_.Append();
        locationItem_->SetAsString(itemCode);
        location_->SetAsString(location);
        locationOnOrder_->SetAsFloat(locationUnits);
    }
    itemLocations_.Post();
}

bool QuantitiesOnOrder::HasItem(const QString& itemCode)
{
    openItems();
    return items_.FindKey({ itemCode });
}
