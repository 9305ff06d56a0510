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
    // Names compare without regard to case one character for one, so only
    // a name of the same length can match: the others are passed without a
    // comparison (a wide layout is searched field by field). A name spelt
    // as defined (most are) is known by its bytes, before the slower
    // comparison that folds case.
    for (const FieldDef& f : fields)
        if (f.name.size() == fieldName.size()
            && (f.name == fieldName || f.name.compare(fieldName, Qt::CaseInsensitive) == 0))
            return &f;
    return nullptr;
}
