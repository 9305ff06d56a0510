#pragma once
// Posting flags: USERPOST's one record holds post1..post10, each 1 while a
// screen or run that must be alone on the data folder works somewhere. It
// claims its flag on starting and releases it when it ends; operations that
// must not run beside it refuse while it is set.
//
// A flag records the session that set it (a USERLOCKS row of type
// DocumentType::PostingFlagHolder, written in the same workstation-store
// transaction as the flag). A program that dies holding a flag cannot
// release it, but its session's record lock dies with it (Sessions.h): a
// flag whose session is gone, or that names no session, counts as not set,
// and the first workstation that finds it clears it, whoever else is signed
// in.

#include <initializer_list>

#include <QString>

class TGFDM;

namespace PostingFlag {
inline constexpr int SendOrders = 1; // Send Orders to Job Cost
inline constexpr int SendInvoices = 2; // Send Invoices to Accounts Payable
inline constexpr int SendInventoryCosts = 3; // Send Inventory Costs to Job Cost
inline constexpr int ImportOrders = 4; // the CSV, XML and change-order imports
inline constexpr int DataFolderSettings = 5;
inline constexpr int UserSettings = 6;
inline constexpr int CustomDescriptions = 7;
inline constexpr int CloseOrders = 8;
inline constexpr int ImportReceipts = 9; // the receipt import
inline constexpr int ImportInventory = 10; // the issue, price-list and item-list imports
inline constexpr int Count = 10;
}

// The refusal of operations that wait for a send screen (commit, posting of
// receipts, invoices and stock).
QString PostingInProgressMessage();

// What a posting (of an order, a receipt or an invoice) shows when its
// transaction failed and was rolled back.
QString PostingRolledBackMessage();

// The refusal of the automatic commit after an order import while orders are
// being sent: importName is "Import CSV Orders" or "Import XML Orders".
QString ImportCommitRefusal(const QString& importName);

// The main-menu refusal of a screen whose flag is set elsewhere (flags 1-7),
// the Close Orders warning (flag 8), or the refusal of an import run (4, 9
// and 10).
QString PostingFlagRefusal(int flag);

// Whether the flag (1-10) is set by a running session (this one included),
// read fresh. A flag left by a session that is gone is cleared here and
// counts as not set. Throws EDatabaseError when USERPOST or USERLOCKS cannot
// be read or written.
bool PostingFlagSet(TGFDM& module, int flag);

// Test-and-set in one step: sets the flag for this session (SessionUserName)
// and returns true when it was not set by a running session; returns false,
// changing nothing, when it is (this session's own claim too). Atomic
// between workstations (one GFDATA transaction, which holds the workstation
// store's write lock from the read to the commit). Creates USERPOST's record
// when the file is empty. Throws EDatabaseError when USERPOST or USERLOCKS
// cannot be written.
bool ClaimPostingFlag(TGFDM& module, int flag);

// Sets the flag back to 0 when this session holds it, or when no running
// session does; another running session's claim stays. Throws EDatabaseError
// on failure.
void ReleasePostingFlag(TGFDM& module, int flag);

// Sets all ten flags to 0 (the first workstation in, which empties USERLOCKS
// with the flags' holders). Throws EDatabaseError.
void ClearAllPostingFlags(TGFDM& module);

// When any of flags is set: shows refusal and throws EAbort.
void RefuseWhilePosting(TGFDM& module, std::initializer_list<int> flags, const QString& refusal);
