/*
 * Finds the version's third dot, searching on from each dot found, and keeps what stands before
 * it.
 */
#include "data/ProgramVersion.h"

QString ProgramFullVersion() { return QStringLiteral(QZ_FILE_VERSION); }

QString VersionCutToThreeParts(const QString& version)
{
    int dot = -1;
    for (int seen = 0; seen < 3; ++seen) {
        dot = version.indexOf(QLatin1Char('.'), dot + 1);
        if (dot < 0)
            return version;
    }
    return version.left(dot);
}

QString ProgramVersion() { return VersionCutToThreeParts(ProgramFullVersion()); }
