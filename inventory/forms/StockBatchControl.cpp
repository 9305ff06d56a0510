/*
 * Runs a window over a table of stock batches, filtered to the open ones, from which a batch is
 * created, opened, posted or deleted. The constructor opens the table and wires the tool bar, the
 * panel for a new batch and the grid to the click methods. These act on the table's current row,
 * leave the checks and questions to the stock batch commands, and call virtual methods where the
 * kinds of batch differ. Most end in RefreshBatches, because the work just done, or another
 * workstation, may have changed which batches are open.
 */
#include "inventory/forms/StockBatchControl.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "inventory/StockBatchCommands.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

namespace {

using fieldaccess::fieldOf;

// A status outside the three known ones gives an empty string, so its cell stays blank.
QString stockBatchStatusName(int status)
{
    switch (status) {
    case inventory::BatchOpen:
        return QStringLiteral("Open");
    case inventory::BatchPosted:
        return QStringLiteral("Posted");
    case inventory::BatchDeleted:
        return QStringLiteral("Deleted");
    default:
        return QString();
    }
}

}

StockBatchControl::StockBatchControl(
    const char* batchFile, const inventory::StockBatchKind& kind, QWidget* parent)
    : QWidget(parent)
    , Batches(&QZDM->KQDATA)
    , kind_(kind)
{
    // Closing destroys the window, and the destructor then saves its placement.
    setAttribute(Qt::WA_DeleteOnClose);
    Batches.SetTableName(QLatin1String(batchFile));
    Batches.SetIndexFieldNames(QStringLiteral("batchno"));
    // The calculated field and its handler are set up before Open, so the first rows read already
    // have their status text.
    Batches.AddCalculatedField(QStringLiteral("StatusDesc"), TFieldType::ftString, 10);
    Batches.OnCalcFields = [](TDataSet& batch) {
        fieldOf(batch, "StatusDesc").SetAsString(stockBatchStatusName(fieldOf(batch, "status").AsInteger()));
    };
    // A batch that is posted or deleted no longer matches and drops out of the list at the next
    // read.
    Batches.SetFilter(QStringLiteral("Status = 0"));
    Batches.SetFiltered(true);
    // Storing the header ends its editing in the grid.
    Batches.AfterPost = [this](TDataSet&) { BtchGrid->SetRowSelect(true); };
    Batches.Open();
    // Rows are in batchno order, so the window starts on the highest number.
    Batches.Last();

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    FinishAction = tools->addAction(QStringLiteral("&Finish"));
    NewAction = tools->addAction(QStringLiteral("&New"));
    OpenAction = tools->addAction(QStringLiteral("&Open"));
    PostAction = tools->addAction(QStringLiteral("&Post "));
    DeleteAction = tools->addAction(QStringLiteral("&Delete"));
    layout->addWidget(tools);
    connect(FinishAction, &QAction::triggered, this, [this] { CloseMdiChild(*this); });
    connect(NewAction, &QAction::triggered, this, [this] { guarded([this] { NewClick(); }); });
    connect(OpenAction, &QAction::triggered, this, [this] { guarded([this] { OpenClick(); }); });
    connect(PostAction, &QAction::triggered, this, [this] { guarded([this] { PostClick(); }); });
    connect(DeleteAction, &QAction::triggered, this, [this] { guarded([this] { DeleteClick(); }); });

    NewPanel = new QWidget(this);
    auto* panel = new QFormLayout(NewPanel);
    NewDescription = new QLineEdit(NewPanel);
    NewDescription->setMaxLength(30);
    TransactionDate = new TDateEdit(NewPanel);
    TransactionDate->setCalendarPopup(true);
    AccountingDate = new TDateEdit(NewPanel);
    AccountingDate->setCalendarPopup(true);
    panel->addRow(QStringLiteral("Description for new Batch"), NewDescription);
    panel->addRow(QStringLiteral("Transaction Date"), TransactionDate);
    panel->addRow(QStringLiteral("Accounting Date"), AccountingDate);
    auto* buttons = new QHBoxLayout;
    CreateButton = new QPushButton(QStringLiteral("Create"), NewPanel);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), NewPanel);
    buttons->addWidget(CreateButton);
    buttons->addWidget(cancel);
    panel->addRow(buttons);
    connect(CreateButton, &QPushButton::clicked, this, [this] { guarded([this] { CreateClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelNewClick(); });
    // The panel takes up room only between New and Create or Cancel.
    NewPanel->hide();
    layout->addWidget(NewPanel);

    BtchGrid = new TDBGrid(this);
    BtchGrid->SetDataSource(&DSBatches);
    // Each entry gives the field, a width and the title, parted by tabs. StatusDesc must match the
    // name of the calculated field added above.
    BtchGrid->SetSelected({ QStringLiteral("batchno\t8\tBatch No"),
        QStringLiteral("description\t18\tDescription"), QStringLiteral("operator\t12\tOperator"),
        QStringLiteral("batchdate\t10\tBatch Date"), QStringLiteral("AccountingDate\t13\tAccounting Date"),
        QStringLiteral("batchvalue\t11\tBatch Value"), QStringLiteral("noofentries\t10\tNo of Entries"),
        QStringLiteral("StatusDesc\t9\tStatus") });
    // Whole rows are selected until EditBatchHeader turns this off; AfterPost turns it on again.
    BtchGrid->SetRowSelect(true);
    BtchGrid->OnDblClick = [this] { guarded([this] { OpenClick(); }); };
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Edit Batch Header"), this, [this] { EditBatchHeader(); });
    BtchGrid->SetPopupMenu(menu);
    layout->addWidget(BtchGrid);

    (new KeyPreview(this))
        ->bind(
            Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    resize(760, 360);
}

// The save runs guarded because an exception leaving a destructor would end the program.
StockBatchControl::~StockBatchControl()
{
    guarded([this] { SaveFormPlacement(*this); });
}

// Returns 0 for an empty list, which RefreshBatches takes as having no row to go back to.
int StockBatchControl::CurrentBatch() const
{
    return Batches.IsEmpty() ? 0 : inventory::CurrentBatchNumber(Batches);
}

// The number is noted before the read, since the row may be gone after it. With batches 10, 12 and
// 15 listed and 12 current, posting 12 makes Locate fail, and the list moves to 15.
void StockBatchControl::RefreshBatches()
{
    const int current = CurrentBatch();
    Batches.Refresh();
    if (current == 0 || !Batches.Locate(QStringLiteral("batchno"), current))
        Batches.Last();
}

bool StockBatchControl::event(QEvent* event)
{
    // Back from an entry window or from another program, the list shows the
    // batches made, posted or deleted meanwhile, here or at another
    // workstation. A header being typed is left to its own Post.
    if (event->type() == QEvent::WindowActivate && Batches.Active() && Batches.State() == TDataSetState::dsBrowse)
        guarded([this] { RefreshBatches(); });
    // The base class still gets every event, whether or not the list was read again.
    return QWidget::event(event);
}

// Clears what an earlier use of the panel left behind and starts both dates at today; nothing is
// written until Create.
void StockBatchControl::NewClick()
{
    NewDescription->clear();
    TransactionDate->setDate(QDate::currentDate());
    AccountingDate->setDate(QDate::currentDate());
    NewPanel->show();
    NewDescription->setFocus();
}

void StockBatchControl::CancelNewClick() { NewPanel->hide(); }

// The fields are read and the panel hidden before the batch is made, so if that throws the panel
// is already closed. The entry window is not modal, so the list is read again while it is open.
void StockBatchControl::CreateClick()
{
    inventory::NewStockBatch batch;
    batch.description = NewDescription->text();
    batch.operatorName = UserID;
    batch.batchDate = TransactionDate->date();
    batch.accountingDate = AccountingDate->date();
    NewPanel->hide();
    const int number = inventory::CreateStockBatch(Batches, batch);
    OpenEntryWindow(number);
    RefreshBatches();
}

// The list is read first so that the claim is tried on the row as it is stored now. The entry
// window opens only once the claim succeeds, and takes its number from the same current row.
void StockBatchControl::OpenClick()
{
    RefreshBatches();
    if (!inventory::ClaimStockBatchToOpen(Batches, commands()))
        return;
    OpenEntryWindow(CurrentBatch());
}

// Refusing the confirmation ends here with no journal run. After the journal the list is read
// again, so a batch that was posted disappears from it.
void StockBatchControl::PostClick()
{
    if (!inventory::ConfirmStockBatchPost(Batches, commands()))
        return;
    RunPostingJournal();
    RefreshBatches();
}

// DeleteBatch is virtual, so a subclass can take back more than the lines, while the confirmation
// and the new read stay the same.
void StockBatchControl::DeleteClick()
{
    if (!inventory::ConfirmStockBatchDelete(Batches))
        return;
    DeleteBatch();
    RefreshBatches();
}

// Built at each use because PostQuestion is pure virtual here and could not be called from the
// constructor.
inventory::StockBatchCommands StockBatchControl::commands() const { return { .reservable = false, .postQuestion = PostQuestion() }; }

void StockBatchControl::DeleteBatch() { inventory::DeleteStockBatch(Batches, kind_); }

// With row selection off the grid can edit single cells. The focus goes to the grid so that typing
// lands in the current batch's header.
void StockBatchControl::EditBatchHeader()
{
    BtchGrid->SetRowSelect(false);
    BtchGrid->setFocus();
}

void StockBatchControl::BindBatchColumnHelp(int window)
{
    BindColumnHelp(*this, *BtchGrid, [this] { return BtchGrid->SelectedField(); }, StockBatchColumnHelp, window);
}

// Without a frame or an area, as when this window stands on its own, the other is shown as an
// ordinary window.
void StockBatchControl::ShowBeside(QWidget* window)
{
    QMdiSubWindow* frame = MdiFrameOf(this);
    if (frame != nullptr && frame->mdiArea() != nullptr)
        ShowMdiChild(*frame->mdiArea(), window);
    else
        window->show();
}

// The flag lets the closing work run a single time, even if another close event arrives. The
// pending header is stored before Close, since afterwards there is no open table to post to.
void StockBatchControl::closeEvent(QCloseEvent* event)
{
    closeOnce(event, closedDown_, [this] {
        // A header left in edit is stored when it can be; the list is only a view of it.
        if (Batches.State() != TDataSetState::dsBrowse)
            guarded([this] { Batches.Post(); });
        Batches.Close();
    });
}
