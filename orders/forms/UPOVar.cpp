/*
 * Runs the change order window: it builds the pages, line grid and totals bar, binds them to the
 * datasets of data_ and turns clicks and keys into calls on data_. The flow goes both ways, as
 * data_ is given this window at construction and the Show methods write numbers, totals and states
 * into the controls. The buttons that create, delete or commit refresh the status texts
 * afterwards. Closing stores the totals setting, closes the data down and then sends the queued
 * approval mails.
 */
#include "orders/forms/UPOVar.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/GridCaptions.h"
#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "data/host/forms/UJobLookup.h"
#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "orders/ChangeOrderMails.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/forms/LinePickers.h"
#include "orders/OrderRecords.h"
#include "orders/forms/UMaintainLists.h"
#include "orders/forms/UPOEntryApprovals.h"
#include "orders/forms/UPOVarPrintDialog.h"
#include "orders/forms/UPOVarSupplierDetails.h"
#include "orders/forms/USubcontractPages.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

namespace {

constexpr int povarHelpContext = 1260;
// Holds the Totals value: the constructor reads it and closeEvent writes it, with 0 for a visible
// totals bar and 1 for a hidden one.
const QString totalsSection = QStringLiteral("\\Software\\Quorvel\\POVar");

TDBEdit* povarEdit(QWidget* parent, TDataSource& source, const char* field, bool readOnly = false)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(QLatin1String(field));
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

TDBDateEdit* povarDate(QWidget* parent, TDataSource& source, const char* field)
{
    auto* edit = new TDBDateEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(QLatin1String(field));
    return edit;
}

}

// The term's first letter is raised, the rest kept and an s added: change order gives Enter Change
// orders. A blank term gives the fixed caption.
QString TPOVar::CaptionFor(const QString& changeOrderTerm)
{
    const QString term = changeOrderTerm.trimmed();
    if (term.isEmpty())
        return QStringLiteral("Change Order  Entry");
    return QStringLiteral("Enter ") + term.left(1).toUpper() + term.mid(1) + QStringLiteral("s");
}

// Needs QZDM to exist. The order of the steps matters: the callbacks and controls come before
// data_->Open(), and the grid comes before SetTotalsBar, which switches its footer.
TPOVar::TPOVar(QWidget* parent)
    : QWidget(parent)
    , data_(std::make_unique<POVarData>(QZDM->KQDATA, *this))
{
    const HourglassCursor hourglass;
    setObjectName(QStringLiteral("POVar"));
    setWindowTitle(CaptionFor(ChangeOrderTerm));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", povarHelpContext);
    DefaultFormHeight = 420;
    DefaultFormWidth = 670;
    DefaultFormLeft = 2;
    data_->AddJob = [this](const QString& job) { return AddJobThroughDialog(job, this, RunDialog); };
    // Without the host's job module the answer is false and no extra is created.
    data_->AddExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
    // Asks for an approval decision; a cancelled dialog gives nullopt, which differs from any
    // decision made. The decision is read while the dialog still lives. A null approvals table is
    // passed when the host module is absent.
    data_->ApprovalDialog = [this](const QString& commitID) -> std::optional<orders::ApprovalDecision> {
        TPOEntryApprovals dialog(this, KQAPDM != nullptr ? &KQAPDM->Approvals : nullptr, commitID);
        if (RunDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Decision();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    CreateToolBar();
    layout->addWidget(Tools);
    Pages = new QTabWidget(this);
    Pages->addTab(CreateGeneralPage(), QStringLiteral("&General"));
    Pages->addTab(CreateDefaultsPage(), QStringLiteral("De&faults"));
    SubcontractPages = new TSubcontractPages(*Pages, data_->dspoheadsd, this);
    Pages->addTab(CreateCustomFieldsPage(), QStringLiteral("Custom Fields"));
    Pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A click on a tab, even the current one, stores a pending edit of the subcontract header, so
    // the edit does not stay open behind another page. A closed table or one in browse state is
    // left alone.
    connect(Pages, &QTabWidget::tabBarClicked, this, [this](int) {
        guarded([this] {
            if (data_->poheadsd.Active() && data_->poheadsd.State() != TDataSetState::dsBrowse)
                data_->poheadsd.Post();
        });
    });
    layout->addWidget(Pages);
    CreateGrid();
    layout->addWidget(PODetGrid, 1);
    CreateTotalsBar();
    layout->addWidget(TotalsBar);

    // From here data_ may call back into the window, so the controls its Show methods fill have to
    // exist.
    data_->Open();
    {
        TRegistry registry;
        // A missing key, a missing value and 0 all show the bar, so a user without a stored choice
        // sees it; another value moves the totals into the grid's footer.
        SetTotalsBar(!registry.OpenKeyReadOnly(totalsSection)
            || !registry.ValueExists(QStringLiteral("Totals"))
            || registry.ReadString(QStringLiteral("Totals")) == QLatin1String("0"));
    }
    BindKeys();
    if (UseAdvancedApproval)
        ApprovalsAction->setToolTip(QStringLiteral("Change approval status."));
    PrepareLineFields();
    ShowLineColumns();
    ReplaceRichEditColumns(*this, UseRichText);
    ShowTypePanels(QString());
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    FocusOrderBox();
}

TPOVar::~TPOVar()
{
    // guarded keeps a failed save from throwing out of the destructor, which would end the
    // program.
    guarded([this] { SaveFormPlacement(*this); });
}

// Builds the page with order, vendor and change order. The two list boxes are not bound to a
// header field: they pass the chosen number to data_, and ShowOrderNumber and
// ShowChangeOrderNumber write the current number back.
QWidget* TPOVar::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    TDataSource& header = data_->dsPOVar;

    auto* orderRow = new QHBoxLayout;
    POLst = new TDBLookupCombo(page);
    POLst->setObjectName(QStringLiteral("POLst"));
    POLst->SetLookupSource(&data_->dsListPO);
    POLst->LookupField = QStringLiteral("ponumber");
    POLst->SetSelected({ QStringLiteral("ponumber\t12\tPO Number"),
        QStringLiteral("supname\t30\tVendor Name"), QStringLiteral("podate\t10\tPODate"),
        QStringLiteral("Status\t12\tStatus"), QStringLiteral("POTypeDesc\t16\tOrder Type") });
    POLst->OnDropDown = [this] { data_->ListPO.Refresh(); };
    // An order is reached in two ways: a row accepted in the list goes to ChooseOrder, and a
    // number typed before leaving the box goes to OrderBoxExit. A list closed without a choice
    // changes nothing here.
    connect(POLst, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { data_->ChooseOrder(POLst->Value().trimmed()); });
    });
    connect(POLst, &TDBLookupCombo::exited, this, [this] { guarded([this] { OrderBoxExit(); }); });
    auto* findPO = new QPushButton(QStringLiteral("..."), page);
    findPO->setToolTip(QStringLiteral("Search existing orders"));
    findPO->setMaximumWidth(30);
    connect(findPO, &QPushButton::clicked, this, [this] {
        guarded([this] {
            POLst->setFocus();
            POLst->DropDown();
        });
    });
    auto* newButton = new QPushButton(QStringLiteral("New"), page);
    newButton->setToolTip(QStringLiteral("New change order"));
    connect(newButton, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    orderRow->addWidget(POLst, 1);
    orderRow->addWidget(findPO);
    orderRow->addWidget(newButton);
    left->addRow(QStringLiteral("PO Number"), orderRow);

    auto* vendorRow = new QHBoxLayout;
    TDBEdit* vendor = povarEdit(page, data_->dspoheader, "supplier", true);
    vendor->setMinimumWidth(vendor->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
    vendorRow->addWidget(vendor);
    vendorName_ = new QLabel(page);
    vendorRow->addWidget(vendorName_, 1);
    auto* details = new QPushButton(QStringLiteral("Vendor Details"), page);
    connect(details, &QPushButton::clicked, this, [this] { guarded([this] { VendorDetailsClick(); }); });
    vendorRow->addWidget(details);
    left->addRow(QStringLiteral("Vendor"), vendorRow);

    auto* changeOrderRow = new QHBoxLayout;
    VarLst = new TDBLookupCombo(page);
    VarLst->setObjectName(QStringLiteral("VarLst"));
    // The list reads POV1 while the edits below are bound to POVar, so scrolling through the list
    // does not move the change order being edited.
    VarLst->SetLookupSource(&data_->dsPOV1);
    VarLst->LookupField = QStringLiteral("povarno");
    VarLst->SetSelected({ QStringLiteral("povarno\t6\tCO No"), QStringLiteral("vardesc\t30\tDescription"),
        QStringLiteral("CStatus\t10\tStatus"), QStringLiteral("povardate\t10\tCO Date"),
        QStringLiteral("povaramount\t12\tCO Amount") });
    // A typed whole number is looked up right-justified.
    VarLst->Search = [](TDataSet& list, const QString& text) {
        // The callback returns true with list on the row found; that position is the result. An
        // empty text matches the first row, since any number starts with it.
        const QString typed = text.trimmed();
        bool whole = false;
        // A number beyond the range of int fails to convert and is searched like text.
        typed.toInt(&whole);
        // Whole numbers start with nine blanks and go down to none, other text the other way. For
        // 1 in a list right-justified to ten characters, nine blanks and 1 match change order 1;
        // eight blanks and 1, which would fit 10 to 19, are tried later. Going upwards would reach
        // the longer numbers first.
        for (int blanks = whole ? 9 : 0; blanks >= 0 && blanks <= 9; whole ? --blanks : ++blanks) {
            const QString key = QString(blanks, QLatin1Char(' ')) + typed;
            for (list.First(); !list.Eof(); list.Next())
                if (list.FieldByName(QStringLiteral("povarno")).AsString().startsWith(key))
                    return true;
        }
        return false;
    };
    VarLst->OnDropDown = [this] { data_->POV1.Refresh(); };
    connect(VarLst, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { data_->ChooseChangeOrder(VarLst->Value()); });
    });
    auto* findCO = new QPushButton(QStringLiteral("..."), page);
    findCO->setToolTip(QStringLiteral("Search change orders"));
    findCO->setMaximumWidth(30);
    connect(findCO, &QPushButton::clicked, this, [this] { guarded([this] { VarLst->DropDown(); }); });
    changeOrderRow->addWidget(VarLst, 1);
    changeOrderRow->addWidget(findCO);
    left->addRow(QStringLiteral("Chg Ord No."), changeOrderRow);
    Description = povarEdit(page, header, "vardesc");
    left->addRow(QStringLiteral("Description"), Description);
    auto* dates = new QHBoxLayout;
    dates->addWidget(povarDate(page, header, "povardate"));
    dates->addWidget(new QLabel(QStringLiteral("Delivery Date"), page));
    dates->addWidget(povarDate(page, header, "deliverydate"));
    left->addRow(QStringLiteral("Date"), dates);
    // Without the host module there is no approvals list to choose from, so the row is left out.
    if (KQAPDM != nullptr)
        left->addRow(QStringLiteral("Requested by"), ApprovalsLookup(page, header, "requestedby"));

    right->addRow(
        CompanyCaption(QStringLiteral("requisitionn")), povarEdit(page, header, "requistionno"));
    right->addRow(QStringLiteral("Location"), povarEdit(page, data_->dspoheader, "stocklocation", true));
    right->addRow(QStringLiteral("Retainage"), povarEdit(page, data_->dspoheader, "retrule", true));
    priceList_ = povarEdit(page, data_->dspohmisc, "pricelist");
    right->addRow(QStringLiteral("Price List"), priceList_);
    {
        // The first control record decides whether price lists are shown; the edit is still built,
        // and its row is hidden with the caption.
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        const bool shown = QZDM->POCtl.FieldByName(QStringLiteral("showpricelists")).AsBoolean();
        right->setRowVisible(priceList_, shown);
    }
    orderType_ = new QLabel(page);
    orderType_->setEnabled(false);
    right->addRow(QStringLiteral("Order Type"), orderType_);
    commitStatus_ = new QLabel(page);
    right->addRow(QStringLiteral("Commit Status"), commitStatus_);
    approvalStatus_ = new QLabel(page);
    right->addRow(QStringLiteral("Approval Status"), approvalStatus_);
    auto* reporting = new TDBComboBox(page);
    reporting->SetDataSource(&header);
    reporting->SetDataField(QStringLiteral("status"));
    QStringList choices;
    // Relies on the statuses from Pending to Denied having consecutive numbers. A choice is made
    // of the name shown, a tab and the number stored in status.
    for (int status = orders::ReportingStatus::Pending; status <= orders::ReportingStatus::Denied; ++status)
        choices << orders::ReportingStatusName(status) + QLatin1Char('\t') + QString::number(status);
    reporting->SetItems(choices);
    ReportingStatus = reporting;
    right->addRow(QStringLiteral("Reporting Status"), ReportingStatus);
    // Kept so that ShowTypePanels can hide the whole reporting row, caption included.
    statusForm_ = right;

    BlanketPanel = new QWidget(page);
    auto* blanket = new QFormLayout(BlanketPanel);
    blanket->addRow(
        QStringLiteral("Blanket Value"), povarEdit(BlanketPanel, data_->dspoheader, "blanketamt", true));
    blanket->addRow(
        QStringLiteral("Used Value"), povarEdit(BlanketPanel, data_->dspoheader, "poorigamount", true));
    blanketBalance_ = new QLabel(BlanketPanel);
    blanket->addRow(QStringLiteral("Balance"), blanketBalance_);
    right->addRow(BlanketPanel);
    return page;
}

// Builds the defaults page. Most of its edits are bound to the order header itself, not to the
// change order, so a change here affects the order; Authorization, Committer and Operator belong
// to the change order.
QWidget* TPOVar::CreateDefaultsPage()
{
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    auto* middle = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    columns->addLayout(right, 1);
    TDataSource& order = data_->dspoheader;
    TDBEdit* taxGroup = povarEdit(page, order, "taxgroup", !TaxInUse());
    left->addRow(QStringLiteral("Tax Group"), taxGroup);
    left->addRow(QStringLiteral("Terms"), povarEdit(page, order, "poterms"));
    // i = 1 pairs the caption pouser1 with the field s1, and so on to 4. The field's byte array is
    // a named local because povarEdit takes a bare pointer into it.
    for (int i = 1; i <= 4; ++i) {
        const QByteArray caption = QStringLiteral("pouser%1").arg(i).toLatin1();
        const QByteArray field = QStringLiteral("s%1").arg(i).toLatin1();
        left->addRow(CompanyCaption(QLatin1String(caption)),
            povarEdit(page, order, field.constData()));
    }
    // Builds a row of edit and list button. The click handler runs after this method has returned,
    // so it captures only this and a copy of maintain, none of the locals.
    const auto listRow
        = [this, page, middle, &order](const QString& caption, const char* field, auto maintain) {
              auto* row = new QHBoxLayout;
              row->addWidget(povarEdit(page, order, field), 1);
              auto* button = new QPushButton(QStringLiteral("..."), page);
              button->setMaximumWidth(30);
              connect(button, &QPushButton::clicked, this,
                  [this, maintain] { guarded([this, maintain] { maintain(this); }); });
              row->addWidget(button);
              middle->addRow(caption, row);
          };
    listRow(QStringLiteral("FOB"), "fob", [](QWidget* owner) {
        TMaintainFOB dialog(QZDM->KQDATA, owner);
        dialog.exec();
        QZDM->pofob.Refresh();
    });
    listRow(QStringLiteral("Ship Via"), "shipvia", [](QWidget* owner) {
        TMaintainShipVia dialog(QZDM->KQDATA, owner);
        dialog.exec();
        QZDM->poshpvia.Refresh();
    });
    auto* jobRow = new QHBoxLayout;
    DeliverToJob = povarEdit(page, order, "job");
    ShowJobAsTheHost(*DeliverToJob, data_->poheader.FieldByName(QStringLiteral("job")));
    DeliverToJob->setObjectName(QStringLiteral("DeliverToJob"));
    jobRow->addWidget(DeliverToJob, 1);
    DeliverToJobButton = new QPushButton(QStringLiteral("..."), page);
    DeliverToJobButton->setMaximumWidth(30);
    DeliverToJobButton->setEnabled(JCPresent);
    connect(DeliverToJobButton, &QPushButton::clicked, this,
        [this] { guarded([this] { DeliverToJobPickerClick(); }); });
    jobRow->addWidget(DeliverToJobButton);
    middle->addRow(QStringLiteral("Deliver to Job"), jobRow);
    for (const auto& [caption, field] : { std::pair { "Address", "jobadd1" }, { "", "jobadd2" },
             { "City", "jobadd3" }, { "State", "jobstate" }, { "Zip", "jobzip" } })
        middle->addRow(QLatin1String(caption), povarEdit(page, order, field));
    // Authorization and committer are codes of the host's approvals list.
    const auto approver = [this, page](const char* field) -> QWidget* {
        if (KQAPDM == nullptr)
            return povarEdit(page, data_->dsPOVar, field);
        return ApprovalsLookup(page, data_->dsPOVar, field);
    };
    right->addRow(QStringLiteral("Authorization"), approver("approvalID"));
    right->addRow(QStringLiteral("Committer"), approver("commitID"));
    right->addRow(QStringLiteral("Operator"), povarEdit(page, data_->dsPOVar, "operator", true));
    right->addRow(QStringLiteral("Approved by"), povarEdit(page, order, "approvedby", true));
    right->addRow(QStringLiteral("Committed by"), povarEdit(page, order, "committedby", true));
    return page;
}

// Needs KQAPDM, which the callers check. The boxes made here share approvals_, a read-only table
// opened on first use, so browsing in one does not move the cursor of the host module's own table.
TDBLookupCombo* TPOVar::ApprovalsLookup(QWidget* page, TDataSource& source, const char* field)
{
    if (!approvals_.Active()) {
        approvals_.SetDatabase(KQAPDM->Approvals.Database());
        approvals_.SetTableName(KQAPDM->Approvals.TableName());
        approvals_.SetReadOnly(true);
        approvals_.Open();
    }
    auto* box = new TDBLookupCombo(page);
    box->SetLookupSource(&dsApprovals_);
    box->LookupField = QStringLiteral("AUTH");
    box->setObjectName(QLatin1String(field));
    box->SetDataSource(&source);
    box->SetDataField(QLatin1String(field));
    box->SetSelected({ QStringLiteral("AUTH\t10\tCode"), QStringLiteral("ANAME\t30\tName") });
    return box;
}

void TPOVar::DeliverToJobPickerClick()
{
    // F4 calls this directly, past a disabled button, so the button's state is tested here.
    if (DeliverToJobButton->isEnabled())
        PickJob(this, data_->poheader, RunDialog);
}

QWidget* TPOVar::CreateCustomFieldsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("COCustomFields"));
    page->setToolTip(QStringLiteral("CO Custom Fields"));
    auto* form = new QFormLayout(page);
    const std::pair<const char*, const char*> fields[]
        = { { "a1", "couser1" }, { "a2", "couser2" }, { "m1", "couser3" }, { "m2", "couser4" },
              { "i1", "couser5" }, { "i2", "couser6" }, { "l1", "couser7" }, { "l2", "couser8" } };
    // The first letter of the field decides the control: l1 and l2 become check boxes, the others
    // edits. The label comes from the company's caption, so l1 is headed by the text for couser7.
    for (const auto& [field, caption] : fields) {
        const QString label = CompanyCaption(QLatin1String(caption));
        if (field[0] == 'l') {
            auto* box = new TDBCheckBox(page);
            box->SetDataSource(&data_->dsPOVar);
            box->SetDataField(QLatin1String(field));
            form->addRow(label, box);
        } else {
            form->addRow(label, povarEdit(page, data_->dsPOVar, field));
        }
    }
    return page;
}

void TPOVar::CreateToolBar()
{
    Tools = new TToolBar(this);
    const auto action = [this](const QString& text, const QString& hint, auto step) {
        QAction* a = Tools->addAction(text);
        a->setToolTip(hint.isEmpty() ? text : hint);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("&Finish"), QString(), [this] { FinishClick(); });
    NewAction = action(QStringLiteral("&New"), QStringLiteral("New change order"), [this] { NewClick(); });
    action(QStringLiteral("First"), QString(), [this] { data_->GoFirst(); });
    action(QStringLiteral("Previous"), QString(), [this] { data_->GoPrior(); });
    action(QStringLiteral("Next"), QString(), [this] { data_->GoNext(); });
    action(QStringLiteral("Last"), QString(), [this] { data_->GoLast(); });
    PrintAction = action(
        QStringLiteral("&Print"), QStringLiteral("Print the current change order"), [this] { PrintClick(); });
    ApprovalsAction = action(
        QStringLiteral("Approvals"), QStringLiteral("e-mail for Approval"), [this] { ApprovalsClick(); });
    CommitAction = action(QStringLiteral("&Commit"), QString(), [this] { CommitClick(); });
    DeleteAction = action(
        QStringLiteral("&Delete"), QStringLiteral("Delete Current Change Order"), [this] { DeleteClick(); });
    NotesAction
        = action(QStringLiteral("Notes"), QStringLiteral("Change order note"), [this] { NotesClick(); });
    action(QStringLiteral("Help"), QString(), [] { ShowHelpContext(povarHelpContext); });
}

void TPOVar::CreateTotalsBar()
{
    TotalsBar = new QWidget(this);
    auto* bar = new QHBoxLayout(TotalsBar);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("CO Amount"), TotalsBar));
    POVarAmount = new QLabel(TotalsBar);
    POVarAmount->setObjectName(QStringLiteral("POVarAmount"));
    bar->addWidget(POVarAmount);
    auto* taxCaption = new QLabel(QStringLiteral("Tax Total"), TotalsBar);
    bar->addWidget(taxCaption);
    TaxTotal = new QLabel(TotalsBar);
    bar->addWidget(TaxTotal);
    taxCaption->setVisible(TaxInUse());
    TaxTotal->setVisible(TaxInUse());
}

// The totals appear in the bar or in the grid's footer, never in both. PODetGrid and TotalsBar
// must exist. totalsShown_ is what closeEvent stores.
void TPOVar::SetTotalsBar(bool visible)
{
    totalsShown_ = visible;
    TotalsBar->setVisible(visible);
    PODetGrid->SetShowFooter(!visible);
}

void TPOVar::SwitchTotalsBar() { SetTotalsBar(!totalsShown_); }

// --- buttons ------------------------------------------------------------------------------

void TPOVar::NewClick()
{
    // A number standing in the order box wins over the loaded order, so New works for a number
    // just typed; with an empty box the loaded order is used.
    data_->NewChangeOrder(POLst->Value().isEmpty() ? data_->OrderNumber() : POLst->Value());
    ShowStatusTexts();
}

void TPOVar::FinishClick() { CloseMdiChild(*this); }

void TPOVar::DeleteClick()
{
    data_->DeleteChangeOrder();
    ShowStatusTexts();
}

void TPOVar::OrderBoxExit()
{
    const QString typed = POLst->Value();
    // Leaving the box without a change must not load the order again. Numbers are compared
    // trimmed, so blanks around them do not count as a change; without a chosen order the text is
    // passed on even if equal.
    if (typed.trimmed() == data_->OrderNumber().trimmed() && data_->OrderChosen())
        return;
    data_->OrderBoxExit(typed);
    ShowStatusTexts();
}

void TPOVar::ApprovalsClick()
{
    data_->SendApprvlClick();
    ShowStatusTexts();
}

// Serves the toolbar and, as a callback, the print dialog, so a commit made from there updates the
// status texts too.
void TPOVar::CommitClick()
{
    data_->POCommitClick();
    ShowStatusTexts();
}

void TPOVar::PrintClick()
{
    if (!data_->OrderChosen() || IsBlank(data_->poheader.FieldByName(QStringLiteral("supplier")).AsString()))
        return;
    // A pending line and order-header edit are stored first; a refused
    // store does not keep the change order from printing.
    guarded([this] {
        if (data_->podetail.State() != TDataSetState::dsBrowse)
            data_->podetail.Post();
    });
    // A guard of its own lets the header be stored even when the line was refused.
    guarded([this] {
        if (data_->poheader.State() != TDataSetState::dsBrowse)
            data_->poheader.Post();
    });
    TPOVarPrintDialog dialog(this, *data_, [this] { CommitClick(); });
    RunDialog(dialog);
    ShowStatusTexts();
}

void TPOVar::VendorDetailsClick()
{
    if (!data_->OrderChosen())
        return;
    TPOVarSupplierDetails dialog(*data_, this);
    RunDialog(dialog);
    ShowStatusTexts();
}

void TPOVar::SendChangeOrderApprovalMails()
{
    if (data_->ApprovalMailQueue.isEmpty())
        return;
    TtbTable mailTexts(&QZDM->KQDATA);
    mailTexts.SetTableName(QStringLiteral("poemail"));
    const TableScope users(GFDM->Users);
    orders::SendAdviceMailList(orders::ComposeChangeOrderApprovalMails(
        data_->ApprovalMailQueue, QZDM->KQDATA, GFDM->Users, mailTexts));
}

// --- view ------------------------------------------------------------------------------------

void TPOVar::ShowGeneralPage() { Pages->setCurrentIndex(0); }

void TPOVar::FocusOrderBox() { POLst->setFocus(); }

bool TPOVar::OrderBoxHasFocus() const { return POLst != nullptr && POLst->hasFocus(); }

void TPOVar::ShowOrderNumber(const QString& text)
{
    // Shown trimmed; OrderBoxExit trims both sides, so this does not look like a changed number
    // when the box is left.
    POLst->SetValue(text.trimmed());
    ShowStatusTexts();
}

void TPOVar::ShowChangeOrderNumber(const QString& text)
{
    // Not trimmed, unlike the order number: leading blanks can be part of a change order number,
    // as the Search callback expects.
    VarLst->SetValue(text);
    ShowStatusTexts();
}

void TPOVar::FocusDescription() { Description->setFocus(); }

// Fits the window to an order type: the subcontract pages, the blanket amounts and the reporting
// status row. A type that is neither subcontract nor blanket hides the last two.
void TPOVar::ShowTypePanels(const QString& potype)
{
    const bool subcontract = orders::OrderTypeOf(potype) == orders::OrderType::Subcontract;
    SubcontractPages->ShowForType(potype);
    BlanketPanel->setVisible(orders::OrderTypeOf(potype) == orders::OrderType::Blanket);
    statusForm_->setRowVisible(ReportingStatus, subcontract);
}

// The footers are set even while the totals bar replaces them, and ShowTotals fills the bar while
// it is hidden, so switching between the two needs no new sums.
void TPOVar::ShowValueFooters(double changeValue, double revisedValue)
{
    PODetGrid->SetColumnFooter(QStringLiteral("valuethistran"), MoneyText(changeValue));
    PODetGrid->SetColumnFooter(QStringLiteral("RevVal"), MoneyText(revisedValue));
}

void TPOVar::ShowTaxFooters(double changeTax, double revisedTax)
{
    PODetGrid->SetColumnFooter(QStringLiteral("COTaxValue"), MoneyText(changeTax));
    PODetGrid->SetColumnFooter(QStringLiteral("RevTaxVal"), MoneyText(revisedTax));
}

void TPOVar::ShowTotals(double amount, double tax)
{
    POVarAmount->setText(MoneyText(amount));
    TaxTotal->setText(MoneyText(tax));
}

// Rewrites the labels that are not bound to a field, which is why the methods above call it after
// a step. What has no order or change order behind it is cleared, so no text of an earlier record
// stays.
void TPOVar::ShowStatusTexts()
{
    if (commitStatus_ == nullptr)
        return;
    const bool chosen = data_->OrderChosen();
    const bool hasChangeOrder = data_->HasChangeOrder();
    TDataSet& header = data_->POVar;
    commitStatus_->setText(
        hasChangeOrder ? orders::ChangeOrderStatusName(data_->ChangeOrderStatus()) : QString());
    approvalStatus_->setText(hasChangeOrder
            ? orders::ApprovalStateName(header.FieldByName(QStringLiteral("approvalstate")).AsInteger())
            : QString());
    TDataSet& order = data_->poheader;
    orderType_->setText(chosen
            ? orders::OrderTypeDescription(order.FieldByName(QStringLiteral("potype")).AsString())
            : QString());
    vendorName_->setText(chosen ? order.FieldByName(QStringLiteral("supname")).AsString() : QString());
    // A blanket of 10,000 with 2,500 used shows 7,500; use beyond the blanket gives a negative
    // balance.
    blanketBalance_->setText(chosen ? MoneyText(order.FieldByName(QStringLiteral("blanketamt")).AsFloat()
                                 - order.FieldByName(QStringLiteral("poorigamount")).AsFloat())
                                    : QString());
}

// --- keys, activation and close ------------------------------------------------------------------

bool TPOVar::event(QEvent* event)
{
    // No claim is made before the window was first activated.
    if (event->type() == QEvent::WindowActivate)
        data_->WindowActive = true;
    return QWidget::event(event);
}

void TPOVar::BindKeys()
{
    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { guarded([this] { FinishClick(); }); }, KeyMoment::Release);
    keys->bind(Qt::Key_F11, [this] { guarded([this] { NewClick(); }); });
    keys->bind(Qt::Key_F7, [this] { guarded([this] { data_->GoPrior(); }); });
    keys->bind(Qt::Key_F8, [this] { guarded([this] { data_->GoNext(); }); });
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });
    // The handler tells by its result whether it used the key. F4 depends on the focus: the line
    // grid's column, then the order box's list, then the job picker; with the focus elsewhere it
    // returns false and the key is not taken.
    keys->bindIf(Qt::Key_F4, [this] {
        if (LineGridHasFocus()) {
            guarded([this] { LineColumnF4(); });
            return true;
        }
        if (OrderBoxHasFocus()) {
            POLst->DropDown();
            return true;
        }
        if (focusWidget() == DeliverToJob) {
            guarded([this] { DeliverToJobPickerClick(); });
            return true;
        }
        return false;
    });
    keys->bindIf(Qt::Key_F1, [this] {
        // Outside the grid F1 is not taken, so the help for the selected column does not replace
        // the window's own help context.
        if (!LineGridHasFocus())
            return false;
        ShowHelpContext(LineColumnHelpContext(PODetGrid->SelectedField()));
        return true;
    });
}

bool TPOVar::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

void TPOVar::closeEvent(QCloseEvent* event)
{
    // The order counts: the totals setting is written before CloseDown and the mails go out after
    // it, so a CloseDown that throws sends nothing. The stored value is reversed, 0 for shown, to
    // match the constructor's reading.
    closeOnce(event, closedDown_, [this] {
        TRegistry registry;
        registry.OpenKey(totalsSection, true);
        registry.WriteString(
            QStringLiteral("Totals"), totalsShown_ ? QStringLiteral("0") : QStringLiteral("1"));
        data_->CloseDown();
        SendChangeOrderApprovalMails();
    });
}
