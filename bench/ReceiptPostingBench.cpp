// Receipt posting against the raw SQLite writes it implies: a receipt of N
// FIFO stock lines, of one order or spread over 300, posted as an invoice
// through ReceiptPosting (Layer), and the same end state written with
// prepared statements in one transaction on the same store (Raw). Per line:
// the item's cost, date and quantities on hand and on order, the vendor's
// item, the item at its location (half the items have a row at MAIN, the
// others get one), a stock transaction, the line confirmed with its
// transaction, a cost layer from the company counter, an invoice line
// numbered from the line counter. Per order: its status, value and claim,
// the document's claim. Per receipt: the invoice header and document, the
// receipt posted. Each repetition starts from a fresh copy of the same
// folder; both end states are compared column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/ReceiptFolders.h"
#include "bench/ReceiptStockRaw.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptPosting.h"

namespace {

using bench::kReceipt;
using bench::kReceived;
using bench::kVendor;
using bench::tableOf;

constexpr int kInvoice = 3;

// Every row of the store, column by column.
QString endState(const QString& folder) { return bench::StoreRows(folder); }

void postThroughLayer(benchmark::State& state, const QString& folder)
{
    bench::ReceiptSession session(folder);
    if (!session.shown())
        state.SkipWithError("the receipt is not shown");
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    script.answerEvery(QStringLiteral("Select OK"), DialogButton::Ok);
    RecordingChangeOrderHandOver handOver;
    ReceiptPosting posting(session.data(), handOver);
    state.ResumeTiming();
    const ReceiptPosting::Outcome outcome = posting.PostReceipt();
    state.PauseTiming();
    if (outcome != ReceiptPosting::Outcome::Posted)
        state.SkipWithError("the receipt was not posted");
}

// The raw writes of the posting, apart so that an instruction count can take
// them alone (valgrind --toggle-collect='*writePostingRaw*'); never inlined.
[[gnu::noinline]] void writePostingRaw(const bench::RawStatements& raw)
{
    // Each statement found once, not by its name for every line.
    db::SqlStatement& documentsStatement = raw["documents"];
    db::SqlStatement& orderLinesStatement = raw["orderLines"];
    db::SqlStatement& orderHeaderStatement = raw["orderHeader"];
    db::SqlStatement& documentClaimStatement = raw["documentClaim"];
    db::SqlStatement& invoiceHeaderStatement = raw["invoiceHeader"];
    db::SqlStatement& invoiceDocumentStatement = raw["invoiceDocument"];
    db::SqlStatement& receiptLinesStatement = raw["receiptLines"];
    db::SqlStatement& confirmStatement = raw["confirm"];
    db::SqlStatement& invoiceLineStatement = raw["invoiceLine"];
    db::SqlStatement& postedStatement = raw["posted"];
    db::SqlConnection& sql = raw.sql;
    const QByteArray receipt = kReceipt.toUtf8();
    const QByteArray vendor = kVendor.toUtf8();
    const qint64 date = kReceived.toJulianDay();
    // The stock transactions are stamped with the day of posting.
    const qint64 today = QDate::currentDate().toJulianDay();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    raw.stock->Begin();
    bench::RawCounter invoiceLines(sql, QStringLiteral("SELECT max(nextinvlineno, 1) FROM %1").arg(tableOf(sql, "apctl")),
        QStringLiteral("UPDATE %1 SET nextinvlineno = ?").arg(tableOf(sql, "apctl")));
    double invoiceValue = 0;
    {
        db::StatementScope documents(documentsStatement);
        documents->bindText(1, receipt);
        while (documents->step()) {
            const QByteArray order = bench::ColumnBytes(*documents, 0);
            double thisReceipt = 0;
            db::StatementScope lines(orderLinesStatement);
            lines->bindText(1, order);
            while (lines->step())
                thisReceipt += lines->columnDouble(0);
            db::StatementScope header(orderHeaderStatement);
            header->bindDouble(1, thisReceipt);
            header->bindText(2, order);
            header->step();
            db::StatementScope claim(documentClaimStatement);
            claim->bindText(1, receipt);
            claim->bindText(2, order);
            claim->step();
            invoiceValue += thisReceipt;
        }
    }
    {
        db::StatementScope invoice(invoiceHeaderStatement);
        invoice->bindText(1, vendor);
        invoice->bindDouble(2, invoiceValue);
        invoice->step();
        db::StatementScope document(invoiceDocumentStatement);
        document->bindText(1, receipt);
        document->step();
    }
    db::StatementScope lines(receiptLinesStatement);
    lines->bindText(1, receipt);
    while (lines->step()) {
        const qint64 rowId = lines->columnInt(0);
        const QByteArray item = bench::ColumnBytes(*lines, 1);
        const double units = lines->columnDouble(2);
        const double value = lines->columnDouble(3);
        const double rate = lines->columnDouble(4);
        const qint64 receiptLine = lines->columnInt(5);
        const QByteArray order = bench::ColumnBytes(*lines, 9);
        const double cost = rate;
        const qint64 counter = raw.stock->Post(
            { item, QByteArrayLiteral("MAIN"), receipt, vendor, date, order, QByteArrayLiteral("INV-1"),
                QByteArrayLiteral("Boxes"), QByteArrayLiteral("14000"), units, value, cost },
            { true, today });
        {
            db::StatementScope update(confirmStatement);
            update->bindDouble(1, rate);
            update->bindInt(2, counter);
            update->bindInt(3, rowId);
            update->step();
        }
        db::StatementScope insert(invoiceLineStatement);
        insert->bindInt(1, invoiceLines.take());
        insert->bindText(2, vendor);
        insert->bindText(3, receipt);
        insert->bindInt(4, receiptLine);
        insert->bindText(5, item);
        insert->bindDouble(6, value);
        insert->bindDouble(7, units);
        insert->bindDouble(8, rate);
        insert->bindText(9, bench::ColumnBytes(*lines, 6));
        insert->bindDouble(10, lines->columnDouble(7));
        insert->bindInt(11, lines->columnInt(8));
        insert->bindText(12, order);
        insert->step();
    }
    db::StatementScope posted(postedStatement);
    posted->bindText(1, receipt);
    posted->step();
    invoiceLines.store();
    raw.stock->Finish();
    sql.exec(QStringLiteral("COMMIT"));
}

void postRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    std::map<QString, db::SqlStatement*> statements;
    const auto prepare
        = [&](const char* name, const QString& text) { statements[QLatin1String(name)] = &sql.cached(text); };
    prepare("documents",
        QStringLiteral("SELECT ponumber FROM %1 WHERE recnumber = ? COLLATE NOCASE").arg(t("recdetail")));
    prepare("orderLines",
        QStringLiteral("SELECT valuethistran FROM %1 WHERE ponumber = ? COLLATE NOCASE").arg(t("podetail")));
    prepare("orderHeader",
        QStringLiteral(
            "UPDATE %1 SET postatus = 5, poreceivedamount = poreceivedamount + ?, claimid = claimid + 1 "
            "WHERE ponumber = ? COLLATE NOCASE")
            .arg(t("poheader")));
    prepare("documentClaim",
        QStringLiteral("UPDATE %1 SET poclaimid = 1 WHERE recnumber = ? COLLATE NOCASE AND ponumber = ? COLLATE NOCASE").arg(t("recdetail")));
    prepare("invoiceHeader",
        QStringLiteral("INSERT INTO %1 (invoiceno, supplier, recvalue, posted, invdate, datereceived) VALUES "
                       "('INV-1', ?, ?, 1, %2, %2)")
            .arg(t("apinhead"))
            .arg(kReceived.toJulianDay()));
    prepare("invoiceDocument",
        QStringLiteral("INSERT INTO %1 (invoiceno, supplier, receiptno) VALUES ('INV-1', 'ACME', ?)")
            .arg(t("apindetail")));
    prepare("receiptLines",
        QStringLiteral(
            "SELECT _qz_rid, itemcode, recqtyinsum, valuereceived, recrate, receiptlineno, recuom, recconvfact, "
            "polineno, ponumber FROM %1 "
            "WHERE recnumber = ? COLLATE NOCASE ORDER BY recnumber COLLATE NOCASE, polineno, _qz_rid")
            .arg(t("rectrans")));
    prepare("confirm",
        QStringLiteral("UPDATE %1 SET confirmedqty = qtyreceived, confirmedrate = ?, confirmedvalue = "
                       "valuereceived, confirmed = 1, ictranid = ? WHERE _qz_rid = ?")
            .arg(t("rectrans")));
    prepare("invoiceLine",
        QStringLiteral(
            "INSERT INTO %1 (invoicelineno, invoiceno, supplier, receiptno, receiptlineno, ponumber, "
            "itemcode, location, valuereceived, qtyreceived, qtyinsum, rate, uom, convfact, polineno, glaccount, "
            "description) VALUES (?1, 'INV-1', ?2, ?3, ?4, ?12, ?5, 'MAIN', ?6, ?7, ?7, ?8, ?9, ?10, ?11, "
            "'14000', 'Boxes')")
            .arg(t("apintrans")));
    prepare("posted",
        QStringLiteral("UPDATE %1 SET posted = 1 WHERE recnumber = ? COLLATE NOCASE").arg(t("recheader")));
    bench::RawStockStep stock(sql);
    const bench::RawStatements raw { sql, statements, &stock };
    state.ResumeTiming();
    writePostingRaw(raw);
    state.PauseTiming();
}

QString freshInvoiceCopy(benchmark::State&, int lines) { return bench::freshReceiptCopy(lines, kInvoice); }

// One receipt whose lines span a few hundred orders: the per-order work
// (each order's lines summed, its header and document claimed) must stay
// in proportion too.
constexpr int kManyOrders = 300;

QString freshManyOrderCopy(benchmark::State&, int lines)
{
    return bench::freshReceiptCopy(lines, kInvoice, kManyOrders);
}

const bool registered = bench::registerPair(
                            { "Post", freshInvoiceCopy, postThroughLayer, postRaw, endState, bench::receiptSizes() })
    && bench::registerPair(
        { "PostOrders", freshManyOrderCopy, postThroughLayer, postRaw, endState, bench::receiptSizes() });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
