// The arithmetic of invoices: the add-on proration stored in cents, the
// invoice totals, the terms dates and the status text.
#include "invoices/InvoiceTotals.h"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "data/Proration.h"
#include "invoices/InvoiceRecords.h"
#include "receiving/ReceiptTermsDates.h"

namespace {

// Runs hand-worked figures through the invoice arithmetic and compares money as whole cents, so
// binary fractions cannot upset an equality. The proration is tested alone first, then as part of
// whole invoices, where the header totals must also equal the sums of the lines rewritten by the
// same call. Due dates, a percentage discount and the status text follow. The case tables name
// each row with SCOPED_TRACE, so a failure tells which figures it came from.
long long cents(double amount) { return std::llround(amount * 100.0); }

// The expected shares stand in the same order as the line values, one for each line, including a 0
// for lines that take nothing.
struct ProrationCase {
    const char* name;
    std::vector<double> values;
    double total;
    std::vector<double> shares;
};

}

TEST(InvoiceProration, SharesAreStoredInCentsAndAddUpToTheTotal)
{
    // In the sevenths, 100 / 7 is 14.2857, stored as 14.29 on six lines; these make 85.74, which
    // leaves 14.26 for the last. The negative total works the same way: -33.33 twice leaves
    // -33.34.
    const std::vector<ProrationCase> cases = {
        // The cumulative 99.95 is within 1.00 of the total: the second line takes the remainder.
        { "remainder line", { 1000, 1000, 1 }, 100.00, { 49.98, 50.02, 0.00 } },
        // Stored naively this would be 33.33 three times, 0.01 short.
        { "thirds", { 300, 300, 300 }, 100.00, { 33.33, 33.33, 33.34 } },
        { "sevenths", { 10, 10, 10, 10, 10, 10, 10 }, 100.00,
            { 14.29, 14.29, 14.29, 14.29, 14.29, 14.29, 14.26 } },
        { "halves of a cent", { 49.975, 50.025 }, 100.00, { 49.98, 50.02 } },
        { "credit line takes nothing", { 500, -50, 500 }, 10.00, { 5.00, 0.00, 5.00 } },
        { "all lines 0", { 0, 0 }, 25.00, { 0, 0 } },
        { "no add-ons", { 100, 200 }, 0.00, { 0, 0 } },
        { "negative total (credit add-on)", { 300, 300, 300 }, -100.00, { -33.33, -33.33, -33.34 } },
    };
    for (const ProrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> shares = ProrateToCents(c.values, c.total);
        // Stops here on a size mismatch, because the loop indexes the expected shares by the
        // position in the result.
        ASSERT_EQ(shares.size(), c.shares.size());
        long long sum = 0;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            EXPECT_EQ(cents(shares[i]), cents(c.shares[i])) << "line " << i;
            // The comparison above rounds first, so an unrounded 33.3333 would pass it; this one
            // demands that the stored figure itself is a whole number of cents.
            EXPECT_DOUBLE_EQ(shares[i], double(cents(shares[i])) / 100.0)
                << "line " << i << " is not in cents";
            sum += cents(shares[i]);
        }
        // With no line above 0 there is nothing to carry the add-on, so the shares add up to 0
        // even for a total of 25.00.
        const bool anyValue = std::any_of(c.values.begin(), c.values.end(), [](double v) { return v > 0; });
        EXPECT_EQ(sum, anyValue ? cents(c.total) : 0);
    }
}

TEST(InvoiceProration, TotalsAreTheSumsOfTheStoredLines)
{
    struct TotalsCase {
        const char* name;
        std::vector<InvoiceLineFigures> lines;
        double own, alternate;
        bool taxInUse;
        InvoiceTotals expected;
    };
    // Builds a line from the figures a case cares about; the rest default to 0.
    const auto line = [](double value, double recprorate = 0, double tax = 0, double prorateTax = 0,
                          double retention = 0) {
        InvoiceLineFigures figures;
        figures.valuereceived = value;
        figures.recprorate = recprorate;
        figures.tax = tax;
        figures.proratetaxamt = prorateTax;
        figures.retention = retention;
        figures.prorateamount = 7.77; // a stale share, to be replaced
        return figures;
    };
    const auto totals = [](double recvalue, double tax, double retention, double own, double alternate) {
        InvoiceTotals t;
        t.recvalue = recvalue;
        t.tax = tax;
        t.retention = retention;
        t.proratetotal = own;
        t.addsupproratetot = alternate;
        return t;
    };
    // The thirds give 3 x 300 + 100 = 1000: the alternate vendor's 10 is kept out of the amount.
    // Their tax is 3 x 15 + 1.5 = 46.5. The credit line gives 950 + 10 + 2.5 = 962.5, of which
    // 12.5 is add-ons. Retainage is totalled apart, 107 + 50 = 157, and not taken off the 1500.
    const std::vector<TotalsCase> cases = {
        { "thirds, own and alternate", { line(300, 0, 15), line(300, 0, 15), line(300, 0, 15, 1.5) }, 100, 10,
            true, totals(1000, 46.5, 0, 100, 10) },
        { "tax interface off", { line(300, 0, 15), line(300, 0, 15) }, 0, 0, false, totals(600, 0, 0, 0, 0) },
        // A credit line lowers the amount by its value plus its receipt add-on share.
        { "credit line", { line(500), line(-50, 2.5), line(500) }, 10, 0, true,
            totals(962.5, 0, 0, 12.5, 0) },
        // The last add-on removed: every share goes, the receipt shares stay in the total.
        { "last add-on removed", { line(400, 4), line(600, 6) }, 0, 0, true, totals(1010, 0, 0, 10, 0) },
        { "all lines 0", { line(0, 3), line(0, 2) }, 50, 0, true, totals(5, 0, 0, 5, 0) },
        { "retainage", { line(1000, 0, 70, 0, 107), line(500, 0, 0, 0, 50) }, 0, 0, true,
            totals(1500, 70, 157, 0, 0) },
    };
    // Taken by value because ProrateInvoice rewrites the lines in place, and the sums below read
    // the rewritten figures.
    for (TotalsCase c : cases) {
        SCOPED_TRACE(c.name);
        const InvoiceTotals result = ProrateInvoice(c.lines, c.own, c.alternate, c.taxInUse);
        EXPECT_EQ(cents(result.recvalue), cents(c.expected.recvalue));
        EXPECT_EQ(cents(result.tax), cents(c.expected.tax));
        EXPECT_EQ(cents(result.retention), cents(c.expected.retention));
        EXPECT_EQ(cents(result.proratetotal), cents(c.expected.proratetotal));
        EXPECT_EQ(cents(result.addsupproratetot), cents(c.expected.addsupproratetot));
        // The header equals the sums of what the lines store.
        double amount = 0, own = 0;
        for (const InvoiceLineFigures& l : c.lines) {
            amount += l.valuereceived + l.prorateamount + l.recprorate;
            own += l.prorateamount + l.recprorate;
            // A line of 0 or less takes no share, so the stale 7.77 must have been cleared to
            // exactly 0.
            if (l.valuereceived <= 0) {
                EXPECT_EQ(l.prorateamount, 0.0);
            }
        }
        EXPECT_EQ(cents(amount), cents(result.recvalue));
        EXPECT_EQ(cents(own), cents(result.proratetotal));
        // The header's add-on total covers two grid columns, so their footers have to be added: 10
        // + 2.50 in the credit case.
        EXPECT_EQ(cents(result.footers.at(QStringLiteral("prorateamount"))
                      + result.footers.at(QStringLiteral("recprorate"))),
            cents(result.proratetotal));
    }
}

TEST(InvoiceTerms, DueDatesFromTermsAndVendorDayTypes)
{
    struct TermsCase {
        const char* name;
        bool endOfNextMonth;
        int dayType, paymentDay;
        QDate invoiceDate, due;
    };
    // Type 1 adds days, type 2 takes the payment day in the invoice's month or the next one once
    // it has passed, and type 3 takes it in the next month. A day beyond the month's end is cut
    // back. For the vendor types February ends on the 28th even in 2024, while end of next month
    // gives the 29th.
    const std::vector<TermsCase> cases = {
        { "end of next month, leap February", true, 0, 0, QDate(2024, 1, 15), QDate(2024, 2, 29) },
        { "end of next month, February", true, 0, 0, QDate(2023, 1, 15), QDate(2023, 2, 28) },
        { "end of next month from December", true, 0, 0, QDate(2023, 12, 10), QDate(2024, 1, 31) },
        { "type 1, days on", false, 1, 30, QDate(2024, 3, 1), QDate(2024, 3, 31) },
        { "type 2, 31 in April", false, 2, 31, QDate(2024, 4, 15), QDate(2024, 4, 30) },
        { "type 2, 31 in February of a leap year", false, 2, 31, QDate(2024, 2, 15), QDate(2024, 2, 28) },
        { "type 2, 31 in December", false, 2, 31, QDate(2023, 12, 15), QDate(2023, 12, 31) },
        { "type 2, day passed in December", false, 2, 10, QDate(2023, 12, 20), QDate(2024, 1, 10) },
        { "type 3, 31 into April", false, 3, 31, QDate(2024, 3, 15), QDate(2024, 4, 30) },
        { "type 3, 31 into February", false, 3, 31, QDate(2024, 1, 15), QDate(2024, 2, 28) },
        { "type 3, 31 from December", false, 3, 31, QDate(2023, 12, 15), QDate(2024, 1, 31) },
    };
    for (const TermsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TermsDates dates = c.endOfNextMonth
            ? DatesFromTerms(PaymentTerms { true, 0, 0, QString() }, c.invoiceDate, 100)
            : DatesFromVendor(
                VendorPaymentTerms { c.paymentDay, c.dayType, 0, QString() }, c.invoiceDate, 100);
        ASSERT_TRUE(dates.paydate.has_value());
        EXPECT_EQ(*dates.paydate, c.due);
    }
    // Thirty days net, ten days for the discount, and the percentage passed as text: 2% of 1234.56
    // is 24.6912, left unrounded.
    const TermsDates net30
        = DatesFromTerms(PaymentTerms { false, 30, 10, QStringLiteral("2") }, QDate(2024, 3, 1), 1234.56);
    EXPECT_EQ(*net30.paydate, QDate(2024, 3, 31));
    EXPECT_EQ(*net30.discdate, QDate(2024, 3, 11));
    EXPECT_DOUBLE_EQ(*net30.discount, 24.6912);
}

TEST(InvoiceRecords, StatusTextAndGrandTotal)
{
    // The voided flag wins over the posted one, and a blank invoice number gives no text whatever
    // the flags say.
    EXPECT_EQ(InvoiceStatusText(QStringLiteral("A-1"), true, true), QStringLiteral("Voided"));
    EXPECT_EQ(InvoiceStatusText(QStringLiteral("A-1"), true, false), QStringLiteral("Posted"));
    EXPECT_EQ(InvoiceStatusText(QStringLiteral("A-1"), false, false), QStringLiteral("Pending"));
    EXPECT_EQ(InvoiceStatusText(QStringLiteral("  "), true, true), QString());
    EXPECT_DOUBLE_EQ(InvoiceGrandTotal(1000, 70), 1070);
}
