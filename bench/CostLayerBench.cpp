// The cost-layer step's draw against the raw SQLite work it implies, with 0,
// 1,000 and 100,000 closed layers of the item at the location lying before
// (FIFO) or after (LIFO) its two open ones. One iteration is one posting's
// draw of 1 unit in its own transaction: the open layer found, taken down by
// the unit and its value, and a draw row appended (DrawCostLayers and
// AppendLayerRecord, the Layer side; a prepared select, update and insert,
// the Raw side). A draw must cost the same however many closed layers lie
// beside the open ones. Each side draws on a folder of its own; after the
// run both folders must hold the same layers (quantity and value left, rows
// of each kind), else the benchmark stops with an error.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QDate>

#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "inventory/CostLayers.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using bench::tableOf;

const QString kItem = QStringLiteral("ITEM-1");
const QString kLocation = QStringLiteral("MAIN");
const QDate kClosedDate { 2025, 1, 1 };
const QDate kOpenDate { 2026, 1, 1 };

// A data folder whose ICVTRANS holds closed layers of the item at MAIN and
// two open ones (ids 1 and 2) of a million units each, at 2.50 and 3.00.
QString layerFolder(int closed)
{
    const QString folder = bench::emptyFolderCopy();
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db::SqlStatement& insert = sql.cached(
        QStringLiteral("INSERT INTO %1 (itemcode, location, trantype, trandate, id, serialid, origqty, "
                       "origvalue, currqty, currvalue, ictranid) VALUES (?, ?, 1, ?, ?, '', ?, ?, ?, ?, 0)")
            .arg(tableOf(sql, "icvtrans")));
    const auto layer = [&](const QDate& date, qint64 id, double held, double value) {
        db::StatementScope row(insert);
        row->bindText(1, kItem.toUtf8());
        row->bindText(2, kLocation.toUtf8());
        // Dates are stored as Julian day numbers.
        row->bindInt(3, date.toJulianDay());
        row->bindInt(4, id);
        row->bindDouble(5, held > 0 ? held : 1);
        row->bindDouble(6, held > 0 ? value : 2);
        row->bindDouble(7, held);
        row->bindDouble(8, value);
        row->step();
    };
    layer(kOpenDate, 1, 1e6, 2.5e6);
    layer(kOpenDate.addDays(1), 2, 1e6, 3e6);
    for (int i = 0; i < closed; ++i)
        layer(kClosedDate, 3 + i, 0, 0);
    sql.exec(QStringLiteral("COMMIT"));
    return folder;
}

// The layers of a folder summed up: what both sides must reach.
QString layerState(const QString& folder)
{
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& query = sql.cached(
        QStringLiteral("SELECT trantype, count(*), total(currqty), total(currvalue), total(origqty), "
                       "total(origvalue), total(id) FROM %1 GROUP BY trantype ORDER BY trantype")
            .arg(tableOf(sql, "icvtrans")));
    db::StatementScope rows(query);
    QString state;
    while (rows->step())
        for (int column = 0; column < 7; ++column)
            state += rows->column(column).toString() + QLatin1Char('|');
    return state;
}

inventory::LayerOrder orderOf(const benchmark::State& state)
{
    return state.range(1) == 3 ? inventory::LayerOrder::Lifo : inventory::LayerOrder::Fifo;
}

std::map<std::pair<int, int>, QString>& expectedStates()
{
    static std::map<std::pair<int, int>, QString> states;
    return states;
}

void checkEndState(benchmark::State& state, const QString& folder, int draws)
{
    const auto key = std::make_pair(int(state.range(0)) * 10 + int(state.range(1)), draws);
    const QString reached = layerState(folder);
    const auto [known, added] = expectedStates().emplace(key, reached);
    if (!added && known->second != reached) {
        std::fprintf(
            stderr, "layers reached: %s\nexpected: %s\n", qPrintable(reached), qPrintable(known->second));
        state.SkipWithError("the two sides reached different layers");
    }
}

void Draw_Layer(benchmark::State& state)
{
    const QString folder = layerFolder(int(state.range(0)));
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable layers(&database);
    inventory::OpenLayerTable(layers);
    const inventory::LayerOrder order = orderOf(state);
    const QDate today = QDate::currentDate();
    int draws = 0;
    for (auto _ : state) {
        TransactionGuard posting(database);
        std::vector<inventory::LayerDraw> taken;
        inventory::DrawCostLayers(layers, kItem, kLocation, 1, order, inventory::LayerRounding::HalfEven,
            [&taken](const inventory::LayerDraw& draw) { taken.push_back(draw); });
        for (const inventory::LayerDraw& draw : taken)
            inventory::AppendLayerRecord(layers, inventory::LayerKind::Draw, kItem, kLocation, draw.layer, 0,
                today, -draw.quantity, -draw.roundedValue);
        posting.Commit();
        ++draws;
    }
    layers.Close();
    checkEndState(state, folder, draws);
}

void Draw_Raw(benchmark::State& state)
{
    const QString folder = layerFolder(int(state.range(0)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString table = tableOf(sql, "icvtrans");
    const bool lifo = orderOf(state) == inventory::LayerOrder::Lifo;
    db::SqlStatement& open = sql.cached(
        QStringLiteral("SELECT _qz_rid, currqty, currvalue, id FROM %1 WHERE itemcode = ?1 COLLATE NOCASE "
                       "AND location = ?2 COLLATE NOCASE AND trantype = 1 AND currqty > 0 "
                       "ORDER BY trandate %2, currqty %2, _qz_rid %2 LIMIT 1")
            .arg(table, lifo ? QStringLiteral("DESC") : QStringLiteral("ASC")));
    db::SqlStatement& take = sql.cached(
        QStringLiteral("UPDATE %1 SET currqty = ?1, currvalue = ?2 WHERE _qz_rid = ?3").arg(table));
    db::SqlStatement& record = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, id, serialid, origqty, "
        "origvalue, currqty, currvalue, ictranid) VALUES (?1, ?2, 2, ?3, ?4, '', -1, ?5, 0, 0, 0)")
                                              .arg(table));
    const QByteArray item = kItem.toUtf8();
    const QByteArray location = kLocation.toUtf8();
    const qint64 today = QDate::currentDate().toJulianDay();
    int draws = 0;
    for (auto _ : state) {
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        qint64 row = 0, id = 0;
        double held = 0, value = 0;
        {
            db::StatementScope found(open);
            found->bindText(1, item);
            found->bindText(2, location);
            if (!found->step()) {
                state.SkipWithError("no open layer");
                break;
            }
            row = found->columnInt(0);
            held = found->columnDouble(1);
            value = found->columnDouble(2);
            id = found->columnInt(3);
        }
        const double unitValue = value / held;
        {
            db::StatementScope update(take);
            update->bindDouble(1, held - 1);
            update->bindDouble(
                2, inventory::RoundLayerValue(inventory::LayerRounding::HalfEven, value - unitValue));
            update->bindInt(3, row);
            update->step();
        }
        {
            db::StatementScope insert(record);
            insert->bindText(1, item);
            insert->bindText(2, location);
            insert->bindInt(3, today);
            insert->bindInt(4, id);
            insert->bindDouble(5, -inventory::RoundLayerValue(inventory::LayerRounding::HalfEven, unitValue));
            insert->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
        ++draws;
    }
    checkEndState(state, folder, draws);
}

// Closed layers 0, 1,000 and 100,000; FIFO (4) and LIFO (3); a fixed
// number of draws so that both sides end alike.
void drawSizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int closed : { 0, 1000, 100000 })
        for (const int method : { 4, 3 })
            benchmark->Args({ closed, method });
    benchmark->Iterations(200)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Draw_Layer)->Apply(drawSizes);
BENCHMARK(Draw_Raw)->Apply(drawSizes);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv);
}
