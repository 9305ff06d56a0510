#pragma once
// Finding a vendor among the host's vendors (KQSUPPLIERS, by VENDOR), for
// the documents that name one: invoices and the vendors billing add-ons.

#include <optional>

#include <QString>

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

// Whether vendor is a summary vendor: a host vendor of type 4 (VTYPE), whose
// name and address are entered on each of its documents.
bool HostVendorIsSummary(const QString& vendor);
