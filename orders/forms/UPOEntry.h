#pragma once
// TPOEntry: "Enter Orders", the child window in which a buyer creates orders,
// keys their lines and commits them. The window is thin: its header rules,
// tables and state live in POEntryData (the window is that class's view);
// the window lays out the pages, binds the controls, maps keys and buttons to
// the rules, keeps the totals bar and saves its settings.
//
// One instance at a time (POEntryOpen): OpenPOEntry brings an open one to the
// front.

#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "orders/OrderApprovals.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/MdiWindows.h"

class POScratchPad;
class QAction;
class TPOScratchPad;
class TSubcontractPages;
class QColor;
class GridRow;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;

// The main window's open flag of order entry.
extern SingleWindowSlot POEntryOpen;

class TPOEntry final : public QWidget, public POEntryView {
    Q_OBJECT
public:
    // Creation: placement, the data and its tables, the user's settings, the
    // captions and columns, the blank order. Throws what opening the tables throws.
    explicit TPOEntry(QWidget* parent = nullptr);
    ~TPOEntry() override;

    POEntryData& Data() { return *data_; }

    // The buttons' and keys' operations, callable without clicking.
    void NewClick();
    void FinishClick();
    // The order search over the uncommitted orders; the chosen one is shown.
    void SearchClick();
    // The vendor picker ("..." and F4 in the vendor entry).
    void VendorPickerClick();
    // The job picker of the header (F4 in the job entry).
    void HeaderJobPickerClick();
    // "Vendor Details" (UPOEntryVendorDetails.cpp): the vendor address of
    // the order and its alternate addresses; read-only past pending. Also
    // opened when a vendor of host type 4 is entered.
    void VendorDetailsClick();
    // The maintain buttons of the FOB and ship-via lists; the lists are read
    // again afterwards.
    void MaintainFOBClick();
    void MaintainShipViaClick();
    // Notes and attachments (button, F9, grid "Notes"): the Note Selection,
    // then the header note or the line's note and file links
    // (UPOEntryNotes.cpp).
    void NotesClick();
    void HeaderNoteClick();
    void LineNoteClick();
    void SwitchTotalsBar();
    void SaveDefaultLocationClick();
    // The company's default line columns (PO.ini) replace the grid's
    // columns; the grid's layout is saved.
    void ApplyIniColumns();
    // "Reset Columns": forgets the user's saved line layout and returns to
    // the company's default columns.
    void ResetColumnsClick();
    // A click on a line column's title toggles its carry-down mark.
    void LineTitleClick(const QString& fieldName);
    // The order-number box: a typed text on Enter or on leaving it.
    void OrderNumberEntered();
    // The tool bar's order actions: Commit/Uncommit and Delete of the order
    // shown (POOrderActions, with this window's pages, focus, line columns
    // and order lock); Approvals, Print (an order with a number and a
    // vendor, stored first), Detail (F6) and Copy open their windows.
    void CommitClick();
    void DeleteClick();
    void ApprovalsClick();
    void PrintClick();
    void DetailClick();
    // "Cop&y" (UPOEntryCopy.cpp): refuses an order that may not receive
    // lines, picks the source order and opens the copy dialog, whose OK runs
    // CopyOrderLines (asks whether to reprice, then POCopyOrder).
    void CopyClick();
    void CopyOrderLines(const QString& sourceOrder, const QString& job, const QString& extra,
        const std::function<void(int percent)>& progress);
    // The advice mails of the orders queued by Approvals, sent when the
    // window closes.
    void SendApprovalAdviceMails();
    orders::AdviceMailQueue AdviceMails;

    // --- the line grid (UPOEntryGrid.cpp) ---
    // F4 in the grid: the picker, list or editor of the current column.
    void LineColumnF4();
    // F4 or the expand button on the Scratch Pad column: the line's scratch
    // pad drops down (order entry's opening check first).
    void ScratchPadClick();
    // F5 in the grid: the item tree picker on the item column.
    void LineItemTreeKey();
    // The focus entered a line column: the defaults of the category, cost
    // code and equipment cost code columns (POLineRules).
    void LineColumnEnter(const QString& field);
    // F1 in the grid: shows the help topic of the current column.
    void LineHelpKey();
    // The help topic of a line column; 0 for a column without its own.
    static int LineColumnHelpContext(const QString& field);
    // The colours of a line cell: codes marked "ERROR" in red; blank codes
    // drawn without their mask's separators.
    static void LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background);
    // The line fields carried down into a new line (titles marked "*").
    QStringList CarriedLineFields() const;
    // "Delete Line": deletes the current line, or cancels one being inserted.
    void DeleteLineClick();
    // "Edit Items" is offered on the item column to users with the item
    // entry right; it opens the item master.
    bool EditItemsOffered() const;
    void EditItemsClick();
    // Shows the modal dialogs (pickers, memo, approvals, print); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // POEntryView
    void ShowGeneralPage() override;
    void FocusOrderNumber(bool selectText) override;
    void FocusVendor() override;
    void ShowOrderNumber(const QString& text) override;
    void SetNewButtonsEnabled(bool enabled) override;
    void ShowTypePanels(const QString& potype) override;
    void ShowFooterTotals(double value, double tax) override;
    void EnableEntry() override;

    // Controls read by the tests and by the dialogs of other screens.
    QTabWidget* Pages = nullptr;
    // The seven pages of a subcontract order (type "4").
    TSubcontractPages* SubcontractPages = nullptr;
    TPOScratchPad* ScratchPadPopup = nullptr;
    TDBLookupCombo* PONumber = nullptr;
    QPushButton* NewBtn = nullptr;
    TDBEdit* Vendor = nullptr;
    QPushButton* VendorDetailsBtn = nullptr;
    TDBLookupCombo* FOB = nullptr;
    TDBLookupCombo* ShipVia = nullptr;
    QComboBox* OrderType = nullptr;
    QWidget* BlanketPanel = nullptr;
    QLabel* BlanketBalance = nullptr;
    QWidget* PriceListBox = nullptr;
    TDBEdit* TaxGroup = nullptr;
    TDBEdit* Job = nullptr;
    TDBGrid* PODetailGrid = nullptr;
    QWidget* TotalsBar = nullptr;
    QLabel* OrderTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NewAction = nullptr;
    QAction* FirstAction = nullptr;
    QAction* PriorAction = nullptr;
    QAction* NextAction = nullptr;
    QAction* LastAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* ApprovalsAction = nullptr;
    QAction* CommitAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* DetailAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* NotesAction = nullptr;
    QAction* EditItemsAction = nullptr;
    class QToolButton* IncreaseRowHeightBtn = nullptr;
    class QToolButton* ReduceRowHeightBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateDefaultsPage();
    void CreateToolBar();
    void ConnectOrderActions();
    // The hooks of the order actions; orderClaimed turns true once the
    // action has claimed the order.
    POOrderHooks OrderHooks(bool& orderClaimed);
    void CreateGrid();
    void PrepareLineFields();
    void StripCarryDownMarks();
    void ShowLineColumns();
    void CreateTotalsBar();
    void BindKeys();
    void ApplyCaptions();
    void FormActivate();
    void OrderTypeChosen(int index);
    void ShowStatusTexts();
    // UPOEntryGrid.cpp
    void SetLineHooks();
    void SetUpLineGrid();
    QMenu* CreateLinePopupMenu();
    QWidget* CreateRowHeightButtons();
    void ShowLineColumn(const QString& field);
    void EditLineDescription();
    void EquipmentLookup();
    // UPOEntryPickers.cpp: the pickers of the line codes and the header job,
    // and the New Item dialog. Each puts its choice into its field on OK.
    bool OpenLinePicker(const QString& field);
    void JobLookup(TDataSet& target);
    void ItemTreeLookup();
    bool AddItemClick(const QString& itemCode);
    TDBEdit* AddEdit(QWidget* page, class QFormLayout* form, const QString& caption, const QString& field,
        TDataSource* source = nullptr);

    std::unique_ptr<POEntryData> data_;
    std::unique_ptr<TDataSource> dsPOHeadSD_;
    std::unique_ptr<POScratchPad> scratchPad_;
    // The FOB and ship-via lists the header's boxes offer.
    std::unique_ptr<TtbTable> fobList_, shipViaList_;
    std::unique_ptr<TDataSource> dsFobList_, dsShipViaList_;
    TDBLookupCombo* AddListBox(QWidget* page, class QFormLayout* form, const QString& caption,
        const QString& field, TtbTable& list, TDataSource& source, int width,
        const std::function<void()>& maintain);
    QLabel* statusText_ = nullptr;
    QLabel* typeName_ = nullptr;
    QLabel* approvalText_ = nullptr;
    QLabel* requisitionCaption_ = nullptr;
    TDataSource* dsPOHMisc_ = nullptr;
    class QFormLayout* priceListForm_ = nullptr;
    bool totalsShown_ = true;
    // Finish has stored or cancelled the order: the close that follows does
    // not run its steps again.
    bool finished_ = false;
    // Declared last: it unlinks from the header's data source before the data goes.
    FieldDataLink statusLink_;
};

// Opens order entry in area, or brings the open one to the front.
QWidget* OpenPOEntry(QMdiArea& area);
