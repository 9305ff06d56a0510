/*
 * Looks vendor codes up in the payables module's KQSUPPLIERS table and builds the vendor rule of
 * document headers on that lookup. A successful HostVendorExists leaves the table on the vendor's
 * record, so the name and the type are read from it straight afterwards, with no second search.
 */
#include "data/host/HostVendors.h"

#include "data/host/HostKeyFormat.h"
#include "data/host/HostRecords.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "platform/core/Errors.h"

bool HostVendorExists(const QString& vendor)
{
    if (KQAPDM == nullptr || vendor.trimmed().isEmpty())
        return false;
    return FindHostRecord(KQAPDM->KQSUPPLIERS, vendor);
}

std::optional<QString> HostVendorAsTypedOrFormatted(const QString& typed)
{
    if (HostVendorExists(typed))
        return typed;
    // Tried second, so a code that the host holds exactly as typed is returned unchanged.
    const QString formatted = FormatVendor(typed);
    if (HostVendorExists(formatted))
        return formatted;
    return std::nullopt;
}

QString HostVendorName(const QString& vendor)
{
    if (!HostVendorExists(vendor))
        return QString();
    return KQAPDM->KQSUPPLIERS.FieldByName(QStringLiteral("VNAME")).AsString().trimmed();
}

bool HostVendorOrAdded(const QString& code, const std::function<void(const QString& vendor)>& addVendor)
{
    if (code.trimmed().isEmpty())
        return false;
    const QString vendor = FormatVendor(code);
    if (HostVendorExists(vendor))
        return true;
    if (!MayAddVendors)
        return false;
    // The entry gets the code as given, while both lookups use its key form.
    addVendor(code);
    return HostVendorExists(vendor);
}

QString VendorNotSetUpText(const QString& code)
{
    return QStringLiteral("Vendor ") + code + QStringLiteral(" not set up.");
}

void CheckHeaderVendor(const QString& code, const std::function<void(const QString& vendor)>& addVendor)
{
    // Blank is tested here because HostVendorOrAdded answers false for it, which would refuse a
    // header without a vendor.
    if (!code.trimmed().isEmpty() && !HostVendorOrAdded(code, addVendor))
        throw Exception(VendorNotSetUpText(code));
}

bool HostVendorIsSummary(const QString& vendor)
{
    return HostVendorExists(vendor) && HostVendorIsSummary(KQAPDM->KQSUPPLIERS);
}

bool HostVendorIsSummary(const TDataSet& vendors)
{
    return vendors.FieldByName(QStringLiteral("VTYPE")).AsInteger() == 4;
}
