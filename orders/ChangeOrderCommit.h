#pragma once
// Committing a change order into its order, shared by the change-order
// window's Commit, the automatic change orders a receipt leaves and the
// close-out of unit-rate orders: the change rows move into the order lines
// (revised quantity, stocking units, value, completion, factor, unit rate,
// unit, line sequence), the stock lines move the quantities on order, and
// the order header takes the change's value, tax and status. Everything
// runs inside the caller's transaction; nothing here commits or rolls back.

#include <functional>
#include <optional>

#include <QHash>
#include <QString>

class QuantitiesOnOrder;
class TDataSet;
class TtbDatabase;

namespace orders {

// One POVARDET row as a commit applies it.
struct ChangeRow {
    double qtyordered = 0;
    double qtyordinsum = 0;
    double extendedvalue = 0;
    double convfactor = 1;
    QString unitofmeasure;
};
// By order line id (polineno).
using ChangeRows = QHash<qint64, ChangeRow>;

// The change row the current POVARDET record of rows holds.
ChangeRow ReadChangeRow(const TDataSet& rows);
// The rows of change order (order, changeOrder), read through a cursor of
// their own.
ChangeRows ReadChangeRows(TtbDatabase& database, const QString& order, const QString& changeOrder);
// The same through rows, an open POVARDET table in the order of
// ponumber;povarno;polineno, whose range it leaves on that change order.
ChangeRows ReadChangeRows(TDataSet& rows, const QString& order, const QString& changeOrder);

// How a commit treats the lines and the order header.
enum class ChangeCommitKind {
    // The window's Commit: a line is complete when its received value equals
    // its revised value; a line complete before the commit moves the stock
    // by the stocking units it still awaits; the order becomes Complete (5)
    // when every line is done, and a Complete order goes back to 4 otherwise.
    Entry,
    // An automatic change order after a receipt: only lines not yet complete
    // move stock; every changed line becomes complete; the order goes from
    // Partially Received (4) to Complete (5) when every line is done.
    Automatic,
    // The close-out of a unit-rate order: every changed stock line moves
    // stock; completion and the order's status stay as they are.
    CloseOut,
    // The change order of an order being closed: only lines not yet
    // complete move stock (the location row created when missing, even for
    // an item not on file); every changed line becomes complete; a Complete
    // (5) order goes back to 4, the close itself completing it.
    Close,
};

// The highest line sequence (poline) among the order's lines, read through
// a cursor of its own.
int HighestLineSequence(TtbDatabase& database, const QString& order);

// Applies row to line, an order line being edited or appended (posted by
// the caller), as ApplyChangeRows applies a row to each line it changes:
// revised quantity, stocking units, value, completion, factor, rate, unit,
// the quantities on order of a stock line, and a line sequence (from
// nextSequence) for a line that has none. Returns whether the line leaves
// the order undone: not complete, with a revised value other than 0.
bool ApplyChangeRow(TDataSet& line, const ChangeRow& row, ChangeCommitKind kind, QuantitiesOnOrder& quantities,
    const std::function<int()>& nextSequence);

// Applies rows to every record of lines (the order's PODETAIL lines, in
// line-id order; each changed one is put in edit and posted) and moves the
// quantities on order of the changed stock lines. A line added by the change
// order (poline 0) gets the next line sequence after the order's highest
// (highestLine, asked once when the first such line comes). Returns whether
// the order is done: no line is left incomplete with a revised value other
// than 0.
bool ApplyChangeRows(TDataSet& lines, const ChangeRows& rows, ChangeCommitKind kind,
    QuantitiesOnOrder& quantities, const std::function<int()>& highestLine);
// The same with each line's row given by rowOf (called once per line, on
// it, before it is edited; nothing for a line the change order leaves), so
// that a change order can be written and applied in one walk of the lines.
bool ApplyChangeRows(TDataSet& lines, const std::function<std::optional<ChangeRow>(TDataSet& line)>& rowOf,
    ChangeCommitKind kind, QuantitiesOnOrder& quantities, const std::function<int()>& highestLine);

// The limit the commit of a change order is held to, for the user: the
// commitment limit under advanced approval, else the change-order approval
// limit (the user's limits loaded from the users' file first). The window's
// Commit and the change-order import's commit both hold it.
double ChangeOrderCommitLimit(const QString& user);

// The order header (positioned on the order, or in edit on it) takes a
// change of amount and tax: nothing at all for an amount of 0; else the
// status as kind says, porevisedamt += amount and revtaxtotal += tax, posted.
void ApplyChangeOrderToOrder(
    TDataSet& header, double amount, double tax, bool orderDone, ChangeCommitKind kind);

}
