/*
 * Splits a receipt line's tax over the types of its tax group and keeps each row's actual and
 * liability shares matched. Distribute reads the line through the binding, has DistributeLineTax
 * work out the split, and makes the rows agree with it. Afterwards the field handlers recompute
 * one share whenever the user types the other, and Finish carries the totals to the line. Two
 * flags steer this: pairing_ silences the handlers while code writes the shares, and
 * insertAllowed_ lets Distribute alone add rows.
 */
#include "receiving/TaxDistribution.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/Money.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/Registry.h"
#include "receiving/TaxSplit.h"

namespace {

const QString promptKey = QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\DISTax");
const QString promptValue = QStringLiteral("prompt");

using fieldaccess::editing;
using fieldaccess::fieldOf;

// On success the table stays on the found row, and callers read their fields from there. A later
// search in the same table moves it.
bool findIn(TtbTable& table, const QString& key)
{
    if (!table.Active())
        table.Open();
    return table.FindKey({ key });
}

// The vendor's taxes are the buyer's liability (VTAXCOL 2).
bool liabilityVendor(const QString& vendor)
{
    // Without the host's vendor tables, or for an unknown vendor, the answer is no.
    return KQAPDM != nullptr && findIn(KQAPDM->KQSUPPLIERS, vendor)
        && KQAPDM->KQSUPPLIERS.FieldByName(QStringLiteral("VTAXCOL")).AsInteger() == 2;
}

// The non-blank tax types of a host group in slot order, with their rates.
std::vector<TaxTypeRate> groupTypes(const QString& group)
{
    std::vector<TaxTypeRate> types;
    if (KQTXDM == nullptr || group.trimmed().isEmpty())
        return types;
    TtbTable& groups = KQTXDM->TAXGROUPS;
    if (!groups.Active())
        groups.Open();
    // An unknown group gives an empty list, just as a blank one does.
    if (!groups.Locate(QStringLiteral("GGROUP"), group, {}))
        return types;
    for (int slot = 1; slot <= 9; ++slot) {
        const QString type = groups.FieldByName(QStringLiteral("GTAX%1").arg(slot)).AsString().trimmed();
        if (type.isEmpty())
            continue;
        // A type counts as known only when it is found and has a description. An unknown one stays
        // in the list with rate 0, so the split can still see that the group names it.
        const bool known = findIn(KQTXDM->TaxType, type)
            && !KQTXDM->TaxType.FieldByName(QStringLiteral("TDESC")).AsString().trimmed().isEmpty();
        types.push_back(
            { type, known ? KQTXDM->TaxType.FieldByName(QStringLiteral("TRATE")).AsFloat() : 0.0, known });
    }
    return types;
}

}

TaxDistribution::TaxDistribution(TtbTable& header, TtbTable& line, TtbTable& rows)
    : line_(&line)
    , rows_(rows)
{
    // The functions read the fields when called, so they follow the current row. They hold
    // references, so header and line must outlive this object.
    binding_.posted = [&header] { return fieldOf(header, "posted").AsBoolean(); };
    binding_.lineTax = [&line] { return fieldOf(line, "taxamount").AsFloat(); };
    binding_.baseValue = [&line] { return fieldOf(line, "valuereceived").AsFloat(); };
    binding_.group = [&line] { return fieldOf(line, "taxgroup").AsString(); };
    binding_.vendor = [&header] { return fieldOf(header, "supplier").AsString(); };
    binding_.fillNewRow = [&line](TtbTable& rows) {
        fieldOf(rows, "ReceiptNo").SetAsString(fieldOf(line, "recnumber").AsString());
        fieldOf(rows, "RecLineNo").SetAsInteger(fieldOf(line, "receiptlineno").AsLargeInt());
    };
    AttachRowRules();
}

// With no line table given, line_ stays unset and Finish writes no totals; the caller can take
// them from ActualTotal and LiabilityTotal.
TaxDistribution::TaxDistribution(TtbTable& rows, TaxLineBinding binding)
    : rows_(rows)
    , binding_(std::move(binding))
{
    AttachRowRules();
}

void TaxDistribution::AttachRowRules()
{
    // Stops a grid or key press from adding a row silently, as EAbort shows no message.
    rows_.BeforeInsert = [this](TDataSet&) {
        if (!insertAllowed_)
            throw EAbort();
    };
    fieldOf(rows_, "ActualTax").OnValidate = [this](TField& f) { ActualTaxValidate(f); };
    fieldOf(rows_, "LiabilityTa").OnValidate = [this](TField& f) { LiabilityTaValidate(f); };
    fieldOf(rows_, "ActualTax").OnChange = [this](TField& f) { ActualTaxChange(f); };
    fieldOf(rows_, "LiabilityTa").OnChange = [this](TField& f) { LiabilityTaChange(f); };
}

// The handlers hold this object's address and the rows table lives on, so they must be taken off
// here or the next edit would call into a destroyed object.
TaxDistribution::~TaxDistribution()
{
    rows_.BeforeInsert = nullptr;
    for (const char* name : { "ActualTax", "LiabilityTa" }) {
        fieldOf(rows_, name).OnValidate = nullptr;
        fieldOf(rows_, name).OnChange = nullptr;
    }
}

bool TaxDistribution::Posted() const { return binding_.posted(); }

// Does nothing on a posted receipt. Otherwise the present rows are read first, because the split
// takes them into account, then surplus rows are deleted and the split is written by tax type.
void TaxDistribution::Distribute()
{
    if (Posted())
        return;
    const double lineTax = binding_.lineTax();
    const double value = binding_.baseValue();
    std::vector<TaxSplitRow> existing;
    rows_.Refresh();
    for (rows_.First(); !rows_.Eof(); rows_.Next())
        existing.push_back({ fieldOf(rows_, "TaxType").AsString().trimmed(),
            fieldOf(rows_, "ActualTax").AsFloat(), fieldOf(rows_, "LiabilityTa").AsFloat(),
            fieldOf(rows_, "linetax").AsFloat(), fieldOf(rows_, "sortorder").AsInteger() });
    const std::vector<TaxSplitRow> split = DistributeLineTax(groupTypes(binding_.group()), existing, value,
        lineTax, liabilityVendor(binding_.vendor()), binding_.rule);
    // Rows of types the split does not keep go first (rows that exist are
    // not the split's business when only missing types are shared out).
    for (rows_.First(); binding_.rule != TaxShareRule::MissingTypesOnly && !rows_.Eof();) {
        const QString type = fieldOf(rows_, "TaxType").AsString().trimmed();
        // After a delete the next row becomes the current one, so only a kept row moves on;
        // calling Next in both cases would skip rows.
        if (std::none_of(
                split.begin(), split.end(), [&](const TaxSplitRow& row) { return row.type == type; }))
            rows_.Delete();
        else
            rows_.Next();
    }
    // Both shares are set from the split below. With the handlers active, writing ActualTax would
    // recompute LiabilityTa and check a half-filled row.
    const ScopedFlag pairing(pairing_);
    for (const TaxSplitRow& row : split) {
        if (rows_.Locate(QStringLiteral("TaxType"), row.type, {})) {
            rows_.Edit();
        } else {
            // Inserting is open only around Append, and the catch closes it again if Append fails.
            insertAllowed_ = true;
            try {
                rows_.Append();
            } catch (...) {
                insertAllowed_ = false;
                throw;
            }
            insertAllowed_ = false;
            // Ties the new row to its receipt line before it is posted.
            binding_.fillNewRow(rows_);
            fieldOf(rows_, "TaxType").SetAsString(row.type);
        }
        fieldOf(rows_, "sortorder").SetAsInteger(row.sortorder);
        fieldOf(rows_, "linetax").SetAsFloat(row.linetax);
        fieldOf(rows_, "ActualTax").SetAsFloat(row.actual);
        fieldOf(rows_, "LiabilityTa").SetAsFloat(row.liability);
        rows_.Post();
    }
}

// Adds whole ten-thousandths so that binary fractions do not build up: 0.1 and 0.2 become 1000 and
// 2000, giving 0.3. It leaves the table after its last row, so callers must not count on the
// current row.
double TaxDistribution::Sum(const char* field) const
{
    qint64 units = 0;
    for (rows_.First(); !rows_.Eof(); rows_.Next())
        units += std::llround(fieldOf(rows_, field).AsFloat() * 10000);
    return static_cast<double>(units) / 10000;
}

double TaxDistribution::ActualTotal() const { return Sum("ActualTax"); }
double TaxDistribution::LiabilityTotal() const { return Sum("LiabilityTa"); }

void TaxDistribution::Finish(TaxPrompt prompt)
{
    // A row still being edited is stored first, because adding up moves through the table.
    if (editing(rows_))
        rows_.Post();
    if (!Posted() && line_ != nullptr) {
        const double actual = ActualTotal();
        const double liability = LiabilityTotal();
        // The line is put into edit if needed but not posted; that is left to the caller.
        if (!editing(*line_))
            line_->Edit();
        fieldOf(*line_, "taxamountAC").SetAsFloat(actual);
        fieldOf(*line_, "taxamountLB").SetAsFloat(liability);
    }
    // The choice is kept even when the receipt is posted, since it is the user's setting and not
    // part of the receipt.
    SavePrompt(prompt);
}

void TaxDistribution::ActualTaxValidate(TField& field)
{
    // Only typed values are checked against the row's tax; values written by code pass.
    if (!pairing_)
        CheckTaxEntry(fieldOf(rows_, "linetax").AsFloat(), field.AsFloat());
}

void TaxDistribution::LiabilityTaValidate(TField& field)
{
    if (!pairing_)
        CheckTaxEntry(fieldOf(rows_, "linetax").AsFloat(), field.AsFloat());
}

void TaxDistribution::ActualTaxChange(TField& field)
{
    if (pairing_)
        return;
    // Writing the other share fires its own change handler, which would write back to this one;
    // the flag stops that. SetActualTax needs only linetax and the typed amount, so the rest of
    // the row stays blank.
    const ScopedFlag pairing(pairing_);
    TaxSplitRow row { QString(), 0, 0, fieldOf(rows_, "linetax").AsFloat(), 0 };
    SetActualTax(row, field.AsFloat());
    fieldOf(rows_, "LiabilityTa").SetAsFloat(row.liability);
}

void TaxDistribution::LiabilityTaChange(TField& field)
{
    if (pairing_)
        return;
    // The same in the other direction: the typed liability decides the actual share.
    const ScopedFlag pairing(pairing_);
    TaxSplitRow row { QString(), 0, 0, fieldOf(rows_, "linetax").AsFloat(), 0 };
    SetLiabilityTax(row, field.AsFloat());
    fieldOf(rows_, "ActualTax").SetAsFloat(row.actual);
}

TaxPrompt TaxDistribution::SavedPrompt()
{
    TRegistry registry;
    // A user who has never saved a choice gets ShowOnReceiveAll.
    if (!registry.OpenKeyReadOnly(promptKey) || !registry.ValueExists(promptValue))
        return TaxPrompt::ShowOnReceiveAll;
    try {
        const int value = registry.ReadInteger(promptValue);
        // Any number other than 1 or 2 counts as ShowOnReceiveAll.
        return value == 1 ? TaxPrompt::ShowOnReceive
            : value == 2  ? TaxPrompt::NeverShow
                          : TaxPrompt::ShowOnReceiveAll;
    } catch (const ERegistryException&) {
        // An unreadable value counts as the first choice.
        return TaxPrompt::ShowOnReceiveAll;
    }
}

void TaxDistribution::SavePrompt(TaxPrompt prompt)
{
    TRegistry registry;
    registry.OpenKey(promptKey, true);
    // Stores the enum's number, so the values of TaxPrompt must stay in step with the 1 and 2 that
    // SavedPrompt reads.
    registry.WriteInteger(promptValue, static_cast<int>(prompt));
}

QString TaxDistribution::TaxTypeDescription(const QString& type)
{
    if (KQTXDM == nullptr || type.trimmed().isEmpty() || !findIn(KQTXDM->TaxType, type.trimmed()))
        return {};
    return KQTXDM->TaxType.FieldByName(QStringLiteral("TDESC")).AsString();
}

bool TaxLiabilityVendor(const QString& vendor) { return liabilityVendor(vendor); }

std::vector<TaxTypeRate> TaxGroupTypes(const QString& group) { return groupTypes(group); }

// Gives 0 for a blank or unknown type too, so a caller cannot tell that from a type with a zero
// rate.
double TaxTypeRatePercent(const QString& type)
{
    if (KQTXDM == nullptr || type.trimmed().isEmpty() || !findIn(KQTXDM->TaxType, type.trimmed()))
        return 0;
    return KQTXDM->TaxType.FieldByName(QStringLiteral("TRATE")).AsFloat();
}

// Puts the whole tax on one side without a split: 12.50 becomes 12.50 liability and 0 actual for a
// liability vendor, and the reverse for others. The line must already be in edit, and the caller
// posts it.
void ApplySingleTax(TtbTable& line, const QString& vendor)
{
    const double tax = fieldOf(line, "taxamount").AsFloat();
    const bool liability = liabilityVendor(vendor);
    fieldOf(line, "taxamountLB").SetAsFloat(liability ? tax : 0.0);
    fieldOf(line, "taxamountAC").SetAsFloat(liability ? 0.0 : tax);
}
