/*
 * Fills the header in stages: rounded totals first, then the accounting date, then what the host
 * vendor gives. An unknown vendor or an invalid invoice date ends the work early and leaves the
 * earlier values in place.
 */
#include "receiving/AltVendorInvoiceHeader.h"

#include "data/Money.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldAccess.h"
#include "receiving/ReceiptTermsDates.h"

void FillAltVendorInvoiceHeader(TDataSet& header, double amount, double tax)
{
    using fieldaccess::fieldOf;
    fieldOf(header, "recvalue").SetAsFloat(RoundCents(amount));
    fieldOf(header, "tax").SetAsFloat(RoundCents(tax));
    const QDate invoiceDate = fieldOf(header, "invdate").AsDateTime().date();
    if (fieldOf(header, "accountingdate").IsNull() && invoiceDate.isValid())
        fieldOf(header, "accountingdate").SetValue(invoiceDate);
    const QString vendor = fieldOf(header, "supplier").AsString();
    if (!HostVendorExists(FormatVendor(vendor)))
        return;
    // HostVendorExists has left this table on the vendor it found, and the reads below depend on
    // that.
    const TDataSet& vendors = KQAPDM->KQSUPPLIERS;
    if (!HostVendorIsSummary(vendors))
        fieldOf(header, "vendorname").SetAsString(fieldOf(vendors, "VNAME").AsString().left(29));
    if (!invoiceDate.isValid())
        return;
    const TermsDates dates = DatesFromVendor(VendorPaymentTermsOf(vendors), invoiceDate, RoundCents(amount));
    // Each of the three is optional; one the terms do not give leaves its field untouched.
    if (dates.paydate)
        fieldOf(header, "paymentdate").SetValue(*dates.paydate);
    if (dates.discdate)
        fieldOf(header, "discountdate").SetValue(*dates.discdate);
    if (dates.discount)
        fieldOf(header, "discount").SetAsFloat(*dates.discount);
}
