/*
 * Takes the orders of an import one at a time through the approval and limit gates, and commits
 * those that pass. Refusals that concern the whole run come first and return before any table is
 * opened. After that each order ends up committed, listed as not ready, listed as over the limit,
 * or failed, and the loop goes on to the next one. The two lists are shown only after the loop, so
 * the user gets one message for each reason and not one for each order.
 */
#include "inquiries/ImportedOrderCommit.h"

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "orders/OrderRecords.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

using fieldaccess::fieldOf;
using fieldaccess::text;

namespace {

// Matches the user id regardless of case. The result is empty when the user module is missing or
// the user is not found, and the commit then goes on with an empty approval ID.
QString approvalIdOf(const QString& user)
{
    if (GFDM == nullptr)
        return {};
    TtbTable& users = GFDM->Users;
    openIfClosed(users);
    if (!users.Locate(QStringLiteral("userid"), user, loCaseInsensitive))
        return {};
    return text(users, "approvalID");
}

bool blank(const QString& value) { return value.trimmed().isEmpty(); }

}

QString ImportedOrdersOverLimitMessage(const QStringList& orders)
{
    return QStringLiteral("These imported orders exceed your ")
        + (UseAdvancedApproval ? QStringLiteral("commitment") : QStringLiteral("approval"))
        + QStringLiteral(" limit and were not committed: ") + orders.join(QStringLiteral(", "));
}

QString ImportedOrdersNotReadyMessage(const QStringList& orders)
{
    return QStringLiteral("These imported orders are not \"Ready to Commit\" and were not committed: ")
        + orders.join(QStringLiteral(", "));
}

void CommitImportedOrders(TQZDM& module, const QStringList& orders, const QString& importName)
{
    if (orders.isEmpty())
        return;
    if (GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendOrders)) {
        dialogs().showMessage(ImportCommitRefusal(importName));
        return;
    }
    // Limits belong to a user: without one there is no right to commit.
    if (UserID.isEmpty()) {
        dialogs().showMessage(
            QStringLiteral("There is no current user, so the imported orders cannot be committed."));
        return;
    }
    // Must run before the limit is picked below, which reads the globals POCommitLimit and
    // POApprovalLimit.
    if (GFDM != nullptr)
        GFDM->LoadUserApprovalLimits(UserID);
    const double limit = UseAdvancedApproval ? POCommitLimit : POApprovalLimit;
    const QString approvalId = approvalIdOf(UserID);
    // Both tables are opened on the database that the transaction below covers, so their posts
    // belong to the same unit of work as the on-order quantities.
    TtbTable headers(&module.KQDATA), lines(&module.KQDATA);
    OpenTableOn(headers, "poheader", "ponumber");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    bool failed = false;
    QStringList notReady, overLimit;
    for (const QString& number : orders) {
        // An order that is not found fails every branch below: it is in neither message, and only
        // its document lock is released.
        const bool found = headers.Locate(QStringLiteral("ponumber"), number, {});
        // Under advanced approval only an approver makes an order ready to
        // commit, as for orders entered by hand; nothing else stands in for it.
        if (found && UseAdvancedApproval
            && fieldOf(headers, "approvalstate").AsInteger() != orders::ApprovalState::ReadyToCommit) {
            // This gate comes before the limit, so an order that is both not ready and too large
            // is named once, as not ready.
            notReady << number;
        } else if (found && fieldOf(headers, "poorigamount").AsFloat() > limit) {
            // An amount equal to the limit passes: with a limit of 5000, an order of 5000.00 is
            // committed and one of 5000.01 is listed.
            overLimit << number;
        } else if (found) {
            // Without advanced approval committing within the limit is the
            // approval; with it the approver's stamps stay as they were.
            if (!UseAdvancedApproval) {
                // Posted before the transaction guard below exists, so these stamps are not part
                // of what a failed commit undoes.
                headers.Edit();
                fieldOf(headers, "approvalstate").SetValue(0);
                fieldOf(headers, "commitID").SetValue(approvalId);
                fieldOf(headers, "approvedby").SetValue(UserID);
                headers.Post();
            }
            try {
                TransactionGuard transaction(module.KQDATA);
                QuantitiesOnOrder onOrder(module.KQDATA);
                QString firstJob;
                int lineNumber = 0;
                // Limits the loop to this order's lines, in polineno order. Posting poline does
                // not move a line, as that field is not in the index.
                lines.SetRange({ number }, { number });
                for (lines.First(); !lines.Eof(); lines.Next()) {
                    const QString job = text(lines, "job");
                    // Remembers the first job found on the lines for a header without one: lines
                    // with jobs blank, 1001 and 1002 give the header 1001.
                    if (firstJob.isEmpty() && !blank(job))
                        firstJob = job;
                    const QString item = text(lines, "itemcode");
                    // Only a line for stock counts as on order: it has an item that onOrder knows,
                    // and neither a job nor equipment to be charged to.
                    if (!blank(item) && blank(job) && blank(text(lines, "equipment")) && onOrder.HasItem(item))
                        onOrder.Add(item, text(lines, "location"), fieldOf(lines, "unitsinsum").AsFloat());
                    lines.Edit();
                    // Numbers run from 1 without gaps: polineno 10, 20 and 40 become poline 1, 2
                    // and 3.
                    fieldOf(lines, "poline").SetValue(++lineNumber);
                    lines.Post();
                }
                lines.CancelRange();
                headers.Edit();
                fieldOf(headers, "committed").SetValue(true);
                if (blank(text(headers, "job")))
                    fieldOf(headers, "job").SetValue(firstJob);
                fieldOf(headers, "postatus").SetValue(2);
                fieldOf(headers, UseAdvancedApproval ? "committedby" : "approvedby").SetValue(approvalId);
                headers.Post();
                transaction.Commit();
            } catch (const std::exception&) {
                // Drops a half-made edit and the range on this order's lines, so that the next
                // order starts from tables in browse state.
                for (TtbTable* table : { &headers, &lines })
                    if (table->Active()) {
                        table->Cancel();
                        table->CancelRange();
                    }
                // One message for the run, however many orders fail.
                if (!failed)
                    dialogs().showMessage(QStringLiteral(
                        "An error occurred during the commitment of orders and no orders were committed."));
                failed = true;
            }
        }
        // Runs for every order in the list whatever its outcome, so a skipped or failed order does
        // not stay locked.
        if (GFDM != nullptr)
            GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    }
    if (!notReady.isEmpty())
        dialogs().showMessage(ImportedOrdersNotReadyMessage(notReady));
    if (!overLimit.isEmpty())
        dialogs().showMessage(ImportedOrdersOverLimitMessage(overLimit));
}
