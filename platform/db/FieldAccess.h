#pragma once
// Short reads and writes of a data set's fields by a literal name, for the
// rules and data modules that name many fields in a row. A source brings the
// ones it uses into its anonymous namespace with using-declarations.

#include <QLatin1String>
#include <QString>

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace fieldaccess {

inline TField& fieldOf(const TDataSet& table, const char* name) { return table.FieldByLatin1(name); }

// By a name whose text stays where it is (a u"..."_s literal): the data set
// finds such a name by its place before hashing it, which a rule that reads
// the same fields on thousands of records relies on.
inline TField& fieldOf(const TDataSet& table, const QString& name) { return table.FieldByName(name); }
inline QString text(const TDataSet& table, const QString& name) { return fieldOf(table, name).AsString(); }
inline double number(const TDataSet& table, const QString& name) { return fieldOf(table, name).AsFloat(); }

inline QString text(const TDataSet& table, const char* name) { return fieldOf(table, name).AsString(); }

inline double number(const TDataSet& table, const char* name) { return fieldOf(table, name).AsFloat(); }

inline void set(TDataSet& table, const char* name, double value) { fieldOf(table, name).SetAsFloat(value); }

inline void setText(TDataSet& table, const char* name, const QString& value)
{
    fieldOf(table, name).SetAsString(value);
}

// Adds amount to a number field (a running total, a quantity on hand).
inline void add(TDataSet& table, const char* name, double amount)
{
    TField& field = fieldOf(table, name);
    field.SetAsFloat(field.AsFloat() + amount);
}

// Whether the table holds a record being edited or inserted.
inline bool editing(const TDataSet& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

}
