#include "data/ItemPricing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QHash>
#include <QSet>
#include <QVariantList>

#include "data/Money.h"
#include "data/UQZDM.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/NoCase.h"
#include "platform/db/OpenIfClosed.h"

struct ItemPriceMemo::Answers {
    explicit Answers(TQZDM& pricingModule)
        : module(pricingModule)
    {
    }
    struct Item {
        bool found = false;
        double mostRecentCost = 0;
        QString stockingUnit;
    };
    TQZDM& module;
    QHash<QString, Item> items;
    QHash<QString, double> unitFactors;
    QHash<QString, double> vendorPrices;
    QHash<QString, double> contractPrices;
};

struct ItemPriceRun::Answers {
    explicit Answers(TQZDM& pricingModule)
        : module(pricingModule)
    {
    }
    TQZDM& module;
    // The items of one file that have a row in it, read once.
    struct FileItems {
        const TtbTable* table = nullptr;
        // Their NOCASE keys.
        QSet<QByteArray> items;
        // The answer for the item asked last: a line asks it of its own
        // item several times, and a run rarely comes back to an item, so
        // answers kept for every item would only grow.
        QString lastItem;
        bool lastAnswer = true;
        bool answered = false;
    };
    // A run asks of two files or three: a list is found faster than a hash.
    std::vector<FileItems> files;
    // The vendor items of the item the caller told of last.
    QString vendorItemsItem;
    std::optional<std::vector<ItemPriceRun::VendorItem>> vendorItems;
};

namespace {

// The memo of the innermost ItemPriceMemo alive.
ItemPriceMemo::Answers* itemPriceMemoActive = nullptr;
// The answers of the innermost ItemPriceRun alive.
ItemPriceRun::Answers* itemPriceRunActive = nullptr;

ItemPriceRun::Answers* itemPriceRunFor(const TQZDM& module)
{
    return itemPriceRunActive != nullptr && &itemPriceRunActive->module == &module ? itemPriceRunActive
                                                                                   : nullptr;
}

// The text a search of table on field binds for value, as the store holds it;
// none when the field does not store text.
std::optional<QByteArray> StoredSearchText(const TDataSet& table, const QString& field, const QString& value)
{
    const TField& column = table.FieldByName(field);
    const QVariant stored = db::toStored(column.Definition(), column.DataType(),
        db::toFieldValue(column.Definition(), column.DataType(), value, column.FieldName()));
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString().toUtf8();
}

// False when the run knows that table has no row for item (its item field
// as a search without regard to case compares it); true when it may have.
bool MayHaveRowFor(TQZDM& module, TtbTable& table, const QString& itemField, const QString& itemCode)
{
    ItemPriceRun::Answers* run = itemPriceRunFor(module);
    if (run == nullptr)
        return true;
    auto file = std::find_if(run->files.begin(), run->files.end(),
        [&](const ItemPriceRun::Answers::FileItems& known) { return known.table == &table; });
    if (file != run->files.end() && file->answered && file->lastItem == itemCode)
        return file->lastAnswer;
    openIfClosed(table);
    const std::optional<QByteArray> wanted = StoredSearchText(table, itemField, itemCode);
    if (!wanted)
        return true;
    if (file == run->files.end()) {
        // A table of its own, so that the run's searches find the file where
        // they left it; read whole, whatever range or filter the module's
        // table has (a miss on all is a miss on some).
        TtbTable all(table.Database());
        all.SetTableName(table.TableName());
        all.SetReadOnly(true);
        all.Open();
        ItemPriceRun::Answers::FileItems read;
        read.table = &table;
        for (all.First(); !all.Eof(); all.Next())
            if (const std::optional<QByteArray> stored
                = StoredSearchText(all, itemField, all.FieldByName(itemField).AsString()))
                read.items.insert(db::noCaseKey(*stored));
        run->files.push_back(std::move(read));
        file = run->files.end() - 1;
    }
    file->lastItem = itemCode;
    file->lastAnswer = file->items.contains(db::noCaseKey(*wanted));
    file->answered = true;
    return file->lastAnswer;
}

// The last price of the vendor item (item, vendor) from the vendor items the
// run was told of; none when it was not told of the item's, or the search
// would see only part of the file.
std::optional<double> KnownVendorItemPrice(TQZDM& module, const QString& itemCode, const QString& vendor)
{
    ItemPriceRun::Answers* run = itemPriceRunFor(module);
    if (run == nullptr)
        return std::nullopt;
    if (!run->vendorItems || run->vendorItemsItem != itemCode)
        return std::nullopt;
    const std::vector<ItemPriceRun::VendorItem>* known = &*run->vendorItems;
    TtbTable& vendorItems = module.SupplierItems;
    openIfClosed(vendorItems);
    if (vendorItems.HasRange() || vendorItems.Filtered() || vendorItems.MasterSource() != nullptr)
        return std::nullopt;
    const std::optional<QByteArray> wanted
        = StoredSearchText(vendorItems, QStringLiteral("supplier"), vendor);
    if (!wanted)
        return std::nullopt;
    // The key (item, supplier) is unique as the store folds it: one at most.
    for (const ItemPriceRun::VendorItem& vendorItem : *known)
        if (vendorItem.supplier.typeId() == QMetaType::QString
            && db::sameNoCase(vendorItem.supplier.toString().toUtf8(), *wanted))
            return vendorItem.mostRecentPrice;
    return 0.0;
}

ItemPriceMemo::Answers* itemPriceMemoFor(const TQZDM& module)
{
    return itemPriceMemoActive != nullptr && &itemPriceMemoActive->module == &module ? itemPriceMemoActive
                                                                                     : nullptr;
}

QString itemPriceMemoKey(std::initializer_list<QString> parts)
{
    QString key;
    for (const QString& part : parts) {
        key += part;
        key += QChar(0x1f);
    }
    return key;
}

// The answer kept under key, else compute()'s, kept when a memo lives.
template <typename Value, typename Compute>
Value itemPriceMemoAnswer(TQZDM& module, QHash<QString, Value> ItemPriceMemo::Answers::*answers,
    const QString& key, Compute compute)
{
    ItemPriceMemo::Answers* memo = itemPriceMemoFor(module);
    if (memo != nullptr)
        if (const auto known = (memo->*answers).constFind(key); known != (memo->*answers).cend())
            return *known;
    const Value value = compute();
    if (memo != nullptr)
        (memo->*answers).insert(key, value);
    return value;
}

double Number(const TDataSet& table, const QString& field) { return table.FieldByName(field).AsFloat(); }

QString Numbered(const char* prefix, int level, const char* suffix = "")
{
    return QLatin1String(prefix) + QString::number(level) + QLatin1String(suffix);
}

// The break level a quantity reaches: level 1 when the first break is set and
// reached, then one level up for each next break that is above the one before
// and reached. A break not above the one before ends the climb, so unused
// breaks (0) stop it.
template <std::size_t N> int BreakLevel(const std::array<double, N>& breaks, double quantity)
{
    int level = breaks[0] > 0 && breaks[0] <= quantity ? 1 : 0;
    for (std::size_t k = 1; k < N; ++k)
        if (level == int(k) && breaks[k - 1] < breaks[k] && breaks[k] <= quantity)
            level = int(k) + 1;
    return level;
}

bool ValidOn(const TDataSet& table, const QString& startField, const QString& endField, const QDate& date)
{
    const QDate start = table.FieldByName(startField).AsDate();
    const QDate end = table.FieldByName(endField).AsDate();
    return (!start.isValid() || start <= date) && (!end.isValid() || end >= date);
}

// The price of a price-list row for the quantity (the item is current in Items).
double PriceListPrice(const TtbTable& prices, const TtbTable& items, double quantity)
{
    const double buyPrice = Number(prices, QStringLiteral("unitbuyprice"));
    if (Number(prices, QStringLiteral("break1")) == 0 || quantity == 0)
        return buyPrice - buyPrice * Number(prices, QStringLiteral("baseratedisc")) / 100;
    std::array<double, 6> breaks {};
    for (int k = 1; k <= 6; ++k)
        breaks[std::size_t(k - 1)] = Number(prices, Numbered("break", k));
    const int level = BreakLevel(breaks, quantity);
    if (level == 0)
        return buyPrice;
    if (prices.FieldByName(QStringLiteral("breaktype")).AsInteger() == 1)
        return Number(prices, Numbered("break", level, "price"));
    double base = 0;
    switch (prices.FieldByName(QStringLiteral("basepricefield")).AsInteger()) {
    case 1:
        base = buyPrice;
        break;
    case 2:
        base = Number(items, QStringLiteral("m1"));
        break;
    case 3:
        base = Number(items, QStringLiteral("m2"));
        break;
    case 4:
        base = Number(items, QStringLiteral("d1"));
        break;
    case 5:
        base = Number(items, QStringLiteral("d2"));
        break;
    default:
        return 0;
    }
    return base - base * Number(prices, Numbered("break", level, "disc")) / 100;
}

// The class discount of the price list for the current item on the date, or 0.
double ClassDiscountPrice(
    TtbTable& discounts, const TtbTable& items, const QString& priceList, const QDate& date, double quantity)
{
    openIfClosed(discounts);
    discounts.SetIndexFieldNames(QStringLiteral("pricelist;class"));
    const QVariantList key { priceList, items.FieldByName(QStringLiteral("class")).AsString() };
    // The range starts at its first row.
    discounts.SetRange(key, key);
    double price = 0;
    for (; !discounts.Eof(); discounts.Next()) {
        if (!ValidOn(discounts, QStringLiteral("startdate"), QStringLiteral("enddate"), date))
            continue;
        std::array<double, 5> breaks {};
        for (int k = 1; k <= 5; ++k)
            breaks[std::size_t(k - 1)] = Number(discounts, Numbered("breakqty", k));
        const int level = BreakLevel(breaks, quantity);
        double base = 0;
        switch (discounts.FieldByName(QStringLiteral("discbase")).AsInteger()) {
        case 1:
            base = Number(items, QStringLiteral("m1"));
            break;
        case 2:
            base = Number(items, QStringLiteral("m2"));
            break;
        case 3:
            base = Number(items, QStringLiteral("d1"));
            break;
        case 4:
            base = Number(items, QStringLiteral("d2"));
            break;
        default:
            break;
        }
        price = base - base * Number(discounts, Numbered("disc", level)) / 100;
        break;
    }
    discounts.CancelRange();
    return price;
}

// The contract of (item, location, vendor) when it is valid on the date. The
// key of the contracts is unique, ignoring case as a search does, so there is
// one such contract at most.
double ContractPrice(TtbTable& contracts, const QString& item, const QString& location, const QString& vendor,
    const QDate& date)
{
    openIfClosed(contracts);
    if (!contracts.Locate(QStringLiteral("ItemCode;Location;Supplier"),
            QVariantList { item, location, vendor }, loCaseInsensitive)
        || !ValidOn(contracts, QStringLiteral("StartDate"), QStringLiteral("EndDate"), date))
        return 0;
    return Number(contracts, QStringLiteral("ContractPrice"));
}

bool LocateItem(TQZDM& module, const QString& itemCode)
{
    openIfClosed(module.Items);
    return module.Items.Locate(QStringLiteral("itemcode"), itemCode, loCaseInsensitive);
}

// The conversion factor of the item's unit, or 0 when the item has no such unit.
double UnitFactor(TQZDM& module, const QString& itemCode, const QString& unitOfMeasure)
{
    if (!ItemMayHaveUnits(module, itemCode))
        return 0;
    openIfClosed(module.UOM2);
    if (!module.UOM2.Locate(QStringLiteral("itemcode;alternativeuom"),
            QVariantList { itemCode, unitOfMeasure }, loCaseInsensitive))
        return 0;
    return Number(module.UOM2, QStringLiteral("conversionfactor"));
}

// The first price list row of the (job, vendor) pair, or empty.
QString PriceListOf(TtbTable& jobPrices, const QString& job, const QString& vendor)
{
    if (!jobPrices.Locate(QStringLiteral("job;vendor"), QVariantList { job, vendor }, loCaseInsensitive))
        return {};
    return jobPrices.FieldByName(QStringLiteral("pricelist")).AsString();
}

// What the price rules read of the item current in Items.
ItemPriceMemo::Answers::Item ItemRecordFacts(const TDataSet& record)
{
    ItemPriceMemo::Answers::Item item;
    item.found = true;
    item.mostRecentCost = Number(record, QStringLiteral("mostrecentcost"));
    item.stockingUnit = record.FieldByName(QStringLiteral("stockinguom")).AsString();
    return item;
}

ItemPriceMemo::Answers::Item CurrentItemFacts(TQZDM& module) { return ItemRecordFacts(module.Items); }

// What the price rules read of the item. Searched for when positioned (the
// item then current in Items), else possibly answered from the memo.
ItemPriceMemo::Answers::Item ItemFacts(TQZDM& module, const QString& itemCode, bool positioned)
{
    const auto read = [&] {
        return LocateItem(module, itemCode) ? CurrentItemFacts(module) : ItemPriceMemo::Answers::Item {};
    };
    if (positioned) {
        const ItemPriceMemo::Answers::Item item = read();
        if (ItemPriceMemo::Answers* memo = itemPriceMemoFor(module))
            memo->items.insert(itemCode, item);
        return item;
    }
    return itemPriceMemoAnswer(module, &ItemPriceMemo::Answers::items, itemCode, read);
}

double RememberedUnitFactor(TQZDM& module, const QString& itemCode, const QString& unitOfMeasure)
{
    // Most items have no other unit: known without a key or a memo entry.
    if (!ItemMayHaveUnits(module, itemCode))
        return 0;
    return itemPriceMemoAnswer(module, &ItemPriceMemo::Answers::unitFactors,
        itemPriceMemoKey({ itemCode, unitOfMeasure }),
        [&] { return UnitFactor(module, itemCode, unitOfMeasure); });
}

// The vendor item's last price, 0 when there is none.
double VendorItemPrice(TQZDM& module, const QString& itemCode, const QString& vendor)
{
    return itemPriceMemoAnswer(
        module, &ItemPriceMemo::Answers::vendorPrices, itemPriceMemoKey({ itemCode, vendor }), [&] {
            if (const std::optional<double> known = KnownVendorItemPrice(module, itemCode, vendor))
                return *known;
            openIfClosed(module.SupplierItems);
            return module.SupplierItems.Locate(QStringLiteral("itemcode;supplier"),
                       QVariantList { itemCode, vendor }, loCaseInsensitive)
                ? Number(module.SupplierItems, QStringLiteral("mostrecentprice"))
                : 0.0;
        });
}

double RememberedContractPrice(
    TQZDM& module, const QString& itemCode, const QString& location, const QString& vendor, const QDate& date)
{
    // Most items have no contract: known without a key or a memo entry.
    if (!MayHaveRowFor(module, module.ICContract, QStringLiteral("ITEMCODE"), itemCode))
        return 0;
    return itemPriceMemoAnswer(module, &ItemPriceMemo::Answers::contractPrices,
        itemPriceMemoKey({ itemCode, location, vendor, date.toString(Qt::ISODate) }),
        [&] { return ContractPrice(module.ICContract, itemCode, location, vendor, date); });
}

QString ItemCode(TQZDM& module, const QString& itemCode, const QString& field, const QString& currentCode)
{
    if (!LocateItem(module, itemCode))
        return currentCode;
    const QString code = module.Items.FieldByName(field).AsString();
    return code.isEmpty() ? currentCode : code;
}

}

double LookupItemPrice(TQZDM& module, const QString& itemCode, const QString& vendor, const QString& location,
    const QString& unitOfMeasure, const QString&, const QString& priceList, const QDate& date,
    double quantity, double defaultPrice)
{
    if (itemCode.isEmpty())
        return defaultPrice;
    double price = 0;
    // A price list reads the item's record itself: it is made current.
    const ItemPriceMemo::Answers::Item item = ItemFacts(module, itemCode, !priceList.isEmpty());
    if (item.found) {
        if (!priceList.isEmpty()) {
            openIfClosed(module.ICPrices);
            if (module.ICPrices.Locate(QStringLiteral("pricelistcode;itemcode"),
                    QVariantList { priceList, itemCode }, loCaseInsensitive))
                price = PriceListPrice(module.ICPrices, module.Items, quantity);
            else
                price = ClassDiscountPrice(module.icclassdisc, module.Items, priceList, date, quantity);
        }
        if (price == 0)
            price = RememberedContractPrice(module, itemCode, location, vendor, date);
        if (price == 0)
            price = VendorItemPrice(module, itemCode, vendor);
        if (price == 0)
            price = item.mostRecentCost;
    }
    const double factor = RememberedUnitFactor(module, itemCode, unitOfMeasure);
    if (factor != 0)
        price *= factor;
    return price == 0 ? defaultPrice : price;
}

ItemPriceMemo::ItemPriceMemo(TQZDM& module)
    : answers_(std::make_unique<Answers>(module))
    , outer_(itemPriceMemoActive)
{
    itemPriceMemoActive = answers_.get();
}

ItemPriceMemo::~ItemPriceMemo() { itemPriceMemoActive = outer_; }

void ItemPriceMemo::KnowCurrentItem(const QString& itemCode)
{
    answers_->items.insert(itemCode, CurrentItemFacts(answers_->module));
}

void ItemPriceMemo::KnowItem(const QString& itemCode, const TDataSet& record)
{
    answers_->items.insert(itemCode, ItemRecordFacts(record));
}

bool ItemMayHaveUnits(TQZDM& module, const QString& itemCode)
{
    return MayHaveRowFor(module, module.UOM2, QStringLiteral("itemcode"), itemCode);
}

ItemPriceRun::ItemPriceRun(TQZDM& module)
    : answers_(std::make_unique<Answers>(module))
    , outer_(itemPriceRunActive)
{
    itemPriceRunActive = answers_.get();
}

ItemPriceRun::~ItemPriceRun() { itemPriceRunActive = outer_; }

void ItemPriceRun::KnowVendorItems(const QString& item, std::vector<VendorItem> vendorItems)
{
    answers_->vendorItemsItem = item;
    answers_->vendorItems = std::move(vendorItems);
}

QString FindJobPriceList(TQZDM& module, const QString& vendor, const QString& job)
{
    TtbTable& jobPrices = module.jobpricelist;
    if (jobPrices.Active())
        jobPrices.Refresh();
    else
        jobPrices.Open();
    const bool hasVendor = !vendor.trimmed().isEmpty();
    const bool hasJob = !job.trimmed().isEmpty();
    QString priceList;
    if (hasVendor && hasJob)
        priceList = PriceListOf(jobPrices, job, vendor);
    if (priceList.isEmpty() && hasJob)
        priceList = PriceListOf(jobPrices, job, QString());
    if (priceList.isEmpty() && hasVendor)
        priceList = PriceListOf(jobPrices, QString(), vendor);
    return priceList;
}

double UOMConversionFactor(TQZDM& module, const QString& itemCode, const QString& unitOfMeasure)
{
    if (itemCode.isEmpty() || unitOfMeasure.isEmpty())
        return 0;
    const ItemPriceMemo::Answers::Item item = ItemFacts(module, itemCode, false);
    if (!item.found)
        return 0;
    if (item.stockingUnit == unitOfMeasure)
        return 1;
    return RememberedUnitFactor(module, itemCode, unitOfMeasure);
}

double CalcRetention(
    TQZDM& module, const QString& retentionRule, double lineValue, double valueToDate, double thisAmount)
{
    TtbTable& rules = module.Retentions;
    openIfClosed(rules);
    if (!rules.Locate(QStringLiteral("retrulecode"), retentionRule, loCaseInsensitive))
        return 0;
    const double rate = Number(rules, QStringLiteral("parameter1")) / 100;
    const double share = Number(rules, QStringLiteral("parameter2"));
    const double thresholdShare = share == 0 ? 1.0 : share / 100;
    const double laterRate = Number(rules, QStringLiteral("parameter3")) / 100;
    const double threshold = lineValue * thresholdShare;
    const double cap = threshold * rate;
    const auto held = [&](double amount) {
        return amount < threshold ? amount * rate : std::max(cap, amount * laterRate);
    };
    const double retention = held(valueToDate + thisAmount) - held(valueToDate);
    return retention > 0 ? RoundCurrency(retention) : 0;
}

qint64 NextPOLineNo(TQZDM& module) { return ReservePOLineNumbers(module, 1); }

qint64 ReservePOLineNumbers(TQZDM& module, qint64 count)
{
    TtbTable& control = module.POCtl;
    const bool wasOpen = control.Active();
    if (wasOpen)
        control.Refresh();
    else
        control.Open();
    qint64 lineNo = 0;
    try {
        control.First();
        control.Edit();
        lineNo = control.FieldByName(QStringLiteral("ponextlineno")).AsLargeInt() + 1;
        control.FieldByName(QStringLiteral("ponextlineno")).SetAsInteger(lineNo + count - 1);
        control.Post();
    } catch (...) {
        // A failed store must not leave the control record claimed for the
        // next caller's edit.
        if (control.State() == TDataSetState::dsEdit || control.State() == TDataSetState::dsInsert)
            control.Cancel();
        if (!wasOpen)
            control.Close();
        throw;
    }
    if (!wasOpen)
        control.Close();
    return lineNo;
}

std::optional<double> WholeOrderUnits(double quantity, double factor)
{
    const qint64 factorThousandths = std::llround(factor * 1000);
    if (factorThousandths == 0 || std::llround(quantity * 1000) % factorThousandths != 0)
        return std::nullopt;
    return quantity / factor;
}

QString ItemDefaultCostCode(TQZDM& module, const QString& itemCode, const QString& currentCode)
{
    return ItemCode(module, itemCode, QStringLiteral("defaultcostcode"), currentCode);
}

QString ItemDefaultEqCostCode(TQZDM& module, const QString& itemCode, const QString& currentCode)
{
    return ItemCode(module, itemCode, QStringLiteral("defaulteqcostcode"), currentCode);
}
