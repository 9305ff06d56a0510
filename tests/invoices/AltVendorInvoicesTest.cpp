// Alternate vendors' invoices on the sample company: the refusals before
// posting, the add-on spread to the cent with the header's amount and tax and
// the lines' actual/liability split, summary vendors, and the unposting guard.
#include "invoices/AltVendorInvoices.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Sets up one invoice of vendor ACME whose add-ons belong to other vendors, and checks the
// invoices made from them. SetUp stores the header under this vendor and number, appendLines and
// appendAddon hang lines and add-ons on it, and CreateAltVendorInvoice turns an add-on row into a
// header and lines for the alternate vendor. Results are read back by altHeader and altLines
// through tables opened for that purpose. The check before posting, the check before unposting and
// the removal are separate calls, tested one by one.
const QString altOwnVendor = QStringLiteral("ACME");
const QString altOwnInvoice = QStringLiteral("A-30001");

class AltVendorInvoicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tax switch is held outside the fixture, so its value is kept here and put back in
        // TearDown; otherwise later tests in the same process would run with tax switched on.
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("apinhead"));
        header.Open();
        header.Append();
        fieldOf(header, "supplier").SetAsString(altOwnVendor);
        fieldOf(header, "invoiceno").SetAsString(altOwnInvoice);
        header.Post();
    }
    void TearDown() override { SetTaxInUse(taxInUse_); }

    // Adds one invoice line for each value. lineNo_ runs on over several calls, so two calls in
    // one test do not repeat a line number. With no tax group given, the field is set to an empty
    // string.
    void appendLines(const std::vector<double>& values, const QString& taxGroup = QString())
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("apintrans"));
        lines.Open();
        for (const double value : values) {
            lines.Append();
            fieldOf(lines, "invoicelineno").SetAsInteger(++lineNo_);
            fieldOf(lines, "supplier").SetAsString(altOwnVendor);
            fieldOf(lines, "invoiceno").SetAsString(altOwnInvoice);
            fieldOf(lines, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
            fieldOf(lines, "taxgroup").SetAsString(taxGroup);
            fieldOf(lines, "valuereceived").SetAsFloat(value);
            lines.Post();
        }
    }
    // Stores an add-on charge of our invoice that names another vendor and that vendor's invoice
    // number. Nothing is created for the other vendor until createAll or CreateAltVendorInvoice
    // runs.
    void appendAddon(const QString& vendor, const QString& invoice, double amount)
    {
        TtbTable addons(&QZDM->KQDATA);
        addons.SetTableName(QStringLiteral("apinaddchg"));
        addons.Open();
        addons.Append();
        fieldOf(addons, "lineno").SetAsInteger(++addonNo_);
        fieldOf(addons, "supplier").SetAsString(altOwnVendor);
        fieldOf(addons, "invoiceno").SetAsString(altOwnInvoice);
        fieldOf(addons, "addchgcode").SetAsString(QStringLiteral("FRT"));
        fieldOf(addons, "addchgamt").SetAsFloat(amount);
        fieldOf(addons, "altsupplier").SetAsString(vendor);
        fieldOf(addons, "altsupinvoice").SetAsString(invoice);
        fieldOf(addons, "altsupinvdate").SetAsDate(QDate(2026, 12, 1));
        addons.Post();
    }
    // Creates the alternate invoices of every add-on; returns whether one was a summary vendor's.
    bool createAll()
    {
        TtbTable addons(&QZDM->KQDATA);
        addons.SetTableName(QStringLiteral("apinaddchg"));
        addons.Open();
        // The call stands on the left of the ||, so it runs for each add-on even after one has
        // returned true. With the operands swapped, the add-ons after the first summary vendor
        // would get no invoice.
        bool summary = false;
        for (addons.First(); !addons.Eof(); addons.Next())
            summary = CreateAltVendorInvoice(QZDM->KQDATA, addons, altOwnVendor, altOwnInvoice) || summary;
        return summary;
    }
    // The figures of a created line: value is valuereceived, actual is taxAC, liability is taxLB,
    // and weight is altsupprorate, the value of our own line from which the share was worked out.
    struct AltLine {
        double value, tax, actual, liability, weight;
    };
    std::vector<AltLine> altLines(const QString& vendor, const QString& invoice)
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("apintrans"));
        lines.SetIndexFieldNames(QStringLiteral("invoiceno;supplier"));
        lines.Open();
        // The bounds follow the index, invoice number first and vendor second. Equal bounds at
        // both ends leave just the lines of this one invoice.
        lines.SetRange({ invoice, vendor }, { invoice, vendor });
        std::vector<AltLine> found;
        for (lines.First(); !lines.Eof(); lines.Next())
            found.push_back({ number(lines, "valuereceived"), number(lines, "tax"), number(lines, "taxAC"),
                number(lines, "taxLB"), number(lines, "altsupprorate") });
        return found;
    }
    // recvalue, tax and posted of an invoice; recvalue -1 when it does not exist.
    std::tuple<double, double, bool> altHeader(const QString& vendor, const QString& invoice)
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("apinhead"));
        header.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
        header.Open();
        if (!header.FindKey({ vendor, invoice }))
            return { -1, 0, false };
        return { number(header, "recvalue"), number(header, "tax"), fieldOf(header, "posted").AsBoolean() };
    }
    // ASSERT_TRUE returns from this helper only; a missing header marks the test as failed, but
    // the calling test goes on.
    void setHeaderPosted(const QString& vendor, const QString& invoice)
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("apinhead"));
        header.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
        header.Open();
        ASSERT_TRUE(header.FindKey({ vendor, invoice }));
        header.Edit();
        fieldOf(header, "posted").SetAsBoolean(true);
        header.Post();
    }
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    OrderEntryCompany company;
    // Vendors are compared in key form: FormatVendor pads "310" on the left to ten characters.
    // Messages to the user show the plain number instead.
    const QString steel = FormatVendor(QStringLiteral("310"));
    const QString oneTime = FormatVendor(QStringLiteral("900"));

private:
    bool taxInUse_ = false;
    int lineNo_ = 900000;
    int addonNo_ = 900000;
};

TEST_F(AltVendorInvoicesTest, TheAddonIsSpreadToTheCentOverTheLinesByValue)
{
    // Each case gives our lines' values, the add-on amount and the expected shares. For the first,
    // 300 of 400 takes 75.00 of 100, 100 of 400 takes 25.00, and a line of no value gets 0. A
    // negative add-on keeps its sign in the shares. Three equal lines cannot split 100 evenly, so
    // the last takes the remaining cent: 33.33 + 33.33 + 33.34.
    const struct {
        std::vector<double> values;
        double addon;
        std::vector<double> shares;
    } cases[] = {
        { { 300, 100, 0 }, 100, { 75, 25, 0 } },
        { { 1, 1, 2 }, 100, { 25, 25, 50 } },
        { { 95, 4, 1 }, 10, { 10, 0, 0 } },
        { { 300, 100, 0 }, 0, { 0, 0, 0 } },
        { { 300, 100 }, -100, { -75, -25 } },
        { { 1, 1, 1 }, 100, { 33.33, 33.33, 33.34 } },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // A new invoice number for each case keeps altLines from finding the lines of an earlier
        // one. The trace shows the number before the increment, so trace 0 belongs to F-1.
        const QString invoice = QStringLiteral("F-%1").arg(++n);
        {
            // The lines of the case before must go, or they would take part in the next spread.
            // Locate searches anew after each delete until none is left, and the braces close this
            // table before appendLines opens its own.
            TtbTable lines(&QZDM->KQDATA);
            lines.SetTableName(QStringLiteral("apintrans"));
            lines.Open();
            while (lines.Locate(QStringLiteral("invoiceno"), altOwnInvoice))
                lines.Delete();
        }
        appendLines(c.values);
        TtbTable addons(&QZDM->KQDATA);
        addons.SetTableName(QStringLiteral("apinaddchg"));
        addons.Open();
        // This add-on is never stored: CreateAltVendorInvoice takes the figures from the row being
        // entered, and Cancel drops it afterwards, so no add-on piles up between cases.
        addons.Append();
        fieldOf(addons, "addchgamt").SetAsFloat(c.addon);
        fieldOf(addons, "altsupplier").SetAsString(steel);
        fieldOf(addons, "altsupinvoice").SetAsString(invoice);
        // False means that the vendor is not a summary vendor; its invoice is posted at once, as
        // the header shows below.
        EXPECT_FALSE(CreateAltVendorInvoice(QZDM->KQDATA, addons, altOwnVendor, altOwnInvoice));
        addons.Cancel();
        const std::vector<AltLine> lines = altLines(steel, invoice);
        ASSERT_EQ(lines.size(), c.shares.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].value, c.shares[i]) << i;
            // The new line keeps our line's full value as its weight, not the share it was given.
            EXPECT_DOUBLE_EQ(lines[i].weight, c.values[i]) << i;
        }
        const auto [amount, tax, posted] = altHeader(steel, invoice);
        EXPECT_DOUBLE_EQ(amount, c.addon);
        EXPECT_TRUE(posted);
    }
}

TEST_F(AltVendorInvoicesTest, TheHeaderCarriesTheTaxAndTheLinesItsSplitByTheVendorsTaxColumn)
{
    appendLines({ 300, 100 }, QStringLiteral("ORT"));
    appendAddon(steel, QStringLiteral("F-10"), 100);
    createAll();
    std::vector<AltLine> lines = altLines(steel, QStringLiteral("F-10"));
    ASSERT_EQ(lines.size(), 2u);
    // 7.5 % of 75.00 and of 25.00, at the cent (halves to the even cent);
    // the vendor's own tax column by default.
    EXPECT_DOUBLE_EQ(lines[0].tax, 5.62);
    EXPECT_DOUBLE_EQ(lines[0].actual, 5.62);
    EXPECT_DOUBLE_EQ(lines[0].liability, 0);
    EXPECT_DOUBLE_EQ(lines[1].tax, 1.88);
    const auto [amount, tax, posted] = altHeader(steel, QStringLiteral("F-10"));
    EXPECT_DOUBLE_EQ(amount, 100);
    // The rounded line taxes add up to the tax on the whole amount: 5.62 + 1.88 = 7.50.
    EXPECT_DOUBLE_EQ(tax, 7.5);
    EXPECT_TRUE(posted);

    // A vendor whose taxes are the buyer's liability (VTAXCOL 2) takes them in the other column.
    const AltVendorTaxSplit split = SplitAltVendorTax(2.25, true);
    EXPECT_DOUBLE_EQ(split.actual, 0);
    EXPECT_DOUBLE_EQ(split.liability, 2.25);
}

TEST_F(AltVendorInvoicesTest, InvoicesThatExistAlreadyAreRefusedBeforePosting)
{
    appendLines({ 100 });
    const std::string prefix
        = "One of the addons on this invoice is for an additional suppliers invoice that "
          "already exists.\rThis invoice cannot be posted while this situation exists.\r"
          "Please find the addon for Supplier ";
    // An empty message means that nothing is refused. The same number F-1 may be used by two
    // different vendors, but not twice by one, and "f-1" counts as "F-1". The message names the
    // vendor without padding and the number as it was typed on the add-on that collides.
    const struct {
        std::vector<std::pair<QString, QString>> addons;
        std::string message;
    } cases[] = {
        { { { FormatVendor(QStringLiteral("310")), QStringLiteral("F-1") },
              { FormatVendor(QStringLiteral("200")), QStringLiteral("F-1") } },
            "" },
        { { { FormatVendor(QStringLiteral("310")), QStringLiteral("F-1") },
              { FormatVendor(QStringLiteral("310")), QStringLiteral("f-1") } },
            prefix + "310 Invoice Number f-1 and correct it." },
        // The host's payables hold vendor 200's invoice 4471.
        { { { FormatVendor(QStringLiteral("200")), QStringLiteral("4471") } },
            prefix + "200 Invoice Number 4471 and correct it." },
        // Our own invoice, in another letter case.
        { { { altOwnVendor, QStringLiteral("a-30001") } },
            prefix + "ACME Invoice Number a-30001 and correct it." },
    };
    for (const auto& c : cases) {
        TtbTable addons(&QZDM->KQDATA);
        addons.SetTableName(QStringLiteral("apinaddchg"));
        addons.Open();
        // Add-ons of the case before are removed first, since the check looks at the add-ons of
        // the whole invoice.
        while (addons.Locate(QStringLiteral("invoiceno"), altOwnInvoice))
            addons.Delete();
        for (const auto& [vendor, invoice] : c.addons)
            appendAddon(vendor, invoice, 10);
        EXPECT_EQ(
            refusal([] { CheckAltVendorInvoices(QZDM->KQDATA, altOwnVendor, altOwnInvoice); }), c.message);
    }
}

TEST_F(AltVendorInvoicesTest, ASummaryVendorsInvoiceStaysPendingAndOncePostedBlocksTheUnposting)
{
    appendLines({ 100 });
    appendAddon(steel, QStringLiteral("F-20"), 10);
    appendAddon(oneTime, QStringLiteral("S-20"), 5);
    // True because one of the two vendors, 900, is a summary vendor; the ordinary vendor 310 alone
    // would give false.
    EXPECT_TRUE(createAll());
    // altHeader gives false for a missing invoice too. That S-20 does exist is shown by the
    // FindKey in setHeaderPosted below.
    EXPECT_FALSE(std::get<2>(altHeader(oneTime, QStringLiteral("S-20"))));
    // Neither the pending S-20 nor the posted F-20 of the ordinary vendor stands in the way of
    // unposting.
    EXPECT_EQ(
        refusal([] { CheckAltVendorInvoicesRemovable(QZDM->KQDATA, altOwnVendor, altOwnInvoice); }), "");

    setHeaderPosted(oneTime, QStringLiteral("S-20"));
    EXPECT_EQ(refusal([] { CheckAltVendorInvoicesRemovable(QZDM->KQDATA, altOwnVendor, altOwnInvoice); }),
        "The invoice S-20 of summary vendor 900 created for an addon of this invoice has been posted.\r"
        "Unpost it before unposting this invoice.");

    // The removal goes ahead although the check has just refused, so code that unposts must run
    // the check first and stop on its refusal.
    RemoveAltVendorInvoices(QZDM->KQDATA, altOwnVendor, altOwnInvoice);
    // An amount of -1 is altHeader's sign that the header is gone; the lines must have gone with
    // it.
    EXPECT_EQ(std::get<0>(altHeader(steel, QStringLiteral("F-20"))), -1);
    EXPECT_TRUE(altLines(steel, QStringLiteral("F-20")).empty());
}

}
