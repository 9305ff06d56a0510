/*
 * Works out when a receipt or invoice is due, until when a discount applies and how much it is.
 * DocumentTermsDates picks the source, copies its record into a plain struct and hands that to the
 * matching rule function. Results a rule cannot give stay empty in TermsDates, and PutTermsDates
 * then skips those fields.
 */
#include "receiving/ReceiptTermsDates.h"

#include <algorithm>

#include "data/Money.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "platform/db/DataSet.h"

namespace {

// 2.5 percent of 200 gives 5.00. A percent of 0 is a valid number and gives a discount of 0, which
// is written, unlike an unset one.
std::optional<double> discountOf(const QString& percentText, double receiptValue)
{
    bool ok = false;
    const double percent = percentText.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return RoundCurrency(percent / 100.0 * receiptValue);
}

// Day `day` of the month of `month`, with the month-end rules of the vendor day types.
QDate dayOfMonth(const QDate& month, int day)
{
    const int m = month.month();
    if (day == 31 && (m == 4 || m == 6 || m == 9 || m == 11))
        day = 30;
    // February stops at 28 in leap years too.
    if (m == 2 && day > 28)
        day = 28;
    // The clamp catches what the rules above let through: a negative day becomes 1, and 45 in
    // April becomes 30.
    return QDate(month.year(), m, std::clamp(day, 1, month.daysInMonth()));
}

}

TermsDates DatesFromTerms(const PaymentTerms& terms, const QDate& invoiceDate, double receiptValue)
{
    TermsDates dates;
    if (terms.endOfNextMonth) {
        // Counting from the first avoids short months: an invoice of 15 January 2024 goes to 1
        // March, less one day, 29 February.
        const QDate first(invoiceDate.year(), invoiceDate.month(), 1);
        dates.paydate = first.addMonths(2).addDays(-1);
    } else if (terms.numberOfDays != 0) {
        dates.paydate = invoiceDate.addDays(terms.numberOfDays);
    }
    if (terms.settlementDays != 0)
        dates.discdate = invoiceDate.addDays(terms.settlementDays);
    dates.discount = discountOf(terms.settlementPercent, receiptValue);
    return dates;
}

TermsDates DatesFromVendor(const VendorPaymentTerms& vendor, const QDate& invoiceDate, double receiptValue)
{
    TermsDates dates;
    if (vendor.paymentDay != 0) {
        const QDate first(invoiceDate.year(), invoiceDate.month(), 1);
        switch (vendor.dayType) {
        case 1:
            dates.paydate = invoiceDate.addDays(vendor.paymentDay);
            break;
        // For day 10, an invoice of 10 March is due the same day and one of 15 March on 10 April.
        case 2: {
            // Compared after the month-end rules: day 30 of a February
            // invoice dated the 29th falls in March, never before the invoice.
            const QDate thisMonth = dayOfMonth(first, vendor.paymentDay);
            dates.paydate
                = thisMonth < invoiceDate ? dayOfMonth(first.addMonths(1), vendor.paymentDay) : thisMonth;
            break;
        }
        case 3:
            // Going through the first of the month carries the year: day 31 for a December invoice
            // gives 31 January of the next year.
            dates.paydate = dayOfMonth(first.addMonths(1), vendor.paymentDay);
            break;
        // An unlisted day type leaves the payment date unset; the discount is still worked out
        // below.
        default:
            break;
        }
    }
    if (vendor.discountDays != 0)
        dates.discdate = invoiceDate.addDays(vendor.discountDays);
    dates.discount = discountOf(vendor.discountPercent, receiptValue);
    return dates;
}

PaymentTerms PaymentTermsOf(const TDataSet& terms)
{
    const auto field
        = [&terms](const char* name) -> TField& { return terms.FieldByName(QLatin1String(name)); };
    // The values are matched to the struct's members by position, so both must keep the same
    // order.
    return { field("eonmflag").AsInteger() == 1, field("numberofdays").AsInteger(),
        field("settlementdays").AsInteger(), field("settlementdisc").AsString() };
}

VendorPaymentTerms VendorPaymentTermsOf(const TDataSet& vendor)
{
    const auto field
        = [&vendor](const char* name) -> TField& { return vendor.FieldByName(QLatin1String(name)); };
    return { field("VPMTDAY").AsInteger(), field("VDAYTYP").AsInteger(), field("VDSCDAY").AsInteger(),
        field("VDSCPCT").AsString() };
}

std::optional<TermsDates> DocumentTermsDates(
    const TDataSet* terms, const QString& vendor, const QDate& invoiceDate, double value)
{
    if (terms != nullptr)
        return DatesFromTerms(PaymentTermsOf(*terms), invoiceDate, value);
    if (!HostVendorExists(vendor))
        return std::nullopt;
    // The settings come from the current record of KQSUPPLIERS, so the check above must come first
    // and leave that record on the vendor.
    return DatesFromVendor(VendorPaymentTermsOf(KQAPDM->KQSUPPLIERS), invoiceDate, value);
}

// Neither Edit nor Post is called here; both are left to the caller.
void PutTermsDates(TDataSet& document, const TermsDates& dates, const char* payField, const char* discField)
{
    if (dates.paydate)
        document.FieldByName(QLatin1String(payField)).SetValue(*dates.paydate);
    if (dates.discdate)
        document.FieldByName(QLatin1String(discField)).SetValue(*dates.discdate);
    if (dates.discount)
        document.FieldByName(QStringLiteral("discount")).SetAsFloat(*dates.discount);
}
