#pragma once
// A consistent copy of a data folder's files: each store is copied through
// SQLite's online backup, which reads it under one read lock, so a store
// another workstation is writing arrives as of one committed moment; the
// stores' journals and the folder's lock file are never copied.

#include <QString>
#include <QStringList>

struct FolderSnapshot {
    int copied = 0;
    // The names that matched but are symbolic links: left out, since a copy
    // would carry what they point at (anyone who can write the folder can
    // plant one towards a file of the user running the copy).
    QStringList links;
};

// Copies the files directly in folder whose names match masks ("*.*", any
// case) into target (created when missing): stores (*.qzdb) by online
// backup, other files as they are; never a journal ("*-journal"), the
// record-lock file or a symbolic link. Throws Exception naming the file that
// cannot be read or written.
FolderSnapshot SnapshotFolder(const QString& folder, const QString& target, const QStringList& masks);

// Whether name is a store's rollback journal or the folder's lock file:
// files that belong to running programs, not to the data.
bool IsWorkingFile(const QString& name);

// Runs SQLite's integrity check on the store at path. Throws Exception
// naming it when it cannot be opened or is not intact.
void CheckStoreIntegrity(const QString& path);
