#include "platform/os/UnnamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "platform/core/Errors.h"

bool WriteUnnamedThenName(const QString& path, const std::function<void(QFileDevice&)>& write,
    const std::function<QString(const QFileDevice&)>& errorOf)
{
#ifdef O_TMPFILE
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int handle = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (handle < 0)
        return false;
    const auto closeHandle = qScopeGuard([handle] { ::close(handle); });
    QFile file;
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw Exception(errorOf(file));
    write(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Exception(errorOf(file));
    const QByteArray target = QFile::encodeName(path);
    const QByteArray unnamed = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(handle);
    ::unlink(target.constData());
    return ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
#else
    Q_UNUSED(path) Q_UNUSED(write) Q_UNUSED(errorOf)
    return false;
#endif
}
