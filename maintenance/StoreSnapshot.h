#pragma once
// A consistent copy of a data folder's files: each store is copied through
// SQLite's online backup, which reads it under one read lock, so a store
// another workstation is writing arrives as of one committed moment; the
// stores' journals and the folder's lock file are never copied.

#include <QByteArray>
#include <QString>
#include <QStringList>

class PrivateFolder;
class SharedFolder;

struct FolderSnapshot {
    int copied = 0;
    // The names that matched but are symbolic links (as ShownName shows
    // them): left out, since a copy would carry what they point at (anyone
    // who can write the folder can plant one towards a file of the user
    // running the copy).
    QStringList links;
};

// Copies the files directly in the open folder whose names match masks
// ("*.*", any case) into the private folder target, read through the open
// folder and written through target's, names as bytes (they need not be
// UTF-8): stores (*.qzdb) by online backup, other files as they are; never
// a journal ("*-journal"), a lock file or a symbolic link; folders are
// passed over. Throws Exception naming the file that cannot be read or
// written, or that is a pipe, a device or a file with other hard links.
FolderSnapshot SnapshotFolder(
    const SharedFolder& folder, const PrivateFolder& target, const QStringList& masks);

// The same for the one file name of the folder, known to be a file.
void SnapshotFile(const SharedFolder& folder, const QByteArray& name, const PrivateFolder& target);

// Whether name is a store's rollback journal, the folder's record-lock file,
// a settings file's lock or a file another program is still making under a
// temporary name (gone or renamed a moment later): files that belong to
// running programs, not to the data.
bool IsWorkingFile(const QString& name);

// What stands at a name of a folder a snapshot or a restore reads.
enum class FolderEntry { File, Link, Folder };
// Which of those stands at name in the open folder (a link is not
// followed). Throws Exception naming the file when it is none of them (a
// pipe, a device, a file with other hard links) or is gone.
FolderEntry FolderEntryAt(const SharedFolder& folder, const QByteArray& name);

// Runs SQLite's integrity check on the store at path (or encodedPath, the
// bytes of its name). Throws Exception naming it when it cannot be opened or
// is not intact.
void CheckStoreIntegrity(const QString& path);
void CheckStoreIntegrity(const QByteArray& encodedPath);
