// Confirm All on an invoice against the raw SQLite writes it implies: a
// delivery-docket receipt of N job lines of one order, added to invoice B-1,
// confirmed in full through the invoice window's rules (Layer), and the same
// end state written with prepared statements in one transaction (Raw). Per
// line: the invoice line numbered from the counter (stepped in memory) and
// appended, the receipt line marked (the order line is confirmed as
// received, so it keeps its figures). Per invoice: its totals. Each
// repetition starts from a fresh copy; the receipt is put on the invoice
// beforehand, untimed, on both sides.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QDir>
#include <QFile>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/ReceiptFolders.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceConfirmation.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

const QString kConfirmReceipt = QStringLiteral("000001");
const QString kConfirmVendor = QStringLiteral("ACME");
const QString kConfirmInvoice = QStringLiteral("B-1");

void appendConfirmRecord(TtbTable& table, const char* file, const QVariantMap& values)
{
    if (!table.Active()) {
        table.SetTableName(QLatin1String(file));
        table.Open();
    }
    bench::appendRow(table, values);
}

const QString& confirmFolder(int lines)
{
    static std::map<int, QString> folders;
    QString& folder = folders[lines];
    if (!folder.isEmpty())
        return folder;
    folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable counters(&database), receipt(&database), invoice(&database), orderLines(&database),
        receiptLines(&database), orderControl(&database);
    // The counters as entering the receipt's lines left them.
    appendConfirmRecord(counters, "apctl", { { "nextinvlineno", 1 }, { "nextreclineno", lines + 1 } });
    appendConfirmRecord(orderControl, "poctrl", { { "ponextno", 1 }, { "ponextlineno", lines + 1 }, { "usepo1", 1 } });
    appendConfirmRecord(receipt, "recheader",
        { { "recnumber", kConfirmReceipt }, { "supplier", kConfirmVendor }, { "type", 1 },
            { "posted", true } });
    appendConfirmRecord(
        invoice, "apinhead", { { "supplier", kConfirmVendor }, { "invoiceno", kConfirmInvoice } });
    for (int i = 0; i < lines; ++i) {
        appendConfirmRecord(orderLines, "podetail",
            { { "polineno", i + 1 }, { "ponumber", bench::kOrder }, { "job", "24-1002" }, { "qtyrecd", 10.0 },
                { "valuereceived", 25.0 }, { "revextendedvalue", 25.0 } });
        appendConfirmRecord(receiptLines, "rectrans",
            { { "receiptlineno", i + 1 }, { "recnumber", kConfirmReceipt }, { "ponumber", bench::kOrder },
                { "polineno", i + 1 }, { "job", "24-1002" }, { "qtyreceived", 10.0 }, { "recuom", "EA" },
                { "recconvfact", 1.0 }, { "recrate", 2.5 }, { "valuereceived", 25.0 },
                { "description", "Studs" } });
    }
    transaction.Commit();
    return folder;
}

// Every row of the store, column by column.
QString confirmEndState(const QString& folder) { return bench::StoreRows(folder); }

void confirmThroughLayer(benchmark::State& state, const QString& folder)
{
    DataFolder = folder;
    UserID.clear();
    SessionUserName = QStringLiteral("BENCH-1");
    SetTaxInUse(false);
    WriteAlias(QStringLiteral("QZData"), folder);
    TGFDM locks(folder);
    GFDM = &locks;
    QZDM = std::make_unique<TQZDM>();
    {
        ScriptedDialogService script;
        const DialogServiceInstallation installation(script);
        APInvView view;
        APInvData data(QZDM->KQDATA, view);
        data.Open();
        data.WindowActivated = true;
        if (!data.GoToInvoice(kConfirmVendor, kConfirmInvoice) || !data.AddReceipt(kConfirmReceipt))
            state.SkipWithError("the receipt is not on the invoice");
        state.ResumeTiming();
        const bool confirmed = data.Confirmation().ConfirmAll();
        state.PauseTiming();
        if (!confirmed)
            state.SkipWithError("Confirm All failed");
        data.CloseDown();
    }
    QZDM.reset();
    GFDM = nullptr;
}

// The statements of the raw side, prepared before the timing starts.
struct ConfirmStatements {
    db::SqlConnection& sql;
    db::SqlStatement &lines, &insert, &mark, &totals;
};

// The raw writes of Confirm All, apart so that an instruction count can take
// them alone (valgrind --toggle-collect='*writeConfirmAllRaw*'); never inlined.
[[gnu::noinline]] void writeConfirmAllRaw(const ConfirmStatements& raw)
{
    const QByteArray receipt = kConfirmReceipt.toUtf8();
    raw.sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    bench::RawCounter numbers(raw.sql,
        QStringLiteral("SELECT max(nextinvlineno, 1) FROM %1").arg(bench::tableOf(raw.sql, "apctl")),
        QStringLiteral("UPDATE %1 SET nextinvlineno = ?").arg(bench::tableOf(raw.sql, "apctl")));
    {
        db::StatementScope rows(raw.lines);
        rows->bindText(1, receipt);
        while (rows->step()) {
            const qint64 rid = rows->columnInt(0);
            {
                db::StatementScope add(raw.insert);
                add->bindInt(1, numbers.take());
                add->bindInt(2, rid);
                add->step();
            }
            db::StatementScope marked(raw.mark);
            marked->bindInt(1, rid);
            marked->step();
        }
    }
    numbers.store();
    {
        db::StatementScope total(raw.totals);
        total->step();
    }
    raw.sql.exec(QStringLiteral("COMMIT"));
}

void confirmRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return bench::tableOf(sql, file); };
    const ConfirmStatements raw { sql,
        sql.cached(QStringLiteral("SELECT _qz_rid, receiptlineno FROM %1 WHERE recnumber = ? COLLATE NOCASE "
                                  "ORDER BY recnumber COLLATE NOCASE, polineno, _qz_rid")
                       .arg(t("rectrans"))),
        // The invoice line mirrors the receipt line's codes and figures.
        sql.cached(QStringLiteral(
            "INSERT INTO %1 (invoicelineno, invoiceno, supplier, receiptno, receiptlineno, ponumber, "
            "polineno, "
            "poline, qtyreceived, retentionrule, taxgroup, rate, uom, qtyinsum, convfact, tax, "
            "valuereceived, job, "
            "extra, costcode, category, itemcode, SupplierItemCode, equipment, equipcostcode, eqodometer, "
            "emWOID, "
            "glaccount, location, description, recprorate, recadsupprorate, approvalid) SELECT ?1, 'B-1', "
            "'ACME', "
            "recnumber, receiptlineno, ponumber, polineno, poline, qtyreceived, retentioncode, taxgroup, "
            "recrate, "
            "recuom, qtyreceived * recconvfact, recconvfact, taxamount + proratetaxamt, valuereceived, job, "
            "extra, "
            "costcode, category, itemcode, SupplierItemCode, equipment, equipcostcode, eqodometer, emWoID, "
            "glaccount, location, description, prorateamount, altsupprorate, approvalid FROM %2 WHERE "
            "_qz_rid = ?2")
                       .arg(t("apintrans"), t("rectrans"))),
        sql.cached(QStringLiteral(
            "UPDATE %1 SET confirmedqty = qtyreceived, confirmedvalue = valuereceived, "
            "confirmedrate = recrate, confirmedtaxamount = taxamount, confirmed = 1, conftt = 1 "
            "WHERE _qz_rid = ?")
                       .arg(t("rectrans"))),
        sql.cached(
            QStringLiteral("UPDATE %1 SET recvalue = (SELECT total(valuereceived) FROM %2 WHERE invoiceno = "
                           "'B-1') WHERE invoiceno = 'B-1'")
                .arg(t("apinhead"), t("apintrans"))) };
    // The receipt put on the invoice, as the layer's side does before its timing.
    sql.exec(QStringLiteral("INSERT INTO %1 (supplier, invoiceno, receiptno) VALUES ('%2', '%3', '%4')")
                 .arg(t("apindetail"), kConfirmVendor, kConfirmInvoice, kConfirmReceipt));
    state.ResumeTiming();
    writeConfirmAllRaw(raw);
    state.PauseTiming();
}

QString freshConfirmCopy(benchmark::State&, int lines) { return bench::freshCopyOf(confirmFolder(lines)); }

const bool registered = bench::registerPair(
    { "ConfirmAll", freshConfirmCopy, confirmThroughLayer, confirmRaw, confirmEndState, bench::receiptSizes() });

}
