#pragma once
// The rules of an order line on the receipt being entered: what typing a
// quantity, unit, rate, value or percent complete on it does (the tolerance
// check, RecalcReceiptLine with the back-order decision, the line's tax and
// retainage), and the line post that writes its receipt line (RECTRANS).
//
// The order line carries two sets of figures: this receipt's working fields
// (qtythistran, valuethistran, unitsrecsumttt, txrecamttt, retheldthistran)
// and the to-date fields (qtyrecd, valuereceived, unitsrecinsum, txrecamt,
// retheld), which include every pending receipt. Each change takes this
// receipt's share out of the to-date fields exactly as it was put in and puts
// the new share in after the share is final, so that the to-date fields
// always equal the earlier receipts plus this receipt's stored line.
//
// Each entry is one transaction of the documents database: questions are
// asked before it, the tax-distribution dialog after its commit. A failure
// rolls it back, shows "An error occurred during receipting. Your database
// has been rolled back." and leaves the order line and receipt line as they
// were.

#include <functional>
#include <vector>

class PORecData;
class TDataSet;
class TField;

// This receipt's share of an order line's to-date fields.
struct ReceiptShare {
    double value = 0;
    double units = 0; // stocking units
    double tax = 0;
    double retention = 0;
};

class ReceiptLineRules final {
public:
    // Binds the field rules, the line post and the receipt line's tax events
    // to data's order lines and receipt lines.
    explicit ReceiptLineRules(PORecData& data);
    ReceiptLineRules(const ReceiptLineRules&) = delete;
    ReceiptLineRules& operator=(const ReceiptLineRules&) = delete;

    // true to reject the entry of kind (1 quantity, 2 unit, 3 rate, 4 value)
    // whose typed figure is entered; asks the user on a warning.
    bool CheckReceiptTolerance(int kind, double entered);
    // Recomputes the current order line after an entry of kind (1 quantity,
    // 2 unit rate, 3 unit of measure, 4 value) and stores it in one
    // transaction with its receipt line and the receipt's totals.
    void RecalcReceiptLine(int kind);
    // This receipt's retainage on the current order line (with its share of
    // the tax); sets retheldthistran.
    void ReceiptLineRetention();
    // Percent complete typed for the current order line: this receipt's value
    // becomes what brings the value to date to that percentage of the line.
    void SetPercentComplete(double percent);
    // What the receipt line of the current order line holds (nothing when
    // this receipt has none): the share it put into the to-date fields.
    ReceiptShare StoredShare();

    // The to-date fields of line lose (sign -1) or gain (+1) share; a
    // conversion factor of 0 is stored as 1 first.
    static void MoveShare(TDataSet& line, const ReceiptShare& share, int sign);
    // The share of the working fields of an order line.
    static ReceiptShare WorkingShare(const TDataSet& line);
    // The tax of this receipt on the line: valuethistran at its group's rate
    // (four decimals); nothing when the tax interface is off or the group unknown.
    static bool ComputeLineTax(TDataSet& line);

    // Runs change as one transaction (the totals recomputed inside it),
    // then the distributions it asked for. On failure: rolled back, the
    // order line's edit cancelled, the views re-read and the rollback
    // message shown; returns false.
    bool RunEntry(const std::function<void()>& change);
    // The tax of the window's current receipt line as it is stored (order
    // lines and return lines alike): with the tax interface on and a tax on
    // the line, the single-tax split (always for a line just appended), and
    // with taxes split by type the multi-tax mark and the distribution after
    // the entry's commit when the user's prompt asks for it.
    void ReceiptLineTax(bool appended);

private:
    void BindFields();
    void QuantityValidate(TField& field);
    void QuantityChange(TField& field);
    void UnitValidate(TField& field);
    void RateValidate(TField& field);
    void ValueValidate(TField& field);
    void PercentChange(TField& field);
    void LineBeforeEdit(TDataSet& line);
    void LineBeforePost(TDataSet& line);
    void LineAfterPost(TDataSet& line);
    void ReceiptLineTaxChange(TField& field);
    void ReceiptLineBeforeDelete(TDataSet& line);
    // A check of kinds 1, 3 and 4 runs for the column being typed in.
    bool ChecksField(const TField& field) const;
    void DecideBackorder();

    PORecData& data_;
    // Receipt lines whose tax is distributed once the entry is committed.
    std::vector<long long> distributions_;
    bool inEntry_ = false;
};
