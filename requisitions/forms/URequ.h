#pragma once
// TRequisition: "Requisition", the child window in which requisitions are
// entered and from which the rest of the subsystem starts. The window is
// thin: the records and their rules live in the requisition data module
// (TRequDM), which the window creates and frees and whose view it is; the
// window lays out the header, the line grid, the totals bar and the tool bar,
// and maps keys, buttons and the grid's menu to the module's operations.
//
// URequ.cpp: creation, header, tool bar, numbering and the number box.
// URequGrid.cpp: the line grid (columns, editors, pictures, colours, keys,
// help topics, pop-up menu, sorting). URequActions.cpp: deleting, notes,
// the item master and the zoom.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "requisitions/ReqImport.h"
#include "requisitions/URequDM.h"

class GridRow;
class QAction;
class QColor;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class ReqLinePickers;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;

class TRequisition final : public QWidget, public RequisitionView {
    Q_OBJECT
public:
    // Creation: placement, the data module and its tables, the user's rights
    // and settings, the captions and columns, a new requisition. Throws what
    // opening the tables throws.
    explicit TRequisition(QWidget* parent = nullptr);
    ~TRequisition() override;

    TRequDM& DM() { return *dm_; }
    ReqLinePickers& Pickers() { return *pickers_; }

    // --- numbering and the number box ---
    // "&New", F11 and the number box's button: a new requisition with the
    // next free number, stored at once.
    void NewReqClick();
    QString NextRequisitionNumber();
    // Leaving the number box (or Enter) with the text typed.
    void ReqLstExit();
    // A number chosen from the drop-down list.
    void ReqLstCloseUp();
    // "Search existing Requisitions".
    void ReqSearchClick();
    void FinishClick();
    // "Co&py": the source lookup, then the copy dialog for the one chosen.
    void SpeedButton6Click();
    void REQLookCloseDialog(const QString& source);

    // --- the lines ---
    void VoidPOClick();
    void DeleteLineClick();
    void ShowCompletedClick();
    void CopylineClick();
    void ApplyCodeClick();
    void EditItemClick();
    // The order of the lines by field, 1 ascending, 2 descending; a failure
    // is shown and the header and lines read again.
    void SortLines(const QString& field, int direction);
    void ShowTotalsBar(bool shown);
    void SwitchTotalBars1Click();
    void ResetColumns1Click();
    // The PO.ini "reqDetail" columns become the visible line columns.
    void LoadDefaultColumns();
    void ReqGridTitleButtonClick(const QString& fieldName);
    // The line zoom (grid corner button, F6 while the grid has the focus).
    void ReqGridIButtonClick();
    // The grid gets the focus: a requisition must have a number.
    void ReqGridEnter();
    void ReqGridColEnter(const QString& field);
    void ReqGridColExit(const QString& field);
    // F4 in the grid: the picker, list or editor of the current column.
    void LineColumnF4();
    void LineHelpKey();
    static int LineColumnHelpContext(const QString& field);
    static void ReqGridCalcCellColors(
        const QString& field, const GridRow& row, QColor& text, QColor& background);
    // Sets the pop-up menu's items for the current column and selection.
    void POP1Popup();
    // Notes and file links (note button, F9).
    void NoteBtnClick();
    void HeaderNoteClick();
    void LineNoteClick();
    void DeselectAllLines();
    // "&Reorder": the requisition is claimed; on request a new one at the
    // location chosen from the stock-location lookup; then its lines from
    // the minimum stock levels of its location.
    void BTnMINMAXClick();
    // The stock-location lookup of a new reorder requisition; the chosen
    // location is stored in the header. Whether one was chosen.
    bool ReorderLocListCloseDialog();
    // "Create &Order": the requisition is claimed, the order dialog asks
    // for the run's options, then the run (URequGenerate.cpp).
    void BtnProcessClick();
    // "Create &Issue": the issue run.
    void BtnIssueClick();
    // --- import, bulk edit, print and mail (URequSend.cpp) ---
    // "&Import": options, the workbook, its rows as lines, then every open
    // line re-checked. Chooses the file through the dialog service.
    void ImportClick();
    // "Edit Selected": the values of TRequDetailEdit into the selected lines.
    void EditSelectedLines();
    // The print button: pending edits stored (a failure stops it), then
    // "Print Requsition".
    void PrintPOClick();
    // The mail button: the approval request of the requisition.
    void SendApprvlClick();
    // Shows the import options; tests replace it.
    std::function<std::optional<ReqImportOptions>()> AskImportOptions;
    // Shows the modal dialogs (pickers, editors, zoom, item master); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // RequisitionView
    void ShowRequisitionNumber(const QString& number) override;
    QString RequisitionNumberText() const override;
    void ShowFooters(double value, double estimate, double variance) override;
    void ClearLineSelection() override;
    void RefreshRequisitionList() override;
    void FocusLineColumn(const QString& field) override;
    void ShowLineColumn(const QString& field) override;
    void RepaintGrid() override;
    void SuspendGridUpdates(bool suspended) override;
    void ShowProgress(const QString& caption, int steps) override;
    void AdvanceProgress() override;
    void HideProgress() override;

    // Controls read by the tests.
    TDBLookupCombo* ReqLst = nullptr;
    QPushButton* NewReq = nullptr;
    QPushButton* ReqSearch = nullptr;
    TDBEdit* Status = nullptr;
    TDBEdit* Description = nullptr;
    TDBGrid* ReqGrid = nullptr;
    QWidget* TotalsBar = nullptr;
    QLabel* RequisitionTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NewAction = nullptr;
    QAction* ReorderAction = nullptr;
    QAction* ImportAction = nullptr;
    QAction* CreateOrderAction = nullptr;
    QAction* CreateIssueAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* MailAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* NoteAction = nullptr;
    QAction* SortAscendingAction = nullptr;
    QAction* SortDescendingAction = nullptr;
    QMenu* POP1 = nullptr;
    QAction* EditSelectedItem = nullptr;
    QAction* ClearSelectionItem = nullptr;
    QAction* DeleteLineItem = nullptr;
    QAction* EditItemItem = nullptr;
    QAction* SortItem = nullptr;
    QAction* InvertSortItem = nullptr;
    QProgressBar* Gauge = nullptr;
    QLabel* GaugeLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* CreateHeader();
    void CreateToolBar();
    void CreateTotalsBar();
    void BindKeys();
    // URequGrid.cpp
    void CreateGrid();
    QMenu* CreateLinePopupMenu();
    void SetUpColumnEditors();
    void PrepareLineFields();
    void StripCarryDownMarks();
    void ShowLineColumns();
    bool GridHasFocus() const;
    void EditLineDescription();
    void ShowSortCommands(const QString& field);
    void SetHooks(RequisitionHooks& hooks);
    void FormActivate();
    void EnableGrid();
    // Stores a pending line, drops a new requisition without a number, then moves.
    void MoveToRequisition(const std::function<void()>& move);
    void AddRequisition(const QString& number);

    std::unique_ptr<TRequDM> dm_;
    std::unique_ptr<ReqLinePickers> pickers_;
    // The lists of the number box and the header lookups; declared before
    // the data module so that they unlink after the controls and before
    // the tables go.
    std::vector<std::unique_ptr<TDataSource>> lookupSources_;
    bool totalsShown_ = true;
    bool mayCreateOrders_ = false;
    bool mayCreateIssues_ = false;
    // A number typed into the box and added, not yet stored.
    bool newNumberTyped_ = false;
    bool closedDown_ = false;
    QString enteredField_;
};

// Opens the requisition window as a child window of area, or brings the open
// one to the front (the main menu does so for "TRequisition" through the
// task-window registry).
QWidget* OpenRequisition(class QMdiArea& area);
