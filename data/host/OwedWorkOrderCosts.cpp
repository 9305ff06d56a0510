/*
 * Records the work-order costs and removals a posting owes as marks in WOOWED, and later makes the
 * transactions in EMDATA->WOTrans agree with them. Settling takes the marks in id order, looks up
 * what is already written by document, reference and kind, and writes or deletes until the
 * identity has one transaction or none. Posts and deletes on WOTrans also queue the work order for
 * a new cost sum, which runs before the commit. The marks are cleared in a second transaction, so
 * repeating an interrupted run finds the work done.
 */
#include "data/host/OwedWorkOrderCosts.h"

#include <vector>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString owedFile = QStringLiteral("WOOWED");
constexpr int kOweCost = 1;
constexpr int kOweRemoval = 2;
constexpr int kDescriptionWidth = 30;
constexpr int kDocumentWidth = 12;

struct OwedMark {
    qint64 id = 0;
    int action = kOweCost;
    WorkOrderCost cost;
    QString opstamp;

    // The separator keeps the parts apart: without it document "12" with reference "3" and
    // document "1" with reference "23" would give the same key. The strings are compared as they
    // stand, and the work order is not part of the key.
    QString identity() const
    {
        return cost.document + QLatin1Char('\x1f') + cost.reference + QLatin1Char('\x1f')
            + QString::number(cost.kind);
    }
};

void openOwedMarks(TtbTable& marks)
{
    marks.SetTableName(owedFile);
    marks.SetIndexFieldNames(QStringLiteral("id"));
    marks.Open();
}

void appendMark(TtbTable& marks, int action, const WorkOrderCost& cost)
{
    try {
        marks.Append();
        fieldOf(marks, "action").SetAsInteger(action);
        fieldOf(marks, "wonumber").SetAsString(cost.workOrder);
        fieldOf(marks, "trantype").SetAsInteger(cost.kind);
        fieldOf(marks, "units").SetAsFloat(cost.units);
        fieldOf(marks, "amount").SetAsFloat(cost.amount);
        fieldOf(marks, "description").SetAsString(cost.description.left(kDescriptionWidth));
        fieldOf(marks, "reference").SetAsString(cost.reference);
        fieldOf(marks, "ponumber").SetAsString(cost.order);
        // The document is part of the identity, so it is cut before it is stored. A 14-character
        // number owed first as a cost and later as a removal comes down to the same 12 characters
        // both times.
        fieldOf(marks, "invoiceno").SetAsString(cost.document.left(kDocumentWidth));
        // Keeps the user who posted; writeCost copies this value, so a settling run started by
        // someone else does not put its own user on the cost.
        fieldOf(marks, "opstamp").SetAsString(UserID);
        marks.Post();
    } catch (...) {
        // Takes the table out of its unfinished insert, because an OwedWorkOrderMarks keeps the
        // same table for its next mark.
        if (editing(marks))
            marks.Cancel();
        throw;
    }
}

std::vector<OwedMark> readMarks(TtbTable& marks)
{
    // The marks are copied out in the id order set by openOwedMarks, which is the order in which
    // settling must apply them.
    std::vector<OwedMark> owed;
    for (marks.First(); !marks.Eof(); marks.Next()) {
        OwedMark mark;
        mark.id = fieldOf(marks, "id").AsLargeInt();
        mark.action = fieldOf(marks, "action").AsInteger();
        mark.cost.workOrder = text(marks, "wonumber");
        mark.cost.kind = fieldOf(marks, "trantype").AsInteger();
        mark.cost.units = number(marks, "units");
        mark.cost.amount = number(marks, "amount");
        mark.cost.description = text(marks, "description");
        mark.cost.reference = text(marks, "reference");
        mark.cost.order = text(marks, "ponumber");
        mark.cost.document = text(marks, "invoiceno");
        mark.opstamp = text(marks, "opstamp");
        owed.push_back(mark);
    }
    return owed;
}

// The transaction line numbers of the work-order costs by identity, read in one walk.
QHash<QString, QList<int>> writtenCosts()
{
    TtbTable& costs = EMDATA->WOTrans;
    if (!costs.Active())
        costs.Open();
    QHash<QString, QList<int>> found;
    for (costs.First(); !costs.Eof(); costs.Next()) {
        // An OwedMark is filled just for its identity(), so that marks and written transactions
        // build their keys in the same way.
        OwedMark key;
        key.cost.document = text(costs, "invoiceno");
        key.cost.reference = text(costs, "reference");
        key.cost.kind = fieldOf(costs, "trantype").AsInteger();
        // More than one number under a key means the cost was written more than once; settleMark
        // removes the surplus.
        found[key.identity()] << fieldOf(costs, "TransLineNo").AsInteger();
    }
    return found;
}

void deleteCost(int transLineNo)
{
    // A transaction that is no longer there is passed over. The delete fires the WOTrans handlers,
    // which note the work order for its new sum.
    TtbTable& costs = EMDATA->WOTrans;
    if (costs.Locate(QStringLiteral("TransLineNo"), transLineNo))
        costs.Delete();
}

// stamped: when the settling run began, read once for all it writes (each
// read of the clock looks the time zone up again).
int writeCost(const OwedMark& mark, const QDateTime& stamped)
{
    TtbTable& costs = EMDATA->WOTrans;
    const int transLineNo = EMDATA->NextTransLineNo();
    try {
        costs.Append();
        fieldOf(costs, "wonumber").SetAsString(mark.cost.workOrder);
        fieldOf(costs, "trantype").SetAsInteger(mark.cost.kind);
        fieldOf(costs, "units").SetAsFloat(mark.cost.units);
        fieldOf(costs, "amount").SetAsFloat(mark.cost.amount);
        fieldOf(costs, "description").SetAsString(mark.cost.description);
        fieldOf(costs, "reference").SetAsString(mark.cost.reference);
        fieldOf(costs, "ponumber").SetAsString(mark.cost.order);
        fieldOf(costs, "invoiceno").SetAsString(mark.cost.document);
        fieldOf(costs, "opstamp").SetAsString(mark.opstamp);
        fieldOf(costs, "dtstamp").SetAsDate(stamped.date());
        fieldOf(costs, "tmstamp").SetValue(stamped.time());
        fieldOf(costs, "TransLineNo").SetAsInteger(transLineNo);
        costs.Post();
    } catch (...) {
        // The run goes on to marks of other identities with this same table, so a failed insert
        // must not stay open.
        if (editing(costs))
            costs.Cancel();
        throw;
    }
    return transLineNo;
}

// Makes the identity's transactions what the mark owes: one, or none.
void settleMark(const OwedMark& mark, QList<int>& written, WorkOrderSettlement& outcome, const QDateTime& stamped)
{
    // The list belongs to the run's lookup and is changed in place, so later marks of the same
    // identity see the result. Cost, removal, cost takes it from empty to one number, back to
    // empty, and to one new number.
    if (mark.action == kOweCost && written.isEmpty()) {
        written << writeCost(mark, stamped);
        ++outcome.written;
        return;
    }
    // With transactions 40 and 41 under one identity, a cost mark deletes 41 and keeps 40, while a
    // removal deletes both.
    const int kept = mark.action == kOweCost ? 1 : 0;
    while (written.size() > kept) {
        deleteCost(written.takeLast());
        ++outcome.deleted;
    }
}

// A settling run sums each work order's costs once, at its end, not after
// every transaction it writes: a posting of thousands of lines on a few work
// orders would otherwise walk their transactions thousands of times.
class DeferredRollUps final {
public:
    explicit DeferredRollUps(TEMDATA& workOrders)
        : workOrders_(workOrders)
    {
        workOrders_.DeferRollUps();
    }
    // Runs on every way out of the settling block. Without it a run that failed would leave the
    // shared EMDATA deferring, and later posts would no longer update their work orders. After
    // RollUpDeferred it finds nothing left to drop.
    ~DeferredRollUps() { workOrders_.CancelDeferredRollUps(); }
    DeferredRollUps(const DeferredRollUps&) = delete;
    DeferredRollUps& operator=(const DeferredRollUps&) = delete;

private:
    TEMDATA& workOrders_;
};

QString failureOf(const OwedMark& mark, const QString& reason)
{
    // A stock issue's cost has no invoice: its reference is the stock transaction.
    if (mark.cost.document.trimmed().isEmpty())
        return QStringLiteral("Work order %1 (stock transaction %2): %3")
            .arg(mark.cost.workOrder.trimmed(), mark.cost.reference.trimmed(), reason);
    // All the values go in through one arg call, so a "%2" inside a work order or reason is not
    // taken for a place marker.
    return QStringLiteral("Work order %1 (invoice %2, line %3): %4")
        .arg(mark.cost.workOrder.trimmed(), mark.cost.document.trimmed(), mark.cost.reference.trimmed(), reason);
}

}

WorkOrderCost InvoiceLineWorkOrderCost(const TDataSet& line)
{
    WorkOrderCost cost;
    // Trimming turns a field of blanks into an empty string, which is how a caller sees that the
    // line names no work order.
    cost.workOrder = text(line, "emWOID").trimmed();
    cost.units = number(line, "qtyreceived");
    cost.amount = number(line, "valuereceived");
    cost.description = text(line, "description");
    // A removal must pass the same decimal digits as its reference, or settling will not find this
    // cost.
    cost.reference = QString::number(fieldOf(line, "invoicelineno").AsLargeInt());
    cost.order = text(line, "ponumber");
    cost.document = text(line, "invoiceno").left(kDocumentWidth);
    return cost;
}

// The pointer is tested before the connection, since EMDATA is null until a TEMDATA is created and
// again after it is destroyed.
bool WorkOrderCostsInUse() { return EMPresent && EMDATA != nullptr && EMDATA->EMDB.Connected(); }

OwedWorkOrderMarks::OwedWorkOrderMarks(TtbDatabase& database)
    : marks_(std::make_unique<TtbTable>(&database))
{
    openOwedMarks(*marks_);
}

// Defined here because the header only forward-declares TtbTable, and unique_ptr needs the
// complete type to destroy it.
OwedWorkOrderMarks::~OwedWorkOrderMarks() = default;

void OwedWorkOrderMarks::Owe(const WorkOrderCost& cost) { appendMark(*marks_, kOweCost, cost); }

void OwedWorkOrderMarks::OweRemoval(const QString& document, const QString& reference, int kind)
{
    // Only the identity is filled in; the amounts stay 0, because settling a removal uses nothing
    // but the key.
    WorkOrderCost cost;
    cost.document = document;
    cost.reference = reference;
    cost.kind = kind;
    appendMark(*marks_, kOweRemoval, cost);
}

// Opens the marks file for this one mark; a posting with many costs should keep one
// OwedWorkOrderMarks instead.
void OweWorkOrderCost(TtbDatabase& database, const WorkOrderCost& cost) { OwedWorkOrderMarks(database).Owe(cost); }

void OweWorkOrderRemoval(TtbDatabase& database, const QString& document, const QString& reference, int kind)
{
    OwedWorkOrderMarks(database).OweRemoval(document, reference, kind);
}

WorkOrderSettlement SettleOwedWorkOrderCosts(TtbDatabase& database)
{
    WorkOrderSettlement outcome;
    if (!WorkOrderCostsInUse())
        return outcome;
    TtbTable marks(&database);
    openOwedMarks(marks);
    if (marks.IsEmpty())
        return outcome;

    std::vector<qint64> settled;
    std::vector<OwedMark> owed;
    {
        // The marks are read under the work-order database's write claim, so
        // of two programs settling at once the second finds what the first
        // wrote (and its marks cleared or still owed) and writes nothing twice.
        TransactionGuard transaction(EMDATA->EMDB);
        // Declared after the transaction guard and therefore destroyed before it, so deferring has
        // ended by the time the guard goes.
        const DeferredRollUps rollUps(*EMDATA);
        owed = readMarks(marks);
        QHash<QString, QList<int>> written = writtenCosts();
        const QDateTime stamped = QDateTime::currentDateTime();
        // A cost whose mark failed keeps its later marks too: settling them
        // out of order could leave it written after its removal.
        QSet<QString> stuck;
        for (const OwedMark& mark : owed) {
            const QString identity = mark.identity();
            // If the marks are cost A, cost B, removal A and the first fails, B is still settled
            // while the removal of A waits for a later run.
            if (stuck.contains(identity))
                continue;
            try {
                settleMark(mark, written[identity], outcome, stamped);
                // Reached only when settleMark did not throw, so a failed or skipped mark is not
                // among those cleared below.
                settled.push_back(mark.id);
            } catch (const Exception& failure) {
                outcome.failures << failureOf(mark, failure.message());
                stuck.insert(identity);
            }
        }
        try {
            // The sums are written before the commit, so the work-order totals and the
            // transactions behind them stand or fall together.
            EMDATA->RollUpDeferred();
            transaction.Commit();
        } catch (const Exception& failure) {
            // Nothing counted so far was committed, so the counts go back to 0 and every mark is
            // reported, including those that had settled. Returning here leaves all marks in the
            // file.
            outcome = WorkOrderSettlement();
            for (const OwedMark& mark : owed)
                outcome.failures << failureOf(mark, failure.message());
            return outcome;
        }
    }
    // Cleared only once the costs stand: a mark still here after a failure
    // now finds its cost written and only goes.
    try {
        TransactionGuard transaction(database);
        for (const qint64 id : settled)
            if (marks.FindKey({ id }))
                marks.Delete();
        transaction.Commit();
    } catch (const Exception& failure) {
        // The costs are already committed here, so the counts stay and only this failure is added.
        outcome.failures << QStringLiteral("The settled work-order costs could not be marked settled: ")
                + failure.message();
    }
    return outcome;
}

void SettleOwedWorkOrderCostsOrThrow(TtbDatabase& database)
{
    ThrowUnsettledWorkOrderCosts(SettleOwedWorkOrderCosts(database));
}

void ThrowUnsettledWorkOrderCosts(const WorkOrderSettlement& outcome)
{
    if (outcome.failures.isEmpty())
        return;
    throw Exception(QStringLiteral("The equipment-maintenance cost of these lines could not be written:\r")
        + outcome.failures.join(QLatin1Char('\r'))
        + QStringLiteral("\rThe posting itself is saved; the next posting of a receipt or invoice, or the "
                         "next start of the program, writes them."));
}
