#pragma once
// The permissions of what the program makes in a folder other users share.
// A firm shares its data folder with a group (folders 2775 of the firm's
// group) while each user's umask and primary group are his own: a file made
// with them (644 of the maker's group) shuts every colleague out of the lock
// files, the settings' lock and the stores. So one rule gives every file the
// program makes there its permissions, whoever makes it: readable and
// writable by its owner, by the folder's group when the folder lets its group
// write (and of that group), by all when the folder lets all write, and by
// no one else; a folder with the sticky bit lets others add only entries of
// their own, so they get nothing of the program's. A folder the program
// makes there gets the same, with the right to enter it. The permissions
// are given through the open file (fchmod, fchown), never by its name.

#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// The permissions and group a file gets.
struct SharedFileMode {
    mode_t mode = 0600;
    // The group to give it; none (-1) leaves the maker's.
    gid_t group = gid_t(-1);
};

// What a new file in the open folder (a descriptor) gets by the rule above;
// 0600 when the folder's status cannot be read.
SharedFileMode NewFileModeIn(int folder);

// What the file name in the open folder has, for a file made to replace
// it: its permissions to read and write (never setuid, setgid, sticky or
// execution: a data file is no program) and its group. None when no file
// stands there.
std::optional<SharedFileMode> ExistingFileMode(int folder, const QByteArray& name);

// Gives the file open at descriptor the mode and group. A user outside the
// group cannot give a file to it: the file then keeps the maker's group,
// which gets nothing of the mode (the folder let him write as its owner or
// as anyone, and the mode still lets in all where it gives all). Returns
// the reason it failed, else empty.
[[nodiscard]] QString GiveFileMode(int descriptor, const SharedFileMode& mode);

// Gives a file just made in the open folder what the rule gives it.
[[nodiscard]] QString GiveNewFileMode(int descriptor, int folder);

// Gives a folder just made in the open folder parent what the rule gives a
// new file there, with the right to enter where it gives the right to read
// (a set-group-id bit it took from its parent stays).
[[nodiscard]] QString GiveNewFolderMode(int descriptor, int parent);

// Why the open folder cannot be shared by the users of a company: it has
// the sticky bit while others may write it, so each of them may rename
// and remove only what he made there; every file they share there (a
// settings file or a store saved whole, a journal, what a restore
// replaces) would be one user's, the others shut out. Names the mode to
// set instead. Empty for any other folder.
QString StickyFolderRefusal(int folder);
