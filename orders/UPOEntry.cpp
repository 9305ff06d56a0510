/*
 * Builds the order entry window and ties its controls to a POEntryData object, which holds the
 * order's tables and decides what may be done with them. The constructor creates that object
 * first, because the edits and the grid bind to its data sources, then builds the widgets, and
 * only then opens the data. Clicks and keys run through guarded into small handlers here, which
 * pass the work to data_ or write a header field. Data_ is given the form itself, and methods such
 * as ShowOrderNumber, ShowTypePanels and ShowFooterTotals put an order's state on screen. Closing
 * goes through closeEvent, which can still refuse it.
 */
#include "orders/UPOEntry.h"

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
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "orders/UPOEntryPONoAssign.h"
#include "platform/core/Errors.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/LookupDialog.h"

// Remembers the one order entry window, so that OpenPOEntry brings it forward instead of building
// a second.
SingleWindowSlot POEntryOpen;

namespace {

constexpr int helpContext = 200;

// Runs a step of a button or key; what it throws is shown the way every
// escaped exception is (an EAbort silently).
template <typename Step> void guarded(Step step)
{
    // Handlers are called from Qt's event loop, which exceptions must not cross, so everything a
    // step throws has to end here. The steps after the throw are skipped, which is how a rule can
    // stop an operation half way.
    try {
        step();
    } catch (...) {
        handleApplicationException(std::current_exception());
    }
}

// A page's two columns of captioned controls.
std::pair<QFormLayout*, QFormLayout*> twoColumns(QGridLayout& grid)
{
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    // The left column has to stay the grid's first item: ApplyCaptions finds the form of the
    // pouser boxes with itemAt(0).
    grid.addLayout(left, 0, 0);
    grid.addLayout(right, 0, 1);
    return { left, right };
}

// The C locale keeps the text the same on every machine, with a point and no group separators:
// 1234.5 gives "1234.50".
QString money(double value) { return QLocale::c().toString(value, 'f', 2); }

// Status codes count from 1 and the array from 0, so 2 reads names[1], "Committed". A code outside
// 1 to 6 gives an empty text instead of reading past the array. A new status needs both a name and
// a higher upper bound.
QString statusName(int status)
{
    static const char* const names[] = { "Pending", "Committed", "Receipt in Progress", "Partially Received",
        "Complete", "Void" };
    return status >= 1 && status <= 6 ? QString::fromLatin1(names[status - 1]) : QString();
}

// Every state other than 1, 2 and 3, zero included, reads as "Not Requested".
QString approvalName(int state)
{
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

// The line grid's columns until the user keeps a layout of his own.
const QStringList defaultLineColumns {
    QStringLiteral("poline\t4\tLine No"),
    QStringLiteral("itemcode\t15\tItem"),
    QStringLiteral("job\t10\tJob"),
    QStringLiteral("costcode\t12\tCost Code"),
    QStringLiteral("category\t4\tCategory"),
    QStringLiteral("glaccount\t15\tAccount"),
    QStringLiteral("origqtyordered\t8\tQuantity"),
    QStringLiteral("unitofmeasure\t6\tUOM"),
    QStringLiteral("unitrate\t10\tRate"),
    QStringLiteral("origextendedvalue\t12\tValue"),
    QStringLiteral("taxamount\t10\tTax"),
};

}

TPOEntry::TPOEntry(QWidget* parent)
    : QWidget(parent)
{
    // Lives until the constructor returns, so the wait cursor covers building the widgets as well
    // as opening the data.
    const HourglassCursor hourglass;
    setObjectName(QStringLiteral("POEntry"));
    setWindowTitle(QStringLiteral("Enter Orders"));
    // The window deletes itself once a close is accepted, so no caller may delete it or keep using
    // its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", helpContext);
    DefaultFormHeight = 422;
    DefaultFormWidth = 671;
    DefaultFormLeft = 2;

    // Must come before the pages and the grid are created, since they take the addresses of data
    // sources inside this object.
    data_ = std::make_unique<POEntryData>(QZDM->KQDATA, *this);
    data_->NewOrderLocation.clear();
    // Lets the rules ask for the type and number of a new order without knowing the dialog. The
    // accepted flag is set only after the dialog ended with Accepted; otherwise the choice goes
    // back as it was constructed.
    data_->SelectOrderType = [this](POEntryData&, const QString& typedNumber) {
        TPOEntryPONoAssign selection(this, typedNumber);
        OrderTypeChoice choice;
        if (selection.Execute() != QDialog::Accepted)
            return choice;
        const orders::OrderTypeResult& result = selection.Result();
        choice.accepted = true;
        choice.NewOrderNumber = result.NewOrderNumber;
        // The type travels on as text, so type 2 becomes "2", the form that ShowTypePanels
        // compares with.
        choice.NewOrderType = QString::number(result.NewOrderType);
        choice.NewOrderLocation = result.NewOrderLocation;
        choice.NumberingJob = result.NumberingJob;
        choice.OrderNumberAssigned = result.OrderNumberAssigned;
        return choice;
    };

    auto* layout = new QVBoxLayout(this);
    CreateToolBar();
    layout->addWidget(Tools);
    Pages = new QTabWidget(this);
    Pages->addTab(CreateGeneralPage(), QStringLiteral("&General"));
    Pages->addTab(CreateDefaultsPage(), QStringLiteral("Defau&lts"));
    // The signal comes from a mouse click on the tab bar, not from a change of page, so
    // ShowGeneralPage can switch pages in code without running PageChanging.
    connect(Pages, &QTabWidget::tabBarClicked, this, [this](int) { guarded([this] { data_->PageChanging(); }); });
    layout->addWidget(Pages);
    CreateGrid();
    layout->addWidget(PODetailGrid, 1);
    CreateTotalsBar();
    layout->addWidget(TotalsBar);

    // Opened only now because data_ holds a reference to this form, and the methods it can call
    // use the number box, grid and total labels created above. The order type settings read next
    // are also taken after this call.
    data_->Open();
    OrderType->setEnabled(data_->OrderTypeChangeAllowed);
    // Each entry is text divided by tabs. The part before the first tab is shown, and the code
    // from OrderTypeCodeOf is kept as item data, where OrderTypeChosen and ShowStatusTexts look
    // for it.
    for (const QString& type : data_->OrderTypeList)
        OrderType->addItem(type.section(QLatin1Char('\t'), 0, 0), OrderTypeCodeOf(type));
    // Setting the index in code does not emit activated, so this preselection writes nothing into
    // the order's potype.
    OrderType->setCurrentIndex(data_->OrderTypeIndex);
    totalsShown_ = POEntryData::TotalsBarSetting();
    TotalsBar->setVisible(totalsShown_);
    // The bar and the grid's footer show the same totals, so exactly one of them is visible at a
    // time.
    PODetailGrid->SetShowFooter(!totalsShown_);
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        const bool priceLists = QZDM->POCtl.FieldByName(QStringLiteral("showpricelists")).AsBoolean();
        // Hides the caption along with the box; hiding PriceListBox alone would leave its label
        // standing in the form.
        priceListForm_->setRowVisible(PriceListBox, priceLists);
    }
    if (UseAdvancedApproval)
        ApprovalsAction->setToolTip(QStringLiteral("Change approval status."));
    // Needs the finished pages, because it looks up the user field boxes by object name and
    // changes labels that already exist.
    ApplyCaptions();
    BindKeys();
    ShowGeneralPage();
    ShowOrderNumber(data_->POHeader.FieldByName(QStringLiteral("ponumber")).AsString());
    ShowStatusTexts();
    RestoreFormPlacement(*this);
}

// A destructor that lets an exception out ends the program, so guarded also matters here. The body
// runs before members and child widgets are destroyed, so the form is still whole when its
// placement is read.
TPOEntry::~TPOEntry()
{
    // The placement belongs to the window, whatever ended it.
    guarded([this] { SaveFormPlacement(*this); });
}

// Creates the first tab, with the order's key data in two columns and the blanket panel below the
// right one. It also sets the label and box pointers that ShowStatusTexts, ApplyCaptions and
// BindKeys use later, so it has to run before them.
QWidget* TPOEntry::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const auto [left, right] = twoColumns(*grid);

    auto* numberRow = new QHBoxLayout;
    PONumber = new TDBLookupCombo(page);
    PONumber->SetLookupSource(&data_->dsListPO);
    PONumber->LookupField = QStringLiteral("ponumber");
    // A column is described as field, width and title, divided by tabs; the grids in this form use
    // the same notation.
    PONumber->SetSelected({ QStringLiteral("ponumber\t12\tPONumber"), QStringLiteral("supplier\t10\tSupplier"),
        QStringLiteral("podate\t10\tPODate"), QStringLiteral("postatus\t6\tStatus"),
        QStringLiteral("potype\t6\tOrder Type") });
    PONumber->OnDropDown = [this] { data_->OrderListDropDown(); };
    // A list closed without a choice leaves the shown order alone; a choice loads the order at
    // once, without waiting for the box to lose focus.
    connect(PONumber, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { data_->ShowOrder(PONumber->Value().trimmed()); });
    });
    // The signal comes on Enter and again when focus leaves, even if nothing was typed, so
    // OrderNumberEntered has to cope with an unchanged number.
    connect(PONumber, &QLineEdit::editingFinished, this, [this] { guarded([this] { OrderNumberEntered(); }); });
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
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(vendorPicker);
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
    left->addRow(QStringLiteral("Delivery Date"), delivery);

    AddEdit(page, right, QStringLiteral("Retainage"), QStringLiteral("retrule"));
    statusText_ = new QLabel(page);
    right->addRow(QStringLiteral("Status"), statusText_);
    TDBEdit* location = AddEdit(page, right, QStringLiteral("Location"), QStringLiteral("stocklocation"));
    // Replaces the line edit's own cut and paste menu with the one built below.
    location->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(location, &QWidget::customContextMenuRequested, this, [this, location](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Save Default"), this, [this] { guarded([this] { SaveDefaultLocationClick(); }); });
        // Runs until the menu is closed, which is why the menu can be a local variable.
        menu.exec(location->mapToGlobal(at));
    });
    TDBEdit* requisition = AddEdit(page, right, QStringLiteral("Req No"), QStringLiteral("requisitionno"));
    // The label is kept because ApplyCaptions may replace its text with the site's own word for a
    // requisition.
    requisitionCaption_ = qobject_cast<QLabel*>(right->labelForField(requisition));
    AddEdit(page, right, QStringLiteral("Requested by"), QStringLiteral("requestedby"));
    approvalText_ = new QLabel(page);
    right->addRow(QString(), approvalText_);

    // The price list is a field of pohmisc, not of the order header, so this box needs a data
    // source of its own.
    dsPOHMisc_ = new TDataSource(&data_->pohmisc);
    auto* priceList = new TDBEdit(page);
    priceList->SetDataSource(dsPOHMisc_);
    priceList->SetDataField(QStringLiteral("pricelist"));
    PriceListBox = priceList;
    right->addRow(QStringLiteral("Price List"), priceList);
    // Kept so that the constructor can hide the whole price list row once the control record has
    // been read.
    priceListForm_ = right;

    auto* typeRow = new QHBoxLayout;
    OrderType = new QComboBox(page);
    // The activated signal is sent only for a choice made by the user. With currentIndexChanged,
    // ShowStatusTexts would write potype each time it selects the type of a shown order.
    connect(OrderType, &QComboBox::activated, this, [this](int index) { guarded([this, index] { OrderTypeChosen(index); }); });
    typeName_ = new QLabel(page);
    typeRow->addWidget(OrderType);
    typeRow->addWidget(typeName_);
    right->addRow(QStringLiteral("Order Type"), typeRow);

    // The panel is shown and hidden as a whole by ShowTypePanels, so whatever applies only to
    // blanket orders belongs inside it.
    BlanketPanel = new QWidget(page);
    auto* blanket = new QFormLayout(BlanketPanel);
    AddEdit(BlanketPanel, blanket, QStringLiteral("Blanket Value"), QStringLiteral("blanketamt"))
        ->installEventFilter(this);
    // Read-only because it is the order's own amount; the balance below is worked out from it in
    // ShowStatusTexts.
    AddEdit(BlanketPanel, blanket, QStringLiteral("Used Value"), QStringLiteral("poorigamount"))->SetReadOnly(true);
    BlanketBalance = new QLabel(BlanketPanel);
    blanket->addRow(QStringLiteral("Balance"), BlanketBalance);
    grid->addWidget(BlanketPanel, 1, 1);
    return page;
}

QWidget* TPOEntry::CreateDefaultsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const auto [left, right] = twoColumns(*grid);
    TaxGroup = AddEdit(page, left, QStringLiteral("Tax Group"), QStringLiteral("taxgroup"));
    if (HostCodeFormat.taxGroupUpper)
        TaxGroup->SetCharCase(TEditCharCase::ecUpperCase);
    TaxGroup->setEnabled(TaxInUse);
    connect(TaxGroup, &QLineEdit::editingFinished, this,
        [this] { guarded([this] { data_->TaxGroupExit(TaxGroup->text().trimmed()); }); });
    AddEdit(page, left, QStringLiteral("FOB Point"), QStringLiteral("fob"));
    AddEdit(page, left, QStringLiteral("Ship Via"), QStringLiteral("shipvia"));
    AddEdit(page, left, QStringLiteral("Terms"), QStringLiteral("paymentterms"));
    // The boxes get the object names pouser1 to pouser4 through AddEdit, and ApplyCaptions finds
    // them again by those names.
    for (int n = 1; n <= 4; ++n)
        AddEdit(page, left, QStringLiteral("POUser%1").arg(n), QStringLiteral("pouser%1").arg(n));
    Job = AddEdit(page, right, QStringLiteral("Job"), QStringLiteral("job"));
    Job->setEnabled(JCPresent);
    for (const char* field : { "jobadd1", "jobadd2", "jobadd3" })
        AddEdit(page, right, QString(), QLatin1String(field));
    AddEdit(page, right, QStringLiteral("State"), QStringLiteral("jobstate"));
    AddEdit(page, right, QStringLiteral("Postal Code"), QStringLiteral("jobzip"));
    for (const auto& [caption, field] : { std::pair { "Approval ID", "approvalID" }, std::pair { "Operator", "operator" },
             std::pair { "Approved By", "approvedby" }, std::pair { "Commit ID", "commitID" },
             std::pair { "Committed By", "committedby" } }) {
        TDBEdit* edit = AddEdit(page, right, QLatin1String(caption), QLatin1String(field));
        const QString name = QLatin1String(field);
        // These two boxes can be typed in, so eventFilter watches them to run AuthorisationEnter
        // when they gain focus. The other three only display their field.
        if (name == QLatin1String("approvalID") || name == QLatin1String("commitID"))
            edit->installEventFilter(this);
        else
            edit->SetReadOnly(true);
    }
    return page;
}

// Adds one captioned edit bound to a field; without a source it is bound to the order header. The
// field name also becomes the object name, which eventFilter and ApplyCaptions search for, so
// renaming a field here means changing it there too.
TDBEdit* TPOEntry::AddEdit(
    QWidget* page, QFormLayout* form, const QString& caption, const QString& field, TDataSource* source)
{
    auto* edit = new TDBEdit(page);
    edit->setObjectName(field);
    edit->SetDataSource(source ? source : &data_->dsPOHeader);
    edit->SetDataField(field);
    form->addRow(caption, edit);
    return edit;
}

void TPOEntry::CreateToolBar()
{
    Tools = new QToolBar(this);
    auto add = [this](const QString& caption, auto slot) {
        QAction* action = Tools->addAction(caption);
        // The test has to be made at compile time: for an entry given nullptr the call slot()
        // would not compile, and if constexpr drops that branch from the lambda.
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(action, &QAction::triggered, this, [this, slot] { guarded([this, slot] { slot(); }); });
        return action;
    };
    FinishAction = add(QStringLiteral("&Finish"), [this] { FinishClick(); });
    NewAction = add(QStringLiteral("&New"), [this] { NewClick(); });
    FirstAction = add(QStringLiteral("First"), [this] { data_->GoFirst(); });
    PriorAction = add(QStringLiteral("Previous"), [this] { data_->GoPrior(); });
    NextAction = add(QStringLiteral("Next"), [this] { data_->GoNext(); });
    LastAction = add(QStringLiteral("Last"), [this] { data_->GoLast(); });
    PrintAction = add(QStringLiteral("Print"), nullptr);
    ApprovalsAction = add(QStringLiteral("Approvals"), nullptr);
    CommitAction = add(QStringLiteral("&Commit"), nullptr);
    DeleteAction = add(QStringLiteral("&Delete"), nullptr);
    DetailAction = add(QStringLiteral("Det&ail"), nullptr);
    CopyAction = add(QStringLiteral("Cop&y"), nullptr);
    NotesAction = add(QStringLiteral("Notes"), [this] { NotesClick(); });
}

void TPOEntry::CreateGrid()
{
    PODetailGrid = new TDBGrid(this);
    PODetailGrid->setObjectName(QStringLiteral("PODetailgrid"));
    PODetailGrid->SetDataSource(&data_->dsPODetail);
    PODetailGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("POEntryPODetailgrid"));
    auto* menu = new QMenu(PODetailGrid);
    menu->addAction(QStringLiteral("Switch Totals Bar"), this, [this] { guarded([this] { SwitchTotalsBar(); }); });
    menu->addAction(QStringLiteral("Notes"), this, [this] { guarded([this] { NotesClick(); }); });
    PODetailGrid->SetPopupMenu(menu);
    // A layout the user saved takes precedence; the default columns serve only when LoadLayout
    // finds none. The layout is written back in closeEvent.
    if (!PODetailGrid->LoadLayout())
        PODetailGrid->SetSelected(defaultLineColumns);
}

void TPOEntry::CreateTotalsBar()
{
    TotalsBar = new QWidget(this);
    auto* row = new QHBoxLayout(TotalsBar);
    OrderTotal = new QLabel(TotalsBar);
    OrderTotal->setToolTip(QStringLiteral("Order Total Excluding Tax"));
    TaxTotal = new QLabel(TotalsBar);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Order Total"), TotalsBar));
    row->addWidget(OrderTotal);
    row->addWidget(new QLabel(QStringLiteral("Tax Total"), TotalsBar));
    row->addWidget(TaxTotal);
    TaxTotal->setVisible(TaxInUse);
}

void TPOEntry::BindKeys()
{
    auto* keys = new KeyPreview(this);
    // Finish can close the window. Acting on the release means that no later event of the same key
    // press is left for whatever gets the focus next.
    keys->bind(Qt::Key_F3, [this] { guarded([this] { FinishClick(); }); }, KeyMoment::Release);
    keys->bind(Qt::Key_F11, [this] { guarded([this] { NewClick(); }); });
    keys->bind(Qt::Key_F7, [this] { guarded([this] { data_->GoPrior(); }); });
    keys->bind(Qt::Key_F8, [this] { guarded([this] { data_->GoNext(); }); });
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });
    // F4 has a meaning only in two boxes, so the binding reports whether it used the key: true for
    // the number and vendor boxes, false anywhere else.
    keys->bindIf(Qt::Key_F4, [this] {
        if (focusWidget() == PONumber) {
            PONumber->DropDown();
            return true;
        }
        if (focusWidget() == Vendor) {
            guarded([this] { VendorPickerClick(); });
            return true;
        }
        return false;
    });
}

void TPOEntry::ApplyCaptions()
{
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // Without a record the captions set while building the pages stay. The same holds below for
    // each single caption that is empty.
    if (QZDM->sysdesc.IsEmpty())
        return;
    const QString requisition = QZDM->sysdesc.FieldByName(QStringLiteral("requisitionn")).AsString();
    if (requisitionCaption_ && !requisition.isEmpty())
        requisitionCaption_->setText(requisition);
    for (int n = 1; n <= 4; ++n) {
        const QString caption = QZDM->sysdesc.FieldByName(QStringLiteral("pouser%1").arg(n)).AsString();
        auto* edit = findChild<TDBEdit*>(QStringLiteral("pouser%1").arg(n));
        // Climbs from the box to its page, takes the page's grid layout and from that the first
        // item, the left column. Moving the pouser boxes to the right column would leave their
        // captions unchanged without any error.
        auto* form = edit ? qobject_cast<QFormLayout*>(edit->parentWidget()->layout()->itemAt(0)->layout()) : nullptr;
        if (form && !caption.isEmpty())
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(edit)))
                label->setText(caption);
    }
}

// --- operations ---------------------------------------------------------------------

void TPOEntry::NewClick()
{
    // F11 calls this directly, past the button and the tool bar, so the disabled state has to be
    // checked here as well.
    if (!NewBtn->isEnabled())
        return;
    data_->StartNewOrder(QString());
}

void TPOEntry::OrderNumberEntered()
{
    const QString typed = PONumber->text().trimmed();
    const QString shown = data_->POHeader.FieldByName(QStringLiteral("ponumber")).AsString();
    // Leaving the box without a change must not load the order again. An empty box is not covered
    // by this and goes on to OrderNumberExit.
    if (!typed.isEmpty() && typed == shown)
        return;
    // A number not in the list while an order is shown is offered as a new
    // order; everything else is the rule of leaving the box.
    if (!data_->NewOrderMode && !data_->HeaderInserting() && !typed.isEmpty()
        && !data_->ListPO.Locate(QStringLiteral("ponumber"), typed)) {
        // If the new number is turned down, the box goes back to the order still on screen, so
        // that number and data agree.
        if (!data_->OrderNumberNotInList(typed))
            ShowOrderNumber(shown);
        return;
    }
    // Reached by a listed number, by an empty box, and by whatever is typed while a new order is
    // being entered.
    data_->OrderNumberExit(typed);
}

void TPOEntry::SearchClick()
{
    // The same call the number box makes before dropping down its list, since both show ListPO.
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
    // The search follows the column selected in the grid, so the same text is sought as a job in
    // one column and as a vendor in another. With no column selected it is sought as an order
    // number.
    search.Search = [grid](TDataSet& list, const QString& text) {
        const QString field = grid->SelectedField();
        if (field == QLatin1String("job"))
            return SearchWithLeadingBlanks(list, field, text, 11);
        if (field == QLatin1String("supplier"))
            return SearchWithLeadingBlanks(list, field, text, 13);
        return SearchPartial(list, field.isEmpty() ? QStringLiteral("ponumber") : field, text);
    };
    auto* first = new QPushButton(QStringLiteral("Goto &First "), &search);
    auto* last = new QPushButton(QStringLiteral("Goto &Last"), &search);
    // These move ListPO itself, the list the grid shows, so the record they reach is also the one
    // taken on OK.
    connect(first, &QPushButton::clicked, &search, [this] { data_->ListPO.First(); });
    connect(last, &QPushButton::clicked, &search, [this] { data_->ListPO.Last(); });
    search.layout()->addWidget(first);
    search.layout()->addWidget(last);
    // OK on an empty list has no current record to read, so it is treated like a cancel.
    if (search.exec() == QDialog::Accepted && !data_->ListPO.IsEmpty())
        data_->ShowOrder(data_->ListPO.FieldByName(QStringLiteral("ponumber")).AsString());
}

void TPOEntry::VendorPickerClick()
{
    // Comes first so that an exception from the check ends the click before a vendor can be
    // picked.
    data_->VendorPickerCheck();
    // Without the payables module there is no vendor table to choose from, and the button does
    // nothing.
    if (KQAPDM == nullptr)
        return;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    // Declared before the picker, so it is destroyed after it; the picker holds a pointer to this
    // source.
    TDataSource source(&vendors);
    TLookupDialog picker(this);
    picker.setWindowTitle(QStringLiteral("Vendors"));
    picker.SetLookupSource(&source);
    picker.Grid->SetSelected({ QStringLiteral("VENDOR\t10\tVendor"), QStringLiteral("VNAME\t30\tName") });
    picker.Search = [](TDataSet& list, const QString& text) {
        return SearchRightJustified(list, QStringLiteral("VENDOR"), text, 10);
    };
    if (picker.exec() != QDialog::Accepted || vendors.IsEmpty())
        return;
    // The record has to be in edit state before a field is set. The choice goes into the field,
    // and the bound vendor box shows it from there.
    data_->POHeader.Edit();
    data_->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(vendors.FieldByName(QStringLiteral("VENDOR")).AsString());
}

void TPOEntry::FinishClick()
{
    // A false result keeps the window open with the order in it. Even after true, close() runs
    // closeEvent, which may still refuse.
    if (data_->Finish())
        close();
}

void TPOEntry::NotesClick()
{
    dialogs().information(QStringLiteral("The notes dialog is not built yet."));
}

void TPOEntry::SwitchTotalsBar()
{
    totalsShown_ = !totalsShown_;
    TotalsBar->setVisible(totalsShown_);
    PODetailGrid->SetShowFooter(!totalsShown_);
    // Totals are worked out again only when the grid's footer takes over from the bar, and only
    // while RecalcEnabled is set, which FormActivate does.
    if (!totalsShown_ && data_->RecalcEnabled)
        data_->RecalcOrderTotals(*data_);
}

void TPOEntry::SaveDefaultLocationClick()
{
    POEntryData::SaveDefaultLocation(data_->POHeader.FieldByName(QStringLiteral("stocklocation")).AsString());
}

void TPOEntry::OrderTypeChosen(int index)
{
    const QString code = OrderType->itemData(index).toString();
    // Edit state comes before the assignment, as for the vendor. The code was stored with the list
    // entry in the constructor.
    data_->POHeader.Edit();
    data_->POHeader.FieldByName(QStringLiteral("potype")).SetAsString(code);
}

// Derives the labels that are not bound to a field from the current header record. Nothing updates
// them by themselves, so ShowOrderNumber and ShowTypePanels call this after a change.
void TPOEntry::ShowStatusTexts()
{
    const TDataSet& header = data_->POHeader;
    const int status = header.FieldByName(QStringLiteral("postatus")).AsInteger();
    statusText_->setText(statusName(status));
    // On a committed order, status 2, the same action is offered as its reverse.
    CommitAction->setText(status == 2 ? QStringLiteral("Unco&mmit") : QStringLiteral("&Commit"));
    approvalText_->setText(approvalName(header.FieldByName(QStringLiteral("approvalstate")).AsInteger()));
    const QString potype = header.FieldByName(QStringLiteral("potype")).AsString().trimmed();
    const int offered = OrderType->findData(potype);
    // A type missing from the offered list leaves the combo as it was; the label next to it still
    // names the order's real type.
    if (offered >= 0)
        OrderType->setCurrentIndex(offered);
    typeName_->setText(OrderTypeName(potype));
    // With a blanket value of 1000 and 250.5 used, the label reads "749.50". An overdrawn blanket
    // order shows a negative balance.
    BlanketBalance->setText(money(header.FieldByName(QStringLiteral("blanketamt")).AsFloat()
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
    if (statusText_)
        ShowStatusTexts();
}

void TPOEntry::SetNewButtonsEnabled(bool enabled)
{
    // Button and action must change together: NewClick looks only at the button, also when it is
    // called from the tool bar or by F11.
    NewBtn->setEnabled(enabled);
    NewAction->setEnabled(enabled);
}

void TPOEntry::ShowTypePanels(const QString& potype)
{
    // Only type "2" has a blanket value. The comparison is exact, so the code has to arrive
    // without blanks around it.
    BlanketPanel->setVisible(potype == QLatin1String("2"));
    if (statusText_)
        ShowStatusTexts();
}

void TPOEntry::ShowFooterTotals(double value, double tax)
{
    // Writes the totals to both the bar and the grid's footer, whichever is visible, so
    // SwitchTotalsBar never uncovers an outdated figure.
    OrderTotal->setText(money(value));
    TaxTotal->setText(money(tax));
    PODetailGrid->SetColumnFooter(QStringLiteral("origextendedvalue"), money(value));
    PODetailGrid->SetColumnFooter(QStringLiteral("taxamount"), money(tax));
}

void TPOEntry::EnableEntry()
{
    data_->dsPOHeader.SetEnabled(true);
    data_->dsPODetail.SetEnabled(true);
    PODetailGrid->setEnabled(true);
    // Enabling entry does not open the job box where job cost is absent; it follows the same flag
    // as when the page was built.
    Job->setEnabled(JCPresent);
}

// --- events -----------------------------------------------------------------------------------

bool TPOEntry::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    // The activation is passed on, not consumed, so the base class still does its own handling.
    return QWidget::event(event);
}

bool TPOEntry::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the blanket value or an authorisation box is refused on a
    // committed order; the rules move the focus away.
    if (event->type() == QEvent::FocusIn) {
        // Compared with the exact spelling AddEdit received, capitals included, so "approvalid"
        // would not match.
        const QString name = watched->objectName();
        if (name == QLatin1String("blanketamt"))
            guarded([this] { data_->BlanketEnter(); });
        else if (name == QLatin1String("approvalID") || name == QLatin1String("commitID"))
            guarded([this] { data_->AuthorisationEnter(); });
    }
    // Returns false, so the box still receives the focus event after the rules have run.
    return QWidget::eventFilter(watched, event);
}

// Reads the order again whenever the window becomes active, so changes made elsewhere show up. It
// does so only in browse state and not during an insert, so a record being entered or edited is
// left alone.
void TPOEntry::FormActivate()
{
    data_->RecalcEnabled = true;
    if (!data_->HeaderInserting() && data_->POHeader.State() == TDataSetState::dsBrowse)
        data_->POHeader.Refresh();
}

// CloseDown runs first because it can stop the close by throwing; then nothing is saved and the
// window stays open. A failure while saving the layout or the totals setting keeps it open too.
void TPOEntry::closeEvent(QCloseEvent* event)
{
    try {
        data_->CloseDown();
        // A grid without columns is not saved, since that would replace the user's layout with an
        // empty one.
        if (PODetailGrid->Columns().empty() == false)
            PODetailGrid->SaveLayout();
        POEntryData::SaveTotalsBarSetting(totalsShown_);
    } catch (...) {
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    event->accept();
}

// Returns the window already open, or builds one and places it in the area. The new window has no
// parent at first; what ShowMdiChild returns is recorded in POEntryOpen, so the next call finds
// it.
QWidget* OpenPOEntry(QMdiArea& area)
{
    if (POEntryOpen.BringToFront())
        return POEntryOpen.Window();
    auto* window = new TPOEntry();
    POEntryOpen.Set(ShowMdiChild(area, window));
    return window;
}
