#include "receiving/ReceiptLayers.h"

#include <cmath>

#include <QDate>
#include <QVariantList>

#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inventory/CostLayers.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::fieldOf;
using inventory::LayerKind;

constexpr int layerKind = int(LayerKind::Layer);
constexpr int changeKind = int(LayerKind::LayerChange);
// Receipts and invoices keep their layer values with ties away from zero.
constexpr inventory::LayerRounding receiptRounding = inventory::LayerRounding::HalfAwayFromZero;

// The order in which issues take the layers of the item.
inventory::LayerOrder layerOrderOf(TQZDM& module, const QString& item)
{
    TtbTable& items = module.Items;
    openIfClosed(items);
    return items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)
        ? inventory::LayerOrderOf(items.FieldByName(QStringLiteral("costingmethod")).AsInteger())
        : inventory::LayerOrder::Fifo;
}

// Takes quantity from the layers of stockTran's item and location; each
// draw is handed to drawn.
void drawFromLayers(TQZDM& module, TtbTable& layers, const TDataSet& stockTran, double quantity,
    const std::function<void(const inventory::LayerDraw&)>& drawn)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    inventory::DrawCostLayers(
        layers, item, location, quantity, layerOrderOf(module, item), receiptRounding, drawn);
}

// Makes the layer (kind 1) numbered layer of item at location current; a
// search on the key's fields rather than a range, which would rebuild the
// table's query on setting and again on cancelling.
bool locateLayer(TtbTable& layers, const QString& item, const QString& location, long long layer)
{
    return layers.Locate(QStringLiteral("itemcode;location;trantype;id"),
        QVariantList { item, location, layerKind, layer }, loCaseInsensitive);
}

// Whether the current row of layers is already that layer: a caller that
// has just found it saves the search.
bool onLayer(const TDataSet& layers, const QString& item, const QString& location, long long layer)
{
    return fieldOf(layers, "trantype").AsInteger() == layerKind && fieldOf(layers, "id").AsLargeInt() == layer
        && fieldOf(layers, "itemcode").AsString().compare(item, Qt::CaseInsensitive) == 0
        && fieldOf(layers, "location").AsString().compare(location, Qt::CaseInsensitive) == 0;
}

// Steps to the next row of a table in ictranid order; whether it still
// carries the stock transaction counter.
bool nextOfTransaction(TtbTable& byTransaction, qint64 counter)
{
    byTransaction.Next();
    return !byTransaction.Eof() && fieldOf(byTransaction, "ictranid").AsLargeInt() == counter;
}

// Appends a record (kind 3) of a change to layer, carrying stockTran's counter.
void appendChangeRecord(TtbTable& records, const TDataSet& stockTran, const QDate& date, long long layer,
    double quantity, double value)
{
    inventory::AppendLayerRecord(records, LayerKind::LayerChange, fieldOf(stockTran, "itemcode").AsString(),
        fieldOf(stockTran, "location").AsString(), layer, fieldOf(stockTran, "counter").AsLargeInt(), date,
        quantity, value);
}

}

void OpenReceiptLayer(TQZDM& module, TtbTable& layers, const TDataSet& stockTran, const QDate& recDate,
    double quantity, double value)
{
    inventory::OpenCostLayer(module, layers, fieldOf(stockTran, "itemcode").AsString(),
        fieldOf(stockTran, "location").AsString(), fieldOf(stockTran, "counter").AsLargeInt(), recDate,
        quantity, value, receiptRounding);
}

void ConsumeReceiptLayers(TQZDM& module, const TDataSet& stockTran, double quantity)
{
    TtbTable layers(&module.KQDATA);
    inventory::OpenLayerTable(layers);
    drawFromLayers(module, layers, stockTran, quantity, [](const inventory::LayerDraw&) {});
}

double DrawReceiptLayers(TQZDM& module, TtbTable& layers, TtbTable& records, const TDataSet& stockTran,
    const QDate& date, double quantity)
{
    double taken = 0;
    drawFromLayers(module, layers, stockTran, quantity, [&](const inventory::LayerDraw& draw) {
        appendChangeRecord(records, stockTran, date, draw.layer, -draw.quantity, -draw.roundedValue);
        taken += draw.roundedValue;
    });
    return taken;
}

void AdjustReceiptLayers(TQZDM& module, TDataSet& stockTran, const QDate& recDate, double quantity)
{
    if (quantity >= 0) {
        TtbTable records(&module.KQDATA);
        OpenTableOn(records, "icvtrans");
        OpenReceiptLayer(module, records, stockTran, recDate, fieldOf(stockTran, "quantity").AsFloat(),
            fieldOf(stockTran, "cost").AsFloat());
        return;
    }
    TtbTable layers(&module.KQDATA);
    inventory::OpenLayerTable(layers);
    TtbTable records(&module.KQDATA);
    OpenTableOn(records, "icvtrans");
    const double taken = DrawReceiptLayers(module, layers, records, stockTran, recDate, -quantity);
    if (stockTran.State() == TDataSetState::dsBrowse)
        stockTran.Edit();
    fieldOf(stockTran, "cost").SetAsFloat(-RoundCurrencyAwayFromZero(taken));
    stockTran.Post();
}

void ShiftReceiptLayer(TtbTable& layers, const TDataSet& stockTran, long long layer, const QDate& date,
    double quantity, double value)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    if (!onLayer(layers, item, location, layer) && !locateLayer(layers, item, location, layer))
        throw Exception(
            QStringLiteral("Cost layer %1 of item %2 is missing.").arg(layer).arg(item.trimmed()));
    layers.Edit();
    fieldOf(layers, "currqty").SetAsFloat(fieldOf(layers, "currqty").AsFloat() + quantity);
    fieldOf(layers, "currvalue")
        .SetAsFloat(RoundCurrencyAwayFromZero(fieldOf(layers, "currvalue").AsFloat() + value));
    layers.Post();
    appendChangeRecord(layers, stockTran, date, layer, quantity, RoundCurrencyAwayFromZero(value));
}

long long LayerOpenedBy(TtbTable& byTransaction, qint64 counter)
{
    // The transaction's rows follow each other in this order: a seek and a
    // short walk, where a range would rebuild the table's query twice.
    for (bool found = byTransaction.FindKey({ counter }); found;
         found = nextOfTransaction(byTransaction, counter))
        if (fieldOf(byTransaction, "trantype").AsInteger() == layerKind)
            return fieldOf(byTransaction, "id").AsLargeInt();
    return -1;
}

long long NextLayerWithStock(TQZDM& module, TtbTable& layers, const QString& item, const QString& location)
{
    return inventory::NextOpenLayer(layers, item, location, layerOrderOf(module, item));
}

void ReverseLayerRecords(TtbTable& records, TtbTable& layers, qint64 counter)
{
    bool found = records.FindKey({ counter });
    while (found) {
        if (fieldOf(records, "trantype").AsInteger() != changeKind) {
            found = nextOfTransaction(records, counter);
            continue;
        }
        const QString item = fieldOf(records, "itemcode").AsString();
        const QString location = fieldOf(records, "location").AsString();
        const long long layer = fieldOf(records, "id").AsLargeInt();
        const double quantity = fieldOf(records, "origqty").AsFloat();
        const double value = fieldOf(records, "origvalue").AsFloat();
        if (locateLayer(layers, item, location, layer)) {
            layers.Edit();
            fieldOf(layers, "currqty").SetAsFloat(fieldOf(layers, "currqty").AsFloat() - quantity);
            fieldOf(layers, "currvalue")
                .SetAsFloat(RoundCurrencyAwayFromZero(fieldOf(layers, "currvalue").AsFloat() - value));
            layers.Post();
        }
        // Deleted where it stands and sought again: a delete that moved on
        // would read the rows after it, mostly of other transactions.
        records.DeleteAt(records.GetBookmark());
        found = records.FindKey({ counter });
    }
}
