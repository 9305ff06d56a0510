// Update from Billing on the sample company against the raw SQLite writes it
// implies: n open billing lines of one customer, each of one STUD-2X4 from
// MAIN, read, booked as stock sales and marked in the host's billing file.
// The layer reads the items' interface codes and the lines, posts them in one
// transaction (a stock row per line, the item's and the location's figures
// stored once) and marks them under the lines' owner name in one of the
// host's. The raw side reads what the update must (the items' interface
// codes, the open lines, the rows a line booked before would have left, the
// item, its location, class and unit once), inserts the rows with a
// prepared statement, works the running figures in memory and stores each
// once in one transaction, then marks the lines with one statement. Each run
// has a company made anew (the host's files are written); both sides must
// end with the same rows of the stock files and the billing lines, column by
// column.

#include <benchmark/benchmark.h>

#include <string>

#include <QDate>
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
#include "data/host/KDDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQBLDM.h"
#include "host/HostLedgerFiles.h"
#include "hostexchange/BillingSales.h"
#include "inventory/ItemMasterRules.h"
#include "inventory/StockTransactions.h"
#include "platform/db/Sqlite.h"
#include "tests/support/TestSupport.h"

namespace {

using bench::storeOf;
using bench::tableOf;

const QString kItem = QStringLiteral("STUD-2X4");
const QString kLocation = QStringLiteral("MAIN");
const QString kCustomer = QStringLiteral("BENCH");
const QDate kAccounting { 2026, 12, 1 };
const char* const kLinesFile = "BILLED_BLI_R8";

QString billedFolder()
{
    return HostLedgerFiles::ledgerFolder(KQBLDM->HostBLIFolder, QStringLiteral("billed_BLI"));
}

// The company just made with the items given interface codes and n copies
// of the sample's STUD-2X4 line for customer BENCH, without a job, one unit
// each, numbered from 1000.
void prepare(int n)
{
    inventory::GenerateAllBillingCodes(QZDM->KQDATA);
    db::SqlConnection sql(storeOf(billedFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString table = tableOf(sql, kLinesFile);
    QStringList picked;
    for (const QString& column : bench::StoreColumns(sql, table)) {
        const QString bare = column.toUpper().remove(QLatin1Char('"'));
        if (bare == QLatin1String("IICUST"))
            picked << QStringLiteral("'BENCH'");
        else if (bare == QLatin1String("IIJOB") || bare == QLatin1String("IIEXTRA"))
            picked << QStringLiteral("''");
        else if (bare == QLatin1String("IISEQ"))
            picked << QStringLiteral("?1");
        else if (bare == QLatin1String("IIUNITS"))
            picked << QStringLiteral("1");
        else if (bare == QLatin1String("IIMISC"))
            picked << QStringLiteral("0");
        else
            picked << column;
    }
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db::SqlStatement& copy
        = sql.cached(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE IISITEM = '%4' LIMIT 1")
                         .arg(table, bench::StoreColumns(sql, table).join(QLatin1Char(',')),
                             picked.join(QLatin1Char(',')), kItem));
    for (int k = 0; k < n; ++k) {
        db::StatementScope added(copy);
        added->bindInt(1, 1000 + k);
        added->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

QString endState(const QString& dataFolder)
{
    return bench::StoreRows(dataFolder, { "ictrans", "itemlocs", "itmmastr", "icvtrans" })
        + bench::StoreRows(billedFolder(), { kLinesFile });
}

// The update as the window runs it, the bench's lines given MAIN; the
// lines booked.
[[gnu::noinline]] int layerUpdate()
{
    hostexchange::BillingSalesUpdate update(*QZDM, *KQBLDM, KQ->Session());
    update.Load();
    for (hostexchange::BillingLine& line : update.Lines)
        if (line.customer.trimmed() == kCustomer)
            line.location = kLocation;
    return int(update.PostSales(kAccounting).size());
}

void updateLayer(benchmark::State& state, const QString&)
{
    state.ResumeTiming();
    const int booked = layerUpdate();
    state.PauseTiming();
    if (booked != state.range(0))
        state.SkipWithError("the update booked another number of lines");
}

QString textOf(db::StatementScope& statement, int column)
{
    int bytes = 0;
    const char* text = statement->columnText(column, &bytes);
    return QString::fromUtf8(text, bytes);
}

// The least work giving the update's end state (see the top). Returns why
// it could not, or nothing.
[[gnu::noinline]] std::string rawUpdate(db::SqlConnection& sql, db::SqlConnection& billed, int lines)
{
    const QString stockRows = tableOf(sql, "ictrans"), itemRows = tableOf(sql, "itmmastr"),
                  locationRows = tableOf(sql, "itemlocs"), lineRows = tableOf(billed, kLinesFile);
    const QString unsent = inventory::UnsentFlag();
    const qint64 today = QDate::currentDate().toJulianDay();
    db::SqlStatement& insert = sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, location, itemcode, description, quantity, cost, markup, date, "
        "accountingdate, issuevalue, transactiontype, debitac, creditac, datestamp, operator, "
        "kqupdate, ictrannote) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, %2, ?9, %3, ?10, ?11, %4, "
        "?12, ?13, ?14)")
                                              .arg(stockRows)
                                              .arg(kAccounting.toJulianDay())
                                              .arg(int(inventory::StockTransactionType::BillingSale))
                                              .arg(today));

    // The items by their interface codes, and the settings.
    QHash<QString, QString> itemByReference;
    {
        db::StatementScope items(
            sql.cached(QStringLiteral("SELECT itemcode, reference FROM %1").arg(itemRows)));
        while (items->step())
            if (const QString reference = textOf(items, 1).trimmed(); !reference.isEmpty())
                itemByReference.insert(reference.toUpper(), textOf(items, 0).trimmed());
    }
    QString stockAccount, costAccount;
    {
        db::StatementScope control(sql.cached(
            QStringLiteral("SELECT glstockac, wipmaterials FROM %1").arg(tableOf(sql, "control"))));
        control->step();
        stockAccount = textOf(control, 0).trimmed();
        costAccount = textOf(control, 1).trimmed();
    }
    // The open lines with a standard item; the bench's customer's go to MAIN.
    struct Line {
        hostexchange::BillingLine key;
        QString item;
        double units = 0;
    };
    std::vector<Line> taken;
    {
        db::StatementScope read(billed.cached(QStringLiteral(
            "SELECT IISITEM, IIJOB, IIMISC, IICUST, IICONT, IIGDATE, IIGSEQ, IISEQ, IIUNITS, IIAMT, "
            "IIUOM FROM %1")
                                                  .arg(lineRows)));
        while (read->step()) {
            const QString standardItem = textOf(read, 0).trimmed();
            if (standardItem.isEmpty() || read->columnInt(2) != 0 || !textOf(read, 1).trimmed().isEmpty())
                continue;
            if (textOf(read, 3).trimmed() != kCustomer)
                continue;
            Line line;
            line.key.customer = textOf(read, 3);
            line.key.contract = textOf(read, 4);
            line.key.generated = QDate::fromJulianDay(read->columnInt(5));
            line.key.generation = int(read->columnInt(6));
            line.key.sequence = int(read->columnInt(7));
            line.units = read->columnDouble(8);
            line.key.amount = read->columnDouble(9);
            line.key.unit = textOf(read, 10).trimmed();
            line.item = itemByReference.value(standardItem.toUpper());
            taken.push_back(line);
        }
    }
    if (taken.empty() || taken.front().item != kItem)
        return "the raw side expects the bench's lines of STUD-2X4";
    // The rows a line booked before would have left, of the item at its
    // locations under both billing types on the lines' day: none here.
    {
        db::StatementScope booked(
            sql.cached(QStringLiteral(
                "SELECT t.ictrannote FROM %1 l JOIN %2 t ON t.itemcode = l.itemcode COLLATE NOCASE AND "
                "t.location = l.location COLLATE NOCASE AND t.transactiontype IN (%3, %4) AND t.date = ?2 "
                "WHERE l.itemcode = ?1 COLLATE NOCASE")
                           .arg(locationRows, stockRows)
                           .arg(int(inventory::StockTransactionType::BillingSale))
                           .arg(int(inventory::StockTransactionType::BillingJobIssue))));
        booked->bindString(1, kItem);
        booked->bindInt(2, taken.front().key.generated.toJulianDay());
        while (booked->step())
            if (textOf(booked, 0).startsWith(QLatin1String("Billing line ")))
                return "a bench line was booked before";
    }
    // The item, its location, class and the line's unit, once.
    hostexchange::BillingStockFigures figures;
    QString itemClass;
    {
        db::StatementScope item(sql.cached(QStringLiteral(
            "SELECT costingmethod, quantityonhand, valueonhand, mostrecentcost, standardcost, class "
            "FROM %1 WHERE itemcode = ?1 COLLATE NOCASE")
                                               .arg(itemRows)));
        item->bindString(1, kItem);
        item->step();
        figures.costingMethod = int(item->columnInt(0));
        figures.itemQuantity = item->columnDouble(1);
        figures.itemValue = item->columnDouble(2);
        figures.mostRecentCost = item->columnDouble(3);
        figures.standardCost = item->columnDouble(4);
        itemClass = textOf(item, 5).trimmed();
        db::StatementScope location(sql.cached(QStringLiteral(
            "SELECT qtyonhand, valueonhand FROM %1 WHERE itemcode = ?1 COLLATE NOCASE AND location = "
            "?2 COLLATE NOCASE")
                                                   .arg(locationRows)));
        location->bindString(1, kItem);
        location->bindString(2, kLocation);
        location->step();
        figures.locationQuantity = location->columnDouble(0);
        figures.locationValue = location->columnDouble(1);
    }
    QString prefix;
    {
        db::StatementScope location(
            sql.cached(QStringLiteral("SELECT prefix FROM %1 WHERE location = ?1 COLLATE NOCASE")
                           .arg(tableOf(sql, "location"))));
        location->bindString(1, kLocation);
        if (location->step())
            prefix = textOf(location, 0).trimmed();
        db::StatementScope classes(sql.cached(
            QStringLiteral("SELECT stockaccount, costaccount FROM %1 WHERE class = ?1 COLLATE NOCASE")
                .arg(tableOf(sql, "icclass"))));
        classes->bindString(1, itemClass);
        if (!itemClass.isEmpty() && classes->step()) {
            if (const QString stock = textOf(classes, 0).trimmed(); !stock.isEmpty())
                stockAccount = stock;
            if (const QString cost = textOf(classes, 1).trimmed(); !cost.isEmpty())
                costAccount = cost;
        }
    }
    double factor = 1;
    {
        db::StatementScope unit(sql.cached(QStringLiteral(
            "SELECT conversionfactor FROM %1 WHERE itemcode = ?1 COLLATE NOCASE AND alternativeuom = ?2 "
            "COLLATE NOCASE")
                                               .arg(tableOf(sql, "unitsofm"))));
        unit->bindString(1, kItem);
        unit->bindString(2, taken.front().key.unit);
        if (unit->step())
            factor = unit->columnDouble(0);
    }
    const QString debit = FormatGLAccount(PrefixBalanceSheetAccount(prefix + costAccount));
    const QString credit = FormatGLAccount(PrefixBalanceSheetAccount(prefix + stockAccount));
    const QString operatorName = UserID;

    bench::RawCounter counter(
        sql, QStringLiteral("SELECT coalesce(max(counter), 0) + 1 FROM %1").arg(stockRows));
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const Line& line : taken) {
        const double quantity = line.units * factor;
        const hostexchange::BillingUnitValues unit = hostexchange::BillingCostingRule(figures);
        const double cost = RoundCurrency(-(unit.cost * quantity));
        db::StatementScope row(insert);
        row->bindInt(1, counter.take());
        row->bindString(2, kLocation);
        row->bindString(3, line.item);
        row->bindString(
            4, QString(QStringLiteral("Sales Invoice to ") + line.key.customer.trimmed()).left(30));
        row->bindDouble(5, -quantity);
        row->bindDouble(6, cost);
        // The file keeps the markup in single precision.
        row->bindDouble(7, double(float(RoundCurrency(-(unit.markup * quantity)))));
        row->bindInt(8, line.key.generated.toJulianDay());
        row->bindDouble(9, line.key.amount);
        row->bindString(10, debit);
        row->bindString(11, credit);
        row->bindString(12, operatorName);
        row->bindString(13, unsent);
        row->bindString(14, QStringLiteral("Billing line ") + hostexchange::BillingLineKey(line.key));
        row->step();
        figures.locationQuantity -= quantity;
        figures.locationValue += cost;
        figures.itemQuantity -= quantity;
        figures.itemValue += cost;
    }
    {
        db::StatementScope item(sql.cached(QStringLiteral(
            "UPDATE %1 SET quantityonhand = ?2, valueonhand = ?3 WHERE itemcode = ?1 COLLATE NOCASE")
                                               .arg(itemRows)));
        item->bindString(1, kItem);
        item->bindDouble(2, figures.itemQuantity);
        item->bindDouble(3, figures.itemValue);
        item->step();
        db::StatementScope location(sql.cached(QStringLiteral(
            "UPDATE %1 SET qtyonhand = ?3, valueonhand = ?4 WHERE itemcode = ?1 COLLATE NOCASE AND "
            "location = ?2 COLLATE NOCASE")
                                                   .arg(locationRows)));
        location->bindString(1, kItem);
        location->bindString(2, kLocation);
        location->bindDouble(3, figures.locationQuantity);
        location->bindDouble(4, figures.locationValue);
        location->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    billed.exec(QStringLiteral("UPDATE %1 SET IIMISC = 1 WHERE IICUST = '%2' AND IIMISC = 0")
                    .arg(lineRows, kCustomer));
    return int(taken.size()) == lines ? std::string()
                                      : std::string("the raw side read another number of lines");
}

void updateRaw(benchmark::State& state, const QString& dataFolder)
{
    db::SqlConnection sql(storeOf(dataFolder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlConnection billed(storeOf(billedFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    state.ResumeTiming();
    const std::string failure = rawUpdate(sql, billed, int(state.range(0)));
    state.PauseTiming();
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}

const bool registered = bench::registerPair({ "UpdateFromBilling", bench::freshCompanies(prepare),
    updateLayer, updateRaw, endState, bench::sizes({ 1000, 10000, 100000 }), bench::discardCompany });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv);
}
