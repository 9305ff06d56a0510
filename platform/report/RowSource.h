#pragma once
// Where a report's records come from. The engine asks for the records of one
// table at a time, by the table's name and folder, with conditions on fields
// (links, key ranges and what the selection formula fixes), in an order of
// fields. MemoryRowSource serves tests and in-memory data; the record-manager
// source reads the program's files.

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace report {

struct TableLocation {
    QString name;
    QString folder; // empty: the source's default folder
};

// A condition on one field: its value is one of `values`, or lies between
// `from` and `to` (an invalid QVariant leaves that end open).
struct FieldCondition {
    enum class Kind { OneOf, Between };
    QString field;
    Kind kind = Kind::OneOf;
    QVariantList values;
    QVariant from;
    QVariant to;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // The table's field names in the table's order. Throws EReportError
    // DatabaseMismatch when the table does not exist at that location.
    virtual QStringList fieldNames(const TableLocation& table) = 0;

    // Calls visit with the values of each record (in the order of
    // fieldNames) that meets every condition, ordered by the fields of orderBy
    // (empty: the table's first key, or the order the records were stored),
    // until visit returns false. Conditions compare as the table's keys do:
    // strings without regard to letter case or trailing blanks. Throws
    // EReportError DatabaseMismatch for an unknown table or field; errors of
    // the data layer pass through.
    virtual void read(const TableLocation& table, const std::vector<FieldCondition>& conditions,
        const QStringList& orderBy, const std::function<bool(const QVariantList&)>& visit)
        = 0;

    // The run has read all it needs (or failed): a source releases what it
    // keeps open between reads, so that no file stays open after a report.
    virtual void endRun() { }
};

// How key conditions compare two stored values: numbers by value, dates by
// date, strings without regard to case or trailing blanks. Returns <0, 0, >0.
int compareKeyValues(const QVariant& left, const QVariant& right);

// Whether a stored value meets the condition, compared as above.
bool meetsCondition(const FieldCondition& condition, const QVariant& value);

}
