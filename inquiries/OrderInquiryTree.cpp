/*
 * Builds the captions of an order's tree nodes and of the change-order tab, and tells from the
 * order status whether receipts belong under the node.
 */
#include "inquiries/OrderInquiryTree.h"

#include "orders/OrderRecords.h"

QString OrderNodeText(const QString& ponumber, const QString& supname, const QString& podate)
{
    return HistoryOrderNodeText(ponumber, supname) + QStringLiteral(" - ") + podate.trimmed();
}

QString HistoryOrderNodeText(const QString& ponumber, const QString& supname)
{
    return QStringLiteral("PO ") + ponumber.trimmed() + QStringLiteral(" - ") + supname.trimmed();
}

bool OrderNodeHasReceipts(int postatus) { return postatus >= orders::OrderStatus::ReceiptInProgress; }

QString ChangeOrderTabCaption(const QString& changeOrderTerm)
{
    if (changeOrderTerm.isEmpty())
        return QStringLiteral("Change Orders");
    // For example, "variation" becomes "Variations"; letters after the first keep their case.
    return changeOrderTerm.left(1).toUpper() + changeOrderTerm.mid(1) + u's';
}
