// Special processing, the data upgrade and the backup against the raw work
// they imply, each pair run interleaved on fresh folders with both sides'
// end states compared (bench/PostingBench.h):
//   Upgrade_Layer/N   the table conversion of an older folder of N records
//                     (half of them order lines) into the empty files of
//                     this version (TableConversion)
//   Upgrade_Raw/N     the same rows copied with prepared statements, one
//                     transaction per table, each shared column's value handed
//                     from the read to the insert as it is
//                     end state: the converted files' rows
//   Steps13_Layer/N   special processing's steps 1 and 3 over N order lines
//                     and N/10 items, each with a row at a location
//   Steps13_Raw/N     one grouped query per step and the row writes
//                     end state: the items' and locations' rows
//   Backup_Layer/N    the backup of the folder of Upgrade/N (consistent copies
//                     of the stores, then the zip)
//   Backup_Raw/N      the zip layer alone over the same folder
//                     end state: the archive's files, each store by its rows
// Sizes: QZ_BENCH_UPGRADE_RECORDS (default 100,000; 1,000,000 is the goal's
// size) and QZ_BENCH_ORDER_LINES (default 100,000), each run at a tenth and
// at the whole for linearity. Folders are made below QZ_BENCH_DIR (default
// the temporary folder) and removed at the end.

#include <benchmark/benchmark.h>

#include <memory>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include "bench/EndState.h"
#include "bench/PostingBench.h"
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

// lines order lines on lines / 10 orders (every other one committed, the
// first among them, so that the smallest folder has totals on order), items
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
            insert.bindInt(2, (row + 1) % 2);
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

// The files the upgrade fills, as both sides write them.
QString UpgradeEndState(const QString& folder)
{
    return bench::StoreRows(folder, { "PODETAIL", "POHEADER", "ITMMASTR", "ITEMLOCS", "ICTRANS" });
}

QString FreshUpgradeTarget(int) { return FreshCopyOf(EmptyFolder(), QStringLiteral("upgraded")); }

void UpgradeLayer(benchmark::State& state, const QString& target)
{
    TtbDatabase source;
    source.SetDirectory(OlderFolder(int(state.range(0))));
    TtbDatabase converted;
    converted.SetDirectory(target);
    UpgradeLog log(target);
    state.ResumeTiming();
    const bool complete = TableConversion(source, converted, log).Run();
    state.PauseTiming();
    if (!complete)
        state.SkipWithError("the conversion was incomplete");
}

// Every table of the older folder that the new one has, copied column by
// column under the same name (the raw work of the conversion).
void UpgradeRaw(benchmark::State& state, const QString& target)
{
    db::SqlConnection from(
        StorePath(OlderFolder(int(state.range(0)))), db::SqlConnection::Mode::OpenExisting, 3000);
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
        db::SqlStatement& insert
            = to.cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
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
    state.PauseTiming();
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

QString FreshOrders(int lines) { return FreshCopyOf(OrderFolder(lines), QStringLiteral("steps")); }

// The totals on order the two steps set.
QString StepsEndState(const QString& folder) { return bench::StoreRows(folder, { "ITMMASTR", "ITEMLOCS" }); }

void StepsLayer(benchmark::State& state, const QString& folder)
{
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
}

void StepsRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(StorePath(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString lines = TableOf(sql, "PODETAIL");
    const QString headers = TableOf(sql, "POHEADER");
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const bool byLocation : { false, true }) {
        const QString group
            = byLocation ? QStringLiteral("d.itemcode, d.location") : QStringLiteral("d.itemcode");
        const QString target = byLocation ? TableOf(sql, "ITEMLOCS") : TableOf(sql, "ITMMASTR");
        const QString field = byLocation ? QStringLiteral("qtyonorder") : QStringLiteral("quantityonorder");
        db::StatementScope sums(
            sql.cached(QStringLiteral("SELECT %3, total(d.unitsinsum - d.unitsrecinsum) FROM %1 d JOIN %2 h"
                                      " ON h.ponumber = d.ponumber COLLATE NOCASE WHERE d.completed = 0"
                                      " AND h.committed <> 0 AND h.voided = 0 GROUP BY %3")
                           .arg(lines, headers, group)));
        db::SqlStatement& write = sql.cached(byLocation
                ? QStringLiteral(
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
    state.PauseTiming();
}

// A folder for the archive alone; the sides archive the folder of Upgrade/N.
QString FreshArchiveFolder(int)
{
    const QString folder = Scratch().filePath(QStringLiteral("archive"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QString ArchiveOf(const QString& folder) { return QDir(folder).filePath(QStringLiteral("backup.zip")); }

// Every row of every table of a store, in the order the store keeps them.
QStringList StoreTableRows(const QString& path)
{
    db::SqlConnection sql(path, db::SqlConnection::Mode::OpenExisting, 3000);
    QStringList tables;
    {
        db::StatementScope names(
            sql.cached(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")));
        while (names->step())
            tables << names->column(0).toString();
    }
    QStringList lines;
    for (const QString& table : tables) {
        db::StatementScope rows(
            sql.cached(QStringLiteral("SELECT * FROM %1").arg(db::quoteIdentifier(table))));
        const int columns = sqlite3_column_count(rows->raw());
        while (rows->step()) {
            QStringList cells;
            for (int column = 0; column < columns; ++column)
                cells << rows->column(column).toString();
            lines << table + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
        }
    }
    return lines;
}

// The archive's files by name: a store by its rows (a consistent copy need
// not keep the file's bytes), any other file by its bytes' digest.
QString ArchiveEndState(const QString& folder)
{
    QTemporaryDir unpacked;
    zip::extractAll(ArchiveOf(folder), unpacked.path());
    const QDir dir(unpacked.path());
    QStringList lines;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QStringLiteral(".qzdb"), Qt::CaseInsensitive)) {
            lines << name + QLatin1Char(':') << StoreTableRows(dir.filePath(name));
            continue;
        }
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        lines << name + QLatin1Char(':')
                + QString::fromLatin1(
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return lines.join(QLatin1Char('\n'));
}

void BackupLayer(benchmark::State& state, const QString& folder)
{
    const QString source = OlderFolder(int(state.range(0)));
    state.ResumeTiming();
    BackUpFolder(source, ArchiveOf(folder));
    state.PauseTiming();
}

// The folder's data files zipped as they are (the stores and the version
// file; not the record-lock file, which belongs to running programs).
void BackupRaw(benchmark::State& state, const QString& folder)
{
    const QString source = OlderFolder(int(state.range(0)));
    state.ResumeTiming();
    zip::archiveFolder(ArchiveOf(folder), source, { QStringLiteral("*.qzdb"), QStringLiteral("*.ver") });
    state.PauseTiming();
}

bench::Sizes TenthAndWhole(const char* variable, int fallback)
{
    const int size = SizeFrom(variable, fallback);
    return bench::sizes({ size / 10, size });
}

const bool registered = bench::registerPair({ "Upgrade", bench::bySize(FreshUpgradeTarget), UpgradeLayer,
                            UpgradeRaw, UpgradeEndState, TenthAndWhole("QZ_BENCH_UPGRADE_RECORDS", 100000) })
    && bench::registerPair({ "Steps13", bench::bySize(FreshOrders), StepsLayer, StepsRaw, StepsEndState,
        TenthAndWhole("QZ_BENCH_ORDER_LINES", 100000) })
    && bench::registerPair({ "Backup", bench::bySize(FreshArchiveFolder), BackupLayer, BackupRaw,
        ArchiveEndState, TenthAndWhole("QZ_BENCH_UPGRADE_RECORDS", 100000) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv, InstallTableDefinitions); }
