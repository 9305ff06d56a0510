#include "platform/db/Table.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/TableDefRegistry.h"
#include "platform/db/TableName.h"
#include "platform/settings/Paths.h"

TtbTable::TtbTable(TtbDatabase* database) { SetDatabase(database); }

TtbTable::~TtbTable()
{
    closeQuietly();
    if (database_)
        database_->detach(this);
}

void TtbTable::SetDatabase(TtbDatabase* database)
{
    if (database == database_)
        return;
    checkInactive("change the database");
    if (database_)
        database_->detach(this);
    database_ = database;
    if (database_)
        database_->attach(this);
}

void TtbTable::databaseDestroyed()
{
    closeQuietly();
    database_ = nullptr;
}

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
    checkInactive("change Exclusive");
    exclusive_ = exclusive;
}

bool TtbTable::CanModify() const
{
    return Active() && !readOnly_ && ownerGranted_ && file_ && !file_->isDictionaryView;
}

void TtbTable::checkCanModify() const
{
    checkActive();
    if (file_ && file_->hasOwner && !ownerGranted_)
        fail(QStringLiteral("The file %1 is protected by an owner name: it can be read, but written only "
                            "with its owner name")
                 .arg(file_->location),
            BtrieveStatus::AccessDenied);
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"), BtrieveStatus::AccessDenied);
}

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
        std::size_t next = 0;
        for (const FieldDef& field : def->fields) {
            const FieldDef* stored
                = next < storedFields.size() && storedFields[next].name.compare(field.name, Qt::CaseInsensitive) == 0
                ? &storedFields[next]
                : file->def.findField(field.name);
            if (stored)
                next = std::size_t(stored - storedFields.data()) + 1;
            if (!stored || db::storageClassOf(*stored) != db::storageClassOf(field))
                fail(QStringLiteral("The definition %1 does not agree with the file %2 (field %3)")
                         .arg(def->name, file->location, field.name),
                    BtrieveStatus::NotAValidFile);
        }
        binding.layout = *def;
    }
    database_->WhileStoreBusy([&] { binding.store = &database_->storeOf(folder, *file); });
    if (prepareOnly)
        return binding;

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
        fileOpened_ = true;
    }
    folder_ = &folder;
    file_ = file;
    return binding;
}

void TtbTable::closeStorage()
{
    if (folder_ && file_) {
        folder_->locks->unlockAll(this);
        if (fileOpened_)
            folder_->locks->closeFile(file_->id, exclusive_);
    }
    fileOpened_ = false;
    folder_ = nullptr;
    file_.reset();
}

void TtbTable::claimRecord(qint64 recordId)
{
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
    const QString definitionName = parts.definition.isEmpty() ? parts.file : parts.definition;
    const TableDef* def = TableDefRegistry::find(definitionName);
    if (!def)
        fail(QStringLiteral("The table definition %1 is unknown").arg(definitionName),
            BtrieveStatus::FileNotFound);
    const Target where = target();
    DatabaseFolder::CreateFile(
        where.folder, *def, def->name, parts.definition.isEmpty() ? QString() : where.file);
}

void TtbTable::EmptyTable()
{
    const bool wasActive = Active();
    if (!wasActive)
        Open();
    try {
        checkCanModify();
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

bool TtbTable::Exists()
{
    const Target where = target();
    return DatabaseFolder::FileExists(where.folder, where.file);
}

void TtbTable::HoldCurrentRecord() { claimRecord(requireCurrentRecord()); }

qint64 TtbTable::ClaimCurrentForTransaction()
{
    const qint64 recordId = requireCurrentRecord();
    ClaimRecordForTransaction({ recordId });
    return recordId;
}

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

bool TtbTable::CurrentRecordLockedElsewhere()
{
    return folder_->locks->recordLockedByOthers(file_->id, requireCurrentRecord(), this);
}

qint64 TtbTable::requireCurrentRecord()
{
    checkActive();
    const qint64 recordId = currentRecordId();
    if (recordId <= 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"),
            BtrieveStatus::InvalidOperation);
    return recordId;
}
