// The add-ons window and "Alternate Vendor Addon Entry" offscreen, opened
// through the invoice window's "&Addons" on the sample company.
#include "invoices/forms/UAPInvoiceAddons.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "invoices/forms/UAltSupplierAddon.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "tests/invoices/InvoiceWindowFixture.h"

namespace {

using fieldaccess::fieldOf;

// Drives the add-ons dialog through the RunDialog hook of the invoice window. A test assigns a
// callback that receives the dialog, works its controls as a user would and returns the dialog's
// result code, so the test does not wait on a modal dialog.
class InvoiceAddonsWindowTest : public InvoiceWindowFixture {
protected:
    // The invoice with one line of 300.00 to take the add-ons' shares.
    void SetUp() override
    {
        InvoiceWindowFixture::SetUp();
        // The row goes in before openInvoice(), so it is already stored when the window reads the
        // invoice.
        appendRow("apintrans",
            { { "invoicelineno", 7001 }, { "invoiceno", invoiceNumber }, { "supplier", vendor },
                { "valuereceived", 300.0 }, { "glaccount", "01-10-55000.00" } });
        openInvoice();
    }
    void TearDown() override
    {
        // A write failure that is still armed would otherwise reach the writes of the base class's
        // clean-up or of the next test.
        FaultInjection::Clear();
        InvoiceWindowFixture::TearDown();
    }
};

TEST_F(InvoiceAddonsWindowTest, AnAddonWithAnAlternateVendorIsEnteredAndStoredOnClosing)
{
    TtbTable& addons = window->Data().APINAddons;
    bool opened = false;
    // The inner window variable hides the fixture's one: inside the callback it is the add-ons
    // dialog, outside it is the invoice window.
    window->RunDialog = [&](QDialog& dialog) {
        auto* window = qobject_cast<TAPInvoiceAddons*>(&dialog);
        EXPECT_NE(window, nullptr);
        // EXPECT_NE records the failure but carries on, so the callback has to leave by itself
        // before the null pointer is used.
        if (window == nullptr)
            return int(QDialog::Rejected);
        // Checked after the call, because the expectations in here would be skipped without notice
        // if the dialog was not shown.
        opened = true;
        QStringList titles;
        for (const GridColumn& column : window->Grid->Columns())
            titles << column.title;
        EXPECT_EQ(titles, (QStringList { "Code", "Amount", "Note" }));
        window->NewBtn->click();
        fieldOf(addons, "addchgcode").SetAsString(QStringLiteral("FRT"));
        fieldOf(addons, "addchgamt").SetAsFloat(25);
        // The add-ons window has a hook of its own for the vendor entry. It must be set before
        // AddVendorBtn is clicked, since the click runs it.
        window->RunDialog = [&](QDialog& shown) {
            auto& entry = dynamic_cast<TAltSupplierAddon&>(shown);
            EXPECT_EQ(entry.windowTitle(), QStringLiteral("Alternate Vendor Addon Entry"));
            // The vendor is found in key form, named, and dates its invoice today.
            entry.show();
            entry.Vendor->setFocus();
            QTest::keyClicks(entry.Vendor, QStringLiteral("310"));
            // Return completes the entry, and the field then holds the key padded with blanks on
            // the left, not the three digits typed.
            QTest::keyClick(entry.Vendor, Qt::Key_Return);
            EXPECT_EQ(fieldOf(addons, "altsupplier").AsString(), QStringLiteral("       310"));
            EXPECT_EQ(entry.VendorName->text(), QStringLiteral("Northwest Steel Fabricators"));
            EXPECT_EQ(fieldOf(addons, "altsupinvdate").AsDate(), QDate::currentDate());
            // The first OK comes without an invoice number: the message appears and the result
            // stays Rejected. After N-9 is typed the same button accepts.
            entry.OKBtn->click();
            EXPECT_EQ(script.messages().value(0), QStringLiteral("Invoice Number is required."));
            EXPECT_EQ(entry.result(), int(QDialog::Rejected));
            QTest::keyClicks(entry.InvoiceNo, QStringLiteral("N-9"));
            entry.OKBtn->click();
            return entry.result();
        };
        window->AddVendorBtn->click();
        window->OKBtn->click();
        return window->result();
    };
    window->AddonsClick();
    ASSERT_TRUE(opened);
    // A second table on the same database reads the row back, which shows that it was stored and
    // is not just held in the window's own data.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("apinaddchg"));
    stored.Open();
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(fieldOf(stored, "altsupinvoice").AsString(), QStringLiteral("N-9"));
    EXPECT_DOUBLE_EQ(fieldOf(stored, "addchgamt").AsFloat(), 25.0);
    EXPECT_EQ(window->AddVendorAmt->text(), QStringLiteral("25.00"));
}

TEST_F(InvoiceAddonsWindowTest, CancelClearsAVendorWithoutInvoiceAndAFailedStoreKeepsTheWindowOpen)
{
    TtbTable& addons = window->Data().APINAddons;
    window->RunDialog = [&](QDialog& dialog) {
        auto& window = dynamic_cast<TAPInvoiceAddons&>(dialog);
        // The callback replaces the modal run, so the dialog has to be shown here for the
        // isVisible() check below to mean anything.
        window.show();
        window.NewClick();
        fieldOf(addons, "addchgamt").SetAsFloat(25);
        window.RunDialog = [&](QDialog& shown) {
            auto& entry = dynamic_cast<TAltSupplierAddon&>(shown);
            fieldOf(addons, "altsupplier").SetAsString(QStringLiteral("ACME"));
            entry.CancelBtn->click();
            return entry.result();
        };
        window.AddVendorClick();
        EXPECT_EQ(fieldOf(addons, "altsupplier").AsString(), QString());

        // Armed just before OK, so the store of the add-on is the write that fails. The row stays
        // in insert state with its values, and the second OK can store it.
        FaultInjection::FailAtWrite(1);
        window.OKBtn->click();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(script.messages().isEmpty());
        EXPECT_EQ(addons.State(), TDataSetState::dsInsert);
        window.OKBtn->click();
        return window.result();
    };
    window->AddonsClick();
    // One record after a failed and a repeated store: the retry did not add the row twice.
    EXPECT_EQ(addons.RecordCount(), 1);
    EXPECT_EQ(window->AddonAmount->text(), QStringLiteral("25.00"));
}

}
