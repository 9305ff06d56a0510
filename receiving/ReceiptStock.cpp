/*
 * Posts a receipt line into the item, location and vendor-item records, the stock transactions and
 * the cost layers, and takes its stock effects out again. Both directions work from a
 * ReceiptStockLine copy and share the helpers for value, location and units off order, so a
 * reversal matches its posting only while the stored line and the order line's figures stand as
 * they did. The tables are members whose current record carries over from one step to the next.
 * The ictranid kept on the line leads the reversal to the stock transaction and its layers.
 */
#include "receiving/ReceiptStock.h"

#include <algorithm>
#include <optional>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "inventory/CostLayers.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "receiving/ReceiptLayers.h"
#include "receiving/ReceiptLocks.h"

namespace {

using fieldaccess::add;
using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// A rate of 24 with a factor of 12 gives 2.00; with no rate, a value of 50 over 20 units gives
// 2.50. A line with units but no rate and no value gives 0, which callers write as a cost, whereas
// nullopt makes them keep the old one.
std::optional<double> unitCost(double perUnit, double conversion, double stockUnits, double value)
{
    if (perUnit != 0 && conversion != 0)
        return perUnit / conversion;
    if (stockUnits != 0)
        return value / stockUnits;
    return std::nullopt;
}

// The one formula behind both the dataset and the ReceiptStockLine variants. Posting adds its
// result and the reversal subtracts it, so a change here affects receipts already posted with the
// former result.
double stockedValue(double value, double prorated, double otherVendorsProrated)
{
    return RoundCurrency(value + prorated + otherVendorsProrated);
}

}

std::optional<double> LineUnitCost(
    const TDataSet& line, const char* rate, const char* factor, const char* units)
{
    return unitCost(fieldaccess::number(line, rate), fieldaccess::number(line, factor),
        fieldaccess::number(line, units), fieldaccess::number(line, "valuereceived"));
}

double StockedValue(const TDataSet& line)
{
    return stockedValue(fieldaccess::number(line, "valuereceived"), fieldaccess::number(line, "prorateamount"),
        fieldaccess::number(line, "altsupprorate"));
}

ReceiptStock::ReceiptStock(TQZDM& module)
    : module_(module)
    , items_(&module.KQDATA)
    , locations_(&module.KQDATA)
    , newLocations_(&module.KQDATA)
    , vendorItems_(&module.KQDATA)
    , stockTrans_(&module.KQDATA)
    , layers_(&module.KQDATA)
    , orders_(&module.KQDATA)
    , orderLines_(&module.KQDATA)
{
    // An item is found by its code to change a few of its 70 fields: only
    // those are read, and the update writes only what changed.
    items_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("lastreceiveddate"),
        QStringLiteral("mostrecentcost"), QStringLiteral("quantityonorder"), QStringLiteral("nonstockitem"),
        QStringLiteral("quantityonhand"), QStringLiteral("valueonhand"), QStringLiteral("costingmethod") });
    OpenReceiptTable(items_, "itmmastr", "itemcode");
    // The item at a location likewise: its key and the figures a receipt
    // moves. A missing one, written whole, goes through newLocations_.
    locations_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("location"),
        QStringLiteral("lastreceiveddate"), QStringLiteral("qtyonhand"), QStringLiteral("valueonhand"),
        QStringLiteral("qtyonorder") });
    OpenReceiptTable(locations_, "itemlocs", "itemcode;location");
    OpenReceiptTable(vendorItems_, "icsuppitms", "itemcode;supplier");
    OpenReceiptTable(stockTrans_, "ictrans", "counter");
    // The key is not unique: a layer and the draw record a reversal adds carry the same ictranid,
    // so a search by it may have to step on to the row wanted.
    OpenReceiptTable(layers_, "icvtrans", "ictranid");
    OpenReceiptTable(orders_, "poheader", "ponumber");
    OpenReceiptTable(orderLines_, "podetail", "ponumber;polineno");
}

// Texts are copied untrimmed; the methods that use them as keys trim them first. Later edits of
// the dataset do not reach the copy.
ReceiptStockLine ReceiptStockLine::Of(const TDataSet& line)
{
    ReceiptStockLine read;
    read.item = text(line, "itemcode");
    read.job = text(line, "job");
    read.equipment = text(line, "equipment");
    read.location = text(line, "location");
    read.order = text(line, "ponumber");
    read.description = text(line, "description");
    read.account = text(line, "glaccount");
    read.receiptLine = fieldOf(line, "receiptlineno").AsLargeInt();
    read.orderLine = fieldOf(line, "polineno").AsLargeInt();
    read.rate = number(line, "recrate");
    read.factor = number(line, "recconvfact");
    read.units = number(line, "recqtyinsum");
    read.value = number(line, "valuereceived");
    read.prorated = number(line, "prorateamount");
    read.otherVendorsProrated = number(line, "altsupprorate");
    read.notReceived = number(line, "notrecqty");
    read.complete = fieldOf(line, "complete").AsBoolean();
    return read;
}

namespace {

// Codes of blanks alone count as empty, so a job field holding only spaces does not keep a line
// out of stock.
bool intoStock(const QString& item, const QString& job, const QString& equipment)
{
    return !item.trimmed().isEmpty() && job.trimmed().isEmpty() && equipment.trimmed().isEmpty();
}

// LineUnitCost and StockedValue of a line read before.
std::optional<double> unitCostOf(const ReceiptStockLine& line)
{
    return unitCost(line.rate, line.factor, line.units, line.value);
}

double stockedValueOf(const ReceiptStockLine& line)
{
    return stockedValue(line.value, line.prorated, line.otherVendorsProrated);
}

}

bool ReceiptStockLine::IntoStock() const { return intoStock(item, job, equipment); }

// Reads just the three deciding fields, for callers that do not need the whole line copied.
bool ReceiptStockLine::IntoStock(const TDataSet& line)
{
    return intoStock(text(line, "itemcode"), text(line, "job"), text(line, "equipment"));
}

// After transaction 500, a line with two stocked lines ahead of it is expected to take 503. The
// result is a guess, and PostItemReceiptLine corrects the stored number if it turns out wrong.
qint64 ReceiptStock::ExpectedStockTransaction(int before) const
{
    return lastStockTransaction_ == 0 ? 0 : lastStockTransaction_ + 1 + before;
}

// With 10 ordered and 7 received, a completing line has 3 not received; with 12 received it has 0.
double ReceiptStock::NotReceivedUnits(bool complete, double unitsOrdered, double unitsReceived)
{
    return complete ? std::max(0.0, unitsOrdered - unitsReceived) : 0.0;
}

// The key is trimmed and in upper case, as UnitsOffOrder builds it; the two must stay alike or the
// figures are not found. unitsReceived has to include the receipt being posted, because
// UnitsOffOrder subtracts the line's units from it. A second call for the same order line replaces
// the first figures.
void ReceiptStock::KnowOrderLine(const QString& order, qint64 line, double unitsOrdered, double unitsReceived)
{
    knownOrderLines_.insert({ order.trimmed().toUpper(), line }, { unitsOrdered, unitsReceived });
}

// With 10 ordered, 12 received to date and 5 on this line, 7 came before and 3 were still on
// order, so 3 come off and not 5. Had the line completed an order of 10 with 6 received, all by
// this line, the full 10 would come off. When the order line is neither known nor on file there is
// no limit to apply, and the line's own units and notReceived are taken as they are.
double ReceiptStock::UnitsOffOrder(const ReceiptStockLine& line)
{
    const double units = line.units;
    const double taken = units + line.notReceived;
    const QString order = line.order.trimmed();
    const qint64 orderLine = line.orderLine;
    OrderLineUnits figures;
    if (const auto known = knownOrderLines_.constFind({ order.toUpper(), orderLine });
        known != knownOrderLines_.cend())
        figures = *known;
    else if (orderLines_.FindKey({ order, orderLine }))
        figures = { number(orderLines_, "unitsinsum"), number(orderLines_, "unitsrecinsum") };
    else
        return taken;
    // The order line's received units to date include this receipt's.
    const double receivedBefore = figures.received - units;
    // Earlier receipts may already have exceeded the order; without the floor of 0 the negative
    // rest would raise the quantity on order at posting.
    const double stillOnOrder = std::max(0.0, figures.ordered - receivedBefore);
    if (line.complete)
        return stillOnOrder;
    return std::min(taken, stillOnOrder);
}

QString ReceiptStock::MissingItemMessage(const TDataSet& line)
{
    return MissingItemMessage(fieldOf(line, "receiptlineno").AsLargeInt(), text(line, "itemcode"));
}

QString ReceiptStock::MissingItemMessage(qint64 receiptLine, const QString& item)
{
    return QStringLiteral("Receipt line %1 names item %2, which is not in the item master.\r"
                          "The receipt cannot be posted.")
        .arg(receiptLine)
        .arg(item.trimmed());
}

// The order is looked up only when the line names no location, which spares a read for the other
// lines. The result is trimmed unless it is the default location.
QString ReceiptStock::LineLocation(const ReceiptStockLine& line)
{
    QString location = line.location.trimmed();
    if (location.isEmpty() && orders_.FindKey({ line.order.trimmed() }))
        location = text(orders_, "stocklocation").trimmed();
    return location.isEmpty() ? CtlDefaultLocation : location;
}

// The caller must Post the returned row, and must use the reference rather than locations_, since
// the row may belong to either table.
TtbTable& ReceiptStock::EditLocation(const QString& item, const QString& location)
{
    if (locations_.FindKey({ item, location })) {
        locations_.Edit();
        return locations_;
    }
    // Rare: the table of whole records is opened the first time one is needed.
    if (!newLocations_.Active())
        OpenReceiptTable(newLocations_, "itemlocs", "itemcode;location");
    // The append cannot go through locations_, which holds only the fields named in the
    // constructor.
    newLocations_.Append();
    fieldOf(newLocations_, "itemcode").SetAsString(item);
    fieldOf(newLocations_, "location").SetAsString(location);
    return newLocations_;
}

// A line that gets no stock transaction is not touched, so one in edit stays in edit. Otherwise a
// line in edit is posted even when its number is already right, because its other pending changes
// still have to be stored.
void ReceiptStock::PostItemReceiptLine(TDataSet& line, const ReceiptStockContext& receipt, int potype)
{
    const qint64 counter = PostItemReceipt(ReceiptStockLine::Of(line), receipt, potype);
    // A line stored with the number it was expected to take is not
    // written again for it.
    if (counter != 0 && (editing(line) || fieldOf(line, "ictranid").AsLargeInt() != counter)) {
        if (!editing(line))
            line.Edit();
        fieldOf(line, "ictranid").SetAsInteger(counter);
        line.Post();
    }
}

// The item is looked up before anything is written, so a missing one is refused with no table
// changed by this call. Lines for a job or equipment still update the dates, costs and prices; the
// quantities, the transaction and the layer are for stocked lines alone.
qint64 ReceiptStock::PostItemReceipt(const ReceiptStockLine& line, const ReceiptStockContext& receipt, int potype)
{
    const QString item = line.item.trimmed();
    if (!items_.FindKey({ item }))
        throw Exception(MissingItemMessage(line.receiptLine, line.item));
    items_.Edit();
    fieldOf(items_, "lastreceiveddate").SetAsDate(receipt.recDate);
    // When no cost can be worked out, the item's and the vendor's last known prices stay as they
    // are instead of being overwritten with 0.
    const std::optional<double> unitCost = unitCostOf(line);
    if (unitCost)
        fieldOf(items_, "mostrecentcost").SetAsFloat(*unitCost);

    if (vendorItems_.FindKey({ item, receipt.vendor.trimmed() })) {
        vendorItems_.Edit();
    } else {
        vendorItems_.Append();
        fieldOf(vendorItems_, "itemcode").SetAsString(item);
        fieldOf(vendorItems_, "supplier").SetAsString(receipt.vendor);
    }
    if (unitCost)
        fieldOf(vendorItems_, "mostrecentprice").SetAsFloat(*unitCost);
    vendorItems_.Post();

    qint64 counter = 0;
    if (line.IntoStock()) {
        const double units = line.units;
        const double value = stockedValueOf(line);
        // What this receipt received, and for a line it completes what will
        // now never come, leaves the quantity on order; a return never was on order.
        const bool onOrder = potype != kReturnAuthorityDocument && !line.order.trimmed().isEmpty();
        // Worked out once, so the item and its location give up the same number of units.
        const double offOrder = onOrder ? UnitsOffOrder(line) : 0.0;
        if (onOrder)
            add(items_, "quantityonorder", -offOrder);
        const QString location = LineLocation(line);
        // A non-stock item keeps no quantities or values on hand, but its quantity on order has
        // been reduced above and its stock transaction is still written below.
        if (!fieldOf(items_, "nonstockitem").AsBoolean()) {
            add(items_, "quantityonhand", units);
            add(items_, "valueonhand", value);
            TtbTable& row = EditLocation(item, location);
            fieldOf(row, "lastreceiveddate").SetAsDate(receipt.recDate);
            add(row, "qtyonhand", units);
            add(row, "valueonhand", value);
            // The ordered units can only come off a location row that was already on file; a row
            // appended just now never carried them.
            if (&row == &locations_ && onOrder)
                add(row, "qtyonorder", -offOrder);
            row.Post();
        }

        // Quantity and cost keep the line's sign, so a negative line writes a negative
        // transaction. The two accounting dates follow the receipt, while datestamp is the day of
        // posting.
        stockTrans_.Append();
        fieldOf(stockTrans_, "referenceno").SetAsString(receipt.receiptNumber);
        fieldOf(stockTrans_, "vendor").SetAsString(receipt.vendor);
        fieldOf(stockTrans_, "date").SetAsDate(receipt.recDate);
        fieldOf(stockTrans_, "accountingdate").SetAsDate(receipt.recDate);
        fieldOf(stockTrans_, "transactiontype")
            .SetAsInteger(int(inventory::StockTransactionType::StockReceipt));
        fieldOf(stockTrans_, "invoiceno").SetAsString(receipt.reference);
        fieldOf(stockTrans_, "itemcode").SetAsString(item);
        fieldOf(stockTrans_, "quantity").SetAsFloat(units);
        fieldOf(stockTrans_, "cost").SetAsFloat(value);
        fieldOf(stockTrans_, "description").SetAsString(line.description);
        fieldOf(stockTrans_, "debitac").SetAsString(line.account);
        fieldOf(stockTrans_, "location").SetAsString(location);
        fieldOf(stockTrans_, "datestamp").SetAsDate(today_);
        fieldOf(stockTrans_, "operator").SetAsString(UserID);
        fieldOf(stockTrans_, "porderno").SetAsString(line.order);
        // Receipts reach the host through the invoice, not the stock send.
        fieldOf(stockTrans_, "kqupdate").SetAsString(inventory::SentFlag());
        fieldOf(stockTrans_, "kqpostseq").SetAsInteger(0);
        stockTrans_.Post();
        // The counter is not set here, so it is read back from the row after Post. Keeping it in
        // lastStockTransaction_ is what lets ExpectedStockTransaction predict the following
        // numbers.
        counter = lastStockTransaction_ = fieldOf(stockTrans_, "counter").AsLargeInt();

        // The layer steps are handed stockTrans_ itself, so the transaction must be posted and
        // still be its current record. A line of -5 units opens no layer and consumes 5 units from
        // existing ones.
        if (CostedByLayers(fieldOf(items_, "costingmethod").AsInteger())) {
            if (units >= 0)
                OpenReceiptLayer(module_, layers_, stockTrans_, receipt.recDate, units, value);
            else
                ConsumeReceiptLayers(module_, stockTrans_, -units);
        }
    }
    // The item is posted last because its flags and costing method are read, and its figures
    // changed, all through the steps above.
    items_.Post();
    return counter;
}

// The amounts are worked out anew from the stored line, so it must run before the line's units,
// value or location change and while the order line's received figure still includes this receipt.
// The last receipt date, most recent cost and vendor price are not put back, as the earlier values
// are not kept.
void ReceiptStock::ReverseItemReceiptLine(TDataSet& line, const QDate& recDate, int potype)
{
    const ReceiptStockLine read = ReceiptStockLine::Of(line);
    const QString item = read.item.trimmed();
    // Unlike posting, a missing item is no error here; the line then keeps its ictranid and its
    // transaction remains.
    if (!items_.FindKey({ item }))
        return;
    items_.Edit();
    if (read.IntoStock()) {
        const double units = read.units;
        const double value = stockedValueOf(read);
        const bool onOrder = potype != kReturnAuthorityDocument && !read.order.trimmed().isEmpty();
        const double backOnOrder = onOrder ? UnitsOffOrder(read) : 0.0;
        if (onOrder)
            add(items_, "quantityonorder", backOnOrder);
        // The same test as at posting, so a non-stock item has no on-hand figures taken back that
        // it never received.
        if (!fieldOf(items_, "nonstockitem").AsBoolean()) {
            add(items_, "quantityonhand", -units);
            add(items_, "valueonhand", -value);
            TtbTable& row = EditLocation(item, LineLocation(read));
            add(row, "qtyonhand", -units);
            add(row, "valueonhand", -value);
            if (onOrder)
                add(row, "qtyonorder", backOnOrder);
            row.Post();
        }
        // Without a number, or with its transaction gone, the quantities above are still reversed
        // but no layer is touched. The transaction is deleted only after the layer steps, which
        // read its item and location.
        const qint64 counter = fieldOf(line, "ictranid").AsLargeInt();
        if (counter != 0 && stockTrans_.FindKey({ counter })) {
            if (CostedByLayers(fieldOf(items_, "costingmethod").AsInteger())) {
                // The layer is normally the first row the transaction made;
                // records of later draws follow it.
                bool found = layers_.FindKey({ counter });
                // Rows of one transaction lie together in key order, so the walk ends at the first
                // row with another ictranid or at the end of the table.
                while (
                    found && fieldOf(layers_, "trantype").AsInteger() != int(inventory::LayerKind::Layer)) {
                    layers_.Next();
                    found = !layers_.Eof() && fieldOf(layers_, "ictranid").AsLargeInt() == counter;
                }
                if (found) {
                    // For a layer opened with 10 units, of which 6 worth 30 are left, the layer
                    // goes to 0, a draw of -6 and -30 is recorded, and the 4 already issued are
                    // passed on as 6 - 10 = -4.
                    const double original = number(layers_, "origqty");
                    const double remaining = number(layers_, "currqty");
                    const double remainingValue = number(layers_, "currvalue");
                    // Read before Append, after which the current record is the new draw; the draw
                    // takes the layer's id so that the two stay tied together.
                    const qint64 id = fieldOf(layers_, "id").AsLargeInt();
                    layers_.Edit();
                    fieldOf(layers_, "currqty").SetAsFloat(0);
                    fieldOf(layers_, "currvalue").SetAsFloat(0);
                    layers_.Post();
                    layers_.Append();
                    fieldOf(layers_, "itemcode").SetAsString(text(stockTrans_, "itemcode"));
                    fieldOf(layers_, "location").SetAsString(text(stockTrans_, "location"));
                    fieldOf(layers_, "trantype").SetAsInteger(int(inventory::LayerKind::Draw));
                    fieldOf(layers_, "trandate").SetAsDate(today_);
                    fieldOf(layers_, "ictranid").SetAsInteger(counter);
                    fieldOf(layers_, "origqty").SetAsFloat(-remaining);
                    fieldOf(layers_, "origvalue").SetAsFloat(-remainingValue);
                    fieldOf(layers_, "id").SetAsInteger(id);
                    layers_.Post();
                    // What was issued from the layer comes out of the item's other layers.
                    if (remaining < original)
                        AdjustReceiptLayers(module_, stockTrans_, recDate, remaining - original);
                } else if (units < 0) {
                    // A negative line drew its stock from the layers and opened
                    // none: what goes back on hand goes back into a layer.
                    OpenReceiptLayer(module_, layers_, stockTrans_, recDate, -units, -value);
                }
            }
            // By its bookmark: Delete would read the record after it to stand
            // on, and the next line finds its own by key.
            stockTrans_.DeleteAt(stockTrans_.GetBookmark());
        }
        // The number is cleared even when no transaction was found, so the line does not point to
        // one that no longer exists. The Post also stores whatever the caller had pending on the
        // line.
        if (!editing(line))
            line.Edit();
        fieldOf(line, "ictranid").SetAsInteger(0);
        line.Post();
    }
    items_.Post();
}
