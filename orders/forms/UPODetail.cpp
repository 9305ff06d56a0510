/*
 * Shows one purchase order as a dialog of header pages above a line grid, all bound to the data
 * sources of a POCardData, which does the reading and storing. The constructor creates that
 * object, sets its hooks, builds the controls and only then opens the order; what depends on the
 * order's type or fields follows. The card mode runs through everything: it picks the grid's saved
 * layout, the columns offered, and whether keys open pickers or merely show text. Every way out
 * saves the grid layout and calls CloseDown, with closed_ keeping that to one time.
 */
#include "orders/forms/UPODetail.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UAddIVItem.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "data/host/UKQTXDM.h"
#include "orders/forms/LinePickers.h"
#include "orders/forms/OrderHeaderNote.h"
#include "orders/OrderLineGridFields.h"
#include "orders/OrderRecords.h"
#include "orders/POEntryData.h"
#include "orders/ScratchPad.h"
#include "orders/forms/UPOScratchPad.h"
#include "orders/forms/USubcontractPages.h"
#include "platform/ui/ToolBar.h"
#include "shell/UserRights.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"

namespace {

// The columns the receipt and pending modes take out of the chooser.
const char* const cardReceiptColumns[]
    = { "valuereceived", "revextendedvalue", "revqtyordered", "revtaxamount", "qtyrecd", "completed" };

// F1 topics of the grid's columns.
const std::pair<const char*, int> cardLineHelpTopics[] = {
    { "job", 3050 },
    { "extra", 3055 },
    { "costcode", 3051 },
    { "category", 3052 },
    { "itemcode", 3060 },
    { "glaccount", 3068 },
    { "equipment", 3058 },
    { "equipcostcode", 3059 },
    { "taxgroup", 3067 },
    { "unitofmeasure", 785 },
    { "retentioncode", 3064 },
    { "description", 2722 },
    { "Notes", 94 },
    { "origqtyordered", 3061 },
    { "unitrate", 3063 },
    { "origextendedvalue", 3062 },
    { "deliverydate", 1063 },
    { "taxamount", 1466 },
    { "CompleteFlag", 3069 },
    { "revqtyordered", 1262 },
    { "qtyrecd", 1354 },
    { "revextendedvalue", 1267 },
    { "valuereceived", 1463 },
    { "polineno", 3065 },
    { "revtaxamount", 3066 },
};

// The field name doubles as the object name, so a control can be found by its field. An empty
// caption gives a row without a label, used for continuation lines such as the supplier's name.
TDBEdit* cardEdit(QWidget* parent, QFormLayout* form, const QString& caption, TDataSource& source,
    const char* field, bool readOnly = false)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(QLatin1String(field));
    edit->setObjectName(QLatin1String(field));
    edit->SetReadOnly(readOnly);
    form->addRow(caption, edit);
    return edit;
}

// The date counterpart of cardEdit, with the same naming by field.
TDBDateEdit* cardDate(QWidget* parent, QFormLayout* form, const QString& caption, TDataSource& source,
    const char* field, bool readOnly = false)
{
    auto* date = new TDBDateEdit(parent);
    date->SetDataSource(&source);
    date->SetDataField(QLatin1String(field));
    date->setObjectName(QLatin1String(field));
    date->SetReadOnly(readOnly);
    form->addRow(caption, date);
    return date;
}


// The host's authorizations (requested by, approval and commit IDs), when
// the host ledger is present.
TtbTable* authorizations() { return KQAPDM != nullptr ? &KQAPDM->Approvals : nullptr; }

}

// Each mode keeps its own column layout: the name is appended to the grid's registry path, so the
// receipt mode reads and saves under "software\quorvel\po\pocardBO".
QString TPOCard::LayoutName(POCardMode mode)
{
    switch (mode) {
    case POCardMode::PendingOrders:
        return QStringLiteral("pocardCO");
    case POCardMode::Receipt:
        return QStringLiteral("pocardBO");
    case POCardMode::Inquiry:
        break;
    }
    return QStringLiteral("pocard");
}

TPOCard::TPOCard(
    QWidget* parent, const QString& orderNumber, const std::function<void(POCardData& data)>& prepare)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("POCard"));
    setWindowTitle(QStringLiteral("Purchase Order Detail"));
    DefaultFormLeft = 2;
    DefaultFormHeight = 422;
    DefaultFormWidth = 671;
    // Created before any control, because the pages and the grid bind to its data sources while
    // they are built.
    data_ = std::make_unique<POCardData>(QZDM->KQDATA, CurrentPOCardMode());
    // The line hooks use PODetailGrid, which is null until CreateGrid has run; they must not be
    // called before that. Open comes later for this reason.
    data_->LineHooks.FocusLineColumn
        = [this](const QString& field) { PODetailGrid->SetSelectedField(field); };
    data_->LineHooks.ShowLineColumn = [this](const QString& field) {
        data_->PODetail.FieldByName(field).SetVisible(true);
        RebuildGridColumns(*this);
    };
    // Codes the host lacks are added from the card as order entry adds them;
    // an unknown item only for a user with the item entry right.
    if (UserHasRight(QStringLiteral("po8")))
        data_->LineHooks.AddItem = [this](const QString& itemCode) {
            TAddIVItem dialog(itemCode, this);
            return RunDialog(dialog) == QDialog::Accepted;
        };
    data_->LineHooks.AddJob
        = [this](const QString& job) { return AddJobThroughDialog(job, this, RunDialog); };
    // Without the host's job ledger this answers false and nothing is created.
    data_->LineHooks.AddExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
    // The caller may adjust the data here, after the hooks are set and before the order is opened.
    if (prepare)
        prepare(*data_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Tools = new TToolBar(this);
    FinishAction
        = Tools->addAction(QStringLiteral("Finish"), this, [this] { guarded([this] { FinishClick(); }); });
    NotesAction
        = Tools->addAction(QStringLiteral("Notes"), this, [this] { guarded([this] { NotesClick(); }); });
    layout->addWidget(Tools);
    Pages = new QTabWidget(this);
    Pages->addTab(CreateGeneralPage(), QStringLiteral("&General"));
    Pages->addTab(CreateDefaultsPage(), QStringLiteral("&Defaults"));
    SubcontractPages = new TSubcontractPages(*Pages, data_->dsPOHeadSD, this);
    // Connected after the tabs are added: the first tab to arrive becomes current and signals it,
    // which would otherwise call the store before an order is open.
    connect(Pages, &QTabWidget::currentChanged, this,
        [this](int) { guarded([this] { data_->StoreSubcontractDetails(); }); });
    Pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(Pages);
    CreateGrid();
    layout->addWidget(PODetailGrid, 1);
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    OrderTotal = new QLabel(this);
    TaxTotal = new QLabel(this);
    totals->addWidget(new QLabel(QStringLiteral("Order Total"), this));
    totals->addWidget(OrderTotal);
    totals->addWidget(new QLabel(QStringLiteral("Tax Total"), this));
    totals->addWidget(TaxTotal);
    layout->addLayout(totals);

    // From here on the header can be read; the type box, the visible pages and the totals below
    // all depend on it.
    data_->Open(orderNumber);
    ShowOrderType();
    if (GFDM != nullptr) {
        const TableScope users(GFDM->Users);
        // Only a user found in the table with allowpochg off loses the type box; one who is not
        // found keeps it enabled.
        if (GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive)
            && !GFDM->Users.FieldByName(QStringLiteral("allowpochg")).AsBoolean())
            OrderType->setEnabled(false);
    }
    ScratchPadPopup = new TPOScratchPad(*data_->ScratchPad, false, this);
    ScratchPadPopup->Grid->SetLayoutKey(
        QStringLiteral("software\\quorvel\\po\\pocard"), QStringLiteral("POEntryScratch"));
    // Of the column titles only "action" reacts to a click.
    ScratchPadPopup->Grid->OnTitleButtonClick = [this](const QString& field) {
        if (field == QLatin1String("action"))
            guarded([this] { data_->ScratchPad->ToggleAction(); });
    };
    ScratchPadPopup->Grid->TitleButtons = true;
    ScratchPadPopup->OnClosed = [this] { guarded([this] { data_->ScratchPadClosed(); }); };
    // Must come before the layout is loaded or defaulted, since it tags the columns that
    // ApplyIniColumns has to leave alone.
    PrepareLineFields();
    if (!PODetailGrid->LoadLayout())
        ApplyIniColumns();
    const QString potype = data_->POHeader.FieldByName(QStringLiteral("potype")).AsString().trimmed();
    // The panel with value, used value and balance has a meaning for blanket orders alone and is
    // hidden for other types.
    BlanketPanel->setVisible(orders::OrderTypeOf(potype) == orders::OrderType::Blanket);
    SubcontractPages->ShowForType(potype);
    Pages->setCurrentIndex(0);
    if (data_->Mode() == POCardMode::Inquiry) {
        PODetailGrid->SetReadOnly(true);
        SubcontractPages->SetReadOnly(true);
    }
    ShowTotals();
    // The totals come from the header record, so they are read again after each post of it,
    // besides the first display above.
    data_->POHeader.AfterPost = [this](TDataSet&) { ShowTotals(); };

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { guarded([this] { FinishClick(); }); }, KeyMoment::Release);
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });
    // The last callback serves controls outside the grid: it answers true when the focus was on
    // the job field or the type box and it acted, false when the key was not for it.
    BindOrderLineGridKeys(*keys, *this, *PODetailGrid,
        { [this] { LineColumnF4(); }, [this] { LineItemTreeKey(); }, [this] { LineHelpKey(); },
            [this] {
                if (focusWidget() == HeaderJob) {
                    guarded([this] { HeaderJobPickerClick(); });
                    return true;
                }
                if (focusWidget() == OrderType) {
                    OrderType->showPopup();
                    return true;
                }
                return false;
            } });
    RestoreFormPlacement(*this);
}

TPOCard::~TPOCard()
{
    guarded([this] { SaveFormPlacement(*this); });
    // The boxes outlive the card's members: they let go of their lists first.
    for (TDBLookupCombo* box : lookupBoxes_)
        box->SetLookupSource(nullptr);
}

// Gives a lookup box when the list exists and a plain edit otherwise, so callers must not assume
// the type of the returned widget. A closed list is opened here and left open, because the box
// reads from it for as long as the card is shown.
QWidget* TPOCard::CardLookup(QWidget* parent, QFormLayout* form, const QString& caption, const char* field,
    TtbTable* list, const char* code, const char* description)
{
    if (list == nullptr)
        return cardEdit(parent, form, caption, data_->dsPOHeader, field);
    if (!list->Active())
        list->Open();
    // The source is owned by the card, and the box only points to it; the destructor uses
    // lookupBoxes_ to cut that link in time.
    lookupSources_.push_back(std::make_unique<TDataSource>(list));
    auto* box = new TDBLookupCombo(parent);
    box->setObjectName(QLatin1String(field));
    box->SetLookupSource(lookupSources_.back().get());
    box->LookupField = QLatin1String(code);
    // Two columns drop down: the code 10 wide under the field's own caption and the description 30
    // wide. For the tax group the first is "GGROUP", 10, "Tax Group".
    box->SetSelected({ QStringLiteral("%1\t10\t%2").arg(QLatin1String(code), caption),
        QStringLiteral("%1\t30\tDescription").arg(QLatin1String(description)) });
    box->SetDataSource(&data_->dsPOHeader);
    box->SetDataField(QLatin1String(field));
    form->addRow(caption, box);
    lookupBoxes_.push_back(box);
    return box;
}

// Runs before the order is opened, so it only binds controls to fields. The type box stays empty
// until ShowOrderType, and the constructor decides later whether the blanket panel is seen.
QWidget* TPOCard::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* left = new QFormLayout;
    auto* middle = new QFormLayout;
    auto* right = new QFormLayout;
    grid->addLayout(left, 0, 0, Qt::AlignTop);
    grid->addLayout(middle, 0, 1, Qt::AlignTop);
    grid->addLayout(right, 0, 2, Qt::AlignTop);
    TDataSource& header = data_->dsPOHeader;
    cardEdit(page, left, QStringLiteral("PO Number"), header, "ponumber", true);
    cardEdit(page, left, QStringLiteral("Vendor"), header, "supplier", true);
    cardEdit(page, left, QString(), header, "supname", true);
    cardEdit(page, left, QStringLiteral("Description"), header, "podesc");
    cardDate(page, left, QStringLiteral("Date"), header, "podate", true);
    CardLookup(page, middle, QStringLiteral("Retainage"), "retrule", &QZDM->Retentions, "retrulecode",
        "description");
    cardEdit(page, middle, QStringLiteral("Status"), header, "Status", true);
    CardLookup(page, middle, QStringLiteral("Location"), "stocklocation", &QZDM->Locations, "location",
        "description");
    cardEdit(page, middle, CompanyCaption(QStringLiteral("requisitionn")), header, "requisitionno");
    cardDate(page, middle, QStringLiteral("Delivery Date"), header, "deliverydate");
    CardLookup(page, right, QStringLiteral("Requested by"), "requestedby", authorizations(), "AUTH", "ANAME");
    cardEdit(page, right, QString(), header, "ApprvalStatus", true);
    OrderType = new QComboBox(page);
    OrderType->setObjectName(QStringLiteral("OrderType"));
    right->addRow(QStringLiteral("Order Type"), OrderType);
    BlanketPanel = new QGroupBox(page);
    auto* blanket = new QFormLayout(BlanketPanel);
    cardEdit(BlanketPanel, blanket, QStringLiteral("Blanket Value"), header, "blanketamt", true);
    cardEdit(BlanketPanel, blanket, QStringLiteral("Used Value"), header, "porevisedamt", true);
    cardEdit(BlanketPanel, blanket, QStringLiteral("Balance"), header, "BlanketBal", true);
    grid->addWidget(BlanketPanel, 0, 3, Qt::AlignTop);
    return page;
}

QWidget* TPOCard::CreateDefaultsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* left = new QFormLayout;
    auto* middle = new QFormLayout;
    grid->addLayout(left, 0, 0, Qt::AlignTop);
    grid->addLayout(middle, 0, 1, Qt::AlignTop);
    TDataSource& header = data_->dsPOHeader;
    // Without the host's tax ledger the list is null and CardLookup returns a plain edit.
    QWidget* taxGroup = CardLookup(page, left, QStringLiteral("Tax Group"), "taxgroup",
        KQTXDM != nullptr ? &KQTXDM->TAXGROUPS : nullptr, "GGROUP", "GDESC");
    // The host keeps its tax groups in upper case when its code format says so.
    if (TaxInUse() && HostCodeFormat.taxGroupUpper) {
        // The casts find out which of the two controls CardLookup made, as each has its own way to
        // force upper case.
        if (auto* box = qobject_cast<TDBLookupCombo*>(taxGroup))
            box->UpperCase = true;
        else if (auto* edit = qobject_cast<TDBEdit*>(taxGroup))
            edit->SetCharCase(TEditCharCase::ecUpperCase);
    }
    cardEdit(page, left, QStringLiteral("FOB Point"), header, "fob");
    cardEdit(page, left, QStringLiteral("Ship Via"), header, "shipvia");
    cardEdit(page, left, QStringLiteral("Terms"), header, "paymentterms");
    for (int n = 1; n <= 4; ++n) {
        // Runs from pouser1 to pouser4. The byte array is a named variable so that the pointer
        // passed to cardEdit stays valid during the call.
        const QByteArray field = QStringLiteral("pouser%1").arg(n).toLatin1();
        cardEdit(page, left, CompanyCaption(QLatin1String(field)), header,
            field.constData());
    }
    HeaderJob = cardEdit(page, middle, QStringLiteral("Job"), header, "job");
    // HeaderJobPickerClick asks for this enabled state too, so the picker is closed along with the
    // field.
    HeaderJob->setEnabled(JCPresent);
    cardEdit(page, middle, QStringLiteral("Delivery Address"), header, "jobadd1");
    cardEdit(page, middle, QString(), header, "jobadd2");
    cardEdit(page, middle, QString(), header, "jobadd3");
    cardEdit(page, middle, QStringLiteral("State"), header, "jobstate");
    cardEdit(page, middle, QStringLiteral("Zip"), header, "jobzip");
    auto* approvals = new QGroupBox(QStringLiteral("Approvals"), page);
    auto* form = new QFormLayout(approvals);
    CardLookup(
        approvals, form, QStringLiteral("Approval ID"), "approvalID", authorizations(), "AUTH", "ANAME");
    cardEdit(approvals, form, QStringLiteral("Operator"), header, "operator", true);
    cardEdit(approvals, form, QStringLiteral("Approved By"), header, "approvedby", true);
    CardLookup(approvals, form, QStringLiteral("Commit ID"), "commitid", authorizations(), "AUTH", "ANAME");
    cardEdit(approvals, form, QStringLiteral("Committed By"), header, "committedby", true);
    grid->addWidget(approvals, 0, 2, Qt::AlignTop);
    return page;
}

void TPOCard::CreateGrid()
{
    PODetailGrid = new TDBGrid(this);
    PODetailGrid->setObjectName(QStringLiteral("PODetailGrid"));
    PODetailGrid->SetDataSource(&data_->dsPODetail);
    // The layout is stored per card mode, so columns arranged during an inquiry do not alter those
    // of a receipt.
    PODetailGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\po\\") + LayoutName(CurrentPOCardMode()),
        QStringLiteral("podetailGrid"));
    PODetailGrid->SetControlType({ QStringLiteral("description;RichEdit;richedit;F") });
    // A line's completion and its notes are shown as pictures.
    const QIcon complete = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon withNotes = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // The icon is captured by value, since the grid calls this long after CreateGrid has returned.
    PODetailGrid->SetColumnPicture(QStringLiteral("completed"), [complete](const GridRow& row) {
        return row.Value(QStringLiteral("completed")).toBool() ? complete : QIcon();
    });
    PODetailGrid->SetColumnPicture(QStringLiteral("Notes"), [withNotes](const GridRow& row) {
        return row.Value(QStringLiteral("Notes")).toInt() != 0 ? withNotes : QIcon();
    });
    // Double-clicking acts only under inquiry and only on the description, which it opens
    // read-only.
    PODetailGrid->OnDblClick = [this] {
        if (data_->Mode() == POCardMode::Inquiry
            && PODetailGrid->SelectedField() == QLatin1String("description"))
            guarded([this] { ViewLineDescription(); });
    };
    // Only the text colour changes; the background parameter is left unnamed and untouched.
    PODetailGrid->SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor&) {
        if (orders::ShowsErrorMarker(field, row.Text(field)))
            text = Qt::red;
    });
    auto* menu = new QMenu(PODetailGrid);
    menu->addAction(
        QStringLiteral("Reset Columns"), this, [this] { guarded([this] { ResetColumnsClick(); }); });
    menu->addAction(QStringLiteral("Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    AddGridPopupItems(*menu);
    PODetailGrid->SetPopupMenu(menu);
    SetOrderLineListEditors(*PODetailGrid, data_->PODetail);
    // The focus events arrive at the inner view and not at the grid widget, so the filter goes
    // there and eventFilter compares with the same object.
    PODetailGrid->View().installEventFilter(this);
}

bool TPOCard::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the grid from another control starts on its first column;
    // the window regaining the focus leaves the cell where it was.
    if (watched == &PODetailGrid->View() && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A mouse click is not among the reasons, so the clicked cell stays selected.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason) {
            const std::vector<GridColumn> columns = PODetailGrid->Columns();
            if (!columns.empty())
                PODetailGrid->SetSelectedField(columns.front().fieldName);
        }
    }
    // The event is passed on in every case; selecting the column does not consume it.
    return QDialog::eventFilter(watched, event);
}

void TPOCard::PrepareLineFields()
{
    TDataSet& lines = data_->PODetail;
    // Comes first, so that the tags set below have the last word.
    orders::PrepareOrderLineGridFields(lines);
    if (data_->Mode() != POCardMode::Inquiry)
        for (const char* name : cardReceiptColumns)
            if (TField* field = lines.FindField(QLatin1String(name))) {
                // The tag takes the column out of the offer and also protects it in
                // ApplyIniColumns; hiding alone would not keep it from being offered again.
                field->SetTag(LineColumnGroup::NotOffered);
                field->SetVisible(false);
            }
    ReplaceRichEditColumns(*this, UseRichText);
}

void TPOCard::ApplyIniColumns()
{
    TDataSet& lines = data_->PODetail;
    // Starts from nothing visible, so that only the default columns show afterwards. Fields tagged
    // NotOffered are skipped and keep the state that PrepareLineFields gave them.
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (lines.Fields(i).Tag() != LineColumnGroup::NotOffered)
            lines.Fields(i).SetVisible(false);
    ApplyGridDefaults(lines, GridDefaultKeys(DataFolder, EntryGrid::PODetail));
    RebuildGridColumns(*this);
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

void TPOCard::ResetColumnsClick()
{
    // The saved layout is deleted first, so the defaults take its place and the old columns do not
    // return the next time the card opens.
    TRegistry().DeleteKey(PODetailGrid->LayoutKey());
    ApplyIniColumns();
}

void TPOCard::DeleteLineClick()
{
    TDataSet& lines = data_->PODetail;
    // A line still being inserted is not stored yet, so cancelling it is enough; the stored lines
    // are not touched.
    if (lines.State() == TDataSetState::dsInsert) {
        lines.Cancel();
        return;
    }
    if (!lines.IsEmpty())
        lines.Delete();
}

void TPOCard::ShowTotals()
{
    // Both amounts are read from the header as they stand; nothing is added up from the lines
    // here.
    OrderTotal->setText(MoneyText(data_->POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat()));
    TaxTotal->setText(MoneyText(data_->POHeader.FieldByName(QStringLiteral("taxtotal")).AsFloat()));
}

// Chooses what to open for the current column. The order of the tests matters: the line number
// comes before the mode test, so the scratch pad opens under inquiry too, while the pickers that
// write into the line come after it.
void TPOCard::LineColumnF4()
{
    const QString field = PODetailGrid->SelectedField();
    if (field == QLatin1String("polineno")) {
        ScratchPadClick();
        return;
    }
    // An order under inquiry is only looked at: no picker writes into it,
    // and its description is shown read-only.
    if (data_->Mode() == POCardMode::Inquiry) {
        if (field == QLatin1String("description"))
            ViewLineDescription();
        return;
    }
    if (field.isEmpty())
        return;
    // The card's pickers open on what was typed into the cell, not on the line's code.
    if (OpenOrderLinePicker(this, field, *PODetailGrid, data_->PODetail,
            data_->POHeader.FieldByName(QStringLiteral("supplier")).AsString(), RunDialog, PickerPreset::None,
            NewItemCodes::Offered))
        return;
    // Only columns for which OpenOrderLinePicker answered false get here; those without a picker
    // of their own drop down the cell's list.
    if (field == QLatin1String("equipment"))
        PickEquipment(this, data_->PODetail, RunDialog);
    // The card edits descriptions as plain text even where rich text is on.
    else if (field == QLatin1String("description"))
        EditOrderLineDescription(this, data_->PODetail, false, RunDialog);
    else
        PODetailGrid->DropDownCurrentCell();
}

// Shared by the double click and the F4 key under inquiry; an order without lines opens nothing.
void TPOCard::ViewLineDescription()
{
    if (!data_->PODetail.IsEmpty())
        ViewOrderLineDescription(this, data_->PODetail, UseRichText, RunDialog);
}

void TPOCard::LineItemTreeKey()
{
    // Picking from the tree writes into the line, so it is limited to the item column and barred
    // under inquiry.
    if (data_->Mode() != POCardMode::Inquiry && PODetailGrid->SelectedField() == QLatin1String("itemcode"))
        PickItemFromTree(this, data_->PODetail, RunDialog);
}

void TPOCard::LineHelpKey() { ShowLineColumnHelp(*PODetailGrid, cardLineHelpTopics, 0); }

void TPOCard::ShowOrderType()
{
    // The type is shown, never changed: the list offers only the order's own.
    const QString potype = data_->POHeader.FieldByName(QStringLiteral("potype")).AsString().trimmed();
    // The model is a child of the box and is destroyed with it.
    auto* types = new QStandardItemModel(OrderType);
    // Types count from 1 while names and rows count from 0: type 2 takes its name from position 1
    // and sits in row 1. Should the number be 0, no entry is enabled and the index of -1 leaves
    // the box without a choice.
    const int current = orders::OrderTypeOf(potype);
    for (int type = 1; type <= orders::kOrderTypeCount; ++type) {
        auto* item = new QStandardItem(orders::OrderTypeNames().at(type - 1));
        item->setData(orders::OrderTypeCode(type), Qt::UserRole);
        item->setEnabled(type == current);
        types->appendRow(item);
    }
    OrderType->setModel(types);
    OrderType->setCurrentIndex(current - 1);
}

void TPOCard::HeaderJobPickerClick()
{
    // The key handler calls this whenever the job field has the focus, so mode and enabled state
    // are tested here.
    if (data_->Mode() != POCardMode::Inquiry && HeaderJob->isEnabled())
        PickJob(this, data_->POHeader, RunDialog);
}

void TPOCard::ScratchPadClick()
{
    // The same key opens and closes the pad; on opening it is placed by the current cell, measured
    // in the card's coordinates.
    if (ScratchPadPopup->isVisible()) {
        ScratchPadPopup->Collapse();
        return;
    }
    ScratchPadPopup->Expand(TPOScratchPad::CurrentCellRect(*PODetailGrid, *this));
}

void TPOCard::NotesClick()
{
    // Each BeginNoteWork needs its EndNoteWork, so the closing call is made on both paths: after a
    // choice or a cancelled dialog, and before an exception is passed on.
    data_->BeginNoteWork();
    const auto back = [this] { data_->EndNoteWork(); };
    try {
        TPONoteSelect select(this);
        if (RunDialog(select) == QDialog::Accepted) {
            // Index 0 is the note of the order; any other choice means the current line.
            if (select.NoteIndex() == 0)
                HeaderNoteClick();
            else
                LineNoteClick();
        }
    } catch (...) {
        back();
        throw;
    }
    back();
}

void TPOCard::HeaderNoteClick()
{
    EditOrderHeaderNote(this, data_->POHeader,
        { QStringLiteral("Order Note (F2 to Close)"), QStringLiteral("Edit Rich Text"), 2048, true },
        RunDialog);
    // The editor may leave the header in edit state; posting stores the note and, through
    // AfterPost, also refreshes the totals.
    if (data_->POHeader.State() == TDataSetState::dsEdit)
        data_->POHeader.Post();
}

void TPOCard::LineNoteClick()
{
    // A note needs a line with a positive number; with 0, or with no line at all, the editor does
    // not open.
    if (data_->PODetail.IsEmpty()
        || data_->PODetail.FieldByName(QStringLiteral("polineno")).AsLargeInt() <= 0)
        return;
    // The editor is handed over as a callback, so that StoreLineNotes decides when it runs and can
    // work around it.
    data_->StoreLineNotes([this] { EditOrderLineNote(this, data_->dsPODetail, RunDialog); });
}

void TPOCard::FinishClick()
{
    // If Finish throws, accept is not reached and the card stays open with its data. Otherwise
    // accept leads into done, which does the closing work.
    data_->Finish();
    accept();
}

void TPOCard::done(int result)
{
    if (!closed_) {
        // Set before the work, so that a failure in saving or closing down is not repeated: the
        // next attempt goes straight to QDialog::done.
        closed_ = true;
        PODetailGrid->SaveLayout();
        data_->CloseDown();
    }
    QDialog::done(result);
}

// Closing the window itself does not pass through done here, as QDialog::closeEvent is not called,
// so the same work is repeated under the same flag. Whichever way comes first does it, and the
// other finds closed_ set.
void TPOCard::closeEvent(QCloseEvent* event)
{
    guarded([this] {
        if (!closed_) {
            closed_ = true;
            PODetailGrid->SaveLayout();
            data_->CloseDown();
        }
    });
    event->accept();
}
