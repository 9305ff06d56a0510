#include "platform/settings/IniStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/LinkSafeFiles.h"

namespace {

constexpr auto kLockRetry = std::chrono::milliseconds(20);

// The lock is the settings' byte range of the lock file (OFD lock: one
// holder per open file description, whatever the process); its holder also
// holds the byte after it by a process's lock, which alone names its holder
// to others (F_GETLK reports that process, where the file system knows it).
constexpr off_t kSettingsRange = 4096;

struct flock lockRange(short type, off_t start, off_t length)
{
    struct flock range { };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

// What the holder of a settings file's lock writes into the lock file, so
// that a program kept waiting can say who holds it; the file's time of
// change says since when, by the clock of the computer that stores the file
// (a file server's may be hours from this one's).
QByteArray holderRecord()
{
    return (qEnvironmentVariable("USER", QStringLiteral("a user")) + QStringLiteral(" on ")
        + QSysInfo::machineHostName() + QStringLiteral(", process ")
        + QString::number(QCoreApplication::applicationPid()))
        .toUtf8();
}

// Who holds the lock of the file open at descriptor and since when, as a
// message says it (anyone who can write the folder could have written the
// record).
QString holderOf(int descriptor)
{
    // A record is one short line; more is not what a holder wrote.
    constexpr qsizetype kLongestRecord = 200;
    QByteArray record(kLongestRecord, '\0');
    const ssize_t read = ::pread(descriptor, record.data(), std::size_t(record.size()), 0);
    record.truncate(std::max<ssize_t>(read, 0));
    struct stat status { };
    const QString recorded = ShownName(record)
        + (::fstat(descriptor, &status) == 0
                ? QStringLiteral(" since %1 by the clock of the computer that stores the lock file")
                      .arg(QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec)
                              .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                : QString());
    // The record is the last one written, which a holder that writes none
    // (another program, an older version, one killed before it wrote) leaves
    // standing: it names the holder only where the lock names that process.
    struct flock naming = lockRange(F_WRLCK, kSettingsRange, 1);
    const pid_t process
        = ::fcntl(descriptor, F_GETLK, &naming) == 0 && naming.l_type != F_UNLCK ? naming.l_pid : 0;
    if (process > 0 && record.endsWith(QByteArray(", process ").append(QByteArray::number(process))))
        return QStringLiteral("it is held by %1.").arg(recorded);
    if (record.isEmpty())
        return QStringLiteral("it is held by a program that did not say who it is.");
    return (process > 0 ? QStringLiteral("it is held by process %1, which did not say who it is").arg(process)
                        : QStringLiteral("it is held by a program the lock does not name"))
        + QStringLiteral("; the lock file's last record, %1, may be stale.").arg(recorded);
}

// The lock of one settings file's read-modify-write: a lock on the file
// beside it, which the system drops when its holder ends. The file is opened
// as every file of a shared folder is (platform/os/LinkSafeFiles): a link, a
// pipe or a hard link under its name is refused, never waited on. The lock
// is waited for while it is held, up to wait by this computer's clock; the
// lock file's time, set by the clock of the computer that stores it, says
// nothing of how long it has been held on this one's.
class SettingsFileLock final {
public:
    SettingsFileLock(const QString& path, std::chrono::milliseconds wait, const std::function<void()>& whileHeld)
    {
        QString failure;
        descriptor_ = OpenPlainFile(path, O_RDWR | O_CREAT, failure);
        if (descriptor_ < 0)
            throw Exception(QStringLiteral("Cannot lock the settings file %1: %2").arg(path, failure));
        struct flock settings = lockRange(F_WRLCK, 0, kSettingsRange);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (::fcntl(descriptor_, F_OFD_SETLK, &settings) != 0) {
            if (errno != EAGAIN && errno != EACCES) {
                const int error = errno;
                ::close(descriptor_);
                throw Exception(QStringLiteral("Cannot lock the settings file %1: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                const QString holder = holderOf(descriptor_);
                ::close(descriptor_);
                throw Exception(QStringLiteral("Cannot lock the settings file %1: %2").arg(path, holder));
            }
            whileHeld();
            std::this_thread::sleep_for(kLockRetry);
        }
        // The naming lock and the record are a courtesy to those kept
        // waiting: the lock holds without them.
        struct flock naming = lockRange(F_WRLCK, kSettingsRange, 1);
        [[maybe_unused]] const bool named = ::fcntl(descriptor_, F_SETLK, &naming) == 0;
        const QByteArray record = holderRecord();
        [[maybe_unused]] const bool recorded = ::ftruncate(descriptor_, 0) == 0
            && ::pwrite(descriptor_, record.constData(), std::size_t(record.size()), 0) == record.size();
    }
    ~SettingsFileLock() { ::close(descriptor_); }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    int descriptor_ = -1;
};

}

const IniDocument& IniStore::document()
{
    reloadIfChanged();
    return document_;
}

void IniStore::reloadIfChanged()
{
    const QFileInfo info(path_);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (loaded_ && modified == loadedModified_ && size == loadedSize_)
        return;
    document_ = IniDocument::load(path_);
    loadedModified_ = modified;
    loadedSize_ = size;
    loaded_ = true;
}

void IniStore::update(const std::function<bool(IniDocument&)>& change)
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the settings folder %1.").arg(folder));
    const SettingsFileLock lock(path_ + QStringLiteral(".lock"), lockWait_, WhileHeld);
    IniDocument doc = IniDocument::load(path_);
    if (!change(doc))
        return;
    doc.save(path_);
    document_ = std::move(doc);
    const QFileInfo info(path_);
    loadedModified_ = info.lastModified();
    loadedSize_ = info.size();
    loaded_ = true;
}
