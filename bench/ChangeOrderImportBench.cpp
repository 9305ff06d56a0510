// The change-order import ("Import CO's as Committed") of a sheet of n rows
// against the raw SQLite writes it implies. The rows add lines to one
// committed order of ten lines, ten rows to a change order, so that the
// order's lines and change orders grow with the sheet as they did when the
// import grew with the square of its rows. An order holds 32,767 line
// sequences: past 25,000 rows, each further 25,000 go to the next of the
// committed orders "101", "102", ... of no lines. Layer: the sheet opened
// and imported through TImportCOsDM, the log written. Raw: the same sheet
// read, the line counter read once and each order, its change-order numbers
// and its line numbers once, at its first row; then in one transaction a
// change order per ten rows (numbered from the order, committed, its totals,
// dated today as the sheet gives no change-order date), an order line and a
// change-order line per row, each order's last number and revised amount
// and the counter stored once; the same log written. Both must end with the
// same rows and log.

#include <benchmark/benchmark.h>

#include <set>

#include <QDate>
#include <QDir>
#include <QFile>

#include "bench/BuyerSession.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "inquiries/ChangeOrderImport.h"
#include "orders/ChangeOrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/sheet/Workbook.h"

namespace {

using bench::kOrder;
using bench::storeOf;
using bench::tableOf;

constexpr int kRowsPerChangeOrder = 10;
constexpr int kOrderLines = 10;
constexpr int kRowsPerOrder = 25000;
// An .xls sheet holds 65,536 rows, its header one of them; a longer sheet
// is a workbook of the newer format, which the import reads as well.
QString sheetFile(int rows)
{
    constexpr int xlsRows = 65536;
    return rows < xlsRows ? QStringLiteral("changes.xls") : QStringLiteral("changes.xlsx");
}
const QString kLog = QStringLiteral("ImportCOLog.txt");

// Column by column as the import reads them.
const QStringList kColumns { "OrderNum", "CO", "CommitItem Number", "ItemDesc", "OrderQty", "OrderPrice", "OrderAmt" };

QString description(int row) { return QStringLiteral("Added %1").arg(row); }

// The order the row (from 0) adds a line to.
QString orderOf(int row) { return row < kRowsPerOrder ? kOrder : QString::number(100 + row / kRowsPerOrder); }

// The committed order "100" of ten lines with its pending change order 1,
// the further orders the rows need, and beside them the sheet of rows rows:
// change orders 2, 3, ... of ten rows each, every row a new line (sequence
// 11 on in each order) of 2 units at 5.00.
const QString& importFolder(int rows)
{
    static std::map<int, QString> folders;
    auto [known, added] = folders.emplace(rows, QString());
    if (!added)
        return known->second;
    known->second = bench::freshChangeOrderCopy(kOrderLines);
    {
        TtbDatabase database;
        database.SetDirectory(known->second);
        TransactionGuard transaction(database);
        TtbTable headers(&database);
        headers.SetTableName(QStringLiteral("poheader"));
        headers.Open();
        for (int first = kRowsPerOrder; first < rows; first += kRowsPerOrder)
            bench::appendRow(headers,
                { { "ponumber", orderOf(first) }, { "potype", "1" }, { "postatus", 2 }, { "committed", true },
                    { "podate", QDate(2026, 3, 10) } });
        transaction.Commit();
    }
    sheet::Workbook workbook;
    sheet::Worksheet& sheet = workbook.addSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < kColumns.size(); ++c)
        sheet.setText(1, c + 1, kColumns[c]);
    for (int r = 0; r < rows; ++r) {
        sheet.setText(r + 2, 1, orderOf(r));
        sheet.setText(r + 2, 2, QString::number(2 + r / kRowsPerChangeOrder));
        sheet.setNumber(r + 2, 3, kOrderLines + 1 + r % kRowsPerOrder);
        sheet.setText(r + 2, 4, description(r + 1));
        sheet.setText(r + 2, 5, QStringLiteral("2"));
        sheet.setText(r + 2, 6, QStringLiteral("5"));
        sheet.setNumber(r + 2, 7, 10);
    }
    workbook.saveAs(QDir(known->second).filePath(sheetFile(rows)));
    return known->second;
}

QString freshCopy(int rows) { return bench::freshCopyOf(importFolder(rows)); }

QString endState(const QString& folder)
{
    QFile log(QDir(folder).filePath(kLog));
    log.open(QIODevice::ReadOnly);
    return bench::StoreRows(folder, { "poheader", "podetail", "povar", "povardet", "poctrl" })
        + QStringLiteral("\nlog:") + QString::fromUtf8(log.readAll());
}

void importThroughLayer(benchmark::State& state, const QString& folder)
{
    QStringList log;
    {
        const bench::BuyerSession session(folder);
        TImportCOsDM data(*QZDM);
        data.Committed = true;
        state.ResumeTiming();
        data.OpenSourceFile(QDir(folder).filePath(sheetFile(int(state.range(0)))));
        log = data.ImportChangeOrders();
        state.PauseTiming();
    }
    if (log.size() != state.range(0) || !log.last().endsWith(QStringLiteral(" ADDED.")))
        state.SkipWithError("a row was not imported");
}

void stepStatement(db::SqlStatement& statement, const QVariantList& values)
{
    db::StatementScope scope(statement);
    for (int i = 0; i < values.size(); ++i)
        scope->bind(i + 1, values[i]);
    scope->step();
}

[[gnu::noinline]] void importRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QString headers = tableOf(sql, "poheader"), lines = tableOf(sql, "podetail"),
                  changeOrders = tableOf(sql, "povar"), changeLines = tableOf(sql, "povardet"),
                  control = tableOf(sql, "poctrl");
    db::SqlStatement& readOrder = sql.cached(
        QStringLiteral("SELECT supplier, supname, lastvarno, porevisedamt FROM %1 WHERE ponumber = ?").arg(headers));
    db::SqlStatement& readNumbers
        = sql.cached(QStringLiteral("SELECT povarno FROM %1 WHERE ponumber = ?").arg(changeOrders));
    db::SqlStatement& readSequences
        = sql.cached(QStringLiteral("SELECT poline FROM %1 WHERE ponumber = ?").arg(lines));
    db::SqlStatement& readCounter = sql.cached(QStringLiteral("SELECT ponextlineno FROM %1").arg(control));
    db::SqlStatement& insertChangeOrder = sql.cached(
        QStringLiteral("INSERT INTO %1 (ponumber, povarno, supplier, supname, operator, datestamp, postatus, "
                       "povaramount, taxtotal, committed, committedby, povardate) VALUES (?, ?, ?, ?, ?, ?, 2, ?, "
                       "0, 1, ?, ?)")
            .arg(changeOrders));
    db::SqlStatement& insertLine = sql.cached(
        QStringLiteral("INSERT INTO %1 (polineno, ponumber, povarid, poline, description, shortdescription, "
                       "revqtyordered, unitsinsum, revextendedvalue, conversionfactor, unitrate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)")
            .arg(lines));
    db::SqlStatement& insertChangeLine = sql.cached(
        QStringLiteral("INSERT INTO %1 (ponumber, povarno, poline, polineno, newpoline, qtyordered, qtyordinsum, "
                       "convfactor, unitrate, extendedvalue) VALUES (?, ?, ?, ?, 1, ?, ?, 1, ?, ?)")
            .arg(changeLines));
    db::SqlStatement& updateOrder
        = sql.cached(QStringLiteral("UPDATE %1 SET lastvarno = ?, porevisedamt = ? WHERE ponumber = ?").arg(headers));
    db::SqlStatement& updateCounter = sql.cached(QStringLiteral("UPDATE %1 SET ponextlineno = ?").arg(control));
    const qint64 today = QDate::currentDate().toJulianDay();
    state.ResumeTiming();
    const sheet::Workbook workbook
        = sheet::Workbook::open(QDir(folder).filePath(sheetFile(int(state.range(0)))));
    const sheet::Worksheet& sheet = workbook.sheet(0);
    int columns[7] = {};
    for (int c = 0; c < kColumns.size(); ++c)
        columns[c] = sheet.findColumn(kColumns[c]);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    qint64 lineNo = 0;
    {
        db::StatementScope read(readCounter);
        read->step();
        lineNo = read->column(0).toLongLong();
    }
    // The order the rows are adding to, read at its first row.
    struct Order {
        QString number, supplier, supname;
        int lastNumber = 0;
        double revised = 0;
        std::set<QString> numbers;
        std::set<int> sequences;
    };
    Order order;
    const auto readOrderOf = [&](const QString& number) {
        order = Order();
        order.number = number;
        const QByteArray key = number.toUtf8();
        {
            db::StatementScope read(readOrder);
            read->bindText(1, key);
            read->step();
            order.supplier = read->column(0).toString();
            order.supname = read->column(1).toString();
            order.lastNumber = read->column(2).toInt();
            order.revised = read->column(3).toDouble();
        }
        {
            db::StatementScope read(readNumbers);
            read->bindText(1, key);
            while (read->step())
                order.numbers.insert(read->column(0).toString().trimmed());
        }
        db::StatementScope read(readSequences);
        read->bindText(1, key);
        while (read->step())
            order.sequences.insert(read->column(0).toInt());
    };
    const auto storeOrder = [&] {
        if (!order.number.isEmpty())
            stepStatement(updateOrder, { order.lastNumber, order.revised, order.number });
    };
    QByteArray log;
    QString openGroup, number;
    double amount = 0;
    // A change order's row is written once its rows are in, with its total.
    const auto finish = [&] {
        if (openGroup.isEmpty())
            return;
        stepStatement(insertChangeOrder,
            { order.number, number, order.supplier, order.supname, QStringLiteral("BUYER"), today,
                RoundCurrency(amount), QStringLiteral("BUYER"), today });
        order.revised = RoundCurrency(order.revised + RoundCurrency(amount));
    };
    for (int row = 2; row <= sheet.lastRow(); ++row) {
        const QString orderNumber = sheet.text(row, columns[0]);
        const QString group = sheet.text(row, columns[1]);
        const int sequence = int(sheet.cell(row, columns[2])->number);
        const double quantity = sheet.text(row, columns[4]).toDouble();
        const double rate = sheet.text(row, columns[5]).toDouble();
        const double value = sheet.cell(row, columns[6])->number;
        const QString text = sheet.text(row, columns[3]);
        if (orderNumber != order.number || group != openGroup) {
            finish();
            if (orderNumber != order.number) {
                storeOrder();
                readOrderOf(orderNumber);
            }
            openGroup = group;
            amount = 0;
            int next = std::max(1, order.lastNumber);
            while (order.numbers.count(QString::number(next)) > 0)
                ++next;
            order.lastNumber = next;
            order.numbers.insert(QString::number(next));
            number = orders::ChangeOrderNumberText(next);
        }
        order.sequences.insert(sequence);
        ++lineNo;
        stepStatement(insertLine,
            { lineNo, order.number, order.lastNumber, sequence, text, text, quantity, quantity,
                RoundCurrency(value), value / quantity });
        stepStatement(
            insertChangeLine, { order.number, number, sequence, lineNo, quantity, quantity, rate, value });
        amount += value;
        log += QStringLiteral("Line %1 ADDED.\r\n").arg(row - 1).toUtf8();
    }
    finish();
    storeOrder();
    stepStatement(updateCounter, { lineNo });
    sql.exec(QStringLiteral("COMMIT"));
    const QString failure = SaveFileWhole(QDir(folder).filePath(kLog), log);
    state.PauseTiming();
    if (!failure.isEmpty())
        state.SkipWithError("the log was not written");
}

const bool registered = bench::registerPair({ "ChangeOrderImport", bench::bySize(freshCopy),
    importThroughLayer, importRaw, endState, bench::sizes({ 1000, 10000, 100000 }) });
}

int main(int argc, char** argv) { return bench::runPostings(argc, argv); }
