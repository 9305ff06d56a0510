/*
 * Keeps a folder's list of files in three SQLite tables and turns it into in-memory definitions,
 * and makes the SQL that gives each file its table and indexes. Lookups are answered from a list
 * read by reload(), and a miss reads the store once more before it counts as absent. Additions
 * check the definition first, then write the dictionary rows, then run the DDL; nothing here
 * undoes a half-done addition, so the caller's transaction has to. Owner names bypass the list:
 * they are set and tested directly in the store. FILE.DDF has no row of its own and is answered
 * from a fixed definition.
 */
#include "platform/db/Dictionary.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>

#include "platform/core/Errors.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"

namespace db {

namespace {

    const QString kFileDdf = QStringLiteral("FILE.DDF");

    // The salt goes first, then the name as UTF-8, with its case kept. setOwner stores this value
    // and ownerMatches recomputes it, so a change to the order or the encoding makes every stored
    // owner name stop matching.
    QByteArray ownerHash(const QByteArray& salt, const QString& ownerName)
    {
        return QCryptographicHash::hash(QByteArray(salt + ownerName.toUtf8()), QCryptographicHash::Sha256);
    }

    // Runs before a dictionary row is written, both for a new file and for a file with one key
    // more. indexStatement relies on it: it uses the field a segment names without testing that
    // the field exists.
    void checkDefinition(const TableDef& def, const QString& location)
    {
        if (def.fields.empty())
            throw EDatabaseError(QStringLiteral("%1: a file needs at least one field").arg(location),
                BtrieveStatus::InvalidOperation);
        // Compared in lower case because SQLite takes column names in any case: "Code" and "CODE"
        // would be the same column. The record id column is itself spelled in lower case, so the
        // lowered name can be compared with it directly.
        QSet<QString> names;
        for (const FieldDef& field : def.fields) {
            const QString key = field.name.toLower();
            if (key.isEmpty() || key == QLatin1String(kRecordIdColumn) || names.contains(key))
                throw EDatabaseError(QStringLiteral("%1: field name '%2' is empty, reserved or used twice")
                                         .arg(location, field.name),
                    BtrieveStatus::InvalidOperation);
            names.insert(key);
        }
        // Numbers may have gaps and come in any order (2, then 0, is accepted), but each may occur
        // once, since the number is part of the index name and of the primary key of qz_key.
        QSet<int> keyNumbers;
        for (const KeyDef& key : def.keys) {
            if (key.segments.empty() || keyNumbers.contains(key.number) || key.number < 0)
                throw EDatabaseError(
                    QStringLiteral("%1: key %2 is empty or defined twice").arg(location).arg(key.number),
                    BtrieveStatus::InvalidKeyNumber);
            keyNumbers.insert(key.number);
            for (const KeySegment& segment : key.segments)
                if (!def.findField(segment.field))
                    throw EDatabaseError(QStringLiteral("%1: key %2 names the unknown field '%3'")
                                             .arg(location)
                                             .arg(key.number)
                                             .arg(segment.field),
                        BtrieveStatus::InvalidKeyNumber);
        }
    }

}

Dictionary::Dictionary(SqlConnection& documents)
    : sql_(documents)
{
}

void Dictionary::createSchema(SqlConnection& documents)
{
    // Each statement passes over what already exists, so a repeated run changes nothing. The view
    // gives the file id twice: as Xf$Id, and under the record id column's name that stored tables
    // have too, so FILE.DDF can be read by the same column. ordinal keeps a field's position apart
    // from its number.
    documents.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS qz_file (id INTEGER PRIMARY KEY, name TEXT NOT "
                                  "NULL COLLATE NOCASE UNIQUE,"
                                  " location TEXT NOT NULL COLLATE NOCASE UNIQUE, store INTEGER NOT NULL, "
                                  "owner_salt BLOB, owner_hash BLOB);"
                                  "CREATE TABLE IF NOT EXISTS qz_field (file_id INTEGER NOT NULL, ordinal "
                                  "INTEGER NOT NULL, number INTEGER NOT NULL, name TEXT NOT NULL,"
                                  " logical_type INTEGER NOT NULL, subtype INTEGER NOT NULL, size INTEGER "
                                  "NOT NULL, decimals_or_bit INTEGER NOT NULL,"
                                  " offset INTEGER NOT NULL, length INTEGER NOT NULL, btrieve_type INTEGER "
                                  "NOT NULL, PRIMARY KEY (file_id, ordinal));"
                                  "CREATE TABLE IF NOT EXISTS qz_key (file_id INTEGER NOT NULL, number "
                                  "INTEGER NOT NULL, segment INTEGER NOT NULL,"
                                  " field TEXT NOT NULL, case_insensitive INTEGER NOT NULL, descending "
                                  "INTEGER NOT NULL, is_unique INTEGER NOT NULL,"
                                  " PRIMARY KEY (file_id, number, segment));"
                                  "CREATE VIEW IF NOT EXISTS \"FILE.DDF\" AS SELECT id AS \"_qz_rid\", id AS "
                                  "\"Xf$Id\", name AS \"Xf$Name\","
                                  " location AS \"Xf$Loc\", 0 AS \"Xf$Flags\" FROM qz_file;"));
}

// The statements have to run in the order of the list: the table comes first, and the indexes
// after it name its columns.
QStringList Dictionary::tableStatements(const TableDef& def, const QString& location, bool ifNotExists)
{
    QStringList statements;
    const QString unlessExists = ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
    // AUTOINCREMENT keeps an id from being used again. After records 1, 2 and 3, with 3 deleted,
    // the next insert gets 4; a plain INTEGER PRIMARY KEY would give 3 once more, and a bookmark
    // or lock on the deleted record would then name the new one.
    QStringList columns { quoteIdentifier(QLatin1String(kRecordIdColumn))
        + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT") };
    for (const FieldDef& field : def.fields)
        columns << quoteIdentifier(field.name) + QLatin1Char(' ') + columnDeclarationOf(field);
    const QString table = quoteIdentifier(location);
    statements << QStringLiteral("CREATE TABLE %1%2 (%3)")
                      .arg(unlessExists, table, columns.join(QStringLiteral(", ")));
    for (const KeyDef& key : def.keys)
        statements << indexStatement(def, location, key, ifNotExists);
    // The next AUTOINC value is the highest plus one: an index keeps that cheap.
    for (const FieldDef& field : def.fields) {
        if (field.btrieveType != BtrieveType::AutoInc)
            continue;
        // Not unique, as it serves only the search for the highest value. Index names share one
        // namespace across a SQLite store, hence the file name in front: field Id of PARTS.DAT
        // gives PARTS.DAT#autoinc#Id.
        statements << QStringLiteral("CREATE INDEX %1%2 ON %3 (%4)")
                          .arg(unlessExists,
                              quoteIdentifier(location + QStringLiteral("#autoinc#") + field.name), table,
                              quoteIdentifier(field.name));
    }
    return statements;
}

// Expects a definition that passed checkDefinition. Key 1 of PARTS.DAT becomes the index
// PARTS.DAT#key1 on the table PARTS.DAT, with the columns in segment order, which decides how
// records sort.
QString Dictionary::indexStatement(
    const TableDef& def, const QString& location, const KeyDef& key, bool ifNotExists)
{
    QStringList segments;
    for (const KeySegment& segment : key.segments) {
        const FieldDef* field = def.findField(segment.field);
        QString column = quoteIdentifier(field->name);
        // The flag counts for text columns only; on other storage classes it is ignored. In a
        // unique key it also widens what counts as a duplicate: "abc" and "ABC" are then the same
        // value.
        if (segment.caseInsensitive && storageClassOf(*field) == StorageClass::Text)
            column += QStringLiteral(" COLLATE NOCASE");
        column += segment.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        segments << column;
    }
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(key.unique ? QStringLiteral("UNIQUE ") : QString(),
            ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
            quoteIdentifier(location + QStringLiteral("#key") + QString::number(key.number)),
            quoteIdentifier(location), segments.join(QStringLiteral(", ")));
}

std::shared_ptr<const StoredFile> Dictionary::find(const QString& name)
{
    // Answered before the store is touched. The deleter does nothing because the object is a
    // static of fileDdf() and must not be freed when the last pointer goes.
    if (name.compare(kFileDdf, Qt::CaseInsensitive) == 0)
        return std::shared_ptr<const StoredFile>(&fileDdf(), [](const StoredFile*) {});
    if (!loaded_)
        reload();
    if (auto found = lookup(name, true))
        return found;
    // Replaces the list, yet pointers handed out earlier stay valid: their holders share ownership
    // of the old entries, which keep the state they were read with.
    reload();
    return lookup(name, true);
}

// Differs from find in that a logical name does not match here, except that FILE.DDF, whose two
// names are the same, is passed on to it.
std::shared_ptr<const StoredFile> Dictionary::findByLocation(const QString& location)
{
    if (location.compare(kFileDdf, Qt::CaseInsensitive) == 0)
        return find(location);
    if (!loaded_)
        reload();
    if (auto found = lookup(location, false))
        return found;
    reload();
    return lookup(location, false);
}

std::shared_ptr<const StoredFile> Dictionary::lookup(const QString& name, bool byNameToo) const
{
    // A full pass over the logical names comes before the file names, so a logical name wins
    // wherever it stands in the list. One loop testing both would let an earlier entry's file name
    // hide a later entry's logical name.
    if (byNameToo)
        for (const auto& file : files_)
            if (file->name.compare(name, Qt::CaseInsensitive) == 0)
                return file;
    for (const auto& file : files_)
        if (file->location.compare(name, Qt::CaseInsensitive) == 0)
            return file;
    return nullptr;
}

// Reads the store on each call, so files made by other programs are included. FILE.DDF is not
// among them, as it has no row in qz_file.
std::vector<std::shared_ptr<const StoredFile>> Dictionary::files()
{
    reload();
    return files_;
}

void Dictionary::reload()
{
    // Built aside and put in place only at the end: if one of the reads throws, files_ and loaded_
    // stay as they were.
    std::vector<std::shared_ptr<StoredFile>> files;
    {
        // Only whether a hash exists is read, not the hash itself; ownerMatches fetches that when
        // it is needed.
        StatementScope statement(sql_.cached(QStringLiteral(
            "SELECT id, name, location, store, owner_hash IS NOT NULL FROM qz_file ORDER BY id")));
        while (statement->step()) {
            auto file = std::make_shared<StoredFile>();
            file->id = statement->columnInt(0);
            file->name = statement->column(1).toString();
            file->location = statement->column(2).toString();
            // 1 means the workstation store and any other number the documents store, matching
            // what add writes.
            file->store = statement->columnInt(3) == 1 ? StoreKind::Workstation : StoreKind::Documents;
            file->hasOwner = statement->columnInt(4) != 0;
            file->def.name = file->name;
            file->def.fileName = file->location;
            files.push_back(file);
        }
    }
    auto fileOf = [&files](qint64 id) -> StoredFile* {
        for (auto& file : files)
            if (file->id == id)
                return file.get();
        return nullptr;
    };
    {
        // Sorting by ordinal restores the fields in the order add was given them, which is also
        // the column order of the file's table.
        StatementScope statement(
            sql_.cached(QStringLiteral("SELECT file_id, number, name, logical_type, subtype, size, "
                                       "decimals_or_bit, offset, length, btrieve_type"
                                       " FROM qz_field ORDER BY file_id, ordinal")));
        while (statement->step()) {
            StoredFile* file = fileOf(statement->columnInt(0));
            // The three reads are separate statements, so rows can turn up for a file the first
            // one did not return, for instance one added by another program in between. They are
            // skipped.
            if (!file)
                continue;
            FieldDef field;
            field.number = std::uint16_t(statement->columnInt(1));
            field.name = statement->column(2).toString();
            field.logicalType = LogicalType(statement->columnInt(3));
            field.subtype = std::uint16_t(statement->columnInt(4));
            field.size = std::uint16_t(statement->columnInt(5));
            field.decimalsOrBit = std::uint16_t(statement->columnInt(6));
            field.offset = std::uint16_t(statement->columnInt(7));
            field.length = std::uint16_t(statement->columnInt(8));
            field.btrieveType = BtrieveType(statement->columnInt(9));
            file->def.fields.push_back(field);
        }
    }
    {
        StatementScope statement(
            sql_.cached(QStringLiteral("SELECT file_id, number, field, case_insensitive, descending, "
                                       "is_unique FROM qz_key ORDER BY file_id, number, segment")));
        while (statement->step()) {
            StoredFile* file = fileOf(statement->columnInt(0));
            if (!file)
                continue;
            const int number = int(statement->columnInt(1));
            // A new key starts when the number changes. Rows with number and segment 0/0, 0/1, 1/0
            // give key 0 with two segments and key 1 with one. This works only because the query
            // sorts by file, number and segment; unsorted rows would split a key in two.
            // Uniqueness is stored on every segment row and taken from the first.
            if (file->def.keys.empty() || file->def.keys.back().number != number) {
                KeyDef key;
                key.number = number;
                key.unique = statement->columnInt(5) != 0;
                file->def.keys.push_back(key);
            }
            KeySegment segment;
            segment.field = statement->column(2).toString();
            segment.caseInsensitive = statement->columnInt(3) != 0;
            segment.descending = statement->columnInt(4) != 0;
            file->def.keys.back().segments.push_back(segment);
        }
    }
    files_.assign(files.begin(), files.end());
    loaded_ = true;
}

std::shared_ptr<const StoredFile> Dictionary::add(const TableDef& def, const QString& name,
    const QString& location, StoreKind store, SqlConnection* tableStore)
{
    // find answers FILE.DDF before looking at the list, so a file registered under that name could
    // not be reached. The ban on slashes applies to the file name only, since it names a file
    // directly in the folder; a logical name may contain them.
    if (name.isEmpty() || location.isEmpty() || location.compare(kFileDdf, Qt::CaseInsensitive) == 0
        || name.compare(kFileDdf, Qt::CaseInsensitive) == 0 || location.contains(QLatin1Char('/'))
        || location.contains(QLatin1Char('\\')))
        throw EDatabaseError(QStringLiteral("'%1' (%2) is not a valid file name").arg(location, name),
            BtrieveStatus::InvalidOperation);
    checkDefinition(def, location);
    // One indexed question instead of re-reading the whole dictionary: a folder
    // is made by adding its hundred files one after the other.
    const auto taken = [this](const QString& text) {
        StatementScope statement(sql_.cached(QStringLiteral(
            "SELECT 1 FROM qz_file WHERE name = ?1 COLLATE NOCASE OR location = ?1 COLLATE NOCASE LIMIT 1")));
        statement->bind(1, text);
        return statement->step();
    };
    if (taken(name) || taken(location))
        throw EDatabaseError(
            QStringLiteral("%1: the file already exists").arg(location), BtrieveStatus::InvalidOperation);

    {
        StatementScope statement(
            sql_.cached(QStringLiteral("INSERT INTO qz_file (name, location, store) VALUES (?, ?, ?)")));
        statement->bind(1, name);
        statement->bind(2, location);
        statement->bindInt(3, store == StoreKind::Workstation ? 1 : 0);
        statement->step();
    }
    // Has to be read before the field rows go in, since each further insert on this connection
    // changes it.
    const qint64 id = sql_.lastInsertRowId();
    int ordinal = 0;
    for (const FieldDef& field : def.fields) {
        StatementScope statement(
            sql_.cached(QStringLiteral("INSERT INTO qz_field (file_id, ordinal, number, name, logical_type, "
                                       "subtype, size, decimals_or_bit, offset, length,"
                                       " btrieve_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        statement->bindInt(1, id);
        statement->bindInt(2, ordinal++);
        statement->bindInt(3, field.number);
        statement->bind(4, field.name);
        statement->bindInt(5, qint64(field.logicalType));
        statement->bindInt(6, field.subtype);
        statement->bindInt(7, field.size);
        statement->bindInt(8, field.decimalsOrBit);
        statement->bindInt(9, field.offset);
        statement->bindInt(10, field.length);
        statement->bindInt(11, qint64(field.btrieveType));
        statement->step();
    }
    for (const KeyDef& key : def.keys)
        insertKey(id, key);
    // Without a table store only the dictionary rows are written, and making the table is left to
    // the caller. The statements are made without IF NOT EXISTS, so a table of that name already
    // in the store is an error and is not taken over.
    if (tableStore)
        for (const QString& statement : tableStatements(def, location))
            tableStore->exec(statement);

    // The entry as reload() would read it back.
    auto file = std::make_shared<StoredFile>();
    // hasOwner keeps its default of false, which agrees with the row just inserted: its owner
    // columns are NULL.
    file->id = id;
    file->name = name;
    file->location = location;
    file->store = store;
    file->def.name = name;
    file->def.fileName = location;
    file->def.fields = def.fields;
    file->def.keys = def.keys;
    // If the list has not been read yet, the entry is left out: the first lookup reads the whole
    // dictionary, this file included.
    if (loaded_)
        files_.push_back(file);
    return file;
}

// Writes one row per segment, counted from 0, and repeats the key's uniqueness on each. A key
// without segments would leave no trace, which is one reason checkDefinition refuses it.
void Dictionary::insertKey(qint64 fileId, const KeyDef& key)
{
    int segmentNumber = 0;
    for (const KeySegment& segment : key.segments) {
        StatementScope statement(
            sql_.cached(QStringLiteral("INSERT INTO qz_key (file_id, number, segment, field, "
                                       "case_insensitive, descending, is_unique)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?)")));
        statement->bindInt(1, fileId);
        statement->bindInt(2, key.number);
        statement->bindInt(3, segmentNumber++);
        statement->bind(4, segment.field);
        statement->bindInt(5, segment.caseInsensitive ? 1 : 0);
        statement->bindInt(6, segment.descending ? 1 : 0);
        statement->bindInt(7, key.unique ? 1 : 0);
        statement->step();
    }
}

void Dictionary::addKey(const StoredFile& file, const KeyDef& key, SqlConnection& tableStore)
{
    // Works on a copy, since the entry is shared and constant. With the new key appended,
    // checkDefinition finds a number already in use the same way it does for a new file.
    TableDef def = file.def;
    def.keys.push_back(key);
    checkDefinition(def, file.location);
    insertKey(file.id, key);
    try {
        // A workstation file's index is made outside the documents transaction,
        // so one left by an earlier failed call is taken as it stands.
        tableStore.exec(indexStatement(def, file.location, key, true));
    } catch (const EDatabaseError& e) {
        // SQLite refuses a unique index over records that already share a value. Only that case
        // gets the clearer message, with its status kept; other errors go on unchanged.
        if (e.status() != BtrieveStatus::DuplicateKey)
            throw;
        throw EDatabaseError(QStringLiteral("%1 (%2): key %3 cannot be added, since it is unique and records "
                                            "of the file share a value of it")
                                 .arg(file.name, file.location)
                                 .arg(key.number),
            BtrieveStatus::DuplicateKey);
    }
    // Makes the next lookup read the new key from the store. Entries handed out before, including
    // the one passed in, still show the old keys, so callers have to look the file up again.
    loaded_ = false;
}

void Dictionary::setOwner(qint64 fileId, const QString& ownerName)
{
    StatementScope statement(
        sql_.cached(QStringLiteral("UPDATE qz_file SET owner_salt = ?, owner_hash = ? WHERE id = ?")));
    // Clearing sets both columns to NULL, which reload() reads as a file without an owner.
    if (ownerName.isEmpty()) {
        statement->bindNull(1);
        statement->bindNull(2);
    } else {
        // A fresh salt on each call makes the same owner name give different hashes in two files.
        // The array starts uninitialized and the loop fills all 16 bytes, each from 0 to 255, from
        // the system's random source.
        QByteArray salt(16, Qt::Uninitialized);
        for (char& c : salt)
            c = char(QRandomGenerator::system()->bounded(256));
        statement->bind(1, salt);
        statement->bind(2, ownerHash(salt, ownerName));
    }
    statement->bindInt(3, fileId);
    statement->step();
}

bool Dictionary::ownerMatches(qint64 fileId, const QString& ownerName)
{
    StatementScope statement(
        sql_.cached(QStringLiteral("SELECT owner_salt, owner_hash FROM qz_file WHERE id = ?")));
    statement->bindInt(1, fileId);
    // An id without a row matches no name; this includes id 0, the one FILE.DDF carries.
    if (!statement->step())
        return false;
    const QByteArray salt = statement->column(0).toByteArray();
    const QByteArray hash = statement->column(1).toByteArray();
    // A file without an owner name accepts whatever is given, the empty name included.
    if (hash.isEmpty())
        return true;
    return ownerHash(salt, ownerName) == hash;
}

const StoredFile& fileDdf()
{
    // Built once, at the first call, and kept until the program ends, which is what lets find hand
    // out a pointer that owns nothing.
    static const StoredFile file = [] {
        StoredFile ddf;
        ddf.id = 0;
        ddf.name = kFileDdf;
        ddf.location = kFileDdf;
        ddf.isDictionaryView = true;
        ddf.def.name = kFileDdf;
        ddf.def.fileName = kFileDdf;
        auto addField
            = [&ddf](const QString& name, LogicalType logical, BtrieveType stored, int size, int length) {
                  FieldDef field;
                  // Taken before the field is appended, so the numbers run from 1 to 4.
                  field.number = std::uint16_t(ddf.def.fields.size() + 1);
                  field.name = name;
                  field.logicalType = logical;
                  field.btrieveType = stored;
                  field.size = std::uint16_t(size);
                  field.length = std::uint16_t(length);
                  ddf.def.fields.push_back(field);
              };
        // The names have to match the columns of the view made in createSchema, since this
        // definition describes that view.
        addField(QStringLiteral("Xf$Id"), LogicalType::SmallInt, BtrieveType::Integer, 2, 2);
        addField(QStringLiteral("Xf$Name"), LogicalType::String, BtrieveType::String, 20, 20);
        addField(QStringLiteral("Xf$Loc"), LogicalType::String, BtrieveType::String, 64, 64);
        addField(QStringLiteral("Xf$Flags"), LogicalType::SmallInt, BtrieveType::Integer, 2, 1);
        // SQLite cannot index a view, so these keys exist in the definition only. Their uniqueness
        // comes from qz_file, where id is the primary key and name is declared UNIQUE.
        KeyDef byId;
        byId.number = 0;
        byId.unique = true;
        byId.segments.push_back(KeySegment { QStringLiteral("Xf$Id"), false, false });
        KeyDef byName;
        byName.number = 1;
        byName.unique = true;
        byName.segments.push_back(KeySegment { QStringLiteral("Xf$Name"), true, false });
        ddf.def.keys = { byId, byName };
        return ddf;
    }();
    return file;
}

}
