/*
 * Keeps tables in memory and answers reads by filtering, sorting and handing records to a
 * callback, while TablesInFront routes each table to such a source or to another. compareKeyValues
 * supplies the one ordering behind both conditions and sorting, so they agree on Nulls, case and
 * trailing blanks. A table has to be added before its records. Reading a known table also leaves a
 * trace in it, which readCount, lastConditions and foldersRead report later.
 */
#include "platform/report/MemoryRowSource.h"

#include <algorithm>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    QString trimmedRight(QString text)
    {
        while (!text.isEmpty() && text.back() == u' ')
            text.chop(1);
        return text;
    }

    bool isNumber(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    }

    [[noreturn]] void unknown(const QString& what)
    {
        throw EReportError(ReportErrorCode::DatabaseMismatch, what);
    }

}

int compareKeyValues(const QVariant& left, const QVariant& right)
{
    const bool leftNull = !left.isValid() || left.isNull();
    const bool rightNull = !right.isValid() || right.isNull();
    // Nulls order first and equal each other: with only left null this gives 0 - 1 = -1.
    if (leftNull || rightNull)
        return int(rightNull) - int(leftNull);
    // Numbers of different types compare by value, bool included as 0 or 1. A number against text
    // falls through to the text comparison, where 10 orders before "9".
    if (isNumber(left) && isNumber(right)) {
        const double a = left.toDouble();
        const double b = right.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // One QDate is enough to turn both sides into dates, so a date-time loses its time before
    // comparing.
    if (left.typeId() == QMetaType::QDate || right.typeId() == QMetaType::QDate) {
        const QDate a = left.toDate();
        const QDate b = right.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    return QString::compare(
        trimmedRight(left.toString()), trimmedRight(right.toString()), Qt::CaseInsensitive);
}

bool meetsCondition(const FieldCondition& condition, const QVariant& value)
{
    if (condition.kind == FieldCondition::Kind::OneOf) {
        // An empty list of values matches no record.
        return std::any_of(condition.values.cbegin(), condition.values.cend(),
            [&](const QVariant& wanted) { return compareKeyValues(value, wanted) == 0; });
    }
    // Both bounds are inclusive and an invalid one leaves its end open. Since Nulls order first, a
    // Null value fails a non-null from but passes a condition that has only to.
    if (condition.from.isValid() && compareKeyValues(value, condition.from) < 0)
        return false;
    return !condition.to.isValid() || compareKeyValues(value, condition.to) <= 0;
}

void MemoryRowSource::addTable(const QString& name, const QStringList& fields)
{
    Table table;
    for (const QString& field : fields) {
        if (table.fields.contains(field, Qt::CaseInsensitive))
            unknown(QStringLiteral("The field %1 is given twice in table %2.").arg(field, name));
        table.fields << field;
    }
    // Stored under the lower-case name that table and findTable look up, and only once the field
    // names have passed the check.
    tables_.insert(name.toLower(), table);
}

void MemoryRowSource::addRecord(const QString& tableName, const QVariantMap& values)
{
    Table& t = table(tableName);
    QVariantList record;
    // One empty slot per field, so fields absent from values stay null. An unknown key throws
    // before the record is added.
    for (int i = 0; i < t.fields.size(); ++i)
        record << QVariant();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record[fieldIndex(t, tableName, it.key())] = it.value();
    t.records.push_back(record);
}

QStringList MemoryRowSource::fieldNames(const TableLocation& location) { return table(location.name).fields; }

void MemoryRowSource::read(const TableLocation& location, const std::vector<FieldCondition>& conditions,
    const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit)
{
    Table& t = table(location.name);
    // Recorded before the field names are resolved, so a read that then throws on a field still
    // counts.
    ++t.reads;
    t.lastConditions = conditions;
    t.folders << location.folder;
    std::vector<int> conditionFields;
    for (const FieldCondition& condition : conditions)
        conditionFields.push_back(fieldIndex(t, location.name, condition.field));
    std::vector<int> orderFields;
    for (const QString& field : orderBy)
        orderFields.push_back(fieldIndex(t, location.name, field));

    // These point into the table's records instead of copying them, so visit must not change those
    // records during the read.
    std::vector<const QVariantList*> selected;
    for (const QVariantList& record : t.records) {
        bool meets = true;
        for (std::size_t i = 0; i < conditions.size() && meets; ++i)
            meets = meetsCondition(conditions[i], record[conditionFields[i]]);
        if (meets)
            selected.push_back(&record);
    }
    // Stability keeps records with equal keys in the order they were added; with an empty orderBy
    // that holds for the whole result.
    std::stable_sort(selected.begin(), selected.end(), [&](const QVariantList* a, const QVariantList* b) {
        for (const int field : orderFields) {
            const int order = compareKeyValues((*a)[field], (*b)[field]);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    for (const QVariantList* record : selected) {
        if (!visit(*record))
            return;
    }
}

int MemoryRowSource::readCount(const QString& name) const
{
    // Uses findTable rather than table, so an unknown name reports 0 instead of throwing.
    const Table* t = findTable(name);
    return t != nullptr ? t->reads : 0;
}

std::vector<FieldCondition> MemoryRowSource::lastConditions(const QString& name) const
{
    const Table* t = findTable(name);
    return t != nullptr ? t->lastConditions : std::vector<FieldCondition>();
}

QStringList MemoryRowSource::foldersRead(const QString& name) const
{
    const Table* t = findTable(name);
    return t != nullptr ? t->folders : QStringList();
}

MemoryRowSource::Table& MemoryRowSource::table(const QString& name)
{
    const auto found = tables_.find(name.toLower());
    if (found == tables_.end())
        unknown(QStringLiteral("The table %1 does not exist.").arg(name));
    return found.value();
}

const MemoryRowSource::Table* MemoryRowSource::findTable(const QString& name) const
{
    const auto found = tables_.constFind(name.toLower());
    return found == tables_.cend() ? nullptr : &found.value();
}

int MemoryRowSource::fieldIndex(const Table& table, const QString& tableName, const QString& field)
{
    for (int i = 0; i < table.fields.size(); ++i) {
        if (table.fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    unknown(QStringLiteral("The table %1 has no field %2.").arg(tableName, field));
}

TablesInFront::TablesInFront(MemoryRowSource& front, RowSource& back)
    : front_(front)
    , back_(back)
{
}

QStringList TablesInFront::fieldNames(const TableLocation& table) { return sourceOf(table).fieldNames(table); }

void TablesInFront::read(const TableLocation& table, const std::vector<FieldCondition>& conditions,
    const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit)
{
    sourceOf(table).read(table, conditions, orderBy, visit);
}

// Only back is told that the run has ended; front gets no call.
void TablesInFront::endRun() { back_.endRun(); }

// Decided by name afresh at each call, front winning when both have the table. A name that front
// lacks goes to back unchecked.
RowSource& TablesInFront::sourceOf(const TableLocation& table)
{
    if (front_.hasTable(table.name))
        return front_;
    return back_;
}

}
