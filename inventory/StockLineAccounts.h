#pragma once
// The ledger-account columns of a transfer or receipt line (debitac,
// creditac): a typed account is kept in the host's key form and must be
// among the host's GL accounts.

class TDataSet;

namespace inventory {

// Attaches the checks to the line table's debitac and creditac ("Invalid
// Debit Account." / "Invalid Credit Account."), and, when
// intercompanyKeyForm, brings icdebitac and iccreditac to key form unchecked.
void AttachLineAccountRules(TDataSet& lines, bool intercompanyKeyForm);

}
