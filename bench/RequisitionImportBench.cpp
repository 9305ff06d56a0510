// Requisition import and copy against raw SQLite on the sample company.
//
// Import/N: a take-off workbook of N rows read, stored as N lines of a new
// requisition in one transaction (the reduced workbook written beside it),
// then every open line re-checked (layer); against one transaction of
// prepared INSERTs of the same N REQDETAIL rows (raw). ImportStores/N: the
// same without reading the workbook. The _RawRows twins write the same
// number of rows with every column a stored line has (the layer's rows carry
// some hundred values; the _Raw rows eleven). Copy/N: the N lines
// of that requisition appended to a new one and re-checked (layer); against
// one INSERT ... SELECT of the same rows (raw). Twice the rows should cost
// about twice the time on each side.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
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

// Line numbers of the raw rows, far below the layer's (which follow the highest on file).
int& nextRawLineNo()
{
    static int next = -1000000000;
    return next;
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

// Imports rows into a new requisition; its number. The take-off is written
// untimed; timed is the whole import (the workbook read, the lines stored,
// the reduced workbook written, every line re-checked) or only its stores
// (without reading the workbook).
QString importLayer(int rows, benchmark::State* state = nullptr, ImportTimed timed = ImportTimed::Whole)
{
    if (state)
        state->PauseTiming();
    TRequDM dm(QZDM->KQDATA, benchCompany().view);
    dm.Open();
    const QString path = writeTakeoff(rows);
    if (state && timed == ImportTimed::Whole)
        state->ResumeTiming();
    RequisitionWorkbook book = ReadRequisitionWorkbook(path);
    if (state && timed == ImportTimed::Stores)
        state->ResumeTiming();
    ReqImportOptions options;
    ImportRequisitionWorkbook(dm, book, options);
    dm.ValidateAllLines();
    return dm.ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed();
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

// The raw side of both: rows REQDETAIL rows of requisition in one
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

void Import_Raw(benchmark::State& state) { insertRawLines(state, "RAW"); }
void ImportStores_RawRows(benchmark::State& state) { insertRawRows(state, "RAWR"); }
void Copy_RawRows(benchmark::State& state) { insertRawRows(state, "RAWRC"); }
void ImportStores_Raw(benchmark::State& state) { insertRawLines(state, "RAWS"); }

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
BENCHMARK(ImportStores_RawRows)->Apply(sizes);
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
