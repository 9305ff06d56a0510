#pragma once
// A shared folder opened once. Whoever can write the folder that holds a
// shared folder (the company folder, PVData, an export or backup folder's
// parent) can rename the shared folder and put in its place a symbolic link
// to a folder of the user running the program, or add beside it a second
// entry whose name differs only in letter case, which a case-blind look-up
// may take instead. So a shared folder is opened once, when the work in it
// begins: refused, with a message naming it, when its name is a symbolic
// link or is spelled in more than one way in its parent; and from then on
// every file that platform/os/LinkSafeFiles writes, reads or copies below its
// path is reached through the open folder (openat, never following a link),
// not by the name again, so a folder swapped after the opening redirects
// nothing. The stores reach it the same way (PathThroughSharedFolder).
//
// An opened folder is registered for the whole process while its
// SharedFolder lives; paths are matched without regard to case, as the
// program finds its files, and the innermost registered folder wins, the
// latest registration among equal paths.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a folder is, whatever its name: its device and inode.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

class SharedFolder final {
public:
    enum class IfMissing { Refuse, Create };

    // Opens the folder at path (absolute or relative to the current folder;
    // its last name found without regard to case) and registers it. Its
    // parent is reached through a registered folder when it lies in one.
    // With IfMissing::Create a missing folder is made first, open to whom
    // its parent gives a new file (platform/os/SharedFileModes). Throws
    // Exception naming the folder when it is missing (and not created),
    // cannot be opened, is a symbolic link, or its name is spelled in more
    // than one way in its parent.
    explicit SharedFolder(const QString& path, IfMissing ifMissing = IfMissing::Refuse);
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    // The folder's absolute path, its last name as spelled in its parent.
    const QString& Path() const { return path_; }
    // That last name.
    const QString& Name() const { return name_; }
    // The open folder, and the open parent in which its name stands.
    int Descriptor() const { return descriptor_; }
    int ParentDescriptor() const { return parent_; }
    FolderIdentity Identity() const { return identity_; }
    // Whether what stands at the folder's name in its parent now is this
    // folder (not a link, not another folder).
    bool StillAtItsName() const;
    // The names of the entries directly in the open folder.
    QStringList EntryNames() const;
    // A check that every write by path into or below the folder asks first
    // (platform/os/LinkSafeFiles): empty to let it go, else why it may not
    // (a folder replaced since it was opened).
    void SetWriteRefusal(std::function<QString()> check);

private:
    QString path_;
    QString name_;
    int parent_ = -1;
    int descriptor_ = -1;
    FolderIdentity identity_;
};

// The message that names a folder the program does not use, and why.
QString FolderRefusalMessage(const QString& folder, const QString& reason);

// The identity of the folder at name in the open folder, the name itself
// (a link is not followed); none when nothing or no folder stands there.
std::optional<FolderIdentity> FolderIdentityAt(int folder, const QString& name);

// The names of the entries directly in the open folder (a descriptor).
QStringList EntryNamesIn(int folder);
// The same as the bytes they are on disk: a name that is not UTF-8 cannot
// be given back as a QString.
QList<QByteArray> EncodedEntryNamesIn(int folder);

// Removes everything below the open folder, the folder itself staying; a
// link is removed, never what it points at. Returns whether all went.
bool RemoveFolderContents(int folder);

// The first refusal of the write checks of the registered folders that hold
// path (SetWriteRefusal); empty when none refuses.
QString WriteRefusalFor(const QString& path);

// Whether path is a registered shared folder or lies below one.
bool IsInSharedFolder(const QString& path);

// Opens the folder at path for openat and its kin: through the registered
// shared folder that holds path, when there is one (each name below it
// opened without following a link, found without regard to case), else by
// the path. Returns a new descriptor, which the caller closes, or -1 with
// errno set.
int OpenFolderDescriptor(const QString& path);

// Opens the folder at path as a shared folder is opened: through the
// registered shared folder that holds it, else as a SharedFolder of its own
// (a link or a second spelling at its name refused). Returns a new
// descriptor, which the caller closes. Throws Exception naming the folder
// when it is refused, missing or cannot be opened.
int OpenFolderAsShared(const QString& path);

// For the stores' file layer: absolutePath (encoded) of a file directly in a
// registered shared folder as "/proc/self/fd/N/name", a name the kernel
// resolves through the open folder; empty for any other path.
QByteArray PathThroughSharedFolder(const QByteArray& absolutePath);
