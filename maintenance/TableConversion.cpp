#include "maintenance/TableConversion.h"

#include <algorithm>
#include <vector>

#include <sqlite3.h>

#include "data/host/HostKeyFormat.h"
#include "maintenance/StoreTables.h"
#include "maintenance/UpgradeLog.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"

namespace {

enum class TableKind { ChangeOrders, ItemsAndClasses, Other };

TableKind KindOf(const QString& targetName)
{
    const QString lower = targetName.toLower();
    if (lower == QLatin1String("povar") || lower == QLatin1String("povardet"))
        return TableKind::ChangeOrders;
    if (lower == QLatin1String("icclass") || lower == QLatin1String("itmmastr"))
        return TableKind::ItemsAndClasses;
    return TableKind::Other;
}

enum class FieldRule { Copy, TrimmedText, UpperCase, RightJustify5 };

// How one source field reaches its target field.
struct FieldPlan {
    const FieldDef* source = nullptr;
    const FieldDef* target = nullptr;
    int targetIndex = 0; // position among the target's fields (and the insert's parameters)
    FieldRule rule = FieldRule::Copy;
    bool sameLayout = false; // the stored column can go over unchanged
    // A value that cannot be stored is logged and the record goes on; in
    // the change-order and item tables it drops the record.
    bool logProblems = false;
};

bool SameLayout(const FieldDef& a, const FieldDef& b)
{
    return a.btrieveType == b.btrieveType && a.size == b.size && a.decimalsOrBit == b.decimalsOrBit
        && a.logicalType == b.logicalType && a.subtype == b.subtype;
}

QVariant SourceValue(const db::SqlStatement& row, int column, const FieldDef& field)
{
    const TFieldType type = db::fieldTypeOf(field);
    switch (db::storageClassOf(field)) {
    case db::StorageClass::Text:
        return row.column(column).toString();
    case db::StorageClass::Real:
        return db::fromStoredDouble(type, row.columnDouble(column));
    case db::StorageClass::Integer:
        return db::fromStoredInt(type, row.columnInt(column));
    }
    return {};
}

QVariant Converted(const FieldPlan& plan, QVariant value)
{
    switch (plan.rule) {
    case FieldRule::Copy:
        break;
    case FieldRule::TrimmedText:
        value = value.toString().trimmed();
        break;
    case FieldRule::UpperCase:
        value = value.toString().toUpper();
        break;
    case FieldRule::RightJustify5:
        value = RightJustifyCode5(db::fieldValueText(db::fieldTypeOf(*plan.source), value));
        break;
    }
    const TFieldType type = db::fieldTypeOf(*plan.target);
    return db::toStored(*plan.target, type, db::toFieldValue(*plan.target, type, value, plan.target->name));
}

int IndexOf(const TableDef& def, const QString& field)
{
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TableExists(db::SqlConnection& sql, const QString& table)
{
    db::StatementScope query(sql.cached(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")));
    query->bind(1, table);
    return query->step();
}

bool Contains(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

}

TableConversion::TableConversion(
    TtbDatabase& source, TtbDatabase& target, UpgradeLog& log, ConversionFeedback feedback)
    : source_(source)
    , target_(target)
    , log_(log)
    , feedback_(std::move(feedback))
{
}

QStringList TableConversion::TableList(TtbDatabase& database)
{
    db::FolderStores& stores = database.folder(database.Directory());
    QStringList names;
    for (const auto& file : stores.dictionary->files()) {
        if (file->isDictionaryView || file->name.startsWith(QLatin1String("X$"), Qt::CaseInsensitive))
            continue;
        if (TableExists(database.storeOf(stores, *file).sql(), file->location))
            names << file->name;
    }
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool TableConversion::Run()
{
    const QStringList sources = TableList(source_);
    const QStringList targets = TableList(target_);
    log_.Add(QStringLiteral("Source Data Directory = ") + source_.Directory().toUpper());
    log_.Add(QStringLiteral("*************** Upgrade started - ") + LogTimestamp());
    log_.Add(QStringLiteral("*************** Skipped Files"));
    const auto isItemClasses
        = [](const QString& name) { return name.compare(QLatin1String("iccat"), Qt::CaseInsensitive) == 0; };
    for (const QString& name : sources)
        if (!Contains(targets, name) && !isItemClasses(name))
            log_.Add(name);
    log_.Add(QStringLiteral("*************** Upgraded Files"));
    bool complete = true;
    for (const QString& name : sources) {
        if (!Contains(targets, name) && !isItemClasses(name))
            continue;
        log_.Add(name);
        if (feedback_.table)
            feedback_.table(name.toUpper());
        const QString targetName = isItemClasses(name) ? QStringLiteral("icclass") : name;
        complete = ConvertTable(name, targetName) && complete;
    }
    if (feedback_.table)
        feedback_.table(QString());
    log_.Add(QStringLiteral("*************** Upgrade finished - ") + LogTimestamp());
    return complete;
}

bool TableConversion::ConvertTable(const QString& sourceName, const QString& targetName)
{
    StoreTable source;
    StoreTable target;
    try {
        source = FindStoreTable(source_, sourceName);
        target = FindStoreTable(target_, targetName);
    } catch (const Exception& error) {
        // Its records would be lost: the new folder is not used.
        log_.Add(QStringLiteral("*************** Table not converted - ") + error.message());
        return false;
    }
    qint64 records = 0;
    QStringList skippedFields;
    bool complete = true;
    try {
        TransactionGuard transaction(target_);
        CopyRecords(source, target, targetName, records, skippedFields, complete);
        transaction.Commit();
    } catch (const Exception& error) {
        log_.Add(QStringLiteral("*************** Table not converted - ") + error.message());
        return false;
    }
    log_.Add(QStringLiteral("Records converted = ") + QString::number(records));
    if (!skippedFields.isEmpty())
        log_.Add(QStringLiteral("*************** Skipped Fields - ") + QLatin1Char(',')
            + skippedFields.join(QLatin1Char(',')));
    return complete;
}

void TableConversion::CopyRecords(const StoreTable& source, const StoreTable& target,
    const QString& targetName, qint64& records, QStringList& skippedFields, bool& complete)
{
    const TableDef& sourceDef = source.file->def;
    const TableDef& targetDef = target.file->def;
    const TableKind kind = KindOf(targetName);
    const QString upperName = targetName.toUpper();

    // Table rules that read fields by name, when both sides have them.
    const int glAccount = IndexOf(sourceDef, QStringLiteral("glaccount"));
    const int debitAccount = IndexOf(targetDef, QStringLiteral("debitac"));
    const bool copyDebitAccount
        = (upperName == QLatin1String("ICTRANS") || upperName == QLatin1String("ICISSUE")) && glAccount >= 0
        && debitAccount >= 0;
    std::vector<int> orderTypes;
    for (const char* name : { "usepo1", "usepo2", "usepo3", "usepo4" })
        orderTypes.push_back(IndexOf(targetDef, QLatin1String(name)));
    const bool ruleOrderTypes = upperName == QLatin1String("POCTRL")
        && std::all_of(orderTypes.begin(), orderTypes.end(), [](int index) { return index >= 0; });
    const int physical
        = upperName == QLatin1String("SYSDESC") ? IndexOf(targetDef, QStringLiteral("physicaln")) : -1;

    std::vector<FieldPlan> plans;
    QStringList missing;
    for (const FieldDef& field : sourceDef.fields) {
        QString name = field.name.toLower();
        if (kind == TableKind::ItemsAndClasses && name == QLatin1String("category"))
            name = QStringLiteral("class");
        const int index = IndexOf(targetDef, name);
        if (index < 0) {
            missing << field.name;
            continue;
        }
        FieldPlan plan;
        plan.source = &field;
        plan.target = &targetDef.fields[std::size_t(index)];
        plan.targetIndex = index;
        if (kind == TableKind::ChangeOrders && name == QLatin1String("povarno"))
            plan.rule = FieldRule::RightJustify5;
        else if (kind == TableKind::Other && name == QLatin1String("ponumber"))
            plan.rule = FieldRule::TrimmedText;
        else if (name == QLatin1String("itemcode"))
            plan.rule = FieldRule::UpperCase;
        // Fields a table rule reads go through the row, not straight over.
        const bool readByRule = index == physical
            || (ruleOrderTypes && std::find(orderTypes.begin(), orderTypes.end(), index) != orderTypes.end());
        plan.sameLayout = plan.rule == FieldRule::Copy && !readByRule && SameLayout(field, *plan.target);
        plan.logProblems = kind == TableKind::Other;
        plans.push_back(plan);
    }

    QStringList sourceColumns;
    for (const FieldDef& field : sourceDef.fields)
        sourceColumns << db::quoteIdentifier(field.name);
    QStringList targetColumns;
    QStringList parameters;
    std::vector<QVariant> emptyRow;
    for (const FieldDef& field : targetDef.fields) {
        targetColumns << db::quoteIdentifier(field.name);
        parameters << QStringLiteral("?");
        emptyRow.push_back(db::emptyStoredValue(field));
    }
    if (feedback_.begin) {
        db::StatementScope count(source.sql().cached(QStringLiteral("SELECT count(*) FROM ") + source.table));
        count->step();
        feedback_.begin(count->columnInt(0));
    }
    db::SqlStatement& insert = target.sql().cached(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(target.table, targetColumns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))));
    db::StatementScope read(source.sql().cached(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
            .arg(sourceColumns.join(QLatin1Char(',')), source.table, QLatin1String(db::kRecordIdColumn))));
    std::vector<QVariant> row;
    std::vector<bool> direct(targetDef.fields.size());
    while (read->step()) {
        ++records;
        if (feedback_.advance)
            feedback_.advance();
        try {
            row = emptyRow;
            std::fill(direct.begin(), direct.end(), false);
            for (const FieldPlan& plan : plans) {
                const int column = int(plan.source - sourceDef.fields.data());
                if (plan.sameLayout) {
                    direct[std::size_t(plan.targetIndex)] = true;
                    continue;
                }
                try {
                    row[std::size_t(plan.targetIndex)]
                        = Converted(plan, SourceValue(*read, column, *plan.source));
                } catch (const Exception&) {
                    if (!plan.logProblems)
                        throw;
                    log_.Add(QStringLiteral("Problem converting ") + plan.source->name
                        + QStringLiteral(" for record number ") + QString::number(records));
                }
            }
            if (copyDebitAccount) {
                row[std::size_t(debitAccount)] = read->column(glAccount).toString();
                direct[std::size_t(debitAccount)] = false;
            }
            if (ruleOrderTypes && std::none_of(orderTypes.begin(), orderTypes.end(), [&row](int index) {
                    return row[std::size_t(index)].toLongLong() != 0;
                }))
                row[std::size_t(orderTypes[0])] = qint64(1);
            if (physical >= 0 && row[std::size_t(physical)].toString() == QLatin1String("Physical"))
                row[std::size_t(physical)] = QStringLiteral("Delivery Docket");
            target.beginWrite();
            db::StatementScope write(insert);
            for (const FieldPlan& plan : plans)
                if (direct[std::size_t(plan.targetIndex)])
                    sqlite3_bind_value(write->raw(), plan.targetIndex + 1,
                        sqlite3_column_value(read->raw(), int(plan.source - sourceDef.fields.data())));
            for (std::size_t i = 0; i < row.size(); ++i)
                if (!direct[i])
                    write->bind(int(i) + 1, row[i]);
            write->step();
        } catch (const Exception& error) {
            log_.Add(QStringLiteral("Record number ") + QString::number(records)
                + QStringLiteral(" could not be converted: ") + error.message());
            complete = false;
        }
    }
    if (records > 0)
        skippedFields = missing;
    if (upperName == QLatin1String("USERS")) {
        target.beginWrite();
        target.sql().exec(
            QStringLiteral("UPDATE %1 SET potype1 = 1 WHERE NOT EXISTS (SELECT 1 FROM %1"
                           " WHERE potype1 <> 0 OR potype2 <> 0 OR potype3 <> 0 OR potype4 <> 0)")
                .arg(target.table));
    }
    target.endWrite();
}
