#include "platform/db/Store.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"

#include <sqlite3.h>

namespace db {

namespace {

// Connections of one process to one file share its writes' record, so a
// write through one database component shows in the read-ahead of another.
// The file is known by what it is, whatever name each opened it by. The
// record of files is never destroyed: a static's destructor may still open
// a store at the process's end.
std::shared_ptr<FileWrites> sharedWrites(const QString& path)
{
    static auto& mutex = *new std::mutex;
    static auto& files = *new std::map<std::pair<quint64, quint64>, std::weak_ptr<FileWrites>>;
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::make_shared<FileWrites>();
    std::lock_guard lock(mutex);
    auto& slot = files[{ quint64(status.st_dev), quint64(status.st_ino) }];
    auto writes = slot.lock();
    if (!writes) {
        writes = std::make_shared<FileWrites>();
        slot = writes;
    }
    return writes;
}

std::atomic<quint64> filesOpened { 0 };

}

quint64 Store::FilesOpened() { return filesOpened.load(std::memory_order_relaxed); }

Store::Store(const QString& path, StoreKind kind, bool create, int busyTimeoutMs, TransactionState* transaction)
    : path_(QFileInfo(path).absoluteFilePath()), transaction_(transaction)
{
    sql_ = std::make_unique<SqlConnection>(path_, create ? SqlConnection::Mode::Create : SqlConnection::Mode::OpenExisting,
                                           busyTimeoutMs);
    filesOpened.fetch_add(1, std::memory_order_relaxed);
    initialise(kind, create);
    writes_ = sharedWrites(path_);
}

Store::Store()
    : path_(QStringLiteral(":memory:")),
      sql_(std::make_unique<SqlConnection>(QString(), SqlConnection::Mode::Memory, 0)),
      writes_(std::make_shared<FileWrites>())
{
}

void Store::initialise(StoreKind kind, bool create)
{
    auto readPragma = [this](const QString& name) {
        StatementScope statement(sql_->cached(QStringLiteral("PRAGMA ") + name));
        return statement->step() ? statement->columnInt(0) : 0;
    };
    const qint64 applicationId = readPragma(QStringLiteral("application_id"));
    if (applicationId == kApplicationId)
        return;
    const qint64 pages = readPragma(QStringLiteral("page_count"));
    if (applicationId != 0 || pages > 0 || !create)
        throw EDatabaseError(sql_->context() + QStringLiteral(": the file is not a data store of this system"),
                             BtrieveStatus::NotAValidFile);
    // Two programs may create the same folder at once: the second one finds
    // the store made by the first inside its own write transaction.
    sql_->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (readPragma(QStringLiteral("application_id")) != kApplicationId) {
            if (kind == StoreKind::Documents)
                Dictionary::createSchema(*sql_);
            sql_->exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=1").arg(kApplicationId));
        }
        sql_->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sql_->exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void Store::use()
{
    if (!transaction_ || begun_ || reading_)
        return;
    if (transaction_->active) {
        // Prepared once per connection, as is the COMMIT: a posting of
        // document after document begins and commits thousands of times.
        StatementScope begin(sql_->cached(QStringLiteral("BEGIN IMMEDIATE")));
        begin->step();
        begun_ = true;
        sql_->forgetDiskFull();
        // What was read before may have changed until the lock was taken.
        transactionGeneration_ = writes_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
    } else if (transaction_->reading) {
        sql_->exec(QStringLiteral("BEGIN"));
        reading_ = true;
    }
}

void Store::beginWrite()
{
    if (reading_ || (transaction_ && transaction_->reading))
        throw EDatabaseError(sql_->context() + QStringLiteral(": no writes while reading as of one moment"),
            BtrieveStatus::TransactionError);
    checkInjectedFault();
    if (transaction_ && !transaction_->active && transaction_->beforeWriting)
        transaction_->beforeWriting();
    use();
    // A failed statement may have made SQLite roll the transaction back:
    // a write now would commit on its own, outside what the caller began.
    if (begun_ && sql_->diskFull())
        throwDiskFull(sql_->context());
    if (begun_ && !sql_->inTransaction())
        throw EDatabaseError(sql_->context() + QStringLiteral(": the transaction was rolled back whole"),
            BtrieveStatus::TransactionError);
}

void Store::endRead()
{
    if (!reading_)
        return;
    reading_ = false;
    if (sql_->inTransaction())
        sql_->exec(QStringLiteral("COMMIT"));
}

void Store::endWrite(const QString& table)
{
    const quint64 generation = writes_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard lock(writes_->mutex);
    TableWrites& entry = *tableEntry(table);
    entry.last = generation;
    entry.forgotten = generation;
    entry.notes.clear();
}

void Store::endWrite(const QString& table, qint64 recordId, WriteNote::Kind kind)
{
    // Enough for the writes a walk makes between two of its steps.
    constexpr std::size_t kept = 64;
    const quint64 generation = writes_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard lock(writes_->mutex);
    TableWrites& entry = *tableEntry(table);
    entry.last = generation;
    if (entry.notes.size() == kept) {
        entry.forgotten = entry.notes.front().generation;
        entry.notes.pop_front();
    }
    entry.notes.push_back({ generation, recordId, kind });
}

const TableWrites* Store::tableWrites(const QString& table)
{
    std::lock_guard lock(writes_->mutex);
    return tableEntry(table);
}

bool Store::writesSince(const TableWrites& writes, quint64 after, std::vector<WriteNote>& notes)
{
    notes.clear();
    std::lock_guard lock(writes_->mutex);
    if (writes.forgotten > after)
        return false;
    for (auto note = writes.notes.rbegin(); note != writes.notes.rend() && note->generation > after; ++note)
        notes.push_back(*note);
    std::reverse(notes.begin(), notes.end());
    return true;
}

TableWrites* Store::tableEntry(const QString& table)
{
    for (const auto& [name, entry] : tableEntries_)
        if (name == table)
            return entry;
    TableWrites* entry = &writes_->tables[table.toLower()];
    constexpr std::size_t kept = 16;
    if (tableEntries_.size() < kept)
        tableEntries_.emplace_back(table, entry);
    return entry;
}

quint64 Store::changeStamp(bool look)
{
    if (look) {
        use();
        StatementScope statement(sql_->cached(QStringLiteral("PRAGMA data_version")));
        statement->step();
    }
    // The pager's own counter moves when it finds the file changed on taking
    // a lock, which every read does.
    // No database name: the main one, without looking its name up (this
    // runs on every move of every data set).
    unsigned int dataVersion = 0;
    sqlite3_file_control(sql_->handle(), nullptr, SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    return (generation() << 32) ^ quint64(dataVersion);
}

void Store::commit()
{
    if (!begun_)
        return;
    {
        StatementScope commit(sql_->cached(QStringLiteral("COMMIT")));
        commit->step();
    }
    begun_ = false;
    marked_ = false;
}

void Store::rollback()
{
    marked_ = false;
    if (!begun_)
        return;
    begun_ = false;
    writes_->rollback = writes_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
    // A failed statement may already have rolled the transaction back.
    if (sql_->inTransaction())
        sql_->exec(QStringLiteral("ROLLBACK"));
}

// A posting marks and releases once a line, thousands of times a
// transaction: the two statements are prepared once per connection.
void Store::mark()
{
    if (begun_) {
        StatementScope savepoint(sql_->cached(QStringLiteral("SAVEPOINT qz_mark")));
        savepoint->step();
    }
    marked_ = begun_;
}

void Store::releaseMark()
{
    if (std::exchange(marked_, false) && begun_) {
        StatementScope release(sql_->cached(QStringLiteral("RELEASE qz_mark")));
        release->step();
    }
}

void Store::rollbackToMark()
{
    const bool marked = std::exchange(marked_, false);
    if (!begun_)
        return;
    if (!marked) {
        rollback();
        return;
    }
    writes_->rollback = writes_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!sql_->inTransaction())
        throw EDatabaseError(sql_->context() + QStringLiteral(": the transaction was rolled back whole"),
            BtrieveStatus::TransactionError);
    sql_->exec(QStringLiteral("ROLLBACK TO qz_mark; RELEASE qz_mark"));
}

}
