#include "receiving/ReceiptStock.h"

#include <optional>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "receiving/ReceiptLayers.h"

namespace {

TField& stockField(const TDataSet& table, const char* name) { return table.FieldByName(QLatin1String(name)); }
QString stockText(const TDataSet& table, const char* name) { return stockField(table, name).AsString(); }
double stockNumber(const TDataSet& table, const char* name) { return stockField(table, name).AsFloat(); }

void stockAdd(TDataSet& table, const char* name, double amount)
{
    TField& field = stockField(table, name);
    field.SetAsFloat(field.AsFloat() + amount);
}

void stockOpen(TtbTable& table, const char* file, const char* index)
{
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.Open();
}

bool stockEditing(const TDataSet& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

// The unit cost a receipt line sets: its rate per stocking unit, else its
// value per stocking unit; nothing when neither can be worked out.
std::optional<double> receivedUnitCost(const TDataSet& line)
{
    const double rate = stockNumber(line, "recrate");
    const double factor = stockNumber(line, "recconvfact");
    if (rate != 0 && factor != 0)
        return rate / factor;
    const double units = stockNumber(line, "recqtyinsum");
    if (units != 0)
        return stockNumber(line, "valuereceived") / units;
    return std::nullopt;
}

// The value the line brings into stock: its own value and its shares of the
// add-ons of its vendor and of other vendors.
double stockedValue(const TDataSet& line)
{
    return RoundCurrency(stockNumber(line, "valuereceived") + stockNumber(line, "prorateamount")
        + stockNumber(line, "altsupprorate"));
}

bool receivedIntoStock(const TDataSet& line)
{
    return stockText(line, "job").trimmed().isEmpty() && stockText(line, "equipment").trimmed().isEmpty();
}

constexpr int kReturnAuthority = 5;
constexpr int kStockReceipt = 1;
constexpr int kLayerReversal = 2;

bool costedByLayers(int method) { return method == 3 || method == 4; }

}

ReceiptStock::ReceiptStock(TQZDM& module)
    : module_(module)
    , items_(&module.KQDATA)
    , locations_(&module.KQDATA)
    , vendorItems_(&module.KQDATA)
    , stockTrans_(&module.KQDATA)
    , layers_(&module.KQDATA)
    , orders_(&module.KQDATA)
{
    stockOpen(items_, "itmmastr", "itemcode");
    stockOpen(locations_, "itemlocs", "itemcode;location");
    stockOpen(vendorItems_, "icsuppitms", "itemcode;supplier");
    stockOpen(stockTrans_, "ictrans", "counter");
    stockOpen(layers_, "icvtrans", "ictranid");
    stockOpen(orders_, "poheader", "ponumber");
}

bool ReceiptStock::ItemExists(const QString& item) { return items_.FindKey({ item.trimmed() }); }

QString ReceiptStock::MissingItemMessage(const TDataSet& line)
{
    return QStringLiteral("Receipt line %1 names item %2, which is not in the item master.\r"
                          "The receipt cannot be posted.")
        .arg(stockField(line, "receiptlineno").AsLargeInt())
        .arg(stockText(line, "itemcode").trimmed());
}

QString ReceiptStock::LineLocation(const TDataSet& line)
{
    QString location = stockText(line, "location").trimmed();
    if (location.isEmpty() && orders_.FindKey({ stockText(line, "ponumber").trimmed() }))
        location = stockText(orders_, "stocklocation").trimmed();
    return location.isEmpty() ? CtlDefaultLocation : location;
}

bool ReceiptStock::EditLocation(const QString& item, const QString& location)
{
    if (locations_.FindKey({ item, location })) {
        locations_.Edit();
        return true;
    }
    locations_.Append();
    stockField(locations_, "itemcode").SetAsString(item);
    stockField(locations_, "location").SetAsString(location);
    return false;
}

void ReceiptStock::PostItemReceiptLine(TDataSet& line, const ReceiptStockContext& receipt, int potype)
{
    const QString item = stockText(line, "itemcode").trimmed();
    if (!items_.FindKey({ item }))
        throw Exception(MissingItemMessage(line));
    items_.Edit();
    stockField(items_, "lastreceiveddate").SetAsDate(receipt.recDate);
    const std::optional<double> unitCost = receivedUnitCost(line);
    if (unitCost)
        stockField(items_, "mostrecentcost").SetAsFloat(*unitCost);

    if (vendorItems_.FindKey({ item, receipt.vendor.trimmed() })) {
        vendorItems_.Edit();
    } else {
        vendorItems_.Append();
        stockField(vendorItems_, "itemcode").SetAsString(item);
        stockField(vendorItems_, "supplier").SetAsString(receipt.vendor);
    }
    if (unitCost)
        stockField(vendorItems_, "mostrecentprice").SetAsFloat(*unitCost);
    vendorItems_.Post();

    if (receivedIntoStock(line)) {
        const double units = stockNumber(line, "recqtyinsum");
        const double value = stockedValue(line);
        // What this receipt received, and for a line it completes what will
        // now never come, leaves the quantity on order; a return never was on order.
        const bool onOrder = potype != kReturnAuthority && !stockText(line, "ponumber").trimmed().isEmpty();
        const double offOrder = units + stockNumber(line, "notrecqty");
        if (onOrder)
            stockAdd(items_, "quantityonorder", -offOrder);
        const QString location = LineLocation(line);
        if (!stockField(items_, "nonstockitem").AsBoolean()) {
            stockAdd(items_, "quantityonhand", units);
            stockAdd(items_, "valueonhand", value);
            const bool found = EditLocation(item, location);
            stockField(locations_, "lastreceiveddate").SetAsDate(receipt.recDate);
            stockAdd(locations_, "qtyonhand", units);
            stockAdd(locations_, "valueonhand", value);
            if (found && onOrder)
                stockAdd(locations_, "qtyonorder", -offOrder);
            locations_.Post();
        }

        stockTrans_.Append();
        stockField(stockTrans_, "referenceno").SetAsString(receipt.receiptNumber);
        stockField(stockTrans_, "vendor").SetAsString(receipt.vendor);
        stockField(stockTrans_, "date").SetAsDate(receipt.recDate);
        stockField(stockTrans_, "accountingdate").SetAsDate(receipt.recDate);
        stockField(stockTrans_, "transactiontype").SetAsInteger(kStockReceipt);
        stockField(stockTrans_, "invoiceno").SetAsString(receipt.reference);
        stockField(stockTrans_, "itemcode").SetAsString(item);
        stockField(stockTrans_, "quantity").SetAsFloat(units);
        stockField(stockTrans_, "cost").SetAsFloat(value);
        stockField(stockTrans_, "description").SetAsString(stockText(line, "description"));
        stockField(stockTrans_, "debitac").SetAsString(stockText(line, "glaccount"));
        stockField(stockTrans_, "location").SetAsString(location);
        stockField(stockTrans_, "datestamp").SetAsDate(QDate::currentDate());
        stockField(stockTrans_, "operator").SetAsString(UserID);
        stockField(stockTrans_, "porderno").SetAsString(stockText(line, "ponumber"));
        // Receipts reach the host through the invoice, not the stock send.
        stockField(stockTrans_, "kqupdate").SetAsString(QStringLiteral("T"));
        stockField(stockTrans_, "kqpostseq").SetAsInteger(0);
        stockTrans_.Post();
        if (!stockEditing(line))
            line.Edit();
        stockField(line, "ictranid").SetAsInteger(stockField(stockTrans_, "counter").AsLargeInt());
        line.Post();

        if (costedByLayers(stockField(items_, "costingmethod").AsInteger())) {
            if (units >= 0)
                OpenReceiptLayer(module_, layers_, stockTrans_, receipt.recDate, units, value);
            else
                ConsumeReceiptLayers(module_, stockTrans_, -units);
        }
    }
    items_.Post();
}

void ReceiptStock::ReverseItemReceiptLine(TDataSet& line, const QDate& recDate, int potype)
{
    const QString item = stockText(line, "itemcode").trimmed();
    if (!items_.FindKey({ item }))
        return;
    items_.Edit();
    if (receivedIntoStock(line)) {
        const double units = stockNumber(line, "recqtyinsum");
        const double value = stockedValue(line);
        const bool onOrder = potype != kReturnAuthority && !stockText(line, "ponumber").trimmed().isEmpty();
        const double backOnOrder = units + stockNumber(line, "notrecqty");
        if (onOrder)
            stockAdd(items_, "quantityonorder", backOnOrder);
        if (!stockField(items_, "nonstockitem").AsBoolean()) {
            stockAdd(items_, "quantityonhand", -units);
            stockAdd(items_, "valueonhand", -value);
            EditLocation(item, LineLocation(line));
            stockAdd(locations_, "qtyonhand", -units);
            stockAdd(locations_, "valueonhand", -value);
            if (onOrder)
                stockAdd(locations_, "qtyonorder", backOnOrder);
            locations_.Post();
        }
        const qint64 counter = stockField(line, "ictranid").AsLargeInt();
        if (counter != 0 && stockTrans_.FindKey({ counter })) {
            if (costedByLayers(stockField(items_, "costingmethod").AsInteger())) {
                layers_.SetRange({ counter }, { counter });
                bool found = false;
                for (layers_.First(); !layers_.Eof(); layers_.Next())
                    if (stockField(layers_, "trantype").AsInteger() == 1) {
                        found = true;
                        break;
                    }
                if (found) {
                    const double original = stockNumber(layers_, "origqty");
                    const double remaining = stockNumber(layers_, "currqty");
                    const double remainingValue = stockNumber(layers_, "currvalue");
                    const qint64 id = stockField(layers_, "id").AsLargeInt();
                    layers_.Edit();
                    stockField(layers_, "currqty").SetAsFloat(0);
                    stockField(layers_, "currvalue").SetAsFloat(0);
                    layers_.Post();
                    layers_.CancelRange();
                    layers_.Append();
                    stockField(layers_, "itemcode").SetAsString(stockText(stockTrans_, "itemcode"));
                    stockField(layers_, "location").SetAsString(stockText(stockTrans_, "location"));
                    stockField(layers_, "trantype").SetAsInteger(kLayerReversal);
                    stockField(layers_, "trandate").SetAsDate(QDate::currentDate());
                    stockField(layers_, "ictranid").SetAsInteger(counter);
                    stockField(layers_, "origqty").SetAsFloat(-remaining);
                    stockField(layers_, "origvalue").SetAsFloat(-remainingValue);
                    stockField(layers_, "id").SetAsInteger(id);
                    layers_.Post();
                    // What was issued from the layer comes out of the item's other layers.
                    if (remaining < original)
                        AdjustReceiptLayers(module_, stockTrans_, recDate, remaining - original);
                }
                layers_.CancelRange();
            }
            stockTrans_.Delete();
        }
        if (!stockEditing(line))
            line.Edit();
        stockField(line, "ictranid").SetAsInteger(0);
        line.Post();
    }
    items_.Post();
}
