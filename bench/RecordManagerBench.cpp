// The record manager against raw SQLite: the same work done through the data
// sets (Layer) and through prepared statements on the same file (Raw), in one
// run, interleaved, with the ratio Layer / Raw printed at the end for each
// pair (bench/RatioReporter.h).
//
// A table of 100,000 records (bench/BenchTable.h), 100 suppliers of 1,000
// records each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "bench/BenchTable.h"
#include "bench/RatioReporter.h"
#include "platform/db/Table.h"

namespace {

using bench::description;
using bench::insertRaw;
using bench::kColumns;
using bench::poNumber;
using bench::storeOf;
using bench::supplier;

constexpr int kRecords = 100000;

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString freshFolder()
{
    static int count = 0;
    const QString folder = scratch().filePath(QStringLiteral("f%1").arg(++count));
    DatabaseFolder::CreateFile(folder, bench::benchDef());
    return folder;
}

void insertThroughLayer(const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(QStringLiteral("BENCH"));
    table.Open();
    TField& number = table.FieldByName(QStringLiteral("ponumber"));
    TField& supplierField = table.FieldByName(QStringLiteral("supplier"));
    TField& amount = table.FieldByName(QStringLiteral("amount"));
    TField& qty = table.FieldByName(QStringLiteral("qty"));
    TField& descr = table.FieldByName(QStringLiteral("descr"));
    TField& date = table.FieldByName(QStringLiteral("podate"));
    const QDate day(2024, 1, 1);
    TransactionGuard guard(database);
    for (int i = 0; i < kRecords; ++i) {
        table.Append();
        number.SetAsString(poNumber(i));
        supplierField.SetAsString(supplier(i));
        amount.SetAsFloat(i * 0.25);
        qty.SetAsInteger(i % 17);
        descr.SetAsString(description(i));
        date.SetAsDate(day.addDays(i % 365));
        table.Post();
    }
    guard.Commit();
}

// The 100,000-record folder the read benchmarks share.
const QString& filledFolder()
{
    static const QString folder = [] {
        const QString f = freshFolder();
        insertRaw(f, kRecords);
        return f;
    }();
    return folder;
}

struct LayerTable {
    TtbDatabase database;
    TtbTable table { &database };
    explicit LayerTable(const QString& folder)
    {
        database.SetDirectory(folder);
        table.SetTableName(QStringLiteral("BENCH"));
        table.Open();
    }
};

// The text of a column as the layer hands it out. The length is read only
// after columnText has set it: as two arguments of one call the order of the
// two reads would be unspecified, and an empty string would be decoded.
QString textOf(const db::SqlStatement& statement, int column)
{
    int bytes = 0;
    const char* text = statement.columnText(column, &bytes);
    return QString::fromUtf8(text, bytes);
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// --- inserts -----------------------------------------------------------------

void Insert100k_Layer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        state.ResumeTiming();
        insertThroughLayer(folder);
    }
}

void Insert100k_Raw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        state.ResumeTiming();
        insertRaw(folder, kRecords);
    }
}

// --- FindKey -------------------------------------------------------------------

std::vector<QString> lookupKeys()
{
    std::vector<QString> keys;
    std::mt19937 random(42);
    for (int i = 0; i < kRecords; ++i)
        keys.push_back(poNumber(int(random() % kRecords)));
    return keys;
}

void FindKey100k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    const std::vector<QString> keys = lookupKeys();
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    for (auto _ : state) {
        double sum = 0;
        for (const QString& key : keys) {
            layer.table.FindKey({ key });
            sum += amount.AsFloat();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void FindKey100k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& find = sql.cached(
        QStringLiteral("SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" WHERE \"ponumber\" COLLATE NOCASE = ? "
                       "ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\" LIMIT 1")
            .arg(kColumns));
    const std::vector<QString> keys = lookupKeys();
    for (auto _ : state) {
        double sum = 0;
        for (const QString& key : keys) {
            db::StatementScope statement(find);
            statement->bindText(1, key.toUtf8());
            if (statement->step())
                sum += statement->columnDouble(2);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// --- Next scan -------------------------------------------------------------------

void NextScan100k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    TField& number = layer.table.FieldByName(QStringLiteral("ponumber"));
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    // Memory is measured from the second pass on: the first one fills
    // SQLite's page cache (bounded by the connection's cache_size), after
    // which whatever grows would be the data set's own.
    long growth = 0;
    bool warm = false;
    for (auto _ : state) {
        const long before = residentKb();
        qint64 length = 0;
        double sum = 0;
        int seen = 0;
        for (layer.table.First(); !layer.table.Eof(); layer.table.Next()) {
            length += number.AsString().size();
            sum += amount.AsFloat();
            if (++seen % 10000 == 0 && warm)
                growth = std::max(growth, residentKb() - before);
        }
        warm = true;
        benchmark::DoNotOptimize(sum + double(length));
        if (seen != kRecords)
            state.SkipWithError("scan missed records");
    }
    state.counters["rss_growth_kb"] = double(growth);
}

void NextScan100k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& scan = sql.cached(QStringLiteral(
        "SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\"")
                                            .arg(kColumns));
    for (auto _ : state) {
        qint64 length = 0;
        double sum = 0;
        db::StatementScope statement(scan);
        while (statement->step()) {
            length += textOf(*statement, 0).size();
            sum += statement->columnDouble(2);
        }
        benchmark::DoNotOptimize(sum + double(length));
    }
}

// The same scan reading every field of each record, as a record-at-a-time
// reader does.
void RecordScan100k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    TField& number = layer.table.FieldByName(QStringLiteral("ponumber"));
    TField& supplierField = layer.table.FieldByName(QStringLiteral("supplier"));
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    TField& qty = layer.table.FieldByName(QStringLiteral("qty"));
    TField& descr = layer.table.FieldByName(QStringLiteral("descr"));
    TField& date = layer.table.FieldByName(QStringLiteral("podate"));
    for (auto _ : state) {
        qint64 total = 0;
        double sum = 0;
        for (layer.table.First(); !layer.table.Eof(); layer.table.Next()) {
            total += number.AsString().size() + supplierField.AsString().size() + descr.AsString().size();
            total += qty.AsInteger() + date.AsDate().day();
            sum += amount.AsFloat();
        }
        benchmark::DoNotOptimize(sum + double(total));
    }
}

void RecordScan100k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& scan = sql.cached(QStringLiteral(
        "SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\"")
                                            .arg(kColumns));
    for (auto _ : state) {
        qint64 total = 0;
        double sum = 0;
        db::StatementScope statement(scan);
        while (statement->step()) {
            for (int column : { 0, 1, 4 })
                total += textOf(*statement, column).size();
            total += statement->columnInt(3) + QDate::fromJulianDay(statement->columnInt(5)).day();
            sum += statement->columnDouble(2);
        }
        benchmark::DoNotOptimize(sum + double(total));
    }
}

// --- SetRange scan: 10 suppliers, 10,000 records ---------------------------------

void RangeScan10k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    layer.table.SetIndexName(QStringLiteral(" 1 - supplier+ponumber"));
    TField& number = layer.table.FieldByName(QStringLiteral("ponumber"));
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    for (auto _ : state) {
        layer.table.SetRange({ QStringLiteral("S050") }, { QStringLiteral("S059") });
        qint64 length = 0;
        double sum = 0;
        for (; !layer.table.Eof(); layer.table.Next()) {
            length += number.AsString().size();
            sum += amount.AsFloat();
        }
        benchmark::DoNotOptimize(sum + double(length));
        layer.table.CancelRange();
    }
}

void RangeScan10k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& scan = sql.cached(
        QStringLiteral("SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" WHERE \"supplier\" COLLATE NOCASE >= ? "
                       "AND \"supplier\" COLLATE NOCASE <= ? ORDER BY \"supplier\" COLLATE NOCASE, "
                       "\"ponumber\" COLLATE NOCASE, \"_qz_rid\"")
            .arg(kColumns));
    for (auto _ : state) {
        qint64 length = 0;
        double sum = 0;
        db::StatementScope statement(scan);
        statement->bindText(1, QByteArrayLiteral("S050"));
        statement->bindText(2, QByteArrayLiteral("S059"));
        while (statement->step()) {
            length += textOf(*statement, 0).size();
            sum += statement->columnDouble(2);
        }
        benchmark::DoNotOptimize(sum + double(length));
    }
}

// --- Locate on a field without a key: the first match in index order ---------------

void Locate_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    int i = 0;
    for (auto _ : state) {
        const bool found
            = layer.table.Locate(QStringLiteral("descr"), description(kRecords - 1 - (i++ % 100)));
        benchmark::DoNotOptimize(found);
    }
}

void Locate_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& locate
        = sql.cached(QStringLiteral("SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" WHERE \"descr\" = ? "
                                    "ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\" LIMIT 1")
                         .arg(kColumns));
    int i = 0;
    for (auto _ : state) {
        db::StatementScope statement(locate);
        statement->bindText(1, description(kRecords - 1 - (i++ % 100)).toUtf8());
        benchmark::DoNotOptimize(statement->step());
    }
}

BENCHMARK(Insert100k_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Insert100k_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FindKey100k_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(FindKey100k_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(NextScan100k_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(NextScan100k_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordScan100k_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordScan100k_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(RangeScan10k_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(RangeScan10k_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(Locate_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(Locate_Raw)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv);
}
