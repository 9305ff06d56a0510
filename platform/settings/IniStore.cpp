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

// How long a change waits for another program's change of the same file.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
// Long enough for a holder that has just taken the lock to have recorded so.
constexpr auto kRecordWritten = std::chrono::seconds(1);

// What the holder of a settings file's lock writes into the lock file, so
// that a program kept waiting can say who holds it; the file's time of
// change says since when.
QByteArray holderRecord()
{
    return (qEnvironmentVariable("USER", QStringLiteral("a user")) + QStringLiteral(" on ")
        + QSysInfo::machineHostName() + QStringLiteral(", process ")
        + QString::number(QCoreApplication::applicationPid()))
        .toUtf8();
}

// Who holds the lock of the file open at descriptor and since when, as a
// message can show it (anyone who can write the folder could have written
// the record); the time is invalid when it cannot be told.
struct Holder {
    QString who;
    QDateTime since;
};

Holder holderOf(int descriptor)
{
    // A record is one short line; more is not what a holder wrote.
    constexpr qsizetype kLongestRecord = 200;
    QByteArray record(kLongestRecord, '\0');
    const ssize_t read = ::pread(descriptor, record.data(), std::size_t(record.size()), 0);
    record.truncate(std::max<ssize_t>(read, 0));
    Holder holder;
    holder.who
        = record.isEmpty() ? QStringLiteral("a program that did not say who it is") : ShownName(record);
    struct stat status { };
    if (::fstat(descriptor, &status) == 0)
        holder.since = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
    return holder;
}

// The lock of one settings file's read-modify-write: a lock on the whole of
// the file beside it, which the system drops when its holder ends. The file
// is opened as every file of a shared folder is (platform/os/LinkSafeFiles):
// a link, a pipe or a hard link under its name is refused, never waited on.
// A change holds the lock for moments: a lock held since before the wait
// would end is refused at once, so a program that keeps it does not cost
// every save the whole wait.
class SettingsFileLock final {
public:
    explicit SettingsFileLock(const QString& path)
    {
        QString failure;
        descriptor_ = OpenPlainFile(path, O_RDWR | O_CREAT, failure);
        if (descriptor_ < 0)
            throw Exception(QStringLiteral("Cannot lock the settings file %1: %2").arg(path, failure));
        struct flock whole { };
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const auto started = std::chrono::steady_clock::now();
        const auto deadline = started + kLockWait;
        while (::fcntl(descriptor_, F_OFD_SETLK, &whole) != 0) {
            if (errno != EAGAIN && errno != EACCES) {
                const int error = errno;
                ::close(descriptor_);
                throw Exception(QStringLiteral("Cannot lock the settings file %1: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
            }
            const Holder holder = holderOf(descriptor_);
            // A holder writes its record the moment it has the lock; until
            // then the time is the previous holder's.
            const bool heldLong = std::chrono::steady_clock::now() >= started + kRecordWritten
                && holder.since.isValid()
                && holder.since.secsTo(QDateTime::currentDateTime())
                    > std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count();
            if (heldLong || std::chrono::steady_clock::now() >= deadline) {
                ::close(descriptor_);
                throw Exception(QStringLiteral("Cannot lock the settings file %1: it is held by %2 since %3.")
                                    .arg(path, holder.who,
                                        holder.since.isValid()
                                            ? holder.since.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                            : QStringLiteral("a time unknown")));
            }
            std::this_thread::sleep_for(kLockRetry);
        }
        // The record is a courtesy to those kept waiting: the lock holds
        // without it.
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
    const SettingsFileLock lock(path_ + QStringLiteral(".lock"));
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
