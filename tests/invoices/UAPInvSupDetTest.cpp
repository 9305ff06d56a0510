// "Summary Vendor Details" offscreen over the invoice window's header: asked
// only for a summary vendor's invoice without a name, and kept open until a
// name is typed.
#include "invoices/forms/UAPInvSupDet.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/DBEdit.h"
#include "tests/invoices/InvoiceWindowFixture.h"

namespace {

// Runs the window's vendor question with RunDialog replaced, so that a function stands in for the
// clerk and counts how often the dialog is shown. ACME's invoice must pass without a dialog; a
// second invoice, for vendor 900, must open one whose typed fields end up in the invoice header.
class SummaryVendorTest : public InvoiceWindowFixture { };

TEST_F(SummaryVendorTest, AskedForASummaryVendorWithoutNameAndKeptOpenUntilANameIsTyped)
{
    openInvoice();
    int shown = 0;
    // The comma expression counts the call and then accepts, so a dialog shown by mistake would
    // appear in the count.
    window->RunDialog = [&](QDialog&) { return ++shown, int(QDialog::Accepted); };
    // ACME is no summary vendor: nothing is asked.
    EXPECT_TRUE(window->AskSummaryVendorDetails());
    EXPECT_EQ(shown, 0);

    APInvData& data = window->Data();
    data.StartNewInvoice();
    fieldaccess::fieldOf(data.APINHead, "supplier").SetAsString(QStringLiteral("900"));
    fieldaccess::fieldOf(data.APINHead, "invoiceno").SetAsString(QStringLiteral("OT-1"));
    data.APINHead.Post();
    // The first OK, with no name, must leave the dialog open, and Cancel is hidden, so typing a
    // name is the way on. The dialog's own result goes back to the window as if it had been
    // executed.
    window->RunDialog = [&](QDialog& dialog) {
        ++shown;
        auto& details = dynamic_cast<TAPInvSupDet&>(dialog);
        details.show();
        EXPECT_EQ(details.windowTitle(), QStringLiteral("Summary Vendor Details"));
        EXPECT_FALSE(details.CancelBtn->isVisible());
        details.OKBtn->click();
        EXPECT_EQ(
            script.messages().value(0), QStringLiteral("You must enter a name for this summary vendor!"));
        EXPECT_TRUE(details.isVisible());
        QTest::keyClicks(details.VendorName, QStringLiteral("Harbor Rentals"));
        QTest::keyClicks(details.City, QStringLiteral("Eugene"));
        details.OKBtn->click();
        return details.result();
    };
    EXPECT_TRUE(window->AskSummaryVendorDetails());
    EXPECT_EQ(shown, 1);
    // The values are read before the Post: the dialog has put them in the header record, and
    // storing it is left to the caller.
    EXPECT_EQ(fieldaccess::text(data.APINHead, "vendorname"), QStringLiteral("Harbor Rentals"));
    EXPECT_EQ(fieldaccess::text(data.APINHead, "vendorcity"), QStringLiteral("Eugene"));
    data.APINHead.Post();
}

}
