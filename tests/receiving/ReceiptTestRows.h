#pragma once
// Rows the receipt tests put straight into a file of the company's data folder.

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

}
