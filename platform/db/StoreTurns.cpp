#include "platform/db/StoreTurns.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QByteArray>

#include "platform/db/DatabaseFolder.h"
#include "platform/os/ByteLock.h"
#include "platform/os/LinkSafeFiles.h"

namespace db {

namespace {

    using Clock = std::chrono::steady_clock;

    enum class Turn : quint8 { None, Shared, Whole };

    // A store file: SQLite's own file (real, placed after this header) and
    // the turn kept beside it.
    struct TurnsFile {
        sqlite3_file base;
        sqlite3_file* real;
        // The store's name as opened (kept by the file layer for the process).
        const char* name;
        // The folder's lock file, opened at the first turn; -1 while not.
        int locks;
        qint64 turn;
        Turn held;
        // The lock SQLite last asked for and was refused, and whether the
        // turn refused it (not SQLite's own lock).
        int refused;
        bool refusedForTurn;
    };

    constexpr int kHeaderSize = int((sizeof(TurnsFile) + 15) / 16 * 16);

    TurnsFile& turnsOf(sqlite3_file* file) { return *reinterpret_cast<TurnsFile*>(file); }
    sqlite3_file* realOf(sqlite3_file* file) { return turnsOf(file).real; }

    qint64 turnOffset(const char* name)
    {
        // FNV-1a of the file name: the same byte in every process.
        const char* slash = std::strrchr(name, '/');
        quint64 hash = 14695981039346656037ULL;
        for (const char* c = slash ? slash + 1 : name; *c != 0; ++c)
            hash = (hash ^ quint8(*c)) * 1099511628211ULL;
        return kStoreTurnsBase + 2 * qint64(hash & 0xffffff);
    }

    bool lockNow(int descriptor, qint64 offset, short type)
    {
        struct flock lock = OneByteLock(type, offset);
        return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
    }

    void unlockByte(int descriptor, qint64 offset) { lockNow(descriptor, offset, F_UNLCK); }

    // Whether another open file description holds a lock on the byte.
    bool heldByOthers(int descriptor, qint64 offset)
    {
        struct flock probe = OneByteLock(F_WRLCK, offset);
        return ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }

    // The signal that ends a blocking lock's wait at its deadline: sent to
    // the waiting thread alone, and caught without restarting the call.
    int wakeSignal()
    {
        static const int signal = [] {
            const int number = SIGRTMIN + 4;
            struct sigaction action { };
            action.sa_handler = [](int) {};
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            ::sigaction(number, &action, nullptr);
            return number;
        }();
        return signal;
    }

    struct timespec timespecOf(Clock::duration duration)
    {
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
        return { time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000) };
    }

    // Takes the byte (type F_RDLCK or F_WRLCK), waiting in the kernel until
    // deadline; false when the deadline passed (or the system refused).
    bool lockWaiting(int descriptor, qint64 offset, short type, Clock::time_point deadline)
    {
        if (lockNow(descriptor, offset, type))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        struct sigevent event { };
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wakeSignal();
        event._sigev_un._tid = pid_t(::syscall(SYS_gettid));
        timer_t timer {};
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
            return false;
        // Again after the deadline, in case the first signal came before
        // the wait began.
        struct itimerspec when { };
        when.it_value = timespecOf(std::max(deadline - Clock::now(), Clock::duration(std::chrono::microseconds(1))));
        when.it_interval = timespecOf(std::chrono::milliseconds(10));
        ::timer_settime(timer, 0, &when, nullptr);
        struct flock lock = OneByteLock(type, offset);
        bool taken = false;
        for (;;) {
            if (::fcntl(descriptor, F_OFD_SETLKW, &lock) == 0) {
                taken = true;
                break;
            }
            if (errno != EINTR || Clock::now() >= deadline)
                break;
        }
        ::timer_delete(timer);
        return taken;
    }

    // The folder's lock file, opened when first needed; false while the
    // folder has none (a table's opening makes it: a store's alone does not).
    bool openLocks(TurnsFile& file)
    {
        if (file.locks >= 0)
            return true;
        const QByteArray whole(file.name);
        const qsizetype slash = whole.lastIndexOf('/');
        const int folder = ::open(
            slash <= 0 ? "/" : whole.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QString failure;
        file.locks = folder < 0 ? -1 : OpenPlainFileAt(folder, DatabaseFolder::kLockFile, O_RDWR, failure);
        if (folder >= 0)
            ::close(folder);
        return file.locks >= 0;
    }

    void giveUpTurn(TurnsFile& file)
    {
        if (file.held != Turn::None)
            unlockByte(file.locks, file.turn);
        file.held = Turn::None;
    }

    // Takes the turn to write without waiting: false while it is taken, or
    // while others wait for it (they go first).
    bool takeTurnNow(TurnsFile& file)
    {
        if (heldByOthers(file.locks, file.turn + 1) || !lockNow(file.locks, file.turn, F_WRLCK))
            return false;
        file.held = Turn::Whole;
        return true;
    }

    enum class Waited : quint8 { No, Yes, OutOfTime };

    // Waits for the turn (whole to write, shared to read) until deadline.
    Waited waitForTurn(TurnsFile& file, short type, Clock::time_point deadline)
    {
        const qint64 queue = file.turn + 1;
        // Those already waiting go first: the queue empties as each gets
        // its turn.
        if (type == F_WRLCK && heldByOthers(file.locks, queue)) {
            if (!lockWaiting(file.locks, queue, F_WRLCK, deadline))
                return Waited::OutOfTime;
            unlockByte(file.locks, queue);
        }
        const Turn turn = type == F_WRLCK ? Turn::Whole : Turn::Shared;
        if (lockNow(file.locks, file.turn, type)) {
            file.held = turn;
            return Waited::No;
        }
        if (!lockWaiting(file.locks, queue, F_RDLCK, deadline))
            return Waited::OutOfTime;
        const bool taken = lockWaiting(file.locks, file.turn, type, deadline);
        unlockByte(file.locks, queue);
        if (!taken)
            return Waited::OutOfTime;
        file.held = turn;
        return Waited::Yes;
    }

    int turnsClose(sqlite3_file* file)
    {
        TurnsFile& turns = turnsOf(file);
        if (turns.locks >= 0)
            ::close(turns.locks);
        turns.locks = -1;
        return turns.real->pMethods->xClose(turns.real);
    }

    int turnsLock(sqlite3_file* file, int level)
    {
        TurnsFile& turns = turnsOf(file);
        if (level >= SQLITE_LOCK_RESERVED && turns.held != Turn::Whole && openLocks(turns)
            && !takeTurnNow(turns)) {
            turns.refused = level;
            turns.refusedForTurn = true;
            return SQLITE_BUSY;
        }
        const int result = turns.real->pMethods->xLock(turns.real, level);
        if (result == SQLITE_OK) {
            turns.refused = 0;
            turns.refusedForTurn = false;
            // A reader's turn has done its work once it holds the store.
            if (turns.held == Turn::Shared)
                giveUpTurn(turns);
        } else if (result == SQLITE_BUSY) {
            turns.refused = level;
            turns.refusedForTurn = false;
        }
        return result;
    }

    int turnsUnlock(sqlite3_file* file, int level)
    {
        TurnsFile& turns = turnsOf(file);
        const int result = turns.real->pMethods->xUnlock(turns.real, level);
        if (level < SQLITE_LOCK_RESERVED && turns.held == Turn::Whole)
            giveUpTurn(turns);
        if (level == SQLITE_LOCK_NONE)
            giveUpTurn(turns);
        return result;
    }

    // The rest as SQLite's own file does.
    int turnsRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), b, n, o); }
    int turnsWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xWrite(realOf(f), b, n, o); }
    int turnsTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
    int turnsSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
    int turnsFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
    int turnsCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
    int turnsFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
    int turnsSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
    int turnsDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
    int turnsShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) { return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out); }
    int turnsShmLock(sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
    void turnsShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
    int turnsShmUnmap(sqlite3_file* f, int remove) { return realOf(f)->pMethods->xShmUnmap(realOf(f), remove); }
    int turnsFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return realOf(f)->pMethods->xFetch(realOf(f), o, n, out); }
    int turnsUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), o, p); }

    const sqlite3_io_methods turnsMethods = { 3, turnsClose, turnsRead, turnsWrite, turnsTruncate, turnsSync,
        turnsFileSize, turnsLock, turnsUnlock, turnsCheckReserved, turnsFileControl, turnsSectorSize, turnsDevice,
        turnsShmMap, turnsShmLock, turnsShmBarrier, turnsShmUnmap, turnsFetch, turnsUnfetch };

    // SQLite's own wait between two tries, by how often it was refused.
    Clock::duration sleepStep(int count)
    {
        static constexpr int delays[] = { 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 };
        return std::chrono::milliseconds(delays[std::min<std::size_t>(std::size_t(count), std::size(delays) - 1)]);
    }

}

int StoreTurnsFileSize(const sqlite3_vfs& underlying) { return kHeaderSize + underlying.szOsFile; }

int OpenStoreTakingTurns(
    sqlite3_vfs* underlying, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    TurnsFile& turns = turnsOf(file);
    turns.base.pMethods = nullptr;
    turns.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeaderSize);
    const int result = underlying->xOpen(underlying, name, turns.real, flags, outFlags);
    if (result != SQLITE_OK || turns.real->pMethods == nullptr) {
        // SQLite closes a file whose methods are set, even when its opening failed.
        if (turns.real->pMethods != nullptr)
            turns.real->pMethods->xClose(turns.real);
        return result == SQLITE_OK ? SQLITE_CANTOPEN : result;
    }
    turns.name = name;
    turns.locks = -1;
    turns.turn = turnOffset(name);
    turns.held = Turn::None;
    turns.refused = 0;
    turns.refusedForTurn = false;
    turns.base.pMethods = &turnsMethods;
    return SQLITE_OK;
}

StoreWait::StoreWait(sqlite3* handle, int timeoutMs)
    : timeoutMs_(timeoutMs)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file != nullptr
        && file->pMethods == &turnsMethods)
        store_ = file;
    sqlite3_busy_handler(handle, &StoreWait::onBusy, this);
}

int StoreWait::onBusy(void* context, int count)
{
    StoreWait& wait = *static_cast<StoreWait*>(context);
    const Clock::time_point now = Clock::now();
    if (count == 0)
        wait.started_ = now;
    const Clock::time_point deadline = wait.started_ + std::chrono::milliseconds(wait.timeoutMs_);
    TurnsFile* turns = wait.store_ ? &turnsOf(wait.store_) : nullptr;
    if (now >= deadline) {
        if (turns != nullptr)
            giveUpTurn(*turns);
        return 0;
    }
    if (turns != nullptr && openLocks(*turns)) {
        if (turns->refusedForTurn && turns->held != Turn::Whole) {
            if (waitForTurn(*turns, F_WRLCK, deadline) == Waited::OutOfTime) {
                giveUpTurn(*turns);
                return 0;
            }
            return 1;
        }
        if (turns->refused == SQLITE_LOCK_SHARED && turns->held == Turn::None) {
            const Waited waited = waitForTurn(*turns, F_RDLCK, deadline);
            if (waited == Waited::OutOfTime) {
                giveUpTurn(*turns);
                return 0;
            }
            // The writer's turn it waited for is over: its commit too.
            if (waited == Waited::Yes)
                return 1;
        }
    }
    std::this_thread::sleep_for(std::min(sleepStep(count), deadline - now));
    return 1;
}

}
