#pragma once
// The posting of a stock issue batch and its reservation.
//
// Posting turns each line of the batch into a stock transaction (ICTRANS,
// type 2 to a job, 11 to equipment, 4 to a ledger account), draws the cost
// layers of LIFO and FIFO items, takes the stock off the item and its
// location and deletes the line. The batch is one transaction, each line a
// part of it behind a mark (TtbDatabase::Mark): a line that fails is rolled
// back alone, stays in the batch with a note on it, and the others go on;
// the batch's status is written last, as the lines left decide, and the
// whole commits once. A kill leaves the batch as it was, and the next run
// posts it whole. A line on a work order owes its cost inside the
// transaction (data/host/OwedWorkOrderCosts, kind 2, the transaction's
// counter as reference); the owed costs are settled after the commit, so a
// failure or a kill never charges a work order twice or loses its cost.
//
// Reserving adds the batch's quantities (stocking units) to the reserved
// quantities of its items and item locations, unreserving takes them off,
// each in one transaction: an item that is missing changes nothing.
//
// The batch record is read and written through a table of these rules; the
// window around them refreshes its list afterwards.

#include <functional>

#include <QString>

#include "inventory/CostLayers.h"

class TDataSet;
class TQZDM;
struct WorkOrderCost;

namespace inventory {

// A line's quantity in stocking units (ICISSUE: quantity x conversion
// factor, a factor of 0 counting as 1).
double IssueStockingQuantity(const TDataSet& line);

// Whether the posting costs a line (ICISSUE) at its extended cost rather
// than its issue value: standard and last-cost items and marked-up lines.
bool IssueCostFromExtended(const TDataSet& line, int costingMethod);

// The figures the posting gives a line's stock transaction before a LIFO or
// FIFO item's layers cost it: minus the stocking quantity, minus the cost
// (IssueCostFromExtended) and the issue value, four decimals, the mark-up
// rate. Its accounting date is left to the caller.
LayeredTransaction IssueTransactionFigures(const TDataSet& line, int costingMethod);

// The note a failed line gains (after a line break when the note has text).
QString IssueNotPostedNote();

// The refusal of a line whose item is not in the item master.
QString MissingIssueItemMessage();

// The inventory cost (kind 2) a posted issue transaction (ICTRANS) owes its
// work order: minus its quantity and cost, its description, its counter as
// reference. An empty workOrder when it names none.
WorkOrderCost IssueWorkOrderCost(const TDataSet& stockTran);

class IssuePosting final {
public:
    IssuePosting(TQZDM& module, int batch);

    // A failed line's own message, with batch and line, for the error log.
    std::function<void(const QString& message)> LogError = [](const QString&) {};
    // Inside the batch's transaction, after a line's last write (tests).
    std::function<void()> LineWritten = [] {};

    struct Outcome {
        int posted = 0;
        int remaining = 0;
    };

    // Posts every line in the order of the batch and sets the batch Posted
    // (1) or Partially Posted (4); a batch without lines is Posted. Owed
    // work-order costs are settled before it returns, then a line whose item
    // is missing is named in an error message: a cost that cannot be written
    // stays owed and is thrown as an Exception naming its work order (after
    // the batch is committed).
    Outcome Post();

private:
    TQZDM& module_;
    int batch_ = 0;
};

// Adds sign x quantity x factor of each line of the batch to the reserved
// quantities of its items and item locations (a missing item location is
// made), non-stock items left out, and sets the batch's status to Reserved
// (sign 1) or Open (sign -1): one transaction. Throws Exception naming the
// first line whose item is missing; nothing is then changed. The batch's
// status is read inside the transaction: a batch another workstation has
// reserved already (sign 1), unreserved already (sign -1), partially
// posted, posted or deleted is refused with BatchTakenElsewhere before
// anything is written, so that no quantity is reserved or released twice.
void ReserveIssueLines(TQZDM& module, int batch, int sign);

// The batch's status as stored now (the list a window shows may be older).
// Throws BatchTakenElsewhere for a batch posted or deleted at another
// workstation, Exception for a batch that is not there.
int StoredIssueBatchStatus(TQZDM& module, int batch);

}
