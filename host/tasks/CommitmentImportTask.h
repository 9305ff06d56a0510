#pragma once
// Task " mti 7045 " of Job Cost: JCCommit.TXT into the commitment files of the
// job-cost ledger (MASTER_JCM_R12 commitments, R13 their items, R14 change
// orders, R15 change-order items), each record added or replaced by its key,
// all in one transaction under the files' owner names. An item or change order
// whose commitment is neither in the file nor in the ledger, or a change-order
// item whose change order is missing, refuses the whole file.

#include <QString>

struct HostTaskContext;

namespace CommitmentImportTask {

// The message of a successful import. Throws EImportRefused for a missing or
// malformed file, Exception or EDatabaseError otherwise; nothing is written then.
QString run(const HostTaskContext& context);

}
