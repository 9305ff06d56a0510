#pragma once
// The rules of a stock transfer line (ICTFRS) as the entry window edits it:
// the carried reference, locations and date of new lines, the item's cost at
// the shipping location and its price-list price, the over-stock check by
// costing method, the accounts filled when the line is stored, and the
// pending LIFO/FIFO quantity (ITEMLOCS.lifofifopending at the shipping
// location) that always equals what the stored lines of the item hold there.
//
// TransferLineRules attaches its handlers to the window's table of lines and
// keeps the look-up tables they read; the failures the user must see are
// Exception with the window's texts, a refusal after a question EAbort.

#include <QDate>
#include <QString>

#include "inventory/StockIssueLines.h"
#include "inventory/StockLineFields.h"
#include "platform/db/Table.h"

class TQZDM;

namespace inventory {

class TransferLineRules final {
public:
    // lines: a table on ICTFRS, closed; the handlers stay attached for its
    // life. batch: the batch the lines belong to. batchDate: the batch's
    // date, the first line's transfer date.
    TransferLineRules(TQZDM& module, TtbTable& lines, int batch, const QDate& batchDate);

    // The item was chosen or the shipping location changed under it: unit
    // cost by costing method (standard, last, else the location average or
    // the most recent cost; a LIFO or FIFO line with a quantity the cost its
    // posting will take from the layers), the stocking unit with factor 1,
    // both accounts cleared, the price-list price.
    void ItemChosen();
    // The price of the line's item on its price list, when it has one.
    void CheckPrice();
    // Refuses (EAbort after the question) a quantity x factor over what the
    // shipping location has available; a negative quantity with Exception.
    void CheckQuantity(double quantity, double factor, bool quantityTyped);

    // The carried values of the last line stored, empty until one is.
    QString CarriedReference, CarriedShipping, CarriedReceiving;
    QDate CarriedDate;

private:
    void attach();
    void beforePost();
    void adjustPending(int sign);
    void recalcCost();

    TtbTable& lines_;
    const int batch_;
    const QDate batchDate_;
    StockLineLookups lookups_;
    // Item locations, for the quantity available.
    TtbTable stock_;
    IssueAccountMemo accounts_;
    bool cancellingEdit_ = false;
    bool costing_ = false;
};

// Deletes the lines of the batch current in batches (ICTFRSBTCH), taking
// each LIFO/FIFO line's quantity off the pending quantity at its shipping
// location, and marks the batch Deleted, in one transaction.
void DeleteTransferBatch(TtbTable& batches);

}
