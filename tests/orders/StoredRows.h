#pragma once
// Rows the change-order tests put straight into a file of the company's data
// folder, and field values read back from it by key.

#include <QVariantList>
#include <QVariantMap>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/db/Table.h"

namespace storedrows {

inline void appendStored(const char* file, const QVariantMap& values)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    table.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

// The field of the record with key on index; invalid when there is none.
inline QVariant storedValue(const char* file, const QString& index, const QVariantList& key, const char* name)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(index);
    const TableScope scope(table);
    return table.FindKey(key) ? table.FieldByName(QLatin1String(name)).Value() : QVariant();
}

}
