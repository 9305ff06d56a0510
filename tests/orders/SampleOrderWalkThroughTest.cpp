// A buyer's first order on the sample company, without a display: order
// entry's data and header rules with their line rules, the Commit button's
// action, the host stand-in's ledgers and the sample's stock. The codes typed
// here are the ones the demo's README shows.

#include <QVariantList>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// The sample's stock: an item, its location and the figure read.
double stockFigure(const char* file, const char* item, const char* location, const char* field)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    const bool found = *location
        ? table.Locate(QStringLiteral("itemcode;location"),
              QVariantList { QLatin1String(item), QLatin1String(location) }, loCaseInsensitive)
        : table.Locate(QStringLiteral("itemcode"), QLatin1String(item), loCaseInsensitive);
    if (!found)
        throw Exception(QStringLiteral("%1 has no row of %2 %3").arg(QLatin1String(file), QLatin1String(item),
            QLatin1String(location)));
    return table.FieldByName(QLatin1String(field)).AsFloat();
}

class SampleOrderWalkThroughTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        entry.CloseDown();
        EXPECT_EQ(script.failures(), QStringList());
        EXPECT_EQ(script.pendingSteps(), 0);
    }
    TField& line(const char* name) { return entry.PODetail.FieldByName(QLatin1String(name)); }
    // Types a value into a column of the line being entered.
    void type(const char* name, const QVariant& value) { line(name).SetValue(value); }
    QString text(const char* name) { return line(name).AsString(); }
    double number(const char* name) { return line(name).AsFloat(); }

    ScriptedDialogService script;
    OrderEntryCompany company;
    POEntryView view;
    POEntryData entry { QZDM->KQDATA, view };
};

TEST_F(SampleOrderWalkThroughTest, AStockJobEquipmentAndAccountLineAreEnteredAndTheOrderCommitted)
{
    entry.Open();
    // F11: a new order with the next number, from Acme Lumber.
    ASSERT_TRUE(entry.StartNewOrder(QString()));
    const QString orderNumber = entry.AssignedOrderNumber;
    entry.POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    entry.POHeader.Post();

    // A stock line: wedge anchors for the main yard, bought by the box of ten.
    entry.PODetail.Append();
    type("itemcode", QStringLiteral("ANCHOR-1/2"));
    type("location", QStringLiteral("MAIN"));
    type("origqtyordered", 12);
    EXPECT_EQ(text("description"), QStringLiteral("Wedge Anchor 1/2 x 4-1/4 in"));
    EXPECT_EQ(text("unitofmeasure"), QStringLiteral("BOX"));
    EXPECT_EQ(number("conversionfactor"), 10.0);
    EXPECT_EQ(number("unitsinsum"), 120.0);
    // Acme's last price of an anchor, for a box.
    EXPECT_EQ(number("unitrate"), 18.0);
    EXPECT_EQ(number("origextendedvalue"), 216.0);
    EXPECT_EQ(text("supplieritemcode"), QStringLiteral("WA-12414"));
    // The class's stock account behind the yard's balancing prefix.
    EXPECT_EQ(text("glaccount"), FormatGLAccount(QStringLiteral("01-00-14000.00")));
    EXPECT_EQ(text("taxgroup"), QStringLiteral("ORT"));
    entry.PODetail.Post();

    // A job line: framing lumber for the school addition's wall framing.
    entry.PODetail.Append();
    type("job", QStringLiteral("24-1002"));
    type("costcode", QStringLiteral("06-10-100"));
    type("category", QStringLiteral("MAT"));
    type("description", QStringLiteral("2x6x10 SPF framing lumber"));
    type("origqtyordered", 120);
    type("unitrate", 6.85);
    EXPECT_EQ(text("job"), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(text("costcode"), FormatCostCode(QStringLiteral("06-10-100")));
    EXPECT_EQ(text("glaccount"), FormatGLAccount(QStringLiteral("01-10-51000.00")));
    EXPECT_EQ(number("origextendedvalue"), 822.0);
    entry.PODetail.Post();

    // An equipment line: grease cartridges for the excavator, by the case;
    // the item on it does not make it a stock line.
    entry.PODetail.Append();
    type("equipment", QStringLiteral("EXC-002"));
    type("equipcostcode", QStringLiteral("01-20"));
    type("itemcode", QStringLiteral("GREASE-EP2"));
    type("origqtyordered", 2);
    EXPECT_EQ(text("equipment"), FormatEquipment(QStringLiteral("EXC-002")));
    EXPECT_EQ(text("equipcostcode"), FormatEquipCostCode(QStringLiteral("01-20")));
    EXPECT_EQ(text("glaccount"), FormatGLAccount(QStringLiteral("01-10-54000.00")));
    EXPECT_EQ(text("unitofmeasure"), QStringLiteral("CS"));
    EXPECT_EQ(number("unitsinsum"), 20.0);
    EXPECT_EQ(number("origextendedvalue"), 128.0);
    entry.PODetail.Post();

    // An account line: a value straight to the job overhead account.
    entry.PODetail.Append();
    type("glaccount", QStringLiteral("01-10-55000.00"));
    type("description", QStringLiteral("Safety signs and barricade tape"));
    type("origextendedvalue", 150);
    EXPECT_EQ(text("glaccount"), FormatGLAccount(QStringLiteral("01-10-55000.00")));
    entry.PODetail.Post();

    EXPECT_EQ(entry.POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 1316.0);

    POOrderHooks hooks;
    hooks.LockOrder = [this] { entry.LockOrder(); };
    POOrderActions actions(QZDM->KQDATA, entry.POHeader, entry.PODetail, entry.LineFlags, *GFDM, hooks);
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    ASSERT_EQ(actions.CommitOrder(), POOrderActions::Outcome::Committed);

    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("poheader"));
        const TableScope scope(header);
        ASSERT_TRUE(header.FindKey({ orderNumber }));
        EXPECT_EQ(header.FieldByName(QStringLiteral("postatus")).AsInteger(), 2);
        EXPECT_TRUE(header.FieldByName(QStringLiteral("committed")).AsBoolean());
        EXPECT_EQ(header.FieldByName(QStringLiteral("committedby")).AsString(), QStringLiteral("DEMO"));
        // The order takes the job of its first job line.
        EXPECT_EQ(header.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1002")));
    }
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
        const TableScope scope(lines);
        lines.SetRange({ orderNumber }, { orderNumber });
        QList<int> numbers;
        QStringList described;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            numbers << lines.FieldByName(QStringLiteral("poline")).AsInteger();
            described << lines.FieldByName(QStringLiteral("shortdescription")).AsString();
        }
        EXPECT_EQ(numbers, QList<int>({ 1, 2, 3, 4 }));
        EXPECT_EQ(described,
            QStringList({ QStringLiteral("Wedge Anchor 1/2 x 4-1/4 in"), QStringLiteral("2x6x10 SPF framing lumber"),
                QStringLiteral("EP2 Lithium Grease, 14 oz cart"), QStringLiteral("Safety signs and barricade tap") }));
    }
    // Only the stock line is on order, in stocking units; the anchors at the shop are untouched.
    EXPECT_EQ(stockFigure("itmmastr", "ANCHOR-1/2", "", "quantityonorder"), 120.0);
    EXPECT_EQ(stockFigure("itemlocs", "ANCHOR-1/2", "MAIN", "qtyonorder"), 120.0);
    EXPECT_EQ(stockFigure("itemlocs", "ANCHOR-1/2", "SHOP", "qtyonorder"), 0.0);
    EXPECT_EQ(stockFigure("itmmastr", "GREASE-EP2", "", "quantityonorder"), 0.0);
    EXPECT_EQ(stockFigure("itemlocs", "GREASE-EP2", "SHOP", "qtyonorder"), 0.0);
}

}
