#pragma once
// Process Pending Orders without a window: which orders the list shows, the
// claim of an order ticked for commitment, the approval and the commitment of
// one listed order. The window (orders/UCommitOrd.h) keeps the list and runs
// these for its ticked rows; each commitment is one transaction of its own, so
// a failed order is marked and the run goes on with the next.

#include <memory>

#include <QHash>
#include <QString>
#include <QStringList>

#include "orders/OrderApprovals.h"

class TGFDM;
class TtbDatabase;
class TtbTable;
class QuantitiesOnOrder;

namespace orders {

// The options of "Order Status Selection".
enum class PendingSelection { WaitingForApproval, ReadyToCommit, AllUncommitted, AllOrders };

// The filter of the list for the regime (advanced approval), the option and
// the chosen approval code (empty: every code). The code is quoted, so a
// code holding a quote selects exactly that code. Empty: every order.
QString PendingOrderFilter(bool advancedApproval, PendingSelection selection, const QString& code);

// The header fields the list holds.
const QStringList& PendingListFields();

// Claims the order for this session (USERLOCKS, document type 1). Throws
// Exception "The current order is being processed on another workstation by
// user <holder>.\nYou cannot commit it at this time." when another session
// holds it. Throws EDatabaseError when USERLOCKS cannot be used.
void LockPendingOrder(TGFDM& locks, const QString& number);

// The approval columns' check: a committed order refuses ("This order is
// already committed."); with a current user, an order value above the user's
// approval limit refuses (CheckApprovalLimit). Loads the user's limits.
void CheckPendingApprovalChange(TGFDM& locks, bool committed, double poorigamount);

// The approval step of a run: locates number in orders (POHEADER), writes
// state 3 with commitID and approvedby UserID (approve) or state 2, posts and
// queues it. Throws EDatabaseError when the order cannot be written.
void ApplyPendingApproval(
    TtbTable& orders, const QString& number, bool approve, const QString& commitID, AdviceMailQueue& queue);

// What the commitment of a run holds each order to.
struct PendingCommitRules {
    bool haveUser = false; // a current user: the limit applies
    double limit = 0; // POCommitLimit (advanced approval) or POApprovalLimit
    QString committerApprovalID; // the committing user's USERS approvalID
};

// Commits listed orders one by one on database (the documents database).
// The files stay open between orders; one committer serves one run.
class PendingOrderCommitter final {
public:
    explicit PendingOrderCommitter(TtbDatabase& database);
    ~PendingOrderCommitter();

    // Commits one pending order and returns its commit status: 1 committed,
    // 2 refused or failed (the reason shown). Refused: no current user, an
    // order that is not pending (another workstation committed it since the
    // list was read: read again inside the transaction), a value above the
    // limit, a line code "ERROR". In one transaction: each stock line of an
    // item on file raises the quantities on order of the item and of its
    // location (a missing location row is created), the lines are numbered
    // 1, 2, 3 ... in line order, and the header becomes committed (status 2,
    // the first line job when it has none, the committer's approval code in
    // committedby under advanced approval, approvedby otherwise). A failing
    // write rolls everything back and shows "An error occurred during posting
    // and the database has been rolled back.".
    int CommitPendingOrder(const QString& number, const PendingCommitRules& rules);
    // The approvedby of the order this committer committed last, as stored:
    // its approver under advanced approval, its committer otherwise.
    QString StoredApprover() const;

private:
    bool Refused(const QString& number, const PendingCommitRules& rules);
    void WriteCommit(const PendingCommitRules& rules);
    // Whether the item master holds the item (any case), looked up once per
    // committer: a run's orders mostly share their items.
    bool ItemOnFile(const QString& itemCode);

    TtbDatabase& database_;
    std::unique_ptr<TtbTable> headers_;
    std::unique_ptr<TtbTable> lines_;
    std::unique_ptr<TtbTable> items_;
    std::unique_ptr<QuantitiesOnOrder> quantities_;
    QHash<QString, bool> itemsOnFile_;
};
}
