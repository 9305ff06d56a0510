// The road of an order from a requisition on the sample company, through the
// requisition window's buttons: three lines for two vendors (one of them a
// subcontractor) become two pending orders in mixed mode, which open and
// commit in order entry; a line flagged for issue becomes an open batch; a
// reorder at the main yard becomes orders too.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolBar>

#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "platform/ui/Screenshot.h"
#include "requisitions/forms/URequGenPO.h"
#include "tests/requisitions/RequisitionWindowFixture.h"

namespace {

// Adds to the window fixture a reader of the stored orders, a scripted user for the order dialog
// and a commit through order entry. None of the three keeps state, so what a test sees is what the
// files hold at the moment of the call.
class RequisitionOrdersWalkThrough : public RequisitionWindowFixture {
protected:
    // Holds copies of the header fields, so the result stays usable after the table it was read
    // from is gone.
    struct Order {
        QString number, supplier, potype;
        int postatus = 0;
    };
    // Walks POHEADER with a table of its own instead of the window's datasets, and returns the
    // orders in the order the table gives them. The first test relies on that order when it
    // indexes the result and builds the expected message.
    static std::vector<Order> orders()
    {
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("POHEADER"));
        headers.Open();
        std::vector<Order> found;
        for (headers.First(); !headers.Eof(); headers.Next()) {
            const auto t = [&](const char* f) { return headers.FieldByName(QLatin1String(f)).AsString(); };
            // An order without a requisition number did not come from a requisition, so it must
            // not enter the counts the tests check.
            if (!IsBlank(t("requisitionno")))
                found.push_back({ t("ponumber"), t("supplier"), t("potype"),
                    headers.FieldByName(QStringLiteral("postatus")).AsInteger() });
        }
        return found;
    }

    // The order dialog in mixed mode: subcontracts for vendors of type 2.
    static int chooseMixedMode(QDialog& dialog)
    {
        auto* options = qobject_cast<TRequGenPO*>(&dialog);
        EXPECT_NE(options, nullptr);
        // EXPECT_NE records the failure but does not stop, and ASSERT cannot be used in a function
        // that returns a value. The null case therefore leaves here by hand, and the window sees a
        // cancelled dialog.
        if (options == nullptr)
            return int(QDialog::Rejected);
        EXPECT_TRUE(options->CreateMixed->isEnabled());
        options->CreateMixed->setChecked(true);
        // setChecked does not emit clicked, so the click handler is called directly. The next
        // check expects CreatePOs to be off once mixed mode is on.
        options->CreateMixedClick();
        EXPECT_FALSE(options->CreatePOs->isChecked());
        options->VendorType->setCurrentIndex(1);
        options->show();
        CaptureForReview(*options, QStringLiteral("requisition-generate-orders"));
        // The dialog is driven without exec, so its stored result is returned. If the OK handler
        // refuses the choices, the window does not get Accepted.
        options->OkButton->click();
        return options->result();
    }

    // Opens the order in order entry and commits it there.
    void commitInOrderEntry(const QString& number)
    {
        POEntryView view;
        POEntryData entry(QZDM->KQDATA, view);
        // The datasets of entry are handed to actions and entry itself is captured by the hook
        // below. It must stay declared before both, so that it is destroyed after them.
        entry.Open();
        entry.ShowOrder(number);
        // ASSERT leaves only this helper, not the calling test. It keeps the commit from running
        // on some other order if number was not found.
        ASSERT_EQ(entry.POHeader.FieldByName(QStringLiteral("ponumber")).AsString(), number);
        POOrderHooks hooks;
        hooks.LockOrder = [&entry] { entry.LockOrder(); };
        POOrderActions actions(QZDM->KQDATA, entry.POHeader, entry.PODetail, entry.LineFlags, *GFDM, hooks);
        // The answer has to be queued before CommitOrder asks, because the scripted service fails
        // on a question it was not told about.
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        EXPECT_EQ(actions.CommitOrder(), POOrderActions::Outcome::Committed) << number.toStdString();
        entry.CloseDown();
    }
};

// GenPo on three lines and GenIssue on a fourth divide one requisition between two buttons, so the
// first reports 3 records and the second 1. The two ACME lines share an order and vendor 310 gets
// the other, which makes two orders from three lines.
TEST_F(RequisitionOrdersWalkThrough, ThreeLinesForTwoVendorsBecomeTwoOrdersAndAnIssueBatch)
{
    // Subcontracts in use (Data Folder Settings, order types).
    company.setOrderControl({ { QStringLiteral("usepo4"), true } });
    area.resize(1100, 700);
    area.show();
    TRequisition& window = open();
    // The sample's buyer may make both.
    EXPECT_TRUE(window.Tools->actions().contains(window.CreateOrderAction));
    EXPECT_TRUE(window.Tools->actions().contains(window.CreateIssueAction));
    window.NewReqClick();
    TDataSet& lines = window.DM().ReqDetail;
    // Writes to the row the dataset stands on, so an Append has to come first.
    const auto set = [&](const char* field, const QVariant& value) {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    };
    const auto jobLine = [&](const char* vendor, const char* costCode, const char* category,
                             const char* description, double value) {
        lines.Append();
        set("job", QStringLiteral("24-1002"));
        set("costcode", QLatin1String(costCode));
        set("category", QLatin1String(category));
        set("vendor", QLatin1String(vendor));
        set("description", QLatin1String(description));
        set("origqtyordered", 1);
        set("unitrate", value);
        set("GenPo", 1);
        lines.Post();
    };
    jobLine("ACME", "06-10-100", "MAT", "2x6x10 SPF framing lumber", 822);
    jobLine("ACME", "06-10-100", "MAT", "Plywood sheathing", 425);
    jobLine("310", "09-29-100", "LAB", "Steel stud framing, labour", 18500);
    // This line carries GenIssue and no GenPo, which is why order creation below counts 3 records
    // and not 4.
    lines.Append();
    set("itemcode", QStringLiteral("PLY-3/4"));
    set("location", QStringLiteral("MAIN"));
    set("origqtyordered", 2);
    set("job", QStringLiteral("24-1002"));
    set("costcode", QStringLiteral("06-10-100"));
    set("category", QStringLiteral("MAT"));
    set("GenIssue", 1);
    lines.Post();
    // Checked before any processing, so that a line whose LineError is not 1 stops the test here
    // with its description, not later with a wrong record count.
    for (lines.First(); !lines.Eof(); lines.Next())
        ASSERT_EQ(lines.FieldByName(QStringLiteral("LineError")).AsInteger(), 1)
            << lines.FieldByName(QStringLiteral("description")).AsString().toStdString();

    // open() installed a RunDialog that rejects, so it must be replaced before the action is
    // triggered.
    window.RunDialog = chooseMixedMode;
    window.CreateOrderAction->trigger();
    const std::vector<Order> made = orders();
    // The size must be certain before made[0] and made[1] are read below.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Processing completed Ok - 3 records processed\nOrders made: ") + made[0].number
            + QStringLiteral(", ") + made[1].number);
    EXPECT_EQ(made[0].supplier, FormatVendor(QStringLiteral("ACME")));
    EXPECT_EQ(made[0].potype, QStringLiteral("1"));
    EXPECT_EQ(made[1].supplier, FormatVendor(QStringLiteral("310")));
    EXPECT_EQ(made[1].potype, QStringLiteral("4"));
    EXPECT_EQ(made[0].postatus, 1);

    window.CreateIssueAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Processing completed Ok - 1 records processed"));
    EXPECT_EQ(rowCount("icissuesbtch"), 1);
    EXPECT_EQ(rowCount("icissue"), 1);
    EXPECT_EQ(header("postatus").AsInteger(), 3);
    EXPECT_TRUE(window.Tools->isEnabled());
    CaptureForReview(window, QStringLiteral("requisition-processed"));
    // close() clears the fixture's window pointer, so header() must not be used after this point.
    // The check of the requisition's postatus therefore stands above.
    close(window);

    // The pending orders are ordinary orders of order entry.
    for (const Order& order : made)
        commitInOrderEntry(order.number);
    // The orders are read again because made holds copies from before the commit, with postatus 1
    // where 2 is now expected.
    for (const Order& order : orders())
        EXPECT_EQ(order.postatus, 2) << order.number.toStdString();
}

TEST_F(RequisitionOrdersWalkThrough, AReorderAtTheMainYardBecomesOrders)
{
    TRequisition& window = open();
    // Puts the shared Locations table on MAIN and accepts, in place of a choice made in the
    // dialog.
    window.RunDialog = [](QDialog& dialog) {
        EXPECT_TRUE(QZDM->Locations.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
        dialog.accept();
        return dialog.result();
    };
    script.answer(
        DialogButton::Yes, QStringLiteral("Do you want to create a new requisition for the reorder details"));
    window.ReorderAction->trigger();
    ASSERT_EQ(window.DM().ReqDetail.RecordCount(), 2);
    // 40 sheets of plywood and 200 studs at Acme's prices, in the totals bar.
    EXPECT_EQ(window.RequisitionTotal->text(), QStringLiteral("2280.00"));
    // The next action opens a different dialog, so the handler from the reorder step has to be
    // replaced.
    window.RunDialog = [](QDialog& dialog) {
        auto* options = qobject_cast<TRequGenPO*>(&dialog);
        EXPECT_NE(options, nullptr);
        if (options == nullptr)
            return int(QDialog::Rejected);
        options->CreatePOs->setChecked(true);
        options->CreatePOsClick();
        options->OkButton->click();
        return options->result();
    };
    window.CreateOrderAction->trigger();
    ASSERT_EQ(orders().size(), 1u);
    // Both reorder lines end in one order, so the message counts 2 records but uses the singular
    // "Order made".
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Processing completed Ok - 2 records processed\nOrder made: ") + orders().front().number);
    for (const Order& order : orders())
        EXPECT_EQ(order.potype, QStringLiteral("1"));
}

TEST_F(RequisitionOrdersWalkThrough, TheDialogRefusesNoOrderTypeAndCancelChangesNothing)
{
    TRequisition& window = open();
    window.NewReqClick();
    bool refused = false;
    // Tries OK with every order type off, notes whether the dialog refused, then returns Rejected
    // whatever happened, so the window sees a cancel.
    window.RunDialog = [&](QDialog& dialog) {
        auto* options = qobject_cast<TRequGenPO*>(&dialog);
        if (options == nullptr)
            return int(QDialog::Rejected);
        options->CreatePOs->setChecked(false);
        options->CreateSubs->setChecked(false);
        options->CreateMixed->setChecked(false);
        options->OkButton->click();
        refused = options->result() != QDialog::Accepted;
        return int(QDialog::Rejected);
    };
    window.CreateOrderAction->trigger();
    // Also fails if the dialog never opened or was of another type, because refused then keeps its
    // initial false.
    EXPECT_TRUE(refused);
    EXPECT_EQ(script.messages().last(), QStringLiteral("You must select an order type to create."));
    EXPECT_TRUE(orders().empty());
}

}
