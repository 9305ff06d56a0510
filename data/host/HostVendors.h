#pragma once
// Finding a vendor among the host's vendors (KQSUPPLIERS, by VENDOR), for
// the documents that name one: invoices and the vendors billing add-ons,
// and the vendor rule of every document's header (HostVendorOrAdded).

#include <functional>
#include <optional>

#include <QString>

class TDataSet;

// Whether vendor is a host vendor. Not found at first, the vendor list is
// read again once (another workstation may just have added it). False
// without the host's payables or for a blank code. When found, KQSUPPLIERS
// is on the vendor's record.
bool HostVendorExists(const QString& vendor);

// The form in which a typed code is a host vendor: as typed, else in the
// host's key form (FormatVendor); nothing when it is neither.
std::optional<QString> HostVendorAsTypedOrFormatted(const QString& typed);

// The host vendor's name (VNAME, trimmed); empty when vendor is none.
QString HostVendorName(const QString& vendor);

// The vendor rule of a document (an invoice's, a receipt's, an order's or a
// requisition's vendor): whether code, in the host's key form
// (FormatVendor), is a host vendor, the list read again once when it is not
// (HostVendorExists). A vendor the host lacks is offered to a user who may
// add vendors (MayAddVendors): addVendor runs the host's vendor entry
// (AddVendorInHost, which starts it and ends the change silently: EAbort);
// should addVendor come back instead, the vendor is looked up again and,
// added, taken. A blank code is no vendor.
bool HostVendorOrAdded(const QString& code, const std::function<void(const QString& vendor)>& addVendor);
// The refusal of a code the rule above does not take.
QString VendorNotSetUpText(const QString& code);
// The rule above for a header's vendor: a blank code passes, one the host
// does not hold throws Exception VendorNotSetUpText(code).
void CheckHeaderVendor(const QString& code, const std::function<void(const QString& vendor)>& addVendor);

// Whether the host vendor record vendors stands on (a KQSUPPLIERS of any
// payables module) is a summary vendor: type 4 (VTYPE), whose name and
// address are entered on each of its documents.
bool HostVendorIsSummary(const TDataSet& vendors);
// The same of a vendor code, looked up as HostVendorExists does (the code
// as given: callers holding a typed code pass it in key form, FormatVendor).
bool HostVendorIsSummary(const QString& vendor);
