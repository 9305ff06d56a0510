// The transfer and stock receipt postings of a batch of n FIFO lines
// against the raw SQLite writes each implies. Transfer: each line moves 4 of
// an item's 10 units (one layer of 25.00) from MAIN to SHOP: the layer
// drawn, a draw row and a layer at SHOP, the out and in transactions, both
// item locations (SHOP's row made), the pending quantity given back and the
// line deleted. Receipt: each line brings 12 units at 30.00 into MAIN: the
// item and its location raised, the most recent cost, the transaction, a
// layer, the line deleted. Both sides end with every row of the store equal,
// column by column (bench::StoreRows), else the benchmark stops with an error.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "inventory/StockReceiptPosting.h"
#include "inventory/TransferPosting.h"
#include "platform/db/Alias.h"
#include "platform/db/Sqlite.h"

namespace {

using bench::storeOf;
using bench::tableOf;

// The one batch number that the seeded header, the seeded lines and both posting sides use.
constexpr int kBatch = 1;
// kMoved is the day on the batch and its lines, kBooked the accounting date in the batch header.
// They differ on purpose of the comparison: a posting that writes one where the other belongs ends
// with unequal rows.
const QDate kMoved { 2026, 11, 20 };
const QDate kBooked { 2026, 11, 30 };

enum class BatchKind { Transfer, Receipt };

// Adding 100000 keeps the codes at one length, so they sort as their numbers do: 0 gives IT100000
// and 9999 gives IT109999.
QByteArray itemCode(int i) { return QByteArray("IT") + QByteArray::number(100000 + i); }

// A data folder with n FIFO items, each with 10 units at MAIN in one layer,
// and a batch of one line per item; made once per kind and size.
const QString& batchFolder(BatchKind kind, int lines)
{
    // Lives as long as the program. A std::map never moves its entries, so the references returned
    // stay valid while other sizes are added.
    static std::map<std::pair<BatchKind, int>, QString> folders;
    // The entry goes in with an empty path first; a second call for the same kind and size finds
    // it and returns the folder already made.
    auto [known, added] = folders.emplace(std::pair { kind, lines }, QString());
    if (!added)
        return known->second;
    known->second = bench::emptyFolderCopy();
    db::SqlConnection sql(storeOf(known->second), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // One transaction around all the seeding, so that 10000 items cost one commit and not one for
    // each row.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The layer counter lives in the control record. The raw side reads it from there and writes
    // it back with an UPDATE, which would change nothing if the row were absent.
    if (db::StatementScope count(sql.cached(QStringLiteral("SELECT count(*) FROM %1").arg(t("control"))));
        count->step() && count->columnInt(0) == 0)
        sql.exec(QStringLiteral("INSERT INTO %1 (iccostseq) VALUES (0)").arg(t("control")));
    const bool transfer = kind == BatchKind::Transfer;
    // The header goes to the file of its kind with status 0; the raw side's finish() sets it to 1.
    sql.exec(
        QStringLiteral("INSERT INTO %1 (batchno, status, batchdate, AccountingDate) VALUES (%2, 0, %3, %4)")
            .arg(t(transfer ? "ictfrsbtch" : "icreceiptsbtch"))
            .arg(kBatch)
            .arg(kMoved.toJulianDay())
            .arg(kBooked.toJulianDay()));
    // Costing method 4 is the one requireFifoStock() accepts. Ten units worth 25 make 2.50 a unit.
    db::SqlStatement& item = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, costingmethod, quantityonhand, valueonhand) VALUES (?, 4, 10, 25)")
                                            .arg(t("itmmastr")));
    // The second parameter is the pending quantity, which differs by kind and is bound in the loop
    // below.
    db::SqlStatement& stock = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand, lifofifopending) "
                       "VALUES (?, 'MAIN', 10, 25, ?)")
            .arg(t("itemlocs")));
    // The layer's quantity and value equal those of the item and its location, so the three agree
    // before the posting. Type 1 with a current quantity above zero is what the raw transfer looks
    // for when it draws.
    db::SqlStatement& layer = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, currqty, origvalue, currvalue) "
        "VALUES (?, 'MAIN', 1, %2, 0, 10, 10, 25, 25)")
                                             .arg(t("icvtrans"))
                                             .arg(QDate(2026, 3, 1).toJulianDay()));
    // Both texts take the item as ?1 and the line's counter as ?2, so one loop fills either kind.
    // The amounts agree with the unit cost of 2.50: 4 units make 10 for a transfer, 12 units make
    // 30 for a receipt.
    db::SqlStatement& line = sql.cached(transfer
            ? QStringLiteral(
                "INSERT INTO %1 (batch, transferrefno, itemcode, location, reclocation, quantity, "
                "uom, unitcost, extendedcost, conversionfactor, TfrDate, debitac, creditac, counter) "
                "VALUES (%2, 'T-1', ?1, 'MAIN', 'SHOP', 4, 'EA', 2.5, 10, 1, %3, '014000.00', "
                "'014000.00', ?2)")
                  .arg(t("ictfrs"))
                  .arg(kBatch)
                  .arg(kMoved.toJulianDay())
            : QStringLiteral(
                "INSERT INTO %1 (batch, deldoc, vendor, date, invoiceno, itemcode, receivingunit, "
                "recqty, stockqty, trantype, amount, location, unitprice, convfact, porderno, debitac, "
                "creditac, counter) VALUES (%2, 'DD-1', 'ACME', %3, 'INV-1', ?1, 'EA', 12, 12, 1, 30, "
                "'MAIN', 2.5, 1, 'P-1', 'D', 'C', ?2)")
                  .arg(t("icrecpt"))
                  .arg(kBatch)
                  .arg(kMoved.toJulianDay()));
    for (int i = 0; i < lines; ++i) {
        const QByteArray code = itemCode(i);
        // These two statements have the item code as their only parameter.
        for (db::SqlStatement* statement : { &item, &layer }) {
            db::StatementScope insert(*statement);
            insert->bindText(1, code);
            insert->step();
        }
        {
            db::StatementScope insert(line);
            insert->bindText(1, code);
            // Counters run from 1 in the order of the items; the raw sides read the lines by batch
            // and counter, so they post in this order too.
            insert->bindInt(2, i + 1);
            insert->step();
        }
        db::StatementScope insert(stock);
        insert->bindText(1, code);
        // A transfer line waiting to be posted holds its 4 units as pending at MAIN, and the
        // posting takes them off again, back to 0. A receipt holds nothing.
        insert->bindDouble(2, transfer ? 4 : 0);
        insert->step();
    }
    // The rows must be committed before the path is returned, because freshCopy() copies the
    // folder straight away.
    sql.exec(QStringLiteral("COMMIT"));
    return known->second;
}

// The files the postings write; opening the central data module adds an
// order control record the raw side has no reason to write.
QString storeState(const QString& folder)
{
    // One list serves both kinds. A transfer that touched a receipt file, or the reverse, would
    // therefore show as a difference, and so would a layer counter in control that ended at
    // another number.
    return bench::StoreRows(folder,
        { "ictfrsbtch", "ictfrs", "icreceiptsbtch", "icrecpt", "itmmastr", "itemlocs", "ictrans", "icvtrans",
            "control" });
}

// Expects the timer stopped and leaves it stopped, so that only the posting call is measured and
// not the opening or closing of the data module. The alias and DataFolder are set before the
// module is created, so that they already name this copy when it starts.
template <BatchKind kind> void postThroughLayer(benchmark::State& state, const QString& folder)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    QZDM = std::make_unique<TQZDM>();
    state.ResumeTiming();
    if (kind == BatchKind::Transfer)
        inventory::PostTransferBatch(*QZDM, kBatch);
    else
        inventory::PostReceiptBatch(*QZDM, kBatch);
    state.PauseTiming();
    QZDM.reset();
}

// The store keeps days as whole Julian day numbers: 20 November 2026 is 2461365.
void bindDay(db::SqlStatement& statement, int parameter, const QDate& day)
{
    statement.bindInt(parameter, day.toJulianDay());
}

// What both raw sides share around their lines: the transaction, the
// transaction and layer counters, the check that an item is a FIFO stock
// item, and the batch marked Posted at the end.
class RawBatchRun final {
public:
    // Starts the transaction before it reads either counter. BEGIN IMMEDIATE takes the write lock
    // at once, so no other connection can use up a number between the reading and the commit. The
    // statements are built from the connection passed in, which must outlive this object.
    RawBatchRun(db::SqlConnection& sql, benchmark::State& state, const char* batchFile)
        : sql_(sql)
        , state_(state)
        , batchFile_(batchFile)
        , method_(sql.cached(
              QStringLiteral("SELECT costingmethod, nonstockitem FROM %1 WHERE itemcode = ?1 COLLATE "
                             "NOCASE")
                  .arg(tableOf(sql, "itmmastr"))))
    {
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The next transaction number comes from the rows themselves, 1 when ictrans is empty, so
        // there is no statement to store it.
        counters = std::make_unique<bench::RawCounter>(
            sql, QStringLiteral("SELECT ifnull(max(counter), 0) + 1 FROM %1").arg(tableOf(sql, "ictrans")));
        // The control record keeps the last layer number given out, hence the + 1 on reading and
        // the - 1 on writing: a stored 0 is read as 1, the first number to give.
        layerIds = std::make_unique<bench::RawCounter>(sql,
            QStringLiteral("SELECT iccostseq + 1 FROM %1").arg(tableOf(sql, "control")),
            QStringLiteral("UPDATE %1 SET iccostseq = ? - 1").arg(tableOf(sql, "control")));
    }
    // Called once for each line, so the raw side pays for the same kind of lookup a posting needs.
    // A missing item, another costing method or a non-stock item marks the run as failed; the call
    // itself returns normally and the caller's loop goes on.
    void requireFifoStock(const QByteArray& item)
    {
        db::StatementScope costing(method_);
        costing->bindText(1, item);
        if (!costing->step() || costing->columnInt(0) != 4 || costing->columnInt(1) != 0)
            state_.SkipWithError("the raw side posts FIFO stock items only");
    }
    // To be called once, after the last line. The layer counter and the batch's status are written
    // before the COMMIT, so they take effect together with the rows they belong to.
    void finish()
    {
        layerIds->store();
        sql_.exec(QStringLiteral("UPDATE %1 SET status = 1 WHERE batchno = %2")
                      .arg(tableOf(sql_, batchFile_))
                      .arg(kBatch));
        sql_.exec(QStringLiteral("COMMIT"));
    }

    // Held by pointer because they can be built only after the constructor has begun the
    // transaction.
    std::unique_ptr<bench::RawCounter> counters, layerIds;

private:
    // References and a plain pointer, none of them owned: the connection, the state and the file
    // name must outlast the run. The callers pass a literal as the name.
    db::SqlConnection& sql_;
    benchmark::State& state_;
    const char* batchFile_;
    db::SqlStatement& method_;
};

// All statements are prepared while the timer stands, so the measured part is their running, from
// BEGIN to COMMIT. One seeded line takes 4 units worth 10 out of a layer of 10 units worth 25 and
// leaves 6 units worth 15 there.
[[gnu::noinline]] void transferRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // The quantity is turned into stock units in the query, 4 * 1 = 4 for the seeded lines. The
    // loop reads these columns by position, so a change in their order has to be followed there.
    db::SqlStatement& lines = sql.cached(QStringLiteral(
        "SELECT _qz_rid, itemcode, location, reclocation, quantity * conversionfactor, transferrefno, "
        "TfrDate, debitac, creditac, icdebitac, iccreditac, markuprate FROM %1 WHERE batch = ?1 "
        "ORDER BY batch, counter")
                                             .arg(t("ictfrs")));
    // First in, first out: the oldest layer comes first, then the one with the least left, then
    // the lowest id. Used-up layers and draw rows are kept out by the quantity and the type.
    db::SqlStatement& open = sql.cached(QStringLiteral(
        "SELECT _qz_rid, id, currqty, currvalue FROM %1 WHERE itemcode = ?1 COLLATE NOCASE AND "
        "location = ?2 COLLATE NOCASE AND trantype = 1 AND currqty > 0 ORDER BY trandate, currqty, id")
                                            .arg(t("icvtrans")));
    db::SqlStatement& drawn = sql.cached(
        QStringLiteral("UPDATE %1 SET currqty = ?1, currvalue = ?2 WHERE _qz_rid = ?3").arg(t("icvtrans")));
    // Serves both the draw row and the new layer, which differ only in the values bound.
    db::SqlStatement& record = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, ictranid, origqty, origvalue, id, "
        "currqty, currvalue) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
                                              .arg(t("icvtrans")));
    db::SqlStatement& out = sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, transactiontype, referenceno, date, accountingdate, batch, itemcode, "
        "quantity, "
        "cost, location, receivinglocation, debitac, creditac, icdebitac, iccreditac, markuprate, datestamp, "
        "operator, kqupdate) VALUES (?1, 6, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17, 'F')")
                                           .arg(t("ictrans")));
    // The day ?3 is written twice: the incoming transaction takes the transfer's own day as its
    // accounting date, whereas the outgoing one takes the batch's.
    db::SqlStatement& in
        = sql.cached(QStringLiteral("INSERT INTO %1 (counter, transactiontype, referenceno, date, "
                                    "accountingdate, itemcode, quantity, cost, "
                                    "location, receivinglocation, datestamp, operator, kqupdate) VALUES (?1, "
                                    "7, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, "
                                    "?9, ?10, 'F')")
                         .arg(t("ictrans")));
    // The pending quantity falls by the same units as the stock, from 4 to 0 for a seeded line.
    // The item's own record gets no write, since a transfer leaves the total over all locations as
    // it was.
    db::SqlStatement& shipped = sql.cached(QStringLiteral(
        "UPDATE %1 SET qtyonhand = qtyonhand - ?1, valueonhand = valueonhand - ?2, "
        "lifofifopending = lifofifopending - ?1 WHERE itemcode = ?3 COLLATE NOCASE AND location = ?4 "
        "COLLATE NOCASE")
                                               .arg(t("itemlocs")));
    db::SqlStatement& received = sql.cached(QStringLiteral(
        "UPDATE %1 SET qtyonhand = qtyonhand + ?1, valueonhand = valueonhand + ?2 WHERE itemcode = ?3 "
        "COLLATE NOCASE AND location = ?4 COLLATE NOCASE")
                                                .arg(t("itemlocs")));
    // Numbers its parameters as the update above does, so both are bound alike.
    db::SqlStatement& receivedNew = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand) VALUES (?3, ?4, ?1, ?2)")
            .arg(t("itemlocs")));
    db::SqlStatement& done = sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?1").arg(t("ictfrs")));
    const QByteArray user = UserID.toUtf8();
    const QDate today = QDate::currentDate();
    state.ResumeTiming();
    RawBatchRun run(sql, state, "ictfrsbtch");
    bench::RawCounter& counters = *run.counters;
    bench::RawCounter& layerIds = *run.layerIds;
    db::StatementScope line(lines);
    line->bindInt(1, kBatch);
    while (line->step()) {
        const QByteArray item = bench::ColumnBytes(*line, 1);
        const QByteArray from = bench::ColumnBytes(*line, 2);
        const QByteArray to = bench::ColumnBytes(*line, 3);
        const double units = line->columnDouble(4);
        run.requireFifoStock(item);
        // Both numbers are taken before anything is written: the outgoing transaction gets the
        // lower one, and the layer rows need it before its own row exists. On an empty ictrans the
        // first line takes 1 and 2, the second 3 and 4.
        const qint64 outCounter = counters.take();
        const qint64 inCounter = counters.take();
        double rest = units;
        double value = 0;
        // What was taken from one layer: the layer's id as the draw row repeats it, not its row
        // number, with the units and their value.
        struct Draw {
            qint64 layer;
            double quantity, value;
        };
        // The draws are only collected while the layers are being read. Their rows go into the
        // same table, so they are written after that query has ended.
        std::vector<Draw> draws;
        {
            db::StatementScope layers(open);
            layers->bindText(1, item);
            layers->bindText(2, from);
            // Ends when the line is covered or the layers run out. The seeded 10 units cover the
            // 4, so one layer is enough here.
            while (rest > 0 && layers->step()) {
                const double held = layers->columnDouble(2);
                const double worth = layers->columnDouble(3);
                const double taken = std::min(held, rest);
                // A layer taken whole gives up its exact value, with no rounding from a division;
                // a part takes its share, 4 * (25 / 10) = 10.
                const double takenValue = taken == held ? worth : taken * (worth / held);
                draws.push_back({ layers->columnInt(1), taken, takenValue });
                db::StatementScope update(drawn);
                update->bindDouble(1, held - taken);
                // An emptied layer is set to a plain 0 and not to a difference; otherwise the rest
                // stays, 25 - 10 = 15.
                update->bindDouble(2, taken == held ? 0 : worth - takenValue);
                update->bindInt(3, layers->columnInt(0));
                update->step();
                rest -= taken;
                value += takenValue;
            }
        }
        // Two rows for each draw. The first, type 2, stands at the sending location with -4 and
        // -10, the drawn layer's id and nothing current. The second, type 1, opens a layer at the
        // receiving location with 4 and 10, original and current alike. Both name the outgoing
        // transaction.
        for (const Draw& d : draws)
            for (const bool opened : { false, true }) {
                db::StatementScope insert(record);
                insert->bindText(1, item);
                insert->bindText(2, opened ? to : from);
                insert->bindInt(3, opened ? 1 : 2);
                bindDay(*insert, 4, today);
                insert->bindInt(5, outCounter);
                insert->bindDouble(6, opened ? d.quantity : -d.quantity);
                insert->bindDouble(7, opened ? d.value : -d.value);
                // A number is taken only for the new layer, so the counter moves by one for each
                // draw.
                insert->bindInt(8, opened ? layerIds.take() : d.layer);
                insert->bindDouble(9, opened ? d.quantity : 0);
                insert->bindDouble(10, opened ? d.value : 0);
                insert->step();
            }
        {
            db::StatementScope insert(out);
            insert->bindInt(1, outCounter);
            insert->bindText(2, bench::ColumnBytes(*line, 5));
            insert->bindInt(3, line->columnInt(6));
            // The constant stands for the batch header's accounting date and must stay the one
            // batchFolder() writes there.
            bindDay(*insert, 4, kBooked);
            insert->bindInt(5, kBatch);
            insert->bindText(6, item);
            // Outgoing stock is negative in both figures, -4 and -10 for a seeded line; the
            // incoming transaction carries the same figures as positives.
            insert->bindDouble(7, -units);
            insert->bindDouble(8, -value);
            insert->bindText(9, from);
            insert->bindText(10, to);
            // The four account columns, 7 to 10 of the query, go in the same order to parameters
            // 11 to 14.
            for (int account = 0; account < 4; ++account)
                insert->bindText(11 + account, bench::ColumnBytes(*line, 7 + account));
            insert->bindDouble(15, line->columnDouble(11));
            bindDay(*insert, 16, today);
            insert->bindText(17, user);
            insert->step();
        }
        {
            db::StatementScope update(shipped);
            update->bindDouble(1, units);
            update->bindDouble(2, value);
            update->bindText(3, item);
            update->bindText(4, from);
            update->step();
        }
        {
            db::StatementScope update(received);
            update->bindDouble(1, units);
            update->bindDouble(2, value);
            update->bindText(3, item);
            update->bindText(4, to);
            update->step();
            // The count belongs to the latest write, so it must be asked before any other
            // statement changes rows. The seeding gives items a row at MAIN only and each item has
            // one line, so in this benchmark every line takes the insert.
            if (sql.changes() == 0) {
                db::StatementScope insert(receivedNew);
                insert->bindDouble(1, units);
                insert->bindDouble(2, value);
                insert->bindText(3, item);
                insert->bindText(4, to);
                insert->step();
            }
        }
        {
            db::StatementScope insert(in);
            insert->bindInt(1, inCounter);
            insert->bindText(2, bench::ColumnBytes(*line, 5));
            insert->bindInt(3, line->columnInt(6));
            insert->bindText(4, item);
            insert->bindDouble(5, units);
            insert->bindDouble(6, value);
            // Seen from the receiving side the two locations change places: SHOP is the
            // transaction's location and MAIN the other one.
            insert->bindText(7, to);
            insert->bindText(8, from);
            bindDay(*insert, 9, today);
            insert->bindText(10, user);
            insert->step();
        }
        // The line goes last, after all its columns have been read.
        db::StatementScope remove(done);
        remove->bindInt(1, line->columnInt(0));
        remove->step();
    }
    // The commit lies inside the measured time, as it is part of what a posting costs.
    run.finish();
    state.PauseTiming();
}

// Needs no reading of layers, since a receipt only adds one. A seeded line takes its item from 10
// units worth 25 to 22 units worth 55.
[[gnu::noinline]] void receiptRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // Takes the quantity in stock units, not the one in receiving units.
    db::SqlStatement& lines = sql.cached(QStringLiteral(
        "SELECT _qz_rid, itemcode, location, stockqty, amount, date, deldoc, vendor, invoiceno, "
        "debitac, creditac, porderno, inttransfer, markup FROM %1 WHERE batch = ?1 ORDER BY batch, counter")
                                             .arg(t("icrecpt")));
    db::SqlStatement& item = sql.cached(QStringLiteral(
        "UPDATE %1 SET mostrecentcost = ?1, lastreceiveddate = ?2, quantityonhand = quantityonhand + ?3, "
        "valueonhand = valueonhand + ?4, datestamp = ?5 WHERE itemcode = ?6 COLLATE NOCASE")
                                            .arg(t("itmmastr")));
    db::SqlStatement& stock = sql.cached(QStringLiteral(
        "UPDATE %1 SET qtyonhand = qtyonhand + ?1, valueonhand = valueonhand + ?2, lastreceiveddate = ?3 "
        "WHERE itemcode = ?4 COLLATE NOCASE AND location = ?5 COLLATE NOCASE")
                                             .arg(t("itemlocs")));
    db::SqlStatement& receipt
        = sql.cached(QStringLiteral("INSERT INTO %1 (counter, transactiontype, referenceno, vendor, date, "
                                    "invoiceno, itemcode, quantity, cost, "
                                    "location, debitac, creditac, operator, datestamp, accountingdate, "
                                    "batch, porderno, internaltransfer, markup, "
                                    "kqupdate) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                                    "?13, ?14, ?15, ?16, ?17, ?18, 'F')")
                         .arg(t("ictrans")));
    // ?5 and ?6 are each used twice, because a new layer has its whole quantity and value still to
    // be drawn.
    db::SqlStatement& layer = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, currqty, origvalue, currvalue, "
        "ictranid) VALUES (?1, ?2, 1, ?3, ?4, ?5, ?5, ?6, ?6, ?7)")
                                             .arg(t("icvtrans")));
    db::SqlStatement& done
        = sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?1").arg(t("icrecpt")));
    const QByteArray user = UserID.toUtf8();
    const QDate today = QDate::currentDate();
    state.ResumeTiming();
    RawBatchRun run(sql, state, "icreceiptsbtch");
    bench::RawCounter& counters = *run.counters;
    bench::RawCounter& layerIds = *run.layerIds;
    db::StatementScope line(lines);
    line->bindInt(1, kBatch);
    while (line->step()) {
        const QByteArray code = bench::ColumnBytes(*line, 1);
        const QByteArray location = bench::ColumnBytes(*line, 2);
        const double units = line->columnDouble(3);
        const double amount = line->columnDouble(4);
        const qint64 day = line->columnInt(5);
        run.requireFifoStock(code);
        {
            db::StatementScope update(item);
            // The unit cost of this receipt, 30 / 12 = 2.50. The quantity must not be zero; the
            // seeded one is 12.
            update->bindDouble(1, amount / units);
            // The day of the receipt comes from the line, while the date stamp below is the day of
            // the run.
            update->bindInt(2, day);
            update->bindDouble(3, units);
            update->bindDouble(4, amount);
            bindDay(*update, 5, today);
            update->bindText(6, code);
            update->step();
        }
        {
            db::StatementScope update(stock);
            update->bindDouble(1, units);
            update->bindDouble(2, amount);
            update->bindInt(3, day);
            update->bindText(4, code);
            update->bindText(5, location);
            update->step();
            // Unlike a transfer, a receipt makes no location row here. Seeded items all have one
            // at MAIN, so no changed row means the folder is not the expected one.
            if (sql.changes() == 0)
                state.SkipWithError("the raw side receives where stock stands only");
        }
        // Taken before the two inserts, because the layer names its receipt transaction by this
        // number.
        const qint64 counter = counters.take();
        {
            db::StatementScope insert(receipt);
            insert->bindInt(1, counter);
            insert->bindText(2, bench::ColumnBytes(*line, 6));
            insert->bindText(3, bench::ColumnBytes(*line, 7));
            insert->bindInt(4, day);
            insert->bindText(5, bench::ColumnBytes(*line, 8));
            insert->bindText(6, code);
            insert->bindDouble(7, units);
            insert->bindDouble(8, amount);
            insert->bindText(9, location);
            insert->bindText(10, bench::ColumnBytes(*line, 9));
            insert->bindText(11, bench::ColumnBytes(*line, 10));
            insert->bindText(12, user);
            bindDay(*insert, 13, today);
            bindDay(*insert, 14, kBooked);
            insert->bindInt(15, kBatch);
            insert->bindText(16, bench::ColumnBytes(*line, 11));
            // Only a 1 counts as set; any other value is written as 0.
            insert->bindInt(17, line->columnInt(12) == 1 ? 1 : 0);
            insert->bindDouble(18, line->columnDouble(13));
            insert->step();
        }
        {
            db::StatementScope insert(layer);
            insert->bindText(1, code);
            insert->bindText(2, location);
            insert->bindInt(3, day);
            insert->bindInt(4, layerIds.take());
            insert->bindDouble(5, units);
            insert->bindDouble(6, amount);
            insert->bindInt(7, counter);
            insert->step();
        }
        db::StatementScope remove(done);
        remove->bindInt(1, line->columnInt(0));
        remove->step();
    }
    run.finish();
    state.PauseTiming();
}

// The first call for a size builds the seeded folder, later ones only copy it, so a posting never
// changes the original.
template <BatchKind kind> QString freshCopy(int lines)
{
    return bench::freshCopyOf(batchFolder(kind, lines));
}

const bench::Sizes kBatchSizes = bench::sizes({ 100, 1000, 10000 });

// Registration happens while the program's statics are set up, before main() runs. The sizes must
// be defined above this line, since statics of one source file are set up in order. The second
// pair is registered only if the first call returned true.
const bool registered = bench::registerPair({ "TransferPost", bench::bySize(freshCopy<BatchKind::Transfer>),
                            postThroughLayer<BatchKind::Transfer>, transferRaw, storeState, kBatchSizes })
    && bench::registerPair({ "StockReceiptPost", bench::bySize(freshCopy<BatchKind::Receipt>),
        postThroughLayer<BatchKind::Receipt>, receiptRaw, storeState, kBatchSizes });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
