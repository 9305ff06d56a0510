/*
 * Costs stock that is kept in layers: it works out what a quantity takes from each open layer,
 * then stores that or plays it on copies in memory. Layers are read, sorted and planned in that
 * order, and the resulting draws match the front of the sorted list one for one. ConsumeCostLayers
 * writes such a plan to the tables, while LayerPreview applies the same plan to its vectors. A
 * stored draw finds its layer by the quantity it had when read, so nothing may change the layers
 * between reading and storing.
 */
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

    // A total order as long as layer numbers are unique, so sorting a list twice gives the same
    // sequence and reversing it gives the exact LIFO order. Of two layers of one day holding 3 and
    // 8, FIFO takes the 3 first and LIFO the 8.
    bool keyOrder(const OpenLayer& a, const OpenLayer& b)
    {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.quantity != b.quantity)
            return a.quantity < b.quantity;
        // Layers of one date and quantity were appended in the order of their numbers.
        return a.id < b.id;
    }

    bool sameCode(const TField& field, const QString& code)
    {
        return field.AsString().trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0;
    }

    // Makes the open layer current: its item, location, kind and remaining
    // quantity lead the table's key, so the search reads that layer alone.
    // The layer the read of the open layers ended on (an item's only open
    // layer) is current already and needs no search.
    void goToLayer(TtbTable& layers, const QString& item, const QString& location, const OpenLayer& layer)
    {
        // The number alone is not enough: draw and change rows carry the id of their layer, so the
        // kind must match as well.
        if (fieldOf(layers, "id").AsLargeInt() == layer.id && fieldOf(layers, "trantype").AsInteger() == layerKind
            && sameCode(fieldOf(layers, "itemcode"), item) && sameCode(fieldOf(layers, "location"), location))
            return;
        // The quantity must be the one still stored. If the layer was changed after it was read,
        // the search misses and the exception stops the posting.
        if (!layers.Locate(QStringLiteral("itemcode;location;trantype;currqty;id"),
                QVariantList { item, location, layerKind, layer.quantity, layer.id }, loCaseInsensitive))
            throw Exception(
                QStringLiteral("Cost layer %1 of item %2 is missing.").arg(layer.id).arg(item.trimmed()));
    }

    // Writes what each draw leaves in its layer; draws follow the order of
    // layers, which is the order they were planned on.
    void storeDraws(TtbTable& layers, const QString& item, const QString& location,
        const std::vector<OpenLayer>& planned, const std::vector<LayerDraw>& draws,
        const std::function<void(const LayerDraw&)>& drawn)
    {
        // The same index serves both lists because PlanLayerDraws makes one draw per layer from
        // the front and skips none. Passing a list in another order than the planned one would
        // write the figures to the wrong layers.
        for (std::size_t taken = 0; taken < draws.size(); ++taken) {
            const LayerDraw& draw = draws[taken];
            goToLayer(layers, item, location, planned[taken]);
            layers.Edit();
            fieldOf(layers, "currqty").SetAsFloat(draw.quantityLeft);
            fieldOf(layers, "currvalue").SetAsFloat(draw.valueLeft);
            layers.Post();
            // Called after the post, so the callback sees the layer as saved; it may be empty.
            if (drawn)
                drawn(draw);
        }
    }

}

// The two rules differ only on ties: 0.03125 becomes 0.0312 with ties to even and 0.0313 with ties
// away from zero.
double RoundLayerValue(LayerRounding rounding, double value)
{
    return rounding == LayerRounding::HalfEven ? RoundCurrency(value) : RoundCurrencyAwayFromZero(value);
}

void OpenLayerTable(TtbTable& table) { OpenTableOn(table, "icvtrans", "itemcode;location;trantype;currqty"); }

qint64 OpenCostLayer(TQZDM& module, TtbTable& layers, const QString& item, const QString& location,
    qint64 counter, const QDate& date, double quantity, double value, LayerRounding rounding)
{
    const qint64 layer = module.CostLayerNumbers.Next();
    // Rounded once and stored as both original and current value, so an untouched layer has equal
    // figures in both pairs.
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

// The lower bound is the smallest positive double, so a quantity of zero or less stays out. The
// range is lifted again before returning, and values are rounded here so that planning starts from
// figures of the caller's precision.
std::vector<OpenLayer> ReadOpenLayers(
    TtbTable& layers, const QString& item, const QString& location, LayerRounding rounding)
{
    // The range covers only layers with stock left: closed layers are never read.
    layers.SetRange({ item, location, layerKind, std::numeric_limits<double>::denorm_min() },
        { item, location, layerKind, std::numeric_limits<double>::max() });
    std::vector<OpenLayer> open;
    // The field references are taken once; each Next changes the row they read from.
    const TField& id = fieldOf(layers, "id");
    const TField& date = fieldOf(layers, "trandate");
    const TField& quantity = fieldOf(layers, "currqty");
    const TField& value = fieldOf(layers, "currvalue");
    for (; !layers.Eof(); layers.Next())
        open.push_back({ id.AsLargeInt(), date.AsDate(), quantity.AsFloat(),
            RoundLayerValue(rounding, value.AsFloat()) });
    layers.CancelRange();
    return open;
}

void SortForDraw(std::vector<OpenLayer>& layers, LayerOrder order)
{
    std::sort(layers.begin(), layers.end(), keyOrder);
    if (order == LayerOrder::Lifo)
        std::reverse(layers.begin(), layers.end());
}

// Works on figures alone and expects layers already sorted. Taking 6 from layers of 4 worth 10 and
// 10 worth 30 gives a whole draw of 4 at 10, then 2 at unit value 3, which is 6, and leaves 8
// worth 24. Asking for 20 takes both layers whole and reports 6 uncovered.
std::vector<LayerDraw> PlanLayerDraws(
    const std::vector<OpenLayer>& layers, double quantity, LayerRounding rounding, double& uncovered)
{
    std::vector<LayerDraw> draws;
    double rest = quantity;
    for (const OpenLayer& layer : layers) {
        if (rest <= 0)
            break;
        LayerDraw draw { layer.id, 0, 0, 0, 0, 0 };
        // Strictly greater, so a layer holding exactly the rest is taken whole. Its value then
        // leaves without a division, and both remaining figures stay 0 with no fraction left
        // behind. This also keeps a quantity of zero from being divided by.
        if (layer.quantity > rest) {
            const double unitValue = layer.value / layer.quantity;
            draw.quantity = rest;
            draw.value = rest * unitValue;
            draw.quantityLeft = layer.quantity - rest;
            draw.valueLeft = RoundLayerValue(rounding, layer.value - rest * unitValue);
            rest = 0;
        } else {
            draw.quantity = layer.quantity;
            draw.value = layer.value;
            rest -= layer.quantity;
        }
        draw.roundedValue = RoundLayerValue(rounding, draw.value);
        draws.push_back(draw);
    }
    // Nothing wanted, or a negative quantity, also ends as 0 uncovered.
    uncovered = rest > 0 ? rest : 0;
    return draws;
}

double DrawCostLayers(TtbTable& layers, const QString& item, const QString& location, double quantity,
    LayerOrder order, LayerRounding rounding, const std::function<void(const LayerDraw&)>& drawn)
{
    // Returns before the table is read, so a quantity of zero or less moves no cursor and changes
    // no layer.
    if (quantity <= 0)
        return 0;
    std::vector<OpenLayer> open = ReadOpenLayers(layers, item, location, rounding);
    SortForDraw(open, order);
    double uncovered = 0;
    const std::vector<LayerDraw> draws = PlanLayerDraws(open, quantity, rounding, uncovered);
    storeDraws(layers, item, location, open, draws, drawn);
    return uncovered;
}

qint64 NextOpenLayer(TtbTable& layers, const QString& item, const QString& location, LayerOrder order)
{
    // The rounding chosen here has no effect, since the order depends on date, quantity and number
    // but not on value.
    std::vector<OpenLayer> open = ReadOpenLayers(layers, item, location, LayerRounding::HalfEven);
    SortForDraw(open, order);
    return open.empty() ? -1 : open.front().id;
}

// The sign of quantity and value is the caller's to give; ConsumeCostLayers passes them negative
// for a draw. The id is that of the layer concerned, not a new number, and the current quantity
// and value are not set, which keeps the row from counting as stock.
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

// Keeps the default of failing when the layers run short.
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

// Being short cannot arise here, because the plan returns before it compares what was wanted with
// what was there.
CostLayerOptions CostLayerOptions::PhysicalCountEmptying()
{
    CostLayerOptions options = PhysicalCount();
    options.emptyEveryLayer = true;
    return options;
}

// Without a receiving value the new layers mirror the draws, so only what the shipping layers
// covered arrives.
CostLayerOptions CostLayerOptions::Transfer(const QString& receivingLocation, std::optional<double> receivingValue)
{
    CostLayerOptions options;
    options.failWhenShort = false;
    options.receivingLocation = receivingLocation;
    options.receivingValue = receivingValue;
    return options;
}

// With 10 wanted and 6 in the layers, the transaction is cut to a quantity of -6 and costed for
// those 6.
CostLayerOptions CostLayerOptions::ServiceUsage()
{
    CostLayerOptions options;
    options.failWhenShort = false;
    options.cutToDrawn = true;
    return options;
}

CostLayerOptions CostLayerOptions::BillingSale() { return PhysicalCount(); }

std::vector<std::pair<double, double>> ReceivingLayers(const CostLayerStep& step, const CostLayerOptions& options)
{
    std::vector<std::pair<double, double>> layers;
    if (options.receivingLocation.trimmed().isEmpty())
        return layers;
    if (options.receivingValue) {
        // The transaction's quantity is negative for stock going out, so it is turned round. With
        // -10 shipped and only 6 covered, one layer of 10 still opens at the receiving value.
        const double quantity = -step.transaction.quantity;
        if (quantity > 0)
            layers.emplace_back(quantity, RoundLayerValue(LayerRounding::HalfEven, *options.receivingValue));
        return layers;
    }
    // The rounded value is used, so the receiving layer gains what the draw's row records as
    // taken.
    for (const LayerDraw& draw : step.draws)
        layers.emplace_back(draw.quantity, draw.roundedValue);
    return layers;
}

// Writes nothing itself; the result tells the caller what to store. An issue of 6 from FIFO layers
// of 4 worth 10 and 10 worth 30 comes out with a cost of -16.
CostLayerStep PlanCostLayerStep(const LayeredTransaction& transaction, LayerOrder order,
    const CostLayerOptions& options, const std::function<std::vector<OpenLayer>()>& openLayers)
{
    CostLayerStep step;
    step.transaction = transaction;
    // A quantity of exactly zero counts as stock coming in. The layer it opens holds nothing, so
    // later reads pass over it. Emptying ignores the quantity's sign and goes on to draw.
    if (!options.emptyEveryLayer && -transaction.quantity <= 0) {
        step.opensLayer = true;
        return step;
    }
    std::vector<OpenLayer> open = openLayers();
    SortForDraw(open, options.emptyEveryLayer ? LayerOrder::Fifo : order);
    // An infinite demand is larger than any layer, so each one is taken whole and the loop runs to
    // the end of the list.
    const double wanted
        = options.emptyEveryLayer ? std::numeric_limits<double>::infinity() : -transaction.quantity;
    double uncovered = 0;
    step.draws = PlanLayerDraws(open, wanted, LayerRounding::HalfEven, uncovered);
    for (const LayerDraw& draw : step.draws) {
        step.drawn.quantityDrawn += draw.quantity;
        // The unrounded values are added, so a partly drawn last layer is rounded only once, in
        // the cost below.
        step.drawn.valueDrawn += draw.value;
    }
    // Must come before the check for shortage: the infinite demand is never used up, so uncovered
    // is infinite here.
    if (options.emptyEveryLayer)
        return step;
    step.shortOfLayers = uncovered > 0;
    // The figures below are still filled in for a refused step; the callers test this flag before
    // they use them.
    step.refused = step.shortOfLayers && options.failWhenShort;
    LayeredTransaction& costed = step.transaction;
    costed.cost = -RoundCurrency(step.drawn.valueDrawn);
    if (options.cutToDrawn) {
        // Quantity, cost and issue value are cut together, so all three describe the same drawn
        // stock. This applies whatever the mark-up.
        costed.quantity = -step.drawn.quantityDrawn;
        costed.issueValue = costed.cost;
    } else if (options.issueValueFollowsCost && costed.markupRate == 0) {
        costed.issueValue = costed.cost;
    }
    return step;
}

CostLayerResult ConsumeCostLayers(TQZDM& module, TtbTable& layers, TDataSet& stockTran, LayerOrder order,
    const CostLayerOptions& options, const QDate& today)
{
    const QString item = fieldOf(stockTran, "itemcode").AsString();
    const QString location = fieldOf(stockTran, "location").AsString();
    // A copy of the figures before costing; the issue value in it is compared later to see whether
    // the step changed it.
    LayeredTransaction transaction;
    transaction.quantity = fieldOf(stockTran, "quantity").AsFloat();
    transaction.cost = fieldOf(stockTran, "cost").AsFloat();
    transaction.issueValue = fieldOf(stockTran, "issuevalue").AsFloat();
    transaction.markupRate = fieldOf(stockTran, "markuprate").AsFloat();
    transaction.accountingDate = fieldOf(stockTran, "accountingdate").AsDate();
    // Read in the order they are drawn, so that the stored draws can find
    // each layer as the plan saw it.
    std::vector<OpenLayer> open;
    // The callback runs only when the step draws, so for incoming stock the list stays empty and
    // the layers are not read.
    const CostLayerStep step = PlanCostLayerStep(transaction, order, options, [&] {
        open = ReadOpenLayers(layers, item, location, LayerRounding::HalfEven);
        // The choice of order must be the same as in PlanCostLayerStep, since storeDraws pairs
        // this list with the plan by position.
        SortForDraw(open, options.emptyEveryLayer ? LayerOrder::Fifo : order);
        return open;
    });
    // The rows the step writes carry the transaction's counter, which a
    // transaction still being appended gets when it is stored.
    const auto storedCounter = [&] {
        // Only a row being appended is posted here. One already stored, or under edit, has its
        // counter and is left in its state.
        if (stockTran.State() == TDataSetState::dsInsert)
            stockTran.Post();
        return fieldOf(stockTran, "counter").AsLargeInt();
    };
    CostLayerResult result = step.drawn;
    if (step.opensLayer) {
        const qint64 counter = storedCounter();
        result.openedLayer = OpenCostLayer(module, layers, item, location, counter, transaction.accountingDate,
            transaction.quantity, transaction.cost, LayerRounding::HalfEven);
        return result;
    }
    // Thrown before this step has written anything to the transaction or the layers.
    if (step.refused)
        throw Exception(QStringLiteral("Insufficient stock for item ") + item.trimmed());
    // Costed before its counter is taken, so that a transaction still being
    // appended is written once.
    if (!options.emptyEveryLayer) {
        // A row already being appended or edited keeps its state, so figures the caller has set
        // but not yet posted go in together with the cost.
        if (stockTran.State() == TDataSetState::dsBrowse)
            stockTran.Edit();
        fieldOf(stockTran, "cost").SetAsFloat(step.transaction.cost);
        // A cut transaction is not posted in this branch. If it was stored before, it stays in
        // edit for the caller to save; if it is being appended, the counter request below posts
        // it.
        if (options.cutToDrawn) {
            fieldOf(stockTran, "quantity").SetAsFloat(step.transaction.quantity);
            fieldOf(stockTran, "issuevalue").SetAsFloat(step.transaction.issueValue);
        } else {
            if (step.transaction.issueValue != transaction.issueValue)
                fieldOf(stockTran, "issuevalue").SetAsFloat(step.transaction.issueValue);
            stockTran.Post();
        }
    }
    // Taken after costing, so a new row goes to the file with its final figures. When layers are
    // only emptied, nothing was costed and a new row is posted as the caller filled it.
    const qint64 counter = storedCounter();
    // No callback is given; the draw rows are written in a loop of their own below.
    storeDraws(layers, item, location, open, step.draws, {});
    // The draw rows follow the layers' changes, so that none lands in the range a change reads.
    for (const LayerDraw& draw : step.draws)
        AppendLayerRecord(layers, LayerKind::Draw, item, location, draw.layer, counter, today, -draw.quantity,
            -draw.roundedValue);
    // Layers opened by a transfer get new numbers and today's date, and carry the counter of the
    // same transaction as the draws.
    for (const auto& [quantity, value] : ReceivingLayers(step, options))
        OpenCostLayer(module, layers, item, options.receivingLocation, counter, today, quantity, value,
            LayerRounding::HalfEven);
    return result;
}

LayerPreview::LayerPreview(TtbDatabase& database)
    : layers_(&database)
    , today_(QDate::currentDate())
{
    OpenLayerTable(layers_);
}

// Gives the copy for an item and location and reads it from the file on first use only. The
// reference stays good when other locations are added later, because a std::map does not move its
// entries.
std::vector<OpenLayer>& LayerPreview::layersAt(const QString& item, const QString& location)
{
    // Spaces at the ends and letter case are levelled, so "ab1 " and "AB1" share one copy and see
    // each other's draws.
    const std::pair<QString, QString> key { item.trimmed().toUpper(), location.trimmed().toUpper() };
    auto found = copies_.find(key);
    if (found == copies_.end()) {
        found = copies_.emplace(key, ReadOpenLayers(layers_, item.trimmed(), location.trimmed(),
                                         LayerRounding::HalfEven))
                    .first;
    }
    return found->second;
}

void LayerPreview::open(const QString& item, const QString& location, const QDate& date, double quantity, double value)
{
    // Fetched before the quantity is tested, so the stored layers are in the copy before a new one
    // joins them.
    std::vector<OpenLayer>& layers = layersAt(item, location);
    // A layer without stock is left out, as a read of the file would leave it out.
    if (quantity > 0)
        layers.push_back({ nextLayer_++, date, quantity, RoundLayerValue(LayerRounding::HalfEven, value) });
}

CostLayerStep LayerPreview::Consume(const QString& item, const QString& location,
    const LayeredTransaction& transaction, LayerOrder order, const CostLayerOptions& options)
{
    std::vector<OpenLayer>& layers = layersAt(item, location);
    // The plan gets its own copy of the list, so its sorting does not disturb the one kept here.
    const CostLayerStep step = PlanCostLayerStep(transaction, order, options, [&] { return layers; });
    // Returns before the copy is touched, so the next step sees the layers as they were.
    if (step.refused)
        return step;
    if (step.opensLayer) {
        open(item, location, transaction.accountingDate, transaction.quantity, transaction.cost);
        return step;
    }
    // Layers are matched by number, since the kept list is not sorted. The search finds each one,
    // because the draws were planned from this same list and nothing is removed until the loop
    // ends.
    for (const LayerDraw& draw : step.draws) {
        auto layer = std::find_if(
            layers.begin(), layers.end(), [&](const OpenLayer& open) { return open.id == draw.layer; });
        layer->quantity = draw.quantityLeft;
        layer->value = draw.valueLeft;
    }
    // Used-up layers go, so the next step meets only layers with stock, as ReadOpenLayers would
    // give them.
    std::erase_if(layers, [](const OpenLayer& layer) { return layer.quantity <= 0; });
    // The receiving location has a copy of its own, so a later step there can draw on what this
    // transfer brought.
    for (const auto& [quantity, value] : ReceivingLayers(step, options))
        open(item, options.receivingLocation, today_, quantity, value);
    return step;
}

}
