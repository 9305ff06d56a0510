#pragma once
// TPOCard: "Purchase Order Detail", one existing order in a modal window in
// the mode its opener set (POCardEditable, POCardForReceipt,
// POCardReceiptNo; orders/POCardData): the header with its pages (the
// subcontract pages for type "4"), the line grid with the scratch pad, the
// header note and the line notes and attachments. It never creates, numbers,
// commits, prints or voids an order. The window is thin: its tables and
// rules live in POCardData.
//
// Openers: Process Pending Orders ("&Detail", reads CardReturnedOrderNo and
// CardReturnedOrderValue back), receiving ("&Edit PO", passes its line
// numbering and tolerance through the constructor's prepare) and order
// inquiry.

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "orders/POCardData.h"

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QTabWidget;
class QToolBar;
class TDBEdit;
class TDBLookupCombo;
class TDataSource;
class TtbTable;
class TDBGrid;
class TPOScratchPad;
class TSubcontractPages;

class TPOCard final : public QDialog {
    Q_OBJECT
public:
    // Creates the card on orderNumber in the mode of the flags; prepare runs
    // on the data before its tables open (receipt mode: the line numbering
    // and the tolerance). Throws what opening throws (an unknown order).
    TPOCard(QWidget* parent, const QString& orderNumber,
        const std::function<void(POCardData& data)>& prepare = {});
    ~TPOCard() override;

    POCardData& Data() { return *data_; }
    // The grid-layout name of the mode: "pocard", "pocardCO" or "pocardBO".
    static QString LayoutName(POCardMode mode);

    // Buttons and keys, callable without clicking.
    void FinishClick();
    void NotesClick();
    void ScratchPadClick();
    void ResetColumnsClick();
    void DeleteLineClick();
    // F4 in the grid: the picker, list or memo of the current column; the
    // scratch pad on the line-number column.
    void LineColumnF4();
    // F4 on the header job: the job picker into the header.
    void HeaderJobPickerClick();
    // F5 on the item column: the item tree picker (not in inquiry mode).
    void LineItemTreeKey();
    // F1 in the grid: the current column's help topic.
    void LineHelpKey();
    // Inquiry mode: the current line's description in a read-only memo
    // (F4 or a double click on the description column).
    void ViewLineDescription();

    // Shows the modal dialogs (note choice, notes, pickers); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    QTabWidget* Pages = nullptr;
    TSubcontractPages* SubcontractPages = nullptr;
    TDBGrid* PODetailGrid = nullptr;
    TPOScratchPad* ScratchPadPopup = nullptr;
    QWidget* BlanketPanel = nullptr;
    TDBEdit* HeaderJob = nullptr;
    // Read-only: lists the types, offers only the order's own.
    QComboBox* OrderType = nullptr;
    QLabel* OrderTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NotesAction = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateDefaultsPage();
    // A header box bound to field whose F4 list holds the code and
    // description columns of list; a plain box when list is missing.
    QWidget* CardLookup(QWidget* parent, QFormLayout* form, const QString& caption, const char* field,
        TtbTable* list, const char* code, const char* description);
    void CreateGrid();
    void PrepareLineFields();
    void ApplyIniColumns();
    void ShowTotals();
    void ShowOrderType();
    void HeaderNoteClick();
    void LineNoteClick();

    std::unique_ptr<POCardData> data_;
    std::vector<std::unique_ptr<TDataSource>> lookupSources_;
    std::vector<TDBLookupCombo*> lookupBoxes_;
    bool closed_ = false;
};
