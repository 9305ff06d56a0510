#pragma once
// The rules of the invoice lines (APINTRANS) in the invoice window: the
// record guards (the invoice's claim, posted and voided invoices, lines
// that mirror a receipt line), the checks before a line is stored, the field
// rules of a line typed on the invoice (job, extra, cost code, category,
// equipment, item, account, tax group, value, unit, location, retainage and
// vendor item code), the defaults when a column is entered, and Delete Line.
// Field rules do nothing while the window's field events are off, except
// those that always keep a line's figures consistent (quantity, rate,
// add-on share, category key form, the retainage of a value).

#include <functional>

#include <QString>

class APInvData;
class TDataSet;
class TField;
class TtbDatabase;

// The retainage of an invoice line of that value and tax under rule: the
// order line's value and value received to date count when the line has one.
double InvoiceLineRetention(
    TtbDatabase& database, const QString& rule, double value, double tax, qint64 orderLine);

class InvoiceLineRules final {
public:
    explicit InvoiceLineRules(APInvData& data);

    // Installs the handlers on APINTrans and its fields.
    void Attach();
    // Captions, widths and edit masks of the line fields from the host terms
    // and the company's captions; fields of host features that are missing
    // are hidden and not offered. Run when the window opens.
    void PrepareFields();

    // The quick-add job dialog with the job in key form; false when it was
    // cancelled. Default: false.
    std::function<bool(const QString& job)> AddJob = [](const QString&) { return false; };
    // The "Add Extra" dialog; false when cancelled or failed. Default: false.
    std::function<bool(const QString& job, const QString& extra)> CreateExtra
        = [](const QString&, const QString&) { return false; };
    // TInvScreenDistributeTax for the current line (its tax rows in the
    // window's INVTAX); the window sets it. Default: nothing is shown.
    std::function<void()> ScreenDistributeTax = [] {};
    // Shows the grid's column (a refusal selects the offending column first).
    std::function<void(const QString& field)> FocusColumn = [](const QString&) {};

    // Set while a job change clears and defaults its dependants.
    bool Cascade = false;
    // Set when the user agreed to add the defaulted cost code from the
    // host's standard list; the cost-code check then adds it without asking.
    bool AddFromStandardList = false;

    // TAPInv.DefaultLineAccount / DefaultLineTaxGroup / RecalcLineValue.
    void DefaultLineAccount();
    void DefaultLineTaxGroup();
    void RecalcLineValue();
    // "&Delete Line": a line with a receipt is left alone; refused on a posted invoice.
    void DeleteLine();
    // Defaults when the focus enters a column of the current line.
    void ColumnEntered(const QString& field);

private:
    QString LineText(const char* name) const;
    void SetLine(const char* name, const QVariant& value);
    void Refuse(const char* column, const QString& message);
    bool HasReceipt() const;
    void CheckLineChangeable(const char* deniedOnPosted);
    // The item's, else the vendor's default cost code (may be empty).
    QString DefaultCostCodeCandidate() const;
    // Offers the candidate cost code for the line's job: filled in when the
    // job has it, else after the standard-list question (cleared on No when
    // clearOnNo).
    void OfferCostCode(const QString& candidate, const QString& question, bool clearOnNo);
    void ApplyTaxGroup();
    void ApplyRetention();

    void NewRecord(TDataSet& line);
    void BeforeInsert(TDataSet& line);
    void BeforeEdit(TDataSet& line);
    void BeforePost(TDataSet& line);
    void AfterPost(TDataSet& line);
    void BeforeDelete(TDataSet& line);
    void AfterDelete(TDataSet& line);

    void jobValidate(TField& field);
    void jobChange(TField& field);
    void extraValidate(TField& field);
    void extraChange(TField& field);
    void costcodeValidate(TField& field);
    void costcodeChange(TField& field);
    void categoryValidate(TField& field);
    void categoryChange(TField& field);
    void equipmentValidate(TField& field);
    void equipmentChange(TField& field);
    void equipcostcodeValidate(TField& field);
    void equipcostcodeChange(TField& field);
    void itemcodeValidate(TField& field);
    void itemcodeChange(TField& field);
    void glaccountValidate(TField& field);
    void glaccountChange(TField& field);
    void taxgroupValidate(TField& field);
    void taxgroupChange(TField& field);
    void valuereceivedChange(TField& field);
    void prorateamountChange(TField& field);
    void taxChange(TField& field);
    void uomChange(TField& field);
    void locationValidate(TField& field);
    void retentionruleValidate(TField& field);
    void retentionruleChange(TField& field);
    void SupplierItemCodeChange(TField& field);

    APInvData& data_;
    // The accepted form of the account typed last (the change rule writes it).
    QString acceptedAccount_;
};
