#pragma once
// TRAEntry: "Return Authority Entry", the child window in which return
// authorities are created, changed, committed, deleted, printed and filled
// from an order. The window is thin: its tables, header rules and state live
// in RAEntryData (the window is that class's view), the line rules in
// RALineRules. One window at a time: "Enter Return Authorities" brings an
// open one to the front.
//
// "Vendor Details" is order entry's vendor details dialog over the RA
// header's address fields.

#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "returns/RAEntryData.h"

class GridRow;
class QAction;
class QColor;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;

class TRAEntry final : public QWidget, public RAEntryView {
    Q_OBJECT
public:
    // Placement, the data and its tables, the line grid, a new RA. Throws
    // what opening the tables throws.
    explicit TRAEntry(QWidget* parent = nullptr);
    ~TRAEntry() override;

    RAEntryData& Data() { return *data_; }

    // The buttons' and keys' operations, callable without clicking.
    void NewClick();
    void FinishClick();
    void CommitClick();
    void DeleteClick();
    void PrintClick();
    // Copy: the order lookup on the RA's vendor, then "Copy PO".
    void CopyClick();
    // Notes (F9): "RA Attachments" or "RA Line Attachments".
    void NotesClick();
    void VendorLookupClick();
    void VendorDetailsClick();
    void DeleteLineClick();
    // "Reset Columns": forgets the user's layout, shows the company's
    // default columns (PO.ini "RADetail").
    void ResetColumnsClick();
    void LineTitleClick(const QString& fieldName);
    // The grid's indicator button: "Record View" of the current line with
    // every column of the grid.
    void RecordViewClick();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // RAEntryView
    void ShowGeneralPage() override;
    void FocusVendor() override;
    void SetNewButtonsEnabled(bool enabled) override;
    void OpenVendorDetails() override;
    void HeaderChanged() override;

    // The help topic of a line column (0 for none).
    static int LineColumnHelpContext(const QString& field);
    // "ERROR" in red in the code columns; a blank job cell in the background colour.
    static void LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background);

    QTabWidget* Pages = nullptr;
    TDBEdit* RANumberEdit = nullptr;
    QPushButton* NewButton = nullptr;
    TDBEdit* Vendor = nullptr;
    QPushButton* VendorLstBtn = nullptr;
    QPushButton* VendorDetailsBtn = nullptr;
    TDBEdit* VendorName = nullptr;
    QLabel* StatusText = nullptr;
    TDBLookupCombo* SearchOrders = nullptr;
    TDBEdit* Job = nullptr;
    TDBGrid* LineGrid = nullptr;
    QToolBar* Tools = nullptr;
    QAction* NewAction = nullptr;
    QAction* CommitAction = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateDefaultsPage();
    void CreateToolBar();
    void CreateGrid();
    QMenu* CreateLinePopupMenu();
    void PrepareLineFields();
    void ApplyDefaultColumns();
    void ShowLineColumns();
    QStringList CarriedLineFields() const;
    void LineColumnEnter(const QString& field);
    void BindPickers();
    // F4 in a line column: its picker, else its list.
    void LineColumnF4(const QString& field);
    void JobLookup(TDataSet& target);
    void ItemTreeLookup();
    // New Item with the code preset; whether the item was added.
    bool AddItemClick(const QString& itemCode);
    void ShowTotals(double amount, double tax);

    std::unique_ptr<RAEntryData> data_;
    // Cursors of their own for the header's lists and the RA search.
    TtbTable searchRAs_, approvals_, taxGroups_;
    TDataSource dsSearchRAs_ { &searchRAs_ };
    TDataSource dsApprovals_ { &approvals_ };
    TDataSource dsTaxGroups_ { &taxGroups_ };
    bool closedDown_ = false;
};
