/*
 * Checks item prices, retention, job price lists, unit factors, line numbers and default cost
 * codes against small tables written to a fresh folder. The fixture writes its pricing rows first
 * and then creates the global QZDM, which the tests pass to the functions they call. A test that
 * needs more rows queues them with add and writes them with store before its first lookup. The
 * price and unit tests repeat their cases with a memo alive, and the price test also within a run,
 * since neither may change an answer.
 */
#include "data/ItemPricing.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

using datafixture::FirstValue;

namespace {

// A fixed day, so that the start and end dates below always fall on the same side of it.
const QDate today(2026, 3, 10);

class ItemPricingTest : public ::testing::Test {
protected:
    // The alias, DataFolder and the rows are all in place before QZDM is created.
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("pricing")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        AppendPricingFiles();
        store();
        QZDM = std::make_unique<TQZDM>();
    }
    void TearDown() override { QZDM.reset(); }

    // Only queues the row; nothing reaches the folder until store is called.
    void add(const char* file, const QVariantMap& values)
    {
        records.push_back({ QLatin1String(file), values });
    }
    void store()
    {
        datafixture::AppendRecords(folder, records);
        // Without this a second store, as in the retention test, would append the fixture's rows
        // again.
        records.clear();
    }

    void AppendPricingFiles()
    {
        add("itmmastr", { { "itemcode", "BRK" }, { "class", "CL" }, { "mostrecentcost", 7 }, { "m1", 30 } });
        // With breaktype 2 the breaks hold percentages: 60 reaches break 50, so 20 less 5% is 19.
        // Quantity 9 is below the first break and pays the full 20, while quantity 0 gets the
        // baseratedisc of 10%, which makes 18.
        add("icpricelist",
            { { "pricelistcode", "PL1" }, { "itemcode", "BRK" }, { "unitbuyprice", 20 },
                { "baseratedisc", 10 }, { "break1", 10 }, { "break1disc", 2 }, { "break2", 50 },
                { "break2disc", 5 }, { "break3", 0 }, { "breaktype", 2 }, { "basepricefield", 1 } });
        // The second break is not above the first: the climb stops at level 1.
        add("itmmastr", { { "itemcode", "STOP" }, { "mostrecentcost", 7 } });
        // With breaktype 1 the breaks hold prices. Quantity 100 is above both 10 and 5, yet the
        // answer is 15 and not 12.
        add("icpricelist",
            { { "pricelistcode", "PL1" }, { "itemcode", "STOP" }, { "unitbuyprice", 20 }, { "break1", 10 },
                { "break1price", 15 }, { "break2", 5 }, { "break2price", 12 }, { "breaktype", 1 } });
        // Base price from the item's m1 field.
        add("itmmastr", { { "itemcode", "M1" }, { "m1", 50 } });
        // The discount comes off 50, not off the unitbuyprice of 20: 50 less 20% is 40.
        add("icpricelist",
            { { "pricelistcode", "PL1" }, { "itemcode", "M1" }, { "unitbuyprice", 20 }, { "break1", 10 },
                { "break1disc", 20 }, { "breaktype", 2 }, { "basepricefield", 2 } });
        // No price-list row: the class discount; an expired one comes first in key order.
        add("itmmastr", { { "itemcode", "CLS" }, { "class", "PIPE" }, { "m1", 40 } });
        // Taking this row would give 40 less 50%, or 20. The lookup has to pass over it and go on
        // to the next row of the same class.
        add("icclassdisc",
            { { "pricelist", "PL1" }, { "class", "PIPE" }, { "discbase", 1 }, { "disc0", 50 },
                { "startdate", today.addDays(-30) }, { "enddate", today.addDays(-1) } });
        // No end date means the discount is still open. It gives 40 less 10%, or 36, below
        // quantity 100 and 40 less 25%, or 30, from there on.
        add("icclassdisc",
            { { "pricelist", "PL1" }, { "class", "PIPE" }, { "discbase", 1 }, { "disc0", 10 },
                { "breakqty1", 100 }, { "disc1", 25 }, { "startdate", today.addDays(-1) } });
        // Contracts of one item and location for three vendors.
        add("itmmastr", { { "itemcode", "CON" }, { "mostrecentcost", 9 } });
        add("iccontract",
            { { "ITEMCODE", "CON" }, { "LOCATION", "MAIN" }, { "SUPPLIER", "V1" }, { "contractprice", 5 },
                { "startdate", today.addDays(-30) }, { "enddate", today.addDays(-1) } });
        add("iccontract",
            { { "ITEMCODE", "CON" }, { "LOCATION", "MAIN" }, { "SUPPLIER", "V2" }, { "contractprice", 5 },
                { "startdate", today.addDays(1) } });
        // A contract counts from its start date itself, so V3 gets 8 today, while V2's, starting
        // tomorrow, does not count yet.
        add("iccontract",
            { { "ITEMCODE", "CON" }, { "LOCATION", "MAIN" }, { "SUPPLIER", "V3" }, { "contractprice", 8 },
                { "startdate", today } });
        add("icsuppitms", { { "itemcode", "CON" }, { "supplier", "V1" }, { "mostrecentprice", 6 } });
        // The item exists but has no price or cost at all, so the caller's default is the answer.
        add("itmmastr", { { "itemcode", "ZERO" } });
        add("itmmastr", { { "itemcode", "BOLT" }, { "stockinguom", "EA" }, { "mostrecentcost", 2.5 } });
        add("unitsofm", { { "itemcode", "BOLT" }, { "alternativeuom", "DOZ" }, { "conversionfactor", 12 } });
        // A factor of 0 must not turn the price into 0: BAG keeps the stocking unit's 2.5, where
        // DOZ gives 2.5 times 12, or 30.
        add("unitsofm", { { "itemcode", "BOLT" }, { "alternativeuom", "BAG" }, { "conversionfactor", 0 } });
    }

    QString folder;
    std::vector<datafixture::FixtureRecord> records;
};

TEST_F(ItemPricingTest, PricingChainTakesTheFirstSourceThatGivesAPrice)
{
    struct Case {
        const char* item;
        const char* vendor;
        const char* unit;
        const char* priceList;
        double quantity;
        // Returned when no source gives a price, as for ZERO, the unknown item NOPE and a blank
        // item.
        double defaultPrice;
        double expected;
    };
    const std::vector<Case> cases = {
        // Breaks 10 and 50, discounts 2% and 5% off a buy price of 20.
        { "BRK", "", "", "PL1", 60, 0, 19 },
        { "BRK", "", "", "PL1", 50, 0, 19 },
        { "BRK", "", "", "PL1", 10, 0, 19.6 },
        { "BRK", "", "", "PL1", 9, 0, 20 },
        { "BRK", "", "", "PL1", 0, 0, 18 },
        { "brk", "", "", "pl1", 60, 0, 19 },
        { "STOP", "", "", "PL1", 100, 0, 15 },
        { "M1", "", "", "PL1", 10, 0, 40 },
        // Class discount from yesterday: level 0 below the first break, level 1 from it.
        { "CLS", "", "", "PL1", 5, 0, 36 },
        { "CLS", "", "", "PL1", 100, 0, 30 },
        // Without a price list the item's own prices.
        { "BRK", "", "", "", 60, 0, 7 },
        // Expired contract: the vendor's last price; future contract, no vendor price: last cost.
        { "CON", "V1", "", "", 1, 0, 6 },
        { "CON", "V2", "", "", 1, 0, 9 },
        { "CON", "V3", "", "", 1, 0, 8 },
        // Item and vendor as a search folds their case.
        { "con", "V3", "", "", 1, 0, 8 },
        { "CON", "v1", "", "", 1, 0, 6 },
        { "ZERO", "", "", "", 1, 4.5, 4.5 },
        { "NOPE", "", "", "", 1, 3, 3 },
        { "", "", "", "PL1", 1, 2, 2 },
        { "BOLT", "", "DOZ", "", 1, 0, 30 },
        { "bolt", "", "doz", "", 1, 0, 30 },
        { "BOLT", "", "BAG", "", 1, 0, 2.5 },
    };
    // The lookup takes no run or memo as an argument: one that is alive in the scope has its
    // effect by itself. The same table can therefore be checked under each, with pass naming the
    // state in a failure message.
    const auto expectCases = [&](const char* pass) {
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(LookupItemPrice(*QZDM, QLatin1String(c.item), QLatin1String(c.vendor),
                                 QStringLiteral("MAIN"), QLatin1String(c.unit), QStringLiteral("J1"),
                                 QLatin1String(c.priceList), today, c.quantity, c.defaultPrice),
                c.expected)
                << pass << ": " << c.item << " " << c.vendor << " " << c.unit << " " << c.priceList << " "
                << c.quantity;
    };
    expectCases("read");
    {
        // A run's contract and unit items, read once, and the vendor items
        // it was told of give what the searches give.
        ItemPriceRun run(*QZDM);
        // The same price as V1's row in icsuppitms, so the run has to answer 6 just as the files
        // do.
        run.KnowVendorItems(QStringLiteral("CON"), { { QStringLiteral("V1"), 6 } });
        expectCases("run");
        // A vendor item file limited to a range is searched: this one hides V1.
        TtbTable& vendorItems = QZDM->SupplierItems;
        vendorItems.SetIndexFieldNames(QStringLiteral("itemcode;supplier"));
        // No CON row lies within ZZZ to ZZZ, so the vendor price of 6 is out of reach and the
        // lookup falls to the last cost, 9. Getting 6 here would mean the run had ignored the
        // range.
        vendorItems.SetRange({ QStringLiteral("ZZZ") }, { QStringLiteral("ZZZ") });
        EXPECT_DOUBLE_EQ(LookupItemPrice(*QZDM, QStringLiteral("CON"), QStringLiteral("V1"), QString(),
                             QString(), QString(), QString(), today, 1, 0),
            9);
        // The passes below expect V1's price of 6 again, which the range would still hide.
        vendorItems.CancelRange();
        // A memo within the run, as the reorder keeps one: what the run's sets
        // answer takes no memo entry, and both give what the files give.
        const ItemPriceMemo memo(*QZDM);
        expectCases("run and memo, first");
        expectCases("run and memo, again");
    }
    // The memo gives what the files give, asked once or again.
    const ItemPriceMemo memo(*QZDM);
    // The run ended with the block above, so from here the memo works alone.
    expectCases("memo, first");
    expectCases("memo, again");
}

TEST_F(ItemPricingTest, RetentionClimbsToTheCapAndRoundsTiesToEven)
{
    // On a line of 1000, R1 keeps back 10% until 50 is held. The first 400 gives 40; the next 200
    // would give 20 but only 10 is left; after 600 nothing is. R2 has no cap, and the unknown rule
    // XX keeps back nothing.
    add("poretrule",
        { { "retrulecode", "R1" }, { "parameter1", 10 }, { "parameter2", 50 }, { "parameter3", 5 } });
    add("poretrule", { { "retrulecode", "R2" }, { "parameter1", 2.5 } });
    store();
    struct Case {
        const char* rule;
        // The third argument is the value already handled, not the retention already held: after
        // 400 of it, 40 is held and 10 may still be added.
        double lineValue, toDate, amount, expected;
    };
    const std::vector<Case> cases = {
        { "R1", 1000, 0, 400, 40 },
        { "R1", 1000, 400, 200, 10 },
        { "R1", 1000, 600, 400, 0 },
        { "R2", 1000, 0, 400, 10 },
        { "R2", 1000, 0, 0.01, 0.0002 },
        { "R2", 1000, 0, 0.03, 0.0008 },
        { "XX", 1000, 0, 400, 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            CalcRetention(*QZDM, QLatin1String(c.rule), c.lineValue, c.toDate, c.amount), c.expected)
            << c.rule << " " << c.toDate << " " << c.amount;
    // Four decimals with ties to the even digit, also below zero. In the same way R2's 2.5% of
    // 0.01 is 0.00025 and gives 0.0002, while 2.5% of 0.03 is 0.00075 and gives 0.0008.
    EXPECT_EQ(RoundCurrency(-0.00025), -0.0002);
    EXPECT_EQ(RoundCurrency(1.23456), 1.2346);
    // Rates derived by the requisition import: three decimals, ties to even.
    EXPECT_EQ(RoundThousandths(10.0 / 3), 3.333);
    // 0.0025 has no exact binary form, so the rounding must still see it as a tie and go down to
    // 0.002, while 0.0035 goes up to 0.004.
    EXPECT_EQ(RoundThousandths(0.0025), 0.002);
    EXPECT_EQ(RoundThousandths(0.0035), 0.004);
}

TEST_F(ItemPricingTest, JobAndVendorRowWinsOverJobWhichWinsOverVendor)
{
    add("icjobpricing", { { "job", "J1" }, { "vendor", "V1" }, { "pricelist", "PLA" } });
    // A blank vendor or job makes the row a general one. V9 on J1 has no row of its own and falls
    // back to this one.
    add("icjobpricing", { { "job", "J1" }, { "vendor", "" }, { "pricelist", "PLB" } });
    add("icjobpricing", { { "job", "" }, { "vendor", "V1" }, { "pricelist", "PLC" } });
    store();
    // A job of only spaces counts as no job, so V1 gets its vendor row. When neither side matches,
    // the result is an empty string.
    const std::vector<std::array<const char*, 3>> cases = {
        { "V1", "J1", "PLA" },
        { "V9", "J1", "PLB" },
        { "V1", "J9", "PLC" },
        { "V1", "  ", "PLC" },
        { "", "J1", "PLB" },
        { "V9", "J9", "" },
    };
    for (const auto& [vendor, job, expected] : cases)
        EXPECT_EQ(FindJobPriceList(*QZDM, QLatin1String(vendor), QLatin1String(job)), QLatin1String(expected))
            << vendor << "/" << job;
}

TEST_F(ItemPricingTest, UnitFactorIsOneForTheStockingUnitAndZeroWhenUnknown)
{
    const auto expectFactors = [] {
        EXPECT_EQ(UOMConversionFactor(*QZDM, QStringLiteral("BOLT"), QStringLiteral("EA")), 1.0);
        EXPECT_EQ(UOMConversionFactor(*QZDM, QStringLiteral("BOLT"), QStringLiteral("DOZ")), 12.0);
        // Zero means unknown, for a unit without a row, an unknown item or a blank unit. A caller
        // has to test for it before multiplying.
        EXPECT_EQ(UOMConversionFactor(*QZDM, QStringLiteral("BOLT"), QStringLiteral("BOX")), 0.0);
        EXPECT_EQ(UOMConversionFactor(*QZDM, QStringLiteral("NOPE"), QStringLiteral("EA")), 0.0);
        EXPECT_EQ(UOMConversionFactor(*QZDM, QStringLiteral("BOLT"), QString()), 0.0);
    };
    expectFactors();
    // The first call below meets an empty memo and the second asks the same again; the zeros must
    // come back unchanged as well.
    const ItemPriceMemo memo(*QZDM);
    expectFactors();
    expectFactors();
}

TEST_F(ItemPricingTest, LineIdsComeFromTheControlCounterOneByOne)
{
    QZDM->POCtl.Open();
    QZDM->POCtl.First();
    QZDM->POCtl.Edit();
    // The field holds the last number given out, not the next free one: from 57 the call stores 58
    // and returns 58.
    QZDM->POCtl.FieldByName(QStringLiteral("ponextlineno")).SetAsInteger(57);
    QZDM->POCtl.Post();
    QZDM->POCtl.Close();
    EXPECT_EQ(NextPOLineNo(*QZDM), 58);
    // Read from the folder, so the new count is known to be stored and not just held in memory.
    EXPECT_EQ(FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("ponextlineno")).toLongLong(), 58);
    EXPECT_EQ(NextPOLineNo(*QZDM), 59);
    // The table was closed before the first call, and drawing a number has to leave it closed.
    EXPECT_FALSE(QZDM->POCtl.Active());
}

TEST_F(ItemPricingTest, DefaultCostCodesKeepTheCallersValueWhenMissing)
{
    add("itmmastr", { { "itemcode", "CC" }, { "defaultcostcode", "100" } });
    store();
    EXPECT_EQ(ItemDefaultCostCode(*QZDM, QStringLiteral("CC"), QStringLiteral("9")), QStringLiteral("100"));
    // CC exists but has no equipment cost code, so the caller's "9" stays, just as it does for the
    // missing item NOPE.
    EXPECT_EQ(ItemDefaultEqCostCode(*QZDM, QStringLiteral("CC"), QStringLiteral("9")), QStringLiteral("9"));
    EXPECT_EQ(ItemDefaultCostCode(*QZDM, QStringLiteral("NOPE"), QStringLiteral("9")), QStringLiteral("9"));
}

}
