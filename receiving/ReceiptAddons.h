#pragma once
// The add-on charges of the receipt being entered (RECADDCHG): the field
// rules of an add-on, its account and tax-group defaults, and storing and
// deleting it. A coded add-on (not prorated) is mirrored by one receipt line
// (RECTRANS with recaddonid = the add-on's lineno) so posting, invoicing and
// the tax split treat it like any other line; a prorated one has none and is
// spread over the lines by RecalcReceiptTotals.
//
// Storing or deleting an add-on is one transaction of the documents database
// with its mirror line, the mirror's tax rows and the receipt's totals; the
// tax-distribution dialog the store asks for opens after the commit.
//
// Refusals are exceptions carrying the message; the field keeps its old
// value or the store is refused.

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

class PORecData;
class TDataSet;
class TField;

class ReceiptAddons final {
public:
    // Binds the rules to data's RecAddons and its fields.
    explicit ReceiptAddons(PORecData& data);
    ReceiptAddons(const ReceiptAddons&) = delete;
    ReceiptAddons& operator=(const ReceiptAddons&) = delete;

    // The current add-on's account from the host rules over its coding and
    // the receipt's vendor.
    void DefaultAddonAccount();
    // The current add-on's tax group likewise (its tax follows).
    void DefaultAddonTaxGroup();

    // "&New": appends an add-on (the one in edit is stored first).
    void NewAddon();
    // Stores the add-on in edit, if any.
    void StoreAddon();
    // "&Delete": an add-on being inserted is cancelled; on a posted or
    // voided receipt nothing happens; otherwise the add-on and its mirror
    // line go.
    void DeleteAddon();
    // Positions the receipt lines on the current add-on's mirror line; false
    // when it has none.
    bool LocateMirror();
    // "Distribute &Taxes" is offered: the receipt has add-ons, the current
    // one is coded, has its mirror line and the host splits taxes by type.
    bool DistributeTaxesOffered();

    // Defaults offered as the user enters a column of the current add-on:
    // category (the cost code's description, the vendor's category), cost
    // code (the add-on's or vendor's default) and equipment cost code (the
    // item's).
    void ColumnEntered(const QString& field);

    // The quick-add job dialog with the job in key form; false when it was
    // cancelled. Default: false.
    std::function<bool(const QString& job)> AddJob = [](const QString&) { return false; };
    // The "Add Extra" dialog; false when cancelled or failed. Default: false.
    std::function<bool(const QString& job, const QString& extra)> CreateExtra
        = [](const QString&, const QString&) { return false; };

    // The company's default add-on columns (PO.ini section "RecAddons" in
    // the data folder, the fields the add-ons have, in file order); without
    // the file or section the amount and prorate columns.
    QStringList DefaultAddonColumns() const;
    // F1 by column of the add-on grid; 0 for a column without its own topic.
    static int AddonColumnHelpContext(const QString& field);

private:
    void NewRecord(TDataSet& addon);
    void BeforeInsert(TDataSet& addon);
    void BeforeEdit(TDataSet& addon);
    void BeforePost(TDataSet& addon);
    void AfterPost(TDataSet& addon);
    void BeforeDelete(TDataSet& addon);
    void AfterDelete(TDataSet& addon);
    // The add-on's coded receipt line: refreshed, or appended when it has none.
    void WriteMirror(long long lineNo);
    void DeleteMirror(long long lineNo);
    void Recalc(bool afterStore);
    // The store's or delete's own transaction, unless one is running.
    void Begin();
    // Ends the transaction the store or delete began; rolls it back on failure.
    void Commit();
    void Rollback();

    void CodeChange(TField& field);
    void JobValidate(TField& field);
    void JobChange(TField& field);
    void ExtraValidate(TField& field);
    void ExtraChange(TField& field);
    void CostCodeValidate(TField& field);
    void CostCodeChange(TField& field);
    void CategoryValidate(TField& field);
    void CategoryChange(TField& field);
    // Offers code as the add-on's cost code: set when the job has it, else
    // after the standard-list question (Yes marks it agreed); No clears the
    // cost code and category when clearOnNo.
    void OfferCostCode(const QString& code, bool clearOnNo);
    // The item's default cost code, else the add-on code's (may be blank).
    QString DefaultCostCode() const;
    // The account and tax-group defaults of a coded change.
    void ApplyDefaults();
    // A value not in key form is rewritten; true when it was (the change
    // handler then runs again on the key form).
    static bool RewriteKeyForm(TField& field, const QString& keyForm);
    void EquipmentValidate(TField& field);
    void EquipmentChange(TField& field);
    void EqCostCodeValidate(TField& field);
    void EqCostCodeChange(TField& field);
    void AccountValidate(TField& field);
    void AccountChange(TField& field);
    void ItemValidate(TField& field);
    void ItemChange(TField& field);
    void LocationValidate(TField& field);
    void LocationChange(TField& field);
    void UnitChange(TField& field);
    void AmountRule();
    void TaxGroupValidate(TField& field);
    void TaxGroupChange(TField& field);
    void AmountChange(TField& field);
    void AltVendorValidate(TField& field);
    void AltVendorChange(TField& field);
    void ApplyTaxGroupRate();

    PORecData& data_;
    // The add-on's tax was typed over: its split is made afresh on the next store.
    bool taxChanged_ = false;
    // The form a validator found a code in, written by the change rule.
    QString formattedCode_;
    bool ownTransaction_ = false;
    // The user agreed to add the offered cost code from the standard list:
    // the cost-code check adds it without asking again.
    bool agreed_ = false;
    // Mirror lines whose tax is distributed once the store is committed.
    std::vector<long long> distributions_;
};
