#pragma once
// How the purchasing system calls a host program: the argument vector of a
// task, built so that the user id, the credential and a code typed by a user
// each stay one argument (programs are never started through a shell).
//
// The arguments used when no host user id is known are an installation setting
// (machine-wide registry, Software\Quorvel\Host, "Vendor Entry Without User",
// default " mti 3160 1 1 ").

#include <QString>
#include <QStringList>

namespace HostTaskCommand {

inline const QString SettingsKey = QStringLiteral("\\Software\\Quorvel\\Host");
inline const QString VendorEntryWithoutUserValue = QStringLiteral("Vendor Entry Without User");
inline const QString VendorEntryWithoutUserDefault = QStringLiteral(" mti 3160 1 1 ");

// "mti", task, user id, credential: the import tasks (" mti 7045 ", " mti 7040 ").
QStringList importTask(const QString& task, const QString& userId, const QString& credential);

// The vendor entry of Accounts Payable for vendor: "mti", "3160", user id,
// credential, vendor; without a user id the words of the setting, then vendor.
QStringList vendorEntry(const QString& userId, const QString& credential, const QString& vendor);

}
