// The item master's bulk work on the sample company, at two sizes each so
// that linearity shows: twice the items or rows should cost about twice the
// time.
//
// BillingCodes/N: "Generate all billing interface codes" over N items
// without codes, half of whose first ten characters another item's code
// already holds (so every second item needs tries). The codes in use are
// read once; a try is a look-up in memory.
// ItemListImport/N: an item list of N new items, each with a stocking and a
// purchasing unit and a location with its bin, imported in one transaction.
// The workbook and the items are made untimed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/RatioReporter.h"
#include "data/UQZDM.h"
#include "inventory/ItemCompanionRules.h"
#include "inventory/ItemListSheet.h"
#include "inventory/ItemMasterRules.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

struct ItemBenchCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    QTemporaryDir folder;
    int runs = 0;
};

ItemBenchCompany& benchFolder()
{
    static ItemBenchCompany company;
    return company;
}

// A fresh sample company for one run: each run starts from the same files.
std::unique_ptr<OrderEntryCompany> freshCompany()
{
    auto company = std::make_unique<OrderEntryCompany>();
    inventory::FillStandardUnitsFromItems(QZDM->KQDATA);
    return company;
}

// n items without billing codes; every second one shares its first ten
// characters with the one before ("P000001-BO"), and its first try
// ("P000001-B1") is free, as with codes that end in words.
void appendItems(int n)
{
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.Open();
    TransactionGuard transaction(QZDM->KQDATA);
    for (int k = 0; k < n; ++k) {
        items.Append();
        items.FieldByName(QStringLiteral("itemcode"))
            .SetAsString(QStringLiteral("P%1-BOLT-%2").arg(k / 2, 6, 10, QLatin1Char('0')).arg(k % 2 == 0 ? "A" : "LONG"));
        items.FieldByName(QStringLiteral("itemdescription")).SetAsString(QStringLiteral("Part %1").arg(k));
        items.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("FASTEN"));
        items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1);
        items.Post();
    }
    transaction.Commit();
}

void BillingCodes(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::unique_ptr<OrderEntryCompany> company;
    for (auto _ : state) {
        state.PauseTiming();
        company.reset();
        company = freshCompany();
        appendItems(n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(inventory::GenerateAllBillingCodes(QZDM->KQDATA));
    }
    state.counters["items"] = double(n);
}

QString writeItemList(int rows)
{
    sheet::Workbook book;
    sheet::Worksheet& out = book.addSheet(QStringLiteral("Items"));
    QStringList headers = inventory::ItemListSheetHeaders();
    headers << QStringLiteral("location") << QStringLiteral("binlocation");
    for (int column = 1; column <= headers.size(); ++column)
        out.setText(1, column, headers[column - 1]);
    for (int r = 2; r <= rows + 1; ++r) {
        const QStringList cells { QStringLiteral("NEW-%1").arg(r, 6, 10, QLatin1Char('0')), QString(),
            QStringLiteral("New item %1").arg(r), QStringLiteral("0"), QStringLiteral("2.50"), QStringLiteral("EA"),
            QStringLiteral("BOX"), QStringLiteral("1"), QStringLiteral("FASTEN"), QStringLiteral("MAIN"),
            QStringLiteral("B-%1").arg(r % 100) };
        for (int column = 1; column <= cells.size(); ++column)
            out.setText(r, column, cells[column - 1]);
    }
    const QString path = benchFolder().folder.filePath(QStringLiteral("items%1.xls").arg(++benchFolder().runs));
    book.saveAs(path, sheet::FileFormat::Xls);
    return path;
}

void ItemListImport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    inventory::ItemListImportOptions options;
    options.defaultClass = QStringLiteral("FASTEN");
    options.defaultStockingUnit = QStringLiteral("EA");
    options.defaultPurchasingUnit = QStringLiteral("EA");
    options.defaultLocation = QStringLiteral("MAIN");
    options.importBins = true;
    std::unique_ptr<OrderEntryCompany> company;
    for (auto _ : state) {
        state.PauseTiming();
        company.reset();
        company = freshCompany();
        const QString path = writeItemList(rows);
        state.ResumeTiming();
        benchmark::DoNotOptimize(inventory::ImportItemList(QZDM->KQDATA, path, options));
    }
    state.counters["rows"] = double(rows);
}

// Sizes: QZ_BENCH_ITEMS (the larger item count, default 100,000) and
// QZ_BENCH_ITEM_ROWS (the larger row count, default 10,000); each also at half.
void sizesFrom(benchmark::internal::Benchmark* benchmark, const char* variable, int fallback)
{
    const int largest = qEnvironmentVariableIsSet(variable) ? qEnvironmentVariableIntValue(variable) : fallback;
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(largest / 2)->Arg(largest);
}

BENCHMARK(BillingCodes)->Apply([](benchmark::internal::Benchmark* b) { sizesFrom(b, "QZ_BENCH_ITEMS", 100000); });
BENCHMARK(ItemListImport)->Apply([](benchmark::internal::Benchmark* b) { sizesFrom(b, "QZ_BENCH_ITEM_ROWS", 10000); });

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The company's folders and settings live in a temporary folder.
    testsupport::isolateSettings();
    return bench::runChecked(argc, argv);
}
