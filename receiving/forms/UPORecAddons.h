#pragma once
// TPORecAddons ("PO Receipt Addons"): the grid of the receipt's add-on
// charges, opened modally by the receipt window's "&Addons". The rules live
// in ReceiptAddons; the window presents the grid, its buttons and menu.

#include <functional>

#include <QDialog>

#include "platform/db/DataSource.h"

class PORecData;
class QAction;
class QMenu;
class QPushButton;
class TDBGrid;

class TPORecAddons final : public QDialog {
    Q_OBJECT
public:
    // The grid over data's RecAddons, columns as the user left them, else
    // the company's defaults; placement restored.
    explicit TPORecAddons(PORecData& data, QWidget* parent = nullptr);
    ~TPORecAddons() override;

    // "&OK": stores a pending add-on and closes.
    void OKClick();
    // "&New": appends an add-on.
    void NewClick();
    // "&Delete", "&Delete Line".
    void DeleteClick();
    // "Add &Vendor": "Alternate Vendor Addon Setup" for the current add-on.
    void AddVendorClick();
    // "&Reset Columns": forgets the user's layout and shows the defaults.
    void ResetColumnsClick();
    // "Distribute &Taxes": the tax split of the current add-on's mirror line.
    void DistributeTaxesClick();
    // F4 in a cell: the column's picker (job, cost code, category, item) or
    // its drop-down list.
    void LookupClick();
    // F1: the topic of the current column.
    void HelpKey();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    TDBGrid* Grid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* AddVendorBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QMenu* Popup = nullptr;
    QAction* DistributeTaxesAction = nullptr;

private:
    void SetUpLookups();
    void ApplyDefaultColumns();

    PORecData& data_;
    TDataSource source_;
};
