#pragma once
// TtbDatabase: a database component (KQDATA, GFDATA, a host ledger's
// database). It names a folder (through an alias or directly), holds the
// connections to the stores it uses, and runs transactions over them: its
// own, or the folder's shared documents store (SharedDocuments) while no
// other component transacts on that. Two components on one folder are
// independent: a transaction of one neither contains nor waits for the
// other's writes to other stores.
//
// A transaction joins each store when the component first uses it inside the
// transaction (taking that store's write lock at once) and ends on all of
// them: a rollback leaves every file as it was; a commit commits store by
// store (the documents and the workstation store are separate files, so a
// crash between the two commits of one transaction that wrote both keeps the
// first). Records written in a transaction stay locked until it ends.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "platform/core/Errors.h"
#include "platform/db/Dictionary.h"
#include "platform/db/LockFile.h"
#include "platform/db/SharedDocuments.h"
#include "platform/db/Store.h"

class TtbTable;

namespace db {

// The stores of one folder as one database component uses them, in the
// folder as the process opened it for its documents store (closed after them).
struct FolderStores {
    FolderStores() = default;
    // Gives the shared documents store back when the component had it.
    ~FolderStores();
    FolderStores(const FolderStores&) = delete;
    FolderStores& operator=(const FolderStores&) = delete;

    // The documents store and dictionary every component of the process
    // reads the folder's dictionary through.
    std::shared_ptr<SharedDocuments> shared;
    Dictionary* dictionary = nullptr;
    // The documents store as this component transacts on it (the shared
    // one, or its own while another component has that); null until the
    // component first uses a file of the documents store.
    Store* documents = nullptr;
    std::unique_ptr<Store> ownDocuments;
    std::unique_ptr<Store> workstation;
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

    // Throws EDatabaseError status 37 when a transaction is already active,
    // and what the write check throws.
    void StartTransaction();
    // Sets what runs before this component writes: as each transaction
    // starts, and before each write outside one. What it throws stops the
    // work before anything is written (a check that the folder is still the
    // one the work is for).
    void SetWriteCheck(std::function<void()> check);
    // Throws status 37 without a transaction; when a store's commit fails
    // (status 84 while other workstations read it beyond the busy bound), or
    // a write of the transaction failed for a full disk (status 18), the
    // transaction stays active for a Rollback.
    void Commit();
    // Rolls back every store the transaction touched. Throws status 37
    // without a transaction.
    void Rollback();
    bool InTransaction() const { return transaction_.active; }
    // Marks the transaction as it stands, so that RollbackToMark undoes only
    // what follows (a part of a run that may fail alone while the rest
    // commits with it). One mark at a time; Commit and Rollback drop it.
    // Records written after the mark stay locked to the transaction's end,
    // and steps given to BeforeCommit after it stay. Throws status 37
    // without a transaction or with a mark set.
    void Mark();
    // Undoes every write since the mark and drops it; the transaction goes
    // on. Throws status 37 without a mark, and when a failed statement made
    // SQLite roll the whole transaction back: the writes before the mark are
    // gone too, and the transaction must be rolled back. Throws status 18
    // after a write of the transaction failed for a full disk: a part left
    // out would be noted in vain and the rest refused at the commit, so the
    // whole must be rolled back.
    void RollbackToMark();
    // Keeps every write since the mark with the transaction and drops the
    // mark, so that the next part of the run can be marked. Throws status 37
    // without a mark.
    void ReleaseMark();
    // Runs step inside the current transaction just before its stores commit
    // (steps in the order given), for what a run keeps in memory while it
    // writes many records and stores once: written inside the transaction,
    // it is all or nothing with the rest. Every Commit of the transaction
    // runs the steps (one that failed may be tried again, so a step must be
    // safe to run twice); a failing step fails the Commit, the transaction
    // staying active for a Rollback; the transaction's end drops them.
    // Throws status 37 without a transaction.
    void BeforeCommit(std::function<void()> step);
    // Changes with every transaction started: what a caller keeps for one
    // transaction is stale when the number moved.
    quint64 TransactionSerial() const { return transactionSerial_; }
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
    // Decides about a store another workstation keeps busy beyond that bound
    // (status 84) while a table opens a file: the folder's connection, the
    // dictionary read. Returns whether to try again; unset, the error travels
    // on. A busy store while opening is a passing state, as a held record is.
    std::function<bool(const EDatabaseError&)> OnStoreBusy;
    // Runs opening (a step of opening a file) again while it fails with
    // status 84 and OnStoreBusy says to try again.
    void WhileStoreBusy(const std::function<void()>& opening);

    // Internal: the stores of a folder, opened on first use and reached
    // through the folder as then opened (platform/db/StoreFolder) until
    // Close. Throws EDatabaseError status 12 when the folder is missing or
    // holds no data files, Exception when it is refused.
    db::FolderStores& folder(const QString& path);
    // The lock file of the component's folder (Directory()), reached through
    // the folder as the component first opened it: claims made there (the
    // order numbers a run hands out) sit beside the stores it writes, and
    // reaching them opens nothing once the folder is open. Throws as folder.
    std::shared_ptr<db::LockFile> Locks();
    db::Store& storeOf(db::FolderStores& folder, const db::StoredFile& file);
    // Who holds the record locks of the current transaction.
    const void* transactionOwner() const { return &transaction_; }
    void attach(TtbTable* table);
    void detach(TtbTable* table);

private:
    void endTransaction();
    // Throws the refusal of a full disk (status 18) when a write of the
    // transaction failed for one, whether its caller caught that or not.
    void refuseAfterDiskFull() const;

    QString aliasName_;
    QString directory_;
    QString resolved_;
    bool connected_ = false;
    int busyTimeoutMs_ = 3000;
    db::TransactionState transaction_;
    quint64 transactionSerial_ = 0;
    bool marked_ = false;
    std::vector<std::function<void()>> beforeCommit_;
    // By what each folder is (device and inode), and by each path asked.
    std::map<QString, std::unique_ptr<db::FolderStores>> folders_;
    std::map<QString, db::FolderStores*> byPath_;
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
