/*
 * Builds the opening stock rows of the sample company as named tables of field and value pairs.
 * Constant tables hold the definitions, and one function per output table turns them into records,
 * which files() gathers under the table names. The item code joins the definitions: stock rows,
 * vendor prices, units and estimating codes all name an item by the exact text of its code.
 * Quantities come from the per-location stock rows and costs from the item rows, so totals,
 * location values and cost layers agree. No function changes shared state, so the builders do not
 * depend on the order in which they run.
 */
#include "host/sample/SampleStock.h"

#include <QDate>

#include "host/HostKeys.h"
#include "host/sample/SampleLedgers.h"
#include "platform/core/Errors.h"

namespace SampleStock {

namespace {

    using Field = std::pair<QString, QVariant>;

    // Taking an initializer list lets callers write a row as nested braces with values of mixed
    // types. The fields keep the order in which they are written.
    SampleRecord record(std::initializer_list<Field> fields)
    {
        return SampleRecord { std::vector<Field>(fields) };
    }

    // Reads the bytes as Latin-1, so the texts in the tables below must stay within that character
    // set; a UTF-8 character of several bytes would come out as several wrong ones.
    QString text(const char* value) { return QString::fromLatin1(value); }

    // One date serves items, locations and cost layers, so the last receipt of an item matches the
    // date of its layers. It is a global with a constructor, so files() must not be called while
    // another source file's globals are still being set up.
    const QDate Received(2024, 2, 20);

    struct LocationDef {
        const char* code;
        const char* description;
        const char* prefix; // GL prefix of the location's stock accounts
        const char* address;
        const char* phone;
    };

    const LocationDef Locations[] = {
        { "MAIN", "Main Yard", "0110", "15 Industrial Way", "(541) 555-0180" },
        { "SHOP", "Equipment Shop", "0120", "22 Industrial Way", "(541) 555-0185" },
    };

    struct ClassDef {
        const char* code;
        const char* description;
        const char* costAccount;
    };

    // Every class keeps its stock on the materials inventory account and sells
    // to contract revenue; shop supplies are charged to equipment costs.
    const ClassDef Classes[] = {
        { "CONCRETE", "Cement and Concrete", "51000.00" },
        { "STEEL", "Reinforcing Steel", "51000.00" },
        { "LUMBER", "Lumber and Sheet Goods", "51000.00" },
        { "FASTEN", "Anchors and Fasteners", "51000.00" },
        { "SHOP", "Shop Supplies", "54000.00" },
    };

    // The factor converts to stocking units: a PLT of cement with factor 42 is 42 bags. An empty
    // unit marks an item ordered in its stocking unit, and its factor is then never read.
    struct UnitDef {
        const char* unit;
        double factor; // stocking units in one
    };

    struct ItemDef {
        const char* code;
        const char* description;
        const char* itemClass;
        const char* stockingUnit;
        UnitDef orderUnit; // empty unit: ordered in the stocking unit
        // Used as most recent cost, standard cost and unit rate alike, and multiplied by
        // quantities in stocking units. A price per pallet or box here would inflate every stock
        // value.
        double cost; // per stocking unit
        const char* costCode; // typed form, "" for none
        const char* equipmentCostCode;
    };

    const ItemDef Items[] = {
        { "CEMENT-94", "Portland Cement Type I/II, 94 lb bag", "CONCRETE", "BAG", { "PLT", 42 }, 14.25,
            "03-30-100", "" },
        { "REBAR-4", "Rebar #4 Grade 60, 1/2 in x 20 ft", "STEEL", "EA", { "BDL", 50 }, 9.80, "03-30-100",
            "" },
        { "PLY-3/4", "Plywood CDX 3/4 in 4x8", "LUMBER", "SHT", { "", 0 }, 42.50, "06-10-100", "" },
        { "STUD-2X4", "2x4x8 SPF Stud", "LUMBER", "EA", { "", 0 }, 3.10, "06-10-100", "" },
        { "ANCHOR-1/2", "Wedge Anchor 1/2 x 4-1/4 in", "FASTEN", "EA", { "BOX", 10 }, 1.85, "", "" },
        { "GREASE-EP2", "EP2 Lithium Grease, 14 oz cartridge", "SHOP", "EA", { "CS", 10 }, 6.40, "",
            "01-20" },
    };

    // One row is one item at one location, and an item may have several rows, as ANCHOR-1/2 has.
    // The item must exist in Items, or building the location rows throws.
    struct StockDef {
        const char* item;
        const char* location;
        const char* bin;
        double onHand; // stocking units
        double minimum;
        double maximum;
        // Nonzero just for the two rows whose stock lies under its minimum: plywood with 36
        // against 50 and studs with 240 against 300. Ordering 40 sheets brings plywood to 76,
        // still under its maximum of 100.
        double reorder; // order units
    };

    const StockDef Stock[] = {
        { "CEMENT-94", "MAIN", "A-01", 84, 42, 168, 0 },
        { "REBAR-4", "MAIN", "R-01", 150, 100, 400, 0 },
        { "PLY-3/4", "MAIN", "L-02", 36, 50, 100, 40 },
        { "STUD-2X4", "MAIN", "L-01", 240, 300, 600, 200 },
        { "ANCHOR-1/2", "MAIN", "B-04", 60, 50, 300, 0 },
        { "ANCHOR-1/2", "SHOP", "S-02", 20, 10, 50, 0 },
        { "GREASE-EP2", "SHOP", "S-05", 18, 10, 40, 0 },
    };

    struct VendorItemDef {
        const char* item;
        const char* vendor;
        const char* vendorItemCode;
        double lastPrice; // per stocking unit
    };

    const VendorItemDef VendorItems[] = {
        { "PLY-3/4", "ACME", "PLY-CDX-34", 41.75 },
        { "STUD-2X4", "ACME", "SPF-2408", 3.05 },
        { "ANCHOR-1/2", "ACME", "WA-12414", 1.80 },
        { "CEMENT-94", "200", "PC-94", 13.90 },
    };

    // The link to Items is optional and unchecked: an entry whose item code matches nothing adds
    // no fields and raises no error.
    struct EstimatingRef {
        const char* item;
        const char* itemCode; // estimating item code (4)
        const char* phaseCode;
        const char* lookupCode; // price look-up code
    };

    const EstimatingRef EstimatingRefs[] = {
        { "CEMENT-94", "C94", "0330", "PLU-CEM94" },
        { "REBAR-4", "R4", "0330", "PLU-RB4" },
    };

    // Names the single item that gets both a costing method and cost layers. items() and
    // costLayers() both test against it, so the two cannot fall out of step.
    const char* const FifoItem = "ANCHOR-1/2";

    // The reference points into the constant Items table, so it stays valid after the call. The
    // comparison is case-sensitive, and an unknown code throws instead of yielding a row without a
    // cost.
    const ItemDef& itemOf(const char* code)
    {
        for (const ItemDef& item : Items)
            if (qstrcmp(item.code, code) == 0)
                return item;
        throw Exception(QStringLiteral("The sample stock names an item it lacks: %1").arg(text(code)));
    }

    // Sums over all locations, so the anchors give 60 + 20 = 80. An item without stock rows gives
    // 0 and no error, unlike the lookup in itemOf().
    double onHand(const char* item)
    {
        double total = 0;
        for (const StockDef& s : Stock)
            if (qstrcmp(s.item, item) == 0)
                total += s.onHand;
        return total;
    }

    // Decides the service-side fields in both locations() and itemLocations(), so the location
    // flagged as main warehouse is also the one with a last synchronised quantity.
    bool isMain(const char* location) { return text(location) == QLatin1String("MAIN"); }

    std::vector<SampleRecord> locations()
    {
        std::vector<SampleRecord> rows;
        for (const LocationDef& l : Locations)
            rows.push_back(record({ { "location", text(l.code) }, { "description", text(l.description) },
                // Prefixes in the key form of the sample ledger's level B.
                { "prefix", HostKeys::rightJustify(text(l.prefix), 20) }, { "address1", text(l.address) },
                { "city", QStringLiteral("Springdale") }, { "state", QStringLiteral("OR") },
                { "zip", QStringLiteral("97477") }, { "phone", text(l.phone) },
                { "taxgroup", QStringLiteral("ORT") },
                // The main yard is the service side's main warehouse.
                { "smsync", isMain(l.code) }, { "smlocation", isMain(l.code) ? 1 : 0 } }));
        return rows;
    }

    // A base account in the host's key form, as the class window stores it.
    QString baseAccount(const char* typed) { return SampleLedgers::glBase(text(typed)); }

    std::vector<SampleRecord> classes()
    {
        std::vector<SampleRecord> rows;
        for (const ClassDef& c : Classes)
            rows.push_back(record({ { "class", text(c.code) }, { "description", text(c.description) },
                { "revaccount", baseAccount("40000.00") }, { "costaccount", baseAccount(c.costAccount) },
                { "stockaccount", baseAccount("14000.00") }, { "taxgroup", QStringLiteral("ORT") },
                // Studs and sheet goods are also the service side's parts.
                { "syncsm", text(c.code) == QLatin1String("LUMBER") } }));
        return rows;
    }

    // Rows differ in length: the costing method and the estimating codes are appended only to the
    // items they concern, so readers must look fields up by name, not by position.
    std::vector<SampleRecord> items()
    {
        std::vector<SampleRecord> rows;
        for (const ItemDef& i : Items) {
            // Derived from the stock rows so that the item total equals the sum of its locations.
            // For cement this is 84 bags, and 84 x 14.25 gives a value of 1197.00.
            const double quantity = onHand(i.code);
            // Codes are converted from typed to key form only when present; an item without one
            // still gets the field, holding a null string. The order unit falls back to the
            // stocking unit in the same way.
            rows.push_back(record({ { "itemcode", text(i.code) }, { "itemdescription", text(i.description) },
                { "class", text(i.itemClass) }, { "stockinguom", text(i.stockingUnit) },
                { "defaultpouom", *i.orderUnit.unit ? text(i.orderUnit.unit) : text(i.stockingUnit) },
                { "mostrecentcost", i.cost }, { "standardcost", i.cost }, { "quantityonhand", quantity },
                { "valueonhand", quantity * i.cost }, { "quantityonorder", 0.0 }, { "taxable", true },
                { "lastreceiveddate", Received },
                { "defaultcostcode", *i.costCode ? SampleLedgers::costCode(text(i.costCode)) : QString() },
                { "defaulteqcostcode",
                    *i.equipmentCostCode ? SampleLedgers::equipmentCostCode(text(i.equipmentCostCode))
                                         : QString() },
                { "operator", QStringLiteral("DEMO") }, { "datestamp", Received } }));
            // Anchors are costed first in, first out: their stock lies in cost layers.
            if (qstrcmp(i.code, FifoItem) == 0)
                rows.back().fields.emplace_back(QStringLiteral("costingmethod"), 4);
            // Estimating take-offs name items by their own codes.
            for (const EstimatingRef& ref : EstimatingRefs)
                if (qstrcmp(ref.item, i.code) == 0) {
                    rows.back().fields.emplace_back(QStringLiteral("rxitemcode"), text(ref.itemCode));
                    rows.back().fields.emplace_back(QStringLiteral("rxphasecode"), text(ref.phaseCode));
                    rows.back().fields.emplace_back(QStringLiteral("rxplucode"), text(ref.lookupCode));
                }
        }
        return rows;
    }

    // A concrete kit sold as a set, an alternative to the wedge anchor, and a
    // contract price for studs delivered to the main yard.
    std::vector<SampleRecord> itemSets()
    {
        // The quantity counts per unit of the main item: two bars for one bag of cement.
        return { record(
            { { "itemcode", QStringLiteral("CEMENT-94") }, { "setitem", QStringLiteral("REBAR-4") },
                { "setqty", 2.0 }, { "description", QStringLiteral("Rebar with each bag") } }) };
    }

    std::vector<SampleRecord> alternates()
    {
        return { record(
            { { "itemcode", QStringLiteral("ANCHOR-1/2") }, { "alternate", QStringLiteral("REBAR-4") },
                { "description", QStringLiteral("Dowel in place of anchor") } }) };
    }

    std::vector<SampleRecord> contracts()
    {
        // The price of 2.95 lies under both the item's cost of 3.10 and the other vendor's last
        // price of 3.05, so the contract price can be told from either.
        return { record({ { "ITEMCODE", QStringLiteral("STUD-2X4") }, { "LOCATION", QStringLiteral("MAIN") },
            { "SUPPLIER", HostKeys::vendor(QStringLiteral("200")) }, { "contractprice", 2.95 },
            { "startdate", QDate(2024, 1, 1) }, { "enddate", QDate(2030, 12, 31) },
            { "quoteno", QStringLiteral("Q-2024-7") } }) };
    }

    // The requisition settings: numbering from 1 and the approval mail.
    std::vector<SampleRecord> requisitionControl()
    {
        // The percent marks stay in the stored text as they are; nothing is filled in here.
        return { record({ { "NextReqNumber", 0 }, { "NextLineNo", 0 },
            { "EmailMsg",
                QStringLiteral(
                    "Requisition %P for job %J is waiting for your approval (%I). Vendor: %V %N.") },
            { "reqpouser1", 1 }, { "reqpouser2", 2 } }) };
    }

    std::vector<SampleRecord> units()
    {
        std::vector<SampleRecord> rows;
        // Every item's stocking unit is one of its units, at factor 1.
        for (const ItemDef& i : Items)
            rows.push_back(record({ { "itemcode", text(i.code) }, { "alternativeuom", text(i.stockingUnit) },
                { "conversionfactor", 1.0 } }));
        // A second pass adds order units where they differ from the stocking unit. An item that
        // repeated its stocking unit as order unit would get two rows for the same unit, so it
        // must be left empty instead. The present table gives six rows at factor 1 and four more.
        for (const ItemDef& i : Items)
            if (*i.orderUnit.unit)
                rows.push_back(
                    record({ { "itemcode", text(i.code) }, { "alternativeuom", text(i.orderUnit.unit) },
                        { "conversionfactor", i.orderUnit.factor } }));
        return rows;
    }

    std::vector<SampleRecord> itemLocations()
    {
        std::vector<SampleRecord> rows;
        for (const StockDef& s : Stock) {
            // The cost comes from the item, not the location, so the values by location add up to
            // the item's value on hand.
            const double cost = itemOf(s.item).cost;
            rows.push_back(record({ { "itemcode", text(s.item) }, { "location", text(s.location) },
                { "binlocation", text(s.bin) }, { "qtyonhand", s.onHand }, { "valueonhand", s.onHand * cost },
                { "minquantity", s.minimum }, { "maxquantity", s.maximum }, { "reorderquantity", s.reorder },
                { "unitrate", cost }, { "qtyonorder", 0.0 }, { "lastreceiveddate", Received },
                // The service warehouse held what the main yard holds at the
                // last synchronisation.
                { "lastsmqoh", isMain(s.location) ? s.onHand : 0.0 } }));
        }
        return rows;
    }

    // The opening cost layers of the FIFO item's stock, one per location,
    // numbered from 1 (CONTROL iccostseq continues after them).
    std::vector<SampleRecord> costLayers()
    {
        std::vector<SampleRecord> rows;
        // Counts across locations and is raised before use, so the ids are 1 and 2 in the order of
        // the stock rows. Another stock row for this item adds a layer and moves the last number
        // used.
        int id = 0;
        for (const StockDef& s : Stock)
            if (qstrcmp(s.item, FifoItem) == 0) {
                // Original and current figures start equal because nothing has been drawn yet. The
                // layers are 60 x 1.85 = 111.00 and 20 x 1.85 = 37.00, together the 148.00 that
                // items() gives as value on hand.
                const double value = s.onHand * itemOf(s.item).cost;
                rows.push_back(record({ { "itemcode", text(s.item) }, { "location", text(s.location) },
                    { "trantype", 1 }, { "trandate", Received }, { "id", ++id }, { "origqty", s.onHand },
                    { "origvalue", value }, { "currqty", s.onHand }, { "currvalue", value } }));
            }
        return rows;
    }

    // Each row is marked preferred, so an item listed under two vendors would have two preferred
    // ones; the present table names each item once. Prices are per stocking unit, so cement is
    // 13.90 a bag, not the price of a pallet.
    std::vector<SampleRecord> vendorItems()
    {
        std::vector<SampleRecord> rows;
        for (const VendorItemDef& v : VendorItems)
            rows.push_back(
                record({ { "itemcode", text(v.item) }, { "supplier", HostKeys::vendor(text(v.vendor)) },
                    { "suppliersitemcode", text(v.vendorItemCode) }, { "mostrecentprice", v.lastPrice },
                    { "preferred", true } }));
        return rows;
    }

}

// Every call builds all tables anew and hands them to the caller by value. An exception from
// itemOf() passes through, so the caller gets either the full set or none. A new builder takes
// effect only once it is listed here with its table name.
std::vector<DataFile> files()
{
    return {
        { QStringLiteral("LOCATION"), locations() },
        { QStringLiteral("ICCLASS"), classes() },
        { QStringLiteral("ITMMASTR"), items() },
        { QStringLiteral("UNITSOFM"), units() },
        { QStringLiteral("ITEMLOCS"), itemLocations() },
        { QStringLiteral("ICSUPPITMS"), vendorItems() },
        { QStringLiteral("ICVTRANS"), costLayers() },
        { QStringLiteral("ICITMSET"), itemSets() },
        { QStringLiteral("ICALTERN"), alternates() },
        { QStringLiteral("ICCONTRACT"), contracts() },
        { QStringLiteral("REQCTRL"), requisitionControl() },
    };
}

}
