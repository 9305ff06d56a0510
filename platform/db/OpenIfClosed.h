#pragma once
// Rules read tables that may or may not be open already; a table opened here
// stays open for the next reader.

#include "platform/db/DataSet.h"

inline void openIfClosed(TDataSet& table)
{
    if (!table.Active())
        table.Open();
}
