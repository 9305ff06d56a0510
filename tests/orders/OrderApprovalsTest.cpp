/*
 * Checks the approval steps of an order: asking for approval, approving or denying, the amount
 * limit, and the advice mails that follow. Requests and decisions change the order header and put
 * its number into an AdviceMailQueue; ComposeAdviceMails later reads the queued orders back from
 * the tables, turns them into mails and empties the queue. The mail text therefore depends on what
 * the tables hold at composing time, not at queueing time. The tests share a small data folder
 * built anew for each of them, and the globals UserID and UseAdvancedApproval.
 */
#include "orders/OrderApprovals.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

using orders::AdviceMail;
using orders::AdviceMailQueue;
using orders::AdviceWindow;

namespace {

// Each test gets its own fixture object and folder, so an order changed by one test is back in its
// first state for the next.
class OrderApprovalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("approvals")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        UserID = QStringLiteral("MARIA");
        UseAdvancedApproval = true;
        // Builds a header record from common values plus the ones that differ. The state passed in
        // becomes approvalstate: 1 waits for approval, 2 is denied, 3 is approved, and 0 is none
        // of these.
        const auto order = [](const char* number, int state, QVariantMap more = {}) {
            QVariantMap values { { "ponumber", number }, { "postatus", 1 }, { "approvalstate", state },
                { "operator", "BUYER" }, { "supplier", "ACME" }, { "supname", "Acme Supply" },
                { "job", "J1" } };
            // Inserting a map replaces values under keys already present, so order 1007 ends with
            // postatus 2 instead of the common 1.
            values.insert(more);
            return datafixture::FixtureRecord { "poheader", values };
        };
        // Order 1001 writes its approvalID in lower case on purpose: it must still find the same
        // user as order 1000. The user behind NOMAIL has no email, which makes the Unknown
        // recipient of order 1003.
        datafixture::AppendRecords(folder,
            {
                { "users", { { "userid", "BUYER" }, { "email", "buyer@example.com" } } },
                { "users",
                    { { "userid", "MARIA" }, { "approvalID", "MARIA" }, { "email", "maria@example.com" } } },
                { "users", { { "userid", "BOB" }, { "approvalID", "BOB" }, { "email", "bob@example.com" } } },
                { "users", { { "userid", "NEWBIE" }, { "approvalID", "NOMAIL" } } },
                { "poemail", { { "poappoval", "Order %p for %N (%V) job %j by %I & more" } } },
                order("1001", 1, { { "approvalID", "maria" }, { "supname", "Acme & Sons" } }),
                order("1000", 1, { { "approvalID", "MARIA" } }),
                order("1002", 1, { { "approvalID", "BOB" } }),
                order("1003", 1, { { "approvalID", "NOMAIL" } }),
                order("1004", 0),
                order("1005", 2),
                order("1006", 3, { { "commitID", "BOB" } }),
                order("1007", 3, { { "postatus", 2 }, { "commitID", "BOB" } }),
            });
        // Orders and users are reached through two database objects, as the composing code takes
        // them from separate tables; here both point to the same folder.
        database.SetDirectory(folder);
        workstation.SetDirectory(folder);
        orders.SetTableName(QStringLiteral("poheader"));
        users.SetTableName(QStringLiteral("users"));
        poemail.SetTableName(QStringLiteral("poemail"));
    }
    // Fault injection is static state, so a fault left armed by a test that stopped early would
    // hit the writes of the next test.
    void TearDown() override { FaultInjection::Clear(); }

    QString folder;
    // The databases are declared before the tables that point to them, so the tables are destroyed
    // first.
    TtbDatabase database;
    TtbDatabase workstation;
    TtbTable orders { &database };
    TtbTable users { &workstation };
    TtbTable poemail { &database };
};

// Mails as the queue, the states and the users give them: one mail per
// recipient in queue order, its lines sorted, recipients looked up afresh
// for every order.
TEST_F(OrderApprovalsTest, AdviceMailsGroupSortAndNameTheirRecipients)
{
    // The company's request text holds "%p", "%j" and "&".
    const auto request = [](const char* number, const char* vendorName = "Acme Supply") {
        return QStringLiteral("Order %1 for %2 (ACME) job J1 by MARIA and more").arg(number, vendorName);
    };
    const QString request1000 = request("1000");
    const QString request1001 = request("1001", "Acme and Sons");
    struct Case {
        const char* name;
        AdviceWindow window;
        bool advanced;
        QStringList queue;
        std::vector<AdviceMail> expected;
    };
    // The recipient follows the order's state: the user of approvalID for a request, the operator
    // for a denial, the user of commitID for an approved order. In the pending window an approved
    // order with postatus 2 goes to the operator instead. Queue 1007, 1006, 1005 thus gives the
    // operator's mail first, because 1007 opened it; 1005 joins that mail and sorts ahead of 1007.
    const std::vector<Case> cases {
        { "one address gives one mail of two sorted lines", AdviceWindow::OrderEntry, true,
            { "1001", "1000" },
            { { "maria@example.com", "Order Approvals Advice", { request1000, request1001 } } } },
        { "a third address gives a second mail", AdviceWindow::OrderEntry, true, { "1001", "1002", "1000" },
            { { "maria@example.com", "Order Approvals Advice", { request1000, request1001 } },
                { "bob@example.com", "Order Approvals Advice", { request("1002") } } } },
        { "no address is Unknown also after a known one", AdviceWindow::OrderEntry, true, { "1002", "1003" },
            { { "bob@example.com", "Order Approvals Advice", { request("1002") } },
                { "Unknown", "Order Approvals Advice", { request("1003") } } } },
        { "state 0 and a vanished order give nothing", AdviceWindow::OrderEntry, true, { "1004", "9999" },
            {} },
        { "denied goes to the operator, ready to the committer", AdviceWindow::OrderEntry, true,
            { "1006", "1005" },
            { { "bob@example.com", "Order Approvals Advice",
                  { "Order No. 1006 for ACME has been approved and is ready to commit" } },
                { "buyer@example.com", "Order Approvals Advice",
                    { "Order No. 1005 for ACME has been rejected" } } } },
        { "pending orders: committed and denied to the operator", AdviceWindow::PendingOrders, false,
            { "1007", "1006", "1005" },
            { { "buyer@example.com", "Order Commitment Advice",
                  { "Order No. 1005 for ACME has been rejected",
                      "Order No. 1007 for ACME has been approved and commited and is ready for sending" } },
                { "bob@example.com", "Order Commitment Advice",
                    { "Order No. 1006 for ACME has been approved and is ready to commit" } } } },
        { "pending orders: an order in no known state gives an empty line", AdviceWindow::PendingOrders, true,
            { "1004" }, { { "Unknown", "Order Approvals Advice", { QString() } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the subject changes with it: with advanced false the
        // pending window's mails are headed Order Commitment Advice.
        UseAdvancedApproval = c.advanced;
        AdviceMailQueue queue;
        for (const QString& number : c.queue)
            queue.Add(number);
        const std::vector<AdviceMail> mails
            = orders::ComposeAdviceMails(queue, c.window, orders, users, poemail);
        // Must stop the test on a mismatch, since the loop below indexes expected by the position
        // in mails.
        ASSERT_EQ(mails.size(), c.expected.size());
        for (std::size_t i = 0; i < mails.size(); ++i) {
            EXPECT_EQ(mails[i].recipient, c.expected[i].recipient);
            EXPECT_EQ(mails[i].subject, c.expected[i].subject);
            EXPECT_EQ(mails[i].lines, c.expected[i].lines);
        }
        // Composing uses the queue up, also when no mail results, so a second call would not send
        // the same advice again.
        EXPECT_TRUE(queue.IsEmpty());
    }
}

// A repeated number is dropped and keeps its first place: 1001, 1000, 1001 leaves 1001, 1000. The
// order matters because it decides the order of the mails.
TEST_F(OrderApprovalsTest, QueueHoldsEachNumberOnce)
{
    AdviceMailQueue queue;
    queue.Add(QStringLiteral("1001"));
    queue.Add(QStringLiteral("1000"));
    queue.Add(QStringLiteral("1001"));
    EXPECT_EQ(queue.Numbers(), QStringList({ "1001", "1000" }));
}

// The limit is passed by an equal amount; one cent above is refused.
TEST_F(OrderApprovalsTest, ApprovalLimitLetsAnEqualAmountPass)
{
    EXPECT_NO_THROW(orders::CheckApprovalLimit(1316.00, 1316.00));
    EXPECT_NO_THROW(orders::CheckApprovalLimit(0, 0));
    // Caught by hand rather than with EXPECT_THROW, so that the message shown to the user can be
    // compared too.
    try {
        orders::CheckApprovalLimit(1316.01, 1316.00);
        FAIL() << "one cent above the limit passed";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral(
                "Your approval limit is not high enough to change the approval status of this order."));
    }
}

// A request is stored before it is queued: No stores nothing, a failed post
// is reported and leaves the order and the queue as they were.
TEST_F(OrderApprovalsTest, RequestIsQueuedOnlyOnceStored)
{
    ScriptedDialogService script;
    TtbTable header(&database);
    header.SetTableName(QStringLiteral("poheader"));
    // FindKey searches the current index, so the index must be set to ponumber before the key is
    // looked up.
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    header.Open();
    // Order 1005 starts out denied, state 2, so a stored request shows as a change to 1 and a
    // failed one as an unchanged 2.
    ASSERT_TRUE(header.FindKey({ QStringLiteral("1005") }));
    AdviceMailQueue queue;

    script.answer(DialogButton::No, QStringLiteral("Send email for approval?"));
    EXPECT_FALSE(orders::RequestOrderApproval(header, queue));
    EXPECT_TRUE(queue.IsEmpty());

    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    // Makes the next write fail, which is the post of the header inside the request.
    FaultInjection::FailAtWrite(1);
    EXPECT_THROW(orders::RequestOrderApproval(header, queue), EDatabaseError);
    EXPECT_TRUE(queue.IsEmpty());
    // The failed edit must be given up, not left open on the header; otherwise a later post could
    // still store the request.
    EXPECT_EQ(header.State(), TDataSetState::dsBrowse);
    // Reads the record again, so the check sees the stored value and not what is left in the
    // buffer.
    header.Refresh();
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 2);

    // The fault was used up by the failed write, so the same request now succeeds and is queued.
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    EXPECT_TRUE(orders::RequestOrderApproval(header, queue));
    EXPECT_EQ(queue.Numbers(), QStringList { QStringLiteral("1005") });
    header.Refresh();
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 1);
    EXPECT_TRUE(header.FieldByName(QStringLiteral("approvalsent")).AsBoolean());
    EXPECT_EQ(script.failures(), QStringList());
}

// Approve sets state 3 and the approver, deny state 2; both leave the header
// in edit for the window to post, and queue only when a mail is asked for.
TEST_F(OrderApprovalsTest, DecisionIsWrittenIntoTheHeader)
{
    TtbTable header(&database);
    header.SetTableName(QStringLiteral("poheader"));
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    header.Open();
    ASSERT_TRUE(header.FindKey({ QStringLiteral("1000") }));
    AdviceMailQueue queue;
    // The three values are the decision, the user who may commit, and whether a mail is wanted.
    // The approver is not passed in: approvedby takes the current UserID.
    orders::ApplyApprovalDecision(header, { true, QStringLiteral("BOB"), false }, queue);
    EXPECT_EQ(header.State(), TDataSetState::dsEdit);
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 3);
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvedby")).AsString(), QStringLiteral("MARIA"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("commitID")).AsString(), QStringLiteral("BOB"));
    EXPECT_TRUE(queue.IsEmpty());
    // The decision itself posts nothing, so the header is posted here before the cursor moves to
    // another order.
    header.Post();

    ASSERT_TRUE(header.FindKey({ QStringLiteral("1002") }));
    // A denial leaves approvedby empty, and with the mail wanted the number is queued although the
    // header is not yet posted.
    orders::ApplyApprovalDecision(header, { false, QString(), true }, queue);
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 2);
    EXPECT_EQ(header.FieldByName(QStringLiteral("approvedby")).AsString(), QString());
    EXPECT_EQ(queue.Numbers(), QStringList { QStringLiteral("1002") });
    header.Cancel();
}

}
