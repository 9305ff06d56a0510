/*
 * Runs the lookup dialogs for requisition lines and for bulk edit. The line methods read their
 * starting values from the current ReqDetail record, while the ForEdit methods leave the line
 * alone and hand the choice back. Both kinds exchange data with the dialogs through shared
 * variables outside the class: context such as CostCodeLookupJob or ItemLookupVendor is set before
 * the dialog is built, and the chosen code is read once RunDialog returns Accepted.
 */
#include "requisitions/forms/URequPickers.h"

#include <QDialog>

#include "data/forms/UItemLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/forms/UVendorLookup.h"
#include "data/Uutils.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"
#include "requisitions/URequDM.h"

// Keeps a reference to the data module and a plain pointer to the owner, so both must outlive this
// object.
ReqLinePickers::ReqLinePickers(TRequDM& dm, QWidget* owner)
    : RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , dm_(dm)
    , owner_(owner)
{
}

QString ReqLinePickers::lineText(const char* field) const
{
    return dm_.ReqDetail.FieldByName(QLatin1String(field)).AsString();
}

void ReqLinePickers::put(const char* field, const QString& value)
{
    // Must come before the assignment, which needs the line in edit state.
    dm_.EnsureLineEdit();
    dm_.ReqDetail.FieldByName(QLatin1String(field)).SetAsString(value);
}

void ReqLinePickers::LookupJob()
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(owner_);
    if (const QString current = lineText("job").trimmed(); !current.isEmpty())
        picker.SetSearchText(current);
    const bool chosen = RunDialog(picker) == QDialog::Accepted;
    // Runs after cancel as well as after OK, so no filter stays on the shared JOBS1 dataset once
    // the picker closes.
    KQJCDM->JOBS1.SetFiltered(false);
    if (chosen)
        put("job", LookupJobCode);
}

std::optional<PickedCode> ReqLinePickers::LookupJobForEdit()
{
    // An absent host module gives the same empty result as a cancelled dialog, so callers can't
    // tell the two apart.
    if (KQJCDM == nullptr)
        return std::nullopt;
    TJobLookup picker(owner_);
    if (RunDialog(picker) != QDialog::Accepted)
        return std::nullopt;
    return PickedCode { LookupJobCode, LookupJobDesc };
}

void ReqLinePickers::LookupCostCode()
{
    if (KQJCDM == nullptr)
        return;
    CostCodeLookupJob = lineText("job");
    CostCodeLookupExtra = lineText("extra");
    // With a job on the line, the cost codes are narrowed to that job and extra. With a blank job
    // no filter is applied and the picker is switched to its standard view instead.
    const bool withJob = !IsBlank(CostCodeLookupJob);
    if (withJob)
        KQJCDM->FilterJobCostCodes(CostCodeLookupJob, CostCodeLookupExtra);
    TCostCodeLookup picker(owner_);
    if (!withJob)
        picker.ShowView(TTwoViewLookup::StandardView);
    if (const QString current = lineText("costcode"); !IsBlank(current)) {
        picker.SearchOnShow = true;
        picker.SetSearchText(FormatCostCode(current));
    }
    // The leading :: is needed because this method's own name hides the variable that holds the
    // chosen code.
    if (RunDialog(picker) == QDialog::Accepted)
        put("costcode", ::LookupCostCode);
}

std::optional<PickedCode> ReqLinePickers::LookupCostCodeForEdit(const QString& job, const QString& extra)
{
    if (KQJCDM == nullptr)
        return std::nullopt;
    CostCodeLookupJob = job;
    CostCodeLookupExtra = extra;
    KQJCDM->FilterJobCostCodes(job, extra);
    TCostCodeLookup picker(owner_);
    if (RunDialog(picker) != QDialog::Accepted)
        return std::nullopt;
    return PickedCode { ::LookupCostCode, LookupCostCodeDesc };
}

// The line's job categories come from a view of the picker's own whose
// filter quotes the codes, so an extra or cost code holding a quote is
// sought as it is and never becomes part of the filter expression.
void ReqLinePickers::LookupCategory()
{
    if (KQJCDM == nullptr)
        return;
    TCategoryLookup picker(FormatJob(lineText("job")), FormatExtra(lineText("extra")),
        FormatCostCode(lineText("costcode")), owner_);
    if (const QString current = lineText("category").trimmed(); !current.isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(current);
    }
    if (RunDialog(picker) == QDialog::Accepted)
        put("category", ::LookupCategory);
}

std::optional<PickedCode> ReqLinePickers::LookupCategoryForEdit()
{
    if (KQJCDM == nullptr)
        return std::nullopt;
    // No single line supplies a job, extra or cost code here, so all three are passed as null
    // strings.
    TCategoryLookup picker(QString(), QString(), QString(), owner_);
    if (RunDialog(picker) != QDialog::Accepted)
        return std::nullopt;
    return PickedCode { ::LookupCategory, LookupCategoryDesc };
}

void ReqLinePickers::LookupVendor()
{
    // Checked before the host module, so the warning appears even when KQAPDM is null. A number of
    // only spaces counts as blank; with no callback set, the check is skipped.
    if (RequisitionNumberText && RequisitionNumberText().trimmed().isEmpty()) {
        dialogs().warning(QStringLiteral("Requisition number cannot be blank."));
        if (FocusRequisitionNumber)
            FocusRequisitionNumber();
        return;
    }
    if (KQAPDM == nullptr)
        return;
    TVendorLookup picker(owner_);
    if (RunDialog(picker) == QDialog::Accepted)
        put("vendor", LookupVendorCode);
}

std::optional<PickedCode> ReqLinePickers::LookupVendorForEdit()
{
    if (KQAPDM == nullptr)
        return std::nullopt;
    TVendorLookup picker(owner_);
    if (RunDialog(picker) != QDialog::Accepted)
        return std::nullopt;
    return PickedCode { LookupVendorCode, LookupVendorName };
}

void ReqLinePickers::LookupItem()
{
    ItemLookupVendor = lineText("vendor");
    TItemLookup picker(owner_);
    picker.PresetSearchText = lineText("itemcode").trimmed();
    // A line holding " A12 " opens with a search for "A12"; a blank item code opens without
    // searching.
    picker.SearchOnShow = !picker.PresetSearchText.isEmpty();
    if (RunDialog(picker) == QDialog::Accepted)
        put("itemcode", LookupItemCode);
}

std::optional<PickedCode> ReqLinePickers::LookupItemForEdit(const QString& vendor)
{
    // The vendor comes from the caller, not from the current line as in LookupItem.
    ItemLookupVendor = vendor;
    TItemLookup picker(owner_);
    if (RunDialog(picker) != QDialog::Accepted)
        return std::nullopt;
    return PickedCode { LookupItemCode, LookupItemDesc };
}
