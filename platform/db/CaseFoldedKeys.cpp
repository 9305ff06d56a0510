#include "platform/db/CaseFoldedKeys.h"

#include "platform/db/Field.h"

namespace {

QString folded(const QString& value) { return value.trimmed().toUpper(); }

}

CaseFoldedKeys::CaseFoldedKeys(TDataSet& table, const QString& field)
    : table_(table)
    , field_(field)
{
    for (table_.First(); !table_.Eof(); table_.Next())
        AddCurrent();
    table_.First();
}

bool CaseFoldedKeys::Locate(const QString& value)
{
    const auto found = records_.constFind(folded(value));
    if (found == records_.constEnd())
        return false;
    table_.GotoBookmark(found.value());
    return true;
}

void CaseFoldedKeys::AddCurrent()
{
    // The first of records spelled alike is the one a search would find.
    const QString key = folded(table_.FieldByName(field_).AsString());
    if (!records_.contains(key))
        records_.insert(key, table_.GetBookmark());
}
