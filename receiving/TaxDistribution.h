#pragma once
// The tax split of the receipt window's current receipt line by tax type
// (RECTAX rows), as the "DistributeTaxes" dialog works it: the distribution
// when it opens, the pairing of the actual and liability columns while the
// user types, the column sums and "&Finish". No widgets: the dialog is a view
// over these rules.
//
// Rows are stored one by one as they are computed; the line's totals
// (taxamountAC, taxamountLB) change only on Finish. Every row keeps
// ActualTax + LiabilityTa = linetax. Rows of tax types that are no longer in
// the line's group (or that the host does not know) are removed by the
// distribution, so the rows' linetax always adds up to the line tax.

#include <functional>
#include <vector>

#include <QString>

#include "platform/db/Table.h"
#include "receiving/TaxSplit.h"

// "Show On Receive All", "Show On Receive", "Never Show".
enum class TaxPrompt { ShowOnReceiveAll = 0, ShowOnReceive = 1, NeverShow = 2 };

// What a distribution reads of the line whose tax it splits, and writes into
// a row it adds besides the share columns. The receipt window's binding is
// made by the constructor that takes its tables; the invoice window binds
// its invoice lines.
struct TaxLineBinding {
    std::function<bool()> posted;
    std::function<double()> lineTax;
    std::function<double()> baseValue;
    std::function<QString()> group;
    std::function<QString()> vendor;
    std::function<void(TtbTable& rows)> fillNewRow;
    TaxShareRule rule = TaxShareRule::Receipt;
};

class TaxDistribution final {
public:
    // header: the receipt (Supplier, Posted); line: its current line; rows:
    // the RECTAX rows of that line. Attaches the pairing rule and the entry
    // checks to rows' ActualTax and LiabilityTa and refuses inserts the
    // distribution does not make; the destructor detaches them.
    TaxDistribution(TtbTable& header, TtbTable& line, TtbTable& rows);
    // The same over rows of another line; Finish is then the caller's.
    TaxDistribution(TtbTable& rows, TaxLineBinding binding);
    ~TaxDistribution();
    TaxDistribution(const TaxDistribution&) = delete;
    TaxDistribution& operator=(const TaxDistribution&) = delete;

    bool Posted() const;
    // Distributes the line's tax over its group's tax types (nothing for a
    // posted receipt). Throws what storing a row throws.
    void Distribute();
    // The sums of ActualTax and LiabilityTa over the line's rows (in 1/10000).
    double ActualTotal() const;
    double LiabilityTotal() const;
    // "&Finish" of the receipt window: for a receipt not posted, the sums into the line's
    // taxamountAC and taxamountLB (the line is left in edit); the prompt is
    // saved.
    void Finish(TaxPrompt prompt);

    // The saved prompt (\SOFTWARE\Quorvel\PO\DISTax, "prompt"); missing or
    // unreadable: ShowOnReceiveAll.
    static TaxPrompt SavedPrompt();
    static void SavePrompt(TaxPrompt prompt);
    // The description of a host tax type (blank when the host has none).
    static QString TaxTypeDescription(const QString& type);

private:
    void ActualTaxValidate(TField& field);
    void LiabilityTaValidate(TField& field);
    void ActualTaxChange(TField& field);
    void LiabilityTaChange(TField& field);
    void AttachRowRules();
    double Sum(const char* field) const;

    // The receipt line (receipt binding only).
    TtbTable* line_ = nullptr;
    TtbTable& rows_;
    TaxLineBinding binding_;
    bool insertAllowed_ = false;
    bool pairing_ = false;
};

// Whether the vendor's taxes are the buyer's liability (host VTAXCOL 2).
bool TaxLiabilityVendor(const QString& vendor);

// The non-blank tax types of a host tax group in slot order, with their
// rates (empty when the group is not found).
std::vector<TaxTypeRate> TaxGroupTypes(const QString& group);
// A host tax type's rate TRATE in percent (0 when the host has no such type).
double TaxTypeRatePercent(const QString& type);

// The single-tax rule: with the tax interface on and taxes not split by type,
// the line's whole tax goes to taxamountLB for a vendor whose VTAXCOL is 2,
// else to taxamountAC; the other is 0. line must be in edit.
void ApplySingleTax(TtbTable& line, const QString& vendor);
