#pragma once
// Whether the locks taken in a folder reach every workstation that shares
// it. Two workstations at work on one data folder rely on byte-range locks
// (fcntl): SQLite's on the stores, the program's on its record-lock and
// settings files. On a file system whose locks stay in the kernel of the
// workstation that takes them, each workstation sees its own locks only,
// and postings reported done are lost and stores damaged; no program can be
// safe there. So such a folder is refused before anything in it is opened
// or written:
// - a FUSE file system (fuse.sshfs, fuse.smbnetfs, any other fuse.* type
//   and plain fuse): the kernel keeps the locks of one that does not serve
//   them itself, and the mount table does not tell which do. Only those
//   that stand on this computer's own disks go on: fuseblk (a FUSE file
//   system on a block device, such as NTFS) and fuse-overlayfs;
// - NFS (nfs, nfs4) mounted with nolock, local_lock=all or local_lock=posix;
// - SMB through the kernel's client (cifs, smb3) mounted with nobrl.
// Local disks, and NFS and SMB mounts whose locks reach the server, serve.

#include <QString>

#include "platform/os/FileSystems.h"

// What mount lacks for the locks taken on it to reach the other
// workstations (its kind and the option that keeps them here); empty where
// they do.
QString UnsharedLocksReason(const MountEntry& mount);

// Why the open folder (a descriptor) holds nothing the program shares: the
// file system it is on (source, type and mount point), what that lacks and
// which shares serve; or that the mount table cannot be read, so that
// nothing tells. Empty when its locks reach the other workstations. Read
// from MountTable().
QString SharedLocksRefusal(int folder);

// Throws Exception naming the folder at path, open at folder, when
// SharedLocksRefusal refuses it (FolderRefusalMessage).
void RefuseFolderWithoutSharedLocks(int folder, const QString& path);
