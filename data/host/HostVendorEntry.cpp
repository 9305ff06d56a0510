/*
 * Starts the host's accounts payable program at its vendor entry. The short overload supplies
 * program path, folder and user from the global settings.
 */
#include "data/host/HostVendorEntry.h"

#include "data/FolderSettings.h"
#include "host/HostTaskCommand.h"
#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/settings/Paths.h"

void AddVendorInHost(const QString& apProgram, const QString& companyFolder, const QString& hostUserId,
    const QString& credential, const QString& vendor)
{
    desktopLauncher().startProgram(
        apProgram, HostTaskCommand::vendorEntry(hostUserId, credential, vendor), companyFolder);
    // Ends the caller's action even after a successful start, so neither overload returns
    // normally.
    throw EAbort();
}

void AddVendorInHost(const QString& vendor)
{
    const QString program = HostProgramSetting(AccountsPayableProgramValue, AccountsPayableProgramDefault);
    AddVendorInHost(Paths::JoinPath(HostSystemFolder, program), CompanyFolder, HostUserID, UserCredential, vendor);
}
