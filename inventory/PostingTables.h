#pragma once
// The tables of a batch posting's run, each with its file's held-record
// handler, so that a record another workstation holds is waited for and
// never fails the posting at once.

#include "platform/db/Table.h"

namespace inventory {

// The tables a batch posting (transfers, stock receipts) works through:
// the batch file by number, its lines by batch, items, item locations by
// item and location, stock transactions and cost layers (OpenLayerTable).
struct BatchPostingTables {
    BatchPostingTables(TtbDatabase& database, const char* batchFile, const char* lineFile);

    TtbTable Batches, Lines, Items, Stock, Trans, Layers;
};

}
