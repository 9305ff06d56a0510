#pragma once
// The stores' file layer in shared folders. SQLite opens a store, its
// journal and the folder (to sync a journal's removal) by name, and resolves
// a link in the name first. A store whose folder was opened as a
// SharedFolder (platform/os/SharedFolder) is reached through that open
// folder instead, its name kept as given: a folder swapped for a link after
// the opening redirects neither the store nor its journal. A name already
// through an open folder (platform/db/StoreFolder) or a private folder's
// descriptor ("/proc/self/fd/N/...", platform/os/PrivateFolder) is kept as
// given.
//
// A link, a pipe, a device or a folder at a store's name is refused at once
// (SQLITE_CANTOPEN), never followed or waited on; a new store is made with
// what its folder gives every file the program makes there
// (platform/os/SharedFileModes), not SQLite's 0644. A store's journal is
// opened here, without waiting, and that very descriptor is SQLite's
// journal: refused when it is not a regular file of its own, and when
// someone who cannot write the store could have written it: its owner, the
// users of its group where its mode lets them write, or every user where
// its mode and its folder let all in (no program changing the store left
// it: rolled back, it would write its maker's pages into the store). A new
// journal gets the store's mode and group, so that whom the store lets
// write is whom the journal does. Every other file is opened as SQLite
// opens it.

#include <QString>

namespace db {

// Makes that file layer SQLite's default, once per process, before the
// first store is opened.
void UseSharedFolderFileLayer();

// Why the layer last refused a store or a journal on this thread (naming
// the file as its folder's path names it), once; empty when it refused none
// since the last call. The error SQLite then reports says no more than that
// the file could not be opened.
QString TakeFileLayerRefusal();
}
