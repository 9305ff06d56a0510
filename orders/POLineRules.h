#pragma once
// The rules of an order line, without any window: defaults of a new line,
// the guards of committed, voided and approved orders, the check and the
// derivations of each field, the price lookup with quantity breaks, the ten
// checks before a line is stored, and the header totals every stored or
// deleted line refreshes. The order entry window (and the order card) lend
// their header and line data sets and their flags, call Attach once, and
// supply the hooks of what lives elsewhere (the order lock, the host's
// account and tax rules, column focus, the item-set offer, the footer).
//
// In copy mode (lines appended by copy or item set) the code checks refuse
// nothing: a code that does not exist is replaced by the marker "ERROR",
// which blocks the commit until it is corrected.

#include <functional>
#include <optional>

#include <QString>
#include <QVariantMap>

#include "orders/POEntryFlags.h"
#include "platform/db/DataSet.h"

class TQZDM;

// What a code field of a line shows when its value was refused, so that the
// grid marks it and the commit stops at it.
inline const QString LineErrorMarker = QStringLiteral("ERROR");

struct POLineHooks {
    // Claims the order for this session or refuses (throws).
    std::function<void()> LockOrder;
    // The GL account and tax group the host rules give a line (all the line's
    // codes are read from the line data set).
    std::function<QString(const TDataSet& line)> DefaultGLAccount;
    std::function<QString(const TDataSet& line)> DefaultTaxGroup;
    // Whether a host code exists: field is the line field ("job", "extra",
    // "costcode", "category", "equipment", "equipcostcode", "glaccount",
    // "taxgroup"), value as entered. Used by copy mode and the account check.
    std::function<bool(const QString& field, const QString& value)> HostCodeExists;
    // The rate of a host tax group, nothing when it is not one.
    std::function<std::optional<double>(const QString& taxGroup)> TaxGroupRate;
    // The host's budget check of a job line before it is stored (may warn, ask or refuse).
    std::function<void(const TDataSet& line)> CheckJobBudget;
    // Puts the focus on a line column / makes it visible.
    std::function<void(const QString& field)> FocusLineColumn;
    std::function<void(const QString& field)> ShowLineColumn;
    // Before the components of an item set are appended to a job line: makes
    // sure the job (with its extra) has each component's cost code and
    // category in the host. A code still missing afterwards is marked "ERROR"
    // on the component line.
    std::function<void(
        const QString& job, const QString& extra, const QString& costCode, const QString& category)>
        PrepareSetCostCode;
    // The fields carried down from the last stored line into a new one (the
    // grid columns marked "*").
    std::function<QStringList()> CarriedFields;
    // The grid footer: value, tax and gross value of the order.
    std::function<void(double value, double tax, double gross)> UpdateFooter;
    // The item entry right and the New Item dialog: adds the item with the
    // code preset and returns whether it was added. Empty: the user has no
    // right to add items.
    std::function<bool(const QString& itemCode)> AddItem;
    // The Add New Job dialog with the job code preset (key form); false when
    // it was cancelled or the job was not added.
    std::function<bool(const QString& job)> AddJob;
    // The Add Extra dialog for a new extra (key form) of the job; false when
    // it was cancelled or the extra was not added.
    std::function<bool(const QString& job, const QString& extra)> AddExtra;
};

class POLineRules final {
public:
    // module: the central data module (items, prices, units, stock files);
    // header: POHEADER on the current order; lines: its PODETAIL lines
    // (ranged on the order, line-id order). All live as long as this object.
    POLineRules(
        TQZDM& module, TDataSet& header, TDataSet& lines, POEntryFlags& flags, POLineHooks hooks = {});

    // Installs the handlers below on the line data set and its fields.
    void Attach();

    // After the item master edited the line's item: the shared item and
    // unit tables are read again and the line of an uncommitted order takes
    // the item's price and unit factor as they now stand.
    void RereadLineItem();

    // Line events.
    void PODetailNewRecord(TDataSet& line);
    void PODetailBeforeInsert(TDataSet& line);
    void PODetailBeforeEdit(TDataSet& line);
    void PODetailAfterInsert(TDataSet& line);
    void PODetailBeforePost(TDataSet& line);
    void PODetailAfterPost(TDataSet& line);
    void PODetailBeforeCancel(TDataSet& line);
    void PODetailBeforeDelete(TDataSet& line);
    void PODetailAfterDelete(TDataSet& line);

    // Field checks (may refuse) and change handlers.
    void PODetailjobValidate(TField& field);
    void PODetailjobChange(TField& field);
    // The job change without its re-pricing: the key form written, or the
    // extra, cost code and category cleared for the new job (returns true).
    bool JobChangeClearsCodes(TField& field);
    void PODetailcostcodeValidate(TField& field);
    void PODetailcategoryValidate(TField& field);
    void PODetailequipmentValidate(TField& field);
    void PODetailequipcostcodeValidate(TField& field);
    void PODetailglaccountValidate(TField& field);
    void PODetailextraValidate(TField& field);
    void PODetailextraChange(TField& field);
    // The work order (with the equipment-maintenance module only).
    void PODetailemwoidValidate(TField& field);
    void PODetailemwoidChange(TField& field);
    void PODetailitemcodeValidate(TField& field);
    void PODetailitemcodeChange(TField& field);
    void PODetailorigqtyorderedValidate(TField& field);
    void PODetailorigqtyorderedChange(TField& field);
    void PODetailunitsinsumChange(TField& field);
    void PODetailunitofmeasureChange(TField& field);
    void PODetailunitrateValidate(TField& field);
    void PODetailunitrateChange(TField& field);
    void PODetailorigextendedvalueChange(TField& field);
    void PODetailtaxgroupValidate(TField& field);
    void PODetailtaxgroupChange(TField& field);
    void PODetailtaxamountChange(TField& field);
    void PODetailconversionfactorValidate(TField& field);
    void PODetailconversionfactorChange(TField& field);
    void PODetaillocationValidate(TField& field);
    void PODetaillocationChange(TField& field);
    void PODetailstandardtextcodeChange(TField& field);
    void PODetailretentioncodeValidate(TField& field);
    // Copy mode: the check and change of a host code field.
    void CopyModeCodeValidate(TField& field);
    // Marks the code in copy mode; whether a typed code is left to check
    // against the host (not in copy mode, not blank).
    bool TypedCodeToCheck(TField& field);
    void CopyModeCodeChange(TField& field);

    // Column-enter defaults: the window calls these when the focus enters the
    // category, cost-code or equipment cost-code column of the current line.
    // Category: the line enters edit state; with a cost code, an empty
    // description takes the host cost code's description and a blank category
    // the vendor's default category. Cost code (job line without one): the
    // item's default cost code, else the vendor's, taken when the job has it,
    // else offered from the standard list (MayAddCostCodes). Equipment cost
    // code (item and equipment, no code): the item's default equipment cost
    // code when the host has it as a standard one. Refusals of the field
    // checks reach the caller.
    void CategoryColumnEnter();
    void CostCodeColumnEnter();
    void EquipCostCodeColumnEnter();

    // Header totals from the lines; nothing while RecalcEnabled is off.
    void RecalcOrderTotals();
    void DefaultLineAccount();
    void DefaultLineTaxGroup();
    // The unit price of the current line (price list of the job and vendor,
    // else the order's own price list).
    double LookupLinePrice();
    // The price list of the line's job (its first job price-list row), else
    // the order's own.
    QString JobOrOrderPriceList();
    // An empty quantity takes the item's reorder quantity at the location.
    void TakeReorderQuantity(const QString& item, const QString& location);

    // After a line whose item has a set was stored: asks, then appends the
    // set's components as lines in one transaction, each at the set quantity
    // times the stored line's stocking units, in the item's order unit when
    // that quantity is a whole number of it. A failure rolls back every
    // component line and shows the copying message; the set item's line stays.
    void AddItemSetLines();

    // The values of every field of the last stored line (carried values).
    const QVariantMap& LastLineValues() const { return lastLineValues_; }

private:
    bool InCopyMode() const { return flags_.CopyModeFlag && !flags_.SnapshotFlag; }
    void RefuseChangesToOrder(bool checkApproval);
    // Copy mode: writes "ERROR" when the field's check found its code
    // missing; true when the change handler has nothing more to do.
    bool MarkedInCopyMode(TField& field);
    void RepriceForQuantityBreaks();
    // The line's price, fallback when none is found.
    double linePrice(double fallback);
    QString OrderPriceList();
    double HeaderNumber(const char* field) const;
    QString HeaderText(const char* field) const;
    QString LineText(const char* field) const;
    double LineNumber(const char* field) const;
    void SetLine(const char* field, const QVariant& value);
    void RefuseInColumn(const char* field, const QString& message);
    void SumLinesIntoHeader();
    void ReplaceUsedLineId(TDataSet& line);
    // Whether the host has the code; true when there is no host to ask.
    bool HostHas(const QString& field, const QString& code) const;
    // Normal mode: a code found as typed stays, else its key form must exist;
    // the change handler then writes the key form (ReformatPending).
    void CheckTypedOrKeyForm(
        const QString& field, const QString& typed, const QString& keyForm, const QString& missingMessage);
    // The change handler's part of CheckTypedOrKeyForm: true when it rewrote the field.
    bool WriteKeyForm(TField& field);
    // A default cost code for a job line: taken when the job (with its extra)
    // has it; otherwise, when mayAsk, offered from the standard list (Yes
    // accepts it for the cost-code check, No clears that acceptance).
    void OfferDefaultCostCode(const QString& code, bool mayAsk);
    void AppendSetComponent(const QVariantMap& stored, const QString& component, double setQuantity);

    TQZDM& module_;
    TDataSet& header_;
    TDataSet& lines_;
    POEntryFlags& flags_;
    POLineHooks hooks_;
    QVariantMap lastLineValues_;
    // Copy mode: the fields whose value was found missing by their check.
    QStringList markPending_;
    // While an item is chosen for the line: its price replaces the rate the
    // line had for another item, also when it has none.
    bool choosingItem_ = false;
    // The key form a check found for the code being entered.
    QString formattedCode_;
};
