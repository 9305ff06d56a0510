#include "tests/support/TemplateFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

namespace {

    namespace fs = std::filesystem;

    // The process's umask, read without setting it (another thread may be
    // creating files meanwhile).
    QString umaskText()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return {};
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:"))
                return QString::fromLatin1(line.mid(6).trimmed());
        return {};
    }

    // Templates of an earlier build of the program are stale: its code made
    // them. The umask gave their files' permissions.
    QString programStamp(const fs::path& program)
    {
        struct stat status { };
        const QString mask = umaskText();
        if (::stat(program.c_str(), &status) != 0 || mask.isEmpty())
            return {};
        return QStringLiteral("%1-%2.%3-%4")
            .arg(qulonglong(status.st_size), 0, 16)
            .arg(qlonglong(status.st_mtim.tv_sec), 0, 16)
            .arg(qlonglong(status.st_mtim.tv_nsec), 0, 16)
            .arg(mask);
    }

    // Held while one process makes a template; released when it ends, however it ends.
    class CacheLock final {
    public:
        explicit CacheLock(const fs::path& file)
            : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
        {
            if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        ~CacheLock()
        {
            if (fd_ >= 0)
                ::close(fd_);
        }
        CacheLock(const CacheLock&) = delete;
        CacheLock& operator=(const CacheLock&) = delete;
        bool held() const { return fd_ >= 0; }

    private:
        int fd_;
    };

    // Folders get their permissions last, so that one without the owner's
    // write permission still receives its files.
    void copyTree(const fs::path& from, const fs::path& to)
    {
        std::vector<std::pair<fs::path, fs::perms>> folders { { to, fs::status(from).permissions() } };
        fs::create_directory(to);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(entry.path(), from);
            const fs::file_status status = entry.symlink_status();
            if (fs::is_symlink(status)) {
                fs::copy_symlink(entry.path(), target);
            } else if (fs::is_directory(status)) {
                fs::create_directory(target);
                folders.emplace_back(target, status.permissions());
            } else if (fs::is_regular_file(status)) {
                fs::copy_file(entry.path(), target);
                fs::permissions(target, status.permissions());
            } else {
                throw Exception(QStringLiteral("The template %1 holds %2, neither a file nor a folder.")
                                    .arg(QFile::decodeName(from.c_str()), QFile::decodeName(entry.path().c_str())));
            }
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            fs::permissions(it->first, it->second);
    }

    // The cached template of `name` for this build of the program, made when
    // missing; empty when the cache cannot be written. Each program has a
    // folder of its own in the cache, named after the program and where it
    // lies, so that the programs of two builds sharing a cache never take
    // each other's templates for stale ones.
    fs::path cachedTemplate(const QString& name, const std::function<void(const QString& folder)>& make)
    {
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        const QString stamp = error ? QString() : programStamp(program);
        if (stamp.isEmpty())
            return {};
        const QByteArray place
            = QCryptographicHash::hash(QByteArray::fromStdString(program.string()), QCryptographicHash::Sha1)
                  .toHex()
                  .left(12);
        const fs::path cache = fs::path(templateCache().toStdString())
            / (program.filename().string() + "-" + place.toStdString()) / name.toStdString();
        fs::create_directories(cache, error);
        const fs::path ready = cache / stamp.toStdString();
        if (fs::is_directory(ready, error))
            return ready;
        const CacheLock lock(cache / ".lock");
        if (!lock.held())
            return {};
        if (fs::is_directory(ready, error))
            return ready;
        // Under the lock no other process is making one: anything else here
        // is a making cut short or the template of an earlier build (or umask).
        std::vector<fs::path> leftovers;
        for (const fs::directory_entry& entry : fs::directory_iterator(cache, error))
            if (entry.path().filename() != ".lock")
                leftovers.push_back(entry.path());
        for (const fs::path& leftover : leftovers)
            fs::remove_all(leftover, error);
        const fs::path making = cache / "making";
        if (!fs::create_directory(making, error))
            return {};
        make(QFile::decodeName(making.c_str()));
        // Others see the template whole or not at all.
        fs::rename(making, ready);
        return ready;
    }

}

QString templateCache()
{
    const QString named = qEnvironmentVariable(kTemplateCacheVariable);
    return named.isEmpty() ? QStringLiteral(QZ_BUILD_TEMPLATE_CACHE) : named;
}

QString copyOfTemplate(const QString& name, const std::function<void(const QString& folder)>& make)
{
    const QString copy = freshDir(name);
    const fs::path cached = cachedTemplate(name, make);
    if (cached.empty()) {
        make(copy);
        return copy;
    }
    QDir(copy).removeRecursively();
    copyTree(cached, QFile::encodeName(copy).toStdString());
    return copy;
}

}
