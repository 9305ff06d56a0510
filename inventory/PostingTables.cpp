#include "inventory/PostingTables.h"

#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "platform/db/Table.h"

namespace inventory {

void OpenPostingTable(TtbTable& table, const char* file, const char* index, const char* description)
{
    OpenTableOn(table, file, index);
    GuardRecordErrors(table, QLatin1String(file), { { file, description } });
}

}
