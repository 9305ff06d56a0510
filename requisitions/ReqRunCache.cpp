/*
 * Holds what a run over requisition lines would otherwise set up anew for each line. The narrow
 * item table and the statement for vendor rows are made on first request and then reused. The
 * vendor rows themselves are read again at each call, and the same rows go to the price run when
 * there is one.
 */
#include "requisitions/ReqRunCache.h"

#include <algorithm>

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "maintenance/StoreTables.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

ReqRunCache::ReqRunCache(TtbDatabase& database)
    : database_(database)
{
    if (QZDM)
        prices_ = std::make_unique<ItemPriceRun>(*QZDM);
}

ReqRunCache::~ReqRunCache() = default;

void ReqRunCache::NoteLineNo(int lineNo)
{
    // Until the highest number is known, a noted one is dropped, as it could not stand for the
    // highest. With 40 known, 38 changes nothing and 41 makes it 41.
    if (highestLineNo)
        highestLineNo = std::max(*highestLineNo, lineNo);
}

void ReqRunCache::ReadItemsNarrowly()
{
    if (narrowItems_)
        return;
    auto items = std::make_unique<TtbTable>(&database_);
    items->SetTableName(QStringLiteral("itmmastr"));
    items->SetIndexFieldNames(QStringLiteral("itemcode"));
    items->SetReadOnly(true);
    items->SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("itemdescription"),
        QStringLiteral("stockinguom"), QStringLiteral("defaultpouom"), QStringLiteral("taxgroup"),
        QStringLiteral("class"), QStringLiteral("mostrecentcost"), QStringLiteral("nonstockitem"),
        QStringLiteral("defaultcostcode") });
    items->Open();
    // Kept only once open: if Open throws, the next call starts afresh.
    narrowItems_ = std::move(items);
}

std::vector<ReqRunCache::VendorItem> ReqRunCache::VendorItemsOf(const QString& item)
{
    if (!vendorItems_) {
        vendorItems_ = std::make_unique<StoreTable>(FindStoreTable(database_, QStringLiteral("icsuppitms")));
        vendorItemsRead_ = &vendorItems_->keyRange(
            QStringLiteral("itemcode, supplier, suppliersitemcode, preferred, mostrecentprice"),
            { QStringLiteral("itemcode"), QStringLiteral("supplier") });
    }
    const StoreTable& table = *vendorItems_;
    db::StatementScope read(*vendorItemsRead_);
    // The key value as a range on the item would seek it.
    read->bind(1, table.stored(QStringLiteral("itemcode"), item));
    // Rows come in supplier order, which decides the vendor in AddReorderLine: with A and C
    // preferred and B not, A is set first and C replaces it.
    std::vector<VendorItem> found;
    std::vector<ItemPriceRun::VendorItem> prices;
    while (read->step()) {
        const QVariant supplier = read->column(1);
        found.push_back({ read->column(0).toString(), supplier.toString(), read->column(2).toString(),
            read->columnInt(3) != 0 });
        prices.push_back({ supplier, read->columnDouble(4) });
    }
    if (prices_)
        prices_->KnowVendorItems(item, std::move(prices));
    return found;
}
