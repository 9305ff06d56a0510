/*
 * Ties an invoice line's tax rows to the shared TaxDistribution and, once the tax is split, works
 * out each row's add-on tax and writes the line's four totals. A split reads its figures through
 * lambdas that hold references, so the tables handed in must outlive it. Both finishing functions
 * first store a row still in edit, then walk whatever rows the table shows, so the table must
 * already be narrowed to the line's rows. The walk leaves the row cursor at the end. The prompt
 * choices live apart from this, in the registry.
 */
#include "invoices/InvoiceTaxDistribution.h"

#include <cmath>

#include <QString>

#include "data/Money.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/settings/Registry.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

QString invoicePromptKey(InvoiceTaxPromptKind kind)
{
    return kind == InvoiceTaxPromptKind::Confirmed
        ? QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\INVDISTax")
        : QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\INVscreenDISTax");
}

// Takes whole cents and turns them into currency only here, so no binary error builds up over the
// rows. The line is left in edit, not posted.
void writeInvoiceLineTotals(
    TtbTable& invoiceLine, qint64 actual, qint64 liability, qint64 ownActual, qint64 ownLiability)
{
    if (!editing(invoiceLine))
        invoiceLine.Edit();
    fieldaccess::set(invoiceLine, "taxAC", static_cast<double>(actual) / 100);
    fieldaccess::set(invoiceLine, "taxLB", static_cast<double>(liability) / 100);
    fieldaccess::set(invoiceLine, "rexTaxAC", static_cast<double>(ownActual) / 100);
    fieldaccess::set(invoiceLine, "recTaxLB", static_cast<double>(ownLiability) / 100);
}

// Rounds to the nearest cent instead of cutting: a product that comes out as 1233.9999 counts as
// 1234, where a cut would lose a cent.
qint64 centsIn(const TtbTable& rows, const char* name) { return std::llround(number(rows, name) * 100); }

}

int SavedInvoiceTaxPrompt(InvoiceTaxPromptKind kind)
{
    TRegistry registry;
    const QString value = QStringLiteral("prompt");
    if (!registry.OpenKey(invoicePromptKey(kind), true) || !registry.ValueExists(value))
        return 0;
    try {
        return registry.ReadInteger(value);
    } catch (const ERegistryException&) {
        // An unreadable value counts as the first choice.
        return 0;
    }
}

void SaveInvoiceTaxPrompt(InvoiceTaxPromptKind kind, int prompt)
{
    TRegistry registry;
    registry.OpenKey(invoicePromptKey(kind), true);
    registry.WriteInteger(QStringLiteral("prompt"), prompt);
}

std::pair<double, double> SplitAddonTax(double x, double rowActual, double rowLiability)
{
    // The divisor is tested in whole cents, so parts that cancel, such as 5.00 and -5.00, or a sum
    // that is mere binary noise never get divided by.
    const qint64 parts = std::llround((rowActual + rowLiability) * 100);
    if (parts == 0)
        return { rowActual, rowLiability };
    const double whole = RoundCentsAwayFromZero(x);
    // Only the liability is worked out by proportion; the actual part takes the remainder, so the
    // two add up to the rounded x. With x 9.00 over a row of actual 2.00 and liability 1.00, the
    // liability is 9 × 1 ÷ 3 = 3.00 and the actual 6.00.
    const double liability = RoundCentsAwayFromZero(whole * rowLiability / (rowActual + rowLiability));
    return { RoundCentsAwayFromZero(whole - liability), liability };
}

std::unique_ptr<TaxDistribution> ConfirmedLineTaxSplit(
    TtbTable& header, TtbTable& receiptLine, TtbTable& invoiceLine, TtbTable& rows)
{
    TaxLineBinding binding;
    binding.posted = [&header] { return fieldOf(header, "posted").AsBoolean(); };
    binding.lineTax = [&receiptLine] { return number(receiptLine, "confirmedtaxamount"); };
    binding.baseValue = [&receiptLine] { return number(receiptLine, "confirmedvalue"); };
    binding.group = [&receiptLine] { return text(receiptLine, "taxgroup"); };
    binding.vendor = [&header] { return text(header, "supplier"); };
    // Gives a new row the number of the invoice line that is current when the row is added, which
    // ties the row to that line.
    binding.fillNewRow = [&invoiceLine](TtbTable& row) {
        fieldOf(row, "invoicelineno").SetAsInteger(fieldOf(invoiceLine, "invoicelineno").AsLargeInt());
    };
    binding.rule = TaxShareRule::Invoice;
    return std::make_unique<TaxDistribution>(rows, std::move(binding));
}

std::unique_ptr<TaxDistribution> ScreenLineTaxSplit(TtbTable& header, TtbTable& invoiceLine, TtbTable& rows)
{
    TaxLineBinding binding;
    binding.posted = [&header] { return fieldOf(header, "posted").AsBoolean(); };
    // Tax, value and group all come from the invoice line itself, since a typed line has no
    // receipt line to read them from.
    binding.lineTax = [&invoiceLine] { return number(invoiceLine, "tax"); };
    binding.baseValue = [&invoiceLine] { return number(invoiceLine, "valuereceived"); };
    binding.group = [&invoiceLine] { return text(invoiceLine, "taxgroup"); };
    binding.vendor = [&header] { return text(header, "supplier"); };
    binding.fillNewRow = [&invoiceLine](TtbTable& row) {
        fieldOf(row, "invoicelineno").SetAsInteger(fieldOf(invoiceLine, "invoicelineno").AsLargeInt());
    };
    binding.rule = TaxShareRule::MissingTypesOnly;
    return std::make_unique<TaxDistribution>(rows, std::move(binding));
}

void FinishConfirmedLineTaxes(TtbTable& receiptLine, TtbTable& invoiceLine, TtbTable& rows)
{
    // A row still in edit is stored first, so that the walk below works on what was last entered.
    if (editing(rows))
        rows.Post();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // The rate comes as a percentage: at 8 percent, an add-on share of 100.00 carries 8.00 of
        // tax. A row of actual 3.00 and liability 1.00 then gets 6.00 and 2.00 of it.
        const double rate = TaxTypeRatePercent(text(rows, "TaxType")) / 100;
        const double actual = number(rows, "ActualTax");
        const double liability = number(rows, "LiabilityTa");
        const auto [receiptActual, receiptLiability]
            = SplitAddonTax(rate * number(receiptLine, "prorateamount"), actual, liability);
        // The same row parts divide both amounts; only the add-on share differs, the receipt
        // line's above and the invoice line's here.
        const auto [ownActual, ownLiability]
            = SplitAddonTax(rate * number(invoiceLine, "prorateamount"), actual, liability);
        rows.Edit();
        fieldaccess::set(rows, "ProrateAC", receiptActual);
        fieldaccess::set(rows, "ProrateLB", receiptLiability);
        fieldaccess::set(rows, "invproAC", ownActual);
        fieldaccess::set(rows, "invProLB", ownLiability);
        rows.Post();
    }
    // Must follow the loop, because the totals add the ProrateAC and ProrateLB just stored.
    SumInvoiceLineTaxes(invoiceLine, rows);
}

void FinishScreenLineTaxes(TtbTable& invoiceLine, TtbTable& rows)
{
    if (editing(rows))
        rows.Post();
    // The add-on tax enters the totals as the rows already hold it; it is not worked out again for
    // a typed line.
    SumInvoiceLineTaxes(invoiceLine, rows);
}

int SumInvoiceLineTaxes(TtbTable& invoiceLine, TtbTable& rows)
{
    qint64 actual = 0, liability = 0, ownActual = 0, ownLiability = 0;
    int count = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ownActual += centsIn(rows, "ActualTax");
        ownLiability += centsIn(rows, "LiabilityTa");
        // Rows of 3.00 + 0.50 and 1.00 + 0.25 give taxAC 4.75 but rexTaxAC 4.00. The invproAC and
        // invProLB columns stay out of all four totals.
        actual += centsIn(rows, "ActualTax") + centsIn(rows, "ProrateAC");
        liability += centsIn(rows, "LiabilityTa") + centsIn(rows, "ProrateLB");
        ++count;
    }
    // Runs without rows too, so a line whose rows are gone gets zeros in place of its former
    // totals.
    writeInvoiceLineTotals(invoiceLine, actual, liability, ownActual, ownLiability);
    return count;
}
