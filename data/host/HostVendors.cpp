#include "data/host/HostVendors.h"

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"

bool HostVendorExists(const QString& vendor)
{
    if (KQAPDM == nullptr || vendor.trimmed().isEmpty())
        return false;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    if (vendors.FindKey({ vendor }))
        return true;
    vendors.Refresh();
    return vendors.FindKey({ vendor });
}

std::optional<QString> HostVendorAsTypedOrFormatted(const QString& typed)
{
    if (HostVendorExists(typed))
        return typed;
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

bool HostVendorIsSummary(const QString& vendor)
{
    return HostVendorExists(vendor)
        && KQAPDM->KQSUPPLIERS.FieldByName(QStringLiteral("VTYPE")).AsInteger() == 4;
}
