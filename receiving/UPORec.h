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

class GridRow;
class QAction;
class QColor;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;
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
    // "Distribute Taxes" on the current receipt line: the tax split dialog.
    void DistributeTaxesClick();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    // A receipt chosen in the receipt list.
    void ReceiptChosen(const QString& number);

    // PORecView
    void ShowReceiptNumber(const QString& number) override;
    void FocusVendor() override;
    void ShowReceipt() override;

    TDBLookupCombo* ReceiptNo = nullptr;
    QPushButton* NewReceiptBtn = nullptr;
    QPushButton* FindReceiptBtn = nullptr;
    TDBEdit* Vendor = nullptr;
    QPushButton* VendorLstBtn = nullptr;
    TDBEdit* VendorName = nullptr;
    TDBDateEdit* RecDate = nullptr;
    TDBEdit* DeliveredBy = nullptr;
    QLabel* Status = nullptr;
    QComboBox* BackorderControl = nullptr;
    TDBGrid* Documents = nullptr;
    TDBGrid* PODetailGrid = nullptr;
    TDBGrid* Lines = nullptr;
    QLabel* AddVendorAddons = nullptr;
    QLabel* AddonsTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QLabel* ReceiptTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NewAction = nullptr;
    QAction* DistributeTaxesAction = nullptr;
    QAction* ShowDetailAction = nullptr;
    QAction* AddonsAction = nullptr;
    QAction* NoteAction = nullptr;

    // Order lines completed by an earlier receipt on the button face; blank
    // code cells show nothing.
    static void LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateHeader();
    QWidget* CreateTotals();
    void CreateToolBar();
    // The order-line grid's columns: the company's defaults (PO.ini
    // "POrecDetail"), else the grid's own.
    void ApplyDefaultColumns();
    void ReceiptLineNoteClick();
    // A command whose screen belongs to a later version opens the shared stand-in.
    void OpenNotBuilt(const QString& capability, const QString& windowClass);

    std::unique_ptr<PORecData> data_;
    bool closedDown_ = false;
};
