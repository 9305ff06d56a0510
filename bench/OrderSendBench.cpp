// Send Orders to Job Cost against the raw SQLite writes it implies, on the
// sample company: N orders of 100 lines go out (N C and 100 N CI records)
// after an earlier send of N orders of 100 lines that the send re-checks
// against the host, which holds them all. The layer runs the whole send
// (sequence, re-check of the orders and every line against the host files,
// the records, the marks) in one transaction and saves JCCommit.TXT; the raw
// side writes the same marks with prepared statements in one transaction
// (the sequence, each order's lines and header by order number) and the
// file's bytes. Each repetition starts from a fresh copy of the same folder;
// both end states (the columns the send changes, and the file) are compared.

#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "bench/OrderFolders.h"
#include "bench/SendBench.h"
#include "bench/RatioReporter.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kLinesPerOrder = 100;
const QString kFile = QStringLiteral("JCCommit.TXT");

QString orderNumber(const char* prefix, int orders, int k)
{
    return QStringLiteral("%1%2-%3").arg(QLatin1String(prefix)).arg(orders).arg(k, 4, 10, QLatin1Char('0'));
}

void appendOrders(const QString& folder, const char* prefix, int orders)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("poheader"));
    headers.Open();
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    static int lineNo = 100000;
    for (int k = 0; k < orders; ++k) {
        const QString order = orderNumber(prefix, orders, k);
        headers.Append();
        headers.FieldByName(QStringLiteral("ponumber")).SetValue(order);
        headers.FieldByName(QStringLiteral("potype")).SetValue(QStringLiteral("1"));
        headers.FieldByName(QStringLiteral("supplier")).SetValue(QStringLiteral("ACME"));
        headers.FieldByName(QStringLiteral("podesc")).SetValue(QStringLiteral("Bench order %1").arg(k));
        headers.FieldByName(QStringLiteral("podate")).SetValue(QDate::currentDate());
        headers.FieldByName(QStringLiteral("postatus")).SetValue(2);
        headers.FieldByName(QStringLiteral("committed")).SetValue(true);
        headers.Post();
        for (int l = 1; l <= kLinesPerOrder; ++l) {
            lines.Append();
            lines.FieldByName(QStringLiteral("polineno")).SetValue(++lineNo);
            lines.FieldByName(QStringLiteral("ponumber")).SetValue(order);
            lines.FieldByName(QStringLiteral("poline")).SetValue(l);
            lines.FieldByName(QStringLiteral("job")).SetValue(QStringLiteral("24-1002"));
            lines.FieldByName(QStringLiteral("costcode")).SetValue(QStringLiteral("06-10-100"));
            lines.FieldByName(QStringLiteral("category")).SetValue(QStringLiteral("MAT"));
            lines.FieldByName(QStringLiteral("description")).SetValue(QStringLiteral("Framing lumber, line %1").arg(l));
            lines.FieldByName(QStringLiteral("origqtyordered")).SetValue(double(l));
            lines.FieldByName(QStringLiteral("unitrate")).SetValue(6.85);
            lines.FieldByName(QStringLiteral("origextendedvalue")).SetValue(6.85 * l);
            lines.Post();
        }
    }
    transaction.Commit();
}

CommitmentFileSettings fileSettings()
{
    CommitmentFileSettings file;
    file.dateFormat = FormatSettings::ShortDateFormat();
    file.now = QDateTime(QDate::currentDate(), QTime(12, 0));
    return file;
}

OrderSendResult sendThroughLayer(TtbDatabase& database, const QString& destination)
{
    OrderSend send(database, *KQJCDM);
    OrderSendResult result = send.Run({}, fileSettings());
    ImportFiles::Save(destination, kFile, result.lines);
    return result;
}

struct Prepared {
    QString folder; // the earlier send done, the new orders waiting
    QByteArray fileBytes; // what the send writes
    QStringList newOrders;
};

// The folder of a size, made on first use: N orders sent and imported by the
// host, then N more waiting to be sent.
const Prepared& prepared(int orders)
{
    static std::map<int, Prepared> folders;
    auto found = folders.find(orders);
    if (found != folders.end())
        return found->second;
    bench::SendCompany& shared = bench::sendCompany();
    FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(shared.company.sample.companyFolder)));
    Prepared made;
    made.folder = bench::freshCopyOf(shared.company.dataFolder);
    appendOrders(made.folder, "S", orders);
    {
        bench::ConnectedFolder earlier(made.folder);
        sendThroughLayer(earlier.database, ExportFileFolder);
    }
    const HostTaskResult imported = sendfixture::importCommitments(shared.company.sample.companyFolder);
    if (imported.exitCode != HostTaskExit::Done)
        throw std::runtime_error(imported.message.toStdString());
    appendOrders(made.folder, "N", orders);
    for (int k = 0; k < orders; ++k)
        made.newOrders << orderNumber("N", orders, k);
    // The bytes the send writes, for the raw side.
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
    return folders.emplace(orders, made).first->second;
}

// What the send changes, summed up per column, and the file.
QString endState(const QString& folder)
{
    return bench::sendEndState(folder,
        QStringLiteral("SELECT (SELECT count(*) || ':' || total(postedtokq) || ':' || total(postingseq) FROM %1), "
                       "(SELECT total(postedtokq) || ':' || total(popostsequence) FROM %2), (SELECT kqcmpostseq FROM %3)"),
        { QStringLiteral("podetail"), QStringLiteral("poheader"), QStringLiteral("control") }, 3, kFile);
}

QString freshCopy(int orders)
{
    return bench::freshSendCopy(prepared(orders).folder);
}

void sendLayer(benchmark::State& state, const QString& folder)
{
    const QString destination = bench::outFolder(folder);
    bench::ConnectedFolder connected(folder);
    state.ResumeTiming();
    const OrderSendResult result = sendThroughLayer(connected.database, destination);
    state.PauseTiming();
    if (result.lines.size() != state.range(0) * (kLinesPerOrder + 1))
        state.SkipWithError("the send wrote another number of records");
}

void sendRaw(benchmark::State& state, const QString& folder)
{
    const Prepared& made = prepared(int(state.range(0)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& sequence
        = sql.cached(QStringLiteral("UPDATE %1 SET kqcmpostseq = kqcmpostseq + 1").arg(bench::tableOf(sql, "control")));
    db::SqlStatement& lines = sql.cached(
        QStringLiteral("UPDATE %1 SET postedtokq = 1, postingseq = 2 WHERE ponumber = ? COLLATE NOCASE")
            .arg(bench::tableOf(sql, "podetail")));
    db::SqlStatement& header = sql.cached(
        QStringLiteral("UPDATE %1 SET postedtokq = 1, popostsequence = 2 WHERE ponumber = ? COLLATE NOCASE")
            .arg(bench::tableOf(sql, "poheader")));
    const QString path = ImportFiles::Path(bench::outFolder(folder), kFile);
    std::vector<QByteArray> orders;
    for (const QString& order : made.newOrders)
        orders.push_back(order.toUtf8());
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        db::StatementScope raised(sequence);
        raised->step();
    }
    for (const QByteArray& order : orders) {
        db::StatementScope marked(lines);
        marked->bindText(1, order);
        marked->step();
        db::StatementScope sent(header);
        sent->bindText(1, order);
        sent->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
    bench::writeBytes(path, made.fileBytes);
    state.PauseTiming();
}

std::map<int, QString>& expectedStates()
{
    static std::map<int, QString> states;
    return states;
}

void SendOrders_Layer(benchmark::State& state)
{
    bench::runOnFreshCopies(state, freshCopy, sendLayer, endState, expectedStates());
}

void SendOrders_Raw(benchmark::State& state)
{
    bench::runOnFreshCopies(state, freshCopy, sendRaw, endState, expectedStates());
}

// 10 and 100 orders of 100 lines (1,000 and 10,000 CI records).
void sendSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10)->Arg(100);
}

BENCHMARK(SendOrders_Layer)->Apply(sendSizes);
BENCHMARK(SendOrders_Raw)->Apply(sendSizes);

}

int main(int argc, char** argv)
{
    testsupport::pinEnvironment();
    QCoreApplication app(argc, argv);
    bench::sendCompany();
    return bench::runWithRatios(argc, argv);
}
