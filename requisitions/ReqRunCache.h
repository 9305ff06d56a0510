#pragma once
// What one requisition run (reorder, copy, import, the re-check of every
// line, orders) keeps between its lines. A run stores many lines in one
// transaction, which holds the store's write lock: no other workstation
// changes the ledgers, items or control records it reads until it ends, so
// the answers of its look-ups stay true for the run. Everything here is
// dropped when the run ends, committed or rolled back.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

class ItemPriceRun;
class TField;
class TtbDatabase;
class TtbTable;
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

    // The answers of one look-up, by its arguments. The last question's
    // arguments are compared first, one by one: a run's lines mostly ask
    // what the line before them asked, and then no key is built or hashed.
    template <std::size_t Parts, typename Value> class Answers {
    public:
        using Arguments = std::array<QString, Parts>;
        // The answer kept for arguments, else compute()'s, then kept.
        template <typename Compute> Value Answer(const Arguments& arguments, Compute compute)
        {
            if (last_ && last_->first == arguments)
                return last_->second;
            const QString key = MemoKey(arguments);
            auto known = answers_.constFind(key);
            if (known == answers_.cend())
                known = answers_.insert(key, compute());
            last_.emplace(arguments, *known);
            return last_->second;
        }

    private:
        QHash<QString, Value> answers_;
        std::optional<std::pair<Arguments, Value>> last_;
    };

    // The item record the line rules find an item in, when the run reads
    // items narrowly (ReadItemsNarrowly): only the fields the rules ask of
    // an item, where Items reads some 70; null while the run uses Items.
    TtbTable* NarrowItems() const { return narrowItems_.get(); }
    void ReadItemsNarrowly();

    QSet<QString> missingItems;
    // Vendors the host vendor rule found: a vendor on file stays on file
    // for the run (one not found is asked again, as it may be added).
    QSet<QString> hostVendors;
    Answers<10, QString> glAccounts;
    Answers<9, QString> taxGroups;
    Answers<1, bool> vendorsFound;
    Answers<2, bool> locationsFound;
    Answers<3, bool> hostCodesFound;
    Answers<1, std::optional<double>> taxRates;
    Answers<1, QString> formattedTaxGroups;
    Answers<2, QString> jobPriceLists;

    // The rules key of the last imported line (TRequDM::CheckImportedLine)
    // and, once a second line had it, what the rules (its tax group, then
    // the checks of a stored line) changed there: the same rules give the
    // lines that follow with that key the same changes. Where the changes
    // are not all ones CheckImportedLine can set again, the rules run.
    struct ImportedLineRules {
        enum class Stage { Seen, Kept, Refused };
        QString rulesKey;
        Stage stage = Stage::Seen;
        std::vector<std::pair<TField*, QVariant>> changes;
    };
    std::optional<ImportedLineRules> importedLineRules;

    // The arguments of a look-up as one key.
    template <typename Parts> static QString MemoKey(const Parts& parts)
    {
        // Asked for every new question: one allocation for the whole key.
        qsizetype size = 0;
        for (const QString& part : parts)
            size += part.size() + 1;
        QString key;
        key.reserve(size);
        for (const QString& part : parts) {
            key += part;
            key += QChar(0x1f);
        }
        return key;
    }

private:
    TtbDatabase& database_;
    std::unique_ptr<StoreTable> vendorItems_;
    std::unique_ptr<TtbTable> narrowItems_;
    // Found once: building its text and finding it among the connection's
    // statements cost each line more than reading the few rows it gives.
    db::SqlStatement* vendorItemsRead_ = nullptr;
    // What the price rules ask of the contract and vendor item files, which
    // no run writes.
    std::unique_ptr<ItemPriceRun> prices_;
};
