// The receipt import on the sample company against the raw SQLite writes it
// implies, on the same store: a file of N lines (1,000 to 100,000), four per
// delivery reference, each reference one committed order of four FIFO stock
// lines received in full, imported and posted as delivery dockets through
// ReceiptImport (Layer); Raw reads the file, then reads the same order lines
// and writes the same receipts, receipt lines, order lines and orders,
// counters and the stock step of each line (bench/ReceiptStockRaw, shared
// with the posting benchmark), each row once and each statement prepared
// once, one transaction per receipt as the import's rules make each receipt,
// and empties the file as the import leaves it.
// The layer's time includes reading and sorting the file, recording each
// receipt's lines in its transaction and rewriting the file once at the
// end. Each run starts from a fresh copy of the same prepared data folder;
// both end states are compared, the file and the record of the lines taken
// (left empty by the layer) among them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include <QDir>
#include <QFile>

#include "bench/CompanyFolders.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/ReceiptStockRaw.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/os/OpenedImportFile.h"
#include "receiving/ReceiptImport.h"
#include "tests/support/TestSupport.h"

namespace {

using bench::storeOf;
using bench::tableOf;

constexpr int kLinesPerReceipt = 4;
const QString kFileName = QStringLiteral("receipts.csv");

QByteArray orderOf(int line)
{
    return QStringLiteral("B%1").arg(line / kLinesPerReceipt, 5, 10, QLatin1Char('0')).toUtf8();
}
QByteArray itemOf(int line) { return QStringLiteral("BX%1").arg(line, 5, 10, QLatin1Char('0')).toUtf8(); }
int polineOf(int line) { return line % kLinesPerReceipt + 1; }

QString importFile(const QString& folder) { return QDir(folder).filePath(kFileName); }

// The company's data folder with the bench's orders and items and no
// receipt on file, and the import file of `lines` lines beside the store.
void prepareImport(const QString& folder, int lines)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto table = [&sql](const char* file) { return tableOf(sql, file); };
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* file : { "recheader", "recdetail", "rectrans" })
        sql.exec(QStringLiteral("DELETE FROM ") + table(file));
    sql.exec(QStringLiteral("UPDATE %1 SET nextreceiptno = 1").arg(table("control")));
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
    QFile out(importFile(folder));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text);
}

bench::PreparedFolders importFolders(prepareImport);

// What the import writes, every column of every row of the files it
// touches, and what it leaves of the file.
QString endState(const QString& folder)
{
    QFile file(importFile(folder));
    file.open(QIODevice::ReadOnly);
    return bench::StoreRows(folder,
               { "recheader", "rectrans", "poheader", "podetail", "itmmastr", "itemlocs", "ictrans",
                   "icvtrans", "recdetail", "icsuppitms", "control", "apctl", "implines" })
        + QStringLiteral("\nfile: ") + QString::fromUtf8(file.readAll());
}

void importLayer(benchmark::State& state, const QString& folder)
{
    const bench::CompanyDataOn data(folder);
    ReceiptImportOptions options;
    options.fileName = importFile(folder);
    ReceiptImport import(*QZDM);
    state.ResumeTiming();
    const ReceiptImportResult result = import.Run(options);
    state.PauseTiming();
    if (result.rejected != 0 || result.receipts.size() != state.range(0) / kLinesPerReceipt)
        state.SkipWithError("the import did not take every line");
}

// A line of the file as the raw side reads it.
struct FileLine {
    QByteArray reference, vendor, order;
    int poline = 0;
    double units = 0, rate = 0;
};

// The raw side's statements, each prepared once with its table looked up
// once (before the clock starts), and its counters: the receipt numbers and
// the receipt line numbers, read once and stored in each receipt's
// transaction, as the import stores them.
struct RawReceiptWrites {
    explicit RawReceiptWrites(db::SqlConnection& sql)
    {
        const auto table = [&sql](const char* file) { return tableOf(sql, file); };
        const auto prepare = [&sql](const QString& text) { return &sql.cached(text); };
        receiptTaken = prepare(
            QStringLiteral("SELECT 1 FROM %1 WHERE recnumber = ? COLLATE NOCASE").arg(table("recheader")));
        storeReceiptNumber = prepare(QStringLiteral("UPDATE %1 SET nextreceiptno = ?").arg(table("control")));
        storeLineNumber = prepare(QStringLiteral("UPDATE %1 SET nextreclineno = ?").arg(table("apctl")));
        orderLine = prepare(
            QStringLiteral("SELECT _qz_rid, polineno, itemcode, glaccount, revqtyordered, revextendedvalue, "
                           "unitofmeasure, conversionfactor FROM %1 WHERE ponumber = ? COLLATE NOCASE AND "
                           "poline = ?")
                .arg(table("podetail")));
        receiveOrderLine = prepare(QStringLiteral(
            "UPDATE %1 SET qtyrecd = qtyrecd + ?2, qtythistran = ?2, thistranunitrate = ?3, "
            "unitsrecinsum = unitsrecinsum + ?2, valuethistran = ?4, valuereceived = valuereceived + "
            "?4, retheldthistran = 0, completed = 1, completedthistran = 1 WHERE _qz_rid = ?1")
                                       .arg(table("podetail")));
        orderLines = prepare(QStringLiteral("SELECT completed, glaccount FROM %1 WHERE ponumber = ? COLLATE NOCASE")
                                 .arg(table("podetail")));
        receiveOrder = prepare(QStringLiteral("UPDATE %1 SET postatus = 5, poreceivedamount = "
                                              "poreceivedamount + ?, claimid = claimid + 1 WHERE ponumber = ? "
                                              "COLLATE NOCASE")
                                   .arg(table("poheader")));
        receiptLine = prepare(QStringLiteral(
            "INSERT INTO %1 (receiptlineno, recnumber, ponumber, polineno, poline, itemcode, location, "
            "glaccount, origpoqty, origpovalue, qtyreceived, recrate, valuereceived, recuom, "
            "recconvfact, recqtyinsum, complete, notrecqty, ictranid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'MAIN', "
            "?7, ?11, ?12, ?8, ?9, ?10, ?13, ?14, ?8, 1, 0, ?15)")
                                  .arg(table("rectrans")));
        receipt = prepare(QStringLiteral(
            "INSERT INTO %1 (recnumber, supplier, vendorname, reference, recdate, type, posted, recvalue) "
            "VALUES (?, ?, 'Acme Lumber & Supply', ?, ?, 1, 1, ?)")
                              .arg(table("recheader")));
        receiptDocument = prepare(
            QStringLiteral("INSERT INTO %1 (recnumber, ponumber, potype, poclaimid) VALUES (?, ?, 1, 1)")
                .arg(table("recdetail")));
        receiptNumberRead = prepare(QStringLiteral("SELECT nextreceiptno FROM %1").arg(table("control")));
        lineNumberRead = prepare(QStringLiteral("SELECT max(nextreclineno, 1) FROM %1").arg(table("apctl")));
    }

    // The counters as the run finds them (on the clock).
    void readCounters()
    {
        db::StatementScope receiptNumber(*receiptNumberRead);
        receiptNumber->step();
        nextReceipt = receiptNumber->columnInt(0);
        db::StatementScope lineNumber(*lineNumberRead);
        lineNumber->step();
        nextLine = lineNumber->columnInt(0);
    }

    db::SqlStatement *receiptTaken, *storeReceiptNumber, *storeLineNumber, *orderLine, *receiveOrderLine,
        *orderLines, *receiveOrder, *receiptLine, *receipt, *receiptDocument, *receiptNumberRead, *lineNumberRead;
    qint64 nextReceipt = 0, nextLine = 0;
};

// The raw writes of one receipt, its lines as the file gives them: every
// row written once.
void writeReceiptRaw(db::SqlConnection& sql, RawReceiptWrites& raw, bench::RawStockStep& stock,
    std::vector<FileLine>& lines, qint64 day)
{
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    stock.Begin();
    const QByteArray order = lines.front().order;
    const QByteArray reference = lines.front().reference;
    const QByteArray vendor = lines.front().vendor;
    const QByteArray receipt = QStringLiteral("%1").arg(raw.nextReceipt, 6, 10, QLatin1Char('0')).toUtf8();
    {
        db::StatementScope taken(*raw.receiptTaken);
        taken->bindText(1, receipt);
        taken->step();
        db::StatementScope update(*raw.storeReceiptNumber);
        update->bindInt(1, ++raw.nextReceipt);
        update->step();
    }
    double value = 0;
    struct Received {
        qint64 lineNumber, polineno;
        int poline;
        QByteArray item, account, unit;
        double units, value, rate, ordered, orderedValue, factor;
        qint64 counter = 0;
    };
    std::vector<Received> received;
    // The import takes a receipt's lines in the order of their order line
    // numbers as the file writes them (text: 1, 10, 2, ...).
    std::sort(lines.begin(), lines.end(), [](const FileLine& a, const FileLine& b) {
        return QByteArray::number(a.poline) < QByteArray::number(b.poline);
    });
    for (const FileLine& fileLine : lines) {
        db::StatementScope line(*raw.orderLine);
        line->bindText(1, order);
        line->bindInt(2, fileLine.poline);
        line->step();
        const double lineValue = fileLine.units * fileLine.rate;
        received.push_back({ raw.nextLine++, line->columnInt(1), fileLine.poline, bench::ColumnBytes(*line, 2),
            bench::ColumnBytes(*line, 3), bench::ColumnBytes(*line, 6), fileLine.units, lineValue, fileLine.rate,
            line->columnDouble(4), line->columnDouble(5), line->columnDouble(7) });
        db::StatementScope update(*raw.receiveOrderLine);
        update->bindInt(1, line->columnInt(0));
        update->bindDouble(2, fileLine.units);
        update->bindDouble(3, fileLine.rate);
        update->bindDouble(4, lineValue);
        update->step();
        value += lineValue;
    }
    {
        db::StatementScope orderLines(*raw.orderLines);
        orderLines->bindText(1, order);
        while (orderLines->step()) { }
        db::StatementScope header(*raw.receiveOrder);
        header->bindDouble(1, value);
        header->bindText(2, order);
        header->step();
    }
    // Posting takes the stock lines in the order's line order.
    std::vector<Received*> byItem;
    for (Received& line : received)
        byItem.push_back(&line);
    std::sort(byItem.begin(), byItem.end(), [](const Received* a, const Received* b) { return a->item < b->item; });
    const qint64 today = QDate::currentDate().toJulianDay();
    for (Received* line : byItem)
        line->counter = stock.Post({ line->item, QByteArrayLiteral("MAIN"), receipt, vendor, day, order, reference,
                                       QByteArray(), line->account, line->units, line->value, line->rate },
            { true, today });
    for (const Received& line : received) {
        db::StatementScope insert(*raw.receiptLine);
        insert->bindInt(1, line.lineNumber);
        insert->bindText(2, receipt);
        insert->bindText(3, order);
        insert->bindInt(4, line.polineno);
        insert->bindInt(5, line.poline);
        insert->bindText(6, line.item);
        insert->bindText(7, line.account);
        insert->bindDouble(8, line.units);
        insert->bindDouble(9, line.rate);
        insert->bindDouble(10, line.value);
        insert->bindDouble(11, line.ordered);
        insert->bindDouble(12, line.orderedValue);
        insert->bindText(13, line.unit);
        insert->bindDouble(14, line.factor);
        insert->bindInt(15, line.counter);
        insert->step();
    }
    {
        db::StatementScope insert(*raw.receipt);
        insert->bindText(1, receipt);
        insert->bindText(2, vendor);
        insert->bindText(3, reference);
        insert->bindInt(4, day);
        insert->bindDouble(5, value);
        insert->step();
        db::StatementScope document(*raw.receiptDocument);
        document->bindText(1, receipt);
        document->bindText(2, order);
        document->step();
        db::StatementScope lineNumber(*raw.storeLineNumber);
        lineNumber->bindInt(1, raw.nextLine);
        lineNumber->step();
    }
    stock.Finish();
    sql.exec(QStringLiteral("COMMIT"));
}

// The least work giving the import's end state (see the top).
[[gnu::noinline]] void rawImport(
    db::SqlConnection& sql, RawReceiptWrites& raw, bench::RawStockStep& stock, const QString& folder)
{
    raw.readCounters();
    QFile file(importFile(folder));
    file.open(QIODevice::ReadOnly);
    const QList<QByteArray> text = file.readAll().split('\n');
    file.close();
    // The file gives every receipt's lines together; each field as typed.
    std::vector<FileLine> receipt;
    qint64 day = 0;
    for (QByteArray line : text) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        FileLine read { fields.value(0), fields.value(1), fields.value(3), fields.value(4).toInt(),
            fields.value(5).toDouble(), fields.value(6).toDouble() };
        if (!receipt.empty() && read.reference != receipt.front().reference) {
            writeReceiptRaw(sql, raw, stock, receipt, day);
            receipt.clear();
        }
        if (receipt.empty())
            day = QDate::fromString(QString::fromLatin1(fields.value(2)), FormatSettings::ShortDateFormat())
                      .toJulianDay();
        receipt.push_back(read);
    }
    if (!receipt.empty())
        writeReceiptRaw(sql, raw, stock, receipt, day);
    // Every line taken: the file is left empty.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.close();
}

void importRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    bench::RawStockStep stock(sql);
    stock.OperatorName = UserID.toUtf8();
    RawReceiptWrites raw(sql);
    state.ResumeTiming();
    rawImport(sql, raw, stock, folder);
    state.PauseTiming();
}

const bool registered
    = bench::registerPair({ "Import", bench::bySize([](int lines) { return importFolders.fresh(lines); }),
        importLayer, importRaw, endState, bench::sizes({ 1000, 10000, 100000 }) });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] {
        bench::sampleCompany();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        SetTaxInUse(false);
        // Each run imports a fresh copy of its file, made moments before:
        // taken at once, as a file that has stood still is, the wait left
        // unmeasured.
        OpenedImportFile::QuietPeriod = {};
    });
}
