/*
 * Builds the return authority window and connects it to data_, which holds the tables and does the
 * work. Controls are bound to the header's data source, so typed values reach the record without
 * code here, while buttons and tool bar actions run guarded. In the other direction data_ calls
 * back through the RAEntryView methods and the line hooks. The constructor creates the controls
 * and sets the hooks before it opens the data, because these callbacks use the controls. data_
 * receives the window before its controls exist, so view methods that touch a control test for
 * null first.
 */
#include "returns/forms/URAEntry.h"

#include <tuple>

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQTXDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "orders/forms/LinePickers.h"
#include "orders/forms/UPOEntrySupplierDetails.h"
#include "platform/ui/ToolBar.h"
#include "returns/forms/URAEntryPrintDialog.h"
#include "shell/UserRights.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"

namespace {

TDBEdit* boundEdit(QWidget* parent, TDataSource& source, const char* field)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(QLatin1String(field));
    return edit;
}

TDBDateEdit* boundDate(QWidget* parent, TDataSource& source, const char* field)
{
    auto* edit = new TDBDateEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(QLatin1String(field));
    return edit;
}

// A page of two form columns side by side.
std::tuple<QWidget*, QFormLayout*, QFormLayout*> twoColumnPage(QWidget* parent)
{
    // Both columns get stretch 1 and so share the width equally. The caller receives the page to
    // put into the tabs and the two form layouts to add rows to; the page owns the layouts.
    auto* page = new QWidget(parent);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return { page, left, right };
}

// A cursor of its own on a shared table (the host's), so that the shared
// table's position and ranges stay as they are.
void openCopyOf(TtbTable& cursor, const TtbTable& shared)
{
    // Database and table name are taken from the shared table, so the copy reads the same data. It
    // is read-only because it only feeds a drop-down list.
    cursor.SetDatabase(shared.Database());
    cursor.SetTableName(shared.TableName());
    cursor.SetReadOnly(true);
    cursor.Open();
}

}

// The order of the steps matters. Pages and grid come first because the hooks and HeaderChanged
// use them, and the hooks are in place before data_->Open(). The line fields get their titles and
// tags before ShowLineColumns, whose default layout decides by tag which fields to show.
TRAEntry::TRAEntry(QWidget* parent)
    : QWidget(parent)
    , data_(std::make_unique<RAEntryData>(QZDM->KQDATA, *this))
{
    setObjectName(QStringLiteral("RAEntry"));
    setWindowTitle(QStringLiteral("Return Authority Entry"));
    resize(671, 422);
    move(2, y());
    auto* layout = new QVBoxLayout(this);
    CreateToolBar();
    layout->addWidget(Tools);
    Pages = new QTabWidget(this);
    Pages->addTab(CreateGeneralPage(), QStringLiteral("&General"));
    Pages->addTab(CreateDefaultsPage(), QStringLiteral("&Defaults"));
    // The vertical Maximum policy stops the pages from growing beyond their size hint, so extra
    // height goes to the line grid, which has the stretch.
    Pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(Pages);
    CreateGrid();
    layout->addWidget(LineGrid, 1);

    RALineHooks& hooks = data_->LineHooks;
    hooks.CarriedFields = [this] { return CarriedLineFields(); };
    hooks.FocusLineColumn = [this](const QString& field) {
        LineGrid->SetSelectedField(field);
        LineGrid->setFocus();
    };
    hooks.ShowLineColumn = [this](const QString& field) {
        if (TField* line = data_->RADetail.FindField(field); line && !line->Visible()) {
            line->SetVisible(true);
            ShowLineColumns();
        }
    };
    hooks.ShowTotals = [this](double amount, double tax) { ShowTotals(amount, tax); };
    // Without the item entry right the hook stays empty: an unknown item is refused.
    if (UserHasRight(QStringLiteral("po8")))
        hooks.AddItem = [this](const QString& itemCode) { return AddItemClick(itemCode); };
    // False means that the job was not added, either because there is no job data module or
    // because the dialog was cancelled. NewJobCode is set before the dialog is constructed.
    hooks.AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    // The null test comes first, so CreateExtra is not reached and the module not dereferenced
    // when KQJCDM is missing.
    hooks.AddExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
    BindPickers();
    data_->Open();
    PrepareLineFields();
    ShowLineColumns();
    ReplaceRichEditColumns(*this, UseRichText);
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    // Shows the status, the commit caption and the totals of the RA that is current after opening;
    // an earlier call would have returned without effect while the header was closed.
    HeaderChanged();
    FocusVendor();
}

TRAEntry::~TRAEntry()
{
    guarded([this] { SaveFormPlacement(*this); });
}

// The controls are bound here although the constructor opens the data later. Rows that depend on a
// host module are left out when that module is absent.
QWidget* TRAEntry::CreateGeneralPage()
{
    TDataSource& header = data_->dsRAHeader;
    auto [page, left, right] = twoColumnPage(this);

    auto* numberRow = new QHBoxLayout;
    RANumberEdit = boundEdit(page, header, "ranumber");
    // Number and vendor name are for display: read-only stops typing, and without a focus policy
    // the Tab key skips them.
    RANumberEdit->setReadOnly(true);
    RANumberEdit->setFocusPolicy(Qt::NoFocus);
    NewButton = new QPushButton(QStringLiteral("New"), page);
    connect(NewButton, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    numberRow->addWidget(RANumberEdit);
    numberRow->addWidget(NewButton);
    left->addRow(QStringLiteral("RA Number"), numberRow);

    auto* vendorRow = new QHBoxLayout;
    Vendor = boundEdit(page, header, "vendor");
    VendorLstBtn = new QPushButton(QStringLiteral("..."), page);
    VendorLstBtn->setMaximumWidth(30);
    connect(VendorLstBtn, &QPushButton::clicked, this, [this] { guarded([this] { VendorLookupClick(); }); });
    VendorDetailsBtn = new QPushButton(QStringLiteral("Vendor Details"), page);
    connect(
        VendorDetailsBtn, &QPushButton::clicked, this, [this] { guarded([this] { VendorDetailsClick(); }); });
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLstBtn);
    vendorRow->addWidget(VendorDetailsBtn);
    left->addRow(QStringLiteral("Vendor"), vendorRow);
    VendorName = boundEdit(page, header, "vendorname");
    VendorName->setReadOnly(true);
    VendorName->setFocusPolicy(Qt::NoFocus);
    left->addRow(QString(), VendorName);
    left->addRow(QStringLiteral("Description"), boundEdit(page, header, "desc"));

    right->addRow(QStringLiteral("RA Date"), boundDate(page, header, "radate"));
    right->addRow(QStringLiteral("Return Date"), boundDate(page, header, "returndate"));
    TDBEdit* vendorRef = boundEdit(page, header, "vendorref");
    // In picture syntax # stands for a digit, ? for a letter, * for repetition and brackets for an
    // optional part. The mask thus takes alternating runs of digits and letters: 12AB7 passes as
    // digits, letters, digit, while a hyphen fits no part.
    vendorRef->SetPicture(
        QStringLiteral("[*#][*?][*#][*?][*#][*?][*#][*?][*#][*?][*#][*?][*#][*?][*#][*?][*#][*?]"));
    right->addRow(QStringLiteral("Vendor Ref"), vendorRef);
    // Without the host's payables module there is no list of approvers, so the row is missing
    // altogether. The list has its own cursor, as browsing it must not move the host's table.
    if (KQAPDM != nullptr) {
        openCopyOf(approvals_, KQAPDM->Approvals);
        auto* requested = new TDBLookupCombo(page);
        requested->SetDataSource(&header);
        requested->SetDataField(QStringLiteral("requestedby"));
        requested->SetLookupSource(&dsApprovals_);
        requested->LookupField = QStringLiteral("AUTH");
        requested->SetSelected({ QStringLiteral("AUTH\t10\tCode"), QStringLiteral("ANAME\t30\tName") });
        right->addRow(QStringLiteral("Requested by"), requested);
    }
    StatusText = new QLabel(page);
    right->addRow(QStringLiteral("Status"), StatusText);

    // The search table is only set up here. It is opened when the list first drops down, so the
    // window does not wait for it.
    searchRAs_.SetDatabase(&QZDM->KQDATA);
    searchRAs_.SetTableName(QStringLiteral("raheader"));
    searchRAs_.SetReadOnly(true);
    SearchOrders = new TDBLookupCombo(page);
    SearchOrders->SetLookupSource(&dsSearchRAs_);
    SearchOrders->LookupField = QStringLiteral("ranumber");
    SearchOrders->SetSelected({ QStringLiteral("ranumber\t12\tRA Number"),
        QStringLiteral("vendor\t10\tVendor"), QStringLiteral("radate\t10\tRA Date"),
        QStringLiteral("amount\t12\tAmount"), QStringLiteral("job\t10\tJob"),
        QStringLiteral("returndate\t10\tReturn Date"), QStringLiteral("status\t6\tStatus") });
    // From the second drop-down on the table is already open and is refreshed instead, so that RAs
    // stored in the meantime appear in the list.
    SearchOrders->OnDropDown = [this] {
        if (searchRAs_.Active())
            searchRAs_.Refresh();
        else
            searchRAs_.Open();
    };
    // A list closed without a choice reports false and leaves the current RA on screen. The
    // control is not bound to the header, so a choice only navigates and changes no field.
    connect(SearchOrders, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { data_->ShowRA(SearchOrders->Value()); });
    });
    right->addRow(QStringLiteral("Search existing orders"), SearchOrders);
    return page;
}

// Runs before the constructor's data_->Open(), yet it looks up the header's job field by name, so
// the header's fields must be defined by then.
QWidget* TRAEntry::CreateDefaultsPage()
{
    TDataSource& header = data_->dsRAHeader;
    auto [page, left, right] = twoColumnPage(this);
    if (TaxInUse() && KQTXDM != nullptr) {
        openCopyOf(taxGroups_, KQTXDM->TAXGROUPS);
        auto* taxGroup = new TDBLookupCombo(page);
        taxGroup->SetDataSource(&header);
        taxGroup->SetDataField(QStringLiteral("taxgroup"));
        taxGroup->SetLookupSource(&dsTaxGroups_);
        taxGroup->LookupField = QStringLiteral("GGROUP");
        taxGroup->SetSelected({ QStringLiteral("GGROUP\t6\tGGROUP"), QStringLiteral("GDESC\t30\tGDESC") });
        left->addRow(QStringLiteral("Tax Group"), taxGroup);
    }
    left->addRow(QStringLiteral("FOB Point"), boundEdit(page, header, "fob"));
    left->addRow(QStringLiteral("Ship Via"), boundEdit(page, header, "shipvia"));
    left->addRow(QStringLiteral("Terms"), boundEdit(page, header, "raterms"));
    // These captions remain wherever the company has none of its own.
    QStringList captions = { QStringLiteral("User 1"), QStringLiteral("User 2"), QStringLiteral("User 3"),
        QStringLiteral("User 4") };
    {
        TtbTable sysdesc(&QZDM->KQDATA);
        sysdesc.SetTableName(QStringLiteral("sysdesc"));
        sysdesc.Open();
        // An empty table ends the loop at once and a blank caption is skipped, so the default
        // stays. For i = 1, a rahuser2 of "Buyer" replaces "User 2" as the label of the edit bound
        // to rhuser2 below.
        for (int i = 0; i < 4 && !sysdesc.IsEmpty(); ++i) {
            const QString caption
                = sysdesc.FieldByName(QStringLiteral("rahuser%1").arg(i + 1)).AsString().trimmed();
            if (!caption.isEmpty())
                captions[i] = caption;
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The byte array is a named variable because boundEdit takes a bare pointer, which must
        // stay valid during the call.
        const QByteArray field = QStringLiteral("rhuser%1").arg(i + 1).toLatin1();
        left->addRow(captions[i], boundEdit(page, header, field.constData()));
    }
    Job = boundEdit(page, header, "job");
    ShowJobAsTheHost(*Job, data_->RAHeader.FieldByName(QStringLiteral("job")));
    Job->setVisible(JCPresent);
    right->addRow(QStringLiteral("Delivery Information: Job"), Job);
    // The second address line has an empty caption, so it reads as a continuation of the first.
    for (const auto& [caption, field] : { std::pair { "Address", "jobadd1" }, { "", "jobadd2" },
             { "City", "jobadd3" }, { "State", "jobaddstate" }, { "Zip", "jobaddzip" } })
        right->addRow(QLatin1String(caption), boundEdit(page, header, field));
    TDBEdit* operatorEdit = boundEdit(page, header, "operator");
    operatorEdit->setReadOnly(true);
    right->addRow(QStringLiteral("Operator"), operatorEdit);
    return page;
}

void TRAEntry::CreateToolBar()
{
    Tools = new TToolBar(this);
    // The step is copied into the connection, since it runs long after this function has returned.
    // The action is returned so that the caller can add a shortcut or keep the pointer.
    const auto action = [this](const QString& text, auto step) {
        QAction* a = Tools->addAction(text);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("&Finish"), [this] { FinishClick(); })->setShortcut(Qt::Key_F3);
    // This action and the commit action are kept in members because SetNewButtonsEnabled and
    // HeaderChanged alter them later.
    NewAction = action(QStringLiteral("&New"), [this] { NewClick(); });
    NewAction->setShortcut(Qt::Key_F11);
    action(QStringLiteral("First"), [this] { data_->GoFirst(); });
    action(QStringLiteral("Previous"), [this] { data_->GoPrior(); })->setShortcut(Qt::Key_F7);
    action(QStringLiteral("Next"), [this] { data_->GoNext(); })->setShortcut(Qt::Key_F8);
    action(QStringLiteral("Last"), [this] { data_->GoLast(); });
    action(QStringLiteral("&Print"), [this] { PrintClick(); });
    CommitAction = action(QStringLiteral("&Commit"), [this] { CommitClick(); });
    action(QStringLiteral("&Delete"), [this] { DeleteClick(); });
    action(QStringLiteral("Cop&y"), [this] { CopyClick(); });
    action(QStringLiteral("N&otes"), [this] { NotesClick(); })->setShortcut(Qt::Key_F9);
    action(QStringLiteral("&Help"), [] { ShowHelpContext(6201); });
}

// --- buttons ------------------------------------------------------------------------

void TRAEntry::NewClick()
{
    // If saving throws, NewRA is not reached, so a failed save does not go on to start another RA.
    data_->SavePending();
    data_->NewRA();
}

void TRAEntry::FinishClick() { CloseMdiChild(*this); }

void TRAEntry::CommitClick() { data_->CommitClick(); }

void TRAEntry::DeleteClick() { data_->DeleteRA(); }

void TRAEntry::PrintClick()
{
    // The dialog is given only the window and the RA number, so the edits still pending are saved
    // before it is built.
    data_->SavePending();
    TRAEntryPrintDialog dialog(this, data_->RANumber());
    RunDialog(dialog);
}

// The picker leaves its choice in the global LookupVendorCode, which is read only after
// acceptance. Cancelling returns before Edit, so the header is not put into edit state for
// nothing.
void TRAEntry::VendorLookupClick()
{
    if (KQAPDM == nullptr)
        return;
    TVendorLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    data_->RAHeader.Edit();
    data_->RAHeader.FieldByName(QStringLiteral("vendor")).SetAsString(LookupVendorCode);
}

void TRAEntry::VendorDetailsClick() { OpenVendorDetails(); }

// Reached from the button and, through RAEntryView, from data_. An RA of status 1 can be edited in
// the dialog; from status 2 on it is shown read-only.
void TRAEntry::OpenVendorDetails()
{
    TtbTable& header = data_->RAHeader;
    SupplierDetailsRequest request;
    request.header = &data_->dsRAHeader;
    request.vendor = header.FieldByName(QStringLiteral("vendor")).AsString();
    // Past open the RA is with the vendor: its name and address stay as sent.
    request.readOnly = header.FieldByName(QStringLiteral("status")).AsInteger() > 1;
    // The list must be filled before chooseAddress is built, because that lambda takes its own
    // copy of it at that moment.
    request.fields = { QStringLiteral("vendorname"), QStringLiteral("vadd1"), QStringLiteral("vadd2"),
        QStringLiteral("vadd3"), QStringLiteral("vaddstate"), QStringLiteral("vaddzip"),
        QStringLiteral("vfax"), QStringLiteral("vphone"), QStringLiteral("vemail") };
    // The address goes into the header being edited; the header's own store
    // keeps it with the rest of the RA.
    request.chooseAddress = [&header, fields = request.fields](const AlternateAddress& address) {
        // Only a header at rest needs Edit; one already in edit or insert state goes on with the
        // values entered so far.
        if (header.State() == TDataSetState::dsBrowse)
            header.Edit();
        PutAlternateAddress(header, address, fields);
    };
    // Hands on the window's own dialog runner, so a replacement set by a test also covers the
    // dialogs opened from there.
    request.run = RunDialog;
    ShowSupplierDetails(this, QZDM->KQDATA, request);
}

// --- view --------------------------------------------------------------------------

void TRAEntry::ShowGeneralPage()
{
    // Index 0 is the general page because the constructor adds it first.
    if (Pages != nullptr)
        Pages->setCurrentIndex(0);
}

void TRAEntry::FocusVendor()
{
    if (Vendor != nullptr)
        Vendor->setFocus();
}

// New exists twice, as a push button beside the number and as a tool bar action, and both must
// agree.
void TRAEntry::SetNewButtonsEnabled(bool enabled)
{
    if (NewButton != nullptr)
        NewButton->setEnabled(enabled);
    if (NewAction != nullptr)
        NewAction->setEnabled(enabled);
}

// Two conditions protect the calls below. The tool bar is built before StatusText, so a non-null
// label implies that CommitAction exists. LineGrid, which ShowTotals uses, is created after the
// label but before the constructor opens the data, and the test for an active header covers that
// gap.
void TRAEntry::HeaderChanged()
{
    if (StatusText == nullptr || !data_->RAHeader.Active())
        return;
    StatusText->setText(RAStatusText(data_->Status()));
    CommitAction->setText(RAEntryData::CommitCaption(data_->Status()));
    ShowTotals(data_->RAHeader.FieldByName(QStringLiteral("amount")).AsFloat(),
        data_->RAHeader.FieldByName(QStringLiteral("taxamt")).AsFloat());
}

void TRAEntry::closeEvent(QCloseEvent* event)
{
    // The closing work belongs to data_; closedDown_ lives in the window so that it carries over
    // from one close event to the next.
    closeOnce(event, closedDown_, [this] { data_->CloseDown(); });
}
