#pragma once
// Finds the records of a file by a text field whatever the case of the
// value, without a pass over the file per search: a search that ignores case
// cannot use the field's index, so a run that searches once per record of
// another file would read the whole file each time. The field's values are
// read once, with where each record stands, and a search goes straight to it.

#include <QHash>
#include <QString>

#include "platform/db/DataSet.h"

class CaseFoldedKeys final {
public:
    // Reads field (a field of the file) of every record of table, which must
    // be open; the table is left on its first record.
    CaseFoldedKeys(TDataSet& table, const QString& field);

    // Moves the table to the record whose field is value, case ignored;
    // false (the table not moved) when there is none.
    bool Locate(const QString& value);
    // That record without moving; a null bookmark when there is none.
    TBookmark Find(const QString& value) const;
    // Notes the table's current record, just added, under its field's value.
    void AddCurrent();

private:
    void add(const QString& value, const TBookmark& record);

    TDataSet& table_;
    QString field_;
    QHash<QString, TBookmark> records_;
};
