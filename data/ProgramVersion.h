#pragma once
// The data version the program works with.

#include <QString>

// The program's file version cut before its third dot ("8.3.0.0" -> "8.3.0";
// a version with fewer dots whole). db.ver and a new CONTROL record
// (databaseformat) hold it.
QString ProgramVersion();
// The full four-part file version as the build stamps it.
QString ProgramFullVersion();
// version cut before its third dot.
QString VersionCutToThreeParts(const QString& version);
