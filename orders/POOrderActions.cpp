/*
 * Moves a purchase order between pending and committed, and deletes pending ones. CommitOrder runs
 * the common rules, claims the order, prepares the insurance details of a subcontract, then lets
 * the header's committed flag choose Commit or Uncommit. Either one asks its questions first and
 * does its writing in a single transaction over lines, quantities on order and header. The header
 * and line data sets and the flags are borrowed from the caller, so cursor position and edit state
 * are shared with it. A refusal leaves as an Exception; a declined question becomes an Outcome.
 */
#include "orders/POOrderActions.h"

#include <QVariantList>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineKind.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/POLineRules.h"
#include "orders/QuantitiesOnOrder.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// The line fields in which the "ERROR" marker stops a commit. A code field missing from this list
// could carry the marker into a committed order.
const char* const codeFields[] = { "job", "extra", "costcode", "category", "equipment", "equipcostcode",
    "itemcode", "glaccount", "taxgroup" };

bool Editing(const TDataSet& dataSet)
{
    return dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert;
}

// By a literal name, found by its place: the commit reads several fields
// on every line.
using fieldaccess::text;

// Only stock lines move quantities on order. Commit and uncommit both decide by this test, so what
// one adds the other takes off again.
bool StockLine(const TDataSet& line)
{
    return orders::lineKindOf(text(line, "job"), text(line, "equipment"), text(line, "itemcode"))
        == orders::LineKind::Stock;
}

}

// Everything except the hooks is kept by reference, so the database, data sets, flags and lock
// module must outlive this object.
POOrderActions::POOrderActions(TtbDatabase& database, TDataSet& header, TDataSet& lines, POEntryFlags& flags,
    TGFDM& locks, POOrderHooks hooks)
    : database_(database)
    , header_(header)
    , lines_(lines)
    , flags_(flags)
    , locks_(locks)
    , hooks_(std::move(hooks))
{
}

QString POOrderActions::CommitCaption(int postatus)
{
    return postatus == 2 ? QStringLiteral("Unco&mmit") : QStringLiteral("&Commit");
}

QString POOrderActions::OrderNumber() const { return text(header_, "ponumber"); }

double POOrderActions::HeaderNumber(const char* field) const
{
    return header_.FieldByName(QLatin1String(field)).AsFloat();
}

// A LockOrder hook replaces the document claim altogether and must throw to refuse. Without it,
// ClaimDocument returns a holder's name when the claim fails and nothing when it succeeds.
void POOrderActions::LockOrder()
{
    if (hooks_.LockOrder) {
        hooks_.LockOrder();
        return;
    }
    if (const std::optional<QString> holder
        = locks_.ClaimDocument(DocumentType::PurchaseOrder, OrderNumber()))
        throw Exception(
            QStringLiteral("The current order is already being processed on another workstation by ")
            + *holder + QStringLiteral(".\nYou cannot modify it at this time."));
}

void POOrderActions::UnlockOrder() { locks_.UnlockDocument(DocumentType::PurchaseOrder, OrderNumber()); }

// The line goes first because storing a line refreshes the header totals; posting the header
// afterwards stores those too, and the checks that follow read current amounts.
void POOrderActions::StorePendingEdits()
{
    orders::StoreLineBeingTyped(lines_);
    if (Editing(header_))
        header_.Post();
}

// Without the hook and without job cost the answer is false, so an uncommit is then not refused on
// the host's account.
bool POOrderActions::HostHoldsCommitment(const QString& key)
{
    if (hooks_.HostHoldsCommitment)
        return hooks_.HostHoldsCommitment(key);
    if (!JCPresent || !KQJCDM)
        return false;
    // A table that is already open is refreshed, so that commitments imported or deleted in the
    // host since the last look are seen.
    TtbTable& commitments = KQJCDM->COMMITMENTS;
    if (!commitments.Active())
        commitments.Open();
    else
        commitments.Refresh();
    return commitments.Locate(QStringLiteral("SUB"), key);
}

// Runs for both directions, before the order is claimed. Some rules only matter to one of them,
// which is why several messages speak of uncommitting.
void POOrderActions::CheckCommonRules()
{
    const bool committed = header_.FieldByName(QStringLiteral("committed")).AsBoolean();
    const int status = header_.FieldByName(QStringLiteral("postatus")).AsInteger();
    // Only a pending order (status 1) needs approval state 3. A committed order has status 2 and
    // passes, so that it can be uncommitted.
    if (UseAdvancedApproval && status == 1
        && header_.FieldByName(QStringLiteral("approvalstate")).AsInteger() != 3)
        throw Exception(
            QStringLiteral("This order cannot be committed because the approval status of this order "
                           "is not \"Ready to Commit\""));
    if (hooks_.ShowGeneralPage)
        hooks_.ShowGeneralPage();
    StorePendingEdits();
    if (header_.FieldByName(QStringLiteral("voided")).AsBoolean())
        throw Exception(QStringLiteral("Order has been voided and cannot be committed"));
    if (PostingFlagSet(locks_, PostingFlag::SendOrders))
        throw Exception(PostingInProgressMessage());
    // The change order table is opened only when the header has counted one, and the refusal needs
    // a stored row for this order as well.
    if (header_.FieldByName(QStringLiteral("lastvarno")).AsInteger() > 0) {
        TtbTable changeOrders(&database_);
        changeOrders.SetTableName(QStringLiteral("povar"));
        changeOrders.Open();
        if (changeOrders.Locate(QStringLiteral("ponumber"), OrderNumber()))
            throw Exception(QStringLiteral(
                "Order has had a change order processed against it and therefore cannot be uncommitted."));
    }
    // Asked only when both amounts are zero: an order with no line value but a blanket amount of
    // 500 passes without a question. Unit rate orders are exempt, and Cancel ends the action as
    // Declined.
    if (!committed && orders::OrderTypeOf(text(header_, "potype")) != orders::OrderType::UnitRate
        && HeaderNumber("poorigamount") == 0 && HeaderNumber("blanketamt") == 0
        && !dialogs().confirmOkCancel(
            QStringLiteral("This order has a zero value.  Are you sure you want to commit it?")))
        throw EAbort();
    if (status > 2)
        throw Exception(QStringLiteral(
            "Order has had a receipt processed against it and therefore cannot be uncommitted."));
}

POOrderActions::Outcome POOrderActions::CommitOrder()
{
    // Only EAbort, a question answered with Cancel, turns into Declined here. A rule's Exception
    // passes on to the caller with its message.
    try {
        CheckCommonRules();
    } catch (const EAbort&) {
        return Outcome::Declined;
    }
    // Stands before the try block on purpose: when the claim is refused, this session holds
    // nothing and UnlockOrder must not run.
    LockOrder();
    // The claim never outlives the action, however it ends.
    Outcome outcome = Outcome::Declined;
    try {
        if (orders::OrderTypeOf(text(header_, "potype")) == orders::OrderType::Subcontract) {
            EnsureSubcontractDetails();
            // The hooks work as a pair. If either is empty neither is called, and the stored
            // details are checked instead.
            if (hooks_.RefreshVendorInsurance && hooks_.CheckSubcontractInsurance) {
                hooks_.RefreshVendorInsurance();
                hooks_.CheckSubcontractInsurance();
            } else {
                CheckInsuranceOfStoredDetails();
            }
        }
        outcome = header_.FieldByName(QStringLiteral("committed")).AsBoolean() ? Uncommit() : Commit();
    } catch (...) {
        UnlockOrder();
        throw;
    }
    UnlockOrder();
    return outcome;
}

// The insurance check reads the order's details row, so one must exist first. An existing row is
// left untouched, which makes repeated calls harmless.
void POOrderActions::EnsureSubcontractDetails()
{
    TtbTable details(&database_);
    details.SetTableName(QStringLiteral("poheadsd"));
    details.Open();
    if (details.Locate(QStringLiteral("ponumber"), OrderNumber()))
        return;
    details.Append();
    details.FieldByName(QStringLiteral("ponumber")).SetAsString(OrderNumber());
    orders::CopyOrderVendorInsurance(details, header_);
    details.Post();
}

void POOrderActions::CheckInsuranceOfStoredDetails()
{
    TtbTable details(&database_);
    details.SetTableName(QStringLiteral("poheadsd"));
    details.Open();
    if (!details.FindKey({ OrderNumber() }))
        return;
    // Refreshed before checking, so that the check judges the details as they stand after the
    // refresh, against the order date rather than today.
    orders::RefreshVendorInsurance(details, header_);
    orders::CheckSubcontractInsurance(details, header_.FieldByName(QStringLiteral("podate")).AsDateTime().date(),
        orders::InsuranceControlLevels(), orders::InsuranceCheckUse::Order);
}

POOrderActions::Outcome POOrderActions::Uncommit()
{
    if (dialogs().ask(MessageKind::Information,
            QStringLiteral("Order has been committed. Do you want to cancel the commit?"),
            DialogButton::Yes | DialogButton::No)
        != DialogButton::Yes)
        return Outcome::Declined;
    // An order that was sent to the host is refused while the host holds its commitment. If the
    // host does not, it may still be waiting for import, so the user has to confirm.
    if (header_.FieldByName(QStringLiteral("postedtokq")).AsBoolean()) {
        if (HostHoldsCommitment(RightJustifyCode12(OrderNumber())))
            throw Exception(
                QStringLiteral("Order has been posted to accounting, cannot cancel commit.\rIf you need "
                               "to uncommit this PO then you must delete it from Job Cost first."));
        if (!dialogs().confirmOkCancel(
                QStringLiteral(
                    "This order has been sent to Job Cost but has either been deleted or has yet to be "
                    "imported.\rIf you are sure you want to uncommit this order press OK otherwise "
                    "press Cancel"),
                MessageKind::Warning))
            return Outcome::Declined;
    }
    // Raised before the first write and held until the method returns, so it also covers the
    // re-read after a rollback.
    const ScopedFlag committing(flags_.Committing);
    try {
        WriteUncommit();
    } catch (const Exception&) {
        Reread();
        dialogs().error(PostingRolledBackMessage());
        return Outcome::RolledBack;
    }
    return Outcome::Uncommitted;
}

// Leaving by an exception skips transaction.Commit, so the header, the quantities and the lines go
// back together.
void POOrderActions::WriteUncommit()
{
    TransactionGuard transaction(database_);
    header_.Edit();
    header_.FieldByName(QStringLiteral("committed")).SetAsBoolean(false);
    header_.FieldByName(QStringLiteral("postedtokq")).SetAsBoolean(false);
    header_.FieldByName(QStringLiteral("popostsequence")).SetAsInteger(0);
    header_.FieldByName(QStringLiteral("postatus")).SetAsInteger(1);
    // The approval is used up by the commit it allowed. Under advanced approval the order has to
    // reach state 3 again before CheckCommonRules lets it be committed once more.
    if (header_.FieldByName(QStringLiteral("approvalstate")).AsInteger() == 3)
        header_.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(0);
    header_.FieldByName(QStringLiteral("committedby")).SetAsString(UserID);
    header_.Post();

    QuantitiesOnOrder quantities(database_);
    WithControlsDisabled(lines_, [&] {
        const TBookmark current = lines_.GetBookmark();
        for (lines_.First(); !lines_.Eof(); lines_.Next()) {
            // Mirrors WriteCommit: a stock line that added 12 units to the quantity on order at
            // its location now adds -12.
            if (StockLine(lines_))
                quantities.Add(text(lines_, "itemcode"), text(lines_, "location"),
                    -lines_.FieldByName(QStringLiteral("unitsinsum")).AsFloat());
            lines_.Edit();
            lines_.FieldByName(QStringLiteral("postingseq")).SetAsInteger(0);
            lines_.Post();
        }
        if (lines_.BookmarkValid(current))
            lines_.GotoBookmark(current);
    });
    transaction.Commit();
}

void POOrderActions::CheckLimits()
{
    // Approval and commitment limits belong to a user: without one there is
    // no right to commit at all.
    if (UserID.isEmpty())
        throw Exception(QStringLiteral("There is no current user, so this order cannot be committed."));
    locks_.LoadUserApprovalLimits(UserID);
    // With advanced approval the commitment limit counts, otherwise the approval limit. Both are
    // read only after the current user's limits were loaded.
    const double limit = UseAdvancedApproval ? POCommitLimit : POApprovalLimit;
    // Never returns: whether the user accepts or cancels, the commit ends here with EAbort, which
    // Commit reports as Declined. Accepting only starts the request.
    const auto offerApproval = [this](const QString& question) {
        if (dialogs().confirmOkCancel(question) && hooks_.RequestApproval)
            hooks_.RequestApproval();
        throw EAbort();
    };
    if (orders::OrderTypeOf(text(header_, "potype")) == orders::OrderType::Blanket) {
        const double lineChange = lines_.IsEmpty()
            ? 0
            : lines_.FieldByName(QStringLiteral("origextendedvalue")).AsFloat()
                - lines_.FieldByName(QStringLiteral("revextendedvalue")).AsFloat();
        if (HeaderNumber("poorigamount") + lineChange > HeaderNumber("blanketamt"))
            throw Exception(QStringLiteral("You are exceeding the blanket order value."));
        // A blanket order is measured by its blanket amount, not by its lines. With a limit of
        // 5000, a blanket amount of 6000 needs approval even if the lines total 200, while exactly
        // 5000 passes.
        if (HeaderNumber("blanketamt") > limit)
            offerApproval(QStringLiteral("You cannot commit this purchase order as it exceeds your approval "
                                         "limit.\nDo you wish to request approval now ?"));
    } else if (HeaderNumber("poorigamount") > limit) {
        // Approval can be requested only from state 0 or 2. A pending order under advanced
        // approval arrives here in state 3, so exceeding the limit is a plain refusal for it.
        const int approvalState = header_.FieldByName(QStringLiteral("approvalstate")).AsInteger();
        if (approvalState != 0 && approvalState != 2)
            throw Exception(
                QStringLiteral("You cannot commit this order as it exceeds your commitment limit."));
        offerApproval(QStringLiteral("You cannot commit this order as it exceeds your approval limit.\nDo "
                                     "you wish to request approval now ?"));
    }
    // The page is shown and the date focused before the throw, so the user is already at the field
    // when the message appears.
    if (header_.FieldByName(QStringLiteral("podate")).IsNull()) {
        if (hooks_.ShowGeneralPage)
            hooks_.ShowGeneralPage();
        if (hooks_.FocusOrderDate)
            hooks_.FocusOrderDate();
        throw Exception(QStringLiteral("Date cannot be blank."));
    }
}

bool POOrderActions::ShowLineMarkedError()
{
    bool marked = false;
    // The loop does not stop at the first marker, so every marked column of the line is brought
    // into view.
    for (const char* field : codeFields)
        if (text(lines_, field) == LineErrorMarker) {
            marked = true;
            if (hooks_.ShowLineColumn)
                hooks_.ShowLineColumn(QLatin1String(field));
        }
    return marked;
}

// Limits are checked before the question, so the user is not asked to confirm a commit that would
// be refused.
POOrderActions::Outcome POOrderActions::Commit()
{
    try {
        CheckLimits();
    } catch (const EAbort&) {
        return Outcome::Declined;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Commit the order?")))
        return Outcome::Declined;
    const ScopedFlag committing(flags_.Committing);
    bool written = false;
    try {
        written = WriteCommit();
    } catch (const Exception&) {
        Reread();
        dialogs().error(PostingRolledBackMessage());
        return Outcome::RolledBack;
    }
    // Thrown outside the try block, so the caller gets this message instead of the general posting
    // one. The transaction has already been rolled back when WriteCommit returned false.
    if (!written) {
        // The lines before the marked one are read again as stored; the
        // grid stays on the marked line.
        orders::RereadAfterRollback(lines_);
        throw Exception(QStringLiteral("You cannot commit this PO as it has an error on one of the lines."));
    }
    if (hooks_.FocusOrderNumber)
        hooks_.FocusOrderNumber();
    if (hooks_.RefreshFormTables)
        hooks_.RefreshFormTables();
    else
        Reread();
    return Outcome::Committed;
}

bool POOrderActions::WriteCommit()
{
    TransactionGuard transaction(database_);
    QuantitiesOnOrder quantities(database_);
    QString firstJob;
    bool marked = false;
    WithControlsDisabled(lines_, [&] {
        const TBookmark current = lines_.GetBookmark();
        int lineNumber = 0;
        for (lines_.First(); !lines_.Eof(); lines_.Next()) {
            // Looked for on the walk that writes, so that the lines are read
            // once: a marked line refuses the commit and the transaction
            // rolls back what the lines before it wrote.
            marked = ShowLineMarkedError();
            // Leaves only the lambda, with the outcome kept in marked. It also skips the bookmark
            // below, which is what leaves the cursor on the marked line.
            if (marked)
                return;
            // Remembers the first job that is not blank. The header takes it further down, but
            // only when it has no job of its own.
            if (firstJob.isEmpty() && !text(lines_, "job").trimmed().isEmpty())
                firstJob = text(lines_, "job");
            if (StockLine(lines_))
                quantities.Add(text(lines_, "itemcode"), text(lines_, "location"),
                    lines_.FieldByName(QStringLiteral("unitsinsum")).AsFloat());
            lines_.Edit();
            // Numbers the lines without gaps in walking order: lines with ids 4, 7 and 9 become 1,
            // 2 and 3. The ids themselves stay as they are.
            lines_.FieldByName(QStringLiteral("poline")).SetAsInteger(++lineNumber);
            lines_.Post();
        }
        if (lines_.BookmarkValid(current))
            lines_.GotoBookmark(current);
    });
    // Returning without transaction.Commit undoes the quantities and line numbers already written
    // for the lines before the marked one.
    if (marked)
        return false;

    header_.Edit();
    header_.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
    if (text(header_, "job").isEmpty())
        header_.FieldByName(QStringLiteral("job")).SetAsString(firstJob);
    header_.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
    header_.FieldByName(QStringLiteral("committedby")).SetAsString(UserID);
    header_.Post();
    transaction.Commit();
    return true;
}

// Brings both data sets back to what is stored, since after a rollback they may still show values
// that were never kept.
void POOrderActions::Reread()
{
    orders::RereadAfterRollback(lines_);
    orders::RereadAfterRollback(header_);
}

POOrderActions::Outcome POOrderActions::DeleteOrder()
{
    StorePendingEdits();
    // Approval states can block a delete only under advanced approval; the committed check below
    // applies in either mode.
    if (UseAdvancedApproval)
        orders::RefuseByApprovalState(header_.FieldByName(QStringLiteral("approvalstate")).AsInteger());
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean()) {
        dialogs().showMessage(QStringLiteral("This order has been committed and cannot be deleted"));
        return Outcome::Declined;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete this order?")))
        return Outcome::Declined;
    const QString orderNumber = OrderNumber();
    {
        // The inner block ends the flag's life before the new blank order is inserted, so that
        // insert does not run as part of a delete.
        const ScopedFlag deleting(flags_.Deleting);
        try {
            TransactionGuard transaction(database_);
            WithControlsDisabled(lines_, [&] {
                // Has no Next because each Delete removes the current line and the data set moves
                // to another. The loop ends when no line is left.
                while (!lines_.IsEmpty()) {
                    // Read while the line still exists: its notes, attachments and scratch rows
                    // are found by this id and have to go before the line does.
                    const QVariantList lineId { lines_.FieldByName(QStringLiteral("polineno")).AsLargeInt() };
                    for (const char* file : { "podetscr", "podetnt", "podtatch" })
                        orders::DeleteRows(database_, file, "polineno", lineId);
                    lines_.Delete();
                }
            });
            for (const char* file : { "poheadsd", "pohmisc", "pohatch" })
                orders::DeleteRows(database_, file, "ponumber", { orderNumber });
            header_.Delete();
            transaction.Commit();
        } catch (const Exception&) {
            // The failure is passed on after the re-read, unlike a failed commit, which is
            // reported as RolledBack. No blank order is started then.
            Reread();
            throw;
        }
    }
    if (hooks_.InsertBlankOrder)
        hooks_.InsertBlankOrder();
    else
        header_.Insert();
    if (hooks_.FocusOrderNumber)
        hooks_.FocusOrderNumber();
    return Outcome::Deleted;
}
