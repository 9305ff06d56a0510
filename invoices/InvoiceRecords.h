#pragma once
// invoices/: supplier invoices.
//
// A supplier invoice lives in APINHEAD (one header per vendor and invoice
// number), APINDETAIL (the receipts it covers), APINTRANS (its lines: a
// confirmed receipt line, or a line typed on the invoice), APINADDCHG (its
// add-on charges), INVTAX (the tax split of its lines) and APINATCH (file
// links). The rules of the invoice window live in APInvData (no display) with
// the typed-line rules in InvoiceLineRules and the totals in InvoiceTotals;
// the windows (TAPInv, TAddCharges) are the library qz_invoices_forms.
//
// Line numbers come from the APCTL counters (receiving/ReceiptNumbering); a
// change of an invoice first claims its document lock (LockInvoice).

#include <QString>

class TtbTable;

// "Voided" when voided (whatever else holds), else "Posted" or "Pending";
// empty for a record without an invoice number.
QString InvoiceStatusText(const QString& invoiceNumber, bool posted, bool voided);

// recvalue + tax.
double InvoiceGrandTotal(double recvalue, double tax);

// "The Current invoice is already being processed on another workstation by "
// + holder + "." + line feed + "  You cannot modify it at this time."
QString InvoiceInUseMessage(const QString& holder);

// Claims the invoice (USERLOCKS type 4, id trimmed vendor + "-" + trimmed
// number) for this session. A blank vendor or number claims nothing. Throws
// Exception with InvoiceInUseMessage when a running session holds it;
// EDatabaseError when USERLOCKS cannot be read or written. Assumes GFDM exists.
void LockInvoice(const QString& vendor, const QString& invoiceNumber);

// Releases this session's claim of the invoice; another's stays.
void UnlockInvoice(const QString& vendor, const QString& invoiceNumber);

// Opens table on file (ordered by the key fields of index; null: the file's
// first key) with the invoice window's handler of that file's records: a
// record another workstation holds is retried, then asked about ("The item
// location is currently in use by another user ..."). Every table the
// invoice runs open goes through it.
void OpenInvoiceTable(TtbTable& table, const char* file, const char* index = nullptr);
// The same handler for a table already set on file.
void GuardInvoiceTable(TtbTable& table, const char* file);
