#pragma once
// TDBGrid: the data grid every list and entry window uses, over a data set
// through its data source (DataSetModel reads only the rows shown, so a file
// of any size scrolls at once).
//
// Its columns are a column list (GridColumn.h, "field\twidth\ttitle[\tF\tgroup]")
// the window sets, or, for a grid bound to its data set's fields (UseTFields),
// the visible fields in the grid's field order. Around that: titles of several
// lines with column-group bands, titles as buttons, a footer row, cell
// colours, check-box, picture, rich-text and memo columns, per-column editors
// and picture masks, row selection and multi-select, the keys of the entry
// grids (Enter and Tab to the next column, past the last one to the next row;
// Down on the last row, or Enter or Tab past its last column, stores it and
// appends a new row; Insert, Ctrl+Delete, Esc cancels, F4 drops a list column's
// list; Tab past the last cell of a grid that takes no new row, Shift+Tab
// before the first, and Ctrl+Tab and Ctrl+Shift+Tab from any cell go on to
// the next or previous control), the window's pop-up menu, and the per-user layout
// in the registry (GridLayoutStore.h). A value the field refuses closes the
// cell's editor on that cell, which shows the field's value again; the
// refusal then goes to the application's handler. A post of the record
// (the data set's UpdateRecord) takes what the open cell holds, as leaving
// the cell does, so a window storing the line being typed stores it whole.
//
// The current row is the data set's current record: moving in the grid
// scrolls the data set (with its events), and the grid follows when the data
// set moves.

#include <functional>
#include <memory>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/db/DataSet.h"
#include "platform/ui/DataSetLink.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridExport.h"

class GridFooter;
class QAbstractButton;
class GridHeader;
class QTableView;
class TDataSource;

class TDBGrid final : public QWidget {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Room for the titles and a few rows: a window never squeezes its grid
    // down to the titles alone.
    QSize minimumSizeHint() const override;
    // The width that shows every column whole, with the row marks, frame and
    // a vertical scroll bar.
    int ColumnsWidth() const;

    // --- data -------------------------------------------------------------
    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* source);
    // The data set, or nullptr when there is none or it is closed.
    TDataSet* DataSet() const { return model_->DataSet(); }
    DataSetModel& Model() { return *model_; }
    QTableView& View();

    // --- columns ----------------------------------------------------------
    // The column list in the order shown, with the widths shown.
    std::vector<GridColumn> Columns() const;
    void SetColumns(std::vector<GridColumn> columns);
    QStringList Selected() const { return GridColumnLines(Columns()); }
    void SetSelected(const QStringList& lines) { SetColumns(ParseGridColumns(lines)); }
    // Columns follow the data set's visible fields (RefreshColumns).
    bool UseTFields = false;
    // With UseTFields: one column per visible field in field order (label,
    // display width). Call after changing the fields' visibility.
    void RefreshColumns();
    // Every field of the data set in the grid's field order (the data set's
    // order until fields are moved).
    QStringList FieldOrder() const;
    // Moves a field to position in the field order (the others shift).
    void MoveField(const QString& fieldName, int position);
    // Free for the window (the shared grid helpers treat grids of tag 1 and 2
    // specially).
    int Tag = 0;

    // Control types: "field;CheckBox;checked;unchecked", "field;RichEdit;name;F"
    // (a rich-text cell editor), "field;CustomEdit;name;F" (a plain memo editor).
    QStringList ControlType() const { return controlTypes_; }
    void SetControlType(const QStringList& entries);
    void SetPictureMask(const QString& fieldName, const QString& picture);
    void SetColumnEditor(const QString& fieldName, std::shared_ptr<GridColumnEditor> editor);
    void SetColumnPicture(const QString& fieldName, std::function<QIcon(const GridRow&)> picture);
    // A change of the field's cell given up without a word (EAbort: a code
    // handed to the host's entry of new codes) leaves the cell being typed
    // with what was typed, as a box keeps it; any other refusal, and this
    // one in other cells, shows the field's value again.
    void KeepTypingAfterSilentRefusal(const QString& fieldName);
    void SetCellColors(DataSetModel::CellColors colors);

    // --- behaviour ----------------------------------------------------------
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetReadOnly(bool readOnly);
    bool AllowInsert = true;
    // An entry grid: while it has no row, a click into it or a key that
    // types text appends its first row (nothing typed is lost).
    bool StartsFirstRow = false;
    bool AllowDelete = true;
    bool ConfirmDelete = true;
    // Enter moves to the next column (after writing an edit).
    bool EnterToTab = true;
    // Tab and Shift+Tab go on to the next and the previous control at once,
    // as in a list, instead of from cell to cell: for a grid the clerk only
    // reads. Ctrl+Tab and Ctrl+Shift+Tab leave every grid so, and Tab past
    // the last cell of a grid that takes no new row goes on too.
    bool TabLeaves = false;
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool rowSelect);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool multiSelect);
    void SetTitleLines(int lines);
    // Row height as a percentage of the normal height (at least 100).
    void SetRowHeightPercent(int percent);
    int RowHeightPercent() const { return rowHeightPercent_; }
    // Titles act as buttons: a click calls OnTitleButtonClick with the
    // column's field name.
    bool TitleButtons = false;
    std::function<void(const QString& fieldName)> OnTitleButtonClick;
    std::function<void()> OnDblClick;
    // The indicator button (the corner above the row indicators): a click
    // calls OnIndicatorClick; without one it does nothing.
    std::function<void()> OnIndicatorClick;
    QAbstractButton* IndicatorButton() const;

    // --- current cell and selection --------------------------------------
    QString SelectedField() const;
    void SetSelectedField(const QString& fieldName);
    // Called with the field of the current column each time the current
    // cell moves into another column (or the column list changes under it).
    std::function<void(const QString& fieldName)> OnColEnter;
    // Opens the editor of the current cell (the record enters edit state
    // when the cell is changed); an editor that is a list drops it down.
    // Returns the editor, nullptr when the cell cannot be edited.
    QWidget* DropDownCurrentCell();
    // The text typed into the current cell's open editor, which closes
    // without writing it (a picker takes the text over); empty when no
    // editor is open. The grid keeps the focus.
    QString TakeCellText();
    // The records of the selected rows (multi-select), in row order.
    std::vector<TBookmark> SelectedRows() const;
    void ClearSelection();

    // --- footer ------------------------------------------------------------
    void SetShowFooter(bool show);
    void SetColumnFooter(const QString& fieldName, const QString& text);
    QString ColumnFooter(const QString& fieldName) const;

    // --- layout --------------------------------------------------------------
    // Where the user's layout is kept ("Software\Quorvel\PO", "POEntryPODetailGrid").
    void SetLayoutKey(const QString& registryPath, const QString& section);
    QString LayoutKey() const { return layoutKey_; }
    // Replaces the columns by the stored layout (fields new since it was
    // saved added); false when none is stored.
    bool LoadLayout();
    // Stores the columns as the user's layout (nothing without a layout key).
    // The grid saves by itself when the user resizes or moves a column.
    void SaveLayout();

    // --- export ------------------------------------------------------------------
    // Every row as shown (all records are read), with the column titles, the
    // window's title and the grid's alternating row colours.
    GridExportTable ExportTable() const;

    // --- pop-up menu -------------------------------------------------------------
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    QMenu* PopupMenu() const { return popupMenu_; }
    // The grid that opened menu (for the menu's pop-up handlers).
    static TDBGrid* PopupGridOf(const QMenu& menu);

Q_SIGNALS:
    void titleButtonClicked(const QString& fieldName);

private:
    class GridView;
    friend class GridView;

    void applyColumns();
    void applyControlTypes();
    void applyRowHeight();
    int pixelsOf(int characters) const;
    int charactersOf(int pixels) const;
    // The pixels a column is shown with: its width, or its title's when wider.
    int sectionWidthOf(const GridColumn& column) const;
    void userChangedColumns();
    void followDataSet(int row);
    void showCurrentRow(int row);
    void rowEntered(int row);
    void columnEntered(int column);
    bool handleKey(QKeyEvent* event);
    // Tab, or Enter: the next column, past the last one the next row, past
    // the last row a new row; where the grid takes none, Tab goes on to the
    // control after the grid.
    void nextColumn(bool tab);
    // The focus to the control after the grid, or before it.
    bool leave(bool forward);
    // Stores the row being edited and appends a new one (a new row without
    // changes stays as it is); false when the grid may not add rows.
    bool storeAndAppend();
    void startFirstRow(int column);
    void deleteRecord();
    void showPopup(const QPoint& position);
    // Whether cell's field keeps its typing after a silent refusal.
    bool keepsTyping(const QModelIndex& cell) const;

    std::unique_ptr<DataSetModel> model_;
    DataSetLink typing_;
    GridView* view_ = nullptr;
    GridHeader* header_ = nullptr;
    GridFooter* footer_ = nullptr;
    GridDelegate* delegate_ = nullptr;
    QStringList fieldOrder_;
    QStringList controlTypes_;
    QStringList keptTyping_;
    QString layoutKey_;
    QPointer<QMenu> popupMenu_;
    int rowHeightPercent_ = 100;
    QString enteredField_;
    bool rowSelect_ = false;
    bool multiSelect_ = false;
    bool following_ = false;
    int followsThisTurn_ = 0;
    bool followPending_ = false;
    bool applying_ = false;
};

// Keeps two grids over one data set, side by side, showing the same rows: a
// panel beside a line grid shows the lines the clerk reads across, however
// either is scrolled, and takes the line grid's rows when it is shown (a
// panel hidden while the lines moved would otherwise open on other lines,
// and a value typed on its tenth row would go to another line than the one
// beside it). The rows are the same when both grids keep the same row
// height: the titles take the taller's height, and the grid whose rows
// would reach lower keeps blank room below them, so that both scroll
// equally far, to the end of the lines too, whichever has a horizontal
// scroll bar.
void KeepRowsInStep(TDBGrid& lines, TDBGrid& panel);
