#include "maintenance/StoreTables.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Store.h"

db::SqlConnection& StoreTable::sql() const { return store->sql(); }

void StoreTable::beginWrite() const { store->beginWrite(); }

void StoreTable::endWrite() const { store->endWrite(location); }

QVariant StoreTable::stored(const QString& field, const QVariant& value) const
{
    const FieldDef* def = file->def.findField(field);
    if (def == nullptr)
        throw EDatabaseError(
            location + QStringLiteral(" has no field ") + field, BtrieveStatus::FileNotFound);
    const TFieldType type = db::fieldTypeOf(*def);
    return db::toStored(*def, type, db::toFieldValue(*def, type, value, field));
}

StoreTable FindStoreTable(TtbDatabase& database, const QString& logicalName)
{
    db::FolderStores& stores = database.folder(database.Directory());
    const std::shared_ptr<const db::StoredFile> file = stores.dictionary->find(logicalName);
    if (!file)
        throw EDatabaseError(
            QStringLiteral("The data folder has no file ") + logicalName, BtrieveStatus::FileNotFound);
    StoreTable result;
    result.store = &database.storeOf(stores, *file);
    result.location = file->location;
    result.file = file;
    result.table = db::quoteIdentifier(file->location);
    // Reads inside the step's transaction see its own writes and no other's.
    result.store->use();
    return result;
}
