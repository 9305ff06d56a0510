// The physical count posting of a location of n counted item locations
// (average cost, 10 at 2.50 prepared, 8 counted) against the raw SQLite
// writes it implies: per row a type-3 transaction inserted, the item
// location's stock corrected and its count cleared, the item's totals set;
// the location unprepared once. Both sides must end with the same store,
// every row column by column, else the benchmark stops with an error.
// Beside it, the preparation of the same location (each row's quantity and
// unit rate taken, its count cleared) and the import of a handheld count
// for each of its rows (each row's count set, the handheld row deleted),
// each against its raw writes and with its end state compared the same way.

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The data module opened on folder, timed around step alone.
void onModule(benchmark::State& state, const QString& folder, const std::function<void(TQZDM&)>& step)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    QZDM = std::make_unique<TQZDM>();
    state.ResumeTiming();
    step(*QZDM);
    state.PauseTiming();
    QZDM.reset();
}

void postThroughLayer(benchmark::State& state, const QString& folder)
{
    inventory::PhysicalPostingRun run;
    run.location = QStringLiteral("MAIN");
    run.accountingDate = kAccounting;
    run.adjustmentAccount = QStringLiteral("59000.00");
    run.accountExists = [](const QString&) { return true; };
    onModule(state, folder, [&run](TQZDM& module) { inventory::PostPhysicalCount(module, run); });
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

QString prepareEndState(const QString& folder)
{
    return bench::StoreRows(folder, { "itemlocs", "location" });
}

void prepareThroughLayer(benchmark::State& state, const QString& folder)
{
    onModule(
        state, folder, [](TQZDM& module) { inventory::PrepareLocation(module, QStringLiteral("MAIN")); });
}

// The location marked prepared, then per row of it one read of its stock
// and one write of what the count starts from.
[[gnu::noinline]] void prepareRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString rowsTable = tableOf(sql, "itemlocs");
    db::SqlStatement& location
        = sql.cached(QStringLiteral("UPDATE %1 SET physicalprep = 1 WHERE location = 'MAIN' COLLATE NOCASE")
                         .arg(tableOf(sql, "location")));
    db::SqlStatement& read = sql.cached(QStringLiteral(
        "SELECT _qz_rid, qtyonhand, valueonhand FROM %1 WHERE location = 'MAIN' COLLATE NOCASE "
        "ORDER BY location COLLATE NOCASE, itemcode COLLATE NOCASE")
                                            .arg(rowsTable));
    db::SqlStatement& prepare
        = sql.cached(QStringLiteral("UPDATE %1 SET stocktakeqty = ?1, stocktakecount = '', "
                                    "unitrate = ?2, adjustedunitrate = 0 WHERE _qz_rid = ?3")
                         .arg(rowsTable));
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        db::StatementScope marked(location);
        marked->step();
    }
    db::StatementScope rows(read);
    while (rows->step()) {
        const double quantity = rows->columnDouble(1);
        const double value = rows->columnDouble(2);
        db::StatementScope prepared(prepare);
        prepared->bindDouble(1, quantity);
        // The rate as the count shows it: fifteen significant digits.
        prepared->bindDouble(
            2, quantity != 0 && value != 0 ? QString::number(value / quantity, 'g', 15).toDouble() : 0.0);
        prepared->bindInt(3, rows->columnInt(0));
        prepared->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    state.PauseTiming();
}

const bool prepareRegistered = bench::registerPair({ "PhysicalPrepare", bench::bySize(freshCopy),
    prepareThroughLayer, prepareRaw, prepareEndState, countSizes() });

QString importEndState(const QString& folder) { return bench::StoreRows(folder, { "itemlocs", "pitemloc" }); }

void importThroughLayer(benchmark::State& state, const QString& folder)
{
    onModule(
        state, folder, [](TQZDM& module) { inventory::ImportMobileCounts(module, QStringLiteral("MAIN")); });
}

// The location's mark read, then per handheld row the row it counts found
// by key with the count it holds, its count written and the handheld row
// deleted. The location's codes are read only when a handheld code fills
// the handheld's field (it may be the cut beginning of a longer code).
[[gnu::noinline]] void importRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString rowsTable = tableOf(sql, "itemlocs");
    const QString handheldTable = tableOf(sql, "pitemloc");
    db::SqlStatement& prepared
        = sql.cached(QStringLiteral("SELECT physicalprep FROM %1 WHERE location = 'MAIN' COLLATE NOCASE")
                         .arg(tableOf(sql, "location")));
    db::SqlStatement& codes = sql.cached(
        QStringLiteral("SELECT itemcode FROM %1 WHERE location = 'MAIN' COLLATE NOCASE").arg(rowsTable));
    db::SqlStatement& handheld = sql.cached(
        QStringLiteral("SELECT _qz_rid, Itemcode, Count FROM %1 WHERE Location = 'MAIN' COLLATE NOCASE")
            .arg(handheldTable));
    db::SqlStatement& row = sql.cached(
        QStringLiteral("SELECT _qz_rid, stocktakecount FROM %1 WHERE itemcode = ?1 COLLATE NOCASE "
                       "AND location = 'MAIN' COLLATE NOCASE")
            .arg(rowsTable));
    db::SqlStatement& count
        = sql.cached(QStringLiteral("UPDATE %1 SET stocktakecount = ?1 WHERE _qz_rid = ?2").arg(rowsTable));
    db::SqlStatement& taken
        = sql.cached(QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?1").arg(handheldTable));
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    bench::readAll(prepared);
    struct Handheld {
        qint64 id;
        QByteArray item;
        double count;
    };
    std::vector<Handheld> counts;
    {
        db::StatementScope read(handheld);
        while (read->step())
            counts.push_back({ read->columnInt(0), bench::ColumnBytes(*read, 1), read->columnDouble(2) });
    }
    constexpr int handheldCodeSize = 10;
    if (std::any_of(counts.begin(), counts.end(),
            [](const Handheld& counted) { return counted.item.trimmed().size() >= handheldCodeSize; }))
        bench::readAll(codes);
    for (const Handheld& counted : counts) {
        qint64 rowId = 0;
        {
            db::StatementScope found(row);
            found->bindText(1, counted.item);
            if (!found->step())
                continue;
            rowId = found->columnInt(0);
            bench::touchColumns(*found, 1);
        }
        {
            db::StatementScope written(count);
            written->bindText(1, inventory::CountText(counted.count).toUtf8());
            written->bindInt(2, rowId);
            written->step();
        }
        db::StatementScope deleted(taken);
        deleted->bindInt(1, counted.id);
        deleted->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    state.PauseTiming();
}

const bool importRegistered = bench::registerPair({ "PhysicalImport", bench::bySize(freshCopy),
    importThroughLayer, importRaw, importEndState, countSizes() });
}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
