// Min/max reorder: which item locations become order lines, for how much,
// what counts as on order, the purchase unit, and a failure that leaves the
// requisition as it was.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "platform/db/FaultInjection.h"
#include "requisitions/ReqRunCache.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

TEST(ReorderQuantity, WholeReorderQuantitiesUpToTheMinimum)
{
    const struct {
        double minimum, onHand, onOrder, reorder, expected;
    } cases[] = {
        { 10, 3, 0, 4, 8 }, // 7 / 4 = 1.75 -> 2 packs reach 11
        { 10, 8, 0, 4, 4 }, // 0.5 -> 0 packs fall short: one more
        { 10, 0, 0, 4, 12 }, // 2.5 -> 2 (halves to even) fall short: 3
        { 10, 4, 0, 4, 8 }, // 1.5 -> 2
        { 10, 0, 3, 4, 8 }, // on order counts
        { 10, 3, 7, 4, 0 }, // on order covers the shortfall
        { 10, 10, 0, 4, 0 }, // at the minimum
        { 10, 12, 0, 4, 0 }, // above it
        { 0, 0, 0, 4, 0 }, // no minimum
        { 10, 3, 0, 0, 0 }, // no reorder quantity
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TRequDM::ReorderQuantity(c.minimum, c.onHand, c.onOrder, c.reorder), c.expected)
            << c.minimum << " " << c.onHand << " " << c.onOrder << " " << c.reorder;
}

TEST(RunAnswers, EachQuestionIsAskedOnceAndAnsweredByItsOwnArguments)
{
    // The last question's arguments are compared before the kept answers:
    // coming back to an earlier question, or asking one whose parts join
    // to the same text, must not give the last answer.
    ReqRunCache::Answers<2, QString> answers;
    int asked = 0;
    const auto answer = [&](const QString& first, const QString& second) {
        return answers.Answer({ first, second }, [&]() -> QString {
            ++asked;
            return first + QLatin1Char('|') + second;
        });
    };
    const struct {
        const char *first, *second, *expected;
        int askedSoFar;
    } cases[] = {
        { "a", "bc", "a|bc", 1 },
        { "a", "bc", "a|bc", 1 }, // the last question again
        { "ab", "c", "ab|c", 2 }, // the same text joined, other arguments
        { "a", "bc", "a|bc", 2 }, // an earlier question, from the kept answers
        { "", "", "|", 3 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer(QLatin1String(c.first), QLatin1String(c.second)), QLatin1String(c.expected))
            << c.first << " " << c.second;
        EXPECT_EQ(asked, c.askedSoFar) << c.first << " " << c.second;
    }
}

class RequisitionReorderTest : public RequisitionTest {
protected:
    void SetUp() override
    {
        RequisitionTest::SetUp();
        // Only what a test sets is below its minimum.
        TtbTable& locations = QZDM->ItemLocations;
        const TableScope scope(locations);
        for (locations.First(); !locations.Eof(); locations.Next()) {
            locations.Edit();
            locations.FieldByName(QStringLiteral("minquantity")).SetAsFloat(0);
            locations.Post();
        }
        dm->ReqHeader.Edit();
        header("stocklocation").SetAsString(QStringLiteral("MAIN"));
        dm->ReqHeader.Post();
    }

    static void stock(const char* item, double onHand, double minimum, double reorder, double maximum = 0)
    {
        TtbTable& locations = QZDM->ItemLocations;
        const TableScope scope(locations);
        ASSERT_TRUE(locations.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QLatin1String(item), QStringLiteral("MAIN") }));
        locations.Edit();
        locations.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(onHand);
        locations.FieldByName(QStringLiteral("minquantity")).SetAsFloat(minimum);
        locations.FieldByName(QStringLiteral("reorderquantity")).SetAsFloat(reorder);
        locations.FieldByName(QStringLiteral("maxquantity")).SetAsFloat(maximum);
        locations.Post();
    }

    // An order line of the item: ordered and received in stocking units.
    static void orderLine(int lineNo, const char* location, double ordered, double received,
        const char* job = "", const char* equipment = "", bool completed = false,
        const char* item = "PLY-3/4")
    {
        addRow(QZDM->PODetail,
            { { QStringLiteral("ponumber"), QStringLiteral("R-OPEN") },
                { QStringLiteral("polineno"), lineNo }, { QStringLiteral("itemcode"), QLatin1String(item) },
                { QStringLiteral("location"), QLatin1String(location) },
                { QStringLiteral("job"), QLatin1String(job) },
                { QStringLiteral("equipment"), QLatin1String(equipment) },
                { QStringLiteral("completed"), completed }, { QStringLiteral("unitsinsum"), ordered },
                { QStringLiteral("unitsrecinsum"), received } });
    }

    int lineCount()
    {
        dm->ReqDetail.Refresh();
        return dm->ReqDetail.RecordCount();
    }

    bool findItem(const char* item)
    {
        return dm->ReqDetail.Locate(QStringLiteral("itemcode"), QLatin1String(item));
    }
};

TEST_F(RequisitionReorderTest, ItemsUnderTheirMinimumBecomeOrderLines)
{
    stock("PLY-3/4", 3, 10, 4, 5); // 8, a maximum of 5 does not limit it
    stock("STUD-2X4", 0, 10, 4); // 12
    stock("CEMENT-94", 10, 10, 4); // at the minimum
    stock("ANCHOR-1/2", 3, 10, 0); // no reorder quantity
    dm->MinMaxReorder();

    EXPECT_TRUE(header("podesc").AsString().startsWith(QStringLiteral("Min_Max Reorder Requisition ")));
    EXPECT_EQ(lineCount(), 2);
    const struct {
        const char* item;
        double quantity;
        const char* vendor;
    } expected[] = { { "PLY-3/4", 8, "ACME" }, { "STUD-2X4", 12, "ACME" } };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        ASSERT_TRUE(findItem(e.item));
        EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), e.quantity);
        EXPECT_EQ(line("WBS1").AsString(), QStringLiteral("0.00 on order"));
        EXPECT_EQ(line("location").AsString(), QStringLiteral("MAIN"));
        EXPECT_EQ(line("GenPo").AsInteger(), 1);
        EXPECT_EQ(line("linestatus").AsInteger(), 1);
        EXPECT_EQ(line("vendor").AsString().trimmed(), QLatin1String(e.vendor));
        EXPECT_FALSE(line("description").AsString().isEmpty());
    }
    // The header's total is the lines' value, worked out once the run ends.
    double value = 0;
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
        value += line("origextendedvalue").AsFloat();
    EXPECT_GT(value, 0);
    EXPECT_NEAR(header("poorigamount").AsFloat(), value, 0.005);
}

// Only open stock lines of the location count: not a job's, equipment's,
// another location's, a completed or a fully received line.
TEST_F(RequisitionReorderTest, OpenStockOrdersOfTheLocationCountAsOnOrder)
{
    stock("PLY-3/4", 0, 10, 4);
    orderLine(9001, "MAIN", 5, 2);
    orderLine(9002, "MAIN", 40, 0, "1001");
    orderLine(9003, "MAIN", 40, 0, "", "D-6");
    orderLine(9004, "SHOP", 40, 0);
    orderLine(9005, "MAIN", 40, 0, "", "", true);
    orderLine(9006, "MAIN", 40, 40);
    dm->MinMaxReorder();
    ASSERT_EQ(lineCount(), 1);
    ASSERT_TRUE(findItem("PLY-3/4"));
    EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), 8);
    EXPECT_EQ(line("WBS1").AsString(), QStringLiteral("3.00 on order"));
}

// The item's order lines are found without regard to case, but only the
// exact item and location count; a job or equipment of blanks is none.
TEST_F(RequisitionReorderTest, OnOrderMatchesItemAndLocationExactly)
{
    stock("PLY-3/4", 0, 10, 4);
    orderLine(9011, "MAIN", 40, 0, "", "", false, "ply-3/4");
    orderLine(9012, "main", 40, 0);
    orderLine(9013, "MAIN", 40, 0, "", "", false, "PLY-3/4X");
    orderLine(9014, "MAIN", 5, 1, "  ", " ");
    orderLine(9015, "MAIN", 2.5, 0.5);
    orderLine(9016, "MAIN", 1, 3); // received more than ordered: nothing to come
    dm->MinMaxReorder();
    ASSERT_TRUE(findItem("PLY-3/4"));
    EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), 4);
    EXPECT_EQ(line("WBS1").AsString(), QStringLiteral("6.00 on order"));
}

// The stock location is walked without regard to case, its items in key
// order whatever order their rows were stored in.
TEST_F(RequisitionReorderTest, TheLocationsItemsAreWalkedInKeyOrderWithoutRegardToCase)
{
    stock("STUD-2X4", 0, 10, 4);
    stock("CEMENT-94", 0, 10, 4);
    stock("PLY-3/4", 3, 10, 4);
    dm->ReqHeader.Edit();
    header("stocklocation").SetAsString(QStringLiteral("main"));
    dm->ReqHeader.Post();
    dm->MinMaxReorder();
    QStringList items;
    dm->ReqDetail.Refresh();
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
        items << line("itemcode").AsString();
    EXPECT_EQ(items,
        QStringList({ QStringLiteral("CEMENT-94"), QStringLiteral("PLY-3/4"), QStringLiteral("STUD-2X4") }));
}

// The vendor is the item's first vendor item in key order unless preferred
// ones follow, the last of them winning; vendor items of the item in another
// case are not its own.
TEST_F(RequisitionReorderTest, TheVendorIsTheFirstVendorItemOrTheLastPreferred)
{
    struct VendorItem {
        const char* vendor;
        bool preferred;
        const char* item = nullptr; // the vendor item's spelling of the item, when not the item's
    };
    const struct {
        const char* item;
        std::vector<VendorItem> vendorItems;
        const char* vendor; // expected
    } cases[] = {
        { "RO-1", { { "310", false }, { "ACME", false } }, "310" },
        { "RO-2", { { "310", true }, { "ACME", true }, { "BRIGHTON", false } }, "ACME" },
        { "RO-3", {}, "" },
        { "RO-4", { { "310", false }, { "BRIGHTON", true, "ro-4" } }, "310" },
    };
    for (const auto& c : cases) {
        const QString item = QLatin1String(c.item);
        addRow(QZDM->Items, { { "itemcode", item }, { "itemdescription", item }, { "stockinguom", "EA" } });
        addRow(QZDM->ItemLocations,
            { { "itemcode", item }, { "location", "MAIN" }, { "minquantity", 10 },
                { "reorderquantity", 4 } });
        for (const VendorItem& v : c.vendorItems)
            addRow(QZDM->SupplierItems,
                { { "itemcode", v.item ? QLatin1String(v.item) : item },
                    { "supplier", FormatVendor(QLatin1String(v.vendor)) },
                    { "suppliersitemcode", QString(QStringLiteral("VI-") + QLatin1String(v.vendor)) },
                    { "preferred", v.preferred } });
    }
    dm->MinMaxReorder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(findItem(c.item));
        EXPECT_EQ(line("vendor").AsString(), FormatVendor(QLatin1String(c.vendor)));
        EXPECT_EQ(line("supplieritemcode").AsString(),
            *c.vendor ? QString(QStringLiteral("VI-") + QLatin1String(c.vendor)) : QString());
        EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), 12);
    }
}

// Rebar comes in bundles: a whole number of them is ordered in bundles,
// anything else in the stocking unit.
TEST_F(RequisitionReorderTest, AWholeNumberOfPurchaseUnitsIsOrderedInThem)
{
    {
        const TableScope scope(QZDM->UOM2);
        ASSERT_TRUE(QZDM->UOM2.Locate(QStringLiteral("itemcode;alternativeuom"),
            QVariantList { QStringLiteral("REBAR-4"), QStringLiteral("BDL") }));
        QZDM->UOM2.Edit();
        QZDM->UOM2.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(12);
        QZDM->UOM2.Post();
    }
    const struct {
        double reorder;
        const char* unit;
        double quantity;
    } cases[] = { { 24, "BDL", 2 }, { 20, "EA", 20 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reorder);
        stock("REBAR-4", 0, 1, c.reorder);
        dm->MinMaxReorder();
        ASSERT_TRUE(findItem("REBAR-4"));
        EXPECT_EQ(line("unitofmeasure").AsString(), QLatin1String(c.unit));
        EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), c.quantity);
        EXPECT_DOUBLE_EQ(line("unitsinsum").AsFloat(), c.reorder);
        while (!dm->ReqDetail.IsEmpty())
            dm->ReqDetail.Delete();
    }
}

// Each line carries what its rules give it at its location: the price, the
// account and the tax group with its rate and amount; a requisition without a
// stock location reorders the item locations without one.
TEST_F(RequisitionReorderTest, ALineTakesTheAccountTaxGroupAndPriceOfItsRules)
{
    addRow(QZDM->ItemLocations,
        { { "itemcode", "STUD-2X4" }, { "location", "" }, { "minquantity", 10 }, { "reorderquantity", 4 } });
    const struct {
        const char* location;
        const char* item;
        const char* account;
        const char* taxGroup;
        double rate, value, taxRate, taxAmount;
    } cases[] = {
        { "MAIN", "PLY-3/4", "01001400000", "ORT", 41.75, 334, 7.5, 25.05 },
        { "", "STUD-2X4", "01109999900", "ORT", 3.05, 36.6, 7.5, 2.745 },
    };
    stock("PLY-3/4", 3, 10, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        dm->ReqHeader.Edit();
        header("stocklocation").SetAsString(QLatin1String(c.location));
        dm->ReqHeader.Post();
        dm->MinMaxReorder();
        ASSERT_EQ(lineCount(), 1);
        ASSERT_TRUE(findItem(c.item));
        EXPECT_EQ(line("location").AsString(), QLatin1String(c.location));
        EXPECT_EQ(line("glaccount").AsString().trimmed(), QLatin1String(c.account));
        EXPECT_EQ(line("taxgroup").AsString(), QLatin1String(c.taxGroup));
        EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), c.rate);
        EXPECT_DOUBLE_EQ(line("origextendedvalue").AsFloat(), c.value);
        EXPECT_DOUBLE_EQ(line("taxrate").AsFloat(), c.taxRate);
        EXPECT_DOUBLE_EQ(line("taxamount").AsFloat(), c.taxAmount);
        dm->ReqDetail.Delete();
    }
}

// Items of two classes in one run: each line takes its own class's stock
// account and tax group, though the run moves the item file line by line.
TEST_F(RequisitionReorderTest, EachLineTakesTheAccountAndTaxGroupOfItsItemsClass)
{
    {
        TtbTable& classes = QZDM->ubICCat;
        const TableScope scope(classes);
        ASSERT_TRUE(classes.Locate(QStringLiteral("class"), QStringLiteral("LUMBER")));
        const QString costAccount = classes.FieldByName(QStringLiteral("costaccount")).AsString();
        ASSERT_TRUE(classes.Locate(QStringLiteral("class"), QStringLiteral("CONCRETE")));
        classes.Edit();
        classes.FieldByName(QStringLiteral("stockaccount")).SetAsString(costAccount);
        classes.FieldByName(QStringLiteral("taxgroup")).SetAsString(QStringLiteral("EXEMPT"));
        classes.Post();
    }
    {
        TtbTable& items = QZDM->Items;
        const TableScope scope(items);
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("CEMENT-94")));
        items.Edit();
        items.FieldByName(QStringLiteral("taxgroup")).SetAsString(QString());
        items.Post();
    }
    stock("CEMENT-94", 0, 10, 4);
    stock("PLY-3/4", 3, 10, 4);
    stock("STUD-2X4", 0, 10, 4);
    dm->MinMaxReorder();
    const struct {
        const char* item;
        const char* account;
        const char* taxGroup;
    } expected[] = { { "CEMENT-94", "01105100000", "EXEMPT" }, { "PLY-3/4", "01001400000", "ORT" },
        { "STUD-2X4", "01001400000", "ORT" } };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        ASSERT_TRUE(findItem(e.item));
        EXPECT_EQ(line("glaccount").AsString().trimmed(), QLatin1String(e.account));
        EXPECT_EQ(line("taxgroup").AsString(), QLatin1String(e.taxGroup));
    }
}

// A failure part way adds no line, keeps the header's description and says
// which item it stopped at; a second run then adds every line once.
TEST_F(RequisitionReorderTest, AFailureLeavesNoLineAndNamesTheItem)
{
    stock("PLY-3/4", 3, 10, 4);
    stock("STUD-2X4", 0, 10, 4);
    dm->ReqHeader.Edit();
    header("podesc").SetAsString(QStringLiteral("Yard stock"));
    dm->ReqHeader.Post();
    FaultInjection::FailAtWrite(3);
    QString message;
    try {
        dm->MinMaxReorder();
    } catch (const Exception& error) {
        message = error.message();
    }
    FaultInjection::Clear();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The reorder stopped at item ")));
    EXPECT_TRUE(message.contains(QStringLiteral("; no line was added.\n")));
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Yard stock"));
    EXPECT_EQ(dm->ReqDetail.State(), TDataSetState::dsBrowse);

    dm->MinMaxReorder();
    EXPECT_EQ(lineCount(), 2);
}

// The run numbers its lines from the control record's counter and stores
// the counter once its lines are done: it ends after the last of them, and
// a failure part way leaves it where it was.
TEST_F(RequisitionReorderTest, TheLineCounterEndsAfterTheLastLine)
{
    stock("PLY-3/4", 3, 10, 4);
    stock("STUD-2X4", 0, 10, 4);
    stock("CEMENT-94", 0, 10, 4);
    const int start = dm->HighestRequisitionLineNo() + 10;
    dm->Control.Open();
    if (dm->Control.IsEmpty())
        dm->Control.Append();
    else
        dm->Control.Edit();
    dm->Control.FieldByName(QStringLiteral("NextLineNo")).SetAsInteger(start);
    dm->Control.Post();
    const auto storedCounter = [] {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("reqctrl"));
        const TableScope scope(control);
        return control.FieldByName(QStringLiteral("NextLineNo")).AsInteger();
    };

    FaultInjection::FailAtWrite(5);
    EXPECT_THROW(dm->MinMaxReorder(), Exception);
    FaultInjection::Clear();
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(storedCounter(), start);

    dm->MinMaxReorder();
    ASSERT_EQ(lineCount(), 3);
    std::vector<int> numbers;
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
        numbers.push_back(line("Reqlineno").AsInteger());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int> { start + 1, start + 2, start + 3 }));
    EXPECT_EQ(storedCounter(), start + 3);
    EXPECT_EQ(dm->NextRequisitionLineNo(), start + 4);
}

}
