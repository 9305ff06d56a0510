/*
 * Keeps a data grid's column list and its dataset's fields in step, and serves the grid's pop-up
 * menu, export and table refresh. For grids with their own column list, state travels in a circle:
 * widths and positions go from the columns into the fields, visibility is changed on the fields,
 * and a new column list is built from them. The copy into the fields must come before a rebuild
 * that is to keep the current widths and order. Layouts are saved last, once the columns are
 * final.
 */
#include "data/forms/GridHelpers.h"

#include <QAction>
#include <QMenu>

#include "data/forms/UShowHide.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

namespace {

// Object names by which a later opening of the menu recognises the items added earlier, whatever
// their captions.
const QString exportItemName = QStringLiteral("RunTimeExport");
const QString showHideItemName = QStringLiteral("RunTimeMenu");

// Returns an empty string for a field of no group. Without approvalGroup the approval fields fall
// through to that, so they stand as plain columns.
QString groupOf(const QString& fieldName, bool approvalGroup)
{
    const QString name = fieldName.toLower();
    if (name == QLatin1String("job") || name == QLatin1String("extra") || name == QLatin1String("costcode")
        || name == QLatin1String("category"))
        return QStringLiteral("Job Information");
    if (name == QLatin1String("equipment") || name == QLatin1String("equipcostcode"))
        return QStringLiteral("Equipment Information");
    if (name == QLatin1String("itemcode") || name == QLatin1String("location"))
        return QStringLiteral("Item Information");
    if (approvalGroup
        && (name == QLatin1String("approve") || name == QLatin1String("decline")
            || name == QLatin1String("commitid")))
        return QStringLiteral("Advanced Approval Information");
    return QString();
}

bool hasOwnColumnList(const TDBGrid& grid) { return !grid.UseTFields; }

// The grid's columns' widths and positions into their fields; with
// showListed, exactly the listed fields become visible.
void fieldsFromColumns(TDBGrid& grid, bool showListed)
{
    TDataSet* dataSet = grid.DataSet();
    if (!dataSet)
        return;
    const std::vector<GridColumn> columns = grid.Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (TField* field = dataSet->FindField(columns[i].fieldName)) {
            field->SetDisplayWidth(columns[i].width);
            grid.MoveField(field->FieldName(), int(i));
        }
    }
    if (!showListed)
        return;
    // Hiding everything first is what removes fields that have no column; the second loop then
    // shows the listed ones.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        dataSet->Fields(i).SetVisible(false);
    for (const GridColumn& column : columns)
        if (TField* field = dataSet->FindField(column.fieldName))
            field->SetVisible(true);
}

// Replaces the list with one column per visible field, in the grid's field order. Titles come from
// the fields' display labels, so a title set only on a column is lost here.
void rebuildColumns(TDBGrid& grid, bool approvalGroup)
{
    const TDataSet* dataSet = grid.DataSet();
    if (!dataSet)
        return;
    std::vector<GridColumn> columns;
    for (const QString& name : grid.FieldOrder()) {
        const TField& field = dataSet->FieldByName(name);
        if (!field.Visible())
            continue;
        GridColumn column { field.FieldName(), field.DisplayWidth(), field.DisplayLabel(), false, QString() };
        if (grid.Tag != 1)
            column.group = groupOf(field.FieldName(), approvalGroup);
        columns.push_back(column);
    }
    grid.SetColumns(std::move(columns));
}

std::vector<TDBGrid*> rebuiltGrids(QWidget& form)
{
    std::vector<TDBGrid*> grids;
    for (TDBGrid* grid : form.findChildren<TDBGrid*>())
        // The list of a lookup box is a pop-up window of its own, with its
        // own columns: rebuilt from its fields it would show every one.
        if (hasOwnColumnList(*grid) && grid->Tag != 2 && grid->window() == form.window())
            grids.push_back(grid);
    return grids;
}

QAction* lastAction(QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    return actions.isEmpty() ? nullptr : actions.back();
}

}

void AddGridPopupItems(QMenu& menu)
{
    TDBGrid* grid = TDBGrid::PopupGridOf(menu);
    if (!grid)
        return;
    // The two items are added as a pair, so a shorter menu cannot hold them. Copy, RunTimeExport,
    // RunTimeMenu shrinks back to Copy before the pair is appended anew; without this each opening
    // would add another pair.
    if (menu.actions().size() >= 2) {
        QAction* last = lastAction(menu);
        if (last->objectName() == showHideItemName) {
            menu.removeAction(last);
            delete last;
        }
        QAction* previous = lastAction(menu);
        if (previous && previous->objectName() == exportItemName) {
            menu.removeAction(previous);
            delete previous;
        }
    }
    QAction* exportItem = menu.addAction(QStringLiteral("Export Grid"));
    exportItem->setObjectName(exportItemName);
    // With grid as context object the connection ends when the grid is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(exportItem, &QAction::triggered, grid, [grid] { ExportGridToFile(*grid); });
    QAction* showHideItem = menu.addAction(QStringLiteral("Show/Hide Columns"));
    showHideItem->setObjectName(showHideItemName);
    QObject::connect(showHideItem, &QAction::triggered, grid, [grid] { ShowHideColumnsClick(*grid); });
    // GridShowHideLines reads visibility from the fields, so they must match the columns before
    // the user can pick Show/Hide Columns.
    if (hasOwnColumnList(*grid))
        fieldsFromColumns(*grid, true);
}

std::vector<ShowHideLine> GridShowHideLines(TDBGrid& grid)
{
    std::vector<ColumnChoice> choices;
    if (const TDataSet* dataSet = grid.DataSet())
        for (const QString& name : grid.FieldOrder()) {
            const TField& field = dataSet->FieldByName(name);
            choices.push_back({ field.FieldName(), field.DisplayLabel(), field.Tag(), field.Visible() });
        }
    return ShowHideLines(choices);
}

void ShowHideColumnsClick(TDBGrid& grid)
{
    TShowHide dialog(&grid);
    dialog.SetLines(GridShowHideLines(grid));
    const bool rowSelect = grid.RowSelect();
    grid.SetRowSelect(false);
    const int result = dialog.exec();
    grid.SetRowSelect(rowSelect);
    if (result == QDialog::Accepted)
        ApplyShowHideColumns(grid, dialog.Lines());
}

void ApplyShowHideColumns(TDBGrid& grid, const std::vector<ShowHideLine>& lines)
{
    TDataSet* dataSet = grid.DataSet();
    if (!dataSet)
        return;
    std::vector<ColumnChoice> choices;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField& field = dataSet->Fields(i);
        choices.push_back({ field.FieldName(), field.DisplayLabel(), field.Tag(), field.Visible() });
    }
    ApplyShowHideChoice(choices, lines);
    for (const ColumnChoice& choice : choices)
        dataSet->FieldByName(choice.fieldName).SetVisible(choice.visible);
    if (hasOwnColumnList(grid)) {
        // Passing false keeps the visibility just chosen; true would reset it to the old column
        // list. Widths and positions are taken over first because rebuildColumns reads them from
        // the fields.
        fieldsFromColumns(grid, false);
        rebuildColumns(grid, true);
    } else {
        grid.RefreshColumns();
    }
    grid.SaveLayout();
}

void RebuildGridColumns(QWidget& form)
{
    for (TDBGrid* grid : rebuiltGrids(form))
        rebuildColumns(*grid, true);
}

void SaveAndRebuildGridColumns(QWidget& form, bool useAdvancedApproval)
{
    for (TDBGrid* grid : rebuiltGrids(form)) {
        fieldsFromColumns(*grid, false);
        // Fields with a column are shown but others are not hidden, so a visible field without a
        // column gains one in the rebuild.
        if (TDataSet* dataSet = grid->DataSet())
            for (const GridColumn& column : grid->Columns())
                if (TField* field = dataSet->FindField(column.fieldName))
                    field->SetVisible(true);
        rebuildColumns(*grid, useAdvancedApproval);
        grid->SaveLayout();
    }
}

void ToggleCarryDownColumn(TDBGrid& grid, const QString& fieldName, bool equipmentPresent)
{
    std::vector<GridColumn> columns = grid.Columns();
    std::vector<ColumnTitle> titles;
    for (const GridColumn& column : columns)
        titles.push_back({ column.fieldName, column.title });
    // titles runs parallel to columns, and the result is read back by the same index below.
    const std::optional<std::vector<ColumnTitle>> toggled
        = ToggledCarryDownTitles(titles, fieldName, equipmentPresent);
    if (!toggled)
        return;
    TDataSet* dataSet = grid.DataSet();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].title = (*toggled)[i].title;
        // The label carries the mark as well, because a later rebuild takes its titles from the
        // labels.
        if (TField* field = dataSet ? dataSet->FindField(columns[i].fieldName) : nullptr)
            field->SetDisplayLabel(columns[i].title);
    }
    grid.SetColumns(std::move(columns));
}

void ReplaceRichEditColumns(QWidget& form, bool useRichText)
{
    if (useRichText)
        return;
    for (TDBGrid* grid : form.findChildren<TDBGrid*>()) {
        QStringList entries = grid->ControlType();
        for (QString& entry : entries) {
            const QStringList parts = entry.split(QLatin1Char(';'));
            // An entry with no second part yields an empty string here and stays unchanged. An
            // entry notes;RichEdit;x becomes notes;CustomEdit;memoedit;F.
            if (parts.value(1).compare(QLatin1String("RichEdit"), Qt::CaseInsensitive) == 0)
                entry = parts.value(0) + QStringLiteral(";CustomEdit;memoedit;F");
        }
        grid->SetControlType(entries);
    }
}

void RefreshFormTables(const std::vector<TDataSet*>& tables)
{
    for (TDataSet* table : tables) {
        if (!table || !table->Active() || table->MasterSource())
            continue;
        // Taken before the refresh, which may move the table; BookmarkValid then guards against a
        // record that is gone.
        const TBookmark bookmark = table->GetBookmark();
        table->DisableControls();
        try {
            table->Refresh();
            if (table->BookmarkValid(bookmark))
                table->GotoBookmark(bookmark);
        } catch (...) {
            // Controls are enabled again on the failing path too, or those bound to this table
            // would stay disabled. The rethrow ends the loop, so later tables are not refreshed.
            table->EnableControls();
            throw;
        }
        table->EnableControls();
    }
}

void ExportGridToFile(TDBGrid& grid)
{
    TExportGridDialog dialog;
    if (dialog.exec() == QDialog::Accepted)
        ExportGrid(grid, dialog.Target(), dialog.Format());
}

void ExportGrid(TDBGrid& grid, ExportTarget target, GridExportFormat format)
{
    if (target == ExportTarget::Clipboard) {
        CopyGridExportToClipboard(grid.ExportTable(), format);
        return;
    }
    FileRequest request;
    request.caption = QStringLiteral("Export Grid");
    request.filter = GridExportFilter(format);
    // Drops the leading dot: .HTM becomes HTM.
    request.defaultExtension = GridExportExtension(format).mid(1);
    const std::optional<QString> chosen = dialogs().chooseSaveFile(request);
    if (!chosen)
        return;
    // The rows are gathered only after a name is chosen, so a cancelled chooser costs no export.
    WriteGridExport(grid.ExportTable(), format, GridExportFileName(*chosen, format));
}
