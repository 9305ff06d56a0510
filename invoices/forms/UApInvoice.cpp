/*
 * Runs the AP invoice window: a header, a grid of receipt lines and a grid of invoice lines of
 * which one shows at a time, a band of totals and a toolbar. The window owns the data object and
 * the posting object and keeps no invoice figures of its own. Commands from buttons, menus and
 * keys run inside guarded and are passed to one of those objects, often after a modal dialog
 * started through RunDialog. The lookup dialogs leave their choice in shared variables, which are
 * read just after an accepted dialog. In the other direction, ShowInvoice and the small methods
 * after it bring the controls into line with the data.
 */
#include "invoices/InvoicePosting.h"
#include "invoices/forms/UApInvoice.h"

#include <QAction>
#include <QColor>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/GridDefaults.h"
#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UItemLookup.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/forms/UVendorLookup.h"
#include "invoices/InvoiceLineRules.h"
#include "invoices/InvoiceRecords.h"
#include "invoices/InvoiceTotals.h"
#include "invoices/forms/UAPInvPJL.h"
#include "invoices/forms/UAPInvoicePost.h"
#include "invoices/forms/UAPInvSupDet.h"
#include "invoices/forms/UAPInvoiceAddons.h"
#include "invoices/forms/UAPInvoiceRecptlist.h"
#include "platform/ui/ToolBar.h"
#include "receiving/PORecData.h"
#include "platform/core/Errors.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/LookupDialog.h"
#include "platform/ui/MdiWindows.h"

namespace {

// Compares whole names without regard to case, since the tables here mix spellings. ItemCode
// matches itemcode, but SupplierItemCode does not.
bool isField(const QString& field, const char* name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The help topic of each invoice-line column (F1 in the grid).
const std::pair<const char*, int> lineHelpTopics[] = { { "supplier", 1437 }, { "ponumber", 1462 },
    { "invoiceno", 1438 }, { "convfact", 1393 }, { "qtyinsum", 1436 }, { "retention", 1495 },
    { "retentionrule", 1472 }, { "altsupprorate", 1469 }, { "recadsupprorate", 1468 }, { "receiptno", 1461 },
    { "valuereceived", 1463 }, { "prorateamount", 1464 }, { "taxgroup", 1465 }, { "tax", 1466 },
    { "job", 1431 }, { "extra", 1431 }, { "costcode", 1431 }, { "category", 1431 }, { "recprorate", 1433 },
    { "equipment", 1432 }, { "equipcostcode", 1432 }, { "location", 1427 }, { "itemcode", 1426 },
    { "glaccount", 37 }, { "description", 2722 }, { "qtyreceived", 1428 }, { "rate", 1429 },
    { "approvalid", 184 }, { "proratetaxamt", 183 }, { "SupplierItemCode", 11120 }, { "eqodometer", 11119 } };

// Stands in when PO.ini is absent or names no columns for the receipt lines. ConfirmStatus is not
// listed because ShowColumnsFromIni puts it in front.
const QStringList& receiptLineColumns()
{
    static const QStringList columns = { QStringLiteral("ponumber"), QStringLiteral("description"),
        QStringLiteral("qtyreceived"), QStringLiteral("valuereceived"), QStringLiteral("confirmedqty"),
        QStringLiteral("confirmedvalue") };
    return columns;
}

// The same fallback for the invoice lines. A name here is no promise that the column appears:
// ShowColumnsFromIni still drops fields that are absent or hidden.
const QStringList& invoiceLineColumns()
{
    static const QStringList columns = { QStringLiteral("job"), QStringLiteral("costcode"),
        QStringLiteral("category"), QStringLiteral("itemcode"), QStringLiteral("location"),
        QStringLiteral("description"), QStringLiteral("qtyreceived"), QStringLiteral("uom"),
        QStringLiteral("rate"), QStringLiteral("valuereceived"), QStringLiteral("glaccount"),
        QStringLiteral("taxgroup"), QStringLiteral("tax"), QStringLiteral("prorateamount") };
    return columns;
}

}

// The order matters: the controls are built on the data sources first, then the callbacks are set,
// then the tables are opened, and ShowInvoice comes last because it touches nearly every control.
// QZDM must already exist, and posting_ is built on *data_, so data_ has to be constructed before
// it.
TAPInv::TAPInv(QWidget* parent)
    : QWidget(parent)
    , data_(std::make_unique<APInvData>(QZDM->KQDATA, *this))
    , posting_(std::make_unique<InvoicePosting>(*data_))
{
    setObjectName(QStringLiteral("APInv"));
    setWindowTitle(QStringLiteral("AP Invoices"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", 400);
    DefaultFormWidth = 710;
    DefaultFormHeight = 420;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateHeader());
    auto* grids = new QWidget(this);
    auto* gridLayout = new QVBoxLayout(grids);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    ReceiptGrid = new TDBGrid(grids);
    ReceiptGrid->SetDataSource(&data_->dsRecTrans);
    ReceiptGrid->SetReadOnly(true);
    ReceiptGrid->SetRowSelect(true);
    // Each grid has its own layout name, so the saved columns of the receipts and of the invoice
    // lines do not overwrite each other.
    ReceiptGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("APInvRecGrid"));
    InvoiceGrid = new TDBGrid(grids);
    InvoiceGrid->SetDataSource(&data_->dsAPINTrans);
    InvoiceGrid->StartsFirstRow = true;
    InvoiceGrid->SetShowFooter(true);
    InvoiceGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("APInvInvGrid"));
    gridLayout->addWidget(ReceiptGrid);
    gridLayout->addWidget(InvoiceGrid);
    layout->addWidget(grids, 1);
    layout->addWidget(CreateTotals());
    // Creates Tools, which the next line adds to the layout, and the actions that ShowInvoice
    // relabels and enables, so it has to run before both.
    CreateToolBar();
    layout->addWidget(Tools);
    SetUpInvoiceGrid();
    CreateKeys();
    // Leaving the header for the receipts or the lines stores it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* to) {
        // No focus at all means the application was left, and another top-level window is
        // typically a lookup dialog; neither stores the header. A neighbouring MDI window shares
        // the same top-level window, so it passes this test and is ruled out by the loop below.
        if (to == nullptr || to->window() != window())
            return;
        // Cell editors are children of their grid, hence the ancestor test. ReceiptBox counts as
        // well, although it sits in the header panel, so the header is stored before a receipt
        // number is typed.
        for (QWidget* area : { static_cast<QWidget*>(ReceiptGrid), static_cast<QWidget*>(InvoiceGrid),
                 static_cast<QWidget*>(ReceiptBox) })
            if (to == area || area->isAncestorOf(to))
                guarded([this] { data_->PostPendingHeader(); });
    });

    // An empty result means that nothing was chosen, either because the host's payables module is
    // absent or because the dialog was cancelled. It differs from an empty code, which would be a
    // value to store.
    data_->PickVendor = [this]() -> std::optional<QString> {
        if (KQAPDM == nullptr)
            return std::nullopt;
        TVendorLookup picker(this);
        if (RunDialog(picker) != QDialog::Accepted)
            return std::nullopt;
        return LookupVendorCode;
    };
    // The new job's code travels to the dialog through NewJobCode, so it is set before the dialog
    // is constructed. False tells the line rules that no job was added.
    data_->Lines().AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    data_->Lines().CreateExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
    data_->Lines().FocusColumn = [this](const QString& field) { InvoiceGrid->SetSelectedField(field); };
    SetUpConfirmation();
    // The callbacks above are in place before the tables open. The column defaults follow the
    // opening because ShowColumnsFromIni asks the tables which fields exist and are visible.
    data_->Open();
    // A layout saved by the user wins; the defaults are used when none can be loaded. The argument
    // 1 stands for the receipt lines and 2 for the invoice lines.
    if (!ReceiptGrid->LoadLayout())
        ShowColumnsFromIni(1);
    if (!InvoiceGrid->LoadLayout())
        ShowColumnsFromIni(2);
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    ShowInvoice();
}

// Saving is guarded because an exception must not leave a destructor.
TAPInv::~TAPInv()
{
    guarded([this] { SaveFormPlacement(*this); });
}

// The edit boxes and date boxes are bound to the header row, so typing in them changes that row
// directly. ReceiptBox and Status are plain controls: the first is read by ReceiptBoxExit, the
// second is filled by ShowInvoice.
QWidget* TAPInv::CreateHeader()
{
    auto* panel = new QWidget(this);
    auto* columns = new QHBoxLayout(panel);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* numberRow = new QHBoxLayout;
    InvoiceNo = new TDBEdit(panel);
    InvoiceNo->SetDataSource(&data_->dsAPINHead);
    InvoiceNo->SetDataField(QStringLiteral("invoiceno"));
    InvoiceNo->SetCharCase(TEditCharCase::ecUpperCase);
    NewInvoiceBtn = new QPushButton(QStringLiteral("Record a New Invoice"), panel);
    connect(NewInvoiceBtn, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    auto* listButton = new QPushButton(QStringLiteral("List Invoices"), panel);
    connect(listButton, &QPushButton::clicked, this, [this] { guarded([this] { ListInvoicesClick(); }); });
    numberRow->addWidget(InvoiceNo);
    numberRow->addWidget(NewInvoiceBtn);
    numberRow->addWidget(listButton);
    left->addRow(QStringLiteral("Invoice No."), numberRow);

    auto* vendorRow = new QHBoxLayout;
    Vendor = new TDBEdit(panel);
    Vendor->SetDataSource(&data_->dsAPINHead);
    Vendor->SetDataField(QStringLiteral("supplier"));
    Vendor->setMaxLength(10);
    if (HostCodeFormat.vendorUpper)
        Vendor->SetCharCase(TEditCharCase::ecUpperCase);
    VendorLstBtn = new QPushButton(QStringLiteral("..."), panel);
    VendorLstBtn->setMaximumWidth(30);
    connect(VendorLstBtn, &QPushButton::clicked, this, [this] {
        guarded([this] {
            const std::optional<QString> vendor = data_->PickVendor();
            // ShowInvoice enables Vendor just while a new invoice is being inserted, so for a
            // stored invoice a choice from the list is dropped here instead of changing its
            // vendor.
            if (!vendor || !Vendor->isEnabled())
                return;
            // A row in browse state does not accept a value until it is put into edit. A row being
            // inserted is left alone and stays a new one.
            if (data_->APINHead.State() == TDataSetState::dsBrowse)
                data_->APINHead.Edit();
            data_->APINHead.FieldByName(QStringLiteral("supplier")).SetAsString(*vendor);
        });
    });
    VendorName = new TDBEdit(panel);
    VendorName->SetDataSource(&data_->dsAPINHead);
    VendorName->SetDataField(QStringLiteral("vendorname"));
    VendorName->setReadOnly(true);
    // The name is for display, so Tab and the mouse pass it by.
    VendorName->setFocusPolicy(Qt::NoFocus);
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLstBtn);
    vendorRow->addWidget(VendorName, 1);
    left->addRow(QStringLiteral("Vendor"), vendorRow);

    auto* receiptRow = new QHBoxLayout;
    ReceiptBox = new QLineEdit(panel);
    ReceiptBox->setMaxLength(10);
    // Room for a whole receipt number beside the two buttons.
    ReceiptBox->setMinimumWidth(ReceiptBox->fontMetrics().horizontalAdvance(QString(12, u'0')));
    // Qt sends this signal both on Enter and on loss of focus, so one entry can arrive twice;
    // ReceiptBoxExit deals with that through the box's modified flag.
    connect(ReceiptBox, &QLineEdit::editingFinished, this, [this] { guarded([this] { ReceiptBoxExit(); }); });
    auto* addReceipts = new QPushButton(QStringLiteral("Add Receipts to Invoice"), panel);
    connect(addReceipts, &QPushButton::clicked, this, [this] { guarded([this] { AddReceiptsClick(); }); });
    auto* deleteReceipt = new QPushButton(QStringLiteral("Delete receipt from invoice"), panel);
    connect(
        deleteReceipt, &QPushButton::clicked, this, [this] { guarded([this] { DeleteReceiptClick(); }); });
    receiptRow->addWidget(ReceiptBox);
    receiptRow->addWidget(addReceipts);
    receiptRow->addWidget(deleteReceipt);
    DeleteReceiptBtn = deleteReceipt;
    left->addRow(QStringLiteral("Receipt"), receiptRow);
    Description = new TDBEdit(panel);
    Description->SetDataSource(&data_->dsAPINHead);
    Description->SetDataField(QStringLiteral("description"));
    left->addRow(QStringLiteral("Description"), Description);

    InvoiceDate = new TDBDateEdit(panel);
    InvoiceDate->SetDataSource(&data_->dsAPINHead);
    InvoiceDate->SetDataField(QStringLiteral("invdate"));
    right->addRow(QStringLiteral("Invoice Date"), InvoiceDate);
    DueDate = new TDBDateEdit(panel);
    DueDate->SetDataSource(&data_->dsAPINHead);
    DueDate->SetDataField(QStringLiteral("paymentdate"));
    right->addRow(QStringLiteral("Due Date"), DueDate);
    Status = new QLabel(panel);
    Status->setStyleSheet(QStringLiteral("color: red"));
    right->addRow(QStringLiteral("Status"), Status);
    Receipts = new TDBGrid(panel);
    Receipts->SetDataSource(&data_->dsAPINDetail);
    Receipts->SetReadOnly(true);
    Receipts->SetSelected({ QStringLiteral("receiptno\t10\tReceipts") });
    Receipts->setMaximumHeight(90);
    right->addRow(QStringLiteral("Receipts"), Receipts);
    // The F1 key reads these properties through FocusedHelpContext. Vendor and its list button
    // share one topic.
    const std::pair<QWidget*, int> topics[] = { { InvoiceNo, 1420 }, { Vendor, 1421 }, { VendorLstBtn, 1421 },
        { ReceiptBox, 1422 }, { Status, 1423 }, { Description, 1424 }, { Receipts, 1425 },
        { DeleteReceiptBtn, 312 } };
    for (const auto& [control, topic] : topics)
        control->setProperty("helpContext", topic);
    return panel;
}

// Makes the labels with their captions but no figures; ShowInvoice fills them from the header. The
// equal stretch gives the four totals the same share of the width.
QWidget* TAPInv::CreateTotals()
{
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    const auto total = [&](const QString& caption) {
        auto* box = new QFormLayout;
        auto* label = new QLabel(band);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->addRow(caption, label);
        row->addLayout(box, 1);
        return label;
    };
    band->setProperty("helpContext", 1470);
    AddVendorAmt = total(QStringLiteral("Add Vendor Amt"));
    AddonAmount = total(QStringLiteral("Addon Amount"));
    TaxAmount = total(QStringLiteral("Tax Amount"));
    InvoiceAmount = total(QStringLiteral("Invoice Amount"));
    return band;
}

// Members are kept for the actions that ShowInvoice relabels or switches on and off. The others
// stay enabled, so the methods behind them have to cope with any state of the invoice.
void TAPInv::CreateToolBar()
{
    Tools = new TToolBar(this);
    // The step is taken by value because the connection keeps it after this function has returned.
    const auto action = [this](const QString& text, auto step) {
        QAction* a = Tools->addAction(text);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("&Finish"), [this] { FinishClick(); });
    action(QStringLiteral("&New"), [this] { NewClick(); });
    action(QStringLiteral("First"), [this] { data_->GoFirst(); });
    action(QStringLiteral("Prior"), [this] { data_->GoPrior(); });
    action(QStringLiteral("Next"), [this] { data_->GoNext(); });
    action(QStringLiteral("Last"), [this] { data_->GoLast(); });
    action(QStringLiteral("Print"), [this] { PrintClick(); });
    ModeAction = action(QStringLiteral("&Invoice"), [this] { ModeClick(); });
    DetailAction = action(QStringLiteral("&Detail"), [this] { DetailBtnClick(); });
    ConfAllAction = action(QStringLiteral("&Conf All"), [this] { ConfirmAllClick(); });
    ConfAllAction->setToolTip(QStringLiteral("Confirm entire receipt"));
    AddonsAction = action(QStringLiteral("&Addons"), [this] { AddonsClick(); });
    PostAction = action(QStringLiteral("&Post"), [this] { PostBtnClick(); });
    PostAction->setToolTip(QStringLiteral("Post the current invoice"));
    action(QStringLiteral("D&elete"), [this] {
        VoidBtnClick();
    })->setToolTip(QStringLiteral("Delete the current invoice"));
    action(QStringLiteral("Add Note or File links"), [this] { NotesClick(); });
    action(QStringLiteral("&Help"), [] { ShowHelpContext(1400); });
}

// These actions have no button of their own. They must be added to the window for their shortcuts
// to work, and the shortcut context keeps them to focus inside this window, so other open windows
// can use the same keys.
void TAPInv::CreateKeys()
{
    const auto key = [this](QKeySequence sequence, auto step) {
        auto* a = new QAction(this);
        a->setShortcut(sequence);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        addAction(a);
    };
    key(Qt::Key_F11, [this] { NewClick(); });
    key(Qt::Key_F3, [this] { FinishClick(); });
    key(Qt::Key_F7, [this] { data_->GoPrior(); });
    key(Qt::Key_F8, [this] { data_->GoNext(); });
    key(Qt::Key_F6, [this] { DetailBtnClick(); });
    // F4 opens whatever list belongs to the focused control. For the vendor it goes through click,
    // which does nothing on a disabled button, so the rule that a stored invoice keeps its vendor
    // also holds for the key.
    key(Qt::Key_F4, [this] {
        QWidget* focused = focusWidget();
        if (focused == InvoiceNo)
            ListInvoicesClick();
        else if (focused == Vendor)
            VendorLstBtn->click();
        else if (focused == ReceiptBox)
            AddReceiptsClick();
        else if (focused != nullptr && (focused == InvoiceGrid || InvoiceGrid->isAncestorOf(focused)))
            LineColumnF4();
    });
    key(Qt::Key_F1, [this] {
        QWidget* focused = focusWidget();
        // Later choices override earlier ones: first the focused control's topic with the window's
        // 400 as default, then the topic of the selected line column, then 1400 for the receipt
        // grid. On glaccount the result is 37; a column missing from the table, such as uom, keeps
        // the first choice.
        int topic = FocusedHelpContext(*this, property("helpContext").toInt());
        if (focused != nullptr && (focused == InvoiceGrid || InvoiceGrid->isAncestorOf(focused)))
            for (const auto& [name, context] : lineHelpTopics)
                if (isField(InvoiceGrid->SelectedField(), name))
                    topic = context;
        if (focused != nullptr && (focused == ReceiptGrid || ReceiptGrid->isAncestorOf(focused)))
            topic = 1400;
        ShowHelpContext(topic);
    });
    key(Qt::Key_F5, [this] {
        if (isField(InvoiceGrid->SelectedField(), "itemcode"))
            PickItem();
    });
}

// Sets up colours, drop-down lists and pop-up menus. It also gives the receipt grid its menu, so
// both grids must have been created.
void TAPInv::SetUpInvoiceGrid()
{
    // Figures the line does not own (order, receipt, add-on shares and their
    // tax) on the button face; a blank code shows nothing of its mask.
    InvoiceGrid->SetCellColors(
        [](const QString& field, const GridRow& row, QColor& text, QColor& background) {
            // The names are in lower case because the field is lowered before the search; an entry
            // with a capital letter would never match.
            static const QStringList owned = { QStringLiteral("ponumber"), QStringLiteral("prorateamount"),
                QStringLiteral("altsupprorate"), QStringLiteral("recprorate"),
                QStringLiteral("recadsupprorate"), QStringLiteral("receiptno"),
                QStringLiteral("proratetaxamt"), QStringLiteral("taxac"), QStringLiteral("taxlb") };
            if (owned.contains(field.toLower()))
                background = QPalette().color(QPalette::Button);
            if (OrderLineCellLookOf(field, row.Value(field).toString(), false, false).blankCode)
                text = Qt::transparent;
        });
    InvoiceGrid->OnColEnter
        = [this](const QString& field) { guarded([this, field] { data_->Lines().ColumnEntered(field); }); };
    // Takes a function instead of a finished list, so that a source can look at the current line
    // and at the host modules when it is called.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
        InvoiceGrid->SetColumnEditor(QLatin1String(field), editor);
        return editor;
    };
    list("extra", [this] {
        if (KQJCDM == nullptr)
            return ListChoices();
        // Offers the extras of the current line's job alone. The job is put into the host's key
        // form first, and both sides are trimmed, so padding blanks do not prevent a match. The
        // filter refers to the local job and must not be kept beyond this call.
        const QString job = FormatJob(data_->APINTrans.FieldByName(QStringLiteral("job")).AsString());
        return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC", [&job](const TDataSet& extra) {
            return extra.FieldByName(QStringLiteral("XJOB")).AsString().trimmed() == job.trimmed();
        });
    });
    TypeRightJustified(*list("equipcostcode",
                           [] {
                               return KQEQDM != nullptr
                                   ? TableChoices(KQEQDM->EQSTDCOSTCODES, "SCCODE", "SCDESC")
                                   : ListChoices();
                           }),
        CodeMasks.EqCostCodeLength, EqCostCodeKeyWidth, true);
    TypeRightJustified(*list("glaccount",
                           [] {
                               return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE")
                                                        : ListChoices();
                           }),
        CodeMasks.GLAccountLength, GLAccountKeyWidth, false);
    list("equipment",
        [] { return KQEQDM != nullptr ? TableChoices(KQEQDM->EQUIPMENT, "EQUIP", "EDESC") : ListChoices(); });
    list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    // The units depend on the item code of the current line, so moving to a line with another item
    // can give another list.
    list("uom", [this] {
        return ItemUnitChoices(data_->APINTrans.FieldByName(QStringLiteral("itemcode")).AsString());
    });
    // This list and the next come from QZDM, which the constructor already relies on, so unlike
    // the host modules it is not tested for null.
    list("retentionrule", [] { return TableChoices(QZDM->Retentions, "retrulecode", "description"); });
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    // Each grid's pop-up: its own commands, then the items every grid's menu
    // ends with (Export Grid, Show/Hide Columns).
    const auto popup = [this](TDBGrid* grid) {
        auto* menu = new QMenu(grid);
        // Adding the shared items when the menu is about to open, and not here, lets the grid's
        // own commands below take their place first.
        connect(menu, &QMenu::aboutToShow, menu, [menu] { guarded([menu] { AddGridPopupItems(*menu); }); });
        grid->SetPopupMenu(menu);
        return menu;
    };
    const auto item = [this](QMenu* menu, const QString& text, auto step) {
        menu->addAction(text, this, [step] { guarded(step); });
    };
    QMenu* lines = popup(InvoiceGrid);
    item(lines, QStringLiteral("&Delete Line"), [this] { DeleteLineClick(); });
    // The saved layout is deleted as well as replaced on screen; otherwise LoadLayout could bring
    // the old columns back when the window is next opened.
    item(lines, QStringLiteral("&Reset Columns"), [this] {
        TRegistry().DeleteKey(InvoiceGrid->LayoutKey());
        ShowColumnsFromIni(2);
    });
    QMenu* receiptLines = popup(ReceiptGrid);
    item(receiptLines, QStringLiteral("Detail"), [this] { DetailBtnClick(); });
    item(receiptLines, QStringLiteral("Reset Columns"), [this] {
        TRegistry().DeleteKey(ReceiptGrid->LayoutKey());
        ShowColumnsFromIni(1);
    });
    // The tax commands are left out of both menus altogether unless tax is in use and APTaxUse is
    // 3; a change of these settings shows when the window is next created.
    if (TaxInUse() && APTaxUse() == 3) {
        item(receiptLines, QStringLiteral("Distribute Taxes"), [this] { EditTaxClick(); });
        item(lines, QStringLiteral("Distribute &Taxes"), [this] { DistributeinvTaxClick(); });
    }
}

// Chooses the field names from PO.ini or, failing that, from the built-in list, and turns each
// usable one into a column text of field name, width 12 and display label. A name the table does
// not know is skipped without a message, so an outdated entry in the file does no harm.
void TAPInv::ShowColumnsFromIni(int grid)
{
    TDBGrid* target = grid == 1 ? ReceiptGrid : InvoiceGrid;
    TDataSet& table = grid == 1 ? static_cast<TDataSet&>(data_->RecTrans) : data_->APINTrans;
    // The file name is matched without regard to case, so a file called po.ini is also found where
    // the file system tells them apart.
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(DataFolder, QStringLiteral("PO.ini")));
    QStringList fields;
    if (QFile::exists(path))
        fields = GridDefaultKeys(TIniFile(path), grid == 1 ? EntryGrid::RecTrans : EntryGrid::APInTrans);
    if (fields.isEmpty())
        fields = grid == 1 ? receiptLineColumns() : invoiceLineColumns();
    // ConfirmStatus is put in front with width 3 unless the settings already name it; then it
    // keeps the place given there and gets width 12 like the rest, so it does not appear twice.
    QStringList columns;
    // The status picture leads the receipt lines.
    if (grid == 1 && !fields.contains(QStringLiteral("ConfirmStatus"), Qt::CaseInsensitive))
        columns << QStringLiteral("ConfirmStatus\t3\t ");
    for (const QString& name : fields) {
        const TField* field = table.FindField(name);
        // Columns withdrawn for missing host features stay off.
        if (field != nullptr && field->Visible())
            columns << field->FieldName() + QStringLiteral("\t12\t") + field->DisplayLabel();
    }
    target->SetSelected(columns);
}

// --- commands ------------------------------------------------------------------------

void TAPInv::NewClick()
{
    // ReceiptBox is not bound to the data, so the previous receipt number has to be cleared by
    // hand. If starting the invoice fails with an exception, the box keeps its text.
    data_->StartNewInvoice();
    ReceiptBox->clear();
}

void TAPInv::FinishClick() { CloseMdiChild(*this); }

void TAPInv::ModeClick() { data_->ToggleMode(); }

// The preparation comes first, so if it throws, the list does not open. The dialog's result is not
// needed, because the list itself adds the receipt on OK.
void TAPInv::AddReceiptsClick()
{
    data_->PrepareAddReceipts();
    TAPInvoiceRecptlist list(*data_, this);
    RunDialog(list);
}

// Returns true at once when there is nothing to ask: the header already has a vendor name, or the
// vendor is not a summary vendor. Otherwise the result tells whether the details dialog was
// accepted.
bool TAPInv::AskSummaryVendorDetails()
{
    TtbTable& header = data_->APINHead;
    if (!header.FieldByName(QStringLiteral("vendorname")).AsString().trimmed().isEmpty()
        || !HostVendorIsSummary(data_->Vendor()))
        return true;
    // The dialog works on the header row, which therefore has to be open for changes first.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    TAPInvSupDet details(*data_, this);
    return RunDialog(details) == QDialog::Accepted;
}

void TAPInv::ReceiptBoxExit()
{
    const QString number = ReceiptBox->text().trimmed();
    if (!number.isEmpty() && ReceiptBox->isModified()) {
        // The flag is cleared before the receipt is added: a message shown meanwhile takes the
        // focus away and fires the signal again, and the same number would then be added a second
        // time. Leaving the box without typing adds nothing.
        ReceiptBox->setModified(false);
        data_->AddReceipt(number);
    }
}

void TAPInv::DeleteReceiptClick() { data_->DeleteReceipt(); }

// Locks the invoice, then stores pending header and line changes, then checks that it may be
// changed, so the add-ons window starts from stored rows. An exception in any of these steps keeps
// the window from opening.
void TAPInv::AddonsClick()
{
    data_->LockInvoice();
    data_->PostHeaderEdits();
    if (data_->APINTrans.State() != TDataSetState::dsBrowse)
        data_->APINTrans.Post();
    data_->CheckInvoiceChangeable();
    TAPInvoiceAddons addons(*data_, this);
    RunDialog(addons);
}

// Invoice number and vendor together identify the invoice, so both must be filled before the
// journal opens. Blanks alone count as empty.
void TAPInv::PrintClick()
{
    if (data_->InvoiceNumber().trimmed().isEmpty())
        throw Exception(QStringLiteral("Invoice number cannot be blank."));
    if (data_->Vendor().trimmed().isEmpty())
        throw Exception(QStringLiteral("Vendor cannot be blank."));
    TAPInvPJL journal(*data_, this);
    RunDialog(journal);
}

void TAPInv::NotesClick()
{
    // RunDialog is passed along so that the attachments window is started in the same way as the
    // dialogs opened here.
    EditRecordAttachments(this, data_->dsAPINHead, data_->dsAPINAtch, QStringLiteral("apinvnote"),
        QStringLiteral("Invoice Header Note"), RunDialog);
}

void TAPInv::ListInvoicesClick()
{
    // An invoice still being inserted is left for the last one before the list is refreshed and
    // shown.
    if (data_->APINHead.State() == TDataSetState::dsInsert)
        data_->GoLast();
    data_->APInvList.Refresh();
    TLookupDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("List Invoices"));
    dialog.SetLookupSource(&data_->dsAPInvList);
    dialog.Grid->SetSelected({ QStringLiteral("supplier\t10\tVendor"),
        QStringLiteral("invoiceno\t15\tInvoice No"), QStringLiteral("StatusText\t20\tStatus"),
        QStringLiteral("invdate\t15\tInvoice Date"), QStringLiteral("recvalue\t10\tInvoice Value") });
    // The search ignores the data set it is given and works on the invoice list in data_, the one
    // the dialog shows.
    dialog.Search = [this](TDataSet&, const QString& text) { return data_->SearchInvoiceList(text); };
    auto* first = new QPushButton(QStringLiteral("Go To &First"), &dialog);
    connect(first, &QPushButton::clicked, &dialog, [this] { data_->APInvList.First(); });
    auto* last = new QPushButton(QStringLiteral("Go To &Last"), &dialog);
    connect(last, &QPushButton::clicked, &dialog, [this] { data_->APInvList.Last(); });
    if (dialog.layout() != nullptr) {
        dialog.layout()->addWidget(first);
        dialog.layout()->addWidget(last);
    }
    // The choice is simply the list's current row after OK. An accepted but empty list has no row
    // to read, so the window stays on its invoice.
    if (RunDialog(dialog) != QDialog::Accepted || data_->APInvList.IsEmpty())
        return;
    // Both values are needed, since an invoice is looked up by its vendor and its number together.
    data_->GoToInvoice(data_->APInvList.FieldByName(QStringLiteral("supplier")).AsString(),
        data_->APInvList.FieldByName(QStringLiteral("invoiceno")).AsString());
}

void TAPInv::DeleteLineClick() { data_->Lines().DeleteLine(); }

// One command serves both ways, matching the label that ShowInvoice gives the action: a posted
// invoice is unposted and nothing else happens. For any other, PrepareToPost decides whether the
// posting dialog opens at all.
void TAPInv::PostBtnClick()
{
    if (data_->IsPosted()) {
        posting_->UnpostInvoice();
        return;
    }
    if (!posting_->PrepareToPost([this] { AskSummaryVendorDetails(); }))
        return;
    TAPInvoicePost dialog(*data_, this);
    // The dialog calls this to do the posting. Unless the outcome is Stopped, the focus moves to
    // the button for a new invoice, ready for the next entry.
    dialog.PostInvoice = [this] {
        if (posting_->PostInvoice() != InvoicePosting::Outcome::Stopped)
            NewInvoiceBtn->setFocus();
    };
    // The callback refers to the local dialog, so it must not be called once that dialog is gone;
    // after the dialog has run, a function that does nothing takes its place.
    posting_->Progress = [&dialog](int percent) { dialog.Progress->setValue(percent); };
    RunDialog(dialog);
    posting_->Progress = [](int) {};
}

// The toolbar labels this command Delete, but what runs is the voiding of the invoice.
void TAPInv::VoidBtnClick() { posting_->VoidInvoice(); }

// --- pickers of the invoice lines ------------------------------------------------------

namespace {

// Writes a picked code into the current row. A row in browse state is put into edit first, while
// one already being edited or inserted keeps its state. Nothing is posted here, so the change can
// still be cancelled with the row.
void putValue(TDataSet& target, const QString& field, const QString& value)
{
    if (target.State() == TDataSetState::dsBrowse)
        target.Edit();
    target.FieldByName(field).SetAsString(value);
}

}

// Job, cost code, category and item have lookup dialogs of their own; any other column is asked to
// drop down its list in the cell. With no column selected nothing happens.
void TAPInv::LineColumnF4()
{
    const QString field = InvoiceGrid->SelectedField();
    if (isField(field, "job"))
        PickJob();
    else if (isField(field, "costcode"))
        PickCostCode();
    else if (isField(field, "category"))
        PickCategory();
    else if (isField(field, "itemcode"))
        PickItem();
    else if (!field.isEmpty())
        InvoiceGrid->DropDownCurrentCell();
}

// Without the host's job cost module there is nothing to choose from, so the key has no effect. A
// cancelled dialog leaves the line as it was.
void TAPInv::PickJob()
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(this);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(data_->APINTrans, QStringLiteral("job"), LookupJobCode);
}

void TAPInv::PickCostCode()
{
    if (KQJCDM == nullptr)
        return;
    const TtbTable& line = data_->APINTrans;
    const QString job = line.FieldByName(QStringLiteral("job")).AsString();
    const QString extra = line.FieldByName(QStringLiteral("extra")).AsString();
    // The cost codes are narrowed to the line's job and extra, and both are also left in the
    // shared lookup variables, before the dialog is constructed.
    KQJCDM->FilterJobCostCodes(job, extra);
    CostCodeLookupJob = job;
    CostCodeLookupExtra = extra;
    TCostCodeLookup picker(this);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(data_->APINTrans, QStringLiteral("costcode"), LookupCostCode);
}

void TAPInv::PickCategory()
{
    if (KQJCDM == nullptr)
        return;
    const TtbTable& line = data_->APINTrans;
    const auto code = [&line](const char* name) { return line.FieldByName(QLatin1String(name)).AsString(); };
    // The line may hold the codes as typed, so they are brought into the host's key form before
    // the dialog gets them.
    TCategoryLookup picker(
        FormatJob(code("job")), FormatExtra(code("extra")), FormatCostCode(code("costcode")), this);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(data_->APINTrans, QStringLiteral("category"), LookupCategory);
}

void TAPInv::PickItem()
{
    // The invoice's vendor is passed through a shared variable, which must be set before the
    // dialog is made; a value from an earlier lookup would otherwise still be there.
    ItemLookupVendor = data_->Vendor();
    TItemLookup picker(this);
    if (RunDialog(picker) == QDialog::Accepted)
        putValue(data_->APINTrans, QStringLiteral("itemcode"), LookupItemCode);
}

// --- the view ---------------------------------------------------------------------------

void TAPInv::ShowInvoice()
{
    // Nothing is touched until the header table is open, since the code below reads its fields.
    const TtbTable& header = data_->APINHead;
    if (!header.Active())
        return;
    const bool inserting = header.State() == TDataSetState::dsInsert;
    // An invoice counts as stored when its row is not being inserted and it has a number. An
    // insert with number A100 is therefore not stored yet, and neither is the blank row of an
    // empty table.
    const bool stored = !inserting && !data_->InvoiceNumber().trimmed().isEmpty();
    // Number and vendor identify the invoice, so they can be entered only while it is new.
    InvoiceNo->setEnabled(inserting);
    Vendor->setEnabled(inserting);
    VendorLstBtn->setEnabled(inserting);
    const auto value
        = [&header](const char* name) { return header.FieldByName(QLatin1String(name)).AsFloat(); };
    Status->setText(
        InvoiceStatusText(data_->InvoiceNumber(), header.FieldByName(QStringLiteral("posted")).AsBoolean(),
            header.FieldByName(QStringLiteral("voided")).AsBoolean()));
    AddVendorAmt->setText(MoneyText(value("addsupproratetot")));
    AddonAmount->setText(MoneyText(value("proratetotal")));
    TaxAmount->setText(MoneyText(value("tax")));
    InvoiceAmount->setText(MoneyText(value("recvalue")));
    // Only the figure is hidden here; the label's caption belongs to the form layout.
    TaxAmount->setVisible(TaxInUse());
    const bool receiptMode = data_->ReceiptMode;
    // Exactly one of the two grids is visible. The action names the mode it leads to, not the
    // current one: while the receipts show, it reads Invoice.
    ReceiptGrid->setVisible(receiptMode);
    InvoiceGrid->setVisible(!receiptMode);
    ModeAction->setText(receiptMode ? QStringLiteral("&Invoice") : QStringLiteral("&Receipt"));
    PostAction->setText(data_->IsPosted() ? QStringLiteral("&Unpost") : QStringLiteral("&Post"));
    for (QAction* command : { PostAction, AddonsAction, ModeAction })
        command->setEnabled(stored);
    // Detail and Conf All work on receipt lines, so they need the receipt mode as well as a stored
    // invoice.
    DetailAction->setEnabled(stored && receiptMode);
    ConfAllAction->setEnabled(stored && receiptMode);
    // A number is enough here, even while the invoice is still being inserted: entering the box
    // stores the pending header through the focus handler in the constructor. A number of blanks
    // keeps the box disabled.
    ReceiptBox->setEnabled(!data_->InvoiceNumber().trimmed().isEmpty());
}

// Setting the text from code also resets the box's modified flag, so ReceiptBoxExit does not take
// the shown number for a new entry.
void TAPInv::ShowReceiptNumber(const QString& number) { ReceiptBox->setText(number.trimmed()); }

// Just the two identifying fields are handled; any other name leaves the focus where it is.
void TAPInv::FocusField(const QString& field)
{
    if (isField(field, "invoiceno"))
        InvoiceNo->setFocus();
    else if (isField(field, "supplier"))
        Vendor->setFocus();
}

// Changes the footers of the fields in the map alone; a column missing from it keeps its earlier
// sum.
void TAPInv::ShowFooters(const std::map<QString, double>& sums)
{
    for (const auto& [field, sum] : sums)
        InvoiceGrid->SetColumnFooter(field, FooterText(sum));
}

// The grid is not repainted while updating is off, so each call with false needs a later one with
// true.
void TAPInv::SetLinesUpdating(bool updating) { InvoiceGrid->setUpdatesEnabled(updating); }

// The cursor lasts as long as the object held here. Calls are not counted: after two with true, a
// single one with false ends it.
void TAPInv::ShowHourglass(bool shown)
{
    if (shown)
        hourglass_ = std::make_unique<HourglassCursor>();
    else
        hourglass_.reset();
}

void TAPInv::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set from the first showing on, and not in the constructor, where the window is still being
    // built.
    data_->WindowActivated = true;
}

void TAPInv::closeEvent(QCloseEvent* event)
{
    // closedDown_ is a member, so what closeOnce notes in it carries over from one close event to
    // the next.
    closeOnce(event, closedDown_, [this] { data_->CloseDown(); });
}
