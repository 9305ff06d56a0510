// The move of receipts and invoices to history against the raw SQLite writes
// it implies: N posted receipts and N posted invoices of 10 lines, each line
// with a tax share, each document with one attachment and one add-on charge,
// each receipt with its order link and each invoice with its receipt link,
// the invoices sent in an earlier run. The layer side runs
// ReceiptInvoiceHistoryMove::TransferToHistory; the raw side picks the same
// invoices with one query (the type-1 receipt rule inside it), then per
// invoice in a transaction of its own copies the shared columns of its
// receipt links, attachments, add-on charges, lines and header into the
// history files with INSERT ... SELECT, deletes the lines' tax shares and
// the live rows; then the receipts the same way. Each repetition starts from
// a fresh copy of the same folder; the twenty-two files of both end states
// are compared column by column.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "inquiries/ReceiptInvoiceHistoryMove.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using bench::storeOf;
using bench::tableOf;

constexpr int kDocumentLines = 10;
constexpr int kInvoiceSend = 5;
const QDate kDocumentCutoff(2026, 12, 15);

QString movedReceipt(int i) { return QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')); }
QString movedInvoice(int i) { return QStringLiteral("INV-%1").arg(i, 7, 10, QLatin1Char('0')); }

const QString& documentFolder(int documents)
{
    static std::map<int, QString> folders;
    QString& folder = folders[documents];
    if (!folder.isEmpty())
        return folder;
    folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    std::map<QString, TtbTable> tables;
    for (const char* file : { "control", "recheader", "rectrans", "rectax", "recdetail", "recatch", "recaddchg",
             "apinhead", "apintrans", "invtax", "apindetail", "apinatch", "apinaddchg" }) {
        TtbTable& table = tables[QLatin1String(file)];
        table.SetDatabase(&database);
        table.SetTableName(QLatin1String(file));
        table.Open();
    }
    const auto append = [&tables](const char* file, const QVariantMap& values) {
        bench::appendRow(tables.at(QLatin1String(file)), values);
    };
    append("control", { { "kqappostseq", kInvoiceSend } });
    int lineId = 0;
    for (int d = 0; d < documents; ++d) {
        const QString receipt = movedReceipt(d);
        const QString invoice = movedInvoice(d);
        append("recheader",
            { { "recnumber", receipt }, { "recdate", QDate(2026, 11, 2) }, { "posted", true }, { "type", 3 },
                { "supplier", "ACME" }, { "vendorname", "Acme Supply" }, { "reference", invoice },
                { "recvalue", 1234.56 } });
        append("recdetail", { { "recnumber", receipt }, { "ponumber", "PO-1" } });
        append("recatch", { { "receiptno", receipt }, { "attachment", "/dockets/d.pdf" } });
        append("recaddchg", { { "lineno", d + 1 }, { "receiptno", receipt }, { "addchgamt", 12.34 } });
        append("apinhead",
            { { "supplier", "ACME" }, { "invoiceno", invoice }, { "invdate", QDate(2026, 11, 3) },
                { "posted", true }, { "postingsequence", 3 }, { "description", "Anchors" },
                { "vendorname", "Acme Supply" }, { "tax", 0.86 } });
        append("apindetail", { { "supplier", "ACME" }, { "invoiceno", invoice }, { "receiptno", receipt } });
        append("apinatch", { { "supplier", "ACME" }, { "invoiceno", invoice }, { "attachment", "/inv/i.pdf" } });
        append("apinaddchg",
            { { "lineno", d + 1 }, { "supplier", "ACME" }, { "invoiceno", invoice }, { "addchgamt", 5.67 } });
        for (int i = 0; i < kDocumentLines; ++i) {
            ++lineId;
            append("rectrans",
                { { "receiptlineno", lineId }, { "recnumber", receipt }, { "ponumber", "PO-1" },
                    { "polineno", i + 1 }, { "qtyreceived", 20.0 }, { "valuereceived", 123.45 },
                    { "taxamount", 0.09 } });
            append("rectax", { { "ReceiptNo", receipt }, { "RecLineNo", lineId }, { "linetax", 0.09 } });
            append("apintrans",
                { { "invoicelineno", lineId }, { "invoiceno", invoice }, { "supplier", "ACME" },
                    { "receiptno", receipt }, { "receiptlineno", lineId }, { "valuereceived", 123.45 },
                    { "tax", 0.09 } });
            append("invtax", { { "invoicelineno", lineId }, { "RecLineNo", lineId }, { "linetax", 0.09 } });
        }
    }
    transaction.Commit();
    return folder;
}

QString freshDocumentCopy(int documents) { return bench::freshCopyOf(documentFolder(documents)); }

QString documentEndState(const QString& folder)
{
    return bench::StoreRows(folder,
        { "recheader", "rectrans", "rectax", "recdetail", "recatch", "recaddchg", "apinhead", "apintrans",
            "invtax", "apindetail", "apinatch", "apinaddchg", "hstrech", "hstrectr", "hstrecd", "hstrecat",
            "hstrecad", "hstapih", "hstapitr", "hstapid", "hstapinat", "hstapiad" });
}

void moveThroughRules(benchmark::State& state, const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    state.ResumeTiming();
    ReceiptInvoiceHistoryMove move(database);
    move.TransferToHistory(kDocumentCutoff);
    state.PauseTiming();
    if (int(move.Invoices().size()) != int(state.range(0)) || move.Receipts().size() != state.range(0)
        || !move.LeftLiveDocuments().empty())
        state.SkipWithError("not every document was moved");
}

// One write of a document: its rows of live selected by where copied into
// history and deleted, or only deleted (no history: the tax shares).
struct DocumentStep {
    const char* live;
    const char* history;
    QString where;
};

// The statements of one document's writes, in order, each bound to the
// document's key (?1, and ?2 for an invoice) and run once.
std::vector<db::SqlStatement*> documentSteps(db::SqlConnection& sql, const std::vector<DocumentStep>& writes)
{
    std::vector<db::SqlStatement*> steps;
    for (const DocumentStep& write : writes) {
        if (write.history != nullptr)
            steps.push_back(&sql.cached(bench::HistoryCopyStatement(sql, write.live, write.history, write.where)));
        steps.push_back(
            &sql.cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableOf(sql, write.live), write.where)));
    }
    return steps;
}

void runDocuments(db::SqlConnection& sql, db::SqlStatement& qualifying, int keys,
    const std::vector<db::SqlStatement*>& steps)
{
    QList<QList<QByteArray>> documents;
    {
        db::StatementScope read(qualifying);
        while (read->step()) {
            QList<QByteArray> key;
            for (int k = 0; k < keys; ++k)
                key << bench::ColumnBytes(*read, k);
            documents << key;
        }
    }
    for (const QList<QByteArray>& key : documents) {
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (db::SqlStatement* step : steps) {
            db::StatementScope write(*step);
            for (int k = 0; k < keys; ++k)
                write->bindText(k + 1, key[k]);
            write->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
}

void moveRawWrites(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString byInvoice = QStringLiteral("supplier = ?1 COLLATE NOCASE AND invoiceno = ?2 COLLATE NOCASE");
    const QString byInvoiceLines
        = QStringLiteral("invoicelineno IN (SELECT invoicelineno FROM %1 WHERE %2)")
              .arg(tableOf(sql, "apintrans"), byInvoice);
    const std::vector<db::SqlStatement*> invoiceSteps = documentSteps(sql,
        { { "apindetail", "hstapid", byInvoice }, { "apinatch", "hstapinat", byInvoice },
            { "apinaddchg", "hstapiad", byInvoice }, { "invtax", nullptr, byInvoiceLines },
            { "apintrans", "hstapitr", byInvoice }, { "apinhead", "hstapih", byInvoice } });
    const QString byReceipt = QStringLiteral("recnumber = ?1 COLLATE NOCASE");
    const QString byReceiptNo = QStringLiteral("receiptno = ?1 COLLATE NOCASE");
    const QString byReceiptLines = QStringLiteral("RecLineNo IN (SELECT receiptlineno FROM %1 WHERE %2)")
                                       .arg(tableOf(sql, "rectrans"), byReceipt);
    const std::vector<db::SqlStatement*> receiptSteps = documentSteps(sql,
        { { "recatch", "hstrecat", byReceiptNo }, { "recaddchg", "hstrecad", byReceiptNo },
            { "rectax", nullptr, byReceiptLines }, { "rectrans", "hstrectr", byReceipt },
            { "recdetail", "hstrecd", byReceipt }, { "recheader", "hstrech", byReceipt } });
    db::SqlStatement& qualifyingInvoices = sql.cached(
        QStringLiteral("SELECT supplier, invoiceno FROM %1 h WHERE invdate <= %4 AND posted <> 0 AND "
                       "postingsequence >= 1 AND postingsequence < %5 AND NOT EXISTS (SELECT 1 FROM %2 d JOIN %3 r "
                       "ON r.recnumber = d.receiptno COLLATE NOCASE WHERE d.supplier = h.supplier COLLATE NOCASE "
                       "AND d.invoiceno = h.invoiceno COLLATE NOCASE AND r.type = 1) "
                       "ORDER BY supplier COLLATE NOCASE, invoiceno COLLATE NOCASE")
            .arg(tableOf(sql, "apinhead"), tableOf(sql, "apindetail"), tableOf(sql, "recheader"))
            .arg(kDocumentCutoff.toJulianDay())
            .arg(kInvoiceSend));
    db::SqlStatement& qualifyingReceipts
        = sql.cached(QStringLiteral("SELECT recnumber FROM %1 WHERE recdate <= %2 AND posted <> 0 AND type IN "
                                    "(2, 3) ORDER BY recnumber COLLATE NOCASE")
                         .arg(tableOf(sql, "recheader"))
                         .arg(kDocumentCutoff.toJulianDay()));
    state.ResumeTiming();
    runDocuments(sql, qualifyingInvoices, 2, invoiceSteps);
    runDocuments(sql, qualifyingReceipts, 1, receiptSteps);
    state.PauseTiming();
}

const bool registered = bench::registerPair({ "MoveReceiptsAndInvoices", bench::bySize(freshDocumentCopy), moveThroughRules, moveRawWrites, documentEndState,
    bench::sizes({ 100, 1000, 10000 }) });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
