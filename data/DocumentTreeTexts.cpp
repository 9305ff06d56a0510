#include "data/DocumentTreeTexts.h"

QString ReceiptNodeText(const QString& recnumber, const QString& reference)
{
    return QStringLiteral("Receipt ") + recnumber.trimmed() + QStringLiteral(" - ") + reference.trimmed();
}

bool ReceiptNodeHasInvoices(int receiptType) { return receiptType != 1; }

QString InvoiceNodeText(const QString& invoiceno) { return QStringLiteral("Invoice ") + invoiceno.trimmed(); }
