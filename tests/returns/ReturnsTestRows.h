#pragma once
// Rows written straight into a file of the central data module's database,
// as another workstation or an earlier program run left them.

#include <utility>
#include <vector>

#include <QVariant>

#include "data/UQZDM.h"
#include "platform/db/Table.h"

namespace returnstest {

using Values = std::vector<std::pair<const char*, QVariant>>;

inline void appendRow(const char* file, const Values& values)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.Open();
    table.Append();
    for (const auto& [name, value] : values)
        table.FieldByName(QLatin1String(name)).SetValue(value);
    table.Post();
}

}
