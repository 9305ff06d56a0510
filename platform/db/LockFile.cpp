/*
 * Coordinates record, name and file locks between the owners inside this process and between
 * processes, using one-byte locks in a main lock file and in a set of shard files. The kernel
 * locks belong to open file descriptions and so cannot tell two owners of one process apart; the
 * maps in memory do that and are asked first. Locking a record takes a claim on its file in the
 * main lock file, shared or whole, and under a shared claim also a byte in a shard. Releasing goes
 * the other way, and the shared claim goes with the last record of the file. The maps are used
 * without a mutex, so calls must not overlap.
 */
#include "platform/db/LockFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/os/ByteLock.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/db/StoreFolder.h"

namespace db {

namespace {

    // A record's byte has the file id above bit 40 and the record id below: file 3, record 7 is 3
    // * 2^40 + 7 = 3298534883335. fileOf and recordOf take it apart again.
    constexpr int kRecordShift = 40;
    constexpr qint64 kMaxRecordId = (qint64(1) << kRecordShift) - 1;

    qint64 recordOffset(qint64 fileId, qint64 recordId) { return (fileId << kRecordShift) + recordId; }
    qint64 fileOf(qint64 offset) { return offset >> kRecordShift; }
    qint64 recordOf(qint64 offset) { return offset & kMaxRecordId; }

    // Names claim bytes from 2^62 on; a record's offset stays below while
    // file ids stay below 2^22.
    constexpr qint64 kNameBase = qint64(1) << 62;
    // With 61 bits of hash the highest name offset is 2^62 + 2^61 - 1, which still fits a signed
    // 64-bit offset.
    constexpr int kNameHashBits = 61;

    [[noreturn]] void failLockFile(const QString& reason, const QString& folder, const char* name)
    {
        throw EDatabaseError(QStringLiteral("The lock file %1 cannot be opened: %2")
                                 .arg(QDir(folder).filePath(QString::fromLocal8Bit(name)), reason),
            BtrieveStatus::IoError);
    }

    [[noreturn]] void failLockFile(int error, const QString& folder, const char* name)
    {
        // A link met where a folder was opened without following one.
        failLockFile(
            error == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(error)), folder, name);
    }

    // Whether another process holds a lock in the range; with exclusiveOnly,
    // an exclusive one (a shared probe meets only those).
    bool lockedByOthers(int descriptor, qint64 start, qint64 length, bool exclusiveOnly = false)
    {
        // The braces zero every field; the F_OFD commands require l_pid to be 0. Locks taken
        // through this same descriptor never conflict with the probe, so only other holders are
        // reported.
        struct flock probe { };
        probe.l_type = exclusiveOnly ? F_RDLCK : F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        if (::fcntl(descriptor, F_OFD_GETLK, &probe) != 0)
            throw EDatabaseError(
                QStringLiteral("Lock test failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                BtrieveStatus::IoError);
        // The kernel overwrites the probe with a conflicting lock, or sets only its type to
        // F_UNLCK when the range could be locked.
        return probe.l_type != F_UNLCK;
    }

}

std::shared_ptr<LockFile> LockFile::forFolder(const QString& folder)
{
    const std::unique_ptr<StoreFolder> opened = StoreFolder::Open(folder);
    if (!opened)
        failLockFile(ENOENT, folder, DatabaseFolder::kLockFile);
    return forFolder(*opened);
}

std::shared_ptr<LockFile> LockFile::forFolder(const StoreFolder& folder)
{
    // One lock file per folder, whatever the spelling of its path: the
    // folder is known by what it is. Never destroyed: a static's destructor
    // may still open a file of the folder at the process's end.
    static auto& files = *new std::map<std::pair<quint64, quint64>, std::weak_ptr<LockFile>>;
    // The map holds weak pointers, so a lock file closes with its last user, and an expired slot
    // is filled again below. Sharing one object matters: a second one would have its own file
    // description, and its locks would conflict with the first one's within the same process.
    auto& slot = files[{ folder.Identity().device, folder.Identity().inode }];
    if (auto existing = slot.lock())
        return existing;
    // A descriptor of its own lets the LockFile open its shards later, after the caller's
    // StoreFolder is gone.
    const int directory = ::fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (directory < 0)
        failLockFile(errno, folder.Path(), DatabaseFolder::kLockFile);
    QString failure;
    const int descriptor = OpenPlainFileAt(directory, DatabaseFolder::kLockFile, O_RDWR | O_CREAT, failure);
    if (descriptor < 0) {
        ::close(directory);
        failLockFile(failure, folder.Path(), DatabaseFolder::kLockFile);
    }
    auto created = std::shared_ptr<LockFile>(new LockFile(folder.Path(), directory, descriptor));
    slot = created;
    return created;
}

// Takes over both descriptors, which the destructor closes. A shard of -1 is not open yet.
LockFile::LockFile(const QString& path, int folder, int descriptor)
    : path_(path)
    , folder_(folder)
    , descriptor_(descriptor)
{
    shards_.fill(-1);
}

// Closing a descriptor also drops the kernel locks held through it, so nothing is unlocked one by
// one here.
LockFile::~LockFile()
{
    for (const int shard : shards_)
        if (shard >= 0)
            ::close(shard);
    if (shardFolder_ >= 0)
        ::close(shardFolder_);
    ::close(descriptor_);
    ::close(folder_);
}

int LockFile::shardOf(qint64 fileId, qint64 recordId)
{
    // Runs of 64 neighbouring records share a shard: the kernel merges a
    // description's neighbouring locks into one, so a posting's new records
    // (appended in a run) stay a few entries. The runs are spread by Fibonacci
    // hashing (the top bits of the product).
    constexpr int kRunBits = 6;
    constexpr int kShardBits = 4;
    static_assert(kRecordShards == 1 << kShardBits);
    // Records 64 to 127 of file 1 all give the run number 2^34 + 1 and so one shard. Every process
    // must compute the same shard for a record, or two of them would lock the same offset in
    // different files and never meet.
    const quint64 mixed = quint64(recordOffset(fileId, recordId) >> kRunBits) * 0x9E3779B97F4A7C15ULL;
    return int(mixed >> (64 - kShardBits));
}

// Opens a shard on first use and keeps it open, since closing it would drop every lock held in it.
int LockFile::shard(int index) const
{
    int& descriptor = shards_[std::size_t(index)];
    if (descriptor >= 0)
        return descriptor;
    if (shardFolder_ < 0) {
        shardFolder_ = OpenSharedFolderAt(folder_, DatabaseFolder::kRecordLockFolder);
        // Only a missing folder is made; any other error falls through to the failure below. The
        // folder is opened again after making it, because the locks need its descriptor.
        if (shardFolder_ < 0 && errno == ENOENT) {
            // Every workstation makes its lock files in it: open to whom the
            // data folder gives a new file.
            QString failure;
            MakeSharedFolderAt(folder_, DatabaseFolder::kRecordLockFolder, failure);
            if (!failure.isEmpty())
                failLockFile(failure, path_, DatabaseFolder::kRecordLockFolder);
            shardFolder_ = OpenSharedFolderAt(folder_, DatabaseFolder::kRecordLockFolder);
        }
        if (shardFolder_ < 0)
            failLockFile(errno, path_, DatabaseFolder::kRecordLockFolder);
    }
    // Shard 3 is the file "03".
    const QByteArray name = QByteArray::number(index).rightJustified(2, '0');
    QString failure;
    descriptor = OpenPlainFileAt(shardFolder_, name, O_RDWR | O_CREAT, failure);
    if (descriptor < 0)
        failLockFile(failure, QDir(path_).filePath(QLatin1String(DatabaseFolder::kRecordLockFolder)),
            name.constData());
    return descriptor;
}

// Never waits. False means that another holder has a conflicting lock; any other error throws.
// Asking again for a byte already locked through this descriptor converts the lock between shared
// and exclusive, and a refused conversion leaves the old lock in place.
bool LockFile::tryLock(int descriptor, qint64 offset, bool write)
{
    struct flock lock = OneByteLock(write ? F_WRLCK : F_RDLCK, offset);
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EDatabaseError(
        QStringLiteral("Locking failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
        BtrieveStatus::IoError);
}

void LockFile::unlock(int descriptor, qint64 offset)
{
    struct flock lock = OneByteLock(F_UNLCK, offset);
    ::fcntl(descriptor, F_OFD_SETLK, &lock);
}

// Locks a record for owner, or throws RecordInUse. A record held by partner counts as already
// locked and stays partner's. Giving a partner also allows one attempt at claiming the whole file,
// after which further records of it cost no kernel call; that claim belongs to partner and lasts
// until unlockAll(partner).
void LockFile::lockRecord(
    qint64 fileId, qint64 recordId, const void* owner, const void* partner, const QString& context)
{
    // An id above 2^40 - 1 would run into the file id's bits and lock a record of another file.
    if (recordId <= 0 || recordId > kMaxRecordId)
        throw EDatabaseError(QStringLiteral("%1: record id %2 out of range").arg(context).arg(recordId),
            BtrieveStatus::InvalidOperation);
    const qint64 offset = recordOffset(fileId, recordId);
    // This must come before any kernel call: a second lock through the same descriptor would
    // succeed even for a different owner.
    const auto held = records_.find(offset);
    if (held != records_.end()) {
        if (held->second.owner == owner || (partner && held->second.owner == partner))
            return;
        throw EDatabaseError(QStringLiteral("%1: the record is in use by another user").arg(context),
            BtrieveStatus::RecordInUse);
    }
    // A file this process holds whole is closed to every other workstation.
    if (wholeFiles_.count(fileId) != 0) {
        // The false records that no shard byte is locked, so that releasing the record does not
        // try to unlock one.
        remember(offset, owner, false);
        return;
    }
    if (partner) {
        // A refused attempt is remembered for the partner, so a long run of records does not
        // repeat it for each one. unlockAll(partner) forgets the refusal.
        const auto refused = refused_.find(fileId);
        if (refused == refused_.end() || refused->second != partner) {
            // This succeeds only while no other process has a claim on the file. A shared claim of
            // this process is no obstacle; it is converted.
            if (tryLock(descriptor_, kClaimsBase + fileId, true)) {
                wholeFiles_[fileId] = partner;
                claims_[fileId] = Claims::Whole;
                remember(offset, owner, false);
                return;
            }
            refused_[fileId] = partner;
        }
    }
    const auto inUseElsewhere = [&] {
        return EDatabaseError(QStringLiteral("%1: the record is in use by another workstation").arg(context),
            BtrieveStatus::RecordInUse);
    };
    // The shared claim comes before the record's byte, so another process cannot take the whole
    // file in between. It is refused while another process holds the file whole.
    if (!claimShared(fileId))
        throw inUseElsewhere();
    if (!tryLock(shard(shardOf(fileId, recordId)), offset, true)) {
        // The claim may have been taken just for this record; without this it would stay behind
        // with no record to justify it.
        settleClaims(fileId);
        throw inUseElsewhere();
    }
    remember(offset, owner, true);
}

// Enters a record in all three maps. The slot is the record's place in its owner's list, read
// before the push, and lets forgetOwner remove it without a search.
void LockFile::remember(qint64 offset, const void* owner, bool locked)
{
    std::vector<qint64>& mine = byOwner_[owner];
    records_.emplace(offset, Held { owner, locked, mine.size() });
    mine.push_back(offset);
    ++heldInFile_[fileOf(offset)];
}

void LockFile::forgetOwner(qint64 offset, Held& held)
{
    const auto mine = byOwner_.find(held.owner);
    std::vector<qint64>& list = mine->second;
    const qint64 last = list.back();
    // The last entry moves into the gap and its slot is corrected: removing a from [a, b, c]
    // leaves [c, b] with c at slot 0.
    if (last != offset) {
        list[held.slot] = last;
        records_.find(last)->second.slot = held.slot;
    }
    list.pop_back();
    if (list.empty())
        byOwner_.erase(mine);
}

// The record must be held. Its owner's list is corrected first, because held refers into the entry
// erased next.
void LockFile::forget(qint64 offset)
{
    const auto held = records_.find(offset);
    forgetOwner(offset, held->second);
    records_.erase(held);
    uncount(fileOf(offset));
}

void LockFile::uncount(qint64 fileId)
{
    const auto count = heldInFile_.find(fileId);
    // A count of zero is erased, since holdsRecordOf asks only whether an entry exists.
    if (--count->second == 0)
        heldInFile_.erase(count);
}

// Makes sure this process has some claim on the file; a whole claim serves as well as a shared
// one.
bool LockFile::claimShared(qint64 fileId)
{
    Claims& claims = claims_[fileId];
    if (claims != Claims::None)
        return true;
    if (!tryLock(descriptor_, kClaimsBase + fileId, false))
        return false;
    claims = Claims::Shared;
    return true;
}

bool LockFile::holdsRecordOf(qint64 fileId) const { return heldInFile_.count(fileId) != 0; }

// Gives up a shared claim once no record of the file is held here. A whole claim is left alone, as
// it ends only in unlockAll of the owner it belongs to.
void LockFile::settleClaims(qint64 fileId)
{
    const auto found = claims_.find(fileId);
    if (found == claims_.end() || found->second == Claims::Whole)
        return;
    if (found->second == Claims::Shared && !holdsRecordOf(fileId)) {
        unlock(descriptor_, kClaimsBase + fileId);
        claims_.erase(found);
    }
}

void LockFile::unlockRecord(qint64 fileId, qint64 recordId, const void* owner)
{
    const qint64 offset = recordOffset(fileId, recordId);
    const auto held = records_.find(offset);
    if (held == records_.end() || held->second.owner != owner)
        return;
    // Copied out because forget erases the entry. A record that is not held, or held by another
    // owner, is left as it is without an error.
    const bool locked = held->second.locked;
    forget(offset);
    if (locked)
        unlock(shard(shardOf(fileId, recordId)), offset);
    settleClaims(fileId);
}

// Hands a held record to another owner in memory only. The kernel lock, if there is one, stays
// untouched, so no other process can take the record during the change.
void LockFile::transferRecord(qint64 fileId, qint64 recordId, const void* from, const void* to)
{
    const qint64 offset = recordOffset(fileId, recordId);
    const auto held = records_.find(offset);
    if (held == records_.end() || held->second.owner != from)
        return;
    forgetOwner(offset, held->second);
    std::vector<qint64>& mine = byOwner_[to];
    held->second.owner = to;
    held->second.slot = mine.size();
    mine.push_back(offset);
}

void LockFile::unlockAll(const void* owner)
{
    std::unordered_set<qint64> files;
    if (const auto mine = byOwner_.find(owner); mine != byOwner_.end()) {
        // The list is moved out and its map entry dropped at once, so each record needs only its
        // own entry and the file count undone.
        const std::vector<qint64> offsets = std::move(mine->second);
        byOwner_.erase(mine);
        for (const qint64 offset : offsets) {
            const auto held = records_.find(offset);
            if (held->second.locked)
                unlock(shard(shardOf(fileOf(offset), recordOf(offset))), offset);
            records_.erase(held);
            uncount(fileOf(offset));
            files.insert(fileOf(offset));
        }
    }
    // With the refusals gone, the owner's next lock as partner may try for the whole file again.
    for (auto refused = refused_.begin(); refused != refused_.end();)
        refused = refused->second == owner ? refused_.erase(refused) : std::next(refused);
    for (auto whole = wholeFiles_.begin(); whole != wholeFiles_.end();) {
        if (whole->second != owner) {
            ++whole;
            continue;
        }
        const qint64 fileId = whole->first;
        // Records others of this process still have in hand get their own
        // locks while the file is still closed to everyone else.
        if (holdsRecordOf(fileId))
            for (auto& [offset, held] : records_)
                if (fileOf(offset) == fileId && !held.locked) {
                    tryLock(shard(shardOf(fileId, recordOf(offset))), offset, true);
                    held.locked = true;
                }
        // Converting the claim in place, rather than unlocking first, leaves no moment in which
        // another process could claim the whole file.
        if (holdsRecordOf(fileId)) {
            tryLock(descriptor_, kClaimsBase + fileId, false);
            claims_[fileId] = Claims::Shared;
        } else {
            unlock(descriptor_, kClaimsBase + fileId);
            claims_.erase(fileId);
        }
        whole = wholeFiles_.erase(whole);
    }
    // Left until the end, when the whole claims are settled and the counts are final. The set
    // makes this one call per file, however many records were released.
    for (const qint64 fileId : files)
        settleClaims(fileId);
}

// Asks the map for other owners in this process, then the kernel for other processes. A claim of
// either kind counts, so this can be answered without probing the shards.
bool LockFile::recordsLockedByOthers(qint64 fileId, const void* owner) const
{
    if (holdsRecordOf(fileId))
        for (const auto& [offset, held] : records_)
            if (fileOf(offset) == fileId && held.owner != owner)
                return true;
    // Every other process holding a record of the file holds its claims byte.
    return lockedByOthers(descriptor_, kClaimsBase + fileId, 1);
}

bool LockFile::recordLockedByOthers(qint64 fileId, qint64 recordId, const void* owner) const
{
    const auto held = records_.find(recordOffset(fileId, recordId));
    // A record held here cannot be held by another process, so the owner alone decides.
    if (held != records_.end())
        return held->second.owner != owner;
    // Another process holds the record either by its own byte or by an exclusive claim on the
    // whole file. A shared claim says only that some record of the file is locked, hence the
    // exclusive-only probe.
    return lockedByOthers(shard(shardOf(fileId, recordId)), recordOffset(fileId, recordId), 1)
        || lockedByOthers(descriptor_, kClaimsBase + fileId, 1, true);
}

qint64 LockFile::nameOffset(int space, const QString& name)
{
    // FNV-1a over the space and the name's UTF-8: the same offset in every
    // process (a seeded hash would differ). Two names meeting in 2^61 bytes
    // would only make one of them look taken while the other is held.
    quint64 hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    // The space goes in first, as four bytes from the lowest up, so the same name in two spaces
    // normally gives two offsets.
    for (int shift = 0; shift < 32; shift += 8)
        mix((unsigned(space) >> shift) & 0xffU);
    for (const char byte : name.toUtf8())
        mix(static_cast<unsigned char>(byte));
    return kNameBase + qint64(hash & ((quint64(1) << kNameHashBits) - 1));
}

// Names are held by the process, not by an owner, and are not counted: claiming one twice
// succeeds, and a single releaseName frees it.
bool LockFile::claimName(int space, const QString& name)
{
    const qint64 offset = nameOffset(space, name);
    if (names_.count(offset) != 0)
        return true;
    if (!tryLock(nameShard(offset), offset, true))
        return false;
    names_.insert(offset);
    return true;
}

void LockFile::releaseName(int space, const QString& name)
{
    const qint64 offset = nameOffset(space, name);
    if (names_.erase(offset) != 0)
        unlock(nameShard(offset), offset);
}

bool LockFile::holdsName(int space, const QString& name) const
{
    return names_.count(nameOffset(space, name)) != 0;
}

// Sees other processes only; a name claimed here does not show, and holdsName answers for that.
bool LockFile::nameHeldByOthers(int space, const QString& name) const
{
    const qint64 offset = nameOffset(space, name);
    return lockedByOthers(nameShard(offset), offset, 1);
}

// The low four bits choose one of the 16 shards: an offset ending in hex 2B goes to shard 11.
// Names share the shard files with records, but their offsets start above the records'.
int LockFile::nameShard(qint64 offset) const { return shard(int(quint64(offset) & (kRecordShards - 1))); }

// The file's open state is the single byte at offset fileId in the main lock file. Shared opens in
// this process are counted and only the first takes the lock; an exclusive open needs the file
// unopened here and never waits.
void LockFile::openFile(qint64 fileId, bool exclusive, int waitMs, const QString& context)
{
    OpenCount& count = opens_[fileId];
    const bool heldHere = count.shared > 0 || count.exclusive;
    if (exclusive ? heldHere : count.exclusive)
        throw EDatabaseError(QStringLiteral("%1: the file is in use").arg(context), BtrieveStatus::FileInUse);
    if (exclusive) {
        if (!tryLock(descriptor_, fileId, true))
            throw EDatabaseError(QStringLiteral("%1: the file is in use by another workstation").arg(context),
                BtrieveStatus::FileInUse);
        count.exclusive = true;
        return;
    }
    if (count.shared == 0) {
        // An exclusive holder (the first workstation resetting its tables)
        // keeps the file only briefly: wait for it within the busy bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // The lock is tried before the deadline is checked, so a waitMs of 0 still gets one
        // attempt.
        while (!tryLock(descriptor_, fileId, false)) {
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
    // The byte is released with the last open: after two shared opens, the first close leaves a
    // count of 1 and the lock in place. Closing a file that is not open does nothing.
    if (count.shared == 0 && !count.exclusive) {
        unlock(descriptor_, fileId);
        opens_.erase(found);
    }
}

}
