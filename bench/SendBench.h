#pragma once
// What the host-send benchmarks can share: the tests' sample company with the
// dialogs scripted, the database component connected as the program's is
// before a send, fresh copies of a prepared folder with an "out" folder for
// the import file, and the end state of a send (the columns a query sums up,
// and the file's hash).

#include <initializer_list>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

struct SendCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
};

// Made on first use, for the whole run.
SendCompany& sendCompany();

// The database component of a folder with its stores open, as the program's
// is before a send.
struct ConnectedFolder {
    explicit ConnectedFolder(const QString& folder);
    TtbDatabase database;
};

// The "out" folder of a benchmark's folder, where the import file goes.
QString outFolder(const QString& folder);

// A fresh copy of source with its "out" folder.
QString freshSendCopy(const QString& source);

// The first `columns` columns of query's one row (table names as %1, %2 ...
// given in tables, resolved in the folder's store) and the SHA-1 of fileName
// in the out folder, joined by "|".
QString sendEndState(const QString& folder, const QString& query, const QStringList& tables, int columns,
    const QString& fileName);

// Writes bytes as the file at path.
void writeBytes(const QString& path, const QByteArray& bytes);

// Every column of every row of the named files (bench::StoreRows) and the
// SHA-1 of each named file of the out folder: the end state of a send.
QString sendRowsAndFiles(const QString& folder, std::initializer_list<const char*> files, const QStringList& fileNames);

// The documents store of a host file and its definition (the table name is
// the file's path, then its definition).
struct HostFile {
    QString store;
    QByteArray definition;
};
HostFile hostFileOf(const TtbTable& table);

// Marks rows by record id as a send's marks are written: update is an
// UPDATE whose WHERE clause ends "IN (%1)", %1 taking up to 64 parameters,
// since a statement per row costs half as much again as the rows' own
// updates.
void markRows(db::SqlConnection& sql, const QString& update, const std::vector<qint64>& rows);

// "a = ? AND b = ?" over the leading columns of an index of the table
// (quoted SQL name), each compared as that index compares it (its
// collation), so that a raw look-up by key uses the index as the program's
// does.
QString keyCondition(db::SqlConnection& sql, const QString& table, const QStringList& columns);

}
