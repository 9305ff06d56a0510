#pragma once
// The stock step of a posted receipt line and its reversal: the item's most
// recent cost and last receipt date, the vendor's most recent price and, for
// a line received into stock (no job, no equipment), the quantities and
// values on hand and on order of the item and of its location, a stock
// transaction of type 1 and, for LIFO and FIFO items, a cost layer.
//
// Posting, unposting and the receipt import share these steps; they run
// inside the caller's transaction on the central database and throw what the
// tables throw, so the caller's rollback takes everything back.

#include <optional>

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>

#include "inventory/CostLayers.h"
#include "platform/db/Table.h"

class TDataSet;
class TQZDM;

using inventory::CostedByLayers;

// The unit cost a stocked line sets: its rate per stocking unit, else its
// value per stocking unit; nothing when neither can be worked out. Receipt
// and invoice lines name the three fields differently.
std::optional<double> LineUnitCost(
    const TDataSet& line, const char* rate, const char* factor, const char* units);

// The value a line brings into stock: its own value and its shares of the
// add-ons of its vendor and of other vendors.
double StockedValue(const TDataSet& line);

// What the stock step reads of a receipt line (RECTRANS), as stored.
struct ReceiptStockLine {
    QString item, job, equipment, location, order, description, account;
    qint64 receiptLine = 0;
    qint64 orderLine = 0;
    double rate = 0, factor = 0, units = 0, value = 0, prorated = 0, otherVendorsProrated = 0;
    double notReceived = 0;
    bool complete = false;

    static ReceiptStockLine Of(const TDataSet& line);
    // PostItemReceiptLine gives the line a stock transaction: it names an
    // item and no job or equipment.
    bool IntoStock() const;
    static bool IntoStock(const TDataSet& line);
};

// What the stock step reads of the receipt.
struct ReceiptStockContext {
    QString receiptNumber;
    QString vendor;
    // RECHEADER reference: the delivery docket or invoice number.
    QString reference;
    QDate recDate;
};

class ReceiptStock final {
public:
    // Opens the item, location, vendor-item, stock-transaction, layer and
    // order tables on module's database.
    explicit ReceiptStock(TQZDM& module);

    // PostItemReceiptLine for line (a RECTRANS row of the receipt) whose
    // document is of potype (5 a return authority). Stores the line with its
    // ictranid when it writes a stock transaction (a line in edit, or one
    // not holding that number already). Throws Exception naming
    // the line and the item when the item is not in the item master.
    void PostItemReceiptLine(TDataSet& line, const ReceiptStockContext& receipt, int potype);
    // The same for a line read before (its item code set), leaving the line
    // alone: the number of the stock transaction it wrote, 0 for none.
    qint64 PostItemReceipt(const ReceiptStockLine& line, const ReceiptStockContext& receipt, int potype);

    // ReverseItemReceiptLine: takes the stock effect of line back out (on
    // hand, on order, the stock transaction deleted, its layer emptied with a
    // kind-2 record and what had been issued of it taken from the other
    // layers; a negative line, which opened no layer, puts what comes back
    // on hand into a new layer). An item no longer on file is left alone.
    void ReverseItemReceiptLine(TDataSet& line, const QDate& recDate, int potype);

    // A receipt line's notrecqty: for a line this receipt completes, the
    // stocking units ordered and not received; never below 0 (an
    // over-receipt leaves nothing outstanding); 0 for any other line.
    static double NotReceivedUnits(bool complete, double unitsOrdered, double unitsReceived);

    // The stocking units an order line has ordered and received to date, as
    // a run that has just read it knows them: UnitsOffOrder then needs no
    // read of its own.
    void KnowOrderLine(const QString& order, qint64 line, double unitsOrdered, double unitsReceived);

    // The stock transaction number a line this step posts into stock is
    // expected to take when `before` such lines are posted ahead of it: the
    // numbers follow the last one this step wrote; 0 before it wrote one. A
    // line stored with it before its posting is not written again when the
    // guess holds; when it does not (another workstation's stock came
    // between, or the lines are posted in another order than they were
    // stored), the posting stores the number the line took.
    qint64 ExpectedStockTransaction(int before) const;

    // The message refusing a line whose item is not in the item master.
    static QString MissingItemMessage(const TDataSet& line);
    static QString MissingItemMessage(qint64 receiptLine, const QString& item);

private:
    // The line's location; blank: its order's stock location; blank too (or
    // no such order): the company's default location.
    QString LineLocation(const ReceiptStockLine& line);
    // Finds or appends the item at location, in edit: locations_ when it was
    // on file, newLocations_ when appended.
    TtbTable& EditLocation(const QString& item, const QString& location);
    // What the line of an order takes off order: its received units and, for
    // a line it completes, what will now never come, but never more than the
    // order line still had on order before this receipt (an over-receipt
    // takes off only what was ordered); a completing line takes exactly
    // that. The same at posting and unposting, which leave the order line's
    // to-date figures as they are.
    double UnitsOffOrder(const ReceiptStockLine& line);

    TQZDM& module_;
    TtbTable items_;
    // The item locations found by key, their key and figures alone; whole
    // ones for a location the item lacks.
    TtbTable locations_;
    TtbTable newLocations_;
    TtbTable vendorItems_;
    TtbTable stockTrans_;
    TtbTable layers_;
    TtbTable orders_;
    TtbTable orderLines_;
    struct OrderLineUnits {
        double ordered = 0;
        double received = 0;
    };
    QHash<QPair<QString, qint64>, OrderLineUnits> knownOrderLines_;
    // The last stock transaction number PostItemReceiptLine wrote; 0 for none.
    qint64 lastStockTransaction_ = 0;
    // The day stamped on every row the posting writes, read once: each read
    // of the clock's date looks the time zone up again.
    const QDate today_ = QDate::currentDate();
};
