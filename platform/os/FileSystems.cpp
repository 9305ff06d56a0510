#include "platform/os/FileSystems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Mount points escape blanks, tabs, new lines and backslashes as \ooo.
QString unescapeMountPoint(const QString& field)
{
    QString result;
    for (int i = 0; i < field.size(); ++i) {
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
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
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

QString FileSystemTypeOf(const QString& path, const QString& mountTable)
{
    QString best;
    qsizetype bestLength = -1;
    for (const QString& line : mountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        const QString mountPoint = unescapeMountPoint(fields[1]);
        if (contains(mountPoint, path) && mountPoint.size() > bestLength) {
            best = fields[2];
            bestLength = mountPoint.size();
        }
    }
    return best;
}

bool FileIsOnNetworkFileSystem(const QString& path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return IsNetworkFileSystemType(FileSystemTypeOf(
        canonical.isEmpty() ? QDir::cleanPath(path) : canonical, QString::fromLocal8Bit(mounts.readAll())));
}
