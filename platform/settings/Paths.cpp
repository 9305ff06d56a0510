/*
 * Spells paths the native way and looks them up on disk. NativePath does the text work, and the
 * other functions pass their arguments through it, so callers may hand in either kind of
 * separator. FolderRefusal and FindCaseInsensitive also ask the file system but change nothing
 * there.
 */
#include "platform/settings/Paths.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace Paths {

QString NativePath(const QString& path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One replace pass does not rescan its own output ("////" becomes "//"), so it repeats until
    // no pair is left.
    while (out.contains(QLatin1String("//")))
        out.replace(QLatin1String("//"), QLatin1String("/"));
    return out;
}

QString WithTrailingSeparator(const QString& folder)
{
    const QString native = NativePath(folder);
    return native.endsWith(QLatin1Char('/')) ? native : native + QLatin1Char('/');
}

QString JoinPath(const QString& folder, const QString& relative)
{
    // Without this case an empty folder would gain a separator, and "a.ini" would become "/a.ini",
    // a path from the root.
    if (folder.isEmpty())
        return NativePath(relative);
    QString rest = NativePath(relative);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return WithTrailingSeparator(folder) + rest;
}

QString FolderRefusal(const QString& folder, bool forWriting)
{
    const QString native = NativePath(folder);
    const QFileInfo info(native);
    // A plain file could pass the permission check below, so it is refused here; a missing folder
    // gets its reason from access.
    if (info.exists() && !info.isDir())
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    const int mode = R_OK | X_OK | (forWriting ? W_OK : 0);
    if (::access(QFile::encodeName(native).constData(), mode) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

QString FindCaseInsensitive(const QString& path)
{
    const QString native = NativePath(path);
    if (native.isEmpty() || QFileInfo::exists(native))
        return native;
    const bool absolute = native.startsWith(QLatin1Char('/'));
    const bool trailing = native.endsWith(QLatin1Char('/'));
    const QStringList parts = native.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (const QString& part : parts) {
        QString chosen = part;
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            // The exact spelling is tried first, so the folder is listed only when that fails. For
            // "/data/control.DAT", current grows from "/" to "/data" to "/data/Control.dat".
            if (!QFileInfo::exists(dir.filePath(part))) {
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
                chosen.clear();
                for (const QString& entry : entries)
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = entry;
                        break;
                    }
                if (chosen.isEmpty()) {
                    chosen = part;
                    matching = false; // below a missing folder nothing can match
                }
            }
        }
        if (!current.isEmpty() && !current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
        current += chosen;
    }
    return trailing ? WithTrailingSeparator(current) : current;
}

}
