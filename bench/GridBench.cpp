// The data grid (TDBGrid) on the offscreen platform, over a table of 100,000
// rows against one of 100 (bench/BenchTable.h):
//   Grid     open the grid, make the last row current, then ten times
//            MoveBy(-30) with a repaint each
//   Loop     First .. Next over every record of the 100,000 while a grid
//            shows the data set, against the same loop with no grid
// Each pair's ratio is printed at the end (bench/RatioReporter.h).

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include "bench/BenchTable.h"
#include "bench/RatioReporter.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"

namespace {

const QStringList kColumns {
    "ponumber\t12\tPO Number",
    "supplier\t10\tVendor",
    "amount\t12\tAmount",
    "descr\t20\tDescription",
};

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& folderOf(int records)
{
    static std::map<int, QString> folders;
    QString& folder = folders[records];
    if (folder.isEmpty()) {
        folder = scratch().filePath(QStringLiteral("rows%1").arg(records));
        DatabaseFolder::CreateFile(folder, bench::benchDef());
        bench::insertRaw(folder, records);
    }
    return folder;
}

struct Shown {
    TtbDatabase database;
    TtbTable table { &database };
    TDataSource source { &table };
    std::unique_ptr<TDBGrid> grid;

    explicit Shown(int records)
    {
        database.SetDirectory(folderOf(records));
        table.SetTableName(QStringLiteral("BENCH"));
        table.Open();
    }
    void show()
    {
        grid = std::make_unique<TDBGrid>();
        grid->SetDataSource(&source);
        grid->SetSelected(kColumns);
        grid->resize(800, 600);
        grid->show();
        QApplication::processEvents();
    }
    void repaint()
    {
        grid->View().viewport()->repaint();
        QApplication::processEvents();
    }
};

void openJumpAndPage(benchmark::State& state, int records)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>(records);
        state.ResumeTiming();
        shown->show();
        shown->table.Last();
        shown->repaint();
        for (int page = 0; page < 10; ++page) {
            shown->table.MoveBy(-30);
            shown->repaint();
        }
        state.PauseTiming();
        if (shown->grid->View().currentIndex().row() != shown->table.RecNo() - 1)
            state.SkipWithError("the grid lost the current record");
        shown.reset();
        state.ResumeTiming();
    }
}

void Grid_Rows100000(benchmark::State& state) { openJumpAndPage(state, 100000); }

void Grid_Rows100(benchmark::State& state) { openJumpAndPage(state, 100); }

void loop(benchmark::State& state, bool withGrid)
{
    Shown shown(100000);
    if (withGrid)
        shown.show();
    TField& amount = shown.table.FieldByName(QStringLiteral("amount"));
    for (auto _ : state) {
        double sum = 0;
        int seen = 0;
        for (shown.table.First(); !shown.table.Eof(); shown.table.Next()) {
            sum += amount.AsFloat();
            ++seen;
        }
        if (withGrid)
            QApplication::processEvents();
        benchmark::DoNotOptimize(sum);
        if (seen != 100000)
            state.SkipWithError("the loop missed records");
    }
}

void Loop_Shown(benchmark::State& state) { loop(state, true); }

void Loop_Plain(benchmark::State& state) { loop(state, false); }

BENCHMARK(Grid_Rows100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid_Rows100)->Unit(benchmark::kMillisecond);
BENCHMARK(Loop_Shown)->Unit(benchmark::kMillisecond);
BENCHMARK(Loop_Plain)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made before the clock runs; the tests' run takes the small grid only.
    folderOf(100);
    if (!bench::smallestOnly())
        folderOf(100000);
    return bench::runWithRatios(argc, argv, { { "_Rows100000", "_Rows100" }, { "_Shown", "_Plain" } });
}
