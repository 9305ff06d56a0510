#pragma once
// The kinds a receipt's records hold, which receiving writes and invoices
// and the moves to history read: the receipt's type (RECHEADER type) and
// the document kind (RECDETAIL potype) of a return authority, whose lines
// give credit instead of receiving against an order.

namespace ReceiptType {
// Received; its invoice is still to come.
inline constexpr int DeliveryDocket = 1;
// Nothing is left to invoice: every line confirmed on an invoice, or a
// receipt of returns only, without value.
inline constexpr int NothingToInvoice = 2;
// Received with its invoice.
inline constexpr int InvoiceReceipt = 3;
}

inline constexpr int kReturnAuthorityDocument = 5;
