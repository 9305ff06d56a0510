#pragma once
// A folder of stores (the data folder, a host ledger folder) as the program
// opened it. SQLite opens a store, its journal and the folder by name, and
// whoever can write the folder's parent can swap the folder for a link to a
// folder of the user running the program (another company's data folder, say)
// at any moment. So the folder is opened once: through the shared folder the
// program opened at that path or above it (platform/os/SharedFolder), or else
// as a shared folder of its own (a link or a second spelling at its name
// refused); and its stores, their journals and its lock file are then named
// through the open folder ("/proc/self/fd/N/documents.qzdb", which the
// kernel resolves through the descriptor), whatever stands at the folder's
// name since.

#include <memory>

#include <QString>

#include "platform/os/DescriptorPaths.h"
#include "platform/os/SharedFolder.h"

namespace db {

class StoreFolder final {
public:
    // The folder at path, opened as above; null when nothing stands there.
    // Throws Exception naming the folder when it is refused (a link, a
    // second spelling, a file, a shared folder whose locks stay on this
    // workstation: platform/os/SharedLocks), cannot be opened or cannot be
    // reached through its descriptor (no /proc).
    static std::unique_ptr<StoreFolder> Open(const QString& path);
    ~StoreFolder();
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    // The path as given (absolute and clean; a path through a private
    // folder's descriptor as the folder it stands for), for messages.
    const QString& Path() const { return path_; }
    int Descriptor() const { return descriptor_; }
    FolderIdentity Identity() const { return identity_; }
    // The name of the file fileName in the open folder, for SQLite; valid
    // while this folder lives.
    QString NameOf(const QString& fileName) const;
    // Whether a regular file (not a link) stands at fileName in the folder.
    bool Holds(const QString& fileName) const;

private:
    StoreFolder(QString path, int descriptor, FolderIdentity identity);

    QString path_;
    int descriptor_ = -1;
    FolderIdentity identity_;
    ShownDescriptorPath shown_;
};

}
