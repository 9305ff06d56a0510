#pragma once
// TtbDatabase: a database component (KQDATA, GFDATA, a host ledger's
// database). It names a folder (through an alias or directly), holds its own
// connections to the stores it uses, and runs transactions over them. Two
// components on one folder are independent: a transaction of one neither
// contains nor waits for the other's writes to other stores.
//
// A transaction joins each store when the component first uses it inside the
// transaction (taking that store's write lock at once) and ends on all of
// them: a rollback leaves every file as it was; a commit commits store by
// store (the documents and the workstation store are separate files, so a
// crash between the two commits of one transaction that wrote both keeps the
// first). Records written in a transaction stay locked until it ends.

#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "platform/db/Dictionary.h"
#include "platform/db/LockFile.h"
#include "platform/db/Store.h"

class TtbTable;

namespace db {

// The stores of one folder as one database component uses them.
struct FolderStores {
    QString path;
    std::unique_ptr<Store> documents;
    std::unique_ptr<Store> workstation;
    std::unique_ptr<Dictionary> dictionary;
    std::shared_ptr<LockFile> locks;
};

}

class TtbDatabase final {
public:
    TtbDatabase();
    // Rolls back an open transaction and closes the tables.
    ~TtbDatabase();
    TtbDatabase(const TtbDatabase&) = delete;
    TtbDatabase& operator=(const TtbDatabase&) = delete;

    // Component name ("KQData").
    QString DatabaseName;
    // The alias whose folder the tables open ("QZData"); resolved when the
    // database connects.
    QString AliasName() const { return aliasName_; }
    void SetAliasName(const QString& alias);
    // A folder given directly instead of an alias.
    void SetDirectory(const QString& folder);
    // The folder (resolving the alias). Throws EDatabaseError status 12 when
    // the alias is not defined.
    QString Directory();

    void Open();
    // Rolls back an open transaction, closes the tables and the connections.
    void Close();
    bool Connected() const { return connected_; }

    // Throws EDatabaseError status 37 when a transaction is already active.
    void StartTransaction();
    // Throws status 37 without a transaction; when a store's commit fails
    // (status 84 while other workstations read it beyond the busy bound) the
    // transaction stays active for a Rollback.
    void Commit();
    // Rolls back every store the transaction touched. Throws status 37
    // without a transaction.
    void Rollback();
    bool InTransaction() const { return transaction_.active; }
    // Reads as of one moment: from the first read on, each store read keeps
    // its shared lock until EndReading (other workstations' commits wait
    // for it, as for a transaction), so many small reads take and drop no
    // lock each. Nothing may be written meanwhile (status 37). Throws status
    // 37 inside a transaction or a read scope.
    void StartReading();
    void EndReading();
    bool Reading() const { return transaction_.reading; }

    // How long a write waits for another workstation's transaction before
    // failing with status 84 (default 3000 ms).
    int BusyTimeout() const { return busyTimeoutMs_; }
    void SetBusyTimeout(int milliseconds);

    // Internal: the stores of a folder, opened on first use. Throws
    // EDatabaseError status 12 when the folder holds no data files.
    db::FolderStores& folder(const QString& path);
    db::Store& storeOf(db::FolderStores& folder, const db::StoredFile& file);
    // Who holds the record locks of the current transaction.
    const void* transactionOwner() const { return &transaction_; }
    void attach(TtbTable* table);
    void detach(TtbTable* table);

private:
    void endTransaction();

    QString aliasName_;
    QString directory_;
    QString resolved_;
    bool connected_ = false;
    int busyTimeoutMs_ = 3000;
    db::TransactionState transaction_;
    std::map<QString, std::unique_ptr<db::FolderStores>> folders_;
    std::vector<TtbTable*> tables_;
};

// A read scope for the life of the guard; nothing when the component is in
// a transaction or a read scope already (their reads are of one moment too).
class ReadGuard final {
public:
    explicit ReadGuard(TtbDatabase& database);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    TtbDatabase& database_;
    bool started_ = false;
};

// Runs a multi-file change as one transaction: starts it on construction;
// Commit() commits; leaving the scope without Commit rolls it back.
class TransactionGuard final {
public:
    explicit TransactionGuard(TtbDatabase& database);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Throws like TtbDatabase::Commit; the guard then still rolls back.
    void Commit();

private:
    TtbDatabase& database_;
    bool done_ = false;
};
