/*
 * Builds the receipting window and turns its buttons, menus and grids into calls on one PORecData,
 * which holds the tables and receives the window itself at construction. The grids and edits are
 * bound to that object's data sources, while the status and total labels are not and are refilled
 * by ShowReceipt. User commands run inside guarded and either call data_ or open a dialog over its
 * tables. A dialog may leave a record in edit, and the command that opened it then posts or
 * cancels. Closing goes through closeEvent, which must get CloseDown to succeed before the window
 * may go.
 */
#include "receiving/UPORec.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/DialogService.h"
#include "receiving/UDistributeTax.h"
#include "platform/settings/Registry.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"

namespace {

// Grouped by the locale and without a currency symbol: 1234.5 reads 1,234.50 in a US English
// locale.
QString money(double amount) { return QLocale().toString(amount, 'f', 2); }

}

// The order matters: data_ exists before the widgets because they take pointers to its sources,
// the two callbacks are set before Open, and the column defaults, visibility and totals are worked
// out after it, from the opened data. CreateTotals and CreateToolBar must have run before the
// visibility block, which uses their labels and actions.
TPORec::TPORec(QWidget* parent)
    : QWidget(parent)
    , data_(std::make_unique<PORecData>(QZDM->KQDATA, *this))
{
    setObjectName(QStringLiteral("PORec"));
    setWindowTitle(QStringLiteral("Receipting"));
    resize(673, 418);
    move(2, y());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateHeader());
    auto* centre = new QSplitter(Qt::Vertical, this);
    Documents = new TDBGrid(centre);
    Documents->SetDataSource(&data_->dsRecDetail);
    // Each column is written as field, width and heading, separated by tabs. ApplyDefaultColumns
    // builds its strings in the same form.
    Documents->SetSelected({ QStringLiteral("ponumber\t13\tOrders"), QStringLiteral("TypeText\t16\tType"),
        QStringLiteral("Total\t12\tTotal") });
    Documents->SetReadOnly(true);
    PODetailGrid = new TDBGrid(centre);
    PODetailGrid->SetDataSource(&data_->dsPODetail);
    PODetailGrid->SetReadOnly(true);
    // The saved column layout is found under this key. It has to be set before LoadLayout below,
    // and ResetColumnsClick deletes by it.
    PODetailGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecPODetailGrid"));
    PODetailGrid->SetCellColors(&TPORec::LineCellColors);
    PODetailGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* resetColumns = new QAction(QStringLiteral("Reset Columns"), PODetailGrid);
    // Qt does not support exceptions escaping from a slot, so the work of a command is wrapped in
    // guarded here and in the other connections.
    connect(resetColumns, &QAction::triggered, this, [this] { guarded([this] { ResetColumnsClick(); }); });
    PODetailGrid->addAction(resetColumns);
    Lines = new TDBGrid(centre);
    Lines->SetDataSource(&data_->dsRecTrans);
    Lines->SetSelected({ QStringLiteral("ponumber\t12\tOrder"), QStringLiteral("poline\t5\tLine"),
        QStringLiteral("description\t30\tDescription"), QStringLiteral("qtyreceived\t10\tQty Received"),
        QStringLiteral("valuereceived\t12\tValue Received") });
    Lines->SetReadOnly(true);
    Lines->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* editNote = new QAction(QStringLiteral("Edit Note"), PODetailGrid);
    connect(editNote, &QAction::triggered, this, [this] { guarded([this] { NotesClick(); }); });
    PODetailGrid->addAction(editNote);
    auto* uncomplete = new QAction(QStringLiteral("Uncomplete"), PODetailGrid);
    connect(uncomplete, &QAction::triggered, this, [this] { guarded([this] { UncompleteClick(); }); });
    PODetailGrid->addAction(uncomplete);
    DistributeTaxesAction = new QAction(QStringLiteral("Distribute Taxes"), Lines);
    connect(DistributeTaxesAction, &QAction::triggered, this,
        [this] { guarded([this] { DistributeTaxesClick(); }); });
    Lines->addAction(DistributeTaxesAction);
    // The indexes follow the order in which the grids were created on the splitter: 1 is
    // PODetailGrid, 2 is Lines. Documents keeps the default factor 0, so extra height goes to the
    // other two, three parts to one. Creating the grids in another order would shift these
    // factors.
    centre->setStretchFactor(1, 3);
    centre->setStretchFactor(2, 1);
    layout->addWidget(centre, 1);
    layout->addWidget(CreateTotals());
    CreateToolBar();
    layout->addWidget(Tools);

    // An empty result means no vendor was picked, either because there is no KQAPDM to look in or
    // because the dialog was cancelled. An accepted dialog hands its choice over through
    // LookupVendorCode, which is therefore read only after acceptance.
    data_->PickVendor = [this]() -> std::optional<QString> {
        if (KQAPDM == nullptr)
            return std::nullopt;
        TVendorLookup picker(this);
        if (RunDialog(picker) != QDialog::Accepted)
            return std::nullopt;
        return LookupVendorCode;
    };
    data_->MayEnterOrders = [] { return UserHasRight(QStringLiteral("po1")); };
    data_->Open();
    // A stored layout wins over the defaults. The defaults read PODetail's fields, so this comes
    // after Open.
    if (!PODetailGrid->LoadLayout())
        ApplyDefaultColumns();
    TaxTotal->setVisible(TaxInUse && !data_->HideReceiptValues);
    // Taxes are split by type only when the host's payables split them.
    DistributeTaxesAction->setVisible(TaxInUse && APTaxUse == 3);
    ReceiptTotal->setVisible(!data_->HideReceiptValues);
    AddonsTotal->setVisible(!data_->HideReceiptValues);
    AddVendorAddons->setVisible(!data_->HideReceiptValues);
    // These commands stay on the toolbar but are greyed, whereas the totals above are hidden
    // altogether.
    for (QAction* valueCommand : { ShowDetailAction, AddonsAction })
        valueCommand->setEnabled(!data_->HideReceiptValues);
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    ShowReceipt();
    FocusVendor();
}

// A destructor is noexcept by default, so an exception escaping from the save would end the
// program; hence guarded.
TPORec::~TPORec()
{
    guarded([this] { SaveFormPlacement(*this); });
}

QWidget* TPORec::CreateHeader()
{
    auto* panel = new QWidget(this);
    auto* columns = new QHBoxLayout(panel);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 0);

    auto* numberRow = new QHBoxLayout;
    ReceiptNo = new TDBLookupCombo(panel);
    // Room for ten digits, the same width as the recnumber column of the list, plus 24 pixels.
    ReceiptNo->setMinimumWidth(ReceiptNo->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24);
    ReceiptNo->SetLookupSource(&data_->dsRH2);
    ReceiptNo->LookupField = QStringLiteral("recnumber");
    ReceiptNo->SetSelected(
        { QStringLiteral("recnumber\t10\tRecNumber"), QStringLiteral("recdate\t10\tRecDate"),
            QStringLiteral("supplier\t10\tVendor"), QStringLiteral("reference\t15\tReference") });
    ReceiptNo->OnDropDown = [this] { data_->FindReceiptDropDown(); };
    // A list closed without a choice reports accepted as false, and the receipt on show then stays
    // as it is.
    connect(ReceiptNo, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { ReceiptChosen(ReceiptNo->Value().trimmed()); });
    });
    NewReceiptBtn = new QPushButton(QStringLiteral("Start a new receipt"), panel);
    connect(NewReceiptBtn, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    FindReceiptBtn = new QPushButton(QStringLiteral("Find Receipt"), panel);
    // This only opens the list. The receipt is loaded by the closedUp handler above, once a choice
    // is accepted.
    connect(
        FindReceiptBtn, &QPushButton::clicked, this, [this] { guarded([this] { ReceiptNo->DropDown(); }); });
    numberRow->addWidget(ReceiptNo);
    numberRow->addWidget(NewReceiptBtn);
    numberRow->addWidget(FindReceiptBtn);
    left->addRow(QStringLiteral("Receipt No"), numberRow);

    auto* vendorRow = new QHBoxLayout;
    Vendor = new TDBEdit(panel);
    Vendor->SetDataSource(&data_->dsRecHeader);
    Vendor->SetDataField(QStringLiteral("supplier"));
    VendorLstBtn = new QPushButton(QStringLiteral("..."), panel);
    VendorLstBtn->setMaximumWidth(30);
    connect(VendorLstBtn, &QPushButton::clicked, this,
        [this] { guarded([this] { data_->VendorLstBtnClick(); }); });
    VendorName = new TDBEdit(panel);
    VendorName->SetDataSource(&data_->dsRecHeader);
    VendorName->SetDataField(QStringLiteral("vendorname"));
    // The name can't be typed, and without a focus policy Tab passes over it, from the vendor
    // button to the next control.
    VendorName->setReadOnly(true);
    VendorName->setFocusPolicy(Qt::NoFocus);
    Vendor->setFixedWidth(Vendor->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")));
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLstBtn);
    vendorRow->addWidget(VendorName, 1);
    left->addRow(QStringLiteral("Vendor"), vendorRow);

    auto* orderRow = new QHBoxLayout;
    auto* addOrders = new QPushButton(QStringLiteral("Add Orders or Returns to Receipt"), panel);
    connect(addOrders, &QPushButton::clicked, this, [this] {
        guarded([this] {
            OpenNotBuilt(QStringLiteral("Add Orders or Returns to Receipt"), QStringLiteral("TPORecPOList"));
        });
    });
    orderRow->addWidget(addOrders);
    left->addRow(QStringLiteral("Purchase Order"), orderRow);

    RecDate = new TDBDateEdit(panel);
    RecDate->SetDataSource(&data_->dsRecHeader);
    RecDate->SetDataField(QStringLiteral("recdate"));
    right->addRow(QStringLiteral("Receipt Date"), RecDate);
    DeliveredBy = new TDBEdit(panel);
    DeliveredBy->SetDataSource(&data_->dsRecHeader);
    DeliveredBy->SetDataField(QStringLiteral("deliveryby"));
    right->addRow(QStringLiteral("Delivered By"), DeliveredBy);
    Status = new QLabel(panel);
    Status->setStyleSheet(QStringLiteral("color: red"));
    right->addRow(QStringLiteral("Status"), Status);
    BackorderControl = new QComboBox(panel);
    BackorderControl->addItems(
        { QStringLiteral("Prompt"), QStringLiteral("Always"), QStringLiteral("Never") });
    // The setting is used directly as a list index, so the order of the three items must match the
    // numbers BackorderSetting returns: 0 Prompt, 1 Always, 2 Never.
    BackorderControl->setCurrentIndex(PORecData::BackorderSetting());
    right->addRow(QStringLiteral("Backorder Control"), BackorderControl);
    return panel;
}

QWidget* TPORec::CreateTotals()
{
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    // Adds one captioned, right-aligned label to the band and returns it, so the caller can keep
    // it for ShowReceipt to fill. It captures locals by reference and must not outlive this
    // method.
    const auto total = [&](const QString& caption) {
        auto* box = new QFormLayout;
        auto* label = new QLabel(band);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->addRow(caption, label);
        row->addLayout(box, 1);
        return label;
    };
    AddVendorAddons = total(QStringLiteral("Add Vendor Addons"));
    AddonsTotal = total(QStringLiteral("Addons Total"));
    TaxTotal = total(QStringLiteral("Tax Total"));
    ReceiptTotal = total(QStringLiteral("Receipt Total"));
    return band;
}

void TPORec::CreateToolBar()
{
    Tools = new QToolBar(this);
    // The step is copied into the connection because the action fires long after this method has
    // returned. A reference to the parameter would dangle by then.
    const auto action = [this](const QString& text, auto step) {
        QAction* a = Tools->addAction(text);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    // Same as action, with a step that opens the named window through OpenNotBuilt. Both strings
    // are captured by value for the same reason, and the action is returned so that some can be
    // disabled later.
    const auto later = [this, &action](const QString& text, const QString& windowClass) {
        return action(text, [this, text, windowClass] { OpenNotBuilt(text, windowClass); });
    };
    FinishAction = action(QStringLiteral("&Finish"), [this] { FinishClick(); });
    FinishAction->setShortcut(Qt::Key_F3);
    NewAction = action(QStringLiteral("&New"), [this] { NewClick(); });
    NewAction->setShortcut(Qt::Key_F11);
    action(QStringLiteral("First"), [this] { data_->GoFirst(); });
    action(QStringLiteral("Prior"), [this] { data_->GoPrior(); });
    action(QStringLiteral("Next"), [this] { data_->GoNext(); });
    action(QStringLiteral("Last"), [this] { data_->GoLast(); });
    later(QStringLiteral("Print Receipt"), QStringLiteral("TPORecPrint"));
    later(QStringLiteral("Open/Close Express Receipt Window"), QStringLiteral("TPORecExpress"));
    ShowDetailAction = later(QStringLiteral("Show Detail"), QStringLiteral("TPORecZoom"));
    later(QStringLiteral("&Post"), QStringLiteral("TPORecPost"));
    later(QStringLiteral("&Delete"), QStringLiteral("TPORecDelete"));
    later(QStringLiteral("&Rec All"), QStringLiteral("TPORecRecAll"));
    AddonsAction = later(QStringLiteral("&Addons"), QStringLiteral("TPORecAddons"));
    NoteAction = action(QStringLiteral("N&ote"), [this] { NotesClick(); });
    NoteAction->setShortcut(Qt::Key_F9);
}

// Shows the window as an MDI child when this window sits in an MDI area, and otherwise as a window
// of its own.
void TPORec::OpenNotBuilt(const QString& capability, const QString& windowClass)
{
    auto* standIn = new TNotBuiltWindow(capability, windowClass, this);
    if (QMdiSubWindow* frame = MdiFrameOf(this); frame && frame->mdiArea()) {
        ShowMdiChild(*frame->mdiArea(), standIn);
        return;
    }
    // The new widget has this window as parent, so without the Window flag it would be drawn
    // inside it. Delete on close frees it then, rather than when this window is destroyed.
    standIn->setWindowFlag(Qt::Window);
    standIn->setAttribute(Qt::WA_DeleteOnClose);
    standIn->show();
}

void TPORec::NewClick() { data_->StartNewReceipt(); }

// Finish stores nothing itself. It asks for the window to be closed, and the closing work is in
// closeEvent.
void TPORec::FinishClick() { CloseMdiChild(*this); }

// Takes the column list from data_, or the fixed seven when that list is empty. Every column gets
// width 12 and the field's own label as heading.
void TPORec::ApplyDefaultColumns()
{
    QStringList fields = data_->DefaultOrderLineColumns();
    if (fields.isEmpty())
        fields = { QStringLiteral("poline"), QStringLiteral("shortdescription"),
            QStringLiteral("revqtyordered"), QStringLiteral("unitofmeasure"), QStringLiteral("qtyrecd"),
            QStringLiteral("qtythistran"), QStringLiteral("valuethistran") };
    QStringList columns;
    for (const QString& name : fields) {
        const TField& field = data_->PODetail.FieldByName(name);
        // Withdrawn columns (hidden values, missing host features) stay off.
        if (field.Visible())
            columns << name + QStringLiteral("\t12\t") + field.DisplayLabel();
    }
    PODetailGrid->SetSelected(columns);
}

// Called by the grid for a cell's colours. It assigns text or background only in the special
// cases, so the colours passed in stand for other cells. The completed and completedthistran flags
// go in separately because a line completed earlier is shaded as such.
void TPORec::LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    const OrderLineCellLook look = OrderLineCellLookOf(field, row.Value(field).toString(),
        row.Value(QStringLiteral("completed")).toBool(),
        row.Value(QStringLiteral("completedthistran")).toBool());
    if (look.completedEarlier)
        background = QPalette().color(QPalette::Button);
    // A blank code shows only its mask's separators: drawn in the cell's colour.
    if (look.blankCode)
        text = Qt::transparent;
}

void TPORec::ResetColumnsClick()
{
    // The stored layout is removed as well as replaced on screen; otherwise the next window could
    // load the old columns again.
    TRegistry().DeleteKey(PODetailGrid->LayoutKey());
    ApplyDefaultColumns();
}

void TPORec::UncompleteClick()
{
    // The grid is read-only, so the reopened line is stored at once.
    if (data_->UncompleteLine())
        data_->PODetail.Post();
}

// LocateReceiptLine runs first because its answer decides whether the second choice is offered at
// all. Index 0 is therefore the order line note in either case, and the receipt line branch is
// reached only when a line was found.
void TPORec::NotesClick()
{
    const bool receiptLine = data_->LocateReceiptLine();
    QStringList choices { QStringLiteral("Order Line Note") };
    if (receiptLine)
        choices << QStringLiteral("Receipt Line Note");
    TPONoteSelect select(this, choices);
    if (RunDialog(select) != QDialog::Accepted)
        return;
    if (select.NoteIndex() == 0) {
        EditOrderLineNote(this, data_->dsPODetail, RunDialog);
        // The note editor may leave the line in edit or not. Posting only in dsEdit covers both.
        if (data_->PODetail.State() == TDataSetState::dsEdit)
            data_->PODetail.Post();
    } else if (receiptLine) {
        ReceiptLineNoteClick();
    }
}

// Edits the current receipt line's note and its attachments in one dialog. The recatch rows are
// tied to the receipt header through receiptno and recnumber, so they follow the receipt and not
// the single line. The table and its source are declared before the dialog and so outlive it,
// which the dialog's pointer to linksSource requires.
void TPORec::ReceiptLineNoteClick()
{
    TtbTable& line = data_->RecTrans;
    TtbTable links;
    links.SetDatabase(line.Database());
    links.SetTableName(QStringLiteral("recatch"));
    links.SetIndexFieldNames(QStringLiteral("receiptno"));
    links.SetMasterSource(&data_->dsRecHeader);
    links.SetMasterFields(QStringLiteral("recnumber"));
    TDataSource linksSource(&links);
    // The line goes into edit before the dialog opens, and the dialog's outcome then decides
    // whether the change is posted or cancelled.
    line.Edit();
    TAttachments dialog(this);
    dialog.SetNoteField(QStringLiteral("notes"));
    dialog.NoteSource = &data_->dsRecTrans;
    dialog.AttachmentSource = &linksSource;
    dialog.OpenSources();
    dialog.setWindowTitle(QStringLiteral("Receipt Line Attachments"));
    const bool accepted = RunDialog(dialog) == QDialog::Accepted;
    // If the line has already left edit while the dialog was open, there is nothing to post or
    // cancel.
    if (line.State() != TDataSetState::dsEdit)
        return;
    if (accepted)
        line.Post();
    else
        line.Cancel();
}

void TPORec::DistributeTaxesClick()
{
    // With no receipt line there is no tax to split, so the user gets a message and the dialog is
    // not built.
    if (data_->RecTrans.IsEmpty()) {
        dialogs().showMessage(
            QStringLiteral("You must receive against this line before you can adjust the taxes"));
        return;
    }
    TdistributeTax dialog(data_->RecHeader, data_->RecTrans, data_->RecTax, data_->dsRecTax, this);
    // The dialog's result is not looked at: the state of RecTrans tells whether totals are
    // waiting. Tax rows are stored as they are computed, so leaving without Finish withholds only
    // the totals.
    RunDialog(dialog);
    // Finish leaves the line's new totals in edit; they are stored with it.
    if (data_->RecTrans.State() == TDataSetState::dsEdit)
        data_->RecTrans.Post();
}

// The number comes trimmed from the list, so a blank choice arrives empty and is ignored.
void TPORec::ReceiptChosen(const QString& number)
{
    if (!number.isEmpty())
        data_->ShowReceipt(number);
}

void TPORec::ShowReceiptNumber(const QString& number)
{
    ReceiptNo->SetValue(number);
    FindReceiptBtn->setEnabled(true);
}

void TPORec::FocusVendor()
{
    // Qt gives no focus to a disabled widget, so enabling comes first.
    Vendor->setEnabled(true);
    Vendor->setFocus();
}

// Refills the status and the four totals from the current header record. With the header closed it
// returns early and the labels keep their last text.
void TPORec::ShowReceipt()
{
    const TtbTable& header = data_->RecHeader;
    if (!header.Active())
        return;
    const auto value
        = [&header](const char* name) { return header.FieldByName(QLatin1String(name)).AsFloat(); };
    Status->setText(ReceiptStatusText(header.FieldByName(QStringLiteral("posted")).AsBoolean(),
        header.FieldByName(QStringLiteral("voided")).AsBoolean()));
    AddVendorAddons->setText(money(value("altsupproratetot")));
    AddonsTotal->setText(money(value("proratetotal")));
    TaxTotal->setText(money(value("taxamount")));
    ReceiptTotal->setText(money(value("recvalue")));
}

void TPORec::closeEvent(QCloseEvent* event)
{
    // The flag is set only after CloseDown has succeeded, so a second close event does not repeat
    // it, while a failed one is tried again at the next close.
    if (!closedDown_) {
        try {
            data_->CloseDown();
            closedDown_ = true;
        } catch (...) {
            // Ignoring the event keeps the window open with its data. The exception is reported
            // here and does not pass into Qt's event handling.
            event->ignore();
            handleApplicationException(std::current_exception());
            return;
        }
    }
    event->accept();
}
