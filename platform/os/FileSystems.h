#pragma once
// Whether a file lives on a file system other workstations reach over the
// network (NFS, SMB/CIFS, sshfs, ...): a file on a local disk is not visible
// to the other users of a shared data folder. The answer comes from the
// mount table: the file system type of the mount that holds the file.

#include <QString>

// Whether fsType (the third field of /proc/self/mounts, such as "nfs4",
// "cifs" or "fuse.sshfs") is a network file system.
bool IsNetworkFileSystemType(const QString& fsType);

// The type of the file system that holds path, given the text of a mount
// table in the /proc/self/mounts form (one "device mountpoint type options
// ..." line per mount, octal escapes in the mount point); the mount with the
// longest mount point that contains path wins. Empty when none does.
QString FileSystemTypeOf(const QString& path, const QString& mountTable);

// Whether the file at path is on a network file system, by the running
// system's mount table.
bool FileIsOnNetworkFileSystem(const QString& path);
