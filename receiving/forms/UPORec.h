#pragma once
// TPORec: "Receipting", the child window in which deliveries are recorded.
// The window is thin: its tables, header rules and state live in PORecData
// (the window is that class's view); the window lays out the header, the
// documents, the lines and the totals, and maps buttons and keys to the rules.
// One instance at a time: the main window's "Enter Receipts" brings an open
// one to the front.

#include <functional>
#include <memory>

#include <QDialog>

#include <QWidget>

#include "receiving/PORecData.h"

class ChangeOrderHandOver;
class GridRow;
class QAction;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QPushButton;
class QToolBar;
class TDataSet;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;

class TPORec final : public QWidget, public PORecView {
    Q_OBJECT
public:
    // Placement, the data and its tables, the user's settings, a new receipt.
    // Throws what opening the tables throws.
    explicit TPORec(QWidget* parent = nullptr);
    ~TPORec() override;

    PORecData& Data() { return *data_; }

    // The buttons' and keys' operations, callable without clicking.
    void NewClick();
    void FinishClick();
    // "Reset Columns": forgets the user's order-line layout and shows the
    // company's default columns.
    void ResetColumnsClick();
    // "Uncomplete" in the order-line grid's menu: reopens a line this
    // receipt completed.
    void UncompleteClick();
    // "N&ote", "Edit Note", F9: the order line's note, or the note of its
    // receipt line with the receipt's file links.
    void NotesClick();
    // "Distribute Taxes" on the current order line's receipt line: the tax
    // split dialog, or a message when this receipt has no line for it.
    void DistributeTaxesClick();
    // Whether "Distribute Taxes" is offered for the current order line: the
    // host splits taxes by type and its receipt line carries tax.
    bool DistributeTaxesOffered();
    // The window comes to the front: the tables re-read (unless a new
    // receipt is being entered) and the working fields of the lines reloaded.
    void FormActivate();
    // Leaving the vendor: the receipt's documents and the vendor's orders
    // and return authorities re-read.
    void SupplierLstExit();
    // "Show Detail", "Edit Detail": the current order line's "PO Receipt
    // Detail" under the receipt's claim; Cancel drops what is left in edit.
    void ShowDetailClick();
    // "Print Receipt": the receipt print dialog on the receipt design.
    void RecPrintClick();
    // "&Post": claims the receipt; a posted one is unposted after the
    // user's word (ReceiptUnposting::UnpostReceipt); refuses a voided one, asks a summary
    // vendor's name and address ("Summary Vendor Details"), sets the terms
    // dates and opens "Post Receipt", whose OK posts the receipt.
    void PostRecClick();
    // "&Delete": the pending receipt deleted after the user's word
    // (ReceiptUnposting::VoidReceipt), then the tables read again.
    void VoidRecClick();
    // Every table the window shows read again; a window left without a
    // receipt starts a new one.
    void RefreshReceiptTables();
    // The Post button reads "&Unpost" while the receipt shown is posted.
    void RecStatusChange();
    // Double click on the return lines: completes or reopens the current
    // line (ToggleRALineComplete) when the grid has the focus.
    void RADetailGridDblClick();
    // A return type chosen in the box: the current return line takes it.
    void ReturnTypeChosen(int index);
    // Where posting hands the change orders and unit-rate completions.
    ChangeOrderHandOver* ChangeOrders = nullptr;
    // "User Fields": the user fields of the current order line's receipt
    // line; nothing when this receipt has none.
    void UserFieldsClick();
    // "Open/Close Express Receipt Window": shows or hides the express panels.
    void ExpressBtnClick();
    // The "Make Permanent" items of the express button and of "Backorder Control".
    void ExpressPermClick();
    void BackorderPermClick();
    // F1: the topic of the focused control, by column in the two grids.
    void HelpKey();
    // "&Addons": the receipt's add-on charges ("PO Receipt Addons") under
    // its claim; a new receipt without a vendor opens nothing.
    void AddonsClick();
    // "Add Orders or Returns to Receipt", F4 in the order box: "PO List"
    // for the receipt's vendor, else the order lookup over every order that
    // can be received.
    void AddOrdersClick();
    // Leaving the order box with a number typed.
    void OrderBoxExit();
    // "Delete order from receipt".
    void DeleteOrderClick();
    // "&Rec All".
    void RecAllClick();
    // Double-click on the order lines, "(Un)Receive": needs the grid's focus.
    void ReceiveLineClick();
    // A double-click on the express panel's "Percent ~Complete": the
    // percentage complete to date, asked for.
    void PercentCompleteClick();
    // "&Edit PO" (UPORecEditPO.cpp): the order card of the receipt's current
    // order in receipt mode; afterwards the order and receipt lines, the
    // receipt's working columns and its totals are read again.
    void EditPOBtnClick();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    // A receipt chosen in the receipt list.
    void ReceiptChosen(const QString& number);

    // PORecView
    void ShowReceiptNumber(const QString& number) override;
    void FocusVendor() override;
    void ShowReceipt() override;
    void ShowDocument() override;
    QString ExpressColumn() const override;
    void RefreshLines() override;
    void DistributeLineTax() override;

    TDBLookupCombo* ReceiptNo = nullptr;
    QPushButton* NewReceiptBtn = nullptr;
    QPushButton* FindReceiptBtn = nullptr;
    TDBEdit* Vendor = nullptr;
    QPushButton* VendorLstBtn = nullptr;
    QPushButton* AddOrdersBtn = nullptr;
    QLineEdit* OrderBox = nullptr;
    QPushButton* DeleteOrderBtn = nullptr;
    TDBEdit* VendorName = nullptr;
    TDBDateEdit* RecDate = nullptr;
    TDBEdit* DeliveredBy = nullptr;
    QLabel* Status = nullptr;
    QComboBox* BackorderControl = nullptr;
    TDBGrid* Documents = nullptr;
    TDBGrid* PODetailGrid = nullptr;
    // The express panel beside the order lines; its width is kept per user.
    TDBGrid* ExpressGrid = nullptr;
    // The return-authority lines, shown in place of the order lines for a return.
    TDBGrid* RADetailGrid = nullptr;
    // The return lines' credit typed in beside them (return type, quantity,
    // unit and, unless values are hidden, rate, amount and tax).
    TDBGrid* RAExpressGrid = nullptr;
    QComboBox* ReturnTypeBox = nullptr;
    QStackedWidget* LinePanels = nullptr;
    QSplitter* OrderPanel = nullptr;
    QSplitter* ReturnPanel = nullptr;
    TDBGrid* Lines = nullptr;
    // Shown for a blanket order only.
    QWidget* BlanketBand = nullptr;
    QPushButton* EditPOBtn = nullptr;
    QLabel* BlanketValue = nullptr;
    QLabel* BlanketUsed = nullptr;
    QLabel* BlanketBalance = nullptr;
    QLabel* AddVendorAddons = nullptr;
    QLabel* AddonsTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QLabel* ReceiptTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NewAction = nullptr;
    QAction* PostAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* DistributeTaxesAction = nullptr;
    QMenu* LinePopup = nullptr;
    QAction* ExpressAction = nullptr;
    QAction* ExpressPermAction = nullptr;
    QAction* BackorderPermAction = nullptr;
    QAction* RecAllAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* EditDetailAction = nullptr;
    QAction* ShowDetailAction = nullptr;
    QAction* AddonsAction = nullptr;
    QAction* NoteAction = nullptr;

    // The receipt list's search: the receipt number typed, else the vendor
    // code (a number right-justified in ten characters, other text behind up
    // to nine blanks).
    static bool SearchReceiptList(TDataSet& receipts, const QString& text);

    // Order lines completed by an earlier receipt on the button face; blank
    // code cells show nothing.
    static void LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background);
    // Return lines completed on another receipt on the button face; blank
    // code cells show nothing.
    static void ReturnLineCellColors(
        const QString& field, const GridRow& row, QColor& text, QColor& background);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateHeader();
    QWidget* CreateLinePanels();
    void CreateLinePopup();
    QWidget* CreateBlanketBand();
    QWidget* CreateTotals();
    void CreateToolBar();
    void SetHelpTopics();
    // The saved order-line layout without the withdrawn columns, else the defaults.
    void ShowOrderLineColumns();
    // The return lines' saved layout, else description, quantity, unit and
    // (unless values are hidden) rate, amount and credit amount.
    void ShowReturnLineColumns();
    // The order-line grid's columns: the company's defaults (PO.ini
    // "POrecDetail"), else the grid's own.
    void ApplyDefaultColumns();
    void ReceiptLineNoteClick();

    std::unique_ptr<PORecData> data_;
    bool closedDown_ = false;
    // The express panel's width, kept while it is hidden.
    int expressWidth_ = 0;
};
