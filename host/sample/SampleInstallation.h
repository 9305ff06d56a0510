#pragma once
// A sample host installation with one sample company, made in a folder of the
// caller's:
//   <root>/System          host system folder: KQ.INI, KQVersion.txt, the host
//                          programs (kqjc, kqap, kqeq), libkqxcore.so, QZcommon,
//                          Report/ with the shipped designs, Logs/, Security/
//   <root>/Shared          host shared folder
//   <root>/System/MISC/QzEpdata.epd  the purchasing system's empty data files
//   <root>/Harbour Ridge   the company: KQ.Ctl, Export/, Print/, the host
//                          ledgers below PVData/ (SampleCompanyData.h) and,
//                          on request, the purchasing system's data folder
// and registered in the machine-wide registry (Software\Korrindale\General,
// and the purchasing system as a vendor under Software\Korrindale\Vendors).

#include <QString>

#include "host/sample/SampleCompany.h"

struct SampleInstallationOptions {
    QString root;
    SampleCompanyOptions company;
    QString hostVersion = QStringLiteral("8.3.0");
    int dateStyle = 4; // mm/dd/yyyy
    // Files linked into the system folder when given: the host programs'
    // executable (as kqjc, kqap, kqeq), the core library, and the purchasing
    // program (as QZcommon, the installed copy the program compares itself with).
    QString hostProgram;
    QString coreLibrary;
    QString purchasingProgram;
    // Report designs copied into System/Report when given.
    QString designsFolder;
    // Whether System/MISC/QzEpdata.epd is made.
    bool emptyDataTemplate = true;
    // When given, the company also gets the purchasing system's data folder
    // (PVData/Qzdata) with db.ver holding this version.
    QString dataVersion;
};

struct SampleInstallation {
    QString systemFolder;
    QString sharedFolder;
    QString companyFolder;
    QString vendorApplicationId; // registered as the vendor "Quorvel"

    // Creates everything; an existing installation in root is replaced. Throws
    // Exception when a folder or file cannot be written.
    static SampleInstallation create(const SampleInstallationOptions& options);
    // The installation that create made elsewhere and that was copied whole
    // into root, registered as create registers one, with an identifier of
    // its own.
    static SampleInstallation registerCopy(const QString& root);
};
