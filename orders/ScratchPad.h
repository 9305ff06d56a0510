#pragma once
// The scratch pad of an order line: PODETSCR rows of the line (in sequence
// order) on which the buyer works out a lump sum as rate times up to three
// quantities, and hands the total to the line. Order entry and the order card
// share the rows, the guards and the arithmetic; they differ in the cap of a
// row's amount, in whether a row's action (1 add, 2 subtract) enters the
// total, and in the rule that hands the total to the line when the pad closes
// (the card's rule lives with the card, POCardData).
//
// No window: the drop-down grid (UPOScratchPad) shows Rows.

#include <functional>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

enum class ScratchPadKind { OrderEntry, OrderCard };

// The largest amount order entry stores for a row.
inline constexpr double kScratchAmountCap = 9999999999.0;

// rate x q1 x q2 x q3, each factor that is 0 counting as 1; order entry
// stores a product above kScratchAmountCap as the cap, the card has no cap.
double ScratchRowAmount(double rate, double q1, double q2, double q3, ScratchPadKind kind);

class POScratchPad final {
public:
    // header: POHEADER on the order; line: its PODETAIL lines, whose current
    // record the rows follow (lineSource is its data source). lockOrder claims
    // the order for the session or throws. committing: true while order entry
    // commits (no approval guards then); may be null.
    POScratchPad(TtbDatabase& database, TDataSet& header, TDataSource& lineSource, ScratchPadKind kind,
        std::function<void()> lockOrder, const bool* committing = nullptr);

    TtbTable Rows;
    TDataSource dsRows { &Rows };

    // Opens the rows (detail of the current line on polineno) with their
    // handlers. Throws what opening throws.
    void Open();

    // Order entry: the sum of the amounts of the line's rows. The card: the
    // amounts of rows with action 1 less those with action 2.
    double Total() const;

    // Order entry's opening check: a line with an empty description and no
    // value this transaction refuses (information message, false); a line
    // being inserted is stored first so that its rows have a stored line id.
    bool OpenForOrderEntry();
    // Order entry's closing rule: for an order whose postatus is at most 1
    // and a line whose quantity or rate is 0, the line enters edit and, when
    // the total is not 0, takes it as its value.
    void CloseForOrderEntry();

    // The card's click on the "action" title: the current row's action
    // toggles between 1 (add) and 2 (subtract) and the row is stored.
    void ToggleAction();

    // Row guards (also installed as the handlers of Rows).
    void RowBeforeEdit(TDataSet& row);
    void RowBeforeInsert(TDataSet& row);
    void RowBeforeDelete(TDataSet& row);

    // Called after every stored or deleted row (the footer's total).
    std::function<void(double total)> TotalChanged;

private:
    void RefuseForOrderState(bool voidedBeforeCommitted);
    void RowAmountChange(TField& field);

    TDataSet& header_;
    TDataSource& lineSource_;
    ScratchPadKind kind_;
    std::function<void()> lockOrder_;
    const bool* committing_;
};
