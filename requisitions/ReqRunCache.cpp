#include "requisitions/ReqRunCache.h"

#include <algorithm>

#include "maintenance/StoreTables.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"

ReqRunCache::ReqRunCache(TtbDatabase& database)
    : database_(database)
{
}

ReqRunCache::~ReqRunCache() = default;

void ReqRunCache::NoteLineNo(int lineNo)
{
    if (highestLineNo)
        highestLineNo = std::max(*highestLineNo, lineNo);
}

std::vector<ReqRunCache::VendorItem> ReqRunCache::VendorItemsOf(const QString& item)
{
    if (!vendorItems_)
        vendorItems_ = std::make_unique<StoreTable>(FindStoreTable(database_, QStringLiteral("icsuppitms")));
    const StoreTable& table = *vendorItems_;
    db::StatementScope read(table.sql().cached(
        QStringLiteral("SELECT itemcode, supplier, suppliersitemcode, preferred FROM %1 WHERE itemcode = ?1"
                       " COLLATE NOCASE ORDER BY itemcode COLLATE NOCASE, supplier COLLATE NOCASE, %2")
            .arg(table.table, db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)))));
    // The key value as a range on the item would seek it.
    read->bind(1, table.stored(QStringLiteral("itemcode"), item));
    std::vector<VendorItem> found;
    while (read->step())
        found.push_back({ read->column(0).toString(), read->column(1).toString(), read->column(2).toString(),
            read->columnInt(3) != 0 });
    return found;
}

QString ReqRunCache::MemoKey(std::initializer_list<QString> parts)
{
    QString key;
    for (const QString& part : parts) {
        key += part;
        key += QChar(0x1f);
    }
    return key;
}
