/*
 * Maintains stock items in one window over the itmmastr table, with detail tables that follow the
 * current item through DSMaster. Its events drive FollowItem and FollowState, which keep the code
 * box, note button and actions in step with the record. The constructor opens the tables first,
 * then builds the pages that read fields and captions from them, and installs the event filter
 * once the child widgets exist. Pending item changes are settled by a question on a page change or
 * on closing, and a save that throws keeps the user where they were.
 */
#include "inventory/forms/UItemMaster.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "inventory/ItemCompanionRules.h"
#include "inventory/ItemDeletion.h"
#include "inventory/StockFigures.h"
#include "inventory/forms/UImportItemList.h"
#include "inventory/forms/UItemMasterDialogs.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "data/UQZDM.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ToolBar.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"

namespace {

constexpr int ItemMasterHelp = 600;
constexpr int NoteLength = 2048;
const QString MasterCaption = QStringLiteral("Item Master");

using fieldaccess::text;

// The prefill values outlive every item master window of the program run.
QStringList& PrefillValues()
{
    static QStringList values;
    return values;
}

// The edit belongs to parent and takes the field name as its object name, so it can be found by
// field.
TDBEdit* BoundEdit(QWidget* parent, TDataSource& source, const QString& field, bool readOnly = false)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    edit->setObjectName(field);
    return edit;
}

// Opens sysdesc anew for each call. An empty table or a blank caption gives the default: for
// number 3 with a blank icuser3 the result is "IV User 3".
QString UserCaption(TtbDatabase& database, int number)
{
    TtbTable captions(&database);
    captions.SetReadOnly(true);
    OpenTableOn(captions, "sysdesc");
    const QString stored = captions.IsEmpty()
        ? QString()
        : captions.FieldByName(QStringLiteral("icuser") + QString::number(number)).AsString().trimmed();
    return stored.isEmpty() ? QStringLiteral("IV User ") + QString::number(number) : stored;
}

}

TItemMaster::TItemMaster(TtbDatabase& database, QWidget* parent)
    : QWidget(parent)
    , Database(database)
    , ICMaster(&database)
    , UnitsofMeasure(&database)
    , PriceListTbl(&database)
    , PriceCode(&database)
    , SupplierItems(&database)
    , ICContract(&database)
    , ICItmLocs(&database)
    , icalten(&database)
    , icitmset(&database)
    , POLines(&database)
    , POHeader(&database)
    , Classes(&database)
    , StandardUnits(&database)
    , AllItems(&database)
    , Locations(&database)
{
    // The default runs the dialog modally. The steps below read dialog results through this
    // function, so a replacement must return QDialog codes.
    RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    setObjectName(QStringLiteral("ItemMaster"));
    setWindowTitle(MasterCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    // The tables come before the pages, because CreateGeneralPage sets edit masks on fields of
    // ICMaster.
    OpenTables();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Code"), this));
    CodeList = new QComboBox(this);
    CodeList->setObjectName(QStringLiteral("Codelist"));
    CodeList->setEditable(true);
    // Typed text is not added to the list; the entries come from LoadCodeList.
    CodeList->setInsertPolicy(QComboBox::NoInsert);
    CodeList->setMinimumContentsLength(20);
    top->addWidget(CodeList);
    top->addWidget(new QLabel(QStringLiteral("Description"), this));
    Description = BoundEdit(this, DSMaster, QStringLiteral("itemdescription"));
    top->addWidget(Description, 1);
    NoteButton = new QToolButton(this);
    top->addWidget(NoteButton);
    AddNewItemButton = new QPushButton(QStringLiteral("Add New Item"), this);
    top->addWidget(AddNewItemButton);
    layout->addLayout(top);

    Pages = new QTabWidget(this);
    // The order of the addTab calls fixes the page numbers that PageChanging compares with names
    // such as Vendors and Contracts, so a moved tab needs its name moved too.
    Pages->addTab(CreateGeneralPage(), QStringLiteral("General "));
    Pages->addTab(CreateUnitsPage(), QStringLiteral("UOM/Price Lists"));
    Pages->addTab(CreateVendorsPage(), QStringLiteral("Vendors"));
    // The contract, location, reorder and order grids are tab pages themselves, so they must exist
    // before the next addTab calls.
    CreateDetailGrids();
    Pages->addTab(ContractGrid, QStringLiteral("Contract Pricing"));
    Pages->addTab(LocationGrid, QStringLiteral("Location Info"));
    Pages->addTab(ReorderGrid, QStringLiteral("Reorder"));
    Pages->addTab(CreateAlternatesPage(), QStringLiteral("Alternates/Sets"));
    Pages->addTab(CreateOtherPage(), QStringLiteral("Other Information"));
    Pages->addTab(OrderGrid, QStringLiteral("Purchase Order History"));
    layout->addWidget(Pages, 1);

    auto* tools = new TToolBar(this);
    FinishAction = tools->addAction(QStringLiteral("&Finish"));
    Navigator = new TDBNavigator(this);
    Navigator->SetDataSource(&DSMaster);
    tools->addWidget(Navigator);
    AcceptAction = tools->addAction(QStringLiteral("&Accept"));
    AcceptAction->setToolTip(QStringLiteral("Save Changes"));
    CancelAction = tools->addAction(QStringLiteral("&Cancel"));
    CancelAction->setToolTip(QStringLiteral("Cancel Changes"));
    DeleteAction = tools->addAction(QStringLiteral("De&lete"));
    PrefillAction = tools->addAction(QStringLiteral("&Prefill"));
    PrefillAction->setToolTip(QStringLiteral("Set current item settings as Prefill values"));
    UsePrefillAction = tools->addAction(QStringLiteral("&Use Prefill"));
    UsePrefillAction->setToolTip(QStringLiteral("Prefill description fields previously saved"));
    UsePrefillAction->setEnabled(false);
    PurgeAction = tools->addAction(QStringLiteral("P&urge Contracts"));
    PurgeAction->setEnabled(false);
    ImportExportAction = tools->addAction(QStringLiteral("&Import/Export Items"));
    ImportExportAction->setToolTip(QStringLiteral("Import/Export Items Via Excel file format"));
    HelpAction = tools->addAction(QStringLiteral("Help"));
    AcceptAction->setEnabled(false);
    CancelAction->setEnabled(false);
    layout->addWidget(tools);

    // Turns a pointer to a member function into a slot that runs it under guarded.
    const auto run = [this](auto step) { return [this, step] { guarded([this, step] { (this->*step)(); }); }; };
    connect(FinishAction, &QAction::triggered, this, [this] { CloseMdiChild(*this); });
    connect(AcceptAction, &QAction::triggered, this, [this] { guarded([this] { AcceptClick(); }); });
    connect(CancelAction, &QAction::triggered, this, run(&TItemMaster::CancelClick));
    connect(DeleteAction, &QAction::triggered, this, run(&TItemMaster::DelBtnClick));
    connect(PrefillAction, &QAction::triggered, this, run(&TItemMaster::PrefillClick));
    connect(UsePrefillAction, &QAction::triggered, this, run(&TItemMaster::UsePrefillClick));
    connect(PurgeAction, &QAction::triggered, this, run(&TItemMaster::PurgeContractsClick));
    connect(ImportExportAction, &QAction::triggered, this, run(&TItemMaster::ImportExportClick));
    connect(HelpAction, &QAction::triggered, this, [] { ShowHelpContext(ItemMasterHelp); });
    connect(AddNewItemButton, &QPushButton::clicked, this, run(&TItemMaster::AddNewItemClick));
    connect(NoteButton, &QToolButton::clicked, this, run(&TItemMaster::NoteClick));
    connect(CodeList, &QComboBox::activated, this,
        [this](int index) { guarded([this, index] { CodeChosen(CodeList->itemText(index)); }); });
    // The signal comes on Enter and again when the focus leaves, so a text equal to the current
    // code is ignored. With item AB1 shown, typing "ab1" does nothing; an empty box is ignored
    // too.
    connect(CodeList->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        guarded([this] {
            const QString typed = CodeList->currentText().trimmed();
            if (!typed.isEmpty() && typed.compare(CurrentCode(), Qt::CaseInsensitive) != 0)
                CodeChosen(typed);
        });
    });
    // Connected after the tabs are added, because adding the first tab to an empty QTabWidget
    // already emits currentChanged.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) { guarded([this, page] { PageChanging(page); }); });

    // A null field stands for a change of the whole record. Changes to a single field do not touch
    // the code box or the note button.
    DSMaster.OnDataChange = [this](TDataSource&, TField* field) {
        if (field == nullptr)
            FollowItem();
    };
    DSMaster.OnStateChange = [this](TDataSource&) { FollowState(); };
    // Keeps the costing method the item had when the edit began, for the rules that share
    // EditState. A new item has no earlier method, so OnNewRecord puts the average method there.
    ICMaster.AfterEdit = [this](TDataSet& item) {
        EditState.methodAtEditStart = item.FieldByName(QStringLiteral("costingmethod")).AsInteger();
    };
    ICMaster.OnNewRecord = [this](TDataSet& item) {
        item.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(inventory::AverageCostMethod);
        // A new item takes over the class shown in the box. If the box is blank it gets the class
        // of the current row of Classes, and if that table is empty the class stays blank.
        const QString shownClass = ClassBox->Value().trimmed();
        item.FieldByName(QStringLiteral("class"))
            .SetAsString(shownClass.isEmpty() && !Classes.IsEmpty() ? text(Classes, "class").trimmed() : shownClass);
        EditState.methodAtEditStart = inventory::AverageCostMethod;
    };
    // Lets the rules point the user to the field at fault. The fields are on the General page, so
    // that page is shown first; a name other than class or stockinguom leads to the costing
    // method.
    EditState.focusField = [this](const QString& field) {
        Pages->setCurrentIndex(General);
        if (field == QLatin1String("class"))
            ClassBox->setFocus();
        else if (field == QLatin1String("stockinguom"))
            StockingUnitBox->setFocus();
        else
            MethodBox->setFocus();
    };
    inventory::AttachItemMasterRules(ICMaster, EditState);
    AttachCompanionEvents();

    // The window filters its own events, those of a holder dialog and those of the children that
    // exist now. A widget created later does not get the function keys unless the filter is
    // installed on it as well.
    installEventFilter(this);
    if (qobject_cast<QDialog*>(parent) != nullptr)
        parent->installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    LoadCodeList();
    FollowItem();
    DefaultFormWidth = 660;
    DefaultFormHeight = 388;
    RestoreFormPlacement(*this);
}

TItemMaster::~TItemMaster()
{
    // The grids are still alive here, since the QWidget base deletes its children after this body.
    // If storing the placement throws, the layouts are not saved.
    guarded([this] {
        SaveFormPlacement(*this);
        for (TDBGrid* grid : { VendorGrid, ContractGrid, LocationGrid, ReorderGrid, AlternateGrid, SetGrid, OrderGrid })
            grid->SaveLayout();
    });
}

void TItemMaster::OpenTables()
{
    // The calculated field is added before the table opens. When AverageCost gives no result for
    // the figures, AvgCost is not set.
    ICMaster.AddCalculatedField(QStringLiteral("AvgCost"), TFieldType::ftFloat);
    ICMaster.OnCalcFields = [](TDataSet& item) {
        if (const auto average = inventory::AverageCost(
                fieldaccess::number(item, "quantityonhand"), fieldaccess::number(item, "valueonhand")))
            item.FieldByName(QStringLiteral("AvgCost")).SetAsFloat(*average);
    };
    OpenTableOn(ICMaster, "itmmastr", "itemcode");
    Classes.SetReadOnly(true);
    OpenTableOn(Classes, "icclass", "class");
    StandardUnits.SetReadOnly(true);
    OpenTableOn(StandardUnits, "uom", "unit");
    // A second cursor on the item table, so that filling the code list or checking a code does not
    // move ICMaster away from the item shown.
    AllItems.SetReadOnly(true);
    OpenTableOn(AllItems, "itmmastr", "itemcode");
    Locations.SetReadOnly(true);
    OpenTableOn(Locations, "location", "location");
    PriceCode.SetReadOnly(true);
    OpenTableOn(PriceCode, "icpricecode", "pricelistcode");
    POHeader.SetReadOnly(true);
    OpenTableOn(POHeader, "poheader");
    // Links a table to the current item. Each index passed below begins with the item code, the
    // field the link works on.
    const auto detail = [this](TtbTable& table, const char* file, const char* index) {
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(index));
        table.SetMasterSource(&DSMaster);
        table.SetMasterFields(QStringLiteral("itemcode"));
    };
    detail(UnitsofMeasure, "unitsofm", "itemcode;alternativeuom");
    detail(PriceListTbl, "icpricelist", "itemcode");
    detail(SupplierItems, "icsuppitms", "itemcode;supplier");
    detail(ICContract, "iccontract", "ITEMCODE;LOCATION;SUPPLIER");
    detail(ICItmLocs, "itemlocs", "itemcode;location");
    detail(icalten, "icaltern", "itemcode");
    detail(icitmset, "icitmset", "itemcode;setitem");
    detail(POLines, "podetail", "itemcode");
    POLines.SetReadOnly(true);
    inventory::AttachUnitRowRules(UnitsofMeasure, ICMaster);
    inventory::AttachVendorRowRules(SupplierItems);
    inventory::AttachContractRules(ICContract);
    inventory::AttachItemLocationRules(ICItmLocs);
    inventory::AttachAlternateRules(icalten, ICMaster);
    inventory::AttachSetMemberRules(icitmset, ICMaster);
    AttachDetailCalculations();
    // The details open last, when ICMaster is open and their links, row rules and calculations are
    // in place.
    for (TtbTable* table : { &UnitsofMeasure, &PriceListTbl, &SupplierItems, &ICContract, &ICItmLocs, &icalten,
             &icitmset, &POLines })
        table->Open();
}

QWidget* TItemMaster::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    left->addRow(QStringLiteral("Bar Code"), BoundEdit(page, DSMaster, QStringLiteral("barcode")));
    ClassBox = new TDBLookupCombo(page);
    ClassBox->setObjectName(QStringLiteral("class"));
    ClassBox->SetDataSource(&DSMaster);
    ClassBox->SetDataField(QStringLiteral("class"));
    ClassBox->SetLookupSource(&DSClasses);
    ClassBox->LookupField = QStringLiteral("class");
    ClassBox->SetSelected({ QStringLiteral("class\t5\tClass"), QStringLiteral("description\t30\tDescription") });
    ClassBox->setMinimumWidth(110);
    auto* classRow = new QHBoxLayout;
    classRow->addWidget(ClassBox, 1);
    auto* classes = new QPushButton(QStringLiteral("Set Up Item Classes"), page);
    classRow->addWidget(classes);
    connect(classes, &QPushButton::clicked, this, [this] { guarded([this] { SetUpClassesClick(); }); });
    left->addRow(QStringLiteral("Item Class"), classRow);
    left->addRow(QStringLiteral("Standard Cost"), BoundEdit(page, DSMaster, QStringLiteral("standardcost")));
    MethodBox = new TDBComboBox(page);
    MethodBox->setObjectName(QStringLiteral("costingmethod"));
    QStringList methods;
    // Each item is a name and its stored value, separated by a tab. The stored value is the
    // position plus one, so the first name is stored as 1, and the order of the names must not
    // change.
    for (int k = 0; k < inventory::CostingMethodNames().size(); ++k)
        methods << inventory::CostingMethodNames()[k] + QLatin1Char('\t') + QString::number(k + 1);
    MethodBox->SetItems(methods);
    MethodBox->SetDataSource(&DSMaster);
    MethodBox->SetDataField(QStringLiteral("costingmethod"));
    left->addRow(QStringLiteral("Costing Method"), MethodBox);
    // The trailing true makes the box read-only: quantities on hand, on order and reserved, the
    // value, the average and the receipt date are only shown here.
    left->addRow(QStringLiteral("Quantity on Hand"), BoundEdit(page, DSMaster, QStringLiteral("quantityonhand"), true));
    left->addRow(QStringLiteral("Value on Hand"), BoundEdit(page, DSMaster, QStringLiteral("valueonhand"), true));
    left->addRow(QStringLiteral("Last Received"), BoundEdit(page, DSMaster, QStringLiteral("lastreceiveddate"), true));
    left->addRow(QStringLiteral("Qty on Order"), BoundEdit(page, DSMaster, QStringLiteral("quantityonorder"), true));
    left->addRow(QStringLiteral("Average Cost"), BoundEdit(page, DSMaster, QStringLiteral("AvgCost"), true));
    left->addRow(QStringLiteral("Qty Reserved"), BoundEdit(page, DSMaster, QStringLiteral("reservedqty"), true));
    auto* recent = BoundEdit(page, DSMaster, QStringLiteral("mostrecentcost"));
    // The picture takes up to eight digits, a point and up to four decimals, each part optional.
    recent->SetPicture(QStringLiteral("[#][#][#][#][#][#][#][#][.][#][#][#][#]"));
    left->addRow(QStringLiteral("Most Recent Cost"), recent);

    TaxGroupBox = new TDBLookupCombo(page);
    TaxGroupBox->setObjectName(QStringLiteral("taxgroup"));
    TaxGroupBox->SetDataSource(&DSMaster);
    TaxGroupBox->SetDataField(QStringLiteral("taxgroup"));
    // The lookup needs both tax in use and the tax module present. Otherwise the box stays bound
    // to the item but is disabled and has no list.
    if (TaxInUse() && KQTXDM != nullptr) {
        if (!KQTXDM->TAXGROUPS.Active())
            KQTXDM->TAXGROUPS.Open();
        DSTaxGroups.SetDataSet(&KQTXDM->TAXGROUPS);
        TaxGroupBox->SetLookupSource(&DSTaxGroups);
        TaxGroupBox->LookupField = QStringLiteral("GGROUP");
        TaxGroupBox->SetSelected({ QStringLiteral("GGROUP\t10\tTax Group"), QStringLiteral("GDESC\t30\tDescription") });
    } else {
        TaxGroupBox->setEnabled(false);
    }
    right->addRow(QStringLiteral("Tax Group"), TaxGroupBox);
    auto* nonStock = new TDBCheckBox(page);
    nonStock->setObjectName(QStringLiteral("nonstockitem"));
    nonStock->setText(QStringLiteral("Non Stock Item"));
    nonStock->SetDataSource(&DSMaster);
    nonStock->SetDataField(QStringLiteral("nonstockitem"));
    right->addRow(QString(), nonStock);

    // The boxes take their masks when bound: the masks come first.
    ICMaster.FieldByName(QStringLiteral("defaultcostcode")).SetEditMask(CodeMasks.CostCodeEditMask);
    ICMaster.FieldByName(QStringLiteral("defaulteqcostcode")).SetEditMask(CodeMasks.EqCostCodeEditMask);
    CostCodeEdit = BoundEdit(page, DSMaster, QStringLiteral("defaultcostcode"));
    auto* costRow = new QHBoxLayout;
    costRow->addWidget(CostCodeEdit);
    auto* costLookup = new QToolButton(page);
    costLookup->setText(QStringLiteral("..."));
    costRow->addWidget(costLookup);
    auto* costLabel = new QLabel(QStringLiteral("Default ") + CostCodeTerm, page);
    right->addRow(costLabel, costRow);
    connect(costLookup, &QToolButton::clicked, this, [this] { guarded([this] { CostCodeLookupClick(); }); });
    // The controls are created in either case and only hidden, so CostCodeEdit is a valid pointer
    // for the event filter.
    for (QWidget* shown : { static_cast<QWidget*>(CostCodeEdit), static_cast<QWidget*>(costLookup),
             static_cast<QWidget*>(costLabel) })
        shown->setVisible(JCPresent);

    EqCostCodeEdit = BoundEdit(page, DSMaster, QStringLiteral("defaulteqcostcode"));
    auto* eqRow = new QHBoxLayout;
    eqRow->addWidget(EqCostCodeEdit);
    auto* eqLookup = new QToolButton(page);
    eqLookup->setText(QStringLiteral("..."));
    eqRow->addWidget(eqLookup);
    auto* eqLabel = new QLabel(QStringLiteral("Default Eq. Cost Code"), page);
    right->addRow(eqLabel, eqRow);
    connect(eqLookup, &QToolButton::clicked, this, [this] { guarded([this] { EqCostCodeLookupClick(); }); });
    for (QWidget* shown :
        { static_cast<QWidget*>(EqCostCodeEdit), static_cast<QWidget*>(eqLookup), static_cast<QWidget*>(eqLabel) })
        shown->setVisible(EQPresent);

    // The position decides the caption: a1 at index 0 gets caption 1 and surfaceareaperuom at
    // index 8 gets caption 9. A field added or moved here shifts the captions of those after it.
    const char* userFields[] = { "a1", "a2", "m1", "m2", "d1", "d2", "a3", "a4", "surfaceareaperuom" };
    for (int k = 0; k < 9; ++k)
        right->addRow(UserCaption(Database, k + 1), BoundEdit(page, DSMaster, QLatin1String(userFields[k])));
    right->addRow(QStringLiteral("Additional Information"), BoundEdit(page, DSMaster, QStringLiteral("additionalinfo")));
    ReferenceEdit = BoundEdit(page, DSMaster, QStringLiteral("reference"));
    ReferenceEdit->setMinimumWidth(100);
    auto* referenceRow = new QHBoxLayout;
    referenceRow->addWidget(ReferenceEdit, 1);
    GenerateCodesButton = new QPushButton(QStringLiteral("Generate all billing interface codes"), page);
    referenceRow->addWidget(GenerateCodesButton);
    CodesProgress = new QProgressBar(page);
    // Hidden until SpeedButton28Click shows it for the length of a run.
    CodesProgress->setVisible(false);
    referenceRow->addWidget(CodesProgress);
    right->addRow(QStringLiteral("Billing Interface Code"), referenceRow);
    connect(GenerateCodesButton, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton28Click(); }); });
    return page;
}

QWidget* TItemMaster::CreateOtherPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* estimating = new QFormLayout;
    estimating->addRow(new QLabel(QStringLiteral("Estimating Information"), page));
    const std::pair<const char*, const char*> estimatingFields[] = { { "Phase Code", "rxphasecode" },
        { "Item Code", "rxitemcode" }, { "Item Class", "rxitemcat" }, { "BOM Class", "rxbomclass" },
        { "BOM Position", "rxbompos" }, { "Price Lookup Code", "rxplucode" } };
    // A further field needs only a pair in the list above, provided the item table has that
    // column.
    for (const auto& [caption, field] : estimatingFields)
        estimating->addRow(QLatin1String(caption), BoundEdit(page, DSMaster, QLatin1String(field)));
    auto* hazards = new QFormLayout;
    hazards->addRow(new QLabel(QStringLiteral("U.N. Hazardous Materials Information"), page));
    const std::pair<const char*, const char*> hazardFields[] = { { "U.N. Code", "uncode" },
        { "U.N. Legal Name", "unlegalname" }, { "U.N. Common Name", "uncommonname" }, { "U.N. Class", "unclass" } };
    for (const auto& [caption, field] : hazardFields)
        hazards->addRow(QLatin1String(caption), BoundEdit(page, DSMaster, QLatin1String(field)));
    layout->addLayout(estimating);
    layout->addLayout(hazards);
    return page;
}

void TItemMaster::LoadCodeList()
{
    // Refilling changes the box, so its signals are held back and the current item's code is put
    // back at the end. AllItems is refreshed first, because items are posted through the separate
    // ICMaster.
    const QSignalBlocker quiet(CodeList);
    CodeList->clear();
    AllItems.Refresh();
    for (AllItems.First(); !AllItems.Eof(); AllItems.Next())
        CodeList->addItem(text(AllItems, "itemcode").trimmed());
    CodeList->setEditText(CurrentCode());
}

// Gives an empty string when the table is closed or has no rows. The code is trimmed so that it
// can be compared with trimmed typed text.
QString TItemMaster::CurrentCode() const
{
    return ICMaster.Active() && !ICMaster.IsEmpty() ? text(ICMaster, "itemcode").trimmed() : QString();
}

bool TItemMaster::ShowItem(const QString& code)
{
    if (code.trimmed().isEmpty())
        return false;
    // Pending changes are settled before Locate leaves the record. A blank code returns false
    // above, before anything is settled.
    ICMaster.CheckBrowseMode();
    return ICMaster.Locate(QStringLiteral("itemcode"), code.trimmed(), loCaseInsensitive);
}

void TItemMaster::FollowItem()
{
    if (CodeList == nullptr)
        return;
    // While an item is being added the box holds the code the user is typing, so it is left alone.
    if (ICMaster.State() != TDataSetState::dsInsert) {
        const QSignalBlocker quiet(CodeList);
        CodeList->setEditText(CurrentCode());
    }
    const bool noted = ICMaster.Active() && !ICMaster.IsEmpty() && !text(ICMaster, "itemmemo").trimmed().isEmpty();
    NoteButton->setText(noted ? QStringLiteral("Note") : QStringLiteral("No Note"));
    NoteButton->setToolTip(noted ? QStringLiteral("Item has a note") : QStringLiteral("Add a note"));
}

void TItemMaster::FollowState()
{
    const bool changing = ICMaster.State() == TDataSetState::dsEdit || ICMaster.State() == TDataSetState::dsInsert;
    AcceptAction->setEnabled(changing);
    // Cancel is offered on the General page only, so PageChanging calls this method again after
    // each accepted change of page.
    CancelAction->setEnabled(changing && Pages->currentIndex() == General);
    if (!changing)
        setWindowTitle(MasterCaption);
}

void TItemMaster::CodeChosen(const QString& code)
{
    // The code belongs to the item now being added, so there is nothing to look up; searching
    // would settle the unfinished record.
    if (ICMaster.State() == TDataSetState::dsInsert && code.trimmed().compare(text(ICMaster, "itemcode").trimmed(), Qt::CaseInsensitive) == 0)
        return;
    // A new record without a code is dropped before the search, so that ShowItem finds no
    // half-made item to settle.
    if (ICMaster.State() == TDataSetState::dsInsert && text(ICMaster, "itemcode").trimmed().isEmpty()) {
        ICMaster.Cancel();
    }
    if (!ShowItem(code))
        CodelistNotInList(code);
}

void TItemMaster::CodeListDropDown()
{
    // Choosing from the list abandons an item being added.
    if (ICMaster.State() == TDataSetState::dsInsert)
        ICMaster.Cancel();
    CodeList->showPopup();
}

void TItemMaster::CodelistNotInList(const QString& code)
{
    const QString typed = code.trimmed();
    // A record already being added is reused. Otherwise one is appended before the question, and a
    // refusal cancels it and puts the shown item's code back into the box.
    if (ICMaster.State() != TDataSetState::dsInsert)
        ICMaster.Append();
    if (!dialogs().confirmYesNo(QStringLiteral("Item ") + typed + QStringLiteral(" does not exist. Do you wish to add it?"))) {
        ICMaster.Cancel();
        CodeList->setFocus();
        FollowItem();
        return;
    }
    ICMaster.FieldByName(QStringLiteral("itemcode")).SetAsString(typed);
    // The billing code is worked out from the typed item code. The record is not posted here; it
    // stays in insert state until it is accepted.
    ICMaster.FieldByName(QStringLiteral("reference")).SetAsString(inventory::NewBillingCode(Database, typed));
    CodeList->setEditText(typed);
    Description->setFocus();
}

// Starts a blank record and waits for its code. The code typed next goes to CodeChosen, which
// drops this blank record, looks the code up and offers to add it when it is not found.
void TItemMaster::AddNewItemClick()
{
    setWindowTitle(QStringLiteral("Item Master - Add New Record"));
    // A pending item with a code is saved first. One without a code cannot be kept and is dropped
    // by the Cancel below.
    if (ICMaster.State() != TDataSetState::dsBrowse && !text(ICMaster, "itemcode").trimmed().isEmpty())
        ICMaster.Post();
    ICMaster.Cancel();
    ICMaster.Append();
    Pages->setCurrentIndex(General);
    const QSignalBlocker quiet(CodeList);
    CodeList->setEditText(QString());
    CodeList->setFocus();
}

// Returns true whenever it returns at all. A refused save throws out of Post, so callers use a
// flag that stays false until this call has come back.
bool TItemMaster::AcceptClick()
{
    setWindowTitle(MasterCaption);
    if (ICMaster.State() == TDataSetState::dsBrowse)
        return true;
    // The state is read before Post, which ends the insert. Only an added item changes the code
    // list, so an edit does not reload it.
    const bool adding = ICMaster.State() == TDataSetState::dsInsert;
    ICMaster.Post();
    if (adding)
        LoadCodeList();
    return true;
}

void TItemMaster::CancelClick()
{
    // "Cancel Changes": the item goes back to what is stored and the window
    // stays for the next one; Finish, F3 and the close box close it.
    setWindowTitle(MasterCaption);
    ICMaster.Cancel();
    FollowItem();
}

// Stores the pending item before rows that belong to it are written straight to the database.
void TItemMaster::SaveItemAfterCompanion()
{
    if (ICMaster.State() != TDataSetState::dsBrowse)
        ICMaster.Post();
}

void TItemMaster::DelBtnClick()
{
    // An item still being added is not stored yet, so cancelling it is enough.
    if (ICMaster.State() == TDataSetState::dsInsert) {
        ICMaster.Cancel();
        return;
    }
    // The code comes from the box and is checked on the second cursor, so a code that is not
    // stored stops here and ICMaster does not move.
    const QString code = CodeList->currentText().trimmed();
    if (!AllItems.Locate(QStringLiteral("itemcode"), code, loCaseInsensitive))
        throw Exception(QStringLiteral("Item ") + code + QStringLiteral(" not found."));
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure that you want to delete item ") + code))
        return;
    // Pending changes are settled before the deletion. It works through QZDM and not through these
    // tables, so the master and then the details are refreshed afterwards.
    ICMaster.CheckBrowseMode();
    inventory::DeleteItem(*QZDM, code);
    ICMaster.Refresh();
    for (TtbTable* table : { &UnitsofMeasure, &PriceListTbl, &SupplierItems, &ICContract, &ICItmLocs, &icalten,
             &icitmset })
        table->Refresh();
    LoadCodeList();
    FollowItem();
    Pages->setCurrentIndex(General);
}

void TItemMaster::PrefillClick()
{
    QStringList& values = PrefillValues();
    values.clear();
    // The values are stored by position in the order of PrefillFields, the only link between a
    // value and its field.
    for (const QString& field : inventory::PrefillFields())
        values << ICMaster.FieldByName(field).AsString();
    prefillUsable_ = true;
    UsePrefillAction->setEnabled(true);
}

void TItemMaster::UsePrefillClick()
{
    // Prefill goes on to save the item and write unit rows under its code, so it refuses to start
    // without one.
    if (CurrentCode().isEmpty() && text(ICMaster, "itemcode").trimmed().isEmpty())
        throw Exception(QStringLiteral("You must enter an item code before using Prefill"));
    if (ICMaster.State() == TDataSetState::dsBrowse)
        ICMaster.Edit();
    inventory::ApplyPrefill(ICMaster, PrefillValues());
    // The item is saved with its units' rows, the stocking unit at factor 1,
    // as choosing the units in their boxes does.
    const QString stocking = text(ICMaster, "stockinguom").trimmed();
    // Without a stocking unit there are no unit rows to write, and the prefilled item stays
    // unsaved for the user to accept.
    if (stocking.isEmpty())
        return;
    // The order matters: a pending unit row is settled, the item is stored, and then its unit rows
    // are written past the open table, which is refreshed at the end to show them.
    UnitsofMeasure.CheckBrowseMode();
    SaveItemAfterCompanion();
    inventory::PutStockingUnitRow(Database, CurrentCode(), stocking);
    inventory::PutPurchasingUnitRow(Database, CurrentCode(), text(ICMaster, "defaultpouom").trimmed());
    UnitsofMeasure.Refresh();
}

void TItemMaster::SpeedButton28Click()
{
    if (!dialogs().confirmOkCancel(QStringLiteral(
            "This procedure will generate a billing interface code for any items where this code is currently blank.")))
        return;
    // The run works on the database, so the item on screen is stored first and reread at the end.
    SaveItemAfterCompanion();
    // The flag is cleared when the method is left, by an exception as well, so the item rules see
    // it only during the run.
    const ScopedFlag generating(EditState.generatingCodes);
    CodesProgress->setVisible(true);
    // Hides the bar from a destructor, so it also disappears when the generation throws.
    struct HideBar {
        QProgressBar* bar;
        ~HideBar()
        {
            bar->reset();
            bar->setVisible(false);
        }
    } hide { CodesProgress };
    inventory::GenerateAllBillingCodes(Database, [this](int done, int total) {
        // The maximum is set before the value, because QProgressBar ignores a value outside its
        // range. With the default maximum of 100, 150 of 500 would not be shown.
        CodesProgress->setMaximum(total);
        CodesProgress->setValue(done);
    });
    ICMaster.Refresh();
}

void TItemMaster::PurgeContractsClick()
{
    // A contract row being typed is settled before the dialog works on the same data. The table is
    // reread whatever the dialog returns.
    ICContract.CheckBrowseMode();
    TPurgeContracts dialog(Database, CurrentCode(), this);
    RunDialog(dialog);
    ICContract.Refresh();
}

void TItemMaster::ImportExportClick()
{
    ICMaster.CheckBrowseMode();
    TImportItemList dialog(Database, this);
    RunDialog(dialog);
    // The code is kept before the tables are refreshed, so the window can go back to the same item
    // afterwards. If the item is no longer there, ShowItem returns false and nothing more happens.
    const QString shown = CurrentCode();
    RefreshFormTables({ &ICMaster, &UnitsofMeasure, &PriceListTbl, &SupplierItems, &ICContract, &ICItmLocs, &icalten,
        &icitmset, &StandardUnits, &Classes });
    LoadCodeList();
    ShowItem(shown);
}

void TItemMaster::SetUpClassesClick()
{
    // Either right is enough; only a user with neither po9 nor ic10 is stopped.
    if (!UserHasRight(QStringLiteral("po9")) && !UserHasRight(QStringLiteral("ic10")))
        throw Exception(QStringLiteral("Your security settings do not allow the creation of new classes"));
    ShowTaskWindowModally(QStringLiteral("TCategories"), this);
    Classes.Refresh();
}

void TItemMaster::UnitsMaintenanceClick()
{
    if (!QZDM->Stduom.Active())
        QZDM->Stduom.Open();
    // The dialog edits QZDM's table while this window reads units through its own StandardUnits,
    // which must be refreshed to show the changes.
    Tuommaint dialog(QZDM->Stduom, this);
    RunDialog(dialog);
    StandardUnits.Refresh();
}

void TItemMaster::CostCodeLookupClick()
{
    // The job and the extra filter are shared with other users of the lookup, so leftovers are
    // cleared. Disabling View then keeps the picker on the standard codes.
    CostCodeLookupJob.clear();
    CostCodeLookupExtra.clear();
    TCostCodeLookup picker(this);
    picker.ShowView(TTwoViewLookup::StandardView);
    picker.View->setEnabled(false);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    // The edit begins only after a code was accepted, so a cancelled lookup leaves the item in
    // browse state. An item being added or edited keeps its state.
    if (ICMaster.State() == TDataSetState::dsBrowse)
        ICMaster.Edit();
    ICMaster.FieldByName(QStringLiteral("defaultcostcode")).SetAsString(LookupCostCode);
}

void TItemMaster::EqCostCodeLookupClick()
{
    TeqCostCodeLookup picker(this);
    picker.FixOnStandardCodes();
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    if (ICMaster.State() == TDataSetState::dsBrowse)
        ICMaster.Edit();
    // This picker hands its choice back in ChosenCode, unlike the cost code picker above, whose
    // result is read from LookupCostCode.
    ICMaster.FieldByName(QStringLiteral("defaulteqcostcode")).SetAsString(picker.ChosenCode);
}

void TItemMaster::NoteClick()
{
    if (ICMaster.IsEmpty())
        return;
    if (ICMaster.State() == TDataSetState::dsBrowse)
        ICMaster.Edit();
    TField& memo = ICMaster.FieldByName(QStringLiteral("itemmemo"));
    if (memo.AsString().isEmpty())
        memo.SetAsString(QStringLiteral("."));
    TMemoDialog editor(QStringLiteral("Item Note"), false, NoteLength, this);
    // A line with the current date and time is put below the existing text, for the user to write
    // under. A missing line break is added first so the stamp starts its own line.
    QString note = memo.AsString();
    if (!note.isEmpty() && !note.endsWith(QLatin1Char('\n')))
        note += QLatin1Char('\n');
    editor.SetText(note + QDateTime::currentDateTime().toString(FormatSettings::ShortDateFormat() + QLatin1Char(' ') + FormatSettings::LongTimeFormat()) + QLatin1Char('\n'));
    // The text is cut to 2048 characters, so an overlong note loses its end. It goes into the
    // record only and is stored when the item is saved.
    if (RunDialog(editor) == QDialog::Accepted)
        memo.SetAsString(editor.Text().left(NoteLength));
}

// Runs after the tab has already changed, so refusing the change means going back to shownPage_.
// The flag makes the call caused by that step back return at once.
void TItemMaster::PageChanging(int page)
{
    if (changingPage_)
        return;
    if (ICMaster.State() != TDataSetState::dsBrowse && page != shownPage_) {
        bool saved = false;
        if (dialogs().confirmYesNo(QStringLiteral("Do you want to save this record before proceeding"))) {
            guarded([this, &saved] {
                AcceptClick();
                saved = true;
            });
        }
        // Both a No and a failed save end here: the earlier page returns and the changes stay
        // pending.
        if (!saved) {
            const ScopedFlag changing(changingPage_);
            Pages->setCurrentIndex(shownPage_);
            return;
        }
    }
    shownPage_ = page;
    // Delete removes the whole item, and it is disabled on the vendor and unit pages; the purge is
    // offered on the contract page only.
    DeleteAction->setEnabled(page != Vendors && page != UomPrices);
    PurgeAction->setEnabled(page == Contracts);
    FollowState();
    if (page == AlternatesSets) {
        const HourglassCursor busy;
        icalten.Refresh();
        icitmset.Refresh();
    }
}

void TItemMaster::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FollowItem();
    CodeList->setFocus();
}

void TItemMaster::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation. Only the
    // gain rereads the classes, to pick up those added in another window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { Classes.Refresh(); });
}

void TItemMaster::closeEvent(QCloseEvent* event)
{
    if (ICMaster.State() != TDataSetState::dsBrowse) {
        if (dialogs().confirmYesNo(QStringLiteral("Do you want to save the current item before closing ?"))) {
            // Stays false when AcceptClick throws inside guarded, and that decides whether the
            // window may close.
            bool saved = false;
            guarded([this, &saved] { saved = AcceptClick(); });
            // A refused save keeps the window and the item it holds.
            if (!saved) {
                event->ignore();
                return;
            }
        } else {
            ICMaster.Cancel();
        }
    }
    event->accept();
    // Inside a holder dialog the holder must end too. closing_ is set before done, so a close
    // event of the holder then passes through eventFilter instead of closing this window again.
    if (auto* holder = qobject_cast<QDialog*>(parentWidget()); holder != nullptr && !closing_) {
        closing_ = true;
        holder->done(QDialog::Accepted);
    }
}

bool TItemMaster::eventFilter(QObject* watched, QEvent* event)
{
    // Shown modally inside a holder dialog: its close box closes this window,
    // with the question about saving.
    if (watched == parentWidget() && event->type() == QEvent::Close && !closing_) {
        // The holder's own close is taken over in both cases. If this window agrees, its
        // closeEvent has already ended the holder; if it refuses, the event is ignored and both
        // stay open.
        if (!close())
            event->ignore();
        return true;
    }
    // A click or Space in the preferred column runs PreferredClick. Space is swallowed so the grid
    // does not handle it as well, while the mouse release still reaches the grid.
    if (VendorGrid != nullptr && watched == &VendorGrid->View() && VendorGrid->SelectedField() == QLatin1String("preferred")
        && (event->type() == QEvent::MouseButtonRelease
            || (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space))) {
        guarded([this] { PreferredClick(); });
        return event->type() == QEvent::KeyPress;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F11) {
            guarded([this] { AddNewItemClick(); });
            return true;
        }
        // Must come before the general F4 test below, which handles the grids only.
        if (key == Qt::Key_F4 && watched == CodeList) {
            CodeListDropDown();
            return true;
        }
        if (key == Qt::Key_F1) {
            for (TDBGrid* grid : { UnitGrid, PriceGrid, VendorGrid, ContractGrid, LocationGrid, ReorderGrid, AlternateGrid, SetGrid })
                if (watched == &grid->View()) {
                    // A column without a topic of its own gives 0 and shows the window's topic,
                    // 600.
                    const int topic = ColumnHelpTopic(grid, grid->SelectedField());
                    ShowHelpContext(topic == 0 ? ItemMasterHelp : topic);
                    return true;
                }
        }
        if (key == Qt::Key_F4) {
            for (TDBGrid* grid : { UnitGrid, PriceGrid, VendorGrid, ContractGrid, LocationGrid, ReorderGrid, AlternateGrid, SetGrid })
                if (watched == &grid->View()) {
                    guarded([grid] { grid->DropDownCurrentCell(); });
                    return true;
                }
        }
    } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        // F3 acts on release and ignores auto-repeat, so holding the key down closes nothing until
        // it is let go.
        CloseMdiChild(*this);
        return true;
    } else if (event->type() == QEvent::FocusIn && (watched == CostCodeEdit || watched == EqCostCodeEdit)) {
        // The mask's separators would stand in the way of typing the key.
        static_cast<TDBEdit*>(watched)->Field()->SetEditMask(QString());
    } else if (event->type() == QEvent::FocusOut && (watched == CostCodeEdit || watched == EqCostCodeEdit)) {
        // Each box gets its own mask back, after FocusIn removed it for typing.
        static_cast<TDBEdit*>(watched)->Field()->SetEditMask(
            watched == CostCodeEdit ? CodeMasks.CostCodeEditMask : CodeMasks.EqCostCodeEditMask);
    } else if (event->type() == QEvent::FocusOut && watched == Description && ICMaster.State() != TDataSetState::dsBrowse) {
        guarded([this] {
            // The filter sees the event before the edit does, so the typed text is first written
            // to the field. The field is set again only when trimming changes it.
            Description->UpdateRecord();
            TField& field = ICMaster.FieldByName(QStringLiteral("itemdescription"));
            if (field.AsString() != field.AsString().trimmed())
                field.SetAsString(field.AsString().trimmed());
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Registers two ways to open the window: as a task, and for a given item. QZDM is read when a
// window is made, so registering does not need it yet. An unknown item code still opens the
// window, because the result of ShowItem is not used.
void RegisterItemMaster()
{
    RegisterTaskWindow(QStringLiteral("TItemMaster"), [](QWidget* owner) { return new TItemMaster(QZDM->KQDATA, owner); });
    RegisterRecordWindow(QStringLiteral("TItemMaster"), [](QWidget* owner, const QString& item) {
        auto* master = new TItemMaster(QZDM->KQDATA, owner);
        master->ShowItem(item);
        return master;
    });
}
