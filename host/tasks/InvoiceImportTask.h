#pragma once
// Task " mti 7045 " of Accounts Payable: APInv.txt into the new-invoice file of
// the accounts-payable ledger (NEW_API_R1, in PVData/New_API), one record per
// invoice, in one transaction under the file's owner name. An invoice of a
// vendor the ledger does not know, or one that is already in the invoice file
// or the new-invoice file, refuses the whole file. The distribution and tax
// lines are checked with their invoice; the stand-in keeps no file of them.

#include <QString>

struct HostTaskContext;

namespace InvoiceImportTask {

// The message of a successful import. Throws EImportRefused for a missing,
// malformed or refused file, Exception or EDatabaseError otherwise; nothing is
// written then.
QString run(const HostTaskContext& context);

}
