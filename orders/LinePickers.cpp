/*
 * Runs the lookup dialogs for an order line's codes and writes the accepted choice back to the
 * data set. OpenOrderLinePicker selects a helper by field name; the helper seeds its dialog from
 * the line's current values or the typed text, shows it through runDialog and, on Accepted, passes
 * a shared Lookup variable to putPicked. The job, cost code and category pickers need KQJCDM and
 * quietly do nothing without it. Nothing is posted here.
 */
#include "orders/LinePickers.h"

#include "data/forms/UItemLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

using fieldaccess::text;

void putPicked(TDataSet& target, const QString& field, const QString& value)
{
    // Edit is called only from browse state, so a line already being edited or inserted simply
    // takes the new value.
    if (target.State() == TDataSetState::dsBrowse)
        target.Edit();
    target.FieldByName(field).SetAsString(value);
}

void pickCostCode(QWidget* parent, TDataSet& lines, const PickerRun& runDialog)
{
    if (KQJCDM == nullptr)
        return;
    // The shared job and extra and the ledger's filter are set before the picker exists, so it is
    // shown over this line's cost codes.
    CostCodeLookupJob = text(lines, "job");
    CostCodeLookupExtra = text(lines, "extra");
    KQJCDM->FilterJobCostCodes(CostCodeLookupJob, CostCodeLookupExtra);
    TCostCodeLookup picker(parent);
    const QString current = text(lines, "costcode");
    if (!current.trimmed().isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(FormatCostCode(current));
    }
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("costcode"), LookupCostCode);
}

// The categories of the line's job, extra and cost code, passed as values:
// no text of the line becomes part of a filter expression.
void pickCategory(QWidget* parent, TDataSet& lines, const PickerRun& runDialog)
{
    if (KQJCDM == nullptr)
        return;
    TCategoryLookup picker(FormatJob(text(lines, "job")), FormatExtra(text(lines, "extra")),
        FormatCostCode(text(lines, "costcode")), parent);
    const QString current = text(lines, "category").trimmed();
    if (!current.isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(current);
    }
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("category"), LookupCategory);
}

void pickItem(
    QWidget* parent, TDataSet& lines, const QString& vendor, const QString& typed, const PickerRun& runDialog)
{
    ItemLookupVendor = vendor;
    TItemLookup picker(parent);
    // The search starts from the editor's text rather than the itemcode field, which may still
    // hold the earlier code; blank text switches the search off.
    picker.PresetSearchText = typed.trimmed();
    picker.SearchOnShow = !picker.PresetSearchText.isEmpty();
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("itemcode"), LookupItemCode);
}

}

void PickJob(QWidget* parent, TDataSet& target, const PickerRun& runDialog)
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(parent);
    const QString current = text(target, "job").trimmed();
    if (!current.isEmpty())
        picker.SetSearchText(current);
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(target, QStringLiteral("job"), LookupJobCode);
}

// True means the field has a picker, not that a code was chosen: cancelling, or a missing KQJCDM,
// returns true as well.
bool OpenOrderLinePicker(QWidget* parent, const QString& field, TDataSet& lines, const QString& vendor,
    const QString& typedItem, const PickerRun& runDialog)
{
    const auto is
        = [&field](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("job"))
        PickJob(parent, lines, runDialog);
    else if (is("costcode"))
        pickCostCode(parent, lines, runDialog);
    else if (is("category"))
        pickCategory(parent, lines, runDialog);
    else if (is("itemcode"))
        pickItem(parent, lines, vendor, typedItem, runDialog);
    else
        return false;
    return true;
}
