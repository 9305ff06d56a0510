// The physical count posting of a location of n counted item locations
// (average cost, 10 at 2.50 prepared, 8 counted) against the raw SQLite
// writes it implies: per row a type-3 transaction inserted, the item
// location's stock corrected and its count cleared, the item's totals set;
// the location unprepared once. Both sides must end with the same store,
// every row column by column, else the benchmark stops with an error.
// Beside it, the preparation of the same location and the import of a
// handheld count for each of its rows, timed alone to show they grow
// linearly.

#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/RatioReporter.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/PhysicalPosting.h"
#include "platform/db/Alias.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"

namespace {

using bench::storeOf;
using bench::tableOf;

const QDate kAccounting { 2026, 12, 1 };

// The prepared location MAIN with n counted items and a handheld count of
// each, made on first use.
const QString& countFolder(int rows)
{
    static std::map<int, QString> folders;
    auto [known, added] = folders.emplace(rows, QString());
    if (!added)
        return known->second;
    known->second = bench::emptyFolderCopy();
    db::SqlConnection sql(storeOf(known->second), db::SqlConnection::Mode::OpenExisting, 3000);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    sql.exec(QStringLiteral("INSERT INTO %1 (location, physicalprep) VALUES ('MAIN', 1)")
                 .arg(tableOf(sql, "location")));
    db::SqlStatement& item = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, costingmethod, quantityonhand, valueonhand) VALUES (?, 1, 10, 25)")
                                            .arg(tableOf(sql, "itmmastr")));
    db::SqlStatement& row = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand, stocktakeqty, unitrate, "
                       "stocktakecount, adjustedunitrate) VALUES (?, 'MAIN', 10, 25, 10, 2.5, '8', 0)")
            .arg(tableOf(sql, "itemlocs")));
    // A handheld count of every row, which the posting leaves alone.
    db::SqlStatement& handheld
        = sql.cached(QStringLiteral("INSERT INTO %1 (Itemcode, Location, Count) VALUES (?, 'MAIN', 7)")
                         .arg(tableOf(sql, "pitemloc")));
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = QByteArray("IT") + QByteArray::number(100000 + i);
        for (db::SqlStatement* insert : { &item, &row, &handheld }) {
            db::StatementScope added(*insert);
            added->bindText(1, code);
            added->step();
        }
    }
    sql.exec(QStringLiteral("COMMIT"));
    return known->second;
}

QString freshCopy(int rows) { return bench::freshCopyOf(countFolder(rows)); }

// What the posting writes (opening the data module adds control records of
// its own, which are no part of it).
QString endState(const QString& folder)
{
    return bench::StoreRows(
        folder, { "itemlocs", "itmmastr", "ictrans", "icvtrans", "location", "pitemloc" });
}

void postThroughLayer(benchmark::State& state, const QString& folder)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    QZDM = std::make_unique<TQZDM>();
    inventory::PhysicalPostingRun run;
    run.location = QStringLiteral("MAIN");
    run.accountingDate = kAccounting;
    run.adjustmentAccount = QStringLiteral("59000.00");
    run.accountExists = [](const QString&) { return true; };
    state.ResumeTiming();
    inventory::PostPhysicalCount(*QZDM, run);
    state.PauseTiming();
    QZDM.reset();
}

[[gnu::noinline]] void postRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString rowsTable = tableOf(sql, "itemlocs");
    db::SqlStatement& read = sql.cached(QStringLiteral(
        "SELECT _qz_rid, itemcode, stocktakeqty, unitrate, stocktakecount, qtyonhand, valueonhand "
        "FROM %1 WHERE location = 'MAIN' COLLATE NOCASE ORDER BY location COLLATE NOCASE, itemcode COLLATE "
        "NOCASE")
                                            .arg(rowsTable));
    db::SqlStatement& transaction = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, description, quantity, cost, transactiontype, "
        "referenceno, date, accountingdate, debitac, creditac, operator, kqupdate, datestamp, counter) "
        "VALUES (?1, 'MAIN', 'Stocktake-Item' || ?1, ?2, ?3, 3, ?4, ?5, ?5, ?6, ?7, ?8, 'F', ?9, ?10)")
                                                   .arg(tableOf(sql, "ictrans")));
    db::SqlStatement& adjust
        = sql.cached(QStringLiteral("UPDATE %1 SET qtyonhand = ?1, valueonhand = ?2, laststocktakedate = ?3, "
                                    "stocktakecount = '', adjustedunitrate = 0 WHERE _qz_rid = ?4")
                         .arg(rowsTable));
    // The item's costing method decides the layer step; its totals are the
    // sums over all its locations.
    db::SqlStatement& method
        = sql.cached(QStringLiteral("SELECT costingmethod FROM %1 WHERE itemcode = ?1 COLLATE NOCASE")
                         .arg(tableOf(sql, "itmmastr")));
    db::SqlStatement& sums = sql.cached(QStringLiteral(
        "SELECT total(qtyonhand), total(valueonhand) FROM %1 WHERE itemcode = ?1 COLLATE NOCASE")
                                            .arg(rowsTable));
    db::SqlStatement& totals = sql.cached(QStringLiteral(
        "UPDATE %1 SET quantityonhand = ?1, valueonhand = ?2 WHERE itemcode = ?3 COLLATE NOCASE")
                                              .arg(tableOf(sql, "itmmastr")));
    // The adjustment account in key form, as the posting books it.
    const QByteArray credit = FormatGLAccount(QStringLiteral("59000.00")).toUtf8();
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    sql.exec(QStringLiteral("UPDATE %1 SET physicalprep = 0 WHERE location = 'MAIN'")
                 .arg(tableOf(sql, "location")));
    const QDate today = QDate::currentDate();
    const QByteArray reference = today.toString(FormatSettings::ShortDateFormat()).toUtf8();
    // The stock transactions number on from the highest on file.
    bench::RawCounter counter(
        sql, QStringLiteral("SELECT ifnull(max(counter), 0) + 1 FROM %1").arg(tableOf(sql, "ictrans")));
    db::StatementScope rows(read);
    while (rows->step()) {
        int bytes = 0;
        const char* code = rows->columnText(1, &bytes);
        const QByteArray item(code, bytes);
        const double prepared = rows->columnDouble(2);
        const double rate = rows->columnDouble(3);
        const char* count = rows->columnText(4, &bytes);
        const double counted = QByteArray(count, bytes).trimmed().toDouble();
        const double cost = counted * rate - prepared * rate;
        const double quantity = rows->columnDouble(5) - (prepared - counted);
        const double value = rows->columnDouble(6) + cost;
        {
            db::StatementScope insert(transaction);
            insert->bindText(1, item);
            insert->bindDouble(2, counted - prepared);
            insert->bindDouble(3, cost);
            insert->bindText(4, reference);
            insert->bindInt(5, kAccounting.toJulianDay());
            insert->bindText(6, QByteArray());
            insert->bindText(7, credit);
            insert->bindText(8, UserID.toUtf8());
            insert->bindInt(9, today.toJulianDay());
            insert->bindInt(10, counter.take());
            insert->step();
        }
        {
            db::StatementScope update(adjust);
            update->bindDouble(1, quantity);
            update->bindDouble(2, value);
            update->bindInt(3, kAccounting.toJulianDay());
            update->bindInt(4, rows->columnInt(0));
            update->step();
        }
        {
            db::StatementScope costing(method);
            costing->bindText(1, item);
            if (!costing->step() || costing->columnInt(0) == 3 || costing->columnInt(0) == 4)
                state.SkipWithError("the raw side posts average-cost items only");
        }
        double itemQuantity = 0;
        double itemValue = 0;
        {
            db::StatementScope summed(sums);
            summed->bindText(1, item);
            summed->step();
            itemQuantity = summed->columnDouble(0);
            itemValue = summed->columnDouble(1);
        }
        db::StatementScope item_(totals);
        item_->bindDouble(1, itemQuantity);
        item_->bindDouble(2, itemValue);
        item_->bindText(3, item);
        item_->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    state.PauseTiming();
}

// The posting sizes and a location of 100,000 item locations.
bench::Sizes countSizes()
{
    bench::Sizes sizes = bench::postingSizes();
    sizes.push_back({ 100000 });
    return sizes;
}

const bool registered
    = bench::registerPair({ "PhysicalPost", bench::bySize(freshCopy), postThroughLayer, postRaw, endState, countSizes() });

// The module of a fresh copy, timed around step alone.
void runOnModule(benchmark::State& state, const std::function<void(TQZDM&)>& step)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshCopy(int(state.range(0)));
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        QZDM = std::make_unique<TQZDM>();
        state.ResumeTiming();
        step(*QZDM);
        state.PauseTiming();
        QZDM.reset();
        state.ResumeTiming();
    }
}

void PhysicalPrepare_Layer(benchmark::State& state)
{
    runOnModule(state, [](TQZDM& module) { inventory::PrepareLocation(module, QStringLiteral("MAIN")); });
}

void PhysicalImport_Layer(benchmark::State& state)
{
    runOnModule(state, [](TQZDM& module) { inventory::ImportMobileCounts(module, QStringLiteral("MAIN")); });
}

void registerStep(const char* name, void (*step)(benchmark::State&))
{
    benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(name, step);
    registered->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const std::vector<std::int64_t>& arguments : countSizes()) {
        registered->Args(arguments);
        if (bench::smallestOnly())
            break;
    }
}

}

int main(int argc, char** argv)
{
    registerStep("PhysicalPrepare_Layer", PhysicalPrepare_Layer);
    registerStep("PhysicalImport_Layer", PhysicalImport_Layer);
    return bench::runPostings(argc, argv);
}
