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
// Byte layout: the byte at the file's id is its open lock; the byte at
// (file id << 40) + record id is the record's lock.

#include <map>
#include <set>
#include <memory>
#include <utility>

#include <QString>

namespace db {

class LockFile final {
public:
    // The lock file of a folder for this process (created when missing).
    // Throws EDatabaseError (status 2) when it cannot be created.
    static std::shared_ptr<LockFile> forFolder(const QString& folder);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Claims a record for owner. Claiming a record that owner, or partner (the
    // transaction owner's records already written in), holds is a no-op.
    // Throws EDatabaseError status 84 ("record in use") when another owner
    // of this process or another process holds it. context names the file in
    // the message.
    void lockRecord(
        qint64 fileId, qint64 recordId, const void* owner, const void* partner, const QString& context);
    // Releases the record if owner holds it.
    void unlockRecord(qint64 fileId, qint64 recordId, const void* owner);
    // Hands every record lock of from to to (a post inside a transaction keeps
    // its record locked until the transaction ends).
    void transferRecord(qint64 fileId, qint64 recordId, const void* from, const void* to);
    // Releases every record lock owner holds.
    void unlockAll(const void* owner);
    // Whether anyone but owner (in this or another process) holds a record
    // lock in the file.
    bool recordsLockedByOthers(qint64 fileId, const void* owner) const;
    // Whether anyone but owner (in this or another process) holds the lock
    // of this record.
    bool recordLockedByOthers(qint64 fileId, qint64 recordId, const void* owner) const;

    // Opens a file shared (waits up to waitMs while another process holds it
    // exclusively) or exclusive (fails at once while anyone else has it open).
    // Throws EDatabaseError status 85 ("file in use").
    void openFile(qint64 fileId, bool exclusive, int waitMs, const QString& context);
    void closeFile(qint64 fileId, bool exclusive);

private:
    explicit LockFile(int descriptor);
    bool tryLock(qint64 offset, bool write);
    void unlock(qint64 offset);
    void forgetOwner(const void* owner, const std::pair<qint64, qint64>& key);

    struct OpenCount {
        int shared = 0;
        bool exclusive = false;
    };

    int descriptor_ = -1;
    using RecordKey = std::pair<qint64, qint64>; // file id, record id
    std::map<RecordKey, const void*> records_;
    // The same locks by owner, so that releasing one owner's locks does not
    // walk every lock a long transaction has gathered.
    std::map<const void*, std::set<RecordKey>> byOwner_;
    std::map<qint64, OpenCount> opens_;
};

}
