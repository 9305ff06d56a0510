// Send Orders to Job Cost against the raw SQLite writes it implies, on the
// sample company: N orders of L lines go out (N C and L N CI records) after
// an earlier send of N orders of L lines that the send re-checks against the
// host, which holds them all; 10 and 100 orders of 100 lines, and 200 and
// 2,000 orders of 5 lines, where what the send pays per order shows. The
// layer runs the whole send (sequence, re-check of the orders and every line
// against the host files, the records, the marks) in one transaction and
// saves JCCommit.TXT; the raw side writes the same marks with prepared
// statements in one transaction (the sequence, the lines and the orders by
// rowid) and the file's bytes. Each repetition starts from a fresh copy of the same folder;
// both end states (every column of every row of the files the send may
// change, and the file's hash) are compared column by column.

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include <QDir>
#include <QFile>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/SendBench.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "orders/POCardData.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

const QString kFile = QStringLiteral("JCCommit.TXT");

QString orderNumber(const char* prefix, int orders, int k)
{
    return QStringLiteral("%1%2-%3").arg(QLatin1String(prefix)).arg(orders).arg(k, 4, 10, QLatin1Char('0'));
}

void appendOrders(const QString& folder, const char* prefix, int orders, int linesPerOrder)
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
        for (int l = 1; l <= linesPerOrder; ++l) {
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
};

// The folder of a size, made on first use: N orders sent and imported by the
// host, then N more waiting to be sent.
const Prepared& prepared(int orders, int linesPerOrder)
{
    static std::map<std::pair<int, int>, Prepared> folders;
    auto found = folders.find({ orders, linesPerOrder });
    if (found != folders.end())
        return found->second;
    bench::SendCompany& shared = bench::sendCompany();
    FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(shared.company.sample.companyFolder)));
    Prepared made;
    made.folder = bench::freshCopyOf(shared.company.dataFolder);
    appendOrders(made.folder, "S", orders, linesPerOrder);
    {
        bench::ConnectedFolder earlier(made.folder);
        sendThroughLayer(earlier.database, ExportFileFolder);
    }
    const HostTaskResult imported = sendfixture::importCommitments(shared.company.sample.companyFolder);
    if (imported.exitCode != HostTaskExit::Done)
        throw std::runtime_error(imported.message.toStdString());
    appendOrders(made.folder, "N", orders, linesPerOrder);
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
    return folders.emplace(std::pair { orders, linesPerOrder }, made).first->second;
}

// Every column of every row of the files the send may change, and the file.
QString endState(const QString& folder)
{
    return bench::sendRowsAndFiles(
        folder, { "control", "poheader", "podetail", "povar", "povardet" }, { kFile });
}

QString freshCopy(benchmark::State& state, int orders)
{
    return bench::freshSendCopy(prepared(orders, int(state.range(1))).folder);
}

void sendLayer(benchmark::State& state, const QString& folder)
{
    bench::ConnectedFolder connected(folder);
    state.ResumeTiming();
    const OrderSendResult result = sendThroughLayer(connected.database, bench::outFolder(folder));
    state.PauseTiming();
    if (result.lines.size() != state.range(0) * (state.range(1) + 1))
        state.SkipWithError("the send wrote another number of records");
}

// The least work giving the send's end state: the re-check's reads (the
// previous sequence's orders and lines, the host's commitments and their
// items, the lines waiting for a unit rate), one read of the waiting orders
// and their lines with every column a record takes, one write per changed
// row by rowid (many rows to a statement), the sequence stepped once, and
// the file's bytes.
void sendRaw(benchmark::State& state, const QString& folder)
{
    const Prepared& made = prepared(int(state.range(0)), int(state.range(1)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString headers = bench::tableOf(sql, "poheader");
    const QString lines = bench::tableOf(sql, "podetail");
    db::SqlStatement& sequence
        = sql.cached(QStringLiteral("UPDATE %1 SET kqcmpostseq = kqcmpostseq + 1").arg(bench::tableOf(sql, "control")));
    db::SqlStatement& previousOrders
        = sql.cached(QStringLiteral("SELECT ponumber, postedtokq FROM %1 WHERE popostsequence = 1").arg(headers));
    db::SqlStatement& previousLines
        = sql.cached(QStringLiteral("SELECT ponumber, poline FROM %1 WHERE postingseq = 1").arg(lines));
    db::SqlStatement& unitRateLines
        = sql.cached(QStringLiteral("SELECT ponumber, poline FROM %1 WHERE postingseq = %2").arg(lines).arg(kNotSentPostingSeq));
    db::SqlStatement& waitingOrders = sql.cached(
        QStringLiteral("SELECT rowid, ponumber, * FROM %1 WHERE coalesce(postedtokq, 0) = 0 AND postatus > 1 AND coalesce(voided, 0) = 0").arg(headers));
    db::SqlStatement& waitingLines = sql.cached(
        QStringLiteral("SELECT rowid, ponumber, poline, description, retentioncode, deliverydate, job, extra, costcode, "
                       "category, taxgroup, taxamount, origqtyordered, unitrate, unitofmeasure, origextendedvalue "
                       "FROM %1 WHERE ponumber = ? COLLATE NOCASE AND coalesce(povarid, 0) < 1")
            .arg(lines));
    const QString markLines
        = QStringLiteral("UPDATE %1 SET postedtokq = 1, postingseq = 2 WHERE rowid IN (%2)")
              .arg(lines, QStringLiteral("%1"));
    const QString markOrders
        = QStringLiteral("UPDATE %1 SET postedtokq = 1, popostsequence = 2 WHERE rowid IN (%2)")
              .arg(headers, QStringLiteral("%1"));
    const bench::HostFile commitments = bench::hostFileOf(KQJCDM->COMMITMENTS);
    const bench::HostFile items = bench::hostFileOf(KQJCDM->COMMITMENTITEMS);
    db::SqlConnection host(commitments.store, db::SqlConnection::Mode::OpenExisting, 3000);
    db::SqlStatement& hostCommitments
        = host.cached(QStringLiteral("SELECT SUB FROM %1").arg(bench::tableOf(host, commitments.definition)));
    db::SqlStatement& hostItems
        = host.cached(QStringLiteral("SELECT ISUB, ITEM FROM %1").arg(bench::tableOf(host, items.definition)));
    const QString path = ImportFiles::Path(bench::outFolder(folder), kFile);
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    bench::readAll(previousOrders);
    bench::readAll(hostCommitments);
    bench::readAll(previousLines);
    bench::readAll(hostItems);
    bench::readAll(unitRateLines);
    std::vector<qint64> orderRows;
    std::vector<QByteArray> orders;
    {
        db::StatementScope waiting(waitingOrders);
        while (waiting->step()) {
            bench::touchColumns(*waiting, 2);
            int bytes = 0;
            const char* order = waiting->columnText(1, &bytes);
            orderRows.push_back(waiting->columnInt(0));
            orders.emplace_back(order, bytes);
        }
    }
    std::vector<qint64> rows;
    for (const QByteArray& order : orders) {
        waitingLines.bindText(1, order);
        db::StatementScope waiting(waitingLines);
        while (waiting->step()) {
            bench::touchColumns(*waiting, 1);
            rows.push_back(waiting->columnInt(0));
        }
    }
    {
        db::StatementScope raised(sequence);
        raised->step();
    }
    bench::markRows(sql, markLines, rows);
    bench::markRows(sql, markOrders, orderRows);
    sql.exec(QStringLiteral("COMMIT"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(made.fileBytes);
    file.close();
    state.PauseTiming();
}

// 10, 100 and 1,000 orders of 100 lines, 200, 2,000 and 20,000 orders of 5
// lines: 1,000, 10,000 and 100,000 lines of each shape.
const bool registered = bench::registerPair({ "SendOrders", freshCopy, sendLayer, sendRaw, endState,
    { { 10, 100 }, { 100, 100 }, { 1000, 100 }, { 200, 5 }, { 2000, 5 }, { 20000, 5 } } });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sendCompany(); });
}
