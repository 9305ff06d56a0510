/*
 * Lists pending purchase orders in a grid, where the user ticks which to approve or decline,
 * commit and print or send, and works the ticks off in one run. The constructor asks for a
 * selection and loads the matching headers into the dataset Orders; the ticks live there until
 * ProcessPendingOrders runs. The run walks the rows in four passes, approvals, commits, e-mail
 * addresses and output, and each later pass can read what an earlier one wrote to the row. Ticking
 * Commit locks the order, and the run or closing the window gives the lock up.
 */
#include "orders/forms/UCommitOrd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/UKQAPDM.h"
#include "orders/OrderRecords.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "orders/forms/UPODetail.h"
#include "platform/core/Errors.h"
#include "platform/db/Filter.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "reports/UCRPEDM.h"

// After the report module: its settings name a type the host globals name a value.
#include "data/host/KQGlobals.h"
#include "shell/TaskWindows.h"

namespace {

// The grid's columns when the user has kept no layout of his own.
const QStringList defaultColumns {
    QStringLiteral("ponumber\t10\tPO Number"),
    QStringLiteral("Commit\t8\tCommit ?"),
    QStringLiteral("commitok\t8\tCommit Status"),
    QStringLiteral("PrintPO\t10\tPrint/Send"),
    QStringLiteral("PrintSendStatus\t10\tPrint/Send~Status"),
    QStringLiteral("Method\t12\tSend Method"),
    QStringLiteral("supemail\t25\tE-mail Address"),
    QStringLiteral("requisitionno\t10\tReq. No."),
    QStringLiteral("poorigamount\t12\tPO Orig Value"),
    QStringLiteral("operator\t10\tOperator"),
    QStringLiteral("approvedby\t10\tApproved By"),
    QStringLiteral("approvalID\t10\tApproval ID"),
    QStringLiteral("job\t12\tJob"),
    QStringLiteral("podesc\t30\tPO Description"),
};
// Added after the default columns only when UseAdvancedApproval is set, see ShowColumns.
const QStringList approvalColumns {
    QStringLiteral("Approve\t8\tApprove"),
    QStringLiteral("Decline\t8\tDecline"),
    QStringLiteral("commitID\t10\tCommit ID"),
    QStringLiteral("ApprovalStatus\t18\tApproval Status"),
};
// SetFieldRules makes every field outside this list read-only. Code that writes one of the others,
// such as commitok or approvalstate, has to lift that flag first and set it again afterwards.
const QStringList editableFields { QStringLiteral("supemail"), QStringLiteral("approvedby"),
    QStringLiteral("commitID"), QStringLiteral("Commit"), QStringLiteral("PrintPO"), QStringLiteral("Method"),
    QStringLiteral("Approve"), QStringLiteral("Decline") };
const QString notReadyToCommit
    = QStringLiteral("The approval status is not \"Ready To Commit\" so this order cannot be committed.");

// Both status columns share these codes: 1 gives the apply icon, 2 the cancel icon, and any other
// value, such as 0, no icon.
QIcon StatusIcon(int status)
{
    if (status == 1)
        return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    if (status == 2)
        return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    return {};
}

// Takes the status from the grid's row instead of the dataset's current record, because the grid
// also paints rows that are not current. CommitStatus holds the same rule for the current record,
// so change the two together.
int RowCommitStatus(const GridRow& row)
{
    // The stored order status wins over the result of this run: a postatus of 2 with a commitok of
    // 0 still gives 1.
    if (row.Value(QStringLiteral("postatus")).toInt() > 1)
        return 1;
    return row.Value(QStringLiteral("commitok")).toInt();
}

// Reads a design name from the first record of the control table; field is the column to read.
// Blanks around the name are cut off because it is handed on to the report module.
QString ControlDesign(const char* field)
{
    const TableScope control(QZDM->Control);
    QZDM->Control.First();
    return QZDM->Control.FieldByName(QLatin1String(field)).AsString().trimmed();
}

}

// The selection is asked for before any order is listed. A caller that passes runSelection answers
// the selection dialog in place of exec. If the answer is not Accepted the constructor throws
// EAbort, so no window comes into being, the destructor body does not run, and the caller has to
// expect the exception.
TCommitorders::TCommitorders(QWidget* parent, std::function<int(TCommitPendingIDFilter&)> runSelection)
    : QWidget(parent)
    , headerView_(&QZDM->KQDATA)
    , headers_(&QZDM->KQDATA)
    , source_(&Orders)
{
    setObjectName(QStringLiteral("Commitorders"));
    setWindowTitle(QStringLiteral("Process Pending Orders"));
    const HourglassCursor hourglass;
    // The window opens without the report module too; the methods that need the module throw when
    // it is missing.
    if (CRPEDM != nullptr)
        CRPEDM->LoadReportPrinterDefaults(ControlDesign("poorderfmt"));
    // Two views of the same table: headerView_ takes the filter and feeds the list, while headers_
    // stays open without a filter, so the run can find and edit an order by its number.
    headerView_.SetTableName(QStringLiteral("poheader"));
    headerView_.SetIndexFieldNames(QStringLiteral("ponumber"));
    headers_.SetTableName(QStringLiteral("poheader"));
    headers_.Open();
    PrepareFields();
    BuildControls();

    QString approvalID;
    {
        // The approval ID stays empty when there is no user or no matching record. The block ends
        // this use of the Users table before the dialog waits for an answer.
        const TableScope users(GFDM->Users);
        if (!UserID.isEmpty() && GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
            approvalID = GFDM->Users.FieldByName(QStringLiteral("approvalID")).AsString();
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    TCommitPendingIDFilter selection(
        this, KQAPDM ? &KQAPDM->Approvals : nullptr, approvalID, UseAdvancedApproval);
    const int chosen = runSelection ? runSelection(selection) : selection.exec();
    if (chosen != QDialog::Accepted)
        throw EAbort();
    // Needs the fields from PrepareFields and the grid from BuildControls, so it comes after both.
    FillList(selection.Filter());
    RestoreFormPlacement(*this);
}

TCommitorders::~TCommitorders()
{
    // Orders and source_ are members and are destroyed before the QWidget base deletes the grid as
    // its child. Detaching the grid first keeps it from reaching into a dataset that is already
    // gone.
    Grid->SetDataSource(nullptr);
    SaveFormPlacement(*this);
}

// Defines the fields of Orders and must run before FillList opens it. The header fields come
// through the provider; the ticks, the two result codes and the send method are added here for the
// list itself.
void TCommitorders::PrepareFields()
{
    provider_.FieldNames = orders::PendingListFields();
    Orders.SetProvider(&provider_);
    // Nothing applies the list's edits back as a batch, since the run writes each order through
    // headers_ or the helpers in orders, so no change log is needed.
    Orders.LogChanges = false;
    for (const char* name : { "Commit", "PrintPO", "Processed", "Approve", "Decline" })
        Orders.AddFieldDef(QLatin1String(name), TFieldType::ftBoolean);
    Orders.AddFieldDef(QStringLiteral("commitok"), TFieldType::ftInteger);
    // OutputTickedOrders sets this to 1 when the output went through and to 2 when it threw.
    Orders.AddFieldDef(QStringLiteral("PrintSendStatus"), TFieldType::ftInteger);
    Orders.AddFieldDef(QStringLiteral("Method"), TFieldType::ftString, 20);
    Orders.AddCalculatedField(QStringLiteral("ApprovalStatus"), TFieldType::ftString, 20);
    // Calculated, not stored, so the text follows approvalstate and commitok as soon as the run
    // writes them.
    Orders.OnCalcFields = [](TDataSet& orders) {
        // A committed order is past its approval, whatever state led there.
        const bool committed = orders.FieldByName(QStringLiteral("postatus")).AsInteger() > 1
            || orders.FieldByName(QStringLiteral("commitok")).AsInteger() == 1;
        orders.FieldByName(QStringLiteral("ApprovalStatus"))
            .SetAsString(committed ? QStringLiteral("Committed")
                                   : orders::ApprovalStateName(
                                         orders.FieldByName(QStringLiteral("approvalstate")).AsInteger()));
    };
    // This check meets the run's own posts as well as the user's, so an exception from it in one
    // of the passes ends the run.
    Orders.BeforePost = [this](TDataSet& orders) { OrdersBeforePost(orders); };
}

// Builds the button row, the grid and the keys. The grid's columns are not chosen here but in
// ShowColumns, after Orders has been opened.
void TCommitorders::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Buttons appear in the order of these calls. The pointer is returned so that the ones other
    // code needs can be kept in members.
    const auto button = [this, buttons](const QString& caption, const QString& hint, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("&Finish"), QStringLiteral("Close Order Entry Screen"), [this] { CloseMdiChild(*this); });
    button(QStringLiteral("Filter Records "), QString(), [this] { FilterRecordsClick(); });
    ProcessButton = button(QStringLiteral("&Process Selected"), QStringLiteral("Process Selected Orders"),
        [this] { ProcessPendingOrders(); });
    DetailButton
        = button(QStringLiteral("&Detail"), QStringLiteral("Show Detail"), [this] { DetailClick(); });
    button(QStringLiteral("Printer &Setup"), QString(), [this] { PrinterSetupClick(); });
    button(QStringLiteral("&Help"), QString(), [] { ShowHelpContext(1050); });
    buttons->addStretch();
    layout->addLayout(buttons);

    Grid = new TDBGrid(this);
    Grid->setObjectName(QStringLiteral("CommitGrid"));
    Grid->SetDataSource(&source_);
    // The user ID at the end of the name gives each user a layout of his own.
    Grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("CommitordersGrid") + UserID);
    Grid->SetControlType(
        { QStringLiteral("Commit;CheckBox;True;False"), QStringLiteral("PrintPO;CheckBox;True;False"),
            QStringLiteral("Approve;CheckBox;True;False"), QStringLiteral("Decline;CheckBox;True;False") });
    // Goes through RowCommitStatus and not the bare field, so an order with a postatus above 1
    // shows as committed even when commitok is empty.
    Grid->SetColumnPicture(
        QStringLiteral("commitok"), [](const GridRow& row) { return StatusIcon(RowCommitStatus(row)); });
    Grid->SetColumnPicture(QStringLiteral("PrintSendStatus"),
        [](const GridRow& row) { return StatusIcon(row.Value(QStringLiteral("PrintSendStatus")).toInt()); });
    // Each entry has its branch in OutputTickedOrders, matched in lower case. An entry added here
    // needs one there, because a method without a branch outputs nothing and its row is still
    // marked as done.
    Grid->SetColumnEditor(QStringLiteral("Method"),
        std::make_shared<ListColumnEditor>(QStringList { QStringLiteral("e-mail"), QStringLiteral("Fax"),
            QStringLiteral("Print"), QStringLiteral("Notify Sender") }));
    // The choices come from a function instead of a fixed list, because addresses_ grows while the
    // user works.
    Grid->SetColumnEditor(QStringLiteral("supemail"),
        std::make_shared<ListColumnEditor>(
            [this] {
                return ListChoices { addresses_, {} };
            },
            true));
    Grid->SetCellColors(&TCommitorders::CellColors);
    Grid->OnTitleButtonClick = [this](const QString& field) { SortBy(field); };
    Grid->OnColEnter = [this](const QString& field) { ColumnEntered(field); };
    auto* popup = new QMenu(Grid);
    auto* defaultCommit = popup->addAction(
        QStringLiteral("Set Default Commit ID"), this, [this] { SetDefaultCommitIDClick(); });
    popup->addAction(QStringLiteral("PO &Detail"), this, [this] { DetailClick(); });
    AddGridPopupItems(*popup);
    // The menu entry takes the commit ID of the current row, so it is offered only while the
    // cursor is in that column.
    connect(popup, &QMenu::aboutToShow, this, [this, defaultCommit] {
        defaultCommit->setVisible(
            Grid->SelectedField().compare(QLatin1String("commitID"), Qt::CaseInsensitive) == 0);
    });
    Grid->SetPopupMenu(popup);
    layout->addWidget(Grid);

    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F3, [this] { CloseMdiChild(*this); });
    keys->bind(Qt::Key_F6, [this] { DetailClick(); });
    keys->bind(Qt::Key_F1, [this] { ShowHelpContext(ColumnHelpContext(Grid->SelectedField())); });
    // Returns false outside the two columns that have a list, so F4 counts as handled only there.
    keys->bindIf(Qt::Key_F4, [this] {
        const QString field = Grid->SelectedField();
        if (field.compare(QLatin1String("Method"), Qt::CaseInsensitive) != 0
            && field.compare(QLatin1String("supemail"), Qt::CaseInsensitive) != 0)
            return false;
        Grid->DropDownCurrentCell();
        return true;
    });
}

// Loads the orders that match filter and sets up the rules, address choices and columns that
// depend on them. An empty filter switches filtering off.
void TCommitorders::FillList(const QString& filter)
{
    Orders.Close();
    headerView_.Close();
    headerView_.SetFilter(filter);
    headerView_.SetFiltered(!filter.isEmpty());
    // Opening Orders reads headerView_ through the provider, so the filter has to be set before
    // this. The rows are then held in Orders and the view can be closed again.
    Orders.Open();
    headerView_.Close();
    SetFieldRules();
    // Gathers the distinct addresses of the listed orders as choices for the address column. The
    // comparison is case-sensitive, so two spellings of one address both stay.
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        const QString address = RowText("supemail").trimmed();
        if (!address.isEmpty() && !addresses_.contains(address))
            addresses_ << address;
    }
    Orders.First();
    ShowColumns();
}

// Sets which fields can be edited and hangs the tick rules on them. An OnValidate handler refuses
// a value by throwing; an OnChange handler fills in what follows from a value already accepted.
void TCommitorders::SetFieldRules()
{
    for (int i = 0; i < Orders.FieldCount(); ++i) {
        TField& field = Orders.Fields(i);
        field.SetReadOnly(!editableFields.contains(field.FieldName(), Qt::CaseInsensitive));
    }
    Orders.FieldByName(QStringLiteral("Commit")).OnValidate
        = [this](TField& field) { CommitValidate(field); };
    Orders.FieldByName(QStringLiteral("PrintPO")).OnChange = [this](TField& field) { PrintPOChange(field); };
    Orders.FieldByName(QStringLiteral("Approve")).OnValidate
        = [this](TField& field) { ApprovalValidate(field); };
    Orders.FieldByName(QStringLiteral("Decline")).OnValidate
        = [this](TField& field) { ApprovalValidate(field); };
    // Approve and Decline exclude each other, so each handler is given the name of the other tick
    // to clear.
    Orders.FieldByName(QStringLiteral("Approve")).OnChange
        = [this](TField& field) { ApprovalChange(field, "Decline"); };
    Orders.FieldByName(QStringLiteral("Decline")).OnChange
        = [this](TField& field) { ApprovalChange(field, "Approve"); };
    // Jobs show in the host's job format; the user fields carry the
    // company's own captions.
    Orders.FieldByName(QStringLiteral("job")).SetEditMask(CodeMasks.JobEditMask);
    const TableScope captions(QZDM->sysdesc);
    // Without a record in sysdesc the user fields keep the labels they have.
    if (QZDM->sysdesc.IsEmpty())
        return;
    QZDM->sysdesc.First();
    // The names pouser1 to pouser4 serve both as columns of sysdesc and as fields of Orders. A
    // blank caption leaves that field's label alone.
    for (int n = 1; n <= 4; ++n) {
        const QString field = QStringLiteral("pouser%1").arg(n);
        const QString caption = QZDM->sysdesc.FieldByName(field).AsString().trimmed();
        if (!caption.isEmpty())
            Orders.FieldByName(field).SetDisplayLabel(caption);
    }
}

// ProcessPendingOrders opens the result fields with false and RestoreAfterRun closes them with
// true. The fields approvalstate and poorigamount are not covered here; ProcessApprovals and
// DetailClick lift and restore those themselves.
void TCommitorders::SetRunFieldsReadOnly(bool readOnly)
{
    for (const char* field : { "commitok", "PrintSendStatus", "Processed" })
        Orders.FieldByName(QLatin1String(field)).SetReadOnly(readOnly);
}

void TCommitorders::ShowColumns()
{
    // A saved layout is taken as a whole: neither the default columns nor the approval columns are
    // added to it.
    if (Grid->LoadLayout())
        return;
    QStringList columns = defaultColumns;
    if (UseAdvancedApproval)
        columns.append(approvalColumns);
    Grid->SetSelected(columns);
}

QString TCommitorders::RowText(const char* field) const
{
    return Orders.FieldByName(QLatin1String(field)).AsString();
}

// The rule of RowCommitStatus for the current record. CommitTickedOrders takes only rows with
// status 0, so an order whose attempt gave another result is not tried again in this list.
int TCommitorders::CommitStatus() const
{
    if (Orders.FieldByName(QStringLiteral("postatus")).AsInteger() > 1)
        return 1;
    return int(Orders.FieldByName(QStringLiteral("commitok")).AsInteger());
}

bool TCommitorders::RowCommitted() const { return CommitStatus() == 1; }

// Throwing here refuses the change of the tick. A committed order can be neither ticked nor
// unticked; on other orders clearing the tick is free, and setting it takes the lock before the
// approval state is looked at.
void TCommitorders::CommitValidate(TField& field)
{
    if (RowCommitted())
        throw EAbort();
    if (!field.AsBoolean())
        return;
    const QString number = RowText("ponumber");
    // No result is tested, so an order that cannot be locked has to be refused by an exception
    // from this call.
    orders::LockPendingOrder(*GFDM, number);
    // Each number is kept once and stays listed when the tick is cleared again; closeEvent unlocks
    // what is listed.
    if (!LockedOrders.contains(number))
        LockedOrders << number;
    // The state is the one on the row. An order approved in this window can therefore be ticked
    // for commit only after a run has set its row to ReadyToCommit.
    if (UseAdvancedApproval
        && Orders.FieldByName(QStringLiteral("approvalstate")).AsInteger()
            != orders::ApprovalState::ReadyToCommit)
        throw Exception(notReadyToCommit);
}

void TCommitorders::PrintPOChange(TField& field)
{
    TField& method = Orders.FieldByName(QStringLiteral("Method"));
    // Clearing the tick clears the method too, so the next tick starts again from the vendor's
    // default.
    if (!field.AsBoolean()) {
        method.SetAsString(QString());
        return;
    }
    // A method already chosen is kept. Otherwise the vendor's own is used, or Print when the host
    // module is absent or names none.
    if (method.AsString().isEmpty()) {
        const QString vendorDefault
            = KQAPDM ? KQAPDM->VendorSendVia(RowText("supplier")).trimmed() : QString();
        method.SetAsString(vendorDefault.isEmpty() ? QStringLiteral("Print") : vendorDefault);
    }
    TField& address = Orders.FieldByName(QStringLiteral("supemail"));
    if (method.AsString() == QLatin1String("E-Mail") && address.AsString().trimmed().isEmpty() && KQAPDM)
        address.SetAsString(KQAPDM->VendorEmail(RowText("supplier")));
}

// Serves both ticks, whether set or cleared, and refuses by an exception from the helper. It
// judges by the order's value and by whether the row is committed.
void TCommitorders::ApprovalValidate(TField&)
{
    orders::CheckPendingApprovalChange(
        *GFDM, RowCommitted(), Orders.FieldByName(QStringLiteral("poorigamount")).AsFloat());
}

void TCommitorders::ApprovalChange(TField& field, const char* other)
{
    // Clearing the other tick below brings that field's own change handler here with false.
    // Returning at once keeps the two from calling each other in a circle.
    if (!field.AsBoolean())
        return;
    Orders.FieldByName(QLatin1String(other)).SetAsBoolean(false);
    if (field.FieldName().compare(QLatin1String("Approve"), Qt::CaseInsensitive) != 0)
        return;
    // An approval needs a commit ID. An empty one is filled with the default set from the popup
    // menu; when there is none either, the cursor goes to the column so that the user can enter
    // it.
    TField& commitID = Orders.FieldByName(QStringLiteral("commitID"));
    if (commitID.AsString().trimmed().isEmpty())
        commitID.SetAsString(defaultCommitID_);
    if (commitID.AsString().trimmed().isEmpty())
        Grid->SetSelectedField(QStringLiteral("commitID"));
}

// The grid names only the column entered, so lastColumn_ remembers which one was left.
void TCommitorders::ColumnEntered(const QString& field)
{
    const QString left = lastColumn_;
    // Updated before the check below can throw, so the message comes once for leaving the column
    // and not again at the next move. OrdersBeforePost still stops the row from being stored
    // without the ID.
    lastColumn_ = field;
    if (left.compare(QLatin1String("commitID"), Qt::CaseInsensitive) == 0
        && Orders.FieldByName(QStringLiteral("Approve")).AsBoolean()
        && RowText("commitID").trimmed().isEmpty())
        throw Exception(QStringLiteral("You must select a commitment ID."));
    if (left.compare(QLatin1String("supemail"), Qt::CaseInsensitive) == 0) {
        const QString address = RowText("supemail").trimmed();
        // An address just entered becomes a choice for the other rows.
        if (!address.isEmpty() && !addresses_.contains(address))
            addresses_ << address;
    }
}

// The last check before a row is stored. A refusal puts the cursor on the field that is missing
// and throws, so the post does not go through.
void TCommitorders::OrdersBeforePost(TDataSet& orders)
{
    const bool commit = orders.FieldByName(QStringLiteral("Commit")).AsBoolean();
    const bool printPO = orders.FieldByName(QStringLiteral("PrintPO")).AsBoolean();
    const QString method = orders.FieldByName(QStringLiteral("Method")).AsString();
    // The address is demanded only when the order is to be both committed and sent by e-mail.
    // EAbort ends the post without a second message, as the user has just been shown one.
    if (commit && printPO && method.compare(QLatin1String("e-mail"), Qt::CaseInsensitive) == 0
        && orders.FieldByName(QStringLiteral("supemail")).AsString().trimmed().isEmpty()) {
        dialogs().showMessage(QStringLiteral("Email Address cannot be blank"));
        Grid->SetSelectedField(QStringLiteral("supemail"));
        throw EAbort();
    }
    if (orders.FieldByName(QStringLiteral("Approve")).AsBoolean()
        && orders.FieldByName(QStringLiteral("commitID")).AsString().trimmed().isEmpty()) {
        // The column may be hidden in the user's layout, so it is made visible before the cursor
        // is put on it.
        orders.FieldByName(QStringLiteral("commitID")).SetVisible(true);
        Grid->SetSelectedField(QStringLiteral("commitID"));
        throw Exception(QStringLiteral("The commit ID cannot be blank."));
    }
    // Covers a method emptied by hand after the tick, so that a ticked row is not left without
    // one.
    if (printPO && method.isEmpty())
        orders.FieldByName(QStringLiteral("Method")).SetAsString(QStringLiteral("Print"));
}

// A click on the title of a column that is not listed here leaves the order of the rows as it is.
void TCommitorders::SortBy(const QString& field)
{
    static const QStringList sortable { QStringLiteral("job"), QStringLiteral("podate"),
        QStringLiteral("ponumber"), QStringLiteral("requisitionno"), QStringLiteral("podesc"),
        QStringLiteral("deliverydate"), QStringLiteral("requestedby"), QStringLiteral("operator"),
        QStringLiteral("supplier"), QStringLiteral("approvalID"), QStringLiteral("approvedby") };
    // The name column sorts by the supplier field instead, and by PO number within one supplier.
    if (field.compare(QLatin1String("supname"), Qt::CaseInsensitive) == 0)
        Orders.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
    else if (sortable.contains(field, Qt::CaseInsensitive))
        Orders.SetIndexFieldNames(field);
}

// Adjusts the two colours it is handed for one cell; a cell that meets none of the conditions
// keeps them unchanged.
void TCommitorders::CellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    const QPalette palette = QApplication::palette();
    const int state = row.Value(QStringLiteral("approvalstate")).toInt();
    if (field.compare(QLatin1String("job"), Qt::CaseInsensitive) == 0) {
        const QString job = row.Value(QStringLiteral("job")).toString();
        // Text in the background's own colour makes a blank job show as an empty cell.
        if (job.trimmed().isEmpty())
            text = background;
        else if (job == QLatin1String("ERROR"))
            text = Qt::red;
    } else if (((field == QLatin1String("Approve") || field == QLatin1String("Decline")) && state == 1)
        || (field == QLatin1String("Commit") && state == 3) || field == QLatin1String("PrintPO")) {
        // Approve and Decline get the button colour in state 1, Commit in state 3, and PrintPO in
        // every row. These names are compared exactly, so they must be spelt as in the column
        // lists.
        background = palette.color(QPalette::Button);
    }
}

int TCommitorders::ColumnHelpContext(const QString& field)
{
    static const QHash<QString, int> topics {
        { QStringLiteral("ponumber"), 781 },
        { QStringLiteral("commit"), 1061 },
        { QStringLiteral("commitok"), 1062 },
        { QStringLiteral("printpo"), 1056 },
        { QStringLiteral("printsendstatus"), 1057 },
        { QStringLiteral("method"), 1054 },
        { QStringLiteral("supemail"), 1055 },
        { QStringLiteral("requisitionno"), 1064 },
        { QStringLiteral("poorigamount"), 1065 },
        { QStringLiteral("operator"), 1066 },
        { QStringLiteral("approvedby"), 1058 },
        { QStringLiteral("approvalid"), 1067 },
        { QStringLiteral("requestedby"), 1078 },
        { QStringLiteral("supplier"), 1059 },
        { QStringLiteral("job"), 1060 },
        { QStringLiteral("deliverydate"), 1063 },
        { QStringLiteral("supname"), 782 },
        { QStringLiteral("podesc"), 1077 },
        { QStringLiteral("podate"), 783 },
        { QStringLiteral("commitid"), 6633 },
        { QStringLiteral("approve"), 6632 },
        { QStringLiteral("decline"), 6632 },
        { QStringLiteral("approvalstatus"), 6634 },
        { QStringLiteral("shipvia"), 6641 },
        { QStringLiteral("supadd1"), 6635 },
        { QStringLiteral("supadd2"), 6635 },
        { QStringLiteral("supadd3"), 6635 },
        { QStringLiteral("supphone"), 6635 },
        { QStringLiteral("supfaxno"), 6635 },
        { QStringLiteral("jobadd1"), 6636 },
        { QStringLiteral("jobadd2"), 6636 },
        { QStringLiteral("jobadd3"), 6636 },
        { QStringLiteral("stocklocation"), 6637 },
    };
    // The keys above are in lower case because the name is lowered for the lookup: commitID
    // becomes commitid and gives 6633. A column without an entry, such as pouser1, gives 1050, the
    // topic of the Help button.
    return topics.value(field.toLower(), 1050);
}

// Narrows the list to rows whose selected column starts with the typed text. The last text is
// offered again, and an empty answer takes the filter off.
void TCommitorders::FilterRecordsClick()
{
    const QString field = Grid->SelectedField();
    if (field.isEmpty())
        return;
    const QString text = dialogs().inputBox(QStringLiteral("Filter Records"),
        Orders.FieldByName(field).DisplayLabel() + QStringLiteral(" starts with"), filterText_);
    filterText_ = text;
    Orders.SetFiltered(false);
    if (text.isEmpty())
        return;
    // The star added to the text makes it a prefix match: 12 typed in the number column gives
    // ponumber = '12*', which finds 12 and 1250 but not 512.
    Orders.SetFilterOptions(foCaseInsensitive);
    // The typed text is a quoted value: any quote in it stays part of it.
    Orders.SetFilter(field + QStringLiteral(" = ") + QuotedStr(text + QLatin1Char('*')));
    // The passes of the run walk Orders as filtered, so ticks on rows hidden here wait for a later
    // run.
    Orders.SetFiltered(true);
}

// ApprovalChange puts this ID into orders that are approved while their own is empty.
void TCommitorders::SetDefaultCommitIDClick() { defaultCommitID_ = RowText("commitID").trimmed(); }

void TCommitorders::ProcessPendingOrders()
{
    // Checked before anything is changed, so refusing here leaves nothing to restore.
    if (CRPEDM != nullptr && CRPEDM->ReportRunning())
        throw Exception(QStringLiteral("There are reports currently printing please wait until they have "
                                       "finished printing and try again"));
    // Stores the row still being edited, so that its latest ticks count. If OrdersBeforePost
    // refuses it, the run has not begun and the grid is untouched.
    if (Orders.State() != TDataSetState::dsBrowse)
        Orders.Post();
    // From here on the result fields are writable and the grid does not repaint. Each way out
    // below has to call RestoreAfterRun, or the window would stay frozen.
    SetRunFieldsReadOnly(false);
    Grid->SetRowSelect(true);
    Grid->setUpdatesEnabled(false);
    try {
        // The run is turned away with a message while this flag is set; the ticks stay on the rows
        // for another try.
        if (PostingFlagSet(*GFDM, PostingFlag::SendOrders)) {
            dialogs().showMessage(PostingInProgressMessage());
            RestoreAfterRun();
            return;
        }
        ProcessApprovals();
        CommitTickedOrders();
        WriteChangedAddresses();
        // Output comes last because it depends on the result of the commit pass: a row that is not
        // committed is output only if the user's options allow it.
        OutputTickedOrders();
    } catch (...) {
        // A half-written row is cancelled first, since moving to the first row in RestoreAfterRun
        // would otherwise try to post it.
        if (Orders.State() != TDataSetState::dsBrowse)
            Orders.Cancel();
        // Only the order on which the run stopped is unlocked here. Locks of rows not yet reached
        // stay until a later run or closeEvent.
        if (!Orders.IsEmpty())
            GFDM->UnlockDocument(DocumentType::PurchaseOrder, RowText("ponumber"));
        RestoreAfterRun();
        throw;
    }
    RestoreAfterRun();
    // The mails go out after the window is usable again and outside the try block, so a failure in
    // sending leaves the results on the rows as they are.
    if (!AdviceMailQueue.IsEmpty())
        SendAdviceMails();
}

void TCommitorders::ProcessApprovals()
{
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        const bool approve = Orders.FieldByName(QStringLiteral("Approve")).AsBoolean();
        const bool decline = Orders.FieldByName(QStringLiteral("Decline")).AsBoolean();
        if (!approve && !decline)
            continue;
        // The two ticks exclude each other, so approve alone tells the helper which decision it
        // is: false means declined.
        orders::ApplyPendingApproval(
            headers_, RowText("ponumber"), approve, RowText("commitID"), AdviceMailQueue);
        // The row shows the order's new state; only the run writes it.
        TField& state = Orders.FieldByName(QStringLiteral("approvalstate"));
        Orders.Edit();
        state.SetReadOnly(false);
        state.SetAsInteger(approve ? orders::ApprovalState::ReadyToCommit : orders::ApprovalState::Denied);
        state.SetReadOnly(true);
        if (approve)
            Orders.FieldByName(QStringLiteral("approvedby")).SetAsString(UserID);
        // Both ticks are taken off so that the next run does not apply the same decision twice.
        Orders.FieldByName(QStringLiteral("Approve")).SetAsBoolean(false);
        Orders.FieldByName(QStringLiteral("Decline")).SetAsBoolean(false);
        Orders.Post();
    }
}

void TCommitorders::CommitTickedOrders()
{
    orders::PendingCommitRules rules;
    rules.haveUser = !UserID.isEmpty();
    if (rules.haveUser) {
        // Loads the limits that the next line reads from globals, so it must come first. Advanced
        // approval goes by the commit limit, plain approval by the approval limit.
        GFDM->LoadUserApprovalLimits(UserID);
        rules.limit = UseAdvancedApproval ? POCommitLimit : POApprovalLimit;
        const TableScope users(GFDM->Users);
        if (GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
            rules.committerApprovalID = GFDM->Users.FieldByName(QStringLiteral("approvalID")).AsString();
    }
    orders::PendingOrderCommitter committer(QZDM->KQDATA);
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        // Rows with a status other than 0 are passed over. The Commit tick itself is not cleared
        // after an attempt, so this test is what keeps a second run from committing the order
        // again.
        if (!Orders.FieldByName(QStringLiteral("Commit")).AsBoolean() || CommitStatus() != 0)
            continue;
        const QString number = RowText("ponumber");
        const int status = committer.CommitPendingOrder(number, rules);
        Orders.Edit();
        Orders.FieldByName(QStringLiteral("commitok")).SetAsInteger(status);
        // The approver is asked for right after the commit it belongs to, before the loop hands
        // the committer another order.
        if (status == 1)
            Orders.FieldByName(QStringLiteral("approvedby")).SetAsString(committer.StoredApprover());
        Orders.Post();
        // The lock is given up whatever the status was.
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    }
}

// Walks all listed orders, ticked or not, so a corrected address is kept even when nothing is
// sent. The header is written only where the address differs, and an order no longer found in the
// table is skipped.
void TCommitorders::WriteChangedAddresses()
{
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        const QString address = RowText("supemail");
        if (!headers_.Locate(QStringLiteral("ponumber"), RowText("ponumber"), loCaseInsensitive)
            || headers_.FieldByName(QStringLiteral("supemail")).AsString() == address)
            continue;
        headers_.Edit();
        headers_.FieldByName(QStringLiteral("supemail")).SetAsString(address);
        headers_.Post();
    }
}

void TCommitorders::OutputTickedOrders()
{
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        const QString number = RowText("ponumber");
        // The Locate is more than a test: it puts headers_ on the order, and the output methods
        // read the type and number from there.
        if (Orders.FieldByName(QStringLiteral("PrintPO")).AsBoolean()
            && (RowCommitted() || user_.printUncommitted)
            && headers_.Locate(QStringLiteral("ponumber"), number, loCaseInsensitive)) {
            const QString method = RowText("Method").toLower();
            bool done = true;
            try {
                if (method == QLatin1String("print"))
                    PrintOrder();
                else if (method == QLatin1String("fax"))
                    FaxOrder();
                else if (method == QLatin1String("e-mail"))
                    EmailOrder();
                else if (method == QLatin1String("notify sender"))
                    QueueSenderNotice();
            } catch (const EAbort&) {
                done = false;
            } catch (const Exception&) {
                // A failed output is shown on its row, not in a message.
                done = false;
            }
            // The result is written after a failure as well, and the loop goes on, so one order
            // that cannot be output does not hold up those after it.
            Orders.Edit();
            Orders.FieldByName(QStringLiteral("Processed")).SetAsBoolean(true);
            Orders.FieldByName(QStringLiteral("PrintSendStatus")).SetAsInteger(done ? 1 : 2);
            Orders.Post();
        }
        // Done for each row walked, output or not, so a lock taken by a tick does not outlast the
        // run.
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    }
}

// Outputs the order on which headers_ stands, so the caller must have located it. The callers here
// pass 2 for print, 3 for e-mail and 4 for fax.
bool TCommitorders::OutputOrderReport(int kind)
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    // Only a fax asks for the fax design; the choice also depends on the order's type and the
    // user's print options.
    const QString design = orders::UserOrderFormat(
        kind == 4, headers_.FieldByName(QStringLiteral("potype")).AsString(), user_, GFDM->sysjrnls);
    // The design, its printer defaults, the report file and the order number are all set on the
    // shared report module before RunReport starts it.
    CRPEDM->ReportDesignName = design;
    CRPEDM->LoadReportPrinterDefaults(design);
    CRPEDM->Crpe1.ReportName = CRPEDM->Settings.ReportFolder + design;
    CRPEDM->Crpe1.SetParameter(
        QStringLiteral("PONumber"), headers_.FieldByName(QStringLiteral("ponumber")).AsString());
    lastOutputKind_ = kind;
    CRPEDM->RunReport(kind, 3, false, true);
    return true;
}

// The order is marked as printed only after the report call has returned; an exception from it
// leaves the mark unset. Fax and e-mail do not set it.
void TCommitorders::PrintOrder()
{
    OutputOrderReport(2);
    headers_.Edit();
    headers_.FieldByName(QStringLiteral("printed")).SetAsBoolean(true);
    headers_.Post();
}

void TCommitorders::FaxOrder() { OutputOrderReport(4); }

void TCommitorders::EmailOrder()
{
    // Tested here as well as in OutputOrderReport, because the module is already used on the next
    // lines.
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    // The recipient is the address on the row, and it has to be in place before the report runs.
    CRPEDM->EmailTo = RowText("supemail");
    CRPEDM->EmailFileType = 3;
    OutputOrderReport(3);
}

// Nothing is sent yet. The order joins the advice mails that go out after the run, so its row
// counts as done once it is queued.
void TCommitorders::QueueSenderNotice() { AdviceMailQueue.Add(RowText("ponumber")); }

void TCommitorders::SendAdviceMails()
{
    TtbTable mailTexts(&QZDM->KQDATA);
    mailTexts.SetTableName(QStringLiteral("poemail"));
    const TableScope users(GFDM->Users);
    // The run has changed orders through other objects than headers_, so the table is read again
    // before the mails are composed.
    headers_.Refresh();
    orders::SendAdviceMailList(orders::ComposeAdviceMails(
        AdviceMailQueue, orders::AdviceWindow::PendingOrders, headers_, GFDM->Users, mailTexts));
}

// Takes back what ProcessPendingOrders switched for the run. Repainting is turned on last, so the
// grid is drawn once in its final state.
void TCommitorders::RestoreAfterRun()
{
    SetRunFieldsReadOnly(true);
    Orders.First();
    Grid->SetRowSelect(false);
    Grid->setUpdatesEnabled(true);
}

void TCommitorders::DetailClick()
{
    if (Orders.IsEmpty()) {
        dialogs().showMessage(QStringLiteral("There are no orders to show."));
        return;
    }
    // These are globals and not arguments of the card, so they are set before it is created.
    POCardEditable = true;
    POCardForReceipt = false;
    const QString number = RowText("ponumber");
    {
        TPOCard card(this, number);
        RunDialog(card);
    }
    // The card reports back through globals. They count only if they name the order it was opened
    // for: an order listed at 100 and returned at 120 has its row changed to 120, while one
    // returned at 100 is left alone.
    if (CardReturnedOrderNo != number
        || CardReturnedOrderValue == Orders.FieldByName(QStringLiteral("poorigamount")).AsFloat())
        return;
    TField& value = Orders.FieldByName(QStringLiteral("poorigamount"));
    // The order value is not among the editable fields, so its read-only flag is lifted for this
    // one write and then put back as it was.
    const bool readOnly = value.ReadOnly();
    value.SetReadOnly(false);
    Orders.Edit();
    value.SetAsFloat(CardReturnedOrderValue);
    Orders.Post();
    value.SetReadOnly(readOnly);
}

void TCommitorders::PrinterSetupClick()
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    // After a fax the setup is for the printer of the fax design, otherwise for that of the order
    // design.
    CRPEDM->ReportPrinterSetup(ControlDesign(lastOutputKind_ == 4 ? "poorderfaxfmt" : "poorderfmt"));
}

void TCommitorders::closeEvent(QCloseEvent* event)
{
    // Gives up locks from Commit ticks that no run has worked off; without this those orders would
    // stay locked after the window is gone.
    for (const QString& number : LockedOrders)
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    LockedOrders.clear();
    // Saved here while the grid is still attached to its data; the destructor detaches it.
    Grid->SaveLayout();
    event->accept();
}
