// Invoice posting and unposting against the raw SQLite writes they imply.
// Invoice B-1 of N lines holds three kinds of line: 80% the lines of a
// delivery docket of FIFO stock lines of one order, posted beforehand and
// confirmed at 0.25 a unit more than received; 10% items typed on the
// invoice (4 units at 3.00, at MAIN); 10% lines on work orders, five to a
// work order (folder setup untimed). Posting through InvoicePosting (Layer)
// brings each typed item into stock (a stock receipt, kind 1, with its cost
// layer, the item's and its location's stock, the vendor's price, the line
// linked), corrects each receipt line in stock (a receipt adjustment, kind
// 9, the receipt's own layer raised by the difference with a kind-3
// record, the item's and its location's value, the item's and the vendor's
// latest cost, the receipt line linked to the adjustment), sets per receipt
// its type and the posted flag; after the commit each work-order line gets
// its cost transaction and its work order its costs summed again. Unposting
// takes each of them back. Raw writes the same end state with prepared
// statements: the invoice's writes in one transaction, the work orders' in
// one on their own store; both end states are compared.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QDate>

#include "bench/EndState.h"
#include "bench/InvoiceWorkOrders.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "bench/ReceiptFolders.h"
#include "bench/ReceiptStockRaw.h"
#include "data/Money.h"
#include "data/Proration.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "invoices/APInvData.h"
#include "invoices/AltVendorInvoices.h"
#include "invoices/InvoicePosting.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptPosting.h"

namespace {

using bench::kReceipt;
using bench::kVendor;
using bench::tableOf;

// The invoice is named once as a QString for the program's modules and once as UTF-8 bytes for
// binding to raw statements. Much of the SQL below also spells 'B-1' and 'ACME' out in its text,
// so changing these constants alone would leave the setup, the Layer side and the Raw side working
// on different invoices.
const QString kPostInvoice = QStringLiteral("B-1");
const QByteArray kInvoice = QByteArrayLiteral("B-1");
const QByteArray kVendorName = QByteArrayLiteral("ACME");
constexpr int kPostDocket = 1;
constexpr double kPostRateRise = 0.25;
// Dates are stored as Julian days.
const qint64 kPostInvoiceDate = QDate(2026, 3, 10).toJulianDay();

// The invoice's lines of each kind: a tenth typed items, a tenth on work
// orders (five to a work order), the rest the docket's lines.
int typedInvoiceLines(int lines) { return lines / 10; }
// Integer division drops the fraction and the receipt lines take up the remainder, so the three
// kinds add up to the size asked for: 100 lines give 10 typed, 10 on work orders and 80 from the
// docket, while 105 give 10, 10 and 85.
int workOrderInvoiceLines(int lines) { return lines / 10; }
int receiptInvoiceLines(int lines) { return lines - typedInvoiceLines(lines) - workOrderInvoiceLines(lines); }
constexpr int kLinesPerWorkOrder = 5;
// 100 lines have 10 work-order lines and so 2 work orders, 1,000 have 100 and so 20. The floor of
// one keeps a work order in the folder when the division comes to zero.
int invoiceWorkOrders(int lines) { return std::max(1, workOrderInvoiceLines(lines) / kLinesPerWorkOrder); }

// One step runs an INSERT or UPDATE to its end, since such a statement returns no rows. A SELECT
// handed to this would stop at its first row. There are no bindings, so values must already be in
// the text.
void postSql(db::SqlConnection& sql, const QString& text)
{
    db::StatementScope statement(sql.cached(text));
    statement->step();
}

// The folder of a posted docket on invoice B-1, every line confirmed at the
// higher rate (the confirmation's rows written directly: untimed setup).
QString confirmedInvoiceCopy(benchmark::State& state, int lines)
{
    // The docket is made with the receipt lines only, 80 for an invoice of 100. The typed and the
    // work-order lines have no receipt behind them and are written straight onto the invoice
    // further down.
    const int received = receiptInvoiceLines(lines);
    const int typed = typedInvoiceLines(lines);
    const QString folder = bench::freshReceiptCopy(received, kPostDocket);
    bench::addWorkOrderFolder(folder, invoiceWorkOrders(lines));
    {
        // The docket is posted by the program itself, so that its stock transactions and cost
        // layers are there for the invoice posting to correct. The block ends the session before
        // the store is opened directly below. If the receipt is not shown, the posting is not
        // tried. A failure here only marks the state and the setup runs on; the timed functions
        // look at the mark and return.
        bench::ReceiptSession session(folder);
        ScriptedDialogService script;
        const DialogServiceInstallation installation(script);
        script.answerEvery(QStringLiteral("This receipt must now be invoiced"), DialogButton::Ok);
        RecordingChangeOrderHandOver handOver;
        if (!session.shown()
            || ReceiptPosting(session.data(), handOver).PostReceipt() != ReceiptPosting::Outcome::Posted)
            state.SkipWithError("the receipt was not posted");
    }
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // One transaction holds the rest of the setup, so SQLite commits once instead of after each
    // statement, and a folder never ends up with only some of the invoice's rows.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // There is no WHERE clause, so each receipt line in the store is confirmed. A line of 10 units
    // received for 25.00 becomes 25.00 + 10 * 0.25 = 27.50. The received figures stay as they
    // were, because posting works out its correction from the gap between the two.
    postSql(sql,
        QStringLiteral(
            "UPDATE %1 SET confirmedqty = qtyreceived, confirmedrate = recrate + %2, "
            "confirmedvalue = round(valuereceived + qtyreceived * %2, 2), confirmed = 1, conftt = 1")
            .arg(t("rectrans"))
            .arg(kPostRateRise));
    // The invoice lines copy the confirmed figures, so the update above has to come first. They
    // take over the receipt lines' numbers, which is why the typed lines are numbered from one
    // past the count of receipt lines. The receipt number filled in here is also what keeps these
    // lines out of the typedLines query.
    postSql(sql,
        QStringLiteral(
            "INSERT INTO %1 (invoicelineno, invoiceno, supplier, receiptno, receiptlineno, ponumber, "
            "polineno, "
            "qtyreceived, rate, uom, qtyinsum, convfact, valuereceived, itemcode, location, description) "
            "SELECT receiptlineno, 'B-1', 'ACME', recnumber, receiptlineno, ponumber, polineno, "
            "confirmedqty, "
            "confirmedrate, recuom, recqtyinsum, recconvfact, confirmedvalue, itemcode, location, "
            "description "
            "FROM %2")
            .arg(t("apintrans"), t("rectrans")));
    // Items typed on the invoice (every seventh item of the docket's, half
    // of them without a row at MAIN), then the work-order lines.
    const QString numbers
        = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) ");
    // Each piece of text has its own arguments filled in before the pieces are joined, because %1
    // means something different in each. With 80 receipt lines the ten typed lines are numbered 81
    // to 90 and i = 9 gives 9 * 7 % 80 = 63, ITEM00063. The modulo keeps the item within the
    // docket's items. The recursive part yields row 0 before its limit is tested, so it needs a
    // count of at least 1.
    postSql(sql,
        QStringLiteral(
            "INSERT INTO %1 (invoicelineno, invoiceno, supplier, receiptlineno, qtyreceived, rate, "
            "uom, qtyinsum, convfact, valuereceived, itemcode, location, description) ")
                .arg(t("apintrans"))
            + numbers.arg(typed)
            + QStringLiteral("SELECT %1 + i, 'B-1', 'ACME', 0, 4, 3.0, 'EA', 4, 1, 12.0, 'ITEM' || "
                             "substr('00000' || (i * 7 % %2), -5), 'MAIN', 'Typed on the invoice' FROM n")
                  .arg(received + 1)
                  .arg(received));
    // Numbering goes on after the typed lines, from 91 for an invoice of 100. i / 5 is an integer
    // division in SQLite, so rows 0 to 4 fall on WO-0000 and rows 5 to 9 on WO-0001. No item code
    // is set and the equipment is, and either of these is enough to keep the lines out of the
    // typedLines query.
    postSql(sql,
        QStringLiteral(
            "INSERT INTO %1 (invoicelineno, invoiceno, supplier, receiptlineno, qtyreceived, rate, "
            "uom, qtyinsum, convfact, valuereceived, description, emWOID, equipment, equipcostcode) ")
                .arg(t("apintrans"))
            + numbers.arg(workOrderInvoiceLines(lines))
            + QStringLiteral(
                "SELECT %1 + i, 'B-1', 'ACME', 0, 2, 40.0, 'EA', 2, 1, 80.0, 'Brake hoses, service truck', "
                "'WO-' || substr('0000' || (i / %2), -4), 'TRUCK-' || (i / %2), "
                "'0210' FROM n")
                  .arg(received + typed + 1)
                  .arg(kLinesPerWorkOrder));
    postSql(sql,
        QStringLiteral("INSERT INTO %1 (supplier, invoiceno, receiptno) VALUES ('ACME', 'B-1', '%2')")
            .arg(t("apindetail"), kReceipt));
    // The header's value is summed from the lines, so this must follow all three line inserts.
    // total() gives 0.0 rather than null when there is nothing to add. The two table names are
    // filled in together as %1 and %2, then the date as %3.
    postSql(sql,
        QStringLiteral("INSERT INTO %1 (supplier, invoiceno, invdate, recvalue) SELECT 'ACME', 'B-1', "
                       "%3, total(valuereceived) FROM %2")
            .arg(t("apinhead"), t("apintrans"))
            .arg(kPostInvoiceDate));
    // The counter past the invoice's lines, as drawing their numbers left it.
    postSql(sql,
        QStringLiteral("UPDATE %1 SET nextinvlineno = (SELECT max(invoicelineno) + 1 FROM %2)")
            .arg(t("apctl"), t("apintrans")));
    sql.exec(QStringLiteral("COMMIT"));
    return folder;
}

// Every row of the store, column by column, and the work orders' costs.
QString invoiceStockState(const QString& folder)
{
    // StoreRows is given the folder's main store, while the work orders keep their costs in a
    // store of their own. Without the second part a difference in those costs would not show in
    // the comparison.
    return bench::StoreRows(folder) + QLatin1Char('\n') + bench::workOrderState(folder);
}

// The program's modules on folder with invoice B-1 shown, as the invoice window has them.
class InvoicePostingSession final {
public:
    // GFDM and QZDM are process-wide, so building a session changes them for the whole program.
    // They are set before APInvData is made, which is built on QZDM's database. Whether the
    // invoice was found is kept in shown_ rather than thrown, and callers must ask shown() before
    // they post or unpost.
    explicit InvoicePostingSession(const QString& folder)
        : locks_(folder)
    {
        DataFolder = folder;
        UserID.clear();
        SessionUserName = QStringLiteral("BENCH-1");
        SetTaxInUse(false);
        WriteAlias(QStringLiteral("QZData"), folder);
        GFDM = &locks_;
        QZDM = std::make_unique<TQZDM>();
        workOrders_.ConnectEMData(bench::companyFolderOf(folder));
        data_ = std::make_unique<APInvData>(QZDM->KQDATA, view_);
        data_->Open();
        data_->WindowActivated = true;
        shown_ = data_->GoToInvoice(kVendor, kPostInvoice);
    }
    // Teardown runs against the order of construction: the invoice data is closed and destroyed
    // while the database module it was built on still exists, then the module goes. GFDM is
    // cleared before the members are destroyed, so it never points at a dead locks_.
    ~InvoicePostingSession()
    {
        data_->CloseDown();
        data_.reset();
        QZDM.reset();
        GFDM = nullptr;
    }
    // The destructor resets the process-wide pointers, so a second owner ending first would pull
    // them from under the other. For the same reason sessions must follow one another and not
    // overlap.
    InvoicePostingSession(const InvoicePostingSession&) = delete;
    InvoicePostingSession& operator=(const InvoicePostingSession&) = delete;

    APInvData& data() { return *data_; }
    bool shown() const { return shown_; }

private:
    // Members are destroyed in reverse order, so the locks, the work-order module and the view
    // outlive data_, which was built with the view.
    TGFDM locks_;
    TEMDATA workOrders_;
    APInvView view_;
    std::unique_ptr<APInvData> data_;
    bool shown_ = false;
};

// Serves both as the measured posting and as setup for the unposting. With timed null nothing
// touches the timer; otherwise the timer must be paused on entry, and it is paused again on
// return. False means that the invoice was not shown or did not end up posted.
bool postThroughLayer(const QString& folder, benchmark::State* timed)
{
    InvoicePostingSession session(folder);
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    InvoicePosting posting(session.data());
    if (!session.shown())
        return false;
    if (timed != nullptr)
        timed->ResumeTiming();
    // Opening the session, installing the scripted dialogs and building the posting object are
    // done by now, so the measured span holds the PostInvoice call alone.
    const InvoicePosting::Outcome outcome = posting.PostInvoice();
    if (timed != nullptr)
        timed->PauseTiming();
    // The outcome alone is not trusted: the invoice's own posted state must agree. This is read
    // after the timer is paused. On a failure the messages caught by the scripted dialogs are
    // printed, as they are the only sign of why the program refused.
    const bool posted = outcome == InvoicePosting::Outcome::Done && session.data().IsPosted();
    if (!posted)
        qWarning("not posted: %s", qPrintable(script.messages().join(QLatin1String(" / "))));
    return posted;
}

// The Layer posts the invoice for both sides of the unposting pair, so the Layer and the Raw
// unposting start from the same state whatever the raw posting does.
QString postedInvoiceCopy(benchmark::State& state, int lines)
{
    const QString folder = confirmedInvoiceCopy(state, lines);
    if (!postThroughLayer(folder, nullptr))
        state.SkipWithError("the invoice was not posted");
    return folder;
}

void postLayer(benchmark::State& state, const QString& folder)
{
    // A setup that failed has said so; nothing to time.
    if (state.error_occurred())
        return;
    if (!postThroughLayer(folder, &state))
        state.SkipWithError("the invoice was not posted");
}

// Times UnpostInvoice alone. An invoice that is not shown is reported and left before the timer
// starts, and a folder whose setup already failed is left without a second report.
void unpostLayer(benchmark::State& state, const QString& folder)
{
    if (state.error_occurred())
        return;
    InvoicePostingSession session(folder);
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    // The question comes up inside the timed call, so its answer has to be in place beforehand.
    script.answerEvery(
        QStringLiteral("This invoice has been posted. Do you want to unpost it?"), DialogButton::Yes);
    InvoicePosting posting(session.data());
    if (!session.shown()) {
        state.SkipWithError("the invoice is not shown");
        return;
    }
    state.ResumeTiming();
    const InvoicePosting::Outcome outcome = posting.UnpostInvoice();
    state.PauseTiming();
    if (outcome != InvoicePosting::Outcome::Done)
        state.SkipWithError("the invoice was not unposted");
}

// The raw writes of the posting, apart so that an instruction count can take them alone.
[[gnu::noinline]] void writeInvoicePostingRaw(
    const bench::RawStatements& raw, bench::RawWorkOrderCosts& workOrders)
{
    // Each statement found once, not by its name for every line.
    db::SqlStatement& openLinesStatement = raw["openLines"];
    db::SqlStatement& receiptTypeStatement = raw["receiptType"];
    db::SqlStatement& typedLinesStatement = raw["typedLines"];
    db::SqlStatement& linkTypedStatement = raw["linkTyped"];
    db::SqlStatement& invoiceLinesStatement = raw["invoiceLines"];
    db::SqlStatement& receiptLineStatement = raw["receiptLine"];
    db::SqlStatement& receiptTranStatement = raw["receiptTran"];
    db::SqlStatement& itemKnownStatement = raw["itemKnown"];
    db::SqlStatement& locationKnownStatement = raw["locationKnown"];
    db::SqlStatement& ownLayerStatement = raw["ownLayer"];
    db::SqlStatement& adjustmentStatement = raw["adjustment"];
    db::SqlStatement& raiseLayerStatement = raw["raiseLayer"];
    db::SqlStatement& layerRecordStatement = raw["layerRecord"];
    db::SqlStatement& linkLineStatement = raw["linkLine"];
    db::SqlStatement& locationValueStatement = raw["locationValue"];
    db::SqlStatement& itemValueStatement = raw["itemValue"];
    db::SqlStatement& vendorPriceStatement = raw["vendorPrice"];
    db::SqlStatement& postedStatement = raw["posted"];
    const QByteArray receipt = kReceipt.toUtf8();
    // Read once, so the rows of one run carry the same day even if midnight passes during the
    // loop.
    const qint64 today = QDate::currentDate().toJulianDay();
    raw.sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Begin and Finish bracket the Post and TakeCounter calls, and both lie inside the
    // transaction, so what the stock step writes is committed together with the invoice's own
    // rows.
    raw.stock->Begin();
    {
        // The receipt goes to type 2 only if no line of it is still unconfirmed; one open line is
        // enough to leave its type alone. The setup confirms each line, so here the update is
        // made.
        db::StatementScope open(openLinesStatement);
        open->bindText(1, receipt);
        if (!open->step()) {
            db::StatementScope type(receiptTypeStatement);
            type->bindInt(1, 2);
            type->bindText(2, receipt);
            type->step();
        }
    }
    {
        // Column positions follow the typedLines query: 0 the row id, 1 item, 2 location, 3 stock
        // units, 4 value with prorated charges, 5 rate, 6 conversion factor, 7 description, 8 the
        // linked transaction. Changing that select list means changing the numbers here and in the
        // unposting.
        db::StatementScope typed(typedLinesStatement);
        while (typed->step()) {
            const double units = typed->columnDouble(3);
            const double value = typed->columnDouble(4);
            const double rate = typed->columnDouble(5);
            const double factor = typed->columnDouble(6);
            // The rate is per purchase unit, so dividing by the conversion factor gives the cost
            // per stock unit: 3.00 / 1 = 3.00. If the rate or the factor is zero the cost is taken
            // from the line's value instead, 12.00 / 4 = 3.00.
            const double unitCost = rate != 0 && factor != 0 ? rate / factor : value / units;
            const qint64 counter = raw.stock->Post(
                { bench::ColumnBytes(*typed, 1), bench::ColumnBytes(*typed, 2), kInvoice, kVendorName,
                    kPostInvoiceDate, QByteArray(), kInvoice, bench::ColumnBytes(*typed, 7), QByteArray(), units,
                    value, unitCost },
                { false, today });
            // The counter returned by the stock step is kept on the invoice line, and the
            // unposting finds the cost layer and the transaction again through it. The update runs
            // while the query over the same table is still open, but it changes no column that the
            // query filters or sorts by, so the scan is not disturbed.
            db::StatementScope link(linkTypedStatement);
            link->bindInt(1, counter);
            link->bindInt(2, typed->columnInt(0));
            link->step();
        }
    }
    // Typed and work-order lines carry receipt line number 0 and are not in this query. An invoice
    // line whose receipt line is not found is passed over without a write.
    db::StatementScope lines(invoiceLinesStatement);
    while (lines->step()) {
        db::StatementScope line(receiptLineStatement);
        line->bindInt(1, lines->columnInt(0));
        if (!line->step())
            continue;
        const qint64 row = line->columnInt(0);
        const QByteArray item = bench::ColumnBytes(*line, 1);
        const double units = line->columnDouble(2);
        // The correction is the confirmed value less the received value, already rounded to the
        // cent by the query. For 10 units received at 25.00 and confirmed at 27.50 it is 2.50, and
        // this one figure goes to the adjustment, the layer, its record and both stock values, so
        // that they stay in step.
        const double difference = line->columnDouble(3);
        const qint64 receiptTran = line->columnInt(4);
        const QByteArray order = bench::ColumnBytes(*line, 5);
        // The correction belongs where the receipt put the stock, so the location is taken from
        // the receipt's own stock transaction. MAIN stands in only when that transaction is not
        // found.
        QByteArray location = "MAIN";
        {
            db::StatementScope tran(receiptTranStatement);
            tran->bindInt(1, receiptTran);
            if (tran->step())
                location = bench::ColumnBytes(*tran, 0);
        }
        {
            // Both the item and its row at the location must exist, as the updates below would
            // otherwise match nothing and the adjustment would have no stock value to go with it.
            // The exception leaves before COMMIT is reached.
            db::StatementScope known(itemKnownStatement);
            known->bindText(1, item);
            db::StatementScope at(locationKnownStatement);
            at->bindText(1, item);
            at->bindText(2, location);
            if (!known->step() || !at->step())
                throw Exception(QStringLiteral("the item is not on file"));
        }
        // One number per corrected line ties three rows together: the adjustment itself, the layer
        // record and the link on the receipt line. The unposting walks the same chain backwards,
        // from the receipt line to the adjustment and its records.
        const qint64 counter = raw.stock->TakeCounter();
        {
            db::StatementScope insert(adjustmentStatement);
            insert->bindText(1, item);
            insert->bindText(2, location);
            insert->bindText(3, order);
            insert->bindInt(4, today);
            insert->bindDouble(5, difference);
            insert->bindInt(6, kPostInvoiceDate);
            insert->bindInt(7, counter);
            insert->step();
        }
        {
            // The layer is found by the receipt's transaction, but the record written for it
            // carries the adjustment's counter together with the layer's id. The first lets the
            // unposting find the record, the second leads from the record to the layer to lower.
            // Without a layer both writes are left out, while the adjustment and the stock values
            // are still written.
            db::StatementScope layer(ownLayerStatement);
            layer->bindInt(1, receiptTran);
            if (layer->step()) {
                const qint64 layerRow = layer->columnInt(0);
                const qint64 id = layer->columnInt(1);
                db::StatementScope raise(raiseLayerStatement);
                raise->bindDouble(1, difference);
                raise->bindInt(2, layerRow);
                raise->step();
                db::StatementScope record(layerRecordStatement);
                record->bindText(1, item);
                record->bindText(2, location);
                record->bindInt(3, today);
                record->bindInt(4, counter);
                record->bindDouble(5, difference);
                record->bindInt(6, id);
                record->step();
            }
        }
        {
            db::StatementScope link(linkLineStatement);
            link->bindInt(1, counter);
            link->bindInt(2, row);
            link->step();
        }
        // This is the whole confirmed value over the stock units, not the difference: 27.50 / 10 =
        // 2.75. The receipt line's statement is kept open until here because the confirmed value
        // is read from it last.
        const double unitCost = line->columnDouble(6) / units;
        {
            db::StatementScope update(locationValueStatement);
            update->bindDouble(1, difference);
            update->bindText(2, item);
            update->bindText(3, location);
            update->step();
        }
        {
            // The value moves by the difference while the latest cost is replaced outright, so the
            // two parameters are not of the same kind: 2.50 is added and 2.75 is set.
            db::StatementScope update(itemValueStatement);
            update->bindDouble(1, difference);
            update->bindDouble(2, unitCost);
            update->bindText(3, item);
            update->step();
        }
        // Only a price row of this vendor is changed. If the vendor has none for the item, the
        // update matches nothing and no row is created.
        db::StatementScope price(vendorPriceStatement);
        price->bindDouble(1, unitCost);
        price->bindText(2, item);
        price->step();
    }
    db::StatementScope posted(postedStatement);
    posted->step();
    // The counters drawn in the loop are settled before COMMIT, so a later posting cannot find the
    // rows committed without them.
    raw.stock->Finish();
    raw.sql.exec(QStringLiteral("COMMIT"));
    // The work orders live in another store, which the transaction above does not cover, so they
    // are settled only once the invoice is committed. The flag tells posting (true) from unposting
    // (false).
    workOrders.Settle(kVendorName, kInvoice, true);
}

// The raw writes of the unposting, apart for the same reason.
[[gnu::noinline]] void writeInvoiceUnpostingRaw(
    const bench::RawStatements& raw, bench::RawWorkOrderCosts& workOrders)
{
    // Each statement found once, not by its name for every line.
    db::SqlStatement& unpostedStatement = raw["unposted"];
    db::SqlStatement& receiptTypeStatement = raw["receiptType"];
    db::SqlStatement& addonInvoicesStatement = raw["addonInvoices"];
    db::SqlStatement& typedLinesStatement = raw["typedLines"];
    db::SqlStatement& typedLayerStatement = raw["typedLayer"];
    db::SqlStatement& removeRecordStatement = raw["removeRecord"];
    db::SqlStatement& removeAdjustmentStatement = raw["removeAdjustment"];
    db::SqlStatement& linkTypedStatement = raw["linkTyped"];
    db::SqlStatement& invoiceLinesStatement = raw["invoiceLines"];
    db::SqlStatement& receiptLineStatement = raw["receiptLine"];
    db::SqlStatement& adjustmentOfStatement = raw["adjustmentOf"];
    db::SqlStatement& layerRecordsStatement = raw["layerRecords"];
    db::SqlStatement& lowerLayerStatement = raw["lowerLayer"];
    db::SqlStatement& unlinkLineStatement = raw["unlinkLine"];
    db::SqlStatement& typedItemBackStatement = raw["typedItemBack"];
    db::SqlStatement& typedLocationBackStatement = raw["typedLocationBack"];
    db::SqlStatement& itemBackStatement = raw["itemBack"];
    db::SqlStatement& locationBackStatement = raw["locationBack"];
    const QByteArray receipt = kReceipt.toUtf8();
    raw.sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        // The receipt goes back to type 1 without a look at its lines, unlike in the posting,
        // where the type depends on whether a line is still open.
        db::StatementScope unposted(unpostedStatement);
        unposted->step();
        db::StatementScope type(receiptTypeStatement);
        type->bindInt(1, 1);
        type->bindText(2, receipt);
        type->step();
        db::StatementScope addons(addonInvoicesStatement);
        addons->step();
    }
    {
        db::StatementScope typed(typedLinesStatement);
        while (typed->step()) {
            const QByteArray item = bench::ColumnBytes(*typed, 1);
            const QByteArray location = bench::ColumnBytes(*typed, 2);
            // Column 8 is the counter that the posting left on the line. Zero means that no stock
            // transaction is linked, so there is no layer or transaction to delete.
            const qint64 counter = typed->columnInt(8);
            if (counter != 0) {
                db::StatementScope layer(typedLayerStatement);
                layer->bindInt(1, counter);
                if (layer->step()) {
                    // The layer can only be deleted while it is whole. If fewer units are left
                    // than it began with, say 3 of 4, stock has been issued from it and its cost
                    // is used elsewhere, so the unposting is given up before COMMIT.
                    if (layer->columnDouble(1) != layer->columnDouble(2))
                        throw Exception(QStringLiteral("issued stock"));
                    db::StatementScope remove(removeRecordStatement);
                    remove->bindInt(1, layer->columnInt(0));
                    remove->step();
                }
                db::StatementScope remove(removeAdjustmentStatement);
                remove->bindInt(1, counter);
                remove->step();
            }
            // One loop serves the item's and the location's row because both statements take
            // units, value, item and location in the same order. For a typed line that is 4 units
            // and 12.00 off each.
            for (db::SqlStatement* statement : { &typedItemBackStatement, &typedLocationBackStatement }) {
                db::StatementScope update(*statement);
                update->bindDouble(1, typed->columnDouble(3));
                update->bindDouble(2, typed->columnDouble(4));
                update->bindText(3, item);
                update->bindText(4, location);
                update->step();
            }
            // The link is cleared so that the line no longer names a deleted transaction, and a
            // later posting starts from an unlinked line.
            db::StatementScope link(linkTypedStatement);
            link->bindInt(1, 0);
            link->bindInt(2, typed->columnInt(0));
            link->step();
        }
    }
    db::StatementScope lines(invoiceLinesStatement);
    while (lines->step()) {
        db::StatementScope line(receiptLineStatement);
        line->bindInt(1, lines->columnInt(0));
        if (!line->step())
            continue;
        const qint64 row = line->columnInt(0);
        const qint64 counter = line->columnInt(7);
        // A receipt line without a linked adjustment was not corrected by a posting, so there is
        // nothing to take back.
        if (counter == 0)
            continue;
        // Item, location and amount come from the adjustment row, not from the receipt line's
        // present figures, so exactly what was added is taken off. They have to be read before
        // that row is deleted further down.
        db::StatementScope tran(adjustmentOfStatement);
        tran->bindInt(1, counter);
        if (tran->step()) {
            const QByteArray item = bench::ColumnBytes(*tran, 0);
            const QByteArray location = bench::ColumnBytes(*tran, 1);
            const double cost = tran->columnDouble(2);
            // Only the values go back. No statement of this function touches the most recent cost
            // or the vendor's most recent price, so these stay as the posting left them.
            for (db::SqlStatement* statement : { &itemBackStatement, &locationBackStatement }) {
                db::StatementScope update(*statement);
                update->bindDouble(1, cost);
                update->bindText(2, item);
                update->bindText(3, location);
                update->step();
            }
            db::StatementScope records(layerRecordsStatement);
            records->bindInt(1, counter);
            // Each record holds the amount by which it raised a layer, so the layer is lowered by
            // that amount before the record is deleted; in the other order the amount would be
            // gone. Deleting the row just read does not stop the scan over the rest.
            while (records->step()) {
                db::StatementScope back(lowerLayerStatement);
                back->bindDouble(1, records->columnDouble(2));
                back->bindText(2, item);
                back->bindText(3, location);
                back->bindInt(4, records->columnInt(1));
                back->step();
                db::StatementScope remove(removeRecordStatement);
                remove->bindInt(1, records->columnInt(0));
                remove->step();
            }
            db::StatementScope remove(removeAdjustmentStatement);
            remove->bindInt(1, counter);
            remove->step();
        }
        // The link is cleared even when the adjustment row was not found, so a receipt line never
        // keeps a counter that leads nowhere.
        db::StatementScope clear(unlinkLineStatement);
        clear->bindInt(1, row);
        clear->step();
    }
    raw.sql.exec(QStringLiteral("COMMIT"));
    // As in the posting, the work orders' store is settled after the commit, here with false to
    // take the costs back.
    workOrders.Settle(kVendorName, kInvoice, false);
}

// Prepares the statements of both directions, though a run uses only one set, so that no SQL is
// compiled inside the measured span. The names given to prepare must match those the two write
// functions look up.
void runInvoiceRaw(benchmark::State& state, const QString& folder, bool unposting)
{
    if (state.error_occurred())
        return;
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // The map holds plain pointers to statements that belong to the connection's cache, so it must
    // not be used after sql is gone.
    std::map<QString, db::SqlStatement*> statements;
    const auto prepare
        = [&](const char* name, const QString& text) { statements[QLatin1String(name)] = &sql.cached(text); };
    // Any row at all answers the question, so only the first step counts. A line whose flag is
    // null is not taken as open, because NOT null is null in SQLite.
    prepare("openLines",
        QStringLiteral("SELECT 1 FROM %1 WHERE recnumber = ? COLLATE NOCASE AND NOT confirmed")
            .arg(t("rectrans")));
    prepare("receiptType",
        QStringLiteral("UPDATE %1 SET type = ? WHERE recnumber = ? COLLATE NOCASE").arg(t("recheader")));
    // The row id at the end fixes the order within the invoice. The counters are drawn in this
    // order, so another order would give the adjustments other numbers and the end states would no
    // longer match.
    prepare("invoiceLines",
        QStringLiteral("SELECT receiptlineno FROM %1 WHERE invoiceno = 'B-1' AND supplier = 'ACME' AND "
                       "receiptlineno > 0 ORDER BY invoiceno, supplier, _qz_rid")
            .arg(t("apintrans")));
    // Both write functions read these columns by position: the posting uses 0 to 6, and the
    // unposting only the row id at 0 and the linked adjustment at 7.
    prepare("receiptLine",
        QStringLiteral("SELECT _qz_rid, itemcode, confirmedqty * recconvfact, round(confirmedvalue - "
                       "valuereceived, 2), ictranid, ponumber, confirmedvalue, ictranidconf FROM %1 WHERE "
                       "receiptlineno = ?")
            .arg(t("rectrans")));
    prepare("receiptTran", QStringLiteral("SELECT location FROM %1 WHERE counter = ?").arg(t("ictrans")));
    prepare("itemKnown",
        QStringLiteral("SELECT costingmethod, nonstockitem FROM %1 WHERE itemcode = ? COLLATE NOCASE")
            .arg(t("itmmastr")));
    prepare("locationKnown",
        QStringLiteral("SELECT 1 FROM %1 WHERE itemcode = ? COLLATE NOCASE AND location = ? COLLATE NOCASE")
            .arg(t("itemlocs")));
    // The quantity is a fixed 0 because the units were booked by the receipt; the adjustment moves
    // value alone. The parameters are numbered since ?6 fills both the date and the accounting
    // date, and so the binding order differs from the column order.
    prepare("adjustment",
        QStringLiteral(
            "INSERT INTO %1 (counter, transactiontype, itemcode, location, quantity, vendor, "
            "invoiceno, referenceno, porderno, date, accountingdate, datestamp, operator, kqupdate, "
            "kqpostseq, cost) VALUES (?7, 9, ?1, ?2, 0, 'ACME', 'B-1', 'B-1', ?3, ?6, ?6, ?4, '', 'T', 0, "
            "?5)")
            .arg(t("ictrans")));
    prepare("ownLayer",
        QStringLiteral("SELECT _qz_rid, id FROM %1 WHERE ictranid = ? AND trantype = 1").arg(t("icvtrans")));
    // Rounding after each addition keeps the stored amount at whole cents. Plain sums of binary
    // fractions would drift and then differ in the comparison.
    prepare("raiseLayer",
        QStringLiteral("UPDATE %1 SET currvalue = round(currvalue + ?, 2) WHERE _qz_rid = ?")
            .arg(t("icvtrans")));
    prepare("layerRecord",
        QStringLiteral(
            "INSERT INTO %1 (itemcode, location, trantype, trandate, ictranid, origqty, origvalue, "
            "id) VALUES (?1, ?2, 3, ?3, ?4, 0, ?5, ?6)")
            .arg(t("icvtrans")));
    prepare(
        "linkLine", QStringLiteral("UPDATE %1 SET ictranidconf = ? WHERE _qz_rid = ?").arg(t("rectrans")));
    prepare("locationValue",
        QStringLiteral("UPDATE %1 SET valueonhand = round(valueonhand + ?1, 2) WHERE itemcode = ?2 COLLATE "
                       "NOCASE AND location = ?3 COLLATE NOCASE")
            .arg(t("itemlocs")));
    prepare("itemValue",
        QStringLiteral("UPDATE %1 SET valueonhand = round(valueonhand + ?1, 2), mostrecentcost = ?2 WHERE "
                       "itemcode = ?3 COLLATE NOCASE")
            .arg(t("itmmastr")));
    prepare("vendorPrice",
        QStringLiteral("UPDATE %1 SET mostrecentprice = ?1 WHERE itemcode = ?2 COLLATE NOCASE AND supplier = "
                       "'ACME'")
            .arg(t("icsuppitms")));
    prepare("posted",
        QStringLiteral("UPDATE %1 SET posted = 1 WHERE supplier = 'ACME' AND invoiceno = 'B-1'")
            .arg(t("apinhead")));
    prepare("unposted",
        QStringLiteral(
            "UPDATE %1 SET posted = 0, postedtokq = 0, postingsequence = 0 WHERE supplier = 'ACME' "
            "AND invoiceno = 'B-1'")
            .arg(t("apinhead")));
    prepare("addonInvoices",
        QStringLiteral("SELECT 1 FROM %1 WHERE supplier = 'ACME' AND invoiceno = 'B-1' AND altsupplier <> ''")
            .arg(t("apinaddchg")));
    prepare("adjustmentOf",
        QStringLiteral("SELECT itemcode, location, cost FROM %1 WHERE counter = ?").arg(t("ictrans")));
    // The test ?3 = ?3 holds for any bound value that is not null. It lets the item's statement
    // accept the location it does not need, so the unposting can bind it just like locationBack.
    // Left unbound, it would be null and no row would be updated.
    prepare("itemBack",
        QStringLiteral("UPDATE %1 SET valueonhand = round(valueonhand - ?1, 2) WHERE itemcode = ?2 COLLATE "
                       "NOCASE AND ?3 = ?3")
            .arg(t("itmmastr")));
    prepare("locationBack",
        QStringLiteral("UPDATE %1 SET valueonhand = round(valueonhand - ?1, 2) WHERE itemcode = ?2 COLLATE "
                       "NOCASE AND location = ?3 COLLATE NOCASE")
            .arg(t("itemlocs")));
    prepare("layerRecords",
        QStringLiteral("SELECT _qz_rid, id, origvalue FROM %1 WHERE ictranid = ? AND trantype = 3")
            .arg(t("icvtrans")));
    // Here the layer is reached through item, location, kind and id together, since the record
    // carries the layer's id and not its row id.
    prepare("lowerLayer",
        QStringLiteral(
            "UPDATE %1 SET currvalue = round(currvalue - ?1, 2) WHERE itemcode = ?2 COLLATE NOCASE "
            "AND location = ?3 COLLATE NOCASE AND trantype = 1 AND id = ?4")
            .arg(t("icvtrans")));
    prepare("removeRecord", QStringLiteral("DELETE FROM %1 WHERE _qz_rid = ?").arg(t("icvtrans")));
    prepare("removeAdjustment", QStringLiteral("DELETE FROM %1 WHERE counter = ?").arg(t("ictrans")));
    prepare(
        "unlinkLine", QStringLiteral("UPDATE %1 SET ictranidconf = 0 WHERE _qz_rid = ?").arg(t("rectrans")));
    // A typed line is one with an item but no receipt, job or equipment; trim and ifnull make null
    // and blank count alike. The value includes the prorated charges, so stock carries the full
    // cost. The setup leaves those columns out, and the lines come to 12.00.
    prepare("typedLines",
        QStringLiteral(
            "SELECT _qz_rid, itemcode, location, qtyinsum, round(valuereceived + ifnull(prorateamount, "
            "0) + ifnull(altsupprorate, 0), 2), rate, convfact, ifnull(description, ''), ictransid "
            "FROM %1 WHERE invoiceno = 'B-1' AND supplier = 'ACME' AND trim(ifnull(receiptno, '')) = "
            "'' AND trim(ifnull(job, '')) = '' AND trim(ifnull(equipment, '')) = '' AND "
            "trim(ifnull(itemcode, '')) <> '' ORDER BY invoiceno, supplier, _qz_rid")
            .arg(t("apintrans")));
    prepare("linkTyped", QStringLiteral("UPDATE %1 SET ictransid = ? WHERE _qz_rid = ?").arg(t("apintrans")));
    prepare("typedLayer",
        QStringLiteral("SELECT _qz_rid, currqty, origqty FROM %1 WHERE ictranid = ? AND trantype = 1 LIMIT 1")
            .arg(t("icvtrans")));
    // As in itemBack, the idle ?4 = ?4 gives this statement the same four parameters as
    // typedLocationBack, which the loop in the unposting relies on.
    prepare("typedItemBack",
        QStringLiteral(
            "UPDATE %1 SET quantityonhand = quantityonhand - ?1, valueonhand = round(valueonhand - "
            "?2, 2) WHERE itemcode = ?3 COLLATE NOCASE AND ?4 = ?4")
            .arg(t("itmmastr")));
    prepare("typedLocationBack",
        QStringLiteral("UPDATE %1 SET qtyonhand = qtyonhand - ?1, valueonhand = round(valueonhand - ?2, 2) "
                       "WHERE itemcode = ?3 COLLATE NOCASE AND location = ?4 COLLATE NOCASE")
            .arg(t("itemlocs")));
    // Both helpers are built while the timer is still paused. They and the statements are locals
    // that outlive the write call, which only borrows them.
    bench::RawStockStep stock(sql);
    bench::RawWorkOrderCosts workOrders(sql, folder);
    const bench::RawStatements raw { sql, statements, &stock };
    state.ResumeTiming();
    if (unposting)
        writeInvoiceUnpostingRaw(raw, workOrders);
    else
        writeInvoicePostingRaw(raw, workOrders);
    state.PauseTiming();
}

// An alternate vendor's add-on on invoice B-1, prorated over its lines onto
// an invoice of the vendor's own (H-1 of HAUL): CreateAltVendorInvoice in one
// transaction (Layer) against its raw writes: the lines read once in order,
// the shares to the cent, the line numbers drawn at once, one new line each,
// the header (Raw). Each repetition starts from a fresh copy; the files
// written are compared column by column.
const QByteArray kAltVendor = QByteArrayLiteral("HAUL");
const QByteArray kAltInvoice = QByteArrayLiteral("H-1");
constexpr double kAltAmount = 500.0;

QString altVendorCopy(benchmark::State& state, int lines)
{
    const QString folder = confirmedInvoiceCopy(state, lines);
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // The add-on names the other vendor's invoice, its amount and that it is to be prorated. The
    // three strings fill %1 to %3 in one call, then the date fills both places of %4 and the
    // amount %5. The invoice stays unposted.
    postSql(sql,
        QStringLiteral("INSERT INTO %1 (supplier, invoiceno, altsupplier, altsupinvoice, altsupinvdate, "
                       "altsupacctdate, addchgamt, addchgprorate, lineno) VALUES ('ACME', 'B-1', '%2', '%3', %4, %4, %5, 1, 1)")
            .arg(tableOf(sql, "apinaddchg"), QString::fromLatin1(kAltVendor), QString::fromLatin1(kAltInvoice))
            .arg(kPostInvoiceDate)
            .arg(kAltAmount));
    // The add-on counter as entering the add-on left it.
    postSql(sql, QStringLiteral("UPDATE %1 SET nextaddonlineno = 2").arg(tableOf(sql, "apctl")));
    return folder;
}

// Only these three tables are compared, so a side that wrote to another table would not be noticed
// here.
QString altVendorState(const QString& folder) { return bench::StoreRows(folder, { "apintrans", "apinhead", "apctl" }); }

void altVendorLayer(benchmark::State& state, const QString& folder)
{
    if (state.error_occurred())
        return;
    InvoicePostingSession session(folder);
    // The add-on is read through a table of its own, opened before the timer starts.
    TtbTable addon(&QZDM->KQDATA);
    addon.SetTableName(QStringLiteral("apinaddchg"));
    addon.Open();
    state.ResumeTiming();
    // The transaction is opened and committed inside the measured span because the raw side's
    // BEGIN and COMMIT are measured too.
    TransactionGuard transaction(QZDM->KQDATA);
    CreateAltVendorInvoice(QZDM->KQDATA, addon, kVendor, kPostInvoice);
    transaction.Commit();
    state.PauseTiming();
}

// The raw writes, apart so that an instruction count can take them alone.
[[gnu::noinline]] void writeAltVendorRaw(db::SqlConnection& sql, db::SqlStatement& read, db::SqlStatement& insert,
    db::SqlStatement& header)
{
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The eleven codes follow the order of the column list in altVendorRaw, and the value is the
    // column after them, index 11. A column added to that list means raising the 11 here and in
    // both loops, and moving the value and the insert's last parameters.
    struct Line {
        QByteArray codes[11];
        double value = 0;
    };
    // The lines are read to the end before anything is inserted: the shares need all weights at
    // once, and the new lines go into the very table being read.
    std::vector<Line> lines;
    std::vector<double> weights;
    {
        db::StatementScope rows(read);
        while (rows->step()) {
            Line line;
            for (int i = 0; i < 11; ++i)
                line.codes[i] = bench::ColumnBytes(*rows, i);
            line.value = rows->columnDouble(11);
            weights.push_back(line.value);
            lines.push_back(std::move(line));
        }
    }
    const std::vector<double> shares = ProrateToCents(weights, kAltAmount);
    // The counter is read once, stepped in memory and stored once after the loop. For an invoice
    // of 100 lines the setup left it at 101, so the new lines are numbered from there. max(..., 1)
    // makes a counter of 0 start at 1.
    bench::RawCounter numbers(sql, QStringLiteral("SELECT max(nextinvlineno, 1) FROM %1").arg(tableOf(sql, "apctl")),
        QStringLiteral("UPDATE %1 SET nextinvlineno = ?").arg(tableOf(sql, "apctl")));
    double amount = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        db::StatementScope row(insert);
        row->bindInt(1, numbers.take());
        // The codes go to parameters 2 to 12, after the line number at 1. The share becomes the
        // new line's own value, and the value of the line it was worked out from is kept beside it
        // in altsupprorate.
        for (int i = 0; i < 11; ++i)
            row->bindText(2 + i, lines[at].codes[i]);
        row->bindDouble(13, weights[at]);
        row->bindDouble(14, shares[at]);
        row->step();
        amount += shares[at];
    }
    numbers.store();
    {
        db::StatementScope row(header);
        // The header takes the sum of the shares actually written, so it agrees with its lines.
        // The rounding removes the small binary error that adding many cent amounts leaves.
        row->bindDouble(1, RoundCents(amount));
        row->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

void altVendorRaw(benchmark::State& state, const QString& folder)
{
    if (state.error_occurred())
        return;
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // The same list is used for the select and the insert, so each code read lands in the column
    // it came from.
    const QString columns = QStringLiteral(
        "job, extra, costcode, category, itemcode, location, equipment, equipcostcode, glaccount, taxgroup, "
        "description");
    db::SqlStatement& read = sql.cached(QStringLiteral("SELECT %1, valuereceived FROM %2 WHERE invoiceno = 'B-1' "
                                                       "AND supplier = 'ACME' ORDER BY invoiceno, supplier, _qz_rid")
                                            .arg(columns, tableOf(sql, "apintrans")));
    db::SqlStatement& insert = sql.cached(
        QStringLiteral("INSERT INTO %1 (invoicelineno, supplier, invoiceno, %2, altsupprorate, valuereceived) "
                       "VALUES (?1, '%3', '%4', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
            .arg(tableOf(sql, "apintrans"), columns, QString::fromLatin1(kAltVendor), QString::fromLatin1(kAltInvoice)));
    // The new invoice is written as already posted, without tax, and takes the date given on the
    // add-on for both of its dates.
    db::SqlStatement& header = sql.cached(
        QStringLiteral("INSERT INTO %1 (supplier, invoiceno, invdate, accountingdate, recvalue, tax, posted) "
                       "VALUES ('%2', '%3', %4, %4, ?1, 0, 1)")
            .arg(tableOf(sql, "apinhead"), QString::fromLatin1(kAltVendor), QString::fromLatin1(kAltInvoice))
            .arg(kPostInvoiceDate));
    state.ResumeTiming();
    writeAltVendorRaw(sql, read, insert, header);
    state.PauseTiming();
}

void invoicePostRaw(benchmark::State& state, const QString& folder) { runInvoiceRaw(state, folder, false); }

void invoiceUnpostRaw(benchmark::State& state, const QString& folder) { runInvoiceRaw(state, folder, true); }

// 100 and 1,000 lines (QZ_BENCH_INVOICE_LINES adds one more size).
bench::Sizes invoicePostingSizes()
{
    bench::Sizes sizes = bench::sizes({ 100, 1000 });
    // An unset variable or one that is not a number reads as 0 and adds nothing, as does a
    // negative one.
    if (const int extra = qEnvironmentVariableIntValue("QZ_BENCH_INVOICE_LINES"); extra > 0)
        sizes.push_back({ extra });
    return sizes;
}

// The pairs are registered while the program's statics are initialised, before main. The && stops
// at the first registration that returns false, and those after it are then not made.
const bool registered = bench::registerPair({ "InvoicePost", confirmedInvoiceCopy, postLayer, invoicePostRaw,
                            invoiceStockState, invoicePostingSizes() })
    && bench::registerPair({ "InvoiceUnpost", postedInvoiceCopy, unpostLayer, invoiceUnpostRaw, invoiceStockState,
        invoicePostingSizes() })
    && bench::registerPair({ "AltVendorInvoice", altVendorCopy, altVendorLayer, altVendorRaw, altVendorState,
        invoicePostingSizes() });

}

// Nothing is named here: what runs was registered by the static initialisers of the benchmark
// files linked in, so a new pair needs no change to main.
int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
