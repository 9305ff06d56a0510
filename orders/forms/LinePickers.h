#pragma once
// The pickers of an order line's codes, shared by the windows that edit
// order lines (order entry, change-order entry, the order card): job, cost
// code, category and item (also from the item tree), equipment, the
// description memo and the code lists of the other columns, and the F1 topic
// of the current column, and the function keys of the line grid. Each dialog
// is shown through runDialog; on OK its choice goes into the line's field,
// the line entering edit state first, so that the field's rules run as if
// the code had been typed.

#include <functional>
#include <optional>
#include <span>
#include <utility>

#include <QString>

class KeyPreview;
class QDialog;
class QWidget;
class TDataSet;
class TDBEdit;
class TDBGrid;
class TField;
struct ListChoices;

using PickerRun = std::function<int(QDialog& dialog)>;

// Whether the job, cost-code and category pickers open searching for the
// line's current code.
enum class PickerPreset { CurrentCode, None };

// The picker of field ("job", "costcode", "category" or "itemcode", any
// case) on the current line of grid's lines; false for another field (the
// grid left as it is). The picker opens searching for what was typed into
// the cell (its editor closed first, unwritten: the choice takes its place),
// else, with PickerPreset::CurrentCode, for the line's code. vendor limits
// the item picker. With NewItemCodes::Offered an item code no item has,
// typed into the item picker, goes into the line, whose rules offer to add
// the item; otherwise the picker stays open on it.
enum class NewItemCodes { Offered, Refused };
bool OpenOrderLinePicker(QWidget* parent, const QString& field, TDBGrid& grid, TDataSet& lines,
    const QString& vendor, const PickerRun& runDialog, PickerPreset preset = PickerPreset::CurrentCode,
    NewItemCodes newItems = NewItemCodes::Refused);

// A code chosen for a dialog's box, with the description the box shows.
struct PickedCode {
    QString code;
    QString description;
};

// The host equipment picker into the line's "equipment".
void PickEquipment(QWidget* parent, TDataSet& lines, const PickerRun& runDialog);
// The same picker, opening at current, for a box: the chosen equipment and
// its description; nothing when it was closed without a choice.
std::optional<PickedCode> ChooseEquipment(
    QWidget* parent, const QString& current, const PickerRun& runDialog);

// The entries of the drop-down lists of a line's extra (the extras of job)
// and equipment cost code; empty without the host module.
ListChoices JobExtraChoices(const QString& job);
ListChoices EquipCostCodeChoices();

// The memo dialog "POLine Description (F2 to Close)" (or the rich-text
// editor when richText) on the line's description; the line enters edit
// first, an empty description becoming one blank.
void EditOrderLineDescription(QWidget* parent, TDataSet& lines, bool richText, const PickerRun& runDialog);

// The same memo dialog showing the line's description read-only (an order
// only looked at): the line stays as it is.
void ViewOrderLineDescription(
    QWidget* parent, const TDataSet& lines, bool richText, const PickerRun& runDialog);

// The item tree picker into the line's "itemcode".
void PickItemFromTree(QWidget* parent, TDataSet& lines, const PickerRun& runDialog);

// The drop-down code lists of the line columns extra (the line's job's
// extras), equipment cost code, GL account, tax group, unit (the line's
// item's units), retainage code, s1, s2, location and standard text.
void SetOrderLineListEditors(TDBGrid& grid, TDataSet& lines);

// The job picker into target's "job" (a line or a header).
void PickJob(QWidget* parent, TDataSet& target, const PickerRun& runDialog);
// A header's job box: the job shown as the host shows it, not in its key
// form, and taken typed with or without its separators, as a line's Job
// cell takes it (job is the field the box is bound to).
void ShowJobAsTheHost(TDBEdit& box, TField& job);

// A window's help topics of its line columns: field name and topic number.
using LineColumnHelpTopics = std::span<const std::pair<const char*, int>>;

// The topic of field (any case) in topics; 0 when it has none.
int LineColumnHelpContextOf(LineColumnHelpTopics topics, const QString& field);

// F1 in a line grid: the topic of the current column, else fallback, becomes
// the grid's help topic ("helpContext") and is shown.
void ShowLineColumnHelp(TDBGrid& grid, LineColumnHelpTopics topics, int fallback);

// The function keys of an order's line grid, one map for the windows that
// show an order's lines in full (order entry, the order card): while the
// grid or its cell editor has the focus, F4 runs columnPicker (the current
// column's picker), F5 itemTree and F1 columnHelp, each guarded; elsewhere
// F4 is elsewhereF4's (false lets it through to the focused control) and F5
// and F1 reach the control.
struct OrderLineGridKeys {
    std::function<void()> columnPicker;
    std::function<void()> itemTree;
    std::function<void()> columnHelp;
    std::function<bool()> elsewhereF4;
};
void BindOrderLineGridKeys(KeyPreview& keys, QWidget& window, TDBGrid& grid, OrderLineGridKeys steps);
