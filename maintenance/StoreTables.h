#pragma once
// maintenance/: the one-time and whole-folder work on a data folder. Special
// processing (SpecialProcessing, Uspdm) repairs derived values once per
// folder inside the central data module's start-up; the data upgrade
// (DataUpgrade, TableConversion, UpgradeLog) rebuilds an older folder in the
// current record layouts; the file tools (FolderBackup) zip a data folder and
// restore such a zip into a company. FolderSwap and StoreSnapshot are what
// the upgrade and the file tools share: a folder exchanged in one step, and a
// consistent copy of a folder's stores. These run over whole files, so they
// speak SQL to the stores directly (StoreTables) instead of walking records
// through data sets; the windows (Usp, UUpgradefiles, UBackup) sit on top in
// the library qz_maintenance_forms.

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

class TtbDatabase;
namespace db {
class SqlConnection;
class SqlStatement;
class Store;
struct StoredFile;
}

// A file of a database component's folder as SQL sees it: its store and the
// quoted name of its table.
struct StoreTable {
    db::Store* store = nullptr;
    QString table; // quoted SQL name ("\"PODETAIL.DAT\"")
    QString location; // the file name the dictionary gives
    std::shared_ptr<const db::StoredFile> file;

    db::SqlConnection& sql() const;
    // Before each row written: the injected fault when due, and the
    // component's transaction joined.
    void beginWrite() const;
    // After the rows were written, so that open data sets read them afresh.
    void endWrite() const;
    // The column value a field of the file stores for value, as a data set
    // would post it (strings cut to their size, money rounded to its
    // decimals). Throws EDatabaseError when the field is unknown or the
    // value does not fit it.
    QVariant stored(const QString& field, const QVariant& value) const;
    // The statement that reads columns of the rows whose first key field
    // equals ?1 (bind stored() of it), in the order a range on a key of
    // keyFields walks them: each text field without regard to case, then as
    // stored. Prepared once per connection.
    db::SqlStatement& keyRange(const QString& columns, const QStringList& keyFields) const;
};

// The file of that logical name in database's folder. Throws EDatabaseError
// (status 12) when the folder has no such file.
StoreTable FindStoreTable(TtbDatabase& database, const QString& logicalName);
