/*
 * Checks the list of pending orders from selection to commit: the filter text built for each view,
 * the commit of single orders by number, and the lock and approval checks around them. The fixture
 * seeds three pending orders that differ in one respect each, so that one run shows a line error,
 * a value just above the limit and a good order. CommitPendingOrder returns 1 for a committed
 * order and 2 for a refused or failed one, and the scripted dialog's messages tell the reasons
 * apart. The approval mode is a global, while the user's limit and code are passed in with each
 * call.
 */
#include "orders/PendingOrders.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

using orders::PendingSelection;

namespace {

const QString rolledBack
    = QStringLiteral("An error occurred during posting and the database has been rolled back.");

// Helpers read the files through tables of their own, opened per call, so a check sees the state
// after the commit and not an earlier buffer.
class PendingOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("pending")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        UserID = QStringLiteral("BOB");
        SessionUserName = QStringLiteral("BOB-1");
        UseAdvancedApproval = true;
        // Takes the values by copy and adds the two keys, so the rows below list only what sets a
        // line apart.
        const auto line = [](int id, const char* order, QVariantMap values) {
            values.insert({ { "polineno", id }, { "ponumber", order } });
            return datafixture::FixtureRecord { "podetail", values };
        };
        // A3 is worth exactly the limit of 1000 and A2 one cent more, which pins the limit as
        // inclusive. A3's lines are stored as 7, 4, 9 so that numbering by storage order would
        // show, and one spells the item in lower case to prove that it still finds ANCHOR.
        datafixture::AppendRecords(folder,
            {
                { "users", { { "userid", "BOB" }, { "approvalID", "BOB" }, { "poapplmt", 1000 } } },
                { "itmmastr", { { "itemcode", "ANCHOR" }, { "quantityonorder", 5 } } },
                { "poheader", { { "ponumber", "A1" }, { "postatus", 1 }, { "poorigamount", 100 } } },
                line(1, "A1", { { "job", "ERROR" }, { "origextendedvalue", 100 } }),
                { "poheader", { { "ponumber", "A2" }, { "postatus", 1 }, { "poorigamount", 1000.01 } } },
                line(2, "A2", { { "itemcode", "ANCHOR" }, { "location", "MAIN" }, { "unitsinsum", 10 } }),
                { "poheader", { { "ponumber", "A3" }, { "postatus", 1 }, { "poorigamount", 1000 } } },
                line(7, "A3", { { "itemcode", "anchor" }, { "location", "YARD" }, { "unitsinsum", 120 } }),
                line(4, "A3", { { "job", "J-7" }, { "costcode", "100" } }),
                line(9, "A3", { { "itemcode", "ANCHOR" }, { "location", "YARD" }, { "unitsinsum", 30 } }),
            });
        database.SetDirectory(folder);
        gfdm = std::make_unique<TGFDM>(folder);
    }
    // The check on the script covers dialogs that did not go as planned, which the tests
    // themselves need not look for.
    void TearDown() override
    {
        FaultInjection::Clear();
        EXPECT_EQ(script.failures(), QStringList());
    }

    // BOBAPP differs on purpose from the user id BOB, so a test can tell which of the two was
    // written to the order.
    orders::PendingCommitRules rules() const { return { true, 1000, QStringLiteral("BOBAPP") }; }

    // Returns the table it was given so that calls can be chained. An index or filter may be set
    // before the call.
    TtbTable& open(TtbTable& table, const char* name)
    {
        table.SetTableName(QLatin1String(name));
        table.Open();
        return table;
    }
    // The result of Locate is not tested, so the number must be that of a stored order.
    QVariant header(const char* number, const char* field)
    {
        TtbTable headers(&database);
        open(headers, "poheader").Locate(QStringLiteral("ponumber"), QLatin1String(number));
        return headers.FieldByName(QLatin1String(field)).Value();
    }
    // Gives -1 when the location has no row, which keeps a missing row apart from a quantity of
    // zero.
    double onOrder(const char* location)
    {
        TtbTable rows(&database);
        if (!open(rows, "itemlocs").Locate(QStringLiteral("location"), QLatin1String(location)))
            return -1;
        return rows.FieldByName(QStringLiteral("qtyonorder")).AsFloat();
    }
    // First() is enough because a single item is seeded.
    double itemOnOrder()
    {
        TtbTable items(&database);
        open(items, "itmmastr").First();
        return items.FieldByName(QStringLiteral("quantityonorder")).AsFloat();
    }

    QString folder;
    ScriptedDialogService script;
    TtbDatabase database;
    std::unique_ptr<TGFDM> gfdm;
};

// Each option of both regimes, with and without a code; a code holding a
// quote stays one value.
TEST_F(PendingOrdersTest, SelectionFiltersOfBothRegimes)
{
    // The filter text is compared literally, so spacing and the case of the field names count.
    struct Case {
        bool advanced;
        PendingSelection selection;
        const char* code;
        const char* filter;
    };
    // Waiting orders are matched on ApprovalID and ready ones on commitID, while the two wider
    // views accept either. An empty code drops the code condition, AllOrders drops the status
    // condition, and with both gone the filter is empty. The quote in O'NEIL is doubled, which
    // keeps it inside the text value.
    const std::vector<Case> cases {
        { true, PendingSelection::WaitingForApproval, "MARIA",
            "ApprovalState = 1 and ApprovalID = 'MARIA' and postatus = 1" },
        { true, PendingSelection::WaitingForApproval, "", "ApprovalState = 1 and postatus = 1" },
        { true, PendingSelection::ReadyToCommit, "BOB",
            "ApprovalState = 3 and commitID = 'BOB' and postatus = 1" },
        { true, PendingSelection::ReadyToCommit, "", "ApprovalState = 3 and postatus = 1" },
        { true, PendingSelection::AllUncommitted, "BOB",
            "(ApprovalID = 'BOB' or commitID = 'BOB') and postatus = 1" },
        { true, PendingSelection::AllOrders, "BOB", "(ApprovalID = 'BOB' or commitID = 'BOB')" },
        { true, PendingSelection::AllOrders, "", "" },
        { false, PendingSelection::AllUncommitted, "", "postatus = 1" },
        { false, PendingSelection::AllUncommitted, "O'NEIL",
            "(ApprovalID = 'O''NEIL' or commitID = 'O''NEIL') and postatus = 1" },
        { false, PendingSelection::AllOrders, "O'NEIL", "(ApprovalID = 'O''NEIL' or commitID = 'O''NEIL')" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(orders::PendingOrderFilter(c.advanced, c.selection, QLatin1String(c.code)),
            QLatin1String(c.filter));

    // The quoted code selects exactly the order of that code.
    datafixture::AppendRecords(folder,
        { { "poheader", { { "ponumber", "Q1" }, { "postatus", 1 }, { "approvalID", "O'NEIL" } } },
            { "poheader", { { "ponumber", "Q2" }, { "postatus", 1 }, { "approvalID", "O" } } } });
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("poheader"));
    // Five orders are pending at this point. Q2 carries the code "O", the part of O'NEIL before
    // its quote, so a value cut off at the quote would select the wrong order.
    headers.SetFilter(
        orders::PendingOrderFilter(false, PendingSelection::AllUncommitted, QStringLiteral("O'NEIL")));
    headers.SetFiltered(true);
    headers.Open();
    EXPECT_EQ(headers.RecordCount(), 1);
    EXPECT_EQ(headers.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("Q1"));
}

// One run over three orders: a line "ERROR", one cent above the limit, and a
// good one with two stock lines of one item and location that has no stock
// row: only the good one commits, with both quantities, a new stock row and
// its lines numbered in line order.
TEST_F(PendingOrdersTest, RunCommitsOnlyTheGoodOrder)
{
    orders::PendingOrderCommitter committer(database);
    // The lower-case number still finds A1, and the message below repeats it as it was typed.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("a1"), rules()), 2);
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A2"), rules()), 2);
    // A value equal to the limit is accepted: 1000 against 1000.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A3"), rules()), 1);
    // Compares the whole list, so the good order must have committed without a message.
    EXPECT_EQ(script.messages(),
        QStringList({ "You cannot commit PO a1 as it has an error on one of the lines.",
            "You cannot commit order A2 as it exceeds your commitment limit" }));
    EXPECT_EQ(header("A1", "postatus").toInt(), 1);
    EXPECT_EQ(header("A2", "postatus").toInt(), 1);
    EXPECT_EQ(header("A3", "postatus").toInt(), 2);
    EXPECT_TRUE(header("A3", "committed").toBool());
    EXPECT_EQ(header("A3", "job").toString(), QStringLiteral("J-7"));
    EXPECT_EQ(header("A3", "committedby").toString(), QStringLiteral("BOBAPP"));
    // Both lines add to the one new row: 120 + 30 = 150. Inserting a row per line, or overwriting
    // the first quantity, would give another figure.
    EXPECT_EQ(onOrder("YARD"), 150);
    EXPECT_EQ(onOrder("MAIN"), -1);
    // 5 + 120 + 30 = 155. The 10 units of the refused order A2 are not in it.
    EXPECT_EQ(itemOnOrder(), 155);
    TtbTable lines(&database);
    // The index is set before opening; the range on its first field then keeps A3's lines, in the
    // order of their ids 4, 7, 9.
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    open(lines, "podetail").SetRange({ QStringLiteral("A3") }, { QStringLiteral("A3") });
    QList<int> numbers;
    for (lines.First(); !lines.Eof(); lines.Next())
        numbers << lines.FieldByName(QStringLiteral("poline")).AsInteger();
    EXPECT_EQ(numbers, QList<int>({ 1, 2, 3 }));

    // Committed once, refused the second time: the quantities rise once.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A3"), rules()), 2);
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("You cannot commit order A3 as it is no longer pending."));
    EXPECT_EQ(onOrder("YARD"), 150);

    // Without advanced approval the committer's code goes to approvedby and
    // the refusal names the approval limit.
    UseAdvancedApproval = false;
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A2"), rules()), 2);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("You cannot commit order A2 as it exceeds your approval limit"));
    // Raising the limit to the order's exact value lets it through, again as an inclusive limit.
    EXPECT_EQ(
        committer.CommitPendingOrder(QStringLiteral("A2"), { true, 1000.01, QStringLiteral("BOBAPP") }), 1);
    EXPECT_EQ(header("A2", "approvedby").toString(), QStringLiteral("BOBAPP"));

    // Without a current user nothing is committed.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A1"), { false, 1e9, QString() }), 2);
    EXPECT_EQ(header("A1", "postatus").toInt(), 1);
}

// A failing write on the stock rows rolls that order back alone; an order
// committed by another workstation after the list was read is refused.
TEST_F(PendingOrdersTest, FailedOrderRollsBackAloneAndASecondCommitIsRefused)
{
    // A4 is worth 10, far below the limit, so its later refusal can only come from its status.
    datafixture::AppendRecords(folder,
        { { "poheader", { { "ponumber", "A4" }, { "postatus", 1 }, { "poorigamount", 10 } } },
            { "podetail",
                { { "polineno", 20 }, { "ponumber", "A4" }, { "itemcode", "ANCHOR" }, { "location", "MAIN" },
                    { "unitsinsum", 4 } } } });
    orders::PendingOrderCommitter committer(database);
    // Writes: the item, then the new stock row.
    FaultInjection::FailAtWrite(2);
    // A rollback returns the same 2 as a refusal; the message is what tells them apart.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A3"), rules()), 2);
    EXPECT_EQ(script.messages().last(), rolledBack);
    EXPECT_EQ(header("A3", "postatus").toInt(), 1);
    // Back to the seeded 5, and the stock row that could not be written is absent.
    EXPECT_EQ(itemOnOrder(), 5);
    EXPECT_EQ(onOrder("YARD"), -1);

    // The other workstation commits A4 after this list was filled.
    {
        // A second database object on the same folder plays the other workstation. It changes only
        // the header and no quantities, so any rise in stock further down would come from the
        // committer.
        TtbDatabase other;
        other.SetDirectory(folder);
        TtbTable headers(&other);
        open(headers, "poheader").Locate(QStringLiteral("ponumber"), QStringLiteral("A4"));
        headers.Edit();
        headers.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
        headers.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
        headers.Post();
    }
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A4"), rules()), 2);
    // Committing A4 again would have made this 9.
    EXPECT_EQ(itemOnOrder(), 5);
    // The fault fires once, so the retry runs through: a rolled-back order stays pending and can
    // be committed with the same committer.
    EXPECT_EQ(committer.CommitPendingOrder(QStringLiteral("A3"), rules()), 1);
    EXPECT_EQ(itemOnOrder(), 155);
}

// An order claimed by another session refuses the tick with its holder; the
// approval columns refuse committed orders and values above the limit.
TEST_F(PendingOrdersTest, ClaimsAndApprovalChecks)
{
    // Kept in a variable for the whole test, so that the lock below belongs to a session that is
    // running.
    const auto maria = datafixture::RunningSession(gfdm->GFDATA, QStringLiteral("MARIA-2"));
    datafixture::AppendRecords(
        folder, { { "userlocks", { { "userid", "MARIA-2" }, { "doctype", 1 }, { "docid", "A2" } } } });
    try {
        // The refusal names the holder by the session name stored in the lock row.
        orders::LockPendingOrder(*gfdm, QStringLiteral("A2"));
        FAIL() << "a held order was claimed";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral(
                "The current order is being processed on another workstation by user MARIA-2.\nYou "
                "cannot commit it at this time."));
    }
    EXPECT_NO_THROW(orders::LockPendingOrder(*gfdm, QStringLiteral("A3")));
    // Repeated on purpose: a session may claim again what it already holds, as happens when an
    // order is ticked twice.
    EXPECT_NO_THROW(orders::LockPendingOrder(*gfdm, QStringLiteral("A3")));

    // A value of 0 is under any limit here, so the refusal comes from the committed flag alone.
    // The next two calls take the limit itself, 1000 as seeded for the user, and one cent more.
    EXPECT_THROW(orders::CheckPendingApprovalChange(*gfdm, true, 0), Exception);
    EXPECT_NO_THROW(orders::CheckPendingApprovalChange(*gfdm, false, 1000));
    EXPECT_THROW(orders::CheckPendingApprovalChange(*gfdm, false, 1000.01), Exception);

    orders::AdviceMailQueue queue;
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("poheader"));
    // Writes without repeating the checks: A2 is locked by the other session and above the limit,
    // yet the change goes through. Callers have to lock and check first. The table is passed with
    // its name set but not opened.
    orders::ApplyPendingApproval(headers, QStringLiteral("A2"), true, QStringLiteral("BOB"), queue);
    orders::ApplyPendingApproval(headers, QStringLiteral("A1"), false, QString(), queue);
    EXPECT_EQ(header("A2", "approvalstate").toInt(), 3);
    EXPECT_EQ(header("A2", "commitID").toString(), QStringLiteral("BOB"));
    EXPECT_EQ(header("A2", "approvedby").toString(), QStringLiteral("BOB"));
    // Approval gives state 3 and stores the code; turning an order down gives state 2.
    EXPECT_EQ(header("A1", "approvalstate").toInt(), 2);
    // Both results are queued for mail, in the order they were applied.
    EXPECT_EQ(queue.Numbers(), QStringList({ "A2", "A1" }));
}

}
