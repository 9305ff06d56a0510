#pragma once
// Stock transactions (ICTRANS): the kinds of movement and the sent flag.
// quantity and cost carry the sign of the movement, positive into the
// record's location.

#include <QString>

namespace inventory {

// ICTRANS.transactiontype.
enum class StockTransactionType : int {
    StockReceipt = 1,
    JobIssue = 2,
    PhysicalAdjustment = 3,
    IssueToAccount = 4,
    // No posting writes it; shown under the receipt's name.
    OtherStockReceipt = 5,
    TransferOut = 6,
    TransferIn = 7,
    BillingSale = 8,
    ReceiptAdjustment = 9,
    // No posting writes it.
    ReceiptWriteoff = 10,
    EquipmentIssue = 11,
    BillingJobIssue = 12,
    ServiceUsage = 13,
};

// The display name of a transaction type (the item inquiry, its history
// view, the archive and the by-job windows); blank for a number outside the
// table.
QString StockTransactionTypeName(int type);

// ICTRANS.kqupdate: inventory postings leave their transactions for the
// send of inventory costs; receipts and invoice cost differences reach the
// host through the invoice send and are written as sent at once.
inline QString UnsentFlag() { return QStringLiteral("F"); }
inline QString SentFlag() { return QStringLiteral("T"); }

}
