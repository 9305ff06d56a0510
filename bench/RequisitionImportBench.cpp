// Requisition import and copy against raw SQLite on the sample company.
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
// workbook read before the clock starts on both sides. Both pairs compare
// the requisition each side made (header, lines, counters, workbooks left)
// column by column, the numbers counted from the run's own.
// Copy/N: the N lines of a requisition appended to a new one and re-checked
// (layer); against one transaction of prepared INSERTs of N narrow REQDETAIL
// rows (raw), or of whole rows read from a stored line (_RawRows).

#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/ScriptedDialogService.h"
#include "requisitions/ReqImport.h"
#include "requisitions/URequDM.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"
#include "bench/RatioReporter.h"

namespace {

struct BenchCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RequisitionView view;
    QTemporaryDir folder;
    int workbooks = 0;
};

BenchCompany& benchCompany()
{
    static BenchCompany company;
    return company;
}

QString writeTakeoff(int rows)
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
    const QString path
        = benchCompany().folder.filePath(QStringLiteral("t%1.xls").arg(++benchCompany().workbooks));
    book.saveAs(path);
    return path;
}

// The documents store of the company's data folder.
QString documentsStore() { return QDir(QZDM->KQDATA.Directory()).filePath(QStringLiteral("documents.qzdb")); }

QString detailTable(db::SqlConnection& sql)
{
    db::StatementScope statement(
        sql.cached(QStringLiteral("SELECT location FROM qz_file WHERE name = 'REQDETAIL' COLLATE NOCASE")));
    if (!statement->step())
        throw Exception(QStringLiteral("No file REQDETAIL"));
    int bytes = 0;
    const char* text = statement->columnText(0, &bytes);
    return db::quoteIdentifier(QString::fromUtf8(text, bytes));
}

// What of an import a run times.
enum class ImportTimed { Whole, Stores };

// The file beside path that the import names with marker ("t1.backup.xls").
QString sibling(const QString& path, const char* marker)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
        + QLatin1String(marker) + QLatin1Char('.') + info.suffix();
}

// What an import left, as one text: the requisition's header and lines,
// every column but the record id, its number and line numbers counted from
// its own; the control's counters past them; the rows of the workbook and
// of its backup copy.
QString importEndState(const QString& requisition, const QString& path)
{
    db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
    const QByteArray number = requisition.toUtf8();
    qint64 firstLine = 0;
    {
        db::StatementScope first(sql.cached(
            QStringLiteral("SELECT MIN(Reqlineno) FROM %1 WHERE requisitionno = ?").arg(bench::tableOf(sql, "reqdetail"))));
        first->bindText(1, number);
        first->step();
        firstLine = first->columnInt(0);
    }
    QStringList lines;
    const auto rows = [&](const char* file, const char* order) {
        const QString table = bench::tableOf(sql, file);
        const QStringList columns = bench::StoreColumns(sql, table);
        QStringList quoted;
        for (const QString& column : columns)
            quoted << (column.compare(QLatin1String("Reqlineno"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("Reqlineno - %1").arg(firstLine)
                    : QStringLiteral("quote(%1)").arg(db::quoteIdentifier(column)));
        db::StatementScope read(sql.cached(QStringLiteral("SELECT %1 FROM %2 WHERE requisitionno = ? ORDER BY %3")
                                               .arg(quoted.join(QStringLiteral(", ")), table, QLatin1String(order))));
        read->bindText(1, number);
        while (read->step()) {
            QStringList values;
            for (int c = 0; c < columns.size(); ++c)
                values << columns[c] + QLatin1Char('=')
                        + (columns[c] == QLatin1String("requisitionno") ? QStringLiteral("N")
                                                                        : QString::fromUtf8(bench::ColumnBytes(*read, c)));
            lines << QLatin1String(file) + QStringLiteral(": ") + values.join(QStringLiteral(", "));
        }
    };
    rows("reqheader", "requisitionno");
    rows("reqdetail", "ReqRowNo");
    {
        db::StatementScope control(sql.cached(
            QStringLiteral("SELECT NextReqNumber - ?, NextLineNo - ? FROM %1").arg(bench::tableOf(sql, "reqctrl"))));
        control->bindInt(1, requisition.toLongLong());
        control->bindInt(2, firstLine);
        control->step();
        lines << QStringLiteral("reqctrl: past the number %1, past the first line %2")
                     .arg(control->columnInt(0))
                     .arg(control->columnInt(1));
    }
    for (const QString& file : { path, sibling(path, "backup") })
        lines << QStringLiteral("workbook: %1 rows").arg(sheet::Workbook::open(file).activeSheet().lastRow());
    return lines.join(QLatin1Char('\n'));
}

// The end states each pair's first run of a size reached.
std::map<int, QString>& expectedOf(ImportTimed timed)
{
    static std::map<int, QString> whole, stores;
    return timed == ImportTimed::Whole ? whole : stores;
}

// Imports rows into a new requisition through the rules; its number. The
// take-off is written untimed; timed is the whole import (the workbook
// read, the lines stored, the reduced workbook written, every line
// re-checked) or all of it but the workbook's read.
QString importLayer(int rows, benchmark::State* state = nullptr, ImportTimed timed = ImportTimed::Whole)
{
    if (state)
        state->PauseTiming();
    QString requisition;
    const QString path = writeTakeoff(rows);
    {
        TRequDM dm(QZDM->KQDATA, benchCompany().view);
        dm.Open();
        if (state && timed == ImportTimed::Whole)
            state->ResumeTiming();
        RequisitionWorkbook book = ReadRequisitionWorkbook(path);
        if (state && timed == ImportTimed::Stores)
            state->ResumeTiming();
        ReqImportOptions options;
        const ReqImportResult result = ImportRequisitionWorkbook(dm, book, options);
        dm.ValidateAllLines(result.checkedLines);
        if (state)
            state->PauseTiming();
        requisition = dm.ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed();
    }
    if (state && bench::SameEndState(*state, expectedOf(timed), rows, importEndState(requisition, path)))
        state->ResumeTiming();
    return requisition;
}

void Import_Layer(benchmark::State& state)
{
    benchCompany();
    for (auto _ : state)
        importLayer(int(state.range(0)), &state, ImportTimed::Whole);
    state.counters["lines"] = double(state.range(0));
}

void ImportStores_Layer(benchmark::State& state)
{
    benchCompany();
    for (auto _ : state)
        importLayer(int(state.range(0)), &state, ImportTimed::Stores);
    state.counters["lines"] = double(state.range(0));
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

// The raw side of both pairs: the same take-off into a new requisition with
// the least raw work that leaves what the import leaves.
void importRaw(benchmark::State& state, ImportTimed timed)
{
    const int rows = int(state.range(0));
    benchCompany();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = writeTakeoff(rows);
        db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
        db::SqlConnection workstation(QDir(QZDM->KQDATA.Directory()).filePath(QLatin1String(DatabaseFolder::kWorkstationStore)),
            db::SqlConnection::Mode::OpenExisting, 3000);
        const QString headers = bench::tableOf(sql, "reqheader");
        const QString details = bench::tableOf(sql, "reqdetail");
        const QString control = bench::tableOf(sql, "reqctrl");
        db::SqlStatement& readCounters = sql.cached(
            QStringLiteral("SELECT NextReqNumber, NextLineNo, (SELECT IFNULL(MAX(Reqlineno), 0) FROM %1) FROM %2")
                .arg(details, control));
        db::SqlStatement& numberTaken = sql.cached(
            QStringLiteral("SELECT 1 FROM %1 WHERE requisitionno = ? COLLATE NOCASE").arg(headers));
        db::SqlStatement& readCompany = sql.cached(
            QStringLiteral("SELECT homecurrency, defaultratetype FROM %1").arg(bench::tableOf(sql, "control")));
        db::SqlStatement& readApprover = workstation.cached(
            QStringLiteral("SELECT approvalID FROM %1 WHERE userid = ? COLLATE NOCASE")
                .arg(bench::tableOf(sql, "users")));
        db::SqlStatement& insertLine = sql.cached(
            QStringLiteral("INSERT INTO %1 (requisitionno, Reqlineno, ReqRowNo, LineError, origqtyordered, "
                           "conversionfactor, unitrate, origextendedvalue, glaccount, deliverydate, "
                           "shortdescription, linestatus, taxgroup, taxrate, Estimate, Source, taxamount, "
                           "description) VALUES (?1, ?2, ?3, 1, ?4, 1, ?5, ?6, ?7, ?8, ?9, 1, ?10, ?11, ?6, 3, "
                           "?12, ?13)")
                .arg(details));
        db::SqlStatement& insertHeader = sql.cached(
            QStringLiteral("INSERT INTO %1 (requisitionno, requestedby, reqdate, deliverydate, postatus, "
                           "poorigamount, poreceivedamount, porevisedamt, stocklocation, srcecurrency, "
                           "srcecurrratetype, srcecurrratedate, srcecurrrate, taxgroup, taxtotal, operator, "
                           "datestamp, potype, approvalID) VALUES (?1, ?2, ?3, ?3, 1, ?4, ?5, ?6, ?7, ?8, ?9, "
                           "?3, 1, ?10, ?11, ?2, ?3, '1', ?12)")
                .arg(headers));
        db::SqlStatement& storeCounters
            = sql.cached(QStringLiteral("UPDATE %1 SET NextReqNumber = ?, NextLineNo = ?").arg(control));
        std::unique_ptr<sheet::Workbook> book;
        std::vector<TakeoffRow> takeoff;
        // The columns the import knows, found by their headers as it finds them.
        const auto readTakeoff = [&] {
            book = std::make_unique<sheet::Workbook>(sheet::Workbook::open(path));
            const sheet::Worksheet& sheet = book->activeSheet();
            std::map<QString, int> columns;
            for (int column = 1; column <= 52; ++column)
                columns.emplace(sheet.text(1, column).trimmed().toUpper(), column);
            const int description = columns.at(QStringLiteral("ITEM_DESC"));
            const int quantity = columns.at(QStringLiteral("TAKEOFF_QUANTITY"));
            const int amount = columns.at(QStringLiteral("AMOUNT"));
            for (int row = 2; !sheet.text(row, 1).trimmed().isEmpty(); ++row)
                takeoff.push_back({ row, sheet.text(row, description).remove(QLatin1Char(',')),
                    takeoffNumber(sheet, row, quantity), takeoffNumber(sheet, row, amount) });
        };
        if (timed == ImportTimed::Stores)
            readTakeoff();
        state.ResumeTiming();
        if (timed == ImportTimed::Whole)
            readTakeoff();
        const QDate today = QDate::currentDate();
        // What the rules give a line without item, codes or location: once.
        const QByteArray account = DefaultGLAccount({}, {}, {}, {}, {}, {}, {}, {}, {}).toUtf8();
        QString taxGroup;
        double taxRate = 0;
        if (TaxInUse) {
            taxGroup = DefaultTaxGroup({}, {}, {}, {}, {}, CtlDefaultTaxGroup, {}, {});
            taxRate = HostTaxGroupRate(taxGroup).value_or(0);
        }
        QByteArray approver;
        {
            db::StatementScope read(readApprover);
            read->bindText(1, UserID.toUtf8());
            if (read->step())
                approver = bench::ColumnBytes(*read, 0);
        }
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        qint64 nextNumber = 0;
        qint64 firstLine = 0;
        {
            db::StatementScope read(readCounters);
            read->step();
            nextNumber = std::max<qint64>(read->columnInt(0), 1);
            firstLine = read->columnInt(1) + 1;
            if (read->columnInt(2) >= firstLine)
                firstLine = read->columnInt(2) + 1;
        }
        QByteArray number;
        for (;; ++nextNumber) {
            number = QByteArray::number(nextNumber).rightJustified(6, '0').right(6);
            db::StatementScope taken(numberTaken);
            taken->bindText(1, number);
            if (!taken->step())
                break;
        }
        QByteArray currency, rateType;
        {
            db::StatementScope read(readCompany);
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
            db::StatementScope insert(insertLine);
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
            db::StatementScope insert(insertHeader);
            insert->bindText(1, number);
            insert->bindString(2, UserID);
            insert->bindInt(3, today.toJulianDay());
            insert->bindDouble(4, RoundCurrency(value));
            insert->bindDouble(5, RoundCurrency(estimate));
            insert->bindDouble(6, RoundCurrency(estimate - value));
            insert->bindString(7, CtlDefaultLocation);
            insert->bindText(8, currency);
            insert->bindText(9, rateType);
            insert->bindString(10, TaxInUse ? CtlDefaultTaxGroup : QString());
            insert->bindDouble(11, tax);
            insert->bindText(12, approver);
            insert->step();
        }
        {
            // One number more than the rows, as the import reserves.
            db::StatementScope store(storeCounters);
            store->bindInt(1, nextNumber + 1);
            store->bindInt(2, firstLine + qint64(takeoff.size()));
            store->step();
        }
        const QString reduced = sibling(path, "importing");
        book->activeSheet().deleteRows(imported);
        book->saveAs(reduced, book->fileFormat());
        sql.exec(QStringLiteral("COMMIT"));
        QFile::rename(path, sibling(path, "backup"));
        QFile::rename(reduced, path);
        state.PauseTiming();
        if (bench::SameEndState(state, expectedOf(timed), rows, importEndState(QString::fromUtf8(number), path)))
            state.ResumeTiming();
    }
    state.counters["lines"] = double(rows);
}

void Import_Raw(benchmark::State& state) { importRaw(state, ImportTimed::Whole); }
void ImportStores_Raw(benchmark::State& state) { importRaw(state, ImportTimed::Stores); }

// Line numbers of the copy's raw rows, far below the layer's (which follow the highest on file).
int& nextRawLineNo()
{
    static int next = -1000000000;
    return next;
}

// The copy's raw side: rows REQDETAIL rows of requisition in one
// transaction of prepared INSERTs.
void insertRawLines(benchmark::State& state, const char* requisition)
{
    const int rows = int(state.range(0));
    benchCompany();
    for (auto _ : state) {
        db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        db::SqlStatement& insert = sql.cached(
            QStringLiteral("INSERT INTO %1 (requisitionno, Reqlineno, ReqRowNo, description, origqtyordered, "
                           "origextendedvalue, unitrate, Estimate, linestatus, Source, LineError) "
                           "VALUES (?, ?, ?, ?, 3, 10, 3.333, 10, 1, 3, 1)")
                .arg(detailTable(sql)));
        for (int r = 0; r < rows; ++r) {
            db::StatementScope row(insert);
            row->bindText(1, QByteArray(requisition));
            row->bindInt(2, nextRawLineNo()++);
            row->bindInt(3, r + 1);
            row->bindText(4, QStringLiteral("Pipe %1").arg(r).toUtf8());
            row->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.counters["lines"] = double(rows);
}

// The raw side writing whole rows: a line as the layer stores it (every
// column), read once, written rows times with its own line and row numbers
// and description in one transaction of prepared INSERTs.
void insertRawRows(benchmark::State& state, const char* requisition)
{
    const int rows = int(state.range(0));
    static const QString pattern = importLayer(1);
    for (auto _ : state) {
        db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const QString table = detailTable(sql);
        QStringList columns;
        {
            db::StatementScope info(sql.cached(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
            while (info->step())
                if (const QString name = info->column(1).toString();
                    name != QLatin1String(db::kRecordIdColumn))
                    columns << name;
        }
        QVariantList line;
        {
            db::StatementScope read(
                sql.cached(QStringLiteral("SELECT %1 FROM %2 WHERE requisitionno = ? LIMIT 1")
                               .arg(columns.join(QLatin1Char(',')), table)));
            read->bindText(1, pattern.toUtf8());
            if (!read->step())
                throw Exception(QStringLiteral("No line of requisition ") + pattern);
            for (int c = 0; c < columns.size(); ++c)
                line << read->column(c);
        }
        const auto at = [&](const char* name) {
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return c;
            throw Exception(QStringLiteral("No column ") + QLatin1String(name));
        };
        const int requisitionAt = at("requisitionno");
        const int lineNoAt = at("Reqlineno");
        const int rowNoAt = at("ReqRowNo");
        const int descriptionAt = at("description");
        line[requisitionAt] = QString::fromLatin1(requisition);
        db::SqlStatement& insert = sql.cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                                                  .arg(table, columns.join(QLatin1Char(',')),
                                                      QStringLiteral(",?").repeated(columns.size() - 1)));
        for (int r = 0; r < rows; ++r) {
            line[lineNoAt] = nextRawLineNo()++;
            line[rowNoAt] = r + 1;
            line[descriptionAt] = QStringLiteral("Pipe %1").arg(r);
            db::StatementScope row(insert);
            for (int c = 0; c < line.size(); ++c)
                row->bind(c + 1, line[c]);
            row->step();
        }
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.counters["lines"] = double(rows);
}

void Copy_RawRows(benchmark::State& state) { insertRawRows(state, "RAWRC"); }

void Copy_Layer(benchmark::State& state)
{
    BenchCompany& company = benchCompany();
    const QString source = importLayer(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        TRequDM dm(QZDM->KQDATA, company.view);
        dm.Open();
        dm.ReqHeader.Append();
        dm.ReqHeader.FieldByName(QStringLiteral("requisitionno")).SetAsString(dm.TakeRequisitionNumber());
        dm.ReqHeader.Post();
        company.script.answer(
            DialogButton::No, QStringLiteral("Would you like to reprice items while copying?"));
        state.ResumeTiming();
        dm.CopyRequisition(source, QString(), QString());
    }
    state.counters["lines"] = double(state.range(0));
}

void Copy_Raw(benchmark::State& state) { insertRawLines(state, "RAWC"); }

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const int rows : { 500, 1000, 5000, 10000 })
        benchmark->Arg(rows);
}

BENCHMARK(Import_Layer)->Apply(sizes);
BENCHMARK(Import_Raw)->Apply(sizes);
BENCHMARK(ImportStores_Layer)->Apply(sizes);
BENCHMARK(ImportStores_Raw)->Apply(sizes);
BENCHMARK(Copy_RawRows)->Apply(sizes);
BENCHMARK(Copy_Layer)->Apply(sizes);
BENCHMARK(Copy_Raw)->Apply(sizes);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The company's folders and settings live in a temporary folder.
    testsupport::isolateSettings();
    return bench::runWithRatios(argc, argv, { { "_Layer", "_Raw" }, { "_Layer", "_RawRows" } });
}
