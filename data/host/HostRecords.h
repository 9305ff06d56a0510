#pragma once
// Finding a record in a host ledger table by its key.

#include <QString>

class TtbTable;

// Makes the record of key current in table (opened when closed). Not found
// at first, the table is read again once: the host or another workstation
// may have added the record since it was read. Whether found.
bool FindHostRecord(TtbTable& table, const QString& key);
