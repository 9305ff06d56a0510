#pragma once
// Closing orders that will receive nothing more, without a window (the
// window TPOClose keeps the list and its marks): which orders are listed,
// the refusals and the pairing of the two marks, and the close run. The run
// first gives each order marked "Auto CO" whose unreceived balance reaches
// the company's minimum a change order of that balance, created and
// committed in one transaction; then it closes each order marked "Close
// Order" that did not fail, in one transaction of its own: status Complete
// and every line completed. A failed order is rolled back whole, marked
// failed, and the run goes on.

#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

class TtbDatabase;

namespace orders {

inline const QString kCloseRefusal
    = QStringLiteral("Pending change orders exist for this order and therefore it cannot be closed.");
inline const QString kAutoCORefusal = QStringLiteral(
    "Pending change orders exist for this order and therefore auto change orders cannot be generated.");
inline const QString kCloseListEditRefusal = QStringLiteral("Orders can not be edited from this screen.");

// The orders listed: committed, receipt in progress or partially received.
QString CloseListFilter();
// The header fields the list holds.
const QStringList& CloseListFields();

// Whether the order (with its lastvarno) has a change order that is neither
// committed nor in status Committed: it can then be neither closed nor
// given an automatic change order.
bool HasPendingChangeOrder(TtbDatabase& database, const QString& order, int lastvarno);

// The two marks of a row. With autoSelect, checking either checks both and
// clearing "Close Order" clears "Auto CO"; without it they are independent.
struct CloseMarks {
    bool close = false;
    bool autoCO = false;
};
CloseMarks SetCloseMark(CloseMarks marks, bool on, bool autoSelect);
CloseMarks SetAutoCOMark(CloseMarks marks, bool on, bool autoSelect);

// The auto-select setting (registry, current user), "True" unless saved
// otherwise.
bool AutoSelectSetting();
void SaveAutoSelectSetting(bool on);

// Processed states of a row.
namespace CloseProcessed {
    inline constexpr int None = 0;
    inline constexpr int Done = 1;
    inline constexpr int Failed = 2;
}

struct CloseRow {
    QString order;
    CloseMarks marks;
    int processed = CloseProcessed::None;
    QString failure; // why a failed row failed
};

struct CloseRunCounts {
    int closed = 0;
    int generated = 0;
};

// The close run over rows (in list order) on the documents database; the
// change orders are dated today. Sets each row's processed state.
CloseRunCounts RunCloseOrders(
    TtbDatabase& database, std::vector<CloseRow>& rows, double mincovalue, const QDate& today);

// The final message of a run.
QString CloseRunMessage(const CloseRunCounts& counts);

}
