// Receipt unposting against the raw SQLite writes it implies: a delivery
// docket of N FIFO stock lines of one order, posted beforehand (untimed),
// taken back through ReceiptUnposting (Layer) and by prepared statements in
// one transaction on the same store (Raw). Per receipt: the checks (no
// invoice of the receipt, no add-on, its order on file), the order's status
// and received value, the receipt's posted mark. Per line: the item's and
// its location's quantities on hand and on order and values, the line's
// layer emptied with a kind-2 record, its stock transaction deleted, the
// line's transaction cleared. Both end states are compared.

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/ReceiptFolders.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/ReceiptUnposting.h"

namespace {

using bench::kReceipt;
using bench::tableOf;

// Has to be a kind whose posting leaves no invoice document for the receipt, since the raw side
// gives up when it finds one.
constexpr int kDeliveryDocket = 1;

// The folder of a posted delivery docket of n lines.
QString postedReceiptCopy(benchmark::State& state, int lines)
{
    const QString folder = bench::freshReceiptCopy(lines, kDeliveryDocket);
    // The session, the script and its installation live only in this function, so they are gone
    // before either side opens the folder. The script is declared before the installation that
    // refers to it, and so outlives it.
    bench::ReceiptSession session(folder);
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    script.answerEvery(QStringLiteral("This receipt must now be invoiced"), DialogButton::Ok);
    RecordingChangeOrderHandOver handOver;
    // The shown() test comes first, so PostReceipt is not called on a session without its receipt.
    if (!session.shown()
        || ReceiptPosting(session.data(), handOver).PostReceipt() != ReceiptPosting::Outcome::Posted)
        state.SkipWithError("the receipt was not posted");
    return folder;
}

// Every row of the store, column by column.
QString unpostedState(const QString& folder) { return bench::StoreRows(folder); }

// Entered with the timer paused. Opening the session and installing the dialogs stay outside the
// measurement; only UnpostReceipt is timed, to match the raw side, which times its writes but not
// its preparation.
void unpostThroughLayer(benchmark::State& state, const QString& folder)
{
    bench::ReceiptSession session(folder);
    if (!session.shown())
        state.SkipWithError("the posted receipt is not shown");
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    ReceiptUnposting unposting(session.data());
    state.ResumeTiming();
    const bool unposted = unposting.UnpostReceipt();
    state.PauseTiming();
    if (!unposted)
        state.SkipWithError("the receipt was not unposted");
}

// The raw writes of the unposting, apart so that an instruction count can
// take them alone; never inlined.
[[gnu::noinline]] void writeUnpostingRaw(const bench::RawStatements& raw)
{
    // Each statement found once, not by its name for every line.
    db::SqlStatement& documentsStatement = raw["documents"];
    db::SqlStatement& orderCheckStatement = raw["orderCheck"];
    db::SqlStatement& receiptLinesStatement = raw["receiptLines"];
    db::SqlStatement& itemStatement = raw["item"];
    db::SqlStatement& locationStatement = raw["location"];
    db::SqlStatement& layerStatement = raw["layer"];
    db::SqlStatement& emptyLayerStatement = raw["emptyLayer"];
    db::SqlStatement& reversalStatement = raw["reversal"];
    db::SqlStatement& stockTranStatement = raw["stockTran"];
    db::SqlStatement& clearLineStatement = raw["clearLine"];
    db::SqlStatement& orderStatement = raw["order"];
    db::SqlStatement& unpostedStatement = raw["unposted"];
    db::SqlConnection& sql = raw.sql;
    const QByteArray receipt = kReceipt.toUtf8();
    // The fixture's only order. The value summed over the lines is taken off this one order, so a
    // folder with several orders would need a sum for each.
    const QByteArray order = bench::kOrder.toUtf8();
    // Dates are stored as day numbers.
    const qint64 today = QDate::currentDate().toJulianDay();
    // IMMEDIATE takes the write lock at once, so no other writer can change what the checks below
    // have read before the updates follow.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Here a row found is the failure, while in the order check below a missing row is. Both come
    // before the first write, so an exception leaves no changed row behind. These two run once per
    // receipt, so looking them up by name costs little.
    for (const char* check : { "invoiceCheck", "addonCheck" }) {
        db::StatementScope statement(raw[check]);
        statement->bindText(1, receipt);
        if (statement->step())
            throw Exception(QStringLiteral("the receipt cannot be unposted"));
    }
    {
        db::StatementScope documents(documentsStatement);
        documents->bindText(1, receipt);
        while (documents->step()) {
            int bytes = 0;
            // The length is valid only after columnText has set it, hence two statements. The text
            // belongs to the query and lasts until its next step, so QByteArray takes a copy.
            const char* text = documents->columnText(0, &bytes);
            db::StatementScope orderCheck(orderCheckStatement);
            orderCheck->bindText(1, QByteArray(text, bytes));
            if (!orderCheck->step())
                throw Exception(QStringLiteral("the order is gone"));
        }
    }
    // Gathers the value of the lines so that the order is updated once: lines of 10.00 and 2.50
    // take 12.50 off its received amount after the loop.
    double received = 0;
    db::StatementScope lines(receiptLinesStatement);
    lines->bindText(1, receipt);
    // The loop updates the very rows it is reading. That does not disturb the scan, because
    // ictranid, the one column changed, is in neither its condition nor its sort order.
    while (lines->step()) {
        const qint64 rowId = lines->columnInt(0);
        int bytes = 0;
        const char* text = lines->columnText(1, &bytes);
        const QByteArray item(text, bytes);
        const double units = lines->columnDouble(2);
        const double value = lines->columnDouble(3);
        // Leads to both the stock transaction and the cost layer of the line, so it must be read
        // before the line's ictranid is cleared below.
        const qint64 counter = lines->columnInt(4);
        received += value;
        {
            db::StatementScope update(itemStatement);
            update->bindDouble(1, units);
            update->bindDouble(2, value);
            update->bindText(3, item);
            update->step();
        }
        {
            db::StatementScope update(locationStatement);
            update->bindDouble(1, units);
            update->bindDouble(2, value);
            update->bindText(3, item);
            update->step();
        }
        {
            db::StatementScope layer(layerStatement);
            layer->bindInt(1, counter);
            // A line without a layer is passed over here; its quantities, stock transaction and
            // link are still taken back.
            if (layer->step()) {
                const qint64 layerRow = layer->columnInt(0);
                const qint64 id = layer->columnInt(1);
                // What is left in the layer must be read before the next statement sets it to
                // zero. A layer with 10 units worth 25 left ends at 0 and 0, and its reversal
                // record carries -10 and -25.
                const double remaining = layer->columnDouble(2);
                const double remainingValue = layer->columnDouble(3);
                db::StatementScope empty(emptyLayerStatement);
                empty->bindInt(1, layerRow);
                empty->step();
                db::StatementScope reversal(reversalStatement);
                reversal->bindText(1, item);
                reversal->bindInt(2, today);
                reversal->bindInt(3, id);
                reversal->bindDouble(4, -remaining);
                reversal->bindDouble(5, -remainingValue);
                reversal->bindInt(6, counter);
                reversal->step();
            }
        }
        {
            // The transaction and the line's reference to it go together, so that the line does
            // not point at a deleted row.
            db::StatementScope remove(stockTranStatement);
            remove->bindInt(1, counter);
            remove->step();
            db::StatementScope clear(clearLineStatement);
            clear->bindInt(1, rowId);
            clear->step();
        }
    }
    {
        // Has to follow the loop, since only then is the received sum complete.
        db::StatementScope update(orderStatement);
        update->bindDouble(1, received);
        update->bindText(2, order);
        update->step();
        db::StatementScope header(unpostedStatement);
        header->bindText(1, receipt);
        header->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

// Opens the connection and prepares every statement while the timer is paused, so that only
// writeUnpostingRaw is measured.
void unpostRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // The connection owns the cached statements and the map only points at them. The names are the
    // keys writeUnpostingRaw asks for, so a name changed here must be changed there too.
    std::map<QString, db::SqlStatement*> statements;
    const auto prepare
        = [&](const char* name, const QString& text) { statements[QLatin1String(name)] = &sql.cached(text); };
    prepare("invoiceCheck",
        QStringLiteral("SELECT 1 FROM %1 WHERE receiptno = ? COLLATE NOCASE").arg(t("apindetail")));
    prepare("addonCheck",
        QStringLiteral("SELECT 1 FROM %1 WHERE receiptno = ? COLLATE NOCASE AND altsupcode <> ''")
            .arg(t("recaddchg")));
    prepare("documents",
        QStringLiteral("SELECT ponumber FROM %1 WHERE recnumber = ? COLLATE NOCASE").arg(t("recdetail")));
    prepare("orderCheck",
        QStringLiteral("SELECT 1 FROM %1 WHERE ponumber = ? COLLATE NOCASE").arg(t("poheader")));
    // The sort order ends in the row id, which leaves no ties: the reversal records are inserted
    // in the same sequence on every run.
    prepare("receiptLines",
        QStringLiteral(
            "SELECT _qz_rid, itemcode, recqtyinsum, valuereceived, ictranid FROM %1 "
            "WHERE recnumber = ? COLLATE NOCASE ORDER BY recnumber COLLATE NOCASE, polineno, _qz_rid")
            .arg(t("rectrans")));
    // Mirrors the posting's quantities with the signs turned: 0 on order and 10 on hand become 10
    // and 0 when 10 units are taken back. The cost and the date of the last receipt stay as the
    // posting left them.
    prepare("item",
        QStringLiteral(
            "UPDATE %1 SET quantityonorder = quantityonorder + ?1, quantityonhand = quantityonhand "
            "- ?1, valueonhand = valueonhand - ?2 WHERE itemcode = ?3 COLLATE NOCASE")
            .arg(t("itmmastr")));
    // Numbered like the item's statement, so both take the same three bindings. The location is
    // fixed, as the raw posting puts all its lines at MAIN.
    prepare("location",
        QStringLiteral(
            "UPDATE %1 SET qtyonhand = qtyonhand - ?1, valueonhand = valueonhand - ?2, qtyonorder = "
            "qtyonorder + ?1 WHERE itemcode = ?3 COLLATE NOCASE AND location = 'MAIN' COLLATE NOCASE")
            .arg(t("itemlocs")));
    // The trantype condition matters because the reversal record carries the same ictranid with
    // kind 2; without it that record could be taken for the layer.
    prepare("layer",
        QStringLiteral("SELECT _qz_rid, id, currqty, currvalue FROM %1 WHERE ictranid = ? AND trantype = 1")
            .arg(t("icvtrans")));
    prepare("emptyLayer",
        QStringLiteral("UPDATE %1 SET currqty = 0, currvalue = 0 WHERE _qz_rid = ?").arg(t("icvtrans")));
    // The id is that of the emptied layer, which ties the two records together. currqty and
    // currvalue are not listed and take the table's defaults.
    prepare("reversal",
        QStringLiteral(
            "INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, origvalue, ictranid) "
            "VALUES (?1, 'MAIN', 2, ?2, ?3, ?4, ?5, ?6)")
            .arg(t("icvtrans")));
    prepare("stockTran", QStringLiteral("DELETE FROM %1 WHERE counter = ?").arg(t("ictrans")));
    prepare("clearLine", QStringLiteral("UPDATE %1 SET ictranid = 0 WHERE _qz_rid = ?").arg(t("rectrans")));
    // Only status 5, which the posting sets, goes back to 3; an order with another status keeps
    // it, but its received amount is still reduced.
    prepare("order",
        QStringLiteral("UPDATE %1 SET postatus = CASE postatus WHEN 5 THEN 3 ELSE postatus END, "
                       "poreceivedamount = poreceivedamount - ?1 WHERE ponumber = ?2 COLLATE NOCASE")
            .arg(t("poheader")));
    prepare("unposted",
        QStringLiteral("UPDATE %1 SET posted = 0 WHERE recnumber = ? COLLATE NOCASE").arg(t("recheader")));
    // The stock step that the posting benchmark passes as a third member is left out: the
    // unposting writes its stock changes with its own statements.
    const bench::RawStatements raw { sql, statements };
    state.ResumeTiming();
    writeUnpostingRaw(raw);
    state.PauseTiming();
}

// The constant exists for its initializer, which registers the pair before main runs. The order of
// the functions counts: the folder's preparation, the layer side, the raw side, then the state
// compared.
const bool registered = bench::registerPair(
    { "Unpost", postedReceiptCopy, unpostThroughLayer, unpostRaw, unpostedState, bench::receiptSizes() });

}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
