#pragma once
// The helpers every window with data grids shares: the two items each grid's
// pop-up menu gains ("Export Grid", "Show/Hide Columns"), the rebuilding of a
// grid's column list from its fields with the column groups, the carry-down
// marks of entry grids, and the refresh of a window's tables.
//
// A grid whose columns are its own list (not UseTFields) keeps its fields in
// step with the list: a field is visible when it has a column, its display
// width and position in the grid's field order are the column's. The column
// groups of rebuilt grids (field names compared in lower case): "Job
// Information" = job, extra, costcode, category; "Equipment Information" =
// equipment, equipcostcode; "Item Information" = itemcode, location;
// "Advanced Approval Information" = approve, decline, commitID.

#include <vector>

#include <QString>

#include "data/GridColumnChoice.h"
#include "data/forms/UExportGrid.h"

class QMenu;
class QWidget;
class TDataSet;
class TDBGrid;

// The pop-up handler of grid menus (connect it to the menu's aboutToShow).
// The grid is the one that opened the menu (TDBGrid::PopupGridOf); a menu no
// grid opened is left alone. Removes the items an earlier opening added (the
// last item when it is "RunTimeMenu", then the one before when it is
// "RunTimeExport") and appends "Export Grid" (RunTimeExport, which runs
// ExportGridToFile) and "Show/Hide Columns" (RunTimeMenu, which runs
// ShowHideColumnsClick). For a grid with its own column list the fields are
// first put in step with the columns.
void AddGridPopupItems(QMenu& menu);

// The "Show/Hide Columns" check list of grid: its fields in the grid's field
// order (ShowHideLines).
std::vector<ShowHideLine> GridShowHideLines(TDBGrid& grid);

// "Show/Hide Columns": shows TShowHide modally over grid (row selection
// switched off meanwhile) and applies the user's choice on OK.
void ShowHideColumnsClick(TDBGrid& grid);

// Applies a "Show/Hide Columns" choice (ApplyShowHideChoice) to grid's
// fields; a grid with its own column list gets the column widths copied back
// into its fields and its list rebuilt (approval group included); the grid's
// layout is saved.
void ApplyShowHideColumns(TDBGrid& grid, const std::vector<ShowHideLine>& lines);

// For each grid of form's window (not a lookup box's pop-up list) with its
// own column list and a tag other than 2: the
// column list becomes one column per visible field in the grid's field order;
// a grid of tag 1 gets field, width and label only, other grids also the
// group of the fields of a column group.
void RebuildGridColumns(QWidget& form);

// For the same grids: each column's width and position go into its field, the
// field is made visible, then the list is rebuilt as RebuildGridColumns does,
// with the approval group only when useAdvancedApproval (otherwise approve,
// decline and commitID are plain columns), and the layout is saved.
void SaveAndRebuildGridColumns(QWidget& form, bool useAdvancedApproval);

// A click on the title of fieldName toggles its carry-down mark with the
// cascades of the code families (ToggledCarryDownTitles); the marks go into
// the fields' labels and the column titles. equipmentPresent: the host's
// equipment ledger holds equipment. Ignored clicks change nothing.
void ToggleCarryDownColumn(TDBGrid& grid, const QString& fieldName, bool equipmentPresent);

// Without rich-text formatting (useRichText false) every grid's control type
// "field;RichEdit;..." becomes "field;CustomEdit;memoedit;F": the column then
// edits as plain text. Nothing when useRichText.
void ReplaceRichEditColumns(QWidget& form, bool useRichText);

// Every open table of tables that follows no master is refreshed (others'
// changes become visible) and returned to its record, its controls disabled
// meanwhile. A record that no longer exists leaves the table where the
// refresh put it.
void RefreshFormTables(const std::vector<TDataSet*>& tables);

// "Export Grid": shows TExportGridDialog modally and exports on OK (ExportGrid).
void ExportGridToFile(TDBGrid& grid);

// Exports every row of grid: to the clipboard, or to a file the user names in
// a save chooser (filter by format; a name without extension gets ".HTM",
// ".SLK" or ".TXT"). Nothing when the chooser is cancelled. Throws Exception
// when the file cannot be written.
void ExportGrid(TDBGrid& grid, ExportTarget target, GridExportFormat format);
