/*
 * Binds a dataset table to a stored file in a folder of stores and keeps the file and record locks
 * that go with it. openStorage turns the table name into a folder, file and store, and sets
 * folder_ and file_; the claiming, releasing and deleting methods work through these two until
 * closeStorage clears them. Record locks are taken under one of two owners: the table itself for
 * editing, or the database's transaction owner for claims tied to a transaction. Deletes by key
 * run in a fixed order: read the matching ids, claim them, delete them, then compare the count.
 */
#include "platform/db/Table.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"
#include "platform/db/TableDefRegistry.h"
#include "platform/db/TableName.h"
#include "platform/settings/Paths.h"

namespace {

// Binds by position, so the values must be in the order of the placeholders in the statement's
// text.
void bindParameters(db::SqlStatement& statement, const QVariantList& params)
{
    // SQLite numbers its parameters from 1, not 0.
    int index = 1;
    for (const QVariant& value : params)
        statement.bind(index++, value);
}

}

TtbTable::TtbTable(TtbDatabase* database) { SetDatabase(database); }

// Closes before detaching, since closing gives back locks through the database's folder.
TtbTable::~TtbTable()
{
    closeQuietly();
    if (database_)
        database_->detach(this);
}

void TtbTable::SetDatabase(TtbDatabase* database)
{
    // Setting the same database again returns before the inactive check, so it is allowed on an
    // open table.
    if (database == database_)
        return;
    checkInactive("change the database");
    if (database_)
        database_->detach(this);
    database_ = database;
    if (database_)
        database_->attach(this);
}

// Does not call detach, as the database itself is going. With database_ null the destructor leaves
// it alone too.
void TtbTable::databaseDestroyed()
{
    closeQuietly();
    database_ = nullptr;
}

// The name is only stored here; it is parsed anew by each method that needs its parts, so a bad
// name shows up there.
void TtbTable::SetTableName(const QString& tableName)
{
    checkInactive("change the table name");
    tableName_ = tableName;
}

void TtbTable::SetReadOnly(bool readOnly)
{
    checkInactive("change ReadOnly");
    readOnly_ = readOnly;
}

void TtbTable::SetExclusive(bool exclusive)
{
    // closeStorage passes exclusive_ to closeFile, so it must still have the value openFile was
    // given.
    checkInactive("change Exclusive");
    exclusive_ = exclusive;
}

bool TtbTable::CanModify() const
{
    // file_ is null until openStorage has run in full, so a table that was only prepared cannot be
    // modified.
    return Active() && !readOnly_ && ownerGranted_ && file_ && !file_->isDictionaryView;
}

void TtbTable::checkCanModify() const
{
    checkActive();
    // Tested before CanModify, which is false in this case too but would give only the general
    // read-only message.
    if (file_ && file_->hasOwner && !ownerGranted_)
        fail(QStringLiteral("The file %1 is protected by an owner name: it can be read, but written only "
                            "with its owner name")
                 .arg(file_->location),
            BtrieveStatus::AccessDenied);
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"), BtrieveStatus::AccessDenied);
}

// The folder and file that the table name stands for. A name without a path is taken in the
// database's directory. With the directory /data, a path sub/orders.dat becomes
// /data/sub/orders.dat and is split into /data/sub and orders.dat, in the spelling
// FindCaseInsensitive returns.
TtbTable::Target TtbTable::target()
{
    if (!database_)
        fail(QStringLiteral("No database is set"), BtrieveStatus::FileNotOpen);
    const db::TableNameParts parts = db::parseTableName(tableName_);
    if (!parts.hasPath)
        return { database_->Directory(), parts.file };
    QString path = parts.file;
    if (QDir::isRelativePath(path))
        path = Paths::JoinPath(database_->Directory(), path);
    path = Paths::FindCaseInsensitive(path);
    const QFileInfo info(path);
    return { info.path(), info.fileName() };
}

// Throws when the file, its definition or its owner name does not fit. folder_ and file_ are set
// last, so a failed opening does not set them.
TDataSet::Binding TtbTable::openStorage(bool prepareOnly)
{
    const db::TableNameParts parts = db::parseTableName(tableName_);
    const Target where = target();
    db::FolderStores* stores = nullptr;
    std::shared_ptr<const db::StoredFile> file;
    database_->WhileStoreBusy([&] {
        stores = &database_->folder(where.folder);
        file = parts.definition.isEmpty() ? stores->dictionary->find(where.file)
                                          : stores->dictionary->findByLocation(where.file);
    });
    db::FolderStores& folder = *stores;
    if (!file)
        fail(QStringLiteral("The file %1 does not exist in %2").arg(where.file, where.folder),
            BtrieveStatus::FileNotFound);

    Binding binding;
    binding.table = file->location;
    binding.physical = file->def;
    // The layout starts as the file's own definition and is replaced below when the table name
    // carries one; physical stays as stored.
    binding.layout = file->def;
    if (!parts.definition.isEmpty()) {
        const TableDef* def = TableDefRegistry::find(parts.definition);
        if (!def)
            fail(QStringLiteral("The table definition %1 is unknown").arg(parts.definition),
                BtrieveStatus::FileNotFound);
        // A definition usually lists its fields in the file's order (or a
        // part of it in that order): the stored field after the last one
        // found is tried first, so checking a wide file costs one look per
        // field rather than a search of the file's fields each. A file's
        // column names are unique as the store compares them (case folded),
        // so the field found is the one the search would find.
        const std::vector<FieldDef>& storedFields = file->def.fields;
        // With stored fields A, B, C, D and a definition A, C, D: A is found at 0 and next becomes
        // 1; C is not at 1, so findField gives 2 and next becomes 3; D is found at 3 at once.
        std::size_t next = 0;
        for (const FieldDef& field : def->fields) {
            const FieldDef* stored
                = next < storedFields.size() && storedFields[next].name.compare(field.name, Qt::CaseInsensitive) == 0
                ? &storedFields[next]
                : file->def.findField(field.name);
            // The subtraction gives an index only while stored points into storedFields itself, so
            // findField must return a pointer to the file's own field, not to a copy.
            if (stored)
                next = std::size_t(stored - storedFields.data()) + 1;
            // Only the storage class has to agree, so a definition may describe a field
            // differently as long as it is stored alike.
            if (!stored || db::storageClassOf(*stored) != db::storageClassOf(field))
                fail(QStringLiteral("The definition %1 does not agree with the file %2 (field %3)")
                         .arg(def->name, file->location, field.name),
                    BtrieveStatus::NotAValidFile);
        }
        binding.layout = *def;
    }
    database_->WhileStoreBusy([&] { binding.store = &database_->storeOf(folder, *file); });
    // Preparing ends here: the owner name is not checked, the file is not entered in the folder's
    // locks, and folder_ and file_ are not set.
    if (prepareOnly)
        return binding;

    // A file without an owner is granted at once. For an owned file, a missing owner name still
    // opens it, but for reading only, while a wrong one fails the opening.
    ownerGranted_ = true;
    if (file->hasOwner) {
        if (parts.owner.isEmpty())
            ownerGranted_ = false;
        else if (!folder.dictionary->ownerMatches(file->id, parts.owner))
            fail(QStringLiteral("The owner name for the file %1 is wrong").arg(file->location),
                BtrieveStatus::OwnerNameError);
    }
    if (!file->isDictionaryView) {
        folder.locks->openFile(file->id, exclusive_, database_->BusyTimeout(), file->location);
        // Set only once openFile has returned, so closeStorage closes just what was opened.
        // Dictionary views are never entered in the locks.
        fileOpened_ = true;
    }
    folder_ = &folder;
    file_ = file;
    return binding;
}

void TtbTable::closeStorage()
{
    // Record locks go first, then the file, and both need file_'s id, so the members are cleared
    // afterwards. A second call finds them null and does nothing here.
    if (folder_ && file_) {
        folder_->locks->unlockAll(this);
        if (fileOpened_)
            folder_->locks->closeFile(file_->id, exclusive_);
    }
    fileOpened_ = false;
    folder_ = nullptr;
    file_.reset();
    // The statements belong to the store just left and name its table. keyedStatements compares
    // only condition and order, so a kept pair could be run against the next file opened.
    keyed_ = {};
    deleteRecords_ = nullptr;
}

void TtbTable::claimRecord(qint64 recordId)
{
    // The table is the lock's owner. Inside a transaction its owner goes along as partner, because
    // it may already hold this record through claimForTransaction or an earlier releaseRecord.
    const void* partner = database_->InTransaction() ? database_->transactionOwner() : nullptr;
    folder_->locks->lockRecord(file_->id, recordId, this, partner, Name.isEmpty() ? file_->location : Name);
}

void TtbTable::releaseRecord(qint64 recordId, bool written)
{
    // A record written inside a transaction stays locked until it ends, so no
    // one reads it as it was and overwrites this change after the commit.
    if (written && database_->InTransaction())
        folder_->locks->transferRecord(file_->id, recordId, this, database_->transactionOwner());
    else
        folder_->locks->unlockRecord(file_->id, recordId, this);
}

void TtbTable::CreateTable()
{
    const db::TableNameParts parts = db::parseTableName(tableName_);
    // A name without a definition part serves as the definition's name as well, and CreateFile
    // then gets an empty file name.
    const QString definitionName = parts.definition.isEmpty() ? parts.file : parts.definition;
    const TableDef* def = TableDefRegistry::find(definitionName);
    if (!def)
        fail(QStringLiteral("The table definition %1 is unknown").arg(definitionName),
            BtrieveStatus::FileNotFound);
    const Target where = target();
    DatabaseFolder::CreateFile(
        where.folder, *def, def->name, parts.definition.isEmpty() ? QString() : where.file);
}

// Leaves the table open or closed as it found it, on success and on failure alike.
void TtbTable::EmptyTable()
{
    const bool wasActive = Active();
    if (!wasActive)
        Open();
    try {
        checkCanModify();
        // Checked before emptyAll, so a record held elsewhere stops the call while the file is
        // still whole.
        if (folder_->locks->recordsLockedByOthers(file_->id, this))
            fail(
                QStringLiteral("A record of the file is in use by another user"), BtrieveStatus::RecordInUse);
        emptyAll();
    } catch (...) {
        if (!wasActive)
            Close();
        throw;
    }
    if (!wasActive)
        Close();
}

// Needs a database but not an open table. A definition part in the name is not checked.
bool TtbTable::Exists()
{
    const Target where = target();
    return DatabaseFolder::FileExists(where.folder, where.file);
}

// The lock is held under this table, so releaseRecord or closeStorage gives it up.
void TtbTable::HoldCurrentRecord() { claimRecord(requireCurrentRecord()); }

qint64 TtbTable::ClaimCurrentForTransaction()
{
    const qint64 recordId = requireCurrentRecord();
    ClaimRecordForTransaction({ recordId });
    return recordId;
}

// The claim is made under the transaction's owner, not this table, so closeStorage's
// unlockAll(this) does not ask for its release.
void TtbTable::ClaimRecordForTransaction(const TBookmark& record)
{
    checkActive();
    if (!database_->InTransaction())
        fail(QStringLiteral("A record is claimed for a transaction only inside one"), BtrieveStatus::TransactionError);
    checkOperation([&] { claimForTransaction(record.recordId); }, OnEditError);
}

void TtbTable::claimForTransaction(qint64 recordId)
{
    const void* owner = database_->transactionOwner();
    folder_->locks->lockRecord(file_->id, recordId, owner, owner, Name.isEmpty() ? file_->location : Name);
}

// Works only inside a transaction, as claimWhere insists. Every match is claimed before the first
// delete, so a refused claim leaves the records in place. Returns 0, without starting a write,
// when nothing matches.
int TtbTable::DeleteKey(const QVariantList& key)
{
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    const db::SqlCondition where = keyCondition(key);
    const std::vector<qint64> ids = claimWhere(where);
    if (!ids.empty())
        deleteWhere(where, ids);
    return int(ids.size());
}

TtbTable::KeyedStatements& TtbTable::keyedStatements(const db::SqlCondition& where)
{
    const QString order = readOrder();
    // Only the text is compared: key values are bound at each run, so another key with the same
    // condition reuses the pair.
    if (keyed_.select && keyed_.where == where.sql && keyed_.order == order)
        return keyed_;
    db::SqlConnection& sql = store().sql();
    const QString table = db::quoteIdentifier(binding().table);
    keyed_.where = where.sql;
    keyed_.order = order;
    // The order text follows the condition directly, so readOrder must supply its own leading
    // space.
    keyed_.select = &sql.cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
            .arg(db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)), table, where.sql, order),
        binding().table);
    keyed_.remove
        = &sql.cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.sql), binding().table);
    return keyed_;
}

std::vector<qint64> TtbTable::claimWhere(const db::SqlCondition& where)
{
    if (!database_->InTransaction())
        fail(QStringLiteral("Records are claimed for a transaction only inside one"),
            BtrieveStatus::TransactionError);
    // Inside the transaction (which holds the write lock from its start): no
    // one else changes the records between this read and the writes after it.
    store().use();
    // The ids are read to the end and the statement's scope closed before any claim is made, so no
    // read is under way while locks are taken.
    std::vector<qint64> ids;
    {
        db::StatementScope statement(*keyedStatements(where).select);
        bindParameters(*statement, where.params);
        while (statement->step())
            ids.push_back(statement->columnInt(0));
    }
    for (const qint64 recordId : ids)
        claimForTransaction(recordId);
    return ids;
}

// The ids must be those the condition matches now, as claimWhere returned them in the same
// transaction; noteDeletes fails on a different count.
void TtbTable::deleteWhere(const db::SqlCondition& where, const std::vector<qint64>& ids)
{
    db::Store& target = store();
    target.beginWrite();
    {
        db::StatementScope statement(*keyedStatements(where).remove);
        bindParameters(*statement, where.params);
        statement->step();
    }
    noteDeletes(ids);
}

void TtbTable::deleteRecords(const std::vector<qint64>& ids)
{
    db::Store& target = store();
    if (!deleteRecords_)
        deleteRecords_ = &target.sql().cached(
            QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT value FROM json_each(?1))")
                .arg(db::quoteIdentifier(binding().table),
                    db::quoteIdentifier(QLatin1String(db::kRecordIdColumn))),
            binding().table);
    // The ids as one JSON array: a statement of its own for each number of
    // records would be prepared again and again.
    QByteArray list = "[";
    // Ids 7 and 12 give [7,12]. No ids give [], which matches no record, so the count of 0 still
    // agrees.
    for (const qint64 recordId : ids) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(recordId);
    }
    list += ']';
    target.beginWrite();
    {
        db::StatementScope statement(*deleteRecords_);
        statement->bindText(1, list);
        statement->step();
    }
    noteDeletes(ids);
}

void TtbTable::noteDeletes(const std::vector<qint64>& ids)
{
    db::Store& target = store();
    // Read before endWrite is called, because SQLite reports the changes of the latest write on
    // the connection and a further write would replace the number.
    const int deleted = target.sql().changes();
    for (const qint64 recordId : ids)
        target.endWrite(binding().table, recordId, db::WriteNote::Kind::Delete);
    // With 3 ids and 2 rows deleted, one record was already gone. The failure comes after the
    // delete has run, so undoing it is left to the transaction.
    if (deleted != int(ids.size()))
        fail(QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
}

// Only asks and takes no lock, so the answer can be out of date by the time it is used.
bool TtbTable::CurrentRecordLockedElsewhere()
{
    return folder_->locks->recordLockedByOthers(file_->id, requireCurrentRecord(), this);
}

qint64 TtbTable::requireCurrentRecord()
{
    checkActive();
    const qint64 recordId = currentRecordId();
    // Record ids in use are above 0; anything else means there is no current record.
    if (recordId <= 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"),
            BtrieveStatus::InvalidOperation);
    return recordId;
}
