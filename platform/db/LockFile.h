#pragma once
// Locks between workstations (processes) on one data folder: record locks
// (Edit claims the record; status 84 for everyone else) and table opens
// (shared, or exclusive: status 85 while anyone else has the file open).
//
// Each folder has one lock file beside its stores; a lock is a byte-range lock
// of an open file description (Linux OFD lock) on that file, so the kernel
// drops every lock of a process when it dies, however it dies. A process holds
// one description per folder; who inside the process holds which lock (a data
// set, or a transaction until it ends) is kept here, so two data sets of one
// process also exclude each other, as the record manager's cursors did.
//
// A transaction holds a whole file's records at once where it can: every
// process holding record claims in a file also holds that file's claims byte
// shared, so a transaction that gets it exclusively knows no other
// workstation has a record of the file in hand and keeps any from taking one
// (status 84 at once, as for a held record) until it ends; its own claims in
// the file then cost no system call. Where another workstation holds a claim
// there, the transaction claims record by record. Records of a held file
// still in hand when the transaction ends get their own locks first.
//
// Layout: the byte at the file's id in the lock file is the file's open lock,
// the byte at kClaimsBase + the file's id its claims byte; from
// kStoreTurnsBase on, the stores' turn and queue bytes (StoreTurns.h).
// A record's lock is the byte at (file id << 40) + record id in one of
// kRecordShards files of the record-lock folder beside it, chosen by a hash of
// that offset. The kernel keeps one list of locks per file and every new lock
// walks it, so spreading the records keeps a claim's cost flat however many
// records a long transaction holds. A shard is opened when first needed (one
// description each, created when missing), relative to the folder as it was
// opened, so it always sits beside the lock file this process locks.
//
// A name claim (claimName) is a byte at kNameBase + a hash of the name in
// one of those shards: what a process hands out before it is stored (an
// order number drawn inside a run's transaction) is kept from every other
// process with no write to any store, and the kernel frees it when the
// process dies, as it frees record locks.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QString>

namespace db {

class StoreFolder;

class LockFile final {
public:
    // The lock file of a folder for this process (created when missing),
    // in the folder as opened (platform/db/StoreFolder). Throws
    // EDatabaseError (status 2) when it cannot be created, Exception when
    // the folder is refused.
    static std::shared_ptr<LockFile> forFolder(const QString& folder);
    static std::shared_ptr<LockFile> forFolder(const StoreFolder& folder);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Claims a record for owner. Claiming a record that owner, or partner (the
    // transaction owner's records already written in), holds is a no-op.
    // Inside a transaction (partner given) the transaction holds the whole
    // file when it can. Throws EDatabaseError status 84 ("record in use")
    // when another owner of this process or another process holds it, or
    // another process's transaction holds the file. context names the file
    // in the message.
    void lockRecord(
        qint64 fileId, qint64 recordId, const void* owner, const void* partner, const QString& context);
    // Releases the record if owner holds it.
    void unlockRecord(qint64 fileId, qint64 recordId, const void* owner);
    // Hands every record lock of from to to (a post inside a transaction keeps
    // its record locked until the transaction ends).
    void transferRecord(qint64 fileId, qint64 recordId, const void* from, const void* to);
    // Releases every record lock owner holds, and the files owner (a
    // transaction) holds whole.
    void unlockAll(const void* owner);
    // Whether anyone but owner (in this or another process) holds a record
    // lock in the file.
    bool recordsLockedByOthers(qint64 fileId, const void* owner) const;
    // Whether anyone but owner (in this or another process) holds the lock
    // of this record; another process's transaction holding the whole file
    // counts as holding it.
    bool recordLockedByOthers(qint64 fileId, qint64 recordId, const void* owner) const;

    // Claims name in space for this process. Returns false when another
    // process holds it; claiming a name this process holds already is a
    // no-op that returns true. Names are compared byte for byte: a caller
    // whose keys ignore case folds the case first.
    bool claimName(int space, const QString& name);
    // Releases the claim if this process holds it.
    void releaseName(int space, const QString& name);
    bool holdsName(int space, const QString& name) const;
    // Whether another process holds name in space; claims nothing.
    bool nameHeldByOthers(int space, const QString& name) const;

    // Opens a file shared (waits up to waitMs while another process holds it
    // exclusively) or exclusive (fails at once while anyone else has it open).
    // Throws EDatabaseError status 85 ("file in use").
    void openFile(qint64 fileId, bool exclusive, int waitMs, const QString& context);
    void closeFile(qint64 fileId, bool exclusive);

private:
    static constexpr int kRecordShards = 16;
    static constexpr qint64 kClaimsBase = qint64(1) << 32;
    // What this process holds of a file's claims byte.
    enum class Claims { None, Shared, Whole };

    LockFile(const QString& path, int folder, int descriptor);
    static bool tryLock(int descriptor, qint64 offset, bool write);
    static void unlock(int descriptor, qint64 offset);
    static int shardOf(qint64 fileId, qint64 recordId);
    // The lock offset of a name claim: above every record offset.
    static qint64 nameOffset(int space, const QString& name);
    // The descriptor of the shard a name claim's offset lies in.
    int nameShard(qint64 offset) const;
    // The descriptor of a shard (created when missing).
    int shard(int index) const;
    struct Held;
    void remember(qint64 offset, const void* owner, bool locked);
    // Takes the record off its owner's list (the list's last record takes its
    // place, so a long transaction's list never shifts).
    void forgetOwner(qint64 offset, Held& held);
    // Forgets the record altogether (its lock is the caller's).
    void forget(qint64 offset);
    void uncount(qint64 fileId);
    // Takes the claims byte shared for a record claim; false when another
    // process's transaction holds the file.
    bool claimShared(qint64 fileId);
    // Lowers the claims byte to what this process still needs: shared while
    // it holds a record of the file, nothing otherwise (a whole hold is
    // ended by unlockAll).
    void settleClaims(qint64 fileId);
    bool holdsRecordOf(qint64 fileId) const;

    struct OpenCount {
        int shared = 0;
        bool exclusive = false;
    };

    QString path_; // the folder, for messages
    int folder_ = -1;
    int descriptor_ = -1;
    // The folder of the shards, opened without following a link.
    mutable int shardFolder_ = -1;
    mutable std::array<int, kRecordShards> shards_;
    // Records held by this process, by their lock offset (file id and record
    // id in one number). A posting claims two records a row and keeps them
    // to its commit, so every step here is constant time: hashed, and each
    // owner's list is unordered, each record knowing its slot in it.
    struct Held {
        const void* owner = nullptr;
        // Locked in its shard; a record of a file held whole is not.
        bool locked = false;
        std::size_t slot = 0; // in byOwner_[owner]
    };
    std::unordered_map<qint64, Held> records_;
    // The same records by owner, so that releasing one owner's locks does not
    // walk every lock a long transaction has gathered.
    std::unordered_map<const void*, std::vector<qint64>> byOwner_;
    // How many records of each file (by id) records_ holds.
    std::unordered_map<qint64, qint64> heldInFile_;
    // Name claims this process holds, by offset.
    std::unordered_set<qint64> names_;
    std::map<qint64, OpenCount> opens_;
    std::map<qint64, Claims> claims_;
    // Files held whole, and files a transaction could not hold (asked once
    // per transaction), by file id: the transaction.
    std::map<qint64, const void*> wholeFiles_;
    std::map<qint64, const void*> refused_;
};

}
