/*
 * Works out ahead of time what issues, transfers and a physical count will cost once posted, and
 * stores or reports the result. previewBatch walks a batch in the posting's order and hands each
 * line to costIssueLine or costTransferLine, with one LayerPreview for the walk. The resulting
 * LinePreviews go back to the caller, into the stored lines through storeLayeredCosts, or into the
 * tables of a journal. costDraftLine uses the same walk for a line still being typed.
 * PreviewPhysicalCount walks a location's rows instead and shares its arithmetic with the count's
 * posting.
 */
#include "inventory/PostingPreview.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "inventory/CostLayers.h"
#include "inventory/IssuePosting.h"
#include "inventory/StockBatches.h"
#include "inventory/TransferPosting.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/report/MemoryRowSource.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::text;

    QString missingItem(const QString& item) { return QStringLiteral("Item ") + item + QStringLiteral(" not found."); }

    QString shortOfLayers(const QString& item)
    {
        return QStringLiteral("Insufficient stock for item ") + item + QStringLiteral(": the line is not posted.");
    }

    // Not rounded, so a cost of 10 for 3 pieces gives 3.333...; a line without quantity gives 0
    // instead of dividing by it.
    double unitCostOf(const LinePreview& line) { return line.quantity == 0 ? 0 : line.cost / line.quantity; }

    using StoredValues = std::vector<std::pair<const char*, double>>;

    // Stores on each layered line that will post the values valuesOf gives
    // it, where the line does not hold them yet.
    void storeLayeredCosts(TtbDatabase& database, const char* lineFile, const std::vector<LinePreview>& preview,
        const std::function<StoredValues(const TDataSet& line, const LinePreview& figures)>& valuesOf)
    {
        // One transaction spans the loop; its Commit is reached once the last line has been dealt
        // with.
        JoinedBatchTransaction transaction(database);
        TtbTable lines(&database);
        const ClosingTable closing(lines);
        OpenGuardedTable(lines, lineFile, "counter", "batch line");
        for (const LinePreview& figures : preview) {
            // Refused lines will not post, and unlayered ones keep what they hold. The key is
            // looked up last, and a line deleted since the preview was made is passed over.
            if (!figures.layered || !figures.refusal.isEmpty() || !lines.FindKey({ figures.line }))
                continue;
            const StoredValues values = valuesOf(lines, figures);
            // Compared exactly, without a tolerance. A line that already holds its figures is not
            // edited or posted again.
            const bool held = std::all_of(values.begin(), values.end(),
                [&](const auto& value) { return number(lines, value.first) == value.second; });
            if (held)
                continue;
            lines.Edit();
            for (const auto& [field, value] : values)
                set(lines, field, value);
            lines.Post();
        }
        transaction.Commit();
    }

    // Items by code, read once each.
    class ItemFacts final {
    public:
        explicit ItemFacts(TtbDatabase& database)
            : items_(&database)
        {
            OpenGuardedTable(items_, "itmmastr", "itemcode", "item");
        }
        // The item current in Items(); false when it is missing.
        bool Find(const QString& item) { return items_.FindKey({ item.trimmed() }); }
        // This and the two below read the item the last Find stood on, so they hold only after a
        // Find that returned true.
        int Method() const { return fieldOf(items_, "costingmethod").AsInteger(); }
        bool Stocked() const { return !fieldOf(items_, "nonstockitem").AsBoolean(); }
        double MostRecentCost() const { return number(items_, "mostrecentcost"); }

    private:
        TtbTable items_;
    };

    // A money column of a journal's table beyond those every line table has.
    struct MoneyColumn {
        QString field;
        double (*value)(const LinePreview& line);
    };

    void addLineTable(report::MemoryRowSource& source, const QString& table, const std::vector<LinePreview>& preview,
        const std::vector<MoneyColumn>& more)
    {
        QStringList fields { QStringLiteral("line"), QStringLiteral("quantity"), QStringLiteral("unitcost"),
            QStringLiteral("cost"), QStringLiteral("note") };
        for (const MoneyColumn& column : more)
            fields << column.field;
        source.addTable(table, fields);
        // Refused lines get a record too, with the reason in note. The cost is rounded while the
        // unit cost keeps its full precision.
        for (const LinePreview& line : preview) {
            QVariantMap values { { QStringLiteral("line"), line.line }, { QStringLiteral("quantity"), line.quantity },
                { QStringLiteral("unitcost"), unitCostOf(line) }, { QStringLiteral("cost"), RoundCurrency(line.cost) },
                { QStringLiteral("note"), line.refusal } };
            for (const MoneyColumn& column : more)
                values.insert(column.field, RoundCurrency(column.value(line)));
            source.addRecord(table, values);
        }
    }

    // Where a batch's preview reads: the batch file with its accounting date,
    // the line file in the posting's order.
    struct BatchFiles {
        const char* batchFile;
        const char* accountingDateField;
        const char* lineFile;
        // Has to begin with the batch, since previewBatch ranges on it by batch number alone. The
        // order after that decides which line draws on the layers first.
        const char* lineIndex;
    };

    using LineCosting = std::function<void(const TDataSet& lines, const ItemFacts* items, LayerPreview& layers,
        const QDate& accountingDate, LinePreview& line)>;

    // The lines of batch, read at one moment, each costed by costLine with
    // its item (none when the item is missing) and the layers as the earlier
    // lines left them. With draft (a line being typed, stored or not), the
    // walk ends with it, in the place of its stored self or after every
    // stored line.
    std::vector<LinePreview> previewBatch(TtbDatabase& database, int batch, const BatchFiles& files,
        const LineCosting& costLine, const TDataSet* draft = nullptr)
    {
        const ReadGuard reading(database);
        TtbTable batches(&database), lines(&database);
        const ClosingTable closeBatches(batches), closeLines(lines);
        OpenGuardedTable(batches, files.batchFile, "batchno", "batch");
        OpenGuardedTable(lines, files.lineFile, files.lineIndex, "batch line");
        // A missing batch gives an invalid date and not an error; its lines, if there are any, are
        // still costed.
        const QDate accountingDate
            = batches.FindKey({ batch }) ? fieldOf(batches, files.accountingDateField).AsDate() : QDate();
        ItemFacts items(database);
        // Kept for the whole walk: a fresh one per line would let two lines draw the same stock.
        LayerPreview layers(database);
        std::vector<LinePreview> preview;
        // Stored lines and the draft go through the same steps. A missing item is passed on as
        // null, and a line is added to the preview even when it is refused.
        const auto cost = [&](const TDataSet& source) {
            LinePreview line;
            line.line = fieldOf(source, "counter").AsLargeInt();
            const bool found = items.Find(text(source, "itemcode"));
            costLine(source, found ? &items : nullptr, layers, accountingDate, line);
            preview.push_back(line);
        };
        const qint64 draftLine = draft != nullptr ? fieldOf(*draft, "counter").AsLargeInt() : 0;
        lines.SetRange({ batch }, { batch });
        for (; !lines.Eof(); lines.Next()) {
            if (draft != nullptr && draftLine != 0 && fieldOf(lines, "counter").AsLargeInt() == draftLine)
                break;
            cost(lines);
        }
        if (draft != nullptr)
            cost(*draft);
        return preview;
    }

    void costIssueLine(const TDataSet& lines, const ItemFacts* items, LayerPreview& layers,
        const QDate& accountingDate, LinePreview& line)
    {
        // Starts with what the line holds, so a line whose item is missing still shows its own
        // cost and value.
        line.quantity = IssueStockingQuantity(lines);
        line.cost = number(lines, "extendedcost");
        line.issueValue = number(lines, "issuevalue");
        if (items == nullptr) {
            line.refusal = MissingIssueItemMessage();
            return;
        }
        LayeredTransaction figures = IssueTransactionFigures(lines, items->Method());
        figures.accountingDate = accountingDate;
        line.layered = CostedByLayers(items->Method());
        if (line.layered) {
            const QString item = text(lines, "itemcode").trimmed();
            const CostLayerStep step = layers.Consume(item, text(lines, "location"), figures,
                LayerOrderOf(items->Method()), CostLayerOptions::IssuePosting());
            if (step.refused)
                line.refusal = shortOfLayers(item);
            else
                figures = step.transaction;
        }
        // The transaction carries the opposite sign of the line: a cost of -20 there is 20 on the
        // line. After a refusal these are still the figures from before the layers were asked.
        line.cost = -figures.cost;
        line.issueValue = -figures.issueValue;
    }

    const BatchFiles issueFiles { "icissuesbtch", "accountingdate", "icissue", "batch;counter" };

    // What a layered issue line that will post holds of its preview.
    StoredValues layeredIssueValues(const TDataSet& line, const LinePreview& figures)
    {
        StoredValues values { { "unitcost", unitCostOf(figures) }, { "extendedcost", RoundCurrency(figures.cost) } };
        // A marked-up line charges its price; the others what the layers give.
        if (number(line, "markeduprate") == 0)
            values.emplace_back("issuevalue", RoundCurrency(figures.issueValue));
        return values;
    }

    // The cost of a transfer line, as the shipping location gives it.
    double transferLineCost(const TDataSet& lines, const ItemFacts& items, LayerPreview& layers,
        const QDate& accountingDate, LinePreview& line)
    {
        const double extended = number(lines, "extendedcost");
        const int method = items.Method();
        // A non-stock item does not count as layered here, whatever its costing method says.
        line.layered = items.Stocked() && CostedByLayers(method);
        // The layers are drawn inside the callback, so the draw and layersShort depend on
        // TransferLineCost calling it. Quantity and cost are negated because the stock leaves the
        // shipping location.
        return TransferLineCost(line.quantity, extended, items.Stocked(), method, [&] {
            LayeredTransaction out;
            out.quantity = -line.quantity;
            out.cost = -extended;
            out.accountingDate = accountingDate;
            // A later line drawing at the receiving location meets the
            // layers this one opens there, at the transfer value when marked up.
            const CostLayerStep step = layers.Consume(text(lines, "itemcode").trimmed(), text(lines, "location"),
                out, LayerOrderOf(method),
                CostLayerOptions::Transfer(text(lines, "reclocation").trimmed(),
                    MarkedUpTransferValue(line.quantity, number(lines, "markuprate"))));
            // Shortness is noted without refusing the line: costDraftLine then leaves the typed
            // line alone, while storeLayeredCosts does not look at it.
            line.layersShort = step.shortOfLayers;
            return RoundCurrency(step.drawn.valueDrawn);
        });
    }

    void costTransferLine(const TDataSet& lines, const ItemFacts* items, LayerPreview& layers,
        const QDate& accountingDate, LinePreview& line)
    {
        const double factor = number(lines, "conversionfactor");
        // A quantity of 5 with a factor of 12 is 60, and a factor of 0 counts as 1. Set first,
        // because the costing below reads line.quantity.
        line.quantity = number(lines, "quantity") * (factor == 0 ? 1 : factor);
        if (items == nullptr) {
            line.cost = number(lines, "extendedcost");
            line.refusal = missingItem(text(lines, "itemcode").trimmed());
        } else {
            line.cost = transferLineCost(lines, *items, layers, accountingDate, line);
        }
        // Comes after the cost, which it is worked out from; a line with a missing item gets a
        // value from its stored cost.
        line.transferValue = TransferValue(line.quantity, number(lines, "markuprate"), line.cost);
    }

    // The posting's order: the lines of the batch by its key.
    const BatchFiles transferFiles { "ictfrsbtch", "AccountingDate", "ictfrs", "batch" };

    // The stored line is not needed here; the parameter keeps the signature that costDraftLine and
    // storeLayeredCosts call.
    StoredValues layeredTransferValues(const TDataSet&, const LinePreview& figures)
    {
        return { { "unitcost", unitCostOf(figures) }, { "extendedcost", RoundCurrency(figures.cost) } };
    }

    // Sets on line, being typed, the values valuesOf gives when the posting
    // will cost it from the layers, in full, and post it; otherwise leaves it.
    void costDraftLine(TtbDatabase& database, int batch, const BatchFiles& files, const LineCosting& costLine,
        StoredValues (*valuesOf)(const TDataSet& line, const LinePreview& figures), TDataSet& line)
    {
        // With a draft given, previewBatch returns at least that one line and puts it last, so
        // back() is valid and is the draft.
        const LinePreview figures = previewBatch(database, batch, files, costLine, &line).back();
        if (!figures.layered || figures.layersShort || !figures.refusal.isEmpty())
            return;
        // Fields that already hold the value are left untouched. Neither Edit nor Post is called,
        // so bringing the line into an editable state and storing it stay with the caller.
        for (const auto& [field, value] : valuesOf(line, figures))
            if (number(line, field) != value)
                set(line, field, value);
    }
}

std::vector<LinePreview> PreviewIssueBatch(TtbDatabase& database, int batch)
{
    return previewBatch(database, batch, issueFiles, costIssueLine);
}

void CostLayeredIssueLine(TtbDatabase& database, int batch, TDataSet& line)
{
    costDraftLine(database, batch, issueFiles, costIssueLine, layeredIssueValues, line);
}

std::vector<LinePreview> PreviewTransferBatch(TtbDatabase& database, int batch)
{
    return previewBatch(database, batch, transferFiles, costTransferLine);
}

void CostLayeredTransferLine(TtbDatabase& database, int batch, TDataSet& line)
{
    costDraftLine(database, batch, transferFiles, costTransferLine, layeredTransferValues, line);
}

// Uses CountAdjusts and CountAdjustmentOf like the posting, so both agree on which rows adjust and
// on the cost before the layers.
std::vector<CountPreview> PreviewPhysicalCount(TtbDatabase& database, const QString& location)
{
    const ReadGuard reading(database);
    TtbTable rows(&database);
    const ClosingTable closeRows(rows);
    OpenGuardedTable(rows, "itemlocs", "location;itemcode", "item location");
    ItemFacts items(database);
    LayerPreview layers(database);
    std::vector<CountPreview> preview;
    rows.SetRange({ location.trimmed() }, { location.trimmed() });
    for (; !rows.Eof(); rows.Next()) {
        const CountedRow counted { text(rows, "stocktakecount"), number(rows, "adjustedunitrate"),
            number(rows, "stocktakeqty"), number(rows, "unitrate"), number(rows, "qtyonhand"),
            number(rows, "valueonhand") };
        if (!CountAdjusts(counted))
            continue;
        CountPreview row;
        row.item = text(rows, "itemcode").trimmed();
        // The posting throws at a missing item; the preview notes it and goes on to the next row.
        // Without an item there is no most recent cost, so 0 is passed for it, and a count with
        // neither a new nor a prepared rate is valued at 0.
        if (!items.Find(row.item)) {
            row.refusal = missingItem(row.item);
            row.adjustment = CountAdjustmentOf(counted, 0);
            preview.push_back(row);
            continue;
        }
        row.adjustment = CountAdjustmentOf(counted, items.MostRecentCost());
        // Only a counted row's loss is costed from the layers; a zero count
        // empties them and keeps its cost, and each item stands once at the
        // location, so no later row sees what this one did.
        if (row.adjustment.kind == CountAdjustment::Counted && CostedByLayers(items.Method())) {
            LayeredTransaction adjustment;
            adjustment.quantity = row.adjustment.quantity;
            adjustment.cost = row.adjustment.cost;
            // The quantity stays as counted; only the cost is replaced by what the layer step
            // returns.
            row.adjustment.cost = layers
                                      .Consume(row.item, location.trimmed(), adjustment, LayerOrderOf(items.Method()),
                                          CostLayerOptions::PhysicalCount())
                                      .transaction.cost;
        }
        preview.push_back(row);
    }
    return preview;
}

void CostLayeredIssueLines(TtbDatabase& database, int batch)
{
    // The preview is complete before storeLayeredCosts opens its transaction, so the preview's
    // read guard is gone by then.
    storeLayeredCosts(database, "icissue", PreviewIssueBatch(database, batch), layeredIssueValues);
}

void CostLayeredTransferLines(TtbDatabase& database, int batch)
{
    storeLayeredCosts(database, "ictfrs", PreviewTransferBatch(database, batch), layeredTransferValues);
}

std::shared_ptr<report::MemoryRowSource> IssueJournalTables(TtbDatabase& database, int batch)
{
    auto source = std::make_shared<report::MemoryRowSource>();
    addLineTable(*source, QStringLiteral("ISSUEPOSTING"), PreviewIssueBatch(database, batch),
        { { QStringLiteral("issuevalue"), [](const LinePreview& line) { return line.issueValue; } } });
    return source;
}

std::shared_ptr<report::MemoryRowSource> TransferJournalTables(TtbDatabase& database, int batch)
{
    auto source = std::make_shared<report::MemoryRowSource>();
    // The markup is the difference of the two rounded amounts, so it agrees with the columns
    // beside it: 10.00006 and 5.00004 show as 10.0001 and 5 at four decimals, and the markup as
    // 5.0001.
    addLineTable(*source, QStringLiteral("TRANSFERPOSTING"), PreviewTransferBatch(database, batch),
        { { QStringLiteral("transfervalue"), [](const LinePreview& line) { return line.transferValue; } },
            { QStringLiteral("markup"),
                [](const LinePreview& line) { return RoundCurrency(line.transferValue) - RoundCurrency(line.cost); } } });
    return source;
}

std::shared_ptr<report::MemoryRowSource> CountJournalTables(TtbDatabase& database, const QString& location)
{
    auto source = std::make_shared<report::MemoryRowSource>();
    const QString table = QStringLiteral("COUNTPOSTING");
    source->addTable(table,
        { QStringLiteral("itemcode"), QStringLiteral("location"), QStringLiteral("quantity"),
            QStringLiteral("cost"), QStringLiteral("unitcost"), QStringLiteral("note") });
    for (const CountPreview& row : PreviewPhysicalCount(database, location)) {
        const CountAdjustment& adjustment = row.adjustment;
        // Quantity and cost of a loss are usually both negative, so -4 for -2 gives a unit cost of
        // 2. A revaluation moves no quantity and shows 0.
        source->addRecord(table,
            { { QStringLiteral("itemcode"), row.item }, { QStringLiteral("location"), location.trimmed() },
                { QStringLiteral("quantity"), adjustment.quantity }, { QStringLiteral("cost"), adjustment.cost },
                { QStringLiteral("unitcost"), adjustment.quantity == 0 ? 0 : adjustment.cost / adjustment.quantity },
                { QStringLiteral("note"), row.refusal } });
    }
    return source;
}

}
