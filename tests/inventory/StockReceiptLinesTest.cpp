/*
 * Checks the rules that fill in and refuse values on receipt lines while a line is being typed and
 * again when it is stored. The fixture attaches the rules to the icrecpt table, and the tests then
 * set fields one at a time as a user would, reading what the rules derived from them. Some
 * refusals come when a field is set and others only at Post, so each test also fixes the moment of
 * the refusal.
 */
#include "inventory/StockReceiptLines.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;
using Carry = inventory::ReceiptCarryDown;

namespace stockreceiptlinetests {

const QDate batchDate(2026, 11, 3);
constexpr int batch = 9;

// The rules work on the table and the carry settings, so both are declared before them and are
// destroyed after them.
class StockReceiptLinesTest : public ::testing::Test {
protected:
    StockReceiptLinesTest()
    {
        lines.SetTableName(QStringLiteral("icrecpt"));
        lines.SetIndexFieldNames(QStringLiteral("batch"));
        // The rules are attached while the table is still closed. They follow later changes to
        // carry, as the tests switch its settings only after this point.
        rules = std::make_unique<inventory::ReceiptLineRules>(*QZDM, lines, batchDate, carry);
        lines.Open();
    }
    void set(const char* field, const QVariant& value)
    {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    }
    QVariant get(const char* field) const { return lines.FieldByName(QLatin1String(field)).Value(); }
    // A new line of 2 pallets of cement at 13.50 a bag.
    void cement()
    {
        // The item is set before the unit because units belong to an item: TON is refused below
        // for an item that has no such unit.
        lines.Append();
        set("batch", batch);
        set("itemcode", "CEMENT-94");
        set("receivingunit", "PLT");
        set("recqty", 2.0);
        set("unitprice", 13.5);
    }

    OrderEntryCompany company;
    ScriptedDialogService dialogs;
    Carry carry;
    TtbTable lines { &QZDM->KQDATA };
    std::unique_ptr<inventory::ReceiptLineRules> rules;
};

TEST_F(StockReceiptLinesTest, UnitsGiveTheStockQuantityAndTheValue)
{
    cement();
    // One pallet is 42 bags, so 2 pallets make 84 in stock, and 84 x 13.50 = 1134.00.
    EXPECT_EQ(get("convfact").toDouble(), 42);
    EXPECT_EQ(get("stockqty").toDouble(), 84);
    EXPECT_EQ(get("amount").toDouble(), 1134.00);
    EXPECT_EQ(get("date").toDate(), batchDate);
    EXPECT_FALSE(get("debitac").toString().trimmed().isEmpty());
    lines.Post();
    EXPECT_EQ(get("inttransfer").toInt(), 0);
    EXPECT_EQ(get("creditac").toString().trimmed().isEmpty(), false);

    // An item without a stocking unit comes in "each"; a negative rate is taken.
    appendRow("itmmastr", { { "itemcode", "R-LOOSE" }, { "mostrecentcost", 1.0 } });
    appendRow(
        "unitsofm", { { "itemcode", "R-LOOSE" }, { "alternativeuom", "each" }, { "conversionfactor", 1.0 } });
    lines.Append();
    set("itemcode", "R-LOOSE");
    EXPECT_EQ(get("receivingunit").toString().trimmed(), QStringLiteral("each"));
    set("recqty", 3.0);
    set("unitprice", -2.0);
    // 3 x 1 x -2.00 = -6.00. A negative price is accepted, while a negative quantity is refused as
    // soon as it is set.
    EXPECT_EQ(get("amount").toDouble(), -6.0);
    EXPECT_EQ(
        testsupport::refusalOf([this] { set("recqty", -1.0); }), "Receipt quantity can not be negative.");
    EXPECT_EQ(
        testsupport::refusalOf([this] { set("receivingunit", "TON"); }), "Invalid unit of measure - TON");
    lines.Cancel();
}

TEST_F(StockReceiptLinesTest, WorkInProgressIsRatedAtInternalCostPlusMarkup)
{
    carry.wipMode = true;
    cement();
    set("unitcost", 4.0);
    set("markup", 25.0);
    // 4.00 plus 25% is 5.00, which replaces the 13.50 that cement() typed.
    EXPECT_EQ(get("unitprice").toDouble(), 5.0);
    lines.Post();
    EXPECT_EQ(get("inttransfer").toInt(), 1);
}

TEST_F(StockReceiptLinesTest, VendorAndAccountsAreKeptInTheHostsForm)
{
    cement();
    set("vendor", "200");
    // "200" is stored behind seven blanks, filling ten characters.
    EXPECT_EQ(get("vendor").toString(), QStringLiteral("200").rightJustified(10));
    EXPECT_EQ(testsupport::refusalOf([this] { set("vendor", "NOBODY"); }), "Supplier NOBODY not set up.");
    EXPECT_EQ(testsupport::refusalOf([this] { set("creditac", "99999.99"); }), "Invalid Credit Account.");
    lines.Cancel();

    // A receipts credit base that gives no account of the host at the location's prefix.
    TtbTable control(&QZDM->KQDATA);
    control.SetTableName(QStringLiteral("control"));
    control.Open();
    control.First();
    control.Edit();
    control.FieldByName(QStringLiteral("receiptscredit")).SetAsString(QStringLiteral("98765.00"));
    control.Post();
    TtbTable other(&QZDM->KQDATA);
    other.SetTableName(QStringLiteral("icrecpt"));
    // A second table and rules object, made after the control row is posted, so they start from
    // the changed credit base.
    const inventory::ReceiptLineRules otherRules(*QZDM, other, batchDate, carry);
    other.Open();
    other.Append();
    other.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("CEMENT-94"));
    // An account derived by default falls back to suspense, whereas a wrong one typed by hand is
    // refused.
    EXPECT_EQ(other.FieldByName(QStringLiteral("creditac")).AsString(), SuspenseAccount);
    other.Cancel();
}

TEST_F(StockReceiptLinesTest, AStoredLineIsCheckedAndCarriesDownWhatIsOn)
{
    struct Case {
        const char* name;
        QVariantMap values;
        const char* refusal;
    } const cases[] = {
        { "no location", { { "location", "" } }, "Location cannot be blank!" },
        { "no quantity", { { "recqty", 0.0 } }, "Quantity cannot be Zero" },
        { "no value", { { "unitprice", 0.0 } }, "Receipt value cannot be Zero" },
    };
    // Each case starts from a line that would be accepted and spoils one field, so the refusal can
    // come only from that field. The refused line stays pending after Post and has to be cancelled
    // before the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cement();
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            set(it.key().toLatin1().constData(), it.value());
        EXPECT_EQ(testsupport::refusalOf([this] { lines.Post(); }), c.refusal);
        lines.Cancel();
    }
    // The amount is typed directly, since without an item no price leads to it; quantity and value
    // then pass and the missing item is what is refused.
    lines.Append();
    set("recqty", 1.0);
    set("amount", 1.0);
    EXPECT_EQ(testsupport::refusalOf([this] { lines.Post(); }), "Item cannot be Blank");
    lines.Cancel();
    // An unknown location is refused when it is set, but a blank one only at Post.
    EXPECT_EQ(testsupport::refusalOf([this] {
        lines.Append();
        set("location", "NOWHERE");
    }),
        "Invalid Location");
    lines.Cancel();
    EXPECT_TRUE(rowsWhere("icrecpt", "batch", batch).empty());

    // Only Date is switched on, so deldoc must come up empty on the next line. The 9th differs
    // from the batch date, the 3rd, so the default cannot pass for a carried value.
    carry.on[Carry::Date] = true;
    cement();
    set("date", QDate(2026, 11, 9));
    set("deldoc", "DD-1");
    lines.Post();
    lines.Append();
    EXPECT_EQ(get("date").toDate(), QDate(2026, 11, 9));
    EXPECT_TRUE(get("deldoc").toString().isEmpty());
    lines.Cancel();
}

}
