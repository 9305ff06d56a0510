// Send Invoices To Accounts Payable against the raw SQLite writes it
// implies, on the sample company: N posted invoices of 10 lines go out (N
// APIF and 10 N APDF records) after an earlier send of N invoices that the
// send re-checks against the host's invoice files, which hold them all. The
// layer runs the whole send (sequence, re-check, the records in whole cents,
// the marks) in one transaction and saves APInv.txt; the raw side writes the
// same marks with prepared statements in one transaction (the sequence, each
// invoice's header by record id) after reading what the send must read (see
// sendRaw), and the file's bytes. Each
// repetition starts from a fresh copy of the same folder; both end states
// (every column of the invoices and the control record, and the file) are
// compared.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/SendBench.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/InvoiceSend.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kLinesPerInvoice = 10;
const QString kFile = QStringLiteral("APInv.txt");

QString invoiceNumber(const char* prefix, int invoices, int k)
{
    return QStringLiteral("%1%2-%3").arg(QLatin1String(prefix)).arg(invoices).arg(k, 4, 10, QLatin1Char('0'));
}

void appendInvoices(const QString& folder, const char* prefix, int invoices)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("apinhead"));
    headers.Open();
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.Open();
    static int lineNo = 100000;
    for (int k = 0; k < invoices; ++k) {
        const QString invoice = invoiceNumber(prefix, invoices, k);
        headers.Append();
        headers.FieldByName(QStringLiteral("supplier")).SetValue(QStringLiteral("ACME"));
        headers.FieldByName(QStringLiteral("invoiceno")).SetValue(invoice);
        headers.FieldByName(QStringLiteral("description")).SetValue(QStringLiteral("Bench invoice %1").arg(k));
        headers.FieldByName(QStringLiteral("invdate")).SetValue(QDate::currentDate());
        headers.FieldByName(QStringLiteral("posted")).SetValue(true);
        headers.Post();
        for (int l = 1; l <= kLinesPerInvoice; ++l) {
            lines.Append();
            lines.FieldByName(QStringLiteral("invoicelineno")).SetValue(++lineNo);
            lines.FieldByName(QStringLiteral("invoiceno")).SetValue(invoice);
            lines.FieldByName(QStringLiteral("supplier")).SetValue(QStringLiteral("ACME"));
            lines.FieldByName(QStringLiteral("job")).SetValue(QStringLiteral("24-1002"));
            lines.FieldByName(QStringLiteral("costcode")).SetValue(QStringLiteral("06-10-100"));
            lines.FieldByName(QStringLiteral("category")).SetValue(QStringLiteral("MAT"));
            lines.FieldByName(QStringLiteral("glaccount")).SetValue(QStringLiteral("01-10-55000.00"));
            lines.FieldByName(QStringLiteral("description")).SetValue(QStringLiteral("Framing lumber, line %1").arg(l));
            lines.FieldByName(QStringLiteral("qtyreceived")).SetValue(double(l));
            lines.FieldByName(QStringLiteral("valuereceived")).SetValue(6.85 * l);
            lines.FieldByName(QStringLiteral("taxAC")).SetValue(0.5 * l);
            lines.Post();
        }
    }
    transaction.Commit();
}

InvoiceSendResult sendThroughLayer(TtbDatabase& database, const QString& destination)
{
    InvoiceSend send(database, { *KQAPDM, KQJCDM, nullptr });
    InvoiceSendResult result = send.Run(false, FormatSettings::ShortDateFormat());
    ImportFiles::Save(destination, kFile, result.lines);
    return result;
}

struct Prepared {
    QString folder; // the earlier send done, the new invoices waiting
    QByteArray fileBytes; // what the send writes
};

// The folder of a size, made on first use: N invoices sent and imported by
// the host, then N more waiting to be sent.
const Prepared& prepared(int invoices)
{
    static std::map<int, Prepared> folders;
    auto found = folders.find(invoices);
    if (found != folders.end())
        return found->second;
    bench::SendCompany& shared = bench::sendCompany();
    FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(shared.company.sample.companyFolder)));
    Prepared made;
    made.folder = bench::freshCopyOf(shared.company.dataFolder);
    appendInvoices(made.folder, "S", invoices);
    {
        bench::ConnectedFolder earlier(made.folder);
        sendThroughLayer(earlier.database, ExportFileFolder);
    }
    const HostTaskResult imported = runHostTask(HostPrograms::program(HostModule::AccountsPayable),
        { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"), sendfixture::kCredential },
        shared.company.sample.companyFolder);
    if (imported.exitCode != HostTaskExit::Done)
        throw std::runtime_error(imported.message.toStdString());
    appendInvoices(made.folder, "N", invoices);
    const QString trial = bench::freshCopyOf(made.folder);
    const QString destination = QDir(trial).filePath(QStringLiteral("out"));
    QDir().mkpath(destination);
    {
        bench::ConnectedFolder once(trial);
        sendThroughLayer(once.database, destination);
    }
    QFile file(ImportFiles::Path(destination, kFile));
    file.open(QIODevice::ReadOnly);
    made.fileBytes = file.readAll();
    QDir(trial).removeRecursively();
    return folders.emplace(invoices, made).first->second;
}

// Every column of the invoices and the control record, and the file.
QString endState(const QString& folder)
{
    return bench::sendRowsAndFiles(folder, { "apinhead", "control" }, { kFile });
}

QString freshCopy(int invoices)
{
    return bench::freshSendCopy(prepared(invoices).folder);
}

void sendLayer(benchmark::State& state, const QString& folder)
{
    const QString destination = bench::outFolder(folder);
    bench::ConnectedFolder connected(folder);
    state.ResumeTiming();
    const InvoiceSendResult result = sendThroughLayer(connected.database, destination);
    state.PauseTiming();
    if (result.lines.size() != state.range(0) * (kLinesPerInvoice + 1))
        state.SkipWithError("the send wrote another number of records");
}

// The least work giving the send's end state: the previous send's invoices
// read and each looked for in the host's two invoice files by key (the
// re-check), the vendor read once from the host's vendors, the waiting
// invoices read with every column and each one's lines by its key, the
// headers marked by record id, the sequence stepped once, and the file's
// bytes.
void sendRaw(benchmark::State& state, const QString& folder)
{
    const Prepared& made = prepared(int(state.range(0)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString headers = bench::tableOf(sql, "apinhead");
    const QString lines = bench::tableOf(sql, "apintrans");
    db::SqlStatement& sequence
        = sql.cached(QStringLiteral("UPDATE %1 SET kqappostseq = kqappostseq + 1").arg(bench::tableOf(sql, "control")));
    db::SqlStatement& previous
        = sql.cached(QStringLiteral("SELECT supplier, invoiceno FROM %1 WHERE postingsequence = 1").arg(headers));
    db::SqlStatement& waiting = sql.cached(
        QStringLiteral("SELECT _qz_rid, supplier, invoiceno, * FROM %1 WHERE %2 AND posted <> 0")
            .arg(headers, bench::keyCondition(sql, headers, { QStringLiteral("postedtokq") }).replace(u'?', u'0')));
    db::SqlStatement& invoiceLines = sql.cached(QStringLiteral("SELECT * FROM %1 WHERE %2")
            .arg(lines, bench::keyCondition(sql, lines, { QStringLiteral("invoiceno"), QStringLiteral("supplier") })));
    const QString mark
        = QStringLiteral("UPDATE %1 SET postedtokq = 1, postingsequence = 2 WHERE _qz_rid IN (%2)")
              .arg(headers, QStringLiteral("%1"));
    // The host's files by store (a store is a folder's); each read in a read
    // scope of its own.
    std::map<QString, std::unique_ptr<db::SqlConnection>> hosts;
    const auto lookUp = [&hosts](const TtbTable& file, const QStringList& key) -> db::SqlStatement& {
        const bench::HostFile host = bench::hostFileOf(file);
        std::unique_ptr<db::SqlConnection>& sql = hosts[host.store];
        if (!sql)
            sql = std::make_unique<db::SqlConnection>(host.store, db::SqlConnection::Mode::OpenExisting, 3000);
        const QString table = bench::tableOf(*sql, host.definition);
        return sql->cached(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, bench::keyCondition(*sql, table, key)));
    };
    // The send re-checks only when it can open both invoice files (else it
    // warns and sends on); so does this side.
    std::vector<db::SqlStatement*> hostInvoices;
    try {
        for (const TtbTable* file : { &KQAPDM->APINVOICES, &KQAPDM->New_API_R1 })
            hostInvoices.push_back(&lookUp(*file, { QStringLiteral("OIVND"), QStringLiteral("OIINV") }));
    } catch (const Exception&) {
        hostInvoices.clear();
    }
    db::SqlStatement& vendor = lookUp(KQAPDM->KQSUPPLIERS, { QStringLiteral("VENDOR") });
    const QString path = ImportFiles::Path(bench::outFolder(folder), kFile);
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (auto& [store, host] : hosts)
        host->exec(QStringLiteral("BEGIN"));
    if (!hostInvoices.empty()) {
        db::StatementScope sent(previous);
        while (sent->step()) {
            const QByteArray supplier = bench::ColumnBytes(*sent, 0);
            const QByteArray invoice = RightJustifyCode15(QString::fromUtf8(bench::ColumnBytes(*sent, 1))).toUtf8();
            for (db::SqlStatement* file : hostInvoices) {
                file->bindText(1, supplier);
                file->bindText(2, invoice);
                if (bench::readAll(*file) > 0)
                    break;
            }
        }
    }
    vendor.bindText(1, QByteArrayLiteral("ACME"));
    bench::readAll(vendor);
    for (auto& [store, host] : hosts)
        host->exec(QStringLiteral("COMMIT"));
    std::vector<qint64> rows;
    {
        db::StatementScope invoices(waiting);
        while (invoices->step()) {
            bench::touchColumns(*invoices, 3);
            rows.push_back(invoices->columnInt(0));
            invoiceLines.bindText(1, bench::ColumnBytes(*invoices, 2));
            invoiceLines.bindText(2, bench::ColumnBytes(*invoices, 1));
            bench::readAll(invoiceLines);
        }
    }
    {
        db::StatementScope raised(sequence);
        raised->step();
    }
    bench::markRows(sql, mark, rows);
    sql.exec(QStringLiteral("COMMIT"));
    bench::writeBytes(path, made.fileBytes);
    state.PauseTiming();
}

// 100 and 1,000 invoices of 10 lines (1,000 and 10,000 APDF records).
const bool registered = bench::registerPair(
    { "SendInvoices", bench::bySize(freshCopy), sendLayer, sendRaw, endState, bench::sizes({ 100, 1000 }) });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sendCompany(); });
}
