#pragma once
// Order approvals without a window: the request an order entry user sends,
// the approver's decision, the limits both are held to, and the advice mails
// that tell approvers, buyers and committing users what happened.
//
// Order entry and Process Pending Orders each keep an AdviceMailQueue of the
// orders they changed; when the window closes (order entry) or a processing
// run ends (Process Pending Orders), ComposeAdviceMails turns the queue into
// one mail per recipient, looking every order and recipient up afresh, and
// SendAdviceMailList hands them to the mail program.

#include <vector>

#include <QString>
#include <QStringList>

class TDataSet;
class TtbTable;

namespace orders {

// Order numbers waiting for an advice mail, each once, in the order queued.
class AdviceMailQueue final {
public:
    // Adds number unless it is queued already.
    void Add(const QString& number);
    void Remove(const QString& number);
    bool IsEmpty() const { return numbers_.isEmpty(); }
    const QStringList& Numbers() const { return numbers_; }

private:
    QStringList numbers_;
};

// Which window's mails: the two differ in recipients, texts and subject.
enum class AdviceWindow { OrderEntry, PendingOrders };

struct AdviceMail {
    QString recipient; // an address, or "Unknown"
    QString subject;
    QStringList lines;
};

// The e-mail of the USERS record (users, opened when closed) whose keyField
// equals key without regard to case; "Unknown" for an empty key, no such
// user or a blank address.
QString AdviceRecipient(TtbTable& users, const char* keyField, const QString& key);

// Empties queue into mails. orders: POHEADER, users: USERS, poemail: POEMAIL;
// each is opened when closed and left positioned anywhere. Numbers that name
// no order leave the queue first. The first queued order's recipient gets a
// mail of the lines of every queued order with that recipient, sorted by
// order number; then the next, until the queue is empty. Recipients (USERS
// email, found without regard to case):
//   order entry: state 1 the user whose approvalID is the order's approvalID,
//     state 2 the user who is the order's operator, state 3 the user whose
//     approvalID is the order's commitID; other states leave without a line;
//   pending orders: a committed order (postatus above 1) or state 2 the
//     operator, any other the user whose approvalID is the commitID.
// An empty key, an unknown user or a blank address is "Unknown". A line is
// the POEMAIL text of its event with %P %I %V %N %J expanded (any case) and
// every "&" written "and"; a pending order in no known state gives an empty
// line. Throws EDatabaseError when a file cannot be read; the queue then
// keeps what was not composed yet.
std::vector<AdviceMail> ComposeAdviceMails(
    AdviceMailQueue& queue, AdviceWindow window, TtbTable& orders, TtbTable& users, TtbTable& poemail);

// Opens each mail in the mail program (SendMailTo).
void SendAdviceMailList(const std::vector<AdviceMail>& mails);

// The "Approvals" request of order entry: for an order in state 0 or 2, asks
// "Send email for approval?" and on Yes stores approvalsent and state 1 in
// header (the order's POHEADER record) and queues the order. Returns whether
// the request was stored. A failing edit or post (the order held by another
// workstation, say) cancels the change and passes out: nothing is queued.
bool RequestOrderApproval(TDataSet& header, AdviceMailQueue& queue);

// Refuses (Exception "Your approval limit is not high enough to change the
// approval status of this order.") an amount above limit; equal passes.
void CheckApprovalLimit(double amount, double limit);

struct ApprovalDecision {
    bool approve = true; // false: deny
    QString commitID; // the Commitment ID
    bool generateMail = true;
};

// Writes decision into header's current record, which is put into edit and
// left there for its window to post: commitID, and state 3 with approvedby
// UserID, or state 2; queues the order when a mail is asked for.
void ApplyApprovalDecision(TDataSet& header, const ApprovalDecision& decision, AdviceMailQueue& queue);

}
