#include "data/host/HostVendorEntry.h"

#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/settings/Registry.h"

namespace {

QString vendorEntryWithoutUser()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    if (registry.OpenKeyReadOnly(VendorEntrySettingsKey) && registry.ValueExists(VendorEntryWithoutUserValue))
        return registry.ReadString(VendorEntryWithoutUserValue);
    return VendorEntryWithoutUserDefault;
}

} // namespace

QStringList VendorEntryArguments(const QString& hostUserId, const QString& credential, const QString& vendor)
{
    if (!hostUserId.isEmpty())
        return {QStringLiteral("mti"), QStringLiteral("3160"), hostUserId, credential, vendor};
    QStringList arguments = vendorEntryWithoutUser().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << vendor;
    return arguments;
}

void AddVendorInHost(const QString& apProgram, const QString& companyFolder, const QString& hostUserId,
    const QString& credential, const QString& vendor)
{
    desktopLauncher().startProgram(apProgram, VendorEntryArguments(hostUserId, credential, vendor), companyFolder);
    throw EAbort();
}
