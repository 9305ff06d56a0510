#pragma once
// Navigation through one stored table in the order of one index, without ever
// loading the table: every read is a bounded query that starts from a key
// position ("the records after these key values and this record id") and
// returns a small batch of consecutive records. Statements are reset after each
// call, so no read lock outlives it. The order is the index's segments and then
// the record id, so records with equal keys come in insertion order and every
// position is exact.
//
// A position after (v1..vn, id) is read as n+1 index range queries ("tiers"):
//   k1=v1 .. kn=vn and id > ?;  k1=v1 .. k(n-1)=v(n-1) and kn > vn;  ...;  k1 > v1
// each one a plain range scan of the index (descending segments compare the
// other way). The same tiers seek a partial key (FindNearest).

#include <memory>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace db {

class SqlStatement;
class Store;

// A value read from a column, kept compactly in a batch.
struct Cell {
    enum class Kind : quint8 { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    quint32 textOffset = 0;
    quint32 textLength = 0;
    union {
        qint64 integer = 0;
        double real;
    };
};

// Consecutive records in the cursor's order, oldest fetch generation noted.
struct Batch {
    int columns = 0;                 // cells per row (without the record id)
    std::vector<Cell> cells;
    std::vector<qint64> recordIds;
    QByteArray text;                 // UTF-8 of every text cell
    quint64 generation = 0;

    int rows() const { return int(recordIds.size()); }
    const Cell& cell(int row, int column) const { return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)]; }
    QVariant value(int row, int column) const;
    void appendRow(const SqlStatement& statement);
    void reverse();
};

using BatchPtr = std::shared_ptr<const Batch>;

// A condition in SQL with its values as parameters ("?" in order).
struct SqlCondition {
    QString sql;
    QVariantList params;

    bool isEmpty() const { return sql.isEmpty(); }
    // this AND other
    void add(const SqlCondition& other);
};

struct OrderSegment {
    QString column;
    bool noCase = false;      // compare as SQLite's NOCASE (ASCII letters folded)
    bool descending = false;
};

class Cursor final {
public:
    // columns are the fields read for each record, in that order; the cursor
    // adds any index column not among them, and the record id.
    Cursor(Store& store, const QString& table, const QStringList& columns);

    void setOrder(const std::vector<OrderSegment>& segments);
    const std::vector<OrderSegment>& order() const { return order_; }
    // Only records that pass the condition are seen (range, link, filter).
    void setConstraint(const SqlCondition& condition);
    const SqlCondition& constraint() const { return constraint_; }
    // Batch column of order segment i.
    int orderColumn(int segment) const { return orderColumns_[std::size_t(segment)]; }

    BatchPtr first(int limit);
    BatchPtr last(int limit);
    // The records after / before row of batch.
    BatchPtr after(const Batch& batch, int row, int limit);
    BatchPtr before(const Batch& batch, int row, int limit);
    // Records whose leading key segments equal (exact) or are at least (not
    // exact) the stored values of prefix, from the first such record.
    BatchPtr seek(const QVariantList& prefix, bool exact, int limit);
    // The record with that id, when it passes the constraint (or always,
    // with constrained false).
    BatchPtr record(qint64 recordId, bool constrained);
    // The first records in order that also pass extra.
    BatchPtr where(const SqlCondition& extra, int limit);
    // Records passing the constraint (and extra).
    qint64 count(const SqlCondition& extra = {});
    // Records before row of batch in order (its position, 0-based).
    qint64 countBefore(const Batch& batch, int row);
    // The record at a 0-based position in order.
    BatchPtr atOffset(qint64 offset);

private:
    enum class Comparison { Equal, After, NotBefore };
    QString selectFrom() const;
    QString orderBy(bool forward) const;
    QString segmentExpression(int segment) const;
    // The condition of one tier: segments before `equal` equal, then the
    // comparison on segment `equal` (or on the record id when equal == n).
    QString tierCondition(int equal, bool forward, Comparison comparison) const;
    BatchPtr runTiers(bool forward, const QVariantList& position, qint64 recordId, bool fromRecord, bool inclusive, int limit);
    BatchPtr run(const QString& sql, const QVariantList& params, int limit, bool forward, qint64 offset = -1);
    // The SQL of a statement shape, built once per order and constraint.
    template <typename Build>
    const QString& sqlFor(int shape, Build build);
    QVariantList positionOf(const Batch& batch, int row) const;
    int bindAll(SqlStatement& statement, const QVariantList& params, int index) const;

    Store& store_;
    QString table_;
    QStringList fieldColumns_;
    QStringList selectColumns_;
    std::vector<OrderSegment> order_;
    std::vector<int> orderColumns_;
    SqlCondition constraint_;
    std::unordered_map<int, QString> sqlByShape_;
};

}
