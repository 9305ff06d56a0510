#pragma once
// A row source over tables held in memory: the engine's tests, and data that a
// program gathers itself before printing.

#include <QHash>

#include "platform/report/RowSource.h"

namespace report {

class MemoryRowSource final : public RowSource {
public:
    // Adds an empty table (replacing one of the same name; names are
    // case-insensitive). Throws EReportError DatabaseMismatch for a field name
    // given twice.
    void addTable(const QString& name, const QStringList& fields);
    // Appends a record: values by field name (case-insensitive); fields not
    // given are null. Throws EReportError DatabaseMismatch for an unknown
    // table or field.
    void addRecord(const QString& table, const QVariantMap& values);

    // Whether a table of that name was added (case-insensitive).
    bool hasTable(const QString& name) const { return findTable(name) != nullptr; }

    QStringList fieldNames(const TableLocation& table) override;
    void read(const TableLocation& table, const std::vector<FieldCondition>& conditions,
        const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit) override;

    // Diagnostics for tests: how many reads a table had, the conditions of the
    // last one and the folders it was read from.
    int readCount(const QString& table) const;
    std::vector<FieldCondition> lastConditions(const QString& table) const;
    QStringList foldersRead(const QString& table) const;

private:
    struct Table {
        QStringList fields;
        std::vector<QVariantList> records;
        int reads = 0;
        std::vector<FieldCondition> lastConditions;
        QStringList folders;
    };
    Table& table(const QString& name);
    const Table* findTable(const QString& name) const;
    static int fieldIndex(const Table& table, const QString& tableName, const QString& field);

    QHash<QString, Table> tables_; // by lower-case name
};

// Tables a program worked out for a run in front of its data: a table that
// front holds is read from it, every other from back.
class TablesInFront final : public RowSource {
public:
    TablesInFront(MemoryRowSource& front, RowSource& back);

    QStringList fieldNames(const TableLocation& table) override;
    void read(const TableLocation& table, const std::vector<FieldCondition>& conditions,
        const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit) override;
    void endRun() override;

private:
    RowSource& sourceOf(const TableLocation& table);

    MemoryRowSource& front_;
    RowSource& back_;
};

}
