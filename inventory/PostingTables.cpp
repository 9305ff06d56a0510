#include "inventory/PostingTables.h"

#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "inventory/CostLayers.h"
#include "platform/db/Table.h"

namespace inventory {

void OpenPostingTable(TtbTable& table, const char* file, const char* index, const char* description)
{
    OpenTableOn(table, file, index);
    GuardRecordErrors(table, QLatin1String(file), { { file, description } });
}

BatchPostingTables::BatchPostingTables(TtbDatabase& database, const char* batchFile, const char* lineFile)
    : Batches(&database)
    , Lines(&database)
    , Items(&database)
    , Stock(&database)
    , Trans(&database)
    , Layers(&database)
{
    OpenPostingTable(Batches, batchFile, "batchno", "batch");
    OpenPostingTable(Lines, lineFile, "batch", "batch line");
    OpenPostingTable(Items, "itmmastr", "itemcode", "item");
    OpenPostingTable(Stock, "itemlocs", "itemcode;location", "item location");
    OpenPostingTable(Trans, "ictrans", "counter", "item transaction");
    OpenLayerTable(Layers);
    GuardRecordErrors(Layers, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
}

}
