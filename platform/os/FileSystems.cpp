/*
 * Decides whether a file lies on a network file system by finding the mount that covers its path
 * and looking up that mount's type in a fixed list. The query fetches the table text, resolves the
 * path, and passes both to the parser, which keeps no state between calls. The only shared state
 * is an optional replacement table behind a mutex, which is consulted before the system's own
 * table on each fetch.
 */
#include "platform/os/FileSystems.h"

#include <mutex>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The fields of a mount line escape blanks, tabs, new lines and
// backslashes as \ooo.
QString unescapeField(const QString& field)
{
    QString result;
    for (int i = 0; i < field.size(); ++i) {
        // For "My\040Disk", the digits 040 are octal for 32, a blank, and i skips past them. A
        // backslash without three octal digits after it is kept as it stands.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                result += QChar(code);
                i += 3;
                continue;
            }
        }
        result += field[i];
    }
    return result;
}

bool contains(const QString& mountPoint, const QString& path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps /mnt/data from claiming /mnt/database. The root is handled apart,
    // since "/" plus a slash would match nearly nothing.
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// The table a MountTableOverride gives.
struct GivenMountTable {
    std::mutex mutex;
    std::optional<QString> table;
};

GivenMountTable& givenMountTable()
{
    // Never destroyed, so destructors of other statics can still ask for the table at exit.
    static auto* const only = new GivenMountTable;
    return *only;
}

}

bool IsNetworkFileSystemType(const QString& fsType)
{
    static const QStringList networkTypes = { QStringLiteral("nfs"), QStringLiteral("nfs4"),
        QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("ncpfs"),
        QStringLiteral("afs"), QStringLiteral("9p"), QStringLiteral("ceph"), QStringLiteral("glusterfs"),
        QStringLiteral("lustre"), QStringLiteral("davfs"), QStringLiteral("sshfs") };
    QString type = fsType.toLower();
    // FUSE file systems name their program after "fuse." ("fuse.sshfs").
    if (type.startsWith(QLatin1String("fuse.")))
        type = type.mid(5);
    if (type == QLatin1String("davfs2"))
        type = QStringLiteral("davfs");
    return networkTypes.contains(type);
}

std::optional<MountEntry> MountHolding(const QString& path, const QString& mountTable)
{
    std::optional<MountEntry> best;
    for (const QString& line : mountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        const QString mountPoint = unescapeField(fields[1]);
        // Only a strictly shorter mount point loses, so a later line for the same point replaces
        // the earlier one. For /home/a, "/home" (5) beats "/" (1) in either order.
        if (!contains(mountPoint, path) || (best && mountPoint.size() < best->mountPoint.size()))
            continue;
        best = MountEntry { unescapeField(fields[0]), mountPoint, fields[2],
            fields.size() > 3 ? unescapeField(fields[3]).split(QLatin1Char(','), Qt::SkipEmptyParts)
                              : QStringList() };
    }
    return best;
}

std::optional<QString> MountTable()
{
    {
        GivenMountTable& given = givenMountTable();
        const std::lock_guard lock(given.mutex);
        if (given.table)
            return given.table;
    }
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLocal8Bit(mounts.readAll());
}

MountTableOverride::MountTableOverride(const QString& table)
{
    GivenMountTable& given = givenMountTable();
    const std::lock_guard lock(given.mutex);
    // Keeping the earlier table lets overrides nest, provided they end in reverse order of their
    // making.
    previous_ = std::exchange(given.table, table);
}

MountTableOverride::~MountTableOverride()
{
    GivenMountTable& given = givenMountTable();
    const std::lock_guard lock(given.mutex);
    given.table = previous_;
}

bool FileIsOnNetworkFileSystem(const QString& path)
{
    const std::optional<QString> table = MountTable();
    // An unreadable table counts as "not on a network".
    if (!table)
        return false;
    // The canonical path is empty when the file does not exist; the cleaned path then serves, with
    // its links unresolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const std::optional<MountEntry> mount
        = MountHolding(canonical.isEmpty() ? QDir::cleanPath(path) : canonical, *table);
    return mount && IsNetworkFileSystemType(mount->type);
}
