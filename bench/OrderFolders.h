#pragma once
// The folders of the order commit benchmarks: an order "100" of n stock lines
// (item i, location MAIN, units 10 + i % 7), each line's item on file, half
// of them with a row at MAIN; user BUYER with limits no order reaches. The
// change-order folder holds the same order committed (line sequence 1, 2,
// 3 ..., each line 25.00) with a pending change order "    1" that adds one
// unit worth 5.00 to every line.

#include <functional>
#include <map>

#include <QString>
#include <QVariantMap>

namespace benchmark {
class State;
namespace internal {
    class Benchmark;
}
}

class TtbTable;

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

// Appends one record of values by field name to an open table.
void appendRow(TtbTable& table, const QVariantMap& values);

inline const QString kOrder = QStringLiteral("100");

// The folder of an order of n lines, made on first use.
const QString& orderFolder(int lines);
// A fresh copy of it.
QString freshCopy(int lines);
// A fresh copy of an empty data folder (every file, no record).
QString emptyFolderCopy();
// A fresh copy of a prepared folder.
QString freshCopyOf(const QString& source);
// The documents store of a folder.
QString storeOf(const QString& folder);

inline const QString kChangeOrder = QStringLiteral("    1");
// The folder of the committed order of n lines with its change order, made
// on first use.
const QString& changeOrderFolder(int lines);
// A fresh copy of it.
QString freshChangeOrderCopy(int lines);

// The store table of a file (quoted for SQL).
QString tableOf(db::SqlConnection& sql, const char* file);

// The raw side of a move to history: "INSERT INTO history (shared) SELECT
// shared FROM live WHERE <where>", shared being the columns both files have.
QString HistoryCopyStatement(db::SqlConnection& sql, const char* live, const char* history, const QString& where);

// The raw writes of the quantities on order: the item's, and the item's at
// its location (appended when missing), with statements prepared once.
class RawQuantitiesOnOrder final {
public:
    explicit RawQuantitiesOnOrder(db::SqlConnection& sql);
    void add(const QByteArray& item, const QByteArray& location, double units);

private:
    db::SqlConnection& sql_;
    db::SqlStatement& addToItem_;
    db::SqlStatement& addAtLocation_;
    db::SqlStatement& appendLocation_;
};

}
