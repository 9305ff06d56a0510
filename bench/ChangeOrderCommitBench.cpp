// The change-order commit against the raw SQLite writes it implies: a
// committed order of N stock lines with a pending change order that adds a
// unit worth 5.00 to every line, committed through the change-order
// window's data (POVarData::POCommitClick, Layer), and the same end state
// written with prepared statements in one transaction on the same store
// (Raw): the change order marked committed, each line's revised quantity,
// stocking units, value, completion, factor, rate and unit, each stock
// line's quantity on order on its item and at its location (a missing
// location row appended), and the order's revised amount and status. Each
// repetition starts from a fresh copy of the same folder; both end states
// are compared.

#include <benchmark/benchmark.h>

#include <map>
#include <unordered_map>

#include <QDir>

#include "bench/BuyerSession.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/UQZDM.h"
#include "orders/POVarData.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

using bench::kChangeOrder;
using bench::kOrder;
using bench::storeOf;
using bench::tableOf;

// Every row of the store, column by column.
QString changeOrderEndState(const QString& folder) { return bench::StoreRows(folder); }

// Entered with the timer paused and left so; the commit click alone is timed, not the opening of
// the company or the choice of the order.
void commitThroughWindowData(benchmark::State& state, const QString& folder)
{
    // Kept outside the block so that it can be checked after the session has ended. It starts as
    // Declined, so nothing but a result from the click can report success.
    POVarData::CommitOutcome outcome = POVarData::CommitOutcome::Declined;
    {
        const bench::BuyerSession session(folder);
        ScriptedDialogService script;
        // The commit asks this question before it goes on, so the answer has to be in place before
        // the click. The script is declared before the window's data and therefore outlives it.
        script.answer(DialogButton::Yes, QStringLiteral("Commit this change order?"));
        POVarView view;
        POVarData data(QZDM->KQDATA, view);
        data.Open();
        data.ChooseOrder(kOrder);
        // The change order is chosen within the order, so the order comes first.
        data.ChooseChangeOrder(kChangeOrder);
        state.ResumeTiming();
        outcome = data.POCommitClick();
        state.PauseTiming();
        data.CloseDown();
    }
    // A refused commit would do less work and look fast, so its time is reported as an error.
    if (outcome != POVarData::CommitOutcome::Committed)
        state.SkipWithError("the change order was not committed");
}

// These are amounts to add to the line, not its new totals, except for factor and unit, which
// replace the line's own. The fields stand in the order in which readRows' columns are put into
// them.
struct ChangeRowValues {
    double quantity = 0;
    double units = 0;
    double value = 0;
    double factor = 1;
    QByteArray unit;
};

// Holds references alone: the connection, the statements and the quantities belong to
// commitRawWrites and must outlive the call. Preparing them there keeps that work out of the timed
// part.
struct CommitStatements {
    db::SqlConnection& sql;
    db::SqlStatement& markCommitted;
    db::SqlStatement& readRows;
    db::SqlStatement& readLines;
    bench::RawQuantitiesOnOrder& quantities;
    db::SqlStatement& writeLine;
    db::SqlStatement& writeHeader;
};

// The raw writes of the commit, apart so that an instruction count can take
// them alone; never inlined.
[[gnu::noinline]] void writeChangeOrderCommitRaw(const CommitStatements& raw)
{
    db::SqlConnection& sql = raw.sql;
    const QByteArray order = kOrder.toUtf8();
    const QByteArray changeOrder = kChangeOrder.toUtf8();
    // The write lock is taken before the first read, so the values read below still hold when the
    // new ones are computed from them and written.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    double amount = 0;
    {
        db::StatementScope mark(raw.markCommitted);
        mark->bindText(1, QByteArrayLiteral("BUYER"));
        mark->bindText(2, order);
        mark->bindText(3, changeOrder);
        mark->step();
    }
    std::unordered_map<qint64, ChangeRowValues> rows;
    {
        db::StatementScope read(raw.readRows);
        read->bindText(1, order);
        read->bindText(2, changeOrder);
        while (read->step())
            rows[read->columnInt(0)] = { read->columnDouble(1), read->columnDouble(2), read->columnDouble(3),
                read->columnDouble(4), bench::ColumnBytes(*read, 5) };
    }
    struct LineValues {
        qint64 rid, lineNo;
        bool stock, completed;
        QByteArray item, location;
        double quantity, units, unitsReceived, value, received;
        qint64 sequence;
    };
    // The whole order is read before any line is written. The highest sequence must be known
    // before a new one is given out, and no line is updated under an open SELECT.
    std::vector<LineValues> lines;
    qint64 maxLine = 0;
    {
        db::StatementScope read(raw.readLines);
        read->bindText(1, order);
        while (read->step()) {
            // A stock line has an item code and neither job nor equipment; fields of blanks count
            // as empty.
            const bool stock = bench::ColumnBytes(*read, 2).trimmed().isEmpty()
                && bench::ColumnBytes(*read, 3).trimmed().isEmpty() && !bench::ColumnBytes(*read, 4).trimmed().isEmpty();
            lines.push_back({ read->columnInt(0), read->columnInt(1), stock, read->columnInt(6) != 0,
                bench::ColumnBytes(*read, 4), bench::ColumnBytes(*read, 5), read->columnDouble(7), read->columnDouble(8),
                read->columnDouble(9), read->columnDouble(10), read->columnDouble(11), read->columnInt(12) });
            maxLine = std::max(maxLine, lines.back().sequence);
        }
    }
    // Starts true and is cleared by the first open line with a value, so it can be trusted only
    // after the loop has passed the last line.
    bool orderDone = true;
    for (LineValues& line : lines) {
        const auto row = rows.find(line.lineNo);
        if (row != rows.end()) {
            const ChangeRowValues& change = row->second;
            line.quantity += change.quantity;
            line.units += change.units;
            if (line.stock) {
                // The completed flag is still the one from before the change, while the units
                // already include it. An open line adds just its change; a completed one adds
                // whatever is now outstanding. With 10 units ordered, 8 received and 1 added, that
                // is 1 for an open line and 3 for a completed one.
                const double units = line.completed ? line.units - line.unitsReceived : change.units;
                raw.quantities.add(line.item, line.location, units);
            }
            line.value += change.value;
            // Completion is decided by value, not quantity: a line of 50.00 fully received and
            // raised to 55.00 opens again. This must follow the stock step, which needs the old
            // flag.
            line.completed = line.received == line.value;
            // A line without a sequence gets the next after the order's highest: if that is 7, the
            // first such line takes 8 and the next 9.
            if (line.sequence == 0)
                line.sequence = ++maxLine;
            db::StatementScope write(raw.writeLine);
            write->bindDouble(1, line.quantity);
            write->bindDouble(2, line.units);
            write->bindDouble(3, line.value);
            write->bindInt(4, line.completed ? 1 : 0);
            write->bindDouble(5, change.factor);
            // The rate is worked out anew from the revised totals, 55.00 over 11 units giving
            // 5.00. A zero quantity or factor gives a rate of 0 and avoids the division.
            write->bindDouble(6, line.quantity * change.factor != 0 ? line.value / line.quantity : 0);
            write->bindText(7, change.unit);
            write->bindInt(8, line.sequence);
            write->bindInt(9, line.rid);
            write->step();
            amount += change.value;
        }
        // Lines without a change row are judged too, by their stored flag. An open line worth
        // nothing does not keep the order open.
        if (!line.completed && line.value != 0)
            orderDone = false;
    }
    {
        db::StatementScope header(raw.writeHeader);
        header->bindDouble(1, amount);
        header->bindInt(2, orderDone ? 1 : 0);
        header->bindText(3, order);
        header->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

void commitRawWrites(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString changeOrders = tableOf(sql, "povar");
    const QString rows = tableOf(sql, "povardet");
    const QString details = tableOf(sql, "podetail");
    const QString headers = tableOf(sql, "poheader");
    db::SqlStatement& markCommitted = sql.cached(QStringLiteral(
        "UPDATE %1 SET committed = 1, committedby = ?, postatus = 2 WHERE ponumber = ? COLLATE "
        "NOCASE AND povarno = ?")
                                                     .arg(changeOrders));
    db::SqlStatement& readRows
        = sql.cached(QStringLiteral("SELECT polineno, qtyordered, qtyordinsum, extendedvalue, convfactor, "
                                    "unitofmeasure FROM %1 WHERE ponumber = ? COLLATE NOCASE AND povarno = ?")
                         .arg(rows));
    // The columns are read by position in writeChangeOrderCommitRaw, so their order here must not
    // change alone. The sort fixes which line gets which new sequence.
    db::SqlStatement& readLines = sql.cached(QStringLiteral(
        "SELECT _qz_rid, polineno, job, equipment, itemcode, location, completed, revqtyordered, "
        "unitsinsum, unitsrecinsum, revextendedvalue, valuereceived, poline FROM %1 WHERE "
        "ponumber = ? COLLATE NOCASE ORDER BY ponumber COLLATE NOCASE, polineno, _qz_rid")
                                                 .arg(details));
    // Made on the same connection, so its writes fall inside the commit's transaction.
    bench::RawQuantitiesOnOrder quantities(sql);
    db::SqlStatement& writeLine = sql.cached(QStringLiteral(
        "UPDATE %1 SET revqtyordered = ?, unitsinsum = ?, revextendedvalue = ?, completed = ?, "
        "conversionfactor = ?, unitrate = ?, unitofmeasure = ?, poline = ? WHERE _qz_rid = ?")
                                                 .arg(details));
    // A finished order goes to status 5; one that was at 5 but has an open line again falls back
    // to 4. Any other status stays, so an order at 2 with open lines remains at 2.
    db::SqlStatement& writeHeader = sql.cached(
        QStringLiteral("UPDATE %1 SET porevisedamt = porevisedamt + ?, postatus = CASE WHEN ? THEN 5 WHEN "
                       "postatus = 5 THEN 4 ELSE postatus END WHERE ponumber = ? COLLATE NOCASE")
            .arg(headers));
    const CommitStatements raw { sql, markCommitted, readRows, readLines, quantities, writeLine,
        writeHeader };
    state.ResumeTiming();
    writeChangeOrderCommitRaw(raw);
    state.PauseTiming();
}

// The pair is registered while this constant is initialised, before main runs the benchmarks.
const bool registered = bench::registerPair({ "ChangeOrderCommit", bench::bySize(bench::freshChangeOrderCopy),
    commitThroughWindowData, commitRawWrites, changeOrderEndState, bench::postingSizes() });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
