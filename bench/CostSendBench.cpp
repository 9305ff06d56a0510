// Send Inventory Costs to Job Cost against the raw SQLite writes it implies,
// on the sample company: N unsent stock transactions go out, four in five
// job issues of ANCHOR-1/2 from MAIN to job 24-1002 (a DC record each) and
// one in five equipment issues of GREASE-EP2 from SHOP to EXC-002 (an
// intercompany GL record and a record C). The layer runs the whole send
// (sequence, the rows read in key order, item, class and location looked up,
// the records, the marks, the pending files) in one transaction and delivers
// icexport.Txt and Eqexport.Txt; the raw side reads what the send must (see
// sendRaw), raises the sequence and marks each row with prepared statements
// in one transaction, then writes both files' bytes. Each repetition starts
// from a fresh copy of the same folder; both end states (every column of the
// stock transactions and the control record, and both files) are compared.

#include <benchmark/benchmark.h>

#include <map>
#include <set>

#include <QDate>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/SendBench.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/support/TestSupport.h"

namespace {

void appendTransactions(const QString& folder, int rows)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable table(&database);
    table.SetTableName(QStringLiteral("ictrans"));
    table.Open();
    const QDate day(2026, 12, 15);
    for (int k = 0; k < rows; ++k) {
        QVariantMap row { { "kqupdate", "F" }, { "date", day }, { "accountingdate", day }, { "batch", 1 + k / 100 },
            { "quantity", -double(1 + k % 5) } };
        if (k % 5 == 4) {
            row.insert({ { "transactiontype", 11 }, { "itemcode", "GREASE-EP2" }, { "location", "SHOP" },
                { "equipment", "EXC-002" }, { "cost", -6.4 * (1 + k % 5) }, { "issuevalue", -6.4 * (1 + k % 5) } });
        } else {
            row.insert({ { "transactiontype", 2 }, { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" },
                { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
                { "cost", -1.85 * (1 + k % 5) }, { "issuevalue", -1.85 * (1 + k % 5) } });
        }
        bench::appendRow(table, row);
    }
    transaction.Commit();
}

CostSendResult sendThroughLayer(TtbDatabase& database, const QString& destination)
{
    CostSendOptions options;
    options.destination = destination;
    options.dateFormat = FormatSettings::ShortDateFormat();
    CostSendResult result = CostSend(database, CostSend::HostRules(KQJCDM)).Run(options);
    CostSend::Deliver(result, destination);
    return result;
}

struct Prepared {
    QString folder; // the rows waiting
    QByteArray jobCostBytes; // what the send writes
    QByteArray equipmentBytes;
};

const Prepared& prepared(int rows)
{
    static std::map<int, Prepared> folders;
    auto found = folders.find(rows);
    if (found != folders.end())
        return found->second;
    bench::SendCompany& shared = bench::sendCompany();
    FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(shared.company.sample.companyFolder)));
    Prepared made;
    made.folder = bench::freshCopyOf(shared.company.dataFolder);
    appendTransactions(made.folder, rows);
    const QString trial = bench::freshSendCopy(made.folder);
    {
        bench::ConnectedFolder once(trial);
        sendThroughLayer(once.database, bench::outFolder(trial));
    }
    auto bytesOf = [&trial](const QString& name) {
        QFile file(ImportFiles::Path(bench::outFolder(trial), name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    made.jobCostBytes = bytesOf(CostSend::JobCostFile);
    made.equipmentBytes = bytesOf(CostSend::EquipmentFile);
    QDir(trial).removeRecursively();
    return folders.emplace(rows, made).first->second;
}

// Every column of the stock transactions and the control record, and both
// files.
QString endState(const QString& folder)
{
    return bench::sendRowsAndFiles(
        folder, { "ictrans", "control" }, { CostSend::JobCostFile, CostSend::EquipmentFile });
}

QString freshCopy(int rows) { return bench::freshSendCopy(prepared(rows).folder); }

void sendLayer(benchmark::State& state, const QString& folder)
{
    const QString destination = bench::outFolder(folder);
    bench::ConnectedFolder connected(folder);
    state.ResumeTiming();
    const CostSendResult result = sendThroughLayer(connected.database, destination);
    state.PauseTiming();
    if (result.rows != state.range(0))
        state.SkipWithError("the send took another number of rows");
}

// The least work giving the send's end state: the unsent rows read in key
// order with every column, each item (with its class) and each location
// read once by key, the rows marked by record id, the sequence stepped
// once, and the files' bytes.
void sendRaw(benchmark::State& state, const QString& folder)
{
    const Prepared& made = prepared(int(state.range(0)));
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString rows = bench::tableOf(sql, "ictrans");
    const QString items = bench::tableOf(sql, "itmmastr");
    const QString classes = bench::tableOf(sql, "icclass");
    const QString locations = bench::tableOf(sql, "location");
    db::SqlStatement& sequence = sql.cached(QStringLiteral("UPDATE %1 SET kqpostseq = kqpostseq + 1, lasticpostdate = ?")
                                                .arg(bench::tableOf(sql, "control")));
    db::SqlStatement& unsent = sql.cached(
        QStringLiteral("SELECT _qz_rid, itemcode, location, * FROM %1 WHERE kqupdate = 'F' ORDER BY kqupdate, counter")
            .arg(rows));
    db::SqlStatement& item = sql.cached(QStringLiteral("SELECT class, * FROM %1 WHERE %2")
            .arg(items, bench::keyCondition(sql, items, { QStringLiteral("itemcode") })));
    db::SqlStatement& itemClass = sql.cached(QStringLiteral("SELECT * FROM %1 WHERE %2")
            .arg(classes, bench::keyCondition(sql, classes, { QStringLiteral("class") })));
    db::SqlStatement& location = sql.cached(QStringLiteral("SELECT * FROM %1 WHERE %2")
            .arg(locations, bench::keyCondition(sql, locations, { QStringLiteral("location") })));
    const QString mark = QStringLiteral("UPDATE %1 SET kqupdate = 'T', kqpostseq = 1 WHERE _qz_rid IN (%2)")
                             .arg(rows, QStringLiteral("%1"));
    const QString out = bench::outFolder(folder);
    state.ResumeTiming();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    std::vector<qint64> taken;
    std::set<QByteArray> itemsRead;
    std::set<QByteArray> locationsRead;
    {
        db::StatementScope read(unsent);
        while (read->step()) {
            bench::touchColumns(*read, 3);
            taken.push_back(read->columnInt(0));
            if (const QByteArray code = bench::ColumnBytes(*read, 1).toLower(); itemsRead.insert(code).second) {
                db::StatementScope found(item);
                found->bindText(1, code);
                if (found->step()) {
                    itemClass.bindText(1, bench::ColumnBytes(*found, 0));
                    bench::readAll(itemClass);
                }
            }
            if (const QByteArray code = bench::ColumnBytes(*read, 2); locationsRead.insert(code).second) {
                location.bindText(1, code);
                bench::readAll(location);
            }
        }
    }
    {
        db::StatementScope raised(sequence);
        raised->bindInt(1, QDate::currentDate().toJulianDay());
        raised->step();
    }
    bench::markRows(sql, mark, taken);
    sql.exec(QStringLiteral("COMMIT"));
    bench::writeBytes(ImportFiles::Path(out, CostSend::JobCostFile), made.jobCostBytes);
    bench::writeBytes(ImportFiles::Path(out, CostSend::EquipmentFile), made.equipmentBytes);
    state.PauseTiming();
}

// 1,000 and 10,000 unsent rows.
const bool registered = bench::registerPair(
    { "SendInventoryCosts", bench::bySize(freshCopy), sendLayer, sendRaw, endState, bench::sizes({ 1000, 10000 }) });

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sendCompany(); });
}
