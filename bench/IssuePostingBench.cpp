// The posting of a stock issue batch of n lines, half of them FIFO items
// drawing on a layer of their own and half average-cost items (every other
// one to equipment on one of ten work orders), against the least raw SQLite
// writes that reach its end state: in one transaction, per line the stock
// transaction inserted from the line, for a FIFO line its layer drawn and
// the draw recorded, the item's and the item location's figures (and the
// FIFO line's pending quantity) taken down, the line deleted and a line on a
// work order's cost owed (WOOWED); the batch marked posted; after the commit
// the owed costs written in one transaction of the work-order store, each
// work order's costs summed once, and the owed rows removed. Both sides must
// end with the same rows of the files the posting touches, column by column,
// and the same work-order costs, else the benchmark stops with an error.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/InvoiceWorkOrders.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "inventory/IssuePosting.h"
#include "platform/db/Alias.h"
#include "platform/db/Sqlite.h"

namespace {

using bench::storeOf;
using bench::tableOf;

const QDate kIssued { 2026, 12, 3 };
const QDate kAccounting { 2026, 12, 2 };
const QDate kLayerDate { 2026, 1, 1 };

constexpr int kWorkOrders = 10;

bool fifoLine(int i) { return i % 2 == 0; }
bool workOrderLine(int i) { return i % 4 == 1; }

// Batch 1 of n lines at MAIN, each on an item of its own with 10 on hand worth 20.00.
const QString& issueFolder(int lines)
{
    // Each size is built once and kept while the program runs. The benchmark works on copies, so
    // the folder held here stays unposted.
    static std::map<int, QString> folders;
    auto [known, added] = folders.emplace(lines, QString());
    if (!added)
        return known->second;
    known->second = bench::emptyFolderCopy();
    db::SqlConnection sql(storeOf(known->second), db::SqlConnection::Mode::OpenExisting, 3000);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    sql.exec(QStringLiteral("INSERT INTO %1 (batchno, description, operator, batchdate, accountingdate, status) "
                            "VALUES (1, 'Bench', 'BENCH', %2, %3, 0)")
                 .arg(tableOf(sql, "icissuesbtch"))
                 .arg(kIssued.toJulianDay())
                 .arg(kAccounting.toJulianDay()));
    db::SqlStatement& item = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, costingmethod, quantityonhand, valueonhand) VALUES (?1, ?2, 10, 20)")
                                            .arg(tableOf(sql, "itmmastr")));
    db::SqlStatement& stock = sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand, "
                                                        "lifofifopending) VALUES (?1, 'MAIN', 10, 20, ?2)")
                                             .arg(tableOf(sql, "itemlocs")));
    // The layer holds 10 worth 20, the same 2.00 a unit the line carries, so drawing 4 costs 8,
    // just as on an average-cost line.
    db::SqlStatement& layer = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, currqty, origvalue, "
                       "currvalue, ictranid) VALUES (?1, 'MAIN', 1, %2, ?2, 10, 10, 20, 20, 0)")
            .arg(tableOf(sql, "icvtrans"))
            .arg(kLayerDate.toJulianDay()));
    db::SqlStatement& line = sql.cached(
        QStringLiteral("INSERT INTO %1 (counter, batch, itemcode, location, quantity, conversionfactor, unitcost, "
                       "extendedcost, issuevalue, issuedate, description, debitac, creditac, equipment, emwoid) VALUES "
                       "(?1, 1, ?2, 'MAIN', 4, 1, 2, 8, 8, %2, 'Bench issue', '   1400000', '   1400000', ?3, ?4)")
            .arg(tableOf(sql, "icissue"))
            .arg(kIssued.toJulianDay()));
    for (int i = 0; i < lines; ++i) {
        // Starting at 100000 keeps the codes at six digits up to 100,000 lines, the last being
        // IT199999.
        const QByteArray code = QByteArray("IT") + QByteArray::number(100000 + i);
        const bool fifo = fifoLine(i);
        {
            db::StatementScope added(item);
            added->bindText(1, code);
            // This 4 is the costing method by which postRaw knows a FIFO item. The 4 bound for
            // lifofifopending below is the line's quantity, which posting takes back to 0.
            added->bindInt(2, fifo ? 4 : 1);
            added->step();
        }
        {
            db::StatementScope added(stock);
            added->bindText(1, code);
            added->bindDouble(2, fifo ? 4 : 0);
            added->step();
        }
        if (fifo) {
            db::StatementScope added(layer);
            added->bindText(1, code);
            added->bindInt(2, i + 1);
            added->step();
        }
        db::StatementScope added(line);
        added->bindInt(1, i + 1);
        added->bindText(2, code);
        const bool charged = workOrderLine(i);
        // Equipment and work order are filled together or not at all. In the raw insert a line
        // with equipment and no job becomes transaction type 11, and one with neither type 4.
        added->bindText(3, charged ? QByteArray("TRK") : QByteArray());
        added->bindText(4, charged ? bench::workOrderNumber(i % kWorkOrders).toUtf8() : QByteArray());
        added->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    return known->second;
}

// A copy of the folder with its work orders below it (copies take the data files only).
QString freshCopy(int lines)
{
    const QString folder = bench::freshCopyOf(issueFolder(lines));
    bench::addWorkOrderFolder(folder, kWorkOrders);
    return folder;
}

QString endState(const QString& folder)
{
    return bench::StoreRows(folder, { "icissuesbtch", "icissue", "ictrans", "icvtrans", "itmmastr", "itemlocs", "woowed" })
        + QLatin1Char('\n') + bench::workOrderState(folder);
}

// Entered with the timer paused, as only the Post call is measured. The alias and globals are set
// before TQZDM is created, and the inner block ends the posting and the work-order module before
// QZDM goes.
void postThroughLayer(benchmark::State& state, const QString& folder)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    UserID = QStringLiteral("BENCH");
    EMPresent = true;
    QZDM = std::make_unique<TQZDM>();
    {
        TEMDATA workOrders;
        workOrders.ConnectEMData(bench::companyFolderOf(folder));
        inventory::IssuePosting posting(*QZDM, 1);
        state.ResumeTiming();
        const inventory::IssuePosting::Outcome outcome = posting.Post();
        state.PauseTiming();
        if (outcome.remaining != 0)
            state.SkipWithError("lines were left unposted");
    }
    QZDM.reset();
}

// Prepares its statements before the timer starts, reads the batch into memory, then writes line
// by line in one transaction on the data store. Work-order costs are only noted as owed there and
// reach their own store after that commit.
[[gnu::noinline]] void postRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString lines = tableOf(sql, "icissue");
    // A conversion factor of 0 counts as 1. The counter order matters, as transaction numbers are
    // handed out in the order the lines are read.
    db::SqlStatement& read = sql.cached(
        QStringLiteral("SELECT _qz_rid, itemcode, quantity * (CASE WHEN conversionfactor = 0 THEN 1 ELSE "
                       "conversionfactor END), issuevalue, trim(ifnull(emwoid, '')), description FROM %1 WHERE batch "
                       "= 1 ORDER BY batch, counter")
            .arg(lines));
    db::SqlStatement& method
        = sql.cached(QStringLiteral("SELECT costingmethod FROM %1 WHERE itemcode = ?1 COLLATE NOCASE")
                         .arg(tableOf(sql, "itmmastr")));
    // The transaction takes the line's own fields as they are stored.
    db::SqlStatement& transaction = sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, transactiontype, referenceno, date, itemcode, location, description, pricelist, "
        "job, extra, costcode, category, equipment, equipcostcode, emwoid, debitac, creditac, icdebitac, iccreditac, "
        "quantity, cost, issuevalue, markuprate, startpoint, endpoint, batch, datestamp, operator, accountingdate, "
        "kqupdate) SELECT ?2, CASE WHEN trim(ifnull(job, '')) <> '' THEN 2 WHEN trim(ifnull(equipment, '')) <> '' "
        "THEN 11 ELSE 4 END, requisitionno, issuedate, itemcode, location, description, pricelist, job, extra, "
        "costcode, category, equipment, equipcostcode, emwoid, debitac, creditac, icdebitac, iccreditac, -?3, ?4, "
        "-issuevalue, markeduprate, startvalue, endvalue, batch, ?5, 'BENCH', %3, 'F' FROM %2 WHERE _qz_rid = ?1")
                                                   .arg(tableOf(sql, "ictrans"), lines)
                                                   .arg(kAccounting.toJulianDay()));
    // Open layers come oldest first, and within one date the smallest first. Requiring currqty
    // above 0 also keeps the later division by the layer's quantity from meeting 0.
    db::SqlStatement& layer = sql.cached(
        QStringLiteral("SELECT _qz_rid, id, currqty, currvalue FROM %1 WHERE itemcode = ?1 COLLATE NOCASE AND "
                       "location = 'MAIN' COLLATE NOCASE AND trantype = 1 AND currqty > 0 ORDER BY trandate, currqty")
            .arg(tableOf(sql, "icvtrans")));
    db::SqlStatement& drawLayer = sql.cached(
        QStringLiteral("UPDATE %1 SET currqty = ?2, currvalue = ?3 WHERE _qz_rid = ?1").arg(tableOf(sql, "icvtrans")));
    db::SqlStatement& drawn = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, trantype, trandate, ictranid, origqty, origvalue, id) "
                       "VALUES (?1, 'MAIN', 2, ?2, ?3, ?4, ?5, ?6)")
            .arg(tableOf(sql, "icvtrans")));
    // The quantity is bound as positive and subtracted, the cost as negative and added: 10 worth
    // 20, less 4 at a cost of -8, leaves 6 worth 12.
    db::SqlStatement& item = sql.cached(
        QStringLiteral("UPDATE %1 SET quantityonhand = quantityonhand - ?2, valueonhand = valueonhand + ?3, "
                       "datestamp = ?4 WHERE itemcode = ?1 COLLATE NOCASE")
            .arg(tableOf(sql, "itmmastr")));
    db::SqlStatement& location = sql.cached(
        QStringLiteral("UPDATE %1 SET qtyonhand = qtyonhand - ?2, valueonhand = valueonhand + ?3, lastissueddate = "
                       "%2, lifofifopending = lifofifopending - ?4 WHERE itemcode = ?1 COLLATE NOCASE AND location = "
                       "'MAIN' COLLATE NOCASE")
            .arg(tableOf(sql, "itemlocs"))
            .arg(kIssued.toJulianDay()));
    db::SqlStatement& remove = sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?1").arg(lines));
    const QString owedFile = tableOf(sql, "woowed");
    db::SqlStatement& owe = sql.cached(
        QStringLiteral("INSERT INTO %1 (id, action, wonumber, trantype, units, amount, description, reference, "
                       "ponumber, invoiceno, opstamp) VALUES (?6, 1, ?1, 2, ?2, ?3, ?4, ?5, '', '', 'BENCH')")
            .arg(owedFile));
    db::SqlStatement& settled
        = sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid BETWEEN ?1 AND ?2").arg(owedFile));
    const qint64 today = QDate::currentDate().toJulianDay();
    bench::RawWorkOrderCosts workOrders(sql, folder);
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Both numbers start one above the highest stored, or at 1 in an empty file. They are read
    // after BEGIN IMMEDIATE, so no other connection can add rows in between.
    bench::RawCounter counter(sql, QStringLiteral("SELECT ifnull(max(counter), 0) + 1 FROM %1").arg(tableOf(sql, "ictrans")));
    bench::RawCounter owedId(sql, QStringLiteral("SELECT ifnull(max(id), 0) + 1 FROM %1").arg(owedFile));
    struct RawLine {
        qint64 rid;
        QByteArray code;
        double quantity, issueValue;
        QByteArray workOrder, description;
    };
    struct OwedCost {
        QByteArray workOrder, description;
        double units, amount;
        QByteArray reference;
        qint64 rid;
    };
    std::vector<RawLine> pending;
    std::vector<OwedCost> owed;
    {
        // The lines are all read before the first is posted, since the loop below deletes from the
        // same file.
        db::StatementScope rows(read);
        while (rows->step())
            pending.push_back({ rows->columnInt(0), bench::ColumnBytes(*rows, 1), rows->columnDouble(2),
                rows->columnDouble(3), bench::ColumnBytes(*rows, 4), bench::ColumnBytes(*rows, 5) });
    }
    for (const auto& [rid, code, quantity, issueValue, workOrder, description] : pending) {
        // One number ties the line's records together: it is the transaction's counter, the draw's
        // ictranid and the owed cost's reference.
        const qint64 number = counter.take();
        bool fifo = false;
        {
            db::StatementScope costing(method);
            costing->bindText(1, code);
            fifo = costing->step() && costing->columnInt(0) == 4;
        }
        // Costs are negative from here on, as stock goes out. An average-cost line takes its
        // stored issue value, so 8 becomes -8; a FIFO line replaces this with what its layer
        // yields.
        double cost = -issueValue;
        if (fifo) {
            db::StatementScope open(layer);
            open->bindText(1, code);
            // Only the first open layer is drawn. That is enough because issueFolder gives each
            // FIFO item one layer of 10 for an issue of 4.
            if (!open->step()) {
                state.SkipWithError("no layer");
                return;
            }
            const double held = open->columnDouble(2);
            const double value = open->columnDouble(3);
            // Takes the layer's value in proportion: 4 * 20 / 10 = 8, leaving 6 worth 12 in the
            // layer.
            const double taken = quantity * value / held;
            cost = -taken;
            {
                db::StatementScope update(drawLayer);
                update->bindInt(1, open->columnInt(0));
                update->bindDouble(2, held - quantity);
                update->bindDouble(3, value - taken);
                update->step();
            }
            db::StatementScope draw(drawn);
            draw->bindText(1, code);
            draw->bindInt(2, today);
            draw->bindInt(3, number);
            draw->bindDouble(4, -quantity);
            draw->bindDouble(5, -taken);
            // The draw carries the layer's own id, which links the two rows. It is read from open,
            // so that scope has to last until here.
            draw->bindInt(6, open->columnInt(1));
            draw->step();
        }
        {
            // Has to run before the line is deleted, because the insert selects the remaining
            // fields from the line by its rid. The quantity is bound as positive and negated in
            // the SQL, while cost is negative already.
            db::StatementScope insert(transaction);
            insert->bindInt(1, rid);
            insert->bindInt(2, number);
            insert->bindDouble(3, quantity);
            insert->bindDouble(4, cost);
            insert->bindInt(5, today);
            insert->step();
        }
        {
            db::StatementScope update(item);
            update->bindText(1, code);
            update->bindDouble(2, quantity);
            update->bindDouble(3, cost);
            update->bindInt(4, today);
            update->step();
        }
        {
            db::StatementScope update(location);
            update->bindText(1, code);
            update->bindDouble(2, quantity);
            update->bindDouble(3, cost);
            // Only a FIFO line had a quantity pending: 4 less 4 leaves 0. Average-cost lines
            // subtract 0.
            update->bindDouble(4, fifo ? quantity : 0);
            update->step();
        }
        {
            db::StatementScope removed(remove);
            removed->bindInt(1, rid);
            removed->step();
        }
        if (!workOrder.isEmpty()) {
            const QByteArray reference = QByteArray::number(number);
            db::StatementScope owing(owe);
            owing->bindText(1, workOrder);
            owing->bindDouble(2, quantity);
            owing->bindDouble(3, -cost);
            // Only the stored owed row is cut here. The copy kept in owed has the full text, which
            // Append cuts to the same 30 bytes.
            owing->bindText(4, description.left(30));
            owing->bindText(5, reference);
            owing->bindInt(6, owedId.take());
            owing->step();
            // The row id must be taken before another insert on this connection replaces it.
            owed.push_back({ workOrder, description, quantity, -cost, reference, sql.lastInsertRowId() });
        }
    }
    sql.exec(QStringLiteral("UPDATE %1 SET status = 1 WHERE batchno = 1").arg(tableOf(sql, "icissuesbtch")));
    sql.exec(QStringLiteral("COMMIT"));
    // The work-order store is written only after the owed rows are committed, so a stop in between
    // leaves them on record. With nothing owed the block is skipped, which also keeps front and
    // back off an empty vector.
    if (!owed.empty()) {
        workOrders.Begin();
        for (const OwedCost& cost : owed)
            workOrders.Append(cost.workOrder, 2, cost.units, cost.amount, cost.description, cost.reference);
        // Comes before the removal: the owed rows go only once the costs they stand for are
        // stored.
        workOrders.Commit();
        db::StatementScope clear(settled);
        // One range covers these rows, as they were inserted one after another inside the write
        // transaction. The delete commits on its own, being outside an explicit transaction.
        clear->bindInt(1, owed.front().rid);
        clear->bindInt(2, owed.back().rid);
        clear->step();
    }
    state.PauseTiming();
}

// Registration happens while this constant is initialised, before main runs the benchmarks.
const bool registered = bench::registerPair({ "IssuePost", bench::bySize(freshCopy), postThroughLayer, postRaw, endState,
    bench::sizes({ 1000, 10000, 100000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
