#pragma once
// One store file (a SQLite database) as one database component uses it: the
// connection, the component's transaction on it, and the generation counter
// that tells the data sets of this process that records changed under their
// read-ahead.

#include <atomic>
#include <memory>

#include <QString>

#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"

namespace db {

// The transaction of one database component, shared by every store it uses.
struct TransactionState {
    bool active = false;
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
    // Before a write: the injected fault when due, then use().
    void beginWrite();
    // After a write: the records changed.
    void endWrite();
    // Changes with every write through any connection of this process to
    // this file, and with every rollback.
    quint64 generation() const { return generation_->load(std::memory_order_relaxed); }

    bool transactionBegun() const { return begun_; }
    // Ends the transaction this store joined. Throws on failure (commit:
    // status 84 when readers keep the file beyond the busy timeout).
    void commit();
    void rollback();

    void setBusyTimeout(int milliseconds) { sql_->setBusyTimeout(milliseconds); }

    // Application id of every store of this system ("QZDB").
    static constexpr int kApplicationId = 0x515A4442;

private:
    void initialise(StoreKind kind, bool create);

    QString path_;
    std::unique_ptr<SqlConnection> sql_;
    std::shared_ptr<std::atomic<quint64>> generation_;
    TransactionState* transaction_ = nullptr;
    bool begun_ = false;
};

}
