#pragma once
// What the return authority inquiry shows beside its grids, without any
// window: the three levels of its tree (an RA, the receipts that took it,
// the supplier invoices holding those receipts) and the columns its headers
// grid sorts by. Nothing here writes.

#include <QList>
#include <QString>

class TtbDatabase;

struct RAInquiryNode {
    enum class Kind { RA, Receipt, Invoice };
    Kind kind = Kind::RA;
    QString key; // RA number, receipt number or invoice number
    QString text; // "RA <number> - <vendor name>", "Receipt <number> - <reference>", "Invoice <number>"
    int image = 0; // 0 RA, 1 receipt, 2 invoice
    bool expandable = false;
};

// The node of an RA: expandable from status 3 (a receipt has taken it).
RAInquiryNode RANode(const QString& ranumber, const QString& vendorName, int status);

// The receipts that took the RA (RECDETAIL rows of the RA number, each with
// the receipt's reference); a delivery docket (type 1) cannot be expanded.
QList<RAInquiryNode> RAReceiptNodes(TtbDatabase& database, const QString& ranumber);

// The invoices that hold the receipt.
QList<RAInquiryNode> RAInvoiceNodes(TtbDatabase& database, const QString& recnumber);

// The RAHEADER index the headers grid sorts by when the title of the column
// of field is clicked; empty for a column it cannot sort by.
QString RAHeaderSortIndex(const QString& field);
