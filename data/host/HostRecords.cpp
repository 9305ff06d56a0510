/*
 * Searches by key and rereads the table only after a miss, so hits stay cheap.
 */
#include "data/host/HostRecords.h"

#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

bool FindHostRecord(TtbTable& table, const QString& key)
{
    openIfClosed(table);
    if (table.FindKey({ key }))
        return true;
    table.Refresh();
    return table.FindKey({ key });
}
