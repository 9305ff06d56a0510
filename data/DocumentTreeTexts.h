#pragma once
// The receipt and invoice levels the inquiry trees share: under an order or a
// return authority come the receipts that took it, under a receipt the
// supplier invoices that hold it.

#include <QString>

// "Receipt <number> - <reference>" (both trimmed).
QString ReceiptNodeText(const QString& recnumber, const QString& reference);

// A delivery docket (ReceiptType::DeliveryDocket) waits for its invoice: no invoices
// hang under it.
bool ReceiptNodeHasInvoices(int receiptType);

// "Invoice <number>" (trimmed).
QString InvoiceNodeText(const QString& invoiceno);
