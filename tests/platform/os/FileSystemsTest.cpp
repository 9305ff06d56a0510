/*
 * Checks how a path is matched to its entry in a mount table given as text, and which file system
 * types count as network ones. The table is passed in, so the result does not depend on the
 * machine's own mounts.
 */
#include "platform/os/FileSystems.h"

#include <gtest/gtest.h>

namespace {

// The doubled backslash puts \040 into the text, the mount table's octal escape for a space.
const QString mounts = QStringLiteral("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                      "proc /proc proc rw 0 0\n"
                                      "fileserver:/export/company /srv/company nfs4 rw,vers=4.2 0 0\n"
                                      "//nas/shared /mnt/shared cifs rw 0 0\n"
                                      "/dev/sdb1 /srv/company/local ext4 rw 0 0\n"
                                      "user@host:/home /mnt/remote\\040home fuse.sshfs rw 0 0\n");

}

// A file belongs to the mount with the longest mount point that holds it; its
// type says whether other workstations reach it over the network.
TEST(FileSystems, TheMountHoldingAFileSaysWhetherItIsOnTheNetwork)
{
    struct Case {
        const char* path;
        const char* type;
        bool network;
    };
    // A mount point matches only at a folder boundary: /srv/companyx is not under /srv/company and
    // falls back to the root's ext4.
    const Case cases[] = {
        { "/home/demo/quote.pdf", "ext4", false },
        { "/srv/company/PVData/plan.pdf", "nfs4", true },
        { "/srv/company", "nfs4", true },
        { "/srv/companyx/plan.pdf", "ext4", false },
        { "/srv/company/local/notes.txt", "ext4", false },
        { "/mnt/shared/photos/site.jpg", "cifs", true },
        { "/mnt/remote home/a.txt", "fuse.sshfs", true },
        { "/mnt/remote/a.txt", "ext4", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<MountEntry> mount = MountHolding(QLatin1String(c.path), mounts);
        ASSERT_TRUE(mount);
        EXPECT_EQ(mount->type, QLatin1String(c.type));
        EXPECT_EQ(IsNetworkFileSystemType(mount->type), c.network);
    }
    // With an empty table not even the root matches, so there is no entry.
    EXPECT_FALSE(MountHolding(QStringLiteral("/x"), QString()));
}
