// The pickers of return authority entry: F4 in the vendor and job boxes and
// in the line grid's job, cost code, category and item columns (F5 the item
// class tree), the lists of the other code columns, and New Item.
#include "returns/forms/URAEntry.h"

#include <QApplication>
#include <QLineEdit>

#include "data/forms/GridChoices.h"
#include "data/forms/UAddIVItem.h"
#include "shell/TaskWindows.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"

namespace {

// Writes one field of the table's current record. It starts an edit only from the browse state, so
// a record already being inserted or edited keeps its pending changes. Nothing is posted here; the
// value stays part of the open edit.
void putValue(TDataSet& target, const QString& field, const QString& value)
{
    if (target.State() == TDataSetState::dsBrowse)
        target.Edit();
    target.FieldByName(field).SetAsString(value);
}

using fieldaccess::text;

// The help topic of each line column (F1 in the grid).
const std::pair<const char*, int> lineHelpContexts[] = { { "job", 6232 }, { "extra", 6232 },
    { "costcode", 6232 }, { "category", 6232 }, { "equipment", 6233 }, { "equipcostcode", 6233 },
    { "itemcode", 1162 }, { "account", 1166 }, { "taxgroup", 1171 }, { "uom", 1168 }, { "description", 1165 },
    { "location", 1128 }, { "quantity", 6234 }, { "rate", 1169 }, { "amount", 1170 }, { "taxamount", 6235 },
    { "racode", 6220 }, { "rduser1", 6221 }, { "rduser2", 6221 }, { "rduser3", 6221 }, { "rduser4", 6221 },
    { "ponumber", 6222 } };

}

int TRAEntry::LineColumnHelpContext(const QString& field)
{
    // Names are compared without regard to case and the first match wins. A column missing from
    // the table gives 0, which the F1 handler takes as no topic to show.
    for (const auto& [name, context] : lineHelpContexts)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return context;
    return 0;
}

void TRAEntry::BindPickers()
{
    auto* keys = new KeyPreview(this);
    // The handler returns false when the focus is on none of its widgets. It returns true once it
    // has started a picker, even if the user then cancels that picker.
    keys->bindIf(Qt::Key_F4, [this] {
        if (focusWidget() == Vendor) {
            guarded([this] { VendorLookupClick(); });
            return true;
        }
        if (focusWidget() == Job) {
            guarded([this] { JobLookup(data_->RAHeader); });
            return true;
        }
        // While a cell is being edited the focus is on an editor inside the grid, not on the grid
        // itself, so both cases are tested. With no focused widget isAncestorOf gives false.
        if (focusWidget() == LineGrid || LineGrid->isAncestorOf(focusWidget())) {
            guarded([this] { LineColumnF4(LineGrid->SelectedField()); });
            return true;
        }
        return false;
    });
    keys->bindIf(Qt::Key_F5, [this] {
        if (focusWidget() != LineGrid && !LineGrid->isAncestorOf(focusWidget()))
            return false;
        guarded([this] { ItemTreeLookup(); });
        return true;
    });

    keys->bindIf(Qt::Key_F1, [this] {
        if (focusWidget() != LineGrid && !LineGrid->isAncestorOf(focusWidget()))
            return false;
        // A column without a topic opens nothing, but the key still counts as handled because the
        // focus is in the grid.
        if (const int context = LineColumnHelpContext(LineGrid->SelectedField()))
            ShowHelpContext(context);
        return true;
    });

    // Gives a line column a drop-down list. The source is a function, so its test for a missing
    // host module is made when the choices are asked for, not when the keys are bound. The editor
    // is returned so that the caller can adjust it further.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
        LineGrid->SetColumnEditor(QLatin1String(field), editor);
        return editor;
    };
    list("extra", [this] {
        if (KQJCDM == nullptr)
            return ListChoices();
        // Only the extras of the line's own job are offered. Both job codes go through FormatJob,
        // so they are compared in the same form.
        const QString job = FormatJob(text(data_->RADetail, "job"));
        return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC",
            [&job](const TDataSet& extra) { return FormatJob(text(extra, "XJOB")) == job; });
    });
    // Both fill from the right as the host stores them; a blank typed first starts afresh.
    TypeRightJustified(*list("equipcostcode",
                           [] {
                               return KQEQDM != nullptr
                                   ? TableChoices(KQEQDM->EQSTDCOSTCODES, "SCCODE", "SCDESC")
                                   : ListChoices();
                           }),
        CodeMasks.EqCostCodeLength, 12, true);
    TypeRightJustified(*list("account",
                           [] {
                               return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE")
                                                        : ListChoices();
                           }),
        CodeMasks.GLAccountLength, 25, true);
}

// Opens the picker that belongs to the column. Cost code and category need the job cost module;
// without it they fall through to the last branch, like every other column, and drop down the
// cell's own list.
void TRAEntry::LineColumnF4(const QString& field)
{
    TDataSet& lines = data_->RADetail;
    if (field == QLatin1String("job")) {
        JobLookup(lines);
    } else if (field == QLatin1String("costcode") && KQJCDM != nullptr) {
        // The job and extra reach the picker through shared variables, and the cost codes are
        // filtered by them before the picker is built. The choice comes back the same way, in
        // LookupCostCode.
        CostCodeLookupJob = text(lines, "job");
        CostCodeLookupExtra = text(lines, "extra");
        KQJCDM->FilterJobCostCodes(CostCodeLookupJob, CostCodeLookupExtra);
        TCostCodeLookup picker(this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(lines, QStringLiteral("costcode"), LookupCostCode);
    } else if (field == QLatin1String("category") && KQJCDM != nullptr) {
        // The picker selects the categories of the line's codes by escaped literals.
        TCategoryLookup picker(FormatJob(text(lines, "job")), FormatExtra(text(lines, "extra")),
            FormatCostCode(text(lines, "costcode")), this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(lines, QStringLiteral("category"), LookupCategory);
    } else if (field == QLatin1String("itemcode")) {
        // Text still in the cell editor may not have reached the record yet, so the editor's text
        // wins over the field. With AB1 in the record and AB12 typed in the cell, the search is
        // for AB12.
        QString typed = text(lines, "itemcode");
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            editor && LineGrid->isAncestorOf(editor))
            typed = editor->text();
        ItemLookupVendor = text(data_->RAHeader, "vendor");
        TItemLookup picker(this);
        picker.PresetSearchText = typed.trimmed();
        // With a blank cell the picker opens without searching.
        picker.SearchOnShow = !picker.PresetSearchText.isEmpty();
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(lines, QStringLiteral("itemcode"), LookupItemCode);
    } else {
        LineGrid->DropDownCurrentCell();
    }
}

// Serves both the header and the lines: the target table supplies the starting search text and
// receives the chosen job. Without the job cost module it does nothing.
void TRAEntry::JobLookup(TDataSet& target)
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(this);
    const QString current = text(target, "job").trimmed();
    if (!current.isEmpty())
        picker.SetSearchText(current);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(target, QStringLiteral("job"), LookupJobCode);
}

void TRAEntry::ItemTreeLookup()
{
    TItemTreeLookup picker(this);
    // Accepting the tree without an item code leaves the line's item as it was.
    if (RunDialog(picker) == QDialog::Accepted && !LookupTreeItemCode.isEmpty())
        putValue(data_->RADetail, QStringLiteral("itemcode"), LookupTreeItemCode);
}

// Returns true only when the dialog was accepted. The item classes are put into the dialog before
// it runs, so they are there when it appears.
bool TRAEntry::AddItemClick(const QString& itemCode)
{
    TAddIVItem dialog(itemCode, this);
    OfferItemClasses(dialog);
    return RunDialog(dialog) == QDialog::Accepted;
}
