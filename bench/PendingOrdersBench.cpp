// Process Pending Orders against raw SQLite on the same files.
//
// CommitPending/N: N pending orders of 10 stock lines each (10 items at 2
// locations, half the stock rows missing) committed one transaction per
// order, through PendingOrderCommitter (layer) and through the prepared
// statements the same work needs at the least (raw): per order read the
// header and its lines, raise the item's and the location's quantity on
// order per line (appending a missing stock row), number the lines, commit
// the header. Fill/N: the window's list of the N pending orders among 10 N
// headers, through the client data set on the filtered header table (layer)
// and through one SELECT of the same rows and the list's columns (raw).
//
// Each benchmark runs both sides on equal fresh copies of the data and
// reports layer_ms, raw_ms and ratio; the time shown is the layer's. Fill
// also reports scan_ms, the filtered header table read alone, without the
// copy into the list. Both sides must end alike, else the benchmark stops
// with an error: CommitPending's stores column by column, Fill's list and
// raw rows field by field.

#include <algorithm>
#include <functional>
#include <map>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "data/ControlSettings.h"
#include "orders/PendingOrders.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kLinesPerOrder = 10;
constexpr int kItems = 10;

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString orderNumber(int i) { return QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0')); }

// A data folder with orders orders; pending: every pendingEvery-th is pending,
// the others committed. With lines, each pending order has its stock lines.
QString makeFolder(int orders, int pendingEvery, bool lines)
{
    static int count = 0;
    const QString folder = scratch().filePath(QStringLiteral("f%1").arg(++count)) + QLatin1Char('/');
    QDir().mkpath(folder);
    datafixture::CreateEmptyDataFolder(folder);
    std::vector<datafixture::FixtureRecord> records;
    for (int item = 0; item < kItems; ++item) {
        records.push_back({ "itmmastr", { { "itemcode", QStringLiteral("ITEM-%1").arg(item) } } });
        records.push_back(
            { "itemlocs", { { "itemcode", QStringLiteral("ITEM-%1").arg(item) }, { "location", "MAIN" } } });
    }
    int lineId = 0;
    for (int i = 0; i < orders; ++i) {
        const bool pending = i % pendingEvery == 0;
        records.push_back({ "poheader",
            { { "ponumber", orderNumber(i) }, { "postatus", pending ? 1 : 2 }, { "committed", !pending },
                { "supplier", "ACME" }, { "supname", "Acme Supply" }, { "poorigamount", 100.0 },
                { "podesc", "Bench order" } } });
        if (!lines || !pending)
            continue;
        for (int line = 0; line < kLinesPerOrder; ++line)
            records.push_back({ "podetail",
                { { "polineno", ++lineId }, { "ponumber", orderNumber(i) },
                    { "itemcode", QStringLiteral("ITEM-%1").arg(line % kItems) },
                    { "location", line % 2 ? "MAIN" : "YARD" }, { "unitsinsum", 10.0 } } });
    }
    datafixture::AppendRecords(folder, records);
    return folder;
}

using bench::storeOf;

// Two equal copies of one folder: the layer's and the raw side's.
std::pair<QString, QString> twoCopies(int orders, int pendingEvery, bool lines)
{
    const QString first = makeFolder(orders, pendingEvery, lines);
    const QString second = scratch().filePath(QStringLiteral("copy%1").arg(orders)) + QLatin1Char('/');
    QDir(second).removeRecursively();
    QDir().mkpath(second);
    for (const QString& name : QDir(first).entryList(QDir::Files))
        QFile::copy(first + name, second + name);
    return { first, second };
}

void commitThroughLayer(const QString& folder, int orders)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    orders::PendingOrderCommitter committer(database);
    const orders::PendingCommitRules rules { true, 1e9, QStringLiteral("BOB") };
    for (int i = 0; i < orders; ++i)
        if (committer.CommitPendingOrder(orderNumber(i), rules) != 1)
            throw std::runtime_error("an order was not committed");
}

void commitRaw(const QString& folder, int orders)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    for (int i = 0; i < orders; ++i) {
        const QByteArray number = orderNumber(i).toUtf8();
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        {
            db::StatementScope header(
                sql.cached(QStringLiteral("SELECT \"postatus\", \"poorigamount\", \"job\" FROM "
                                          "\"POHEADER.DAT\" WHERE \"ponumber\" = ? COLLATE NOCASE")));
            header->bindText(1, number);
            header->step();
        }
        struct Line {
            qint64 id;
            QByteArray item, location;
            double units;
        };
        std::vector<Line> lines;
        {
            db::StatementScope read(sql.cached(QStringLiteral(
                "SELECT \"polineno\", \"itemcode\", \"location\", \"unitsinsum\", \"job\", \"equipment\", "
                "\"extra\", "
                "\"costcode\", \"category\", \"equipcostcode\", \"glaccount\", \"taxgroup\" FROM "
                "\"PODETAIL.DAT\" "
                "WHERE \"ponumber\" = ? COLLATE NOCASE ORDER BY \"ponumber\" COLLATE NOCASE, \"polineno\"")));
            read->bindText(1, number);
            while (read->step()) {
                int bytes = 0;
                const char* item = read->columnText(1, &bytes);
                QByteArray itemCode(item, bytes);
                const char* location = read->columnText(2, &bytes);
                lines.push_back(
                    { read->columnInt(0), itemCode, QByteArray(location, bytes), read->columnDouble(3) });
            }
        }
        int counter = 0;
        for (const Line& line : lines) {
            db::StatementScope item(
                sql.cached(QStringLiteral("UPDATE \"ITMMASTR.DAT\" SET \"quantityonorder\" = "
                                          "\"quantityonorder\" + ? WHERE \"itemcode\" = ? COLLATE NOCASE")));
            item->bindDouble(1, line.units);
            item->bindText(2, line.item);
            item->step();
            db::StatementScope stock(
                sql.cached(QStringLiteral("UPDATE \"ITEMLOCS.DAT\" SET \"qtyonorder\" = \"qtyonorder\" + ? "
                                          "WHERE \"itemcode\" = ? COLLATE NOCASE "
                                          "AND \"location\" = ? COLLATE NOCASE")));
            stock->bindDouble(1, line.units);
            stock->bindText(2, line.item);
            stock->bindText(3, line.location);
            stock->step();
            if (sql.changes() == 0) {
                db::StatementScope append(
                    sql.cached(QStringLiteral("INSERT INTO \"ITEMLOCS.DAT\" (\"itemcode\", \"location\", "
                                              "\"qtyonorder\") VALUES (?, ?, ?)")));
                append->bindText(1, line.item);
                append->bindText(2, line.location);
                append->bindDouble(3, line.units);
                append->step();
            }
            db::StatementScope number(sql.cached(
                QStringLiteral("UPDATE \"PODETAIL.DAT\" SET \"poline\" = ? WHERE \"polineno\" = ?")));
            number->bindInt(1, ++counter);
            number->bindInt(2, line.id);
            number->step();
        }
        db::StatementScope commit(sql.cached(QStringLiteral(
            "UPDATE \"POHEADER.DAT\" SET \"committed\" = 1, \"postatus\" = 2, \"approvedby\" = ? "
            "WHERE \"ponumber\" = ? COLLATE NOCASE")));
        commit->bindText(1, QByteArrayLiteral("BOB"));
        commit->bindText(2, number);
        commit->step();
        sql.exec(QStringLiteral("COMMIT"));
    }
}

// The window's provider: the headers in order-number order, filtered.
void filterHeaders(TtbTable& headers, const QString& filter)
{
    headers.SetTableName(QStringLiteral("poheader"));
    headers.SetIndexFieldNames(QStringLiteral("ponumber"));
    headers.SetFilter(filter);
    headers.SetFiltered(true);
}

void report(benchmark::State& state, double layerMs, double rawMs, int orders)
{
    state.SetIterationTime(layerMs / 1000);
    state.counters["layer_ms"] = layerMs;
    state.counters["raw_ms"] = rawMs;
    state.counters["ratio"] = layerMs / rawMs;
    state.counters["layer_us_per_order"] = layerMs * 1000 / orders;
}

// What committing pending orders changes.
QString commitEndState(const QString& folder)
{
    return bench::StoreRows(folder, { "poheader", "podetail", "itmmastr", "itemlocs" });
}

void CommitPending(benchmark::State& state)
{
    const int orders = int(state.range(0));
    ScriptedDialogService messages;
    UseAdvancedApproval = false;
    for (auto _ : state) {
        const auto [layerFolder, rawFolder] = twoCopies(orders, 1, true);
        QElapsedTimer timer;
        timer.start();
        commitThroughLayer(layerFolder, orders);
        const double layerMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        commitRaw(rawFolder, orders);
        report(state, layerMs, timer.nsecsElapsed() / 1e6, orders);
        std::map<int, QString> reached;
        if (!bench::SameEndState(state, reached, orders, commitEndState(layerFolder))
            || !bench::SameEndState(state, reached, orders, commitEndState(rawFolder)))
            break;
    }
}

// The fields of the list compared between the sides: its texts and status
// as text, its amount as a number.
const QStringList kListTexts { QStringLiteral("ponumber"), QStringLiteral("supplier"),
    QStringLiteral("supname"), QStringLiteral("podesc"), QStringLiteral("postatus") };
const QString kListAmount = QStringLiteral("poorigamount");

// One row of the list as compared: "ponumber=B0000000, ...".
QString listRow(const std::function<QString(const QString& field)>& text, double amount)
{
    QStringList cells;
    for (const QString& field : kListTexts)
        cells << field + QLatin1Char('=') + text(field);
    cells << kListAmount + QLatin1Char('=') + QString::number(amount);
    return cells.join(QStringLiteral(", "));
}

void Fill(benchmark::State& state)
{
    const int pending = int(state.range(0));
    const QString folder = makeFolder(pending * 10, 10, false);
    const QString filter
        = orders::PendingOrderFilter(false, orders::PendingSelection::AllUncommitted, QString());
    // rows, when given, gets the list's rows (listRow), one line each.
    const auto fillThroughLayer = [&](QStringList* rows) {
        TtbDatabase database;
        database.SetDirectory(folder);
        TtbTable headers(&database);
        filterHeaders(headers, filter);
        TDataSetProvider provider(&headers);
        provider.FieldNames = orders::PendingListFields();
        TClientDataSet list;
        list.SetProvider(&provider);
        list.LogChanges = false;
        list.Open();
        if (list.RecordCount() != pending)
            throw std::runtime_error("the list is not complete");
        if (rows == nullptr)
            return;
        for (list.First(); !list.Eof(); list.Next())
            *rows << listRow([&list](const QString& field) { return list.FieldByName(field).AsString(); },
                list.FieldByName(kListAmount).AsFloat());
    };
    const auto scanThroughLayer = [&] {
        TtbDatabase database;
        database.SetDirectory(folder);
        TtbTable headers(&database);
        filterHeaders(headers, filter);
        headers.Open();
        for (headers.First(); !headers.Eof(); headers.Next())
            for (int f = 0; f < headers.FieldCount(); ++f)
                benchmark::DoNotOptimize(headers.Fields(f).Value());
    };
    const auto readRaw = [&](QStringList* listed) {
        db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
        QStringList columns;
        for (const QString& field : orders::PendingListFields())
            columns << QLatin1Char('"') + field + QLatin1Char('"');
        db::StatementScope read(
            sql.cached(QStringLiteral("SELECT %1 FROM \"POHEADER.DAT\" WHERE \"postatus\" = 1 "
                                      "ORDER BY \"ponumber\" COLLATE NOCASE")
                           .arg(columns.join(QStringLiteral(", ")))));
        int rows = 0;
        while (read->step()) {
            for (int column = 0; column < sqlite3_column_count(read->raw()); ++column)
                benchmark::DoNotOptimize(read->column(column));
            ++rows;
            if (listed == nullptr)
                continue;
            const QStringList& fields = orders::PendingListFields();
            *listed << listRow(
                [&](const QString& field) {
                    return QString::fromUtf8(bench::ColumnBytes(*read, int(fields.indexOf(field))));
                },
                read->columnDouble(int(fields.indexOf(kListAmount))));
        }
        if (rows != pending)
            throw std::runtime_error("the raw read is not complete");
    };
    const auto elapsedMs = [](const auto& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e6;
    };
    for (auto _ : state) {
        // The sides take turns and the best of each counts, so neither pays
        // alone for a cold file or a burst of load on the machine.
        double layerMs = 1e300, scanMs = 1e300, rawMs = 1e300;
        for (int round = 0; round < 3; ++round) {
            rawMs = std::min(rawMs, elapsedMs([&] { readRaw(nullptr); }));
            layerMs = std::min(layerMs, elapsedMs([&] { fillThroughLayer(nullptr); }));
            scanMs = std::min(scanMs, elapsedMs(scanThroughLayer));
        }
        state.counters["scan_ms"] = scanMs;
        report(state, layerMs, rawMs, pending);
        QStringList listed;
        QStringList read;
        fillThroughLayer(&listed);
        readRaw(&read);
        std::map<int, QString> reached;
        if (!bench::SameEndState(
                state, reached, pending, QStringLiteral("list: ") + listed.join(QStringLiteral("\nlist: ")))
            || !bench::SameEndState(
                state, reached, pending, QStringLiteral("list: ") + read.join(QStringLiteral("\nlist: "))))
            break;
    }
}

BENCHMARK(CommitPending)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Fill)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Private settings and scratch folders, as the tests have them.
    testsupport::isolateSettings();
    return bench::runChecked(argc, argv);
}
