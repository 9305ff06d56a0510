/*
 * Decides whether locks taken in an open folder reach other workstations, by finding the mount
 * that holds it and judging the mount's type and options. The descriptor is turned into a path,
 * the path is looked up in the mount table, and a lacking mount becomes a refusal text, which the
 * last function throws.
 */
#include "platform/os/SharedLocks.h"

#include <optional>

#include <unistd.h>

#include <QFile>

#include "platform/core/Errors.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/SharedFolder.h"

namespace {

// Has no full stop at its end, because FolderRefusalMessage adds one after the reason.
const QString sharesThatServe = QStringLiteral(
    "The data serve on a disk of the computer that runs the program, or on a share mounted through the "
    "kernel's NFS client with locks (neither nolock nor local_lock=all or local_lock=posix) or through its "
    "SMB client (cifs) with byte-range locks (without nobrl)");

// The dot matters: "fuse.sshfs" matches, "fuseblk" does not.
bool isFuse(const QString& type)
{
    return type == QLatin1String("fuse") || type.startsWith(QLatin1String("fuse."));
}

// FUSE file systems that only ever stand on this computer's own disks: a
// lock kept in this kernel is seen by every program that reaches them.
bool isLocalFuse(const QString& type) { return type == QLatin1String("fuse.fuse-overlayfs"); }

// The path of the open folder, as the mount table names mount points.
std::optional<QString> pathOf(int folder)
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(
        QFile::encodeName(DescriptorPath(folder)).constData(), target.data(), std::size_t(target.size()));
    // readlink cuts a long target short without an error, so a result that fills the buffer counts
    // as unknown rather than as a wrong path.
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    return QFile::decodeName(target.left(length));
}

}

// Empty means no known reason against the mount, which is also the answer for a type not named
// here. Type names are compared in lower case, options exactly as they stand.
QString UnsharedLocksReason(const MountEntry& mount)
{
    const QString type = mount.type.toLower();
    if (isFuse(type) && !isLocalFuse(type))
        return QStringLiteral("a FUSE file system, which keeps its locks in this workstation's kernel");
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4")) {
        for (const QString& option : mount.options) {
            if (option == QLatin1String("nolock"))
                return QStringLiteral("an NFS share mounted with nolock, which keeps its locks on this workstation");
            if (option == QLatin1String("local_lock=all") || option == QLatin1String("local_lock=posix"))
                return QStringLiteral("an NFS share mounted with %1, which keeps its byte-range locks on this "
                                      "workstation")
                    .arg(option);
        }
    }
    if ((type == QLatin1String("cifs") || type == QLatin1String("smb3"))
        && mount.options.contains(QLatin1String("nobrl")))
        return QStringLiteral(
            "an SMB share mounted with nobrl, which sends no byte-range locks to the server");
    return {};
}

QString SharedLocksRefusal(int folder)
{
    const std::optional<QString> table = MountTable();
    const std::optional<QString> path = pathOf(folder);
    // Without the table or the path nothing can be judged, so the folder is refused, whereas a
    // path that no mount entry holds is let through below.
    if (!table || !path)
        return QStringLiteral("the system's /proc is not mounted, from which the program learns whether the "
                              "locks taken in the folder reach the other workstations");
    const std::optional<MountEntry> mount = MountHolding(*path, *table);
    if (!mount)
        return {};
    const QString lacking = UnsharedLocksReason(*mount);
    if (lacking.isEmpty())
        return {};
    // All five values go into one arg call, so a percent sign in a mount's source or path is not
    // taken for a placeholder.
    return QStringLiteral("it is on %1 (%2 mounted at %3), %4, so a lock one workstation takes there is never "
                          "seen by another, and two workstations at once would lose postings and damage the "
                          "data. %5")
        .arg(mount->source, mount->type, mount->mountPoint, lacking, sharesThatServe);
}

// Returns quietly when the folder may be used. The path serves only to name the folder in the
// message; the check itself goes by the descriptor.
void RefuseFolderWithoutSharedLocks(int folder, const QString& path)
{
    if (const QString refusal = SharedLocksRefusal(folder); !refusal.isEmpty())
        throw Exception(FolderRefusalMessage(path, refusal));
}
