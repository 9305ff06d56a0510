// "Invoice Detail" offscreen over the invoice window on the sample company:
// its pages by what the receipt line is for, the tax fields by the host's
// tax settings, OK handing the line to the window's store (and staying open
// on a refusal), and Cancel taking the confirmation back off.
#include "invoices/forms/UAPInvZoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "invoices/forms/UApInvoice.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/invoices/InvoiceWindowFixture.h"
#include "tests/support/GridKeys.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

// Gives the receipt four lines, each for another purpose, and opens the detail dialog over the
// window's RecTrans table. Dialog, window and test share the current record of that table:
// prepareLine() finds a line and puts it in edit, the dialog works on that record, and the test
// then cancels or posts it before moving on. Most tests build the dialog directly and click its
// buttons; the one on refused figures goes through the window's own detail button. The flags
// confirmed and conftt together decide whether a line counts as confirmed by this invoice.
class InvoiceDetailTest : public InvoiceWindowFixture {
protected:
    void SetUp() override
    {
        // The base stores the receipt header that the lines below refer to by number.
        InvoiceWindowFixture::SetUp();
        appendRow("rectrans",
            { { "receiptlineno", 901 }, { "recnumber", receipt }, { "polineno", 1 },
                { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "qtyreceived", 12 },
                { "valuereceived", 54.0 }, { "recrate", 4.5 }, { "recuom", "EACH" } });
        // The job line has the retainage of 25.0 that should turn up as the override, and 150.0
        // for 10 units, which makes a rate of 15.
        appendRow("rectrans",
            { { "receiptlineno", 902 }, { "recnumber", receipt }, { "polineno", 2 },
                { "job", FormatJob(QStringLiteral("24-1002")) },
                { "costcode", FormatCostCode(QStringLiteral("06-10-100")) }, { "category", "MAT" },
                { "qtyreceived", 10 }, { "valuereceived", 150.0 }, { "retentionamt", 25.0 },
                { "taxgroup", "GST" }, { "taxamount", 7.5 } });
        appendRow("rectrans",
            { { "receiptlineno", 903 }, { "recnumber", receipt }, { "polineno", 3 },
                { "equipment", "EXC-002" }, { "equipcostcode", "01-20" }, { "qtyreceived", 2 },
                { "valuereceived", 30.0 } });
        // Confirmed without conftt, which marks a line that another invoice has confirmed; Cancel
        // must leave it alone.
        appendRow("rectrans",
            { { "receiptlineno", 904 }, { "recnumber", receipt }, { "polineno", 4 },
                { "glaccount", "01-10-55000.00" }, { "qtyreceived", 1 }, { "valuereceived", 150.0 },
                { "confirmed", true }, { "confirmedqty", 1 }, { "confirmedvalue", 150.0 } });
        // This comes last because the receipt is added to the invoice here, and its lines have to
        // exist by then.
        openInvoiceWithReceipt();
    }
    // The window's preparation of a line for the detail: in edit, the
    // received figures as the confirmed ones.
    TtbTable& prepareLine(int receiptLineNo)
    {
        // The returned reference is the window's own table, left in edit. The caller has to cancel
        // or post it before preparing another line.
        TtbTable& line = window->Data().RecTrans;
        EXPECT_TRUE(line.Locate(QStringLiteral("receiptlineno"), receiptLineNo));
        line.Edit();
        // A line confirmed elsewhere keeps its confirmed figures; copying the received ones over
        // them would hide a change made by the dialog.
        if (fieldOf(line, "confirmed").AsBoolean() && !fieldOf(line, "conftt").AsBoolean())
            return line;
        fieldOf(line, "confirmedqty").SetAsFloat(number(line, "qtyreceived"));
        fieldOf(line, "confirmedvalue").SetAsFloat(number(line, "valuereceived"));
        return line;
    }
};

TEST_F(InvoiceDetailTest, PagesFollowWhatTheLineIsFor)
{
    struct Case {
        int receiptLineNo;
        QStringList pages;
    };
    const Case cases[] = {
        { 901,
            { "Receipt Info", "Item Info", "Alternative Items/Vendors", "Location Information",
                "Set Components" } },
        { 902, { "Receipt Info", "Job Info" } },
        { 903, { "Receipt Info", "Equipment Detail" } },
        { 904, { "Receipt Info" } },
    };
    for (const Case& c : cases) {
        prepareLine(c.receiptLineNo);
        TAPInvZoom zoom(window->Data(), window);
        QStringList shown;
        // Pages that do not apply are hidden, not removed, so the count includes them and each
        // tab's visibility has to be checked.
        for (int i = 0; i < zoom.Pages->count(); ++i)
            if (zoom.Pages->isTabVisible(i))
                shown << zoom.Pages->tabText(i);
        EXPECT_EQ(shown, c.pages) << c.receiptLineNo;
        EXPECT_EQ(zoom.Pages->currentWidget(), zoom.ReceiptInfo);
        EXPECT_EQ(zoom.windowTitle(), QStringLiteral("Invoice Detail"));
        EXPECT_FALSE(zoom.BoughtOut->isVisibleTo(&zoom));
        // Ends the edit so that the next case can move to another line without storing this one.
        window->Data().RecTrans.Cancel();
    }
    prepareLine(902);
    TAPInvZoom zoom(window->Data(), window);
    EXPECT_EQ(zoom.ReceivedValue->text(), QStringLiteral("150.00"));
    EXPECT_FALSE(zoom.CurrentBudget->text().isEmpty());
    window->Data().RecTrans.Cancel();
}

TEST_F(InvoiceDetailTest, TaxFieldsFollowTheHostsTaxSettingsAndTheInvoiceLine)
{
    // These settings belong to the host and outlive the test, so they are kept here and put back
    // at the end. The checks between do not stop the test on a failure, so the restoring is still
    // reached.
    const bool taxInUse = TaxInUse();
    const int apTaxUse = APTaxUse();
    appendRow("apintrans",
        { { "invoicelineno", 7001 }, { "invoiceno", invoiceNumber }, { "supplier", vendor },
            { "receiptno", receipt }, { "receiptlineno", 902 }, { "tax", 7.5 }, { "rexTaxAC", 5.25 },
            { "recTaxLB", 2.25 } });
    appendRow("apintrans",
        { { "invoicelineno", 7002 }, { "invoiceno", invoiceNumber }, { "supplier", vendor },
            { "receiptno", receipt }, { "receiptlineno", 903 }, { "tax", 0.0 } });
    struct Case {
        bool taxInUse;
        int apTaxUse;
        int receiptLineNo;
        bool taxTotal;
        bool split;
    };
    // The total needs just the tax setting. The split also needs an APTaxUse of 3 and an invoice
    // line with a tax other than zero: 902 with setting 1 shows the total alone, and with 3 shows
    // both.
    const Case cases[] = {
        { false, 3, 902, false, false }, { true, 1, 902, true, false }, { true, 3, 902, true, true },
        { true, 3, 903, true, false }, // the invoice line carries no tax
        { true, 3, 901, true, false }, // no invoice line yet
    };
    for (const Case& c : cases) {
        SetTaxInUse(c.taxInUse);
        SetAPTaxUse(c.apTaxUse);
        prepareLine(c.receiptLineNo);
        TAPInvZoom zoom(window->Data(), window);
        EXPECT_EQ(zoom.TaxTotal->isVisibleTo(&zoom), c.taxTotal) << c.receiptLineNo << ' ' << c.apTaxUse;
        EXPECT_EQ(zoom.DistributeBtn->isVisibleTo(&zoom), c.split) << c.receiptLineNo << ' ' << c.apTaxUse;
        EXPECT_EQ(zoom.ActualTaxes->isVisibleTo(&zoom), c.split);
        if (c.split) {
            EXPECT_EQ(zoom.ActualTaxes->text(), QStringLiteral("5.25"));
            EXPECT_EQ(zoom.TaxLiability->text(), QStringLiteral("2.25"));
            // "..." runs the window's distribution and shows the figures again.
            int distributed = 0;
            // Replaces the window's distribution with a counter, so that the click is tested
            // without opening further dialogs.
            zoom.DistributeLineTax = [&] { ++distributed; };
            zoom.DistributeBtn->click();
            EXPECT_EQ(distributed, 1);
        }
        window->Data().RecTrans.Cancel();
    }
    SetTaxInUse(taxInUse);
    SetAPTaxUse(apTaxUse);
}

TEST_F(InvoiceDetailTest, OkStoresThroughTheApplyStepAndStaysOpenOnARefusal)
{
    TtbTable& line = prepareLine(902);
    TAPInvZoom zoom(window->Data(), window);
    zoom.ConfirmedQty->setFocus();
    // With the whole text selected the typed 8 replaces the 10; otherwise it would be added to it.
    zoom.ConfirmedQty->selectAll();
    QTest::keyClicks(zoom.ConfirmedQty, QStringLiteral("8"));
    int applied = 0;
    // Both flags must already be on the line when the apply step runs, because that step is what
    // stores it.
    zoom.ApplyConfirmation = [&] {
        ++applied;
        EXPECT_TRUE(fieldOf(line, "confirmed").AsBoolean());
        EXPECT_TRUE(fieldOf(line, "conftt").AsBoolean());
        throw Exception(QStringLiteral("You are confirming more than was received."));
    };
    zoom.OKBtn->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(script.messages().value(0), QStringLiteral("You are confirming more than was received."));
    // The dialog was never executed, so its result is what tells whether OK accepted; after a
    // refusal it must still be Rejected.
    EXPECT_EQ(zoom.result(), int(QDialog::Rejected));
    // The line must still be in edit, or the second OK would have nothing to post.
    EXPECT_EQ(line.State(), TDataSetState::dsEdit);

    // The window's own store: the typed quantity and the retainage amount
    // as the override reach the stored line.
    zoom.ApplyConfirmation = [&] { line.Post(); };
    zoom.OKBtn->click();
    EXPECT_EQ(zoom.result(), int(QDialog::Accepted));
    // A second table on the same database reads the stored record and not the buffer of the one
    // the dialog worked on.
    TtbTable stored(line.Database());
    stored.SetTableName(QStringLiteral("rectrans"));
    stored.Open();
    ASSERT_TRUE(stored.FindKey({ 902 }));
    EXPECT_DOUBLE_EQ(number(stored, "confirmedqty"), 8.0);
    EXPECT_DOUBLE_EQ(number(stored, "retentionoverride"), 25.0);
    EXPECT_TRUE(fieldOf(stored, "confirmed").AsBoolean());
    EXPECT_TRUE(fieldOf(stored, "conftt").AsBoolean());
}

// F6 on the job line, 13 typed against 10 received: No to "You are
// confirming more than was received." (and Cancel to the stock warning of
// the anchor line) puts the box back to what it held, and Tab moves on
// without asking again; the line is confirmed as received.
TEST_F(InvoiceDetailTest, ARefusedConfirmationPutsTheFigureBackAndIsNotAskedAgain)
{
    const QString more = QStringLiteral("You are confirming more than was received.");
    struct Case {
        int receiptLineNo;
        DialogButton stockWarning; // None: the line has none
        QString received;
    };
    // 13 is more than both 10 and 12. Cancel at the stock warning ends the matter there, while Ok
    // leads on to the second question, which is answered No. The last case opens 901 again after
    // the case before it has confirmed the line.
    const Case cases[] = { { 902, DialogButton::None, QStringLiteral("10") },
        { 901, DialogButton::Cancel, QStringLiteral("12") }, { 901, DialogButton::Ok, QStringLiteral("12") } };
    TtbTable& lines = window->Data().RecTrans;
    // The detail is shown as the clerk sees it; the tax dialogs its OK may
    // open are closed at once.
    window->RunDialog = [](QDialog& dialog) {
        return qobject_cast<TAPInvZoom*>(&dialog) != nullptr ? dialog.exec() : int(QDialog::Rejected);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiptLineNo);
        ASSERT_TRUE(lines.Locate(QStringLiteral("receiptlineno"), c.receiptLineNo));
        // The answers are queued in the order the questions come: the stock warning first, then
        // the one about confirming too much.
        if (c.stockWarning != DialogButton::None)
            script.answer(c.stockWarning, QStringLiteral("Adjusting this quantity"));
        if (c.stockWarning != DialogButton::Cancel)
            script.answer(DialogButton::No, more);
        // The messages add up over the cases, so each case counts from here.
        const qsizetype asked = script.messages().size();
        QStringList shown;
        // Has to be set up before the detail button is clicked, because that click runs the dialog
        // and returns after it has closed.
        gridkeys::InNextDialog([&shown](QDialog& dialog) {
            auto& zoom = dynamic_cast<TAPInvZoom&>(dialog);
            zoom.ConfirmedQty->setFocus();
            zoom.ConfirmedQty->selectAll();
            QTest::keyClicks(zoom.ConfirmedQty, QStringLiteral("13"));
            // Refusing the figure may end in an EAbort that comes out of the key press. It is
            // caught so that the remaining steps still run and the dialog gets closed.
            try {
                QTest::keyClick(zoom.ConfirmedQty, Qt::Key_Tab);
            } catch (const EAbort&) {
            }
            // Lets pending events run before the box is read, so that the text is the one the
            // clerk would be left with.
            QApplication::processEvents();
            shown << zoom.ConfirmedQty->text();
            // Tab goes to whichever widget has the focus now, as it would for the clerk. If the
            // figure were checked again, another message would be counted below.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            shown << zoom.ConfirmedQty->text();
            zoom.OKBtn->click();
        });
        // The invoice window in front again, its receipt lines focused.
        QApplication::setActiveWindow(&area);
        window->ReceiptGrid->View().setFocus();
        window->DetailBtnClick();
        // Both readings, after the refusal and after the second Tab, must show the received
        // figure.
        EXPECT_EQ(shown, QStringList(2, c.received));
        // Ok at the stock warning gives two messages, that warning and the question after it; the
        // other two cases give one.
        EXPECT_EQ(script.messages().size(), asked + (c.stockWarning == DialogButton::Ok ? 2 : 1));
        EXPECT_EQ(script.pendingSteps(), 0);
        ASSERT_TRUE(lines.Locate(QStringLiteral("receiptlineno"), c.receiptLineNo));
        EXPECT_EQ(QString::number(number(lines, "confirmedqty")), c.received);
        EXPECT_TRUE(fieldOf(lines, "conftt").AsBoolean());
    }
}

TEST_F(InvoiceDetailTest, DefaultApplyStoresTheLineEndsTheSuspensionAndTotals)
{
    TtbTable& line = prepareLine(901);
    // Set by hand, as if the window had switched the field events off before the detail; the
    // default apply step must switch them on again.
    window->Data().FieldEventsOff = true;
    TAPInvZoom zoom(window->Data(), window);
    zoom.OKBtn->click();
    EXPECT_EQ(zoom.result(), int(QDialog::Accepted));
    EXPECT_EQ(line.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(window->Data().FieldEventsOff);
    EXPECT_TRUE(fieldOf(line, "conftt").AsBoolean());
}

TEST_F(InvoiceDetailTest, CancelUnconfirmsALineOfThisInvoiceAndLeavesOneConfirmedElsewhere)
{
    TtbTable& line = prepareLine(902);
    // Both flags on make this a line confirmed by this invoice, which Cancel has to undo.
    fieldOf(line, "confirmed").SetAsBoolean(true);
    fieldOf(line, "conftt").SetAsBoolean(true);
    {
        TAPInvZoom zoom(window->Data(), window);
        zoom.CancelBtn->click();
        EXPECT_EQ(zoom.result(), int(QDialog::Rejected));
    }
    // Cancel in the dialog changes the line's fields but does not end the edit; that remains the
    // caller's task.
    EXPECT_EQ(line.State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(number(line, "confirmedqty"), 0.0);
    EXPECT_DOUBLE_EQ(number(line, "confirmedvalue"), 0.0);
    // The rate is not cleared with the quantity and value: it is 150.0 over 10.
    EXPECT_DOUBLE_EQ(number(line, "confirmedrate"), 15.0);
    EXPECT_FALSE(fieldOf(line, "confirmed").AsBoolean());
    EXPECT_FALSE(fieldOf(line, "conftt").AsBoolean());
    line.Cancel();

    TtbTable& elsewhere = prepareLine(904);
    {
        TAPInvZoom zoom(window->Data(), window);
        // Calls reject() directly, so the rule is shown to hold without the Cancel button too.
        zoom.reject();
    }
    EXPECT_TRUE(fieldOf(elsewhere, "confirmed").AsBoolean());
    EXPECT_DOUBLE_EQ(number(elsewhere, "confirmedvalue"), 150.0);
    elsewhere.Cancel();
}

TEST_F(InvoiceDetailTest, F1GivesTheTopicOfTheFocusedBoxOrItemGridColumn)
{
    prepareLine(901);
    TAPInvZoom zoom(window->Data(), window);
    // The dialog has to be shown here, since hidden widgets cannot take the focus that the help
    // topic depends on.
    zoom.show();
    std::vector<int> topics;
    HelpViewerInstallation viewer([&topics](int topic) { topics.push_back(topic); });
    zoom.ConfirmedRate->setFocus();
    QTest::keyClick(zoom.ConfirmedRate, Qt::Key_F1);
    EXPECT_TRUE(zoom.PageShown(TPODetailZoom::AlternInfo));
    EXPECT_FALSE(zoom.PageShown(TPODetailZoom::JobInfo));
    // The grid's page has to be the current one before the grid can take the focus.
    zoom.Pages->setCurrentWidget(zoom.PageWidget(TPODetailZoom::AlternInfo));
    zoom.Alternates->setFocus();
    // Entering the column is reported by hand, so the grid's topic is the one for the description
    // column.
    zoom.Alternates->OnColEnter(QStringLiteral("description"));
    QTest::keyClick(zoom.Alternates, Qt::Key_F1);
    zoom.HelpBtn->click();
    // The topics come in the order of the requests: the rate box, the grid column, then the Help
    // button.
    EXPECT_EQ(topics, (std::vector<int> { 1453, 3021, 1471 }));
    window->Data().RecTrans.Cancel();
}

}
