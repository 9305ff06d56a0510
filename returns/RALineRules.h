#pragma once
// The rules of a return authority line, without any window: the check of
// each field as it is typed, what one field brings into others (cost code,
// category, equipment cost code, account, tax group, unit, rate,
// description), the amount and tax arithmetic, the checks before a line is
// stored, its line number, the RA totals and the carried values of a new
// line. The entry data (RAEntryData) lends the header and line data sets and
// the shared state, and attaches the rules once.
//
// While order lines are copied in (RAState::CopyFlag) the code checks refuse
// nothing: a code the host does not know is stored as "ERROR", and the
// defaults, prices and arithmetic stay out of the way of the copied values.

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "returns/RAReturnTypes.h"

class TDataSet;
class TField;
class TQZDM;

// The marker a copied code the host does not know is stored as.
inline const QString kRACodeError = QStringLiteral("ERROR");

// The largest line value quantity x rate may reach.
inline constexpr double kRALineValueLimit = 999999999.99;

// State the entry data and the line rules share.
struct RAState {
    bool CopyFlag = false;
    bool Quiet = false; // a change rule fills or clears other fields
    bool AddFromStandard = false; // Yes to adding a default cost code
    bool AmountGuard = false;
    bool Uncommitting = false;
    QVariantMap CarryDown; // the fields of the last stored line
    bool CarryDownValid = false;
    QList<RAReturnType> ReturnTypes;
};

// What the line rules ask of the window; every hook may stay empty.
struct RALineHooks {
    std::function<void(const QString& field)> FocusLineColumn;
    std::function<void(const QString& field)> ShowLineColumn;
    // The Add New Job dialog with the job (key form) preset; whether it was added.
    std::function<bool(const QString& job)> AddJob;
    // The Add Extra dialog; whether the extra was added.
    std::function<bool(const QString& job, const QString& extra)> AddExtra;
    // The New Item dialog with the code preset; whether the item was added.
    // Empty: the user may not add items.
    std::function<bool(const QString& itemCode)> AddItem;
    // The fields whose column titles start with "*" (carried down).
    std::function<QStringList()> CarriedFields;
    // The grid footers: the RA's amount and tax.
    std::function<void(double amount, double tax)> ShowTotals;
    // The header job changed by the totals (the header's job rules run).
    std::function<void()> HeaderJobFilled;
};

class RALineRules final {
public:
    // header: RAHEADER on the current RA; lines: its RADETAIL lines.
    RALineRules(TQZDM& module, TDataSet& header, TDataSet& lines, RAState& state, RALineHooks hooks = {});

    // Installs the handlers on the line data set and its fields.
    void Attach();

    // The amount arithmetic: amount from rate and conversion, stocking units,
    // then amount from rate and quantity.
    void CalculateAmount();
    // Sums the lines into the header (filling an empty header job from the
    // first line with one) and shows the footers.
    void RecalcTotals();
    // Account and tax group from the host rules.
    void DefaultAccountAndTaxGroup();

    // The column-enter defaults of the cost-code, category and equipment
    // cost-code columns.
    void CostCodeColumnEnter();
    void CategoryColumnEnter();
    void EquipCostCodeColumnEnter();

    // Event handlers (public for the tests of single rules).
    void BeforeEditOrChange(const QString& message);
    void NewRecord();
    void BeforePost();
    void AfterPost();

private:
    void Validate(TField& field);
    void Change(TField& field);
    void CopyFormValidate(TField& field);
    bool CopyFormChange(TField& field);
    bool ReplaceByKeyForm(TField& field);
    void CheckJob(const QString& job);
    void CheckExtra(const QString& extra);
    void CheckCostCode(const QString& code);
    void CheckCategory(const QString& category);
    void CheckItem(const QString& item);
    void CheckLineValue(const QString& message);
    void JobChange();
    void ExtraChange();
    void CostCodeChange();
    void ItemChange();
    void RatePriceChange(bool withJobPriceList);
    void TaxChange();
    enum class CostCodeForm { Job, Extra, Item, Column };
    void ApplyDefaultCostCode(CostCodeForm form);
    void RefuseInColumn(const char* field, const QString& message);
    QString Text(const char* field) const;
    double Number(const char* field) const;
    void Set(const char* field, const QVariant& value);
    void SetQuietly(const char* field, const QVariant& value);
    QString Vendor() const;

    TQZDM& module_;
    TDataSet& header_;
    TDataSet& lines_;
    RAState& state_;
    RALineHooks hooks_;
    // Copy form: the fields whose check found the code unknown.
    QStringList marked_;
};
