#include "receiving/ReceiptLayers.h"

#include <cmath>

#include <QDate>
#include <QVariantList>

#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::fieldOf;

constexpr int layerKind = 1;
constexpr int drawKind = 3;

// What one draw took from one layer.
struct Draw {
    long long layer = 0;
    double quantity = 0;
    double value = 0;
};

// The stock transaction's item is costed LIFO.
bool lastInFirstOut(TQZDM& module, const QString& item)
{
    TtbTable& items = module.Items;
    openIfClosed(items);
    return items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)
        && items.FieldByName(QStringLiteral("costingmethod")).AsInteger() == 3;
}

// Takes quantity from the layers of stockTran's item and location, one
// layer at a time (the newest for LIFO, else the oldest with stock left);
// each draw is handed to drawn.
template <typename OnDraw>
void drawFromLayers(TQZDM& module, TtbTable& layers, const TDataSet& stockTran, double quantity, OnDraw drawn)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    const bool lifo = lastInFirstOut(module, item);
    double rest = quantity;
    while (rest > 0) {
        layers.SetRange({ item, location, layerKind }, { item, location, layerKind });
        // The layers come oldest first: FIFO takes the first with stock, LIFO the last.
        qint64 chosen = -1;
        for (layers.First(); !layers.Eof() && (chosen < 0 || lifo); layers.Next())
            if (fieldOf(layers, "currqty").AsFloat() > 0)
                chosen = fieldOf(layers, "id").AsLargeInt();
        if (chosen < 0)
            return;
        layers.Locate(QStringLiteral("id"), chosen);
        const double held = fieldOf(layers, "currqty").AsFloat();
        const double value = fieldOf(layers, "currvalue").AsFloat();
        Draw draw { fieldOf(layers, "id").AsLargeInt(), 0, 0 };
        layers.Edit();
        if (rest < held) {
            const double unitCost = value / held;
            draw.quantity = rest;
            draw.value = RoundCurrencyAwayFromZero(rest * unitCost);
            fieldOf(layers, "currqty").SetAsFloat(held - rest);
            fieldOf(layers, "currvalue").SetAsFloat(RoundCurrencyAwayFromZero(value - rest * unitCost));
            rest = 0;
        } else {
            draw.quantity = held;
            draw.value = value;
            fieldOf(layers, "currqty").SetAsFloat(0);
            fieldOf(layers, "currvalue").SetAsFloat(0);
            rest -= held;
        }
        layers.Post();
        layers.CancelRange();
        drawn(draw);
    }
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
void appendDrawRecord(TtbTable& records, const TDataSet& stockTran, const QDate& date, long long layer,
    double quantity, double value)
{
    records.Append();
    fieldOf(records, "itemcode").SetAsString(fieldOf(stockTran, "itemcode").AsString());
    fieldOf(records, "location").SetAsString(fieldOf(stockTran, "location").AsString());
    fieldOf(records, "trantype").SetAsInteger(drawKind);
    fieldOf(records, "trandate").SetAsDate(date);
    fieldOf(records, "ictranid").SetAsInteger(fieldOf(stockTran, "counter").AsLargeInt());
    fieldOf(records, "origqty").SetAsFloat(quantity);
    fieldOf(records, "origvalue").SetAsFloat(value);
    fieldOf(records, "id").SetAsInteger(layer);
    records.Post();
}

}

void OpenReceiptLayer(TQZDM& module, TtbTable& layers, const TDataSet& stockTran, const QDate& recDate,
    double quantity, double value)
{
    TtbTable& control = module.Control;
    openIfClosed(control);
    // The company record is the table's only one: a table on it stays there
    // (its edit re-reads it), which saves a new read per layer.
    if (control.Eof())
        control.First();
    control.Edit();
    const long long layer = fieldOf(control, "iccostseq").AsLargeInt() + 1;
    fieldOf(control, "iccostseq").SetAsInteger(layer);
    control.Post();
    layers.Append();
    fieldOf(layers, "id").SetAsInteger(layer);
    fieldOf(layers, "itemcode").SetAsString(fieldOf(stockTran, "itemcode").AsString());
    fieldOf(layers, "location").SetAsString(fieldOf(stockTran, "location").AsString());
    fieldOf(layers, "trantype").SetAsInteger(layerKind);
    fieldOf(layers, "trandate").SetAsDate(recDate);
    fieldOf(layers, "origqty").SetAsFloat(quantity);
    fieldOf(layers, "currqty").SetAsFloat(quantity);
    fieldOf(layers, "origvalue").SetAsFloat(RoundCurrencyAwayFromZero(value));
    fieldOf(layers, "currvalue").SetAsFloat(RoundCurrencyAwayFromZero(value));
    fieldOf(layers, "ictranid").SetAsInteger(fieldOf(stockTran, "counter").AsLargeInt());
    layers.Post();
}

void ConsumeReceiptLayers(TQZDM& module, const TDataSet& stockTran, double quantity)
{
    TtbTable layers(&module.KQDATA);
    OpenTableOn(layers, "icvtrans");
    drawFromLayers(module, layers, stockTran, quantity, [](const Draw&) {});
}

double DrawReceiptLayers(TQZDM& module, TtbTable& layers, TtbTable& records, const TDataSet& stockTran,
    const QDate& date, double quantity)
{
    double taken = 0;
    drawFromLayers(module, layers, stockTran, quantity, [&](const Draw& draw) {
        appendDrawRecord(records, stockTran, date, draw.layer, -draw.quantity, -draw.value);
        taken += draw.value;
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
    OpenTableOn(layers, "icvtrans");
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
    appendDrawRecord(layers, stockTran, date, layer, quantity, RoundCurrencyAwayFromZero(value));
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
    const bool lifo = lastInFirstOut(module, item);
    layers.SetRange({ item, location, layerKind }, { item, location, layerKind });
    long long chosen = -1;
    for (layers.First(); !layers.Eof() && (chosen < 0 || lifo); layers.Next())
        if (fieldOf(layers, "currqty").AsFloat() > 0)
            chosen = fieldOf(layers, "id").AsLargeInt();
    layers.CancelRange();
    return chosen;
}

void ReverseLayerRecords(TtbTable& records, TtbTable& layers, qint64 counter)
{
    bool found = records.FindKey({ counter });
    while (found) {
        if (fieldOf(records, "trantype").AsInteger() != drawKind) {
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
        // Deleting moves to the next row (to the one before at the end of the file).
        records.Delete();
        found = !records.Eof() && fieldOf(records, "ictranid").AsLargeInt() == counter;
    }
}
