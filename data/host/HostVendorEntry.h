#pragma once
// Adding a vendor happens in the host's Accounts Payable program, on its
// vendor-entry task " mti 3160 ": the system starts that program and leaves
// the user there. The argument vector comes from HostTaskCommand::vendorEntry
// (user id, credential and vendor code each one argument; without a host
// user id the installation setting "Vendor Entry Without User", default
// " mti 3160 1 1 ").

#include <QString>

#include "data/host/HostProgramSettings.h"

// Starts the Accounts Payable program (apProgram, an installation setting)
// on the vendor entry in companyFolder, without waiting, then ends the
// caller's step silently (throws EAbort). Throws Exception when the program
// cannot be started.
[[noreturn]] void AddVendorInHost(const QString& apProgram, const QString& companyFolder, const QString& hostUserId,
    const QString& credential, const QString& vendor);

// The same for the signed-in user: the program of the setting above in
// HostSystemFolder, started in CompanyFolder with HostUserID and
// UserCredential.
[[noreturn]] void AddVendorInHost(const QString& vendor);
