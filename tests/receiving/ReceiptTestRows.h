#pragma once
// Rows the receipt tests put straight into a file of the company's data folder.

#include <vector>

#include <QStringList>
#include <QVariantMap>

#include "data/UQZDM.h"
#include "platform/db/Table.h"

namespace receipttests {

inline void appendRow(const char* table, const QVariantMap& values)
{
    TtbTable file(&QZDM->KQDATA);
    file.SetTableName(QLatin1String(table));
    file.Open();
    file.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        file.FieldByName(it.key()).SetValue(it.value());
    file.Post();
    file.Close();
}

// Every row of a file, field by field, in key order: what a rollback must
// restore. Fields named in leftOut are not part of the text.
inline QString dumpFile(const char* table, const QStringList& leftOut = {})
{
    TtbTable file(&QZDM->KQDATA);
    file.SetTableName(QLatin1String(table));
    file.Open();
    QStringList rows;
    for (file.First(); !file.Eof(); file.Next()) {
        QStringList values;
        for (const QString& name : file.FieldNames())
            if (!leftOut.contains(name))
                values << file.FieldByName(name).AsString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// The rows of a file whose field equals value (trimmed), keyed by the
// fields' names in lower case.
inline std::vector<QVariantMap> rowsWhere(const char* table, const char* name, const QVariant& value)
{
    TtbTable file(&QZDM->KQDATA);
    file.SetTableName(QLatin1String(table));
    file.Open();
    std::vector<QVariantMap> rows;
    for (file.First(); !file.Eof(); file.Next()) {
        if (file.FieldByName(QLatin1String(name)).AsString().trimmed() != value.toString().trimmed())
            continue;
        QVariantMap row;
        for (const QString& n : file.FieldNames())
            row[n.toLower()] = file.FieldByName(n).Value();
        rows.push_back(row);
    }
    return rows;
}

}
