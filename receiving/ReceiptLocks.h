#pragma once
// The document claim that keeps two workstations from changing the same
// receipt (USERLOCKS, document type 3, id the receipt number as stored).

#include <QString>

class TtbTable;

// "The Current receipt is already being processed on another workstation.  You
// cannot modify it at this time."
QString ReceiptInUseMessage();

// Claims the receipt for this session before a change. A blank number (a
// receipt not yet stored) claims nothing. Throws Exception with
// ReceiptInUseMessage when another session holds it; EDatabaseError when
// USERLOCKS cannot be read or written. Assumes GFDM exists.
void LockReceipt(const QString& receiptNumber);

// Releases this session's claim of the receipt (moving off it).
void UnlockReceipt(const QString& receiptNumber);

// Releases this session's first receipt claim, whatever its number (closing
// the window).
void UnlockFirstReceipt();

// Opens table on file (ordered by the key fields of index; null: the file's
// first key) with the receipt window's handler of that file's records: a
// record another workstation holds is retried, then asked about. Every table
// receipt posting and unposting open goes through it.
void OpenReceiptTable(TtbTable& table, const char* file, const char* index = nullptr);
