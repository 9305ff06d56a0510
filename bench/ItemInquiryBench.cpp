// The item inquiry and the issues-by-job and issues-by-equipment windows'
// data over 100,000 items with 1,000,000 stock transactions against 100
// items with 1,000 (ten transactions an item at MAIN, each item's ten charged
// to one job and one piece of equipment, one archived transaction an item):
//   ItemOpen      the inquiry opened on the first item, its location's
//                 transactions and its archive read
//   ItemSearch    the incremental search typed to an item in the middle of
//                 the list, its transactions and archive read
//   JobOpen       the issues-by-job window's data opened on the first job of
//                 the host list, its transactions read
//   JobSearch     the host list located to a job in the middle, its
//                 transactions read
//   EquipSearch   the same by equipment
// Each pair's ratio is printed at the end (bench/RatioReporter.h): every
// read goes through a key, so the large file should cost about what the
// small one does.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QCoreApplication>

#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "inventory/IssuesByMasterData.h"
#include "inventory/ItemInquiryData.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Sqlite.h"

namespace {

// The inserts and the row counts the benchmarks check both use this number: 100,000 items times 10
// gives the 1,000,000 transactions of the large folder.
constexpr int kTransactionsPerItem = 10;

// Seven digits with leading zeros keep the codes equally long, so that text order is number order:
// 1 gives "IT0000001" and stands first, 50000 gives "IT0050000".
QString itemCode(int n) { return QStringLiteral("IT%1").arg(n, 7, 10, QLatin1Char('0')); }
// Host codes are right-justified in ten characters.
QString jobCode(int n) { return QStringLiteral("%1").arg(QStringLiteral("J%1").arg(n), 10); }
// 7 gives eight spaces and "E7". The spaces belong to the value, so inserts, host list and
// searches must all take their codes from here.
QString equipmentCode(int n) { return QStringLiteral("%1").arg(QStringLiteral("E%1").arg(n), 10); }

// Raw inserts, the file's indexes dropped meanwhile and made again at the
// end (far quicker than keeping them up to date row by row).
void fillItems(const QString& folder, int items)
{
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // SQLite then does not wait for the disk. A power cut could spoil the file, which matters
    // little for a copy made for the benchmark.
    sql.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // One transaction spans the dropping of the indexes, all the inserts and the making of the
    // indexes, up to the COMMIT at the end. Without it each insert would be a transaction of its
    // own.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QStringList indexes;
    {
        // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no sql text and cannot
        // be dropped, so they are left out. The list is read to its end in a block of its own
        // because SQLite refuses to drop an index while a select is still running.
        db::StatementScope read(sql.cached(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")));
        while (read->step())
            indexes << read->column(0).toString() + u'\n' + read->column(1).toString();
    }
    for (const QString& index : indexes)
        sql.exec(QStringLiteral("DROP INDEX ") + db::quoteIdentifier(index.section(u'\n', 0, 0)));
    db::SqlStatement& item = sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, itemdescription, class, "
                                                       "quantityonhand, valueonhand) VALUES (?, ?, 'LUMBER', 10, 25)")
                                            .arg(bench::tableOf(sql, "itmmastr")));
    // MAIN is an item's only location, so its row carries the same quantity of 10 and value of 25
    // as the item's own.
    db::SqlStatement& location = sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, "
                                                           "valueonhand) VALUES (?, 'MAIN', 10, 25)")
                                                .arg(bench::tableOf(sql, "itemlocs")));
    // The four parameters are, in order, counter, item code, job and equipment; the constants
    // between them take no parameter number. An item's ten rows together come to a quantity of -10
    // and a cost of -25.
    db::SqlStatement& transaction = sql.cached(
        QStringLiteral("INSERT INTO %1 (counter, kqupdate, itemcode, location, transactiontype, job, costcode, extra, "
                       "equipment, quantity, cost) VALUES (?, 'T', ?, 'MAIN', 2, ?, '1-100', '', ?, -1, -2.5)")
            .arg(bench::tableOf(sql, "ictrans")));
    db::SqlStatement& archived = sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, location, transactiontype, "
                                                           "quantity, cost) VALUES (?, 'MAIN', 1, 5, 12.5)")
                                                .arg(bench::tableOf(sql, "ictranhist")));
    // Runs on across items and is not restarted for each, so no two transactions share a number:
    // with ten an item, the third item's begin at 21.
    int counter = 0;
    for (int n = 1; n <= items; ++n) {
        const QByteArray code = itemCode(n).toUtf8();
        item.bindText(1, code);
        item.bindText(2, QByteArrayLiteral("2x6x10 SPF framing lumber"));
        item.step();
        // A SQLite statement that has been stepped must be reset before new values can be bound to
        // it for the next row.
        item.reset();
        location.bindText(1, code);
        location.step();
        location.reset();
        for (int t = 1; t <= kTransactionsPerItem; ++t) {
            transaction.bindInt(1, ++counter);
            transaction.bindText(2, code);
            // Item n goes to job n and equipment n, so each job and each piece of equipment has
            // exactly ten transactions, the number the issues benchmarks check.
            transaction.bindText(3, jobCode(n).toUtf8());
            transaction.bindText(4, equipmentCode(n).toUtf8());
            transaction.step();
            transaction.reset();
        }
        archived.bindText(1, code);
        archived.step();
        archived.reset();
    }
    // Everything after the first line break is the index's statement, so one written over several
    // lines comes back whole.
    for (const QString& index : indexes)
        sql.exec(index.section(u'\n', 1));
    sql.exec(QStringLiteral("COMMIT"));
}

const QString& folderOf(int items)
{
    // One folder for each size, filled on the first call and shared by the benchmarks after that.
    // The returned reference stays good because a std::map does not move its entries when others
    // are added.
    static std::map<int, QString> folders;
    QString& folder = folders[items];
    if (folder.isEmpty()) {
        folder = bench::emptyFolderCopy();
        fillItems(folder, items);
    }
    return folder;
}

// The host's job or equipment list: one record an item's code number.
TClientDataSet& hostListOf(inventory::IssuesByMaster window, int items)
{
    // The lists live until the program ends and are shared between benchmarks, so a list keeps the
    // position the last user left it in. Whoever needs a certain record must move there first.
    static std::map<std::pair<inventory::IssuesByMaster, int>, std::unique_ptr<TClientDataSet>> lists;
    std::unique_ptr<TClientDataSet>& list = lists[{ window, items }];
    if (!list) {
        const bool job = window == inventory::IssuesByMaster::Job;
        const QString code = job ? QStringLiteral("JOB") : QStringLiteral("EQUIP");
        const QString description = job ? QStringLiteral("JDESC") : QStringLiteral("EDESC");
        list = std::make_unique<TClientDataSet>();
        list->AddFieldDef(code, TFieldType::ftString, 10);
        list->AddFieldDef(description, TFieldType::ftString, 30);
        list->AddIndex(QStringLiteral("byCode"), code, ixCaseInsensitive);
        list->CreateDataSet();
        for (int n = 1; n <= items; ++n) {
            list->Append();
            list->FieldByName(code).SetAsString(job ? jobCode(n) : equipmentCode(n));
            list->FieldByName(description).SetAsString(QStringLiteral("Site works"));
            list->Post();
        }
        list->SetIndexFieldNames(code);
    }
    return *list;
}

// Counts by walking from the first row to the last, so the rows are really read within the timed
// part. The set is left at its end, not where it stood before.
int rowsOf(TDataSet& rows)
{
    int count = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        ++count;
    return count;
}

// The database is declared before the data that is built on it, so it is made first and destroyed
// last. The constructor sets the directory, which has to happen before Open.
struct ItemInquiry {
    TtbDatabase database;
    inventory::ItemInquiryData data { database };

    explicit ItemInquiry(int items) { database.SetDirectory(folderOf(items)); }

    bool readsTheItem(const QString& wanted)
    {
        return data.ICMaster.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == wanted
            && rowsOf(data.ICTrans) == kTransactionsPerItem && rowsOf(data.ICHistTrans) == 1
            && rowsOf(data.ICLocs) == 1;
    }
};

void openItems(benchmark::State& state, int items)
{
    for (auto _ : state) {
        auto inquiry = std::make_unique<ItemInquiry>(items);
        inquiry->data.Open();
        if (!inquiry->readsTheItem(itemCode(1)))
            state.SkipWithError("the inquiry did not read the first item's rows");
        // Taking the inquiry down is not timed; making it, opening it and reading its rows are.
        state.PauseTiming();
        inquiry.reset();
        state.ResumeTiming();
    }
}

void searchItems(benchmark::State& state, int items)
{
    ItemInquiry inquiry(items);
    inquiry.data.Open();
    const QString wanted = itemCode(items / 2);
    for (auto _ : state) {
        // The inquiry is kept from pass to pass, so the text typed in the last pass has to go
        // before the code's nine characters are typed again.
        inquiry.data.ClearSearch();
        for (const QChar key : wanted)
            inquiry.data.TypeSearchKey(key);
        if (!inquiry.readsTheItem(wanted))
            state.SkipWithError("the search missed the item or its rows");
    }
}

struct Issues {
    TtbDatabase database;
    inventory::IssuesByMasterData data;

    // The host list is only referred to here and outlives this object; the database and the
    // window's data are new each time.
    Issues(inventory::IssuesByMaster window, int items)
        : data(window, hostListOf(window, items), database)
    {
        database.SetDirectory(folderOf(items));
    }
};

void openIssues(benchmark::State& state, int items)
{
    for (auto _ : state) {
        auto issues = std::make_unique<Issues>(inventory::IssuesByMaster::Job, items);
        // The shared list may stand anywhere after an earlier benchmark, and Open is to read the
        // first job's transactions.
        issues->data.Master.First();
        issues->data.Open();
        if (rowsOf(issues->data.ICTrans) != kTransactionsPerItem)
            state.SkipWithError("the window did not read the first job's transactions");
        state.PauseTiming();
        issues->data.ICTrans.Close();
        issues.reset();
        state.ResumeTiming();
    }
}

void searchIssues(benchmark::State& state, inventory::IssuesByMaster window, int items)
{
    Issues issues(window, items);
    issues.data.Open();
    const bool job = window == inventory::IssuesByMaster::Job;
    const QString wanted = job ? jobCode(items / 2) : equipmentCode(items / 2);
    for (auto _ : state) {
        // Moves off the record found in the last pass, so that each locate has a way to go, from
        // the first record to number 50 of 100 or 50,000 of 100,000.
        issues.data.Master.First();
        // The locate comes first, since the rows counted belong to the record it finds. The
        // description was stored with the item and not with the transaction, so a filled ItemDesc
        // shows that the item was looked up too.
        if (!issues.data.LocateMaster(issues.data.CodeField(), wanted)
            || rowsOf(issues.data.ICTrans) != kTransactionsPerItem
            || issues.data.ICTrans.FieldByName(QStringLiteral("ItemDesc")).AsString().isEmpty())
            state.SkipWithError("the locate missed the record or its transactions");
    }
}

// The endings _Items100000 and _Items100 pair the results for the ratios. They must match those
// given to runWithRatios in main, and the part before them must be the same in both names.
void ItemOpen_Items100000(benchmark::State& state) { openItems(state, 100000); }
void ItemOpen_Items100(benchmark::State& state) { openItems(state, 100); }
void ItemSearch_Items100000(benchmark::State& state) { searchItems(state, 100000); }
void ItemSearch_Items100(benchmark::State& state) { searchItems(state, 100); }
void JobOpen_Items100000(benchmark::State& state) { openIssues(state, 100000); }
void JobOpen_Items100(benchmark::State& state) { openIssues(state, 100); }
void JobSearch_Items100000(benchmark::State& state) { searchIssues(state, inventory::IssuesByMaster::Job, 100000); }
void JobSearch_Items100(benchmark::State& state) { searchIssues(state, inventory::IssuesByMaster::Job, 100); }
void EquipSearch_Items100000(benchmark::State& state)
{
    searchIssues(state, inventory::IssuesByMaster::Equipment, 100000);
}
void EquipSearch_Items100(benchmark::State& state) { searchIssues(state, inventory::IssuesByMaster::Equipment, 100); }

BENCHMARK(ItemOpen_Items100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemOpen_Items100)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSearch_Items100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSearch_Items100)->Unit(benchmark::kMillisecond);
BENCHMARK(JobOpen_Items100000)->Unit(benchmark::kMillisecond);
BENCHMARK(JobOpen_Items100)->Unit(benchmark::kMillisecond);
BENCHMARK(JobSearch_Items100000)->Unit(benchmark::kMillisecond);
BENCHMARK(JobSearch_Items100)->Unit(benchmark::kMillisecond);
BENCHMARK(EquipSearch_Items100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EquipSearch_Items100)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Made before the clock runs; the tests' run takes the small folder only.
    for (const int items : { 100, 100000 }) {
        // The sizes go upwards, so stopping here leaves the small folder and its lists made.
        if (items > 100 && bench::smallestOnly())
            break;
        folderOf(items);
        for (const auto window : { inventory::IssuesByMaster::Job, inventory::IssuesByMaster::Equipment })
            hostListOf(window, items);
    }
    return bench::runWithRatios(argc, argv, { { "_Items100000", "_Items100" } });
}
