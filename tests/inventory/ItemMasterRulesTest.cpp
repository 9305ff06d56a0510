// The item master's rules on the sample company: costing method and
// non-stock switches, billing interface codes, deletion with its refusals
// and rollback, unit rows, the preferred vendor, contract purge, alternates
// and set members, and the standard units filled from the items.

#include "inventory/ItemCompanionRules.h"
#include "inventory/ItemDeletion.h"
#include "inventory/ItemMasterRules.h"

#include <gtest/gtest.h>

#include <QDate>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

// The code is exactly ten characters long, the length billing codes are cut to, so it fits as its
// own billing code. The slash and hyphen stay in it.
const QString anchorItem = QStringLiteral("ANCHOR-1/2");

// Folds "no refusal" into an empty string, so the allowed and the refused cases can be compared
// with one kind of check.
QString Refused(int from, int to, bool adding, bool balance, bool nonStock)
{
    return inventory::CostingMethodRefusal(from, to, adding, balance, nonStock).value_or(QString());
}

// Every from/to method, with and without a balance, edited and added.
TEST(CostingMethodRules, EveryChangeOfMethod)
{
    const QString toLayers = QStringLiteral("You cannot change the costing method to lifo or fifo");
    const QString fromLayers = QStringLiteral("You cannot change the costing method from lifo or fifo");
    // 0 is an item whose method was never set: it has no cost layers.
    for (int from = 0; from <= 5; ++from)
        for (int to = 1; to <= 5; ++to)
            for (const bool balance : { false, true }) {
                // Methods 3 and 4 are the two that keep cost layers. A move between them, such as
                // 3 to 4, crosses no boundary, so it is allowed even with a balance.
                const bool fromLayered = from == 3 || from == 4;
                const bool toLayered = to == 3 || to == 4;
                // Stays empty where no refusal is due. With a balance, 1 to 4 expects the "to"
                // text and 4 to 1 the "from" text; 1 to 2 and 3 to 4 expect nothing, and without a
                // balance nothing is refused.
                QString expected;
                if (balance && !fromLayered && toLayered)
                    expected = toLayers;
                else if (balance && fromLayered && !toLayered)
                    expected = fromLayers;
                const QString edited = Refused(from, to, false, balance, false);
                // The refusal is compared by its beginning because its text may run on. The empty
                // case needs its own branch: each string starts with the empty string, so
                // startsWith alone would accept an unexpected refusal.
                EXPECT_TRUE(expected.isEmpty() ? edited.isEmpty() : edited.startsWith(expected))
                    << from << "->" << to << " balance " << balance << ": " << edited.toStdString();
                // A new item is not compared with balances.
                EXPECT_EQ(Refused(from, to, true, balance, false), QString()) << from << "->" << to;
                // A non-stock item never takes LIFO or FIFO, added or edited.
                for (const bool adding : { false, true }) {
                    // The inner check also covers changes that the balance rule refuses. For 1 to
                    // 4 with a balance on a non-stock item, the non-stock text has to come out and
                    // not the "to lifo or fifo" one, so the non-stock rule takes precedence.
                    if (toLayered) {
                        EXPECT_EQ(Refused(from, to, adding, balance, true),
                            QStringLiteral("A non stock item can not have a costing method of Lifo or Fifo."));
                    }
                }
            }
}

TEST(CostingMethodRules, NonStockSwitch)
{
    // Reduces the optional result to the first 40 characters of its text and its warning flag. No
    // refusal becomes an empty text with false, so a pair comparison covers that case too.
    const auto refusal = [](bool balance, int method) {
        const auto found = inventory::NonStockItemRefusal(balance, method);
        return found ? std::make_pair(found->text.left(40), found->warning) : std::make_pair(QString(), false);
    };
    // A balance gives a warning, which the flag tells apart from the outright refusal that a
    // layered costing method gets on the next line.
    EXPECT_EQ(refusal(true, 1), std::make_pair(QStringLiteral("By changing this item to a non stock ite"), true));
    EXPECT_EQ(refusal(false, 4), std::make_pair(QStringLiteral("The costing method for a nonstock item m"), false));
    EXPECT_EQ(refusal(false, 3).second, false);
    // With no balance and a method without layers there is nothing to warn of or refuse.
    EXPECT_EQ(refusal(false, 1), std::make_pair(QString(), false));
}

// Codes have at most ten characters and are compared without regard to case. When the cut code is
// taken, try n writes its digits over the last characters, so the length doesn't grow: PIPEFITTIN,
// then PIPEFITTI1 up to PIPEFITTI9, then PIPEFITT10.
TEST(BillingCodes, TriesReplaceCharactersAtTheEnd)
{
    struct Case {
        const char* item;
        QStringList taken; // codes other items hold
        const char* expected;
    };
    // Builds the codes that a run of earlier conflicts would have used up: the stem itself and
    // tries 1 to last. upTo("PIPEFITTIN", 8) gives nine codes, from PIPEFITTIN to PIPEFITTI8,
    // which leaves PIPEFITTI9 as the next free one.
    const auto upTo = [](const char* stem, int last) {
        QStringList codes { QLatin1String(stem) };
        QString code = QLatin1String(stem);
        for (int n = 1; n <= last; ++n) {
            const QString digits = QString::number(n);
            // Cuts as many characters as the number has digits before adding them. For n = 10,
            // PIPEFITTI9 loses two characters and becomes PIPEFITT10, still ten long.
            code = code.left(code.size() - digits.size()) + digits;
            codes << code;
        }
        return codes;
    };
    // The lower-case "pipefittin" must block PIPEFITTIN, which shows that case is ignored. "AB"
    // shows that a short code isn't lengthened to make room for a digit: with AB and A1 taken, the
    // second try gives A2.
    const Case cases[] = {
        { "ANCHOR-1/2", {}, "ANCHOR-1/2" },
        // Twelve characters whose first ten another item has: "1" at the end.
        { "ANCHOR-1/2-GALV", { "ANCHOR-1/2" }, "ANCHOR-1/1" },
        { "PIPEFITTING-3", { "pipefittin" }, "PIPEFITTI1" },
        { "PIPEFITTING-3", upTo("PIPEFITTIN", 8), "PIPEFITTI9" },
        // Try 10 replaces two characters of try 9.
        { "PIPEFITTING-3", upTo("PIPEFITTIN", 9), "PIPEFITT10" },
        { "AB", { "AB", "A1" }, "A2" },
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps the codes taken in one from blocking those of the
        // next.
        inventory::BillingCodes codes;
        // Each taken code is booked to an item of another name. Booked to the tested item itself
        // it would not count as a conflict, as the last check of this test shows.
        for (const QString& code : c.taken)
            codes.Take(code, QStringLiteral("OTHER-") + code);
        EXPECT_EQ(codes.NewBillingCode(QLatin1String(c.item)), QLatin1String(c.expected)) << c.item;
    }
    // The item's own code is no conflict.
    inventory::BillingCodes own;
    own.Take(anchorItem, anchorItem);
    // Asking in lower case still recognises the item as the holder of the code. The answer keeps
    // the case it was asked in, so it is the lower-case form that comes back.
    EXPECT_EQ(own.NewBillingCode(anchorItem.toLower()), anchorItem.toLower());
}

// GoogleTest builds a new fixture for each test, so each starts from its own company and its own
// dialog script. The helpers open a table of their own on each call and don't disturb the position
// of the tables a test holds.
class ItemMasterRulesTest : public ::testing::Test {
protected:
    TtbDatabase& db() { return QZDM->KQDATA; }

    // Changes the item if its code is found, whatever the case, and adds it otherwise. Fields
    // missing from the map keep their stored values on an existing row, so a test must name each
    // field that it needs reset.
    void setItem(const QString& item, const QVariantMap& values)
    {
        TtbTable items(&db());
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)) {
            // A new row needs its code set here, since the map holds the other fields. On the edit
            // path the stored code is left as it is.
            items.Append();
            items.FieldByName(QStringLiteral("itemcode")).SetAsString(item);
        } else {
            items.Edit();
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            items.FieldByName(it.key()).SetValue(it.value());
        items.Post();
    }
    QString field(const char* file, const QString& keyFields, const QVariant& key, const char* name)
    {
        TtbTable rows(&db());
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        return rows.Locate(keyFields, key, loCaseInsensitive) ? rows.FieldByName(QLatin1String(name)).AsString().trimmed()
                                                               : QStringLiteral("<none>");
    }
    // Every row of the item's files, for before-and-after comparisons.
    QStringList snapshot() { return storedrows::storedFiles({ "itmmastr", "itemlocs", "unitsofm", "icaltern", "icitmset", "icsuppitms", "iccontract", "icpricelist", "uom" }); }
    // Counts by reading the file from start to end, each match adding 1. The stored value is
    // trimmed first, but unlike the lookup in field() the comparison respects case.
    int rowsOf(const char* file, const char* itemField, const QString& item)
    {
        TtbTable rows(&db());
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        int found = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            found += rows.FieldByName(QLatin1String(itemField)).AsString().trimmed() == item;
        return found;
    }
    // Appends without looking for an existing row of the same key, so a test must know that the
    // sample company doesn't hold one.
    void addRow(const char* file, const QVariantMap& values)
    {
        TtbTable rows(&db());
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        rows.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.FieldByName(it.key()).SetValue(it.value());
        rows.Post();
    }

    // Members are destroyed in reverse order, so the dialog script goes first and the company is
    // still there while it does.
    OrderEntryCompany company;
    ScriptedDialogService dialogs;
};

// Covers three properties together: a failed run leaves no codes behind, a code already set is
// kept, and a second run finds nothing to do.
TEST_F(ItemMasterRulesTest, GeneratingCodesLeavesSetCodesAndIsOneTransaction)
{
    // This code differs from what the item's own name would give, so overwriting it would show in
    // the check further down.
    setItem(QStringLiteral("STUD-2X4"), { { "reference", QStringLiteral("STUD") } });
    // Adds an item whose first ten characters are exactly the code ANCHOR-1/2, which makes the two
    // compete for one billing code.
    setItem(QStringLiteral("ANCHOR-1/2-GALV"), { { "itemdescription", QStringLiteral("Galvanised") } });
    const QStringList before = snapshot();
    // By the third write two have gone through. The snapshot can match again after the failure
    // only if those two are rolled back as well.
    FaultInjection::FailAtWrite(3);
    EXPECT_THROW(inventory::GenerateAllBillingCodes(db()), Exception);
    // The fault has to be lifted before the next run, which is expected to complete.
    FaultInjection::Clear();
    EXPECT_EQ(snapshot(), before);

    // The count is of items that received a code. STUD-2X4 had one already and is not among the
    // six; both anchor items are.
    EXPECT_EQ(inventory::GenerateAllBillingCodes(db()), 6);
    EXPECT_EQ(field("itmmastr", QStringLiteral("itemcode"), QStringLiteral("STUD-2X4"), "reference"), QStringLiteral("STUD"));
    EXPECT_EQ(field("itmmastr", QStringLiteral("itemcode"), anchorItem, "reference"), anchorItem);
    // Long codes come after the short ones have theirs.
    EXPECT_EQ(field("itmmastr", QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2-GALV"), "reference"),
        QStringLiteral("ANCHOR-1/1"));
    EXPECT_EQ(inventory::GenerateAllBillingCodes(db()), 0);
}

// Where it can, a case also sets the condition of a later refusal, so the message shows which
// check comes first. With 5 on hand and 5 on order, it is the quantity on hand that is named.
TEST_F(ItemMasterRulesTest, DeletionRefusalsComeInOrder)
{
    struct Case {
        QVariantMap item;
        const char* expected;
    };
    // The last case sets none of the item's own totals. The refusal then comes from the item's
    // location row, which still holds stock in MAIN, so zero totals on the item are not enough to
    // delete it.
    const Case cases[] = {
        { { { "quantityonhand", 5.0 }, { "quantityonorder", 5.0 } }, "Item still has quantity on hand" },
        { { { "quantityonorder", 5.0 }, { "valueonhand", 5.0 } }, "Item still has outstanding purchase orders." },
        { { { "valueonhand", 5.0 } }, "Item still has Value on Hand" },
        { {}, "Item still has quantity on hand in Location MAIN" },
    };
    for (const Case& c : cases) {
        // All three totals are written for each case. Otherwise the quantity on hand of the first
        // case would remain and hide the purchase order refusal of the second.
        QVariantMap values { { "quantityonhand", 0.0 }, { "quantityonorder", 0.0 }, { "valueonhand", 0.0 } };
        for (auto it = c.item.begin(); it != c.item.end(); ++it)
            values[it.key()] = it.value();
        setItem(anchorItem, values);
        try {
            inventory::DeleteItem(*QZDM, anchorItem);
            // Reached if the deletion goes through. It records the failure and lets the loop go on
            // to the remaining cases.
            ADD_FAILURE() << c.expected << " not refused";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), QLatin1String(c.expected));
        }
    }
}

// Fails the deletion at each of its writes in turn and compares all the item's files with their
// state before, then lets it run through.
TEST_F(ItemMasterRulesTest, AFailedDeletionLeavesEveryFileAsItWas)
{
    const QString item = QStringLiteral("REBAR-4");
    // The item's totals, and below them those of its location row, must be zero. Otherwise the
    // deletion would be refused by its rules before reaching a write, and the faults would test
    // nothing.
    setItem(item, { { "quantityonhand", 0.0 }, { "valueonhand", 0.0 } });
    TtbTable locations(&db());
    locations.SetTableName(QStringLiteral("itemlocs"));
    locations.Open();
    ASSERT_TRUE(locations.Locate(QStringLiteral("itemcode"), item));
    locations.Edit();
    locations.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(0);
    locations.FieldByName(QStringLiteral("valueonhand")).SetAsFloat(0);
    locations.Post();
    // A vendor row and a price row give the deletion something to remove in those files too, so
    // that a failure there is among the writes tried.
    addRow("icsuppitms", { { "itemcode", item }, { "supplier", QStringLiteral("ACME") } });
    addRow("icpricelist", { { "itemcode", item }, { "pricelistcode", QStringLiteral("RETAIL") } });
    const QStringList before = snapshot();
    // Each companion deletion and the item's own in turn.
    for (int write = 1; write <= 6; ++write) {
        // Each of the six rounds expects an exception, so the deletion must make at least six
        // writes. A companion row added to or dropped from this setup can change that number.
        FaultInjection::FailAtWrite(write);
        EXPECT_THROW(inventory::DeleteItem(*QZDM, item), Exception) << write;
        FaultInjection::Clear();
        EXPECT_EQ(snapshot(), before) << "failure at write " << write;
    }
    inventory::DeleteItem(*QZDM, item);
    // The first entry names std::pair, which fixes the element type for the plain braced entries
    // after it.
    for (const auto& [file, itemField] : { std::pair { "itmmastr", "itemcode" }, { "itemlocs", "itemcode" },
             { "unitsofm", "itemcode" }, { "icsuppitms", "itemcode" }, { "icpricelist", "itemcode" } })
        EXPECT_EQ(rowsOf(file, itemField, item), 0) << file;
    // Another item's set still names it.
    EXPECT_EQ(rowsOf("icitmset", "itemcode", QStringLiteral("CEMENT-94")), 1);
}

// The stocking unit's row is forced to a factor of 1, while a purchasing unit takes its factor
// from the standard list, or 1 when the list doesn't have the unit.
TEST_F(ItemMasterRulesTest, UnitRowsOfTheStockingAndPurchasingUnits)
{
    // The row exists beforehand with a factor of 12, so putting CS as the stocking unit has to
    // correct a row and not just add one.
    addRow("unitsofm", { { "itemcode", anchorItem }, { "alternativeuom", QStringLiteral("CS") }, { "conversionfactor", 12.0 } });
    inventory::PutStockingUnitRow(db(), anchorItem, QStringLiteral("CS"));
    EXPECT_EQ(field("unitsofm", QStringLiteral("itemcode;alternativeuom"), QVariantList { anchorItem, QStringLiteral("CS") },
                  "conversionfactor"),
        QStringLiteral("1"));
    // DOZ is on the standard list with 12 and PAIR isn't on it, which gives the two expected
    // factors, 12 and 1.
    addRow("uom", { { "unit", QStringLiteral("DOZ") }, { "defconversion", 12.0 } });
    inventory::PutPurchasingUnitRow(db(), anchorItem, QStringLiteral("DOZ"));
    inventory::PutPurchasingUnitRow(db(), anchorItem, QStringLiteral("PAIR"));
    EXPECT_EQ(field("unitsofm", QStringLiteral("itemcode;alternativeuom"), QVariantList { anchorItem, QStringLiteral("DOZ") },
                  "conversionfactor"),
        QStringLiteral("12"));
    EXPECT_EQ(field("unitsofm", QStringLiteral("itemcode;alternativeuom"), QVariantList { anchorItem, QStringLiteral("PAIR") },
                  "conversionfactor"),
        QStringLiteral("1"));
}

// The anchor item's unit rows as the item master's unit grid edits them.
struct UnitGrid {
    // Declared before the unit table, so it is built first and destroyed last: the rules attached
    // to the units refer to this table.
    TtbTable item;
    TtbTable units;

    explicit UnitGrid(TtbDatabase& db)
        : item(&db)
        , units(&db)
    {
        item.SetTableName(QStringLiteral("itmmastr"));
        item.Open();
        // An ASSERT can't be used here, because it returns from the function and a constructor
        // doesn't allow that.
        EXPECT_TRUE(item.Locate(QStringLiteral("itemcode"), anchorItem));
        units.SetTableName(QStringLiteral("unitsofm"));
        // The range set below is on the leading field of this index, so the item code has to come
        // first.
        units.SetIndexFieldNames(QStringLiteral("itemcode;alternativeuom"));
        inventory::AttachUnitRowRules(units, item);
        units.Open();
        // Limits the table to the anchor's rows. Locating a unit and counting records then see
        // this item alone.
        units.SetRange({ anchorItem }, { anchorItem });
    }

    // Leaves the new row unposted, so that a test can watch what Post does with it.
    void append(const QString& unit, double factor)
    {
        units.Append();
        units.FieldByName(QStringLiteral("itemcode")).SetAsString(anchorItem);
        units.FieldByName(QStringLiteral("alternativeuom")).SetAsString(unit);
        units.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(factor);
    }
};

// The factor is refused as soon as the field is set, before any Post. After the refused deletion
// the row is located again to show that it is still there with a factor of 1.
TEST_F(ItemMasterRulesTest, StockingUnitRowKeepsItsFactorAndCannotBeDeleted)
{
    UnitGrid grid(db());
    ASSERT_TRUE(grid.units.Locate(QStringLiteral("alternativeuom"), QStringLiteral("EA")));
    grid.units.Edit();
    EXPECT_THROW(grid.units.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(12), Exception);
    grid.units.Cancel();
    // The stocking unit's row stays, whichever unit is bought in.
    EXPECT_THROW(grid.units.Delete(), Exception);
    ASSERT_TRUE(grid.units.Locate(QStringLiteral("alternativeuom"), QStringLiteral("EA")));
    EXPECT_EQ(grid.units.FieldByName(QStringLiteral("conversionfactor")).AsFloat(), 1.0);
}

// Post raises EAbort for either answer. The difference is in the state afterwards: No leaves the
// row in insert mode to be corrected, Yes drops it and returns to browsing.
TEST_F(ItemMasterRulesTest, SecondRowOfAUnitAsksNoKeepsEditingYesDrops)
{
    // The sample's anchor item is bought in boxes already.
    const auto boxFactor = [this] {
        return field("unitsofm", QStringLiteral("itemcode;alternativeuom"), QVariantList { anchorItem, QStringLiteral("BOX") },
            "conversionfactor");
    };
    const QString factor = boxFactor();
    // Without a BOX row on file there would be no duplicate, and the rest of the test would mean
    // nothing.
    ASSERT_NE(factor, QStringLiteral("<none>"));
    UnitGrid grid(db());
    const int rowsBefore = grid.units.RecordCount();
    // The answers are used in the order they are queued: No for the first Post, Yes for the
    // second.
    dialogs.answer(DialogButton::No, QStringLiteral("This Unit of Measure already exists"));
    dialogs.answer(DialogButton::Yes, QStringLiteral("This Unit of Measure already exists"));
    // The factor 7 differs from the one on file, so a duplicate that overwrote the stored row
    // would be noticed.
    grid.append(QStringLiteral("BOX"), 7);
    EXPECT_THROW(grid.units.Post(), EAbort);
    EXPECT_EQ(grid.units.State(), TDataSetState::dsInsert);
    EXPECT_THROW(grid.units.Post(), EAbort);
    EXPECT_EQ(grid.units.State(), TDataSetState::dsBrowse);
    // The row on file is the only one and keeps its factor.
    EXPECT_EQ(boxFactor(), factor);
    EXPECT_EQ(grid.units.RecordCount(), rowsBefore);
}

// Posting the row through the grid's rules is what adds the unit to the standard list; the test
// doesn't write to that file itself.
TEST_F(ItemMasterRulesTest, UnitTheStandardListLacksJoinsItWithItsFactor)
{
    UnitGrid grid(db());
    grid.append(QStringLiteral("KEG"), 50);
    grid.units.Post();
    EXPECT_EQ(field("uom", QStringLiteral("unit"), QStringLiteral("KEG"), "defconversion"), QStringLiteral("50"));
}

// Ticking vendor 200 must also clear the tick that ACME got just before. All ticked rows are
// collected, so neither two preferred vendors nor none would pass.
TEST_F(ItemMasterRulesTest, OnePreferredVendorAfterTwoTicks)
{
    addRow("icsuppitms", { { "itemcode", anchorItem }, { "supplier", QStringLiteral("200") } });
    inventory::MakePreferredVendor(db(), anchorItem, QStringLiteral("ACME"));
    inventory::MakePreferredVendor(db(), anchorItem, QStringLiteral("200"));
    TtbTable vendors(&db());
    vendors.SetTableName(QStringLiteral("icsuppitms"));
    vendors.Open();
    QStringList preferred;
    for (vendors.First(); !vendors.Eof(); vendors.Next())
        if (vendors.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == anchorItem
            && vendors.FieldByName(QStringLiteral("preferred")).AsBoolean())
            preferred << vendors.FieldByName(QStringLiteral("supplier")).AsString().trimmed();
    EXPECT_EQ(preferred, QStringList { QStringLiteral("200") });
}

TEST_F(ItemMasterRulesTest, PurgeTakesContractsEndingOnTheDay)
{
    const QDate day(2025, 6, 30);
    // MAIN ends on the purge day and goes. SHOP ends a day later and stays, and so does YARD,
    // which has no end date.
    for (const auto& [location, end] : { std::pair { "MAIN", day }, { "SHOP", day.addDays(1) }, { "YARD", QDate() } })
        addRow("iccontract", { { "ITEMCODE", anchorItem }, { "LOCATION", QLatin1String(location) },
                                 { "SUPPLIER", QStringLiteral("ACME") }, { "enddate", end } });
    EXPECT_EQ(inventory::PurgeContracts(db(), anchorItem, day), 1);
    EXPECT_EQ(rowsOf("iccontract", "ITEMCODE", anchorItem), 2);
}

TEST_F(ItemMasterRulesTest, AlternatesAndSetMembers)
{
    TtbTable item(&db());
    item.SetTableName(QStringLiteral("itmmastr"));
    item.Open();
    ASSERT_TRUE(item.Locate(QStringLiteral("itemcode"), anchorItem));
    TtbTable alternates(&db());
    alternates.SetTableName(QStringLiteral("icaltern"));
    // As with the unit grid, the rules are attached before the table is opened, and they read the
    // master item from the row located above.
    inventory::AttachAlternateRules(alternates, item);
    alternates.Open();
    TtbTable members(&db());
    members.SetTableName(QStringLiteral("icitmset"));
    inventory::AttachSetMemberRules(members, item);
    members.Open();
    struct Case {
        TtbTable* rows;
        const char* field;
        QString code;
        const char* refusal;
    };
    // The lower-case form of the item's own code must still be recognised as its own. REBAR-4 is
    // refused as a duplicate because the sample company already has it as an alternate.
    const Case cases[] = {
        // The own code is refused before the existence check.
        { &alternates, "alternate", anchorItem.toLower(), "Alternate Item cannot be the same as the master item." },
        { &alternates, "alternate", QStringLiteral("NOSUCH"), "Item does not exist." },
        { &alternates, "alternate", QStringLiteral("REBAR-4"), "Alternate item  already exists." },
        { &members, "setitem", anchorItem, "Set member cannot be the same as the master item." },
        { &members, "setitem", QStringLiteral("NOSUCH"), "Item does not exist." },
    };
    for (const Case& c : cases) {
        // The rule acts when the field is set, so no row of these cases gets as far as Post. Each
        // is cancelled afterwards to leave the table free for the next Append.
        c.rows->Append();
        c.rows->FieldByName(QStringLiteral("itemcode")).SetAsString(anchorItem);
        try {
            c.rows->FieldByName(QLatin1String(c.field)).SetAsString(c.code);
            ADD_FAILURE() << c.refusal;
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), QLatin1String(c.refusal));
        }
        c.rows->Cancel();
    }
    members.Append();
    members.FieldByName(QStringLiteral("itemcode")).SetAsString(anchorItem);
    members.FieldByName(QStringLiteral("setitem")).SetAsString(QStringLiteral("STUD-2X4"));
    // Setting the member's code also fills in its description from the item.
    EXPECT_EQ(members.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("2x4x8 SPF Stud"));
    members.Post();
    members.Append();
    members.FieldByName(QStringLiteral("itemcode")).SetAsString(anchorItem);
    // The same member in another case counts as a duplicate. Post is refused as well, so ignoring
    // the first exception doesn't get the row stored.
    EXPECT_THROW(members.FieldByName(QStringLiteral("setitem")).SetAsString(QStringLiteral("stud-2x4")), Exception);
    EXPECT_THROW(members.Post(), Exception);
}

// The units are taken from the items' unit rows, one standard row for each different unit, however
// many items use it.
TEST_F(ItemMasterRulesTest, StandardUnitsFilledOnceFromTheItems)
{
    TtbTable standard(&db());
    standard.SetTableName(QStringLiteral("uom"));
    standard.Open();
    // Deleting moves on to another row, so the loop runs until none is left.
    while (!standard.IsEmpty())
        standard.Delete();
    TtbTable units(&db());
    units.SetTableName(QStringLiteral("unitsofm"));
    units.Open();
    while (!units.IsEmpty())
        units.Delete();
    // BOX occurs twice, with 12 on the anchor and 20 on REBAR-4. The standard list must get a
    // single BOX row, and it is the anchor's 12 that is expected.
    addRow("unitsofm", { { "itemcode", anchorItem }, { "alternativeuom", QStringLiteral("BOX") }, { "conversionfactor", 12.0 } });
    addRow("unitsofm", { { "itemcode", anchorItem }, { "alternativeuom", QStringLiteral("EA") }, { "conversionfactor", 1.0 } });
    addRow("unitsofm", { { "itemcode", QStringLiteral("REBAR-4") }, { "alternativeuom", QStringLiteral("BOX") },
                           { "conversionfactor", 20.0 } });
    EXPECT_EQ(inventory::FillStandardUnitsFromItems(db()), 2);
    EXPECT_EQ(field("uom", QStringLiteral("unit"), QStringLiteral("BOX"), "defconversion"), QStringLiteral("12"));
    EXPECT_EQ(field("uom", QStringLiteral("unit"), QStringLiteral("EA"), "defconversion"), QStringLiteral("1"));
    // A second run adds nothing, so opening the units maintenance repeatedly doesn't pile up rows.
    EXPECT_EQ(inventory::FillStandardUnitsFromItems(db()), 0);
}

}
