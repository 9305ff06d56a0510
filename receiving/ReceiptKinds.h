#pragma once
// The kinds a receipt's records hold: the receipt's type (RECHEADER type)
// and the document kind (RECDETAIL potype) of a return authority, whose
// lines give credit instead of receiving against an order.

namespace ReceiptType {
inline constexpr int DeliveryDocket = 1;
// A receipt of returns only, without value: nothing is left to invoice.
inline constexpr int NothingToInvoice = 2;
inline constexpr int InvoiceReceipt = 3;
}

inline constexpr int kReturnAuthorityDocument = 5;
