#pragma once
// What every posting benchmark's two sides share around their writes: the
// end state they reach, read column by column, and the counters a raw side
// reads once, steps in memory and stores once, as the least work that gives
// the same end state does.

#include <initializer_list>
#include <map>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace benchmark {
class State;
}

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

// The columns of a store table (as tableOf quotes it), the record id left
// out.
QStringList StoreColumns(db::SqlConnection& sql, const QString& table);

// Every column of every row of the named files of the folder's store, one
// line per row ("file: column=value, ..."), the rows in the order of their
// columns; the record id is left out, since the two sides may number rows
// apart. Values as SQLite quotes them, so a day stored as text and one
// stored as a day number differ.
QString StoreRows(const QString& folder, std::initializer_list<const char*> files);
// The same for every file of the store.
QString StoreRows(const QString& folder);

// Whether reached is what the first run of this size reached (kept in
// expected, whichever side ran first); else the first rows that differ are
// reported, column by column, and the benchmark stops with an error.
bool SameEndState(
    benchmark::State& state, std::map<int, QString>& expected, int size, const QString& reached);

// The text of a column of the statement's row, as bytes.
QByteArray ColumnBytes(db::SqlStatement& statement, int column);

// Touches the columns of the statement's row from `first` on, as a record
// read would (each column's text).
void touchColumns(db::SqlStatement& statement, int first = 0);
// Reads every row of a statement (bound already), touching each column;
// returns the rows read.
int readAll(db::SqlStatement& statement);

// A counter of the store: read once before the raw side's writes, stepped in
// memory and stored once at their end.
class RawCounter final {
public:
    // read gives the next free value; store sets it from its one parameter
    // (none: nothing keeps the counter but the rows that take it).
    RawCounter(db::SqlConnection& sql, const QString& read, const QString& store = {});
    // The next free value, then one more.
    qint64 take() { return next_++; }
    void store();

private:
    db::SqlStatement* store_ = nullptr;
    qint64 next_ = 0;
};

}
