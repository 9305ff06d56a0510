// The rules of the stock issue entry window on the sample company: the
// availability check, meter readings, the pending LIFO/FIFO quantity of a
// line as it is saved, edited, given up and deleted, and item sets.

#include "inventory/IssueEntry.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/IssueBatchControl.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace {

// Each test starts with a new company, one open batch and an entry window on it, so no stock or
// pending quantity carries over between tests. A test puts in stock rows, types a line through the
// window's dataset, then reads the tables back to see what was stored.
class IssueEntryTest : public ::testing::Test {
protected:
    IssueEntryTest()
    {
        appendRow("location", { { "location", "BIN" } });
        control = std::make_unique<inventory::IssueBatchControl>(*QZDM);
        control->CreateBatch(QStringLiteral("Entry"), QDate(2026, 12, 1), QDate(2026, 12, 1));
        entry = std::make_unique<inventory::IssueEntry>(*control);
        entry->Open();
    }
    // Script failures are collected while a test runs, so this check is what turns them into a
    // failed test.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // An item of method at BIN with 10 on hand worth 20.00, pending or reserved as given.
    static void stock(const QString& item, int method, double committed)
    {
        appendRow("itmmastr", { { "itemcode", item }, { "costingmethod", method }, { "mostrecentcost", 2.0 } });
        // The committed quantity goes to the column that fits the costing method: methods 3 and 4
        // use lifofifopending, the others reservedqty. With 8 committed, a method 4 item has 8
        // pending, while a method 1 item has 8 reserved.
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", "BIN" }, { "qtyonhand", 10.0 }, { "valueonhand", 20.0 },
                { method == 3 || method == 4 ? "lifofifopending" : "reservedqty", committed } });
    }
    // Reads the stored row, not the window's dataset, so it shows what has reached the table. It
    // expects the item to have a row already, since it takes the first one found.
    static double pending(const QString& item)
    {
        return rowsWhere("itemlocs", "itemcode", item).at(0).value(QStringLiteral("lifofifopending")).toDouble();
    }
    // Leaves the new line unposted, so the caller decides whether to post or cancel it.
    void typeLine(const QString& item, double quantity)
    {
        TDataSet& lines = entry->Lines;
        lines.Append();
        lines.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("BIN"));
        lines.FieldByName(QStringLiteral("itemcode")).SetAsString(item);
        lines.FieldByName(QStringLiteral("quantity")).SetAsFloat(quantity);
        lines.FieldByName(QStringLiteral("debitac")).SetAsString(QStringLiteral("01-10-55000.00"));
    }

    // Members are destroyed in reverse order, so the entry goes before the batch control it was
    // built on, and both go before the dialog script and the company.
    OrderEntryCompany company;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    std::unique_ptr<inventory::IssueBatchControl> control;
    std::unique_ptr<inventory::IssueEntry> entry;
};

// Stock of 10 with 8 committed: what a line of 3 (or 2) meets.
struct AvailabilityCase {
    // Serves as both the item code and the trace label, so each case has stock of its own and the
    // cases don't affect one another.
    const char* name;
    int method;
    double quantity;
    const char* answer; // "Yes", "No" or "" for no question
    const char* outcome; // "saved", "refused", "cancelled"
};

TEST_F(IssueEntryTest, TheAvailabilityCheckAsksRefusesOrPasses)
{
    // With 10 on hand and 8 committed, 2 are available: a quantity of 3 is one too many and 2 just
    // fits. The FIFO item is refused outright when short, while the method 1 item leaves the
    // choice to the user.
    const AvailabilityCase cases[] = {
        { "FIFOSHORT", 4, 3, "", "refused" },
        { "FIFOENOUGH", 4, 2, "", "saved" },
        { "AVGNOSAVES", 1, 3, "No", "saved" },
        { "AVGYESCANCELS", 1, 3, "Yes", "cancelled" },
    };
    for (const AvailabilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = QLatin1String(c.name);
        stock(item, c.method, 8);
        typeLine(item, c.quantity);
        // The answer has to be queued before Post, because the question comes up during it. The
        // question asks whether to cancel, so No saves the line and Yes drops it.
        if (QLatin1String(c.answer) == QLatin1String("Yes"))
            script.answer(DialogButton::Yes, QStringLiteral("of which 8 are reserved."));
        else if (QLatin1String(c.answer) == QLatin1String("No"))
            script.answer(DialogButton::No, QStringLiteral("Do you want to cancel?"));
        const std::string refusal = testsupport::refusalOf([&] {
            try {
                entry->Lines.Post();
            } catch (const EAbort&) {
                // Gives the silent abort a text of its own, so that a cancelled post can be told
                // from a refusal with a message and from a save, which yields an empty string.
                throw Exception(QStringLiteral("cancelled"));
            }
        });
        const QString outcome = refusal.empty() ? QStringLiteral("saved")
            : refusal == "cancelled"            ? QStringLiteral("cancelled")
                                                : QStringLiteral("refused");
        EXPECT_EQ(outcome, QLatin1String(c.outcome)) << refusal;
        if (outcome == QStringLiteral("refused")) {
            EXPECT_NE(refusal.find("You can not proceed."), std::string::npos);
        }
        // A line that was not saved may still be open for editing; it is dropped here so the next
        // case can append its own.
        if (entry->Lines.State() != TDataSetState::dsBrowse)
            entry->Lines.Cancel();
    }
}

TEST_F(IssueEntryTest, MeterReadingsGiveTheQuantity)
{
    stock(QStringLiteral("METERED"), 1, 0);
    typeLine(QStringLiteral("METERED"), 1);
    TDataSet& lines = entry->Lines;
    // Sets one meter field and returns the refusal text, or an empty string when the value is
    // accepted.
    const auto reading = [&lines](const char* field, double value) {
        return testsupport::refusalOf([&] { lines.FieldByName(QLatin1String(field)).SetAsFloat(value); });
    };
    // Start 5 and end 12, in either order, give 7.
    EXPECT_EQ(reading("startvalue", 5), "");
    EXPECT_EQ(reading("endvalue", 12), "");
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("quantity")).AsFloat(), 7);
    // Both readings go back to zero so that the second round can enter the end before the start.
    lines.FieldByName(QStringLiteral("startvalue")).SetAsFloat(0);
    lines.FieldByName(QStringLiteral("endvalue")).SetAsFloat(0);
    EXPECT_EQ(reading("endvalue", 12), "");
    EXPECT_EQ(reading("startvalue", 5), "");
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("quantity")).AsFloat(), 7);
    // An end of 3 against a start of 5 becomes 5, with quantity 0.
    EXPECT_EQ(reading("endvalue", 3), "Start Value needs to be less then End Value");
    // The refusal still changes the line: the end is raised to the start, and 5 - 5 leaves a
    // quantity of 0.
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("endvalue")).AsFloat(), 5);
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("quantity")).AsFloat(), 0);
    lines.Cancel();
}

TEST_F(IssueEntryTest, ALineHoldsItsPendingQuantityThroughEditCancelAndDelete)
{
    stock(QStringLiteral("LAYERED"), 4, 0);
    typeLine(QStringLiteral("LAYERED"), 3);
    entry->Lines.Post();
    EXPECT_DOUBLE_EQ(pending(QStringLiteral("LAYERED")), 3);
    entry->Lines.Edit();
    // Opening the line for editing gives back its own 3, so they don't count as pending while it
    // is being changed.
    EXPECT_DOUBLE_EQ(pending(QStringLiteral("LAYERED")), 0);
    entry->Lines.Cancel();
    // Giving up the edit must take the 3 again, or the saved line would no longer hold its stock.
    EXPECT_DOUBLE_EQ(pending(QStringLiteral("LAYERED")), 3);
    entry->Lines.Edit();
    entry->Lines.FieldByName(QStringLiteral("quantity")).SetAsFloat(5);
    entry->Lines.Post();
    // The result is 5 and not 8, because the old 3 were released at Edit before the new quantity
    // was added.
    EXPECT_DOUBLE_EQ(pending(QStringLiteral("LAYERED")), 5);
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this entry"));
    entry->DeleteLine();
    EXPECT_DOUBLE_EQ(pending(QStringLiteral("LAYERED")), 0);
}

TEST_F(IssueEntryTest, ASetAddsItsComponentsAfterItsQuestionsInOneStep)
{
    stock(QStringLiteral("KIT"), 1, 0);
    stock(QStringLiteral("PART"), 1, 0);
    // With 9 of 10 pending, only 1 is left for the set to take.
    stock(QStringLiteral("SHORT"), 4, 9);
    stock(QStringLiteral("ZERO"), 1, 0);
    appendRow("icitmset", { { "itemcode", "KIT" }, { "setitem", "PART" }, { "setqty", 2.0 } });
    appendRow("icitmset", { { "itemcode", "KIT" }, { "setitem", "SHORT" }, { "setqty", 1.0 } });
    appendRow("icitmset", { { "itemcode", "KIT" }, { "setitem", "ZERO" }, { "setqty", 0.0 } });
    typeLine(QStringLiteral("KIT"), 3);
    script.answer(DialogButton::Ok, QStringLiteral("Item KIT has associated items."));
    entry->Lines.Post();
    // The FIFO component short of stock is cut to what is available (1 of 10 with 9 pending).
    EXPECT_TRUE(script.messages().join(QLatin1Char('\n')).contains(QStringLiteral("will be reduced to the available")));
    QMap<QString, double> quantities;
    // Reads the saved lines of the batch, so the components must have been stored by the single
    // Post of the KIT line. Codes are trimmed to match the plain keys compared below.
    for (const QVariantMap& line : rowsWhere("icissue", "batch", control->BatchNumber))
        quantities[line.value(QStringLiteral("itemcode")).toString().trimmed()] = line.value(QStringLiteral("quantity")).toDouble();
    // Components are multiplied by the 3 sets: PART gives 3 x 2 = 6, and SHORT needs 3 x 1 = 3 but
    // is cut to 1. ZERO has a set quantity of 0 and still gets a line, with quantity 1.
    EXPECT_EQ(quantities, (QMap<QString, double> { { "KIT", 3 }, { "PART", 6 }, { "SHORT", 1 }, { "ZERO", 1 } }));
}

}
