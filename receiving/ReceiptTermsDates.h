#pragma once
// Payment date, discount date and early-payment discount of a receipt or an
// invoice from its payment terms (ARTERMS) or, without terms, from the host
// vendor's payment settings. Fields a rule does not set keep their values.

#include <optional>

#include <QDate>
#include <QString>

class TDataSet;

struct TermsDates {
    std::optional<QDate> paydate;
    std::optional<QDate> discdate;
    std::optional<double> discount;
};

// ARTERMS: eonmflag 1 pays at the end of the next month, else numberofdays
// after the invoice date (when not 0); settlementdays gives the discount
// date; settlementdisc the discount percent (text that is not a number
// leaves the discount unset).
struct PaymentTerms {
    bool endOfNextMonth = false;
    int numberOfDays = 0;
    int settlementDays = 0;
    QString settlementPercent;
};
TermsDates DatesFromTerms(const PaymentTerms& terms, const QDate& invoiceDate, double receiptValue);

// The host vendor's VPMTDAY, VDAYTYP (1 days after the invoice date, 2 that
// day of the invoice's month or of the next when it has passed, 3 that day of
// the next month), VDSCDAY and VDSCPCT. Days 2 and 3 never give an invalid
// date: 31 becomes 30 in a 30-day month and February takes at most 28. Day
// type 2 moves to the next month when that day, so adjusted, is before the
// invoice date: a payment date is never before the invoice.
struct VendorPaymentTerms {
    int paymentDay = 0;
    int dayType = 0;
    int discountDays = 0;
    QString discountPercent;
};
TermsDates DatesFromVendor(const VendorPaymentTerms& vendor, const QDate& invoiceDate, double receiptValue);

// The current record of an ARTERMS table, and of the host's vendor file.
PaymentTerms PaymentTermsOf(const TDataSet& terms);
VendorPaymentTerms VendorPaymentTermsOf(const TDataSet& vendor);

// A document's dates (receipts and invoices alike): from terms, the
// document's ARTERMS record, when it has one (not null); else from the host
// vendor's payment settings; nothing when the host lacks the vendor.
std::optional<TermsDates> DocumentTermsDates(
    const TDataSet* terms, const QString& vendor, const QDate& invoiceDate, double value);
// Writes the dates that are set into document: the payment date into
// payField, the discount date into discField, the discount into "discount".
void PutTermsDates(TDataSet& document, const TermsDates& dates, const char* payField, const char* discField);
