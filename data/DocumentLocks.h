#pragma once
// Document types of the USERLOCKS claims and how each document's id is
// formed, shared by every screen that claims a document (TGFDM::ClaimDocument).

#include <QString>

namespace DocumentType {
inline constexpr int PurchaseOrder = 1; // id: the order number as stored
inline constexpr int ChangeOrder = 2; // id: ChangeOrderDocumentId
inline constexpr int Receipt = 3; // id: the receipt number as stored
inline constexpr int SupplierInvoice = 4; // id: SupplierInvoiceDocumentId
inline constexpr int Requisition = 5; // id: the requisition number as stored
// Not a document: the session that set a posting flag (data/PostingFlags);
// id: the flag's field name, "post1" to "post10".
inline constexpr int PostingFlagHolder = 9;
}

// Trimmed order number + "-" + trimmed change-order number.
QString ChangeOrderDocumentId(const QString& orderNumber, const QString& changeOrderNumber);

// Trimmed vendor code + "-" + trimmed invoice number.
QString SupplierInvoiceDocumentId(const QString& vendorCode, const QString& invoiceNumber);

// "The current <documentName> is being processed on another workstation by
// user <holder>." + line break + "You cannot commit it at this time."
QString DocumentInUseMessage(const QString& documentName, const QString& holder);
