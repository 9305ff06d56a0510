#include "platform/db/Cursor.h"

#include <algorithm>

#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"

#include <sqlite3.h>

namespace db {

QVariant Batch::value(int row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.kind) {
    case Cell::Kind::Integer:
        return QVariant(c.integer);
    case Cell::Kind::Real:
        return QVariant(c.real);
    case Cell::Kind::Text:
        return QVariant(QString::fromUtf8(text.constData() + c.textOffset, qsizetype(c.textLength)));
    case Cell::Kind::Null:
        break;
    }
    return {};
}

void Batch::appendRow(const SqlStatement& statement)
{
    for (int column = 0; column < columns; ++column) {
        Cell c;
        switch (statement.columnType(column)) {
        case SQLITE_INTEGER:
            c.kind = Cell::Kind::Integer;
            c.integer = statement.columnInt(column);
            break;
        case SQLITE_FLOAT:
            c.kind = Cell::Kind::Real;
            c.real = statement.columnDouble(column);
            break;
        case SQLITE_NULL:
            break;
        default: {
            int length = 0;
            const char* utf8 = statement.columnText(column, &length);
            c.kind = Cell::Kind::Text;
            c.textOffset = quint32(text.size());
            c.textLength = quint32(length);
            text.append(utf8, length);
            break;
        }
        }
        cells.push_back(c);
    }
    recordIds.push_back(statement.columnInt(columns));
}

void Batch::reverse()
{
    const int count = rows();
    for (int low = 0, high = count - 1; low < high; ++low, --high) {
        std::swap_ranges(cells.begin() + std::ptrdiff_t(low) * columns, cells.begin() + std::ptrdiff_t(low + 1) * columns,
                         cells.begin() + std::ptrdiff_t(high) * columns);
        std::swap(recordIds[std::size_t(low)], recordIds[std::size_t(high)]);
    }
}

void SqlCondition::add(const SqlCondition& other)
{
    if (other.isEmpty())
        return;
    sql = sql.isEmpty() ? other.sql : sql + QStringLiteral(" AND ") + other.sql;
    params += other.params;
}

Cursor::Cursor(Store& store, const QString& table, const QStringList& columns)
    : store_(store), table_(table), fieldColumns_(columns), selectColumns_(columns)
{
}

template <typename Build>
const QString& Cursor::sqlFor(int shape, Build build)
{
    auto found = sqlByShape_.find(shape);
    if (found == sqlByShape_.end())
        found = sqlByShape_.emplace(shape, build()).first;
    return found->second;
}

namespace {
// Statement shapes of a cursor (keys of sqlFor).
enum Shape : int {
    ShapeFirst = 1,
    ShapeLast,
    ShapeRecord,
    ShapeRecordUnconstrained,
    ShapeCount,
    ShapeOffset,
    ShapeSeekExact = 100,      // + prefix width
    ShapeTier = 1000,          // + forward * 500 + equal * 3 + comparison
    ShapeCountBefore = 5000,   // + equal
};
}

void Cursor::setOrder(const std::vector<OrderSegment>& segments)
{
    sqlByShape_.clear();
    order_ = segments;
    selectColumns_ = fieldColumns_;
    orderColumns_.clear();
    for (const OrderSegment& segment : order_) {
        int index = -1;
        for (int i = 0; i < selectColumns_.size(); ++i)
            if (selectColumns_[i].compare(segment.column, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0) {
            selectColumns_ << segment.column;
            index = int(selectColumns_.size()) - 1;
        }
        orderColumns_.push_back(index);
    }
}

void Cursor::setConstraint(const SqlCondition& condition)
{
    if (condition.sql != constraint_.sql)
        sqlByShape_.clear();
    constraint_ = condition;
}

QString Cursor::selectFrom() const
{
    QStringList columns;
    for (const QString& column : selectColumns_)
        columns << quoteIdentifier(column);
    columns << quoteIdentifier(QLatin1String(kRecordIdColumn));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(table_);
}

QString Cursor::segmentExpression(int segment) const
{
    const OrderSegment& s = order_[std::size_t(segment)];
    return s.noCase ? quoteIdentifier(s.column) + QStringLiteral(" COLLATE NOCASE") : quoteIdentifier(s.column);
}

QString Cursor::orderBy(bool forward) const
{
    QStringList terms;
    for (int i = 0; i < int(order_.size()); ++i)
        terms << segmentExpression(i) + (order_[std::size_t(i)].descending == forward ? QStringLiteral(" DESC") : QString());
    terms << quoteIdentifier(QLatin1String(kRecordIdColumn)) + (forward ? QString() : QStringLiteral(" DESC"));
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString Cursor::tierCondition(int equal, bool forward, Comparison comparison) const
{
    QStringList parts;
    for (int i = 0; i < equal; ++i)
        parts << segmentExpression(i) + QStringLiteral(" = ?");
    if (comparison != Comparison::Equal) {
        const bool inclusive = comparison == Comparison::NotBefore;
        if (equal == int(order_.size())) {
            parts << quoteIdentifier(QLatin1String(kRecordIdColumn)) + (forward ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
        } else {
            const bool greater = order_[std::size_t(equal)].descending != forward;
            parts << segmentExpression(equal) + (greater ? QStringLiteral(" >") : QStringLiteral(" <"))
                    + (inclusive ? QStringLiteral("= ?") : QStringLiteral(" ?"));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

int Cursor::bindAll(SqlStatement& statement, const QVariantList& params, int index) const
{
    for (const QVariant& value : params)
        statement.bind(index++, value);
    return index;
}

BatchPtr Cursor::run(const QString& sql, const QVariantList& params, int limit, bool forward, qint64 offset)
{
    auto batch = std::make_shared<Batch>();
    batch->columns = int(selectColumns_.size());
    batch->generation = store_.generation();
    store_.use();
    StatementScope statement(store_.sql().cached(sql, table_));
    const int next = bindAll(*statement, params, 1);
    statement->bindInt(next, limit);
    if (offset >= 0)
        statement->bindInt(next + 1, offset);
    while (statement->step())
        batch->appendRow(*statement);
    if (!forward)
        batch->reverse();
    return batch;
}

static QString whereOf(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second.isEmpty() ? QString() : QString(QStringLiteral(" WHERE ") + second);
    if (second.isEmpty())
        return QStringLiteral(" WHERE ") + first;
    return QStringLiteral(" WHERE ") + first + QStringLiteral(" AND ") + second;
}

BatchPtr Cursor::first(int limit)
{
    const QString& sql = sqlFor(ShapeFirst, [this]() -> QString { return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(true) + QStringLiteral(" LIMIT ?"); });
    return run(sql, constraint_.params, limit, true);
}

BatchPtr Cursor::last(int limit)
{
    const QString& sql = sqlFor(ShapeLast, [this]() -> QString { return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(false) + QStringLiteral(" LIMIT ?"); });
    return run(sql, constraint_.params, limit, false);
}

QVariantList Cursor::positionOf(const Batch& batch, int row) const
{
    QVariantList position;
    for (int column : orderColumns_)
        position << batch.value(row, column);
    return position;
}

BatchPtr Cursor::runTiers(bool forward, const QVariantList& position, qint64 recordId, bool fromRecord, bool inclusive, int limit)
{
    auto batch = std::make_shared<Batch>();
    batch->columns = int(selectColumns_.size());
    batch->generation = store_.generation();
    const int width = int(position.size());
    const int top = fromRecord ? width : width - 1;
    store_.use();
    for (int equal = top; equal >= 0 && batch->rows() < limit; --equal) {
        const Comparison comparison = !fromRecord && inclusive && equal == width - 1 ? Comparison::NotBefore : Comparison::After;
        const QString& sql = sqlFor(ShapeTier + (forward ? 500 : 0) + equal * 3 + int(comparison), [&]() -> QString {
            return selectFrom() + whereOf(constraint_.sql, tierCondition(equal, forward, comparison)) + orderBy(forward)
                + QStringLiteral(" LIMIT ?");
        });
        StatementScope statement(store_.sql().cached(sql, table_));
        int index = bindAll(*statement, constraint_.params, 1);
        for (int i = 0; i < equal; ++i)
            statement->bind(index++, position[i]);
        if (equal == width)
            statement->bindInt(index++, recordId);
        else
            statement->bind(index++, position[equal]);
        statement->bindInt(index, limit - batch->rows());
        while (statement->step())
            batch->appendRow(*statement);
    }
    if (!forward)
        batch->reverse();
    return batch;
}

BatchPtr Cursor::after(const Batch& batch, int row, int limit)
{
    return runTiers(true, positionOf(batch, row), batch.recordIds[std::size_t(row)], true, false, limit);
}

BatchPtr Cursor::before(const Batch& batch, int row, int limit)
{
    return runTiers(false, positionOf(batch, row), batch.recordIds[std::size_t(row)], true, false, limit);
}

BatchPtr Cursor::seek(const QVariantList& prefix, bool exact, int limit)
{
    if (prefix.isEmpty())
        return first(limit);
    if (!exact)
        return runTiers(true, prefix, 0, false, true, limit);
    QVariantList params = constraint_.params;
    params += prefix;
    const int width = int(prefix.size());
    const QString& sql = sqlFor(ShapeSeekExact + width, [&]() -> QString {
        return selectFrom() + whereOf(constraint_.sql, tierCondition(width, true, Comparison::Equal)) + orderBy(true)
            + QStringLiteral(" LIMIT ?");
    });
    return run(sql, params, limit, true);
}

BatchPtr Cursor::record(qint64 recordId, bool constrained)
{
    QVariantList params = constrained ? constraint_.params : QVariantList();
    params << recordId;
    const QString& sql = sqlFor(constrained ? ShapeRecord : ShapeRecordUnconstrained, [&]() -> QString {
        const QString byId = quoteIdentifier(QLatin1String(kRecordIdColumn)) + QStringLiteral(" = ?");
        return selectFrom() + whereOf(constrained ? constraint_.sql : QString(), byId) + QStringLiteral(" LIMIT ?");
    });
    return run(sql, params, 1, true);
}

BatchPtr Cursor::where(const SqlCondition& extra, int limit)
{
    QVariantList params = constraint_.params;
    params += extra.params;
    return run(selectFrom() + whereOf(constraint_.sql, extra.sql) + orderBy(true) + QStringLiteral(" LIMIT ?"), params, limit, true);
}

qint64 Cursor::count(const SqlCondition& extra)
{
    store_.use();
    auto build = [&]() -> QString { return QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table_) + whereOf(constraint_.sql, extra.sql); };
    StatementScope statement(store_.sql().cached(extra.isEmpty() ? sqlFor(ShapeCount, build) : build(), table_));
    int index = bindAll(*statement, constraint_.params, 1);
    bindAll(*statement, extra.params, index);
    return statement->step() ? statement->columnInt(0) : 0;
}

qint64 Cursor::countBefore(const Batch& batch, int row)
{
    const QVariantList position = positionOf(batch, row);
    const int width = int(position.size());
    qint64 total = 0;
    store_.use();
    for (int equal = width; equal >= 0; --equal) {
        const QString& sql = sqlFor(ShapeCountBefore + equal, [&]() -> QString {
            return QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table_)
                + whereOf(constraint_.sql, tierCondition(equal, false, Comparison::After));
        });
        StatementScope statement(store_.sql().cached(sql, table_));
        int index = bindAll(*statement, constraint_.params, 1);
        for (int i = 0; i < equal; ++i)
            statement->bind(index++, position[i]);
        if (equal == width)
            statement->bindInt(index, batch.recordIds[std::size_t(row)]);
        else
            statement->bind(index, position[equal]);
        if (statement->step())
            total += statement->columnInt(0);
    }
    return total;
}

BatchPtr Cursor::atOffset(qint64 offset)
{
    const QString& sql = sqlFor(ShapeOffset, [this]() -> QString {
        return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(true) + QStringLiteral(" LIMIT ? OFFSET ?");
    });
    return run(sql, constraint_.params, 1, true, std::max<qint64>(0, offset));
}

}
