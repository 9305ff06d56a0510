/*
 * Fills a test company with two orders plus the receipt and invoice rows of the first, tied
 * together only by the key values repeated from row to row. Order headers go in through the
 * company object, all other rows through appendRow by table name. The amounts are literals that
 * have to agree across tables, so changing a quantity or rate means changing the header, line,
 * receipt and invoice figures with it.
 */
#pragma once
// The README's first order as the inquiries see it after the walk-through:
// received in part on receipt 000001, posted as Acme's invoice A-5501, and on
// a second receipt 000002 still waiting for its invoice (a delivery docket);
// beside it a committed order 000002 that nothing has received yet.

#include <QDate>

#include "data/host/HostKeyFormat.h"
#include "tests/returns/ReturnsTestRows.h"
#include "tests/orders/OrderEntryCompany.h"

namespace inquirytest {

using returnstest::Values;

using returnstest::appendRow;

inline void storeReceivedAndInvoicedOrder(OrderEntryCompany& company)
{
    // The revised amount is the sum of the four lines below: 216 + 822 + 128 + 150 = 1316.
    company.appendOrder({ { "ponumber", "000001" }, { "supplier", "ACME" }, { "supname", "Acme Lumber" },
        { "potype", "1" }, { "postatus", 4 }, { "committed", true }, { "porevisedamt", 1316.0 },
        { "podate", QDate(2026, 3, 2) } });
    const Values lines[] = {
        { { "polineno", 1 }, { "itemcode", "ANCHOR-1/2" }, { "description", "Wedge Anchor 1/2 x 4-1/4 in" },
            { "origqtyordered", 12 }, { "unitrate", 18.0 }, { "origextendedvalue", 216.0 },
            { "revextendedvalue", 216.0 }, { "qtyrecd", 12 }, { "valuereceived", 216.0 } },
        { { "polineno", 2 }, { "job", FormatJob(QStringLiteral("24-1002")) }, { "costcode", "06-10-100" },
            { "description", "2x6x10 SPF framing lumber" }, { "origqtyordered", 120 }, { "unitrate", 6.85 },
            { "origextendedvalue", 822.0 }, { "revextendedvalue", 822.0 } },
        { { "polineno", 3 }, { "equipment", FormatEquipment(QStringLiteral("EXC-002")) },
            { "itemcode", "GREASE-EP2" }, { "description", "EP2 Lithium Grease" }, { "origqtyordered", 2 },
            { "unitrate", 64.0 }, { "origextendedvalue", 128.0 }, { "revextendedvalue", 128.0 } },
        { { "polineno", 4 }, { "glaccount", "01-10-55000.00" }, { "description", "Safety signs and barricade tape" },
            { "origextendedvalue", 150.0 }, { "revextendedvalue", 150.0 } },
    };
    // Taken by copy, since the array is const and each line gains two more fields.
    for (Values line : lines) {
        line.push_back({ "ponumber", "000001" });
        line.push_back({ "poline", line.front().second });
        appendRow("podetail", line);
    }
    // This order gets no detail lines, and no receipt row refers to it; receipt 000002 shares its
    // number but belongs to order 000001.
    company.appendOrder({ { "ponumber", "000002" }, { "supplier", "ACME" }, { "supname", "Acme Lumber" },
        { "potype", "1" }, { "postatus", 2 }, { "committed", true },
        { "podate", QDate(2026, 3, 9) } });
    appendRow("recheader", { { "recnumber", "000001" }, { "supplier", "ACME" }, { "type", 3 },
                               { "reference", "A-5501" }, { "posted", true } });
    // Also posted, so the posted flag does not tell the two receipts apart; the type and the
    // invoice rows do.
    appendRow("recheader", { { "recnumber", "000002" }, { "supplier", "ACME" }, { "type", 1 },
                               { "reference", "D-2" }, { "posted", true } });
    appendRow("recdetail", { { "recnumber", "000001" }, { "ponumber", "000001" } });
    appendRow("recdetail", { { "recnumber", "000002" }, { "ponumber", "000001" } });
    appendRow("rectrans", { { "receiptlineno", 1 }, { "recnumber", "000001" }, { "ponumber", "000001" },
                              { "itemcode", "ANCHOR-1/2" }, { "qtyreceived", 6 }, { "valuereceived", 108.0 } });
    appendRow("rectrans", { { "receiptlineno", 2 }, { "recnumber", "000002" }, { "ponumber", "000001" },
                              { "itemcode", "ANCHOR-1/2" }, { "qtyreceived", 6 }, { "valuereceived", 108.0 } });
    // Only receipt 000001 is named in the invoice tables; a row here for 000002 would end its wait
    // for an invoice.
    appendRow("apindetail", { { "invoiceno", "A-5501" }, { "receiptno", "000001" }, { "supplier", "ACME" } });
    appendRow("apintrans", { { "invoicelineno", 1 }, { "invoiceno", "A-5501" }, { "receiptno", "000001" },
                               { "ponumber", "000001" }, { "itemcode", "ANCHOR-1/2" }, { "qtyreceived", 6 },
                               { "valuereceived", 108.0 } });
}

}
