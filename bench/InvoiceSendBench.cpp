// Send Invoices To Accounts Payable against the raw SQLite writes it
// implies, on the sample company: N posted invoices of 10 lines go out (N
// APIF and 10 N APDF records) after an earlier send of N invoices that the
// send re-checks against the host's invoice files, which hold them all. The
// layer runs the whole send (sequence, re-check, the records in whole cents,
// the marks) in one transaction and saves APInv.txt; the raw side writes the
// same marks with prepared statements in one transaction (the sequence, each
// invoice's header by vendor and number) and the file's bytes. Each
// repetition starts from a fresh copy of the same folder; both end states
// (the columns the send changes, and the file) are compared.

#include <benchmark/benchmark.h>

#include <map>

#include <QDir>
#include <QFile>

#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/SendBench.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/InvoiceSend.h"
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
    QStringList newInvoices;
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
    for (int k = 0; k < invoices; ++k)
        made.newInvoices << invoiceNumber("N", invoices, k);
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

// What the send changes, summed up per column, and the file.
QString endState(const QString& folder)
{
    return bench::sendEndState(folder,
        QStringLiteral("SELECT (SELECT count(*) || ':' || total(postedtokq) || ':' || total(postingsequence) FROM %1), "
                       "(SELECT kqappostseq FROM %2)"),
        { QStringLiteral("apinhead"), QStringLiteral("control") }, 2, kFile);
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

void sendRaw(benchmark::State& state, const QString& folder)
{
    const Prepared& made = prepared(int(state.range(0)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& sequence
        = sql.cached(QStringLiteral("UPDATE %1 SET kqappostseq = kqappostseq + 1").arg(bench::tableOf(sql, "control")));
    db::SqlStatement& header = sql.cached(
        QStringLiteral("UPDATE %1 SET postedtokq = 1, postingsequence = 2 WHERE supplier = 'ACME' AND invoiceno = ?")
            .arg(bench::tableOf(sql, "apinhead")));
    const QString path = ImportFiles::Path(bench::outFolder(folder), kFile);
    std::vector<QByteArray> invoices;
    for (const QString& invoice : made.newInvoices)
        invoices.push_back(invoice.toUtf8());
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        db::StatementScope raised(sequence);
        raised->step();
    }
    for (const QByteArray& invoice : invoices) {
        db::StatementScope sent(header);
        sent->bindText(1, invoice);
        sent->step();
    }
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
