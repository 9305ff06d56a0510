#include "platform/os/InheritedLock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/os/ByteLock.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"

// Named, so that a build merging the folder's sources keeps these apart.
namespace inheritedlock {

QString reason(int error)
{
    return error == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& path, const QString& why)
{
    throw Exception(
        QStringLiteral("The lock file %1 cannot be used: %2").arg(QDir::toNativeSeparators(path), why));
}

[[noreturn]] void fail(const QString& path, int error) { fail(path, reason(error)); }

// Opens name in folder with flags as OpenPlainFileAt opens it (the folder
// opened as a shared folder is, through the one that holds it or on its
// own, as a host ledger's folder outside the company folder is; never
// through a link, a pipe or a file with other hard links, and without
// waiting). -1 with failure set, or with failure empty when nothing stands
// there and flags do not create it. Throws Exception naming the folder when
// it is refused.
int openIn(const QString& folder, const QString& name, int flags, QString& failure)
{
    failure.clear();
    const int directory = OpenFolderAsShared(folder);
    const QByteArray encoded = QFile::encodeName(name);
    struct stat status { };
    int descriptor = -1;
    if ((flags & O_CREAT) != 0 || ::fstatat(directory, encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        || errno != ENOENT)
        descriptor = OpenPlainFileAt(directory, encoded, flags, failure);
    ::close(directory);
    return descriptor;
}

// The whole file is one lock: its first byte.
struct flock firstByte(short type) { return OneByteLock(type, 0); }

}

InheritedLock::InheritedLock(QString path, int descriptor)
    : path_(std::move(path))
    , descriptor_(descriptor)
{
}

InheritedLock::~InheritedLock() { ::close(descriptor_); }

namespace inheritedlock {

// The file name in folder opened with flags and its lock taken; -1 when
// another holds the lock.
int lockedDescriptor(const QString& path, const QString& folder, const QString& name, int flags)
{
    QString failure;
    const int descriptor = openIn(folder, name, flags, failure);
    if (descriptor < 0)
        fail(path, failure.isEmpty() ? reason(ENOENT) : failure);
    struct flock wanted = firstByte(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &wanted) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EAGAIN || error == EACCES)
            return -1;
        fail(path, error);
    }
    return descriptor;
}

}

std::unique_ptr<InheritedLock> InheritedLock::Take(
    const QString& folder, const QString& name, const QByteArray& record)
{
    const QString path = QDir(folder).filePath(name);
    const int descriptor = inheritedlock::lockedDescriptor(path, folder, name, O_RDWR | O_CREAT);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<InheritedLock> lock(new InheritedLock(path, descriptor));
    if (::ftruncate(descriptor, 0) != 0
        || ::pwrite(descriptor, record.constData(), size_t(record.size()), 0) != record.size())
        inheritedlock::fail(path, errno);
    return lock;
}

std::unique_ptr<InheritedLock> InheritedLock::Hold(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const int descriptor = inheritedlock::lockedDescriptor(path, folder, name, O_RDWR);
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<InheritedLock>(new InheritedLock(path, descriptor));
}

std::optional<QByteArray> InheritedLock::HeldRecord(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QString failure;
    const int descriptor = inheritedlock::openIn(folder, name, O_RDONLY, failure);
    if (descriptor < 0) {
        if (failure.isEmpty())
            return std::nullopt;
        inheritedlock::fail(path, failure);
    }
    struct flock probe = inheritedlock::firstByte(F_WRLCK);
    const bool tested = ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0;
    const int error = errno;
    std::optional<QByteArray> record;
    if (tested && probe.l_type != F_UNLCK) {
        QFile file;
        record = file.open(descriptor, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ::close(descriptor);
    if (!tested)
        inheritedlock::fail(path, error);
    return record;
}

InheritedLock::HandedOn::HandedOn(const InheritedLock& lock)
    : descriptor_(::dup(lock.descriptor_))
{
    if (descriptor_ < 0)
        inheritedlock::fail(lock.path_, errno);
}

InheritedLock::HandedOn::~HandedOn() { ::close(descriptor_); }
