#pragma once
// TItemMaster ("Item Master"): one item at a time with its companion records
// on pages: units and prices, vendors, contracts, location figures and
// reorder levels, alternates and set members, and the order lines of the
// item. A child window of the main window from the Item commands, or shown
// modally over order and requisition entry on a line's item. The rules are
// inventory/ItemMasterRules (the item) and ItemCompanionRules (the pages).

#include <functional>

#include <QWidget>

#include "inventory/ItemMasterRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;
class TDBNavigator;

class TItemMaster final : public QWidget {
    Q_OBJECT
public:
    enum Page { General, UomPrices, Vendors, Contracts, LocationInfo, Reorder, AlternatesSets, OtherInfo, OrderHistory };

    explicit TItemMaster(TtbDatabase& database, QWidget* parent = nullptr);
    ~TItemMaster() override;

    // Moves to the item with code (any case); false when there is none.
    bool ShowItem(const QString& code);
    QString CurrentCode() const;

    // The code list: a chosen or typed code moves there; an unknown one asks
    // whether to add it.
    void CodeChosen(const QString& code);
    void CodelistNotInList(const QString& code);
    void CodeListDropDown();
    void AddNewItemClick();
    // "&Accept": false when the item was not saved (the refusal was shown).
    bool AcceptClick();
    // "&Cancel": the item's unsaved changes are dropped; the window stays.
    void CancelClick();
    void DelBtnClick();
    void PrefillClick();
    void UsePrefillClick();
    void SpeedButton28Click(); // "Generate all billing interface codes"
    void PurgeContractsClick();
    void ImportExportClick();
    void SetUpClassesClick();
    void UnitsMaintenanceClick();
    void CostCodeLookupClick();
    void EqCostCodeLookupClick();
    void NoteClick();
    void StockingUnitChanged();
    void PurchasingUnitChanged();
    // Makes the vendor row at hand the item's only preferred vendor.
    void PreferredClick();
    void DeleteVendorClick();
    void DeleteRowClick(TDataSet& rows);
    // The help topic of a page grid's column, 0 for none.
    int ColumnHelpTopic(const TDBGrid* grid, const QString& field) const;
    // The vendor picker's choice into a row's vendor field.
    void PickVendorInto(TDataSet& rows, const char* field);

    TtbDatabase& Database;
    TtbTable ICMaster;
    TDataSource DSMaster { &ICMaster };
    TtbTable UnitsofMeasure, PriceListTbl, PriceCode, SupplierItems, ICContract, ICItmLocs, icalten, icitmset,
        POLines, POHeader, Classes, StandardUnits, AllItems, Locations;
    TDataSource DSUnits { &UnitsofMeasure }, DSPrices { &PriceListTbl }, DSVendors { &SupplierItems },
        DSContracts { &ICContract }, DSItmLocs { &ICItmLocs }, DSAlternates { &icalten }, DSSets { &icitmset },
        DSPOLines { &POLines }, DSClasses { &Classes }, DSStandardUnits { &StandardUnits }, DSTaxGroups, DSPriceCodes { &PriceCode };
    inventory::ItemEditState EditState;

    QComboBox* CodeList = nullptr;
    TDBEdit* Description = nullptr;
    QPushButton* AddNewItemButton = nullptr;
    QToolButton* NoteButton = nullptr;
    QAction *FinishAction = nullptr, *AcceptAction = nullptr, *CancelAction = nullptr, *DeleteAction = nullptr,
            *PrefillAction = nullptr, *UsePrefillAction = nullptr, *PurgeAction = nullptr,
            *ImportExportAction = nullptr, *HelpAction = nullptr;
    TDBNavigator* Navigator = nullptr;
    QTabWidget* Pages = nullptr;
    TDBLookupCombo* ClassBox = nullptr;
    TDBComboBox* MethodBox = nullptr;
    TDBLookupCombo* TaxGroupBox = nullptr;
    TDBEdit* CostCodeEdit = nullptr;
    TDBEdit* EqCostCodeEdit = nullptr;
    TDBEdit* ReferenceEdit = nullptr;
    QPushButton* GenerateCodesButton = nullptr;
    QProgressBar* CodesProgress = nullptr;
    TDBLookupCombo* StockingUnitBox = nullptr;
    TDBLookupCombo* PurchasingUnitBox = nullptr;
    TDBGrid *UnitGrid = nullptr, *PriceGrid = nullptr, *VendorGrid = nullptr, *ContractGrid = nullptr,
            *LocationGrid = nullptr, *ReorderGrid = nullptr, *AlternateGrid = nullptr, *SetGrid = nullptr,
            *OrderGrid = nullptr;

    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateOtherPage();
    QWidget* CreateUnitsPage();
    QWidget* CreateVendorsPage();
    QWidget* CreateAlternatesPage();
    void CreateDetailGrids();
    void OpenTables();
    void AttachCompanionEvents();
    void AttachDetailCalculations();
    void LoadCodeList();
    void FollowItem();
    void FollowState();
    void PageChanging(int page);
    // Saves a companion row's item when it is in edit.
    void SaveItemAfterCompanion();
    void ShowUserFieldCaptions();

    int shownPage_ = General;
    bool changingPage_ = false;
    bool prefillUsable_ = false;
    bool closing_ = false;
    bool settingPreferred_ = false;
};

// Registers the item master for the Item commands and for editing a line's
// item from order and requisition entry.
void RegisterItemMaster();
