#pragma once
// Adding a vendor happens in the host's Accounts Payable program, on its
// vendor-entry task " mti 3160 ": the system starts that program and leaves
// the user there.

#include <QString>
#include <QStringList>

// Installation setting (machine-wide registry): the arguments of the vendor
// entry when the user has no host user id; default " mti 3160 1 1 ".
inline const QString VendorEntrySettingsKey = QStringLiteral("\\Software\\Quorvel\\Host");
inline const QString VendorEntryWithoutUserValue = QStringLiteral("Vendor Entry Without User");
inline const QString VendorEntryWithoutUserDefault = QStringLiteral(" mti 3160 1 1 ");

// The argument vector of the vendor entry for vendor: "mti", "3160", user id,
// credential, vendor; without a user id the words of the setting, then the
// vendor. The vendor code is always one argument of its own.
QStringList VendorEntryArguments(const QString& hostUserId, const QString& credential, const QString& vendor);

// Starts the Accounts Payable program (apProgram, an installation setting)
// on the vendor entry in companyFolder, without waiting, then ends the
// caller's step silently (throws EAbort). Throws Exception when the program
// cannot be started.
[[noreturn]] void AddVendorInHost(const QString& apProgram, const QString& companyFolder, const QString& hostUserId,
    const QString& credential, const QString& vendor);
