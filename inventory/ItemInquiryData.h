#pragma once
// The data of the item inquiry (TICInquiry): every item with its stock by
// location, the transactions of the current item at the current location,
// its archived transactions, alternates, set components, the order lines
// naming it and its vendor items, each read through the key that lists one
// item's rows, and the values worked out for each row. Nothing here writes.

#include <vector>

#include <QString>

#include "inquiries/InquiryColumns.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

namespace inventory {

class ItemInquiryData final {
public:
    // Names and links the tables on database; nothing is opened.
    explicit ItemInquiryData(TtbDatabase& database);
    ~ItemInquiryData();
    ItemInquiryData(const ItemInquiryData&) = delete;
    ItemInquiryData& operator=(const ItemInquiryData&) = delete;

    // Opens every table and goes to the first item.
    void Open();

    // The items' order for a title of the Items grid: Item Code, Class and
    // Description sort; any other field leaves the order (false).
    bool SortByField(const QString& fieldName);
    // The field of the current sort order.
    QString SortField() const { return sortField_; }

    // The hidden incremental search: a letter, a digit or one of * - . / \ _
    // extends the text and the items move to the first whose sort field
    // begins with it; other keys do nothing.
    bool TypeSearchKey(QChar key);
    void ClearSearch() { searchText_.clear(); }
    const QString& SearchText() const { return searchText_; }

    // The locate and filter dialogs over the items.
    bool LocateItem(const QString& field, const QString& text);
    void FilterItems(const QString& field, const QString& text);

    TtbTable ICMaster, ICLocs, ICTrans, ICHistTrans, icaltern, icitmset, podetail, icsuppitms;
    TDataSource dsICMaster { &ICMaster };
    TDataSource dsICLocs { &ICLocs };
    TDataSource dsICTrans { &ICTrans };
    TDataSource dsICHistTrans { &ICHistTrans };
    TDataSource dsicaltern { &icaltern };
    TDataSource dsicitmset { &icitmset };
    TDataSource dspodetail { &podetail };
    TDataSource dsicsuppitms { &icsuppitms };

private:
    void AddCalculatedFields();
    QString ItemDescription(const QString& item);

    TtbTable items_;
    QString sortField_ = QStringLiteral("itemcode");
    QString searchText_;
};

// The columns of the inquiry's grids, in order: caption, group, width and
// format per field.
std::vector<InquiryColumn> ItemInquiryItemColumns();
std::vector<InquiryColumn> ItemInquiryLocationColumns();
std::vector<InquiryColumn> ItemInquiryTransactionColumns();
std::vector<InquiryColumn> ItemInquiryHistoryColumns();
std::vector<InquiryColumn> ItemInquiryOrderLineColumns();
std::vector<InquiryColumn> ItemInquiryVendorColumns();
std::vector<InquiryColumn> ItemInquiryAlternateColumns();
std::vector<InquiryColumn> ItemInquirySetColumns();

}
