#pragma once
// Folder moves of the data upgrade and the restore: a folder built beside
// the data folder takes its place in one step, and the folders kept beside
// it get the first free numbered name.

#include <QString>

// Exchanges the contents of two folders of one file system in one step
// (renameat2 RENAME_EXCHANGE), so that at every moment each path holds one
// of the two whole folders. Throws Exception when the exchange fails; both
// folders are then as they were.
void ExchangeFolders(const QString& first, const QString& second);

// The first of parentFolder + "/00001QZD" ... "/10000QZD" that does not
// exist. Throws Exception when all exist.
QString NumberedOldFolder(const QString& parentFolder);

// Deletes folder with everything below it; a symbolic link under its name
// is removed, not what it points at. Returns whether it is gone.
bool RemoveFolder(const QString& folder);
