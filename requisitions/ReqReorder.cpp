// Min/max reorder: the items of the requisition's stock location whose stock
// on hand and on order has fallen below the minimum become order lines of
// whole reorder quantities, flagged for ordering with the preferred vendor.

#include "requisitions/URequDM.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDate>

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "maintenance/StoreTables.h"
#include "platform/db/Database.h"
#include "platform/db/FollowersDeferred.h"
#include "platform/db/Sqlite.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/core/ScopedFlag.h"
#include "requisitions/ReqRunCache.h"

double TRequDM::ReorderQuantity(double minimum, double onHand, double onOrder, double reorderQuantity)
{
    if (minimum <= 0 || reorderQuantity <= 0 || minimum <= onHand)
        return 0;
    const double shortfall = minimum - (onHand + onOrder);
    if (shortfall <= 0)
        return 0;
    // Nearest whole number, halves to the even one; one more reorder
    // quantity when that still falls short.
    const double packs = std::nearbyint(shortfall / reorderQuantity);
    if (minimum <= onHand + onOrder + packs * reorderQuantity)
        return packs * reorderQuantity;
    return (packs + 1) * reorderQuantity;
}

namespace {

bool reorderAscii(QByteArrayView bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the column's text is text, compared without decoding it where its
// bytes settle it (the same bytes; ASCII bytes other than text's).
bool reorderSameText(const db::SqlStatement& read, int column, const QString& text, const QByteArray& utf8)
{
    if (const std::optional<QByteArrayView> stored = read.storedText(column)) {
        if (*stored == QByteArrayView(utf8))
            return true;
        if (reorderAscii(*stored))
            return false;
    }
    return read.column(column).toString() == text;
}

// IsBlank of the column's text, without decoding ASCII text.
bool reorderBlankText(const db::SqlStatement& read, int column)
{
    if (const std::optional<QByteArrayView> stored = read.storedText(column); stored && reorderAscii(*stored))
        return std::all_of(
            stored->begin(), stored->end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    return IsBlank(read.column(column).toString());
}

// The open order lines of one item, read as the order lines' data set on its
// item key would walk them (the key ignores case, so the exact item is
// checked row by row): only the seven columns the count needs, where the
// data set reads all of an order line's some 75.
class PODReorder final {
public:
    explicit PODReorder(TtbDatabase& database)
        : lines_(FindStoreTable(database, QStringLiteral("podetail")))
        , statement_(lines_.keyRange(
              QStringLiteral("itemcode, location, job, equipment, completed, unitsinsum, unitsrecinsum"),
              { QStringLiteral("itemcode") }))
    {
    }

    // Ordered less received over the lines of item at location that are not
    // completed and have neither a job nor equipment, each counted when it
    // still has some to come; summed in key order, as the walk did.
    double Quantity(const QString& item, const QString& location)
    {
        db::StatementScope read(statement_);
        // The key value as a range on the item would seek it.
        read->bind(1, lines_.stored(QStringLiteral("itemcode"), item));
        const QByteArray itemUtf8 = item.toUtf8(), locationUtf8 = location.toUtf8();
        double onOrder = 0;
        while (read->step()) {
            if (!reorderSameText(*read, 0, item, itemUtf8) || !reorderSameText(*read, 1, location, locationUtf8)
                || !reorderBlankText(*read, 2) || !reorderBlankText(*read, 3) || read->columnInt(4) != 0)
                continue;
            const double outstanding = read->columnDouble(5) - read->columnDouble(6);
            if (outstanding > 0)
                onOrder += outstanding;
        }
        return onOrder;
    }

private:
    StoreTable lines_;
    db::SqlStatement& statement_;
};

// The stock rows of a location, walked as a range on the location of the
// item locations' (location, item) key walks them: the location compared and
// both ordered without regard to case, then in the order they were stored.
// Only the five columns the reorder needs, where the data set reads all.
struct ReorderStock {
    QString item;
    double onHand = 0;
    double minimum = 0;
    double reorder = 0;
    double unitRate = 0;
};

std::vector<ReorderStock> ReorderStockAt(TtbDatabase& database, const QString& location)
{
    const StoreTable stock = FindStoreTable(database, QStringLiteral("itemlocs"));
    db::StatementScope read(
        stock.keyRange(QStringLiteral("itemcode, qtyonhand, minquantity, reorderquantity, unitrate"),
            { QStringLiteral("location"), QStringLiteral("itemcode") }));
    // The bound as a range would set it.
    read->bind(1, stock.stored(QStringLiteral("location"), location));
    std::vector<ReorderStock> rows;
    while (read->step())
        rows.push_back({ read->column(0).toString(), read->columnDouble(1), read->columnDouble(2),
            read->columnDouble(3), read->columnDouble(4) });
    return rows;
}

}

void TRequDM::MinMaxReorder()
{
    const QString location = HeaderText("stocklocation");
    ScopedFlag quiet(ReqQuietMode);
    struct Restore {
        TRequDM& dm;
        ~Restore()
        {
            dm.view_.HideProgress();
            dm.ReqProcessingMode = false;
        }
    } restore { *this };

    TtbDatabase& database = *ReqDetail.Database();
    QString item;
    try {
        TransactionGuard transaction(database);
        const LineRun run(*this);
        const std::vector<ReorderStock> stock = ReorderStockAt(database, location);
        view_.ShowProgress(QStringLiteral("Min/Max Order Processing"), int(stock.size()));
        PODReorder onOrderLines(database);
        ReqHeader.Edit();
        ReqHeader.FieldByName(QStringLiteral("podesc"))
            .SetAsString(QStringLiteral("Min_Max Reorder Requisition ")
                + QDate::currentDate().toString(FormatSettings::ShortDateFormat()));
        ReqHeader.Post();
        {
            ScopedFlag batch(batchRun_);
            // The line rules find each item in a record of the few fields
            // they read of it; the rules that read the item current in the
            // item file (a class's account or tax group, once a class) move
            // it themselves, its unit and class details following when the
            // lines are done, or when an account rule reads the class.
            run_->ReadItemsNarrowly();
            const FollowersDeferred itemsAlone(QZDM->Items);
            for (const ReorderStock& row : stock) {
                item = row.item;
                if (ReorderQuantity(row.minimum, row.onHand, 0, row.reorder) > 0) {
                    const double onOrder = onOrderLines.Quantity(item, location);
                    if (const double quantity
                        = ReorderQuantity(row.minimum, row.onHand, onOrder, row.reorder);
                        quantity > 0)
                        AddReorderLine(item, row.unitRate, location, onOrder, quantity);
                }
                view_.AdvanceProgress();
            }
        }
        item.clear();
        // The lines were stored without the header's after-save work: the
        // status and the totals are worked out once, from all of them.
        UpdateHeaderStatusAndTotals();
        transaction.Commit();
    } catch (const std::exception& error) {
        orders::RereadAfterRollback(ReqDetail);
        orders::RereadAfterRollback(ReqHeader);
        const auto* known = dynamic_cast<const Exception*>(&error);
        const QString cause = known != nullptr ? known->message() : QString::fromUtf8(error.what());
        throw Exception(
            (item.isEmpty() ? QStringLiteral("The reorder could not be stored; no line was added.")
                            : QStringLiteral("The reorder stopped at item ") + item
                        + QStringLiteral("; no line was added."))
            + QLatin1Char('\n') + cause);
    }
}

void TRequDM::AddReorderLine(
    const QString& item, double unitRate, const QString& location, double onOrder, double quantity)
{
    // The line's rules ask the price of its item three times over
    // (quantity, location, the run's own price with the vendor) and its
    // unit's factor more: the run writes none of the item's files, so what
    // one question found out answers the others. Kept for the line alone:
    // the run comes to each item once.
    ItemPriceMemo prices(*QZDM);
    const LineRun run(*this);
    // Read before the line's first price question, which they answer.
    const std::vector<ReqRunCache::VendorItem> vendorItems = run_->VendorItemsOf(item);
    ReqDetail.Append();
    // The line takes the item's details only from an item of the same code
    // as the location's, case and all.
    const TDataSet& items = ItemRecord();
    const bool found = ItemOnFile(item) && items.FieldByName(QStringLiteral("itemcode")).AsString() == item;
    if (found)
        prices.KnowItem(item, items);
    const auto master = [&](const char* field) {
        return found ? items.FieldByName(QLatin1String(field)).AsString() : QString();
    };
    const QString orderUnit = master("defaultpouom");
    const QString taxGroup = master("taxgroup");
    SetLine("itemcode", item);
    SetLine("vitemcode", false);
    SetLine("description", master("itemdescription"));
    SetLine("unitofmeasure", master("stockinguom"));
    SetLine("unitrate", unitRate);
    SetLine("origqtyordered", quantity);
    SetLine("WBS1", QString(QString::number(onOrder, 'f', 2) + QStringLiteral(" on order")));

    // The first vendor item, unless a preferred one follows (the last wins).
    bool first = true;
    for (const ReqRunCache::VendorItem& vendorItem : vendorItems) {
        if (vendorItem.item != item)
            continue;
        if (first || vendorItem.preferred) {
            SetLine("vendor", vendorItem.supplier);
            SetLine("supplieritemcode", vendorItem.supplierItemCode);
        }
        first = false;
    }

    TtbTable& units = QZDM->UOM2;
    openIfClosed(units);
    if (!IsBlank(orderUnit) && ItemMayHaveUnits(*QZDM, item)
        && units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item, orderUnit })) {
        const double factor = units.FieldByName(QStringLiteral("conversionfactor")).AsFloat();
        if (factor > 0)
            if (const std::optional<double> packs = WholeOrderUnits(quantity, factor)) {
                SetLine("unitofmeasure", orderUnit);
                SetLine("origqtyordered", *packs);
            }
    }
    SetLine("unitrate",
        LookupItemPrice(*QZDM, item, LineText("vendor"), QString(), LineText("unitofmeasure"), QString(),
            QString(), ReqHeader.FieldByName(QStringLiteral("reqdate")).AsDate(),
            LineNumber("origqtyordered"), 0));
    if (TaxInUse())
        SetLine("taxgroup", taxGroup);
    // Setting the location, blank or not, runs its change rule, which ends
    // with the line's default account and tax group; nothing set after it
    // is one of their inputs, so they are not asked again.
    SetLine("location", location.trimmed());
    SetLine("GenPo", 1);
    ReqDetail.Post();
}
