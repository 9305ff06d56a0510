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
#include <vector>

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

// What a read of the table gives: the records read and the sum of their
// amounts, with the other fields a reader took (lengths of text, numbers,
// days) summed apart. Every amount is a multiple of 0.25 far below 2^50,
// so the sums are exact and compare equal whatever their order.
struct ReadTotals {
    int rows = 0;
    double amount = 0;
    qint64 fields = 0;
    bool operator==(const ReadTotals&) const = default;
};

// The totals a read of the records whose number i passes `wanted` must
// give, from the fixture's own values; `allFields` adds every field, as
// RecordScan reads them, otherwise only the order number's length.
template <typename Wanted> ReadTotals expectedTotals(Wanted wanted, bool allFields)
{
    ReadTotals totals;
    const QDate day(2024, 1, 1);
    for (int i = 0; i < kRecords; ++i) {
        if (!wanted(i))
            continue;
        ++totals.rows;
        totals.amount += i * 0.25;
        totals.fields += poNumber(i).size();
        if (allFields)
            totals.fields += supplier(i).size() + description(i).size() + i % 17 + day.addDays(i % 365).day();
    }
    return totals;
}

void checkRead(benchmark::State& state, const ReadTotals& read, const ReadTotals& expected)
{
    if (read != expected)
        state.SkipWithError("the read gave other records than the table holds");
}

// Whether the folder holds exactly the records the fixture makes, in the
// order they were appended.
bool holdsFixtureRecords(const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& all
        = sql.cached(QStringLiteral("SELECT %1 FROM \"BENCH.DAT\" ORDER BY \"_qz_rid\"").arg(kColumns));
    db::StatementScope statement(all);
    const QDate day(2024, 1, 1);
    int i = 0;
    for (; statement->step(); ++i) {
        if (i == kRecords || textOf(*statement, 0) != poNumber(i) || textOf(*statement, 1) != supplier(i)
            || statement->columnDouble(2) != i * 0.25 || statement->columnInt(3) != i % 17
            || textOf(*statement, 4) != description(i)
            || statement->columnInt(5) != day.addDays(i % 365).toJulianDay())
            return false;
    }
    return i == kRecords;
}

// --- inserts -----------------------------------------------------------------

void Insert100k_Layer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        state.ResumeTiming();
        insertThroughLayer(folder);
        state.PauseTiming();
        if (!holdsFixtureRecords(folder)) {
            state.SkipWithError("the table holds other records than were appended");
            break;
        }
        state.ResumeTiming();
    }
}

void Insert100k_Raw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        state.ResumeTiming();
        insertRaw(folder, kRecords);
        state.PauseTiming();
        if (!holdsFixtureRecords(folder)) {
            state.SkipWithError("the table holds other records than were appended");
            break;
        }
        state.ResumeTiming();
    }
}

// --- FindKey -------------------------------------------------------------------

// 100,000 order numbers drawn at random, and the sum of their records'
// amounts.
struct Lookups {
    std::vector<QString> keys;
    double amount = 0;
};

const Lookups& lookups()
{
    static const Lookups drawn = [] {
        Lookups l;
        std::mt19937 random(42);
        for (int i = 0; i < kRecords; ++i) {
            const int record = int(random() % kRecords);
            l.keys.push_back(poNumber(record));
            l.amount += record * 0.25;
        }
        return l;
    }();
    return drawn;
}

// The timed loops of the keyed reads stand apart, so that an instruction
// count can be toggled on them alone. A key not found adds nothing.
[[gnu::noinline]] double findKeysLayer(TtbTable& table, TField& amount, const std::vector<QString>& keys)
{
    double sum = 0;
    for (const QString& key : keys)
        if (table.FindKey({ key }))
            sum += amount.AsFloat();
    return sum;
}

[[gnu::noinline]] double findKeysRaw(db::SqlStatement& find, const std::vector<QString>& keys)
{
    double sum = 0;
    for (const QString& key : keys) {
        db::StatementScope statement(find);
        statement->bindString(1, key);
        if (statement->step())
            sum += statement->columnDouble(2);
    }
    return sum;
}

void FindKey100k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    const Lookups& drawn = lookups();
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    for (auto _ : state)
        if (findKeysLayer(layer.table, amount, drawn.keys) != drawn.amount)
            state.SkipWithError("a keyed read gave another record than its key's");
}

void FindKey100k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& find = sql.cached(
        QStringLiteral("SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" WHERE \"ponumber\" COLLATE NOCASE = ? "
                       "ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\" LIMIT 1")
            .arg(kColumns));
    const Lookups& drawn = lookups();
    for (auto _ : state)
        if (findKeysRaw(find, drawn.keys) != drawn.amount)
            state.SkipWithError("a keyed read gave another record than its key's");
}

// --- Next scan -------------------------------------------------------------------

const ReadTotals& allRecords()
{
    static const ReadTotals totals = expectedTotals([](int) { return true; }, false);
    return totals;
}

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
        ReadTotals read;
        for (layer.table.First(); !layer.table.Eof(); layer.table.Next()) {
            read.fields += number.AsString().size();
            read.amount += amount.AsFloat();
            if (++read.rows % 10000 == 0 && warm)
                growth = std::max(growth, residentKb() - before);
        }
        warm = true;
        checkRead(state, read, allRecords());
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
        ReadTotals read;
        db::StatementScope statement(scan);
        for (; statement->step(); ++read.rows) {
            read.fields += textOf(*statement, 0).size();
            read.amount += statement->columnDouble(2);
        }
        checkRead(state, read, allRecords());
    }
}

// The same scan reading every field of each record, as a record-at-a-time
// reader does.
const ReadTotals& allFields()
{
    static const ReadTotals totals = expectedTotals([](int) { return true; }, true);
    return totals;
}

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
        ReadTotals read;
        for (layer.table.First(); !layer.table.Eof(); layer.table.Next(), ++read.rows) {
            read.fields += number.AsString().size() + supplierField.AsString().size() + descr.AsString().size();
            read.fields += qty.AsInteger() + date.AsDate().day();
            read.amount += amount.AsFloat();
        }
        checkRead(state, read, allFields());
    }
}

void RecordScan100k_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& scan = sql.cached(QStringLiteral(
        "SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\"")
                                            .arg(kColumns));
    for (auto _ : state) {
        ReadTotals read;
        db::StatementScope statement(scan);
        for (; statement->step(); ++read.rows) {
            for (int column : { 0, 1, 4 })
                read.fields += textOf(*statement, column).size();
            read.fields += statement->columnInt(3) + QDate::fromJulianDay(statement->columnInt(5)).day();
            read.amount += statement->columnDouble(2);
        }
        checkRead(state, read, allFields());
    }
}

// --- SetRange scan: 10 suppliers, 10,000 records ---------------------------------

const ReadTotals& rangeRecords()
{
    static const ReadTotals totals = expectedTotals(
        [](int i) {
            const int supplierNumber = i % bench::kSuppliers;
            return supplierNumber >= 50 && supplierNumber <= 59;
        },
        false);
    return totals;
}

void RangeScan10k_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    layer.table.SetIndexName(QStringLiteral(" 1 - supplier+ponumber"));
    TField& number = layer.table.FieldByName(QStringLiteral("ponumber"));
    TField& amount = layer.table.FieldByName(QStringLiteral("amount"));
    for (auto _ : state) {
        layer.table.SetRange({ QStringLiteral("S050") }, { QStringLiteral("S059") });
        ReadTotals read;
        for (; !layer.table.Eof(); layer.table.Next(), ++read.rows) {
            read.fields += number.AsString().size();
            read.amount += amount.AsFloat();
        }
        checkRead(state, read, rangeRecords());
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
        ReadTotals read;
        db::StatementScope statement(scan);
        statement->bindText(1, QByteArrayLiteral("S050"));
        statement->bindText(2, QByteArrayLiteral("S059"));
        for (; statement->step(); ++read.rows) {
            read.fields += textOf(*statement, 0).size();
            read.amount += statement->columnDouble(2);
        }
        checkRead(state, read, rangeRecords());
    }
}

// --- Locate on a field without a key: the first match in index order ---------------

// The records Locate looks for in turn, near the end of the table: each
// description is unique, so a match must be the record of that number.
struct LocateTarget {
    QString description;
    QByteArray descriptionUtf8;
    QString number;
    QByteArray numberUtf8;
};

std::vector<LocateTarget> locateTargets()
{
    std::vector<LocateTarget> targets;
    for (int i = 0; i < 100; ++i) {
        const int record = kRecords - 1 - i;
        targets.push_back({ description(record), description(record).toUtf8(), poNumber(record),
            poNumber(record).toUtf8() });
    }
    return targets;
}

void Locate_Layer(benchmark::State& state)
{
    LayerTable layer(filledFolder());
    TField& number = layer.table.FieldByName(QStringLiteral("ponumber"));
    const std::vector<LocateTarget> targets = locateTargets();
    std::size_t i = 0;
    for (auto _ : state) {
        const LocateTarget& target = targets[i++ % targets.size()];
        if (!layer.table.Locate(QStringLiteral("descr"), target.description) || number.AsString() != target.number)
            state.SkipWithError("Locate did not reach the record of its description");
    }
}

void Locate_Raw(benchmark::State& state)
{
    db::SqlConnection sql(storeOf(filledFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& locate
        = sql.cached(QStringLiteral("SELECT %1, \"_qz_rid\" FROM \"BENCH.DAT\" WHERE \"descr\" = ? "
                                    "ORDER BY \"ponumber\" COLLATE NOCASE, \"_qz_rid\" LIMIT 1")
                         .arg(kColumns));
    const std::vector<LocateTarget> targets = locateTargets();
    std::size_t i = 0;
    for (auto _ : state) {
        const LocateTarget& target = targets[i++ % targets.size()];
        db::StatementScope statement(locate);
        statement->bindTextUnowned(1, target.descriptionUtf8);
        if (!statement->step() || statement->storedText(0) != QByteArrayView(target.numberUtf8))
            state.SkipWithError("Locate did not reach the record of its description");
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
