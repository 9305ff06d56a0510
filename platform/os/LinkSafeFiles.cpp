#include "platform/os/LinkSafeFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

namespace {

// Names tried for the new file before giving up: each is random, so a
// clash means someone is filling the folder with guesses.
constexpr int kTemporaryNameAttempts = 100;

QString reasonOf(int error)
{
    // O_NOFOLLOW meets a link at the name with ELOOP.
    return error == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::write(descriptor, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

// A new file beside path under a random hidden name, created here and now
// (O_EXCL), so nothing planted under that name is opened; -1 with errno set
// when none could be made.
int createBeside(const QString& path, QByteArray& name)
{
    const QFileInfo info(path);
    const QByteArray prefix
        = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + '.';
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int descriptor
            = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

}

QString LinkRefusal()
{
    return QStringLiteral("it is a symbolic link, which the program does not follow in a shared folder");
}

bool IsSymbolicLink(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

QString AppendToFile(const QString& path, const QByteArray& bytes)
{
    const int descriptor = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return reasonOf(errno);
    // O_APPEND moves to the end and writes in one step; a second write could
    // land after another workstation's.
    const ssize_t written = ::write(descriptor, bytes.constData(), std::size_t(bytes.size()));
    const int writeError = errno;
    ::close(descriptor);
    if (written != bytes.size())
        return written < 0 ? reasonOf(writeError) : QStringLiteral("short write");
    return {};
}

QString SaveFileWhole(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing { };
    const bool exists = ::lstat(name.constData(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode))
        return LinkRefusal();
    QByteArray temporary;
    int descriptor = createBeside(path, temporary);
    if (descriptor < 0)
        return reasonOf(errno);
    bool named = false;
    const auto cleanUp = qScopeGuard([&] {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!named)
            ::unlink(temporary.constData());
    });
    if (exists && ::fchmod(descriptor, existing.st_mode & 07777) != 0)
        return reasonOf(errno);
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0)
        return reasonOf(errno);
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return reasonOf(errno);
    // rename() replaces whatever has the name now, a link planted since the
    // check included, and never writes where a link points.
    if (::rename(temporary.constData(), name.constData()) != 0)
        return reasonOf(errno);
    named = true;
    return {};
}

QString CopyFileWhole(const QString& from, const QString& to)
{
    const int descriptor = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return reasonOf(errno);
    QFile source;
    if (!source.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return source.errorString();
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    return SaveFileWhole(to, bytes);
}
