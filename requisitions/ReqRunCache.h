#pragma once
// What one requisition run (reorder, copy, import, the re-check of every
// line, orders) keeps between its lines. A run stores many lines in one
// transaction, which holds the store's write lock: no other workstation
// changes the ledgers, items or control records it reads until it ends, so
// the answers of its look-ups stay true for the run. Everything here is
// dropped when the run ends, committed or rolled back.

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

class ItemPriceRun;
class TtbDatabase;
struct StoreTable;
namespace db {
class SqlStatement;
}

class ReqRunCache final {
public:
    explicit ReqRunCache(TtbDatabase& database);
    ~ReqRunCache();
    ReqRunCache(const ReqRunCache&) = delete;
    ReqRunCache& operator=(const ReqRunCache&) = delete;

    // The highest requisition line number on file, once read; raised by
    // every line number the run hands out or stores.
    std::optional<int> highestLineNo;
    void NoteLineNo(int lineNo);
    // Whether the run drew a line number from the control record.
    bool drewLineNumber = false;

    // A vendor item as the reorder reads it.
    struct VendorItem {
        QString item;
        QString supplier;
        QString supplierItemCode;
        bool preferred = false;
    };
    // The vendor items whose item is item as their key compares it (without
    // regard to case), in key order (item, vendor): the columns the reorder
    // and the price rules need, read in SQL where a data set would read
    // whole records, the statement prepared once for the run. Their last
    // prices then answer the price rules' vendor price of item for the run.
    std::vector<VendorItem> VendorItemsOf(const QString& item);

    // Answers of look-ups by their arguments (joined by MemoKey).
    QSet<QString> missingItems;
    QHash<QString, QString> glAccounts;
    QHash<QString, QString> taxGroups;
    QHash<QString, bool> vendorsFound;
    QHash<QString, bool> locationsFound;
    QHash<QString, bool> hostCodesFound;
    QHash<QString, std::optional<double>> taxRates;
    QHash<QString, QString> jobPriceLists;

    // The arguments of a look-up as one key.
    static QString MemoKey(std::initializer_list<QString> parts);

private:
    TtbDatabase& database_;
    std::unique_ptr<StoreTable> vendorItems_;
    // Found once: building its text and finding it among the connection's
    // statements cost each line more than reading the few rows it gives.
    db::SqlStatement* vendorItemsRead_ = nullptr;
    // What the price rules ask of the contract and vendor item files, which
    // no run writes.
    std::unique_ptr<ItemPriceRun> prices_;
};
