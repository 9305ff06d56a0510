#pragma once
// Service quantities a synchronisation owes the host's service files (PARTS,
// LOCITEMS). Those files are the host's own store, which no transaction of
// the data folder covers, while the last service quantities (itemlocs
// lastsmqoh) that answer them are ours: a batch records the quantities it
// writes as rows of SMOWED inside its own transaction, commits, then commits
// the host's store; the rows go with a later transaction of ours. A run that
// died in between leaves the rows, and the next run settles them before it
// reads a service quantity, so it never books a usage that did not happen.
//
//     OpenOwedServiceQuantities(owed);   // a table on the data folder's database
//     ... the batch's writes, the host's uncommitted ...
//     ids << OweServiceQuantity(owed, quantity);
//     QZDM->KQDATA.Commit(); smd.Commit();
//     ... in the next transaction of ours: RemoveOwedServiceQuantities(owed, ids);

#include <vector>

#include <QDate>
#include <QString>

class TKQSMDM;
class TtbDatabase;
class TtbTable;

// The service row as a batch wrote it.
struct OwedServiceQuantity {
    QString part; // PARTNBR
    // The service location (LOCITEMS.STOCKLOC), or 999 for the part record.
    int stockLocation = 0;
    // The service quantity read before the write: a row holding another one
    // by the time it is settled was written already, or moved on the service
    // side since, which the next run books as usage.
    double from = 0;
    double quantity = 0;
    double onOrder = 0;
    QDate lastActivity;
};

// The stock location that stands for the part record itself.
constexpr int PartRecordStockLocation = 999;

// Opens SMOWED on the table's database, in the order owed.
void OpenOwedServiceQuantities(TtbTable& rows);

// Inside the caller's transaction: the row is owed. Returns its id.
qint64 OweServiceQuantity(TtbTable& rows, const OwedServiceQuantity& owed);

// Once the host's store has committed what the rows owed: removes them, in
// the caller's transaction.
void RemoveOwedServiceQuantities(TtbTable& rows, const std::vector<qint64>& ids);

// Outside any transaction of either store: writes every owed row whose
// service quantity still is the one read (a missing part record counting as
// 0, and added; a missing service row is left to the run, which adds it),
// with its part's TOTALQTY, in one transaction of the host's store, then
// removes the rows. Returns how many service rows were written.
int SettleOwedServiceQuantities(TtbDatabase& database, TKQSMDM& serviceParts);
