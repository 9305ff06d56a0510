// The guide's invoice walk (docs/guide/receiving.md) in "AP Invoices", offscreen: the order
// committed and received in full as a delivery docket, the receipt added to
// an invoice, the anchor line confirmed at 11 of 12 boxes in "Invoice
// Detail" (13 asked about and refused), the job line at a higher rate, the
// rest by the space bar; the order lines follow, and unconfirming every line
// puts the order, receipt and invoice lines back.
#include <cmath>

#include <QAction>
#include <QCursor>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMdiArea>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "invoices/InvoiceAddons.h"
#include "invoices/InvoiceConfirmation.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "invoices/forms/UInvDistributeTax.h"
#include "invoices/forms/UAPInvZoom.h"
#include "invoices/forms/UAPInvoicePost.h"
#include "invoices/forms/UApInvoice.h"
#include "orders/forms/UPOEntry.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/forms/UPORec.h"
#include "receiving/forms/UPORecPost.h"
#include "platform/settings/Registry.h"
#include "tests/invoices/InvoiceFileSnapshot.h"
#include "tests/invoices/InvoiceWindowFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

// Drives the order, receiving and invoice windows by keys, buttons and handlers, then reads the
// tables to see what was stored. Questions are answered from a script queued beforehand, while
// dialogs go to a RunDialog hook that plays the user and returns the result. The fixture's helpers
// build on each other: an order is received, its receipt is put on an invoice, and its lines are
// confirmed. The tests compare snapshots taken before a step with the tables after it is undone.
// Later helpers read stock and work-order costs, and a second fixture covers the tax dialogs.
class InvoiceWalkThrough : public ::testing::Test {
protected:
    // Failures the dialog script has recorded fail the test here, even if the test body noticed
    // nothing.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    // Does not clear the control first, unlike typeInto, so it is meant for boxes that are still
    // empty.
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }
    // The README's order committed and received in full on a delivery docket.
    QString receiveSampleOrder()
    {
        auto* orders = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        EXPECT_NE(orders, nullptr);
        // F11 makes the window assign an order number. It is kept trimmed in the fixture because
        // received() compares it with trimmed table values.
        QTest::keyClick(orders->PONumber, Qt::Key_F11);
        order = orders->Data().AssignedOrderNumber.trimmed();
        fieldOf(orders->Data().POHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        orders->Data().POHeader.Post();
        AppendSampleOrderLines(orders->Data().PODetail);
        // The answer has to be queued before the action is triggered, since the question comes up
        // inside that call.
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        orders->CommitAction->trigger();
        CloseMdiChild(*orders);
        // No event loop runs between these steps, so a pending deferred deletion has to be
        // delivered by hand. The orders pointer must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto* receiving = new TPORec(&area);
        ShowMdiChild(area, receiving);
        // The receiving window keeps a pointer to this local object, so the window must be
        // finished with before the function returns; FinishClick and the second deferred-delete
        // pass see to that.
        RecordingChangeOrderHandOver handOver;
        receiving->ChangeOrders = &handOver;
        QTest::keyClick(receiving->Vendor, Qt::Key_F11);
        type(receiving->Vendor, QStringLiteral("ACME"));
        type(receiving->OrderBox, order);
        receiving->RecAllAction->trigger();
        // Read while the receiving window is still open; the number is what the invoice window is
        // given later.
        const QString receipt = receiving->Data().ReceiptNumber();
        // Stands in for showing the dialog: the hook fills it in, presses OK and hands back its
        // result. The cast to a reference throws if some other dialog turns up.
        receiving->RunDialog = [&](QDialog& dialog) {
            auto& post = dynamic_cast<TPORecPost&>(dialog);
            post.DocketChoice->click();
            post.Reference->setFocus();
            QTest::keyClicks(post.Reference, QStringLiteral("DD-4471"));
            post.OKClick();
            return post.result();
        };
        script.answer(DialogButton::Ok, QStringLiteral("This receipt must now be invoiced and confirmed"));
        receiving->PostAction->trigger();
        receiving->FinishClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return receipt;
    }
    // The order line's received quantity and value: "qty:value".
    QString received(const char* description)
    {
        // Opens a table of its own, so the result comes from the stored records and not from the
        // cursor of an open window.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        // Takes the first line of this order whose item code or description starts with the text,
        // so lines without a matching item code can be found by their wording. Twelve boxes at
        // 18.00 read "12:216.00".
        for (lines.First(); !lines.Eof(); lines.Next())
            if (lines.FieldByName(QStringLiteral("ponumber")).AsString().trimmed() == order
                && (fieldOf(lines, "itemcode").AsString().startsWith(QLatin1String(description))
                    || fieldOf(lines, "description").AsString().startsWith(QLatin1String(description))))
                return QStringLiteral("%1:%2")
                    .arg(number(lines, "qtyrecd"))
                    .arg(number(lines, "valuereceived"), 0, 'f', 2);
        // An empty string means no line matched, which fails a comparison with an expected figure.
        return {};
    }
    // Turns a whole table into one string per record. Comparing two such lists catches a change in
    // any field, a missing or added record and a changed order.
    QStringList rows(const char* file)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.Open();
        QStringList result;
        for (table.First(); !table.Eof(); table.Next()) {
            QStringList values;
            for (int i = 0; i < table.FieldCount(); ++i)
                values << table.Fields(i).AsString();
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }
    // Moves the receipt grid to the line of that item or description.
    void selectLine(TAPInv& window, const char* what)
    {
        // Moves the window's own cursor, because the detail button and the space bar act on the
        // current receipt line.
        TtbTable& lines = window.Data().RecTrans;
        for (lines.First(); !lines.Eof(); lines.Next())
            if (fieldOf(lines, "itemcode").AsString().startsWith(QLatin1String(what))
                || fieldOf(lines, "description").AsString().startsWith(QLatin1String(what)))
                return;
        // Reports the missing line without stopping the test; the cursor is then past the last
        // record.
        ADD_FAILURE() << what;
    }
    // Types into a box of "Invoice Detail" and leaves it; a refused entry
    // puts the box back.
    static void typeInto(TDBEdit* box, const QString& text)
    {
        // Selecting everything makes the typed text replace the old figure instead of joining it.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        // UpdateRecord writes the box to its field at once. A refusal arrives as EAbort and is
        // expected here; other exceptions still go through and fail the test.
        try {
            box->UpdateRecord();
        } catch (const EAbort&) {
            // Refused after the question: the line keeps its figure.
        }
    }

    // Called before the order is received, so that the item already has this costing method when
    // its stock comes in.
    void costAnchorsFifo()
    {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        // A failed ASSERT leaves just this helper, before the wrong item could be edited; the
        // calling test carries on.
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2")));
        items.Edit();
        fieldOf(items, "costingmethod").SetAsInteger(4);
        items.Post();
    }
    // A new invoice of ACME, stored, with the receipt typed into the receipt box.
    TAPInv* invoiceOfReceipt(const QString& invoice, const QString& receipt)
    {
        // The window is a child of the MDI area. The tests use the returned pointer until they
        // call FinishClick at their end.
        auto* window = new TAPInv(&area);
        ShowMdiChild(area, window);
        MdiFrameOf(window)->showMaximized();
        type(window->Vendor, QStringLiteral("ACME"));
        type(window->InvoiceNo, invoice);
        window->NewClick();
        window->Data().GoLast();
        window->ReceiptBox->setFocus();
        QTest::keyClicks(window->ReceiptBox, receipt);
        // The receipt is typed without Return, and the exit handler is called directly, so taking
        // over the receipt does not depend on where the focus goes.
        window->ReceiptBoxExit();
        return window;
    }
    // The anchors confirmed at 11 of 12 boxes in "Invoice Detail", the other
    // lines in full by the space bar.
    void confirmAnchorsAtElevenAndTheRest(TAPInv& window)
    {
        window.ReceiptGrid->setFocus();
        selectLine(window, "ANCHOR");
        // The hook is set before the button is pressed, because the dialog opens and closes within
        // DetailBtnClick. The stock notice is queued in the hook, just before the entry that
        // raises it.
        window.RunDialog = [&](QDialog& dialog) {
            auto& detail = dynamic_cast<TAPInvZoom&>(dialog);
            script.answer(
                DialogButton::Ok, QStringLiteral("Adjusting this quantity will adjust the item quantity"));
            typeInto(detail.ConfirmedQty, QStringLiteral("11"));
            detail.OKClick();
            return detail.result();
        };
        window.DetailBtnClick();
        // The space bar toggles the confirmation of the current line, so each line must be
        // selected first and must still be unconfirmed.
        for (const char* line : { "2x6x10", "GREASE", "Safety" }) {
            selectLine(window, line);
            window.ReceiptGrid->setFocus();
            QTest::keyClick(window.ReceiptGrid, Qt::Key_Space);
        }
    }
    // Freight of 100.00 of the invoice's own and 50.00 billed by vendor 310
    // on its invoice NW-310, spread over the invoice's lines.
    static void addFreight(APInvData& data)
    {
        // Without a vendor the add-on is the invoice's own and is spread into prorateamount; with
        // one it is billed by that vendor and goes into altsupprorate.
        const auto addon = [&](double amount, const QString& vendor) {
            data.Addons().NewAddon();
            fieldOf(data.APINAddons, "addchgcode").SetAsString(QStringLiteral("FRT"));
            fieldOf(data.APINAddons, "addchgamt").SetAsFloat(amount);
            if (!vendor.isEmpty()) {
                fieldOf(data.APINAddons, "altsupplier").SetAsString(vendor);
                fieldOf(data.APINAddons, "altsupinvoice").SetAsString(QStringLiteral("NW-310"));
            }
        };
        addon(100, QString());
        addon(50, QStringLiteral("310"));
        // Ends the add-on entry; the tests read the lines' shares after this.
        data.Addons().CloseDown();
    }

    // The order of these members matters. They are destroyed from the bottom up, so the area and
    // its windows go before the company's data, and the script outlives the installation that
    // refers to it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    // Set by receiveSampleOrder; until then received() has no order to look for.
    QString order;
};

TEST_F(InvoiceWalkThrough, TheGuidesReceiptConfirmedLineByLineAndUnconfirmedAgain)
{
    area.resize(1280, 720);
    area.show();
    // Keyboard focus belongs to the active window, and these tests type into focused controls, so
    // the area is activated before the first key.
    QApplication::setActiveWindow(&area);
    const QString receipt = receiveSampleOrder();
    EXPECT_EQ(received("ANCHOR"), QStringLiteral("12:216.00"));
    // Taken after receiving and before invoicing: this is the state that unconfirming must bring
    // back.
    const QStringList orderLinesBefore = rows("podetail");

    TAPInv* window = invoiceOfReceipt(QStringLiteral("A-21010"), receipt);
    ASSERT_EQ(window->Data().RecTrans.RecordCount(), 4);
    // Taken once the receipt is on the invoice but before a line is confirmed, since unconfirming
    // returns the lines to this point and does not take the receipt off.
    const QStringList receiptLinesBefore = rows("rectrans");

    // The anchors in "Invoice Detail": 13 boxes asked about and refused, 11 taken.
    window->ReceiptGrid->setFocus();
    selectLine(*window, "ANCHOR");
    const QString stock = QStringLiteral("Adjusting this quantity will adjust the item quantity on hand.");
    // Counts the runs of the hook. Without it the checks inside would pass unnoticed if the dialog
    // never opened.
    int details = 0;
    window->RunDialog = [&](QDialog& dialog) {
        auto& detail = dynamic_cast<TAPInvZoom&>(dialog);
        EXPECT_EQ(detail.windowTitle(), QStringLiteral("Invoice Detail"));
        ++details;
        // Thirteen boxes raise two questions in this order, the stock notice and then the warning
        // about the excess. Answering No keeps the line at 12, so the following 11 raises the
        // notice alone.
        script.answer(DialogButton::Ok, stock);
        script.answer(DialogButton::No, QStringLiteral("You are confirming more than was received."));
        typeInto(detail.ConfirmedQty, QStringLiteral("13"));
        EXPECT_DOUBLE_EQ(number(window->Data().RecTrans, "confirmedqty"), 12);
        script.answer(DialogButton::Ok, stock);
        typeInto(detail.ConfirmedQty, QStringLiteral("11"));
        detail.OKClick();
        return detail.result();
    };
    window->DetailBtnClick();
    EXPECT_EQ(details, 1);
    // The order line follows the confirmation: 11 x 18.00 = 198.00.
    EXPECT_EQ(received("ANCHOR"), QStringLiteral("11:198.00"));

    // The job line at 7.00 instead of 6.85.
    window->ReceiptGrid->setFocus();
    selectLine(*window, "2x6x10");
    // A rate above the received one is asked about and accepted here, so the order line's value
    // goes from 120 x 6.85 = 822.00 to 120 x 7.00 = 840.00.
    window->RunDialog = [&](QDialog& dialog) {
        auto& detail = dynamic_cast<TAPInvZoom&>(dialog);
        script.answer(
            DialogButton::Yes, QStringLiteral("Your confirmation rate is greater than the received rate."));
        typeInto(detail.ConfirmedRate, QStringLiteral("7"));
        detail.OKClick();
        return detail.result();
    };
    window->DetailBtnClick();
    EXPECT_EQ(received("2x6x10"), QStringLiteral("120:840.00"));

    // The rest by the space bar.
    for (const char* line : { "GREASE", "Safety" }) {
        selectLine(*window, line);
        window->ReceiptGrid->setFocus();
        QTest::keyClick(window->ReceiptGrid, Qt::Key_Space);
        EXPECT_EQ(window->Data().Confirmation().LineStatus(), 1) << line;
    }
    // Each of the four confirmed receipt lines has made one invoice line.
    EXPECT_EQ(window->Data().APINTrans.RecordCount(), 4);
    // Anchors 198.00, lumber 840.00, grease 128.00, signs 150.00.
    EXPECT_NEAR(number(window->Data().APINHead, "recvalue"), 198.0 + 840 + 128 + 150, 1e-6);

    // Freight of 100.00 and 50.00 billed by vendor 310 spread over the lines to the cent.
    APInvData& data = window->Data();
    addFreight(data);
    // Each share is rounded to cents before it is added, so the integer sums show whether the
    // stored cents meet 100.00 and 50.00 exactly.
    qint64 own = 0, alternate = 0;
    for (data.APINTrans.First(); !data.APINTrans.Eof(); data.APINTrans.Next()) {
        own += std::llround(number(data.APINTrans, "prorateamount") * 100);
        alternate += std::llround(number(data.APINTrans, "altsupprorate") * 100);
    }
    EXPECT_EQ(own, 10000);
    EXPECT_EQ(alternate, 5000);

    // Unconfirming every line puts everything back.
    for (const char* line : { "ANCHOR", "2x6x10", "GREASE", "Safety" }) {
        selectLine(*window, line);
        window->ReceiptGrid->setFocus();
        QTest::keyClick(window->ReceiptGrid, Qt::Key_Space);
    }
    // Whole rows are compared, so quantities, values and the other fields must all be back,
    // although freight had been spread over the invoice lines meanwhile.
    EXPECT_EQ(rows("podetail"), orderLinesBefore);
    EXPECT_TRUE(rows("apintrans").isEmpty());
    EXPECT_EQ(rows("rectrans"), receiptLinesBefore);
    window->FinishClick();
}

// The guide's receipt invoiced with the anchors (costed FIFO) confirmed at
// 11 of 12, posted with "&Post", unposted with it again, then deleted.
TEST_F(InvoiceWalkThrough, TheGuidesReceiptPostedUnpostedAndDeleted)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    costAnchorsFifo();
    const QString receipt = receiveSampleOrder();
    const QStringList orderLinesBefore = rows("podetail");

    TAPInv* window = invoiceOfReceipt(QStringLiteral("A-21011"), receipt);
    confirmAnchorsAtElevenAndTheRest(*window);
    // Taken after confirming and just before posting, so it isolates what posting adds to the
    // stock tables.
    const QStringList stockBefore = rows("ictrans") + rows("icvtrans") + rows("itemlocs");

    window->RunDialog = [](QDialog& dialog) {
        auto& post = dynamic_cast<TAPInvoicePost&>(dialog);
        EXPECT_EQ(post.windowTitle(), QStringLiteral("Post Invoice"));
        post.PostRecpClick();
        EXPECT_EQ(post.Progress->value(), 100);
        return post.result();
    };
    // The same action posts a pending invoice and unposts a posted one; its caption tells which it
    // will do next.
    window->PostAction->trigger();
    ASSERT_TRUE(window->Data().IsPosted());
    EXPECT_EQ(window->PostAction->text(), QStringLiteral("&Unpost"));
    TtbTable trans(&QZDM->KQDATA);
    trans.SetTableName(QStringLiteral("ictrans"));
    trans.Open();
    // Counting matters because the checks sit inside the loop: with no transaction of this type
    // they would not run at all.
    int corrections = 0;
    for (trans.First(); !trans.Eof(); trans.Next())
        if (fieldOf(trans, "transactiontype").AsInteger() == 9) {
            ++corrections;
            EXPECT_EQ(fieldOf(trans, "itemcode").AsString().trimmed(), QStringLiteral("ANCHOR-1/2"));
            // One box of ten less, 18.00 less.
            EXPECT_DOUBLE_EQ(number(trans, "quantity"), -10);
            EXPECT_DOUBLE_EQ(number(trans, "cost"), -18);
        }
    EXPECT_EQ(corrections, 1);

    script.answer(
        DialogButton::Yes, QStringLiteral("This invoice has been posted. Do you want to unpost it?"));
    window->PostAction->trigger();
    EXPECT_FALSE(window->Data().IsPosted());
    // Unposting takes its stock records out again instead of adding reversing ones, or the tables
    // would not match row for row.
    EXPECT_EQ(rows("ictrans") + rows("icvtrans") + rows("itemlocs"), stockBefore);

    // The action is looked up by its toolbar caption, ampersand included; the ASSERT stops the
    // test before a missing one is used.
    QAction* remove = nullptr;
    for (QAction* action : window->Tools->actions())
        if (action->text() == QStringLiteral("D&elete"))
            remove = action;
    ASSERT_NE(remove, nullptr);
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this invoice?"));
    remove->trigger();
    // Deleting the invoice also undoes its confirmations: the anchors' order line is back from 11
    // boxes to the 12 received.
    EXPECT_EQ(rows("podetail"), orderLinesBefore);
    EXPECT_TRUE(rows("apintrans").isEmpty());
    window->FinishClick();
}

// The work-order costs written by invoices: "wonumber|reference|units|amount".
QStringList invoiceWorkOrderCosts()
{
    // This is the shared table of the data module, so it is closed and opened again to read what
    // posting has just written.
    TtbTable& costs = EMDATA->WOTrans;
    costs.Close();
    costs.Open();
    QStringList found;
    // Costs without an invoice number come from elsewhere and are skipped. A result looks like
    // "WO-1001|7|2|90.00", where the reference, 7 here, is the invoice line number.
    for (costs.First(); !costs.Eof(); costs.Next())
        if (!fieldaccess::text(costs, "invoiceno").isEmpty())
            found << QStringLiteral("%1|%2|%3|%4")
                         .arg(fieldaccess::text(costs, "wonumber"), fieldaccess::text(costs, "reference"))
                         .arg(number(costs, "units"))
                         .arg(number(costs, "amount"), 0, 'f', 2);
    return found;
}

// The stock transactions of a kind: "itemcode|quantity|cost".
QStringList invoiceTransactions(int kind)
{
    // Covers the stock transactions of the whole company, not those of one invoice, so callers
    // must know what else is on file. The anchor correction reads "ANCHOR-1/2|-10|-18.00".
    TtbTable trans(&QZDM->KQDATA);
    trans.SetTableName(QStringLiteral("ictrans"));
    trans.Open();
    QStringList found;
    for (trans.First(); !trans.Eof(); trans.Next())
        if (fieldOf(trans, "transactiontype").AsInteger() == kind)
            found << QStringLiteral("%1|%2|%3")
                         .arg(fieldaccess::text(trans, "itemcode"))
                         .arg(number(trans, "quantity"))
                         .arg(number(trans, "cost"), 0, 'f', 2);
    return found;
}

double workOrderApCost(const QString& workOrder)
{
    TtbTable& orders = EMDATA->WoHeader;
    orders.Close();
    orders.Open();
    for (orders.First(); !orders.Eof(); orders.Next())
        if (fieldaccess::text(orders, "wonumber") == workOrder)
            return number(orders, "apcost");
    // Marks a work order that was not found. A check for 90 more than before would then fail, as
    // both readings would be -1.
    return -1;
}

// The guide's receipt invoiced with a typed cement line, a line on work
// order WO-1001 and freight of which vendor 310 bills a part, posted through
// "&Post" and "Post Invoice" under the hourglass, unposted (every file as
// before) and posted again.
TEST_F(InvoiceWalkThrough, TheGuidesInvoiceWithCementAWorkOrderAndVendor310PostedUnpostedAndPostedAgain)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    costAnchorsFifo();
    const QString receipt = receiveSampleOrder();
    TAPInv* window = invoiceOfReceipt(QStringLiteral("A-21012"), receipt);
    confirmAnchorsAtElevenAndTheRest(*window);

    // The typed lines: four bags of cement and brake hoses for WO-1001.
    APInvData& data = window->Data();
    // Switches to the invoice's own lines for typing; the same action switches back once the
    // freight is in.
    window->ModeAction->trigger();
    // The sample company's invoice columns offer the work order.
    EXPECT_TRUE(window->InvoiceGrid->Selected().contains(QStringLiteral("emWOID\t12\tWork Order ID")))
        << window->InvoiceGrid->Selected().join(QLatin1Char(',')).toStdString();
    TtbTable& lines = data.APINTrans;
    lines.Append();
    // No rate is typed. The stock check further down expects 57 for these four bags, so the line
    // has to be priced at 14.25 a bag without help.
    fieldOf(lines, "itemcode").SetAsString(QStringLiteral("CEMENT-94"));
    fieldOf(lines, "qtyreceived").SetAsFloat(4);
    fieldOf(lines, "uom").SetAsString(QStringLiteral("BAG"));
    lines.Post();
    // Read while the new line is still current, as the next Append moves on; checkPosted finds the
    // line again by this number.
    const qint64 cementLine = fieldOf(lines, "invoicelineno").AsLargeInt();
    lines.Append();
    // Setting the work order fills in its equipment at once, before the line is posted, in the
    // host's key format.
    fieldOf(lines, "emWOID").SetAsString(QStringLiteral("WO-1001"));
    EXPECT_EQ(fieldaccess::text(lines, "equipment"), FormatEquipment(QStringLiteral("TRK-001")));
    // This line has no item code, so account, description and rate are typed: 2 x 45 = 90.00.
    fieldOf(lines, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
    fieldOf(lines, "description").SetAsString(QStringLiteral("Brake hoses"));
    fieldOf(lines, "qtyreceived").SetAsFloat(2);
    fieldOf(lines, "rate").SetAsFloat(45);
    lines.Post();
    const QString woLine = QString::number(fieldOf(lines, "invoicelineno").AsLargeInt());
    // Added after the typed lines so that the freight is spread over them too; checkPosted relies
    // on the cement carrying a share.
    addFreight(data);
    window->ModeAction->trigger();

    // The Post button sets the invoice's terms dates and discount before posting.
    const QStringList terms { QStringLiteral("paymentdate"), QStringLiteral("discountdate"),
        QStringLiteral("discount") };
    // The pending state is recorded after all entries and before the first posting. The later
    // snapshot uses the same field names, so the two can be compared.
    const auto pending = invoicetests::postingSnapshot(terms);
    const QStringList costsPending = invoiceWorkOrderCosts();
    const double apCostPending = workOrderApCost(QStringLiteral("WO-1001"));
    // The key lookup needs the vendor number in the host's format, not as it was typed.
    const QString vendor310 = FormatVendor(QStringLiteral("310"));

    // "&Post", OK in "Post Invoice": the hourglass while it writes, then the
    // focus on "Record a New Invoice".
    const auto post = [&] {
        QStringList cursors;
        // Set anew on each call, because it captures this call's cursor list by reference.
        window->RunDialog = [&](QDialog& dialog) {
            auto& post = dynamic_cast<TAPInvoicePost&>(dialog);
            EXPECT_EQ(post.windowTitle(), QStringLiteral("Post Invoice"));
            // Notes the override cursor at each change of progress, with -1 for none. The expected
            // list is exact: 80 under the hourglass, then 100 with it already gone.
            QObject::connect(post.Progress, &QProgressBar::valueChanged, [&](int percent) {
                const QCursor* cursor = QApplication::overrideCursor();
                cursors << QStringLiteral("%1:%2").arg(percent).arg(cursor ? int(cursor->shape()) : -1);
            });
            CaptureForReview(post, QStringLiteral("invoice-post-dialog"));
            post.PostRecpClick();
            return post.result();
        };
        // Puts the focus somewhere else first, so that finding it on the new-invoice button
        // afterwards shows that posting moved it.
        window->InvoiceNo->setFocus();
        window->PostAction->trigger();
        EXPECT_EQ(cursors,
            (QStringList { QStringLiteral("80:%1").arg(int(Qt::WaitCursor)), QStringLiteral("100:-1") }));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(window->focusWidget(), window->NewInvoiceBtn);
        // A failed ASSERT in a lambda leaves only the lambda, not the test.
        ASSERT_TRUE(data.IsPosted());
        EXPECT_EQ(window->PostAction->text(), QStringLiteral("&Unpost"));
    };
    // Run after both postings. Its figures are measured against the pending state, so remains of
    // the first posting would show up as doubled entries.
    const auto checkPosted = [&] {
        // The anchors: one box and 18.00 less in a receipt adjustment.
        const QStringList corrections = invoiceTransactions(9);
        ASSERT_EQ(corrections.size(), 1);
        EXPECT_TRUE(corrections[0].startsWith(QStringLiteral("ANCHOR-1/2|-10|-18.00")))
            << corrections[0].toStdString();
        // The cement into stock at its value with both freight shares.
        ASSERT_TRUE(lines.Locate(QStringLiteral("invoicelineno"), cementLine));
        // The line keeps the counter of the stock transaction made for it; 0 would mean that none
        // was written.
        const qint64 counter = fieldOf(lines, "ictransid").AsLargeInt();
        ASSERT_NE(counter, 0);
        const double shares = number(lines, "prorateamount") + number(lines, "altsupprorate");
        EXPECT_GT(shares, 0);
        TtbTable trans(&QZDM->KQDATA);
        trans.SetTableName(QStringLiteral("ictrans"));
        // FindKey searches by the fields of the chosen index, so the index must be on the counter.
        trans.SetIndexFieldNames(QStringLiteral("counter"));
        trans.Open();
        ASSERT_TRUE(trans.FindKey({ counter }));
        EXPECT_EQ(fieldaccess::text(trans, "itemcode"), QStringLiteral("CEMENT-94"));
        // Stock takes the cement at 57.00 plus its part of both freights, the invoice's own and
        // the one billed by vendor 310.
        EXPECT_NEAR(number(trans, "cost"), 57 + shares, 0.005);
        // WO-1001's cost of 90.00 for the line.
        EXPECT_EQ(invoiceWorkOrderCosts(),
            costsPending + QStringList { QStringLiteral("WO-1001|%1|2|90.00").arg(woLine) });
        // The work order is charged 2 x 45 = 90.00, without the freight spread over the line.
        EXPECT_DOUBLE_EQ(workOrderApCost(QStringLiteral("WO-1001")), apCostPending + 90);
        // Vendor 310's invoice NW-310 for its 50.00.
        TtbTable invoices(&QZDM->KQDATA);
        invoices.SetTableName(QStringLiteral("apinhead"));
        invoices.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
        invoices.Open();
        // Posting makes a separate invoice for the other vendor, found by the vendor and invoice
        // number entered with the add-on.
        ASSERT_TRUE(invoices.FindKey({ vendor310, QStringLiteral("NW-310") }));
        EXPECT_DOUBLE_EQ(number(invoices, "recvalue"), 50);
    };
    post();
    checkPosted();
    // The guide's picture: the posted invoice's own lines.
    window->ModeAction->trigger();
    EXPECT_TRUE(window->InvoiceGrid->isVisible());
    CaptureForReview(*window, QStringLiteral("invoice-posted-walk-through"));
    window->ModeAction->trigger();

    script.answer(
        DialogButton::Yes, QStringLiteral("This invoice has been posted. Do you want to unpost it?"));
    window->PostAction->trigger();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_FALSE(data.IsPosted());
    // Every file as before but the vendor prices the cement line set.
    auto unposted = invoicetests::postingSnapshot(terms);
    auto expected = pending;
    // Removed from both snapshots, since a file left in one of them alone would make the maps
    // differ.
    unposted.erase("icsuppitms");
    expected.erase("icsuppitms");
    EXPECT_EQ(unposted, expected);
    EXPECT_EQ(invoiceWorkOrderCosts(), costsPending);
    EXPECT_DOUBLE_EQ(workOrderApCost(QStringLiteral("WO-1001")), apCostPending);

    // A second posting must give the same result as the first: one correction, and a work order
    // raised by 90, not by 180.
    post();
    checkPosted();
    window->FinishClick();
}

// Opens an invoice whose receipt line carries 7.50 of tax, with the tax settings switched on, so
// that confirming it leads to the tax distribution.
class InvoiceTaxDialogsTest : public InvoiceWindowFixture {
protected:
    void SetUp() override
    {
        InvoiceWindowFixture::SetUp();
        // These settings are global to the process, so the old values are kept and put back for
        // the tests that follow.
        taxWas = TaxInUse();
        useWas = APTaxUse();
        SetTaxInUse(true);
        SetAPTaxUse(3);
        // Ten at 10.00 make 100.00, with 7.50 tax under one tax group. The row must exist before
        // the invoice is opened with this receipt, at the end of the set-up.
        appendRow("rectrans",
            { { "receiptlineno", 901 }, { "recnumber", receipt }, { "polineno", 1 },
                { "glaccount", "01-10-55000.00" }, { "qtyreceived", 10 }, { "valuereceived", 100.0 },
                { "recrate", 10.0 }, { "taxgroup", "ORT" }, { "taxamount", 7.5 },
                { "description", "Barricades" } });
        TRegistry registry;
        registry.OpenKey(QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\INVDISTax"), true);
        registry.WriteInteger(QStringLiteral("prompt"), 1);
        openInvoiceWithReceipt();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the test's tax settings still hold; the saved
        // values return after that.
        InvoiceWindowFixture::TearDown();
        SetTaxInUse(taxWas);
        SetAPTaxUse(useWas);
    }
    bool taxWas = false;
    int useWas = 0;
};

TEST_F(InvoiceTaxDialogsTest, TheToggleOpensTheDistributionAndFinishWritesTheLinesTotals)
{
    // Gathers the title and line description of every dialog shown, so its size also tells how
    // often the distribution opened.
    QStringList shown;
    window->RunDialog = [&](QDialog& dialog) {
        auto& split = dynamic_cast<TdistributeTax&>(dialog);
        shown << split.windowTitle() + QLatin1Char(':') + split.LineDescription->text();
        // The user moves the city tax to the liability column.
        TtbTable& rows = window->Data().INVTAX;
        EXPECT_EQ(rows.RecordCount(), 2);
        // The tax group gives two rows, and the city tax is the last. Putting its 1.50 under
        // liability splits the line's 7.50 into 6.00 and 1.50.
        rows.Last();
        rows.Edit();
        fieldOf(rows, "LiabilityTa").SetAsFloat(1.5);
        rows.Post();
        // A button group finds its buttons by id, not by position.
        split.DistributionControl->button(1)->setChecked(true);
        split.FinishBtn->click();
        return split.result();
    };
    window->ToggleClick(true);
    ASSERT_EQ(shown, QStringList { QStringLiteral("Distribute Taxes:Barricades") });
    InvoiceConfirmation& confirmation = window->Data().Confirmation();
    // Moves to the invoice line that belongs to the current receipt line; InvoiceLine() is read
    // from there.
    ASSERT_TRUE(confirmation.FindInvoiceLine());
    EXPECT_DOUBLE_EQ(number(confirmation.InvoiceLine(), "taxAC"), 6.0);
    EXPECT_DOUBLE_EQ(number(confirmation.InvoiceLine(), "taxLB"), 1.5);
    EXPECT_EQ(SavedInvoiceTaxPrompt(InvoiceTaxPromptKind::Confirmed), 1);

    // "Distribute Taxes" opens it again on the confirmed line; its rows stay as split.
    window->EditTaxClick();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_DOUBLE_EQ(number(confirmation.InvoiceLine(), "taxLB"), 1.5);

    // The invoice grid's "Distribute &Taxes" opens the typed-line dialog with its two choices.
    window->ModeClick();
    window->Data().APINTrans.First();
    int choices = 0;
    // This view opens a different dialog class, so the hook is replaced. It counts the choices
    // while the dialog exists and returns Rejected, as if the user had cancelled.
    window->RunDialog = [&](QDialog& dialog) {
        auto& split = dynamic_cast<TInvScreenDistributeTax&>(dialog);
        choices = static_cast<int>(split.DistributionControl->buttons().size());
        return int(QDialog::Rejected);
    };
    window->DistributeinvTaxClick();
    EXPECT_EQ(choices, 2);
}

}
