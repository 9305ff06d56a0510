#include "inventory/CostLayers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QDate>
#include <QVariantList>

#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;

    constexpr int layerKind = int(LayerKind::Layer);

    // An open layer as the file's first key orders it.
    struct OpenLayer {
        qint64 id = 0;
        QDate date;
        double quantity = 0;
    };

    bool keyOrder(const OpenLayer& a, const OpenLayer& b)
    {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.quantity != b.quantity)
            return a.quantity < b.quantity;
        // Layers of one date and quantity were appended in the order of their numbers.
        return a.id < b.id;
    }

    // The open layers of item at location in the order a draw takes them. The
    // range covers only layers with stock left: closed layers are never read.
    std::vector<OpenLayer> openLayersInDrawOrder(
        TtbTable& layers, const QString& item, const QString& location, LayerOrder order)
    {
        layers.SetRange({ item, location, layerKind, std::numeric_limits<double>::denorm_min() },
            { item, location, layerKind, std::numeric_limits<double>::max() });
        std::vector<OpenLayer> open;
        for (; !layers.Eof(); layers.Next())
            open.push_back({ fieldOf(layers, "id").AsLargeInt(), fieldOf(layers, "trandate").AsDate(),
                fieldOf(layers, "currqty").AsFloat() });
        layers.CancelRange();
        std::sort(open.begin(), open.end(), keyOrder);
        if (order == LayerOrder::Lifo)
            std::reverse(open.begin(), open.end());
        return open;
    }

    // Makes the open layer current: its item, location, kind and remaining
    // quantity lead the table's key, so the search reads that layer alone.
    void goToLayer(TtbTable& layers, const QString& item, const QString& location, const OpenLayer& layer)
    {
        if (!layers.Locate(QStringLiteral("itemcode;location;trantype;currqty;id"),
                QVariantList { item, location, layerKind, layer.quantity, layer.id }, loCaseInsensitive))
            throw Exception(
                QStringLiteral("Cost layer %1 of item %2 is missing.").arg(layer.id).arg(item.trimmed()));
    }

}

double RoundLayerValue(LayerRounding rounding, double value)
{
    return rounding == LayerRounding::HalfEven ? RoundCurrency(value) : RoundCurrencyAwayFromZero(value);
}

void OpenLayerTable(TtbTable& table) { OpenTableOn(table, "icvtrans", "itemcode;location;trantype;currqty"); }

qint64 OpenCostLayer(TQZDM& module, TtbTable& layers, const QString& item, const QString& location,
    qint64 counter, const QDate& date, double quantity, double value, LayerRounding rounding)
{
    const qint64 layer = module.CostLayerNumbers.Next();
    const double held = RoundLayerValue(rounding, value);
    layers.Append();
    fieldOf(layers, "id").SetAsInteger(layer);
    fieldOf(layers, "itemcode").SetAsString(item);
    fieldOf(layers, "location").SetAsString(location);
    fieldOf(layers, "trantype").SetAsInteger(layerKind);
    fieldOf(layers, "trandate").SetAsDate(date);
    fieldOf(layers, "origqty").SetAsFloat(quantity);
    fieldOf(layers, "currqty").SetAsFloat(quantity);
    fieldOf(layers, "origvalue").SetAsFloat(held);
    fieldOf(layers, "currvalue").SetAsFloat(held);
    fieldOf(layers, "ictranid").SetAsInteger(counter);
    layers.Post();
    return layer;
}

double DrawCostLayers(TtbTable& layers, const QString& item, const QString& location, double quantity,
    LayerOrder order, LayerRounding rounding, const std::function<void(const LayerDraw&)>& drawn)
{
    double rest = quantity;
    if (rest <= 0)
        return 0;
    for (const OpenLayer& open : openLayersInDrawOrder(layers, item, location, order)) {
        goToLayer(layers, item, location, open);
        const double held = fieldOf(layers, "currqty").AsFloat();
        const double value = RoundLayerValue(rounding, fieldOf(layers, "currvalue").AsFloat());
        LayerDraw draw { open.id, 0, 0, 0 };
        layers.Edit();
        if (held > rest) {
            const double unitValue = value / held;
            draw.quantity = rest;
            draw.value = rest * unitValue;
            fieldOf(layers, "currqty").SetAsFloat(held - rest);
            fieldOf(layers, "currvalue").SetAsFloat(RoundLayerValue(rounding, value - rest * unitValue));
            rest = 0;
        } else {
            draw.quantity = held;
            draw.value = value;
            fieldOf(layers, "currqty").SetAsFloat(0);
            fieldOf(layers, "currvalue").SetAsFloat(0);
            rest -= held;
        }
        layers.Post();
        draw.roundedValue = RoundLayerValue(rounding, draw.value);
        drawn(draw);
        if (rest <= 0)
            return 0;
    }
    return rest;
}

qint64 NextOpenLayer(TtbTable& layers, const QString& item, const QString& location, LayerOrder order)
{
    const std::vector<OpenLayer> open = openLayersInDrawOrder(layers, item, location, order);
    return open.empty() ? -1 : open.front().id;
}

void AppendLayerRecord(TtbTable& records, LayerKind kind, const QString& item, const QString& location,
    qint64 layer, qint64 counter, const QDate& date, double quantity, double value)
{
    records.Append();
    fieldOf(records, "itemcode").SetAsString(item);
    fieldOf(records, "location").SetAsString(location);
    fieldOf(records, "trantype").SetAsInteger(int(kind));
    fieldOf(records, "trandate").SetAsDate(date);
    fieldOf(records, "ictranid").SetAsInteger(counter);
    fieldOf(records, "origqty").SetAsFloat(quantity);
    fieldOf(records, "origvalue").SetAsFloat(value);
    fieldOf(records, "id").SetAsInteger(layer);
    records.Post();
}

CostLayerOptions CostLayerOptions::IssuePosting()
{
    CostLayerOptions options;
    options.issueValueFollowsCost = true;
    return options;
}

CostLayerOptions CostLayerOptions::PhysicalCount()
{
    CostLayerOptions options;
    options.failWhenShort = false;
    return options;
}

CostLayerOptions CostLayerOptions::PhysicalCountEmptying()
{
    CostLayerOptions options = PhysicalCount();
    options.emptyEveryLayer = true;
    return options;
}

CostLayerOptions CostLayerOptions::Transfer(const QString& receivingLocation)
{
    CostLayerOptions options;
    options.failWhenShort = false;
    options.receivingLocation = receivingLocation;
    return options;
}

CostLayerOptions CostLayerOptions::ServiceUsage()
{
    CostLayerOptions options;
    options.failWhenShort = false;
    options.cutToDrawn = true;
    return options;
}

CostLayerOptions CostLayerOptions::BillingSale() { return PhysicalCount(); }

namespace {

    // The transaction's cost (and quantity or issue value where the options
    // say so) from what the layers gave; stored unless the caller saves it.
    void costFromDraws(TDataSet& stockTran, const CostLayerResult& drawn, const CostLayerOptions& options)
    {
        const double cost = -RoundCurrency(drawn.valueDrawn);
        if (stockTran.State() == TDataSetState::dsBrowse)
            stockTran.Edit();
        fieldOf(stockTran, "cost").SetAsFloat(cost);
        if (options.cutToDrawn) {
            fieldOf(stockTran, "quantity").SetAsFloat(-drawn.quantityDrawn);
            fieldOf(stockTran, "issuevalue").SetAsFloat(cost);
            return;
        }
        if (options.issueValueFollowsCost && fieldOf(stockTran, "markuprate").AsFloat() == 0)
            fieldOf(stockTran, "issuevalue").SetAsFloat(cost);
        stockTran.Post();
    }

}

CostLayerResult ConsumeCostLayers(TQZDM& module, TtbTable& layers, TDataSet& stockTran, LayerOrder order,
    const CostLayerOptions& options, const QDate& today)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    const double quantity = fieldOf(stockTran, "quantity").AsFloat();
    // The rows the step writes carry the transaction's counter, which a
    // transaction still being appended gets when it is stored.
    const auto storedCounter = [&] {
        if (stockTran.State() == TDataSetState::dsInsert)
            stockTran.Post();
        return fieldOf(stockTran, "counter").AsLargeInt();
    };
    CostLayerResult result;
    if (!options.emptyEveryLayer && -quantity <= 0) {
        const qint64 counter = storedCounter();
        result.openedLayer = OpenCostLayer(module, layers, item, location, counter,
            fieldOf(stockTran, "accountingdate").AsDate(), quantity, fieldOf(stockTran, "cost").AsFloat(),
            LayerRounding::HalfEven);
        return result;
    }

    std::vector<LayerDraw> draws;
    const double wanted = options.emptyEveryLayer ? std::numeric_limits<double>::infinity() : -quantity;
    const LayerOrder drawOrder = options.emptyEveryLayer ? LayerOrder::Fifo : order;
    const double uncovered = DrawCostLayers(
        layers, item, location, wanted, drawOrder, LayerRounding::HalfEven, [&](const LayerDraw& draw) {
            draws.push_back(draw);
            result.quantityDrawn += draw.quantity;
            result.valueDrawn += draw.value;
        });
    if (uncovered > 0 && options.failWhenShort && !options.emptyEveryLayer)
        throw Exception(QStringLiteral("Insufficient stock for item ") + item.trimmed());
    // Costed before its counter is taken, so that a transaction still being
    // appended is written once.
    if (!options.emptyEveryLayer)
        costFromDraws(stockTran, result, options);
    const qint64 counter = storedCounter();
    // The draw rows follow the walk, so that none lands in the range it reads.
    for (const LayerDraw& draw : draws) {
        AppendLayerRecord(layers, LayerKind::Draw, item, location, draw.layer, counter, today, -draw.quantity,
            -draw.roundedValue);
        if (!options.receivingLocation.trimmed().isEmpty())
            OpenCostLayer(module, layers, item, options.receivingLocation, counter, today, draw.quantity,
                draw.roundedValue, LayerRounding::HalfEven);
    }
    return result;
}

}
