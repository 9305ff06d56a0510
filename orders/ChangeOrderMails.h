#pragma once
// The approval notices of change orders ("Change Order Approvals Advice"),
// mailed when the change-order window closes: each queued entry (order
// number, "#", change-order number) is read afresh through tables of its
// own, addressed by its approval state and written with its mail text.

#include <vector>

#include <QStringList>

#include "orders/OrderApprovals.h"

class TtbDatabase;
class TtbTable;

namespace orders {

// The order number and change-order number of a queued entry: the text
// before the first "#", and all after it with every "#" dropped.
struct ChangeOrderMailEntry {
    QString order;
    QString changeOrder;
};
ChangeOrderMailEntry SplitChangeOrderMailEntry(const QString& entry);

// Empties queue into mails. database holds POVAR and POHEADER, read through
// cursors of their own; users (USERS) and poemail (POEMAIL) are opened when
// closed. Addressees by the change order's approval state (USERS found
// without regard to case): 1 the user whose approvalid is its approvalID
// (text "coapproval"), 2 the user who is its operator ("coreject"), 3 the
// user whose approvalid is its commitID ("cocommit"); an empty key, no user
// or a blank address is "Unknown". The first entry's addressee gets the
// lines of every entry with that addressee, in sorted entry order; then the
// next, until the queue is empty. An entry whose change order is gone or in
// none of the three states leaves the queue without a line. A line is the
// text with %P %C %I %V %N %J expanded (any case) and every "&" written
// "and". Throws EDatabaseError when a file cannot be read; the queue then
// keeps what was not composed yet.
std::vector<AdviceMail> ComposeChangeOrderApprovalMails(
    QStringList& queue, TtbDatabase& database, TtbTable& users, TtbTable& poemail);

}
