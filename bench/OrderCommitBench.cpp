// The order commit against the raw SQLite writes it implies: an order of N
// stock lines committed through POOrderActions (Layer) and the same end
// state written with prepared statements in one transaction on the same
// store (Raw): each line's quantity on order added to its item and to the
// item at its location (a missing location row appended), the lines
// numbered 1, 2, 3 ... and the header marked committed. Each repetition
// starts from a fresh copy of the same folder; both end states are compared.
//
// Half the items have a row at the line's location, so both the update and
// the append of a location row are measured.

#include <benchmark/benchmark.h>

#include <map>

#include <QDir>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "orders/POOrderActions.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

using bench::freshCopy;
using bench::kOrder;
using bench::orderFolder;
using bench::storeOf;
using bench::tableOf;

// Every row of the store, column by column.
QString endState(const QString& folder) { return bench::StoreRows(folder); }

void commitThroughLayer(benchmark::State& state, const QString& folder)
{
    DataFolder = folder;
    UserID = QStringLiteral("BUYER");
    SessionUserName = QStringLiteral("BUYER-1");
    UseAdvancedApproval = false;
    JCPresent = false;
    KQJCDM = nullptr;
    TGFDM locks(folder);
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable header(&database);
    header.SetTableName(QStringLiteral("poheader"));
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    header.Open();
    header.FindKey({ kOrder });
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    lines.Open();
    lines.SetRange({ kOrder }, { kOrder });
    POEntryFlags flags;
    ScriptedDialogService script;
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    POOrderActions actions(database, header, lines, flags, locks);
    state.ResumeTiming();
    const POOrderActions::Outcome outcome = actions.CommitOrder();
    state.PauseTiming();
    if (outcome != POOrderActions::Outcome::Committed)
        state.SkipWithError("the order was not committed");
}

// The statements of the raw side, prepared before the timing starts.
struct RawStatements {
    db::SqlConnection& sql;
    db::SqlStatement& read;
    bench::RawQuantitiesOnOrder& quantities;
    db::SqlStatement& numberLine;
    db::SqlStatement& commitHeader;
};

// The raw writes of the commit, apart so that an instruction count can take
// them alone (valgrind --toggle-collect='*writeCommitRaw*'); never inlined.
[[gnu::noinline]] void writeCommitRaw(const RawStatements& raw)
{
    db::SqlConnection& sql = raw.sql;
    const QByteArray order = kOrder.toUtf8();
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db::StatementScope lines(raw.read);
    lines->bindText(1, order);
    qint64 number = 0;
    while (lines->step()) {
        int bytes = 0;
        const bool stock = *lines->columnText(1, &bytes) == 0 && *lines->columnText(2, &bytes) == 0;
        const char* item = lines->columnText(3, &bytes);
        const QByteArray itemCode(item, bytes);
        const char* where = lines->columnText(4, &bytes);
        const QByteArray location(where, bytes);
        const double units = lines->columnDouble(5);
        if (stock && !itemCode.isEmpty())
            raw.quantities.add(itemCode, location, units);
        db::StatementScope numbered(raw.numberLine);
        numbered->bindInt(1, ++number);
        numbered->bindInt(2, lines->columnInt(0));
        numbered->step();
    }
    db::StatementScope committed(raw.commitHeader);
    committed->bindText(1, QByteArrayLiteral("BUYER"));
    committed->bindText(2, order);
    committed->step();
    sql.exec(QStringLiteral("COMMIT"));
}

void commitRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString details = tableOf(sql, "podetail");
    const QString headers = tableOf(sql, "poheader");
    db::SqlStatement& read = sql.cached(QStringLiteral("SELECT _qz_rid, job, equipment, itemcode, location, "
                                                       "unitsinsum FROM %1 WHERE ponumber = ? COLLATE NOCASE "
                                                       "ORDER BY ponumber COLLATE NOCASE, polineno, _qz_rid")
                                            .arg(details));
    bench::RawQuantitiesOnOrder quantities(sql);
    db::SqlStatement& numberLine
        = sql.cached(QStringLiteral("UPDATE %1 SET poline = ? WHERE _qz_rid = ?").arg(details));
    db::SqlStatement& commitHeader = sql.cached(QStringLiteral(
        "UPDATE %1 SET committed = 1, postatus = 2, committedby = ? WHERE ponumber = ? COLLATE NOCASE")
                                                    .arg(headers));
    const RawStatements raw { sql, read, quantities, numberLine, commitHeader };
    state.ResumeTiming();
    writeCommitRaw(raw);
    state.PauseTiming();
}

// The end state of the first run of each size, for the other runs to match.
const bool registered = bench::registerPair(
    { "Commit", bench::bySize(freshCopy), commitThroughLayer, commitRaw, endState, bench::postingSizes() });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
