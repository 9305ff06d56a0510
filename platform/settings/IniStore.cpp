#include "platform/settings/IniStore.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"

namespace {

// How long a change waits for another program's change of the same file.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// The lock of one settings file's read-modify-write: a lock on the whole of
// the file beside it, which the system drops when its holder ends. The file
// is opened as every file of a shared folder is (platform/os/LinkSafeFiles):
// a link, a pipe or a hard link under its name is refused, never waited on.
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
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::fcntl(descriptor_, F_OFD_SETLK, &whole) != 0) {
            if ((errno != EAGAIN && errno != EACCES) || std::chrono::steady_clock::now() >= deadline) {
                ::close(descriptor_);
                throw Exception(QStringLiteral("Cannot lock the settings file %1.").arg(path));
            }
            std::this_thread::sleep_for(kLockRetry);
        }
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
