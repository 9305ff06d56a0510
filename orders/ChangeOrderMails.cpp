/*
 * Turns a queue of change-order entries into mails, one addressee at a time. Each pass of
 * ComposeChangeOrderApprovalMails has ReadQueuedChangeOrder rebuild the remaining entries into
 * addressee and line, drops those that give nothing, and composes one mail for the addressee of
 * the first. The queue is the shared state: entries leave it as they are dropped or written, and
 * the passes end when it is empty.
 */
#include "orders/ChangeOrderMails.h"

#include <algorithm>
#include <optional>

#include "data/FolderSettings.h"
#include "data/MailTexts.h"
#include "data/TableScope.h"
#include "orders/OrderRecords.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace orders {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::text;

    struct QueuedChangeOrder {
        QString entry;
        QString recipient;
        QString line;
    };

    // The addressee and line of entry, read afresh; nothing when the entry
    // leaves the queue without a line.
    std::optional<QueuedChangeOrder> ReadQueuedChangeOrder(
        const QString& entry, TtbTable& changeOrders, TtbTable& orders, TtbTable& users, TtbTable& poemail)
    {
        const ChangeOrderMailEntry key = SplitChangeOrderMailEntry(entry);
        // The key follows the ponumber;povarno index the caller has set. A hit also puts
        // changeOrders on the record that the reads below use.
        if (!changeOrders.FindKey({ key.order, key.changeOrder }))
            return std::nullopt;
        QString recipient;
        MailEvent event = MailEvent::ChangeOrderApproval;
        switch (fieldOf(changeOrders, "approvalstate").AsInteger()) {
        case ApprovalState::Requested:
            recipient = AdviceRecipient(users, "approvalID", text(changeOrders, "approvalID"));
            break;
        case ApprovalState::Denied:
            recipient = AdviceRecipient(users, "userid", text(changeOrders, "operator"));
            event = MailEvent::ChangeOrderRejected;
            break;
        case ApprovalState::ReadyToCommit:
            recipient = AdviceRecipient(users, "approvalID", text(changeOrders, "commitID"));
            event = MailEvent::ChangeOrderReadyToCommit;
            break;
        default:
            return std::nullopt;
        }
        MailTextValues values;
        values.orderNumber = key.order;
        values.changeOrderId = text(changeOrders, "povarno");
        values.userId = UserID;
        // A missing order header does not stop the notice: vendor and job stay as MailTextValues
        // starts them and the line is still written.
        if (orders.FindKey({ key.order })) {
            values.vendorCode = text(orders, "supplier");
            values.vendorName = text(orders, "supname");
            values.job = text(orders, "job");
        }
        // Replacing after the expansion also catches an "&" brought in by a value: a vendor "A &
        // B" is written "A and B".
        const QString line = ExpandMailText(MailText(poemail, event), values)
                                 .replace(QLatin1Char('&'), QStringLiteral("and"));
        return QueuedChangeOrder { entry, recipient, line };
    }

}

ChangeOrderMailEntry SplitChangeOrderMailEntry(const QString& entry)
{
    // "1001#    3" splits at position 4 into "1001" and "    3"; the blanks stay, being part of
    // the stored number. Without a "#" the whole text is the order number.
    const qsizetype hash = entry.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return { entry, QString() };
    return { entry.left(hash), entry.mid(hash + 1).remove(QLatin1Char('#')) };
}

std::vector<AdviceMail> ComposeChangeOrderApprovalMails(
    QStringList& queue, TtbDatabase& database, TtbTable& users, TtbTable& poemail)
{
    TtbTable changeOrders(&database);
    changeOrders.SetTableName(QStringLiteral("povar"));
    changeOrders.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
    const TableScope changeOrdersScope(changeOrders);
    TtbTable orders(&database);
    orders.SetTableName(QStringLiteral("poheader"));
    orders.SetIndexFieldNames(QStringLiteral("ponumber"));
    const TableScope ordersScope(orders);

    std::vector<AdviceMail> mails;
    while (!queue.isEmpty()) {
        // Every entry's addressee is looked up afresh, so none carries over.
        std::vector<QueuedChangeOrder> entries;
        // Walks a copy, since removeAll changes queue inside the loop. An entry queued twice is
        // collected twice and gives two lines.
        for (const QString& entry : QStringList(queue)) {
            std::optional<QueuedChangeOrder> queued
                = ReadQueuedChangeOrder(entry, changeOrders, orders, users, poemail);
            if (queued)
                entries.push_back(*queued);
            else
                queue.removeAll(entry);
        }
        if (entries.empty())
            break;
        const QString recipient = entries.front().recipient;
        // Pointers into entries, which must not grow or be reordered until the mail is built.
        std::vector<const QueuedChangeOrder*> mine;
        for (const QueuedChangeOrder& entry : entries)
            if (entry.recipient == recipient)
                mine.push_back(&entry);
        // Entries compare as text, so right-justified numbers come in numeric order: "1001#    9"
        // stands before "1001#   10", as a blank sorts below "1".
        std::stable_sort(mine.begin(), mine.end(),
            [](const QueuedChangeOrder* a, const QueuedChangeOrder* b) { return a->entry < b->entry; });
        AdviceMail mail { recipient, QStringLiteral("Change Order Approvals Advice"), {} };
        for (const QueuedChangeOrder* entry : mine) {
            mail.lines << entry->line;
            // This removal makes the next pass shorter; without it the same addressee would be
            // composed again without end.
            queue.removeAll(entry->entry);
        }
        mails.push_back(mail);
    }
    return mails;
}

}
