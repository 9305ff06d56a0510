/*
 * Builds the nodes of the return inquiry tree one level at a time. Each list function opens its
 * own read-only cursors, narrows one to the parent's number and turns its rows into nodes. A
 * node's key is what the next level down is asked for, so RA leads to receipts and receipts to
 * invoices.
 */
#include "returns/RAInquiryTree.h"

#include "data/DocumentTreeTexts.h"

#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "returns/RAReturnTypes.h"

namespace {

using fieldaccess::text;

// A read-only cursor over file in the order of indexFields.
void openOn(TtbTable& table, const char* file, const char* indexFields)
{
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(indexFields));
    table.SetReadOnly(true);
    table.Open();
}

}

RAInquiryNode RANode(const QString& ranumber, const QString& vendorName, int status)
{
    // Status 3 and above can be opened; 1 and 2 cannot.
    return { RAInquiryNode::Kind::RA, ranumber,
        QStringLiteral("RA ") + ranumber + QStringLiteral(" - ") + vendorName, 0,
        status >= RAStatus::ReceiptInProgress };
}

QList<RAInquiryNode> RAReceiptNodes(TtbDatabase& database, const QString& ranumber)
{
    TtbTable documents(&database);
    openOn(documents, "recdetail", "ponumber");
    TtbTable receipts(&database);
    openOn(receipts, "recheader", "recnumber");
    documents.SetRange({ ranumber }, { ranumber });
    QList<RAInquiryNode> nodes;
    for (documents.First(); !documents.Eof(); documents.Next()) {
        const QString number = text(documents, "recnumber");
        QString reference;
        int type = 0;
        // A receipt without a header row is still listed, with a blank reference and type 0.
        if (receipts.FindKey({ number })) {
            reference = text(receipts, "reference");
            type = receipts.FieldByName(QStringLiteral("type")).AsInteger();
        }
        nodes.append(
            { RAInquiryNode::Kind::Receipt, number, ReceiptNodeText(number, reference), 1, ReceiptNodeHasInvoices(type) });
    }
    return nodes;
}

QList<RAInquiryNode> RAInvoiceNodes(TtbDatabase& database, const QString& recnumber)
{
    TtbTable invoices(&database);
    openOn(invoices, "apindetail", "receiptno");
    invoices.SetRange({ recnumber }, { recnumber });
    QList<RAInquiryNode> nodes;
    for (invoices.First(); !invoices.Eof(); invoices.Next()) {
        const QString number = text(invoices, "invoiceno");
        nodes.append({ RAInquiryNode::Kind::Invoice, number, InvoiceNodeText(number), 2, false });
    }
    return nodes;
}

QString RAHeaderSortIndex(const QString& field)
{
    // The result is the spelling from this list, not the caller's: "Vendor" gives "vendor", while
    // "amount" gives an empty string.
    for (const char* sortable : { "ranumber", "vendor", "status", "job" })
        if (field.compare(QLatin1String(sortable), Qt::CaseInsensitive) == 0)
            return QLatin1String(sortable);
    return {};
}
