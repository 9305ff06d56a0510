#include "data/host/HostVendorEntry.h"

#include "host/HostTaskCommand.h"
#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"

void AddVendorInHost(const QString& apProgram, const QString& companyFolder, const QString& hostUserId,
    const QString& credential, const QString& vendor)
{
    desktopLauncher().startProgram(
        apProgram, HostTaskCommand::vendorEntry(hostUserId, credential, vendor), companyFolder);
    throw EAbort();
}
