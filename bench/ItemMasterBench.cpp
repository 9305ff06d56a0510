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
//
// After each run its end state is checked, untimed; a wrong one stops the
// benchmark with an error: every item then holds a billing code of its own,
// and each made here the one the rules give it; every row of the list is an
// item with its fields, and its location with its bin.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>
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

QString benchItemCode(int k)
{
    return QStringLiteral("P%1-BOLT-%2").arg(k / 2, 6, 10, QLatin1Char('0')).arg(k % 2 == 0 ? "A" : "LONG");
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
        items.FieldByName(QStringLiteral("itemcode")).SetAsString(benchItemCode(k));
        items.FieldByName(QStringLiteral("itemdescription")).SetAsString(QStringLiteral("Part %1").arg(k));
        items.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("FASTEN"));
        items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1);
        items.Post();
    }
    transaction.Commit();
}

// What is wrong with the billing codes after the generation; empty when
// nothing is. An item made here takes its code's first ten characters, or,
// where the item before took them, the first nine and "1".
QString wrongBillingCodes(int n)
{
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.SetIndexFieldNames(QStringLiteral("itemcode"));
    items.Open();
    QSet<QString> codes;
    for (items.First(); !items.Eof(); items.Next()) {
        const QString code = items.FieldByName(QStringLiteral("reference")).AsString().trimmed().toUpper();
        const QString item = items.FieldByName(QStringLiteral("itemcode")).AsString();
        if (code.isEmpty())
            return item + QStringLiteral(" has no billing code");
        if (codes.contains(code))
            return item + QStringLiteral(" shares its billing code ") + code;
        codes.insert(code);
    }
    for (int k = 0; k < n; ++k) {
        const QString item = benchItemCode(k);
        const QString expected = k % 2 == 0 ? item.left(10) : item.left(9) + QLatin1Char('1');
        if (!items.FindKey({ item }))
            return item + QStringLiteral(" is missing");
        if (items.FieldByName(QStringLiteral("reference")).AsString() != expected)
            return item + QStringLiteral(" has billing code ")
                + items.FieldByName(QStringLiteral("reference")).AsString();
    }
    return {};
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
        state.PauseTiming();
        if (const QString wrong = wrongBillingCodes(n); !wrong.isEmpty()) {
            state.SkipWithError(wrong.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = double(n);
}

QString newItemCode(int row) { return QStringLiteral("NEW-%1").arg(row, 6, 10, QLatin1Char('0')); }

QString writeItemList(int rows)
{
    sheet::Workbook book;
    sheet::Worksheet& out = book.addSheet(QStringLiteral("Items"));
    QStringList headers = inventory::ItemListSheetHeaders();
    headers << QStringLiteral("location") << QStringLiteral("binlocation");
    for (int column = 1; column <= headers.size(); ++column)
        out.setText(1, column, headers[column - 1]);
    for (int r = 2; r <= rows + 1; ++r) {
        const QStringList cells { newItemCode(r), QString(), QStringLiteral("New item %1").arg(r),
            QStringLiteral("0"), QStringLiteral("2.50"), QStringLiteral("EA"), QStringLiteral("BOX"),
            QStringLiteral("1"), QStringLiteral("FASTEN"), QStringLiteral("MAIN"),
            QStringLiteral("B-%1").arg(r % 100) };
        for (int column = 1; column <= cells.size(); ++column)
            out.setText(r, column, cells[column - 1]);
    }
    const QString path = benchFolder().folder.filePath(QStringLiteral("items%1.xls").arg(++benchFolder().runs));
    book.saveAs(path, sheet::FileFormat::Xls);
    return path;
}

// What is wrong with the items after the import of rows rows; empty when
// nothing is.
QString wrongImportedItems(int rows, const inventory::ItemListImportCounts& counts)
{
    if (counts.dataRows != rows)
        return QStringLiteral("%1 rows read of %2").arg(counts.dataRows).arg(rows);
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.SetIndexFieldNames(QStringLiteral("itemcode"));
    items.Open();
    TtbTable stock(&QZDM->KQDATA);
    stock.SetTableName(QStringLiteral("itemlocs"));
    stock.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    stock.Open();
    const auto text = [](TDataSet& table, const char* field) {
        return table.FieldByName(QLatin1String(field)).AsString();
    };
    for (int r = 2; r <= rows + 1; ++r) {
        const QString item = newItemCode(r);
        if (!items.FindKey({ item }))
            return item + QStringLiteral(" was not imported");
        const QString got = QStringList { text(items, "itemdescription"), text(items, "stockinguom"),
            text(items, "class"), text(items, "costingmethod"),
            QString::number(items.FieldByName(QStringLiteral("mostrecentcost")).AsFloat()) }
                                .join(u'|');
        if (got != QStringLiteral("New item %1|EA|FASTEN|1|2.5").arg(r))
            return item + QStringLiteral(": ") + got;
        if (!stock.FindKey({ item, QStringLiteral("MAIN") }))
            return item + QStringLiteral(" has no stock row at MAIN");
        if (text(stock, "binlocation") != QStringLiteral("B-%1").arg(r % 100))
            return item + QStringLiteral(" is in bin ") + text(stock, "binlocation");
    }
    return {};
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
        const inventory::ItemListImportCounts counts = inventory::ImportItemList(QZDM->KQDATA, path, options);
        state.PauseTiming();
        if (const QString wrong = wrongImportedItems(rows, counts); !wrong.isEmpty()) {
            state.SkipWithError(wrong.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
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
