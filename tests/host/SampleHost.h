#pragma once
// A sample host installation and company in a fresh folder, for the host tests.

#include "host/sample/SampleInstallation.h"
#include "tests/support/TestSupport.h"

namespace samplehost {

inline const QString DemoCredential = QStringLiteral("Tr0wel&Level");
inline const QString ViewerCredential = QStringLiteral("viewer-pass");

// Writing a ledger costs about half a second (every file and transaction is
// flushed to disk), so each test keeps only the ledgers it uses and leaves out
// the empty-data template unless it tests it.
inline SampleInstallationOptions options(
    const QStringList& ledgers = { QStringLiteral("JCM"), QStringLiteral("EQM") })
{
    SampleInstallationOptions o;
    o.root = testsupport::freshDir(QStringLiteral("host"));
    o.company.demoCredential = DemoCredential;
    o.company.credentialIterations = testsupport::kQuickCredentialIterations;
    o.company.viewerCredential = ViewerCredential;
    for (const char* code : { "APM", "BLI", "BLS", "EQM", "EQS", "GLM", "JCM", "TXM", "ABM" })
        if (!ledgers.contains(QLatin1String(code)))
            o.company.missingLedgers << QString::fromLatin1(code);
    o.emptyDataTemplate = false;
    return o;
}

inline SampleInstallation create(const SampleInstallationOptions& o = options())
{
    return SampleInstallation::create(o);
}

}
