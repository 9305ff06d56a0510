#pragma once
// One store file (a SQLite database) as one database component uses it: the
// connection, the component's transaction on it, and the generation counter
// that tells the data sets of this process that records changed under their
// read-ahead.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"

namespace db {

// The transaction of one database component, shared by every store it uses;
// or its read scope: reads as of one moment, without writes.
struct TransactionState {
    bool active = false;
    bool reading = false;
    // Runs as a transaction starts and before each write outside one; what
    // it throws stops the work before anything is written.
    std::function<void()> beforeWriting;
};

// One write of this process to a table: the record and what became of it.
struct WriteNote {
    enum class Kind : quint8 { Insert, Update, Delete };
    quint64 generation = 0;
    qint64 recordId = 0;
    Kind kind = Kind::Update;
};

// The writes of this process to one table: the generation of the last one,
// and the latest ones by record, so that a data set walking the table while
// another writes it can tell whether its read-ahead is touched. A write whose
// record is not known (a statement over many records) forgets the notes.
struct TableWrites {
    quint64 last = 0;
    // Notes up to this generation are no longer kept.
    quint64 forgotten = 0;
    std::deque<WriteNote> notes;
};

// The writes of this process to one store file: a generation counter that
// every write and rollback moves, each table's writes (tables by lower-case
// name; an entry never moves once made) and the generation of the last
// rollback.
struct FileWrites {
    std::atomic<quint64> generation {1};
    std::mutex mutex;
    std::unordered_map<QString, TableWrites> tables;
    quint64 rollback = 0;
};

class Store final {
public:
    // Opens the store file at path; with create, makes it when missing
    // (with the dictionary when kind is Documents). Throws EDatabaseError:
    // status 12 when missing, 30 when the file is damaged or not a store of
    // this system, 84 when it stays locked beyond busyTimeoutMs.
    Store(const QString& path, StoreKind kind, bool create, int busyTimeoutMs, TransactionState* transaction);
    // A private store in memory, without transactions (client data sets).
    Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    SqlConnection& sql() { return *sql_; }
    const QString& path() const { return path_; }

    // Joins the owner's transaction when one is active and this store has not
    // begun it yet (BEGIN IMMEDIATE: the store's write lock is taken at once,
    // so two transactions never dead-lock on an upgrade from read to write).
    void use();
    // Joins the owner's read scope the same way (a deferred BEGIN: the
    // first read takes the file's shared lock and keeps it to the end).
    // Before a write: the injected fault when due, outside a transaction
    // the owner's write check (beforeWriting), then use(); throws
    // EDatabaseError status 37 inside a read scope and when SQLite rolled
    // the transaction back after a failed statement, status 18 when a write
    // of the transaction failed for a full disk.
    void beginWrite();
    // After a write to table: the records changed, which ones not known.
    void endWrite(const QString& table);
    // After a write of one record of table.
    void endWrite(const QString& table, qint64 recordId, WriteNote::Kind kind);
    // Changes with every write through any connection of this process to
    // this file, with every rollback, and when this store begins a transaction.
    quint64 generation() const { return writes_->generation.load(std::memory_order_relaxed); }
    // Where this process's writes to table are kept (last 0: none yet);
    // valid as long as the store.
    const TableWrites* tableWrites(const QString& table);
    // The notes of the writes to a table after a generation, oldest first;
    // false when they are not all kept.
    bool writesSince(const TableWrites& writes, quint64 after, std::vector<WriteNote>& notes);
    // The generation of the last rollback (which may have undone any table).
    quint64 lastRollback() const { return writes_->rollback; }
    // The generation at which this store's transaction took the file's write
    // lock: no other program changes the file from then until it ends.
    quint64 transactionGeneration() const { return transactionGeneration_; }
    // Changes whenever the records may have changed: with the generation,
    // and when a read of this connection found the file changed by another
    // process. With look, the file is looked at first (a shared lock and its
    // header, no records), so that another process's commit since the last
    // read counts too. Without look it costs no system call.
    quint64 changeStamp(bool look = false);

    bool transactionBegun() const { return begun_; }
    // Whether a write of the transaction this store joined failed for a
    // full disk (caught or not): the transaction cannot commit.
    bool diskFullInTransaction() const { return begun_ && sql_->diskFull(); }
    // Ends the transaction this store joined. Throws on failure (commit:
    // status 84 when readers keep the file beyond the busy timeout).
    void commit();
    void rollback();
    // A savepoint in the transaction this store has begun; nothing when it
    // has not, as all it writes from here on follows the mark.
    void mark();
    // Undoes this store's writes since mark() (all of them when it began
    // after) and drops the mark; the transaction goes on. Throws status 37
    // when SQLite has rolled the whole transaction back after a failed
    // statement: the writes before the mark are gone too.
    void rollbackToMark();
    // Keeps this store's writes since mark() and drops the mark.
    void releaseMark();
    // Ends the read scope this store joined.
    void endRead();

    void setBusyTimeout(int milliseconds) { sql_->setBusyTimeout(milliseconds); }
    // Gives the store to the transactions of another database component
    // (null: to none). Call outside the store's transactions and read scopes.
    void bind(TransactionState* transaction) { transaction_ = transaction; }

    // How many store files this process has opened so far (connections to
    // files, not stores in memory): each reads the file's whole schema, the
    // most a start pays for a store, so the start's benchmark counts them.
    static quint64 FilesOpened();

    // Application id of every store of this system ("QZDB").
    static constexpr int kApplicationId = 0x515A4442;

private:
    void initialise(StoreKind kind, bool create);
    // The entry of table in writes_->tables (with its mutex held); the names
    // this store wrote last are kept with their entries, so a write does not
    // fold and hash the name again.
    TableWrites* tableEntry(const QString& table);

    QString path_;
    std::unique_ptr<SqlConnection> sql_;
    std::shared_ptr<FileWrites> writes_;
    std::vector<std::pair<QString, TableWrites*>> tableEntries_;
    quint64 transactionGeneration_ = 0;
    TransactionState* transaction_ = nullptr;
    bool begun_ = false;
    bool reading_ = false;
    bool marked_ = false;
};

}
