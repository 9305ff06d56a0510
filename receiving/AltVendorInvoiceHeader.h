#pragma once
// The header of the invoice an alternate vendor gets for the add-on it bills
// on a receipt or an invoice. Beside the vendor, number and the dates the
// add-on gives, it carries what every invoice header carries: its totals,
// equal to its lines', so that payables and the invoice window show what the
// lines add up to, the host vendor's name, and the discount and payment
// dates that vendor's terms give, as the receipt's own invoice gets them
// from its vendor.

class TDataSet;

// Fills header (being edited or appended, its supplier and invdate set)
// with the totals of its lines (amount without tax, tax), the vendor's name
// (none for a summary vendor, whose name is entered on its documents), the
// accounting date when the add-on gave none (the invoice date) and the
// terms' payment date, discount date and discount. A vendor the host does
// not hold gives no name and no terms.
void FillAltVendorInvoiceHeader(TDataSet& header, double amount, double tax);
