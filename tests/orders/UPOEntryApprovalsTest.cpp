/*
 * Checks how order entry deals with orders that need approval: the request offered when a commit
 * exceeds the user's limit, the decision of an approver, and the mails that follow. The tests move
 * an order's approvalstate from 1, requested, to 3, approved, or check that it stays put.
 * UseAdvancedApproval is a global switch that decides whether a requested order can be acted on.
 * Mails are collected while the window is open and show up in the launcher's requests once it
 * closes.
 */
#include "orders/forms/UPOEntryApprovals.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/forms/UPOEntry.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class POEntryApprovalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The orders sit right at the poapplmt of 500: 500.00 passes, 500.01 does not.
        company.setUser({ { "poapplmt", 500.0 }, { "pocommitlmt", 100.0 } });
        area.show();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // The switch is global and outlives the fixture, so it is put back for the tests that
        // follow. This happens after closing, so the window still closes under the setting of its
        // test.
        UseAdvancedApproval = false;
        EXPECT_EQ(script.failures(), QStringList());
    }

    // Opens a window of its own, so a test needing a second order appends it directly and calls
    // ShowOrder on the same window.
    void openOn(const QString& number, const QVariantMap& more)
    {
        QVariantMap values { { "ponumber", number }, { "potype", "1" }, { "postatus", 1 },
            { "supplier", FormatVendor(QStringLiteral("ACME")) }, { "podate", QDate(2026, 3, 10) },
            { "poorigamount", 500.0 }, { "porevisedamt", 500.0 }, { "approvalID", "MARIA" } };
        values.insert(more);
        company.appendOrder(values);
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        ASSERT_NE(window, nullptr);
        window->Data().ShowOrder(number);
    }
    // Reads the window's header, so a value not yet posted counts too.
    int state() { return window->Data().POHeader.FieldByName(QStringLiteral("approvalstate")).AsInteger(); }

    // Declared first and so destroyed last: it is still there when the windows close and send
    // their mails.
    RecordingDesktopLauncher launcher;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    QPointer<TPOEntry> window;
};

// A commit above the limit offers the request; the request is stored and
// mailed to the order's approver when the window closes.
TEST_F(POEntryApprovalsTest, CommitAboveTheLimitOffersTheRequest)
{
    // Only the original amount is raised; the revised one stays at 500.00, so a single cent in
    // poorigamount is enough to stop the commit.
    openOn(QStringLiteral("7001"), { { "poorigamount", 500.01 } });
    // Two dialogs follow each other, the notice and then the offer, and the answers are queued in
    // that order.
    script.answer(DialogButton::Ok, QStringLiteral("exceeds your approval limit"));
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    window->CommitAction->trigger();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(window->AdviceMails.Numbers(), QStringList { QStringLiteral("7001") });
    window->close();
    ASSERT_EQ(launcher.requests().size(), 1u);
    // The recipient comes from the approvalID "MARIA" that openOn gives the order.
    EXPECT_TRUE(
        launcher.requests()[0].target.startsWith(QStringLiteral("mailto:maria@harbourridge.example")));
}

// Only pending orders take part; without advanced approval a requested
// order stays as it is.
TEST_F(POEntryApprovalsTest, CommittedAndRequestedOrdersWithoutAdvancedApproval)
{
    openOn(QStringLiteral("7002"), { { "postatus", 2 }, { "committed", true } });
    window->ApprovalsAction->trigger();
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("The approvals system only operates for pending orders."));
    company.appendOrder(
        { { "ponumber", "7003" }, { "potype", "1" }, { "postatus", 1 }, { "approvalstate", 1 } });
    window->Data().ShowOrder(QStringLiteral("7003"));
    window->ApprovalsAction->trigger();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(script.pendingSteps(), 0);
}

// Under advanced approval an approver within his limit (equal passes)
// approves with a Commitment ID; a blank one keeps the dialog open; one cent
// above the limit is refused.
TEST_F(POEntryApprovalsTest, ApproverDecidesWithinHisLimit)
{
    UseAdvancedApproval = true;
    // Both amounts keep their default of 500.00, exactly the limit, which is the highest value
    // that may still be approved.
    openOn(QStringLiteral("7004"), { { "approvalstate", 1 } });
    int shown = 0;
    window->RunDialog = [&shown](QDialog& dialog) {
        // The cast to a reference throws if the action runs some other dialog, so a wrong dialog
        // cannot pass unnoticed.
        auto& approvals = dynamic_cast<TPOEntryApprovals&>(dialog);
        ++shown;
        // Titled in words, and wide enough for a title bar to show it whole.
        EXPECT_EQ(approvals.windowTitle(), QStringLiteral("Order Approval"));
        EXPECT_GT(approvals.minimumWidth(), approvals.fontMetrics().horizontalAdvance(approvals.windowTitle()));
        EXPECT_TRUE(approvals.ApproveButton->isChecked());
        EXPECT_TRUE(approvals.GenerateEmail->isChecked());
        // The Commitment ID is still blank here, so accepting throws and the result stays short of
        // Accepted; with "BOB" filled in, the same call goes through.
        EXPECT_THROW(approvals.AcceptDecision(), Exception);
        EXPECT_NE(approvals.result(), QDialog::Accepted);
        approvals.CommitmentID->SetValue(QStringLiteral("BOB"));
        approvals.AcceptDecision();
        return approvals.result();
    };
    window->ApprovalsAction->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(
        window->Data().POHeader.FieldByName(QStringLiteral("commitID")).AsString(), QStringLiteral("BOB"));
    EXPECT_EQ(window->Data().POHeader.FieldByName(QStringLiteral("approvedby")).AsString(), UserID);
    // Stores the decision before the window moves to another order.
    window->Data().POHeader.Post();

    company.appendOrder({ { "ponumber", "7005" }, { "potype", "1" }, { "postatus", 1 },
        { "approvalstate", 1 }, { "porevisedamt", 500.01 } });
    window->Data().ShowOrder(QStringLiteral("7005"));
    window->ApprovalsAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral(
            "Your approval limit is not high enough to change the approval status of this order."));
    // The count is still 1, so the refusal came before a second dialog was run.
    EXPECT_EQ(shown, 1);
    window->close();
    // One mail for two orders: the refused 7005 adds none. It goes to BOB, the Commitment ID
    // entered, and not to the approver MARIA.
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests()[0].target.startsWith(QStringLiteral("mailto:bob@harbourridge.example")));
}

}
