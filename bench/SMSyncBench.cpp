// SM Synchronization on the sample company against the raw SQLite writes it
// implies: n items of a class marked for synchronisation, each kept at MAIN
// (service location 1) and SMVAN (service location 2), each with its service
// part and both service rows; every hundredth item's van used 2 on the service
// side, and at every hundredth item between them MAIN gained 2 in inventory
// since the last run. The layer runs TSMSyncDm::Synchronise with location
// synchronisation and a sell price marked up on the most recent cost: every
// part's description, price and costs, each usage booked as a type-13 stock
// transaction behind a mark, every service row set to inventory's
// quantities, the last service quantities and TOTALQTY, in batches of items
// each one transaction of the program's database and one of the host's
// store. The raw side reads the items with their rows and the parts with
// theirs in one query per store, then makes one transaction per store: the
// program's books the usages and sets the last service quantities, each row
// found by its key; the host's writes the parts and their service rows. Each
// run has a company made anew (the host's files are written); both sides
// must end with the same rows of the stock files and the host's service
// files, column by column.
//
// A batch commits once it has held the stores a third of their busy timeout,
// a span of the clock: under callgrind, some fifty times slower, a run would
// split into fifty times the batches (and commits) of a real one. Run there
// with QZ_BENCH_SLOWDOWN=50: the layer's stores then wait that many times
// longer, so its batches hold the items a real run's do.

#include <algorithm>
#include <array>

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>

#include "bench/CompanyFolders.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQSMDM.h"
#include "inventory/SMSync.h"
#include "inventory/StockTransactions.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using bench::storeOf;
using bench::tableOf;

const QString kClass = QStringLiteral("SMBENCH");
const QString kMain = QStringLiteral("MAIN");
const QString kVan = QStringLiteral("SMVAN");
const QString kClearing = QStringLiteral("1400");
const QDate kDate { 2026, 12, 4 };
const QDate kAccounting { 2026, 12, 1 };
const QDate kLastActivity { 2024, 3, 12 };
constexpr int kUsedEvery = 100;
// The items whose MAIN gained stock since the last run.
bool mainMoved(int k) { return k % kUsedEvery == kUsedEvery / 2; }
constexpr double kMarkup = 50;

QString itemCode(int k) { return QStringLiteral("SMB%1").arg(k, 6, 10, QLatin1Char('0')); }

QString serviceFolder() { return KQSMDM->SMItems.Database()->Directory(); }

// The settings and n items with their rows, parts and service rows, written
// straight into the stores of the company just made: only the bench's class
// takes part.
void prepare(int n)
{
    {
        db::SqlConnection sql(storeOf(DataFolder), db::SqlConnection::Mode::OpenExisting, 3000);
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        sql.exec(QStringLiteral("UPDATE %1 SET syncsmlocs = 1, smclearing = '%2'")
                     .arg(tableOf(sql, "control"), kClearing));
        const QString classes = tableOf(sql, "icclass");
        sql.exec(QStringLiteral("UPDATE %1 SET syncsm = 0").arg(classes));
        sql.exec(
            QStringLiteral("INSERT INTO %1 (class, description, syncsm) VALUES ('%2', 'Service parts', 1)")
                .arg(classes, kClass));
        sql.exec(QStringLiteral("INSERT INTO %1 (location, description, prefix, smsync, smlocation) "
                                "SELECT '%2', 'Service van', prefix, 1, 2 FROM %1 WHERE location = '%3'")
                     .arg(tableOf(sql, "location"), kVan, kMain));
        db::SqlStatement& item = sql.cached(QStringLiteral(
            "INSERT INTO %1 (itemcode, itemdescription, class, costingmethod, mostrecentcost, "
            "standardcost, quantityonhand, valueonhand) VALUES (?1, ?2, '%2', 1, 9.0, 4.0, 20.0, 100.0)")
                                                .arg(tableOf(sql, "itmmastr"), kClass));
        db::SqlStatement& row = sql.cached(QStringLiteral(
            "INSERT INTO %1 (itemcode, location, qtyonhand, valueonhand, qtyonorder, lastsmqoh) "
            "VALUES (?1, ?2, 10.0, 50.0, 3.0, ?3)")
                                               .arg(tableOf(sql, "itemlocs")));
        for (int k = 0; k < n; ++k) {
            db::StatementScope added(item);
            added->bindString(1, itemCode(k));
            added->bindString(2, QStringLiteral("Bench service part %1").arg(k));
            added->step();
            for (const QString& location : { kMain, kVan }) {
                db::StatementScope located(row);
                located->bindString(1, itemCode(k));
                located->bindString(2, location);
                located->bindDouble(3, location == kMain && mainMoved(k) ? 8.0 : 10.0);
                located->step();
            }
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
    db::SqlConnection sql(storeOf(serviceFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db::SqlStatement& part = sql.cached(
        QStringLiteral("INSERT INTO %1 (SYSPARTNBR, PARTNBR, DESCRIPTION, QTYONHAND, TOTALQTY, LASTACTDATE) "
                       "VALUES (?1, ?2, 'Old description', 0.0, 20.0, %2)")
            .arg(tableOf(sql, "PARTS"))
            .arg(kLastActivity.toJulianDay()));
    db::SqlStatement& serviceRow = sql.cached(
        QStringLiteral("INSERT INTO %1 (STOCKLOC, SYSPARTNBR, QTYONHAND, QTYONORDER, LASTACTDATE) "
                       "VALUES (?1, ?2, ?3, 0.0, %2)")
            .arg(tableOf(sql, "LOCITEMS"))
            .arg(kLastActivity.toJulianDay()));
    for (int k = 0; k < n; ++k) {
        db::StatementScope added(part);
        added->bindInt(1, 1000 + k);
        added->bindString(2, itemCode(k));
        added->step();
        for (const int stockLocation : { 1, 2 }) {
            db::StatementScope located(serviceRow);
            located->bindInt(1, stockLocation);
            located->bindInt(2, 1000 + k);
            const bool moved = stockLocation == 2 ? k % kUsedEvery == 0 : mainMoved(k);
            located->bindDouble(3, moved ? 8.0 : 10.0);
            located->step();
        }
    }
    sql.exec(QStringLiteral("COMMIT"));
    QFile::remove(inventory::TSMSyncDm::LogFile());
}

QString endState(const QString& dataFolder)
{
    // SMOWED holds nothing once the host has committed.
    return bench::StoreRows(dataFolder, { "ictrans", "itemlocs", "itmmastr", "icvtrans", "smowed" })
        + bench::StoreRows(serviceFolder(), { "PARTS", "LOCITEMS" });
}

// Stretches the stores' busy timeout by QZ_BENCH_SLOWDOWN for the run.
class SlowedStores {
public:
    SlowedStores()
        : databases_ { &QZDM->KQDATA, KQSMDM->SMItems.Database() }
    {
        const int slowdown = std::max(1, qEnvironmentVariableIntValue("QZ_BENCH_SLOWDOWN"));
        for (std::size_t i = 0; i < databases_.size(); ++i) {
            timeouts_[i] = databases_[i]->BusyTimeout();
            databases_[i]->SetBusyTimeout(timeouts_[i] * slowdown);
        }
    }
    ~SlowedStores()
    {
        for (std::size_t i = 0; i < databases_.size(); ++i)
            databases_[i]->SetBusyTimeout(timeouts_[i]);
    }
    SlowedStores(const SlowedStores&) = delete;
    SlowedStores& operator=(const SlowedStores&) = delete;

private:
    std::array<TtbDatabase*, 2> databases_;
    std::array<int, 2> timeouts_ {};
};

void synchroniseLayer(benchmark::State& state, const QString&)
{
    const SlowedStores slowed;
    inventory::TSMSyncDm sync(*QZDM, *KQSMDM);
    int failures = 0;
    sync.postingFailed = [&failures](const QString&) { ++failures; };
    inventory::SMSyncChoice choice;
    choice.sellPrice = inventory::SMSellPrice::MarkupOnRecentCost;
    choice.markup = kMarkup;
    choice.transactionDate = kDate;
    choice.accountingDate = kAccounting;
    state.ResumeTiming();
    sync.Synchronise(choice);
    state.PauseTiming();
    if (failures != 0)
        state.SkipWithError("a usage posting failed");
}

QString textOf(db::StatementScope& statement, int column)
{
    int bytes = 0;
    const char* text = statement->columnText(column, &bytes);
    return QString::fromUtf8(text, bytes);
}

// What the raw side reads of one item location.
struct RowRead {
    double quantity = 0, value = 0, onOrder = 0, last = 0, lastRead = 0;
};

// What the raw side reads of one item and its rows at the two locations.
struct ItemRead {
    QString code, description;
    double mostRecentCost = 0, standardCost = 0, quantity = 0, value = 0;
    // The part's average cost is the item's before the usage is booked.
    double averageCost = 0;
    RowRead main, van;
};

struct PartRead {
    qint64 number = 0;
    double quantity = 0;
    double service[3] = { 0, 0, 0 };
};

// The usage row's accounts as the sync works them: the van's prefix before
// the clearing account, and the stock account of the class at the van.
struct UsageAccounts {
    QString debit, credit;
};

UsageAccounts usageAccounts(const QString& item)
{
    TtbTable locations(&QZDM->KQDATA);
    locations.SetTableName(QStringLiteral("location"));
    locations.SetIndexFieldNames(QStringLiteral("location"));
    locations.Open();
    locations.FindKey({ kVan });
    const QString prefix = locations.FieldByName(QStringLiteral("prefix")).AsString().trimmed();
    const QString clearing = GLPresent ? prefix + kClearing : kClearing;
    return { FormatGLAccount(PrefixBalanceSheetAccount(clearing)),
        FormatGLAccount(PrefixBalanceSheetAccount(ItemStockAccount(item, kVan))) };
}

// The raw side's connections and statements, prepared before the clock
// starts.
struct RawSync {
    db::SqlConnection& sql;
    db::SqlConnection& service;
    QString stockRows, itemRows, locationRows, parts, serviceRows;
    db::SqlStatement &insert, &used, &usedItem, &lastService, &partWrite, &serviceWrite, &serviceWriteDated;
    QString operatorName, unsent;
};

// The least work giving the sync's end state: the items with their rows and
// the parts with theirs read in one query per store; the usages booked and
// the last service quantities set, each row by its key, in one transaction
// of the program's database; the parts and service rows written in one of
// the host's store; the log's lines appended. Returns why the log could not
// be written, or nothing.
[[gnu::noinline]] QString rawSynchronise(RawSync& raw)
{
    db::SqlConnection& sql = raw.sql;
    db::SqlConnection& service = raw.service;
    const QString &stockRows = raw.stockRows, &itemRows = raw.itemRows, &locationRows = raw.locationRows,
                  &parts = raw.parts, &serviceRows = raw.serviceRows;
    const QString& operatorName = raw.operatorName;
    const QString& unsent = raw.unsent;

    // Every item of the class shares its stock account, as the sample's
    // classes do: the accounts are worked out once.
    const UsageAccounts accounts = usageAccounts(itemCode(0));
    std::vector<ItemRead> items;
    {
        db::StatementScope read(sql.cached(QStringLiteral(
            "SELECT i.itemcode, i.itemdescription, i.mostrecentcost, i.standardcost, i.quantityonhand, "
            "i.valueonhand, l.location, l.qtyonhand, l.valueonhand, l.qtyonorder, l.lastsmqoh "
            "FROM %1 i JOIN %2 l ON l.itemcode = i.itemcode COLLATE NOCASE WHERE i.class = ?1 "
            "COLLATE NOCASE ORDER BY i.itemcode COLLATE NOCASE, l.location COLLATE NOCASE")
                                               .arg(itemRows, locationRows)));
        read->bindString(1, kClass);
        while (read->step()) {
            const QString code = textOf(read, 0);
            if (items.empty() || items.back().code != code) {
                ItemRead item;
                item.code = code;
                item.description = textOf(read, 1);
                item.mostRecentCost = read->columnDouble(2);
                item.standardCost = read->columnDouble(3);
                item.quantity = read->columnDouble(4);
                item.value = read->columnDouble(5);
                item.averageCost = item.quantity != 0 ? item.value / item.quantity : item.mostRecentCost;
                items.push_back(item);
            }
            RowRead& row = textOf(read, 6) == kVan ? items.back().van : items.back().main;
            row = { read->columnDouble(7), read->columnDouble(8), read->columnDouble(9),
                read->columnDouble(10), read->columnDouble(10) };
        }
    }
    QHash<QString, PartRead> partsByNumber;
    {
        db::StatementScope read(service.cached(
            QStringLiteral("SELECT p.PARTNBR, p.SYSPARTNBR, p.QTYONHAND, r.STOCKLOC, r.QTYONHAND "
                           "FROM %1 p JOIN %2 r ON r.SYSPARTNBR = p.SYSPARTNBR")
                .arg(parts, serviceRows)));
        while (read->step()) {
            PartRead& part = partsByNumber[textOf(read, 0)];
            part.number = read->columnInt(1);
            part.quantity = read->columnDouble(2);
            const int stockLocation = int(read->columnInt(3));
            if (stockLocation == 1 || stockLocation == 2)
                part.service[stockLocation] = read->columnDouble(4);
        }
    }

    // The program's transaction: the usages and the last service quantities.
    bench::RawCounter counter(
        sql, QStringLiteral("SELECT coalesce(max(counter), 0) + 1 FROM %1").arg(stockRows));
    const QDateTime now = QDateTime::currentDateTime();
    const QString logPrefix = now.date().toString(FormatSettings::ShortDateFormat()) + QStringLiteral("  ")
        + now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("   ") + SessionUserName
        + QStringLiteral("   ");
    QByteArray log;
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (ItemRead& item : items) {
        const PartRead& part = partsByNumber[item.code];
        const double change = part.service[2] - item.van.last;
        if (change != 0) {
            const double cost = RoundCurrency(item.van.value / item.van.quantity * change);
            {
                db::StatementScope row(raw.insert);
                row->bindInt(1, counter.take());
                row->bindString(2, item.code);
                row->bindDouble(3, change);
                row->bindDouble(4, cost);
                row->bindString(5, accounts.debit);
                row->bindString(6, accounts.credit);
                row->bindString(7, QString(QStringLiteral("SM Issue - ") + item.code).left(30));
                row->bindString(8, operatorName);
                row->bindString(9, unsent);
                row->step();
            }
            item.van.quantity += change;
            item.van.value += cost;
            item.van.last = part.service[2];
            {
                db::StatementScope row(raw.used);
                row->bindString(1, item.code);
                row->bindDouble(2, item.van.quantity);
                row->bindDouble(3, item.van.value);
                row->bindDouble(4, item.van.last);
                row->step();
            }
            item.quantity += change;
            item.value += cost;
            {
                db::StatementScope row(raw.usedItem);
                row->bindString(1, item.code);
                row->bindDouble(2, item.quantity);
                row->bindDouble(3, item.value);
                row->step();
            }
            log += (logPrefix
                + QStringLiteral("IV updated for %1 at %2 for %3 units at a cost of %4\n")
                      .arg(item.code, kVan, QString::number(change, 'f', 2), QString::number(cost, 'f', 2)))
                       .toUtf8();
        }
        // Each row holds its quantity as the last one the host was given.
        for (const auto& [location, row] :
            { std::pair { &kMain, &item.main }, std::pair { &kVan, &item.van } }) {
            if (row->last == row->quantity)
                continue;
            db::StatementScope write(raw.lastService);
            write->bindString(1, item.code);
            write->bindString(2, *location);
            write->bindDouble(3, row->quantity);
            write->step();
        }
    }
    sql.exec(QStringLiteral("COMMIT"));

    // The host's transaction: the parts and their service rows.
    service.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const ItemRead& item : items) {
        const PartRead& part = partsByNumber[item.code];
        for (const auto& [stockLocation, row] : { std::pair { 1, &item.main }, std::pair { 2, &item.van } }) {
            // A service row whose quantity moved, on either side, is dated.
            const double serviceQuantity = part.service[stockLocation];
            const bool dated = serviceQuantity != row->lastRead || serviceQuantity != row->quantity;
            db::StatementScope write(dated ? raw.serviceWriteDated : raw.serviceWrite);
            write->bindInt(1, part.number);
            write->bindInt(2, stockLocation);
            write->bindDouble(3, row->quantity);
            write->bindDouble(4, row->onOrder);
            write->step();
        }
        db::StatementScope write(raw.partWrite);
        write->bindInt(1, part.number);
        write->bindString(2, item.description.left(40));
        write->bindDouble(3, item.mostRecentCost * (1 + kMarkup / 100));
        write->bindDouble(4, item.averageCost);
        write->bindDouble(5, item.standardCost);
        write->bindDouble(6, item.mostRecentCost);
        write->bindDouble(7, part.quantity + item.main.quantity + item.van.quantity);
        write->step();
    }
    service.exec(QStringLiteral("COMMIT"));
    return log.isEmpty() ? QString() : AppendToFile(inventory::TSMSyncDm::LogFile(), log);
}

void synchroniseRaw(benchmark::State& state, const QString& dataFolder)
{
    db::SqlConnection sql(storeOf(dataFolder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlConnection service(storeOf(serviceFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString stockRows = tableOf(sql, "ictrans"), itemRows = tableOf(sql, "itmmastr"),
                  locationRows = tableOf(sql, "itemlocs"), parts = tableOf(service, "PARTS"),
                  serviceRows = tableOf(service, "LOCITEMS");
    const qint64 today = QDate::currentDate().toJulianDay();
    db::SqlStatement& insert = sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, itemcode, location, quantity, cost, issuevalue, transactiontype, "
        "debitac, creditac, description, date, accountingdate, datestamp, operator, kqupdate) "
        "VALUES (?1, ?2, '%2', ?3, ?4, ?4, %3, ?5, ?6, ?7, %4, %5, %6, ?8, ?9)")
                                              .arg(stockRows, kVan)
                                              .arg(int(inventory::StockTransactionType::ServiceUsage))
                                              .arg(kDate.toJulianDay())
                                              .arg(kAccounting.toJulianDay())
                                              .arg(today));
    db::SqlStatement& used = sql.cached(QStringLiteral(
        "UPDATE %1 SET qtyonhand = ?2, valueonhand = ?3, lastsmqoh = ?4 WHERE itemcode = ?1 COLLATE "
        "NOCASE AND location = '%2' COLLATE NOCASE")
                                            .arg(locationRows, kVan));
    db::SqlStatement& usedItem = sql.cached(QStringLiteral(
        "UPDATE %1 SET quantityonhand = ?2, valueonhand = ?3 WHERE itemcode = ?1 COLLATE NOCASE")
                                                .arg(itemRows));
    db::SqlStatement& lastService = sql.cached(QStringLiteral(
        "UPDATE %1 SET lastsmqoh = ?3 WHERE itemcode = ?1 COLLATE NOCASE AND location = ?2 COLLATE "
        "NOCASE")
                                                   .arg(locationRows));
    db::SqlStatement& partWrite = service.cached(QStringLiteral(
        "UPDATE %1 SET DESCRIPTION = ?2, LEVEL1PRICE = ?3, AVERAGECOST = ?4, STANDARDCOST = ?5, "
        "LASTPRICE = ?6, TOTALQTY = ?7 WHERE SYSPARTNBR = ?1")
                                                     .arg(parts));
    db::SqlStatement& serviceWrite = service.cached(QStringLiteral(
        "UPDATE %1 SET QTYONHAND = ?3, QTYONORDER = ?4 WHERE SYSPARTNBR = ?1 AND STOCKLOC = ?2")
                                                        .arg(serviceRows));
    db::SqlStatement& serviceWriteDated = service.cached(QStringLiteral(
        "UPDATE %1 SET QTYONHAND = ?3, QTYONORDER = ?4, LASTACTDATE = %2 WHERE SYSPARTNBR = ?1 AND "
        "STOCKLOC = ?2")
                                                             .arg(serviceRows)
                                                             .arg(kDate.toJulianDay()));
    const QString operatorName = UserID;
    const QString unsent = inventory::UnsentFlag();
    RawSync raw { sql, service, stockRows, itemRows, locationRows, parts, serviceRows, insert, used, usedItem,
        lastService, partWrite, serviceWrite, serviceWriteDated, operatorName, unsent };
    state.ResumeTiming();
    const QString logFailure = rawSynchronise(raw);
    state.PauseTiming();
    if (!logFailure.isEmpty())
        state.SkipWithError(logFailure.toStdString().c_str());
}

const bool registered = bench::registerPair({ "Synchronise", bench::freshCompanies(prepare), synchroniseLayer,
    synchroniseRaw, endState, bench::sizes({ 1000, 10000, 100000 }), bench::discardCompany });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv);
}
