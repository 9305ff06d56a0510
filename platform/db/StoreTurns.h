#pragma once
// Turns at a store between workstations: a fair wait for a busy store.
//
// SQLite's own wait for a store another connection holds sleeps and tries
// again, so a workstation writing one short transaction after another can
// pass a waiting one over until its wait runs out. Here the turn to write a
// store is a byte of its folder's lock file (LockFile.h), held exclusively
// from SQLite's write lock (RESERVED) on until that lock is given up. A
// connection that finds the turn taken waits for the byte in the kernel
// (a blocking OFD lock) and is woken as the turn ends. The kernel wakes its
// waiters without an order, and the one that just gave the turn up runs on,
// so waiters first hold the store's queue byte (the byte after the turn)
// shared, and a connection about to take the turn while another holds the
// queue byte waits for the queue to empty first: each waiter gets the turn
// before the one it waited for takes it again. A reader kept out by a
// commit waits for the turn the same way, shared, and keeps it until it
// holds SQLite's shared lock.
//
// What else keeps a store busy (a commit waiting for readers to finish, a
// program that takes no turns) is waited for as SQLite waits, sleeping and
// trying again. Every wait is bounded by the connection's busy timeout,
// counted from the first refusal, after which the statement fails with
// SQLITE_BUSY (status 84) as before. The bytes are locks of this process's
// own open file description of the lock file, so the kernel frees them when
// the process dies, however it dies. A store whose folder has no lock file
// (no table opened there yet makes one) takes no turns.

#include <chrono>

#include <QtGlobal>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_vfs;

namespace db {

// The turn bytes in the lock file: a store's turn at kStoreTurnsBase plus
// twice a hash of its file name, its queue byte the one after. Above every
// file's open and claims byte.
inline constexpr qint64 kStoreTurnsBase = qint64(1) << 33;

// The size of a store file opened by OpenStoreTakingTurns over underlying.
int StoreTurnsFileSize(const sqlite3_vfs& underlying);

// Opens a store (SQLite's main database file) by name through underlying,
// its write lock taken in turns.
int OpenStoreTakingTurns(
    sqlite3_vfs* underlying, const char* name, sqlite3_file* file, int flags, int* outFlags);

// The busy wait of one connection: waits for the turn where the turn is what
// keeps it out, else sleeps and tries again, within the timeout.
class StoreWait final {
public:
    // Becomes handle's busy handler (handle's main store is opened).
    StoreWait(sqlite3* handle, int timeoutMs);
    StoreWait(const StoreWait&) = delete;
    StoreWait& operator=(const StoreWait&) = delete;

    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

private:
    static int onBusy(void* wait, int count);

    // The main store when it takes turns, else null (a store in memory).
    sqlite3_file* store_ = nullptr;
    int timeoutMs_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}
