/*
 * Carries an order line's codes, location and plain-text description over to a receipt line, field
 * by field under the same names.
 */
#include "receiving/ReceiptLineFromOrder.h"

#include "data/Uutils.h"
#include "platform/db/FieldAccess.h"

using fieldaccess::fieldOf;
using fieldaccess::text;

void CopyOrderLineIntoReceiptLine(const TDataSet& orderLine, TDataSet& receiptLine)
{
    for (const char* name : { "job", "extra", "costcode", "category", "itemcode", "polineno", "equipment",
             "equipcostcode", "glaccount", "poline", "taxgroup", "retentioncode" })
        fieldOf(receiptLine, name).SetValue(fieldOf(orderLine, name).Value());
    // A blank order location leaves the receipt line's own untouched, whereas the codes above are
    // copied even when blank.
    if (!text(orderLine, "location").trimmed().isEmpty())
        fieldOf(receiptLine, "location").SetAsString(text(orderLine, "location"));
    // Receipt lines hold 30 plain characters, whatever the company's
    // rich-text setting.
    fieldOf(receiptLine, "description").SetAsString(RichTextToPlain(text(orderLine, "description")).left(30));
}
