#pragma once
// The dictionary of a data folder: which files the folder holds, under which
// logical name and file name, in which of its stores, with which fields and
// keys, and whether an owner name guards writing. It lives in the folder's
// documents store (tables qz_file, qz_field, qz_key) and is read as FILE.DDF
// through a view with the fields Xf$Id, Xf$Name, Xf$Loc and Xf$Flags.

#include <memory>
#include <vector>

#include <QString>

#include "platform/db/TableDef.h"

namespace db {

class SqlConnection;

// Column of every stored table that holds the record's id: it never changes
// for a record and is never used again after a delete (bookmarks and locks
// name records by it), and it grows with each insert, so records with equal
// keys keep the order they were inserted in.
inline constexpr auto kRecordIdColumn = "_qz_rid";

enum class StoreKind { Documents, Workstation };

struct StoredFile {
    qint64 id = 0;            // unique in the folder; names the file's locks
    QString name;             // logical name ("POHEADER", "PARTS")
    QString location;         // file name in the folder ("POHEADER.DAT"); the SQL table's name
    StoreKind store = StoreKind::Documents;
    TableDef def;             // fields and keys as the file was created
    bool hasOwner = false;    // written only with its owner name
    bool isDictionaryView = false; // FILE.DDF: read only
};

class Dictionary final {
public:
    explicit Dictionary(SqlConnection& documents);

    // Creates the dictionary tables and the FILE.DDF view in a new documents store.
    static void createSchema(SqlConnection& documents);

    // The file whose logical name, or else whose file name, is name (any
    // case); FILE.DDF is the dictionary's own view. nullptr when the folder
    // has no such file. Re-reads the dictionary once before giving up, since
    // another program may have created the file.
    std::shared_ptr<const StoredFile> find(const QString& name);
    // The file whose file name is location (any case), re-read as find does.
    std::shared_ptr<const StoredFile> findByLocation(const QString& location);
    std::vector<std::shared_ptr<const StoredFile>> files();

    // Registers a new file and, when tableStore is given, creates its table
    // and indexes there (the documents connection when the file lives in the
    // documents store). Runs inside the caller's transaction on the documents
    // store. Throws EDatabaseError when the name or file name is taken or the
    // definition is inconsistent.
    std::shared_ptr<const StoredFile> add(const TableDef& def, const QString& name, const QString& location, StoreKind store,
                                          SqlConnection* tableStore);

    // Adds key to a file of the folder: its dictionary rows and its index in
    // tableStore (the store the file lives in). Runs inside the caller's
    // transaction on the documents store. Throws EDatabaseError when the key's
    // number is taken or it names a field the file lacks (status 6), and,
    // naming the file and key, when it is unique and stored records share a
    // value of it (status 5).
    void addKey(const StoredFile& file, const KeyDef& key, SqlConnection& tableStore);

    // Sets ("" clears) the owner name of a file. Only a salted hash is kept.
    void setOwner(qint64 fileId, const QString& ownerName);
    // Whether ownerName is the owner name of the file (read from the store).
    bool ownerMatches(qint64 fileId, const QString& ownerName);

    void reload();

    // The DDL that creates a file's table and indexes (with ifNotExists, only
    // those missing).
    static QStringList tableStatements(const TableDef& def, const QString& location, bool ifNotExists = false);
    // The DDL that creates the index of one key of def.
    static QString indexStatement(
        const TableDef& def, const QString& location, const KeyDef& key, bool ifNotExists = false);

private:
    std::shared_ptr<const StoredFile> lookup(const QString& name, bool byNameToo) const;
    void insertKey(qint64 fileId, const KeyDef& key);

    SqlConnection& sql_;
    std::vector<std::shared_ptr<const StoredFile>> files_;
    bool loaded_ = false;
};

// The definition of FILE.DDF as a table.
const StoredFile& fileDdf();

}
