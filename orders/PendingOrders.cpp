/*
 * Selects pending purchase orders for a list, records their approval or denial, and commits them.
 * An order counts as pending while its postatus is 1, and committing sets it to 2.
 * PendingOrderCommitter first checks an order in Refused, then tests its status again inside a
 * transaction and lets WriteCommit update lines, quantities on order and header together. These
 * steps share the table cursors: Refused leaves the header on the order and the lines limited to
 * it, and WriteCommit relies on both.
 */
#include "orders/PendingOrders.h"

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "orders/LineKind.h"
#include "orders/OrderRecords.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Filter.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace orders {

namespace {

    // Refused searches these fields on each line for the text ERROR, and one hit blocks the
    // commit.
    const char* const codeFields[] = { "job", "extra", "costcode", "category", "equipment", "equipcostcode",
        "itemcode", "glaccount", "taxgroup" };

    using fieldaccess::text;

    // Raised inside the transaction when the order is no longer pending.
    struct NoLongerPending { };

}

// Builds the filter text for the list. Without advanced approval, WaitingForApproval and
// ReadyToCommit both fall through to the last return and select by postatus alone. An empty code
// drops the condition on approver and committer, and AllOrders without a code yields no filter.
QString PendingOrderFilter(bool advancedApproval, PendingSelection selection, const QString& code)
{
    const QString quoted = QuotedStr(code);
    const bool withCode = !code.isEmpty();
    // The opening parenthesis is closed by the returns that use this piece. It is needed because
    // "and" binds tighter than "or": code AB gives (ApprovalID = 'AB' or commitID = 'AB') and
    // postatus = 1.
    const QString eitherCode
        = QStringLiteral("(ApprovalID = ") + quoted + QStringLiteral(" or commitID = ") + quoted;
    if (advancedApproval && selection == PendingSelection::WaitingForApproval)
        return withCode ? QStringLiteral("ApprovalState = 1 and ApprovalID = ") + quoted
                + QStringLiteral(" and postatus = 1")
                        : QStringLiteral("ApprovalState = 1 and postatus = 1");
    if (advancedApproval && selection == PendingSelection::ReadyToCommit)
        return withCode ? QStringLiteral("ApprovalState = 3 and commitID = ") + quoted
                + QStringLiteral(" and postatus = 1")
                        : QStringLiteral("ApprovalState = 3 and postatus = 1");
    if (selection == PendingSelection::AllOrders)
        return withCode ? eitherCode + QStringLiteral(")") : QString();
    return withCode ? eitherCode + QStringLiteral(") and postatus = 1") : QStringLiteral("postatus = 1");
}

const QStringList& PendingListFields()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList fields { QStringLiteral("ponumber"), QStringLiteral("supemail"),
        QStringLiteral("requisitionno"), QStringLiteral("poorigamount"), QStringLiteral("operator"),
        QStringLiteral("approvedby"), QStringLiteral("approvalID"), QStringLiteral("job"),
        QStringLiteral("podesc"), QStringLiteral("requestedby"), QStringLiteral("podate"),
        QStringLiteral("supplier"), QStringLiteral("deliverydate"), QStringLiteral("supname"),
        QStringLiteral("postatus"), QStringLiteral("approvalstate"), QStringLiteral("shipvia"),
        QStringLiteral("supphone"), QStringLiteral("supfaxno"), QStringLiteral("supadd1"),
        QStringLiteral("supadd2"), QStringLiteral("supadd3"), QStringLiteral("jobadd1"),
        QStringLiteral("jobadd2"), QStringLiteral("jobadd3"), QStringLiteral("stocklocation"),
        QStringLiteral("pouser1"), QStringLiteral("pouser2"), QStringLiteral("pouser3"),
        QStringLiteral("pouser4"), QStringLiteral("paymentterms"), QStringLiteral("fob"),
        QStringLiteral("commitID") };
    return fields;
}

// Claims the order for this workstation. A returned name means another user holds it, and the
// exception passes that name on. The claim isn't released here, so that remains with the caller.
void LockPendingOrder(TGFDM& locks, const QString& number)
{
    if (const std::optional<QString> holder = locks.ClaimDocument(DocumentType::PurchaseOrder, number))
        throw Exception(QStringLiteral("The current order is being processed on another workstation by user ")
            + *holder + QStringLiteral(".\nYou cannot commit it at this time."));
}

void CheckPendingApprovalChange(TGFDM& locks, bool committed, double poorigamount)
{
    if (committed)
        throw Exception(QStringLiteral("This order is already committed."));
    if (UserID.isEmpty())
        return;
    // The limits are loaded for the current user right before POApprovalLimit is read; keep this
    // order, or the check may use limits that were loaded earlier.
    locks.LoadUserApprovalLimits(UserID);
    CheckApprovalLimit(poorigamount, POApprovalLimit);
}

// Records the decision on the order and queues its number for an advice mail. An order that isn't
// found changes nothing and queues nothing. A denial sets only the approval state, leaving
// commitID and approvedby as they were.
void ApplyPendingApproval(
    TtbTable& orders, const QString& number, bool approve, const QString& commitID, AdviceMailQueue& queue)
{
    if (!orders.Active())
        orders.Open();
    if (!orders.Locate(QStringLiteral("ponumber"), number, loCaseInsensitive))
        return;
    orders.Edit();
    if (approve) {
        orders.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(ApprovalState::ReadyToCommit);
        orders.FieldByName(QStringLiteral("commitID")).SetAsString(commitID);
        orders.FieldByName(QStringLiteral("approvedby")).SetAsString(UserID);
    } else {
        orders.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(ApprovalState::Denied);
    }
    orders.Post();
    // Comes after the Post, so a failed write doesn't queue a mail about a decision that wasn't
    // stored.
    queue.Add(number);
}

// Only names the tables; CommitPendingOrder opens them on first use. The index on lines_ serves
// both the range by order number in Refused and the walk in line order in WriteCommit.
PendingOrderCommitter::PendingOrderCommitter(TtbDatabase& database)
    : database_(database)
    , headers_(std::make_unique<TtbTable>(&database))
    , lines_(std::make_unique<TtbTable>(&database))
    , items_(std::make_unique<TtbTable>(&database))
    , quantities_(std::make_unique<QuantitiesOnOrder>(database))
{
    headers_->SetTableName(QStringLiteral("poheader"));
    lines_->SetTableName(QStringLiteral("podetail"));
    lines_->SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    items_->SetTableName(QStringLiteral("itmmastr"));
}

// Defined here because unique_ptr needs the complete QuantitiesOnOrder type to delete it.
PendingOrderCommitter::~PendingOrderCommitter() = default;

// Tells the user why an order can't be committed and returns true, or returns false with headers_
// on the order and lines_ limited to its lines.
bool PendingOrderCommitter::Refused(const QString& number, const PendingCommitRules& rules)
{
    // Approval and commitment limits belong to a user: without one there is
    // no right to commit at all.
    if (!rules.haveUser) {
        dialogs().showMessage(QStringLiteral("There is no current user, so order ") + number
            + QStringLiteral(" cannot be committed."));
        return true;
    }
    if (!headers_->Locate(QStringLiteral("ponumber"), number, loCaseInsensitive)
        || headers_->FieldByName(QStringLiteral("postatus")).AsInteger() != 1) {
        dialogs().showMessage(QStringLiteral("You cannot commit order ") + number
            + QStringLiteral(" as it is no longer pending."));
        return true;
    }
    // An amount equal to the limit passes: with a limit of 1000, an order of 1000 goes through and
    // one of 1000.01 is refused.
    if (headers_->FieldByName(QStringLiteral("poorigamount")).AsFloat() > rules.limit) {
        dialogs().showMessage(QStringLiteral("You cannot commit order ") + number
            + (UseAdvancedApproval ? QStringLiteral(" as it exceeds your commitment limit")
                                   : QStringLiteral(" as it exceeds your approval limit")));
        return true;
    }
    // Locate ignores case, so the number passed in may be spelled differently from the stored one.
    // The range uses the stored spelling to match the keys of the lines.
    const QString stored = text(*headers_, "ponumber");
    lines_->SetRange({ stored }, { stored });
    for (lines_->First(); !lines_->Eof(); lines_->Next())
        for (const char* field : codeFields)
            if (text(*lines_, field) == QLatin1String("ERROR")) {
                dialogs().showMessage(QStringLiteral("You cannot commit PO ") + number
                    + QStringLiteral(" as it has an error on one of the lines."));
                return true;
            }
    return false;
}

// Returns 1 when the order was committed and 2 when it was refused or the write failed; the user
// has been told the reason in either case of 2.
int PendingOrderCommitter::CommitPendingOrder(const QString& number, const PendingCommitRules& rules)
{
    for (TtbTable* table : { headers_.get(), lines_.get(), items_.get() })
        if (!table->Active())
            table->Open();
    if (Refused(number, rules))
        return 2;
    try {
        TransactionGuard transaction(database_);
        // The list may be older than the order: another workstation may have
        // committed it meanwhile, and a second commit would raise its
        // quantities on order twice. The transaction holds the write lock, so
        // what is read now stays true until the commit.
        if (!headers_->Locate(QStringLiteral("ponumber"), number, loCaseInsensitive)
            || headers_->FieldByName(QStringLiteral("postatus")).AsInteger() != 1)
            throw NoLongerPending {};
        WriteCommit(rules);
        transaction.Commit();
    } catch (const NoLongerPending&) {
        dialogs().showMessage(QStringLiteral("You cannot commit order ") + number
            + QStringLiteral(" as it is no longer pending."));
        return 2;
    } catch (const Exception&) {
        // A failure between Edit and Post leaves a table in edit state, which would get in the way
        // of the next order. items_ is only read and needs no such step.
        for (TtbTable* table : { headers_.get(), lines_.get() })
            if (table->State() != TDataSetState::dsBrowse)
                table->Cancel();
        // Its records hold what the rollback undid.
        quantities_ = std::make_unique<QuantitiesOnOrder>(database_);
        dialogs().error(PostingRolledBackMessage());
        return 2;
    }
    return 1;
}

// Reads the record headers_ stands on, so it speaks of the order last located. WriteCommit may
// have just written this field, as it does without advanced approval.
QString PendingOrderCommitter::StoredApprover() const { return text(*headers_, "approvedby"); }

// Remembers hits and misses alike for the life of the committer, so an item used on many lines is
// looked up once. The key is in upper case to match the lookup, which ignores case.
bool PendingOrderCommitter::ItemOnFile(const QString& itemCode)
{
    const QString key = itemCode.toUpper();
    const auto known = itemsOnFile_.constFind(key);
    if (known != itemsOnFile_.constEnd())
        return *known;
    const bool found = items_->Locate(QStringLiteral("itemcode"), itemCode, loCaseInsensitive);
    itemsOnFile_.insert(key, found);
    return found;
}

// Must run inside the transaction and after Refused, whose range keeps this walk to the lines of
// one order.
void PendingOrderCommitter::WriteCommit(const PendingCommitRules& rules)
{
    QString firstJob;
    int counter = 0;
    for (lines_->First(); !lines_->Eof(); lines_->Next()) {
        const QString job = text(*lines_, "job");
        if (firstJob.isEmpty() && !job.trimmed().isEmpty())
            firstJob = job;
        const QString item = text(*lines_, "itemcode");
        // Only stock lines whose item exists in itmmastr raise the quantity on order, by the
        // line's unitsinsum.
        if (lineKindOf(job, text(*lines_, "equipment"), item) == LineKind::Stock && ItemOnFile(item))
            quantities_->Add(
                item, text(*lines_, "location"), lines_->FieldByName(QStringLiteral("unitsinsum")).AsFloat());
        lines_->Edit();
        // Numbers the lines from 1 without gaps: polineno 10, 20 and 30 become poline 1, 2 and 3.
        // The index doesn't contain poline, so posting it doesn't move the line within the walk.
        lines_->FieldByName(QStringLiteral("poline")).SetAsInteger(++counter);
        lines_->Post();
    }
    headers_->Edit();
    headers_->FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
    // A header without a job takes the first non-blank job found on the lines; one that already
    // has a job keeps it.
    if (text(*headers_, "job").isEmpty())
        headers_->FieldByName(QStringLiteral("job")).SetAsString(firstJob);
    headers_->FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
    // With advanced approval the approver is already stored in approvedby, so the committer goes
    // into a field of its own. Otherwise approvedby takes the committer's ID.
    headers_->FieldByName(UseAdvancedApproval ? QStringLiteral("committedby") : QStringLiteral("approvedby"))
        .SetAsString(rules.committerApprovalID);
    headers_->Post();
}

}
