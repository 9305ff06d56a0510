#include "orders/QuantitiesOnOrder.h"

QuantitiesOnOrder::QuantitiesOnOrder(TtbDatabase& database)
    : items_(&database)
    , itemLocations_(&database)
    , newItemLocations_(&database)
{
    // Both are wide records found by key to change one quantity: only the
    // key and that quantity are read (the update writes the quantity alone).
    items_.SetTableName(QStringLiteral("itmmastr"));
    items_.SetIndexFieldNames(QStringLiteral("itemcode"));
    items_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("quantityonorder") });
    itemLocations_.SetTableName(QStringLiteral("itemlocs"));
    itemLocations_.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    itemLocations_.SetFieldsRead(
        { QStringLiteral("itemcode"), QStringLiteral("location"), QStringLiteral("qtyonorder") });
    newItemLocations_.SetTableName(QStringLiteral("itemlocs"));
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
    locationOnOrder_ = &itemLocations_.FieldByName(QStringLiteral("qtyonorder"));
}

// A missing (item, location) is rare: its record, written whole, goes
// through a table of whole records opened the first time one is needed.
void QuantitiesOnOrder::appendItemLocation(const QString& itemCode, const QString& location, double units)
{
    if (!newItemLocations_.Active())
        newItemLocations_.Open();
    newItemLocations_.Append();
    newItemLocations_.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode);
    newItemLocations_.FieldByName(QStringLiteral("location")).SetAsString(location);
    newItemLocations_.FieldByName(QStringLiteral("qtyonorder")).SetAsFloat(units);
    newItemLocations_.Post();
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
        itemLocations_.Post();
    } else {
        appendItemLocation(itemCode, location, locationUnits);
    }
}

bool QuantitiesOnOrder::HasItem(const QString& itemCode)
{
    openItems();
    return items_.FindKey({ itemCode });
}
