/*
 * Reads the records of one table in a chosen order, a batch of rows at a time, without holding a
 * query open between reads. A place in the order is the order values of a row plus its record id,
 * and reading on from it is split into "tiers", SQL conditions that each cover one stretch of the
 * order. A batch keeps its cells as 64-bit words, row after row, with the text of all rows in one
 * arena. setOrder and setConstraint decide the SQL; its statements are kept per constraint text
 * and shape, so repeated reads only bind new values. Each batch is stamped with the store's
 * generation at the time it was read.
 */
#include "platform/db/Cursor.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Errors.h"
#include "platform/db/Dictionary.h"
#include "platform/db/NoCase.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"

#include <sqlite3.h>

namespace db {

// A real cell holds the bits of the double, which are copied out, not converted from the integer.
double Batch::real(int row, int column) const
{
    double value = 0;
    std::memcpy(&value, &words[index(row, column)], sizeof value);
    return value;
}

// A text cell holds where its bytes start in the high 32 bits and how many there are in the low
// 32: start 10 and length 3 are the bytes 10 to 12 of text.
QString Batch::string(int row, int column) const
{
    const quint64 word = words[index(row, column)];
    return QString::fromUtf8(text.data() + (word >> 32), qsizetype(word & 0xffffffffu));
}

// The view points into the batch's text and is good only until that text grows, is cleared or is
// freed.
QByteArrayView Batch::utf8(int row, int column) const
{
    const quint64 word = words[index(row, column)];
    return QByteArrayView(text.data() + (word >> 32), qsizetype(word & 0xffffffffu));
}

QVariant Batch::value(int row, int column) const
{
    switch (storage(column)) {
    case StorageClass::Integer:
        return QVariant(integer(row, column));
    case StorageClass::Real:
        return QVariant(real(row, column));
    case StorageClass::Text:
        return QVariant(string(row, column));
    }
    return {};
}

// Makes room for 16 bytes per text cell: 100 rows with two text columns reserve 3200 bytes. This
// is only a first guess, and appendRows grows the arena when the text is longer.
void Batch::reserve(int rowCount)
{
    words.reserve(std::size_t(rowCount) * classes.size());
    recordIds.reserve(std::size_t(rowCount));
    std::size_t textColumns = 0;
    for (StorageClass storage : classes)
        textColumns += storage == StorageClass::Text ? 1 : 0;
    text.reserve(std::size_t(rowCount) * textColumns * 16);
}

// Adds the statement's rows to those already in the batch, until it holds limit rows in all
// (negative: no limit). The statement must select the columns of classes in turn and then the
// record id. Gives -1, or the first of numericKeys whose value is not stored as a suitable number;
// the row with that value is then the last in the batch.
int Batch::appendRows(SqlStatement& statement, const std::vector<int>& numericKeys, int limit)
{
    // The hottest loop of a scan: straight to the C API, one word per cell.
    // Cells and text are written into room made for many rows at a time
    // (first the reserved room), then cut to what was read.
    sqlite3_stmt* row = statement.raw();
    const std::size_t count = classes.size();
    std::size_t cells = words.size();
    std::size_t bytes = text.size();
    words.resize(std::max(words.capacity(), cells));
    text.resize(std::max(text.capacity(), bytes));
    int refused = -1;
    // A batch that holds its limit of rows asks for no more: the statement's
    // own LIMIT would end there, and saying so would take one more step.
    const std::size_t full = limit < 0 ? std::size_t(-1) : std::size_t(limit);
    try {
        while (refused < 0 && recordIds.size() < full && statement.step()) {
            // Doubling the room keeps the number of moves small however many rows come.
            if (cells + count > words.size())
                words.resize(std::max(cells + count, 2 * words.size()));
            quint64* out = words.data() + cells;
            for (std::size_t column = 0; column < count; ++column) {
                const int index = int(column);
                switch (classes[column]) {
                case StorageClass::Integer:
                    out[column] = quint64(sqlite3_column_int64(row, index));
                    break;
                case StorageClass::Real: {
                    const double value = sqlite3_column_double(row, index);
                    std::memcpy(&out[column], &value, sizeof value);
                    break;
                }
                case StorageClass::Text: {
                    // One look-up of the column, then text and length from its value.
                    sqlite3_value* value = sqlite3_column_value(row, index);
                    // The text is asked for before its length, so the length is that of the UTF-8
                    // form. A NULL gives a null pointer and length 0, and the check below keeps it
                    // out of memcpy.
                    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    const std::size_t length = std::size_t(sqlite3_value_bytes(value));
                    if (bytes + length > text.size())
                        text.resize(std::max(bytes + length, 2 * text.size()));
                    if (length > 0)
                        std::memcpy(text.data() + bytes, utf8, length);
                    // Start and length have 32 bits each, which bounds the text of one batch at 4
                    // GiB.
                    out[column] = (quint64(bytes) << 32) | quint64(length);
                    bytes += length;
                    break;
                }
                }
            }
            cells += count;
            recordIds.push_back(sqlite3_column_int64(row, int(count)));
            // Checked after the row is added, so that the caller can name the record. A whole
            // number is accepted in a real column, but a fraction in an integer column is refused,
            // as are text and NULL in either.
            for (const int column : numericKeys) {
                const int stored = sqlite3_column_type(row, column);
                if (stored != SQLITE_INTEGER && !(classes[std::size_t(column)] == StorageClass::Real && stored == SQLITE_FLOAT)) {
                    refused = column;
                    break;
                }
            }
        }
    } catch (...) {
        // The vectors were stretched to their capacity above, so they are cut back to the cells
        // actually read before the error goes on.
        words.resize(cells);
        text.resize(bytes);
        throw;
    }
    words.resize(cells);
    text.resize(bytes);
    return refused;
}

// Swaps whole rows from both ends inwards; with an odd number the middle row stays. The text is
// not moved, since each cell carries its own start.
void Batch::reverse()
{
    const std::ptrdiff_t width = columns();
    for (int low = 0, high = rows() - 1; low < high; ++low, --high) {
        std::swap_ranges(words.begin() + low * width, words.begin() + (low + 1) * width, words.begin() + high * width);
        std::swap(recordIds[std::size_t(low)], recordIds[std::size_t(high)]);
    }
}

// Appends the UTF-8 of a stored text value to a batch's text and gives its
// length: ASCII narrowed in place (most stored text), the rest as toUtf8.
static quint32 cursorAppendText(TextArena& text, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString& string = *static_cast<const QString*>(value.constData());
        const std::size_t start = text.size();
        const std::size_t length = std::size_t(string.size());
        // Room for one byte per character is enough if the string is all ASCII. If it is not, the
        // arena is cut back to where it was and the UTF-8 form is added, which for "é" is two
        // bytes.
        text.resize(start + length);
        if (narrowAscii(string, text.data() + start))
            return quint32(length);
        text.resize(start);
    }
    const QByteArray utf8 = value.toString().toUtf8();
    text.insert(text.end(), utf8.cbegin(), utf8.cend());
    return quint32(utf8.size());
}

// The cell of a field without a value. Empty text adds no bytes: it starts at the present end of
// the arena and has length 0.
quint64 emptyCell(const FieldDef& field, const TextArena& text)
{
    switch (storageClassOf(field)) {
    case StorageClass::Text:
        return quint64(text.size()) << 32;
    case StorageClass::Real:
        return 0; // the bits of 0.0
    case StorageClass::Integer:
        return quint64(emptyStoredInteger(field));
    }
    return 0;
}

// Makes the word for one cell. A text cell refers to the arena passed in, so the word can be used
// only in the batch that owns that arena.
quint64 storedCell(const FieldDef& field, TFieldType type, const QVariant& fieldValue, TextArena& text)
{
    // As toStored, without a QVariant for the stored value; the values a
    // record buffer holds (already of the field's type) go the short way.
    if (!fieldValue.isValid() || fieldValue.isNull())
        return emptyCell(field, text);
    switch (storageClassOf(field)) {
    case StorageClass::Text: {
        const quint64 start = text.size();
        quint32 length = cursorAppendText(text, fieldValue);
        if (field.btrieveType == BtrieveType::String) {
            // Blank-padded strings compare and read back without their
            // padding (a blank byte in UTF-8 is a blank character).
            while (length > 0 && text.back() == ' ') {
                // The new bytes are the last in the arena, and the length check stops the trimming
                // before it reaches the cell in front of them.
                text.pop_back();
                --length;
            }
        }
        return (start << 32) | quint64(length);
    }
    case StorageClass::Real: {
        const double value = fieldValue.typeId() == QMetaType::Double
            ? *static_cast<const double*>(fieldValue.constData())
            : fieldValue.toDouble();
        quint64 word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }
    case StorageClass::Integer:
        return quint64(storedInteger(type, fieldValue));
    }
    return 0;
}

// Joins the two conditions with AND and adds no brackets, so a condition with an OR in it must
// bring its own. The values are appended in the same order as their placeholders.
void SqlCondition::add(const SqlCondition& other)
{
    if (other.isEmpty())
        return;
    sql = sql.isEmpty() ? other.sql : sql + QStringLiteral(" AND ") + other.sql;
    params += other.params;
}

// Starts without order segments or constraint, so records come by record id. The store is held by
// reference and must outlive the cursor.
Cursor::Cursor(Store& store, const QString& table, const std::vector<CursorColumn>& columns)
    : store_(store), table_(table), fieldColumns_(columns), selectColumns_(columns)
{
    for (const CursorColumn& column : selectColumns_)
        selectClasses_.push_back(column.storage);
    buildSelectFrom();
    statements_ = &statementsByConstraint_[markedSql_];
}

// Gives the statement of a shape, calling build only the first time that shape is needed under the
// current constraint. Calls whose SQL differs must therefore pass different shapes, or the second
// would get the statement of the first.
template <typename Build>
SqlStatement& Cursor::statementFor(int shape, Build build)
{
    auto& byShape = statements_->byShape;
    auto found = byShape.find(shape);
    if (found == byShape.end())
        found = byShape.emplace(shape, &store_.sql().cached(build(), table_)).first;
    return *found->second;
}

namespace {
// Statement shapes of a cursor (the keys under which it keeps the statement
// of each shape, byShape).
enum Shape : int {
    ShapeFirst = 1,
    ShapeLast,
    ShapeRecord,
    ShapeRecordUnconstrained,
    ShapeCount,
    ShapeOffset,
    ShapeSeekExact = 100,      // + prefix width
    // Reading forward with two equal segments gives 1000 + 500 + 6 plus the comparison. The factor
    // 3 leaves a number for each comparison, and the 500 keeps the two directions apart.
    ShapeTier = 1000,          // + forward * 500 + equal * 3 + comparison
    ShapeCountBefore = 5000,   // + equal
    ShapeSkip = 6000,          // + forward * 500 + equal
    ShapeSkipCount = 7000,     // + forward * 500 + equal
};
}

// Needed when the order changes, as it is part of the statements' text. The clearing destroys the
// entry statements_ points to, so the pointer is set again at once.
void Cursor::forgetStatements()
{
    statementsByConstraint_.clear();
    statements_ = &statementsByConstraint_[markedSql_];
}

// Sets the order and whatever depends on it: the selected columns, their classes, the kept
// statements and the spare batches. The constraint stays in force.
void Cursor::setOrder(const std::vector<OrderSegment>& segments)
{
    forgetStatements();
    order_ = segments;
    orderBy_ = {};
    selectColumns_ = fieldColumns_;
    orderColumns_.clear();
    for (const OrderSegment& segment : order_) {
        int index = -1;
        for (std::size_t i = 0; i < selectColumns_.size(); ++i)
            if (selectColumns_[i].name.compare(segment.column, Qt::CaseInsensitive) == 0)
                index = int(i);
        // A segment outside the field columns is added after them, so each row read carries its
        // full place in the order while the fields keep their numbers. With fields A and B and an
        // order by C, C is selected as column 2.
        if (index < 0) {
            selectColumns_.push_back({segment.column, segment.storage});
            index = int(selectColumns_.size()) - 1;
        }
        orderColumns_.push_back(index);
    }
    // These are the columns appendKeyedRows has checked in each row it reads; text columns need no
    // such check.
    numericOrderColumns_.clear();
    for (const int column : orderColumns_)
        if (selectColumns_[std::size_t(column)].storage != StorageClass::Text)
            numericOrderColumns_.push_back(column);
    selectClasses_.clear();
    for (const CursorColumn& column : selectColumns_)
        selectClasses_.push_back(column.storage);
    // A spare batch keeps the columns it was made for.
    spares_ = {};
    buildSelectFrom();
}

// The condition may carry marks in front of its lower and upper bounds, and three texts are made
// from it. constraint_ has the marks removed; the other two turn the marks of one side into a
// unary +. Reading forward, the position itself is the lower bound to start from, so the range's
// own lower bound becomes a mere test while the upper one can still end the search; reading
// backward it is the reverse.
void Cursor::setConstraint(const SqlCondition& condition)
{
    const QString lower = QLatin1String(kLowerBound);
    const QString upper = QLatin1String(kUpperBound);
    // A range moved to other values keeps its text: only the values change
    // (a walk that ranges on each item in turn sets it once per item).
    if (condition.sql == markedSql_) {
        // The same text has the same placeholders, so the kept statements still fit and only the
        // values to bind are replaced.
        constraint_.params = condition.params;
        return;
    }
    // Filters typed by hand could add shapes without end; a handful
    // covers the ranges a posting alternates between.
    if (statementsByConstraint_.size() >= kRememberedConstraints && !statementsByConstraint_.contains(condition.sql))
        statementsByConstraint_.clear();
    // Set after the possible clear, which would have destroyed the entry it pointed to.
    statements_ = &statementsByConstraint_[condition.sql];
    markedSql_ = condition.sql;
    constraint_ = {QString(condition.sql).remove(lower).remove(upper), condition.params};
    // A unary + makes a term useless for choosing an index range.
    forwardSql_ = QString(condition.sql).replace(lower, QStringLiteral("+")).remove(upper);
    backwardSql_ = QString(condition.sql).remove(lower).replace(upper, QStringLiteral("+"));
}

void Cursor::buildSelectFrom()
{
    QStringList columns;
    for (const CursorColumn& column : selectColumns_)
        columns << quoteIdentifier(column.name);
    // The record id comes last, where appendRows looks for it: in the column after those of
    // classes.
    columns << quoteIdentifier(QLatin1String(kRecordIdColumn));
    selectFrom_ = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(table_);
}

// Makes a batch of one row from values at hand, without reading the table. There must be a stored
// value for each selected column, including those added for the order. It gets the store's present
// generation, just like a batch newly read.
BatchPtr Cursor::rowOf(const std::vector<QVariant>& values, qint64 recordId) const
{
    auto batch = newBatch(1);
    for (std::size_t column = 0; column < selectColumns_.size(); ++column) {
        quint64 word = 0;
        switch (selectColumns_[column].storage) {
        case StorageClass::Integer:
            word = quint64(values[column].toLongLong());
            break;
        case StorageClass::Real: {
            const double value = values[column].toDouble();
            std::memcpy(&word, &value, sizeof word);
            break;
        }
        case StorageClass::Text: {
            const quint64 start = batch->text.size();
            word = (start << 32) | quint64(cursorAppendText(batch->text, values[column]));
            break;
        }
        }
        batch->words.push_back(word);
    }
    batch->recordIds.push_back(recordId);
    batch->generation = store_.generation();
    return batch;
}

// The same for a record changed in part: columns flagged in written come from values, the others
// from the row of base, and columns past the end of written count as not written. The base must
// have the columns of the present order.
BatchPtr Cursor::rowOf(const Batch& base, int row, const std::vector<QVariant>& values, const std::vector<char>& written, qint64 recordId) const
{
    auto batch = newBatch(1);
    for (std::size_t column = 0; column < selectColumns_.size(); ++column) {
        const bool fresh = column < written.size() && written[column];
        quint64 word = 0;
        switch (selectColumns_[column].storage) {
        case StorageClass::Integer:
            word = fresh ? quint64(values[column].toLongLong()) : quint64(base.integer(row, int(column)));
            break;
        case StorageClass::Real: {
            const double value = fresh ? values[column].toDouble() : base.real(row, int(column));
            std::memcpy(&word, &value, sizeof word);
            break;
        }
        case StorageClass::Text: {
            // Text as read is copied as it is, without decoding.
            const quint64 start = batch->text.size();
            quint32 length = 0;
            if (fresh) {
                length = cursorAppendText(batch->text, values[column]);
            } else {
                const quint64 cell = base.words[std::size_t(row) * base.classes.size() + column];
                length = quint32(cell & 0xffffffffu);
                const char* from = base.text.data() + (cell >> 32);
                batch->text.insert(batch->text.end(), from, from + length);
            }
            word = (start << 32) | quint64(length);
            break;
        }
        }
        batch->words.push_back(word);
    }
    batch->recordIds.push_back(recordId);
    batch->generation = store_.generation();
    return batch;
}

// Compares two rows as ORDER BY reading forward would: negative when the first comes earlier. A
// descending segment flips its result, so 5 against 3 gives -1 and 5 comes first.
int Cursor::compareOrder(const Batch& a, int rowA, const Batch& b, int rowB) const
{
    for (std::size_t segment = 0; segment < order_.size(); ++segment) {
        const int column = orderColumns_[segment];
        int result = 0;
        switch (a.storage(column)) {
        case StorageClass::Integer: {
            const qint64 x = a.integer(rowA, column);
            const qint64 y = b.integer(rowB, column);
            result = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case StorageClass::Real: {
            const double x = a.real(rowA, column);
            const double y = b.real(rowB, column);
            result = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case StorageClass::Text:
            result = compareStoredText(a.utf8(rowA, column), b.utf8(rowB, column), order_[segment].noCase);
            break;
        }
        if (result != 0)
            return order_[segment].descending ? -result : result;
    }
    // Equal keys are told apart by record id, which runs upwards even when the segments descend.
    // Only a record compared with itself gives 0.
    const qint64 x = a.recordIds[std::size_t(rowA)];
    const qint64 y = b.recordIds[std::size_t(rowB)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Used for sorting and for conditions alike, so that both compare text by the same rule. With
// different collations a read on from a position could skip records or repeat them.
QString Cursor::segmentExpression(int segment) const
{
    const OrderSegment& s = order_[std::size_t(segment)];
    return s.noCase ? quoteIdentifier(s.column) + QStringLiteral(" COLLATE NOCASE") : quoteIdentifier(s.column);
}

// The text for each direction is built when first needed and kept until setOrder empties it.
// Backward is the exact reverse of forward, record id included: for A ascending and B descending,
// forward is A, B DESC, id and backward is A DESC, B, id DESC.
const QString& Cursor::orderBy(bool forward) const
{
    QString& text = orderBy_[forward ? 1 : 0];
    if (!text.isNull())
        return text;
    QStringList terms;
    for (int i = 0; i < int(order_.size()); ++i)
        terms << segmentExpression(i) + (order_[std::size_t(i)].descending == forward ? QStringLiteral(" DESC") : QString());
    terms << quoteIdentifier(QLatin1String(kRecordIdColumn)) + (forward ? QString() : QStringLiteral(" DESC"));
    text = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    return text;
}

// The condition of one tier: the first equal segments match the position and the next one lies
// beyond it. With an order by A and B going forward, equal 1 gives "A = ? AND B > ?", and equal 2
// gives "A = ? AND B = ?" with the record id greater. Comparison::Equal keeps just the matches,
// and NotBefore lets the next segment be equal too.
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
            // In a descending segment the later records have the smaller values, so forward there
            // means "<" and backward ">".
            const bool greater = order_[std::size_t(equal)].descending != forward;
            parts << segmentExpression(equal) + (greater ? QStringLiteral(" >") : QStringLiteral(" <"))
                    + (inclusive ? QStringLiteral("= ?") : QStringLiteral(" ?"));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Binds the values from index on and gives the next free index, so that calls can be chained in
// the order of the placeholders.
int Cursor::bindAll(SqlStatement& statement, std::span<const QVariant> params, int index) const
{
    for (const QVariant& value : params)
        statement.bind(index++, value);
    return index;
}

void Cursor::appendKeyedRows(Batch& batch, SqlStatement& statement, int limit) const
{
    // Every write stores a numeric key column as a number. Text (or a
    // fraction in a whole-number column) written past the record manager
    // reads as a number that does not hold its place in the order, so each
    // read after the record would find it again and a scan would never end.
    const int column = batch.appendRows(statement, numericOrderColumns_, limit);
    if (column < 0)
        return;
    // The refused row is the last in the batch and the statement still stands on it, so both its
    // id and the text as stored can be reported.
    throw EDatabaseError(QStringLiteral("%1: the key field %2 of record %3 holds \"%4\", a value this "
                                        "system does not store in it; the records cannot be read in the "
                                        "order of that key until it is corrected")
                             .arg(table_, selectColumns_[std::size_t(column)].name, QString::number(batch.recordIds.back()),
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), column)))),
        BtrieveStatus::NotAValidFile);
}

// Gives an empty batch for the current columns. Small ones come from a few spares that stay in
// spares_ while in use; a use count of 1 means that no reader holds the batch any more and it can
// be filled again.
std::shared_ptr<Batch> Cursor::newBatch(int rows) const
{
    const bool few = rows <= kSpareRows;
    if (few) {
        for (std::shared_ptr<Batch>& spare : spares_) {
            if (!spare || spare.use_count() != 1)
                continue;
            // One a read made long (a record of long text) is let go.
            if (spare->words.capacity() > kSpareCells || spare->text.capacity() > kSpareText) {
                spare.reset();
                continue;
            }
            spare->words.clear();
            spare->recordIds.clear();
            spare->text.clear();
            spare->generation = 0;
            // Clearing keeps the room, so a spare is enlarged only when this read needs more rows
            // than it has space for.
            if (spare->recordIds.capacity() < std::size_t(rows)
                || spare->words.capacity() < std::size_t(rows) * selectClasses_.size())
                spare->reserve(rows);
            return spare;
        }
    }
    auto batch = std::make_shared<Batch>();
    batch->classes = selectClasses_;
    batch->reserve(rows);
    if (few) {
        // Into a free place, or else in place of one still held elsewhere.
        const auto free = std::find(spares_.begin(), spares_.end(), nullptr);
        *(free != spares_.end() ? free : spares_.begin()) = batch;
    }
    return batch;
}

// Binds params, then moreParams, then the limit and the offset, so the placeholders must come in
// that order. A negative limit or offset is not bound; without a limit one row at most is taken,
// which suits statements that say LIMIT 1 themselves. Rows read backward are reversed, so the
// batch comes out in forward order.
BatchPtr Cursor::run(SqlStatement& prepared, const QVariantList& params, int limit, bool forward, qint64 offset,
    std::span<const QVariant> moreParams)
{
    // Stamped after joining the transaction, which may move the generation.
    store_.use();
    auto batch = newBatch(std::max(limit, 1));
    batch->generation = store_.generation();
    StatementScope statement(prepared);
    const int next = bindAll(*statement, moreParams, bindAll(*statement, params, 1));
    if (limit >= 0)
        statement->bindInt(next, limit);
    if (offset >= 0)
        statement->bindInt(next + 1, offset);
    appendKeyedRows(*batch, *statement, std::max(limit, 1));
    if (!forward)
        batch->reverse();
    return batch;
}

// Builds the WHERE part from two conditions of which either may be empty; with both empty there is
// none.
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
    SqlStatement& statement = statementFor(ShapeFirst, [this]() -> QString { return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(true) + QStringLiteral(" LIMIT ?"); });
    return run(statement, constraint_.params, limit, true);
}

// Reads from the end and turns the rows round: of the keys 1 to 5, a limit of 2 reads 5 and 4 and
// gives 4, 5.
BatchPtr Cursor::last(int limit)
{
    SqlStatement& statement = statementFor(ShapeLast, [this]() -> QString { return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(false) + QStringLiteral(" LIMIT ?"); });
    return run(statement, constraint_.params, limit, false);
}

QVariantList Cursor::positionOf(const Batch& batch, int row) const
{
    QVariantList position;
    for (int column : orderColumns_)
        position << batch.value(row, column);
    return position;
}

// Reads up to limit rows on one side of a position, nearest tier first. From A=1, B=2, id 7 going
// forward, the tiers are A=1 and B=2 with a greater id, then A=1 with B>2, then A>1. Each tier
// lies wholly beyond the one before it, so their rows can simply be appended, and farther tiers
// are not read once the batch is full.
BatchPtr Cursor::runTiers(bool forward, const QVariantList& position, qint64 recordId, bool fromRecord, bool inclusive, int limit)
{
    store_.use();
    auto batch = newBatch(limit);
    batch->generation = store_.generation();
    const int width = int(position.size());
    // A seek has no record id, so its tightest tier compares the last given value, which may be
    // equal: seeking A=1, B=2 starts with A=1 and B>=2.
    const int top = fromRecord ? width : width - 1;
    for (int equal = top; equal >= 0 && batch->rows() < limit; --equal) {
        const Comparison comparison = !fromRecord && inclusive && equal == width - 1 ? Comparison::NotBefore : Comparison::After;
        StatementScope statement(statementFor(ShapeTier + (forward ? 500 : 0) + equal * 3 + int(comparison), [&]() -> QString {
            return selectFrom() + whereOf(forward ? forwardSql_ : backwardSql_, tierCondition(equal, forward, comparison))
                + orderBy(forward) + QStringLiteral(" LIMIT ?");
        }));
        int index = bindAll(*statement, constraint_.params, 1);
        for (int i = 0; i < equal; ++i)
            statement->bind(index++, position[i]);
        if (equal == width)
            statement->bindInt(index++, recordId);
        else
            statement->bind(index++, position[equal]);
        // The statement is given what is still lacking, while appendKeyedRows counts the whole
        // batch: with a limit of 10 and 4 rows present, 6 is bound but 10 passed on.
        statement->bindInt(index, limit - batch->rows());
        appendKeyedRows(*batch, *statement, limit);
    }
    if (!forward)
        batch->reverse();
    return batch;
}

// The row itself is left out. Only its values and id are compared, so the read works even if that
// record has since been deleted.
BatchPtr Cursor::after(const Batch& batch, int row, int limit)
{
    return runTiers(true, positionOf(batch, row), batch.recordIds[std::size_t(row)], true, false, limit);
}

BatchPtr Cursor::before(const Batch& batch, int row, int limit)
{
    return runTiers(false, positionOf(batch, row), batch.recordIds[std::size_t(row)], true, false, limit);
}

// Starts at the first record equal to the prefix or, if there is none, at the next one after it.
// The prefix may have fewer values than the order has segments.
BatchPtr Cursor::seek(const QVariantList& prefix, int limit)
{
    if (prefix.isEmpty())
        return first(limit);
    return runTiers(true, prefix, 0, false, true, limit);
}

// Finds the first record that equals the key in its leading segments and meets the constraint; the
// batch is empty when there is none. Unlike seek, it does not go on to later keys.
BatchPtr Cursor::find(std::span<const QVariant> key)
{
    if (key.empty())
        return first(1);
    const int width = int(key.size());
    SqlStatement& statement = statementFor(ShapeSeekExact + width, [&]() -> QString {
        return selectFrom() + whereOf(constraint_.sql, tierCondition(width, true, Comparison::Equal)) + orderBy(true)
            + QStringLiteral(" LIMIT 1");
    });
    // The key's values bound after the constraint's, in turn, not joined.
    return run(statement, constraint_.params, -1, true, -1, key);
}

// With constrained false the record is found even when the constraint excludes it. The id is bound
// last because its condition follows the constraint's.
BatchPtr Cursor::record(qint64 recordId, bool constrained)
{
    QVariantList params = constrained ? constraint_.params : QVariantList();
    params << recordId;
    SqlStatement& statement = statementFor(constrained ? ShapeRecord : ShapeRecordUnconstrained, [&]() -> QString {
        const QString byId = quoteIdentifier(QLatin1String(kRecordIdColumn)) + QStringLiteral(" = ?");
        return selectFrom() + whereOf(constrained ? constraint_.sql : QString(), byId) + QStringLiteral(" LIMIT 1");
    });
    return run(statement, params, -1, true);
}

BatchPtr Cursor::firstWhere(const SqlCondition& extra)
{
    // The statement is kept by the text of the extra condition; its values are not part of that
    // text, so a search repeated with other values reuses it.
    SqlStatement*& statement = statements_->firstWhereBySql[extra.sql];
    if (statement == nullptr)
        statement = &store_.sql().cached(selectFrom() + whereOf(constraint_.sql, extra.sql) + orderBy(true) + QStringLiteral(" LIMIT 1"), table_);
    // The constraint's values, then the search's: bound in turn, not joined.
    return run(*statement, constraint_.params, -1, true, -1, extra.params);
}

qint64 Cursor::count(const SqlCondition& extra)
{
    store_.use();
    auto build = [&]() -> QString { return QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table_) + whereOf(constraint_.sql, extra.sql); };
    SqlStatement* shaped = nullptr;
    // The plain count has a shape of its own; one with an extra condition is kept by that
    // condition's text.
    if (extra.isEmpty()) {
        shaped = &statementFor(ShapeCount, build);
    } else {
        SqlStatement*& known = statements_->countBySql[extra.sql];
        if (known == nullptr)
            known = &store_.sql().cached(build(), table_);
        shaped = known;
    }
    StatementScope statement(*shaped);
    int index = bindAll(*statement, constraint_.params, 1);
    bindAll(*statement, extra.params, index);
    return statement->step() ? statement->columnInt(0) : 0;
}

BatchPtr Cursor::columnsOfAll(const std::vector<int>& columns) { return columnsWhere(columns, constraint_); }

// Reads a few columns of all records that meet where, which replaces the cursor's constraint and
// is not added to it. The columns are numbers of selected columns, and the batch numbers its own
// by their place in the list: for {4, 1}, its column 0 holds column 4.
BatchPtr Cursor::columnsWhere(const std::vector<int>& columns, const SqlCondition& where)
{
    QStringList names;
    auto batch = std::make_shared<Batch>();
    for (const int column : columns) {
        names << quoteIdentifier(selectColumns_.at(std::size_t(column)).name);
        batch->classes.push_back(selectColumns_[std::size_t(column)].storage);
    }
    names << quoteIdentifier(QLatin1String(kRecordIdColumn));
    // Once per pass over many records: the statement is found by its text.
    SqlStatement& prepared = store_.sql().cached(QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ") + quoteIdentifier(table_) + whereOf(where.sql, {}) + orderBy(true),
        table_);
    store_.use();
    batch->generation = store_.generation();
    StatementScope statement(prepared);
    bindAll(*statement, where.params, 1);
    // No key columns are checked: this is one pass to the end that never continues from a row's
    // position.
    batch->appendRows(*statement, {}, -1);
    return batch;
}

// Counts the records in front of a row, which is also its place counted from 0. The backward tiers
// do not overlap, so their counts can be added up; the row itself is in none of them.
qint64 Cursor::countBefore(const Batch& batch, int row)
{
    const QVariantList position = positionOf(batch, row);
    const int width = int(position.size());
    qint64 total = 0;
    store_.use();
    for (int equal = width; equal >= 0; --equal) {
        StatementScope statement(statementFor(ShapeCountBefore + equal, [&]() -> QString {
            return QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table_)
                + whereOf(constraint_.sql, tierCondition(equal, false, Comparison::After));
        }));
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

// A negative offset is taken as 0, and one past the end gives an empty batch.
BatchPtr Cursor::atOffset(qint64 offset)
{
    SqlStatement& statement = statementFor(ShapeOffset, [this]() -> QString {
        return selectFrom() + whereOf(constraint_.sql, {}) + orderBy(true) + QStringLiteral(" LIMIT ? OFFSET ?");
    });
    return run(statement, constraint_.params, 1, true, std::max<qint64>(0, offset));
}

// Moves distance records on from a row and gives the record reached with the number of steps made.
// For a distance of 10 and a first tier of 4 records, the look-up at offset 9 finds nothing, 4 are
// counted off, and the next tier is tried at offset 5 for the remaining 6.
Cursor::Skip Cursor::skip(const Batch& batch, int row, bool forward, qint64 distance)
{
    // The tiers of runTiers in turn: the target is in the first tier that
    // holds the remaining distance, found by OFFSET; a tier that falls short
    // is counted (up to the distance) and passed whole.
    const QVariantList position = positionOf(batch, row);
    const qint64 recordId = batch.recordIds[std::size_t(row)];
    const int width = int(position.size());
    const int direction = forward ? 500 : 0;
    qint64 remaining = distance;
    auto bindTier = [&](SqlStatement& statement, int equal) {
        int index = bindAll(statement, constraint_.params, 1);
        for (int i = 0; i < equal; ++i)
            statement.bind(index++, position[i]);
        if (equal == width)
            statement.bindInt(index++, recordId);
        else
            statement.bind(index++, position[equal]);
        return index;
    };
    for (int equal = width; equal >= 0 && remaining > 0; --equal) {
        const QString tier = tierCondition(equal, forward, Comparison::After);
        SqlStatement& fetch = statementFor(ShapeSkip + direction + equal, [&]() -> QString {
            return selectFrom() + whereOf(forward ? forwardSql_ : backwardSql_, tier) + orderBy(forward)
                + QStringLiteral(" LIMIT 1 OFFSET ?");
        });
        store_.use();
        {
            StatementScope statement(fetch);
            // Offset 0 is already one step away, hence remaining - 1.
            statement->bindInt(bindTier(*statement, equal), remaining - 1);
            auto found = newBatch(1);
            found->generation = store_.generation();
            appendKeyedRows(*found, *statement, 1);
            if (found->rows() > 0)
                return {found, distance};
        }
        // The inner LIMIT stops the count at the remaining distance, so a large tier is not
        // counted to its end.
        SqlStatement& count = statementFor(ShapeSkipCount + direction + equal, [&]() -> QString {
            return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM ") + quoteIdentifier(table_) + whereOf(constraint_.sql, tier)
                + QStringLiteral(" LIMIT ?)");
        });
        StatementScope statement(count);
        statement->bindInt(bindTier(*statement, equal), remaining);
        if (statement->step())
            remaining -= statement->columnInt(0);
    }
    // No record lies on that side, or the distance was 0: the batch is empty and no step was made.
    if (remaining == distance)
        return {newBatch(0), 0};
    // The records ran out first, so the move ends at the outermost one: with 3 records left and a
    // distance of 10 it gives the last record and 3.
    return {forward ? last(1) : first(1), distance - remaining};
}

}
