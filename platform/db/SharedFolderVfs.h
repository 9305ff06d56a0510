#pragma once
// The stores' file layer in shared folders. SQLite opens a store, its
// journal and the folder (to sync a journal's removal) by name, and resolves
// a link in the name first. A store whose folder was opened as a
// SharedFolder (platform/os/SharedFolder) is reached through that open
// folder instead, its name kept as given: a folder swapped for a link after
// the opening redirects neither the store nor its journal. A name already
// through an open folder (platform/db/StoreFolder) or a private folder's
// descriptor ("/proc/self/fd/N/...", platform/os/PrivateFolder) is kept as
// given. A pipe, a device or a folder at a store's or a journal's name is
// refused at once (SQLITE_CANTOPEN), never waited on. Every other file is
// opened as SQLite opens it.

namespace db {

// Makes that file layer SQLite's default, once per process, before the
// first store is opened.
void UseSharedFolderFileLayer();

}
