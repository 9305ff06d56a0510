#pragma once
// The invoices of alternate vendors who bill an invoice's add-ons: checked
// before the invoice is posted, written by its posting, and guarded at its
// unposting. Each works on the invoice (vendor, number) as stored on the
// central database, through tables of its own, inside the caller's
// transaction where there is one.

#include <QString>

class TDataSet;
class TtbDatabase;

// Before posting: the add-ons of the invoice with an alternate vendor and an
// alternate invoice number must name invoices that do not exist yet. Two
// add-ons with one vendor and number, one that APINHEAD already holds (any
// letter case) or one the host's payables hold are refused with "One of the
// addons on this invoice is for an additional suppliers invoice that already
// exists." ... "Please find the addon for Supplier <vendor> Invoice Number
// <number> and correct it." Errors: Exception; nothing is written.
void CheckAltVendorInvoices(TtbDatabase& database, const QString& vendor, const QString& invoiceNumber);

// A line's tax in the alternate vendor's columns: the buyer's liability
// (taxLB) for a vendor with VTAXCOL 2, else the vendor's own (taxAC).
struct AltVendorTaxSplit {
    double actual = 0;
    double liability = 0;
};
AltVendorTaxSplit SplitAltVendorTax(double tax, bool liabilityVendor);

// TAPInv.CreateAltVendorInvoice for one add-on row (altsupplier not empty) of
// the invoice (vendor, invoiceNumber) being posted: the alternate vendor's
// header (amount = the add-on, tax = its lines' tax, the vendor's name and
// its terms' dates: receiving/AltVendorInvoiceHeader) and one line per line of
// the invoice, the add-on spread over them by their values to the cent (the
// shares add up to the add-on exactly); with the host's tax interface each
// line's tax from its tax group, at the cent, put in the actual or the
// liability column by the vendor's VTAXCOL. Returns true when the vendor is
// a summary vendor: its invoice then stays pending; any other is posted.
// Invoice line numbers come from APCTL; the caller keeps APCTL open.
bool CreateAltVendorInvoice(
    TtbDatabase& database, const TDataSet& addon, const QString& vendor, const QString& invoiceNumber);

// Before unposting: a summary vendor's invoice created by one of the
// invoice's add-ons that its user has posted (and not sent) holds stock and
// values of its own, so the unposting is refused with "The invoice <number>
// of summary vendor <vendor> created for an addon of this invoice has been
// posted." ... "Unpost it before unposting this invoice." Errors: Exception.
void CheckAltVendorInvoicesRemovable(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber);

// Unposting: deletes the alternate vendors' invoices (lines and header)
// created by the invoice's add-ons that were not sent; sent ones are kept.
void RemoveAltVendorInvoices(TtbDatabase& database, const QString& vendor, const QString& invoiceNumber);
