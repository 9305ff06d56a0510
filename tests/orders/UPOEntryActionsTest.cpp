/*
 * Drives the order-entry window through its Commit, Delete, Copy and Detail actions and checks
 * what is stored, shown and locked afterwards. Apart from the sample order, which is entered
 * through the window's own data sets, orders are written straight to the tables and then shown in
 * the window. A test that expects a question queues its answer first, triggers the action, and
 * then compares the stored order, the button caption and the number of lock rows. TearDown closes
 * the window and reports what went wrong in the dialog script.
 */
#include "orders/forms/UPOEntry.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QTest>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "platform/db/Table.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class POEntryActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limit of 10000 lies far above the orders used here (250.00 and 1316.00), so the
        // approval limit does not get in the way of a commit.
        company.setUser({ { QStringLiteral("poapplmt"), 10000 } });
        area.resize(1000, 680);
        area.show();
    }
    void TearDown() override
    {
        // The window is closed before the script is checked, so a dialog raised by closing still
        // counts. The pointer is null when a test stopped before opening a window.
        if (window)
            window->close();
        EXPECT_EQ(script.failures(), QStringList());
    }

    // A pending order of vendor 200 with one line of value.
    // lineGLAccount: the account of its line.
    void appendOrder(const QString& number, const QVariantMap& more = {}, const QString& lineGLAccount = {})
    {
        QVariantMap values { { QStringLiteral("ponumber"), number },
            { QStringLiteral("potype"), QStringLiteral("1") }, { QStringLiteral("postatus"), 1 },
            { QStringLiteral("supplier"), FormatVendor(QStringLiteral("200")) },
            { QStringLiteral("podate"), QDate(2026, 3, 10) }, { QStringLiteral("poorigamount"), 250.0 } };
        // Entries in more replace the defaults of the same name: order 5002 passes postatus 2,
        // which overwrites the 1 above, and adds committed.
        values.insert(more);
        company.appendOrder(values);
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        lines.Append();
        // Counts on across orders, because their lines share one table: the line of the first
        // order gets 1, that of the second 2.
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(++lastLineId);
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Tie wire"));
        // Equals the header's default poorigamount of 250, so header and line agree.
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(250);
        lines.FieldByName(QStringLiteral("glaccount")).SetAsString(lineGLAccount);
        lines.Post();
    }

    // ASSERT_NE compiles only in a function returning void, so the window is handed to the test
    // through the member.
    void openOn(const QString& number)
    {
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        ASSERT_NE(window, nullptr);
        window->Data().ShowOrder(number);
    }

    // The stored status and committed flag of an order; -1 when it is gone.
    std::pair<int, bool> stored(const QString& number)
    {
        // Looks in QZDM->POH and not in the window's POHeader, so the tests compare the stored
        // order and not what the window holds in its edit buffer.
        const TableScope orders(QZDM->POH);
        if (!QZDM->POH.FindKey({ number }))
            return { -1, false };
        return { QZDM->POH.FieldByName(QStringLiteral("postatus")).AsInteger(),
            QZDM->POH.FieldByName(QStringLiteral("committed")).AsBoolean() };
    }

    // Counts rows of the lock table without asking which order they belong to, so 0 means that no
    // claim at all is left.
    int lockRows()
    {
        const TableScope locks(GFDM->UserLocks);
        return GFDM->UserLocks.RecordCount();
    }

    // Names the MDI children other than the order window; an empty list means that an action
    // opened no further window in the area.
    QStringList standInsOpen() const
    {
        QStringList classes;
        for (const QMdiSubWindow* child : area.subWindowList())
            if (child->widget() != window)
                classes << child->widget()->objectName();
        return classes;
    }

    // Members are destroyed in reverse order: the area and its windows go before the company data,
    // and the script outlives the installation that refers to it. The QPointer turns null by
    // itself when its window is deleted.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    QPointer<TPOEntry> window;
    int lastLineId = 0;
};

// The Commit button commits and uncommits the order shown; its caption
// follows the status of whichever order is shown, and the order's claim is
// released after each action and taken again by the next change.
TEST_F(POEntryActionsTest, CommitAndUncommitFollowTheShownOrder)
{
    appendOrder(QStringLiteral("5001"));
    appendOrder(
        QStringLiteral("5002"), { { QStringLiteral("postatus"), 2 }, { QStringLiteral("committed"), true } });
    openOn(QStringLiteral("5001"));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("&Commit"));
    // Going to the committed order and back shows that the caption is set anew for each order
    // shown, not just once on opening.
    window->Data().ShowOrder(QStringLiteral("5002"));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("Unco&mmit"));
    window->Data().ShowOrder(QStringLiteral("5001"));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("&Commit"));

    // The answer has to be queued before the trigger, since the question is asked while the action
    // runs.
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    window->CommitAction->trigger();
    EXPECT_EQ(stored(QStringLiteral("5001")), std::make_pair(2, true));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("Unco&mmit"));
    // appendOrder leaves poline unset, so this 1 was assigned after the order was written.
    EXPECT_EQ(window->Data().PODetail.FieldByName(QStringLiteral("poline")).AsInteger(), 1);
    EXPECT_EQ(lockRows(), 0);
    // Edit alone, without a changed value, takes the claim again: the count goes from 0 to 1.
    // Cancel then ends the edit before the next action.
    window->Data().POHeader.Edit();
    EXPECT_EQ(lockRows(), 1);
    window->Data().POHeader.Cancel();

    script.answer(DialogButton::Yes, QStringLiteral("Do you want to cancel the commit?"));
    window->CommitAction->trigger();
    EXPECT_EQ(stored(QStringLiteral("5001")), std::make_pair(1, false));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("&Commit"));
    EXPECT_EQ(lockRows(), 0);
    // An answer left over here would mean that one of the two questions was not asked.
    EXPECT_EQ(script.pendingSteps(), 0);
}

// Delete of a pending order removes it with its lines and leaves a new blank
// order; refusals of either button reach the user as the window's errors do.
TEST_F(POEntryActionsTest, DeleteLeavesABlankOrderAndRefusalsAreShown)
{
    appendOrder(QStringLiteral("5003"));
    appendOrder(QStringLiteral("5004"), { { QStringLiteral("voided"), true } });
    openOn(QStringLiteral("5003"));
    // The order is deleted in the middle of an edit, so the unsaved description must neither block
    // the delete nor bring the order back, and the claim taken by the edit must go too.
    window->Data().POHeader.Edit();
    window->Data().POHeader.FieldByName(QStringLiteral("podesc")).SetAsString(QStringLiteral("Wire"));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this order?"));
    window->DeleteAction->trigger();
    EXPECT_EQ(stored(QStringLiteral("5003")).first, -1);
    EXPECT_TRUE(window->Data().HeaderInserting());
    EXPECT_EQ(window->Data().POHeader.FieldByName(QStringLiteral("ponumber")).AsString(), QString());
    EXPECT_EQ(window->Data().PODetail.RecordCount(), 0);
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("&Commit"));
    EXPECT_EQ(lockRows(), 0);
    {
        // The window's record count of 0 speaks for the blank order now shown; only a search of
        // the table itself proves that the lines of 5003 are gone.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        EXPECT_FALSE(lines.Locate(QStringLiteral("ponumber"), QStringLiteral("5003")));
    }

    window->Data().ShowOrder(QStringLiteral("5004"));
    // No answer is queued, because a voided order is refused without the commit question. For 5006
    // below, the question comes first and the line error is reported after the Yes.
    window->CommitAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Order has been voided and cannot be committed"));
    EXPECT_EQ(stored(QStringLiteral("5004")), std::make_pair(1, false));

    // A line marked "ERROR" refuses the commit and brings its column into the grid.
    appendOrder(QStringLiteral("5006"), {}, QStringLiteral("ERROR"));
    window->Data().ShowOrder(QStringLiteral("5006"));
    const auto gridShows = [this](const QString& field) {
        for (const GridColumn& column : window->PODetailGrid->Columns())
            if (column.fieldName == field)
                return true;
        return false;
    };
    // Hides the account column first. Without this and the ASSERT below, the later check could
    // pass merely because the column had been there from the start.
    window->Data().PODetail.FieldByName(QStringLiteral("glaccount")).SetVisible(false);
    window->PODetailGrid->RefreshColumns();
    ASSERT_FALSE(gridShows(QStringLiteral("glaccount")));
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    window->CommitAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("You cannot commit this PO as it has an error on one of the lines."));
    EXPECT_TRUE(gridShows(QStringLiteral("glaccount")));
    EXPECT_EQ(stored(QStringLiteral("5006")), std::make_pair(1, false));
    EXPECT_EQ(lockRows(), 0);
}

// Copy and Detail (also by F6) open their dialogs.
TEST_F(POEntryActionsTest, CopyAndDetailOpenTheirDialogs)
{
    appendOrder(QStringLiteral("5005"));
    openOn(QStringLiteral("5005"));
    // Copy opens its order lookup, Detail (F6) the line zoom.
    QStringList dialogs;
    // Stands in for running the dialog: it notes the title and returns Rejected, so the test does
    // not wait for a user and both actions end as cancelled.
    window->RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    window->CopyAction->trigger();
    // The key goes to the order-number box, so F6 is shown to work outside the grid as well.
    QTest::keyClick(window->PONumber, Qt::Key_F6);
    EXPECT_EQ(dialogs, (QStringList { QStringLiteral("Order Lookup"), QStringLiteral("Additional Information") }));
    EXPECT_EQ(standInsOpen(), QStringList());
}

// The README's walk-through in the window: F11 on the sample company, vendor
// ACME, a stock, a job, an equipment and an account line, Commit. The window
// before the commit is the README's picture.
TEST_F(POEntryActionsTest, SampleOrderIsEnteredAndCommittedInTheWindow)
{
    area.resize(1280, 720);
    window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    MdiFrameOf(window)->showMaximized();
    QTest::keyClick(window->PONumber, Qt::Key_F11);
    ASSERT_TRUE(window->Data().NewOrderMode);
    // The number is assigned by the program and not known beforehand, so it is kept for looking up
    // the stored order after the commit.
    const QString number = window->Data().AssignedOrderNumber;
    TDataSet& header = window->Data().POHeader;
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    header.FieldByName(QStringLiteral("podesc"))
        .SetAsString(QStringLiteral("Cedar Hills framing and yard stock"));
    header.Post();

    TDataSet& detail = window->Data().PODetail;
    AppendSampleOrderLines(detail);
    EXPECT_EQ(detail.RecordCount(), 4);
    EXPECT_EQ(window->OrderTotal->text(), QStringLiteral("1316.00"));
    CaptureForReview(*window, QStringLiteral("enter-orders-sample-order"));

    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    window->CommitAction->trigger();
    EXPECT_EQ(stored(number), std::make_pair(2, true));
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("Unco&mmit"));
}

}
