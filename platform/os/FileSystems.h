#pragma once
// What the mount table says of the file system that holds a file: whether
// other workstations reach it over the network (NFS, SMB/CIFS, sshfs, ...),
// where a file on a local disk is not visible to the other users of a
// shared data folder, and with which options it is mounted, on which the
// sharing of locks depends (platform/os/SharedLocks). The table is the
// running system's /proc/self/mounts, or the one a test puts in its place.

#include <optional>

#include <QString>
#include <QStringList>

// One line of the mount table: "source mountpoint type options ...".
struct MountEntry {
    // What is mounted: a device ("/dev/sda1"), a server's folder
    // ("fileserver:/export", "//nas/shared", "user@host:/srv") or a name.
    QString source;
    QString mountPoint;
    // "ext4", "nfs4", "cifs", "fuse.sshfs", ...
    QString type;
    // The options as the kernel lists them ("rw", "nolock", "local_lock=all").
    QStringList options;
};

// Whether fsType (the third field of /proc/self/mounts, such as "nfs4",
// "cifs" or "fuse.sshfs") is a network file system.
bool IsNetworkFileSystemType(const QString& fsType);

// The mount that holds path (absolute, without links), given the text of a
// mount table in the /proc/self/mounts form (one line per mount, octal
// escapes in its fields): the one with the longest mount point that
// contains path, and among mounts at one point the last, which covers those
// mounted before it. Nothing when none holds it.
std::optional<MountEntry> MountHolding(const QString& path, const QString& mountTable);

// The running system's mount table (/proc/self/mounts), or the one a
// MountTableOverride gives; nothing when it cannot be read (no /proc).
std::optional<QString> MountTable();

// For tests: while it lives, MountTable() gives table, as if the system
// mounted so.
class MountTableOverride final {
public:
    explicit MountTableOverride(const QString& table);
    ~MountTableOverride();
    MountTableOverride(const MountTableOverride&) = delete;
    MountTableOverride& operator=(const MountTableOverride&) = delete;

private:
    std::optional<QString> previous_;
};

// Whether the file at path is on a network file system, by MountTable().
bool FileIsOnNetworkFileSystem(const QString& path);
