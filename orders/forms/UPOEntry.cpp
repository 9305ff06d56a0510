/*
 * Builds and runs the order entry window: header pages on top, the grid of order lines below them,
 * and a totals bar at the foot. The order rules live in one POEntryData object, which gets the
 * window as its view. Clicks, keys and combo choices go down to it as calls such as ShowOrder,
 * GoNext or Finish, while ShowOrderNumber, ShowTypePanels and ShowFooterTotals put its results on
 * the screen. The constructor needs a fixed order: data object, lookup lists, controls, opening of
 * the data, then captions and grid columns. Closing runs through closeEvent, which finishes the
 * order before it saves the grid layout and the totals setting.
 */
#include "orders/forms/UPOEntry.h"

#include <vector>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridColumnChoice.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddJob.h"
#include "data/host/forms/UVendorLookup.h"
#include "orders/OrderLineGridFields.h"
#include "orders/OrderRecords.h"
#include "orders/ScratchPad.h"
#include "orders/forms/LinePickers.h"
#include "orders/forms/UPOEntryPONoAssign.h"
#include "orders/forms/UPOScratchPad.h"
#include "orders/forms/USubcontractPages.h"
#include "platform/core/Errors.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/LookupDialog.h"
#include "platform/ui/ToolBar.h"

// Keeps track of the one order entry window. OpenPOEntry asks it first and builds a new window
// only when there is none to bring to the front.
SingleWindowSlot POEntryOpen;

namespace {

constexpr int helpContext = 200;

// A page's columns of captioned controls, side by side, so that the header
// stays a few rows high and leaves the window's height to the lines.
std::vector<QFormLayout*> formColumns(QGridLayout& grid, int count)
{
    std::vector<QFormLayout*> columns;
    for (int column = 0; column < count; ++column) {
        auto* form = new QFormLayout;
        form->setVerticalSpacing(2);
        // Every form goes into row 0 in a grid column of its own. The top alignment keeps the rows
        // of a short form together instead of spreading them over the height of the tallest one.
        grid.addLayout(form, 0, column, Qt::AlignTop);
        columns.push_back(form);
    }
    grid.setContentsMargins(4, 4, 4, 4);
    return columns;
}

QString statusName(int status)
{
    // The stored status counts from 1 and the array from 0, so status 4 reads names[3], "Partially
    // Received". Anything outside 1 to 6 gives an empty text instead of reading past the array, so
    // a new status needs both a name here and a higher limit below.
    static const char* const names[] = { "Pending", "Committed", "Receipt in Progress", "Partially Received",
        "Complete", "Void" };
    return status >= 1 && status <= 6 ? QString::fromLatin1(names[status - 1]) : QString();
}

QString approvalName(int state)
{
    // Unlike statusName, this has a text for any number: 0 and unknown states alike read "Not
    // Requested".
    switch (state) {
    case 1:
        return QStringLiteral("Approval Requested");
    case 2:
        return QStringLiteral("Approval Denied");
    case 3:
        return QStringLiteral("Ready to Commit");
    default:
        return QStringLiteral("Not Requested");
    }
}

// The numeric entry pictures of the line grid.
void setLinePictures(TDBGrid& grid)
{
    const QString quantity = QStringLiteral("[-]*11[#][.[#][#][#][#]]");
    grid.SetPictureMask(QStringLiteral("origqtyordered"), quantity);
    grid.SetPictureMask(QStringLiteral("unitrate"), quantity);
    grid.SetPictureMask(QStringLiteral("origextendedvalue"), QStringLiteral("[-]*8[#][.]*4[#]"));
    grid.SetPictureMask(QStringLiteral("i1"), QStringLiteral("*10[#]"));
    grid.SetPictureMask(QStringLiteral("m1"), QStringLiteral("*10[#][.]*2[#]"));
}

}

TPOEntry::TPOEntry(QWidget* parent)
    : QWidget(parent)
{
    // Lives until the constructor returns, so the cursor covers the opening of the tables as well
    // as the building of the controls.
    const HourglassCursor hourglass;
    setObjectName(QStringLiteral("POEntry"));
    setWindowTitle(QStringLiteral("Enter Orders"));
    // Closing the window destroys it together with data_ and the other objects it owns, so a
    // pointer to the window must not be used after a successful close.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", helpContext);
    DefaultFormHeight = 422;
    DefaultFormWidth = 671;
    DefaultFormLeft = 2;

    // Has to come before the pages and the grid are created, because their controls are bound to
    // data sources inside this object.
    data_ = std::make_unique<POEntryData>(QZDM->KQDATA, *this);
    data_->NewOrderLocation.clear();
    // The job code is put into NewJobCode before the dialog is built. The answer is true only when
    // the dialog is accepted; without the host's job cost module it is false at once and no dialog
    // appears.
    data_->AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return dialog.exec() == QDialog::Accepted;
    };
    SetLineHooks();
    data_->OpenVendorDetails = [this](POEntryData&) { VendorDetailsClick(); };
    fobList_ = std::make_unique<TtbTable>(&QZDM->KQDATA);
    fobList_->SetTableName(QStringLiteral("pofob"));
    shipViaList_ = std::make_unique<TtbTable>(&QZDM->KQDATA);
    shipViaList_->SetTableName(QStringLiteral("poshpvia"));
    // Both lists are opened before CreateDefaultsPage hands them to the FOB and Ship Via boxes.
    // They are read-only here; their upkeep goes through MaintainFOBClick and
    // MaintainShipViaClick.
    for (TtbTable* list : { fobList_.get(), shipViaList_.get() }) {
        list->SetReadOnly(true);
        list->Open();
    }
    dsFobList_ = std::make_unique<TDataSource>(fobList_.get());
    dsShipViaList_ = std::make_unique<TDataSource>(shipViaList_.get());
    // Asks for the type of a new order. A cancelled dialog returns the choice as constructed,
    // without accepted being set, so the caller has to test that flag before using the other
    // values. The result is copied field by field because the dialog that holds it ends with this
    // function.
    data_->SelectOrderType = [this](POEntryData&, const QString& typedNumber) {
        TPOEntryPONoAssign selection(this, typedNumber);
        OrderTypeChoice choice;
        if (selection.Execute() != QDialog::Accepted)
            return choice;
        const orders::OrderTypeResult& result = selection.Result();
        choice.accepted = true;
        choice.NewOrderNumber = result.NewOrderNumber;
        // The dialog gives the type as a number while the choice carries it as text, so type 3
        // becomes "3".
        choice.NewOrderType = QString::number(result.NewOrderType);
        choice.NewOrderLocation = result.NewOrderLocation;
        choice.NumberingJob = result.NumberingJob;
        choice.OrderNumberAssigned = result.OrderNumberAssigned;
        return choice;
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    CreateToolBar();
    layout->addWidget(Tools);
    Pages = new QTabWidget(this);
    Pages->addTab(CreateGeneralPage(), QStringLiteral("&General"));
    Pages->addTab(CreateDefaultsPage(), QStringLiteral("Defau&lts"));
    // This source must exist before the subcontract pages, which receive it by reference. They
    // also receive Pages itself, so the tab widget has to be there first.
    dsPOHeadSD_ = std::make_unique<TDataSource>(&data_->poheadsd);
    SubcontractPages = new TSubcontractPages(*Pages, *dsPOHeadSD_, this);
    // tabBarClicked answers to clicks on the tab bar and not to setCurrentIndex, so
    // ShowGeneralPage can turn to the first page without running PageChanging.
    connect(Pages, &QTabWidget::tabBarClicked, this, [this](int) { guarded([this] { data_->PageChanging(); }); });
    // The pages take the height they need; the lines take the rest.
    Pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(Pages);
    CreateGrid();
    layout->addWidget(PODetailGrid, 1);
    CreateTotalsBar();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CreateRowHeightButtons());
    bottom->addWidget(TotalsBar, 1);
    layout->addLayout(bottom);

    // Everything below reads the opened order data, and the controls above are already in place to
    // show it. Moving the call up would open the data before there are controls for it.
    data_->Open();
    // The scratch pad works on this window's own header and lines. It gets the address of the
    // Committing flag, not its value, so it can follow later changes, and it calls LockOrder
    // through the function passed in.
    scratchPad_ = std::make_unique<POScratchPad>(QZDM->KQDATA, data_->POHeader, data_->dsPODetail,
        ScratchPadKind::OrderEntry, [this] { data_->LockOrder(); }, &data_->LineFlags.Committing);
    scratchPad_->Open();
    ScratchPadPopup = new TPOScratchPad(*scratchPad_, true, this);
    ScratchPadPopup->OnClosed = [this] { scratchPad_->CloseForOrderEntry(); };
    OrderType->setEnabled(data_->OrderTypeChangeAllowed);
    // An entry of OrderTypeList is tab-separated: the part before the first tab is shown and the
    // code goes into the item data. OrderTypeChosen writes that code and ShowStatusTexts searches
    // for it, so neither depends on the shown name.
    for (const QString& type : data_->OrderTypeList)
        OrderType->addItem(type.section(QLatin1Char('\t'), 0, 0), OrderTypeCodeOf(type));
    OrderType->setCurrentIndex(data_->OrderTypeIndex);
    // The longest type name shows whole.
    OrderType->setMinimumWidth(OrderType->sizeHint().width());
    // The totals appear in one place at a time: in the bar when totalsShown_ is true, otherwise in
    // the footer of the grid. SwitchTotalsBar keeps the same pairing.
    totalsShown_ = POEntryData::TotalsBarSetting();
    TotalsBar->setVisible(totalsShown_);
    PODetailGrid->SetShowFooter(!totalsShown_);
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        const bool priceLists = QZDM->POCtl.FieldByName(QStringLiteral("showpricelists")).AsBoolean();
        // Hiding the form row takes the caption away along with the box; that is why the form was
        // kept in priceListForm_.
        priceListForm_->setRowVisible(PriceListBox, priceLists);
    }
    if (UseAdvancedApproval)
        ApprovalsAction->setToolTip(QStringLiteral("Change approval status."));
    ApplyCaptions();
    // The fields have to be prepared before ShowLineColumns, which sets their visibility and
    // builds the grid columns from them.
    PrepareLineFields();
    ShowLineColumns();
    BindKeys();
    ShowGeneralPage();
    ShowOrderNumber(data_->POHeader.FieldByName(QStringLiteral("ponumber")).AsString());
    ShowStatusTexts();
    // The placement (a maximised window too) belongs to the child window frame.
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    // Comes after AddMdiChild, since the frame that carries the placement does not exist before
    // that.
    RestoreFormPlacement(*this);
}

// An exception that left a destructor would end the program, so the saving runs inside guarded.
TPOEntry::~TPOEntry()
{
    // The placement belongs to the window, whatever ended it.
    guarded([this] { SaveFormPlacement(*this); });
}

// Fills three form columns and puts the blanket panel into a fourth grid column. The controls that
// other methods need later, such as PONumber, Vendor and statusText_, are kept in members; the
// rest are reached through their bound fields.
QWidget* TPOEntry::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const std::vector<QFormLayout*> columns = formColumns(*grid, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    QFormLayout* left = columns[0];
    QFormLayout* middle = columns[1];
    QFormLayout* right = columns[2];

    auto* numberRow = new QHBoxLayout;
    PONumber = new TDBLookupCombo(page);
    // Leaves room for ten digits in the current font, plus 24 pixels for the rest of the box.
    PONumber->setMinimumWidth(PONumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24);
    PONumber->SetLookupSource(&data_->dsListPO);
    PONumber->LookupField = QStringLiteral("ponumber");
    PONumber->SetSelected({ QStringLiteral("ponumber\t12\tPONumber"), QStringLiteral("supplier\t10\tSupplier"),
        QStringLiteral("podate\t10\tPODate"), QStringLiteral("postatus\t6\tStatus"),
        QStringLiteral("potype\t6\tOrder Type") });
    PONumber->OnDropDown = [this] { data_->OrderListDropDown(); };
    // An order picked from the list is shown as soon as the list closes; a typed number waits
    // until the box is left. When the box is left after a pick, OrderNumberEntered finds the
    // number already shown and does nothing.
    connect(PONumber, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { data_->ShowOrder(PONumber->Value().trimmed()); });
    });
    connect(PONumber, &TDBLookupCombo::exited, this, [this] { guarded([this] { OrderNumberEntered(); }); });
    NewBtn = new QPushButton(QStringLiteral("New"), page);
    connect(NewBtn, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    auto* searchBtn = new QPushButton(QStringLiteral("Search"), page);
    connect(searchBtn, &QPushButton::clicked, this, [this] { guarded([this] { SearchClick(); }); });
    numberRow->addWidget(PONumber);
    numberRow->addWidget(NewBtn);
    numberRow->addWidget(searchBtn);
    left->addRow(QStringLiteral("PO Number"), numberRow);

    auto* vendorRow = new QHBoxLayout;
    Vendor = new TDBEdit(page);
    Vendor->SetDataSource(&data_->dsPOHeader);
    Vendor->SetDataField(QStringLiteral("supplier"));
    if (HostCodeFormat.vendorUpper)
        Vendor->SetCharCase(TEditCharCase::ecUpperCase);
    auto* vendorPicker = new QPushButton(QStringLiteral("..."), page);
    vendorPicker->setMaximumWidth(30);
    connect(vendorPicker, &QPushButton::clicked, this, [this] { guarded([this] { VendorPickerClick(); }); });
    VendorDetailsBtn = new QPushButton(QStringLiteral("Vendor Details"), page);
    VendorDetailsBtn->setObjectName(QStringLiteral("VendorDetails"));
    connect(VendorDetailsBtn, &QPushButton::clicked, this, [this] { guarded([this] { VendorDetailsClick(); }); });
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(vendorPicker);
    vendorRow->addWidget(VendorDetailsBtn);
    left->addRow(QStringLiteral("Vendor"), vendorRow);
    AddEdit(page, left, QString(), QStringLiteral("supname"))->SetReadOnly(true);
    AddEdit(page, left, QStringLiteral("Description"), QStringLiteral("podesc"));
    auto* date = new TDBDateEdit(page);
    date->SetDataSource(&data_->dsPOHeader);
    date->SetDataField(QStringLiteral("podate"));
    left->addRow(QStringLiteral("Date"), date);
    auto* delivery = new TDBDateEdit(page);
    delivery->SetDataSource(&data_->dsPOHeader);
    delivery->SetDataField(QStringLiteral("deliverydate"));
    middle->addRow(QStringLiteral("Delivery Date"), delivery);

    AddEdit(page, middle, QStringLiteral("Retainage"), QStringLiteral("retrule"));
    statusText_ = new QLabel(page);
    middle->addRow(QStringLiteral("Status"), statusText_);
    TDBEdit* location = AddEdit(page, middle, QStringLiteral("Location"), QStringLiteral("stocklocation"));
    location->setContextMenuPolicy(Qt::CustomContextMenu);
    // The box's own context menu is replaced by this one. The box is captured because the position
    // arrives in its coordinates and has to be mapped to the screen.
    connect(location, &QWidget::customContextMenuRequested, this, [this, location](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Save Default"), this, [this] { guarded([this] { SaveDefaultLocationClick(); }); });
        menu.exec(location->mapToGlobal(at));
    });
    TDBEdit* requisition = AddEdit(page, middle, QStringLiteral("Req No"), QStringLiteral("requisitionno"));
    // Kept so that ApplyCaptions can replace "Req No" with the company's own caption.
    requisitionCaption_ = qobject_cast<QLabel*>(middle->labelForField(requisition));
    AddEdit(page, right, QStringLiteral("Requested by"), QStringLiteral("requestedby"));
    approvalText_ = new QLabel(page);
    right->addRow(QString(), approvalText_);

    // The price list is a field of pohmisc, not of the order header, so its box needs a data
    // source of its own.
    dsPOHMisc_ = new TDataSource(&data_->pohmisc);
    auto* priceList = new TDBEdit(page);
    priceList->SetDataSource(dsPOHMisc_);
    priceList->SetDataField(QStringLiteral("pricelist"));
    PriceListBox = priceList;
    right->addRow(QStringLiteral("Price List"), priceList);
    priceListForm_ = right;

    OrderType = new QComboBox(page);
    OrderType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is sent for a choice made by the user and not for setCurrentIndex. ShowStatusTexts
    // can therefore set the box to the order's type without writing potype back into the header.
    connect(OrderType, &QComboBox::activated, this, [this](int index) { guarded([this, index] { OrderTypeChosen(index); }); });
    typeName_ = new QLabel(page);
    right->addRow(QStringLiteral("Order Type"), OrderType);
    right->addRow(QString(), typeName_);

    // The blanket fields sit in a widget of their own so that ShowTypePanels can show or hide them
    // in one step. The balance is not a bound field; ShowStatusTexts works it out.
    BlanketPanel = new QWidget(page);
    auto* blanket = new QFormLayout(BlanketPanel);
    AddEdit(BlanketPanel, blanket, QStringLiteral("Blanket Value"), QStringLiteral("blanketamt"))
        ->installEventFilter(this);
    AddEdit(BlanketPanel, blanket, QStringLiteral("Used Value"), QStringLiteral("poorigamount"))->SetReadOnly(true);
    BlanketBalance = new QLabel(BlanketPanel);
    blanket->addRow(QStringLiteral("Balance"), BlanketBalance);
    blanket->setContentsMargins(0, 0, 0, 0);
    blanket->setVerticalSpacing(2);
    grid->addWidget(BlanketPanel, 0, 3, Qt::AlignTop);
    return page;
}

QWidget* TPOEntry::CreateDefaultsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const std::vector<QFormLayout*> columns = formColumns(*grid, 4);
    QFormLayout* left = columns[0];
    QFormLayout* userFields = columns[1];
    QFormLayout* right = columns[2];
    QFormLayout* approvals = columns[3];
    TaxGroup = AddEdit(page, left, QStringLiteral("Tax Group"), QStringLiteral("taxgroup"));
    if (HostCodeFormat.taxGroupUpper)
        TaxGroup->SetCharCase(TEditCharCase::ecUpperCase);
    // The box can be entered only when taxes are in use, the same test that decides whether the
    // tax total is shown in the totals bar.
    TaxGroup->setEnabled(TaxInUse());
    // editingFinished comes on Enter as well as on leaving the box, so TaxGroupExit must be able
    // to run while the focus is still here.
    connect(TaxGroup, &QLineEdit::editingFinished, this,
        [this] { guarded([this] { data_->TaxGroupExit(TaxGroup->text().trimmed()); }); });
    FOB = AddListBox(page, left, QStringLiteral("FOB Point"), QStringLiteral("fob"), *fobList_, *dsFobList_, 20,
        [this] { MaintainFOBClick(); });
    ShipVia = AddListBox(page, left, QStringLiteral("Ship Via"), QStringLiteral("shipvia"), *shipViaList_,
        *dsShipViaList_, 30, [this] { MaintainShipViaClick(); });
    AddEdit(page, left, QStringLiteral("Terms"), QStringLiteral("paymentterms"));
    for (int n = 1; n <= 4; ++n)
        AddEdit(page, userFields, QStringLiteral("POUser%1").arg(n), QStringLiteral("pouser%1").arg(n));
    Job = AddEdit(page, right, QStringLiteral("Job"), QStringLiteral("job"));
    ShowJobAsTheHost(*Job, data_->POHeader.FieldByName(QStringLiteral("job")));
    Job->setEnabled(JCPresent);
    for (const char* field : { "jobadd1", "jobadd2", "jobadd3" })
        AddEdit(page, right, QString(), QLatin1String(field));
    // State and postal code share a row.
    auto* stateRow = new QHBoxLayout;
    auto* stateForm = new QFormLayout;
    auto* zipForm = new QFormLayout;
    stateRow->addLayout(stateForm);
    stateRow->addLayout(zipForm);
    AddEdit(page, stateForm, QStringLiteral("State"), QStringLiteral("jobstate"));
    AddEdit(page, zipForm, QStringLiteral("Postal Code"), QStringLiteral("jobzip"));
    right->addRow(stateRow);
    for (const auto& [caption, field] : { std::pair { "Approval ID", "approvalID" }, std::pair { "Operator", "operator" },
             std::pair { "Approved By", "approvedby" }, std::pair { "Commit ID", "commitID" },
             std::pair { "Committed By", "committedby" } }) {
        TDBEdit* edit = AddEdit(page, approvals, QLatin1String(caption), QLatin1String(field));
        const QString name = QLatin1String(field);
        // Two of the five boxes take typing, and the event filter has the rules check each entry
        // into them. The operator and the two names can only be read.
        if (name == QLatin1String("approvalID") || name == QLatin1String("commitID"))
            edit->installEventFilter(this);
        else
            edit->SetReadOnly(true);
    }
    return page;
}

// Adds a captioned box bound to one field; a null source stands for the order header. The form
// owns the layout row, while the page is the parent of the box.
TDBEdit* TPOEntry::AddEdit(
    QWidget* page, QFormLayout* form, const QString& caption, const QString& field, TDataSource* source)
{
    auto* edit = new TDBEdit(page);
    // The field name doubles as the object name. eventFilter recognises its boxes by it and
    // ApplyCaptions finds the pouser boxes with it, so renaming it breaks both without an error
    // from the compiler.
    edit->setObjectName(field);
    edit->SetDataSource(source ? source : &data_->dsPOHeader);
    edit->SetDataField(field);
    form->addRow(caption, edit);
    return edit;
}

void TPOEntry::CreateToolBar()
{
    Tools = new TToolBar(this);
    auto add = [this](const QString& caption, auto slot) {
        QAction* action = Tools->addAction(caption);
        // The slot is captured by value because the parameter of add is gone by the time the
        // action is triggered.
        connect(action, &QAction::triggered, this, [slot] { guarded(slot); });
        return action;
    };
    FinishAction = add(QStringLiteral("&Finish"), [this] { FinishClick(); });
    NewAction = add(QStringLiteral("&New"), [this] { NewClick(); });
    FirstAction = add(QStringLiteral("First"), [this] { data_->GoFirst(); });
    PriorAction = add(QStringLiteral("Previous"), [this] { data_->GoPrior(); });
    NextAction = add(QStringLiteral("Next"), [this] { data_->GoNext(); });
    LastAction = add(QStringLiteral("Last"), [this] { data_->GoLast(); });
    PrintAction = add(QStringLiteral("Print"), [this] { PrintClick(); });
    ApprovalsAction = add(QStringLiteral("Approvals"), [this] { ApprovalsClick(); });
    CommitAction = add(QStringLiteral("&Commit"), [this] { CommitClick(); });
    DeleteAction = add(QStringLiteral("&Delete"), [this] { DeleteClick(); });
    DetailAction = add(QStringLiteral("Det&ail"), [this] { DetailClick(); });
    CopyAction = add(QStringLiteral("Cop&y"), [this] { CopyClick(); });
    NotesAction = add(QStringLiteral("Notes"), [this] { NotesClick(); });
    // The moves show as pictures, so that the whole bar fits the window.
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = { { FirstAction, QStyle::SP_MediaSkipBackward },
        { PriorAction, QStyle::SP_MediaSeekBackward }, { NextAction, QStyle::SP_MediaSeekForward },
        { LastAction, QStyle::SP_MediaSkipForward } };
    for (const auto& [action, picture] : pictures) {
        action->setIcon(style()->standardIcon(picture));
        // The button now shows a picture, so the caption moves to the tooltip.
        action->setToolTip(action->text());
    }
    ConnectOrderActions();
}

void TPOEntry::CreateGrid()
{
    PODetailGrid = new TDBGrid(this);
    PODetailGrid->setObjectName(QStringLiteral("PODetailgrid"));
    PODetailGrid->SetDataSource(&data_->dsPODetail);
    // The columns of the grid are loaded and stored under this key. ResetColumnsClick reads it
    // back through LayoutKey, so the path is written once.
    PODetailGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("POEntryPODetailgrid"));
    PODetailGrid->SetPopupMenu(CreateLinePopupMenu());
    PODetailGrid->SetTitleLines(2);
    PODetailGrid->TitleButtons = true;
    PODetailGrid->OnTitleButtonClick
        = [this](const QString& fieldName) { guarded([this, fieldName] { LineTitleClick(fieldName); }); };
    PODetailGrid->SetControlType({ QStringLiteral("description;RichEdit;richedit;F") });
    setLinePictures(*PODetailGrid);
    SetUpLineGrid();
}

// The line fields as the grid offers them (the same as the order card's),
// without the carry-down marks of a grid shown before.
void TPOEntry::PrepareLineFields()
{
    StripCarryDownMarks();
    orders::PrepareOrderLineGridFields(data_->PODetail);
    ReplaceRichEditColumns(*this, UseRichText);
}

// Carry-down marks live only while the window is open.
void TPOEntry::StripCarryDownMarks()
{
    TDataSet& lines = data_->PODetail;
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // The mark is a single leading asterisk in the field's label: "*Job" becomes "Job", and an
        // unmarked label stays as it is.
        if (field.DisplayLabel().startsWith(QLatin1Char('*')))
            field.SetDisplayLabel(field.DisplayLabel().mid(1));
    }
}

// Starts from the design's visibility for the fields that no group offers, then lets the company's
// defaults decide, and finally rebuilds and saves the columns. The visibility of offered fields is
// not cleared here, so a caller that wants a clean start has to clear it first, as
// ResetColumnsClick does.
void TPOEntry::ApplyIniColumns()
{
    TDataSet& lines = data_->PODetail;
    // The design shows the description among the fields no group offers.
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        if (field.Tag() == LineColumnGroup::NotOffered)
            field.SetVisible(field.FieldName() == QLatin1String("description"));
    }
    ApplyGridDefaults(lines, GridDefaultKeys(DataFolder, EntryGrid::PODetail));
    RebuildGridColumns(*this);
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

void TPOEntry::ResetColumnsClick()
{
    // The stored layout is removed first; ApplyIniColumns then saves the default columns as the
    // new one. The loop in between hides the offered fields, so that columns the user had added do
    // not stay next to the defaults.
    TRegistry().DeleteKey(PODetailGrid->LayoutKey());
    TDataSet& lines = data_->PODetail;
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (lines.Fields(i).Tag() != LineColumnGroup::NotOffered)
            lines.Fields(i).SetVisible(false);
    ApplyIniColumns();
}

void TPOEntry::LineTitleClick(const QString& fieldName)
{
    // The line number belongs to one line, so its column cannot be marked to carry down.
    if (fieldName == QLatin1String("polineno"))
        return;
    ToggleCarryDownColumn(*PODetailGrid, fieldName, EQPresent);
    // The item's unit and location follow its mark.
    if (fieldName == QLatin1String("itemcode")) {
        const TField* item = data_->PODetail.FindField(fieldName);
        const bool marked = item && IsCarryDownTitle(item->DisplayLabel());
        // The call below toggles, so it may run only where the follower's mark differs from the
        // item's. If the item has just been marked and the location was marked already, the unit
        // is toggled and the location left alone; without the comparison the location would lose
        // its mark.
        for (const char* follower : { "unitofmeasure", "location" }) {
            const TField* field = data_->PODetail.FindField(QLatin1String(follower));
            if (field && IsCarryDownTitle(field->DisplayLabel()) != marked)
                ToggleCarryDownColumn(*PODetailGrid, QLatin1String(follower), EQPresent);
        }
    }
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

// Shows the saved layout of the line grid, or the company's default columns
// when the user has none.
void TPOEntry::ShowLineColumns()
{
    if (!PODetailGrid->LoadLayout()) {
        ApplyIniColumns();
        return;
    }
    TDataSet& lines = data_->PODetail;
    QStringList shown;
    for (const GridColumn& column : PODetailGrid->Columns())
        shown << column.fieldName.toLower();
    // The loaded layout sets the grid's columns, and the fields' visibility has to be brought into
    // line with them before the rebuild below. Both sides are compared in lower case, so a layout
    // stored with other capitals still matches.
    for (int i = 0; i < lines.FieldCount(); ++i)
        lines.Fields(i).SetVisible(shown.contains(lines.Fields(i).FieldName().toLower()));
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

void TPOEntry::CreateTotalsBar()
{
    TotalsBar = new QWidget(this);
    auto* row = new QHBoxLayout(TotalsBar);
    row->setContentsMargins(0, 0, 0, 0);
    OrderTotal = new QLabel(TotalsBar);
    OrderTotal->setToolTip(QStringLiteral("Order Total Excluding Tax"));
    TaxTotal = new QLabel(TotalsBar);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Order Total"), TotalsBar));
    row->addWidget(OrderTotal);
    row->addWidget(new QLabel(QStringLiteral("Tax Total"), TotalsBar));
    row->addWidget(TaxTotal);
    TaxTotal->setVisible(TaxInUse());
}

void TPOEntry::BindKeys()
{
    auto* keys = new KeyPreview(this);
    // Bound to the release of the key, unlike the plain bindings that follow.
    keys->bind(Qt::Key_F3, [this] { guarded([this] { FinishClick(); }); }, KeyMoment::Release);
    keys->bind(Qt::Key_F11, [this] { guarded([this] { NewClick(); }); });
    keys->bind(Qt::Key_F7, [this] { guarded([this] { data_->GoPrior(); }); });
    keys->bind(Qt::Key_F8, [this] { guarded([this] { data_->GoNext(); }); });
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });
    keys->bind(Qt::Key_F6, [this] { guarded([this] { DetailClick(); }); });
    BindOrderLineGridKeys(*keys, *this, *PODetailGrid,
        { [this] { LineColumnF4(); }, [this] { LineItemTreeKey(); }, [this] { LineHelpKey(); },
            [this] {
                // This last handler serves the header boxes and tells the key code whether it
                // dealt with the key: true for the order number, vendor and job boxes, false for
                // any other control.
                if (focusWidget() == PONumber) {
                    PONumber->DropDown();
                    return true;
                }
                if (focusWidget() == Vendor) {
                    guarded([this] { VendorPickerClick(); });
                    return true;
                }
                if (focusWidget() == Job) {
                    guarded([this] { HeaderJobPickerClick(); });
                    return true;
                }
                return false;
            } });
}

void TPOEntry::ApplyCaptions()
{
    if (requisitionCaption_)
        requisitionCaption_->setText(CompanyCaption(QStringLiteral("requisitionn")));
    for (int n = 1; n <= 4; ++n) {
        const QString caption = CompanyCaption(QStringLiteral("pouser%1").arg(n));
        auto* edit = findChild<TDBEdit*>(QStringLiteral("pouser%1").arg(n));
        if (edit == nullptr)
            continue;
        // The page holds several forms and the box does not know which one it is in. labelForField
        // gives null for a form that does not contain the box, so only the right caption is
        // changed.
        for (const QFormLayout* form : edit->parentWidget()->findChildren<QFormLayout*>())
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(edit)))
                label->setText(caption);
    }
}

// --- operations ---------------------------------------------------------------------

void TPOEntry::NewClick()
{
    // F11 and the toolbar lead here too, and a disabled button does not stop a key. The state of
    // the button is therefore the one test for all three ways in.
    if (!NewBtn->isEnabled())
        return;
    data_->StartNewOrder(QString());
}

// Sorts out what leaving the number box means. With order 1001 on screen, typing 1001 again does
// nothing. Typing 1005, when the list lacks it, offers a new order, and a refusal puts 1001 back.
// An empty box, a listed number, or any other number while a new order is being entered goes to
// OrderNumberExit.
void TPOEntry::OrderNumberEntered()
{
    const QString typed = PONumber->text().trimmed();
    const QString shown = data_->POHeader.FieldByName(QStringLiteral("ponumber")).AsString();
    if (!typed.isEmpty() && typed == shown)
        return;
    // A number not in the list while an order is shown is offered as a new
    // order; everything else is the rule of leaving the box.
    if (!data_->NewOrderMode && !data_->HeaderInserting() && !typed.isEmpty()
        && !data_->ListPO.Locate(QStringLiteral("ponumber"), typed)) {
        if (!data_->OrderNumberNotInList(typed))
            ShowOrderNumber(shown);
        return;
    }
    data_->OrderNumberExit(typed);
}

void TPOEntry::SearchClick()
{
    // Prepares the list exactly as opening the drop-down does, because the dialog shows the same
    // ListPO.
    data_->OrderListDropDown();
    TLookupDialog search(this);
    search.setWindowTitle(QStringLiteral("Order Search"));
    search.SetLookupSource(&data_->dsListPO);
    search.Grid->SetSelected({ QStringLiteral("ponumber\t12\tPO Number"), QStringLiteral("potype\t6\tOrder Type"),
        QStringLiteral("postatus\t6\tStatus"), QStringLiteral("podate\t10\tOrder Date"),
        QStringLiteral("supplier\t10\tVendor"), QStringLiteral("supname\t30\tName"),
        QStringLiteral("requisitionno\t10\tRequisition No"), QStringLiteral("requestedby\t12\tRequested By"),
        QStringLiteral("job\t10\tJob") });
    // Jobs and vendors are stored right-justified: a typed code is sought
    // again with blanks in front of it.
    TDBGrid* grid = search.Grid;
    search.Search = [grid](TDataSet& list, const QString& text) {
        const QString field = grid->SelectedField();
        if (field == QLatin1String("job"))
            return SearchWithLeadingBlanks(list, field, text, 11);
        if (field == QLatin1String("supplier"))
            return SearchWithLeadingBlanks(list, field, text, 13);
        // The search runs in the selected column, or in the order number when no column is
        // selected.
        return SearchPartial(list, field.isEmpty() ? QStringLiteral("ponumber") : field, text);
    };
    auto* first = new QPushButton(QStringLiteral("Goto &First "), &search);
    auto* last = new QPushButton(QStringLiteral("Goto &Last"), &search);
    // The buttons move ListPO itself; the dialog's grid follows because it shows that list through
    // dsListPO.
    connect(first, &QPushButton::clicked, &search, [this] { data_->ListPO.First(); });
    connect(last, &QPushButton::clicked, &search, [this] { data_->ListPO.Last(); });
    search.layout()->addWidget(first);
    search.layout()->addWidget(last);
    // The order taken is the one ListPO stands on when the dialog is accepted. An empty list has
    // no such row, so nothing is shown then.
    if (search.exec() == QDialog::Accepted && !data_->ListPO.IsEmpty())
        data_->ShowOrder(data_->ListPO.FieldByName(QStringLiteral("ponumber")).AsString());
}

void TPOEntry::VendorPickerClick()
{
    // The rules have their say before the host module is looked for, so the check runs even where
    // there is no vendor picker.
    data_->VendorPickerCheck();
    if (KQAPDM == nullptr)
        return;
    TVendorLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    // The record has to be in edit mode before the field is set. The chosen code comes back from
    // the picker through LookupVendorCode.
    data_->POHeader.Edit();
    data_->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(LookupVendorCode);
}

void TPOEntry::FinishClick()
{
    if (!data_->Finish())
        return;
    // Tells closeEvent that Finish has already run, so that it is not run twice. If the window
    // stays open, for instance because closeEvent failed and ignored the event, the flag is taken
    // back and the next close finishes the order again. The member is touched only in that case,
    // since a closed window is on its way to deletion.
    finished_ = true;
    if (!CloseMdiChild(*this))
        finished_ = false;
}

void TPOEntry::SwitchTotalsBar()
{
    totalsShown_ = !totalsShown_;
    TotalsBar->setVisible(totalsShown_);
    PODetailGrid->SetShowFooter(!totalsShown_);
    // Recalculates when the footer has just come into view, and only while recalculation is
    // enabled; switching to the bar needs no new figures.
    if (!totalsShown_ && data_->RecalcEnabled)
        data_->RecalcOrderTotals(*data_);
}

void TPOEntry::SaveDefaultLocationClick()
{
    POEntryData::SaveDefaultLocation(data_->POHeader.FieldByName(QStringLiteral("stocklocation")).AsString());
}

void TPOEntry::OrderTypeChosen(int index)
{
    // The item data holds the type code; the text of the item is only its name.
    const QString code = OrderType->itemData(index).toString();
    data_->POHeader.Edit();
    data_->POHeader.FieldByName(QStringLiteral("potype")).SetAsString(code);
}

void TPOEntry::ShowStatusTexts()
{
    const TDataSet& header = data_->POHeader;
    const int status = header.FieldByName(QStringLiteral("postatus")).AsInteger();
    statusText_->setText(statusName(status));
    approvalText_->setText(approvalName(header.FieldByName(QStringLiteral("approvalstate")).AsInteger()));
    const QString potype = header.FieldByName(QStringLiteral("potype")).AsString().trimmed();
    // A type that the box does not offer gives -1 and leaves the box unchanged; typeName_ below
    // still names the order's real type.
    const int offered = OrderType->findData(potype);
    if (offered >= 0)
        OrderType->setCurrentIndex(offered);
    typeName_->setText(OrderTypeName(potype));
    // What is left of the blanket: 10,000 with 2,500 used shows 7,500. The figure turns negative
    // once the used value exceeds the blanket value.
    BlanketBalance->setText(MoneyText(header.FieldByName(QStringLiteral("blanketamt")).AsFloat()
        - header.FieldByName(QStringLiteral("poorigamount")).AsFloat()));
}

// --- the view of the rules ------------------------------------------------------------------

void TPOEntry::ShowGeneralPage() { Pages->setCurrentIndex(0); }

void TPOEntry::FocusOrderNumber(bool selectText)
{
    PONumber->setFocus();
    if (selectText)
        PONumber->selectAll();
}

void TPOEntry::FocusVendor()
{
    if (Vendor->isEnabled())
        Vendor->setFocus();
}

void TPOEntry::ShowOrderNumber(const QString& text)
{
    PONumber->SetValue(text);
    // The label is created later than the number box, so the test allows a call while the page is
    // still being built.
    if (statusText_)
        ShowStatusTexts();
}

void TPOEntry::SetNewButtonsEnabled(bool enabled)
{
    NewBtn->setEnabled(enabled);
    NewAction->setEnabled(enabled);
}

void TPOEntry::ShowTypePanels(const QString& potype)
{
    BlanketPanel->setVisible(orders::OrderTypeOf(potype) == orders::OrderType::Blanket);
    // The subcontract pages are created after the general page, so a call made in between finds
    // none and skips them.
    if (SubcontractPages != nullptr)
        SubcontractPages->ShowForType(potype);
    if (statusText_)
        ShowStatusTexts();
}

void TPOEntry::ShowFooterTotals(double value, double tax)
{
    // The bar and the grid's footer are both filled, whichever of the two is showing, so they hold
    // the same figures.
    OrderTotal->setText(MoneyText(value));
    TaxTotal->setText(MoneyText(tax));
    PODetailGrid->SetColumnFooter(QStringLiteral("origextendedvalue"), MoneyText(value));
    PODetailGrid->SetColumnFooter(QStringLiteral("taxamount"), MoneyText(tax));
}

void TPOEntry::EnableEntry()
{
    data_->dsPOHeader.SetEnabled(true);
    data_->dsPODetail.SetEnabled(true);
    PODetailGrid->setEnabled(true);
    // Enabling entry does not override the missing job cost module: without it the job box stays
    // disabled, as CreateDefaultsPage left it.
    Job->setEnabled(JCPresent);
}

// --- events -----------------------------------------------------------------------------------

bool TPOEntry::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return QWidget::event(event);
}

bool TPOEntry::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the blanket value or an authorisation box is refused on a
    // committed order; the rules move the focus away.
    if (event->type() == QEvent::FocusIn) {
        const QString name = watched->objectName();
        if (name == QLatin1String("blanketamt"))
            guarded([this] { data_->BlanketEnter(); });
        else if (name == QLatin1String("approvalID") || name == QLatin1String("commitID"))
            guarded([this] { data_->AuthorisationEnter(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Runs whenever the window becomes active and rereads the header to pick up changes made by
// others. Header and lines must both be in browse state; otherwise the reread is skipped and tried
// again at the next activation.
void TPOEntry::FormActivate()
{
    data_->RecalcEnabled = true;
    // A line being typed keeps its buffer: reading the header again would
    // store it (or drop it, still without a value) through its master link,
    // as when a picker closes and the window comes back to the front. The
    // others' changes show once it is stored.
    if (!data_->HeaderInserting() && data_->POHeader.State() == TDataSetState::dsBrowse
        && data_->PODetail.State() == TDataSetState::dsBrowse)
        data_->POHeader.Refresh();
}

void TPOEntry::closeEvent(QCloseEvent* event)
{
    try {
        // The close box and F3 end the window as Finish does: an edited header
        // is stored (a refused post keeps the window open with its message).
        if (!finished_ && !data_->Finish()) {
            event->ignore();
            return;
        }
        data_->CloseDown();
        SendApprovalAdviceMails();
        // The marks go before the columns are saved, so that the stored layout is built from plain
        // labels.
        StripCarryDownMarks();
        SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
        POEntryData::SaveTotalsBarSetting(totalsShown_);
    } catch (...) {
        // Any failure above keeps the window open and is reported here, because an exception must
        // not pass through Qt's event handling.
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    event->accept();
}

// Returns the open window if there is one, otherwise a new one shown in the area. The caller does
// not own the result: the window deletes itself when it closes.
QWidget* OpenPOEntry(QMdiArea& area)
{
    if (POEntryOpen.BringToFront())
        return POEntryOpen.Window();
    auto* window = new TPOEntry(&area);
    POEntryOpen.Set(ShowMdiChild(area, window));
    return window;
}
