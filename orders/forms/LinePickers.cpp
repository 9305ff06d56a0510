/*
 * Runs the lookup dialogs for an order line's codes and equips the line grid with drop-down lists,
 * column help and function keys. OpenOrderLinePicker takes the text typed in the cell, settles
 * what to search for and hands over to the picker of that column. The job, cost code, category and
 * item dialogs hand back their choice in globals such as LookupCostCode, which are read only after
 * runDialog returns Accepted. putPicked then writes the choice into the line. The host modules are
 * global pointers, and a picker or list that needs one does nothing or stays empty while it is
 * null.
 */
#include "orders/forms/LinePickers.h"

#include <memory>

#include "data/UQZDM.h"
#include "data/forms/GridChoices.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/LookupDialog.h"
#include "platform/ui/MemoDialog.h"

namespace {

using fieldaccess::text;

// Length limit of the description editor when the field itself reports no size.
constexpr int linePickerDescriptionLength = 2048;

// Compares without outer blanks or case, so that a padded key such as "  a10" matches "A10".
bool linePickerSameCode(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Only a browsing dataset needs Edit; one already in edit or insert state keeps that state, so a
// new line stays a new line.
void putPicked(TDataSet& target, const QString& field, const QString& value)
{
    if (target.State() == TDataSetState::dsBrowse)
        target.Edit();
    target.FieldByName(field).SetAsString(value);
}

// searchFor: what the picker opens searching for (empty: nothing).
void pickCostCode(QWidget* parent, TDataSet& lines, const PickerRun& runDialog, const QString& searchFor)
{
    if (KQJCDM == nullptr)
        return;
    // The line's job and extra go into the globals and the filter before the dialog is built, so
    // that it opens on the cost codes of this line and not on those of an earlier run.
    CostCodeLookupJob = text(lines, "job");
    CostCodeLookupExtra = text(lines, "extra");
    KQJCDM->FilterJobCostCodes(CostCodeLookupJob, CostCodeLookupExtra);
    TCostCodeLookup picker(parent);
    if (!searchFor.isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(searchFor);
    }
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("costcode"), LookupCostCode);
}

// The categories of the line's job, extra and cost code, passed as values:
// no text of the line becomes part of a filter expression.
void pickCategory(QWidget* parent, TDataSet& lines, const PickerRun& runDialog, const QString& searchFor)
{
    if (KQJCDM == nullptr)
        return;
    // The codes are brought into the host's format first, because the line may hold them in
    // another form than the host's tables.
    TCategoryLookup picker(FormatJob(text(lines, "job")), FormatExtra(text(lines, "extra")),
        FormatCostCode(text(lines, "costcode")), parent);
    if (!searchFor.isEmpty()) {
        picker.SearchOnShow = true;
        picker.SetSearchText(searchFor);
    }
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("category"), LookupCategory);
}

void pickItem(QWidget* parent, TDataSet& lines, const QString& vendor, const QString& searchFor,
    const PickerRun& runDialog, NewItemCodes newItems)
{
    // The vendor reaches the dialog through a global, so it is set on every run; otherwise the
    // vendor of an earlier line would still apply.
    ItemLookupVendor = vendor;
    TItemLookup picker(parent);
    picker.TakesNewItemCode = newItems == NewItemCodes::Offered;
    picker.PresetSearchText = searchFor;
    // The search on opening depends on the preset text: without one the dialog opens with no
    // search.
    picker.SearchOnShow = !picker.PresetSearchText.isEmpty();
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(lines, QStringLiteral("itemcode"), LookupItemCode);
}

// Serves lines and headers alike, since target needs nothing but a "job" field.
void pickJobLine(QWidget* parent, TDataSet& target, const PickerRun& runDialog, const QString& searchFor)
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(parent);
    if (!searchFor.isEmpty())
        picker.SetSearchText(searchFor);
    if (runDialog(picker) == QDialog::Accepted)
        putPicked(target, QStringLiteral("job"), LookupJobCode);
}

}

// There is no grid cell to take typed text from here, so the search starts from the job already
// stored in target.
void PickJob(QWidget* parent, TDataSet& target, const PickerRun& runDialog)
{
    pickJobLine(parent, target, runDialog, text(target, "job").trimmed());
}

void ShowJobAsTheHost(TDBEdit& box, TField& job)
{
    job.SetEditMask(CodeMasks.JobEditMask);
    box.SetTypedFreely(true);
}

bool OpenOrderLinePicker(QWidget* parent, const QString& field, TDBGrid& grid, TDataSet& lines,
    const QString& vendor, const PickerRun& runDialog, PickerPreset preset, NewItemCodes newItems)
{
    const auto is
        = [&field](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // This test has to come before TakeCellText, which closes the cell's editor: for a column
    // without a picker the user's typing must stay where it is.
    if (!is("job") && !is("costcode") && !is("category") && !is("itemcode"))
        return false;
    // What the user typed is still in the cell's editor: the picker takes it
    // over, and the editor closes unwritten, so that no partial code is
    // checked (and refused) while the picker opens.
    QString searchFor = grid.TakeCellText().trimmed();
    // Typed text wins over the stored code, and blanks alone count as nothing typed.
    // PickerPreset::None suppresses only the stored code, not a search for typed text.
    if (searchFor.isEmpty() && preset == PickerPreset::CurrentCode) {
        const QString current = text(lines, field).trimmed();
        // An empty cost code is not formatted, so that searchFor stays empty, which the pickers
        // take as no search.
        searchFor = is("costcode") && !current.isEmpty() ? FormatCostCode(current) : current;
    }
    if (is("job"))
        pickJobLine(parent, lines, runDialog, searchFor);
    else if (is("costcode"))
        pickCostCode(parent, lines, runDialog, searchFor);
    else if (is("category"))
        pickCategory(parent, lines, runDialog, searchFor);
    else
        pickItem(parent, lines, vendor, searchFor, runDialog, newItems);
    // True means that the column has a picker, even if the user cancelled it or the host module is
    // absent.
    return true;
}

// Without a choice the line is not touched and does not enter edit state.
void PickEquipment(QWidget* parent, TDataSet& lines, const PickerRun& runDialog)
{
    if (const std::optional<PickedCode> picked = ChooseEquipment(parent, text(lines, "equipment"), runDialog))
        putPicked(lines, QStringLiteral("equipment"), picked->code);
}

std::optional<PickedCode> ChooseEquipment(QWidget* parent, const QString& current, const PickerRun& runDialog)
{
    if (KQEQDM == nullptr)
        return std::nullopt;
    // A table object of its own on the same host table, so that browsing in the picker does not
    // move the record of the shared EQUIPMENT. It and the data source are declared before the
    // dialog and therefore outlive it.
    TtbTable equipment(KQEQDM->EQUIPMENT.Database());
    equipment.SetTableName(KQEQDM->EQUIPMENT.TableName());
    equipment.Open();
    // Equipment shows as the host shows it, not in its key form.
    equipment.FieldByName(QStringLiteral("EQUIP")).SetEditMask(CodeMasks.EquipEditMask);
    TDataSource source(&equipment);
    TLookupDialog picker(parent);
    picker.setWindowTitle(QStringLiteral("Equipment Lookup"));
    picker.SetLookupSource(&source);
    picker.Grid->SetSelected(
        { QStringLiteral("EQUIP\t10\tEquipment"), QStringLiteral("EDESC\t30\tDescription") });
    // Equipment codes are stored right-justified: a typed code is sought
    // padded to the host's width.
    picker.Search = [](TDataSet& list, const QString& typed) {
        // The width is 10, so a typed "123" is sought behind seven blanks.
        return SearchRightJustified(list, QStringLiteral("EQUIP"), typed, 10);
    };
    picker.SetSearchText(current.trimmed());
    // OK on an empty table has no current record to read, so it counts as no choice.
    if (runDialog(picker) != QDialog::Accepted || equipment.IsEmpty())
        return std::nullopt;
    // The code keeps its stored padding, while the description is trimmed for display.
    return PickedCode { equipment.FieldByName(QStringLiteral("EQUIP")).AsString(),
        equipment.FieldByName(QStringLiteral("EDESC")).AsString().trimmed() };
}

ListChoices JobExtraChoices(const QString& job)
{
    if (KQJCDM == nullptr)
        return {};
    // The job is formatted once, outside the row test, which then compares each extra's XJOB with
    // it.
    const QString key = FormatJob(job);
    return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC", [&key](const TDataSet& extra) {
        return linePickerSameCode(extra.FieldByName(QStringLiteral("XJOB")).AsString(), key);
    });
}

ListChoices EquipCostCodeChoices()
{
    return KQEQDM != nullptr ? TableChoices(KQEQDM->EQSTDCOSTCODES, "SCCODE", "SCDESC") : ListChoices();
}

// Edit state and the blank are set before the dialog opens, so they remain after a cancel; only
// the edited text depends on OK.
void EditOrderLineDescription(QWidget* parent, TDataSet& lines, bool richText, const PickerRun& runDialog)
{
    if (lines.State() == TDataSetState::dsBrowse)
        lines.Edit();
    TField& description = lines.FieldByName(QStringLiteral("description"));
    if (description.AsString().isEmpty())
        description.SetAsString(QStringLiteral(" "));
    // A field of size 255 limits the editor to 255 characters, one of size 0 to
    // linePickerDescriptionLength.
    const int size = description.Size() > 0 ? description.Size() : linePickerDescriptionLength;
    TMemoDialog editor(
        richText ? QStringLiteral("Edit Rich Text") : QStringLiteral("POLine Description (F2 to Close)"),
        richText, size, parent);
    editor.SetText(description.AsString());
    if (runDialog(editor) == QDialog::Accepted)
        description.SetAsString(editor.Text());
}

void ViewOrderLineDescription(
    QWidget* parent, const TDataSet& lines, bool richText, const PickerRun& runDialog)
{
    const TField& description = lines.FieldByName(QStringLiteral("description"));
    TMemoDialog viewer(
        richText ? QStringLiteral("Edit Rich Text") : QStringLiteral("POLine Description (F2 to Close)"),
        richText, 0, parent);
    viewer.SetText(description.AsString());
    viewer.SetReadOnly(true);
    // The dialog's result is ignored, as there is nothing to write back.
    runDialog(viewer);
}

void PickItemFromTree(QWidget* parent, TDataSet& lines, const PickerRun& runDialog)
{
    TItemTreeLookup picker(parent);
    // The tree can be accepted with no item chosen; the line then keeps its item code.
    if (runDialog(picker) == QDialog::Accepted && !LookupTreeItemCode.isEmpty())
        putPicked(lines, QStringLiteral("itemcode"), LookupTreeItemCode);
}

int LineColumnHelpContextOf(LineColumnHelpTopics topics, const QString& field)
{
    return ColumnHelpContext(topics, field, 0);
}

void ShowLineColumnHelp(TDBGrid& grid, LineColumnHelpTopics topics, int fallback)
{
    const int context = LineColumnHelpContextOf(topics, grid.SelectedField());
    // A topic of 0 or less means none. With "job" mapped to 120, the job column shows 120 and an
    // unmapped column shows fallback.
    grid.setProperty("helpContext", context > 0 ? context : fallback);
    ShowHelpContext(grid.property("helpContext").toInt());
}

// The list sources are stored in the grid's editors and run later, so the extras and units follow
// the line that is current at that moment. They hold lines by reference, so lines must stay alive
// as long as the editors can be used.
void SetOrderLineListEditors(TDBGrid& grid, TDataSet& lines)
{
    // Puts the editor into the grid and also returns it; both share one object, so the
    // TypeRightJustified calls below still affect the column.
    const auto list = [&grid](const char* field, std::function<ListChoices()> source) {
        auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
        grid.SetColumnEditor(QLatin1String(field), editor);
        return editor;
    };
    list("extra", [&lines] { return JobExtraChoices(text(lines, "job")); });
    const auto equipCostCodes = list("equipcostcode", [] { return EquipCostCodeChoices(); });
    TypeRightJustified(*equipCostCodes, CodeMasks.EqCostCodeLength, EqCostCodeKeyWidth, true);
    const auto accounts = list("glaccount", [] {
        return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE") : ListChoices();
    });
    TypeRightJustified(*accounts, CodeMasks.GLAccountLength, GLAccountKeyWidth, false);
    // The plain list editor is set first. Where upper case is wanted, an UpperCaseListEditor built
    // around it then replaces it for the same column.
    const auto taxGroups = list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    // The host keeps its tax groups in upper case when its code format says so.
    if (TaxInUse() && HostCodeFormat.taxGroupUpper)
        grid.SetColumnEditor(QStringLiteral("taxgroup"), std::make_shared<UpperCaseListEditor>(taxGroups));
    list("unitofmeasure", [&lines] { return ItemUnitChoices(text(lines, "itemcode")); });
    list("retentioncode", [] { return TableChoices(QZDM->Retentions, "retrulecode", "description"); });
    // The s1 and s2 lists have codes but no description field, hence the nullptr.
    list("s1", [] { return TableChoices(QZDM->PODUser1, "userfield1", nullptr); });
    list("s2", [] { return TableChoices(QZDM->PODUser2, "userfield2", nullptr); });
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    list("standardtextcode", [] { return TableChoices(QZDM->StdText, "stdtextcode", "stdtextdecription"); });
}

// The key bindings keep references to window and grid, so both must outlive the use of keys.
void BindOrderLineGridKeys(KeyPreview& keys, QWidget& window, TDBGrid& grid, OrderLineGridKeys steps)
{
    // The cell editor is a child of the grid, so the ancestor test counts typing in a cell as
    // being in the grid.
    const auto gridHasFocus = [&window, &grid] {
        const QWidget* focused = window.focusWidget();
        return focused != nullptr && (focused == &grid || grid.isAncestorOf(focused));
    };
    // Wraps a step so that it runs only with the focus in the grid. The key then counts as used
    // whatever the step did; without the focus, false lets it pass on.
    const auto inGrid = [gridHasFocus](std::function<void()> step) {
        return [gridHasFocus, step = std::move(step)] {
            if (!gridHasFocus())
                return false;
            guarded(step);
            return true;
        };
    };
    keys.bindIf(Qt::Key_F4,
        [onGrid = inGrid(std::move(steps.columnPicker)), elsewhere = std::move(steps.elsewhereF4)] {
            // elsewhereF4 runs only when the grid lacks the focus, and it must then hold a
            // function, as calling an empty std::function throws.
            return onGrid() || elsewhere();
        });
    keys.bindIf(Qt::Key_F5, inGrid(std::move(steps.itemTree)));
    keys.bindIf(Qt::Key_F1, inGrid(std::move(steps.columnHelp)));
}
