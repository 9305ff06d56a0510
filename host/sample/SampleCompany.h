#pragma once
// The sample host company and installation that the demo and the tests use:
// a construction firm with segmented job, cost-code, GL-account and equipment
// formats, host users with and without rights, and the variants the tests need.

#include <QString>
#include <QStringList>

#include "host/HostCompanyFile.h"

struct SampleCompanyOptions {
    // Host users: demoUser may use every host option, viewerUser none.
    QString demoUser = QStringLiteral("DEMO");
    QString demoCredential;
    QString viewerUser = QStringLiteral("VIEWER");
    QString viewerCredential;
    // Variant: company security off (any user id is accepted, every option allowed).
    bool security = true;
    // Variant: ledger codes ("JCM", "APM", ...) whose folders are not created.
    QStringList missingLedgers;
    // Hash iterations of the users' credentials, 0 for the host's full count.
    // Tests that make a company per process ask for few: the full count costs
    // a quarter of a second there, once to store and once to sign in.
    int credentialIterations = 0;
};

namespace SampleCompany {

// The company file of the sample company (company record, folders, sections,
// users with hashed credentials).
HostCompanyFile companyFile(const SampleCompanyOptions& options);

// Host options of the sample's full-rights user, by module.
const std::map<QString, std::vector<int>>& allOptions();

}
