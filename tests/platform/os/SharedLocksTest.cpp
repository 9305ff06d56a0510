// A folder's locks reach the other workstations, or the folder is refused:
// a table of mounts, each read as the running system's mount table, decides
// for a folder opened below it.

#include "platform/os/SharedLocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// The root file system of every table, as most systems mount it.
const QString rootMount = QStringLiteral("/dev/vda1 / ext4 rw,relatime 0 0\n");

// The reason SharedLocksRefusal gives for folder while the mount table is
// table.
QString lockRefusalOf(const QString& folder, const QString& table)
{
    const MountTableOverride mounts(table);
    const int opened = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return QStringLiteral("<not opened>");
    const QString refusal = SharedLocksRefusal(opened);
    ::close(opened);
    return refusal;
}

}

// Each case mounts at "%1/mnt" (the mount point escaped as the kernel
// escapes it) and opens a folder at or below it; a refusal names the file
// system (source, type, mount point) and what it lacks.
TEST(SharedLocks, TheMountHoldingAFolderDecidesWhetherItIsRefused)
{
    const struct {
        const char* what;
        // Lines after the root's; %1 is the folder that holds the mounts.
        const char* mounts;
        // Where the folder opened lies below "%1/mnt".
        const char* below;
        // What the refusal names besides the mount; empty: it serves.
        const char* lacking;
    } cases[] = {
        { "a local disk (ext4)", "/dev/sdb1 %1/mnt ext4 rw,relatime 0 0", "", "" },
        { "a local disk (xfs)", "/dev/sdb1 %1/mnt xfs rw,noatime,attr2,inode64 0 0", "", "" },
        { "memory (tmpfs)", "tmpfs %1/mnt tmpfs rw,nosuid,nodev 0 0", "", "" },
        { "NFS with locks", "fs:/export %1/mnt nfs rw,vers=3,hard,proto=tcp,local_lock=none,addr=10.0.0.2 0 0",
            "", "" },
        { "NFS without locks", "fs:/export %1/mnt nfs rw,vers=3,nolock,proto=tcp,local_lock=all 0 0", "",
            "nolock" },
        { "NFS with local POSIX locks", "fs:/export %1/mnt nfs rw,vers=3,local_lock=posix 0 0", "",
            "local_lock=posix" },
        { "NFS with local flock locks (the program takes none)",
            "fs:/export %1/mnt nfs rw,vers=3,local_lock=flock 0 0", "", "" },
        { "NFS 4 with locks", "fs:/export %1/mnt nfs4 rw,vers=4.2,local_lock=none,addr=10.0.0.2 0 0", "", "" },
        { "NFS 4 without locks", "fs:/export %1/mnt nfs4 rw,vers=4.2,nolock 0 0", "", "nolock" },
        { "NFS 4 with all locks local", "fs:/export %1/mnt nfs4 rw,vers=4.2,local_lock=all 0 0", "",
            "local_lock=all" },
        { "SMB with byte-range locks", "//nas/firm %1/mnt cifs rw,vers=3.1.1,cache=strict,uid=0 0 0", "", "" },
        { "SMB without byte-range locks", "//nas/firm %1/mnt cifs rw,vers=3.1.1,nobrl,uid=0 0 0", "", "nobrl" },
        { "SMB 3 without byte-range locks", "//nas/firm %1/mnt smb3 rw,nobrl 0 0", "", "nobrl" },
        { "sshfs", "ann@fs:/srv/firm %1/mnt fuse.sshfs rw,nosuid,nodev,user_id=0,group_id=0 0 0", "",
            "FUSE" },
        { "smbnetfs", "smbnetfs %1/mnt fuse.smbnetfs rw,nosuid,nodev 0 0", "", "FUSE" },
        { "another network FUSE file system", "remote: %1/mnt fuse.rclone rw,nosuid,nodev 0 0", "", "FUSE" },
        { "FUSE without a subtype", "http://fs/dav %1/mnt fuse rw,nosuid,nodev 0 0", "", "FUSE" },
        { "FUSE on a block device (NTFS)", "/dev/sdc1 %1/mnt fuseblk rw,user_id=0 0 0", "", "" },
        { "FUSE overlay of local folders", "fuse-overlayfs %1/mnt fuse.fuse-overlayfs rw 0 0", "", "" },
        { "a bind mount of a local disk", "/dev/vda1 %1/mnt ext4 rw,relatime 0 0", "", "" },
        { "a folder below an sshfs mount point", "ann@fs:/srv %1/mnt fuse.sshfs rw 0 0", "/firm/PVData",
            "FUSE" },
        { "a local disk mounted below an sshfs mount",
            "ann@fs:/srv %1/mnt fuse.sshfs rw 0 0\n/dev/sdb1 %1/mnt/firm ext4 rw 0 0", "/firm/PVData", "" },
        { "sshfs mounted over a local disk",
            "/dev/sdb1 %1/mnt ext4 rw 0 0\nann@fs:/srv %1/mnt fuse.sshfs rw 0 0", "", "FUSE" },
        { "a local disk mounted over sshfs",
            "ann@fs:/srv %1/mnt fuse.sshfs rw 0 0\n/dev/sdb1 %1/mnt ext4 rw 0 0", "", "" },
        { "a mount point with a blank", "ann@fs:/srv %1/mnt\\040b fuse.sshfs rw 0 0", " b", "FUSE" },
        { "a neighbour's mount", "ann@fs:/srv %1/mn fuse.sshfs rw 0 0", "", "" },
    };
    const QString root = QFileInfo(testsupport::freshDir(QStringLiteral("mounts"))).canonicalFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = root + QStringLiteral("/mnt") + QString::fromUtf8(c.below);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString lines = QString::fromUtf8(c.mounts).arg(root);
        const QString refusal = lockRefusalOf(folder, rootMount + lines + QLatin1Char('\n'));
        if (*c.lacking == '\0') {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        // The last line mounts the file system named.
        const QStringList fields = lines.split(QLatin1Char('\n')).last().split(QLatin1Char(' '));
        const QString mountPoint = QString(fields[1]).replace(QLatin1String("\\040"), QLatin1String(" "));
        for (const QString& named : { fields[0], fields[2], mountPoint, QString::fromUtf8(c.lacking),
                 QStringLiteral("two workstations at once would lose postings"), QStringLiteral("nobrl") })
            EXPECT_TRUE(refusal.contains(named)) << named.toStdString() << " in " << refusal.toStdString();
    }
}
