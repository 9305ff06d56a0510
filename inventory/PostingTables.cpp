/*
 * Opens the files of one batch posting, all on the same database, each on the index by which the
 * posting finds its records.
 */
#include "inventory/PostingTables.h"

#include "data/LockHandler.h"
#include "inventory/CostLayers.h"
#include "platform/db/Table.h"

namespace inventory {

BatchPostingTables::BatchPostingTables(TtbDatabase& database, const char* batchFile, const char* lineFile)
    : Batches(&database)
    , Lines(&database)
    , Items(&database)
    , Stock(&database)
    , Trans(&database)
    , Layers(&database)
{
    OpenGuardedTable(Batches, batchFile, "batchno", "batch");
    OpenGuardedTable(Lines, lineFile, "batch", "batch line");
    OpenGuardedTable(Items, "itmmastr", "itemcode", "item");
    OpenGuardedTable(Stock, "itemlocs", "itemcode;location", "item location");
    OpenGuardedTable(Trans, "ictrans", "counter", "item transaction");
    // The layers have their own opener, so their held-record handler is attached by the separate
    // call that follows it.
    OpenLayerTable(Layers);
    GuardRecordErrors(Layers, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
}

}
