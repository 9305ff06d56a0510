/*
 * Reads report records from table files, through a key where the conditions allow it. A read opens
 * the file or finds it already open, plans which key and ranges to go through, collects the
 * records that meet the conditions, sorts them if an order is asked for and only then hands them
 * to the caller. The key merely narrows what is read; each record is still checked against the
 * full list of conditions. Tables and their databases are kept between reads until endRun drops
 * them.
 */
#include "platform/report/TableRowSource.h"

#include <algorithm>
#include <cmath>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    // A condition's value in the type of the key field it is looked up in;
    // nothing when no record could hold it (text in a number field ...).
    std::optional<QVariant> keyValue(const TField& field, const QVariant& value)
    {
        switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // Fractions have no place in a whole-number key: 12 passes, 12.5 gives nothing. The
            // limit lies just under 2^53 (about 9.007e15), up to which a double holds whole
            // numbers exactly.
            if (!ok || number != std::trunc(number) || std::fabs(number) > 9e15)
                return std::nullopt;
            return QVariant(static_cast<qint64>(number));
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            return ok ? std::optional<QVariant>(number) : std::nullopt;
        }
        case TFieldType::ftDate: {
            const QDate date = value.toDate();
            return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
        }
        case TFieldType::ftBoolean:
            return QVariant(value.toBool());
        default:
            return QVariant(value.toString());
        }
    }

    bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // Gives the first condition of that kind on the field. Further ones on the same field do not
    // shape the key range and are applied when the records are collected.
    const FieldCondition* conditionOn(
        const std::vector<FieldCondition>& conditions, const QString& field, FieldCondition::Kind kind)
    {
        for (const FieldCondition& condition : conditions) {
            if (condition.kind == kind && sameName(condition.field, field))
                return &condition;
        }
        return nullptr;
    }

    // The ranges a read goes through: one key, and the start and end values of
    // each range on it (none: the whole file in key order).
    struct ReadPlan {
        QStringList keyFields;
        std::vector<std::pair<QVariantList, QVariantList>> ranges;
        // Kept apart from an empty list of ranges, which means reading the whole file.
        bool empty = false; // a condition no record can meet
    };

}

// One open table with its field and key lists, read once at opening. Positions in fields match the
// positions of values in a collected record.
struct TableRowSource::OpenFile {
    std::unique_ptr<TtbTable> table;
    QStringList fields;
    std::vector<QStringList> keys; // segment fields of each key

    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (sameName(fields[i], name))
                return i;
        }
        throw EReportError(ReportErrorCode::DatabaseMismatch,
            QStringLiteral("The table %1 has no field %2.").arg(table->TableName(), name));
    }
};

TableRowSource::TableRowSource(QString defaultFolder)
    : defaultFolder_(std::move(defaultFolder))
{
}

// Defined here because the members' destructors need the complete OpenFile and database types.
TableRowSource::~TableRowSource() { endRun(); }

void TableRowSource::endRun()
{
    // The tables go first, since each was created over a pointer to a database in the other map.
    files_.clear();
    databases_.clear();
}

TableRowSource::OpenFile& TableRowSource::open(const TableLocation& location)
{
    const QString folder = location.folder.isEmpty() ? defaultFolder_ : location.folder;
    // The name is lowered, so "POHEADER" and "poheader" share one open table. The folder is
    // compared as given.
    const auto key = std::make_pair(folder, location.name.toLower());
    const auto found = files_.find(key);
    if (found != files_.end())
        return *found->second;
    if (!DatabaseFolder::FileExists(folder, location.name))
        throw EReportError(ReportErrorCode::DatabaseMismatch,
            QStringLiteral("The table %1 does not exist in %2.").arg(location.name, folder));
    // Tables of one folder share a database, created when the first of them is opened.
    std::unique_ptr<TtbDatabase>& database = databases_[folder];
    if (!database) {
        database = std::make_unique<TtbDatabase>();
        database->SetDirectory(folder);
    }
    auto file = std::make_unique<OpenFile>();
    file->table = std::make_unique<TtbTable>(database.get());
    file->table->SetTableName(location.name);
    file->table->SetReadOnly(true);
    file->table->Open();
    file->fields = file->table->FieldNames();
    // The segment fields follow the first " - " of an index name, joined by "+": "X - A+B" gives A
    // and B. A name without that separator gives an empty key, which the planning in read passes
    // over.
    for (const QString& index : file->table->GetIndexNames())
        file->keys.push_back(index.section(QStringLiteral(" - "), 1).split(u'+', Qt::SkipEmptyParts));
    // Stored only after opening succeeded, so a table that failed to open is tried again next
    // time. The reference holds until endRun, as the map owns the object by pointer.
    return *files_.emplace(key, std::move(file)).first->second;
}

QStringList TableRowSource::fieldNames(const TableLocation& table) { return open(table).fields; }

void TableRowSource::read(const TableLocation& location, const std::vector<FieldCondition>& conditions,
    const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit)
{
    OpenFile& file = open(location);
    TtbTable& table = *file.table;
    // Field positions parallel to conditions. An unknown field throws here, before any record is
    // read.
    std::vector<int> conditionFields;
    for (const FieldCondition& condition : conditions)
        conditionFields.push_back(file.fieldIndex(condition.field));

    // The best key: the longest run of single-value conditions on its leading
    // segments; else a list of values or a closed range on its first segment.
    ReadPlan plan;
    std::size_t bestEqual = 0;
    for (const QStringList& key : file.keys) {
        QVariantList values;
        for (const QString& segment : key) {
            const FieldCondition* equal = conditionOn(conditions, segment, FieldCondition::Kind::OneOf);
            if (equal == nullptr || equal->values.size() != 1)
                break;
            const std::optional<QVariant> value = keyValue(table.FieldByName(segment), equal->values.front());
            // All conditions must hold together, so one value that the field cannot hold means
            // that the read gives no records.
            if (!value) {
                plan.empty = true;
                break;
            }
            values << *value;
        }
        // With single values for A and B, a key A+B+C gives two values and beats a key A+C, which
        // gives one. On a tie the earlier key stays, because the comparison is strict.
        if (static_cast<std::size_t>(values.size()) > bestEqual) {
            bestEqual = static_cast<std::size_t>(values.size());
            plan.keyFields = key.mid(0, values.size());
            // Start and end are the same, so the range covers just the records with these leading
            // values.
            plan.ranges = { { values, values } };
        }
    }
    for (const QStringList& key : file.keys) {
        // The weaker choices are tried only when no key starts with a single-value condition.
        if (bestEqual > 0 || plan.empty)
            break;
        if (key.isEmpty())
            continue;
        const TField& first = table.FieldByName(key.front());
        if (const FieldCondition* list = conditionOn(conditions, key.front(), FieldCondition::Kind::OneOf)) {
            plan.keyFields = { key.front() };
            // Each listed value becomes a range of its own. Values that the field cannot hold are
            // left out, and if none remains the read ends without records.
            for (const QVariant& wanted : list->values) {
                if (const std::optional<QVariant> value = keyValue(first, wanted))
                    plan.ranges.push_back({ { *value }, { *value } });
            }
            plan.empty = plan.ranges.empty();
            break;
        }
        const FieldCondition* between = conditionOn(conditions, key.front(), FieldCondition::Kind::Between);
        // A range with an open end is not read through the key; the check in collect applies it
        // instead.
        if (between != nullptr && between->from.isValid() && between->to.isValid()) {
            const std::optional<QVariant> from = keyValue(first, between->from);
            const std::optional<QVariant> to = keyValue(first, between->to);
            if (from && to) {
                plan.keyFields = { key.front() };
                plan.ranges = { { { *from }, { *to } } };
                break;
            }
        }
    }
    if (plan.empty)
        return;

    std::vector<QVariantList> records;
    // Goes through the current range and appends to records, so several ranges add up to one list.
    // Conditions that the key does not cover are decided here: with a range on A alone, a
    // condition on B still drops records.
    const auto collect = [&] {
        for (table.First(); !table.Eof(); table.Next()) {
            QVariantList values;
            values.reserve(file.fields.size());
            for (int i = 0; i < file.fields.size(); ++i)
                values << table.Fields(i).Value();
            bool meets = true;
            for (std::size_t c = 0; c < conditions.size() && meets; ++c)
                meets = meetsCondition(conditions[c], values[conditionFields[c]]);
            if (meets)
                records.push_back(std::move(values));
        }
    };
    // The table stays open between reads, so a range left by a read that ended in an exception is
    // removed first.
    table.CancelRange();
    if (plan.keyFields.isEmpty()) {
        table.SetIndexName(QString());
        collect();
    } else {
        table.SetIndexFieldNames(plan.keyFields.join(u';'));
        for (const auto& [start, end] : plan.ranges) {
            table.SetRange(start, end);
            collect();
        }
        table.CancelRange();
    }

    if (!orderBy.isEmpty()) {
        std::vector<int> order;
        for (const QString& field : orderBy)
            order.push_back(file.fieldIndex(field));
        // The stable sort leaves records that are equal in all order fields in the sequence in
        // which they were read.
        std::stable_sort(records.begin(), records.end(), [&](const QVariantList& a, const QVariantList& b) {
            for (const int field : order) {
                const int compared = compareKeyValues(a[field], b[field]);
                if (compared != 0)
                    return compared < 0;
            }
            return false;
        });
    }
    // By now the table is no longer in use, so a visit that starts another read on the same file
    // does not disturb this one. Returning false ends the handing out of records.
    for (const QVariantList& record : records) {
        if (!visit(record))
            return;
    }
}

}
