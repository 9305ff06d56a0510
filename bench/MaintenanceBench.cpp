// Special processing, the data upgrade and the backup against the raw work
// they imply, each pair run interleaved (RatioReporter.h):
//   Upgrade_Layer/N   the table conversion of an older folder of N records
//                     (half of them order lines) into the empty files of
//                     this version (TableConversion)
//   Upgrade_Raw/N     the same rows copied with prepared statements, one
//                     transaction per table, each shared column's value handed
//                     from the read to the insert as it is
//   Steps13_Layer/N   special processing's steps 1 and 3 over N order lines
//                     and N/10 items, each with a row at a location
//   Steps13_Raw/N     one grouped query per step and the row writes
//   Backup_Layer/N    the backup of the folder of Upgrade/N (consistent copies
//                     of the stores, then the zip)
//   Backup_Raw/N      the zip layer alone over the same folder
// Sizes: QZ_BENCH_UPGRADE_RECORDS (default 100,000; 1,000,000 is the goal's
// size) and QZ_BENCH_ORDER_LINES (default 100,000), each run at a tenth and
// at the whole for linearity. Folders are made below QZ_BENCH_DIR (default
// the temporary folder) and removed at the end.

#include <benchmark/benchmark.h>

#include <memory>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench/RatioReporter.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/DataChecks.h"
#include "maintenance/TableConversion.h"
#include "maintenance/UpgradeLog.h"
#include "maintenance/tools/OlderDataFolder.h"
#include "platform/db/Alias.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/zip/Zip.h"
#include "tables/DataFolderFiles.h"
#include "tables/TableDefinitions.h"

namespace {

int SizeFrom(const char* variable, int fallback)
{
    const int value = qEnvironmentVariableIntValue(variable);
    return value > 0 ? value : fallback;
}

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir(
        qEnvironmentVariable("QZ_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/qzbench-XXXXXX"));
    return dir;
}

// The documents store of a folder (platform/db/DatabaseFolder.h names it; its
// namespace shares the name of the program's data folder setting).
QString StorePath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("documents.qzdb")); }

QString TableOf(db::SqlConnection& sql, const char* file)
{
    db::StatementScope statement(
        sql.cached(QStringLiteral("SELECT location FROM qz_file WHERE name = ? COLLATE NOCASE")));
    statement->bindText(1, QByteArray(file));
    if (!statement->step())
        throw Exception(QStringLiteral("No file ") + QLatin1String(file));
    return db::quoteIdentifier(statement->column(0).toString());
}

// Rows of a file written with one prepared statement in one transaction.
void Fill(db::SqlConnection& sql, const char* file, const QString& columns, int rows,
    const std::function<void(db::SqlStatement&, int)>& bind)
{
    const int count = int(columns.count(QLatin1Char(',')) + 1);
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    db::SqlStatement& insert
        = sql.cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(TableOf(sql, file), columns, marks.join(QLatin1Char(','))));
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (int row = 0; row < rows; ++row) {
        db::StatementScope scope(insert);
        bind(*scope, row);
        scope->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

QByteArray Code(const char* prefix, int number) { return QByteArray(prefix) + QByteArray::number(number); }

// lines order lines on lines / 10 orders (every other one committed), items
// items with a row each at a location, and stock transactions up to records.
void FillOrders(const QString& folder, int records, int lines, int items)
{
    db::SqlConnection sql(StorePath(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const int orders = qMax(1, lines / 10);
    Fill(sql, "PODETAIL",
        QStringLiteral("polineno, ponumber, itemcode, location, unitsinsum, revqtyordered, conversionfactor"),
        lines, [&](db::SqlStatement& insert, int row) {
            insert.bindInt(1, row + 1);
            insert.bindText(2, Code("PO", row % orders));
            insert.bindText(3, Code("ITEM", row % items));
            insert.bindText(4, QByteArrayLiteral("MAIN"));
            insert.bindDouble(5, 2);
            insert.bindDouble(6, 2);
            insert.bindDouble(7, 1);
        });
    Fill(sql, "POHEADER", QStringLiteral("ponumber, committed"), orders,
        [](db::SqlStatement& insert, int row) {
            insert.bindText(1, Code("PO", row));
            insert.bindInt(2, row % 2);
        });
    Fill(sql, "ITMMASTR", QStringLiteral("itemcode"), items,
        [](db::SqlStatement& insert, int row) { insert.bindText(1, Code("ITEM", row)); });
    Fill(sql, "ITEMLOCS", QStringLiteral("itemcode, location"), items, [](db::SqlStatement& insert, int row) {
        insert.bindText(1, Code("ITEM", row));
        insert.bindText(2, QByteArrayLiteral("MAIN"));
    });
    const int rest = records - lines - orders - 2 * items;
    if (rest > 0)
        Fill(sql, "ICTRANS", QStringLiteral("counter, itemcode, location, date"), rest,
            [&](db::SqlStatement& insert, int row) {
                insert.bindInt(1, row + 1);
                insert.bindText(2, Code("ITEM", row % items));
                insert.bindText(3, QByteArrayLiteral("MAIN"));
                insert.bindInt(4, 2460000 + row % 1000);
            });
}

QString EmptyFolder()
{
    static const QString folder = [] {
        const QString made = Scratch().filePath(QStringLiteral("empty"));
        tables::createDataFiles(made);
        return made;
    }();
    return folder;
}

QString FreshCopyOf(const QString& folder, const QString& name)
{
    const QString copy = Scratch().filePath(name);
    QDir(copy).removeRecursively();
    QDir().mkpath(copy);
    for (const QString& file : QDir(folder).entryList(QDir::Files))
        QFile::copy(QDir(folder).filePath(file), QDir(copy).filePath(file));
    return copy;
}

QString OlderFolder(int records)
{
    static std::map<int, QString> made;
    auto found = made.find(records);
    if (found != made.end())
        return found->second;
    const QString folder = Scratch().filePath(QStringLiteral("older-%1").arg(records));
    olderdata::CreateOlderDataFolder(folder);
    FillOrders(folder, records, records / 2, qMax(1, records / 10));
    return made.emplace(records, folder).first->second;
}

void Upgrade_Layer(benchmark::State& state)
{
    const QString older = OlderFolder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = FreshCopyOf(EmptyFolder(), QStringLiteral("upgraded"));
        TtbDatabase source;
        source.SetDirectory(older);
        TtbDatabase converted;
        converted.SetDirectory(target);
        UpgradeLog log(target);
        state.ResumeTiming();
        if (!TableConversion(source, converted, log).Run())
            state.SkipWithError("the conversion was incomplete");
    }
    state.counters["records"] = double(state.range(0));
}

// Every table of the older folder that the new one has, copied column by
// column under the same name (the raw work of the conversion).
void Upgrade_Raw(benchmark::State& state)
{
    const QString older = OlderFolder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = FreshCopyOf(EmptyFolder(), QStringLiteral("copied"));
        db::SqlConnection from(StorePath(older), db::SqlConnection::Mode::OpenExisting, 3000);
        db::SqlConnection to(StorePath(target), db::SqlConnection::Mode::OpenExisting, 3000);
        state.ResumeTiming();
        for (const char* file : { "PODETAIL", "POHEADER", "ITMMASTR", "ITEMLOCS", "ICTRANS" }) {
            const QString sourceTable = TableOf(from, file);
            const QString targetTable = TableOf(to, file);
            QStringList shared;
            {
                db::StatementScope columns(
                    to.cached(QStringLiteral("SELECT name FROM pragma_table_info(%1)")
                                  .arg(QStringLiteral("'") + targetTable.mid(1, targetTable.size() - 2)
                                      + QStringLiteral("'"))));
                QStringList targetColumns;
                while (columns->step())
                    targetColumns << columns->column(0).toString();
                db::StatementScope sourceColumns(
                    from.cached(QStringLiteral("SELECT name FROM pragma_table_info(%1)")
                                    .arg(QStringLiteral("'") + sourceTable.mid(1, sourceTable.size() - 2)
                                        + QStringLiteral("'"))));
                while (sourceColumns->step()) {
                    const QString name = sourceColumns->column(0).toString();
                    if (name != QLatin1String("_qz_rid") && targetColumns.contains(name, Qt::CaseInsensitive))
                        shared << db::quoteIdentifier(name);
                }
            }
            QStringList marks;
            for (int i = 0; i < shared.size(); ++i)
                marks << QStringLiteral("?");
            db::StatementScope read(from.cached(QStringLiteral("SELECT %1 FROM %2 ORDER BY _qz_rid")
                                                    .arg(shared.join(QLatin1Char(',')), sourceTable)));
            db::SqlStatement& insert = to.cached(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(targetTable, shared.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            to.exec(QStringLiteral("BEGIN IMMEDIATE"));
            while (read->step()) {
                db::StatementScope write(insert);
                for (int i = 0; i < int(shared.size()); ++i)
                    sqlite3_bind_value(write->raw(), i + 1, sqlite3_column_value(read->raw(), i));
                write->step();
            }
            to.exec(QStringLiteral("COMMIT"));
        }
    }
    state.counters["records"] = double(state.range(0));
}

QString OrderFolder(int lines)
{
    static std::map<int, QString> made;
    auto found = made.find(lines);
    if (found != made.end())
        return found->second;
    const QString folder = FreshCopyOf(EmptyFolder(), QStringLiteral("orders-%1").arg(lines));
    FillOrders(folder, 0, lines, qMax(1, lines / 10));
    return made.emplace(lines, folder).first->second;
}

void Steps13_Layer(benchmark::State& state)
{
    const QString orders = OrderFolder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshCopyOf(orders, QStringLiteral("steps"));
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        {
            QFile spVer(QDir(folder).filePath(QStringLiteral("sp.ver")));
            spVer.open(QIODevice::WriteOnly);
            spVer.write("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
        }
        auto data = std::make_unique<TQZDM>();
        state.ResumeTiming();
        SpecialProcessing steps(*data, false);
        steps.RunStep(1);
        steps.RunStep(3);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
}

void Steps13_Raw(benchmark::State& state)
{
    const QString orders = OrderFolder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshCopyOf(orders, QStringLiteral("steps"));
        db::SqlConnection sql(StorePath(folder), db::SqlConnection::Mode::OpenExisting, 3000);
        const QString lines = TableOf(sql, "PODETAIL");
        const QString headers = TableOf(sql, "POHEADER");
        state.ResumeTiming();
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const bool byLocation : { false, true }) {
            const QString group
                = byLocation ? QStringLiteral("d.itemcode, d.location") : QStringLiteral("d.itemcode");
            const QString target = byLocation ? TableOf(sql, "ITEMLOCS") : TableOf(sql, "ITMMASTR");
            const QString field
                = byLocation ? QStringLiteral("qtyonorder") : QStringLiteral("quantityonorder");
            db::StatementScope sums(sql.cached(
                QStringLiteral("SELECT %3, total(d.unitsinsum - d.unitsrecinsum) FROM %1 d JOIN %2 h"
                               " ON h.ponumber = d.ponumber COLLATE NOCASE WHERE d.completed = 0"
                               " AND h.committed <> 0 AND h.voided = 0 GROUP BY %3")
                    .arg(lines, headers, group)));
            db::SqlStatement& write = sql.cached(
                byLocation ? QStringLiteral(
                    "UPDATE %1 SET %2 = ? WHERE itemcode = ? COLLATE NOCASE AND location = ? COLLATE NOCASE")
                                 .arg(target, field)
                           : QStringLiteral("UPDATE %1 SET %2 = ? WHERE itemcode = ? COLLATE NOCASE")
                                 .arg(target, field));
            while (sums->step()) {
                db::StatementScope update(write);
                update->bindDouble(1, sums->columnDouble(byLocation ? 2 : 1));
                update->bind(2, sums->column(0));
                if (byLocation)
                    update->bind(3, sums->column(1));
                update->step();
            }
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.counters["lines"] = double(state.range(0));
}

void Backup_Layer(benchmark::State& state)
{
    const QString folder = OlderFolder(int(state.range(0)));
    const QString archive = Scratch().filePath(QStringLiteral("backup.zip"));
    for (auto _ : state)
        BackUpFolder(folder, archive);
    state.counters["records"] = double(state.range(0));
}

void Backup_Raw(benchmark::State& state)
{
    const QString folder = OlderFolder(int(state.range(0)));
    const QString archive = Scratch().filePath(QStringLiteral("zipped.zip"));
    for (auto _ : state)
        zip::archiveFolder(archive, folder, { QStringLiteral("*.qzdb") });
    state.counters["records"] = double(state.range(0));
}

void RecordSizes(benchmark::internal::Benchmark* benchmark)
{
    const int records = SizeFrom("QZ_BENCH_UPGRADE_RECORDS", 100000);
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(records / 10)->Arg(records);
}

void LineSizes(benchmark::internal::Benchmark* benchmark)
{
    const int lines = SizeFrom("QZ_BENCH_ORDER_LINES", 100000);
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(lines / 10)->Arg(lines);
}

BENCHMARK(Upgrade_Layer)->Apply(RecordSizes);
BENCHMARK(Upgrade_Raw)->Apply(RecordSizes);
BENCHMARK(Steps13_Layer)->Apply(LineSizes);
BENCHMARK(Steps13_Raw)->Apply(LineSizes);
BENCHMARK(Backup_Layer)->Apply(RecordSizes);
BENCHMARK(Backup_Raw)->Apply(RecordSizes);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstallTableDefinitions();
    return bench::runWithRatios(argc, argv, { { "_Layer", "_Raw" } });
}
