#pragma once
// How an inventory posting opens the tables of its run: on the file, in the
// order of the key fields given, with the file's held-record handler, so that
// a record another workstation holds is waited for and never fails the
// posting at once.

#include "platform/db/Table.h"

namespace inventory {

void OpenPostingTable(TtbTable& table, const char* file, const char* index, const char* description);

// The tables a batch posting (transfers, stock receipts) works through:
// the batch file by number, its lines by batch, items, item locations by
// item and location, stock transactions and cost layers (OpenLayerTable).
struct BatchPostingTables {
    BatchPostingTables(TtbDatabase& database, const char* batchFile, const char* lineFile);

    TtbTable Batches, Lines, Items, Stock, Trans, Layers;
};

}
