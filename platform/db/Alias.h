#pragma once
// Aliases name folders: registry key "\SOFTWARE\Titan\Btrieve\Aliases\" + alias
// (current user), value "PhysicalName" = the folder.

#include <QString>

// The folder of an alias, as a native path found whatever its case. Throws
// EDatabaseError status 12 when the alias is not defined or names no folder.
QString ResolveAlias(const QString& alias);

// Writes an alias (the shell at start; tests).
void WriteAlias(const QString& alias, const QString& folder);
