// The requisition runs on the sample company against the raw SQLite work
// they imply, on the same store:
//
// Orders/N: a requisition of N lines for N / 100 vendors becomes one pending
// order per vendor through TRequDM::GenerateOrders (Layer); Raw reads the
// same requisition and lines and writes the same order headers (dates,
// currency of the company record), order lines, order and line counters
// (each stepped in memory and stored once) and requisition marks with
// prepared statements in one transaction.
// Issues/N: N lines flagged for issue become one batch through
// TRequDM::GenerateIssues; Raw reads each item and item location once and
// writes the same batch (dated today, described and signed as the
// requisition), issue lines (crediting the stock account of their item and
// location, worked out once for each through the run's rule) and marks in
// one transaction.
// Reorder/N: N item locations at one location, 5 open order lines each,
// every fifth location below its minimum, through TRequDM::MinMaxReorder;
// Raw reads the same ranges (the location's items, each candidate's order
// lines, item, vendor items and purchase unit, the items with a contract
// once) and writes the same requisition lines, line counter, and header
// text and totals. The account, tax group and rate of a class of items, which the run
// works out once through its rules, Raw takes from the same rules once per
// class.
//
// Each run starts from a fresh copy of the data folder prepared for the
// size, the central data module opened on it for the layer (and for the
// rules Raw asks); both sides' end states are compared column by column
// (bench/EndState).

#include <benchmark/benchmark.h>

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include "bench/CompanyFolders.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "platform/db/Dictionary.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Sqlite.h"
#include "requisitions/ReqOrderOptions.h"
#include "requisitions/URequDM.h"
#include "tests/support/TestSupport.h"

namespace {

// Sets the vendor count of a size: 1,000 lines give 10 vendors and so 10 orders, 100,000 lines
// give 1,000. vendorOf divides by it, so a size below 100 would leave no vendor and a remainder by
// zero.
constexpr int kLinesPerVendor = 100;
// With 5 units ordered and 3 received on each line, these five lines leave 5 * 2 = 10 units
// outstanding per item.
constexpr int kOrderLinesPerItem = 5;
// Items 0, 5, 10 and so on get 5 on hand against a minimum of 50, the others 100; of 1,000 items,
// 200 are below their minimum.
constexpr int kBelowMinimumEvery = 5;
// Only the layer's Locate uses this constant. The SQL of the preparation and of the raw runs
// spells 'B1' out, so a new number has to be changed there as well.
const QByteArray kRequisition = QByteArrayLiteral("B1");
// The order whose open lines the reorder counts.
const QString kReorderOrder = QStringLiteral("BENCH");
// The order counter each run starts from: the first order's number.
constexpr int kFirstOrder = 1000;

// The store the raw side (or a preparation) works on while it lives.
class RawStore final {
public:
    // Opens the folder's existing store and makes its connection the one that sql(), tableOf,
    // prepared and execute work on. There is a single current connection, so two of these must not
    // overlap: the later one would take over, and its end would leave none.
    explicit RawStore(const QString& folder)
        : connection_(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 30000)
    {
        current() = &connection_;
    }
    // The destructor body runs before the member connection closes, so the pointer is cleared
    // while what it points to still exists.
    ~RawStore() { current() = nullptr; }
    // The current connection is known by its address inside this object; a copy would hold another
    // connection and clear the pointer when it ended.
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // Returns a reference to the pointer itself, so the constructor and destructor can set it; it
    // starts as null.
    static db::SqlConnection*& current()
    {
        static db::SqlConnection* connection = nullptr;
        return connection;
    }

private:
    db::SqlConnection connection_;
};

// Dereferences without a check, so a RawStore must be alive for each call of the helpers below.
db::SqlConnection& sql() { return *RawStore::current(); }

// The store table of a file.
QString tableOf(const char* file)
{
    // The names found are kept for the whole process, across folders. That relies on all folders
    // giving a file the same table, which holds for copies of one company's data.
    static QHash<QByteArray, QString> tables;
    if (const auto found = tables.constFind(file); found != tables.constEnd())
        return *found;
    // The file names used here are looked up in qz_file, which gives the name of the table that
    // holds each file; case does not matter in the lookup.
    db::StatementScope statement(
        sql().cached(QStringLiteral("SELECT location FROM qz_file WHERE name = ? COLLATE NOCASE")));
    statement->bindText(1, QByteArray(file));
    // A file missing from the dictionary ends the run here, before a statement with an empty table
    // name could be built.
    if (!statement->step())
        throw std::runtime_error(std::string("no file ") + file);
    int bytes = 0;
    const char* text = statement->columnText(0, &bytes);
    // Stored already quoted, so callers put it into SQL text as it is and must not quote it again.
    return *tables.insert(file, db::quoteIdentifier(QString::fromUtf8(text, bytes)));
}

// Fills %1, wherever it occurs in the text, with the table of the first file, and then %2 with
// that of the second. Values are bound by the caller; only table names go in through the text. A
// text that needs a literal %1 or %2 can't pass through here.
db::SqlStatement& prepared(const QString& text, const char* file, const char* file2 = nullptr)
{
    QString statement = text.arg(tableOf(file));
    if (file2 != nullptr)
        statement = statement.arg(tableOf(file2));
    return sql().cached(statement);
}

void execute(const QString& statement) { sql().exec(statement); }

QByteArray vendorOf(int line, int lines)
{
    return QStringLiteral("V%1").arg(line % (lines / kLinesPerVendor), 3, 10, QLatin1Char('0')).toUtf8();
}

// The company's data folder with requisition B1 alone, of `lines` lines, and
// no order or issue. issue: the lines are flagged for issue instead of
// ordering.
void prepareRequisition(const QString& folder, int lines, bool issue)
{
    // Must be open before the first statement and stay open to the end, since the helpers reach
    // the store only through it.
    const RawStore store(folder);
    // One transaction around the whole preparation spares a commit per inserted row, which matters
    // at 100,000 lines.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* file :
        { "reqheader", "reqdetail", "poheader", "pohmisc", "podetnt", "podtatch", "icissue", "icissuesbtch" })
        execute(QStringLiteral("DELETE FROM ") + tableOf(file));
    execute(QStringLiteral("DELETE FROM ") + tableOf("podetail"));
    // The line counter holds the last number used, so the first order line becomes 1001; the order
    // counter holds the first order's own number.
    execute(QStringLiteral("UPDATE %1 SET ponextlineno = 1000, ponextno = %2")
                .arg(tableOf("poctrl"))
                .arg(kFirstOrder));
    execute(QStringLiteral("INSERT INTO %1 (requisitionno, podesc, postatus, stocklocation) "
                           "VALUES ('B1', 'Bench', 1, 'MAIN')")
                .arg(tableOf("reqheader")));
    // Each line is 2 units at 5, worth 10, so an order of 100 lines totals 1,000. LineError 1 and
    // linestatus 1 are what the raw reads select on; a line prepared with other values would be
    // passed over by them.
    db::SqlStatement& insert = prepared(
        QStringLiteral("INSERT INTO %1 (requisitionno, Reqlineno, ReqRowNo, vendor, itemcode, description, "
                       "origqtyordered, unitrate, origextendedvalue, conversionfactor, unitsinsum, GenPo, "
                       "GenIssue, LineError, linestatus, Source, location, glaccount) VALUES ('B1', ?, ?, ?, "
                       "'PLY-3/4', ?, 2, 5, 10, 1, 2, ?, ?, 1, 1, 3, 'MAIN', ?)"),
        "reqdetail");
    // The account is put into the key format once, as all lines carry the same one.
    const QByteArray account = FormatGLAccount(QStringLiteral("01-10-51000.00")).toUtf8();
    for (int i = 1; i <= lines; ++i) {
        db::StatementScope row(insert);
        // The line number and the row number are both i, so reading by ReqRowNo gives the lines in
        // the order they were inserted.
        row->bindInt(1, i);
        row->bindInt(2, i);
        row->bindText(3, vendorOf(i, lines));
        row->bindText(4, QStringLiteral("Bench line %1").arg(i).toUtf8());
        // Exactly one of the two flags is set, so a prepared folder serves either the order run or
        // the issue run, and that run takes every line.
        row->bindInt(5, issue ? 0 : 1);
        row->bindInt(6, issue ? 1 : 0);
        row->bindText(7, account);
        row->step();
    }
    execute(QStringLiteral("COMMIT"));
}

// The requisition data module on the data of a fresh folder, showing B1, as
// requisition entry shows it before a run.
struct RequisitionOn {
    // The members are built in the order they are declared: the company data first, since dm's
    // initializer already reads QZDM, then the view that dm is given. They go in reverse, so the
    // data outlives the module that uses it. Moving a member changes this.
    explicit RequisitionOn(const QString& folder)
        : data(folder)
    {
        dm.Open();
        // The header is put on B1 before the lines are refreshed, so that the lines shown are
        // those of B1 when the run starts.
        dm.ReqHeader.Locate(QStringLiteral("requisitionno"), QString::fromLatin1(kRequisition));
        dm.ReqDetail.Refresh();
    }
    bench::CompanyDataOn data;
    RequisitionView view;
    TRequDM dm { QZDM->KQDATA, view };
};

// --- orders ------------------------------------------------------------------------

void ordersThroughLayer(benchmark::State& state, const QString& folder)
{
    // Entered with the timer paused: opening the data and the module is not measured, and neither
    // is closing them, as the object goes out of scope after the pause.
    RequisitionOn requisition(folder);
    ReqOrderOptions options;
    options.GenerateOrderType = orders::OrderType::PurchaseOrder;
    options.SeparateByCostCode = false;
    state.ResumeTiming();
    const int orders = requisition.dm.GenerateOrders(options);
    state.PauseTiming();
    // A run that finds nothing to order would be measured as very fast; it is reported as an error
    // instead.
    if (orders == 0)
        state.SkipWithError("no order was generated");
}

[[gnu::noinline]] void rawOrders()
{
    // Takes the lines in row order with their row ids, by which they are marked later. Row order
    // also decides the order of the vendors, and so which vendor gets which order number.
    db::SqlStatement& read = prepared(
        QStringLiteral(
            "SELECT _qz_rid, vendor, itemcode, description, origqtyordered, unitrate, "
            "origextendedvalue, location, unitsinsum, glaccount FROM %1 WHERE requisitionno = 'B1' COLLATE "
            "NOCASE AND "
            "GenPo = 1 "
            "AND LineError = 1 AND linestatus = 1 ORDER BY requisitionno COLLATE NOCASE, ReqRowNo"),
        "reqdetail");
    // The numbered parameters let one bound value fill several columns: ?3 is the order date, the
    // date stamp and the date of the currency rate. The header goes in without amounts, which are
    // known only after its lines.
    db::SqlStatement& header = prepared(
        QStringLiteral("INSERT INTO %1 (ponumber, supplier, potype, postatus, requisitionno, podesc, "
                       "stocklocation, podate, datestamp, srcecurrratedate, srcecurrrate, srcecurrency, "
                       "srcecurrratetype) VALUES (?1, ?2, '1', 1, 'B1', ?6, ?7, ?3, ?3, ?3, 1, ?4, ?5)"),
        "poheader");
    // An order that has just been made has no revision yet, so the original and the revised amount
    // get the same sum.
    db::SqlStatement& totals = prepared(
        QStringLiteral("UPDATE %1 SET poorigamount = ?, porevisedamt = ? WHERE ponumber = ?"), "poheader");
    db::SqlStatement& line = prepared(
        QStringLiteral(
            "INSERT INTO %1 (ponumber, polineno, itemcode, description, shortdescription, "
            "origqtyordered, revqtyordered, unitrate, origextendedvalue, revextendedvalue, location, "
            "unitsinsum, glaccount, conversionfactor, requisitionno) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, "
            "?, ?, 1, 'B1')"),
        "podetail");
    db::SqlStatement& mark = prepared(
        QStringLiteral(
            "UPDATE %1 SET ponumber = ?, linestatus = 2, Source = 5, completed = 1 WHERE _qz_rid = ?"),
        "reqdetail");
    // Takes the write lock before the counters are read, so no other connection can draw the same
    // numbers between the read and the final store.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    // Starts one past the stored number, at 1001 here. Storing subtracts the one again, so the
    // table keeps the last number used and not the next one.
    bench::RawCounter lineNumbers(sql(),
        QStringLiteral("SELECT ponextlineno + 1 FROM %1").arg(tableOf("poctrl")),
        QStringLiteral("UPDATE %1 SET ponextlineno = ? - 1").arg(tableOf("poctrl")));
    // The counter holds the last number drawn (none drawn: the first is 1);
    // the bench's orders are all gone, so each number is free.
    bench::RawCounter orderNumbers(sql(),
        QStringLiteral("SELECT max(ponextno, 1) FROM %1").arg(tableOf("poctrl")),
        QStringLiteral("UPDATE %1 SET ponextno = ? - 1").arg(tableOf("poctrl")));
    // These stay empty if the control or the requisition record is missing; the headers are then
    // written with empty texts.
    QByteArray currency, rateType, description, stockLocation;
    {
        db::StatementScope control(
            prepared(QStringLiteral("SELECT homecurrency, defaultratetype FROM %1"), "control"));
        if (control->step()) {
            currency = bench::ColumnBytes(*control, 0);
            rateType = bench::ColumnBytes(*control, 1);
        }
        db::StatementScope requisition(prepared(
            QStringLiteral("SELECT podesc, stocklocation FROM %1 WHERE requisitionno = 'B1' COLLATE NOCASE"),
            "reqheader"));
        if (requisition->step()) {
            description = bench::ColumnBytes(*requisition, 0);
            stockLocation = bench::ColumnBytes(*requisition, 1);
        }
    }
    // Dates are written as Julian day numbers. The day is read once, so all orders of a run carry
    // the same date even if it passes midnight.
    const qint64 today = QDate::currentDate().toJulianDay();
    // What an order line needs of a requisition line, copied out so that the read is finished
    // before the marks change the same table.
    struct Line {
        qint64 rid;
        QByteArray item, description, location, account;
        double quantity, rate, value, units;
    };
    std::vector<std::pair<QByteArray, std::vector<Line>>> groups;
    QHash<QByteArray, std::size_t> groupOf;
    {
        db::StatementScope rows(read);
        // The text belongs to the statement and lasts only until its next step, so it is copied,
        // with the byte length the statement reports.
        const auto text = [&rows](int column) {
            int bytes = 0;
            const char* value = rows->columnText(column, &bytes);
            return QByteArray(value, bytes);
        };
        while (rows->step()) {
            const QByteArray vendor = text(1);
            auto found = groupOf.find(vendor);
            if (found == groupOf.end()) {
                found = groupOf.insert(vendor, groups.size());
                groups.push_back({ vendor, {} });
            }
            // The fields follow the struct, not the query: location (column 7) and account (column
            // 9) come before the four numbers, and the units (column 8) come last. A change to the
            // SELECT list has to be carried over here.
            groups[*found].second.push_back({ rows->columnInt(0), text(2), text(3), text(7), text(9),
                rows->columnDouble(4), rows->columnDouble(5), rows->columnDouble(6), rows->columnDouble(8) });
        }
    }
    for (const auto& [vendor, members] : groups) {
        // Order numbers are text, padded to six digits: 1000 becomes 001000. The same text goes
        // into the header, its lines and the marks, which is what ties them together.
        const QByteArray order = QByteArray::number(orderNumbers.take()).rightJustified(6, '0');
        {
            db::StatementScope insert(header);
            insert->bindText(1, order);
            insert->bindText(2, vendor);
            insert->bindInt(3, today);
            insert->bindText(4, currency);
            insert->bindText(5, rateType);
            insert->bindText(6, description);
            insert->bindText(7, stockLocation);
            insert->step();
        }
        double value = 0;
        for (const Line& member : members) {
            const qint64 lineNo = lineNumbers.take();
            {
                db::StatementScope insert(line);
                insert->bindText(1, order);
                insert->bindInt(2, lineNo);
                insert->bindText(3, member.item);
                insert->bindText(4, member.description);
                // Cuts at 30 bytes, not characters; the bench's descriptions are plain ASCII,
                // where the two are the same.
                insert->bindText(5, member.description.left(30));
                // The original and the revised quantity start out equal, as do the two values
                // below.
                insert->bindDouble(6, member.quantity);
                insert->bindDouble(7, member.quantity);
                insert->bindDouble(8, member.rate);
                insert->bindDouble(9, member.value);
                insert->bindDouble(10, member.value);
                insert->bindText(11, member.location);
                insert->bindDouble(12, member.units);
                insert->bindText(13, member.account);
                insert->step();
            }
            // Marks the requisition line by its row id within the same transaction, so an order
            // line and the mark of its source are committed together or not at all.
            db::StatementScope marked(mark);
            marked->bindText(1, order);
            marked->bindInt(2, member.rid);
            marked->step();
            value += member.value;
        }
        // Written once after the last line: 100 lines of 10 give 1,000.
        db::StatementScope total(totals);
        total->bindDouble(1, value);
        total->bindDouble(2, value);
        total->bindText(3, order);
        total->step();
    }
    // Both counters are written back only when all numbers are drawn, but before the commit;
    // otherwise the stored orders and the counters could disagree.
    lineNumbers.store();
    orderNumbers.store();
    execute(QStringLiteral("COMMIT"));
}

// Opening the store is left out of the time; looking up tables, preparing statements and the
// commit are all inside it.
void ordersRaw(benchmark::State& state, const QString& folder)
{
    const RawStore store(folder);
    state.ResumeTiming();
    rawOrders();
    state.PauseTiming();
}

// --- issues ------------------------------------------------------------------------

void issuesThroughLayer(benchmark::State& state, const QString& folder)
{
    RequisitionOn requisition(folder);
    state.ResumeTiming();
    const int issued = requisition.dm.GenerateIssues();
    state.PauseTiming();
    // As with the orders, a run that did nothing must not count as a measurement.
    if (issued == 0)
        state.SkipWithError("no issue was written");
}

// The stock account an issue of the item at the location credits, through
// the same rule as the run, once for each of the run.
const QByteArray& stockAccount(
    QHash<QByteArray, QByteArray>& known, const QByteArray& item, const QByteArray& location)
{
    // The separator keeps different pairs apart: without it, item AB at location C and item A at
    // location BC would share a key.
    const QByteArray key = item + '\x1f' + location;
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    // The reference points into the hash and may not survive the next insert, so a caller has to
    // use it before asking for another account.
    return *known.insert(key,
        FormatGLAccount(ItemStockAccount(QString::fromUtf8(item), QString::fromUtf8(location))).toUtf8());
}

[[gnu::noinline]] void rawIssues()
{
    QHash<QByteArray, QByteArray> accounts;
    db::SqlStatement& read = prepared(
        QStringLiteral(
            "SELECT _qz_rid, itemcode, description, origqtyordered, location, glaccount, unitofmeasure, "
            "conversionfactor FROM %1 WHERE requisitionno = 'B1' COLLATE NOCASE AND GenIssue = 1 AND "
            "LineError = 1 "
            "AND linestatus = 1 ORDER BY requisitionno COLLATE NOCASE, ReqRowNo"),
        "reqdetail");
    db::SqlStatement& item = prepared(QStringLiteral("SELECT costingmethod, standardcost, mostrecentcost, "
                                                     "stockinguom FROM %1 WHERE itemcode = ? COLLATE NOCASE"),
        "itmmastr");
    db::SqlStatement& stock = prepared(QStringLiteral("SELECT qtyonhand, valueonhand FROM %1 WHERE itemcode "
                                                      "= ? COLLATE NOCASE AND location = ? COLLATE NOCASE"),
        "itemlocs");
    // Creates the batch from the requisition's own header, with the number after the highest on
    // file, or 1 when there is none. RETURNING hands that number back as a row of the same
    // statement, so no second query is needed. %1 is the batch table in both places, and ?1 fills
    // both dates.
    db::SqlStatement& batch = prepared(
        QStringLiteral("INSERT INTO %1 (batchno, description, operator, status, batchdate, accountingdate) "
                       "SELECT (SELECT coalesce(max(batchno), 0) + 1 FROM %1), podesc, operator, 0, ?1, ?1 "
                       "FROM %2 WHERE requisitionno = 'B1' RETURNING batchno"),
        "icissuesbtch", "reqheader");
    // The number of entries and the value are known only at the end, so the batch is inserted
    // without them and completed by this statement.
    db::SqlStatement& closeBatch = prepared(
        QStringLiteral("UPDATE %1 SET noofentries = ?, batchvalue = ?, locked = 0 WHERE batchno = ?"),
        "icissuesbtch");
    db::SqlStatement& issue = prepared(
        QStringLiteral(
            "INSERT INTO %1 (batch, itemcode, location, quantity, uom, conversionfactor, unitcost, "
            "extendedcost, issuevalue, description, requisitionno, debitac, creditac, counter) VALUES (?, ?, "
            "?, "
            "?, ?, ?, ?, ?, ?, ?, 'B1', ?, ?, ?)"),
        "icissue");
    // Line status 3 sets issued lines apart from ordered ones, which get 2; ponumber takes the
    // batch number here.
    db::SqlStatement& mark = prepared(
        QStringLiteral(
            "UPDATE %1 SET ponumber = ?, linestatus = 3, Source = 5, completed = 1 WHERE _qz_rid = ?"),
        "reqdetail");
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    // Nothing keeps the issue counter but the issues that take it.
    bench::RawCounter counters(
        sql(), QStringLiteral("SELECT coalesce(max(counter), 0) + 1 FROM %1").arg(tableOf("icissue")));
    qint64 batchNo = 0;
    int entries = 0;
    double total = 0;
    // Unit costs by item and location. All bench lines are for one item at MAIN, so the two cost
    // queries run once, however many lines there are.
    QHash<QByteArray, double> costs;
    {
        db::StatementScope rows(read);
        const auto text = [](db::StatementScope& statement, int column) {
            int bytes = 0;
            const char* value = statement->columnText(column, &bytes);
            return QByteArray(value, bytes);
        };
        while (rows->step()) {
            // The batch is made when the first line turns up. With no line to issue, none is
            // written, batchNo stays 0 and the closing update matches no row, since batch numbers
            // start at 1.
            if (batchNo == 0) {
                db::StatementScope insert(batch);
                insert->bindInt(1, QDate::currentDate().toJulianDay());
                insert->step();
                batchNo = insert->columnInt(0);
            }
            const QByteArray itemCode = text(rows, 1);
            const QByteArray location = text(rows, 4);
            // Each item and location read once: the run writes neither
            // costs nor quantities and values on hand.
            const QByteArray costKey = itemCode + '\x1f' + location;
            auto knownCost = costs.find(costKey);
            if (knownCost == costs.end()) {
                double cost = 0;
                {
                    db::StatementScope found(item);
                    found->bindText(1, itemCode);
                    // The most recent cost is the fallback; an item that is not on file costs 0.
                    if (found->step())
                        cost = found->columnDouble(2);
                }
                {
                    db::StatementScope found(stock);
                    found->bindText(1, itemCode);
                    found->bindText(2, location);
                    // Stock with a positive quantity and value is costed at its average, which
                    // replaces the most recent cost: 40 units worth 100 give 2.5 each. Requiring
                    // both to be positive also rules out a division by zero and a negative or zero
                    // cost.
                    if (found->step() && found->columnDouble(0) > 0 && found->columnDouble(1) > 0)
                        cost = found->columnDouble(1) / found->columnDouble(0);
                }
                knownCost = costs.insert(costKey, cost);
            }
            const double cost = *knownCost;
            const double quantity = rows->columnDouble(3);
            // A factor of zero, which is also how an empty column reads, counts as 1; otherwise
            // the line would be valued at nothing.
            const double factor = rows->columnDouble(7) == 0 ? 1 : rows->columnDouble(7);
            // The cost is per stocking unit, so the quantity is converted first: 2 units with
            // factor 1 at a cost of 2.5 give 5.
            const double value = quantity * factor * cost;
            {
                db::StatementScope insert(issue);
                insert->bindInt(1, batchNo);
                insert->bindText(2, itemCode);
                insert->bindText(3, location);
                insert->bindDouble(4, quantity);
                insert->bindText(5, text(rows, 6));
                insert->bindDouble(6, factor);
                insert->bindDouble(7, cost);
                insert->bindDouble(8, value);
                insert->bindDouble(9, value);
                insert->bindText(10, text(rows, 2).left(30));
                // The debit goes to the account of the requisition line, the credit to the stock
                // account worked out for the item and location.
                insert->bindText(11, text(rows, 5));
                insert->bindText(12, stockAccount(accounts, itemCode, location));
                insert->bindInt(13, counters.take());
                insert->step();
            }
            // The read is still open while lines are marked. Each mark goes by row id to the line
            // just read, so the lines still to come keep the status the read selects on.
            db::StatementScope marked(mark);
            marked->bindText(1, QByteArray::number(batchNo));
            marked->bindInt(2, rows->columnInt(0));
            marked->step();
            ++entries;
            total += value;
        }
    }
    // Belongs in the same transaction as the issues, so the batch's count and value are never
    // committed without the lines they sum up.
    db::StatementScope closing(closeBatch);
    closing->bindInt(1, entries);
    closing->bindDouble(2, total);
    closing->bindInt(3, batchNo);
    closing->step();
    execute(QStringLiteral("COMMIT"));
}

void issuesRaw(benchmark::State& state, const QString& folder)
{
    // The rules are asked of the folder's own data.
    const bench::CompanyDataOn data(folder);
    // Opened after the company data and therefore closed before it. The preparation of both is
    // outside the measured time.
    const RawStore store(folder);
    state.ResumeTiming();
    rawIssues();
    state.PauseTiming();
}

// --- reorder -----------------------------------------------------------------------

QString reorderLocation(int locations) { return QStringLiteral("R%1").arg(locations); }

// The company's data folder with requisition B1 alone, empty, at location
// R<n>, and items RI<n>-<i> there, each with 5 open order lines of 2
// outstanding units there; every fifth below its minimum; each with one
// vendor item of a host vendor.
void prepareReorder(const QString& folder, int locations)
{
    const RawStore store(folder);
    // The location carries the size in its name, R1000 for 1,000 items, and rawReorder rebuilds
    // the same name from the size it is given.
    const QByteArray location = reorderLocation(locations).toUtf8();
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* file : { "reqheader", "reqdetail" })
        execute(QStringLiteral("DELETE FROM ") + tableOf(file));
    // The counter holds the last line number used, so the first reorder line gets 4001.
    execute(QStringLiteral("UPDATE %1 SET NextLineNo = 4000").arg(tableOf("reqctrl")));
    execute(QStringLiteral("INSERT INTO %1 (requisitionno, podesc, postatus, stocklocation) VALUES ('B1', "
                           "'Bench', 1, '%2')")
                .arg(tableOf("reqheader"), reorderLocation(locations)));
    execute(QStringLiteral("INSERT INTO %1 (location, description) VALUES ('%2', 'Bench yard')")
                .arg(tableOf("location"), reorderLocation(locations)));
    // The items get neither a class nor a tax group, so they all fall under one set of rule
    // results; stocking and purchase unit are both EA, which the raw pricing depends on.
    db::SqlStatement& item = prepared(
        QStringLiteral(
            "INSERT INTO %1 (itemcode, itemdescription, stockinguom, defaultpouom, mostrecentcost) "
            "VALUES (?, 'Bench item', 'EA', 'EA', 2)"),
        "itmmastr");
    db::SqlStatement& stock = prepared(
        QStringLiteral(
            "INSERT INTO %1 (itemcode, location, qtyonhand, minquantity, reorderquantity, unitrate) "
            "VALUES (?, ?, ?, 50, 10, 2)"),
        "itemlocs");
    // No price is given for the vendor's item, so the reorder prices from the item's most recent
    // cost of 2.
    db::SqlStatement& vendorItem = prepared(
        QStringLiteral(
            "INSERT INTO %1 (itemcode, supplier, suppliersitemcode, preferred) VALUES (?, 'ACME', ?, 1)"),
        "icsuppitms");
    // The two-argument arg replaces both markers in one pass, so the %1 put back in stays in the
    // text for prepared, which fills in the table. Two chained calls would replace it with the
    // order number.
    db::SqlStatement& orderLine = prepared(
        QStringLiteral("INSERT INTO %1 (ponumber, polineno, itemcode, location, unitsinsum, unitsrecinsum) "
                       "VALUES ('%2', ?, ?, ?, 5, 3)")
            .arg(QStringLiteral("%1"), kReorderOrder),
        "podetail");
    // Counts on across all items, so no two of the order's lines share a number.
    qint64 lineNo = 10000000;
    for (int i = 0; i < locations; ++i) {
        // The zero padding makes text order equal to number order: RI1000-000009 comes before
        // RI1000-000010. Both sides' requisition lines follow the item codes.
        const QByteArray code
            = QStringLiteral("RI%1-%2").arg(locations).arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        // Both inserts take the item code as their first parameter; the vendor item takes it again
        // as the vendor's own code for the item.
        for (db::SqlStatement* statement : { &item, &vendorItem }) {
            db::StatementScope insert(*statement);
            insert->bindText(1, code);
            if (statement == &vendorItem)
                insert->bindText(2, code);
            insert->step();
        }
        {
            db::StatementScope insert(stock);
            insert->bindText(1, code);
            insert->bindText(2, location);
            // 5 is well below the minimum of 50 and 100 well above it, so which items are
            // reordered does not hang on a borderline case.
            insert->bindDouble(3, i % kBelowMinimumEvery == 0 ? 5 : 100);
            insert->step();
        }
        for (int n = 0; n < kOrderLinesPerItem; ++n) {
            db::StatementScope insert(orderLine);
            insert->bindInt(1, ++lineNo);
            insert->bindText(2, code);
            insert->bindText(3, location);
            insert->step();
        }
    }
    execute(QStringLiteral("COMMIT"));
}

void reorderThroughLayer(benchmark::State& state, const QString& folder)
{
    RequisitionOn requisition(folder);
    state.ResumeTiming();
    requisition.dm.MinMaxReorder();
    state.PauseTiming();
    // The run's outcome is read from the requisition's lines, after the timer has stopped.
    if (requisition.dm.ReqDetail.IsEmpty())
        state.SkipWithError("no reorder line");
}

// What the rules give a line for the items of one class and tax group
// bought from one vendor: its account, tax group and rate. Worked out once
// for each of a run, as the run's own memo does, through the same rules:
// with one class in the bench, once per run.
struct ReorderLineFacts {
    // The defaults describe a line without tax: an empty group and a rate of 0. The rate is a
    // percentage, as the tax is worked out as value * rate / 100.
    QByteArray account;
    QByteArray taxGroup;
    double taxRate = 0;
};

const ReorderLineFacts& reorderLineFacts(QHash<QByteArray, ReorderLineFacts>& known,
    const QByteArray& itemClass, const QByteArray& itemTaxGroup, const QString& item, const QString& location,
    const QString& vendor)
{
    // Neither the item nor the location is part of the key. The first item asked for stands for
    // all others of its class, tax group and vendor, and the location is the same throughout a
    // run; a memo kept over several locations would need it in the key.
    const QByteArray key = itemClass + '\x1e' + itemTaxGroup + '\x1e' + vendor.toUtf8();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    // Puts the module's item table on this item before the rules are asked; an item that is not
    // there means the folder was not prepared for this run.
    if (!items.Locate(QStringLiteral("itemcode"), item))
        throw std::runtime_error("no bench item");
    ReorderLineFacts facts;
    // The arguments left empty have nothing to offer here: a reorder line has only its item,
    // location and vendor for the rule to go by.
    facts.account = DefaultGLAccount({}, {}, {}, {}, {}, {}, item, location, vendor).toUtf8();
    if (TaxInUse()) {
        facts.taxGroup = itemTaxGroup;
        // The item's own tax group comes first; only a blank one is replaced by the default for
        // the item and vendor. A group without a rate is taxed at 0.
        if (facts.taxGroup.trimmed().isEmpty())
            facts.taxGroup = DefaultTaxGroup({}, {}, {}, {}, item, {}, vendor, {}).toUtf8();
        facts.taxRate = HostTaxGroupRate(QString::fromUtf8(facts.taxGroup)).value_or(0);
    }
    // As with the stock accounts, the reference is good only until the next insert; the reorder
    // uses it up within one line.
    return *known.insert(key, facts);
}

[[gnu::noinline]] void rawReorder(int locations)
{
    QHash<QByteArray, ReorderLineFacts> facts;
    db::SqlStatement& stock = prepared(
        QStringLiteral(
            "SELECT itemcode, qtyonhand, minquantity, reorderquantity, unitrate FROM %1 WHERE location "
            "= ? COLLATE NOCASE ORDER BY location COLLATE NOCASE, itemcode COLLATE NOCASE"),
        "itemlocs");
    // Selects by item alone; the location and the other conditions are tested on each row in the
    // loop below.
    db::SqlStatement& onOrder = prepared(
        QStringLiteral("SELECT location, job, equipment, completed, unitsinsum, unitsrecinsum FROM %1 WHERE "
                       "itemcode = ? COLLATE NOCASE"),
        "podetail");
    db::SqlStatement& item = prepared(QStringLiteral("SELECT itemdescription, stockinguom, defaultpouom, "
                                                     "taxgroup, class, mostrecentcost FROM %1 WHERE itemcode "
                                                     "= ? COLLATE NOCASE"),
        "itmmastr");
    db::SqlStatement& vendors = prepared(
        QStringLiteral("SELECT supplier, suppliersitemcode, preferred, mostrecentprice FROM %1 WHERE "
                       "itemcode = ? COLLATE NOCASE ORDER BY itemcode COLLATE NOCASE, supplier "
                       "COLLATE NOCASE"),
        "icsuppitms");
    db::SqlStatement& unit
        = prepared(QStringLiteral("SELECT itemcode, alternativeuom, conversionfactor FROM %1 "
                                  "WHERE itemcode = ? COLLATE NOCASE AND alternativeuom = ? "
                                  "COLLATE NOCASE"),
            "unitsofm");
    db::SqlStatement& line = prepared(
        QStringLiteral(
            "INSERT INTO %1 (requisitionno, Reqlineno, ReqRowNo, itemcode, description, unitofmeasure, "
            "unitrate, origqtyordered, unitsinsum, origextendedvalue, WBS1, vendor, supplieritemcode, "
            "location, glaccount, taxgroup, taxrate, taxamount, conversionfactor, GenPo, LineError, "
            "linestatus, Source) VALUES ('B1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, "
            "1, "
            "3)"),
        "reqdetail");
    const QByteArray location = reorderLocation(locations).toUtf8();
    const auto text = [](db::StatementScope& statement, int column) {
        int bytes = 0;
        const char* value = statement->columnText(column, &bytes);
        return QByteArray(value, bytes);
    };
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    // The items with a contract, read once as the run reads them; the
    // bench's items have none, and this pass prices without contracts.
    QSet<QByteArray> contractItems;
    {
        db::StatementScope contracts(prepared(QStringLiteral("SELECT ITEMCODE FROM %1"), "iccontract"));
        while (contracts->step())
            contractItems.insert(text(contracts, 0).toLower());
    }
    // The requisition's line numbers go on from the counter (no line is on file).
    qint64 lineNo = 0;
    {
        db::StatementScope counter(prepared(QStringLiteral("SELECT NextLineNo FROM %1"), "reqctrl"));
        if (counter->step())
            lineNo = counter->columnInt(0);
    }
    int added = 0;
    // The header's totals, summed as the lines are written.
    double valueTotal = 0, taxTotal = 0;
    db::StatementScope rows(stock);
    rows->bindText(1, location);
    while (rows->step()) {
        const double onHand = rows->columnDouble(1);
        const double minimum = rows->columnDouble(2);
        const double reorder = rows->columnDouble(3);
        // A first test as if nothing were on order. Outstanding units are summed from positive
        // differences only, so they can't be negative, and the skip relies on their never raising
        // the need. It spares four of five items the reading of their order lines.
        if (TRequDM::ReorderQuantity(minimum, onHand, 0, reorder) <= 0)
            continue;
        const QByteArray code = text(rows, 0);
        // Stops the run instead of writing a price that would leave the contract out.
        if (contractItems.contains(code.toLower()))
            throw std::runtime_error("the raw reorder prices without contracts");
        double outstanding = 0;
        {
            db::StatementScope lines(onOrder);
            lines->bindText(1, code);
            while (lines->step())
                if (text(lines, 0) == location && text(lines, 1).isEmpty() && text(lines, 2).isEmpty()
                    && lines->columnInt(3) == 0 && lines->columnDouble(4) - lines->columnDouble(5) > 0)
                    outstanding += lines->columnDouble(4) - lines->columnDouble(5);
        }
        // Asked again with the units on order, which may cover the shortage; then no line is
        // written.
        double quantity = TRequDM::ReorderQuantity(minimum, onHand, outstanding, reorder);
        if (quantity <= 0)
            continue;
        QByteArray description, stockingUnit, orderUnit, itemTaxGroup, itemClass, vendor, vendorCode;
        double cost = 0, vendorPrice = 0;
        {
            db::StatementScope found(item);
            found->bindText(1, code);
            if (found->step()) {
                description = text(found, 0);
                stockingUnit = text(found, 1);
                orderUnit = text(found, 2);
                itemTaxGroup = text(found, 3);
                itemClass = text(found, 4);
                cost = found->columnDouble(5);
            }
        }
        {
            db::StatementScope found(vendors);
            found->bindText(1, code);
            bool first = true;
            while (found->step()) {
                // Takes the first vendor by code unless a later one is marked as preferred. Of A,
                // B and C with B preferred it is B; with several preferred, the last of them.
                if (first || found->columnInt(2) != 0) {
                    vendor = text(found, 0);
                    vendorCode = text(found, 1);
                    vendorPrice = found->columnDouble(3);
                }
                first = false;
            }
        }
        // The purchase unit, ordered in whole units when the item has it
        // with a factor; its factor prices the line.
        QByteArray lineUnit = stockingUnit;
        // Zero means that no unit record was found, which is the bench's usual case: both units
        // are EA, so the line's unit is the purchase unit already.
        double unitFactor = 0;
        if (!orderUnit.trimmed().isEmpty()) {
            db::StatementScope found(unit);
            found->bindText(1, code);
            found->bindText(2, orderUnit);
            if (found->step()) {
                unitFactor = found->columnDouble(2);
                const std::optional<double> packs = WholeOrderUnits(quantity, unitFactor);
                // The query ignores case, but the unit is used only if item and unit match
                // exactly, the factor is positive and WholeOrderUnits gives a result. Only then do
                // unit and quantity change, and they change together.
                if (text(found, 0) == code && text(found, 1) == orderUnit && unitFactor > 0 && packs) {
                    lineUnit = orderUnit;
                    quantity = *packs;
                }
            }
        }
        // The rate below is for one purchase unit. A line left in a different stocking unit would
        // be priced wrongly, so the run stops.
        if (lineUnit != orderUnit)
            throw std::runtime_error("the raw reorder prices in the purchase unit only");
        // The vendor's price comes first and the item's cost stands in for a price of 0; the
        // factor turns it into the price of a purchase unit. For a bench item this is 2 * 1 = 2.
        const double rate = (vendorPrice != 0 ? vendorPrice : cost) * (unitFactor != 0 ? unitFactor : 1);
        const ReorderLineFacts& lineFacts = reorderLineFacts(facts, itemClass, itemTaxGroup,
            QString::fromUtf8(code), QString::fromUtf8(location), QString::fromUtf8(vendor));
        const double value = quantity * rate;
        // The tax is rounded on each line and the rounded amounts are summed, so the header's tax
        // equals the sum of its lines: 20 at 5 percent gives 1.00.
        const double tax
            = lineFacts.taxGroup.trimmed().isEmpty() ? 0.0 : RoundCurrency(value * lineFacts.taxRate / 100);
        valueTotal += value;
        taxTotal += tax;
        db::StatementScope insert(line);
        // Both numbers are stepped before use: the first line gets number 4001 and row 1.
        insert->bindInt(1, ++lineNo);
        insert->bindInt(2, ++added);
        insert->bindText(3, code);
        insert->bindText(4, description);
        insert->bindText(5, lineUnit);
        insert->bindDouble(6, rate);
        insert->bindDouble(7, quantity);
        insert->bindDouble(8, quantity);
        insert->bindDouble(9, value);
        // Tells the reader of the line what was already on order, with two decimals: 10.00 on
        // order for a bench item.
        insert->bindText(10, QByteArray::number(outstanding, 'f', 2) + " on order");
        insert->bindText(11, vendor);
        insert->bindText(12, vendorCode);
        insert->bindText(13, location);
        insert->bindText(14, lineFacts.account);
        insert->bindText(15, lineFacts.taxGroup);
        insert->bindDouble(16, lineFacts.taxRate);
        insert->bindDouble(17, tax);
        // A line in the stocking unit converts one to one, whatever factor was found.
        insert->bindDouble(18, lineUnit == stockingUnit || unitFactor == 0 ? 1.0 : unitFactor);
        insert->step();
    }
    {
        db::StatementScope counter(prepared(QStringLiteral("UPDATE %1 SET NextLineNo = ?"), "reqctrl"));
        // Stores the last number used, which is how it was read: 200 lines after 4000 leave 4200.
        // Without lines the value goes back unchanged.
        counter->bindInt(1, lineNo);
        counter->step();
    }
    {
        // The lines carry no estimate: the variance is minus their value.
        db::StatementScope header(prepared(
            QStringLiteral("UPDATE %1 SET podesc = ?, poorigamount = ?, taxtotal = ?, porevisedamt = ? "
                           "WHERE requisitionno = 'B1'"),
            "reqheader"));
        // The date is written in the application's short format because the end states are
        // compared as they stand, this text included.
        header->bindString(1,
            QStringLiteral("Min_Max Reorder Requisition ")
                + QDate::currentDate().toString(FormatSettings::ShortDateFormat()));
        // The sums are kept unrounded while the lines are written and rounded once here.
        header->bindDouble(2, RoundCurrency(valueTotal));
        header->bindDouble(3, RoundCurrency(taxTotal));
        header->bindDouble(4, RoundCurrency(-valueTotal));
        header->step();
    }
    execute(QStringLiteral("COMMIT"));
}

void reorderRaw(benchmark::State& state, const QString& folder)
{
    // The rules are asked of the folder's own data.
    const bench::CompanyDataOn data(folder);
    const RawStore store(folder);
    state.ResumeTiming();
    // The benchmark's argument is the size the folder was prepared for; the location's name is
    // made from it, so the two have to agree.
    rawReorder(int(state.range(0)));
    state.PauseTiming();
}

// --- the pairs ---------------------------------------------------------------------

// The files a run writes, every column of every row.
bench::EndStateOf rowsOf(std::initializer_list<const char*> files)
{
    // The names are copied into a vector because the list's own storage ends with the call, while
    // the function returned is used later. The pointers stay good as they point to string
    // literals.
    return [files = std::vector<const char*>(files)](const QString& folder) {
        QStringList rows;
        for (const char* file : files)
            rows << bench::StoreRows(folder, { file });
        return rows.join(QLatin1Char('\n'));
    };
}

// Defined above the registration, and so built before it: objects of one source file are
// initialized from top to bottom. The folders themselves are asked for only when a benchmark calls
// fresh.
bench::PreparedFolders orderFolders(
    [](const QString& folder, int lines) { prepareRequisition(folder, lines, false); });
bench::PreparedFolders issueFolders(
    [](const QString& folder, int lines) { prepareRequisition(folder, lines, true); });
bench::PreparedFolders reorderFolders(prepareReorder);

// Runs while the program starts, before main, so the three pairs are registered by the time main
// runs them. The value itself serves only to trigger the call.
const bool registered = [] {
    bench::registerPair({ "Orders", bench::bySize([](int lines) { return orderFolders.fresh(lines); }),
        ordersThroughLayer, ordersRaw,
        rowsOf({ "poheader", "pohmisc", "podetail", "podetnt", "podtatch", "poctrl", "reqdetail" }),
        bench::sizes({ 1000, 10000, 100000 }) });
    // A stock batch counts its entries in two bytes: no run issues 100,000
    // lines into one.
    bench::registerPair(
        { "Issues", bench::bySize([](int lines) { return issueFolders.fresh(lines); }), issuesThroughLayer,
            issuesRaw, rowsOf({ "icissuesbtch", "icissue", "reqdetail", "itemlocs", "itmmastr" }),
            bench::sizes({ 1000, 10000 }) });
    // The size counts item locations, not lines: 1,000 locations give 200 requisition lines.
    bench::registerPair({ "Reorder",
        bench::bySize([](int locations) { return reorderFolders.fresh(locations); }), reorderThroughLayer,
        reorderRaw, rowsOf({ "reqheader", "reqdetail", "reqctrl" }), bench::sizes({ 1000, 10000, 100000 }) });
    return true;
}();

}

int main(int argc, char** argv)
{
    // Comes first, so that nothing the benchmarks open afterwards works with the user's own
    // settings.
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sampleCompany(); });
}
