#pragma once
// The posting of a location's physical count: for every item location it
// turns the difference between the count (and new unit rate) and what was
// frozen at preparation into a stock transaction of type 3 between the
// item's stock account and the location's adjustment/write-off account,
// corrects the stock figures and the cost layers, recomputes the items'
// totals from all their locations, clears the counts and ends the location's
// prepared state. One transaction: on any failure nothing of the location is
// posted and it stays prepared with its counts.

#include <functional>

#include <QDate>
#include <QString>

class TQZDM;

namespace inventory {

struct PhysicalPostingRun {
    QString location;
    QDate accountingDate;
    // CONTROL.adjustmentwriteoff, the base account of adjustments.
    QString adjustmentAccount;
    // Whether a GL account (key form) is among the host's accounts.
    std::function<bool(const QString& account)> accountExists;
    // Called with (done, total) before each row.
    std::function<void(int, int)> progress;
};

// Refusals before anything is written (blank location or date), thrown as
// Exception with the window's texts.
void CheckPhysicalPosting(const PhysicalPostingRun& run);

// Posts the count of run.location. Throws what failed; the transaction is
// then rolled back.
void PostPhysicalCount(TQZDM& module, const PhysicalPostingRun& run);

// Whether a GL account is among the host's GL accounts (AACCT).
bool HostGLAccountExists(const QString& account);

}
