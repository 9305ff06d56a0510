#pragma once
// The work orders of the invoice posting benchmark: the equipment-maintenance
// folder (PVData/EMData) below a data folder, with work orders "WO-0000",
// "WO-0001" ... (status 2, no costs) and the control record; and the raw
// side of settling an invoice's work-order costs after its posting or
// unposting, as invoices/InvoiceWorkOrders does through the tables: per line
// with a work order, a cost transaction (kind 1) numbered from the control
// record, or its removal, and each work order touched has its costs summed
// again from its transactions once, before the commit of the one
// transaction on the work-order store.

#include <memory>

#include <QByteArray>
#include <QString>

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

// The work-order number of the n-th work order.
QString workOrderNumber(int n);

// Creates the equipment-maintenance folder below folder with workOrders work orders.
void addWorkOrderFolder(const QString& folder, int workOrders);

// folder as the company folder the program connects the work orders of
// (TEMDATA::ConnectEMData: it ends with a separator).
QString companyFolderOf(const QString& folder);

// What settling changed: the transactions, the work orders' costs, the counter.
QString workOrderState(const QString& folder);

class RawWorkOrderCosts final {
public:
    // Prepares the statements on sql (the data folder's store) and on the
    // work-order store below folder (before any timing starts).
    RawWorkOrderCosts(db::SqlConnection& sql, const QString& folder);
    ~RawWorkOrderCosts();
    RawWorkOrderCosts(const RawWorkOrderCosts&) = delete;
    RawWorkOrderCosts& operator=(const RawWorkOrderCosts&) = delete;

    // Brings the cost transactions of invoice (vendor, number) in line with
    // it: one per line with a work order when posted, none otherwise.
    void Settle(const QByteArray& vendor, const QByteArray& invoice, bool posted);

    // What settling owed costs of other postings writes (a stock issue's,
    // kind 2): inside one transaction of the work-order store, the costs
    // numbered on from the control record's counter, read once and stored
    // once, all stamped with one date and time; each work order's costs
    // rolled up once, before the commit.
    void Begin();
    void Append(const QByteArray& workOrder, int kind, double units, double amount, const QByteArray& description,
        const QByteArray& reference);
    void Commit();

private:
    void RollUp(const QByteArray& workOrder);

    struct Statements;
    std::unique_ptr<Statements> statements_;
};

}
