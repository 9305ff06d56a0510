#pragma once
// The rules of the item record as the item master keeps it: the costing
// method against the method the edit began with, the non-stock switch, the
// billing interface code (the item's identity in the host's billing, at most
// 10 characters and never shared), the host codes of the General page and
// the checks before a save. The item-list import applies the same costing
// rules, and the send of items to billing makes its codes with
// NewBillingCode.

#include <functional>
#include <optional>
#include <unordered_map>

#include <QString>
#include <QStringList>

class TDataSet;
class TtbDatabase;
class TtbTable;

namespace inventory {

enum CostingMethod { AverageCostMethod = 1, StandardCostMethod = 2, Lifo = 3, Fifo = 4, LastCostMethod = 5 };

// "Avg Cost", "Std Cost", "LIFO", "FIFO", "Last Cost" for 1 to 5.
const QStringList& CostingMethodNames();

// Why an item cannot change its costing method from `from` (the method when
// the edit began) to `to`, or nothing when it may. A new item (adding) is
// not compared with balances; a non-stock item never takes LIFO or FIFO. A
// method never set (0) counts as one without cost layers.
std::optional<QString> CostingMethodRefusal(int from, int to, bool adding, bool hasBalance, bool nonStock);

// Why an item cannot become a non-stock item, or nothing: balances must be
// cleared first (a warning), and LIFO or FIFO costing excludes it (an error).
struct NonStockRefusal {
    QString text;
    bool warning = false;
};
std::optional<NonStockRefusal> NonStockItemRefusal(bool hasBalance, int method);

// The billing interface codes in use, read once, so that making codes for
// many items reads the item file once. Keys compare without regard to case.
class BillingCodes final {
public:
    // Reads the codes of every item of the data folder.
    explicit BillingCodes(TtbDatabase& database);
    BillingCodes() = default;

    // The item that has code (any case), or nothing.
    std::optional<QString> Holder(const QString& code) const;
    void Take(const QString& code, const QString& item);
    void Release(const QString& code);

    // The code for the item with item code: its first 10 characters when
    // free (or the item's own), else the first free try that puts the
    // decimal digits of n = 1, 2, ... in place of as many characters at the
    // end of the previous try; after 10,000,000 taken tries, the last one.
    QString NewBillingCode(const QString& itemCode) const;

private:
    std::unordered_map<QString, QString> holders_; // upper-case code -> item code
};

// The code for one item, reading the codes in use from the data folder.
QString NewBillingCode(TtbDatabase& database, const QString& itemCode);

// Gives every item whose billing interface code is blank a generated one,
// first the items whose code has at most 10 characters, then the longer
// ones, each in item-code order, in one transaction. step is called after
// each item (done, total items). Returns the number of codes given. Throws
// Exception ("An error occurred whilst generating billing interface codes
// and your database has been rolled back.") when anything fails; then
// nothing is written.
int GenerateAllBillingCodes(TtbDatabase& database, const std::function<void(int done, int total)>& step = {});

// Installs the field rules and the checks before a save on the window's
// item table. The rules read the costing method the current edit began
// with and whether codes are being generated from `state`.
struct ItemEditState {
    int methodAtEditStart = 0;
    bool generatingCodes = false;
    // Called with the field a refused save names (class, costingmethod)
    // before the refusal is raised, so the window can show it.
    std::function<void(const QString& field)> focusField;
};
void AttachItemMasterRules(TtbTable& items, ItemEditState& state);

// The 28 fields "&Prefill" keeps, the stocking and the default purchasing
// unit last.
const QStringList& PrefillFields();

// Writes the values "&Prefill" kept (in the order of PrefillFields) into
// item, which is in edit. A unit the item already has stays: its quantities
// on hand are counted in it; a blank one takes the kept unit.
void ApplyPrefill(TDataSet& item, const QStringList& values);

// Whether an item row has stock or value on hand.
bool HasBalance(const TDataSet& item);

}
