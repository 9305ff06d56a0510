#pragma once
// Opens a table for one operation and closes it again on every way out, as
// the users-and-locks module does around each claim, session and flag
// change, so that other workstations always read fresh records.

#include "platform/db/Table.h"

class TableScope final {
public:
    // Opens table (re-reads it when it is already open, and then leaves it
    // open). Throws what TtbTable::Open throws.
    explicit TableScope(TtbTable& table)
        : table_(table)
        , wasOpen_(table.Active())
    {
        if (wasOpen_)
            table_.Refresh();
        else
            table_.Open();
    }
    ~TableScope()
    {
        if (!wasOpen_)
            table_.Close();
    }
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;

private:
    TtbTable& table_;
    bool wasOpen_ = false;
};

// Closes a table on every way out of a scope, also on failure, whether or not
// it was open before.
class ClosingTable final {
public:
    explicit ClosingTable(TtbTable& table)
        : table_(table)
    {
    }
    ~ClosingTable() { table_.Close(); }
    ClosingTable(const ClosingTable&) = delete;
    ClosingTable& operator=(const ClosingTable&) = delete;

private:
    TtbTable& table_;
};

// Opens table on the store file `file`, in the order of the key fields
// `index` (semicolon-separated; null keeps the file's first index).
inline void OpenTableOn(TtbTable& table, const char* file, const char* index = nullptr)
{
    table.SetTableName(QLatin1String(file));
    if (index != nullptr)
        table.SetIndexFieldNames(QLatin1String(index));
    table.Open();
}
