#pragma once
// Work-order costs a posting owes the equipment-maintenance files (emwotran).
// Those files are the host module's own database, which no transaction of the
// data folder covers, so a posting never writes them itself: inside its own
// transaction it records what it owes (OweWorkOrderCost, OweWorkOrderRemoval,
// rows of WOOWED), and right after its commit it settles every owed mark
// (SettleOwedWorkOrderCosts). Settling finds a cost already written by its
// identity (invoiceno, reference, trantype), so it writes each cost once
// however often it runs, and clears a mark only after the work-order database
// has committed. A mark left by a program that died between the two is
// settled after the next receipt, invoice or stock issue posting (each
// settles every mark, not only its own) and at start-up (data/UQZDM).
//
//     TransactionGuard guard(QZDM->KQDATA);
//     ... the posting's writes ...
//     OweWorkOrderCost(QZDM->KQDATA, cost);
//     guard.Commit();
//     SettleOwedWorkOrderCostsOrThrow(QZDM->KQDATA);   // before any message

#include <memory>

#include <QString>
#include <QStringList>

class TDataSet;
class TtbDatabase;
class TtbTable;

// One cost transaction of a work order, as it is written.
struct WorkOrderCost {
    QString workOrder; // wonumber
    int kind = 1; // trantype: 1 accounts payable, 2 inventory
    double units = 0;
    double amount = 0;
    QString description; // cut to 30 characters
    // With document and kind, identifies the cost: for an invoice line its
    // invoice line number as decimal digits.
    QString reference;
    QString order; // ponumber
    QString document; // invoiceno, cut to 12 characters
};

// The accounts-payable cost (kind 1) of an invoice line (APINTRANS) on its
// work order (emWOID): its quantity and value, description, order, invoice
// number and, as reference, its invoice line number. An empty workOrder when
// the line names none.
WorkOrderCost InvoiceLineWorkOrderCost(const TDataSet& line);

// The outcome of one settling run.
struct WorkOrderSettlement {
    int written = 0;
    int deleted = 0;
    // One entry per mark that could not be settled, naming its work order;
    // its mark (and every later one of the same cost) stays owed.
    QStringList failures;
};

// Whether the equipment-maintenance module is present and connected: only
// then is anything owed or settled.
bool WorkOrderCostsInUse();

// The file of owed marks, opened once for a posting that owes many costs;
// what OweWorkOrderCost and OweWorkOrderRemoval write, inside the caller's
// transaction on database.
class OwedWorkOrderMarks final {
public:
    explicit OwedWorkOrderMarks(TtbDatabase& database);
    ~OwedWorkOrderMarks();
    OwedWorkOrderMarks(const OwedWorkOrderMarks&) = delete;
    OwedWorkOrderMarks& operator=(const OwedWorkOrderMarks&) = delete;

    void Owe(const WorkOrderCost& cost);
    void OweRemoval(const QString& document, const QString& reference, int kind);

private:
    std::unique_ptr<TtbTable> marks_;
};

// Inside the caller's transaction on database (the data folder's): the cost
// is owed; settling makes it the one transaction of its identity.
void OweWorkOrderCost(TtbDatabase& database, const WorkOrderCost& cost);
// Inside the caller's transaction: every transaction of this identity is owed
// a removal (unposting).
void OweWorkOrderRemoval(TtbDatabase& database, const QString& document, const QString& reference, int kind);

// Outside any transaction of database: settles every owed mark in the order
// owed, in one transaction of the work-order database (each work order's
// costs summed once, at its end), then clears the marks it settled. A mark owing a cost whose identity already has a transaction
// writes nothing (extra ones are removed); a removal deletes every one.
// Without the module nothing happens and the marks stay. Failures are
// collected, not thrown; a failed commit settles nothing and names every mark.
WorkOrderSettlement SettleOwedWorkOrderCosts(TtbDatabase& database);

// SettleOwedWorkOrderCosts, then its failures as one Exception naming the work
// orders and saying that the next posting or start repairs them.
void SettleOwedWorkOrderCostsOrThrow(TtbDatabase& database);
// The failures of a settling run as that Exception; nothing when it had none.
void ThrowUnsettledWorkOrderCosts(const WorkOrderSettlement& outcome);
