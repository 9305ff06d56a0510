/*
 * Moves orders through their approval states and turns queued order numbers into advice mails.
 * RequestOrderApproval and ApplyApprovalDecision write the header record and can queue its number;
 * ComposeAdviceMails later rereads the orders, has AdviceFor choose recipient and event, and
 * groups the lines by recipient; SendAdviceMailList passes the result on. The queue holds numbers
 * only, so a mail reflects the record as it stands when composed, not when queued. The lookups
 * move the current record of the order and user tables, so callers can't count on their position
 * afterwards.
 */
#include "orders/OrderApprovals.h"

#include <algorithm>
#include <optional>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/MailTexts.h"
#include "data/Uutils.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace orders {

namespace {

    const QString unknownRecipient = QStringLiteral("Unknown");

    QString Text(const TDataSet& dataSet, const char* field)
    {
        return dataSet.FieldByName(QLatin1String(field)).AsString();
    }

    void OpenIfClosed(TtbTable& table)
    {
        if (!table.Active())
            table.Open();
    }

    // What a mail line needs of one order, read when the order's turn comes.
    struct QueuedOrder {
        QString number;
        int state = 0;
        bool committed = false;
        QString operatorId;
        QString approvalID;
        QString commitID;
        QString vendorCode;
        QString vendorName;
        QString job;
    };

    std::optional<QueuedOrder> ReadOrder(TtbTable& orders, const QString& number)
    {
        if (!orders.Locate(QStringLiteral("ponumber"), number, loCaseInsensitive))
            return std::nullopt;
        QueuedOrder order;
        // The stored spelling is kept here; it may differ in case from the queued number because
        // Locate ignores case.
        order.number = Text(orders, "ponumber");
        order.state = orders.FieldByName(QStringLiteral("approvalstate")).AsInteger();
        order.committed = orders.FieldByName(QStringLiteral("postatus")).AsInteger() > 1;
        order.operatorId = Text(orders, "operator");
        order.approvalID = Text(orders, "approvalID");
        order.commitID = Text(orders, "commitID");
        order.vendorCode = Text(orders, "supplier");
        order.vendorName = Text(orders, "supname");
        order.job = Text(orders, "job");
        return order;
    }

    // The recipient and mail event of an order; nothing for an order that
    // leaves the queue without a line.
    struct Advice {
        QString recipient;
        std::optional<MailEvent> event;
    };

    std::optional<Advice> AdviceFor(const QueuedOrder& order, AdviceWindow window, TtbTable& users)
    {
        if (window == AdviceWindow::OrderEntry) {
            switch (order.state) {
            case ApprovalState::Requested:
                return Advice { AdviceRecipient(users, "approvalID", order.approvalID),
                    MailEvent::OrderApproval };
            case ApprovalState::Denied:
                return Advice { AdviceRecipient(users, "userid", order.operatorId),
                    MailEvent::OrderRejected };
            case ApprovalState::ReadyToCommit:
                return Advice { AdviceRecipient(users, "approvalID", order.commitID),
                    MailEvent::OrderReadyToCommit };
            default:
                return std::nullopt;
            }
        }
        // Committed is tested before the state, so a committed order still in state ReadyToCommit
        // is reported to its operator as done rather than to the commitID user as waiting.
        if (order.committed)
            return Advice { AdviceRecipient(users, "userid", order.operatorId),
                MailEvent::ApprovedAndCommitted };
        if (order.state == ApprovalState::Denied)
            return Advice { AdviceRecipient(users, "userid", order.operatorId), MailEvent::OrderRejected };
        const QString recipient = AdviceRecipient(users, "approvalID", order.commitID);
        if (order.state == ApprovalState::ReadyToCommit)
            return Advice { recipient, MailEvent::OrderReadyToCommit };
        return Advice { recipient, std::nullopt };
    }

    QString MailLine(const QueuedOrder& order, const std::optional<MailEvent>& event, TtbTable& poemail)
    {
        if (!event)
            return {};
        MailTextValues values;
        values.orderNumber = order.number;
        values.userId = UserID;
        values.vendorCode = order.vendorCode;
        values.vendorName = order.vendorName;
        values.job = order.job;
        // The replacement runs on the expanded text, so it also reaches vendor names and jobs: "A
        // & B" arrives as "A and B".
        return ExpandMailText(MailText(poemail, *event), values)
            .replace(QLatin1Char('&'), QStringLiteral("and"));
    }

    QString SubjectOf(AdviceWindow window)
    {
        if (window == AdviceWindow::PendingOrders && !UseAdvancedApproval)
            return QStringLiteral("Order Commitment Advice");
        return QStringLiteral("Order Approvals Advice");
    }

}

QString AdviceRecipient(TtbTable& users, const char* keyField, const QString& key)
{
    OpenIfClosed(users);
    // The blank test comes first so that an empty key can't match a user whose own field is blank.
    if (key.trimmed().isEmpty() || !users.Locate(QLatin1String(keyField), key.trimmed(), loCaseInsensitive))
        return unknownRecipient;
    const QString address = Text(users, "email").trimmed();
    return address.isEmpty() ? unknownRecipient : address;
}

void AdviceMailQueue::Add(const QString& number)
{
    if (!numbers_.contains(number))
        numbers_.append(number);
}

void AdviceMailQueue::Remove(const QString& number) { numbers_.removeAll(number); }

std::vector<AdviceMail> ComposeAdviceMails(
    AdviceMailQueue& queue, AdviceWindow window, TtbTable& orders, TtbTable& users, TtbTable& poemail)
{
    OpenIfClosed(orders);
    OpenIfClosed(users);
    // The loop walks a copy because Remove changes the queue's own list.
    for (const QString& number : QStringList(queue.Numbers()))
        if (!orders.Locate(QStringLiteral("ponumber"), number, loCaseInsensitive))
            queue.Remove(number);

    std::vector<AdviceMail> mails;
    // Each pass that finds an entry composes one mail and removes its orders, so the queue shrinks
    // until it is empty. With orders A and C for x and B for y, the first pass mails A and C to x;
    // the second rereads B and mails y.
    while (!queue.IsEmpty()) {
        // Every queued order is read and its recipient looked up afresh, so
        // one order's recipient never carries over to the next.
        struct Entry {
            QString queued; // the number as queued
            QueuedOrder order;
            Advice advice;
        };
        std::vector<Entry> entries;
        for (const QString& number : QStringList(queue.Numbers())) {
            const std::optional<QueuedOrder> order = ReadOrder(orders, number);
            const std::optional<Advice> advice = order ? AdviceFor(*order, window, users) : std::nullopt;
            // An order deleted, or moved to a state without advice, since the last pass is dropped
            // here, which also keeps it from holding the loop open.
            if (!advice) {
                queue.Remove(number);
                continue;
            }
            entries.push_back({ number, *order, *advice });
        }
        if (entries.empty())
            break;
        const QString recipient = entries.front().advice.recipient;
        // These pointers refer into entries, which must not grow or be reordered while mine is in
        // use.
        std::vector<const Entry*> mine;
        // Addresses are compared exactly, so two spellings differing in case give two mails, while
        // orders for "Unknown" share one.
        for (const Entry& entry : entries)
            if (entry.advice.recipient == recipient)
                mine.push_back(&entry);
        // Numbers compare as text, so "10" sorts before "9".
        std::stable_sort(mine.begin(), mine.end(),
            [](const Entry* a, const Entry* b) { return a->order.number < b->order.number; });
        AdviceMail mail { recipient, SubjectOf(window), {} };
        for (const Entry* entry : mine) {
            mail.lines << MailLine(entry->order, entry->advice.event, poemail);
            // Removal uses the number as queued, not order.number: the two may differ in case,
            // removeAll matches exactly, and a number left behind would be composed again without
            // end.
            queue.Remove(entry->queued);
        }
        mails.push_back(mail);
    }
    return mails;
}

void SendAdviceMailList(const std::vector<AdviceMail>& mails)
{
    for (const AdviceMail& mail : mails)
        SendMailTo(mail.recipient, mail.subject, mail.lines);
}

bool RequestOrderApproval(TDataSet& header, AdviceMailQueue& queue)
{
    if (!dialogs().confirmYesNo(QStringLiteral("Send email for approval?")))
        return false;
    try {
        header.Edit();
        header.FieldByName(QStringLiteral("approvalsent")).SetAsBoolean(true);
        header.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(ApprovalState::Requested);
        header.Post();
    } catch (...) {
        // Edit itself may have thrown, in which case there is no edit to cancel; after a failed
        // Post the pending values are dropped so that the record isn't left in edit.
        if (header.State() == TDataSetState::dsEdit)
            header.Cancel();
        throw;
    }
    // Reached only after Post has succeeded, so no advice goes out for a request that was not
    // stored.
    queue.Add(Text(header, "ponumber"));
    return true;
}

void CheckApprovalLimit(double amount, double limit)
{
    if (amount > limit)
        throw Exception(QStringLiteral(
            "Your approval limit is not high enough to change the approval status of this order."));
}

void ApplyApprovalDecision(TDataSet& header, const ApprovalDecision& decision, AdviceMailQueue& queue)
{
    header.Edit();
    header.FieldByName(QStringLiteral("commitID")).SetAsString(decision.commitID);
    if (decision.approve) {
        header.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(ApprovalState::ReadyToCommit);
        header.FieldByName(QStringLiteral("approvedby")).SetAsString(UserID);
    } else {
        header.FieldByName(QStringLiteral("approvalstate")).SetAsInteger(ApprovalState::Denied);
    }
    // The number is queued before the window posts; since ComposeAdviceMails rereads the record,
    // the mail follows the state stored by then.
    if (decision.generateMail)
        queue.Add(Text(header, "ponumber"));
}

}
