// Update from Billing on the sample company against the raw SQLite writes it
// implies: n open billing lines of one customer, each of one STUD-2X4 from
// MAIN, read, booked as stock sales and marked in the host's billing file.
// The layer reads the lines, posts them in one transaction (a stock row per
// line, the item's and the location's figures after each) and marks them
// under the lines' owner name; the raw side inserts the rows with a prepared
// statement, works the running figures in memory and stores each once, then
// marks the lines with one statement. Each repetition builds a fresh company;
// both sides must end with the same rows of the stock files and the billing
// lines, column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/TableScope.h"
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
#include "platform/db/FieldAccess.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using bench::storeOf;
using bench::tableOf;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString kItem = QStringLiteral("STUD-2X4");
const QString kLocation = QStringLiteral("MAIN");
const QString kCustomer = QStringLiteral("BENCH");
const QDate kAccounting { 2026, 12, 1 };
const char* const kLinesFile = "BILLED_BLI_R8";

QString billedFolder()
{
    return HostLedgerFiles::ledgerFolder(KQBLDM->HostBLIFolder, QStringLiteral("billed_BLI"));
}

// n copies of the sample's STUD-2X4 line for customer BENCH, without a job,
// one unit each, numbered from 1000.
void appendLines(int n)
{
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
    db::SqlStatement& copy = sql.cached(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE IISITEM = '%4' LIMIT 1")
                                            .arg(table, bench::StoreColumns(sql, table).join(QLatin1Char(',')),
                                                picked.join(QLatin1Char(',')), kItem));
    for (int k = 0; k < n; ++k) {
        db::StatementScope added(copy);
        added->bindInt(1, 1000 + k);
        added->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

// The sample company with the lines waiting and the items given interface codes.
struct Company {
    explicit Company(int lines)
    {
        inventory::GenerateAllBillingCodes(QZDM->KQDATA);
        appendLines(lines);
    }
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
};

QString endState(const QString& dataFolder)
{
    return bench::StoreRows(dataFolder, { "ictrans", "itemlocs", "itmmastr", "icvtrans" })
        + bench::StoreRows(billedFolder(), { kLinesFile });
}

std::map<int, QString>& expectedStates()
{
    static std::map<int, QString> states;
    return states;
}

void UpdateFromBilling_Layer(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<Company>(lines);
        state.ResumeTiming();
        hostexchange::BillingSalesUpdate update(*QZDM, *KQBLDM, KQ->Session());
        update.Load();
        for (hostexchange::BillingLine& line : update.Lines)
            if (line.customer.trimmed() == kCustomer)
                line.location = kLocation;
        const int booked = int(update.PostSales(kAccounting).size());
        state.PauseTiming();
        if (booked != lines) {
            state.SkipWithError("the update booked another number of lines");
            return;
        }
        if (!bench::SameEndState(state, expectedStates(), lines, endState(made->company.dataFolder)))
            return;
        made.reset();
        state.ResumeTiming();
    }
}

// The stock row's constant columns, worked out as the update works them for
// one item at one location.
struct Accounts {
    QString debit, credit;
};

Accounts accountsOf()
{
    TtbTable control(&QZDM->KQDATA), items(&QZDM->KQDATA), classes(&QZDM->KQDATA), locations(&QZDM->KQDATA);
    OpenTableOn(control, "control");
    OpenTableOn(items, "itmmastr", "itemcode");
    OpenTableOn(classes, "icclass", "class");
    OpenTableOn(locations, "location", "location");
    items.FindKey({ kItem });
    locations.FindKey({ kLocation });
    const QString prefix = text(locations, "prefix").trimmed();
    const QString itemClass = text(items, "class").trimmed();
    const bool hasClass = !itemClass.isEmpty() && classes.FindKey({ itemClass });
    const QString classStock = hasClass ? text(classes, "stockaccount").trimmed() : QString();
    const QString classCost = hasClass ? text(classes, "costaccount").trimmed() : QString();
    const QString stock = classStock.isEmpty() ? text(control, "glstockac").trimmed() : classStock;
    const QString cost = classCost.isEmpty() ? text(control, "wipmaterials").trimmed() : classCost;
    return { FormatGLAccount(PrefixBalanceSheetAccount(prefix + cost)),
        FormatGLAccount(PrefixBalanceSheetAccount(prefix + stock)) };
}

QDate dayOf(const QVariant& stored)
{
    return stored.typeId() == QMetaType::QString ? QDate::fromString(stored.toString(), Qt::ISODate)
                                                 : QDate::fromJulianDay(stored.toLongLong());
}

void updateRaw(benchmark::State& state, int lines, const QString& dataFolder)
{
    const Accounts accounts = accountsOf();
    const QString description = QStringLiteral("Sales Invoice to ") + kCustomer;
    db::SqlConnection sql(storeOf(dataFolder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlConnection billed(storeOf(billedFolder()), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString stockRows = tableOf(sql, "ictrans"), itemRows = tableOf(sql, "itmmastr"),
                  locationRows = tableOf(sql, "itemlocs"), lineRows = tableOf(billed, kLinesFile);
    db::SqlStatement& insert = sql.cached(
        QStringLiteral("INSERT INTO %1 (counter, location, itemcode, description, quantity, cost, markup, date, "
                       "accountingdate, issuevalue, transactiontype, debitac, creditac, datestamp, operator, "
                       "kqupdate, ictrannote) VALUES (?1, ?2, ?3, ?4, -1.0, ?5, ?6, ?7, %2, ?8, %3, ?9, ?10, %4, "
                       "?11, ?12, ?13)")
            .arg(stockRows)
            .arg(kAccounting.toJulianDay())
            .arg(int(inventory::StockTransactionType::BillingSale))
            .arg(QDate::currentDate().toJulianDay()));
    state.ResumeTiming();
    // The figures the rule starts from and the lines' fields, read once.
    hostexchange::BillingStockFigures figures;
    {
        db::StatementScope item(sql.cached(
            QStringLiteral("SELECT costingmethod, quantityonhand, valueonhand, mostrecentcost, standardcost FROM %1 "
                           "WHERE itemcode = ?1")
                .arg(itemRows)));
        item->bindString(1, kItem);
        item->step();
        figures.costingMethod = int(item->columnInt(0));
        figures.itemQuantity = item->columnDouble(1);
        figures.itemValue = item->columnDouble(2);
        figures.mostRecentCost = item->columnDouble(3);
        figures.standardCost = item->columnDouble(4);
        db::StatementScope location(sql.cached(
            QStringLiteral("SELECT qtyonhand, valueonhand FROM %1 WHERE itemcode = ?1 AND location = ?2")
                .arg(locationRows)));
        location->bindString(1, kItem);
        location->bindString(2, kLocation);
        location->step();
        figures.locationQuantity = location->columnDouble(0);
        figures.locationValue = location->columnDouble(1);
    }
    hostexchange::BillingLine line;
    QVariant generated;
    double amount = 0;
    {
        db::StatementScope first(billed.cached(
            QStringLiteral("SELECT IICONT, IIGDATE, IIGSEQ, IIAMT FROM %1 WHERE IICUST = ?1 LIMIT 1").arg(lineRows)));
        first->bindString(1, kCustomer);
        first->step();
        line.customer = kCustomer;
        line.contract = first->column(0).toString();
        generated = first->column(1);
        line.generated = dayOf(generated);
        line.generation = int(first->columnInt(2));
        amount = first->columnDouble(3);
    }
    bench::RawCounter counter(sql, QStringLiteral("SELECT coalesce(max(counter), 0) + 1 FROM %1").arg(stockRows));
    const QString operatorName = UserID;
    const QString unsent = inventory::UnsentFlag();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (int k = 0; k < lines; ++k) {
        line.sequence = 1000 + k;
        const hostexchange::BillingUnitValues unit = hostexchange::BillingCostingRule(figures);
        const double cost = RoundCurrency(-unit.cost);
        db::StatementScope row(insert);
        row->bindInt(1, counter.take());
        row->bindString(2, kLocation);
        row->bindString(3, kItem);
        row->bindString(4, description);
        row->bindDouble(5, cost);
        // The file keeps the markup in single precision.
        row->bindDouble(6, double(float(RoundCurrency(-unit.markup))));
        row->bind(7, generated);
        row->bindDouble(8, amount);
        row->bindString(9, accounts.debit);
        row->bindString(10, accounts.credit);
        row->bindString(11, operatorName);
        row->bindString(12, unsent);
        row->bindString(13, QStringLiteral("Billing line ") + hostexchange::BillingLineKey(line));
        row->step();
        figures.locationQuantity -= 1;
        figures.locationValue += cost;
        figures.itemQuantity -= 1;
        figures.itemValue += cost;
    }
    sql.exec(QStringLiteral("UPDATE %1 SET quantityonhand = %2, valueonhand = %3 WHERE itemcode = '%4'")
                 .arg(itemRows)
                 .arg(figures.itemQuantity, 0, 'g', 17)
                 .arg(figures.itemValue, 0, 'g', 17)
                 .arg(kItem));
    sql.exec(QStringLiteral("UPDATE %1 SET qtyonhand = %2, valueonhand = %3 WHERE itemcode = '%4' AND location = '%5'")
                 .arg(locationRows)
                 .arg(figures.locationQuantity, 0, 'g', 17)
                 .arg(figures.locationValue, 0, 'g', 17)
                 .arg(kItem, kLocation));
    sql.exec(QStringLiteral("COMMIT"));
    billed.exec(QStringLiteral("UPDATE %1 SET IIMISC = 1 WHERE IICUST = 'BENCH'").arg(lineRows));
    state.PauseTiming();
}

void UpdateFromBilling_Raw(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<Company>(lines);
        updateRaw(state, lines, made->company.dataFolder);
        if (!bench::SameEndState(state, expectedStates(), lines, endState(made->company.dataFolder)))
            return;
        made.reset();
        state.ResumeTiming();
    }
}

void billingSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(10000);
}

BENCHMARK(UpdateFromBilling_Layer)->Apply(billingSizes);
BENCHMARK(UpdateFromBilling_Raw)->Apply(billingSizes);

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    QCoreApplication app(argc, argv);
    return bench::runWithRatios(argc, argv);
}
