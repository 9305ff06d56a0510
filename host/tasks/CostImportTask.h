#pragma once
// Task " mti 7040 ": the inventory costs the purchasing system sends. Job Cost
// takes icexport.Txt (direct costs DC and ledger entries GL), Equipment takes
// Eqexport.Txt (equipment costs C). The stand-in records the accepted records
// in a journal of the ledger: ImportedDirectCosts.txt in the job-cost ledger
// folder, ImportedEquipmentCosts.txt in the equipment ledger folder. A run adds
// a header line ("# <time> <user> <file>: <n> records") and the records as read.

#include <QString>

struct HostTaskContext;

namespace CostImportTask {

// The message of a successful import. Throws EImportRefused when the file is
// missing or malformed, Exception when the ledger folder does not exist or the
// journal cannot be written; the journal is then unchanged.
QString run(const HostTaskContext& context);

}
