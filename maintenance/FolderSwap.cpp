#include "maintenance/FolderSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"

void ExchangeFolders(const QString& first, const QString& second)
{
    const QByteArray a = QFile::encodeName(QDir::cleanPath(first));
    const QByteArray b = QFile::encodeName(QDir::cleanPath(second));
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0)
        throw Exception(QStringLiteral("Cannot exchange %1 and %2: %3")
                            .arg(first, second, QString::fromLocal8Bit(std::strerror(errno))));
}

QString NumberedOldFolder(const QString& parentFolder)
{
    for (int number = 1; number <= 10000; ++number) {
        const QString path
            = QDir(parentFolder).filePath(QStringLiteral("%1QZD").arg(number, 5, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(path))
            return path;
    }
    throw Exception(QStringLiteral("There is no free folder name for the old data in ") + parentFolder);
}

bool RemoveFolder(const QString& folder)
{
    // A link planted under the name goes, never what it points at.
    if (IsSymbolicLink(folder))
        return QFile::remove(folder);
    QDir dir(folder);
    return !dir.exists() || dir.removeRecursively();
}
