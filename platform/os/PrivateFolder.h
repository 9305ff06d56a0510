#pragma once
// Folders of the user's own for work in progress: a restore put together,
// the consistent copies a backup archives, a data upgrade's new stores.
// They are made in the temporary folder (TMPDIR), and what is made there by
// name could be another's by the time it is used: where others may rename
// entries of the temporary folder (writable by them without the sticky
// bit), one could put a link to the user's home in the new folder's place,
// and the work would read, archive or empty the home. So the temporary
// folder is refused unless it is the user's or the system's and others can
// change only their own entries in it; the new folder is made and opened
// without following a link and checked to be the user's, mode 0700 and
// empty (OwnNewFolderRefusal); and from then on it is read, written and
// removed through its descriptor, never by its name.

#include <memory>
#include <optional>

#include <QString>

#include "platform/os/DescriptorPaths.h"
#include "platform/os/SharedFolder.h"

// Why the folder just made and opened (a descriptor) is not one the program
// fills for the user: it belongs to another user, lets others in (its mode
// is not 0700, a set-group-id bit aside) or holds something already. Empty
// when it is the user's own new folder.
QString OwnNewFolderRefusal(int folder);

// Removes the folder name just made in the open folder parent (made: what
// stood at the name just after the making) when what was opened there was
// refused: only while the name still holds the folder made, and only when
// it is empty; anything else stands as it is.
void RemoveRefusedNewFolder(int parent, const QByteArray& name, const std::optional<FolderIdentity>& made);

class PrivateFolder final {
public:
    // Makes the folder in the temporary folder; messages name paths in it
    // below shownAs, the folder whose files it puts together (its own place
    // when empty). Throws Exception naming the temporary folder when it is
    // not the user's or the system's, or others may rename entries in it;
    // or when the new folder cannot be made, is not the user's own once
    // opened (nothing is then put in it and it is removed) or cannot be
    // reached through its descriptor (no /proc).
    explicit PrivateFolder(const QString& shownAs = {});
    // Removes the folder and everything in it through its descriptor; a
    // folder that took its name meanwhile stays.
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // A path that reaches the folder through its descriptor
    // ("/proc/self/fd/N"), for whatever opens files by a path: the kernel
    // resolves it to the open folder, whatever its name now holds. Valid
    // while the PrivateFolder lives.
    const QString& Path() const { return path_; }
    int Descriptor() const { return descriptor_; }
    // The path messages name it by (see the constructor).
    QString ShownPath() const { return ::ShownPath(path_); }

private:
    int place_ = -1;
    QByteArray name_;
    int descriptor_ = -1;
    FolderIdentity identity_;
    QString path_;
    std::unique_ptr<ShownDescriptorPath> shown_;
};
