#pragma once
// The mail texts of the order approval flow (POEMAIL, one record) and the
// company-wide default captions (SYSDESC): both filled in when blank each time
// the settings editor opens. The approval and commitment functions read the
// text of their event, expand its placeholders and hand it to SendMailTo,
// which percent-encodes every part of the mail link.

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

class TDataSet;
class TtbTable;

// The events with a mail text, in POEMAIL's field order.
enum class MailEvent {
    OrderApproval,
    ChangeOrderApproval,
    ApprovedAndCommitted,
    OrderReadyToCommit,
    ChangeOrderReadyToCommit,
    OrderRejected,
    ChangeOrderRejected,
};

struct MailTextField {
    MailEvent event;
    const char* fieldName; // the POEMAIL field
    const char* defaultText;
};

inline constexpr int MailTextCount = 7;
const std::array<MailTextField, MailTextCount>& MailTextFields();

// The values of the placeholders: %P order number, %C change-order id (only
// change-order texts have one), %I the program's user id, %V vendor code,
// %N vendor name, %J the order's job. All but the user id are trimmed.
struct MailTextValues {
    QString orderNumber;
    std::optional<QString> changeOrderId;
    QString userId;
    QString vendorCode;
    QString vendorName;
    QString job;
};

// text with every placeholder replaced, without regard to letter case, in
// one pass: a value that itself holds "%J" stays as it is. "%C" stays when
// values has no change-order id. Other text, "&" included, is kept: the mail
// link is percent-encoded by SendMailTo.
QString ExpandMailText(const QString& text, const MailTextValues& values);

// The text of event: the field of POEMAIL's record (poemail is opened and
// closed here), or the default text when there is no record or the field is
// blank. Throws EDatabaseError when POEMAIL cannot be read.
QString MailText(TtbTable& poemail, MailEvent event);

// The settings editor's filling on opening: puts SYSDESC's record in edit
// (appending it when the file is empty) and fills each blank default caption
// (FillDefaultCaptions); then POEMAIL: appends its record when there is none,
// fills each blank text with its default and posts it; then posts SYSDESC.
// Both tables are opened and closed here. Throws EDatabaseError when either
// file cannot be read or written (an unposted change is cancelled).
void FillCompanyTextDefaults(TtbTable& sysdesc, TtbTable& poemail);

// The captions the settings editor fills when blank, field by field.
std::vector<std::pair<QString, QString>> DefaultCaptions();
// The default caption of one SYSDESC field; empty for a field without one.
QString DefaultCaption(const QString& field);
// The item code width the settings editor stores (SYSDESC itemcodes).
inline constexpr int DefaultItemCodeWidth = 10;

// Fills the blank captions of sysdesc's current record, which is in edit or
// insert state: item, class, user, retainage ... WBS captions; show flags
// podetusr1show-podetusr4show of 0 become 2; itemcodes becomes 10 whatever
// it held.
void FillDefaultCaptions(TDataSet& sysdesc);
