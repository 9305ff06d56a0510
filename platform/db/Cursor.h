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
//
// Positions hold key values as read in their column's class, so a numeric key
// column holding text or a fraction (written past the record manager) would
// give a position the record itself still lies after: reading such a record
// raises EDatabaseError naming the table, field and record instead.

#include <array>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "platform/db/FieldCodec.h"

namespace db {

class SqlStatement;
class Store;

// Leaves the elements a container adds uninitialised (a value given is
// still constructed from it): a batch makes room for many rows at once and
// writes every cell of a row before the row counts.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// The UTF-8 of a batch's text cells, one after the other.
using TextArena = std::vector<char, UninitialisedAllocator<char>>;

// Consecutive records in the cursor's order, read at one generation. Every
// column of a store is NOT NULL with a fixed storage class, so a cell is one
// 8-byte word: an integer, a double, or the offset and length of UTF-8 text
// in one arena.
struct Batch {
    std::vector<StorageClass> classes; // of the columns (the record id not counted)
    std::vector<quint64, UninitialisedAllocator<quint64>> words;
    std::vector<qint64> recordIds;
    TextArena text;
    quint64 generation = 0;

    int columns() const { return int(classes.size()); }
    int rows() const { return int(recordIds.size()); }
    StorageClass storage(int column) const { return classes[std::size_t(column)]; }
    qint64 integer(int row, int column) const { return qint64(words[index(row, column)]); }
    double real(int row, int column) const;
    QString string(int row, int column) const;
    // The UTF-8 bytes of a text cell, valid while the batch lives.
    QByteArrayView utf8(int row, int column) const;
    QVariant value(int row, int column) const;
    void reserve(int rows);
    // Steps the statement through its rows, appending each, until the batch
    // holds limit rows (-1: until the last). A row whose cell in one of
    // numericKeys (columns of a numeric class) holds a value of another
    // class stops it there: that column is returned, with the row appended
    // and the statement still on it; -1 when all rows came.
    int appendRows(SqlStatement& statement, const std::vector<int>& numericKeys, int limit);
    void reverse();

private:
    std::size_t index(int row, int column) const { return std::size_t(row) * classes.size() + std::size_t(column); }
};

using BatchPtr = std::shared_ptr<const Batch>;

// The cell of a batch holding the column value toStored gives a field
// value (text appended to text), and the cell of a field without a value.
quint64 storedCell(const FieldDef& field, TFieldType type, const QVariant& fieldValue, TextArena& text);
quint64 emptyCell(const FieldDef& field, const TextArena& text);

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
    StorageClass storage = StorageClass::Text;
};

struct CursorColumn {
    QString name;
    StorageClass storage = StorageClass::Text;
};

class Cursor final {
public:
    // columns are the fields read for each record, in that order; the cursor
    // adds any index column not among them, and the record id.
    Cursor(Store& store, const QString& table, const std::vector<CursorColumn>& columns);

    void setOrder(const std::vector<OrderSegment>& segments);
    const std::vector<OrderSegment>& order() const { return order_; }
    // The batch column of an order segment.
    int orderColumn(int segment) const { return orderColumns_[std::size_t(segment)]; }
    // Only records that pass the condition are seen (range, link, filter).
    // Terms of a range's lower bound carry the marker kLowerBound before
    // their column, those of its upper bound kUpperBound: reading forward
    // from a position, the position is the lower bound and the range's own
    // one is kept out of the index choice (else SQLite may start each read
    // at the range's start and skip to the position), and backward the
    // other way round; the terms still filter.
    void setConstraint(const SqlCondition& condition);
    static constexpr auto kLowerBound = "{lower}";
    static constexpr auto kUpperBound = "{upper}";
    const SqlCondition& constraint() const { return constraint_; }
    // The constraint's SQL as last given, with its bound markers.
    const QString& markedConstraint() const { return markedSql_; }

    // The columns a batch holds: the fields, then index columns that are not
    // among them.
    const std::vector<CursorColumn>& columns() const { return selectColumns_; }
    // A batch of one record from column values (one per column, stored
    // form), as a write just stored them.
    BatchPtr rowOf(const std::vector<QVariant>& values, qint64 recordId) const;
    // The same for a record read as row of base and then updated: the
    // columns marked in written from values (stored form), the others as read.
    BatchPtr rowOf(const Batch& base, int row, const std::vector<QVariant>& values, const std::vector<char>& written, qint64 recordId) const;
    // An empty batch of the cursor's columns, with room for rows.
    std::shared_ptr<Batch> newBatch(int rows) const;

    // Where row a of one batch of this cursor comes against row b of
    // another in the order (the record id last): below 0 before, 0 the same
    // place, above 0 after.
    int compareOrder(const Batch& a, int rowA, const Batch& b, int rowB) const;

    BatchPtr first(int limit);
    BatchPtr last(int limit);
    // The records after / before row of batch.
    BatchPtr after(const Batch& batch, int row, int limit);
    BatchPtr before(const Batch& batch, int row, int limit);
    // Records whose leading key segments are at least the stored values of
    // prefix, from the first such record.
    BatchPtr seek(const QVariantList& prefix, int limit);
    // The first record whose leading key segments equal the stored values
    // of key (no rows when none does).
    BatchPtr find(std::span<const QVariant> key);
    // The record with that id, when it passes the constraint (or always,
    // with constrained false).
    BatchPtr record(qint64 recordId, bool constrained);
    // The first record in order that also passes extra (LIMIT 1 written
    // out, so SQLite may choose a scan with a top-1 sort over the index).
    BatchPtr firstWhere(const SqlCondition& extra);
    // Records passing the constraint (and extra).
    qint64 count(const SqlCondition& extra = {});
    // Some columns (indexes into columns()) of every record passing the
    // constraint, in order, in one batch read by one query.
    BatchPtr columnsOfAll(const std::vector<int>& columns);
    // The same for the records passing where instead of the constraint.
    BatchPtr columnsWhere(const std::vector<int>& columns, const SqlCondition& where);
    // " ORDER BY ..." of the order, forward or backward, the record id last;
    // built once per order.
    const QString& orderBy(bool forward) const;
    // Records before row of batch in order (its position, 0-based).
    qint64 countBefore(const Batch& batch, int row);
    // The record at a 0-based position in order.
    BatchPtr atOffset(qint64 offset);
    // The record distance records after (forward) or before row of batch,
    // passing the others inside SQLite (an index walk, nothing decoded).
    // When fewer records are there, the last (first) one, with moved telling
    // how many were passed; moved 0 and no rows when there is none.
    struct Skip {
        BatchPtr batch;
        qint64 moved = 0;
    };
    Skip skip(const Batch& batch, int row, bool forward, qint64 distance);

private:
    enum class Comparison { Equal, After, NotBefore };
    // The prepared statements of one constraint under the current order.
    struct Statements {
        std::unordered_map<int, SqlStatement*> byShape;
        // The statements of searches with a condition of their own (Locate,
        // Lookup, counts), by that condition's SQL: a search repeated with new
        // values neither rebuilds nor hashes the whole statement text.
        QHash<QString, SqlStatement*> firstWhereBySql;
        QHash<QString, SqlStatement*> countBySql;
    };
    // Drops the prepared statements of every constraint (a new order).
    void forgetStatements();
    // The SELECT ... FROM of selectColumns_, built once per column list:
    // every statement shape and constraint starts with it.
    void buildSelectFrom();
    // The texts orderBy gives, built when first asked for.
    mutable std::array<QString, 2> orderBy_;
    const QString& selectFrom() const { return selectFrom_; }
    QString segmentExpression(int segment) const;
    // The condition of one tier: segments before `equal` equal, then the
    // comparison on segment `equal` (or on the record id when equal == n).
    QString tierCondition(int equal, bool forward, Comparison comparison) const;
    BatchPtr runTiers(bool forward, const QVariantList& position, qint64 recordId, bool fromRecord, bool inclusive, int limit);
    // limit: the rows read at most, bound to the SQL's LIMIT ?; -1: the SQL
    // writes LIMIT 1 itself. moreParams are bound after params.
    BatchPtr run(SqlStatement& statement, const QVariantList& params, int limit, bool forward, qint64 offset = -1,
        std::span<const QVariant> moreParams = {});
    // The statement of a shape, built and prepared once per order and
    // constraint (so a read does not even hash its SQL).
    template <typename Build>
    SqlStatement& statementFor(int shape, Build build);
    QVariantList positionOf(const Batch& batch, int row) const;
    // Appends the statement's rows to batch; refuses a key column holding a
    // value of another storage class than the column's.
    // limit: the rows the batch holds at most (-1: as many as come).
    void appendKeyedRows(Batch& batch, SqlStatement& statement, int limit) const;
    int bindAll(SqlStatement& statement, std::span<const QVariant> params, int index) const;

    Store& store_;
    QString table_;
    std::vector<CursorColumn> fieldColumns_;
    std::vector<CursorColumn> selectColumns_;
    // The storage classes of selectColumns_, copied into each new batch.
    std::vector<StorageClass> selectClasses_;
    QString selectFrom_;
    std::vector<OrderSegment> order_;
    std::vector<int> orderColumns_;
    // The order columns of a numeric class: those whose stored values a
    // read checks.
    std::vector<int> numericOrderColumns_;
    QString markedSql_;         // as given, with the bound markers
    SqlCondition constraint_;   // markers removed
    QString forwardSql_;        // lower bound kept out of the index choice
    QString backwardSql_;       // upper bound kept out of the index choice
    // By the constraint's SQL as given: a range set and cancelled once per
    // document (a posting's lines of each order) finds its statements again
    // instead of building their text anew. The connection keeps every
    // statement prepared, so these are only short cuts to them.
    QHash<QString, Statements> statementsByConstraint_;
    static constexpr qsizetype kRememberedConstraints = 8;
    Statements* statements_ = nullptr; // those of the current constraint
    // Short batches given out before, made again once nobody else holds
    // them: a keyed read takes one each time, and the batch and its four
    // arrays made anew and let go cost five allocations and frees a read.
    // Two, so that the one a data set still shows and the one read next
    // take turns; they are of the present order's columns. Long batches (a
    // scan's read-ahead) are not kept, so that an idle cursor holds none.
    static constexpr int kSpareRows = 16;
    static constexpr std::size_t kSpareCells = 1024;
    static constexpr std::size_t kSpareText = 16384;
    mutable std::array<std::shared_ptr<Batch>, 2> spares_;
};

}
