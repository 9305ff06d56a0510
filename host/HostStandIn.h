#pragma once
// The host accounting suite stand-in.
//
// The purchasing and inventory system works beside a host accounting suite that
// it does not contain. host/ is a small, real stand-in for what the system calls
// on, so that every step runs on this machine:
//
// - a host installation (HostInstallation): the system folder with KQ.INI, the
//   installed-version file, the owner-name key and the registered vendor
//   applications, found through the machine-wide registry key
//   Software\Korrindale\General;
// - a host company (HostCompanyFile): KQ.Ctl in the company folder, holding the
//   company record, the ledger folders, terminology and code formats by section,
//   and the users with their credentials (hashed) and host rights;
// - the host core library (HostCore, exported as C functions by libkqxcore.so);
// - the vendor session (VendorSession.h) that hands out the owner names under
//   which the record manager lets a program write a host file;
// - the host programs (kqhost: import tasks " mti 7045 ", " mti 7040 ", vendor
//   entry " mti 3160 ") with their import-file parsers;
// - kqhost-sample, which creates a sample installation and company.
//
// docs/host-standin.md describes the file formats and the commands.

#include <QString>
#include <QStringList>

namespace HostStandIn {

// Company control file in the company folder.
inline const QString CompanyFileName = QStringLiteral("KQ.Ctl");
// Host settings in the host system folder (and KQWIN.INI in the company folder).
inline const QString HostIniFileName = QStringLiteral("KQ.INI");
inline const QString CompanyIniFileName = QStringLiteral("KQWIN.INI");
// The host's installed-version file, in the host system folder.
inline const QString VersionFileName = QStringLiteral("KQVersion.txt");

// Machine-wide registry key of the host installation and its two values.
inline const QString GeneralKey = QStringLiteral("\\Software\\Korrindale\\General");
inline const QString SystemDirectoryValue = QStringLiteral("System Directory");
inline const QString SharedDirectoryValue = QStringLiteral("Shared Directory");
// Machine-wide registry key listing the vendor applications registered with the
// host: one value per application, name = product, value = its identifier.
inline const QString VendorsKey = QStringLiteral("\\Software\\Korrindale\\Vendors");

// Ledger codes whose folders the core library answers, in the order the system asks.
inline const QStringList LedgerCodes = { QStringLiteral("APM"), QStringLiteral("BLI"), QStringLiteral("BLS"),
    QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"), QStringLiteral("JCM"),
    QStringLiteral("TXM"), QStringLiteral("ABM") };
// The other file kinds: service-management data, print files, export files.
inline const QStringList OtherFileCodes
    = { QStringLiteral("SMD"), QStringLiteral("PRN"), QStringLiteral("TXT") };

}
