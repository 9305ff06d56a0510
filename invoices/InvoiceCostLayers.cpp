/*
 * Moves stock quantities, stock values and cost layers as a supplier invoice is posted or taken
 * back. PostLineStock and UnpostLineStock mirror each other for lines that carry an item, and are
 * tied together by the stock transaction counter in the line's ictransid. PostCostDifference and
 * UnpostCostDifference do the same for receipt lines and are tied by ictranidconf, which the
 * posting step writes itself. The methods share the cursors in Tables, so a record found by one
 * step stays current for a later Edit, and moving a cursor in between would change the wrong
 * record. Layer work has to follow the Post of its stock transaction, because the layer calls are
 * handed that record.
 */
#include "invoices/InvoiceCostLayers.h"

#include <cmath>
#include <optional>

#include "data/ControlSettings.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "invoices/InvoiceRecords.h"
#include "inventory/CostLayers.h"
#include "inventory/StockTransactions.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "receiving/ReceiptLayers.h"
#include "receiving/ReceiptStock.h"

namespace {

using fieldaccess::add;
using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Rounds the new total rather than the amount added, so the stored value stays a currency figure
// after repeated bookings. The caller must have the record in edit or insert state and posts it
// afterwards. Quantities go through add instead.
void invStockAdd(TDataSet& table, const char* name, double amount)
{
    TField& field = fieldOf(table, name);
    field.SetAsFloat(RoundCurrencyAwayFromZero(field.AsFloat() + amount));
}

// What a receipt line's confirmation changes against what its receipt booked.
struct ConfirmedDifference {
    // In stocking units, confirmed minus received: negative when the invoice confirms fewer units
    // than the receipt booked. The value below has the same sign convention.
    double quantity = 0;
    double value = 0;
    // Per stocking unit; none when the confirmed stock quantity is 0 (no
    // quantity confirmed, or a receipt factor of 0).
    std::optional<double> unitCost;
};

// With 9 confirmed at a factor of 12 against 120 units received, the quantity is 108 - 120 = -12.
// If 216.00 is confirmed against 240.00 received, the value is -24.00 and the unit cost 216 / 108
// = 2.00. Quantity and value are independent, so either can be zero while the other is not.
ConfirmedDifference confirmedDifference(const TDataSet& line)
{
    ConfirmedDifference difference;
    // The confirmed quantity has to be converted first, because recqtyinsum is compared and
    // subtracted as it stands, without a factor.
    const double confirmedUnits = number(line, "confirmedqty") * number(line, "recconvfact");
    const double receivedUnits = number(line, "recqtyinsum");
    if (confirmedUnits != receivedUnits)
        difference.quantity = confirmedUnits - receivedUnits;
    const double confirmedValue = number(line, "confirmedvalue");
    const double receivedValue = number(line, "valuereceived");
    if (confirmedValue != receivedValue)
        difference.value = RoundCurrency(confirmedValue - receivedValue);
    if (confirmedUnits != 0)
        difference.unitCost = confirmedValue / confirmedUnits;
    return difference;
}

}

// These cursors belong to this object and are separate from the module's own tables, so moving
// them does not disturb the entry windows. The constructor binds them to the database first and
// opens them in its body. The key named at opening fixes the order of the values in FindKey: item
// then location, item then vendor.
struct InvoiceCostLayers::Tables {
    explicit Tables(TtbDatabase& database)
        : items(&database)
        , locations(&database)
        , vendorItems(&database)
        , stockTrans(&database)
        , layers(&database)
        , layersByItem(&database)
        , orderLines(&database)
        , orders(&database)
    {
        OpenInvoiceTable(items, "itmmastr", "itemcode");
        OpenInvoiceTable(locations, "itemlocs", "itemcode;location");
        OpenInvoiceTable(vendorItems, "icsuppitms", "itemcode;supplier");
        OpenInvoiceTable(stockTrans, "ictrans", "counter");
        // This cursor and layersByItem both read icvtrans. One is searched by stock transaction,
        // the other serves the search for the next layer to draw from, so neither has to switch
        // its order during a run.
        OpenInvoiceTable(layers, "icvtrans", "ictranid");
        inventory::OpenLayerTable(layersByItem);
        GuardInvoiceTable(layersByItem, "icvtrans");
        OpenInvoiceTable(orderLines, "podetail", "polineno");
        OpenInvoiceTable(orders, "poheader", "ponumber");
    }
    // The layer file by stock transaction and in the order of the open
    // layers, open for the whole run like the other tables.
    TtbTable items, locations, vendorItems, stockTrans, layers, layersByItem, orderLines, orders;
};

// Opens the tables at once, so a table that cannot be opened fails here and not halfway through a
// posting. The module is kept by reference and must outlive this object.
InvoiceCostLayers::InvoiceCostLayers(TQZDM& module, InvoiceStockContext invoice)
    : tables_(std::make_unique<Tables>(module.KQDATA))
    , module_(module)
    , invoice_(std::move(invoice))
{
}

// Defined here because Tables is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
InvoiceCostLayers::~InvoiceCostLayers() = default;

QString InvoiceCostLayers::IssuedStockMessage()
{
    return QStringLiteral("You cannot unpost this invoice because issues have already been processed against "
                          "the stock received!");
}

namespace {

// Keeps the vendor's latest price for an item. Without a price an existing record is left
// untouched, but a missing one is still created, so the link between item and vendor is on file
// either way.
void setVendorPrice(
    TtbTable& vendorItems, const QString& item, const QString& vendor, std::optional<double> price)
{
    if (vendorItems.FindKey({ item, vendor.trimmed() })) {
        if (!price)
            return;
        vendorItems.Edit();
    } else {
        vendorItems.Append();
        fieldOf(vendorItems, "itemcode").SetAsString(item);
        fieldOf(vendorItems, "supplier").SetAsString(vendor);
    }
    if (price)
        fieldOf(vendorItems, "mostrecentprice").SetAsFloat(*price);
    vendorItems.Post();
}

// Whether the layer (kind 1) the stock transaction counter opened still holds units.
bool layerHasStock(TtbTable& layers, qint64 counter)
{
    // The range can hold records of other kinds for the same transaction, so the kind is tested
    // before currqty is read. The scan moves the cursor, which is why callers keep the layer's
    // bookmark and not the current position.
    layers.SetRange({ counter }, { counter });
    bool held = false;
    for (layers.First(); !layers.Eof(); layers.Next())
        if (fieldOf(layers, "trantype").AsInteger() == int(inventory::LayerKind::Layer))
            held = number(layers, "currqty") > 0;
    // The same cursor is searched by key and bookmark afterwards, and a range left in place would
    // hide the other transactions' layers.
    layers.CancelRange();
    return held;
}

// Posting and unposting both resolve a blank location through here, so they look for the same
// itemlocs record.
QString invoiceLineLocation(const TDataSet& line)
{
    const QString location = text(line, "location").trimmed();
    return location.isEmpty() ? CtlDefaultLocation : location;
}

}

// Updates the item, then its location, then the vendor's price, and last writes the stock
// transaction with its layer. The counter is handed back and not stored on the line here;
// UnpostLineStock later expects it in the line's ictransid.
qint64 InvoiceCostLayers::PostLineStock(const TDataSet& line)
{
    Tables& t = *tables_;
    const QString item = text(line, "itemcode").trimmed();
    if (!t.items.FindKey({ item }))
        return 0;
    // With no unit cost the item's most recent cost and the vendor's price keep their former
    // figures, while quantity and value are still booked.
    const std::optional<double> unitCost = LineUnitCost(line, "rate", "convfact", "qtyinsum");
    const double units = number(line, "qtyinsum");
    // UnpostLineStock calls the same function on the line, so the value it subtracts equals the
    // one added here as long as the line is unchanged.
    const double cost = StockedValue(line);
    const QString location = invoiceLineLocation(line);
    t.items.Edit();
    fieldOf(t.items, "lastreceiveddate").SetAsDate(invoice_.invDate);
    if (unitCost)
        fieldOf(t.items, "mostrecentcost").SetAsFloat(*unitCost);
    // A non-stock item skips the quantity and value figures, but it still gets its received date,
    // its cost and the stock transaction below.
    if (!fieldOf(t.items, "nonstockitem").AsBoolean()) {
        add(t.items, "quantityonhand", units);
        invStockAdd(t.items, "valueonhand", cost);
        if (t.locations.FindKey({ item, location })) {
            t.locations.Edit();
        } else {
            // The first receipt at a location creates its record, and the additions below then
            // become its opening figures.
            t.locations.Append();
            fieldOf(t.locations, "itemcode").SetAsString(item);
            fieldOf(t.locations, "location").SetAsString(location);
        }
        fieldOf(t.locations, "lastreceiveddate").SetAsDate(invoice_.invDate);
        add(t.locations, "qtyonhand", units);
        invStockAdd(t.locations, "valueonhand", cost);
        t.locations.Post();
    }
    const bool layered = CostedByLayers(fieldOf(t.items, "costingmethod").AsInteger());
    t.items.Post();
    setVendorPrice(t.vendorItems, item, invoice_.vendor, unitCost);

    TtbTable& tran = t.stockTrans;
    tran.Append();
    fieldOf(tran, "transactiontype").SetAsInteger(int(inventory::StockTransactionType::StockReceipt));
    fieldOf(tran, "itemcode").SetAsString(item);
    fieldOf(tran, "location").SetAsString(location);
    fieldOf(tran, "quantity").SetAsFloat(units);
    fieldOf(tran, "cost").SetAsFloat(cost);
    fieldOf(tran, "vendor").SetAsString(invoice_.vendor);
    fieldOf(tran, "invoiceno").SetAsString(invoice_.invoice);
    fieldOf(tran, "referenceno").SetAsString(text(line, "invoiceno"));
    fieldOf(tran, "date").SetAsDate(invoice_.invDate);
    fieldOf(tran, "accountingdate").SetAsDate(invoice_.invDate);
    fieldOf(tran, "datestamp").SetAsDate(today_);
    fieldOf(tran, "operator").SetAsString(UserID);
    fieldOf(tran, "description").SetAsString(text(line, "description"));
    fieldOf(tran, "kqupdate").SetAsString(inventory::SentFlag());
    fieldOf(tran, "kqpostseq").SetAsInteger(0);
    tran.Post();
    // Read from the record after Post, since nothing here assigns the counter. It is the value the
    // caller needs to find this transaction again.
    const qint64 counter = fieldOf(tran, "counter").AsLargeInt();
    // A layer that cannot be numbered or written ends the posting: stock
    // without its layer would be value no issue can draw.
    if (layered)
        OpenReceiptLayer(module_, t.layers, tran, invoice_.invDate, units, cost);
    return counter;
}

// The layer is examined before the item or location figures change, so a refusal comes ahead of
// those writes. The received date, most recent cost and vendor price set by PostLineStock are not
// put back.
void InvoiceCostLayers::UnpostLineStock(const TDataSet& line)
{
    Tables& t = *tables_;
    const QString item = text(line, "itemcode").trimmed();
    if (!t.items.FindKey({ item }))
        return;
    const qint64 counter = fieldOf(line, "ictransid").AsLargeInt();
    if (counter != 0 && t.stockTrans.FindKey({ counter })) {
        // The line's layer, found where LayerOpenedBy leaves the table.
        if (CostedByLayers(fieldOf(t.items, "costingmethod").AsInteger())
            && LayerOpenedBy(t.layers, counter) >= 0) {
            // A layer that was partly issued cannot be removed, because the issues took their cost
            // from it. With origqty 100 and currqty 60, 40 units are gone and the unposting stops
            // here.
            if (number(t.layers, "currqty") != number(t.layers, "origqty"))
                throw Exception(IssuedStockMessage());
            t.layers.DeleteAt(t.layers.GetBookmark());
        }
        // By their bookmarks: Delete would read the record after each to
        // stand on, and the next line finds its own by key.
        t.stockTrans.DeleteAt(t.stockTrans.GetBookmark());
    }
    // Matches the branch in PostLineStock: a non-stock item had no quantity or value added, so
    // there is none to take off.
    if (fieldOf(t.items, "nonstockitem").AsBoolean())
        return;
    const double units = number(line, "qtyinsum");
    const double cost = StockedValue(line);
    t.items.Edit();
    add(t.items, "quantityonhand", -units);
    invStockAdd(t.items, "valueonhand", -cost);
    t.items.Post();
    if (t.locations.FindKey({ item, invoiceLineLocation(line) })) {
        t.locations.Edit();
        add(t.locations, "qtyonhand", -units);
        invStockAdd(t.locations, "valueonhand", -cost);
        t.locations.Post();
    }
}

// Checks the records, writes the adjustment, moves the layers, links the receipt line, and then
// updates location and item. The layers come before the stock figures because the draws can change
// the value that is finally booked.
void InvoiceCostLayers::PostCostDifference(TDataSet& receiptLine)
{
    Tables& t = *tables_;
    const ConfirmedDifference difference = confirmedDifference(receiptLine);
    if (difference.quantity == 0 && difference.value == 0)
        return;
    const QString item = text(receiptLine, "itemcode").trimmed();
    // The location the receipt booked the stock at, which its transaction holds.
    QString location = text(receiptLine, "location").trimmed();
    const qint64 receiptTran = fieldOf(receiptLine, "ictranid").AsLargeInt();
    if (receiptTran != 0 && t.stockTrans.FindKey({ receiptTran }))
        location = text(t.stockTrans, "location").trimmed();
    if (location.isEmpty())
        location = CtlDefaultLocation;
    // This check and the next come before the first write, so a refusal leaves nothing behind from
    // this line. They also leave both cursors on the records edited at the end.
    if (!t.items.FindKey({ item }))
        throw InvoiceStockRefusal(
            QStringLiteral("Receipt line %1 names item %2, which is not in the item master.\r"
                           "The invoice cannot be posted.")
                .arg(fieldOf(receiptLine, "receiptlineno").AsLargeInt())
                .arg(item));
    const bool stocked = !fieldOf(t.items, "nonstockitem").AsBoolean();
    if (stocked && !t.locations.FindKey({ item, location }))
        throw InvoiceStockRefusal(
            QStringLiteral("Receipt line %1 names item %2 at location %3, which the item has no record of.\r"
                           "The invoice cannot be posted.")
                .arg(fieldOf(receiptLine, "receiptlineno").AsLargeInt())
                .arg(item, location));

    TtbTable& tran = t.stockTrans;
    tran.Append();
    fieldOf(tran, "transactiontype").SetAsInteger(int(inventory::StockTransactionType::ReceiptAdjustment));
    fieldOf(tran, "itemcode").SetAsString(item);
    fieldOf(tran, "location").SetAsString(location);
    fieldOf(tran, "quantity").SetAsFloat(difference.quantity);
    // The value the confirmation changed; a decrease drawn from the layers
    // may settle on another below, once the draws are known.
    fieldOf(tran, "cost").SetAsFloat(difference.value);
    fieldOf(tran, "vendor").SetAsString(invoice_.vendor);
    fieldOf(tran, "invoiceno").SetAsString(invoice_.invoice);
    fieldOf(tran, "referenceno").SetAsString(invoice_.invoice);
    fieldOf(tran, "porderno").SetAsString(text(receiptLine, "ponumber"));
    fieldOf(tran, "date").SetAsDate(invoice_.invDate);
    fieldOf(tran, "accountingdate").SetAsDate(invoice_.invDate);
    fieldOf(tran, "datestamp").SetAsDate(today_);
    fieldOf(tran, "operator").SetAsString(UserID);
    fieldOf(tran, "kqupdate").SetAsString(inventory::SentFlag());
    fieldOf(tran, "kqpostseq").SetAsInteger(0);
    tran.Post();

    // The value that location, item and transaction will finally move by. It differs from the
    // confirmed difference in one case: a decrease whose remainder finds no layer to settle on.
    double change = difference.value;
    if (CostedByLayers(fieldOf(t.items, "costingmethod").AsInteger())) {
        const QDate& today = today_;
        const long long own = receiptTran != 0 ? LayerOpenedBy(t.layers, receiptTran) : -1;
        if (difference.quantity < 0) {
            // The units go from where issues would take them; the value
            // then moves by exactly what the confirmation changed, the rest
            // settled on the receipt's own layer (else on the next layer
            // with stock), so no layer keeps value its units do not carry.
            const double taken
                = DrawReceiptLayers(module_, t.layersByItem, t.layers, tran, today, -difference.quantity);
            // Taken is the value the draws removed, as a positive figure. For a difference of -12
            // units and -24.00, draws worth 30.00 leave a rest of -24 + 30 = 6.00 to put back. The
            // layers then move by -30 + 6 = -24.00 in total. Without a layer for the rest, the
            // change becomes -30.00.
            const double rest = RoundCurrency(difference.value + taken);
            // Tested after the draws, because they may just have emptied the receipt's own layer.
            // Value must not be placed on a layer without units.
            long long target = own >= 0 && layerHasStock(t.layers, receiptTran) ? own : -1;
            if (target < 0)
                target = NextLayerWithStock(module_, t.layersByItem, item, location);
            if (rest != 0 && target >= 0)
                ShiftReceiptLayer(t.layers, tran, target, today, 0, rest);
            change = target >= 0 ? difference.value : RoundCurrency(-taken);
        } else {
            // An increase goes on the receipt's own layer, else on the one
            // issues would take next; with neither, the stock moves by the
            // differences alone.
            const long long target
                = own >= 0 ? own : NextLayerWithStock(module_, t.layersByItem, item, location);
            if (target >= 0)
                ShiftReceiptLayer(t.layers, tran, target, today, difference.quantity, difference.value);
        }
    }

    // The caller may already have the line in edit state, so Edit is called only when it is not.
    if (!editing(receiptLine))
        receiptLine.Edit();
    fieldOf(receiptLine, "ictranidconf").SetAsInteger(fieldOf(tran, "counter").AsLargeInt());
    receiptLine.Post();
    // UnpostCostDifference takes back the cost stored on this transaction, so it must equal the
    // value booked to the item and location.
    if (change != difference.value) {
        tran.Edit();
        fieldOf(tran, "cost").SetAsFloat(change);
        tran.Post();
    }

    if (stocked) {
        t.locations.Edit();
        add(t.locations, "qtyonhand", difference.quantity);
        invStockAdd(t.locations, "valueonhand", change);
        t.locations.Post();
    }
    t.items.Edit();
    if (stocked) {
        add(t.items, "quantityonhand", difference.quantity);
        invStockAdd(t.items, "valueonhand", change);
    }
    // A line confirmed at a value of 0 has a unit cost of 0 when units are confirmed. That must
    // not overwrite the last real cost or the vendor's price.
    const bool newCost = difference.unitCost && number(receiptLine, "confirmedvalue") != 0;
    if (newCost)
        fieldOf(t.items, "mostrecentcost").SetAsFloat(*difference.unitCost);
    t.items.Post();
    if (newCost)
        setVendorPrice(t.vendorItems, item, invoice_.vendor, difference.unitCost);
}

// Works from the quantity and cost stored on the adjustment, not from the receipt line, so it
// reverses what was booked even when the confirmed figures have changed since.
void InvoiceCostLayers::UnpostCostDifference(TDataSet& receiptLine)
{
    Tables& t = *tables_;
    const qint64 counter = fieldOf(receiptLine, "ictranidconf").AsLargeInt();
    if (counter == 0)
        return;
    if (t.stockTrans.FindKey({ counter })) {
        const QString item = text(t.stockTrans, "itemcode").trimmed();
        const QString location = text(t.stockTrans, "location").trimmed();
        const double quantity = number(t.stockTrans, "quantity");
        const double cost = number(t.stockTrans, "cost");
        if (t.items.FindKey({ item })) {
            if (!fieldOf(t.items, "nonstockitem").AsBoolean()) {
                t.items.Edit();
                add(t.items, "quantityonhand", -quantity);
                invStockAdd(t.items, "valueonhand", -cost);
                t.items.Post();
                if (t.locations.FindKey({ item, location })) {
                    t.locations.Edit();
                    add(t.locations, "qtyonhand", -quantity);
                    invStockAdd(t.locations, "valueonhand", -cost);
                    t.locations.Post();
                }
            }
        }
        // The layer records are found through the adjustment's counter and are reversed before the
        // transaction that carries it is deleted.
        ReverseLayerRecords(t.layers, t.layersByItem, counter);
        // By its bookmark, as above.
        t.stockTrans.DeleteAt(t.stockTrans.GetBookmark());
    }
    // The link is cleared even when the transaction was not found, so a second call returns at the
    // test for 0.
    if (!editing(receiptLine))
        receiptLine.Edit();
    fieldOf(receiptLine, "ictranidconf").SetAsInteger(0);
    receiptLine.Post();
}

// With all three quantities at 0, value alone decides: 500.00 received against 450.00 confirmed is
// true, and equal values are false.
bool InvoiceCostLayers::UnderConfirmed(const TDataSet& receiptLine)
{
    return fieldOf(receiptLine, "polineno").AsLargeInt() >= 1 && number(receiptLine, "origpoqty") == 0
        && number(receiptLine, "qtyreceived") == 0 && number(receiptLine, "confirmedqty") == 0
        && number(receiptLine, "valuereceived") > number(receiptLine, "confirmedvalue");
}

void InvoiceCostLayers::ReopenUnderConfirmedLine(const TDataSet& receiptLine)
{
    Tables& t = *tables_;
    if (!UnderConfirmed(receiptLine))
        return;
    const qint64 orderLine = fieldOf(receiptLine, "polineno").AsLargeInt();
    // Written only when the line is marked completed, so an order line that is already open is not
    // stored again.
    if (t.orderLines.FindKey({ orderLine }) && fieldOf(t.orderLines, "completed").AsBoolean()) {
        t.orderLines.Edit();
        fieldOf(t.orderLines, "completed").SetAsBoolean(false);
        t.orderLines.Post();
    }
    if (t.orders.FindKey({ text(receiptLine, "ponumber").trimmed() })
        && fieldOf(t.orders, "postatus").AsInteger() == 5) {
        t.orders.Edit();
        fieldOf(t.orders, "postatus").SetAsInteger(4);
        t.orders.Post();
    }
}
