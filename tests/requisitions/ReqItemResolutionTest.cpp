/*
 * Checks how ResolveLineItem fills a requisition line: which item it finds, and which vendor,
 * rate, supplier item code and cost code follow from it. The tests store host rows through QZDM,
 * append a line to dm->ReqDetail, set its fields and then call ResolveLineItem themselves before
 * reading the line back. What the line already holds at that call decides the result, so fields
 * are cleared or set just before it. The mode flags on dm are shared state and are switched back
 * after use.
 */
#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

using RequisitionItemResolutionTest = RequisitionTest;

// Host rows and expected values both pass through FormatVendor, so vendors are compared in key
// form and not as typed.
QString vendorKey(const char* code) { return FormatVendor(QLatin1String(code)); }

// Becomes one SupplierItems row; the price is stored as the most recent price and the supplier's
// item code is built as VI- plus the vendor.
struct VendorItem {
    const char* vendor;
    double price;
    bool preferred;
};

// Becomes one ICContract row, which counts when its location is the line's own, MAIN in this test.
struct Contract {
    const char* vendor;
    const char* location;
    double price;
};

// The first case sets the rules against each other: 310 is the default at 5, while ACME is both
// preferred and cheaper at 3, and 310 must still win.
TEST_F(RequisitionItemResolutionTest, TheVendorIsTheDefaultThenThePreferredThenTheCheapest)
{
    const struct {
        const char* name;
        const char* defaultVendor;
        std::vector<VendorItem> vendorItems;
        std::vector<Contract> contracts;
        const char* vendor; // expected
        double rate;
        // Stays empty when the vendor comes from a contract, since PACELEC has no SupplierItems
        // row to take a code from.
        const char* vendorItemCode;
    } cases[] = {
        { "default vendor wins", "310", { { "310", 5, false }, { "ACME", 3, true } }, {}, "310", 5,
            "VI-310" },
        { "cheapest, first of a tie", "",
            { { "310", 8, false }, { "ACME", 10, false }, { "BRIGHTON", 8, false } }, {}, "310", 8,
            "VI-310" },
        { "preferred", "", { { "310", 8, false }, { "ACME", 10, false }, { "BRIGHTON", 8, true } }, {},
            "BRIGHTON", 8, "VI-BRIGHTON" },
        { "contract at the location", "", { { "ACME", 10, false } }, { { "PACELEC", "MAIN", 9 } }, "PACELEC",
            9, "" },
        { "contract elsewhere", "", { { "ACME", 10, false } }, { { "PACELEC", "SHOP", 9 } }, "ACME", 10,
            "VI-ACME" },
        { "contract without vendor items", "", {}, { { "PACELEC", "MAIN", 9 } }, "", 0, "" },
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh item per case, RES-1 to RES-6, keeps the vendor items and contracts of earlier
        // cases out of the choice.
        const QString item = QStringLiteral("RES-%1").arg(++n);
        addRow(QZDM->Items, { { "itemcode", item }, { "itemdescription", item }, { "stockinguom", "EA" } });
        // The default vendor is kept per item and location, so this row must name the location the
        // line uses below.
        addRow(QZDM->ItemLocations,
            { { "itemcode", item }, { "location", "MAIN" },
                { "defaultvendor", vendorKey(c.defaultVendor) } });
        for (const VendorItem& v : c.vendorItems)
            addRow(QZDM->SupplierItems,
                { { "itemcode", item }, { "supplier", vendorKey(v.vendor) },
                    { "suppliersitemcode", QString(QStringLiteral("VI-") + QLatin1String(v.vendor)) },
                    { "mostrecentprice", v.price }, { "preferred", v.preferred } });
        // At MAIN the contract price of 9 beats the vendor item at 10; at SHOP it is ignored and
        // 10 stands. With no vendor items, the contract alone gives no vendor and a rate of 0.
        for (const Contract& k : c.contracts)
            addRow(QZDM->ICContract,
                { { "ITEMCODE", item }, { "SUPPLIER", vendorKey(k.vendor) }, { "LOCATION", k.location },
                    { "contractprice", k.price } });
        dm->ReqDetail.Append();
        line("location").SetAsString(QStringLiteral("MAIN"));
        line("itemcode").SetAsString(item);
        // A line that has a vendor keeps it, so anything the assignments above may have filled in
        // is removed before the call under test.
        dm->ReqDetail.FieldByName(QStringLiteral("vendor")).Clear();
        line("supplieritemcode").Clear();
        line("unitrate").SetAsFloat(0);
        dm->ResolveLineItem();
        EXPECT_EQ(line("vendor").AsString(), vendorKey(c.vendor)) << c.name;
        EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), c.rate) << c.name;
        EXPECT_EQ(line("supplieritemcode").AsString(), QLatin1String(c.vendorItemCode)) << c.name;
        dm->ReqDetail.Cancel();
    }
}

TEST_F(RequisitionItemResolutionTest, ItemsAreFoundFromTheirCodeOrTheEstimatingReferences)
{
    addRow(QZDM->Items, { { "itemcode", "12345" }, { "itemdescription", "By code" } });
    // One item reachable three ways: by its own code, by the look-up code PLU-9, or by E1 together
    // with phase 0990. Entries such as plu-9 and e1 show that case does not matter.
    addRow(QZDM->Items,
        { { "itemcode", "EST-1" }, { "itemdescription", "By references" }, { "rxitemcode", "E1" },
            { "rxphasecode", "0990" }, { "rxplucode", "PLU-9" },
            { "defaultcostcode", FormatCostCode("03-30-100") } });
    const struct {
        const char* name;
        QVariantMap entered;
        const char* item;
        // Expected vitemcode flag. An unknown code stays on the line and is flagged, while a line
        // with nothing to search by is left blank and unflagged.
        bool invalid;
        // EST-1 has a default cost code, but it reaches the line only in the case with a job; the
        // look-up code case finds the same item and expects none.
        QString costCode;
    } cases[] = {
        { "unknown item", { { "itemcode", "ABC" } }, "ABC", true, {} },
        { "look-up code that is an item code", { { "RXLuCode", "12345" } }, "12345", false, {} },
        { "look-up code", { { "RXLuCode", "plu-9" } }, "EST-1", false, {} },
        { "item and phase code, with a job",
            { { "RXItemCode", "e1" }, { "RXPhaseCode", "0990" }, { "job", FormatJob("24-1002") } }, "EST-1",
            false, FormatCostCode("03-30-100") },
        { "nothing to go by", { { "RXPhaseCode", "0990" } }, "", false, {} },
    };
    hooks.MayAddItems = [] { return false; };
    for (const auto& c : cases) {
        dm->ReqDetail.Append();
        // Quiet while the fields are entered, then off again, so that the resolution itself runs
        // in the ordinary mode.
        dm->ReqQuietMode = true;
        // A QVariantMap runs in key order, not in the order written above: RXItemCode and
        // RXPhaseCode are set before job.
        for (auto it = c.entered.begin(); it != c.entered.end(); ++it)
            dm->ReqDetail.FieldByName(it.key()).SetValue(it.value());
        dm->ReqQuietMode = false;
        dm->ResolveLineItem();
        EXPECT_EQ(line("itemcode").AsString(), QLatin1String(c.item)) << c.name;
        EXPECT_EQ(line("vitemcode").AsBoolean(), c.invalid) << c.name;
        EXPECT_EQ(line("vendor").AsString(), QString()) << c.name;
        EXPECT_EQ(line("costcode").AsString(), c.costCode) << c.name;
        dm->ReqDetail.Cancel();
    }
}

TEST_F(RequisitionItemResolutionTest, ABatchKeepsTheTakeOffRateUnlessItemPricingWasChosen)
{
    addRow(QZDM->Items, { { "itemcode", "BAT-1" }, { "itemdescription", "Batch" } });
    addRow(QZDM->SupplierItems,
        { { "itemcode", "BAT-1" }, { "supplier", vendorKey("ACME") }, { "mostrecentprice", 7.0 },
            { "preferred", true } });
    // With 0 the line keeps rate 2 and value 6; with 1 it takes ACME's 7, and 3 x 7 gives 21. The
    // vendor is filled in both times.
    for (const int itemPricing : { 0, 1 }) {
        dm->ReqDetail.Append();
        dm->ReqProcessingMode = true;
        dm->ImportUseItemPricing = itemPricing;
        line("itemcode").SetAsString(QStringLiteral("BAT-1"));
        line("origqtyordered").SetAsFloat(3);
        line("unitrate").SetAsFloat(2);
        line("origextendedvalue").SetAsFloat(6);
        dm->ResolveLineItem();
        dm->ReqProcessingMode = false;
        EXPECT_EQ(line("vendor").AsString(), vendorKey("ACME"));
        EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), itemPricing ? 7 : 2);
        EXPECT_DOUBLE_EQ(line("origextendedvalue").AsFloat(), itemPricing ? 21 : 6);
        dm->ReqDetail.Cancel();
    }
    // A line that has its vendor keeps it and its rate.
    dm->ReqDetail.Append();
    // ACME is still the preferred vendor at 7, and item pricing is still 1 from the last round of
    // the loop, yet 310 and the rate of 4 must stay.
    line("vendor").SetAsString(QStringLiteral("310"));
    line("itemcode").SetAsString(QStringLiteral("BAT-1"));
    line("unitrate").SetAsFloat(4);
    dm->ResolveLineItem();
    EXPECT_EQ(line("vendor").AsString(), vendorKey("310"));
    EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), 4);
}

}
