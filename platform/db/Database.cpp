/*
 * Turns an alias or folder into opened stores and runs transactions and read scopes across all of
 * them. Directory() connects on demand, folder() finds or builds the entry for a folder, and
 * storeOf() opens a store the first time one of its files is needed. The stores are handed a
 * pointer to the one transaction_ state, so starting a scope just sets a flag there, while ending
 * it walks every opened store. Close drops the stores after ending the transaction and closing the
 * tables. ReadGuard and TransactionGuard tie a scope to a C++ block.
 */
#include "platform/db/Database.h"

#include <algorithm>
#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/DescriptorPaths.h"

db::FolderStores::~FolderStores()
{
    // The claim is given back just when documents is the shared connection. It may also be null,
    // if no documents file was used, or point to ownDocuments, which frees itself.
    if (!shared || documents != &shared->Documents())
        return;
    // Nothing may leave a destructor; a scope left open ends with the
    // connection's next user at the latest.
    try {
        shared->Release();
    } catch (const std::exception& e) {
        qCritical("Ending the documents store's transaction failed: %s", e.what());
    }
}

TtbDatabase::TtbDatabase() = default;

TtbDatabase::~TtbDatabase()
{
    if (transaction_.active) {
        try {
            endTransaction();
        } catch (const std::exception& e) {
            qCritical("Rollback failed: %s", e.what());
        }
    }
    // A copy, so the loop stays valid if a table detaches itself during the call.
    const std::vector<TtbTable*> tables = tables_;
    for (TtbTable* table : tables)
        table->databaseDestroyed();
}

void TtbDatabase::SetAliasName(const QString& alias)
{
    if (connected_)
        Close();
    aliasName_ = alias;
    // Cleared because Open prefers directory_ over the alias. If Close throws above, the old
    // settings stay as they were.
    directory_.clear();
}

void TtbDatabase::SetDirectory(const QString& folder)
{
    if (connected_)
        Close();
    directory_ = folder;
    aliasName_.clear();
}

QString TtbDatabase::Directory()
{
    if (!connected_)
        Open();
    return resolved_;
}

void TtbDatabase::Open()
{
    if (connected_)
        return;
    // Just the name is resolved here; the folder itself is opened by the first call of folder().
    if (!directory_.isEmpty())
        resolved_ = directory_;
    else if (!aliasName_.isEmpty())
        resolved_ = ResolveAlias(aliasName_);
    else
        throw EDatabaseError(
            QStringLiteral("%1: no alias or folder is set").arg(DatabaseName), BtrieveStatus::FileNotFound);
    connected_ = true;
}

void TtbDatabase::Close()
{
    // A failed rollback is held back until the tables are closed and the stores dropped, so the
    // component ends up disconnected either way.
    std::exception_ptr failure;
    if (transaction_.active) {
        try {
            endTransaction();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const std::vector<TtbTable*> tables = tables_;
    for (TtbTable* table : tables)
        table->Close();
    // byPath_ points into entries that folders_ owns, so both are emptied together.
    byPath_.clear();
    folders_.clear();
    connected_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

void TtbDatabase::SetBusyTimeout(int milliseconds)
{
    // A negative value counts as 0. The value is kept for stores opened later and passed on below
    // to those already open.
    busyTimeoutMs_ = std::max(0, milliseconds);
    for (auto& [path, folder] : folders_)
        for (db::Store* store : { folder->workstation.get(), folder->documents })
            if (store)
                store->setBusyTimeout(busyTimeoutMs_);
}

void TtbDatabase::WhileStoreBusy(const std::function<void()>& opening)
{
    for (;;) {
        try {
            opening();
            return;
        } catch (const EDatabaseError& error) {
            // Just RecordInUse is retried, and for as long as OnStoreBusy returns true. The action
            // runs again from its start, so it must be repeatable.
            if (error.status() != BtrieveStatus::RecordInUse || !OnStoreBusy || !OnStoreBusy(error))
                throw;
        }
    }
}

db::FolderStores& TtbDatabase::folder(const QString& path)
{
    // Known by the path asked from then on: a folder swapped for a link
    // since moves none of this component's reads and writes.
    const QString asked = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const auto known = byPath_.find(asked); known != byPath_.end())
        return *known->second;
    std::unique_ptr<db::StoreFolder> opened = db::StoreFolder::Open(asked);
    if (!opened)
        throw EDatabaseError(QStringLiteral("The folder '%1' does not exist").arg(ShownPath(path)),
            BtrieveStatus::FileNotFound);
    // Two paths that lead to the same folder give the same key, for example "8:1234" for device 8
    // and inode 1234, and so share one entry, its stores and its locks.
    const QString identity
        = QStringLiteral("%1:%2").arg(opened->Identity().device).arg(opened->Identity().inode);
    auto found = folders_.find(identity);
    if (found == folders_.end()) {
        // Checked before anything is cached, so a later call looks at the folder afresh.
        if (!opened->Holds(QLatin1String(DatabaseFolder::kDocumentsStore)))
            throw EDatabaseError(QStringLiteral("The folder '%1' holds no data files").arg(opened->Path()),
                BtrieveStatus::FileNotFound);
        auto stores = std::make_unique<db::FolderStores>();
        stores->shared = db::SharedDocuments::Of(std::move(opened), busyTimeoutMs_);
        stores->dictionary = &stores->shared->FolderDictionary();
        stores->locks = db::LockFile::forFolder(stores->shared->Folder());
        // Stored once the entry is complete: a throw in the steps above leaves no half-built entry
        // behind.
        found = folders_.emplace(identity, std::move(stores)).first;
    }
    // The map holds unique_ptrs, so this plain pointer stays valid until Close empties both maps.
    byPath_[asked] = found->second.get();
    return *found->second;
}

std::shared_ptr<db::LockFile> TtbDatabase::Locks() { return folder(Directory()).locks; }

db::Store& TtbDatabase::storeOf(db::FolderStores& folder, const db::StoredFile& file)
{
    if (file.store == db::StoreKind::Documents) {
        // The shared connection is tried first. When Claim returns null, this component opens a
        // connection of its own to the same store. Either way documents points to the one in use,
        // and later calls return it directly.
        if (!folder.documents)
            folder.documents = folder.shared->Claim(&transaction_, busyTimeoutMs_);
        if (!folder.documents) {
            folder.ownDocuments = std::make_unique<db::Store>(
                folder.shared->Folder().NameOf(QLatin1String(DatabaseFolder::kDocumentsStore)),
                db::StoreKind::Documents, false, busyTimeoutMs_, &transaction_);
            folder.documents = folder.ownDocuments.get();
        }
        return *folder.documents;
    }
    if (!folder.workstation)
        folder.workstation = std::make_unique<db::Store>(
            folder.shared->Folder().NameOf(QLatin1String(DatabaseFolder::kWorkstationStore)),
            db::StoreKind::Workstation, false, busyTimeoutMs_, &transaction_);
    return *folder.workstation;
}

void TtbDatabase::attach(TtbTable* table) { tables_.push_back(table); }

void TtbDatabase::detach(TtbTable* table)
{
    tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

namespace {

using Folders = std::map<QString, std::unique_ptr<db::FolderStores>>;

// Runs end (rollback, endRead) on every store, even when one fails; the
// first failure.
std::exception_ptr endOnEveryStore(Folders& folders, void (db::Store::*end)())
{
    std::exception_ptr failure;
    for (auto& [path, folder] : folders)
        for (db::Store* store : { folder->workstation.get(), folder->documents }) {
            // Null for a store that storeOf has not opened yet.
            if (!store)
                continue;
            try {
                (store->*end)();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    return failure;
}

// Starts a transaction or a read scope (scope, a flag of state); status 37
// while either is active.
void beginScope(TtbDatabase& database, db::TransactionState& state, bool db::TransactionState::*scope)
{
    // Scopes do not nest, in either combination; ReadGuard tests for this first.
    if (state.active || state.reading)
        throw EDatabaseError(
            QStringLiteral("%1: a transaction or read scope is already active").arg(database.DatabaseName),
            BtrieveStatus::TransactionError);
    // Opening can throw, so it comes before the flag is set: a failed start leaves no scope
    // active.
    if (!database.Connected())
        database.Open();
    state.*scope = true;
}

}

void TtbDatabase::StartReading() { beginScope(*this, transaction_, &db::TransactionState::reading); }

void TtbDatabase::EndReading()
{
    // Cleared first, so the scope counts as over even if a store fails to end its read.
    transaction_.reading = false;
    if (const std::exception_ptr failure = endOnEveryStore(folders_, &db::Store::endRead))
        std::rethrow_exception(failure);
}

ReadGuard::ReadGuard(TtbDatabase& database)
    : database_(database)
{
    // Inside a transaction or another read scope the guard does nothing, and started_ stays false
    // so that its destructor leaves the outer scope open.
    if (database_.InTransaction() || database_.Reading())
        return;
    database_.StartReading();
    started_ = true;
}

ReadGuard::~ReadGuard()
{
    if (!started_)
        return;
    try {
        database_.EndReading();
    } catch (const std::exception& e) {
        qCritical("Ending a read scope failed: %s", e.what());
    }
}

void TtbDatabase::SetWriteCheck(std::function<void()> check)
{
    transaction_.beforeWriting = std::move(check);
}

void TtbDatabase::StartTransaction()
{
    // The check runs before the scope begins and can refuse it by throwing. It is skipped while a
    // scope is active, since beginScope is about to throw then anyway.
    if (transaction_.beforeWriting && !transaction_.active && !transaction_.reading)
        transaction_.beforeWriting();
    beginScope(*this, transaction_, &db::TransactionState::active);
    // Reached just when the scope has begun, so a refused start does not use up a number.
    ++transactionSerial_;
    beforeCommit_.clear();
}

namespace {

[[noreturn]] void failWithoutTransaction(const QString& database)
{
    throw EDatabaseError(
        QStringLiteral("%1: no transaction is active").arg(database), BtrieveStatus::TransactionError);
}

}

// Throws if any opened store hit a full disk during the transaction. Commit and RollbackToMark
// call it before touching a store, which leaves the transaction active and still to be rolled back
// whole.
void TtbDatabase::refuseAfterDiskFull() const
{
    for (const auto& [path, folder] : folders_)
        for (const db::Store* store : { folder->workstation.get(), folder->documents })
            if (store && store->diskFullInTransaction())
                db::throwDiskFull(QFileInfo(store->path()).fileName());
}

void TtbDatabase::BeforeCommit(std::function<void()> step)
{
    if (!transaction_.active)
        failWithoutTransaction(DatabaseName);
    // Steps run in the order added, inside the transaction and before any store commits. A
    // rollback discards them unrun.
    beforeCommit_.push_back(std::move(step));
}

// A throwing step stops the commit before any store is touched. The transaction stays active and
// the steps stay listed, so another Commit would run them again from the first.
void TtbDatabase::Commit()
{
    if (!transaction_.active)
        failWithoutTransaction(DatabaseName);
    // Indexed: a step may add another.
    for (std::size_t step = 0; step < beforeCommit_.size(); ++step)
        beforeCommit_[step]();
    refuseAfterDiskFull();
    for (auto& [path, folder] : folders_) {
        if (folder->workstation)
            folder->workstation->commit();
        if (folder->documents)
            folder->documents->commit();
    }
    // Cleared after the last store has committed; a throw before this leaves the transaction
    // active and its locks held.
    transaction_.active = false;
    marked_ = false;
    beforeCommit_.clear();
    // Locks go last, so others cannot take them before the changes are committed.
    for (auto& [path, folder] : folders_)
        folder->locks->unlockAll(transactionOwner());
}

void TtbDatabase::Mark()
{
    if (!transaction_.active)
        failWithoutTransaction(DatabaseName);
    if (marked_)
        throw EDatabaseError(
            QStringLiteral("%1: the transaction is marked already").arg(DatabaseName), BtrieveStatus::TransactionError);
    // Just the stores open now are marked. If one throws, marked_ stays false.
    for (auto& [path, folder] : folders_)
        for (db::Store* store : { folder->workstation.get(), folder->documents })
            if (store)
                store->mark();
    marked_ = true;
}

void TtbDatabase::RollbackToMark()
{
    if (!marked_)
        throw EDatabaseError(
            QStringLiteral("%1: the transaction holds no mark").arg(DatabaseName), BtrieveStatus::TransactionError);
    // The mark is used up before anything below can throw, so a second call needs a new Mark. The
    // transaction itself goes on, and no lock is released here.
    marked_ = false;
    refuseAfterDiskFull();
    // Stores opened since the mark hold no savepoint: they roll back whole.
    if (const std::exception_ptr failure = endOnEveryStore(folders_, &db::Store::rollbackToMark))
        std::rethrow_exception(failure);
}

void TtbDatabase::ReleaseMark()
{
    if (!marked_)
        throw EDatabaseError(
            QStringLiteral("%1: the transaction holds no mark").arg(DatabaseName), BtrieveStatus::TransactionError);
    // The transaction continues and may be marked again.
    marked_ = false;
    for (auto& [path, folder] : folders_)
        for (db::Store* store : { folder->workstation.get(), folder->documents })
            if (store)
                store->releaseMark();
}

void TtbDatabase::Rollback()
{
    if (!transaction_.active)
        failWithoutTransaction(DatabaseName);
    endTransaction();
}

// Shared by Rollback, Close and the destructor, which test for an active transaction first.
// Pending commit steps are dropped.
void TtbDatabase::endTransaction()
{
    beforeCommit_.clear();
    marked_ = false;
    // The first failure is reported after every store rolled back.
    const std::exception_ptr failure = endOnEveryStore(folders_, &db::Store::rollback);
    // Done even when a store failed to roll back: the transaction counts as over and its locks are
    // released before the failure is thrown.
    transaction_.active = false;
    for (auto& [path, folder] : folders_)
        folder->locks->unlockAll(transactionOwner());
    if (failure)
        std::rethrow_exception(failure);
}

TransactionGuard::TransactionGuard(TtbDatabase& database)
    : database_(database)
{
    // Throws if a scope is already active, so unlike ReadGuard this guard cannot be nested.
    database_.StartTransaction();
}

TransactionGuard::~TransactionGuard()
{
    // The transaction may have been ended directly on the database meanwhile, which leaves nothing
    // to undo.
    if (done_ || !database_.InTransaction())
        return;
    // A destructor cannot throw: a failing rollback (the store closed under
    // us) is reported to the log; SQLite still rolls the transaction back
    // when the connection closes.
    try {
        database_.Rollback();
    } catch (const std::exception& e) {
        qCritical("Rollback failed: %s", e.what());
    }
}

void TransactionGuard::Commit()
{
    database_.Commit();
    // Not reached when Commit throws, so the destructor then rolls back whatever is still active.
    done_ = true;
}
