// The README's order invoiced in "AP Invoices", offscreen: the order
// committed and received in full as a delivery docket, the receipt added to
// an invoice, the anchor line confirmed at 11 of 12 boxes in "Invoice
// Detail" (13 asked about and refused), the job line at a higher rate, the
// rest by the space bar; the order lines follow, and unconfirming every line
// puts the order, receipt and invoice lines back.
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "invoices/InvoiceAddons.h"
#include "invoices/InvoiceConfirmation.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "invoices/UInvDistributeTax.h"
#include "invoices/UAPInvZoom.h"
#include "invoices/UApInvoice.h"
#include "orders/UPOEntry.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/UPORec.h"
#include "receiving/UPORecPost.h"
#include "platform/settings/Registry.h"
#include "tests/invoices/InvoiceWindowFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

class InvoiceWalkThrough : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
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
        QTest::keyClick(orders->PONumber, Qt::Key_F11);
        order = orders->Data().AssignedOrderNumber.trimmed();
        fieldOf(orders->Data().POHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        orders->Data().POHeader.Post();
        AppendSampleOrderLines(orders->Data().PODetail);
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        orders->CommitAction->trigger();
        CloseMdiChild(*orders);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto* receiving = new TPORec(&area);
        ShowMdiChild(area, receiving);
        RecordingChangeOrderHandOver handOver;
        receiving->ChangeOrders = &handOver;
        QTest::keyClick(receiving->Vendor, Qt::Key_F11);
        type(receiving->Vendor, QStringLiteral("ACME"));
        type(receiving->OrderBox, order);
        receiving->RecAllAction->trigger();
        const QString receipt = receiving->Data().ReceiptNumber();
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
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next())
            if (lines.FieldByName(QStringLiteral("ponumber")).AsString().trimmed() == order
                && (fieldOf(lines, "itemcode").AsString().startsWith(QLatin1String(description))
                    || fieldOf(lines, "description").AsString().startsWith(QLatin1String(description))))
                return QStringLiteral("%1:%2")
                    .arg(number(lines, "qtyrecd"))
                    .arg(number(lines, "valuereceived"), 0, 'f', 2);
        return {};
    }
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
        TtbTable& lines = window.Data().RecTrans;
        for (lines.First(); !lines.Eof(); lines.Next())
            if (fieldOf(lines, "itemcode").AsString().startsWith(QLatin1String(what))
                || fieldOf(lines, "description").AsString().startsWith(QLatin1String(what)))
                return;
        ADD_FAILURE() << what;
    }
    // Types into a box of "Invoice Detail" and leaves it; a refused entry
    // puts the box back.
    static void typeInto(TDBEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        try {
            box->UpdateRecord();
        } catch (const EAbort&) {
            // Refused after the question: the line keeps its figure.
        }
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    QString order;
};

}

TEST_F(InvoiceWalkThrough, TheReadmeReceiptConfirmedLineByLineAndUnconfirmedAgain)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString receipt = receiveSampleOrder();
    EXPECT_EQ(received("ANCHOR"), QStringLiteral("12:216.00"));
    const QStringList orderLinesBefore = rows("podetail");

    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    MdiFrameOf(window)->showMaximized();
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->InvoiceNo, QStringLiteral("A-21010"));
    window->NewClick();
    window->Data().GoLast();
    window->ReceiptBox->setFocus();
    QTest::keyClicks(window->ReceiptBox, receipt);
    window->ReceiptBoxExit();
    ASSERT_EQ(window->Data().RecTrans.RecordCount(), 4);
    const QStringList receiptLinesBefore = rows("rectrans");

    // The anchors in "Invoice Detail": 13 boxes asked about and refused, 11 taken.
    window->ReceiptGrid->setFocus();
    selectLine(*window, "ANCHOR");
    const QString stock = QStringLiteral("Adjusting this quantity will adjust the item quantity on hand.");
    int details = 0;
    window->RunDialog = [&](QDialog& dialog) {
        auto& detail = dynamic_cast<TAPInvZoom&>(dialog);
        EXPECT_EQ(detail.windowTitle(), QStringLiteral("Invoice Detail"));
        ++details;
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
    EXPECT_EQ(received("ANCHOR"), QStringLiteral("11:198.00"));

    // The job line at 7.00 instead of 6.85.
    window->ReceiptGrid->setFocus();
    selectLine(*window, "2x6x10");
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
    EXPECT_EQ(window->Data().APINTrans.RecordCount(), 4);
    // Anchors 198.00, lumber 840.00, grease 128.00, signs 150.00.
    EXPECT_NEAR(number(window->Data().APINHead, "recvalue"), 198.0 + 840 + 128 + 150, 1e-6);

    // Freight of 100.00 and 50.00 billed by vendor 310 spread over the lines to the cent.
    APInvData& data = window->Data();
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
    data.Addons().CloseDown();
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
    EXPECT_EQ(rows("podetail"), orderLinesBefore);
    EXPECT_TRUE(rows("apintrans").isEmpty());
    EXPECT_EQ(rows("rectrans"), receiptLinesBefore);
    window->FinishClick();
}

namespace {

class InvoiceTaxDialogsTest : public InvoiceWindowFixture {
protected:
    void SetUp() override
    {
        InvoiceWindowFixture::SetUp();
        taxWas = TaxInUse;
        useWas = APTaxUse;
        TaxInUse = true;
        APTaxUse = 3;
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
        InvoiceWindowFixture::TearDown();
        TaxInUse = taxWas;
        APTaxUse = useWas;
    }
    bool taxWas = false;
    int useWas = 0;
};

}

TEST_F(InvoiceTaxDialogsTest, TheToggleOpensTheDistributionAndFinishWritesTheLinesTotals)
{
    QStringList shown;
    window->RunDialog = [&](QDialog& dialog) {
        auto& split = dynamic_cast<TdistributeTax&>(dialog);
        shown << split.windowTitle() + QLatin1Char(':') + split.LineDescription->text();
        // The user moves the city tax to the liability column.
        TtbTable& rows = window->Data().INVTAX;
        EXPECT_EQ(rows.RecordCount(), 2);
        rows.Last();
        rows.Edit();
        fieldOf(rows, "LiabilityTa").SetAsFloat(1.5);
        rows.Post();
        split.DistributionControl->button(1)->setChecked(true);
        split.FinishBtn->click();
        return split.result();
    };
    window->ToggleClick(true);
    ASSERT_EQ(shown, QStringList { QStringLiteral("DistributeTaxes:Barricades") });
    InvoiceConfirmation& confirmation = window->Data().Confirmation();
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
    window->RunDialog = [&](QDialog& dialog) {
        auto& split = dynamic_cast<TInvScreenDistributeTax&>(dialog);
        choices = static_cast<int>(split.DistributionControl->buttons().size());
        return int(QDialog::Rejected);
    };
    window->DistributeinvTaxClick();
    EXPECT_EQ(choices, 2);
}
