/*
 * Shows and edits one requisition at a time in a child window: number box and header fields on
 * top, the line grid below, totals at the foot. TRequDM holds the tables and rules; this class is
 * its view and supplies dialogs through hooks. Methods that leave the current requisition first
 * settle the open line with ReqDetail.CheckBrowseMode(), then post or cancel an unfinished header
 * where needed, move, and call EnableGrid(). Closing stores what is open, saves the layout and
 * releases the lock; OpenRequisition keeps a single window.
 */
#include "requisitions/forms/URequ.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UAddIVItem.h"
#include "platform/ui/ToolBar.h"
#include "shell/TaskWindows.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "platform/core/Errors.h"
#include "requisitions/forms/UReqCopy.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/LookupDialog.h"
#include "platform/ui/MdiWindows.h"
#include "requisitions/forms/URequPickers.h"
#include "shell/UserRights.h"

namespace {

constexpr int helpContext = 6301;
const QString totalsKey = QStringLiteral("Software\\Quorvel\\reqEntry");
// The main menu's item entry ("&Item ...") governs adding items from lines.
const QString itemEntryCommand = QStringLiteral("po8");

SingleWindowSlot RequisitionOpen;

// The stored text is inverted: "0" means the bar is shown, other text means hidden. A missing key
// or value gives shown, the first-run state.
bool totalsBarSetting()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(totalsKey) || !registry.ValueExists(QStringLiteral("Totals")))
        return true;
    return registry.ReadString(QStringLiteral("Totals")) == QLatin1String("0");
}

// Writes the same inverted text that totalsBarSetting() reads, so both must change together: true
// is stored as "0", false as "1".
void saveTotalsBarSetting(bool shown)
{
    TRegistry registry;
    registry.OpenKey(totalsKey, true);
    registry.WriteString(QStringLiteral("Totals"), shown ? QStringLiteral("0") : QStringLiteral("1"));
}

// Answers false when the module is missing, the user is not found or the field is false, so a
// failed lookup withholds the right. Locate moves the cursor of the shared Users table.
bool userRight(const char* field)
{
    if (GFDM == nullptr)
        return false;
    TtbTable& users = GFDM->Users;
    openIfClosed(users);
    return users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive)
        && users.FieldByName(QLatin1String(field)).AsBoolean();
}

}

// The order of building matters. The hooks must be filled before TRequDM takes them, and the
// controls bind to its data sources, so dm_ comes before tool bar, header, grid and totals. The
// tables are opened once the controls are there, and ShowTotalsBar needs both TotalsBar and
// ReqGrid. The module receives *this while the controls are still null, which is why the view
// methods further down test their pointers.
TRequisition::TRequisition(QWidget* parent)
    : QWidget(parent)
{
    const HourglassCursor hourglass;
    setObjectName(QStringLiteral("Requisition"));
    setWindowTitle(QStringLiteral("Requisition"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", helpContext);
    DefaultFormWidth = 790;
    DefaultFormHeight = 422;
    DefaultFormLeft = 2;

    RequisitionHooks hooks;
    SetHooks(hooks);
    dm_ = std::make_unique<TRequDM>(QZDM->KQDATA, *this, std::move(hooks));
    dm_->LoadDefaults();
    pickers_ = std::make_unique<ReqLinePickers>(*dm_, this);
    pickers_->RunDialog = [this](QDialog& dialog) { return RunDialog(dialog); };
    pickers_->RequisitionNumberText = [this] { return RequisitionNumberText(); };
    pickers_->FocusRequisitionNumber = [this] { ReqLst->setFocus(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    CreateToolBar();
    layout->addWidget(Tools);
    layout->addWidget(CreateHeader());
    CreateGrid();
    layout->addWidget(ReqGrid, 1);
    auto* progress = new QHBoxLayout;
    GaugeLabel = new QLabel(this);
    Gauge = new QProgressBar(this);
    progress->addWidget(GaugeLabel);
    progress->addWidget(Gauge, 1);
    GaugeLabel->hide();
    Gauge->hide();
    layout->addLayout(progress);
    CreateTotalsBar();
    layout->addWidget(TotalsBar);

    dm_->Open();
    dm_->REQList.Open();
    mayCreateOrders_ = userRight("reqallowpo");
    mayCreateIssues_ = userRight("reqallowissue");
    if (!mayCreateIssues_)
        Tools->removeAction(CreateIssueAction);
    if (!mayCreateOrders_)
        Tools->removeAction(CreateOrderAction);
    ShowTotalsBar(totalsBarSetting());
    dm_->ReqCarryDownValues.clear();

    // What showing the window does: the description editor, the captions
    // (which start a new requisition), the columns.
    ReplaceRichEditColumns(*this, UseRichText);
    dm_->ApplyCaptions();
    PrepareLineFields();
    ShowLineColumns();
    BindKeys();
    ShowRequisitionNumber(dm_->ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString());
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
}

TRequisition::~TRequisition()
{
    // An exception leaving a destructor would end the program, so the save is guarded.
    guarded([this] { SaveFormPlacement(*this); });
}

// The hooks let the module ask for things that need a window. They capture this and are called
// later, so dm_ may still be empty when they are set.
void TRequisition::SetHooks(RequisitionHooks& hooks)
{
    hooks.MayAddItems = [] { return UserHasRight(itemEntryCommand); };
    // MayAddItems asks for the right on each call, whereas AddItem is set only if the right exists
    // now; otherwise that hook stays unset.
    if (UserHasRight(itemEntryCommand))
        hooks.AddItem = [this](const QString& itemCode) {
            TAddIVItem dialog(itemCode, this);
            OfferItemClasses(dialog);
            return RunDialog(dialog) == QDialog::Accepted;
        };
    hooks.AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        // TAddJob takes no job argument, so the code is put in NewJobCode before the dialog is
        // built. Without the job cost module the hook answers false, as after Cancel.
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    hooks.CreateExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
    hooks.AddItemSetLines = [this] {
        const HourglassCursor hourglass;
        dm_->AddItemSetLines();
    };
}

// Builds three form columns side by side with small local builders that bind a box to a field of
// dsReqHeader. The builders capture by reference and must not be kept beyond this method.
QWidget* TRequisition::CreateHeader()
{
    auto* header = new QWidget(this);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    QFormLayout* columns[3];
    for (int i = 0; i < 3; ++i) {
        columns[i] = new QFormLayout;
        columns[i]->setVerticalSpacing(2);
        grid->addLayout(columns[i], 0, i, Qt::AlignTop);
    }
    TDataSource* headerSource = &dm_->dsReqHeader;
    const auto edit = [&](QFormLayout* form, const QString& caption, const char* field) {
        auto* box = new TDBEdit(header);
        box->setObjectName(QLatin1String(field));
        box->SetDataSource(headerSource);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
        return box;
    };
    const auto date = [&](QFormLayout* form, const QString& caption, const char* field) {
        auto* box = new TDBDateEdit(header);
        box->SetDataSource(headerSource);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
    };
    // A null table leaves a plain bound box without a list, which happens for the approvers when
    // KQAPDM is absent. Column texts are field, width and title split by tabs: key AUTH gives
    // AUTH, 10, AUTH beside ANAME, 30, Description.
    const auto lookup = [&](QFormLayout* form, const QString& caption, const char* field, TtbTable* table,
                            const char* key, const char* description, const QString& keyTitle) {
        auto* box = new TDBLookupCombo(header);
        box->setObjectName(QLatin1String(field));
        if (table != nullptr) {
            openIfClosed(*table);
            // The box is given a bare pointer to the source, so lookupSources_ owns it for the
            // window's life.
            lookupSources_.push_back(std::make_unique<TDataSource>(table));
            box->SetLookupSource(lookupSources_.back().get());
            box->LookupField = QLatin1String(key);
            box->SetSelected({ QLatin1String(key) + QStringLiteral("\t10\t") + keyTitle,
                QLatin1String(description) + QStringLiteral("\t30\tDescription") });
        }
        box->SetDataSource(headerSource);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
        return box;
    };

    auto* numberRow = new QHBoxLayout;
    // The number box has a lookup list but no data field: typing in it does not edit the header.
    // ShowRequisitionNumber fills it, and ReqLstExit and ReqLstCloseUp turn its text into a move
    // or a new requisition.
    ReqLst = new TDBLookupCombo(header);
    ReqLst->setObjectName(QStringLiteral("ReqLst"));
    ReqLst->setMinimumWidth(ReqLst->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24);
    lookupSources_.push_back(std::make_unique<TDataSource>(&dm_->REQList));
    ReqLst->SetLookupSource(lookupSources_.back().get());
    ReqLst->LookupField = QStringLiteral("requisitionno");
    ReqLst->SetSelected(
        { QStringLiteral("requisitionno\t10\tRequisition No."), QStringLiteral("reqdate\t10\treqdate") });
    // A new header not yet stored is dropped before the list opens, and the refresh brings in
    // requisitions added meanwhile.
    ReqLst->OnDropDown = [this] {
        if (dm_->ReqHeader.State() == TDataSetState::dsInsert)
            dm_->ReqHeader.Cancel();
        dm_->REQList.Refresh();
    };
    // setText does not raise textEdited, so this cannot loop, but it moves the cursor to the end.
    // Typing "a" inside "R12" gives "Ra12", then "RA12" with the cursor still behind the "A".
    connect(ReqLst, &QLineEdit::textEdited, ReqLst, [this](const QString& text) {
        if (text != text.toUpper()) {
            const int cursor = ReqLst->cursorPosition();
            ReqLst->setText(text.toUpper());
            ReqLst->setCursorPosition(cursor);
        }
    });
    connect(ReqLst, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { ReqLstCloseUp(); });
    });
    connect(ReqLst, &TDBLookupCombo::exited, this, [this] { guarded([this] { ReqLstExit(); }); });
    NewReq = new QPushButton(QStringLiteral("New"), header);
    NewReq->setToolTip(QStringLiteral("Create a new requisition  (F11)"));
    connect(NewReq, &QPushButton::clicked, this, [this] { guarded([this] { NewReqClick(); }); });
    ReqSearch = new QPushButton(QStringLiteral("Search"), header);
    ReqSearch->setToolTip(QStringLiteral("Search existing Requisitions"));
    connect(ReqSearch, &QPushButton::clicked, this, [this] { guarded([this] { ReqSearchClick(); }); });
    numberRow->addWidget(ReqLst);
    numberRow->addWidget(NewReq);
    numberRow->addWidget(ReqSearch);
    columns[0]->addRow(QStringLiteral("Req. Number"), numberRow);
    date(columns[0], QStringLiteral("Date"), "reqdate");
    Status = edit(columns[0], QStringLiteral("Status"), "Status");
    Status->SetReadOnly(true);
    Description = edit(columns[0], QStringLiteral("Description"), "podesc");
    // Leading blanks would sort and print the description out of line.
    connect(Description, &QLineEdit::textEdited, Description, [this](const QString& text) {
        // "  Pipe" counts two blanks and becomes "Pipe"; text of blanks alone becomes empty.
        // Blanks inside or at the end stay.
        qsizetype first = 0;
        while (first < text.size() && text.at(first).isSpace())
            ++first;
        if (first > 0)
            Description->setText(text.mid(first));
    });

    TtbTable* approvers = KQAPDM != nullptr ? &KQAPDM->Approvals : nullptr;
    date(columns[1], QStringLiteral("Delivery Date"), "DeliveryDate");
    TDBLookupCombo* requestedBy = lookup(
        columns[1], QStringLiteral("Requested by"), "RequestedBy", approvers, "AUTH", "ANAME", "AUTH");
    requestedBy->setContextMenuPolicy(Qt::NoContextMenu);
    TDBLookupCombo* location = lookup(columns[1], QStringLiteral("Location"), "StockLocation",
        &QZDM->Locations, "location", "description", QStringLiteral("Location"));
    connect(location, &QLineEdit::textEdited, location, [location](const QString& text) {
        if (text != text.toUpper())
            location->setText(text.toUpper());
    });
    lookup(columns[2], QStringLiteral("Pricelist"), "pricelist", &QZDM->Pricelists, "pricelistcode",
        "pricelistdesc", QStringLiteral("Price List"));
    lookup(columns[2], QStringLiteral("Authorization"), "approvalID", approvers, "AUTH", "ANAME", "AUTH");
    edit(columns[2], QStringLiteral("Operator"), "operator")->SetReadOnly(true);
    TDBEdit* approvedBy = edit(columns[2], QStringLiteral("Approved By"), "approvedby");
    approvedBy->SetReadOnly(true);
    columns[2]->setRowVisible(approvedBy, false);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return header;
}

void TRequisition::CreateToolBar()
{
    Tools = new TToolBar(this);
    // Wraps each slot in guarded(), so an exception from a command is dealt with there and does
    // not pass through Qt's event loop.
    const auto add = [this](const QString& caption, const QString& hint, auto slot) {
        QAction* action = Tools->addAction(caption);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, [slot] { guarded(slot); });
        return action;
    };
    FinishAction = add(QStringLiteral("&Finish"), QStringLiteral("Close Requisition Entry Screen"),
        [this] { FinishClick(); });
    NewAction
        = add(QStringLiteral("&New"), QStringLiteral("New Requisition  (F11)"), [this] { NewReqClick(); });
    TDataSet& headers = dm_->ReqHeader;
    // The four browse buttons share MoveToRequisition, which settles open records first. Each
    // connection copies its move, since this array is gone when the method returns; the reference
    // to ReqHeader holds as long as dm_ does.
    const std::pair<QStyle::StandardPixmap, std::function<void()>> moves[] = {
        { QStyle::SP_MediaSkipBackward, [&headers] { headers.First(); } },
        { QStyle::SP_MediaSeekBackward, [&headers] { headers.Prior(); } },
        { QStyle::SP_MediaSeekForward, [&headers] { headers.Next(); } },
        { QStyle::SP_MediaSkipForward, [&headers] { headers.Last(); } },
    };
    for (const auto& [picture, move] : moves) {
        QAction* action = Tools->addAction(style()->standardIcon(picture), QString());
        connect(action, &QAction::triggered, this,
            [this, move] { guarded([this, move] { MoveToRequisition(move); }); });
    }
    ReorderAction = add(QStringLiteral("&Reorder"),
        QStringLiteral("Create a requisition based on Minimum and Maximum quantities"),
        [this] { BTnMINMAXClick(); });
    ImportAction = add(
        QStringLiteral("&Import"), QStringLiteral("Import items from Excel file"), [this] { ImportClick(); });
    CreateOrderAction = add(QStringLiteral("Create &Order"),
        QStringLiteral("Create a Purchase Order From this Requisition"), [this] { BtnProcessClick(); });
    CreateIssueAction = add(QStringLiteral("Create &Issue"),
        QStringLiteral("Create an Issue based on this requisition"), [this] { BtnIssueClick(); });
    PrintAction = add(QStringLiteral("Print"), QStringLiteral("Print Documents"), [this] { PrintPOClick(); });
    MailAction = add(QStringLiteral("Mail"), QStringLiteral("E-mail request for processing"),
        [this] { SendApprvlClick(); });
    DeleteAction
        = add(QStringLiteral("&Delete"), QStringLiteral("Delete Requisition"), [this] { VoidPOClick(); });
    CopyAction
        = add(QStringLiteral("Co&py"), QStringLiteral("Copy Requisition"), [this] { SpeedButton6Click(); });
    NoteAction = add(QStringLiteral("Note"), QStringLiteral("Attach Note"), [this] { NoteBtnClick(); });
    add(QStringLiteral("?"), QStringLiteral("What's This ?"), [] { ShowHelpContext(helpContext); });
    SortAscendingAction = add(QStringLiteral("Sort"), QStringLiteral("Re-Sort By Active Column"),
        [this] { SortLines(ReqGrid->SelectedField(), 1); });
    SortDescendingAction = add(QStringLiteral("Sort Desc"), QStringLiteral("Re-Sort By Active Column"),
        [this] { SortLines(ReqGrid->SelectedField(), 2); });
    SortAscendingAction->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    SortDescendingAction->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
}

void TRequisition::CreateTotalsBar()
{
    TotalsBar = new QWidget(this);
    auto* row = new QHBoxLayout(TotalsBar);
    row->setContentsMargins(0, 0, 0, 0);
    RequisitionTotal = new QLabel(TotalsBar);
    RequisitionTotal->setToolTip(QStringLiteral("Order Total Excluding Tax"));
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Requisition Total"), TotalsBar));
    row->addWidget(RequisitionTotal);
    RequisitionTotal->setText(MoneyText(0));
}

// Binds the window's function keys. The bindIf handlers return true when they used the key and
// false to leave it to the focused control.
void TRequisition::BindKeys()
{
    auto* keys = new KeyPreview(this);
    // F3 skips the question FinishClick asks; closeEvent then stores a numbered header or drops an
    // unnumbered one.
    keys->bind(
        Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    keys->bind(Qt::Key_F11, [this] { guarded([this] { NewReqClick(); }); });
    keys->bind(
        Qt::Key_F7, [this] { guarded([this] { MoveToRequisition([this] { dm_->ReqHeader.Prior(); }); }); });
    keys->bind(
        Qt::Key_F8, [this] { guarded([this] { MoveToRequisition([this] { dm_->ReqHeader.Next(); }); }); });
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NoteBtnClick(); }); });
    keys->bindIf(Qt::Key_F6, [this] {
        if (!GridHasFocus())
            return false;
        guarded([this] { ReqGridIButtonClick(); });
        return true;
    });
    keys->bindIf(Qt::Key_F4, [this] {
        // The grid is tried first, as its columns have their own F4 actions; outside it F4 drops
        // the list of the focused lookup box.
        if (GridHasFocus()) {
            guarded([this] { LineColumnF4(); });
            return true;
        }
        if (auto* box = qobject_cast<TDBLookupCombo*>(focusWidget())) {
            box->DropDown();
            return true;
        }
        return false;
    });
    // A new line typed into but not stored yet keeps the user on it while it
    // has no description, which a line needs: the arrows take the focus
    // there. With one they go on to the grid, which stores the line (Down
    // on the last one then starts the next).
    for (const int arrow : { int(Qt::Key_Up), int(Qt::Key_Down) })
        keys->bindIf(arrow, [this] {
            TDataSet& lines = dm_->ReqDetail;
            if (!GridHasFocus() || lines.State() != TDataSetState::dsInsert || !lines.Modified()
                || !IsBlank(lines.FieldByName(QStringLiteral("description")).AsString()))
                return false;
            ReqGrid->SetSelectedField(QStringLiteral("description"));
            return true;
        });
    keys->bindIf(Qt::Key_F1, [this] {
        if (!GridHasFocus())
            return false;
        guarded([this] { LineHelpKey(); });
        return true;
    });
}

// --- numbering and the number box -----------------------------------------------------------

QString TRequisition::NextRequisitionNumber() { return dm_->TakeRequisitionNumber(); }

// Closes off the current work and starts a numbered header. A numbered header being typed is
// posted, which brings the state back to browse and leads to Append. A header still in insert
// without a number is reused: nothing is posted, Append is skipped and the new number goes into
// that record.
void TRequisition::NewReqClick()
{
    TDataSet& header = dm_->ReqHeader;
    dm_->ReqDetail.CheckBrowseMode();
    if (header.State() != TDataSetState::dsBrowse
        && !IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString()))
        header.Post();
    if (header.State() != TDataSetState::dsInsert)
        header.Append();
    // Taken only after the earlier posts went through, so a failed post does not use up a number.
    const QString number = NextRequisitionNumber();
    header.FieldByName(QStringLiteral("requisitionno")).SetAsString(number);
    ShowRequisitionNumber(number);
    EnableGrid();
    header.Post();
    newNumberTyped_ = false;
}

// Starts a requisition under a number the user typed, uncommitted, with status 1 and the default
// location. A header already in insert is reused. Callers have looked the number up, settled the
// open line and posted an edited header first.
void TRequisition::AddRequisition(const QString& number)
{
    TDataSet& header = dm_->ReqHeader;
    if (header.State() != TDataSetState::dsInsert)
        header.Insert();
    header.FieldByName(QStringLiteral("requisitionno")).SetAsString(number);
    header.FieldByName(QStringLiteral("committed")).SetAsBoolean(false);
    header.FieldByName(QStringLiteral("postatus")).SetAsInteger(1);
    header.FieldByName(QStringLiteral("stocklocation")).SetAsString(CtlDefaultLocation);
    EnableGrid();
    // Stored at once, so that the lines typed next belong to a stored header.
    header.Post();
}

// Runs when the number box is left. Text is trimmed and put in capitals, so " r100 " is looked up
// as "R100". From there it is one of four cases: empty, unchanged, found or new.
void TRequisition::ReqLstExit()
{
    const QString typed = ReqLst->text().trimmed().toUpper();
    TDataSet& header = dm_->ReqHeader;
    const QString shown = header.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed();
    // An emptied box looks nothing up: it shows the requisition again. A
    // number is needed only to store something (a line refuses to start
    // without one).
    if (typed.isEmpty()) {
        ShowRequisitionNumber(shown);
        return;
    }
    if (typed.compare(shown, Qt::CaseInsensitive) == 0)
        return;
    dm_->ReqDetail.CheckBrowseMode();
    // The search runs on ReqHLookup, so the header stays where it is until the number is found.
    // The refresh lets numbers stored by others be found.
    TtbTable& list = dm_->ReqHLookup;
    openIfClosed(list);
    list.Refresh();
    if (list.Locate(QStringLiteral("requisitionno"), typed, loCaseInsensitive)) {
        const QString stored = list.FieldByName(QStringLiteral("requisitionno")).AsString();
        // Dropped, not posted: a new header still in insert is given up for the existing one.
        if (header.State() == TDataSetState::dsInsert)
            header.Cancel();
        header.Locate(QStringLiteral("requisitionno"), stored, loCaseInsensitive);
        EnableGrid();
        return;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("This requsition does not exist.  Do you want to add it?"))) {
        ReqLst->setFocus();
        ShowRequisitionNumber(shown);
        return;
    }
    if (header.State() == TDataSetState::dsEdit)
        header.Post();
    AddRequisition(typed);
}

// Typed text is tested before the chosen row. With R100 as the only requisition, "R1" begins its
// number and goes on to the row in the list, while "R2" begins none and leads to the question.
void TRequisition::ReqLstCloseUp()
{
    // A number typed into the open list that begins no requisition's number
    // is a new requisition, added when the user agrees.
    const QString typed = ReqLst->SearchText().trimmed().toUpper();
    if (!typed.isEmpty() && !SearchPartial(dm_->REQList, QStringLiteral("requisitionno"), typed)) {
        TDataSet& header = dm_->ReqHeader;
        if (!dialogs().confirmYesNo(
                QStringLiteral("This Requisition does not exist.  Do you want to add it?"))) {
            ShowRequisitionNumber(header.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed());
            return;
        }
        dm_->ReqDetail.CheckBrowseMode();
        if (header.State() == TDataSetState::dsEdit)
            header.Post();
        AddRequisition(typed);
        ShowRequisitionNumber(typed);
        return;
    }
    const QString chosen = ReqLst->Value().trimmed();
    if (chosen.isEmpty())
        return;
    dm_->ReqDetail.CheckBrowseMode();
    TDataSet& header = dm_->ReqHeader;
    if (header.State() == TDataSetState::dsInsert)
        header.Cancel();
    header.Locate(QStringLiteral("requisitionno"), chosen, loCaseInsensitive);
    EnableGrid();
}

// Lets the user pick from luheader, a table apart from ReqHeader, so scrolling through the list
// does not move the requisition being shown. The header follows only after the dialog is accepted.
void TRequisition::ReqSearchClick()
{
    TtbTable& headers = dm_->luheader;
    openIfClosed(headers);
    headers.Refresh();
    // Declared before the dialog that points to it, so it is destroyed after it.
    TDataSource source(&headers);
    TLookupDialog search(this);
    search.setWindowTitle(QStringLiteral("Search existing Requisitions"));
    search.SetLookupSource(&source);
    search.Grid->SetSelected({ QStringLiteral("requisitionno\t10\tRequisition No."),
        QStringLiteral("deliverydate\t10\tDelivery Date"), QStringLiteral("operator\t10\tOperator"),
        QStringLiteral("stocklocation\t10\tLocation") });
    search.Search = [](TDataSet& list, const QString& text) {
        return SearchPartial(list, QStringLiteral("requisitionno"), text);
    };
    if (RunDialog(search) != QDialog::Accepted || headers.IsEmpty())
        return;
    dm_->ReqDetail.CheckBrowseMode();
    if (dm_->ReqHeader.State() == TDataSetState::dsInsert)
        dm_->ReqHeader.Cancel();
    dm_->ReqHeader.Locate(QStringLiteral("requisitionno"),
        headers.FieldByName(QStringLiteral("requisitionno")).AsString(), loCaseInsensitive);
    EnableGrid();
}

// Copies another requisition's lines into the one shown, so that one needs a number first. The
// open line is settled before the list appears, and the chosen number goes to REQLookCloseDialog.
void TRequisition::SpeedButton6Click()
{
    if (IsBlank(dm_->ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString()))
        throw Exception(QStringLiteral("Please create a new requisition before attempting copy."));
    dm_->ReqDetail.CheckBrowseMode();
    TtbTable& headers = dm_->ReqHLookup;
    openIfClosed(headers);
    headers.Refresh();
    TDataSource source(&headers);
    TLookupDialog lookup(this);
    lookup.setWindowTitle(QStringLiteral("Lookup Up Requisition"));
    lookup.SetLookupSource(&source);
    lookup.Grid->SetSelected(
        { QStringLiteral("requisitionno\t10\tRequisition No."), QStringLiteral("job\t10\t") + JobTerm,
            QStringLiteral("datestamp\t10\tDate"), QStringLiteral("operator\t10\tOperator") });
    lookup.Search = [](TDataSet& list, const QString& text) {
        return SearchPartial(list, QStringLiteral("requisitionno"), text);
    };
    if (RunDialog(lookup) != QDialog::Accepted || headers.IsEmpty())
        return;
    REQLookCloseDialog(headers.FieldByName(QStringLiteral("requisitionno")).AsString());
}

// The source is checked before TReqCopy is built, so one refused with an exception does not reach
// the dialog. The list is refreshed whether the copy ran or was cancelled.
void TRequisition::REQLookCloseDialog(const QString& source)
{
    dm_->CheckCopySource(source);
    TReqCopy copy(*dm_, source, this);
    RunDialog(copy);
    RefreshRequisitionList();
}

// Asks before storing an unfinished header. A header without a number gets no question; closeEvent
// cancels it. If Post throws, CloseMdiChild is not reached and the window stays open with the
// entry.
void TRequisition::FinishClick()
{
    TDataSet& header = dm_->ReqHeader;
    dm_->ReqDetail.CheckBrowseMode();
    if (header.State() != TDataSetState::dsBrowse
        && !IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString())) {
        if (dialogs().confirmYesNo(QStringLiteral("Do you wish to save changes to this Requisition")))
            header.Post();
        else
            header.Cancel();
    }
    CloseMdiChild(*this);
}

// Shared by the browse buttons and F7/F8; the caller passes the step to take on ReqHeader. The
// line is settled first, while its own requisition is still current.
void TRequisition::MoveToRequisition(const std::function<void()>& move)
{
    dm_->ReqDetail.CheckBrowseMode();
    // A new requisition without a number is dropped rather than stored.
    if (dm_->ReqHeader.State() == TDataSetState::dsInsert
        && IsBlank(dm_->ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString()))
        dm_->ReqHeader.Cancel();
    move();
    EnableGrid();
}

// Called wherever the shown requisition changes, to switch on the grid and the source that feeds
// it.
void TRequisition::EnableGrid()
{
    ReqGrid->setEnabled(true);
    dm_->dsReqDetail.SetEnabled(true);
}

// --- the view of the rules -------------------------------------------------------------------

void TRequisition::ShowRequisitionNumber(const QString& number)
{
    if (ReqLst != nullptr)
        ReqLst->SetValue(number.trimmed());
}

QString TRequisition::RequisitionNumberText() const { return ReqLst != nullptr ? ReqLst->text() : QString(); }

void TRequisition::ShowFooters(double value, double estimate, double variance)
{
    // The label and the grid are made at different points of the constructor, so they are tested
    // separately. The value goes to both the bar and the footer, because ShowTotalsBar shows only
    // one of them and the user can switch.
    if (RequisitionTotal != nullptr)
        RequisitionTotal->setText(MoneyText(value));
    if (ReqGrid == nullptr)
        return;
    ReqGrid->SetColumnFooter(QStringLiteral("origextendedvalue"), MoneyText(value));
    ReqGrid->SetColumnFooter(QStringLiteral("Estimate"), MoneyText(estimate));
    ReqGrid->SetColumnFooter(QStringLiteral("EstVar"), MoneyText(variance));
}

void TRequisition::RefreshRequisitionList()
{
    // dm_ is still null while TRequDM is being constructed, and a closed list has nothing to
    // refresh.
    if (dm_ != nullptr && dm_->REQList.Active())
        dm_->REQList.Refresh();
}

// The bar and the grid footer stand in for each other: exactly one is switched on. totalsShown_
// keeps the state that closeEvent saves.
void TRequisition::ShowTotalsBar(bool shown)
{
    totalsShown_ = shown;
    TotalsBar->setVisible(shown);
    ReqGrid->SetShowFooter(!shown);
}

void TRequisition::SwitchTotalBars1Click() { ShowTotalsBar(!totalsShown_); }

// --- life -------------------------------------------------------------------------------------

bool TRequisition::event(QEvent* event)
{
    // Activation refreshes the tables; the event still goes on to QWidget, and guarded() keeps an
    // exception out of Qt's event handling.
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return QWidget::event(event);
}

void TRequisition::FormActivate()
{
    // A header or line being typed keeps its buffer; the others' changes
    // show once it is stored.
    if (dm_->ReqHeader.State() != TDataSetState::dsBrowse
        || dm_->ReqDetail.State() != TDataSetState::dsBrowse)
        return;
    RefreshFormTables({ &dm_->ReqHeader, &dm_->REQList });
}

// Closes in steps that can fail: open line, header, column layout, lock, totals setting. Unlike
// FinishClick it asks nothing: a numbered header is posted, one without a number cancelled.
void TRequisition::closeEvent(QCloseEvent* event)
{
    // A second close event after a finished shutdown passes straight through, so nothing is stored
    // or unlocked twice.
    if (closedDown_) {
        event->accept();
        return;
    }
    try {
        TDataSet& header = dm_->ReqHeader;
        dm_->ReqDetail.CheckBrowseMode();
        if (header.State() != TDataSetState::dsBrowse) {
            if (IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString()))
                header.Cancel();
            else
                header.Post();
        }
        StripCarryDownMarks();
        SaveAndRebuildGridColumns(*this, false);
        // Unlocked only after the header has been stored. An empty table has no current number to
        // unlock.
        if (!header.IsEmpty())
            dm_->UnlockRequisition(header.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed());
        saveTotalsBarSetting(totalsShown_);
    } catch (...) {
        // The window stays open on a failure and closedDown_ stays false, so the next attempt runs
        // the steps again.
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    closedDown_ = true;
    event->accept();
}

// Brings an open requisition window forward instead of making a second one. A new window gets the
// area as parent, which its constructor uses to find the MDI area; the slot keeps what
// ShowMdiChild returns.
QWidget* OpenRequisition(QMdiArea& area)
{
    if (RequisitionOpen.BringToFront())
        return RequisitionOpen.Window();
    auto* window = new TRequisition(&area);
    RequisitionOpen.Set(ShowMdiChild(area, window));
    return window;
}
