#include "platform/db/LockFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"

namespace db {

namespace {

    constexpr int kRecordShift = 40;
    constexpr qint64 kMaxRecordId = (qint64(1) << kRecordShift) - 1;

    qint64 recordOffset(qint64 fileId, qint64 recordId) { return (fileId << kRecordShift) + recordId; }

    QString lockFilePath(const QString& folder)
    {
        return QDir(folder).filePath(QLatin1String(DatabaseFolder::kLockFile));
    }

}

std::shared_ptr<LockFile> LockFile::forFolder(const QString& folder)
{
    static std::map<QString, std::weak_ptr<LockFile>> files;
    const QString path = lockFilePath(QFileInfo(folder).canonicalFilePath());
    auto& slot = files[path];
    if (auto existing = slot.lock())
        return existing;
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        throw EDatabaseError(QStringLiteral("The lock file %1 cannot be opened: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
            BtrieveStatus::IoError);
    auto created = std::shared_ptr<LockFile>(new LockFile(descriptor));
    slot = created;
    return created;
}

LockFile::LockFile(int descriptor)
    : descriptor_(descriptor)
{
}

LockFile::~LockFile() { ::close(descriptor_); }

bool LockFile::tryLock(qint64 offset, bool write)
{
    struct flock lock { };
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    if (::fcntl(descriptor_, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EDatabaseError(
        QStringLiteral("Locking failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
        BtrieveStatus::IoError);
}

void LockFile::unlock(qint64 offset)
{
    struct flock lock { };
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    ::fcntl(descriptor_, F_OFD_SETLK, &lock);
}

void LockFile::lockRecord(
    qint64 fileId, qint64 recordId, const void* owner, const void* partner, const QString& context)
{
    if (recordId <= 0 || recordId > kMaxRecordId)
        throw EDatabaseError(QStringLiteral("%1: record id %2 out of range").arg(context).arg(recordId),
            BtrieveStatus::InvalidOperation);
    const auto key = std::make_pair(fileId, recordId);
    const auto held = records_.find(key);
    if (held != records_.end()) {
        if (held->second == owner || (partner && held->second == partner))
            return;
        throw EDatabaseError(QStringLiteral("%1: the record is in use by another user").arg(context),
            BtrieveStatus::RecordInUse);
    }
    if (!tryLock(recordOffset(fileId, recordId), true))
        throw EDatabaseError(QStringLiteral("%1: the record is in use by another workstation").arg(context),
            BtrieveStatus::RecordInUse);
    records_.emplace(key, owner);
    byOwner_[owner].insert(key);
}

void LockFile::unlockRecord(qint64 fileId, qint64 recordId, const void* owner)
{
    const auto held = records_.find(std::make_pair(fileId, recordId));
    if (held == records_.end() || held->second != owner)
        return;
    forgetOwner(owner, held->first);
    records_.erase(held);
    unlock(recordOffset(fileId, recordId));
}

void LockFile::transferRecord(qint64 fileId, qint64 recordId, const void* from, const void* to)
{
    const auto held = records_.find(std::make_pair(fileId, recordId));
    if (held == records_.end() || held->second != from)
        return;
    forgetOwner(from, held->first);
    held->second = to;
    byOwner_[to].insert(held->first);
}

void LockFile::forgetOwner(const void* owner, const RecordKey& key)
{
    const auto mine = byOwner_.find(owner);
    if (mine == byOwner_.end())
        return;
    mine->second.erase(key);
    if (mine->second.empty())
        byOwner_.erase(mine);
}

void LockFile::unlockAll(const void* owner)
{
    const auto mine = byOwner_.find(owner);
    if (mine == byOwner_.end())
        return;
    for (const RecordKey& key : mine->second) {
        unlock(recordOffset(key.first, key.second));
        records_.erase(key);
    }
    byOwner_.erase(mine);
}

bool LockFile::recordsLockedByOthers(qint64 fileId, const void* owner) const
{
    for (auto it = records_.lower_bound(std::make_pair(fileId, qint64(0)));
         it != records_.end() && it->first.first == fileId; ++it)
        if (it->second != owner)
            return true;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = recordOffset(fileId, 0);
    probe.l_len = kMaxRecordId + 1;
    if (::fcntl(descriptor_, F_OFD_GETLK, &probe) != 0)
        throw EDatabaseError(
            QStringLiteral("Lock test failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
            BtrieveStatus::IoError);
    return probe.l_type != F_UNLCK;
}

bool LockFile::recordLockedByOthers(qint64 fileId, qint64 recordId, const void* owner) const
{
    const auto held = records_.find(std::make_pair(fileId, recordId));
    if (held != records_.end())
        return held->second != owner;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = recordOffset(fileId, recordId);
    probe.l_len = 1;
    if (::fcntl(descriptor_, F_OFD_GETLK, &probe) != 0)
        throw EDatabaseError(
            QStringLiteral("Lock test failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
            BtrieveStatus::IoError);
    return probe.l_type != F_UNLCK;
}

void LockFile::openFile(qint64 fileId, bool exclusive, int waitMs, const QString& context)
{
    OpenCount& count = opens_[fileId];
    const bool heldHere = count.shared > 0 || count.exclusive;
    if (exclusive ? heldHere : count.exclusive)
        throw EDatabaseError(QStringLiteral("%1: the file is in use").arg(context), BtrieveStatus::FileInUse);
    if (exclusive) {
        if (!tryLock(fileId, true))
            throw EDatabaseError(QStringLiteral("%1: the file is in use by another workstation").arg(context),
                BtrieveStatus::FileInUse);
        count.exclusive = true;
        return;
    }
    if (count.shared == 0) {
        // An exclusive holder (the first workstation resetting its tables)
        // keeps the file only briefly: wait for it within the busy bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!tryLock(fileId, false)) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw EDatabaseError(
                    QStringLiteral("%1: the file is open exclusively by another workstation").arg(context),
                    BtrieveStatus::FileInUse);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ++count.shared;
}

void LockFile::closeFile(qint64 fileId, bool exclusive)
{
    const auto found = opens_.find(fileId);
    if (found == opens_.end())
        return;
    OpenCount& count = found->second;
    if (exclusive)
        count.exclusive = false;
    else if (count.shared > 0)
        --count.shared;
    if (count.shared == 0 && !count.exclusive) {
        unlock(fileId);
        opens_.erase(found);
    }
}

}
