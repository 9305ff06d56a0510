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
#include "platform/os/LinkSafeFiles.h"

// Named, so that a build merging the folder's sources keeps these apart.
namespace inheritedlock {

QString reason(int error)
{
    return error == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& path, int error)
{
    throw Exception(QStringLiteral("The lock file %1 cannot be used: %2")
                        .arg(QDir::toNativeSeparators(path), reason(error)));
}

// Opens name in folder with flags, never through a link at its name; -1 with
// errno set on failure.
int openIn(const QString& folder, const QString& name, int flags)
{
    const int directory = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return -1;
    const int descriptor
        = ::openat(directory, QFile::encodeName(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int error = errno;
    ::close(directory);
    errno = error;
    return descriptor;
}

// The whole file is one lock: its first byte.
struct flock firstByte(short type)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return lock;
}

}

InheritedLock::InheritedLock(QString path, int descriptor)
    : path_(std::move(path))
    , descriptor_(descriptor)
{
}

InheritedLock::~InheritedLock() { ::close(descriptor_); }

std::unique_ptr<InheritedLock> InheritedLock::Take(
    const QString& folder, const QString& name, const QByteArray& record)
{
    const QString path = QDir(folder).filePath(name);
    const int descriptor = inheritedlock::openIn(folder, name, O_RDWR | O_CREAT);
    if (descriptor < 0)
        inheritedlock::fail(path, errno);
    std::unique_ptr<InheritedLock> lock(new InheritedLock(path, descriptor));
    struct flock wanted = inheritedlock::firstByte(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &wanted) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return nullptr;
        inheritedlock::fail(path, errno);
    }
    if (::ftruncate(descriptor, 0) != 0
        || ::pwrite(descriptor, record.constData(), size_t(record.size()), 0) != record.size())
        inheritedlock::fail(path, errno);
    return lock;
}

std::unique_ptr<InheritedLock> InheritedLock::Hold(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const int descriptor = inheritedlock::openIn(folder, name, O_RDWR | O_NONBLOCK);
    if (descriptor < 0)
        inheritedlock::fail(path, errno);
    std::unique_ptr<InheritedLock> lock(new InheritedLock(path, descriptor));
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        inheritedlock::fail(path, errno);
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1)
        throw Exception(QStringLiteral("The lock file %1 cannot be used: %2")
                            .arg(QDir::toNativeSeparators(path), NotPlainFileRefusal()));
    struct flock wanted = inheritedlock::firstByte(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &wanted) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return nullptr;
        inheritedlock::fail(path, errno);
    }
    return lock;
}

std::optional<QByteArray> InheritedLock::HeldRecord(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const int descriptor = inheritedlock::openIn(folder, name, O_RDONLY);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        inheritedlock::fail(path, errno);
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
