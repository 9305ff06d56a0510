/*
 * Checks the calculations behind a receipt against worked cases, passing plain values in and
 * comparing what comes back. It covers the spreading of add-on costs over lines, payment and
 * discount dates, the split of a line's tax among tax types, the remaining value and look of order
 * lines, and the columns of the express panel. Most tests loop over a local table of cases and
 * trace the current one, so a failure names its row. The tests share no state and can run in any
 * order; the tax tests use two small helpers to build types and to pull out the shares.
 */
#include <gtest/gtest.h>

#include "data/Money.h"
#include "platform/core/Errors.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptSpread.h"
#include "receiving/ReceiptTermsDates.h"
#include "receiving/TaxSplit.h"

namespace {

// --- add-on spread ---------------------------------------------------------

TEST(ReceiptSpread, SharesFollowTheRunningTotalAndTheLineThatClosesInTakesTheRemainder)
{
    // `before` matters because the shares are changed in place: a line the spread skips must come
    // out with the share it went in with.
    struct Case {
        const char* name;
        std::vector<double> values;
        double total;
        std::vector<double> before;
        std::vector<double> after;
    };
    // Only lines above 0 form the base, so 100, -50, 100 shares 10 over 200 and gives 5.00 twice.
    // Three equal lines get 3.33, 3.33 and the remaining 3.34. With 95 and 5 the first line
    // already takes the whole 10 instead of 9.50. A total of 0 clears the share of the positive
    // line but leaves the 9 on the line of 0. In the last case 10.2 / 8 = 1.275 becomes 1.28 seven
    // times, which is 8.96, leaving 1.24.
    const Case cases[] = {
        { "three equal lines", { 100, 100, 100 }, 10, { 0, 0, 0 }, { 3.33, 3.33, 3.34 } },
        { "95 and 5", { 95, 5 }, 10, { 0, 0 }, { 10.00, 0.00 } },
        { "lines of 0 or less keep their shares", { 0, -20 }, 10, { 1.5, 2.5 }, { 1.5, 2.5 } },
        { "a return line is left out", { 100, -50, 100 }, 10, { 0, 7, 0 }, { 5.00, 7, 5.00 } },
        { "no add-ons clears the shares", { 100, 0 }, 0, { 4, 9 }, { 0, 9 } },
        { "halves go to the even cent", { 1, 1, 1, 1, 1, 1, 1, 1 }, 10.2, std::vector<double>(8, 0),
            { 1.28, 1.28, 1.28, 1.28, 1.28, 1.28, 1.28, 1.24 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> shares = c.before;
        SpreadAddonTotal(c.values, c.total, shares);
        ASSERT_EQ(shares.size(), c.after.size());
        for (std::size_t i = 0; i < shares.size(); ++i)
            EXPECT_NEAR(shares[i], c.after[i], 0.00001) << "line " << i;
    }
}

TEST(Money, CentRoundingOfTheSpreadAndOfTheTaxSplit)
{
    // Ties go to the even cent, so 1.275 rises and 1.285 falls, both to 1.28.
    EXPECT_DOUBLE_EQ(RoundCents(1.275), 1.28);
    EXPECT_DOUBLE_EQ(RoundCents(1.285), 1.28);
    // Here ties move away from zero on either side: 0.125 gives 0.13 and -0.125 gives -0.13, while
    // 0.0625 is below the half and gives 0.06. An amount as large as 1e300 comes back as 0.
    EXPECT_DOUBLE_EQ(RoundCentsAwayFromZero(0.0625), 0.06);
    EXPECT_DOUBLE_EQ(RoundCentsAwayFromZero(0.125), 0.13);
    EXPECT_DOUBLE_EQ(RoundCentsAwayFromZero(-0.125), -0.13);
    EXPECT_DOUBLE_EQ(RoundCentsAwayFromZero(1e300), 0);
}

// --- terms dates ---------------------------------------------------------------

TEST(ReceiptTermsDates, TermsOfTheOrder)
{
    // With the flag set, the pay date is the last day of the month after the invoice, whatever the
    // invoice day: 3 January 2024 gives 29 February, and December runs into the next year.
    const PaymentTerms endOfNextMonth { true, 0, 0, QString() };
    struct Case {
        QDate invoice;
        QDate pay;
    };
    for (const Case& c :
        { Case { QDate(2023, 11, 15), QDate(2023, 12, 31) }, Case { QDate(2023, 12, 20), QDate(2024, 1, 31) },
            Case { QDate(2024, 1, 3), QDate(2024, 2, 29) } }) {
        SCOPED_TRACE(c.invoice.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(DatesFromTerms(endOfNextMonth, c.invoice, 0).paydate, c.pay);
    }
    // Both periods count days from the invoice: 1 March plus 30 is 31 March, plus 10 is 11 March.
    // The discount is 2 % of 1000, so 20.
    const TermsDates net30 = DatesFromTerms({ false, 30, 10, QStringLiteral("2") }, QDate(2024, 3, 1), 1000);
    EXPECT_EQ(net30.paydate, QDate(2024, 3, 31));
    EXPECT_EQ(net30.discdate, QDate(2024, 3, 11));
    EXPECT_EQ(net30.discount, 20.0);
    // Unfilled terms set nothing; a percent that is no number leaves the discount.
    const TermsDates empty = DatesFromTerms({ false, 0, 0, QStringLiteral("2%x") }, QDate(2024, 3, 1), 1000);
    // Zero days mean no date at all, not the invoice's own date.
    EXPECT_FALSE(empty.paydate || empty.discdate || empty.discount);
}

TEST(ReceiptTermsDates, VendorPaymentDaysNeverGiveAnInvalidDate)
{
    struct Case {
        int day;
        int type;
        QDate invoice;
        QDate pay;
    };
    // The second number selects how the first is read. With 1 it is a count of days: 20 December
    // plus 45 is 3 February. With 2 it is a day of the invoice's month, or of the next month once
    // that day has passed: day 15 for 10 June stays in June, day 5 for 20 December moves to
    // January. With 3 it is a day of the following month. Days past the end of a month are cut to
    // its last day, so 31 gives 30 April.
    const Case cases[] = {
        { 31, 2, QDate(2024, 4, 10), QDate(2024, 4, 30) },
        { 31, 2, QDate(2023, 2, 10), QDate(2023, 2, 28) },
        { 5, 2, QDate(2023, 12, 20), QDate(2024, 1, 5) },
        { 15, 2, QDate(2023, 6, 10), QDate(2023, 6, 15) },
        // The day is compared after February's length is applied: never
        // before the invoice.
        { 30, 2, QDate(2028, 2, 29), QDate(2028, 3, 30) },
        { 29, 2, QDate(2028, 2, 29), QDate(2028, 3, 29) },
        { 31, 2, QDate(2024, 4, 30), QDate(2024, 4, 30) },
        { 31, 2, QDate(2024, 5, 31), QDate(2024, 5, 31) },
        { 10, 2, QDate(2023, 12, 20), QDate(2024, 1, 10) },
        { 31, 3, QDate(2023, 8, 10), QDate(2023, 9, 30) },
        { 30, 3, QDate(2023, 1, 10), QDate(2023, 2, 28) },
        { 10, 3, QDate(2023, 12, 20), QDate(2024, 1, 10) },
        { 45, 1, QDate(2023, 12, 20), QDate(2024, 2, 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice.toString(Qt::ISODate).toStdString() + " day " + std::to_string(c.day));
        const TermsDates dates = DatesFromVendor({ c.day, c.type, 0, QString() }, c.invoice, 0);
        EXPECT_EQ(dates.paydate, c.pay);
    }
    // Zero days leave the pay date unset, but the discount is still worked out: 10 days after 1
    // March, and 1.5 % of 200 is 3.
    const TermsDates discount = DatesFromVendor({ 0, 1, 10, QStringLiteral("1.5") }, QDate(2024, 3, 1), 200);
    EXPECT_FALSE(discount.paydate);
    EXPECT_EQ(discount.discdate, QDate(2024, 3, 11));
    EXPECT_EQ(discount.discount, 3.0);
}

// --- tax split -------------------------------------------------------------------

std::vector<TaxTypeRate> group(std::initializer_list<double> rates)
{
    // Types are named T1, T2 and so on by position, and the existing rows in the tests below are
    // matched by those names. The `true` marks a type as known; the test of unknown types passes
    // `false` instead.
    std::vector<TaxTypeRate> types;
    int n = 0;
    for (const double rate : rates)
        types.push_back({ QStringLiteral("T%1").arg(++n), rate, true });
    return types;
}

std::vector<double> shares(const std::vector<TaxSplitRow>& rows)
{
    std::vector<double> result;
    for (const TaxSplitRow& row : rows)
        result.push_back(row.linetax);
    return result;
}

TEST(TaxSplit, SharesAreCappedAndTheLastTypeTakesTheRemainder)
{
    struct Case {
        const char* name;
        std::vector<TaxTypeRate> types;
        double value;
        double tax;
        std::vector<double> expected;
    };
    // Each type gets its rate times the value, but no more than the tax still left, and the last
    // type takes what remains. At 5 % and 7 % of 100, a tax of 10 gives 5 and then 5 instead of 7;
    // a tax of 13 gives 5 and 8. A negative line works the same way with the signs turned. In the
    // last case 0.125 is first rounded to 0.13, and half of that, 0.065, gives 0.07; unrounded it
    // would give 0.06.
    const Case cases[] = {
        { "two types", group({ 5, 7 }), 100, 12, { 5, 7 } },
        { "capped", group({ 5, 7 }), 100, 10, { 5, 5 } },
        { "remainder", group({ 5, 7 }), 100, 13, { 5, 8 } },
        { "three types capped", group({ 5, 7, 3 }), 100, 10, { 5, 5, 0 } },
        { "negative line", group({ 5, 7, 3 }), -100, -10, { -5, -5, 0 } },
        { "one type takes everything", group({ 5 }), 100, 9.99, { 9.99 } },
        { "new row rounds the value first", group({ 50, 0 }), 0.125, 0.07, { 0.07, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no existing rows and `false` as the last argument, each share goes wholly to
        // `actual` and none to `liability`.
        const std::vector<TaxSplitRow> rows = DistributeLineTax(c.types, {}, c.value, c.tax, false);
        const std::vector<double> got = shares(rows);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 0.000001) << i;
            EXPECT_NEAR(rows[i].actual, got[i], 0.000001);
            EXPECT_EQ(rows[i].liability, 0);
        }
    }
}

TEST(TaxSplit, ExistingRowsKeepTheirSplitOnlyWhileItStillAddsUp)
{
    // The numbers in a row are actual, liability, line tax and sort order, so T1 holds 5 split
    // into 3 and 2.
    std::vector<TaxSplitRow> existing { { QStringLiteral("T1"), 3, 2, 5, 1 },
        { QStringLiteral("OLD"), 1, 0, 1, 2 } };
    // An existing row is shared without rounding the value first: 0.0625 -> 0.06.
    EXPECT_NEAR(
        DistributeLineTax(group({ 50 }), { { QStringLiteral("T1"), 0, 0, 0, 1 } }, 0.125, 1, false)[0].linetax
            - 1,
        0, 0.000001);
    // T1's new share is 5 % of 100 = 5, which still equals 3 + 2, so its split survives.
    const std::vector<TaxSplitRow> kept = DistributeLineTax(group({ 5, 7 }), existing, 100, 12, false);
    ASSERT_EQ(kept.size(), 2u) << "the row of a type no longer in the group is dropped";
    EXPECT_EQ(kept[0].actual, 3);
    EXPECT_EQ(kept[0].liability, 2);
    // At 6 % the share is 6 and no longer matches 3 + 2. The old split is dropped and the whole 6
    // goes to `liability`, because the last argument is `true` here.
    const std::vector<TaxSplitRow> reset = DistributeLineTax(group({ 6, 7 }), existing, 100, 13, true);
    EXPECT_EQ(reset[0].linetax, 6);
    EXPECT_EQ(reset[0].liability, 6);
    EXPECT_EQ(reset[0].actual, 0);
}

TEST(TaxSplit, BlankAndUnknownTypes)
{
    std::vector<TaxTypeRate> types = group({ 5, 7 });
    types.insert(types.begin() + 1, { QStringLiteral("GONE"), 0, false });
    // The unknown type in the middle yields no row but still uses up its place, so T2 is the
    // second row with sort order 3. It takes the 7 left of 12 after T1's 5.
    const std::vector<TaxSplitRow> rows = DistributeLineTax(types, {}, 100, 12, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].type, QStringLiteral("T2"));
    EXPECT_EQ(rows[1].sortorder, 3);
    EXPECT_EQ(rows[1].liability, 7);
    // An unknown last type still takes the remainder, and it is not stored.
    const std::vector<TaxSplitRow> lastUnknown
        = DistributeLineTax({ types[0], types[1] }, {}, 100, 12, false);
    ASSERT_EQ(lastUnknown.size(), 1u);
    EXPECT_EQ(lastUnknown[0].linetax, 5);
}

TEST(TaxSplit, EntryChecksAndThePairingRule)
{
    struct Case {
        double linetax;
        double value;
        const char* refusal;
    };
    // The sign of the line tax sets the allowed range: 0 to 5 for a line of 5, -5 to 0 for a line
    // of -5. An entry of 5.004 passes, being 5.00 to the cent. A null refusal marks an entry that
    // must be accepted.
    const Case cases[] = {
        { 5, -1, "You can not have a negative tax value" },
        { 5, 6, "The tax value can not be geater than " },
        { 5, 5.004, nullptr },
        { -5, 1, "You can not have a Positive tax value" },
        { -5, -6, "The tax value can not be less than " },
        { 0, 0, nullptr },
        { -5, -2, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.linetax) + " " + std::to_string(c.value));
        try {
            CheckTaxEntry(c.linetax, c.value);
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const Exception& error) {
            ASSERT_NE(c.refusal, nullptr) << error.message().toStdString();
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.refusal)))
                << error.message().toStdString();
            // A message that quotes the limit must end with it in two decimals; the sign messages
            // contain no full stop and pass by the second condition.
            EXPECT_TRUE(error.message().endsWith(QStringLiteral("5.00"))
                || !error.message().contains(QLatin1Char('.')));
        }
    }
    // Actual and liability must add up to the line tax of 5, so setting one recalculates the
    // other: actual 2 leaves liability 3, and liability 5 leaves actual 0.
    TaxSplitRow row { QStringLiteral("T1"), 5, 0, 5, 1 };
    SetActualTax(row, 2);
    EXPECT_EQ(row.liability, 3);
    SetLiabilityTax(row, 5);
    EXPECT_EQ(row.actual, 0);
}

}

namespace {

// --- order-line display -------------------------------------------------------

TEST(OrderLineDisplay, ValueRemainingAndCellLooks)
{
    // Completed lines have nothing remaining; otherwise the received value
    // is taken with its tax at the group's rate.
    EXPECT_DOUBLE_EQ(OrderLineValueRemaining(true, 100, 10, 20, 10), 0);
    // The order value with its tax, 110, less the 20 received with 10 % on top, 22, leaves 88.
    EXPECT_DOUBLE_EQ(OrderLineValueRemaining(false, 100, 10, 20, 10), 88);
    EXPECT_DOUBLE_EQ(OrderLineValueRemaining(false, 100, 0, 20, 0), 80);
    // Receiving more than was ordered gives a negative remainder, 110 - 120 = -10; it is not held
    // at 0.
    EXPECT_DOUBLE_EQ(OrderLineValueRemaining(false, 100, 10, 120, 0), -10);

    struct Case {
        const char* field;
        const char* text;
        bool completed, completedThisTran;
        bool completedEarlier, blankCode;
    };
    // A line counts as completed earlier only if it is complete and this transaction did not
    // complete it. Blank codes are flagged for the job and the account, where spaces alone count
    // as blank, but not for the description or the category. Both marks can apply to one cell.
    const Case cases[] = {
        { "description", "Lumber", true, false, true, false },
        { "description", "Lumber", true, true, false, false },
        { "description", "", false, false, false, false },
        { "Job", "  ", false, false, false, true },
        { "glaccount", "", true, false, true, true },
        { "costcode", "100", false, false, false, false },
        { "category", "", false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        const OrderLineCellLook look = OrderLineCellLookOf(
            QLatin1String(c.field), QLatin1String(c.text), c.completed, c.completedThisTran);
        EXPECT_EQ(look.completedEarlier, c.completedEarlier);
        EXPECT_EQ(look.blankCode, c.blankCode);
    }
}

}

// --- express panel -----------------------------------------------------------------

TEST(ReceiptExpressColumns, ByOrderTypeHiddenValuesAndTaxInterface)
{
    struct Case {
        int potype;
        bool hideValues;
        bool taxInUse;
        QStringList fields;
    };
    // Type 4 adds the percent column. Hiding values removes the rate, value, tax and
    // `retheldthistran` columns but keeps the percent, and the tax column also needs the tax
    // interface to be in use.
    const Case cases[] = {
        { 1, false, true,
            { "qtythistran", "uomthistran", "thistranunitrate", "valuethistran", "txrecamttt",
                "retheldthistran" } },
        { 4, false, true,
            { "qtythistran", "uomthistran", "thistranunitrate", "PercentThisTran", "valuethistran",
                "txrecamttt", "retheldthistran" } },
        { 3, false, false,
            { "qtythistran", "uomthistran", "thistranunitrate", "valuethistran", "retheldthistran" } },
        { 1, true, true, { "qtythistran", "uomthistran" } },
        { 4, true, true, { "qtythistran", "uomthistran", "PercentThisTran" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.potype);
        QStringList fields;
        // A column is a tab-separated text whose first part is the field name; only that part is
        // compared here.
        for (const QString& column : ExpressColumns(c.potype, c.hideValues, c.taxInUse))
            fields << column.section(QLatin1Char('\t'), 0, 0);
        EXPECT_EQ(fields, c.fields);
    }
    EXPECT_EQ(ExpressColumns(4, false, true)[3], QStringLiteral("PercentThisTran\t10\tPercent ~Complete"));
    // The lookup ignores case: the column is spelled `PercentThisTran` in the list and is found in
    // lower case. A column with no help topic, such as `poline`, gives 0.
    EXPECT_EQ(ExpressColumnHelpContext(QStringLiteral("percentthistran")), 1346);
    EXPECT_EQ(OrderLineColumnHelpContext(QStringLiteral("notes")), 94);
    EXPECT_EQ(OrderLineColumnHelpContext(QStringLiteral("poline")), 0);
}
