#pragma once
// The proration of an invoice's add-ons over its lines and the invoice's
// totals, as plain arithmetic over the lines' figures (TAPInv.RecalcTotals
// reads the lines, calls this and writes back what changed).

#include <map>
#include <vector>

#include <QString>

// The figures of one invoice line that the totals read and write.
struct InvoiceLineFigures {
    double valuereceived = 0;
    double prorateamount = 0; // share of the invoice's own add-ons (written)
    double altsupprorate = 0; // share of the alternate vendors' add-ons (written)
    double recprorate = 0;
    double recadsupprorate = 0;
    double tax = 0;
    double proratetaxamt = 0;
    double retention = 0;
    double taxAC = 0;
    double taxLB = 0;
};

struct InvoiceTotals {
    double recvalue = 0;
    double tax = 0;
    double retention = 0;
    double proratetotal = 0;
    double addsupproratetot = 0;
    // Column footers by field name: ValueReceived, tax, proratetaxamt,
    // retention, prorateamount, recprorate, altsupprorate, recadsupprorate,
    // taxac, taxlb.
    std::map<QString, double> footers;
};

// Spreads ownTotal and alternateTotal over the lines with a value above 0
// (ProrateToCents: shares in cents that add up to each total exactly); lines
// of 0 or below get no share. Then sums the invoice: amount = values + own
// shares + receipt add-on shares; tax = line tax + add-on tax only when
// taxInUse; retainage; own and alternate add-on totals including the shares
// the receipt lines carried. Writes the new shares into lines.
InvoiceTotals ProrateInvoice(
    std::vector<InvoiceLineFigures>& lines, double ownTotal, double alternateTotal, bool taxInUse);

// The column footers of lines as stored (InvoiceTotals::footers): every
// footer's sum, 0 for one no line fills.
std::map<QString, double> InvoiceFooterSums(const std::vector<InvoiceLineFigures>& lines);

// "%1" of amount with two decimals and at most 12 significant digits, as the
// grid's footers show money.
QString FooterText(double amount);
