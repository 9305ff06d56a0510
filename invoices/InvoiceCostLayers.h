#pragma once
// The stock side of posting a supplier invoice and of taking it back: items
// typed on the invoice come into stock (a stock receipt, kind 1, with a cost
// layer for LIFO and FIFO items), receipt lines confirmed at another
// quantity or value are corrected (a receipt adjustment, kind 9, with
// records of kind 3 on the layers it changed), and value-only order lines
// confirmed for less than received are opened again.
//
// Everything runs inside the caller's transaction on the central database
// and throws what the tables throw; the caller rolls back. Layer work goes
// through receiving/ReceiptLayers, shared with the receipts.

#include <memory>

#include <QDate>
#include <QString>

#include "platform/core/Errors.h"

class TDataSet;
class TQZDM;

// The invoice header's figures the stock steps read.
struct InvoiceStockContext {
    QString invoice;
    QString vendor;
    QDate invDate;
};

// A receipt line's item, or its item at the location, is not on file: the
// posting is refused with this message, naming them.
class InvoiceStockRefusal : public Exception {
public:
    using Exception::Exception;
};

class InvoiceCostLayers final {
public:
    InvoiceCostLayers(TQZDM& module, InvoiceStockContext invoice);
    ~InvoiceCostLayers();
    InvoiceCostLayers(const InvoiceCostLayers&) = delete;
    InvoiceCostLayers& operator=(const InvoiceCostLayers&) = delete;

    // Books an invoice item line (APINTRANS) into stock: the item's and its
    // location's figures, a stock transaction and, for a layered item, its
    // layer. Returns the counter of the stock transaction written, 0 when the
    // item is not on file (nothing is written then).
    qint64 PostLineStock(const TDataSet& line);
    // Takes back what PostLineStock booked for the line. Throws Exception
    // with IssuedStockMessage when issues drew on the line's layer.
    void UnpostLineStock(const TDataSet& line);

    // Books what the invoice's confirmation changed of one receipt line
    // (RECTRANS): a receipt adjustment of its quantity and value, and the
    // change to its layers; the line is stored with the adjustment's counter
    // as its ictranidconf. Throws InvoiceStockRefusal when the item or its
    // location record is missing.
    void PostCostDifference(TDataSet& receiptLine);
    // Takes back what PostCostDifference booked for one receipt line: the
    // correction its ictranidconf names, and the link cleared.
    void UnpostCostDifference(TDataSet& receiptLine);
    // Reopens the order line (not completed) and its order (status 5 back to
    // 4) of a receipt line confirmed for less than received.
    void ReopenUnderConfirmedLine(const TDataSet& receiptLine);
    // Whether ReopenUnderConfirmedLine has anything to do for the receipt
    // line: a value-only order line confirmed for less than received.
    static bool UnderConfirmed(const TDataSet& receiptLine);

    static QString IssuedStockMessage();

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
    TQZDM& module_;
    InvoiceStockContext invoice_;
    // The day stamped on every row the posting writes, read once: each read
    // of the clock's date looks the time zone up again.
    const QDate today_ = QDate::currentDate();
};
