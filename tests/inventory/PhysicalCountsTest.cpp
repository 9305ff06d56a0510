/*
 * Exercises the preparation of a location for a physical count and the import of handheld counts,
 * working on real tables of a test company. Preparation freezes quantity and rate in the itemlocs
 * rows and clears older counts; the import then moves rows from the handheld file pitemloc into
 * stocktakecount and leaves behind those it cannot take. That order matters, since an import into
 * an unprepared location is refused. Results are read back through freshly opened tables or
 * compared as dumps of whole files, so a partial write shows up too.
 */
#include "inventory/PhysicalCounts.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;
using receipttests::dumpFile;

namespace {

// A location whose code holds a quote, with three items and a neighbour
// location whose rows a preparation must leave alone.
const QString yard = QStringLiteral("O'NEIL");
// The code begins with the whole of yard's, so matching by prefix instead of by the full code
// would reach these rows and fail the tests.
const QString neighbour = QStringLiteral("O'NEIL2");

// GoogleTest builds a new fixture for each test, so counts written by one test are not carried in
// the fixture of the next. The company member is constructed before the constructor body runs,
// which is why the body can already append rows.
class PhysicalCountsTest : public ::testing::Test {
protected:
    PhysicalCountsTest()
    {
        appendRow("location", { { "location", yard }, { "description", QStringLiteral("Yard") } });
        appendRow("location", { { "location", neighbour }, { "description", QStringLiteral("Yard 2") } });
        // The quantities and values cover the rate's edge cases: BOLT gives 25 / 10 = 2.5, NUT has
        // a value but no quantity to divide by, and WASHER has a quantity worth nothing.
        stock(yard, QStringLiteral("BOLT"), 10, 25);
        stock(yard, QStringLiteral("NUT"), 0, 3);
        stock(yard, QStringLiteral("WASHER"), 4, 0);
        stock(neighbour, QStringLiteral("BOLT"), 7, 14);
    }
    static void stock(const QString& location, const QString& item, double quantity, double value)
    {
        // The count of 99 and the adjusted rate of 1.5 stand for leftovers of an earlier count.
        // Without them a preparation that failed to clear these fields would go unnoticed.
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", location }, { "qtyonhand", quantity },
                { "valueonhand", value }, { "stocktakecount", QStringLiteral("99") },
                { "adjustedunitrate", 1.5 } });
    }
    // A field of an item-location row; an invalid QVariant for no value.
    static QVariant field(const QString& item, const QString& location, const char* name)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        // A check of the ASSERT kind cannot be used here because it returns without a value; a
        // missing row marks the test failed and the function goes on.
        EXPECT_TRUE(rows.Locate(QStringLiteral("itemcode;location"), QVariantList { item, location }));
        const TField& value = rows.FieldByName(QLatin1String(name));
        // Callers turn the invalid QVariant into an empty string or 0, so a field without a value
        // and a blank or zero one pass the same expectations.
        return value.IsNull() ? QVariant() : QVariant(value.AsString());
    }

    OrderEntryCompany company;
};

TEST_F(PhysicalCountsTest, PreparationFreezesQuantityAndRateOfTheLocationOnly)
{
    // Stops the test at once on another outcome, as the frozen figures below mean nothing without
    // a preparation.
    ASSERT_EQ(inventory::PrepareLocation(*QZDM, yard), inventory::Preparation::Prepared);
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, yard));
    EXPECT_FALSE(inventory::LocationPrepared(*QZDM, neighbour));

    struct Case {
        QString item;
        double prepared;
        double rate;
    };
    // BOLT's rate is 25 / 10 = 2.5. NUT holds 0 at a value of 3 and must get rate 0 rather than a
    // division by zero; WASHER's is 0 / 4 = 0.
    for (const Case& c : { Case { QStringLiteral("BOLT"), 10, 2.5 },
             Case { QStringLiteral("NUT"), 0, 0 }, Case { QStringLiteral("WASHER"), 4, 0 } }) {
        SCOPED_TRACE(c.item.toStdString());
        EXPECT_EQ(field(c.item, yard, "stocktakeqty").toDouble(), c.prepared);
        EXPECT_EQ(field(c.item, yard, "unitrate").toDouble(), c.rate);
        // Empty, not zero: a blank means the item has not been counted, while a count of 0 would
        // be a count.
        EXPECT_EQ(field(c.item, yard, "stocktakecount").toString(), QString());
        EXPECT_EQ(field(c.item, yard, "adjustedunitrate").toDouble(), 0);
    }
    EXPECT_EQ(field(QStringLiteral("BOLT"), neighbour, "stocktakecount").toString(), QStringLiteral("99"));
}

TEST_F(PhysicalCountsTest, BadLocationsAndAFailurePartWayChangeNothing)
{
    // Both files are dumped because a preparation touches the item rows and the state of the
    // location itself.
    const QString before = dumpFile("itemlocs") + dumpFile("location");
    for (const auto& [code, text] : { std::pair { QString(), "First choose a location." },
             std::pair { QStringLiteral("NOWHERE"), "Location does not appear to exist" } }) {
        try {
            inventory::PrepareLocation(*QZDM, code);
            ADD_FAILURE() << "accepted " << code.toStdString();
        } catch (const Exception& e) {
            // The exact message is compared, so an empty code and an unknown one must be told
            // apart.
            EXPECT_EQ(e.message(), QLatin1String(text));
        }
    }
    // The third write fails after two have gone through, so equal dumps afterwards mean that those
    // two were undone and not merely that nothing had started.
    FaultInjection::FailAtWrite(3);
    EXPECT_ANY_THROW(inventory::PrepareLocation(*QZDM, yard));
    FaultInjection::Clear();
    EXPECT_EQ(dumpFile("itemlocs") + dumpFile("location"), before);
}

TEST_F(PhysicalCountsTest, ALocationWithoutItemsStaysPrepared)
{
    appendRow("location", { { "location", QStringLiteral("EMPTY") } });
    // The result tells the caller that there is nothing to count, but it is not a refusal: the
    // location is marked as prepared all the same.
    EXPECT_EQ(
        inventory::PrepareLocation(*QZDM, QStringLiteral("EMPTY")), inventory::Preparation::NoItemsStocked);
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, QStringLiteral("EMPTY")));
}

TEST_F(PhysicalCountsTest, HandheldCountsFillStockedItemsAndKeepTheRest)
{
    // Of the four rows, BOLT and NUT match stock at the yard, GASKET is not stocked there and the
    // last belongs to the neighbour. They are written before the preparation, which must leave
    // them in the handheld file.
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("BOLT"), yard, 12.5);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("NUT"), yard, 80);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("GASKET"), yard, 3);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("BOLT"), neighbour, 5);
    try {
        inventory::ImportMobileCounts(*QZDM, yard);
        ADD_FAILURE() << "imported into a location not prepared";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), inventory::NotPreparedText());
    }
    // The seeded 99 is still there, so the refused import wrote no count before it threw.
    EXPECT_EQ(field(QStringLiteral("BOLT"), yard, "stocktakecount").toString(), QStringLiteral("99"));

    inventory::PrepareLocation(*QZDM, yard);
    int steps = 0;
    // The total of 3 takes in the yard's rows only, GASKET included; the neighbour's row is not
    // part of the run. The last call must report 3 of 3, so a kept row counts as a step as well.
    const auto result = inventory::ImportMobileCounts(*QZDM, yard, [&](int done, int total) {
        EXPECT_EQ(total, 3);
        steps = done;
    });
    EXPECT_EQ(result.counted, 2);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(field(QStringLiteral("BOLT"), yard, "stocktakecount").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(field(QStringLiteral("NUT"), yard, "stocktakecount").toString(), QStringLiteral("80"));
    // Rows taken are removed from the handheld file. NUT is the one checked for absence because
    // BOLT still appears there in the neighbour's row.
    const QString left = dumpFile("pitemloc");
    EXPECT_TRUE(left.contains(QStringLiteral("GASKET")));
    EXPECT_TRUE(left.contains(neighbour));
    EXPECT_FALSE(left.contains(QStringLiteral("NUT")));
}

// A handheld count that Actual Count cannot hold whole is neither cut nor
// lost: its row is named and stays in the handheld file, the others go in.
TEST_F(PhysicalCountsTest, AHandheldCountTooLongToStoreStaysInTheFile)
{
    inventory::PrepareLocation(*QZDM, yard);
    // Written out, this count has 13 characters and is refused, while NUT's -1234567.5 has 10 with
    // its sign and point and fits.
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("BOLT"), yard, 12345678901.5);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("NUT"), yard, -1234567.5);
    const auto result = inventory::ImportMobileCounts(*QZDM, yard);
    EXPECT_EQ(result.counted, 1);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(result.refused,
        QStringList { QStringLiteral("Handheld count of item BOLT not taken: ")
            + inventory::CountTooLongText(QStringLiteral("12345678901.5")) });
    // Blank rather than the first digits of the number: a cut count would look like a genuine one.
    EXPECT_EQ(field(QStringLiteral("BOLT"), yard, "stocktakecount").toString(), QString());
    EXPECT_EQ(field(QStringLiteral("NUT"), yard, "stocktakecount").toString(), QStringLiteral("-1234567.5"));
    const QString left = dumpFile("pitemloc");
    EXPECT_TRUE(left.contains(QStringLiteral("BOLT")));
    EXPECT_FALSE(left.contains(QStringLiteral("NUT")));
}


// The handheld's file keeps 10 characters of an item code: a longer code is
// refused where a count is written, and a row that may hold the cut code of
// a longer item stocked at the location is counted against neither item.
TEST_F(PhysicalCountsTest, AnItemCodeLongerThanTheHandheldKeepsIsNeverCountedAgainstAnother)
{
    // These are exactly the first 10 characters of the 20 in longCode, so the cut form of the long
    // code equals a real item's code.
    const QString shortCode = QStringLiteral("CUTITEM-AB");
    const QString longCode = QStringLiteral("CUTITEM-ABCDEFGHIJKL");
    // Both items are stocked before the preparation, since the clash exists only when the short
    // and the long code are held at the same location.
    stock(yard, shortCode, 1, 1);
    stock(yard, longCode, 2, 2);
    inventory::PrepareLocation(*QZDM, yard);
    try {
        inventory::WriteMobileCount(QZDM->KQDATA, longCode, yard, 7);
        ADD_FAILURE() << "a long code was written cut";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Item code CUTITEM-ABCDEFGHIJKL is longer than its 10 characters"));
    }
    // What the handheld's own software stores for the long item.
    appendRow("pitemloc", { { "Itemcode", shortCode }, { "Location", yard }, { "Count", 7.0 } });
    // The row could be a true count of the short item, but nothing in it tells which item was
    // meant, so it is kept and reported instead of guessed at.
    const auto result = inventory::ImportMobileCounts(*QZDM, yard);
    EXPECT_EQ(result.counted, 0);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(result.refused,
        QStringList { QStringLiteral("Handheld count of item CUTITEM-AB not taken: the handheld keeps 10 characters "
                                     "of an item code, so it may be the count of CUTITEM-ABCDEFGHIJKL; enter that "
                                     "count by hand.") });
    EXPECT_EQ(field(shortCode, yard, "stocktakecount").toString(), QString());
    EXPECT_EQ(field(longCode, yard, "stocktakecount").toString(), QString());
    EXPECT_TRUE(dumpFile("pitemloc").contains(shortCode));
}

// A count given twice keeps the last, as each handheld row is taken in
// turn; the import names every count it replaced, typed or counted before.
TEST_F(PhysicalCountsTest, ACountGivenTwiceKeepsTheLastAndNamesWhatItReplaced)
{
    // Comes before the typed count, because a preparation clears stocktakecount and would wipe the
    // 80 entered next.
    inventory::PrepareLocation(*QZDM, yard);
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QStringLiteral("itemlocs"));
    rows.Open();
    ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"), QVariantList { QStringLiteral("NUT"), yard }));
    rows.Edit();
    rows.FieldByName(QStringLiteral("stocktakecount")).SetAsString(QStringLiteral("80"));
    rows.Post();
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("BOLT"), yard, 30);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("BOLT"), yard, 50);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("NUT"), yard, 40);
    // The same count twice: the second row replaces 4 by 4, which changes nothing and so is not
    // reported among the replaced counts.
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("WASHER"), yard, 4);
    inventory::WriteMobileCount(QZDM->KQDATA, QStringLiteral("WASHER"), yard, 4);
    const auto result = inventory::ImportMobileCounts(*QZDM, yard);
    // Counts handheld rows taken, not items: two for BOLT, one for NUT and two for WASHER.
    EXPECT_EQ(result.counted, 5);
    // The outer parentheses keep the macro from splitting the braced list at its commas. BOLT's 30
    // came from an earlier handheld row, NUT's 80 from the typed entry.
    EXPECT_EQ(result.replaced,
        (QStringList { QStringLiteral("Item BOLT at O'NEIL: the count 30 was replaced by 50."),
            QStringLiteral("Item NUT at O'NEIL: the count 80 was replaced by 40.") }));
    EXPECT_EQ(field(QStringLiteral("BOLT"), yard, "stocktakecount").toString(), QStringLiteral("50"));
    EXPECT_EQ(field(QStringLiteral("NUT"), yard, "stocktakecount").toString(), QStringLiteral("40"));
    EXPECT_FALSE(dumpFile("pitemloc").contains(QStringLiteral("BOLT")));
}

}
