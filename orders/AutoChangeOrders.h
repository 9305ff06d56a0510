#pragma once
// Automatic change orders after a receipt, without a window (the form
// TPOVarAuto shows them): an order a receipt completed with a received value
// other than its ordered value gets a change order of the difference, so
// that its revised value ends equal to what was received; small ones are
// committed at once under the company's auto-commit rule. The same work
// closes out unit-rate orders: their over-receipts become committed change
// orders, and an order the user confirms complete is marked so.
//
// Each change order is created in one transaction (header, the order's
// lastvarno, rows, totals) and committed in another. A commit, close-out or
// completion that fails is rolled back, and the status column, the summary
// or a message names the order while the error goes to the error log.

#include <functional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "orders/ChangeOrderCommit.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/db/Table.h"

namespace orders {

// How an automatic change order is written.
struct AutoChangeOrderSpec {
    QDate date; // povardate
    bool automatic = true; // autocoorder
    // A unit-rate close-out: only over-receipts of open lines and any
    // difference of completed lines get a change line.
    bool unitRateCloseOut = false;
    // The change line's unit rate: its value over its quantity (no rate for
    // a quantity of 0) when true; the line's rate of the last receipt when
    // false.
    bool rateFromValue = false;
};

// Creates the change order of the order current in orders (POHEADER) for
// every line whose received value differs from its revised value: the first
// free change-order number, the order's lastvarno, the lines and the
// totals. Runs inside the caller's transaction; returns its number.
QString CreateAutoChangeOrder(TtbDatabase& database, TtbTable& orders, const AutoChangeOrderSpec& spec);

// Marks the change order committed and commits it into its order as kind
// says, inside the caller's transaction. Throws Exception when the change
// order or the order is missing.
void CommitChangeOrderInto(
    TtbDatabase& database, const QString& order, const QString& changeOrder, ChangeCommitKind kind);

// The tables change orders are created and committed through, opened once
// so that a run over many orders does not open and position them again for
// each (each open reads a batch). Every use sets the range or seeks the key
// it needs. After a failed order they may hold stale batches or an edit:
// the caller drops them then.
struct ChangeOrderTables {
    explicit ChangeOrderTables(TtbDatabase& database);
    TtbDatabase& database;
    TtbTable orders; // POHEADER by ponumber
    TtbTable changeOrders; // POVAR by ponumber;povarno
    TtbTable lines; // PODETAIL by ponumber;polineno
    TtbTable rows; // POVARDET by ponumber;povarno;polineno, appended to
    QuantitiesOnOrder quantities;
};

// CreateAutoChangeOrder and CommitChangeOrderInto at once, inside the
// caller's transaction, for the order current in tables.orders whose lines
// tables.lines has in range: one walk of the lines writes each change row
// and applies it, and the change-order header is written once, committed.
// Returns its number.
QString CreateCommittedChangeOrder(ChangeOrderTables& tables, const AutoChangeOrderSpec& spec, ChangeCommitKind kind);

// A row of the order list: the order number, the change value as the
// receipt computed it (two decimals) and the status written here.
struct AutoChangeOrderRow {
    QString order;
    QString changeValue;
    QString status;
};

// The statuses of the order list.
inline const QString kOrderNotComplete = QStringLiteral("Order is not complete.");
inline const QString kUncommittedChangeOrders = QStringLiteral("Uncommitted COs Exist");
inline const QString kChangeOrderCreated = QStringLiteral("Change Order Created");
inline const QString kChangeOrderNotCommitted = QStringLiteral("Change Order Created, not committed");
inline const QString kOrderNotFound = QStringLiteral("Order does not exist.");

class AutoChangeOrders final {
public:
    // database: the documents database (KQDATA).
    explicit AutoChangeOrders(TtbDatabase& database);

    // The list's header row and its rows, filled by the caller.
    const QStringList Header { QStringLiteral("Order Number"), QStringLiteral("Change Value"),
        QStringLiteral("Status") };
    std::vector<AutoChangeOrderRow> Orderlist;
    // The date of every change order created (the receipt's date).
    QDate ChangeOrderDate;
    // POCTRL autocommit and maxcovalue, as the receipt posting loaded them.
    bool COAutoCommit = false;
    double MaxAutoCOValue = 0;
    // The unit-rate orders to close out.
    QStringList UnitRateCloseOutList;
    // Where the error of a rolled-back commit, close-out or completion goes;
    // the form writes it to the error log.
    std::function<void(const QString& message)> LogError;

    // Works through the order list, giving each row with an order number its
    // status (above), then shows the summary (information). Throws when a
    // change order cannot be created: that change order is rolled back
    // whole, and the rows before it keep their statuses.
    void GenerateChangeOrders();
    // The summary text of the last GenerateChangeOrders.
    QString Summary() const { return summary_; }
    // One transaction for the whole close-out list; a failure rolls it all
    // back, names the orders in an error message and logs the error.
    void CloseOutUnitRateOrders();
    // Every line of the order completed and the order Complete (5), in one
    // transaction; a failure is rolled back, named and logged.
    void MarkOrderComplete(const QString& order);

private:
    // Commits it in a transaction of its own; false (logged) when rolled back.
    bool CommitAutoChangeOrder(const QString& order, const QString& changeOrder);
    void ReportFailure(const QString& what, const QString& error);

    TtbDatabase& database_;
    QString summary_;
};

}
