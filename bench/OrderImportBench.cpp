// The CSV and XML order imports against the raw SQLite writes they imply, on the
// sample company. Import/N: a file of N/10 orders of 10 lines each checked
// and written in one transaction (layer); against one transaction of
// prepared INSERTs of the same N/10 header rows and N line rows, every
// column as the layer stores it (a header and a line the layer wrote, read
// once, written again with their own numbers), and the line counter stored
// once (raw). XmlImport/N: an XML order file of N orders of four
// lines checked, written one transaction per order, totalled and taken out
// of the file (layer); against one transaction per order of the same rows
// and the emptied file written (raw). Ten times the lines should cost about
// ten times the time on each side.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/RatioReporter.h"
#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/core/Errors.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kLinesPerOrder = 10;

struct BenchCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QTemporaryDir folder;
    int files = 0;
    qint64 rawOrders = 0;
};

BenchCompany& benchCompany()
{
    static BenchCompany company;
    return company;
}

QString writeOrderFile(int lines)
{
    const QString path = benchCompany().folder.filePath(QStringLiteral("o%1.txt").arg(++benchCompany().files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("The order file cannot be written."));
    for (int line = 0; line < lines; ++line) {
        if (line % kLinesPerOrder == 0)
            file.write("C,,0,Bench order,ACME,\r\n");
        file.write(QStringLiteral("CI,,,Item %1,,,text,,,,,,,3,2.5,EA,0\r\n").arg(line).toUtf8());
    }
    return path;
}

QStringList importLayer(int lines, benchmark::State* state = nullptr)
{
    if (state)
        state->PauseTiming();
    const QString path = writeOrderFile(lines);
    if (state)
        state->ResumeTiming();
    CsvOrderImport import(*QZDM);
    import.Check(path);
    return import.Write();
}

void Import_Layer(benchmark::State& state)
{
    benchCompany();
    for (auto _ : state)
        importLayer(int(state.range(0)), &state);
    state.counters["lines"] = double(state.range(0));
}

QString documentsStore() { return QDir(QZDM->KQDATA.Directory()).filePath(QStringLiteral("documents.qzdb")); }

QString tableOf(db::SqlConnection& sql, const char* file)
{
    db::StatementScope statement(
        sql.cached(QStringLiteral("SELECT location FROM qz_file WHERE name = ? COLLATE NOCASE")));
    statement->bindText(1, QByteArray(file));
    if (!statement->step())
        throw Exception(QStringLiteral("No file ") + QLatin1String(file));
    int bytes = 0;
    const char* text = statement->columnText(0, &bytes);
    return db::quoteIdentifier(QString::fromUtf8(text, bytes));
}

// A stored row of table where column = key: its columns and values.
struct StoredRow {
    QStringList columns;
    QVariantList values;
    int at(const char* name) const
    {
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return c;
        throw Exception(QStringLiteral("No column ") + QLatin1String(name));
    }
};

StoredRow storedRow(db::SqlConnection& sql, const QString& table, const QString& order)
{
    StoredRow row;
    {
        db::StatementScope info(sql.cached(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (info->step())
            if (const QString name = info->column(1).toString(); name != QLatin1String(db::kRecordIdColumn))
                row.columns << name;
    }
    db::StatementScope read(sql.cached(QStringLiteral("SELECT %1 FROM %2 WHERE ponumber = ? LIMIT 1")
                                           .arg(row.columns.join(QLatin1Char(',')), table)));
    read->bindText(1, order.toUtf8());
    if (!read->step())
        throw Exception(QStringLiteral("No row of order ") + order);
    for (int c = 0; c < row.columns.size(); ++c)
        row.values << read->column(c);
    return row;
}

db::SqlStatement& insertOf(db::SqlConnection& sql, const QString& table, const StoredRow& row)
{
    return sql.cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                          .arg(table, row.columns.join(QLatin1Char(',')),
                              QStringLiteral(",?").repeated(row.columns.size() - 1)));
}

// The raw side's statements: a header and a line the layer wrote, read once
// and written again under their own order number, line id and description.
class RawOrderWriter final {
public:
    RawOrderWriter(db::SqlConnection& sql, const QString& pattern)
        : header_(storedRow(sql, tableOf(sql, "POHEADER"), pattern))
        , line_(storedRow(sql, tableOf(sql, "PODETAIL"), pattern))
        , orderAt_(header_.at("ponumber"))
        , lineOrderAt_(line_.at("ponumber"))
        , lineNoAt_(line_.at("polineno"))
        , descriptionAt_(line_.at("description"))
        , insertHeader_(insertOf(sql, tableOf(sql, "POHEADER"), header_))
        , insertLine_(insertOf(sql, tableOf(sql, "PODETAIL"), line_))
        , counter_(sql.cached(
              QStringLiteral("UPDATE %1 SET ponextlineno = ponextlineno + ?").arg(tableOf(sql, "POCTRL"))))
    {
    }

    void header(const QString& number)
    {
        header_.values[orderAt_] = number;
        insert(insertHeader_, header_);
    }
    void line(const QString& number, qint64 lineNo, const QString& description)
    {
        line_.values[lineOrderAt_] = number;
        line_.values[lineNoAt_] = lineNo;
        line_.values[descriptionAt_] = description;
        insert(insertLine_, line_);
    }
    void raiseLineCounter(int by)
    {
        db::StatementScope raised(counter_);
        raised->bindInt(1, by);
        raised->step();
    }

private:
    static void insert(db::SqlStatement& statement, const StoredRow& row)
    {
        db::StatementScope scope(statement);
        for (int c = 0; c < row.values.size(); ++c)
            scope->bind(c + 1, row.values[c]);
        scope->step();
    }

    StoredRow header_;
    StoredRow line_;
    int orderAt_, lineOrderAt_, lineNoAt_, descriptionAt_;
    db::SqlStatement& insertHeader_;
    db::SqlStatement& insertLine_;
    db::SqlStatement& counter_;
};

void Import_Raw(benchmark::State& state)
{
    const int lines = int(state.range(0));
    static const QString pattern = importLayer(kLinesPerOrder).first();
    for (auto _ : state) {
        db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
        RawOrderWriter writer(sql, pattern);
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        qint64 lineNo = -1000000000LL - benchCompany().rawOrders * kLinesPerOrder;
        QString order;
        for (int l = 0; l < lines; ++l) {
            if (l % kLinesPerOrder == 0) {
                order = QStringLiteral("R%1").arg(++benchCompany().rawOrders);
                writer.header(order);
            }
            writer.line(order, --lineNo, QStringLiteral("Item %1 text").arg(l));
        }
        writer.raiseLineCounter(lines);
        sql.exec(QStringLiteral("COMMIT"));
    }
    state.counters["lines"] = double(lines);
}

constexpr int kXmlLinesPerOrder = 4;

QString writeXmlFile(int orders)
{
    const QString path = benchCompany().folder.filePath(QStringLiteral("x%1.xml").arg(++benchCompany().files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("The order file cannot be written."));
    file.write("<?xml version=\"1.0\" standalone=\"yes\"?>\n<QzExport>\n");
    for (int order = 0; order < orders; ++order) {
        file.write("<order><Hsupplier>ACME</Hsupplier><Hpodesc>Bench order</Hpodesc>");
        for (int line = 0; line < kXmlLinesPerOrder; ++line)
            file.write(QStringLiteral("<orderdetail><Ddescription>Item %1</Ddescription><Dorigqtyordered>3"
                                      "</Dorigqtyordered><Dunitrate>2.5</Dunitrate><Dunitofmeasure>EA"
                                      "</Dunitofmeasure></orderdetail>")
                           .arg(order * kXmlLinesPerOrder + line)
                           .toUtf8());
        file.write("</order>\n");
    }
    file.write("</QzExport>\n");
    return path;
}

// The XML import as the dialog runs it: the check, one transaction per
// order, the orders' totals, the written orders taken out of the file.
QStringList importXmlLayer(int orders, benchmark::State* state = nullptr)
{
    if (state)
        state->PauseTiming();
    const QString path = writeXmlFile(orders);
    if (state)
        state->ResumeTiming();
    XmlOrderImport import(*QZDM);
    import.Check(path);
    const QStringList written = import.Write();
    RecalcImportedOrderTotals(QZDM->KQDATA, written);
    import.RemoveWrittenOrders();
    return written;
}

void XmlImport_Layer(benchmark::State& state)
{
    benchCompany();
    for (auto _ : state)
        importXmlLayer(int(state.range(0)), &state);
    state.counters["orders"] = double(state.range(0));
}

// One transaction per order: its header, its lines and the line counter;
// then the file written again without the orders.
void XmlImport_Raw(benchmark::State& state)
{
    const int orders = int(state.range(0));
    static const QString pattern = importXmlLayer(1).first();
    for (auto _ : state) {
        db::SqlConnection sql(documentsStore(), db::SqlConnection::Mode::OpenExisting, 3000);
        RawOrderWriter writer(sql, pattern);
        qint64 lineNo = -2000000000LL - benchCompany().rawOrders * kXmlLinesPerOrder;
        for (int o = 0; o < orders; ++o) {
            sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
            const QString order = QStringLiteral("X%1").arg(++benchCompany().rawOrders);
            writer.header(order);
            writer.raiseLineCounter(kXmlLinesPerOrder);
            for (int l = 0; l < kXmlLinesPerOrder; ++l)
                writer.line(order, --lineNo, QStringLiteral("Item %1 ").arg(o * kXmlLinesPerOrder + l));
            sql.exec(QStringLiteral("COMMIT"));
        }
        QFile file(benchCompany().folder.filePath(QStringLiteral("raw.xml")));
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("The order file cannot be written."));
        file.write("<?xml version=\"1.0\" standalone=\"yes\"?>\n<QzExport/>\n");
    }
    state.counters["orders"] = double(orders);
}

BENCHMARK(Import_Layer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Import_Raw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(XmlImport_Layer)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(XmlImport_Raw)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The company's folders and settings live in a temporary folder.
    testsupport::isolateSettings();
    return bench::runWithRatios(argc, argv);
}
