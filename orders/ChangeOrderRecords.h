#pragma once
// The code values of change orders (POVAR, POVARDET and the note and
// attachment files hanging on them) and the arithmetic that ties a change
// order's rows to the order lines they change. The layouts are the table
// definitions POVAR, POVARDET, POVARDNT, POVATCH and POVDATCH; the change
// being entered on a line lives in the line's working fields (qtythistran,
// thistranunitrate, valuethistran, uomthistran, convfactthistran).

#include <QString>
#include <QStringList>

namespace orders {

// POVAR postatus.
namespace ChangeOrderStatus {
    inline constexpr int Pending = 1;
    inline constexpr int Committed = 2;
    inline constexpr int Voided = 3;
}
// "Pending", "Committed", "Voided"; empty for any other code (CStatus).
QString ChangeOrderStatusName(int postatus);

// POVAR status, the reporting status of subcontract change orders.
namespace ReportingStatus {
    inline constexpr int Pending = 1;
    inline constexpr int Approved = 2;
    inline constexpr int Denied = 3;
}
// "Pending", "Approved", "Denied" at positions 0 to 2 (code - 1).
const QStringList& ReportingStatusNames();
// The name of a code; empty for any other code.
QString ReportingStatusName(int status);

// The stored form of change-order number n: right-justified to 5 ("    1").
QString ChangeOrderNumberText(int number);
// The whole number a stored change-order number stands for; 0 when none.
int ChangeOrderNumberValue(const QString& povarno);

// Change orders numbered 1 to this are looked at for uncommitted ones before
// a new one is made.
inline constexpr int kUncommittedCheckLimit = 200;

// What a stored change row moves in stocking units.
struct StockingChange {
    double convfactor = 1;
    double qtyordinsum = 0;
};
// The row's conversion factor is the change's, else the line's, else 1; the
// stocking change is the line's revised quantity after the change in
// stocking units less before it: (qtythistran + revqtyordered) x convfactor -
// conversionfactor x revqtyordered. A different unit recomputes the whole
// line, not the change alone.
StockingChange ChangeInStockingUnits(
    double qtythistran, double revqtyordered, double convfactthistran, double conversionfactor);

// RecalcChangeValue: the whole revised line at the change's rate less the
// line at its present rate, rounded to 4 decimals.
double ChangeValue(double revqtyordered, double qtythistran, double thistranunitrate, double unitrate);

// The filter of PODETAIL that shows an order as committed: its own lines and
// the lines of change orders committed into it. A line a change order adds
// (povarid) stands at line 0 until that change order's commit numbers it.
QString CommittedOrderLinesFilter();

}
