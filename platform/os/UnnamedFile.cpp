/*
 * Builds a file that has no name until its content is complete: an O_TMPFILE inode is created in
 * the opened folder, given its mode, filled by the caller's callback and only then linked under
 * the target name. Creation, unlinking and linking go through one folder descriptor, and scope
 * guards close both descriptors on return and on exception.
 */
#include "platform/os/UnnamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "platform/core/Errors.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/SharedFileModes.h"
#include "platform/os/SharedFolder.h"

bool WriteUnnamedThenName(const QString& path, const std::function<void(QFileDevice&)>& write,
    const std::function<QString(const QFileDevice&)>& errorOf)
{
#ifdef O_TMPFILE
    const int folder = OpenFolderDescriptor(QFileInfo(path).absolutePath());
    if (folder < 0)
        return false;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    const int handle = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    const auto closeHandle = qScopeGuard([handle] { ::close(handle); });
    if (const QString failure = GiveNewFileMode(handle, folder); !failure.isEmpty())
        throw Exception(QFileInfo(path).fileName() + QStringLiteral(" cannot be written: ") + failure);
    QFile file;
    // DontCloseHandle keeps the descriptor open after file.close(), because linkat still reaches
    // the inode through it.
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw Exception(errorOf(file));
    write(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Exception(errorOf(file));
    // linkat fails on a name that exists, so the old name goes first; where there is none,
    // unlinkat's failure is ignored.
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    ::unlinkat(folder, name.constData(), 0);
    return ::linkat(AT_FDCWD, QFile::encodeName(DescriptorPath(handle)).constData(), folder, name.constData(),
               AT_SYMLINK_FOLLOW)
        == 0;
#else
    Q_UNUSED(path) Q_UNUSED(write) Q_UNUSED(errorOf)
    return false;
#endif
}
