/*
 * Posts physical counts on a test company and checks what reaches the stock files: the adjustment
 * in ictrans, quantity and value in itemlocs, the item's total in itmmastr and the cost layers in
 * icvtrans. Each posting test follows the same order: stock the items, prepare the location, enter
 * counts or adjusted rates, then post. The posting must take effect as a whole or not at all,
 * which is tested with a rejected account, with a failure at each write in turn and with a killed
 * process.
 */
#include "inventory/PhysicalPosting.h"

#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/PhysicalCounts.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::dumpFile;

namespace {

const QString countedYard = QStringLiteral("YARD");
const QDate postingDate(2026, 12, 1);

// Holds the single location the tests count and the helpers that seed and read its rows. The
// helpers reopen the table on each call, so they read what was stored and not a cursor's older
// state.
class PhysicalPostingTest : public ::testing::Test {
protected:
    PhysicalPostingTest()
    {
        appendRow("location", { { "location", countedYard }, { "prefix", QStringLiteral("01") } });
    }

    // An item of costing method at the countedYard holding quantity and value.
    static void stock(const QString& item, int method, double quantity, double value)
    {
        // The most recent cost of 9 differs from the rates used in these tests, so a posting that
        // valued a count by it would give visibly wrong figures.
        appendRow(
            "itmmastr", { { "itemcode", item }, { "costingmethod", method }, { "mostrecentcost", 9.0 } });
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", countedYard }, { "qtyonhand", quantity },
                { "valueonhand", value } });
    }
    // Adds an untouched cost layer, its current figures equal to the original ones. The layers of
    // an item should add up to the quantity and value given to stock().
    static void layer(const QString& item, int id, const QDate& date, double quantity, double value)
    {
        appendRow("icvtrans",
            { { "itemcode", item }, { "location", countedYard }, { "trantype", 1 }, { "id", id },
                { "trandate", date }, { "origqty", quantity }, { "origvalue", value },
                { "currqty", quantity }, { "currvalue", value } });
    }
    // Changes the named fields of an item's row at the counted location. Counts and rates have to
    // be set after PrepareLocation, which clears them. A failed ASSERT leaves only this helper,
    // not the test that called it.
    static void setRow(const QString& item, const QVariantMap& values)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"), QVariantList { item, countedYard }));
        rows.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.FieldByName(it.key()).SetValue(it.value());
        rows.Post();
    }
    // Reads one number from the row found by the key. A missing row gives -999, which matches no
    // expected figure here, as these are all zero or more.
    static double figure(const char* file, const QString& keys, const QVariantList& key, const char* field)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        if (!rows.Locate(keys, key))
            return -999;
        return rows.FieldByName(QLatin1String(field)).AsFloat();
    }
    static double location(const QString& item, const char* field)
    {
        return figure("itemlocs", QStringLiteral("itemcode;location"), { item, countedYard }, field);
    }
    // quantity|cost of the item's adjustment, or "none".
    static QString adjustment(const QString& item)
    {
        // Collects every adjustment of the item, joined by commas, so a second one makes the text
        // differ from the expected single pair. An adjustment of nothing reads "0|0" and is thus
        // distinct from "none".
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("ictrans"));
        rows.Open();
        QStringList found;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == item
                && rows.FieldByName(QStringLiteral("transactiontype")).AsInteger() == 3)
                found << QString::number(rows.FieldByName(QStringLiteral("quantity")).AsFloat())
                        + QLatin1Char('|')
                        + QString::number(rows.FieldByName(QStringLiteral("cost")).AsFloat());
        return found.isEmpty() ? QStringLiteral("none") : found.join(QLatin1Char(','));
    }
    // Builds a complete, valid run, to be spoiled by the caller where needed. With a badAccount,
    // each account whose text contains it is reported as missing; with none, every account exists.
    // The lambda captures the text by value because it is called after this function has returned.
    static inventory::PhysicalPostingRun run(const QString& badAccount = {})
    {
        inventory::PhysicalPostingRun posting;
        posting.location = countedYard;
        posting.accountingDate = postingDate;
        posting.adjustmentAccount = QStringLiteral("59000.00");
        posting.accountExists = [badAccount](const QString& account) {
            return badAccount.isEmpty() || !account.contains(badAccount);
        };
        return posting;
    }

    OrderEntryCompany company;
};

TEST_F(PhysicalPostingTest, EachCaseAdjustsStockAsCountedAndEndsTheCount)
{
    const QDate old(2026, 1, 5);
    stock(QStringLiteral("LOSS"), 1, 10, 25);
    stock(QStringLiteral("LATE"), 1, 10, 25);
    stock(QStringLiteral("RERATE"), 1, 10, 30);
    stock(QStringLiteral("EMPTY"), 4, 10, 25);
    // The two layers, 6 worth 12 and 4 worth 13, add up to the 10 worth 25 in the item's row, but
    // at rates of 2.00 and 3.25.
    layer(QStringLiteral("EMPTY"), 1, old, 6, 12);
    layer(QStringLiteral("EMPTY"), 2, old.addDays(1), 4, 13);
    stock(QStringLiteral("GAIN"), 4, 10, 25);
    stock(QStringLiteral("EVEN"), 4, 10, 25);
    stock(QStringLiteral("REVALUE"), 1, 4, 10);
    stock(QStringLiteral("STRAY"), 1, 0, 3);
    stock(QStringLiteral("SAME"), 1, 10, 25);
    stock(QStringLiteral("UNTOUCHED"), 1, 10, 25);
    // Freezes 10 as LATE's quantity, so the receipt entered next is stock the count does not know
    // of.
    inventory::PrepareLocation(*QZDM, countedYard);
    // Two more received after preparation.
    setRow(QStringLiteral("LATE"), { { "qtyonhand", 12.0 }, { "valueonhand", 30.0 } });
    // REVALUE gets a rate but no count and is still to be adjusted, on the 4 it holds. UNTOUCHED
    // has no entry at all, and so must come through without an adjustment.
    const std::vector<std::pair<QString, QVariantMap>> counts {
        { QStringLiteral("LOSS"), { { "stocktakecount", QStringLiteral("8") } } },
        { QStringLiteral("LATE"), { { "stocktakecount", QStringLiteral("8") } } },
        { QStringLiteral("RERATE"),
            { { "stocktakecount", QStringLiteral("10") }, { "adjustedunitrate", 3.5 } } },
        { QStringLiteral("EMPTY"), { { "stocktakecount", QStringLiteral("0") } } },
        { QStringLiteral("GAIN"), { { "stocktakecount", QStringLiteral("12") } } },
        { QStringLiteral("EVEN"), { { "stocktakecount", QStringLiteral("10") } } },
        { QStringLiteral("REVALUE"), { { "adjustedunitrate", 3.0 } } },
        { QStringLiteral("STRAY"),
            { { "stocktakecount", QStringLiteral("5") }, { "adjustedunitrate", 2.0 } } },
        { QStringLiteral("SAME"), { { "stocktakecount", QStringLiteral("10") } } },
    };
    for (const auto& [item, values] : counts)
        setRow(item, values);

    inventory::PostPhysicalCount(*QZDM, run());

    struct Case {
        QString item;
        QString adjustment;
        double quantity;
        double value;
    };
    for (const Case& c : {
             // A count is compared with the prepared quantity, not the present one. LOSS is 8 - 10
             // = -2 at 2.50, or -5. LATE gives the same -2 and -5, taken from the 12 worth 30 now
             // held, which leaves 10 worth 25. RERATE is 10 x 3.50 = 35 against 30, so 5 in value
             // alone. REVALUE is 4 x 3.00 = 12 against 10. STRAY held a value of 3 without
             // quantity: 5 x 2.00 = 10 less those 3 gives 7.
             Case { QStringLiteral("LOSS"), QStringLiteral("-2|-5"), 8, 20 },
             Case { QStringLiteral("LATE"), QStringLiteral("-2|-5"), 10, 25 },
             Case { QStringLiteral("RERATE"), QStringLiteral("0|5"), 10, 35 },
             Case { QStringLiteral("EMPTY"), QStringLiteral("-10|-25"), 0, 0 },
             Case { QStringLiteral("GAIN"), QStringLiteral("2|5"), 12, 30 },
             Case { QStringLiteral("EVEN"), QStringLiteral("0|0"), 10, 25 },
             Case { QStringLiteral("REVALUE"), QStringLiteral("0|2"), 4, 12 },
             Case { QStringLiteral("STRAY"), QStringLiteral("5|7"), 5, 10 },
             Case { QStringLiteral("SAME"), QStringLiteral("0|0"), 10, 25 },
             Case { QStringLiteral("UNTOUCHED"), QStringLiteral("none"), 10, 25 },
         }) {
        SCOPED_TRACE(c.item.toStdString());
        EXPECT_EQ(adjustment(c.item), c.adjustment);
        EXPECT_DOUBLE_EQ(location(c.item, "qtyonhand"), c.quantity);
        EXPECT_DOUBLE_EQ(location(c.item, "valueonhand"), c.value);
        // The item's total is recomputed only for adjusted rows.
        if (c.adjustment != QStringLiteral("none")) {
            // stock() sets no valueonhand in itmmastr, so the figure has to come from the posting.
            // It equals the location's value because each item is stocked at this location only.
            EXPECT_DOUBLE_EQ(
                figure("itmmastr", QStringLiteral("itemcode"), { c.item }, "valueonhand"), c.value);
        }
        // RERATE, REVALUE and STRAY went in with rates of 3.5, 3 and 2; left in place, these would
        // carry over into the next count.
        EXPECT_EQ(location(c.item, "adjustedunitrate"), 0);
    }
    // The posting also ends the prepared state, so the location must be prepared again before
    // another count.
    EXPECT_FALSE(inventory::LocationPrepared(*QZDM, countedYard));

    // The emptied layers carry a draw each; the gain and the even count open
    // layers of 2 and 0 dated the postingDate date.
    TtbTable layers(&QZDM->KQDATA);
    layers.SetTableName(QStringLiteral("icvtrans"));
    layers.Open();
    QStringList seen;
    for (layers.First(); !layers.Eof(); layers.Next()) {
        const QString item = layers.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
        if (item != QStringLiteral("EMPTY") && item != QStringLiteral("GAIN")
            && item != QStringLiteral("EVEN"))
            continue;
        // Kind 1 is a layer, shown by what is left in it; the other kind seen here is a draw,
        // shown by its own signed quantity. The date is added only for layers the posting opened,
        // as EMPTY's keep their seeded dates.
        const int kind = layers.FieldByName(QStringLiteral("trantype")).AsInteger();
        seen << item + QLatin1Char(' ') + QString::number(kind) + QLatin1Char(' ')
                + QString::number(kind == 1 ? layers.FieldByName(QStringLiteral("currqty")).AsFloat()
                                            : layers.FieldByName(QStringLiteral("origqty")).AsFloat())
                + (kind == 1 && item != QStringLiteral("EMPTY") ? QLatin1Char(' ')
                            + layers.FieldByName(QStringLiteral("trandate")).AsDate().toString(Qt::ISODate)
                                                                : QString());
    }
    // Sorting as text makes the comparison independent of the order in which the rows were
    // written.
    seen.sort();
    // EMPTY's layers of 6 and 4 stay in the file at 0, each matched by a draw of the same size.
    // EVEN's count equals its prepared quantity and still opens a layer, of 0.
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("EMPTY 1 0"), QStringLiteral("EMPTY 1 0"), QStringLiteral("EMPTY 2 -4"),
            QStringLiteral("EMPTY 2 -6"), QStringLiteral("EVEN 1 0 2026-12-01"),
            QStringLiteral("GAIN 1 2 2026-12-01") }));
}

TEST_F(PhysicalPostingTest, ABadAccountOrAFailedWriteLeavesEveryFileAsBefore)
{
    // An item with a layer and a second one that is only revalued make the posting write to the
    // layer file as well as to the stock rows.
    stock(QStringLiteral("LOSS"), 4, 10, 25);
    layer(QStringLiteral("LOSS"), 1, QDate(2026, 1, 5), 10, 25);
    stock(QStringLiteral("REVALUE"), 1, 4, 10);
    inventory::PrepareLocation(*QZDM, countedYard);
    setRow(QStringLiteral("LOSS"), { { "stocktakecount", QStringLiteral("8") } });
    setRow(QStringLiteral("REVALUE"), { { "adjustedunitrate", 3.0 } });
    // Dumps together the files that must stay unchanged. The stated return type makes the result a
    // QString that owns its text.
    const auto files = []() -> QString {
        return dumpFile("itemlocs") + dumpFile("itmmastr") + dumpFile("ictrans") + dumpFile("icvtrans")
            + dumpFile("location") + dumpFile("control");
    };
    const QString before = files();
    try {
        inventory::PostPhysicalCount(*QZDM, run(QStringLiteral("59000")));
        ADD_FAILURE() << "posted to a missing account";
    } catch (const Exception& e) {
        // Only the beginning is compared, which names the item and location at fault; the account
        // combination follows it.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("LOSS at location YARD created an invalid credit account "
                                                  "combination ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(files(), before);
    // Every write of the posting fails once in turn, until it posts.
    bool posted = false;
    // The number of writes need not be known: at write n, the n - 1 before it go through and must
    // be undone. Once n passes the last write nothing fails and the posting completes. Should it
    // need 40 writes or more, posted stays false and the check after the loop fails.
    for (int write = 1; write <= 40 && !posted; ++write) {
        SCOPED_TRACE(write);
        FaultInjection::FailAtWrite(write);
        try {
            inventory::PostPhysicalCount(*QZDM, run());
            posted = true;
        } catch (const std::exception&) {
            // Checked after each failure, so the next attempt is known to start from the same
            // state as the first.
            EXPECT_EQ(files(), before);
        }
        // The attempt that succeeds never reaches its failing write, so the pending fault must be
        // removed before later writes meet it.
        FaultInjection::Clear();
    }
    EXPECT_TRUE(posted);
    // Proves that the dumps do react to a posting, without which the equalities above would say
    // little.
    EXPECT_NE(files(), before);
    for (const auto& [code, text] : { std::pair { QString(), "First choose a location." },
             std::pair { countedYard, "You must specify an accouting date." } }) {
        // Starts from a valid run and spoils one thing: first the location is empty, then the
        // location is good and the date is null.
        inventory::PhysicalPostingRun bad = run();
        bad.location = code;
        if (!code.isEmpty())
            bad.accountingDate = QDate();
        EXPECT_THROW(inventory::CheckPhysicalPosting(bad), Exception) << text;
    }
}

// A program killed for real in the middle of the posting (SIGKILL in a child
// process on the same company, after the first row is written): every file
// is as before, the location still prepared with its counts.
TEST_F(PhysicalPostingTest, APostingKilledMidwayLeavesTheCountToPostAgain)
{
    for (const QString& item : { QStringLiteral("FIRST"), QStringLiteral("SECOND"), QStringLiteral("THIRD") })
        stock(item, 1, 10, 25);
    inventory::PrepareLocation(*QZDM, countedYard);
    for (const QString& item : { QStringLiteral("FIRST"), QStringLiteral("SECOND"), QStringLiteral("THIRD") })
        setRow(item, { { "stocktakecount", QStringLiteral("8") } });
    const auto files = []() -> QString {
        return dumpFile("itemlocs") + dumpFile("itmmastr") + dumpFile("ictrans") + dumpFile("location");
    };
    // Taken in the parent before the child starts, so it is the state the files must return to.
    const QString before = files();
    const int status = testsupport::statusOfKilledChild([this] {
        inventory::PhysicalPostingRun posting = run();
        // Strikes when the second of the three rows is reported. SIGKILL cannot be caught, so no
        // destructor or exception handler in the child gets to undo anything; what it had written
        // must be dealt with from the files alone.
        posting.progress = [](int done, int) {
            if (done == 2)
                raise(SIGKILL);
        };
        inventory::PostPhysicalCount(*QZDM, posting);
    });
    // Makes sure the child died by the signal; had it ended in another way, the checks below would
    // not be about an interrupted posting.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, countedYard));
    // The same count is posted again with no new preparation and no counts entered anew.
    inventory::PostPhysicalCount(*QZDM, run());
    // A single pair, 8 - 10 = -2 at 2.50, shows that the killed run left no adjustment of its own
    // beside this one.
    EXPECT_EQ(adjustment(QStringLiteral("SECOND")), QStringLiteral("-2|-5"));
}

}
