#include "receiving/ReceiptLayers.h"

#include <cmath>

#include <QDate>
#include <QVariantList>

#include "data/Money.h"
#include "data/UQZDM.h"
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
void drawFromLayers(TQZDM& module, const TDataSet& stockTran, double quantity, OnDraw drawn)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    const bool lifo = lastInFirstOut(module, item);
    TtbTable layers(&module.KQDATA);
    layers.SetTableName(QStringLiteral("icvtrans"));
    layers.Open();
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
    drawFromLayers(module, stockTran, quantity, [](const Draw&) {});
}

void AdjustReceiptLayers(TQZDM& module, TDataSet& stockTran, const QDate& recDate, double quantity)
{
    TtbTable records(&module.KQDATA);
    records.SetTableName(QStringLiteral("icvtrans"));
    records.Open();
    if (quantity >= 0) {
        OpenReceiptLayer(module, records, stockTran, recDate, fieldOf(stockTran, "quantity").AsFloat(),
            fieldOf(stockTran, "cost").AsFloat());
        return;
    }
    double taken = 0;
    drawFromLayers(module, stockTran, -quantity, [&](const Draw& draw) {
        records.Append();
        fieldOf(records, "itemcode").SetAsString(fieldOf(stockTran, "itemcode").AsString());
        fieldOf(records, "location").SetAsString(fieldOf(stockTran, "location").AsString());
        fieldOf(records, "trantype").SetAsInteger(drawKind);
        fieldOf(records, "trandate").SetAsDate(recDate);
        fieldOf(records, "ictranid").SetAsInteger(fieldOf(stockTran, "counter").AsLargeInt());
        fieldOf(records, "origqty").SetAsFloat(-draw.quantity);
        fieldOf(records, "origvalue").SetAsFloat(-draw.value);
        fieldOf(records, "id").SetAsInteger(draw.layer);
        records.Post();
        taken += draw.value;
    });
    if (stockTran.State() == TDataSetState::dsBrowse)
        stockTran.Edit();
    fieldOf(stockTran, "cost").SetAsFloat(-RoundCurrencyAwayFromZero(taken));
    stockTran.Post();
}
