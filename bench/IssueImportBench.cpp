// The issue import of a file of n lines (average-cost items at MAIN, ten
// items in turn), a batch of each 10,000 (a batch counts at most 32,767),
// against the raw SQLite writes it implies: each batch, each line priced
// from its item location's average cost with its extended cost and
// unrounded issue value, each batch's count and value, in one transaction. Both sides read the file; both must end with the same
// rows of the batch and line files, column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "inventory/IssueImport.h"
#include "platform/db/Alias.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/os/OpenedImportFile.h"

namespace {

using bench::storeOf;
using bench::tableOf;

constexpr int kItems = 10;
const QDate kIssued { 2026, 12, 3 };

// The lines of one batch: a batch's count of lines is a small integer.
constexpr int kBatchLines = 10000;

QByteArray importItem(int i) { return QByteArray("IT") + QByteArray::number(100 + i % kItems); }

// Ten items at MAIN with 10 on hand worth 20.00, and the import file beside the store.
const QString& importFolder(int lines)
{
    static std::map<int, QString> folders;
    auto [known, added] = folders.emplace(lines, QString());
    if (!added)
        return known->second;
    known->second = bench::emptyFolderCopy();
    db::SqlConnection sql(storeOf(known->second), db::SqlConnection::Mode::OpenExisting, 3000);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    sql.exec(QStringLiteral("INSERT INTO %1 (location) VALUES ('MAIN')").arg(tableOf(sql, "location")));
    for (int i = 0; i < kItems; ++i) {
        sql.exec(QStringLiteral("INSERT INTO %1 (itemcode, itemdescription, costingmethod, mostrecentcost, stockinguom) "
                                "VALUES ('%2', 'Bench item', 1, 2.5, 'EA')")
                     .arg(tableOf(sql, "itmmastr"), QString::fromLatin1(importItem(i))));
        sql.exec(QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand) VALUES ('%2', 'MAIN', 10, 20)")
                     .arg(tableOf(sql, "itemlocs"), QString::fromLatin1(importItem(i))));
    }
    sql.exec(QStringLiteral("COMMIT"));
    QFile file(QDir(known->second).filePath(QStringLiteral("issues.txt")));
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream out(&file);
    for (int i = 0; i < lines; ++i) {
        if (i % kBatchLines == 0)
            out << "I,Bench batch,12/01/2026,12/02/2026\n";
        out << "IL,MAIN," << importItem(i) << ",4,EA,Issue,1,,,,,,,R1,12/03/2026\n";
    }
    return known->second;
}

QString freshCopy(int lines) { return bench::freshCopyOf(importFolder(lines)); }

// The stored rows and the text files the import leaves beside its file
// (the skipped and rejected records, its own file gone), names and contents.
QString endState(const QString& folder)
{
    // The record of the file taken is forgotten once the file is gone: the
    // raw side, which removes it as well, has none to write.
    QString state = bench::StoreRows(folder, { "icissuesbtch", "icissue", "itemlocs", "implines" });
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("*.txt"), QStringLiteral("*.TXT") }, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        state += QLatin1Char('\n') + name + QLatin1Char(':') + QString::fromUtf8(file.readAll());
    }
    return state;
}

QString importPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("issues.txt")); }

void importThroughLayer(benchmark::State& state, const QString& folder)
{
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    SessionUserName = QStringLiteral("BENCH");
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    // A fresh copy of the file, made moments before: taken at once, as a
    // file that has stood still is, the wait left unmeasured.
    OpenedImportFile::QuietPeriod = {};
    QZDM = std::make_unique<TQZDM>();
    {
        inventory::IssueImport import(*QZDM);
        state.ResumeTiming();
        import.Write(importPath(folder), import.Check(importPath(folder)));
        state.PauseTiming();
    }
    QZDM.reset();
}

[[gnu::noinline]] void importRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& batch = sql.cached(
        QStringLiteral("INSERT INTO %1 (batchno, description, operator, batchdate, accountingdate, status, locked, "
                       "noofentries, batchvalue) VALUES (?3, 'Bench batch', 'BENCH', %2, %3, 0, 0, ?1, ?2)")
            .arg(tableOf(sql, "icissuesbtch"))
            .arg(QDate(2026, 12, 1).toJulianDay())
            .arg(QDate(2026, 12, 2).toJulianDay()));
    db::SqlStatement& cost = sql.cached(
        QStringLiteral("SELECT CASE WHEN l.qtyonhand > 0 AND l.valueonhand > 0 THEN l.valueonhand / l.qtyonhand ELSE "
                       "i.mostrecentcost END FROM %1 i JOIN %2 l ON l.itemcode = i.itemcode WHERE i.itemcode = ?1 "
                       "AND l.location = 'MAIN'")
            .arg(tableOf(sql, "itmmastr"), tableOf(sql, "itemlocs")));
    db::SqlStatement& line = sql.cached(
        QStringLiteral("INSERT INTO %1 (counter, batch, location, itemcode, quantity, uom, description, conversionfactor, "
                       "unitcost, extendedcost, issuevalue, requisitionno, issuedate, markeduprate) VALUES (?1, ?7, "
                       "'MAIN', ?2, ?3, 'EA', 'Issue', 1, ?4, ?5, ?6, 'R1', %2, 0)")
            .arg(tableOf(sql, "icissue"))
            .arg(kIssued.toJulianDay()));
    state.ResumeTiming();
    QFile file(importPath(folder));
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&file);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    std::map<QByteArray, double> costs;
    qint64 counter = 0;
    // The batch being read: its number, count of lines and value.
    int batchNumber = 0;
    int entries = 0;
    double value = 0;
    const auto storeBatch = [&] {
        if (entries == 0)
            return;
        db::StatementScope insert(batch);
        insert->bindInt(1, entries);
        insert->bindDouble(2, RoundCurrency(value));
        insert->bindInt(3, batchNumber);
        insert->step();
    };
    QByteArray skipped;
    while (!in.atEnd()) {
        const QString record = in.readLine();
        const QStringList fields = record.split(QLatin1Char(','));
        if (fields.value(0) != QLatin1String("IL")) {
            if (fields.value(0) == QLatin1String("I")) {
                storeBatch();
                ++batchNumber;
                entries = 0;
                value = 0;
            } else {
                skipped += record.toUtf8() + " Record is not of Issue type\n";
            }
            continue;
        }
        const QByteArray item = fields.value(2).toUtf8();
        const double quantity = fields.value(3).toDouble();
        auto known = costs.find(item);
        if (known == costs.end()) {
            db::StatementScope read(cost);
            read->bindText(1, item);
            read->step();
            known = costs.emplace(item, read->columnDouble(0)).first;
        }
        const double unitCost = known->second;
        const double issueValue = quantity * unitCost;
        value += issueValue;
        ++entries;
        db::StatementScope insert(line);
        insert->bindInt(1, ++counter);
        insert->bindText(2, item);
        insert->bindDouble(3, quantity);
        insert->bindDouble(4, unitCost);
        insert->bindDouble(5, RoundCurrency(quantity * unitCost));
        insert->bindDouble(6, issueValue);
        insert->bindInt(7, batchNumber);
        insert->step();
    }
    storeBatch();
    sql.exec(QStringLiteral("COMMIT"));
    // The records of other types are listed (the list stands empty when
    // there are none); no line is rejected, so no reject file is made; the
    // imported file goes once its lines are stored.
    QFile skips(QDir(folder).filePath(QStringLiteral("SKIPISSU.TXT")));
    skips.open(QIODevice::WriteOnly);
    skips.write(skipped);
    skips.close();
    file.close();
    QFile::remove(importPath(folder));
    state.PauseTiming();
}

const bool registered = bench::registerPair({ "IssueImport", bench::bySize(freshCopy), importThroughLayer, importRaw, endState,
    bench::sizes({ 1000, 10000, 100000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
