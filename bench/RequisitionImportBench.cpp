// Requisition import against raw SQLite on the sample company.
//
// Import/N: a take-off workbook of N rows read, stored as N lines of a new
// requisition in one transaction (the reduced workbook saved beside it and
// moved over it after the commit), then every open line re-checked (layer);
// against the least raw work that leaves the same requisition (raw): the
// workbook read through the same reader, its columns found by their
// headers; the line's account, tax group and rate worked out once through
// the rules the import uses; in one transaction the control's counters read
// once and stored once, the header and the N lines inserted with every
// value the import gives them (a line carries eighteen, the rest of its
// hundred columns stay empty), the reduced workbook saved before the commit
// and moved over the original after it. ImportStores/N: the same, the
// workbook read before the clock starts on both sides. Each run starts from
// a fresh copy of the company's data folder with the workbook beside its
// store (an .xlsx from 100,000 rows); both pairs compare the requisition
// each side made (header, lines, counters, workbooks left) column by column.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "bench/CompanyFolders.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/sheet/Workbook.h"
#include "requisitions/ReqImport.h"
#include "requisitions/URequDM.h"
#include "tests/support/TestSupport.h"

namespace {

// An .xls sheet holds 65,536 rows, its header one of them: a longer
// take-off is a workbook of the newer format, which the import reads too.
constexpr int kXlsRows = 65536;

QString takeoffOf(const QString& folder)
{
    const QDir dir(folder);
    const QString newer = dir.filePath(QStringLiteral("takeoff.xlsx"));
    return QFileInfo::exists(newer) ? newer : dir.filePath(QStringLiteral("takeoff.xls"));
}

// The company's data folder with a take-off of `rows` rows beside its
// store.
void writeTakeoff(const QString& folder, int rows)
{
    sheet::Workbook book;
    sheet::Worksheet& sheet = book.addSheet(QStringLiteral("Takeoff"));
    sheet.setText(1, 1, QStringLiteral("ITEM_DESC"));
    sheet.setText(1, 2, QStringLiteral("TAKEOFF_QUANTITY"));
    sheet.setText(1, 3, QStringLiteral("AMOUNT"));
    for (int r = 2; r <= rows + 1; ++r) {
        sheet.setText(r, 1, QStringLiteral("Pipe %1").arg(r));
        sheet.setNumber(r, 2, 3);
        sheet.setNumber(r, 3, 10);
    }
    const QString name = rows < kXlsRows ? QStringLiteral("takeoff.xls") : QStringLiteral("takeoff.xlsx");
    book.saveAs(QDir(folder).filePath(name));
}

bench::PreparedFolders takeoffFolders(writeTakeoff);

QString freshCopy(int rows) { return takeoffFolders.fresh(rows); }

// What of an import a run times.
enum class ImportTimed { Whole, Stores };

// The file beside path that the import names with marker ("t1.backup.xls").
QString sibling(const QString& path, const char* marker)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
        + QLatin1String(marker) + QLatin1Char('.') + info.suffix();
}

// What an import left: every column of the requisitions, their lines and
// counters, and the rows of the workbook and of its backup copy.
QString endState(const QString& folder)
{
    QString state = bench::StoreRows(folder, { "reqheader", "reqdetail", "reqctrl" });
    const QString path = takeoffOf(folder);
    for (const QString& file : { path, sibling(path, "backup") })
        state
            += QStringLiteral("\nworkbook: %1 rows").arg(sheet::Workbook::open(file).activeSheet().lastRow());
    return state;
}

// Imports the take-off into a new requisition through the rules, as the
// window does: timed is the whole import (the workbook read, the lines
// stored, the reduced workbook written, every line re-checked) or all of it
// but the workbook's read.
[[gnu::noinline]] void layerStoreTakeoff(TRequDM& dm, RequisitionWorkbook& book)
{
    ReqImportOptions options;
    const ReqImportResult result = ImportRequisitionWorkbook(dm, book, options);
    dm.ValidateAllLines(result.checkedLines);
}

[[gnu::noinline]] RequisitionWorkbook layerReadTakeoff(const QString& path)
{
    return ReadRequisitionWorkbook(path);
}

void importLayer(benchmark::State& state, const QString& folder, ImportTimed timed)
{
    const bench::CompanyDataOn data(folder);
    RequisitionView view;
    TRequDM dm(QZDM->KQDATA, view);
    dm.Open();
    if (timed == ImportTimed::Whole)
        state.ResumeTiming();
    RequisitionWorkbook book = layerReadTakeoff(takeoffOf(folder));
    if (timed == ImportTimed::Stores)
        state.ResumeTiming();
    layerStoreTakeoff(dm, book);
    state.PauseTiming();
}

// A take-off row as the import reads it.
struct TakeoffRow {
    int sheetRow = 0;
    QString description;
    double quantity = 0;
    double amount = 0;
};

// A number cell as the import reads the take-off's text.
double takeoffNumber(const sheet::Worksheet& sheet, int row, int column)
{
    QString text = sheet.text(row, column).trimmed();
    text.remove(QLatin1Char(','));
    return text.isEmpty() ? 0 : QLocale::c().toDouble(text);
}

// The raw side's connections and statements, prepared before the clock
// starts, and the take-off as read.
struct RawImport {
    explicit RawImport(const QString& folder)
        : path(takeoffOf(folder))
        , sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000)
        , workstation(QDir(folder).filePath(QLatin1String(DatabaseFolder::kWorkstationStore)),
              db::SqlConnection::Mode::OpenExisting, 3000)
        , headers(bench::tableOf(sql, "reqheader"))
        , details(bench::tableOf(sql, "reqdetail"))
        , control(bench::tableOf(sql, "reqctrl"))
        , readCounters(sql.cached(QStringLiteral(
              "SELECT NextReqNumber, NextLineNo, (SELECT IFNULL(MAX(Reqlineno), 0) FROM %1) FROM %2")
                                      .arg(details, control)))
        , numberTaken(sql.cached(
              QStringLiteral("SELECT 1 FROM %1 WHERE requisitionno = ? COLLATE NOCASE").arg(headers)))
        , readCompany(sql.cached(QStringLiteral("SELECT homecurrency, defaultratetype FROM %1")
                                     .arg(bench::tableOf(sql, "control"))))
        , readApprover(
              workstation.cached(QStringLiteral("SELECT approvalID FROM %1 WHERE userid = ? COLLATE NOCASE")
                                     .arg(bench::tableOf(sql, "users"))))
        , insertLine(sql.cached(QStringLiteral(
              "INSERT INTO %1 (requisitionno, Reqlineno, ReqRowNo, LineError, origqtyordered, "
              "conversionfactor, unitrate, origextendedvalue, glaccount, deliverydate, "
              "shortdescription, linestatus, taxgroup, taxrate, Estimate, Source, taxamount, "
              "description) VALUES (?1, ?2, ?3, 1, ?4, 1, ?5, ?6, ?7, ?8, ?9, 1, ?10, ?11, ?6, 3, "
              "?12, ?13)")
                                    .arg(details)))
        , insertHeader(sql.cached(QStringLiteral(
              "INSERT INTO %1 (requisitionno, requestedby, reqdate, deliverydate, postatus, "
              "poorigamount, poreceivedamount, porevisedamt, stocklocation, srcecurrency, "
              "srcecurrratetype, srcecurrratedate, srcecurrrate, taxgroup, taxtotal, operator, "
              "datestamp, potype, approvalID) VALUES (?1, ?2, ?3, ?3, 1, ?4, ?5, ?6, ?7, ?8, ?9, "
              "?3, 1, ?10, ?11, ?2, ?3, '1', ?12)")
                                      .arg(headers)))
        , storeCounters(
              sql.cached(QStringLiteral("UPDATE %1 SET NextReqNumber = ?, NextLineNo = ?").arg(control)))
    {
    }

    QString path;
    db::SqlConnection sql, workstation;
    QString headers, details, control;
    db::SqlStatement &readCounters, &numberTaken, &readCompany, &readApprover, &insertLine, &insertHeader,
        &storeCounters;
    std::unique_ptr<sheet::Workbook> book;
    std::vector<TakeoffRow> takeoff;
};

// The take-off's rows, the columns the import knows found by their headers
// as it finds them.
[[gnu::noinline]] void readTakeoff(RawImport& raw)
{
    raw.book = std::make_unique<sheet::Workbook>(sheet::Workbook::open(raw.path));
    const sheet::Worksheet& sheet = raw.book->activeSheet();
    std::map<QString, int> columns;
    for (int column = 1; column <= 52; ++column)
        columns.emplace(sheet.text(1, column).trimmed().toUpper(), column);
    const int description = columns.at(QStringLiteral("ITEM_DESC"));
    const int quantity = columns.at(QStringLiteral("TAKEOFF_QUANTITY"));
    const int amount = columns.at(QStringLiteral("AMOUNT"));
    for (int row = 2; !sheet.text(row, 1).trimmed().isEmpty(); ++row)
        raw.takeoff.push_back({ row, sheet.text(row, description).remove(QLatin1Char(',')),
            takeoffNumber(sheet, row, quantity), takeoffNumber(sheet, row, amount) });
}

// The least raw work that leaves what the import leaves, from the take-off
// as read.
[[gnu::noinline]] void storeTakeoff(RawImport& raw)
{
    db::SqlConnection& sql = raw.sql;
    const std::vector<TakeoffRow>& takeoff = raw.takeoff;
    const QDate today = QDate::currentDate();
    // What the rules give a line without item, codes or location: once.
    const QByteArray account = DefaultGLAccount({}, {}, {}, {}, {}, {}, {}, {}, {}).toUtf8();
    QString taxGroup;
    double taxRate = 0;
    if (TaxInUse()) {
        taxGroup = DefaultTaxGroup({}, {}, {}, {}, {}, CtlDefaultTaxGroup, {}, {});
        taxRate = HostTaxGroupRate(taxGroup).value_or(0);
    }
    QByteArray approver;
    {
        db::StatementScope read(raw.readApprover);
        read->bindText(1, UserID.toUtf8());
        if (read->step())
            approver = bench::ColumnBytes(*read, 0);
    }
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    qint64 nextNumber = 0;
    qint64 firstLine = 0;
    {
        db::StatementScope read(raw.readCounters);
        read->step();
        nextNumber = std::max<qint64>(read->columnInt(0), 1);
        firstLine = read->columnInt(1) + 1;
        if (read->columnInt(2) >= firstLine)
            firstLine = read->columnInt(2) + 1;
    }
    QByteArray number;
    for (;; ++nextNumber) {
        number = QByteArray::number(nextNumber).rightJustified(6, '0').right(6);
        db::StatementScope taken(raw.numberTaken);
        taken->bindText(1, number);
        if (!taken->step())
            break;
    }
    QByteArray currency, rateType;
    {
        db::StatementScope read(raw.readCompany);
        if (read->step()) {
            currency = bench::ColumnBytes(*read, 0);
            rateType = bench::ColumnBytes(*read, 1);
        }
    }
    double value = 0, estimate = 0, tax = 0;
    std::vector<int> imported;
    for (std::size_t r = 0; r < takeoff.size(); ++r) {
        const TakeoffRow& row = takeoff[r];
        const double rate
            = row.quantity > 0 && row.amount > 0 ? RoundThousandths(row.amount / row.quantity) : 0;
        const double lineTax = taxGroup.trimmed().isEmpty() ? 0 : RoundCurrency(row.amount * taxRate / 100);
        db::StatementScope insert(raw.insertLine);
        insert->bindText(1, number);
        insert->bindInt(2, firstLine + qint64(r));
        insert->bindInt(3, qint64(r) + 1);
        insert->bindDouble(4, row.quantity);
        insert->bindDouble(5, rate);
        insert->bindDouble(6, row.amount);
        insert->bindText(7, account);
        insert->bindInt(8, today.toJulianDay());
        insert->bindString(9, row.description.left(30));
        insert->bindString(10, taxGroup);
        insert->bindDouble(11, taxRate);
        insert->bindDouble(12, lineTax);
        insert->bindString(13, row.description);
        insert->step();
        value = RoundCurrency(value + row.amount);
        estimate += row.amount;
        tax = RoundCurrency(tax + lineTax);
        imported.push_back(row.sheetRow);
    }
    {
        db::StatementScope insert(raw.insertHeader);
        insert->bindText(1, number);
        insert->bindString(2, UserID);
        insert->bindInt(3, today.toJulianDay());
        insert->bindDouble(4, RoundCurrency(value));
        insert->bindDouble(5, RoundCurrency(estimate));
        insert->bindDouble(6, RoundCurrency(estimate - value));
        insert->bindString(7, CtlDefaultLocation);
        insert->bindText(8, currency);
        insert->bindText(9, rateType);
        insert->bindString(10, TaxInUse() ? CtlDefaultTaxGroup : QString());
        insert->bindDouble(11, tax);
        insert->bindText(12, approver);
        insert->step();
    }
    {
        // One number more than the rows, as the import reserves.
        db::StatementScope store(raw.storeCounters);
        store->bindInt(1, nextNumber + 1);
        store->bindInt(2, firstLine + qint64(takeoff.size()));
        store->step();
    }
    const QString reduced = sibling(raw.path, "importing");
    raw.book->activeSheet().deleteRows(imported);
    raw.book->saveAs(reduced, raw.book->fileFormat());
    sql.exec(QStringLiteral("COMMIT"));
    QFile::rename(raw.path, sibling(raw.path, "backup"));
    QFile::rename(reduced, raw.path);
}

// The raw side of both pairs: the same take-off into a new requisition; the
// workbook read inside or outside the clock as timed says.
void importRaw(benchmark::State& state, const QString& folder, ImportTimed timed)
{
    // The rules are asked of the folder's own data.
    const bench::CompanyDataOn data(folder);
    RawImport raw(folder);
    if (timed == ImportTimed::Stores)
        readTakeoff(raw);
    state.ResumeTiming();
    if (timed == ImportTimed::Whole)
        readTakeoff(raw);
    storeTakeoff(raw);
    state.PauseTiming();
}

const bool registered = [] {
    bench::registerPair({ "Import", bench::bySize(freshCopy),
        [](benchmark::State& state, const QString& folder) {
            importLayer(state, folder, ImportTimed::Whole);
        },
        [](benchmark::State& state, const QString& folder) { importRaw(state, folder, ImportTimed::Whole); },
        endState, bench::sizes({ 500, 1000, 5000, 10000, 100000 }) });
    bench::registerPair({ "ImportStores", bench::bySize(freshCopy),
        [](benchmark::State& state, const QString& folder) {
            importLayer(state, folder, ImportTimed::Stores);
        },
        [](benchmark::State& state, const QString& folder) { importRaw(state, folder, ImportTimed::Stores); },
        endState, bench::sizes({ 500, 1000, 5000, 10000, 100000 }) });
    return true;
}();

}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sampleCompany(); });
}
