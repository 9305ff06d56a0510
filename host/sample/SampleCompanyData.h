#pragma once
// Writing the sample company through the record manager: the host ledger
// files (created with their owner names, then filled under them), the
// dictionary files of service management and equipment maintenance, and the
// empty data files of the purchasing system with their dictionary, both as the
// installation's template (MISC/QzEpdata.epd) and as the company's data folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

class HostCompanyFile;

namespace SampleCompanyData {

// Creates every host ledger file of the ledgers present (all but
// missingLedgers) below their folders, and writes the sample records.
// Throws EDatabaseError or Exception; a ledger whose records fail keeps none
// of them.
void writeLedgers(const QString& companyFolder, const HostCompanyFile& company,
    const QByteArray& installationKey, const QStringList& missingLedgers);

// The service-management files in the company's "SMD" folder and the
// equipment-maintenance files in PVData/EMData, with their records.
void writeDictionaryFiles(const QString& companyFolder, const HostCompanyFile& company);

// Creates the purchasing system's empty data files with their dictionary in
// folder (which must not hold data files yet).
void createEmptyDataFolder(const QString& folder);

// The empty-data template: the stores of an empty data folder zipped into
// archivePath. Throws Exception when the archive cannot be written.
void writeEmptyDataTemplate(const QString& archivePath);

// The company's own data folder for the purchasing system (PVData/Qzdata):
// empty data files, the vendors' ship-to addresses, the stock of
// SampleStock.h, the user record of demoUser (administrator, every order
// type, limits for ordinary orders), and db.ver holding dataVersion.
void writeDataFolder(const QString& companyFolder, const QString& dataVersion, const QString& demoUser);

}
