#include "platform/db/CaseFoldedKeys.h"

#include "platform/db/Field.h"

namespace {

QString folded(const QString& value) { return value.trimmed().toUpper(); }

}

CaseFoldedKeys::CaseFoldedKeys(TDataSet& table, const QString& field)
    : table_(table)
    , field_(field)
{
    // Only the field is read: a walk of the records would read all their
    // fields (and move whatever follows the table) for the one.
    const QByteArray name = field.toLatin1();
    const TFieldColumns values = table_.ReadFieldColumns({ name.constData() });
    for (int record = 0; record < values.RecordCount(); ++record)
        add(values.Value(record, 0).toString(), values.Bookmark(record));
    table_.First();
}

bool CaseFoldedKeys::Locate(const QString& value)
{
    const TBookmark record = Find(value);
    if (record.isNull())
        return false;
    table_.GotoBookmark(record);
    return true;
}

TBookmark CaseFoldedKeys::Find(const QString& value) const { return records_.value(folded(value)); }

void CaseFoldedKeys::AddCurrent()
{
    add(table_.FieldByName(field_).AsString(), table_.GetBookmark());
}

void CaseFoldedKeys::add(const QString& value, const TBookmark& record)
{
    // The first of records spelled alike is the one a search would find.
    const QString key = folded(value);
    if (!records_.contains(key))
        records_.insert(key, record);
}
