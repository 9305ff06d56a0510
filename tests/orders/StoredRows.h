#pragma once
// Rows the change-order tests put straight into a file of the company's data
// folder, and field values read back from it by key.

#include <initializer_list>

#include <QStringList>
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

// Every record of the files, each as its file's name and field values, for
// comparing a data folder before and after a change.
inline QStringList storedFiles(std::initializer_list<const char*> files)
{
    QStringList rows;
    for (const char* file : files) {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        const TableScope scope(table);
        for (table.First(); !table.Eof(); table.Next()) {
            QStringList values;
            for (int k = 0; k < table.FieldCount(); ++k)
                values << table.Fields(k).AsString();
            rows << QLatin1String(file) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}
