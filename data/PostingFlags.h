#pragma once
// Posting flags: USERPOST's one record holds post1..post10, each 1 while a
// screen that must run on one workstation at a time is open somewhere. The
// screen claims its flag on opening and releases it on closing; operations
// that must not run beside it refuse while it is set.

#include <initializer_list>

#include <QString>

class TGFDM;

namespace PostingFlag {
inline constexpr int SendOrders = 1; // Send Orders to Job Cost
inline constexpr int SendInvoices = 2; // Send Invoices to Accounts Payable
inline constexpr int SendInventoryCosts = 3; // Send Inventory Costs to Job Cost
inline constexpr int ImportOrders = 4; // the CSV order import
inline constexpr int DataFolderSettings = 5;
inline constexpr int UserSettings = 6;
inline constexpr int CustomDescriptions = 7;
inline constexpr int CloseOrders = 8;
// post9 and post10 exist only to be cleared by the first workstation in.
inline constexpr int Count = 10;
}

// The refusal of operations that wait for a send screen (commit, posting of
// receipts, invoices and stock).
QString PostingInProgressMessage();

// The refusal of the automatic commit after an order import while orders are
// being sent: importName is "Import CSV Orders" or "Import XML Orders".
QString ImportCommitRefusal(const QString& importName);

// The main-menu refusal of a screen whose flag is set elsewhere (flags 1-7),
// or the Close Orders warning (flag 8). Empty for 9 and 10.
QString PostingFlagRefusal(int flag);

// Whether the flag (1-10) is set, read fresh. Throws EDatabaseError when
// USERPOST cannot be read.
bool PostingFlagSet(TGFDM& module, int flag);

// Test-and-set in one step: sets the flag and returns true when it was 0;
// returns false, changing nothing, when it is set. Atomic between
// workstations (one GFDATA transaction, which holds the workstation store's
// write lock from the read to the commit). Creates USERPOST's record when
// the file is empty. Throws EDatabaseError when USERPOST cannot be written.
bool ClaimPostingFlag(TGFDM& module, int flag);

// Sets the flag back to 0. Throws EDatabaseError on failure.
void ReleasePostingFlag(TGFDM& module, int flag);

// Sets all ten flags to 0 (the first workstation in). Throws EDatabaseError.
void ClearAllPostingFlags(TGFDM& module);

// When any of flags is set: shows refusal and throws EAbort.
void RefuseWhilePosting(TGFDM& module, std::initializer_list<int> flags, const QString& refusal);
