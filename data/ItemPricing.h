#pragma once
// Item pricing, units and retention: the one routine that proposes the unit
// price of a line on every document, the unit factors, the price list of a job
// and vendor, the retention held on an amount received, the item's default
// cost codes and the allocator of order line ids. They read the item, price
// and unit files through the table components of the central data module.
// None shows a message; a missing record gives 0, the caller's default or
// an unchanged value as each contract says. Lookups by key ignore letter case.

#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QVariant>

class TDataSet;
class TQZDM;

// The unit price of an item for a vendor at a stock location in a unit, on a
// date, for a quantity in stocking units. The first source that gives a price
// decides: the price list's row for the item (its quantity breaks, fixed or as
// discounts off a base price), else the class discount of the price list,
// else a contract of (item, location, vendor) valid on the date, else the
// vendor's most recent price, else the item's most recent cost; the price is
// then multiplied by the unit's conversion factor when the item has that unit
// with a non-zero factor. An empty item code, an item not on file or a price
// of 0 from every source returns defaultPrice. The job is not consulted.
// Throws EDatabaseError when a file cannot be read.
double LookupItemPrice(TQZDM& module, const QString& itemCode, const QString& vendor, const QString& location,
    const QString& unitOfMeasure, const QString& job, const QString& priceList, const QDate& date,
    double quantity, double defaultPrice);

// While one lives, LookupItemPrice and UOMConversionFactor answer again what
// they already found out about an item: whether it is on file, its last cost
// and stocking unit, a unit's factor, a vendor item's last price and a
// contract price (a price list is always read). For the fill of one line
// inside a transaction that holds the write lock, where nothing writes the
// item, unit, vendor item or contract files while it lives. An answer given
// again leaves those files' current records where they are.
class ItemPriceMemo final {
public:
    explicit ItemPriceMemo(TQZDM& module);
    ~ItemPriceMemo();
    ItemPriceMemo(const ItemPriceMemo&) = delete;
    ItemPriceMemo& operator=(const ItemPriceMemo&) = delete;

    // The item the caller just made current in the module's Items by its
    // code answers the rules' questions about it without a second search:
    // codes are unique without regard to case, so the search would find it.
    void KnowCurrentItem(const QString& itemCode);
    // The same from a record of the item the caller found elsewhere (one
    // that reads at least its mostrecentcost and stockinguom).
    void KnowItem(const QString& itemCode, const TDataSet& record);

    struct Answers;

private:
    std::unique_ptr<Answers> answers_;
    Answers* outer_ = nullptr;
};

// While one lives, the contract, unit and vendor item questions of the
// pricing are answered from one read each where they can be: the items that
// have a contract, or a unit of measure, are read at the first such question,
// and an item without one has no contract price, or unit, without a search;
// the vendor items of the item that the caller read last (KnowVendorItems)
// give its vendor prices. For a run that holds the store's write lock and stores no
// contract, unit or vendor item until it ends. The answers are the searches'
// own, as the store compares: a vendor item file limited to a range, a filter
// or a master is searched.
class ItemPriceRun final {
public:
    explicit ItemPriceRun(TQZDM& module);
    ~ItemPriceRun();
    ItemPriceRun(const ItemPriceRun&) = delete;
    ItemPriceRun& operator=(const ItemPriceRun&) = delete;

    // A vendor item as stored: its supplier column (null when NULL) and its
    // most recent price.
    struct VendorItem {
        QVariant supplier;
        double mostRecentPrice = 0;
    };
    // Every vendor item whose item column equals the value the item field
    // stores for item, letter case aside as the store folds it. Replaces the
    // vendor items told of before: a run prices an item's line right after
    // reading its vendor items.
    void KnowVendorItems(const QString& item, std::vector<VendorItem> vendorItems);

    struct Answers;

private:
    std::unique_ptr<Answers> answers_;
    Answers* outer_ = nullptr;
};

// False when an ItemPriceRun alive knows that the unit file has no row for
// the item, as a search without regard to case (or one with) would find;
// true when it may have one.
bool ItemMayHaveUnits(TQZDM& module, const QString& itemCode);

// The price list of a job and vendor: the row for both, else the row for the
// job with a blank vendor, else the row for the vendor with a blank job; empty
// when none applies. Throws EDatabaseError when the file cannot be read.
QString FindJobPriceList(TQZDM& module, const QString& vendor, const QString& job);

// Stocking units in one unitOfMeasure of the item: 1 for the item's stocking
// unit (compared exactly), else the conversion factor of the item's unit; 0
// when either argument is empty, the item is not on file or has no such unit.
// Throws EDatabaseError when a file cannot be read.
double UOMConversionFactor(TQZDM& module, const QString& itemCode, const QString& unitOfMeasure);

// The retention the rule holds on thisAmount received against a line of
// lineValue when valueToDate was received before. The rule's first parameter
// is the rate in percent, the second the share of the line value (percent,
// 0 meaning all of it) from which the third rate applies, with the first
// rate's retention on that share as the least held. Returns the increase of
// the held amount, never negative, rounded to four decimals (a tie to the
// even digit); 0 for a rule not on file. Throws EDatabaseError when the rule
// file cannot be read.
double CalcRetention(
    TQZDM& module, const QString& retentionRule, double lineValue, double valueToDate, double thisAmount);

// Allocates an order line id: adds 1 to the counter of the order control
// record, stores it and returns the new value (a stored 57 gives 58 and
// stores 58). The only allocator of order line ids. A record held by another
// workstation goes to the control table's edit error handler. Throws
// EDatabaseError when the control record cannot be written.
qint64 NextPOLineNo(TQZDM& module);
// count consecutive order line ids in one store of the control record: the
// first is returned, the record holds the last (a stored 57 and a count of 3
// give 58 and store 60), as count calls of NextPOLineNo would.
qint64 ReservePOLineNumbers(TQZDM& module, qint64 count);

// The item's default cost code (equipment cost code); currentCode when the
// item is not on file or its default is empty. Throws EDatabaseError when
// the item file cannot be read.
// A set component's quantity in its purchase unit of factor stocking units:
// quantity / factor when the quantity is a whole number of that unit,
// compared in thousandths so that a factor like 0.333 still divides; none
// for a factor that rounds to 0 thousandths or a quantity that does not divide.
std::optional<double> WholeOrderUnits(double quantity, double factor);

QString ItemDefaultCostCode(TQZDM& module, const QString& itemCode, const QString& currentCode);
QString ItemDefaultEqCostCode(TQZDM& module, const QString& itemCode, const QString& currentCode);
