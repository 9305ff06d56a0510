#pragma once
// A sample host installation and company in a fresh folder, for the host tests.

#include "host/sample/SampleInstallation.h"
#include "tests/support/TestSupport.h"

namespace samplehost {

inline const QString DemoCredential = QStringLiteral("Tr0wel&Level");
inline const QString ViewerCredential = QStringLiteral("viewer-pass");

inline SampleInstallationOptions options()
{
    SampleInstallationOptions o;
    o.root = testsupport::freshDir(QStringLiteral("host"));
    o.company.demoCredential = DemoCredential;
    o.company.viewerCredential = ViewerCredential;
    return o;
}

inline SampleInstallation create(const SampleInstallationOptions& o = options())
{
    return SampleInstallation::create(o);
}

}
