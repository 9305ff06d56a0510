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
class TtbDatabase;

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

// The figures of one item location (ITEMLOCS) the posting reads: the count
// as typed (stocktakecount), the new unit rate (adjustedunitrate), the
// quantity and rate frozen at preparation (stocktakeqty, unitrate) and the
// quantity and value on hand now.
struct CountedRow {
    QString count;
    double newRate = 0;
    double prepared = 0;
    double rate = 0;
    double quantity = 0;
    double value = 0;
};

// What the posting books for an item location before a LIFO or FIFO item's
// layers cost a loss: the transaction's quantity and cost (four decimals).
struct CountAdjustment {
    enum Kind {
        None, // neither counted nor revalued: no transaction
        Counted, // counted above 0: the count at the new rate against the prepared figures
        CountedZero, // counted 0: the prepared figures go, every layer emptied
        Revalued, // not counted, a new rate: the value of what is on hand now
    };
    Kind kind = None;
    double quantity = 0;
    double cost = 0;
};

// Whether the row was counted or given a new rate (the item is then read).
bool CountAdjusts(const CountedRow& row);

// The adjustment of row; mostRecentCost (the item's) rates a count when
// neither a new rate nor a prepared rate does.
CountAdjustment CountAdjustmentOf(const CountedRow& row, double mostRecentCost);

// Refusals before anything is written (blank location or date), thrown as
// Exception with the window's texts.
void CheckPhysicalPosting(const PhysicalPostingRun& run);

// Refuses, with the posting's BatchTakenElsewhere, the count of a location
// that is no longer prepared: posted at another workstation since this one
// showed it. A blank or unknown location passes, for the posting's own checks.
void RefuseCountTakenElsewhere(TtbDatabase& database, const QString& location);

// Posts the count of run.location. Throws what failed; the transaction is
// then rolled back.
void PostPhysicalCount(TQZDM& module, const PhysicalPostingRun& run);

// Whether a GL account is among the host's GL accounts (AACCT).
bool HostGLAccountExists(const QString& account);

}
