#pragma once
// Confirming receipt lines on an invoice: the field rules of the receipt
// lines (confirmed quantity, rate, value, retainage code), the over-
// confirmation questions of the detail dialog, the before-post rule that
// mirrors a receipt line into its invoice line and corrects the order line
// from as received to as invoiced, and the window's commands over it (the
// toggle, Confirm All, the detail dialog's steps, removing a receipt). Also
// the invoice line's tax operations: the totals of its tax rows, the reset
// to a single tax, the add-on tax of the rows and its balancing.
//
// Every user action is one transaction of the company's database: the
// questions come before it and the tax dialogs after its commit; a failure
// rolls everything back, shows the rollback message and re-reads the
// window's tables. Runs without a display.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QString>

class APInvData;
class TDataSet;
class TField;
class TtbTable;

// The over-confirmation kinds of CheckOverConfirmation.
enum class ConfirmedFigure { Quantity = 1, Rate = 2, Value = 3 };

class InvoiceConfirmation final {
public:
    explicit InvoiceConfirmation(APInvData& data);
    ~InvoiceConfirmation();
    InvoiceConfirmation(const InvoiceConfirmation&) = delete;
    InvoiceConfirmation& operator=(const InvoiceConfirmation&) = delete;

    // Installs the handlers on the receipt lines and their fields.
    void Attach();

    // --- the window's switches (field events off and batch update are APInvData's) ---
    bool DetailOpen = false;
    bool ValueFromQuantityAndRate = false;
    bool ConfirmingAll = false;
    bool TaxesDistributed = false;
    // Given at most once while the program runs.
    static bool RateWarningGiven;

    // The tax dialog of the current receipt line, its invoice line found
    // (TInvDistributeTax); the window sets it. Default: nothing is shown.
    std::function<void()> DistributeTax = [] {};
    // A confirmed figure the user declined in the detail dialog (No to an
    // over-confirmation, Cancel to the stock warning): the dialog's box of
    // that field shows the figure as it was before the change again, so the
    // refused value is not offered again at the next Tab. The window sets
    // it while the dialog is open. Default: nothing.
    std::function<void(const QString& field)> ShowFigureAgain = [](const QString&) {};

    // --- commands --------------------------------------------------------------------
    // TAPInv.ToggleLineConfirmation. gridFocused: the receipt grid has the
    // focus (only then is the line changed). Returns false when the action
    // failed and was rolled back.
    bool ToggleLineConfirmation(bool gridFocused = true);
    // ConfirmAllClick: the current receipt's open lines and those confirmed
    // on this invoice, at the received figures.
    bool ConfirmAll();
    // DetailBtnClick up to the dialog: refusals, the line filled with the
    // received figures (in edit) and the detail-dialog switch set. Returns
    // false when the dialog is not to be shown.
    bool BeginDetail(bool gridFocused = true);
    // The detail dialog's OK: confirmed, stored (rule A or B) in one action.
    bool ApplyDetail();
    // The detail dialog's Cancel: the confirmation cleared, the line left in
    // edit so that storing it removes an existing invoice line.
    void CancelDetail();
    // After the dialog, whichever way it closed.
    void EndDetail();
    // Stores the line of a cancelled detail when it is still in edit (rule C).
    bool StorePendingLine();
    // "Distribute Taxes" of the receipt grid.
    void EditLineTaxes();
    // "Delete receipt from invoice" after the question: the receipt's lines
    // confirmed on this invoice unconfirmed (rule C), the invoice's lines of
    // that receipt deleted, the receipt open for invoicing again and its
    // link removed, in one action.
    bool RemoveReceipt(const QString& receiptNumber);

    // --- rules ---------------------------------------------------------------------------
    // TAPInv.CheckOverConfirmation: true when the user refuses.
    bool CheckOverConfirmation(ConfirmedFigure kind, double receivedValue, double receivedRate,
        double receivedQuantity, double confirmedValue, double confirmedRate, double confirmedQuantity);
    // TAPInv.SumLineTaxes over the found invoice line's rows.
    void SumLineTaxes();
    // TAPInv.ResetConfirmedLineTax for the current receipt line.
    void ResetConfirmedLineTax();
    // TAPInv.ProrateRowAddonTax on the current tax row.
    void ProrateRowAddonTax(double ratePercent);
    // TAPInv.BalanceAddonTax over the found invoice line's rows.
    void BalanceAddonTax();
    // Finds the invoice line of the current receipt line (by receipt line
    // number); the line is then InvoiceLine().
    bool FindInvoiceLine();
    TtbTable& InvoiceLine();
    // The tax rows of the found invoice line (a range of the window's INVTAX).
    void ShowLineTaxRows();
    // Rewrites the found line's rows after a distribution: their add-on tax
    // from their types' rates, balanced to the receipt line's, and the
    // line's totals summed.
    void SettleLineTaxRows();

    // The received rate of the current receipt line: recrate, else received
    // value ÷ received quantity.
    double ReceivedRate() const;
    // Status picture: 1 confirmed here, 2 elsewhere, 0 not.
    int LineStatus() const;

private:
    void confirmedqtyChange(TField& field);
    void confirmedrateChange(TField& field);
    void confirmedvalueChange(TField& field);
    void confirmedqtyValidate(TField& field);
    void confirmedrateValidate(TField& field);
    void confirmedvalueValidate(TField& field);
    void retentioncodeValidate(TField& field);
    void retentioncodeChange(TField& field);
    // The user declined the new value of field: its box shows the old one
    // again and the change is refused (EAbort).
    [[noreturn]] void DeclineFigure(const TField& field);
    void BeforeEdit(TDataSet& line);
    void BeforePost(TDataSet& line);
    void CalcFields(TDataSet& line);

    void ComputeRetention(bool override);
    void ConfirmInFull();
    void CheckLineChangeable(const char* posted, const char* voided, bool sentAsPosted) const;
    bool ConfirmedElsewhere() const;
    bool FindOrderLine();
    // The receipt lines this invoice has lines of, as stored now.
    std::unordered_set<qint64> InvoicedReceiptLines() const;
    // Whether the current receipt line may have an invoice line to find.
    bool MayBeInvoiced();
    void SplitSingleTax();
    bool DistributionAsked() const;
    void CopyReceiptTaxRows();
    // The fields of the receipt line and of the found invoice line by name,
    // looked up once: the rules run for every line of a receipt.
    TField& Line(const char* name);
    TField& Inv(const char* name);
    // Runs change in one transaction with the totals; on failure rolls back,
    // re-reads the tables and shows the rollback message.
    bool RunAction(const std::function<void()>& change);

    APInvData& data_;
    std::unique_ptr<TtbTable> invoiceLine_;
    std::unique_ptr<TtbTable> orderLine_;
    std::unique_ptr<TtbTable> receiptTax_;
    std::unique_ptr<TtbTable> receiptHeader_;
    // Receipt lines whose tax dialog opens once the action is committed.
    std::vector<long long> distributions_;
    // The confirmed quantity changed: the line's tax rows are reset when it is stored.
    bool resetTaxPending_ = false;
    // The line carried the received figures as its confirmed ones when the detail opened.
    bool confirmedUnchanged_ = false;
    bool inAction_ = false;
    // While Confirm All stores its lines: the receipt lines invoiced, read
    // once, so that a line without an invoice line is not sought for one.
    std::optional<std::unordered_set<qint64>> invoicedLines_;
    std::unordered_map<const char*, TField*> lineFields_, invoiceLineFields_;
    TField* statusField_ = nullptr;
    TField* confirmedField_ = nullptr;
    TField* confirmedHereField_ = nullptr;
};
