/*
 * Builds tree labels from trimmed values; number "12 " with a blank reference gives "Receipt 12 -
 * ", the separator staying.
 */
#include "data/DocumentTreeTexts.h"

#include "data/ReceiptKinds.h"

QString ReceiptNodeText(const QString& recnumber, const QString& reference)
{
    return QStringLiteral("Receipt ") + recnumber.trimmed() + QStringLiteral(" - ") + reference.trimmed();
}

bool ReceiptNodeHasInvoices(int receiptType) { return receiptType != ReceiptType::DeliveryDocket; }

QString InvoiceNodeText(const QString& invoiceno) { return QStringLiteral("Invoice ") + invoiceno.trimmed(); }
