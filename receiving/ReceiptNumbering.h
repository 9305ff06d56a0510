#pragma once
// Numbers of receipts and of the lines of receipts and invoices. None needs
// the receipt window: the order card and posting draw line numbers too.
//
// Each draw claims its counter record first (putting it into edit re-reads
// it), then reads, raises and stores it, so two workstations never receive
// the same number. A counter held by another workstation is waited for
// through the control file's lock handler (TQZDM).

#include <QString>

#include "platform/core/Errors.h"

class TQZDM;
class TtbTable;

// Candidate receipt numbers tried before numbering gives up.
inline constexpr int kReceiptNumberCandidates = 25;

// Every candidate receipt number is taken: nothing was stored.
class EReceiptNumbersTaken final : public Exception {
public:
    using Exception::Exception;
};

// The last 6 characters of "000000" followed by number (7 -> "000007",
// 1234567 -> "234567").
QString FormatReceiptNumber(qint64 number);

// The next free receipt number from CONTROL nextreceiptno, skipping numbers a
// stored receipt has; the counter is left one past the number given. When all
// `candidates` numbers are taken, throws EReceiptNumbersTaken and stores
// nothing. Throws EDatabaseError when CONTROL or RECHEADER cannot be read or written.
QString NextReceiptNumber(TQZDM& module, int candidates = kReceiptNumberCandidates);
// The same with receipts, an open table on RECHEADER in the order of
// recnumber, for a run that numbers many receipts (its position moves).
QString NextReceiptNumber(TQZDM& module, TtbTable& receipts, int candidates);

// The next number of the APCTL counters of receipt lines, receipt add-ons,
// invoice lines and invoice add-ons (0 counts as 1); the counter is stored
// raised by one at once, but for the invoice lines' inside a transaction:
// a posting draws one per line, so those are stepped in memory and stored
// once at the commit (TQZDM::InvoiceLineNumbers). The receipt import draws
// its receipt lines' numbers the same way (TQZDM::ReceiptLineNumbers).
qint64 NextRecLineNo(TQZDM& module);
qint64 NextRecAddonLineNo(TQZDM& module);
qint64 NextInvLineNo(TQZDM& module);
// count invoice line numbers at once (count >= 1): returns the first.
qint64 ReserveInvLineNos(TQZDM& module, int count);
qint64 NextAddonLineNo(TQZDM& module);
