/*
 * Sets up the linked data sets of change-order entry and moves the user through orders and their
 * change orders. The order header is the master of its lines and change orders, so scrolling it
 * moves the rest, and the scroll handlers release the old document lock, update the window and
 * load the change order's values into the lines. Edits claim the lock through the before-edit
 * handlers, and LockedChangeOrders remembers the claims made here. The constructor wires tables
 * and handlers, Open must follow before orders can be located, and CloseDown stores pending edits
 * and frees the claims. Creating and deleting a change order each run in one transaction, and the
 * data sets are re-read if it fails.
 */
#include "orders/POVarData.h"

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::text;

const QString notCommittedMessage
    = QStringLiteral("This order is not committed and therefore cannot be changed.");

}

POVarData::POVarData(TtbDatabase& database, POVarView& view)
    : database_(database)
    , view_(view)
{
    // Tables come before handlers, since the handlers are attached to fields of tables that must
    // already have a name and a database.
    SetUpTables(database);
    SetUpHandlers();
    // The leading :: reaches the global function; without it the name would mean the member being
    // assigned.
    FindJobPriceList
        = [](const QString& vendor, const QString& job) { return ::FindJobPriceList(*QZDM, vendor, job); };
}

POVarData::~POVarData() = default;

void POVarData::SetUpTables(TtbDatabase& database)
{
    const auto table = [&database](TtbTable& t, const char* name, const char* file, const char* index) {
        t.SetDatabase(&database);
        t.Name = QLatin1String(name);
        t.SetTableName(QLatin1String(file));
        t.SetIndexFieldNames(QLatin1String(index));
    };
    const auto master = [](TtbTable& t, TDataSource& source, const char* fields) {
        t.SetMasterSource(&source);
        t.SetMasterFields(QLatin1String(fields));
    };
    // A second cursor on poheader for the list, so browsing it does not move the order being
    // worked on. The filter applies to this cursor alone; poheader itself can reach uncommitted
    // orders, which is why OrderBoxExit and NewChangeOrder test for them.
    table(ListPO, "ListPO", "poheader", "ponumber");
    ListPO.SetReadOnly(true);
    ListPO.SetFilter(QStringLiteral("postatus > 1"));
    ListPO.SetFiltered(true);
    orders::AddOrderHeaderCalcFields(ListPO);
    ListPO.OnCalcFields = [](TDataSet& list) { orders::CalcOrderHeaderFields(list); };

    table(poheader, "poheader", "poheader", "ponumber");
    table(podetail, "podetail", "podetail", "ponumber;polineno");
    master(podetail, dspoheader, "ponumber");
    // These fields exist in memory and are filled by CalcLineFields; they are not columns of
    // podetail.
    for (const char* name : { "RevQty", "RevVal", "COTaxValue", "RevTaxVal", "prepostamt", "preposttaxamt" })
        podetail.AddCalculatedField(QLatin1String(name), TFieldType::ftFloat);
    podetail.AddCalculatedField(QStringLiteral("Notes"), TFieldType::ftInteger);
    podetail.OnCalcFields = [this](TDataSet& lines) { CalcLineFields(lines); };

    // Shared by POVar and POV1, so both cursors show status and approval state as the same names.
    const auto statusFields = [](TtbTable& changeOrders) {
        changeOrders.AddCalculatedField(QStringLiteral("CStatus"), TFieldType::ftString, 20);
        changeOrders.AddCalculatedField(QStringLiteral("ApprvalStatus"), TFieldType::ftString, 20);
        changeOrders.OnCalcFields = [](TDataSet& row) {
            fieldOf(row, "CStatus")
                .SetAsString(orders::ChangeOrderStatusName(fieldOf(row, "postatus").AsInteger()));
            fieldOf(row, "ApprvalStatus")
                .SetAsString(orders::ApprovalStateName(fieldOf(row, "approvalstate").AsInteger()));
        };
    };
    table(POVar, "POVar", "povar", "ponumber;povarno");
    master(POVar, dspoheader, "ponumber");
    statusFields(POVar);
    // A read-only second cursor on the same order's change orders; it can scroll without running
    // the handlers that hang on POVar.
    table(POV1, "POV1", "povar", "ponumber;povarno");
    master(POV1, dspoheader, "ponumber");
    POV1.SetReadOnly(true);
    statusFields(POV1);
    table(POVD, "POVD", "povardet", "ponumber;povarno;polineno");
    // Linked on both fields, so POVD holds the rows of the current change order, not those of the
    // whole order.
    master(POVD, dsPOVar, "ponumber;povarno");
    table(pohmisc, "pohmisc", "pohmisc", "ponumber");
    master(pohmisc, dspoheader, "ponumber");
    table(poheadsd, "poheadsd", "poheadsd", "ponumber");
    master(poheadsd, dspoheader, "ponumber");
    // The link uses polineno without the order number, so a line number must be unique across
    // orders. DeleteChangeOrder relies on the same rule.
    table(podetscr, "podetscr", "podetscr", "polineno;sequence");
    master(podetscr, dspodetail, "polineno");
}

void POVarData::SetUpHandlers()
{
    // The tables are still closed here, so the fields have to be prepared before handlers can be
    // attached to job.
    poheader.PrepareFields();
    POVar.PrepareFields();
    poheader.BeforeEdit = [this](TDataSet&) { OrderHeaderBeforeEdit(); };
    // The lock must go before the move, because its id is read from the current row and would
    // afterwards name another change order. While a change order is being created, the refreshing
    // and locating must not drop claims.
    poheader.BeforeScroll = [this](TDataSet&) {
        if (!CreatingChangeOrder)
            ReleaseChangeOrderLock();
    };
    poheader.AfterScroll = [this](TDataSet&) {
        // While the order box is being left, its text is not overwritten by the scroll that the
        // lookup causes.
        if (!leavingOrderBox_)
            view_.ShowOrderNumber(OrderNumber());
        ClearCarryDown();
        view_.ShowGeneralPage();
        view_.ShowTypePanels(text(poheader, "potype"));
    };
    fieldOf(poheader, "job").OnValidate = [this](TField& f) { poheaderjobValidate(f); };
    fieldOf(poheader, "job").OnChange = [this](TField& f) { poheaderjobChange(f); };
    POVar.OnNewRecord = [this](TDataSet& header) { InitChangeOrder(header); };
    POVar.BeforeEdit = [this](TDataSet&) { ChangeOrderHeaderBeforeEdit(); };
    POVar.BeforeInsert = [this](TDataSet&) {
        if (WindowActive)
            LockChangeOrder();
    };
    POVar.BeforeDelete = [this](TDataSet&) {
        if (!view_.OrderBoxHasFocus())
            LockChangeOrder();
    };
    POVar.BeforeScroll = [this](TDataSet&) {
        if (!CreatingChangeOrder)
            ReleaseChangeOrderLock();
    };
    // Moving to another change order is more than a display change: LoadChangeOrderLines writes
    // that change order's values into the working fields of the order's lines. With the blank
    // header there is no order to load for.
    POVar.AfterScroll = [this](TDataSet&) {
        if (poheader.State() == TDataSetState::dsInsert)
            return;
        view_.ShowChangeOrderNumber(ChangeOrderNumber());
        LoadChangeOrderLines();
        ShowHeaderFooters();
        ClearCarryDown();
    };
    // Edit and delete errors share one handler. The post handler differs just in showPostErrors,
    // which is true for POVD alone.
    const auto handlers = [](TtbTable& t, const QString& text, bool showPostErrors) {
        t.OnEditError = LockedRecordHandler(text, false, false);
        t.OnDeleteError = t.OnEditError;
        t.OnPostError = LockedRecordHandler(text, showPostErrors, false);
    };
    handlers(poheader, QStringLiteral("order header"), false);
    handlers(pohmisc, QStringLiteral("order header"), false);
    handlers(poheadsd, QStringLiteral("order header"), false);
    handlers(POVar, QStringLiteral("change order header"), false);
    handlers(POVD, QStringLiteral("change order detail"), true);
    handlers(podetscr, QStringLiteral("scratch pad"), false);
    SetUpLineHandlers();
    SetUpScratchHandlers();
}

void POVarData::ReadSettings()
{
    const TableScope control(QZDM->POCtl);
    QZDM->POCtl.First();
    ForceNewLines = fieldOf(QZDM->POCtl, "comodlines").AsBoolean();
    // A value of 1 lets a subcontract change be committed whatever its reporting status; with 0 or
    // 2, for example, POCommitClick insists on Approved.
    SubcontractStatusFree = fieldOf(QZDM->POCtl, "subapprvstatus").AsInteger() == 1;
}

void POVarData::Open()
{
    ReadSettings();
    // Masters are opened before their details: poheader before podetail and POVar, POVar before
    // POVD, podetail before podetscr.
    for (TtbTable* t :
        { &ListPO, &poheader, &podetail, &POVar, &POVD, &POV1, &pohmisc, &poheadsd, &podetscr })
        t->Open();
    // The window starts with no order chosen.
    poheader.Insert();
}

// Pending edits are stored from the line up to the order header, and the locks are released last,
// so the claims cover these posts. A post that throws ends the method there, with the claims still
// held.
void POVarData::CloseDown()
{
    if (podetail.Active() && editing(podetail)) {
        // A line counts as blank when description, value and quantity are all empty: one without a
        // description but with quantity 5 is posted, not dropped.
        if (IsBlank(text(podetail, "description")) && fieldOf(podetail, "valuethistran").AsFloat() == 0
            && fieldOf(podetail, "qtythistran").AsFloat() == 0)
            podetail.Cancel();
        else
            podetail.Post();
    }
    if (POVar.Active() && editing(POVar))
        POVar.Post();
    if (poheader.Active() && editing(poheader)) {
        // The header inserted by Open is still here if no order was chosen; it must be cancelled,
        // or closing would store an empty order.
        if (poheader.State() == TDataSetState::dsInsert || IsBlank(OrderNumber()))
            poheader.Cancel();
        else
            poheader.Post();
    }
    ReleaseChangeOrderLock();
    ReleaseAllLocks();
}

// --- the order ----------------------------------------------------------------------

QString POVarData::OrderNumber() const { return text(poheader, "ponumber"); }

bool POVarData::OrderChosen() const
{
    return poheader.Active() && poheader.State() != TDataSetState::dsInsert && !poheader.IsEmpty()
        && !IsBlank(OrderNumber());
}

void POVarData::CancelBlankHeader()
{
    if (poheader.State() == TDataSetState::dsInsert)
        poheader.Cancel();
}

// The second lookup after Refresh finds an order that another workstation stored since this table
// was last read. A blank header is cancelled even when the order is not found.
bool POVarData::LocateOrder(const QString& number)
{
    CancelBlankHeader();
    if (poheader.FindKey({ number }))
        return true;
    poheader.Refresh();
    return poheader.FindKey({ number });
}

void POVarData::ChooseOrder(const QString& number)
{
    try {
        // The result is ignored on purpose, so a missing order raises no message here, unlike in
        // OrderBoxExit.
        LocateOrder(number);
    } catch (const EDatabaseError&) {
        // Picking from the list: a row gone meanwhile leaves the order shown.
    }
}

void POVarData::OrderBoxExit(const QString& typed)
{
    const QString number = typed.trimmed();
    if (number.isEmpty()) {
        view_.FocusOrderBox();
        throw Exception(QStringLiteral("Order number cannot be blank."));
    }
    CancelBlankHeader();
    {
        leavingOrderBox_ = true;
        const auto reset = qScopeGuard([this] { leavingOrderBox_ = false; });
        // An order that is already current is not located again, so its current change order stays
        // selected.
        if (number != OrderNumber().trimmed() || !OrderChosen()) {
            if (!LocateOrder(number)) {
                view_.FocusOrderBox();
                throw Exception(QStringLiteral("Order ") + number + QStringLiteral(" does not exist."));
            }
        }
    }
    // Refusing does not move back: the refused order is already current, and just the focus
    // returns to the box.
    const auto refuse = [this](const QString& message) {
        view_.FocusOrderBox();
        throw Exception(message);
    };
    if (!fieldOf(poheader, "committed").AsBoolean())
        refuse(notCommittedMessage);
    if (orders::OrderTypeOf(text(poheader, "potype")) == orders::OrderType::Blanket)
        refuse(QStringLiteral("This order is a blanket order and cannot be changed."));
    if (fieldOf(poheader, "voided").AsBoolean())
        refuse(QStringLiteral("This order is voided and therefore cannot be changed."));
    // The flag keeps the offer from appearing when the box loses focus while a change order is
    // already being created.
    if (!CreatingChangeOrder && POVar.IsEmpty()
        && dialogs().confirmYesNo(
            QStringLiteral("There are no Change Orders for this PO\nDo you want to add a new "
                           "change order for this PO")))
        NewChangeOrder(number);
}

// --- change orders -------------------------------------------------------------------

QString POVarData::ChangeOrderNumber() const { return HasChangeOrder() ? text(POVar, "povarno") : QString(); }

bool POVarData::HasChangeOrder() const { return POVar.Active() && !POVar.IsEmpty(); }

int POVarData::ChangeOrderStatus() const
{
    // 0 stands for no change order, so callers need no test of their own before reading the
    // status.
    return HasChangeOrder() ? fieldOf(POVar, "postatus").AsInteger() : 0;
}

bool POVarData::ChangeOrderCommitted() const
{
    return HasChangeOrder() && fieldOf(POVar, "committed").AsBoolean();
}

bool POVarData::NewChangeOrder(const QString& orderBoxText)
{
    // Stays set until any return or exception; meanwhile the scroll handlers keep the locks and
    // OrderBoxExit makes no offer.
    CreatingChangeOrder = true;
    const auto done = qScopeGuard([this] { CreatingChangeOrder = false; });
    ClearCarryDown();
    try {
        // Read again first, so that the checks and the numbering below work on what other
        // workstations have stored.
        for (TtbTable* t : { &poheader, &podetail, &ListPO })
            t->Refresh();
        openIfClosed(QZDM->StdText);
    } catch (const EDatabaseError&) {
        dialogs().showMessage(
            QStringLiteral("A Database conflict has occurred. Please exit Purchase Orders and "
                           "restart. If the problem persists please contact Support."));
        return false;
    }
    const QString number = orderBoxText.trimmed();
    if (number.isEmpty())
        return false;
    if (!LocateOrder(number)) {
        dialogs().showMessage(QStringLiteral("Order not found"));
        return false;
    }
    if (!fieldOf(poheader, "committed").AsBoolean()) {
        view_.FocusOrderBox();
        dialogs().showMessage(notCommittedMessage);
        return false;
    }
    bool uncommitted = false;
    {
        // A separate cursor is used for the search, because moving POVar would run its scroll
        // handlers and reload the lines.
        TtbTable changeOrders(&database_);
        changeOrders.SetTableName(QStringLiteral("povar"));
        changeOrders.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
        const TableScope scope(changeOrders);
        // Probes the numbers from 1 up to the limit and stops at the first change order that is
        // neither committed nor voided. With 1 committed, 2 voided and 3 open it stops at 3. A
        // number not on file is passed over, and FindKey comes first so that no field of a wrong
        // row is read.
        for (int n = 1; n <= orders::kUncommittedCheckLimit && !uncommitted; ++n)
            uncommitted = changeOrders.FindKey({ OrderNumber(), orders::ChangeOrderNumberText(n) })
                && !fieldOf(changeOrders, "committed").AsBoolean()
                && !fieldOf(changeOrders, "voided").AsBoolean();
    }
    if (uncommitted
        && !dialogs().confirmYesNo(QStringLiteral("One or more uncommitted change order(s) exist for this "
                                                  "order. If you proceed with a new change order "
                                                  "then the changing of any the units of measure may cause "
                                                  "unwanted results.  Do you want to proceed?")))
        return false;
    // The number and the header it goes with are one step: a failed header
    // draws no number, and a second workstation finds the first one's header.
    try {
        TransactionGuard transaction(database_);
        // The number is drawn before Append, because Append runs InitChangeOrder, which fills the
        // new header.
        NewChangeOrderNumber();
        POVar.Append();
        POVar.Post();
        transaction.Commit();
    } catch (...) {
        // The order header is re-read too, since the last number recorded in it was rolled back
        // with the rest.
        orders::RereadAfterRollback(poheader);
        orders::RereadAfterRollback(POVar);
        throw;
    }
    view_.FocusDescription();
    return true;
}

bool POVarData::ChooseChangeOrder(const QString& povarno)
{
    if (!OrderChosen())
        return false;
    // The key is compared in its justified form, so the typed number is converted before the
    // lookup.
    const QString key = RightJustifyCode5(povarno.trimmed());
    if (POVar.FindKey({ OrderNumber(), key }))
        return true;
    POVar.Refresh();
    return POVar.FindKey({ OrderNumber(), key });
}

void POVarData::GoFirst()
{
    if (view_.OrderBoxHasFocus()) {
        if (poheader.State() == TDataSetState::dsInsert)
            poheader.Cancel();
        else
            poheader.First();
    } else if (OrderChosen()) {
        POVar.First();
    }
}

void POVarData::GoPrior()
{
    if (view_.OrderBoxHasFocus()) {
        CancelBlankHeader();
        poheader.Prior();
    } else if (OrderChosen()) {
        POVar.Prior();
    }
}

void POVarData::GoNext()
{
    if (view_.OrderBoxHasFocus()) {
        // From the blank header, cancelling is the whole step: it already shows a stored order,
        // and a further Next would skip past it.
        if (poheader.State() == TDataSetState::dsInsert)
            poheader.Cancel();
        else
            poheader.Next();
    } else if (OrderChosen()) {
        POVar.Next();
    }
}

void POVarData::GoLast()
{
    if (view_.OrderBoxHasFocus()) {
        // Unlike Next, Last leads to the same row from anywhere, so it follows the cancel
        // directly.
        CancelBlankHeader();
        poheader.Last();
    } else if (OrderChosen()) {
        POVar.Last();
    }
}

// Order of work: refusals, the question, pending edits, the lock, the list of added lines, then
// the deletion in one transaction. Returns false just when the question is answered with no;
// refusals and failures throw.
bool POVarData::DeleteChangeOrder()
{
    if (ChangeOrderCommitted())
        throw Exception(QStringLiteral("Change order has already been committed."));
    if (!OrderChosen() || !HasChangeOrder())
        throw Exception(QStringLiteral("Nothing to delete."));
    if (UseAdvancedApproval && orders::ApprovalHoldsChanges(fieldOf(POVar, "approvalstate").AsInteger()))
        throw Exception(QStringLiteral("You cannot delete this change order due to the approval status."));
    if (!dialogs().confirmYesNo(
            QStringLiteral("Are you sure you want to delete this change order?"), MessageKind::Warning))
        return false;
    podetail.DisableControls();
    const auto thaw = qScopeGuard([this] { podetail.EnableControls(); });
    // A line still in edit has to be settled before rows are deleted beneath it. It is kept if it
    // has a description or an original value, otherwise cancelled.
    if (editing(podetail)) {
        if (!IsBlank(text(podetail, "description")) || fieldOf(podetail, "origextendedvalue").AsFloat() != 0)
            podetail.Post();
        else
            podetail.Cancel();
    }
    if (editing(poheader))
        poheader.Post();
    // Throws if another workstation holds the change order, before anything has been deleted.
    if (!view_.OrderBoxHasFocus())
        LockChangeOrder();
    const QString order = OrderNumber();
    const QString changeOrder = ChangeOrderNumber();
    QVariantList addedLines;
    {
        TtbTable rows(&database_);
        rows.SetTableName(QStringLiteral("povardet"));
        rows.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
        const TableScope scope(rows);
        rows.SetRange({ order, changeOrder }, { order, changeOrder });
        for (rows.First(); !rows.Eof(); rows.Next())
            if (fieldOf(rows, "newpoline").AsBoolean())
                addedLines << fieldOf(rows, "polineno").AsLargeInt();
    }
    // The id is built from the current change order, which no longer exists after the deletion, so
    // the claim could not be found then.
    ReleaseChangeOrderLock();
    try {
        TransactionGuard transaction(database_);
        for (const QVariant& line : addedLines) {
            // The records hanging on a line go before the line itself, and below the povar header
            // goes last, so a dependent row is not left without its parent at any step.
            orders::DeleteRows(database_, "podetscr", "polineno", { line });
            orders::DeleteRows(database_, "podetnt", "polineno", { line });
            orders::DeleteRows(database_, "podtatch", "polineno", { line });
            orders::DeleteRows(database_, "podetail", "ponumber;polineno", { order, line });
        }
        orders::DeleteRows(database_, "povardnt", "ponumber;povarno", { order, changeOrder });
        orders::DeleteRows(database_, "povdatch", "ponumber;povarno", { order, changeOrder });
        orders::DeleteRows(database_, "povatch", "ponumber;povarno", { order, changeOrder });
        orders::DeleteRows(database_, "povardet", "ponumber;povarno", { order, changeOrder });
        orders::DeleteRows(database_, "povar", "ponumber;povarno", { order, changeOrder });
        transaction.Commit();
    } catch (...) {
        for (TtbTable* t : { &podetail, &POVD, &POVar })
            orders::RereadAfterRollback(*t);
        throw;
    }
    // DeleteRows works on the database and not through these data sets, so they still show the
    // deleted rows until refreshed.
    POVar.Refresh();
    POVD.Refresh();
    podetail.Refresh();
    POVar.First();
    podetail.First();
    return true;
}

// --- the lock ----------------------------------------------------------------------------

QString POVarData::CurrentLockId() const
{
    // An empty id means there is nothing to lock or release, and both lock methods return quietly
    // on it.
    if (!OrderChosen() || !HasChangeOrder())
        return {};
    return ChangeOrderDocumentId(OrderNumber(), ChangeOrderNumber());
}

// Safe to call before every edit: a change order already in LockedChangeOrders is not claimed
// again, and nothing is claimed until the window is active.
void POVarData::LockChangeOrder()
{
    if (!WindowActive)
        return;
    const QString id = CurrentLockId();
    if (id.isEmpty() || LockedChangeOrders.contains(id))
        return;
    // ClaimDocument returns the holder's name when someone else has the document and nothing when
    // the claim succeeded.
    if (const std::optional<QString> holder = GFDM->ClaimDocument(DocumentType::ChangeOrder, id))
        throw Exception(
            QStringLiteral("The Current change order is already being processed on another workstation by ")
            + *holder + QStringLiteral(".") + QStringLiteral("\n")
            + QStringLiteral("You cannot modify it at this time."));
    // Recorded after the claim succeeded, so the release methods never free a claim held by
    // another workstation.
    LockedChangeOrders << id;
}

void POVarData::ReleaseChangeOrderLock()
{
    const QString id = CurrentLockId();
    if (id.isEmpty() || !LockedChangeOrders.contains(id))
        return;
    GFDM->UnlockDocument(DocumentType::ChangeOrder, id);
    // Removed after the unlock: if that throws, the id stays listed and ReleaseAllLocks tries it
    // again.
    LockedChangeOrders.removeAll(id);
}

void POVarData::ReleaseAllLocks()
{
    for (const QString& id : QStringList(LockedChangeOrders)) {
        // The try stands inside the loop, so one failing unlock does not keep the remaining claims
        // from being released.
        try {
            GFDM->UnlockDocument(DocumentType::ChangeOrder, id);
        } catch (const EDatabaseError&) {
            // Closing goes on: a claim left behind is freed with its session.
        }
    }
    LockedChangeOrders.clear();
}

// --- header rules -------------------------------------------------------------------------

void POVarData::ChangeOrderHeaderBeforeEdit()
{
    LockChangeOrder();
    // PrintingChangeOrder lifts the refusal, so a committed header can still be edited while it is
    // printed. The lock above is claimed in either case.
    if (!PrintingChangeOrder && ChangeOrderStatus() > orders::ChangeOrderStatus::Pending)
        throw Exception(QStringLiteral("This change order is already committed and cannot be edited."));
}

void POVarData::OrderHeaderBeforeEdit()
{
    if (!view_.OrderBoxHasFocus())
        LockChangeOrder();
}

void POVarData::poheaderjobValidate(TField& field)
{
    // Without the job-cost module a change order's job is taken as typed.
    if (JCPresent && KQJCDM != nullptr)
        orders::RefuseHeaderJob(field.AsString());
}

void POVarData::poheaderjobChange(TField& field)
{
    // The callback writes the job's values into the order header. Unless TakeHeaderJob reports
    // Copied, the price list is left alone.
    if (orders::TakeHeaderJob(field,
            [this](
                const char* header, const QString& value) { fieldOf(poheader, header).SetAsString(value); })
        != orders::HeaderJobTaken::Copied)
        return;
    const QString job = field.AsString();
    const QString priceList = FindJobPriceList(text(poheader, "supplier"), job);
    // Nothing is written when the job has no price list, the order has no pohmisc row, or the list
    // is already the right one.
    if (priceList.isEmpty() || pohmisc.IsEmpty() || text(pohmisc, "pricelist") == priceList)
        return;
    pohmisc.Edit();
    fieldOf(pohmisc, "pricelist").SetAsString(priceList);
    // Stored at once, apart from the order header: cancelling the header's edit later does not
    // bring the former price list back.
    pohmisc.Post();
}
