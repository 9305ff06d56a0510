// The receipt import on the sample company against the raw SQLite writes it
// implies, on the same store: a file of N lines (1,000 to 100,000), four per
// delivery reference, each reference one committed order of four FIFO stock
// lines received in full, imported and posted as delivery dockets through
// ReceiptImport (Layer); Raw reads the same order lines and writes the same
// receipts, receipt lines, order lines and orders, counters and the stock
// step of each line (bench/ReceiptStockRaw, shared with the posting
// benchmark), one transaction per receipt. The layer's time includes
// reading and sorting the file, recording each receipt's lines in its
// transaction and rewriting the file once at the end. Each repetition
// starts from the same orders; both end states are compared, the record of
// the lines taken (left empty by the layer) among them.

#include <benchmark/benchmark.h>

#include <algorithm>

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "bench/EndState.h"
#include "bench/RatioReporter.h"
#include "bench/ReceiptFolders.h"
#include "bench/ReceiptStockRaw.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptImport.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kLinesPerReceipt = 4;
const QByteArray kImportVendor = QByteArrayLiteral("ACME");
const qint64 kImportDay = QDate(2026, 3, 2).toJulianDay();

struct ImportCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QString file = testsupport::freshDir(QStringLiteral("import-bench")) + QStringLiteral("/receipts.csv");
};

ImportCompany& importCompany()
{
    static ImportCompany shared;
    return shared;
}

db::SqlConnection& importSql()
{
    static db::SqlConnection connection(
        QDir(importCompany().company.dataFolder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
        db::SqlConnection::Mode::OpenExisting, 30000);
    return connection;
}

QString table(const char* file)
{
    static std::map<std::string, QString> tables;
    QString& found = tables[file];
    if (found.isEmpty())
        found = bench::tableOf(importSql(), file);
    return found;
}

QByteArray orderOf(int line)
{
    return QStringLiteral("B%1").arg(line / kLinesPerReceipt, 5, 10, QLatin1Char('0')).toUtf8();
}
QByteArray itemOf(int line) { return QStringLiteral("BX%1").arg(line, 5, 10, QLatin1Char('0')).toUtf8(); }
int polineOf(int line) { return line % kLinesPerReceipt + 1; }

// The bench's orders and items as they were before any import, no receipt on
// file, and the import file of `lines` lines.
void freshImport(int lines)
{
    db::SqlConnection& sql = importSql();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* file : { "recheader", "recdetail", "rectrans" })
        sql.exec(QStringLiteral("DELETE FROM ") + table(file));
    sql.exec(QStringLiteral("DELETE FROM %1 WHERE ponumber LIKE 'B%'").arg(table("poheader")));
    sql.exec(QStringLiteral("DELETE FROM %1 WHERE ponumber LIKE 'B%'").arg(table("podetail")));
    for (const char* file : { "itmmastr", "itemlocs", "icsuppitms", "ictrans", "icvtrans" })
        sql.exec(QStringLiteral("DELETE FROM %1 WHERE itemcode LIKE 'BX%'").arg(table(file)));
    // The company's counters as the sample leaves them, so that each run numbers alike.
    static const qint64 costSequence = [&sql] {
        db::StatementScope read(sql.cached(QStringLiteral("SELECT iccostseq FROM %1").arg(table("control"))));
        read->step();
        return read->columnInt(0);
    }();
    sql.exec(QStringLiteral("UPDATE %1 SET nextreceiptno = 1, iccostseq = %2").arg(table("control")).arg(costSequence));
    // The sample company has no line counters yet: the first number drawn makes them.
    sql.exec(QStringLiteral("INSERT INTO %1 (nextreclineno) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM %1)")
                 .arg(table("apctl")));
    sql.exec(QStringLiteral("UPDATE %1 SET nextreclineno = 1").arg(table("apctl")));
    db::SqlStatement& order = sql.cached(QStringLiteral(
        "INSERT INTO %1 (ponumber, supplier, supname, potype, postatus, committed, porevisedamt, "
        "stocklocation) VALUES (?, 'ACME', 'Acme Lumber & Supply', '1', 2, 1, 100, 'MAIN')")
                                             .arg(table("poheader")));
    db::SqlStatement& orderLine = sql.cached(QStringLiteral(
        "INSERT INTO %1 (polineno, ponumber, poline, itemcode, location, unitofmeasure, "
        "conversionfactor, revqtyordered, unitsinsum, revextendedvalue, unitrate, glaccount) VALUES "
        "(?, ?, ?, ?, 'MAIN', 'EA', 1, 10, 10, 25, 2.5, '14000')")
                                                 .arg(table("podetail")));
    db::SqlStatement& item = sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, costingmethod, quantityonorder, stockinguom) VALUES (?, 4, 10, 'EA')")
                                            .arg(table("itmmastr")));
    db::SqlStatement& location
        = sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonorder) VALUES (?, 'MAIN', 10)")
                         .arg(table("itemlocs")));
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        if (i % kLinesPerReceipt == 0) {
            db::StatementScope row(order);
            row->bindText(1, orderOf(i));
            row->step();
        }
        {
            db::StatementScope row(orderLine);
            row->bindInt(1, 900000 + i);
            row->bindText(2, orderOf(i));
            row->bindInt(3, polineOf(i));
            row->bindText(4, itemOf(i));
            row->step();
        }
        {
            db::StatementScope row(item);
            row->bindText(1, itemOf(i));
            row->step();
        }
        if (i % 2 == 0) {
            db::StatementScope row(location);
            row->bindText(1, itemOf(i));
            row->step();
        }
        text += "R" + orderOf(i).mid(1) + ",ACME,03/02/2026," + orderOf(i) + ","
            + QByteArray::number(polineOf(i)) + ",10,2.5,,,\r\n";
    }
    sql.exec(QStringLiteral("COMMIT"));
    QFile out(importCompany().file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text);
}

// What the import writes, every column of every row of the files it touches.
QString importEndState()
{
    return bench::StoreRows(importCompany().company.dataFolder,
        { "recheader", "rectrans", "poheader", "podetail", "itmmastr", "itemlocs", "ictrans", "icvtrans",
            "recdetail", "icsuppitms", "control", "apctl", "implines" });
}

void importThroughLayer(benchmark::State& state, int lines)
{
    ReceiptImportOptions options;
    options.fileName = importCompany().file;
    ReceiptImport import(*QZDM);
    state.ResumeTiming();
    const ReceiptImportResult result = import.Run(options);
    state.PauseTiming();
    if (result.rejected != 0 || result.receipts.size() != lines / kLinesPerReceipt)
        state.SkipWithError("the import did not take every line");
}

// The raw writes of one receipt (the lines `first` to `first` + 10).
[[gnu::noinline]] void writeReceiptRaw(db::SqlConnection& sql, bench::RawStockStep& stock, int first)
{
    const auto run = [&sql](const QString& text) -> db::SqlStatement& { return sql.cached(text); };
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    stock.Begin();
    const QByteArray order = orderOf(first);
    qint64 next = 0;
    {
        db::StatementScope read(run(QStringLiteral("SELECT nextreceiptno FROM %1").arg(table("control"))));
        read->step();
        next = read->columnInt(0);
        db::StatementScope taken(run(
            QStringLiteral("SELECT 1 FROM %1 WHERE recnumber = ? COLLATE NOCASE").arg(table("recheader"))));
        taken->bindText(1, QStringLiteral("%1").arg(next, 6, 10, QLatin1Char('0')).toUtf8());
        taken->step();
        db::StatementScope update(
            run(QStringLiteral("UPDATE %1 SET nextreceiptno = ?").arg(table("control"))));
        update->bindInt(1, next + 1);
        update->step();
    }
    const QByteArray receipt = QStringLiteral("%1").arg(next, 6, 10, QLatin1Char('0')).toUtf8();
    const QByteArray reference = "R" + order.mid(1);
    {
        db::StatementScope insert(run(QStringLiteral(
            "INSERT INTO %1 (recnumber, supplier, vendorname, reference, recdate, type, posted) "
            "VALUES (?, 'ACME', 'Acme Lumber & Supply', ?, ?, 1, 0)")
                                          .arg(table("recheader"))));
        insert->bindText(1, receipt);
        insert->bindText(2, reference);
        insert->bindInt(3, kImportDay);
        insert->step();
        db::StatementScope document(
            run(QStringLiteral("INSERT INTO %1 (recnumber, ponumber, potype) VALUES (?, ?, 1)")
                    .arg(table("recdetail"))));
        document->bindText(1, receipt);
        document->bindText(2, order);
        document->step();
    }
    double value = 0;
    std::vector<std::pair<qint64, QByteArray>> received;
    bench::RawCounter lineNumbers(sql, QStringLiteral("SELECT max(nextreclineno, 1) FROM %1").arg(table("apctl")),
        QStringLiteral("UPDATE %1 SET nextreclineno = ?").arg(table("apctl")));
    // The import takes a receipt's lines in the order of their order line
    // numbers as the file writes them (text: 1, 10, 2, ...).
    std::vector<int> lineOrder;
    for (int i = first; i < first + kLinesPerReceipt; ++i)
        lineOrder.push_back(i);
    std::sort(lineOrder.begin(), lineOrder.end(),
        [](int a, int b) { return QByteArray::number(polineOf(a)) < QByteArray::number(polineOf(b)); });
    for (const int i : lineOrder) {
        db::StatementScope line(
            run(QStringLiteral("SELECT _qz_rid, polineno, revextendedvalue, valuereceived, "
                               "unitsinsum FROM %1 WHERE ponumber = ? COLLATE NOCASE AND poline = ?")
                    .arg(table("podetail"))));
        line->bindText(1, order);
        line->bindInt(2, polineOf(i));
        line->step();
        const qint64 rowId = line->columnInt(0);
        const qint64 polineno = line->columnInt(1);
        const qint64 lineNumber = lineNumbers.take();
        db::StatementScope update(run(QStringLiteral(
            "UPDATE %1 SET qtyrecd = qtyrecd + 10, qtythistran = 10, thistranunitrate = 2.5, "
            "unitsrecinsum = unitsrecinsum + 10, valuethistran = 25, valuereceived = valuereceived + "
            "25, retheldthistran = 0, completed = 1, completedthistran = 1 WHERE _qz_rid = ?")
                                          .arg(table("podetail"))));
        update->bindInt(1, rowId);
        update->step();
        db::StatementScope insert(run(QStringLiteral(
            "INSERT INTO %1 (receiptlineno, recnumber, ponumber, polineno, poline, itemcode, location, "
            "glaccount, origpoqty, origpovalue, qtyreceived, recrate, valuereceived, recuom, "
            "recconvfact, recqtyinsum, complete, notrecqty) VALUES (?, ?, ?, ?, ?, ?, 'MAIN', "
            "'14000', 10, 25, 10, 2.5, 25, 'EA', 1, 10, 1, 0)")
                                          .arg(table("rectrans"))));
        insert->bindInt(1, lineNumber);
        insert->bindText(2, receipt);
        insert->bindText(3, order);
        insert->bindInt(4, polineno);
        insert->bindInt(5, polineOf(i));
        insert->bindText(6, itemOf(i));
        insert->step();
        received.emplace_back(sql.lastInsertRowId(), itemOf(i));
        value += 25;
    }
    {
        db::StatementScope lines(
            run(QStringLiteral("SELECT completed, glaccount FROM %1 WHERE ponumber = ? COLLATE NOCASE")
                    .arg(table("podetail"))));
        lines->bindText(1, order);
        while (lines->step()) { }
        db::StatementScope header(
            run(QStringLiteral("UPDATE %1 SET postatus = 5, poreceivedamount = "
                               "poreceivedamount + ?, claimid = claimid + 1 WHERE ponumber = ? "
                               "COLLATE NOCASE")
                    .arg(table("poheader"))));
        header->bindDouble(1, value);
        header->bindText(2, order);
        header->step();
        db::StatementScope claim(
            run(QStringLiteral("UPDATE %1 SET poclaimid = 1 WHERE recnumber = ? COLLATE NOCASE")
                    .arg(table("recdetail"))));
        claim->bindText(1, receipt);
        claim->step();
        db::StatementScope totals(
            run(QStringLiteral("UPDATE %1 SET recvalue = ? WHERE recnumber = ? COLLATE NOCASE")
                    .arg(table("recheader"))));
        totals->bindDouble(1, value);
        totals->bindText(2, receipt);
        totals->step();
    }
    // Posting takes the stock lines in the order's line order.
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [rowId, item] : received) {
        const qint64 counter = stock.Post({ item, QByteArrayLiteral("MAIN"), receipt, kImportVendor,
                                              kImportDay, order, reference, QByteArray(), QByteArrayLiteral("14000"), 10, 25, 2.5 },
            { true, QDate::currentDate().toJulianDay() });
        db::StatementScope update(
            run(QStringLiteral("UPDATE %1 SET ictranid = ? WHERE _qz_rid = ?").arg(table("rectrans"))));
        update->bindInt(1, counter);
        update->bindInt(2, rowId);
        update->step();
    }
    db::StatementScope posted(
        run(QStringLiteral("UPDATE %1 SET posted = 1 WHERE recnumber = ? COLLATE NOCASE")
                .arg(table("recheader"))));
    posted->bindText(1, receipt);
    posted->step();
    lineNumbers.store();
    stock.Finish();
    sql.exec(QStringLiteral("COMMIT"));
}

void importRaw(benchmark::State& state, int lines)
{
    db::SqlConnection& sql = importSql();
    bench::RawStockStep stock(sql);
    state.ResumeTiming();
    for (int first = 0; first < lines; first += kLinesPerReceipt)
        writeReceiptRaw(sql, stock, first);
    state.PauseTiming();
}

std::map<int, QString>& importStates()
{
    static std::map<int, QString> states;
    return states;
}

template <void (*Import)(benchmark::State&, int)> void importFile(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        freshImport(lines);
        Import(state, lines);
        const QString reached = importEndState();
        if (!bench::SameEndState(state, importStates(), lines, reached))
            break;
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}

void Import_Layer(benchmark::State& state) { importFile<importThroughLayer>(state); }
void Import_Raw(benchmark::State& state) { importFile<importRaw>(state); }

// Linear from 1,000 to 100,000 lines.
void ImportSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const int lines : { 1000, 10000, 100000 })
        benchmark->Arg(lines);
}

BENCHMARK(Import_Layer)->Apply(ImportSizes);
BENCHMARK(Import_Raw)->Apply(ImportSizes);
}

int main(int argc, char** argv)
{
    testsupport::pinEnvironment();
    QCoreApplication app(argc, argv);
    importCompany();
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    TaxInUse = false;
    // The raw side writes no operator on the stock transactions.
    UserID.clear();
    return bench::runWithRatios(argc, argv);
}
