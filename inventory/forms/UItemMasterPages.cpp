// The item master's detail pages: units and prices, vendors, contracts,
// locations and reorder levels, alternates and set members, order history.
#include <map>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/core/ScopedFlag.h"
#include "inventory/ItemCompanionRules.h"
#include "inventory/StockFigures.h"
#include "inventory/forms/UItemMaster.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"

namespace {

using fieldaccess::number;
using fieldaccess::text;

// A layout is found by this key together with a section name, so changing either one means that
// layouts stored under the old pair are no longer found.
const QString LayoutKey = QStringLiteral("software\\quorvel\\po");

// Builds a grid on the given source, with each column written as field, width and title separated
// by tabs. A grid with a section name also loads a stored layout; one without, such as the unit
// and price grids, keeps the columns as listed.
TDBGrid* PageGrid(QWidget* parent, TDataSource& source, const QStringList& columns, const QString& section = {})
{
    auto* grid = new TDBGrid(parent);
    grid->SetDataSource(&source);
    grid->SetSelected(columns);
    if (!section.isEmpty()) {
        // The layout is loaded last, when the grid has both its columns and the key under which
        // the layout is looked up.
        grid->SetLayoutKey(LayoutKey, section);
        grid->LoadLayout();
    }
    return grid;
}

// A navigator and a "Delete" button over a grid.
QWidget* GridWithButtons(QWidget* parent, TDBGrid* grid, TDataSource& source, QPushButton*& deleteButton)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    auto* navigator = new TDBNavigator(box);
    navigator->SetDataSource(&source);
    bar->addWidget(navigator);
    // The button goes back to the caller unconnected, because deleting differs by page: a plain
    // row delete for most tables, a question first for vendors.
    deleteButton = new QPushButton(QStringLiteral("Delete"), box);
    bar->addWidget(deleteButton);
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(grid);
    return box;
}

// Looks up a vendor's name in the host's supplier table and opens that table if it is still
// closed. With KQAPDM null or a blank code the result is empty, so the calculated VNAME columns
// stay blank instead of failing.
QString HostVendorName(const QString& vendor)
{
    if (KQAPDM == nullptr || vendor.trimmed().isEmpty())
        return {};
    TDataSet& vendors = KQAPDM->suppliers;
    if (!vendors.Active())
        vendors.Open();
    return vendors.Lookup(QStringLiteral("VENDOR"), vendor, QStringLiteral("VNAME")).toString().trimmed();
}

// Lists the host's vendors for the drop-down columns, showing code and name but handing over the
// code alone: code V10 with the name Bolts gives the text "V10 - Bolts" and the value V10. Without
// KQAPDM the list is empty.
ListChoices VendorChoices()
{
    ListChoices choices;
    if (KQAPDM == nullptr)
        return choices;
    TDataSet& vendors = KQAPDM->suppliers;
    if (!vendors.Active())
        vendors.Open();
    // This walk moves the cursor of the shared suppliers table and leaves it at the end, so code
    // that needs a particular supplier row must seek it again afterwards.
    for (vendors.First(); !vendors.Eof(); vendors.Next()) {
        choices.texts << text(vendors, "VENDOR").trimmed() + QStringLiteral(" - ") + text(vendors, "VNAME").trimmed();
        // Text and value are added in the same pass, so equal positions in the two lists belong to
        // the same vendor. The value keeps the code as the table gives it, untrimmed.
        choices.values << text(vendors, "VENDOR");
    }
    return choices;
}

}

// Searches by grid first and by field second, because the same field has different topics on
// different grids: VNAME gives 682 on the vendor grid and 695 on the contract grid. A grid or
// column without an entry, such as the order history or qtyonorder, gives 0.
int TItemMaster::ColumnHelpTopic(const TDBGrid* grid, const QString& field) const
{
    using Topics = std::map<QString, int>;
    // Keys are compared with their case, so they must be spelled as in the grid's column list:
    // LOCATION for contracts, but location for the two grids over ICItmLocs.
    static const Topics units { { QStringLiteral("alternativeuom"), 665 }, { QStringLiteral("conversionfactor"), 665 } };
    static const Topics prices { { QStringLiteral("pricelistcode"), 671 }, { QStringLiteral("price"), 672 } };
    static const Topics vendors { { QStringLiteral("supplier"), 681 }, { QStringLiteral("VNAME"), 682 },
        { QStringLiteral("suppliersitemcode"), 683 }, { QStringLiteral("mostrecentprice"), 684 },
        { QStringLiteral("preferred"), 685 } };
    static const Topics contracts { { QStringLiteral("LOCATION"), 693 }, { QStringLiteral("SUPPLIER"), 694 },
        { QStringLiteral("VNAME"), 695 }, { QStringLiteral("contractprice"), 696 }, { QStringLiteral("startdate"), 697 },
        { QStringLiteral("enddate"), 698 }, { QStringLiteral("quoteno"), 699 } };
    static const Topics locations { { QStringLiteral("location"), 711 }, { QStringLiteral("LocDescription"), 712 },
        { QStringLiteral("binlocation"), 713 }, { QStringLiteral("qtyonhand"), 714 }, { QStringLiteral("reservedqty"), 715 },
        { QStringLiteral("valueonhand"), 716 }, { QStringLiteral("AvgCost"), 717 },
        { QStringLiteral("lastissueddate"), 718 }, { QStringLiteral("lastreceiveddate"), 719 },
        { QStringLiteral("laststocktakedate"), 720 } };
    static const Topics reorder { { QStringLiteral("location"), 731 }, { QStringLiteral("LocDescription"), 732 },
        { QStringLiteral("maxquantity"), 733 }, { QStringLiteral("minquantity"), 734 },
        { QStringLiteral("reorderquantity"), 735 } };
    static const Topics alternates { { QStringLiteral("alternate"), 741 }, { QStringLiteral("description"), 742 } };
    static const Topics members { { QStringLiteral("setitem"), 751 }, { QStringLiteral("description"), 752 },
        { QStringLiteral("setqty"), 753 } };
    // Built anew on each call, because the grid pointers belong to this form, while the static
    // maps are built once and shared.
    const std::pair<const TDBGrid*, const Topics*> grids[] = { { UnitGrid, &units }, { PriceGrid, &prices },
        { VendorGrid, &vendors }, { ContractGrid, &contracts }, { LocationGrid, &locations }, { ReorderGrid, &reorder },
        { AlternateGrid, &alternates }, { SetGrid, &members } };
    for (const auto& [shown, topics] : grids)
        if (shown == grid) {
            const auto found = topics->find(field);
            return found == topics->end() ? 0 : found->second;
        }
    return 0;
}

// Adds columns that are worked out per row and not stored, and sets the handlers that fill them.
// Each handler writes only to the calculated fields added just above it.
void TItemMaster::AttachDetailCalculations()
{
    SupplierItems.AddCalculatedField(QStringLiteral("VNAME"), TFieldType::ftString, 30);
    SupplierItems.OnCalcFields = [](TDataSet& row) {
        row.FieldByName(QStringLiteral("VNAME")).SetAsString(HostVendorName(text(row, "supplier")));
    };
    ICContract.AddCalculatedField(QStringLiteral("VNAME"), TFieldType::ftString, 30);
    ICContract.OnCalcFields = [](TDataSet& row) {
        row.FieldByName(QStringLiteral("VNAME")).SetAsString(HostVendorName(text(row, "SUPPLIER")));
    };
    ICItmLocs.AddCalculatedField(QStringLiteral("LocDescription"), TFieldType::ftString, 30);
    ICItmLocs.AddCalculatedField(QStringLiteral("AvgCost"), TFieldType::ftFloat);
    ICItmLocs.OnCalcFields = [this](TDataSet& row) {
        row.FieldByName(QStringLiteral("LocDescription"))
            .SetAsString(Locations.Lookup(QStringLiteral("location"), text(row, "location").trimmed(),
                                      QStringLiteral("description"))
                    .toString()
                    .trimmed());
        // AverageCost may return no value; AvgCost is then left unassigned and not set to zero,
        // which would read as a real cost.
        if (const auto average = inventory::AverageCost(number(row, "qtyonhand"), number(row, "valueonhand")))
            row.FieldByName(QStringLiteral("AvgCost")).SetAsFloat(*average);
    };
    POLines.AddCalculatedField(QStringLiteral("Vendor"), TFieldType::ftString, 10);
    POLines.AddCalculatedField(QStringLiteral("PODate"), TFieldType::ftDate);
    // FindKey moves POHeader to the order of this line, and supplier and date are then read from
    // that current row, so the search has to come first. When it fails, POHeader must not be read:
    // Vendor becomes empty and PODate is left unassigned.
    POLines.OnCalcFields = [this](TDataSet& row) {
        // A line whose header is gone shows no vendor.
        const bool found = POHeader.FindKey({ text(row, "ponumber") });
        row.FieldByName(QStringLiteral("Vendor")).SetAsString(found ? text(POHeader, "supplier").trimmed() : QString());
        if (found)
            row.FieldByName(QStringLiteral("PODate")).SetValue(POHeader.FieldByName(QStringLiteral("podate")).Value());
    };
    // The fields are prepared first so that there is a field object to take the format. A factor
    // of 12 is then shown as 12.0000.
    UnitsofMeasure.PrepareFields();
    UnitsofMeasure.FieldByName(QStringLiteral("conversionfactor")).SetDisplayFormat(QStringLiteral("0.0000"));
}

// Puts the two unit boxes above the unit and price grids. The boxes edit the item record itself
// through DSMaster, while the grids edit tables of their own; StockingUnitChanged and
// PurchasingUnitChanged carry a choice from the one to the other.
QWidget* TItemMaster::CreateUnitsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* units = new QFormLayout;
    // The two boxes differ only in the item field they write. DataField names the target in the
    // item, LookupField the column of the standard units from which the value is taken.
    const auto unitBox = [this, page](const char* field) {
        auto* box = new TDBLookupCombo(page);
        box->setObjectName(QLatin1String(field));
        box->SetDataSource(&DSMaster);
        box->SetDataField(QLatin1String(field));
        box->SetLookupSource(&DSStandardUnits);
        box->LookupField = QStringLiteral("unit");
        box->SetSelected({ QStringLiteral("unit\t9\tUnit of Measure") });
        return box;
    };
    StockingUnitBox = unitBox("stockinguom");
    PurchasingUnitBox = unitBox("defaultpouom");
    units->addRow(QStringLiteral("Stocking Unit of Measure"), StockingUnitBox);
    units->addRow(QStringLiteral("Default PO Unit of Measure"), PurchasingUnitBox);
    auto* addUnit = new QPushButton(QStringLiteral("Add New Unit of Measure"), page);
    units->addRow(QString(), addUnit);
    layout->addLayout(units);
    connect(addUnit, &QPushButton::clicked, this, [this] { guarded([this] { UnitsMaintenanceClick(); }); });
    // A unit can be typed and the box left, or picked from the list, so both signals lead to the
    // same handler. A pick can therefore run it twice, at closing and again at leaving, and the
    // handler must give the same result when repeated with an unchanged unit.
    connect(StockingUnitBox, &TDBLookupCombo::exited, this, [this] { guarded([this] { StockingUnitChanged(); }); });
    connect(PurchasingUnitBox, &TDBLookupCombo::exited, this, [this] { guarded([this] { PurchasingUnitChanged(); }); });
    // A list closed without a choice reports accepted as false, and the item's unit rows are then
    // left alone.
    connect(StockingUnitBox, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { StockingUnitChanged(); });
    });
    connect(PurchasingUnitBox, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { PurchasingUnitChanged(); });
    });

    auto* grids = new QHBoxLayout;
    UnitGrid = PageGrid(page, DSUnits,
        { QStringLiteral("alternativeuom\t17\tUnit"), QStringLiteral("conversionfactor\t18\tConversion Factor") });
    // The editor gets a function and not a finished list, so the choices are not fixed at the
    // moment the page is built.
    UnitGrid->SetColumnEditor(QStringLiteral("alternativeuom"),
        std::make_shared<ListColumnEditor>([this] { return TableChoices(StandardUnits, "unit", "defconversion"); }, true));
    QPushButton* deleteUnit = nullptr;
    grids->addWidget(GridWithButtons(page, UnitGrid, DSUnits, deleteUnit));
    connect(deleteUnit, &QPushButton::clicked, this, [this] { guarded([this] { DeleteRowClick(UnitsofMeasure); }); });

    PriceGrid = PageGrid(page, DSPrices, { QStringLiteral("pricelistcode\t6\tPriceListCode"), QStringLiteral("price\t10\tPrice") });
    PriceGrid->SetColumnEditor(QStringLiteral("pricelistcode"),
        std::make_shared<ListColumnEditor>([this] { return TableChoices(PriceCode, "pricelistcode", "pricelistdesc"); }, true));
    QPushButton* deletePrice = nullptr;
    grids->addWidget(GridWithButtons(page, PriceGrid, DSPrices, deletePrice));
    connect(deletePrice, &QPushButton::clicked, this, [this] { guarded([this] { DeleteRowClick(PriceListTbl); }); });
    layout->addLayout(grids);
    return page;
}

// Offers two ways to enter a vendor: the drop-down in the supplier column, and a double click
// there that opens the vendor lookup through PickVendorInto. The name column is calculated from
// the supplier code, so it follows whichever way was used.
QWidget* TItemMaster::CreateVendorsPage()
{
    VendorGrid = PageGrid(this, DSVendors,
        { QStringLiteral("supplier\t12\tVendor"), QStringLiteral("VNAME\t27\tName"),
            QStringLiteral("suppliersitemcode\t23\tVendors Item Code"),
            QStringLiteral("mostrecentprice\t18\tMost Recent Price"), QStringLiteral("preferred\t8\tpreferred") },
        QStringLiteral("ItemMasterSupplierGrid"));
    VendorGrid->SetColumnEditor(QStringLiteral("supplier"), std::make_shared<ListColumnEditor>(VendorChoices, true));
    // The parts are the field, the kind of control, and the values for a ticked and an unticked
    // box.
    VendorGrid->SetControlType({ QStringLiteral("preferred;CheckBox;True;False") });
    VendorGrid->OnDblClick = [this] {
        if (VendorGrid->SelectedField() == QLatin1String("supplier"))
            guarded([this] { PickVendorInto(SupplierItems, "supplier"); });
    };
    QPushButton* deleteVendor = nullptr;
    QWidget* page = GridWithButtons(this, VendorGrid, DSVendors, deleteVendor);
    // This page uses DeleteVendorClick and not DeleteRowClick, because a vendor is deleted only
    // after the user confirms.
    connect(deleteVendor, &QPushButton::clicked, this, [this] { guarded([this] { DeleteVendorClick(); }); });
    return page;
}

// Builds the contract, location, reorder and order history grids. The location and reorder grids
// share DSItmLocs and so show different columns of the same rows: moving to, editing or deleting a
// row in one acts on the row seen in the other.
void TItemMaster::CreateDetailGrids()
{
    ContractGrid = PageGrid(this, DSContracts,
        { QStringLiteral("LOCATION\t10\tLocation"), QStringLiteral("SUPPLIER\t10\tVendor"),
            QStringLiteral("VNAME\t21\tVendor Name"), QStringLiteral("contractprice\t13\tContract Price"),
            QStringLiteral("startdate\t10\tStart Date"), QStringLiteral("enddate\t10\tEnd Date"),
            QStringLiteral("quoteno\t10\tQuote No") },
        QStringLiteral("ItemMastercontractgrid"));
    LocationGrid = PageGrid(this, DSItmLocs,
        { QStringLiteral("location\t10\tLocation"), QStringLiteral("LocDescription\t17\tLocation Description"),
            QStringLiteral("binlocation\t10\tBin Location"), QStringLiteral("qtyonhand\t10\tQty on Hand"),
            QStringLiteral("valueonhand\t11\tValue on Hand"), QStringLiteral("AvgCost\t10\tAvg Cost"),
            QStringLiteral("reservedqty\t10\tReserved Qty"), QStringLiteral("qtyonorder\t10\tQuantity on Order"),
            QStringLiteral("lastissueddate\t12\tLast Issue Date"),
            QStringLiteral("lastreceiveddate\t11\tLast Received"),
            QStringLiteral("laststocktakedate\t12\tLast Physical"),
            QStringLiteral("defaultvendor\t12\tDefault Vendor") },
        QStringLiteral("ItemMasterItmLocsGrid"));
    ReorderGrid = PageGrid(this, DSItmLocs,
        { QStringLiteral("location\t10\tLocation"), QStringLiteral("LocDescription\t20\tDescription"),
            QStringLiteral("maxquantity\t10\tMax Quantity"), QStringLiteral("minquantity\t10\tMin Quantity"),
            QStringLiteral("reorderquantity\t10\tReorder Quantity"),
            QStringLiteral("qtyonorder\t10\tQuantity on Order") },
        QStringLiteral("ItemMasterReorderGrid"));
    const auto locationChoices = std::make_shared<ListColumnEditor>(
        [this] { return TableChoices(Locations, "location", "description"); }, true);
    // One editor object serves all three grids. The field name must match the grid's own column
    // list, and the contract grid spells it in capitals.
    for (TDBGrid* grid : { ContractGrid, LocationGrid, ReorderGrid })
        grid->SetColumnEditor(grid == ContractGrid ? QStringLiteral("LOCATION") : QStringLiteral("location"), locationChoices);
    ContractGrid->SetColumnEditor(QStringLiteral("SUPPLIER"), std::make_shared<ListColumnEditor>(VendorChoices, true));
    ContractGrid->OnDblClick = [this] {
        if (ContractGrid->SelectedField() == QLatin1String("SUPPLIER"))
            guarded([this] { PickVendorInto(ICContract, "SUPPLIER"); });
    };
    LocationGrid->SetColumnEditor(QStringLiteral("defaultvendor"), std::make_shared<ListColumnEditor>(VendorChoices, true));
    ICItmLocs.PrepareFields();
    // Stock figures and movement dates are shown here but not typed. The lock sits on the
    // dataset's fields and not on a grid, so it holds in both grids over ICItmLocs; bin location,
    // default vendor and the reorder levels are not locked here.
    for (const char* field : { "qtyonhand", "valueonhand", "reservedqty", "qtyonorder", "lastissueddate",
             "lastreceiveddate", "laststocktakedate" })
        ICItmLocs.FieldByName(QLatin1String(field)).SetReadOnly(true);
    for (TDBGrid* grid : { ContractGrid, LocationGrid, ReorderGrid }) {
        auto* menu = new QMenu(grid);
        // The dataset is taken once, while the menu is built. The grid's source must therefore
        // have its dataset by now, and a later change of dataset would not reach the Delete
        // action.
        TDataSet* rows = grid->DataSet();
        menu->addAction(QStringLiteral("Delete"), this, [this, rows] { guarded([this, rows] { DeleteRowClick(*rows); }); });
        grid->SetPopupMenu(menu);
    }
    OrderGrid = PageGrid(this, DSPOLines,
        { QStringLiteral("ponumber\t10\tPO Number"), QStringLiteral("Vendor\t16\tVendor"),
            QStringLiteral("PODate\t10\tPO Date"), QStringLiteral("revqtyordered\t9\tQty Ordered"),
            QStringLiteral("unitofmeasure\t6\tUOM"), QStringLiteral("qtyrecd\t9\tQty Received"),
            QStringLiteral("unitrate\t9\tUnit Rate"), QStringLiteral("revextendedvalue\t13\tExtended Value"),
            QStringLiteral("valuereceived\t13\tValue Received"), QStringLiteral("unitsinsum\t10\tUnits Ordered in SUM"),
            QStringLiteral("unitsrecinsum\t10\tUnits Received in SUM"), QStringLiteral("povarid\t10\tCO ID") },
        QStringLiteral("ItemMasterwwDBGrid5"));
    // Past orders are only looked at from here, so this grid gets no column editors and no Delete
    // menu.
    OrderGrid->SetReadOnly(true);
}

// Sets alternates and set members side by side. Both pick from the same list of all items, so they
// share one editor object.
QWidget* TItemMaster::CreateAlternatesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    const auto itemChoices
        = std::make_shared<ListColumnEditor>([this] { return TableChoices(AllItems, "itemcode", "itemdescription"); }, true);
    AlternateGrid = PageGrid(page, DSAlternates,
        { QStringLiteral("alternate\t10\tAlternate Item"), QStringLiteral("description\t29\tDescription") },
        QStringLiteral("alternatsetswwdbgrid1"));
    AlternateGrid->SetColumnEditor(QStringLiteral("alternate"), itemChoices);
    SetGrid = PageGrid(page, DSSets,
        { QStringLiteral("setitem\t10\tItem Set Member"), QStringLiteral("description\t20\tDescription"),
            QStringLiteral("setqty\t23\tRequired Qty per Stock UOM") },
        QStringLiteral("altsetsgridwwdb2grid"));
    SetGrid->SetColumnEditor(QStringLiteral("setitem"), itemChoices);
    // The fields have to be prepared before one can be fetched and locked. With the description
    // locked, a member is chosen by its setitem code and not by typing over the text.
    icitmset.PrepareFields();
    icitmset.FieldByName(QStringLiteral("description")).SetReadOnly(true);
    QPushButton* deleteAlternate = nullptr;
    QPushButton* deleteMember = nullptr;
    layout->addWidget(GridWithButtons(page, AlternateGrid, DSAlternates, deleteAlternate));
    layout->addWidget(GridWithButtons(page, SetGrid, DSSets, deleteMember));
    connect(deleteAlternate, &QPushButton::clicked, this, [this] { guarded([this] { DeleteRowClick(icalten); }); });
    connect(deleteMember, &QPushButton::clicked, this, [this] { guarded([this] { DeleteRowClick(icitmset); }); });
    return page;
}

// Ties companion tables to the item: a post in units, vendors, contracts or locations also calls
// SaveItemAfterCompanion. Run it once, after the tables have their own AfterPost handlers: a
// second run would wrap the wrappers and save twice, and a handler assigned later would replace
// the wrapper and lose the save.
void TItemMaster::AttachCompanionEvents()
{
    for (TtbTable* rows : { &UnitsofMeasure, &SupplierItems, &ICContract, &ICItmLocs }) {
        // The earlier handler is copied into the new one, so each table keeps its own rule, which
        // runs before the item is saved. A table without a rule goes straight to the save.
        TDataSet::TDataSetNotifyEvent rule = rows->AfterPost;
        rows->AfterPost = [this, rule](TDataSet& row) {
            if (rule)
                rule(row);
            SaveItemAfterCompanion();
        };
    }
    // The earlier handler is captured before it is replaced and is called last, so it works on the
    // normalised code: capitals, at most 20 characters, such as AB-12 for ab-12.
    icitmset.FieldByName(QStringLiteral("setitem")).OnChange
        = [previous = icitmset.FieldByName(QStringLiteral("setitem")).OnChange](TField& changed) {
              changed.SetAsString(changed.AsString().toUpper().left(20));
              if (previous)
                  previous(changed);
          };
    PriceListTbl.PrepareFields();
    // A blank code passes; any other must exist in PriceCode, whatever its case. If it does not,
    // the whole pending price row is cancelled, not just this field, and EAbort stops the
    // assignment that started the check.
    PriceListTbl.FieldByName(QStringLiteral("pricelistcode")).OnValidate = [this](TField& checked) {
        if (!checked.AsString().trimmed().isEmpty()
            && !PriceCode.Locate(QStringLiteral("pricelistcode"), checked.AsString().trimmed(), loCaseInsensitive)) {
            dialogs().showMessage(QStringLiteral("Not a valid price code"));
            PriceListTbl.Cancel();
            throw EAbort();
        }
    };
    // Handles a duplicate key only; other errors leave the action as it came in. For a duplicate
    // the pending row is dropped and the post aborted, since the user has already been told why.
    PriceListTbl.OnPostError = [](TDataSet& row, const EDatabaseError& error, TDataAction& action) {
        if (error.status() != BtrieveStatus::DuplicateKey)
            return;
        dialogs().showMessage(QStringLiteral("A price already exists for this item"));
        row.Cancel();
        action = TDataAction::daAbort;
    };
}

// Carries a new stocking unit from the box to the item and on to the item's unit rows. The box is
// written to the record first, because the unit is read back from there and not from the box.
void TItemMaster::StockingUnitChanged()
{
    StockingUnitBox->UpdateRecord();
    const QString unit = text(ICMaster, "stockinguom").trimmed();
    if (unit.isEmpty() || ICMaster.IsEmpty())
        return;
    // An edit still open in the unit grid is settled and the item saved before PutStockingUnitRow
    // writes through the database, outside this dataset. The grid shows that write only after the
    // Refresh, which is why it comes last.
    UnitsofMeasure.CheckBrowseMode();
    SaveItemAfterCompanion();
    inventory::PutStockingUnitRow(Database, CurrentCode(), unit);
    UnitsofMeasure.Refresh();
}

// Follows the same steps in the same order as StockingUnitChanged, for defaultpouom; a change to
// the order in one is likely to be needed in the other.
void TItemMaster::PurchasingUnitChanged()
{
    PurchasingUnitBox->UpdateRecord();
    const QString unit = text(ICMaster, "defaultpouom").trimmed();
    if (unit.isEmpty() || ICMaster.IsEmpty())
        return;
    UnitsofMeasure.CheckBrowseMode();
    SaveItemAfterCompanion();
    inventory::PutPurchasingUnitRow(Database, CurrentCode(), unit);
    UnitsofMeasure.Refresh();
}

// Lets the user pick a vendor and writes the code into the given field of the current row. The
// answer comes back in LookupVendorCode, so a blank code is turned away as well as a cancelled
// dialog. The row is not posted here and can still be completed or cancelled.
void TItemMaster::PickVendorInto(TDataSet& rows, const char* field)
{
    TVendorLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted || LookupVendorCode.trimmed().isEmpty())
        return;
    // A row already being inserted or edited takes the vendor as it stands and keeps what was
    // typed. In browse state an empty table gets a new row, and otherwise the current row is
    // opened for editing.
    if (rows.State() == TDataSetState::dsBrowse) {
        if (rows.IsEmpty())
            rows.Append();
        else
            rows.Edit();
    }
    rows.FieldByName(QLatin1String(field)).SetAsString(LookupVendorCode);
}

// Makes the current row's vendor the preferred one. MakePreferredVendor works through the database
// and not through SupplierItems, so the rows are refreshed afterwards and the same vendor is
// sought again to keep the user's place.
void TItemMaster::PreferredClick()
{
    // A second click while the vendors are rewritten is ignored.
    if (SupplierItems.IsEmpty() || settingPreferred_)
        return;
    const ScopedFlag running(settingPreferred_);
    // Pending edits are posted first so that the rewrite meets stored rows. The vendor code is
    // read after that and kept in a variable, because the refresh may change the current row.
    SupplierItems.CheckBrowseMode();
    const QString vendor = text(SupplierItems, "supplier").trimmed();
    // The destructor of Enable turns the controls on again on every way out, exceptions included.
    // As enable is declared after running, it is destroyed first, so a click raised while the
    // controls come back still finds settingPreferred_ set and is ignored.
    SupplierItems.DisableControls();
    struct Enable {
        TDataSet& rows;
        ~Enable() { rows.EnableControls(); }
    } enable { SupplierItems };
    inventory::MakePreferredVendor(Database, CurrentCode(), vendor);
    SupplierItems.Refresh();
    SupplierItems.Locate(QStringLiteral("supplier"), vendor, loCaseInsensitive);
}

// Asks before it deletes, and asks nothing when there is no vendor row; any answer but OK leaves
// the row in place.
void TItemMaster::DeleteVendorClick()
{
    if (SupplierItems.IsEmpty())
        return;
    if (!dialogs().confirmOkCancel(
            QStringLiteral("This will delete any contract information for this vendor and item.\r Do you want to continue?"),
            MessageKind::Warning))
        return;
    SupplierItems.Delete();
}

// Serves the Delete buttons and menus of several tables. A row still being inserted is not in the
// table yet, so it is cancelled and not deleted, and this is checked before the test for an empty
// table. With no rows nothing happens.
void TItemMaster::DeleteRowClick(TDataSet& rows)
{
    if (rows.State() == TDataSetState::dsInsert) {
        rows.Cancel();
        return;
    }
    if (!rows.IsEmpty())
        rows.Delete();
}
