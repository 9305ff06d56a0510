/*
 * Ties a logical file name to its table in a store of the current data folder and gives the reads
 * and writes on it. FindStoreTable comes first; the other methods go through the store, file,
 * table and location it sets.
 */
#include "maintenance/StoreTables.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dictionary.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"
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

// Only the first key field filters, by a value the caller binds to ?1; the others just sort, and
// the record id settles ties. Key fields A and B select A = ?1 ordered by A, B, record id,
// ignoring ASCII case. columns goes into the SQL as given, so its names must be quoted already.
db::SqlStatement& StoreTable::keyRange(const QString& columns, const QStringList& keyFields) const
{
    QStringList order;
    for (const QString& field : keyFields)
        order << db::quoteIdentifier(field) + QStringLiteral(" COLLATE NOCASE");
    order << db::quoteIdentifier(QLatin1String(db::kRecordIdColumn));
    return sql().cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 COLLATE NOCASE ORDER BY %4")
            .arg(columns, table, db::quoteIdentifier(keyFields.value(0)), order.join(QStringLiteral(", "))));
}

StoreTable FindStoreTable(TtbDatabase& database, const QString& logicalName)
{
    db::FolderStores& stores = database.folder(database.Directory());
    const std::shared_ptr<const db::StoredFile> file = stores.dictionary->find(logicalName);
    if (!file)
        throw EDatabaseError(
            QStringLiteral("The data folder has no file ") + logicalName, BtrieveStatus::FileNotFound);
    StoreTable result;
    // Held by address, so the result is usable only while this store exists.
    result.store = &database.storeOf(stores, *file);
    result.location = file->location;
    result.file = file;
    result.table = db::quoteIdentifier(file->location);
    // Reads inside the step's transaction see its own writes and no other's.
    result.store->use();
    return result;
}
