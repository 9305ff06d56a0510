#include "invoices/InvoiceTotals.h"

#include <utility>

#include <QLocale>

#include "data/Money.h"
#include "data/MoneyFormat.h"
#include "data/Proration.h"

InvoiceTotals ProrateInvoice(
    std::vector<InvoiceLineFigures>& lines, double ownTotal, double alternateTotal, bool taxInUse)
{
    std::vector<double> values;
    values.reserve(lines.size());
    for (const InvoiceLineFigures& line : lines)
        values.push_back(line.valuereceived);
    const std::vector<double> own = ProrateToCents(values, ownTotal);
    const std::vector<double> alternate = ProrateToCents(values, alternateTotal);
    InvoiceTotals totals;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        InvoiceLineFigures& line = lines[i];
        line.prorateamount = own[i];
        line.altsupprorate = alternate[i];
        totals.recvalue += line.valuereceived + line.prorateamount + line.recprorate;
        if (taxInUse)
            totals.tax += line.tax + line.proratetaxamt;
        totals.retention += line.retention;
        totals.proratetotal += line.prorateamount + line.recprorate;
        totals.addsupproratetot += line.altsupprorate + line.recadsupprorate;
    }
    totals.footers = InvoiceFooterSums(lines);
    // Sums of stored cents: rounding the sum removes the binary noise only.
    for (double* sum :
        { &totals.recvalue, &totals.tax, &totals.retention, &totals.proratetotal, &totals.addsupproratetot })
        *sum = RoundCurrency(*sum);
    return totals;
}

std::map<QString, double> InvoiceFooterSums(const std::vector<InvoiceLineFigures>& lines)
{
    // Each footer's field and the figure of a line it sums, summed as a
    // plain number and put in the map once, not looked up by name per line.
    static constexpr std::pair<const char*, double InvoiceLineFigures::*> footers[] = {
        { "ValueReceived", &InvoiceLineFigures::valuereceived }, { "tax", &InvoiceLineFigures::tax },
        { "proratetaxamt", &InvoiceLineFigures::proratetaxamt }, { "retention", &InvoiceLineFigures::retention },
        { "prorateamount", &InvoiceLineFigures::prorateamount }, { "recprorate", &InvoiceLineFigures::recprorate },
        { "altsupprorate", &InvoiceLineFigures::altsupprorate },
        { "recadsupprorate", &InvoiceLineFigures::recadsupprorate }, { "taxac", &InvoiceLineFigures::taxAC },
        { "taxlb", &InvoiceLineFigures::taxLB } };
    // Every footer has its sum, 0 without lines: an invoice without lines
    // shows nothing left over from the one shown before.
    std::map<QString, double> footer;
    for (const auto& [field, figure] : footers) {
        double sum = 0;
        for (const InvoiceLineFigures& line : lines)
            sum += line.*figure;
        // Sums of stored cents: rounding the sum removes the binary noise only.
        footer[QLatin1String(field)] = RoundCurrency(sum);
    }
    return footer;
}

QString FooterText(double amount)
{
    const QString text = MoneyText(amount);
    return text.size() > 15 ? QLocale().toString(amount, 'g', 12) : text;
}
