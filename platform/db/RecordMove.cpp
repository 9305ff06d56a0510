/*
 * Turns a list of field fills into SQL that inserts target rows selected straight from the source
 * table, then deletes the source rows. Fields are named first; the first move freezes them in
 * prepare, which builds the statement text, numbers the parameters and sets two flags that pick
 * the path. Control then runs claim, insert, delete, in that order, because the inserts read the
 * source rows. Where the flags allow, one statement inserts many rows; otherwise insertOne takes
 * one record at a time and converts values in C++. Too few inserted rows are reported as a deleted
 * record.
 */
#include "platform/db/RecordMove.h"

#include <algorithm>
#include <optional>

#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/db/Dictionary.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Store.h"
#include "platform/db/Table.h"

namespace {

// Whether SetValue on target leaves every value that source stores as it
// is: same type, size and decimals (a rounded value rounds to itself).
bool storesAsIs(const FieldDef& target, const FieldDef& source)
{
    // Any difference sends the value through the conversion, even one that could do no harm, such
    // as a text of length 20 going into one of length 30.
    return target.btrieveType == source.btrieveType && target.length == source.length
        && target.decimalsOrBit == source.decimalsOrBit && db::maxCharactersOf(target) == db::maxCharactersOf(source)
        && db::fieldTypeOf(target) == db::fieldTypeOf(source);
}

// The SQL literal for a target column that no fill names, written in the column's own storage
// class so that a Real column gets 0.0 and not an integer.
QString emptyLiteral(const FieldDef& field)
{
    switch (db::storageClassOf(field)) {
    case db::StorageClass::Text:
        return QStringLiteral("''");
    case db::StorageClass::Real:
        return QStringLiteral("0.0");
    case db::StorageClass::Integer:
        break;
    }
    // The empty value of an integer column depends on the field, so it is asked for and not taken
    // to be 0.
    return QString::number(db::emptyStoredInteger(field));
}

// The field value of a stored column as the source field gives it.
QVariant storedValue(const db::SqlStatement& statement, int column, const FieldDef& field, TFieldType type)
{
    switch (db::storageClassOf(field)) {
    case db::StorageClass::Integer:
        return db::fromStoredInt(type, statement.columnInt(column));
    case db::StorageClass::Real:
        return db::fromStoredDouble(type, statement.columnDouble(column));
    case db::StorageClass::Text:
        break;
    }
    // The byte count comes from the statement, so the text is not measured by looking for a
    // terminating zero.
    int bytes = 0;
    const char* text = statement.columnText(column, &bytes);
    return QString::fromUtf8(text, bytes);
}

// Looks a field up for Copy or Give and refuses one without a stored column, since the fills end
// up as column names in SQL.
const TField& storedField(const TDataSet& dataSet, const char* name)
{
    const TField& field = dataSet.FieldByLatin1(name);
    if (!field.IsStored() || field.storedIndex() < 0)
        throw EDatabaseError(QStringLiteral("Cannot move field '%1': it is not a field of the file").arg(QLatin1String(name)),
            BtrieveStatus::InvalidOperation);
    return field;
}

}

RecordMove::RecordMove(TtbTable& source, TtbTable& target)
    : source_(source)
    , target_(target)
{
    source_.checkCanModify();
    target_.checkCanModify();
    // Insert and delete are separate statements, so only a surrounding transaction can undo the
    // first when the second fails. Both tables must share the database object whose transaction is
    // checked here.
    if (!source_.Database()->InTransaction() || target_.Database() != source_.Database())
        source_.fail(QStringLiteral("Records are moved only inside a transaction of their database"),
            BtrieveStatus::TransactionError);
    // One INSERT ... SELECT names both tables, so both must be reachable through the same store's
    // connection.
    if (&source_.store() != &target_.store())
        source_.fail(QStringLiteral("Records are moved only between files of one store"), BtrieveStatus::InvalidOperation);
}

RecordMove::~RecordMove() = default;

void RecordMove::Copy(const char* targetField, const char* sourceField)
{
    const TField& target = storedField(target_, targetField);
    const TField& source = storedField(source_, sourceField);
    // The fill keeps pointers to the field definitions, not copies, so the fields of both tables
    // must outlive this object. The -1 marks a fill that takes no given value.
    add({ &target.Definition(), target.DataType(), &source.Definition(), source.DataType(), -1,
        storesAsIs(target.Definition(), source.Definition()) });
}

void RecordMove::Give(const char* targetField)
{
    const TField& target = storedField(target_, targetField);
    // The order of the Give calls fixes where each value is looked up: the first Give reads index
    // 0 of a record's values, the second index 1.
    add({ &target.Definition(), target.DataType(), nullptr, TFieldType::ftUnknown, givenCount_++, false });
}

void RecordMove::CopySameNames()
{
    for (int i = 0; i < target_.FieldCount(); ++i) {
        const TField& target = target_.Fields(i);
        if (!target.IsStored() || target.storedIndex() < 0)
            continue;
        if (const TField* source = source_.FindField(target.FieldName());
            source != nullptr && source->IsStored() && source->storedIndex() >= 0)
            add({ &target.Definition(), target.DataType(), &source->Definition(), source->DataType(), -1,
                storesAsIs(target.Definition(), source->Definition()) });
    }
}

void RecordMove::add(Fill fill)
{
    // Once insert_ is set, the SQL text and parameter numbers are fixed, and a later fill would
    // have no place in them.
    if (insert_)
        target_.fail(QStringLiteral("The fields of a move are named before the first record moves"),
            BtrieveStatus::InvalidOperation);
    fills_.push_back(fill);
}

void RecordMove::prepare()
{
    const QString sourceTable = db::quoteIdentifier(source_.binding().table);
    const QString targetTable = db::quoteIdentifier(target_.binding().table);
    const QString recordId = db::quoteIdentifier(QLatin1String(db::kRecordIdColumn));
    QStringList columns;
    QStringList values;
    QStringList read;
    QStringList givenRowsValues;
    copiesAsIs_ = true;
    givesOnly_ = true;
    // Parameter 1 is the record's id.
    int parameter = 2;
    for (Fill& fill : fills_) {
        if (fill.asIs)
            continue;
        // Only fills that pass through C++ get a parameter. With A copied as is, B converted and C
        // given, B gets parameter 2 and C parameter 3, B is column 0 of the read, and the insert
        // selects A, ?2, ?3.
        fill.parameter = parameter++;
        if (fill.source) {
            fill.column = int(read.size());
            read << db::quoteIdentifier(fill.source->name);
        }
    }
    // Every column, as an insert of the data set names them: one left out
    // would take its declared default, not the field's empty value.
    for (const FieldDef& field : target_.binding().physical.fields) {
        const QString column = db::quoteIdentifier(field.name);
        columns << column;
        const auto fill = std::find_if(fills_.begin(), fills_.end(),
            [&](const Fill& f) { return f.target->name.compare(field.name, Qt::CaseInsensitive) == 0; });
        QString value = fill == fills_.end() ? emptyLiteral(field)
            : fill->asIs                      ? db::quoteIdentifier(fill->source->name)
                                              : QStringLiteral("?%1").arg(fill->parameter);
        // A converted copy rules out both many-row paths, as its value must be read and converted
        // per record. A given value rules out only copiesAsIs_, because a row of VALUES can carry
        // it.
        if (fill != fills_.end() && !fill->asIs) {
            copiesAsIs_ = false;
            if (fill->source)
                givesOnly_ = false;
        }
        givenRowsValues << (fill != fills_.end() && !fill->asIs && !fill->source
                ? QStringLiteral("v.column%1").arg(fill->given + 3)
                : value);
        // A zero or null number becomes the highest one in the target plus 1, or 1 in an empty
        // table; other numbers are kept. The subquery does not see rows its own statement is still
        // adding, so several rows could get the same number. Clearing both flags gives each record
        // its own insert.
        if (field.btrieveType == BtrieveType::AutoInc) {
            copiesAsIs_ = false;
            givesOnly_ = false;
            value = QStringLiteral("COALESCE(NULLIF(%1, 0), (SELECT IFNULL(MAX(%2), 0) + 1 FROM %3))")
                        .arg(value, column, targetTable);
        }
        values << value;
    }
    db::SqlConnection& sql = target_.store().sql();
    // Without a converted copy there is nothing to read, and readSource_ stays null; insertOne
    // touches it only for such a fill.
    if (!read.isEmpty())
        readSource_ = &sql.cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(read.join(QStringLiteral(", ")), sourceTable, recordId),
            source_.binding().table);
    insertColumns_ = columns.join(QStringLiteral(", "));
    insertValues_ = values.join(QStringLiteral(", "));
    givenRowsValues_ = givenRowsValues.join(QStringLiteral(", "));
    // Selecting from the source row by its id means that a missing record inserts nothing, which
    // insertOne detects from the change count.
    insert_ = &sql.cached(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 = ?1")
                              .arg(targetTable, insertColumns_, insertValues_, sourceTable, recordId),
        target_.binding().table);
}

void RecordMove::begin(std::size_t count)
{
    if (count != std::size_t(givenCount_))
        target_.fail(QStringLiteral("A move gives %1 values, not %2").arg(givenCount_).arg(count),
            BtrieveStatus::InvalidOperation);
    if (!insert_)
        prepare();
}

void RecordMove::Move(TBookmark record, std::initializer_list<QVariant> given)
{
    begin(given.size());
    source_.claimForTransaction(record.recordId);
    insertOne(record.recordId, given.begin());
    source_.deleteRecord(record.recordId);
}

void RecordMove::MoveAll(const std::vector<TBookmark>& records, const std::vector<QVariant>& given)
{
    // Returns before begin, so an empty list leaves the fields open for more Copy and Give calls.
    if (records.empty())
        return;
    if (given.size() != records.size() * std::size_t(givenCount_))
        target_.fail(QStringLiteral("A move gives %1 values a record").arg(givenCount_),
            BtrieveStatus::InvalidOperation);
    begin(std::size_t(givenCount_));
    std::vector<qint64> ids;
    ids.reserve(records.size());
    for (const TBookmark& record : records) {
        // Claiming everything first makes a record held elsewhere fail the move before the target
        // is touched.
        source_.claimForTransaction(record.recordId);
        ids.push_back(record.recordId);
    }
    if (givesOnly_) {
        insertGivenRows(ids, given);
    } else {
        // Record i's values start at i times the number of Gives: with two Gives, record 3 starts
        // at index 6.
        for (std::size_t i = 0; i < ids.size(); ++i)
            insertOne(ids[i], given.data() + i * std::size_t(givenCount_));
    }
    source_.deleteRecords(ids);
}

db::SqlStatement& RecordMove::givenRowsInsert(std::size_t count)
{
    // Statements are kept by row count, as the SQL text depends on it. Moving 250 records needs
    // two: one for 100 rows, used twice, and one for 50.
    db::SqlStatement*& statement = givenRowsInserts_[count];
    if (statement)
        return *statement;
    QString row = QStringLiteral(", ?");
    // One placeholder for the record id and one per Give: with two Gives the first row reads (0,
    // ?, ?, ?). The place is a literal, and ORDER BY uses it to insert in the caller's order
    // whatever order the join takes.
    row = row.repeated(givenCount_ + 1);
    QStringList rows;
    for (std::size_t place = 0; place < count; ++place)
        rows << QStringLiteral("(%1%2)").arg(place).arg(row);
    const QString sourceTable = db::quoteIdentifier(source_.binding().table);
    statement = &target_.store().sql().cached(
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (VALUES %4) AS v JOIN %5 ON %5.%6 = v.column2 "
                       "ORDER BY v.column1")
            .arg(db::quoteIdentifier(target_.binding().table), insertColumns_, givenRowsValues_,
                rows.join(QStringLiteral(", ")), sourceTable,
                db::quoteIdentifier(QLatin1String(db::kRecordIdColumn))),
        target_.binding().table);
    return *statement;
}

void RecordMove::insertGivenRows(const std::vector<qint64>& ids, const std::vector<QVariant>& given)
{
    // Enough records a statement that its own work is small beside theirs.
    constexpr std::size_t rowsAStatement = 100;
    db::Store& store = target_.store();
    const std::size_t values = std::size_t(givenCount_);
    for (std::size_t first = 0; first < ids.size(); first += rowsAStatement) {
        const std::size_t count = std::min(rowsAStatement, ids.size() - first);
        db::SqlStatement& statement = givenRowsInsert(count);
        store.beginWrite();
        {
            db::StatementScope insert(statement);
            int parameter = 1;
            for (std::size_t record = first; record < first + count; ++record) {
                // Parameters run on from row to row. With two Gives, the first record uses 1 for
                // its id and 2 and 3 for its values, the second 4, 5 and 6.
                insert->bindInt(parameter, ids[record]);
                for (const Fill& fill : fills_)
                    if (!fill.asIs)
                        insert->bind(parameter + 1 + fill.given,
                            storedValueOf(fill, given[record * values + std::size_t(fill.given)]));
                parameter += givenCount_ + 1;
            }
            insert->step();
        }
        // An id no longer in the source joins to nothing, so the shortfall shows up only in this
        // count.
        if (store.sql().changes() != int(count))
            source_.fail(QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
        store.endWrite(target_.binding().table);
    }
}

int RecordMove::MoveKey(const QVariantList& key)
{
    // A count of 0 passes only if no Give was named, which is why insertOne can be handed a null
    // pointer below.
    begin(0);
    const db::SqlCondition where = source_.keyCondition(key);
    const std::vector<qint64> records = source_.claimWhere(where);
    if (records.empty())
        return 0;
    if (copiesAsIs_) {
        db::Store& store = target_.store();
        const QString order = source_.readOrder();
        // The text of the condition and order decides whether the statement can be reused; the
        // key's values are bound anew each time. Since copiesAsIs_ leaves no parameters in
        // insertValues_, the condition's own start at 1.
        if (!keyedInsert_ || keyedWhere_ != where.sql || keyedOrder_ != order) {
            keyedWhere_ = where.sql;
            keyedOrder_ = order;
            keyedInsert_ = &store.sql().cached(
                QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5%6")
                    .arg(db::quoteIdentifier(target_.binding().table), insertColumns_, insertValues_,
                        db::quoteIdentifier(source_.binding().table), where.sql, order),
                target_.binding().table);
        }
        store.beginWrite();
        {
            db::StatementScope insert(*keyedInsert_);
            int parameter = 1;
            for (const QVariant& value : where.params)
                insert->bind(parameter++, value);
            insert->step();
        }
        // The insert evaluates the condition again instead of using the claimed ids, so its row
        // count must match the number claimed before the source rows are deleted.
        if (store.sql().changes() != int(records.size()))
            source_.fail(
                QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
        store.endWrite(target_.binding().table);
    } else {
        for (const qint64 record : records)
            insertOne(record, nullptr);
    }
    source_.deleteWhere(where, records);
    return int(records.size());
}

QVariant RecordMove::storedValueOf(const Fill& fill, const QVariant& value)
{
    // Two steps: the value is first made into what the target field would hold, then into the form
    // its column stores. Given values and converted copies both pass through here.
    return db::toStored(*fill.target, fill.targetType,
        db::toFieldValue(*fill.target, fill.targetType, value, fill.target->name));
}

void RecordMove::insertOne(qint64 recordId, const QVariant* given)
{
    db::Store& store = target_.store();
    store.beginWrite();
    db::StatementScope insert(*insert_);
    insert->bindInt(1, recordId);
    std::optional<db::StatementScope> read;
    for (const Fill& fill : fills_) {
        if (fill.asIs)
            continue;
        QVariant value;
        if (fill.source) {
            // The source row is read at the first converted copy, and that one read serves the
            // remaining ones.
            if (!read) {
                read.emplace(*readSource_);
                (*read)->bindInt(1, recordId);
                if (!(*read)->step())
                    source_.fail(QStringLiteral("The record has been deleted by another user"),
                        BtrieveStatus::KeyNotFound);
            }
            value = storedValue(**read, fill.column, *fill.source, fill.sourceType);
        } else {
            value = given[fill.given];
        }
        insert->bind(fill.parameter, storedValueOf(fill, value));
    }
    insert->step();
    // When no copy needed the read above, this is the first sign that the source record is gone.
    if (store.sql().changes() == 0)
        source_.fail(
            QStringLiteral("The record has been deleted by another user"), BtrieveStatus::KeyNotFound);
    store.endWrite(target_.binding().table, store.sql().lastInsertRowId(), db::WriteNote::Kind::Insert);
}
