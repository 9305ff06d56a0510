#pragma once
// TAPInv: "AP Invoices", the child window in which vendor invoices are
// entered against posted delivery-docket receipts or with lines of their
// own. The window is thin: its tables, rules and state live in APInvData
// (the window is that class's view); the window lays out the header, the
// receipts, the two line grids and the totals, and maps buttons and keys to
// the rules. One instance at a time: "Enter &Invoices" brings an open one to
// the front.

#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "invoices/APInvData.h"

class HourglassCursor;
class InvoicePosting;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;

class TAPInv final : public QWidget, public APInvView {
    Q_OBJECT
public:
    // Placement, the data and its tables, the grids' columns, a new invoice.
    // Throws what opening the tables throws.
    explicit TAPInv(QWidget* parent = nullptr);
    ~TAPInv() override;

    APInvData& Data() { return *data_; }
    // Posting, unposting and deletion of the invoice shown.
    InvoicePosting& Posting() { return *posting_; }

    // The buttons' and keys' operations, callable without clicking.
    void NewClick();
    void FinishClick();
    void ModeClick();
    void AddReceiptsClick();
    void DeleteReceiptClick();
    void AddonsClick();
    void PrintClick();
    void NotesClick();
    void ListInvoicesClick();
    void DeleteLineClick();
    // "&Post": posts a pending invoice through the post dialog, offers and
    // runs the unposting of a posted one. "D&elete": VoidBtnClick.
    void PostBtnClick();
    void VoidBtnClick();
    // The receipt lines' confirmation: the toggle (space bar, double-click;
    // gridFocused: the receipt grid has the focus), Confirm All, the detail
    // dialog, "Distribute Taxes" of the receipt and invoice grids.
    void ToggleClick(bool gridFocused);
    void ConfirmAllClick();
    void DetailBtnClick();
    void EditTaxClick();
    void DistributeinvTaxClick();
    // Posting's "Summary Vendor Details": for a summary vendor's invoice
    // without a vendor name, the header goes into edit and the dialog
    // takes the name and address. Returns false when it was cancelled.
    bool AskSummaryVendorDetails();
    // The receipt box left with text in it.
    void ReceiptBoxExit();
    // F4 in the invoice grid: the picker or list of the current column.
    void LineColumnF4();
    // TAPInv.ShowColumnsFromIni: grid 1 the receipt lines ("RECTRANS"),
    // grid 2 the invoice lines ("apintrans"); also "Reset Columns".
    void ShowColumnsFromIni(int grid);
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // APInvView
    void ShowInvoice() override;
    void ShowReceiptNumber(const QString& number) override;
    void FocusField(const QString& field) override;
    void ShowFooters(const std::map<QString, double>& sums) override;
    void SetLinesUpdating(bool updating) override;
    void ShowHourglass(bool shown) override;

    TDBEdit* InvoiceNo = nullptr;
    // "Record a New Invoice": the focus goes to it after a posting.
    QPushButton* NewInvoiceBtn = nullptr;
    TDBEdit* Vendor = nullptr;
    QPushButton* VendorLstBtn = nullptr;
    TDBEdit* VendorName = nullptr;
    TDBDateEdit* InvoiceDate = nullptr;
    TDBDateEdit* DueDate = nullptr;
    QLineEdit* ReceiptBox = nullptr;
    // "Delete receipt from invoice".
    QPushButton* DeleteReceiptBtn = nullptr;
    TDBEdit* Description = nullptr;
    QLabel* Status = nullptr;
    TDBGrid* Receipts = nullptr;
    TDBGrid* ReceiptGrid = nullptr;
    TDBGrid* InvoiceGrid = nullptr;
    QLabel* AddVendorAmt = nullptr;
    QLabel* AddonAmount = nullptr;
    QLabel* TaxAmount = nullptr;
    QLabel* InvoiceAmount = nullptr;
    QToolBar* Tools = nullptr;
    QAction* ModeAction = nullptr;
    QAction* PostAction = nullptr;
    QAction* AddonsAction = nullptr;
    QAction* DetailAction = nullptr;
    QAction* ConfAllAction = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateHeader();
    QWidget* CreateTotals();
    void CreateToolBar();
    void SetUpInvoiceGrid();
    // The receipt grid's status picture, toggle keys and the tax dialogs' hooks.
    void SetUpConfirmation();
    bool ReceiptGridFocused() const;
    void CreateKeys();
    void PickJob();
    void PickCostCode();
    void PickCategory();
    void PickItem();

    std::unique_ptr<APInvData> data_;
    std::unique_ptr<InvoicePosting> posting_;
    std::unique_ptr<HourglassCursor> hourglass_;
    bool closedDown_ = false;
};
