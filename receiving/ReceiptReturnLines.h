#pragma once
// The lines of a return authority on the receipt being entered (the window's
// RADetail, detail of the current document): what the vendor credits on
// each (quantity, unit, rate, amount, tax) and whether the line is completed
// on this receipt. Every change is mirrored at once into a receipt line of
// the return authority with the quantities and values negated, so that
// posting treats it like any other line; whether a line may carry a credit
// at all is its return type's (RACODE.credit).
//
// A changed line is stored with its mirror, its tax split and the receipt's
// totals in one transaction of the documents database (the order lines'
// entry, ReceiptLineRules::RunEntry); a failure rolls all of it back and
// shows the receipting rollback message. Refusals are exceptions carrying
// their message; the field keeps its value.

class PORecData;
class QString;
class TDataSet;
class TField;

class ReceiptReturnLines final {
public:
    // Binds the edit guard, the credit rules, the mirror and the calculated
    // Status to data's RADetail (before it is opened).
    explicit ReceiptReturnLines(PORecData& data);
    ReceiptReturnLines(const ReceiptReturnLines&) = delete;
    ReceiptReturnLines& operator=(const ReceiptReturnLines&) = delete;

    // TPORec.IsCreditReturnType: the return type exists and gives credit.
    bool IsCreditReturnType(int racode) const;

    // TPORec.ToggleRALineComplete (a double click on the return lines, which
    // must have the focus: gridFocused): a completed line is reopened with
    // its credit cleared; an open one completed with the credit its return
    // type gives (the whole quantity and amount, tax at its group's rate).
    void ToggleRALineComplete(bool gridFocused);

    // Status of a line: 4 when complete, else 3.
    static int LineStatus(bool complete);
    // A line completed on another receipt (read-only here).
    static bool CompletedElsewhere(bool complete, bool completedThisReceipt);
    // F1 topics of the return lines' express columns; 0 for another column.
    static int ExpressColumnHelpContext(const QString& field);

private:
    void BeforeEdit(TDataSet& line);
    void AfterPost(TDataSet& line);
    void ReturnTypeChange();
    void CreditQuantityChange();
    void CreditRateChange();
    void CreditAmountChange();
    void CreditQuantityValidate(TField& field);
    void CreditAmountValidate(TField& field);
    // The credit's tax at the line's tax group rate (tax interface on).
    void CreditTax();
    void CompletionRule();
    // Stores the line in edit with its mirror and the totals.
    void StoreLine();
    void MirrorLine();

    PORecData& data_;
};
