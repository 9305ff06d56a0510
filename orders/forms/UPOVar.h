#pragma once
// TPOVar: "Change Order  Entry", the child window in which a user picks a
// committed order, makes change orders for it and enters their lines. The
// window is thin: the records and rules live in POVarData (the window is its
// view); the window lays out the pages and the line grid, maps keys and
// buttons to the rules, keeps the totals bar and the grid settings.
// UPOVarGrid.cpp holds the line grid, its menu, pickers, scratch pad and notes.
//
// The main window keeps it to one instance (menu item po2, flag POVarOpen).

#include <functional>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "orders/POVarData.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;

class TPOVar final : public QWidget, public POVarView {
    Q_OBJECT
public:
    explicit TPOVar(QWidget* parent = nullptr);
    ~TPOVar() override;

    POVarData& Data() { return *data_; }

    // "Enter " + the host's change-order term with a capital + "s"; the
    // window's own caption when the term is empty.
    static QString CaptionFor(const QString& changeOrderTerm);

    // Buttons and keys, callable without clicking.
    void NewClick();
    void FinishClick();
    void DeleteClick();
    void NotesClick();
    void SwitchTotalsBar();
    void ResetColumnsClick();
    void ApplyIniColumns();
    // The order drop-down left with text (Enter or focus out).
    void OrderBoxExit();
    // "Approvals": the request, or the approver's dialog (TPOEntryApprovals).
    void ApprovalsClick();
    // "&Commit" (also run by the print dialog); "&Print" ("Print PO
    // Variation", nothing without an order and its vendor); "Vendor Details".
    void CommitClick();
    void PrintClick();
    void VendorDetailsClick();
    // The line grid's menu items.
    void CreateReversalLineClick();
    void DeleteLineClick();
    // F4 on the scratch-pad column: the scratch pad of the current line.
    void ScratchPadClick();
    // The help topic of a line column; 0 for a column without its own.
    static int LineColumnHelpContext(const QString& field);
    // Shows the modal dialogs (notes, scratch pad, pickers); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // POVarView
    void ShowGeneralPage() override;
    void FocusOrderBox() override;
    bool OrderBoxHasFocus() const override;
    void ShowOrderNumber(const QString& text) override;
    void ShowChangeOrderNumber(const QString& text) override;
    void FocusDescription() override;
    void ShowTypePanels(const QString& potype) override;
    void ShowValueFooters(double changeValue, double revisedValue) override;
    void ShowTaxFooters(double changeTax, double revisedTax) override;
    void ShowTotals(double amount, double tax) override;
    void FocusLineColumn(const QString& field) override;
    void ShowLineColumn(const QString& field) override;
    QStringList CarriedFields() const override;

    // Controls read by the tests.
    QTabWidget* Pages = nullptr;
    TDBLookupCombo* POLst = nullptr;
    TDBLookupCombo* VarLst = nullptr;
    TDBEdit* Description = nullptr;
    QWidget* BlanketPanel = nullptr;
    QWidget* ReportingStatus = nullptr;
    // The order's seven subcontract pages (shared with order entry), shown
    // for type "4" only.
    class TSubcontractPages* SubcontractPages = nullptr;
    TDBGrid* PODetGrid = nullptr;
    QWidget* TotalsBar = nullptr;
    QLabel* POVarAmount = nullptr;
    QLabel* TaxTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* NewAction = nullptr;
    QAction* ApprovalsAction = nullptr;
    QAction* CommitAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* NotesAction = nullptr;
    QAction* ReversalAction = nullptr;
    // "Deliver to Job" on the Defaults page and its job picker ("..." or F4).
    TDBEdit* DeliverToJob = nullptr;
    QPushButton* DeliverToJobButton = nullptr;
    void DeliverToJobPickerClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateDefaultsPage();
    QWidget* CreateCustomFieldsPage();
    // A box of the host approvals list (code and name) bound to field.
    TDBLookupCombo* ApprovalsLookup(QWidget* page, TDataSource& source, const char* field);
    void CreateToolBar();
    void CreateTotalsBar();
    void SetTotalsBar(bool visible);
    void ShowStatusTexts();
    // The approval notices of the queued change orders, when the window closes.
    void SendChangeOrderApprovalMails();
    void BindKeys();
    // UPOVarGrid.cpp
    void CreateGrid();
    QMenu* CreateLinePopupMenu();
    void PrepareLineFields();
    void ShowLineColumns();
    void LineTitleClick(const QString& fieldName);
    void LineColumnF4();
    bool LineGridHasFocus() const;
    void OpenAttachments(TDataSet& notes, TDataSet& files, const QString& noteField, const QString& caption);

    std::unique_ptr<POVarData> data_;
    // The host's approvals list of "Requested by", a cursor of its own.
    TtbTable approvals_;
    TDataSource dsApprovals_ { &approvals_ };
    QLabel* vendorName_ = nullptr;
    QLabel* commitStatus_ = nullptr;
    QLabel* approvalStatus_ = nullptr;
    QLabel* orderType_ = nullptr;
    QLabel* blanketBalance_ = nullptr;
    QWidget* priceList_ = nullptr;
    class QFormLayout* statusForm_ = nullptr;
    bool totalsShown_ = true;
    bool closedDown_ = false;
};
