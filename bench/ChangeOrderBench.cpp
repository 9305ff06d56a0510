// Change-order entry against the raw SQLite work it implies, on a committed
// order of N lines with a pending change order that has a row for every
// second line:
// - Show: the order chosen in the window's data (POVarData), which writes
//   the change order's rows into every line's working fields (Layer), against
//   reading the rows and updating every line in one transaction (Raw);
// - Store: one line's change typed and stored, which writes the line, its
//   change row and the change order's totals and reads the order's lines for
//   the tax footers (Layer), against the same reads and writes as prepared
//   statements in one transaction (Raw).
// Both sides end with the same line values, compared after each run.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/POVarData.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Alias.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Each iteration, driven by changeOrderWork, builds a new data folder with the timer paused, hands
// it to the layer or the raw side, and reads back totals of the lines' working fields before the
// folder is removed. The side itself resumes the timer just around the work compared and pauses it
// again, so opening and closing stay untimed. The totals first reached for a size and kind of work
// are kept, and later runs of either side are held against them. The layer side works through
// global settings and QZDM, so these are set before its window data is made and QZDM is released
// after it.
const QString kOrder = QStringLiteral("100");
// The raw statements match povarno exactly, without NOCASE or trimming, so the fixture rows and
// the bound values must share this one text.
const QString kChangeOrder = orders::ChangeOrderNumberText(1);
constexpr int kFirstLine = 1000;
constexpr int kStoredLine = kFirstLine + 1;

QTemporaryDir& benchScratch()
{
    // Made at the first call, which comes after main has isolated the settings, and removed with
    // whatever it still holds when the process ends.
    static QTemporaryDir dir;
    return dir;
}

QString makeFolder(int lines)
{
    // The count never goes back, so a new folder cannot meet the remains of one already removed.
    static int count = 0;
    const QString folder = benchScratch().filePath(QStringLiteral("co%1").arg(++count)) + QLatin1Char('/');
    QDir().mkpath(folder);
    datafixture::CreateEmptyDataFolder(folder);
    std::vector<datafixture::FixtureRecord> records;
    // The next line number must lie past the lines made below: 100 lines take 1000 to 1099, and
    // the counter stands at 1101.
    records.push_back({ "poctrl", { { "ponextlineno", kFirstLine + lines + 1 }, { "usepo1", true } } });
    records.push_back({ "poheader",
        { { "ponumber", kOrder }, { "potype", "1" }, { "postatus", 2 }, { "committed", true },
            { "supplier", "ACME" }, { "lastvarno", 1 }, { "podate", QDate(2026, 3, 10) } } });
    records.push_back(
        { "povar", { { "ponumber", kOrder }, { "povarno", kChangeOrder }, { "postatus", 1 } } });
    for (int i = 0; i < lines; ++i) {
        const int lineNo = kFirstLine + i;
        records.push_back({ "podetail",
            { { "ponumber", kOrder }, { "polineno", lineNo }, { "origqtyordered", 10.0 },
                { "revqtyordered", 10.0 }, { "unitrate", 5.0 }, { "origextendedvalue", 50.0 },
                { "revextendedvalue", 50.0 }, { "conversionfactor", 1.0 }, { "unitofmeasure", "EA" },
                { "description", "Bench line" } } });
        // Even offsets get a row, so 100 lines carry 50 rows of one unit at 5.00. The others test
        // that a line without a row is shown with no change.
        if (i % 2 == 0)
            records.push_back({ "povardet",
                { { "ponumber", kOrder }, { "povarno", kChangeOrder }, { "polineno", lineNo },
                    { "qtyordered", 1.0 }, { "unitrate", 5.0 }, { "extendedvalue", 5.0 },
                    { "convfactor", 1.0 }, { "unitofmeasure", "EA" } } });
    }
    datafixture::AppendRecords(folder, records);
    return folder;
}

QString documentsStore(const QString& folder) { return bench::storeOf(folder); }

// The sum of every line's change value and quantity, to compare the sides.
QString lineState(const QString& folder)
{
    db::SqlConnection sql(documentsStore(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // total() gives 0.0 where sum() would give null, so working fields never written still make a
    // comparable text. With 100 lines, Show reaches 250.0:50.0:500.0, and Store, adding 2 units
    // worth 10.00, reaches 260.0:52.0:500.0.
    db::StatementScope statement(sql.cached(QStringLiteral(
        "SELECT total(valuethistran) || ':' || total(qtythistran) || ':' || total(thistranunitrate) FROM "
        "\"PODETAIL.DAT\"")));
    statement->step();
    int bytes = 0;
    const char* text = statement->columnText(0, &bytes);
    return QString::fromUtf8(text, bytes);
}

// The program's settings of a session on folder, with its central data module.
void openCompany(const QString& folder)
{
    // The folder must already end with its separator, as makeFolder returns it. The data module is
    // made last, once the alias and the settings are in place.
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    SetTaxInUse(false);
    UseAdvancedApproval = false;
    JCPresent = false;
    QZDM = std::make_unique<TQZDM>();
}

// Expects the timer paused and leaves it paused. For Show the choice of the order is timed; for
// Store that choice is preparation, and the time runs from Edit to Post.
void showThroughLayer(benchmark::State& state, const QString& folder, bool storeOne)
{
    openCompany(folder);
    {
        // The inner scope ends the window's data before QZDM is reset, since the data works on
        // QZDM's database. The view is declared first so that it outlives the data using it.
        POVarView view;
        POVarData data(QZDM->KQDATA, view);
        data.Open();
        if (!storeOne)
            state.ResumeTiming();
        data.ChooseOrder(kOrder);
        if (!storeOne) {
            state.PauseTiming();
        } else {
            // Edit and Post act on the current row, so the line is found first, outside the timed
            // part.
            data.podetail.Locate(QStringLiteral("polineno"), kStoredLine);
            state.ResumeTiming();
            data.podetail.Edit();
            // Just the quantity is typed. The value of 10.00, from 2 units at 5.00, has to follow
            // from the layer's own handling, while storeRaw writes it outright.
            data.podetail.FieldByName(QStringLiteral("qtythistran")).SetAsFloat(2);
            data.podetail.Post();
            state.PauseTiming();
        }
        data.CloseDown();
    }
    QZDM.reset();
}

[[gnu::noinline]] void showRaw(db::SqlConnection& sql)
{
    // Taking the write lock at the start keeps the reads and the updates in one transaction, with
    // one commit for the whole order instead of one per line.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    struct Row {
        double value, quantity, factor, rate;
        QByteArray unit;
    };
    // Keyed by line number, so each line finds its change without a query of its own. Were a line
    // number to occur twice, the row read last would count.
    std::map<qint64, Row> rows;
    {
        db::StatementScope read(
            sql.cached(QStringLiteral("SELECT polineno, extendedvalue, qtyordered, convfactor, "
                                      "unitofmeasure, unitrate FROM \"POVARDET.DAT\" "
                                      "WHERE ponumber = ? COLLATE NOCASE AND povarno = ?")));
        read->bindText(1, kOrder.toUtf8());
        read->bindText(2, kChangeOrder.toUtf8());
        while (read->step()) {
            int bytes = 0;
            const char* unit = read->columnText(4, &bytes);
            rows[read->columnInt(0)] = { read->columnDouble(1), read->columnDouble(2), read->columnDouble(3),
                read->columnDouble(5), QByteArray(unit, bytes) };
        }
    }
    struct Line {
        qint64 rid, lineNo;
        double rate;
        QByteArray unit;
    };
    // The lines are read to the end before the first update, so no row is changed under a SELECT
    // still stepping through the same table.
    std::vector<Line> lines;
    {
        db::StatementScope read(
            sql.cached(QStringLiteral("SELECT _qz_rid, polineno, unitrate, unitofmeasure FROM "
                                      "\"PODETAIL.DAT\" WHERE ponumber = ? COLLATE NOCASE "
                                      "ORDER BY polineno")));
        read->bindText(1, kOrder.toUtf8());
        while (read->step()) {
            int bytes = 0;
            const char* unit = read->columnText(3, &bytes);
            lines.push_back(
                { read->columnInt(0), read->columnInt(1), read->columnDouble(2), QByteArray(unit, bytes) });
        }
    }
    db::SqlStatement& write
        = sql.cached(QStringLiteral("UPDATE \"PODETAIL.DAT\" SET valuethistran = ?, qtythistran = ?, "
                                    "convfactthistran = ?, uomthistran = ?, "
                                    "thistranunitrate = ? WHERE _qz_rid = ?"));
    for (const Line& line : lines) {
        db::StatementScope update(write);
        const auto row = rows.find(line.lineNo);
        const bool found = row != rows.end();
        update->bindDouble(1, found ? row->second.value : 0);
        update->bindDouble(2, found ? row->second.quantity : 0);
        update->bindDouble(3, found ? row->second.factor : 0);
        update->bindText(4, found ? row->second.unit : line.unit);
        update->bindDouble(5, found ? row->second.rate : line.rate);
        update->bindInt(6, line.rid);
        update->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

// Relies on showRaw having filled the working fields: the line's rate is not written here and must
// already stand at 5.00 for the end states to agree.
[[gnu::noinline]] void storeRaw(db::SqlConnection& sql)
{
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        db::StatementScope line(sql.cached(QStringLiteral(
            "UPDATE \"PODETAIL.DAT\" SET qtythistran = 2, valuethistran = 10 WHERE polineno = ?")));
        // The line number alone is enough to find the line, as the folder holds a single order.
        line->bindInt(1, kStoredLine);
        line->step();
    }
    {
        db::StatementScope insert(sql.cached(QStringLiteral(
            "INSERT INTO \"POVARDET.DAT\" (ponumber, povarno, polineno, qtyordered, unitrate, extendedvalue, "
            "convfactor, qtyordinsum, unitofmeasure) VALUES (?, ?, ?, 2, 5, 10, 1, 2, 'EA')")));
        insert->bindText(1, kOrder.toUtf8());
        insert->bindText(2, kChangeOrder.toUtf8());
        insert->bindInt(3, kStoredLine);
        insert->step();
    }
    double amount = 0;
    {
        // Read after the insert and in the same transaction, so the new row counts: with 100
        // lines, 50 rows of 5.00 and the new 10.00 make 260.00.
        db::StatementScope sum(sql.cached(QStringLiteral(
            "SELECT total(extendedvalue), total(taxamount) FROM \"POVARDET.DAT\" WHERE ponumber = ? COLLATE "
            "NOCASE AND povarno = ?")));
        sum->bindText(1, kOrder.toUtf8());
        sum->bindText(2, kChangeOrder.toUtf8());
        sum->step();
        amount = sum->columnDouble(0);
    }
    {
        db::StatementScope header(sql.cached(QStringLiteral(
            "UPDATE \"POVAR.DAT\" SET povaramount = ? WHERE ponumber = ? COLLATE NOCASE AND povarno = ?")));
        header->bindDouble(1, amount);
        header->bindText(2, kOrder.toUtf8());
        header->bindText(3, kChangeOrder.toUtf8());
        header->step();
    }
    {
        db::StatementScope taxes(
            sql.cached(QStringLiteral("SELECT total(valuethistran * taxrate), total(revextendedvalue * "
                                      "taxrate) FROM \"PODETAIL.DAT\" WHERE "
                                      "ponumber = ? COLLATE NOCASE")));
        taxes->bindText(1, kOrder.toUtf8());
        // The totals are not used further; the step makes SQLite read the order's lines, which is
        // the cost to be matched.
        taxes->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

void runRaw(benchmark::State& state, const QString& folder, bool storeOne)
{
    db::SqlConnection sql(documentsStore(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // The store starts from the change order shown, as in the window.
    if (storeOne)
        showRaw(sql);
    state.ResumeTiming();
    if (storeOne)
        storeRaw(sql);
    else
        showRaw(sql);
    state.PauseTiming();
}

// The key is the number of lines and whether one line is stored. The side is left out of it, so
// that layer and raw meet at the same entry.
std::map<std::pair<int, bool>, QString>& expectedLineStates()
{
    static std::map<std::pair<int, bool>, QString> states;
    return states;
}

template <bool Layer, bool StoreOne> void changeOrderWork(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        // The library starts the timer on entering the loop body, so it is stopped before the
        // folder is built.
        state.PauseTiming();
        const QString folder = makeFolder(lines);
        if (Layer)
            showThroughLayer(state, folder, StoreOne);
        else
            runRaw(state, folder, StoreOne);
        const QString reached = lineState(folder);
        QDir(folder).removeRecursively();
        // emplace leaves an existing entry alone, so the first run of a key sets the expected text
        // and has nothing to be compared with.
        const auto [expected, first] = expectedLineStates().emplace(std::pair { lines, StoreOne }, reached);
        if (!first && expected->second != reached)
            state.SkipWithError("the two sides end in different states");
        // The library stops the timer itself when the loop ends, so each pass has to leave it
        // running.
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}

void Show_Layer(benchmark::State& state) { changeOrderWork<true, false>(state); }
void Show_Raw(benchmark::State& state) { changeOrderWork<false, false>(state); }
void Store_Layer(benchmark::State& state) { changeOrderWork<true, true>(state); }
void Store_Raw(benchmark::State& state) { changeOrderWork<false, true>(state); }

void changeOrderSizes(benchmark::internal::Benchmark* benchmark)
{
    // One iteration per run keeps the library from repeating the costly folder setup until it has
    // gathered enough time. A repetition calls the function anew and so gets its own folder.
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const int lines : { 100, 1000 })
        benchmark->Arg(lines);
}

BENCHMARK(Show_Layer)->Apply(changeOrderSizes);
BENCHMARK(Show_Raw)->Apply(changeOrderSizes);
BENCHMARK(Store_Layer)->Apply(changeOrderSizes);
BENCHMARK(Store_Raw)->Apply(changeOrderSizes);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Private settings and scratch folders, as the tests have them.
    testsupport::isolateSettings();
    return bench::runWithRatios(argc, argv);
}
