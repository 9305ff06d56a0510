#include "requisitions/ReqRunCache.h"

#include <algorithm>

#include "platform/db/Table.h"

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

TtbTable& ReqRunCache::VendorItems()
{
    if (!vendorItems_) {
        vendorItems_ = std::make_unique<TtbTable>(&database_);
        vendorItems_->SetTableName(QStringLiteral("icsuppitms"));
        vendorItems_->SetIndexFieldNames(QStringLiteral("itemcode;supplier"));
        vendorItems_->SetReadOnly(true);
        vendorItems_->Open();
    }
    return *vendorItems_;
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
