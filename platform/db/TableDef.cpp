#include "platform/db/TableDef.h"

#include <algorithm>

int TableDef::recordExtent() const
{
    int extent = 0;
    for (const FieldDef& f : fields)
        extent = std::max(extent, int(f.offset) + int(f.length));
    return extent;
}

const FieldDef* TableDef::findField(const QString& fieldName) const
{
    for (const FieldDef& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
