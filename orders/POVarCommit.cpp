// The approval request and decision of a change order ("Approvals") and its
// commit ("&Commit"): the checks in their order, then the change order, the
// order's lines, the quantities on order and the order header in one
// transaction.

#include "orders/POVarData.h"

#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "orders/ChangeOrderCommit.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/QuantitiesOnOrder.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString commitRolledBack
    = QStringLiteral("An error occurred during posting and your database has been rolled back.");

}

QString POVarData::ApprovalMailEntry() const
{
    return OrderNumber() + QLatin1Char('#') + ChangeOrderNumber();
}

void POVarData::QueueApprovalMail()
{
    const QString entry = ApprovalMailEntry();
    // A request made again while the first entry is still waiting adds nothing, so a change order
    // stands in the queue once.
    if (!ApprovalMailQueue.contains(entry))
        ApprovalMailQueue << entry;
}

// The stored approvalstate picks the path: NotRequested or Denied leads to a request, Requested to
// an approver's decision. Any other state ends the click without a message.
void POVarData::SendApprvlClick()
{
    if (!HasChangeOrder() || ChangeOrderStatus() != orders::ChangeOrderStatus::Pending) {
        dialogs().showMessage(
            QStringLiteral("The approvals system only operates for pending change orders."));
        return;
    }
    const int state = fieldOf(POVar, "approvalstate").AsInteger();
    if (state == orders::ApprovalState::NotRequested || state == orders::ApprovalState::Denied) {
        if (!dialogs().confirmYesNo(QStringLiteral("Send email for approval?")))
            return;
        // A request that could not be stored mails nobody.
        try {
            // Edit runs ChangeOrderHeaderBeforeEdit, which claims the lock and can refuse by
            // throwing. A header already in edit is kept, so what was typed into it is stored
            // together with the new state.
            if (!editing(POVar))
                POVar.Edit();
            fieldOf(POVar, "approvalstate").SetAsInteger(orders::ApprovalState::Requested);
            POVar.Post();
        } catch (...) {
            // Without the cancel the header would stay in edit with Requested set, and the next
            // post would store a request that was never queued for mail.
            if (editing(POVar))
                POVar.Cancel();
            throw;
        }
        QueueApprovalMail();
        return;
    }
    if (state != orders::ApprovalState::Requested || UserID.isEmpty() || !UseAdvancedApproval)
        return;
    // The amount is tested before the dialog opens, so a user whose limit is too low is refused
    // without being asked for a decision.
    GFDM->LoadUserApprovalLimits(UserID);
    orders::CheckApprovalLimit(number(POVar, "povaramount"), COApprovalLimit);
    if (!ApprovalDialog)
        return;
    const std::optional<orders::ApprovalDecision> decision = ApprovalDialog(text(POVar, "commitID"));
    if (!decision)
        return;
    // The header stays in edit: it is stored with the change order's next post.
    orders::AdviceMailQueue requested;
    // The local queue serves as a signal: if applying the decision put something into it, a
    // further approval is wanted and the current change order goes into ApprovalMailQueue.
    orders::ApplyApprovalDecision(POVar, *decision, requested);
    if (!requested.IsEmpty())
        QueueApprovalMail();
}

void POVarData::CheckChangeOrderInsurance()
{
    // The insurance is judged on the change order's own date, not on today's.
    orders::CheckSubcontractInsurance(poheadsd, fieldOf(POVar, "povardate").AsDateTime().date(),
        orders::InsuranceControlLevels(), orders::InsuranceCheckUse::ChangeOrder);
}

void POVarData::CheckCommitLimit()
{
    // Limits belong to a user: without one there is no right to commit.
    if (UserID.isEmpty())
        throw Exception(
            QStringLiteral("There is no current user, so this change order cannot be committed."));
    // An amount equal to the limit passes: with a limit of 5000, a change order of 5000 may be
    // committed and one of 5000.01 goes on to the refusals below.
    if (number(POVar, "povaramount") <= orders::ChangeOrderCommitLimit(UserID))
        return;
    // A request can be offered just where SendApprvlClick would make one. In state Requested the
    // same call would open the approver's path instead.
    const int state = fieldOf(POVar, "approvalstate").AsInteger();
    if (state != orders::ApprovalState::NotRequested && state != orders::ApprovalState::Denied)
        throw Exception(QStringLiteral("You cannot commit this order as it exceeds your commitment limit."));
    if (dialogs().confirmOkCancel(QStringLiteral("You cannot commit this order as it exceeds your approval "
                                                 "limit.\nDo you wish to request approval now ?")))
        SendApprvlClick();
    // Thrown whether or not approval was requested, because the amount is still over the limit.
    // POCommitClick turns it into Declined, without an error message.
    throw EAbort();
}

POVarData::CommitOutcome POVarData::POCommitClick()
{
    // The lock comes first: if another workstation holds the change order, this throws before any
    // pending edit is stored.
    LockChangeOrder();
    orders::StoreLineBeingTyped(podetail);
    if (editing(poheader))
        poheader.Post();
    if (!OrderChosen() || !HasChangeOrder())
        throw Exception(QStringLiteral("No change order to commit."));
    // This also stores an approval decision that SendApprvlClick left in edit, so the checks below
    // see it.
    if (editing(POVar))
        POVar.Post();
    if (fieldOf(POVar, "voided").AsBoolean())
        throw Exception(QStringLiteral("Change Order has been voided and therefore cannot be committed"));
    if (fieldOf(poheader, "voided").AsBoolean())
        throw Exception(QStringLiteral("Order has been voided and therefore cannot be varied"));
    if (fieldOf(POVar, "committed").AsBoolean())
        throw Exception(QStringLiteral("Change order has already been committed."));
    // EAbort is the silent refusal after a question and becomes Declined. Other exceptions pass
    // through to the caller with their message.
    try {
        if (orders::OrderTypeOf(text(poheader, "potype")) == orders::OrderType::Subcontract) {
            CheckChangeOrderInsurance();
            if (!SubcontractStatusFree
                && fieldOf(POVar, "status").AsInteger() != orders::ReportingStatus::Approved)
                throw Exception(QStringLiteral(
                    "You cannot commit this change order because its reporting status is not approved."));
        }
        if (PostingFlagSet(*GFDM, PostingFlag::SendOrders)) {
            dialogs().showMessage(PostingInProgressMessage());
            return CommitOutcome::Declined;
        }
        // Being ReadyToCommit does not replace the commit limit: CheckCommitLimit still runs
        // afterwards and compares the amount with this user's own limit.
        if (UseAdvancedApproval && ChangeOrderStatus() == orders::ChangeOrderStatus::Pending
            && fieldOf(POVar, "approvalstate").AsInteger() != orders::ApprovalState::ReadyToCommit)
            throw Exception(
                QStringLiteral("This order cannot be committed because the approval status of this order is "
                               "not \"Ready to Commit\""));
        CheckCommitLimit();
    } catch (const EAbort&) {
        return CommitOutcome::Declined;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Commit this change order?")))
        return CommitOutcome::Declined;

    podetail.DisableControls();
    const ScopedFlag committing(Marks.Committing);
    // Declared after the Committing mark and therefore run before it is reset, so the scroll to
    // the first line still happens with the mark set. It runs after success and after a rollback
    // alike.
    const auto finally = qScopeGuard([this] {
        podetail.First();
        if (podetail.ControlsDisabled())
            podetail.EnableControls();
        view_.FocusOrderBox();
    });
    try {
        // When the handler below runs, the transaction guard has already gone out of scope without
        // Commit, so the data sets re-read the state from before the commit.
        WriteChangeOrderCommit();
    } catch (const Exception&) {
        // The window shows what is stored, not what was rolled back.
        for (TtbTable* t : { &POVar, &POVD, &podetail, &poheader })
            orders::RereadAfterRollback(*t);
        dialogs().error(commitRolledBack);
        return CommitOutcome::RolledBack;
    }
    dialogs().showMessage(QStringLiteral("Change Order committed successfully."));
    return CommitOutcome::Committed;
}

void POVarData::WriteChangeOrderCommit()
{
    TransactionGuard transaction(database_);
    // Edit must precede the new status: ChangeOrderHeaderBeforeEdit refuses a header whose status
    // is above Pending.
    POVar.Edit();
    fieldOf(POVar, "committed").SetAsBoolean(true);
    fieldOf(POVar, "committedby").SetAsString(UserID);
    fieldOf(POVar, "postatus").SetAsInteger(orders::ChangeOrderStatus::Committed);
    POVar.Post();
    bool orderDone = true;
    {
        // The mark stays set while the change rows are applied to the order lines, so these writes
        // do not set off the line rules and change rows again. It ends before the order header is
        // written.
        const ScopedFlag syncOff(Marks.ChangeSyncOff);
        QuantitiesOnOrder quantities(database_);
        orderDone = orders::ApplyChangeRows(podetail,
            orders::ReadChangeRows(database_, OrderNumber(), ChangeOrderNumber()),
            orders::ChangeCommitKind::Entry, quantities,
            [this] { return orders::HighestLineSequence(database_, OrderNumber()); });
    }
    // This has to follow the lines, because ApplyChangeRows returns the orderDone value that the
    // header update needs.
    orders::ApplyChangeOrderToOrder(poheader, number(POVar, "povaramount"), number(POVar, "taxtotal"),
        orderDone, orders::ChangeCommitKind::Entry);
    transaction.Commit();
}
