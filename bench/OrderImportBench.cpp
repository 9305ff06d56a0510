// The CSV and XML order imports against the raw SQLite writes they imply, on
// the sample company. Import/N: a file of N/10 orders of 10 lines each run
// as the window runs it: checked, the file's removal checked, the rejects
// kept, written in one transaction, the completed orders marked and the
// file removed with the record of it forgotten (layer); against the file read and
// split, the vendor and the lines' account worked out once through the
// rules the import uses, the order numbers drawn from the counter and
// checked free among the live and the history orders, and one transaction
// of prepared INSERTs of the N/10 headers and N lines with every value the
// import gives them (status 1: no line of the file is received or invoiced
// in full), the counters stored once, the file removed (raw). XmlImport/N: an XML
// order file of N orders of four lines checked, written one transaction per
// order with its totals and taken out of the file (layer); against the file read
// through the XML reader, one transaction per order (its header, its lines,
// its totals) as the import's rules make each order, and the emptied file
// written (raw). Each run starts from a fresh copy of the company's data
// folder with the file beside its store; both sides must end with the same
// orders, lines, counters and file, column by column.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "bench/CompanyFolders.h"
#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/XmlOrderFile.h"
#include "orders/LineHostCodes.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/OpenedImportFile.h"
#include "tests/support/TestSupport.h"

namespace {

using bench::storeOf;
using bench::tableOf;

constexpr int kLinesPerOrder = 10;
constexpr int kXmlLinesPerOrder = 4;
const QString kCsvFile = QStringLiteral("orders.txt");
const QString kXmlFile = QStringLiteral("orders.xml");

QString fileIn(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// The file of `count` (lines or orders) that write gives, beside the store
// of folder.
void writeFile(const QString& folder, const QString& name, const QByteArray& text)
{
    QFile file(fileIn(folder, name));
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

QByteArray csvOrders(int lines)
{
    QByteArray text;
    for (int line = 0; line < lines; ++line) {
        if (line % kLinesPerOrder == 0)
            text += "C,,0,Bench order,ACME,\r\n";
        text += QStringLiteral("CI,,,Item %1,,,text,,,,,,,3,2.5,EA,0\r\n").arg(line).toUtf8();
    }
    return text;
}

QByteArray xmlOrders(int orders)
{
    QByteArray text = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<QzExport>\n";
    for (int order = 0; order < orders; ++order) {
        text += "<order><Hsupplier>ACME</Hsupplier><Hpodesc>Bench order</Hpodesc>";
        for (int line = 0; line < kXmlLinesPerOrder; ++line)
            text += QStringLiteral("<orderdetail><Ddescription>Item %1</Ddescription><Dorigqtyordered>3"
                                   "</Dorigqtyordered><Dunitrate>2.5</Dunitrate><Dunitofmeasure>EA"
                                   "</Dunitofmeasure></orderdetail>")
                        .arg(order * kXmlLinesPerOrder + line)
                        .toUtf8();
        text += "</order>\n";
    }
    return text + "</QzExport>\n";
}

bench::PreparedFolders csvFolders(
    [](const QString& folder, int lines) { writeFile(folder, kCsvFile, csvOrders(lines)); });
bench::PreparedFolders xmlFolders(
    [](const QString& folder, int orders) { writeFile(folder, kXmlFile, xmlOrders(orders)); });

// The orders, their lines, the counters and the record of what was taken
// (forgotten by the end of a run that went through, so the raw sides write
// none), what is left of the file, and whether it is left at all.
QString endState(const QString& folder, const QString& file)
{
    QFile left(fileIn(folder, file));
    const bool exists = left.open(QIODevice::ReadOnly);
    return bench::StoreRows(folder, { "poheader", "podetail", "poctrl", "implines" }) + QStringLiteral("\n") + file
        + (exists ? QStringLiteral(": ") + QString::fromUtf8(left.readAll()) : QStringLiteral(" removed"));
}

// The CSV import as the window runs it: the check, the file's removal
// checked before anything is written, the rejects kept, the writes, the
// completed orders marked and the file removed (with the record that it was
// taken forgotten, a commit of its own).
// left: why the file was left, if it was.
[[gnu::noinline]] QStringList layerCsvImport(CsvOrderImport& import, const QString& path, QString& left)
{
    import.Check(path);
    if (import.AcceptedOrders() > 0)
        import.CheckFileCanGo();
    import.KeepRejects();
    const QStringList written = import.Write();
    import.MarkCompletedOrders(written);
    if (!written.isEmpty())
        left = import.RemoveFile();
    return written;
}

void csvLayer(benchmark::State& state, const QString& folder)
{
    const bench::CompanyDataOn data(folder);
    CsvOrderImport import(*QZDM);
    state.ResumeTiming();
    QString left;
    const QStringList written = layerCsvImport(import, fileIn(folder, kCsvFile), left);
    state.PauseTiming();
    if (written.size() != state.range(0) / kLinesPerOrder)
        state.SkipWithError("the import wrote another number of orders");
    else if (!left.isEmpty())
        state.SkipWithError(left.toStdString().c_str());
}

// The XML import as the dialog runs it the first time: the check, one
// transaction per order with its totals, the written orders taken out of
// the file (the dialog totals again only the orders of its earlier runs).
[[gnu::noinline]] QStringList layerXmlImport(XmlOrderImport& import, const QString& path)
{
    import.Check(path);
    const QStringList written = import.Write();
    import.RemoveWrittenOrders();
    return written;
}

void xmlLayer(benchmark::State& state, const QString& folder)
{
    const bench::CompanyDataOn data(folder);
    XmlOrderImport import(*QZDM);
    state.ResumeTiming();
    const QStringList written = layerXmlImport(import, fileIn(folder, kXmlFile));
    state.PauseTiming();
    if (written.size() != state.range(0))
        state.SkipWithError("the import wrote another number of orders");
}

// An order as the raw side reads it from either file.
struct RawOrder {
    QString description, vendor;
    struct Line {
        QString description, unit;
        double quantity = 0, rate = 0;
    };
    std::vector<Line> lines;
};

// What the raw side works out once per run, as the import's own look-ups do:
// the vendor's name and address, the account and tax of a line without job,
// item or location of that vendor, and the counters.
struct RawFacts {
    QString vendorName, address1, address2, address3;
    QString account, taxGroup;
    double taxRate = 0;
};

// xml: the XML import's tax group of a line is the company's default; the
// CSV import's is the one the rules give the line.
RawFacts rawFacts(const QString& vendor, bool xml)
{
    RawFacts facts;
    facts.vendorName = HostVendorName(vendor).left(30);
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    if (vendors.Locate(QStringLiteral("VENDOR"), vendor, {})) {
        const auto v = [&vendors](const char* name) { return fieldaccess::text(vendors, name).trimmed(); };
        facts.address1 = v("VADDR1").left(30);
        facts.address2 = v("VADDR2").left(30);
        facts.address3 = QString(v("VCITY") + u' ' + v("VSTATE") + u' ' + v("VZIP")).left(30);
    }
    facts.account = DefaultGLAccount({}, {}, {}, {}, {}, {}, {}, {}, vendor);
    if (TaxInUse()) {
        facts.taxGroup
            = xml ? CtlDefaultTaxGroup : DefaultTaxGroup({}, {}, {}, {}, {}, {}, vendor, CtlDefaultLocation);
        facts.taxRate = facts.taxGroup.trimmed().isEmpty() ? 0 : HostTaxGroupRate(facts.taxGroup).value_or(0);
    }
    return facts;
}

// A money value as its field keeps it: two decimals, halves away from zero.
double asStored(double value) { return std::round(value * 100) / 100; }

// The raw side's statements and counters on one store.
class RawOrderWriter final {
public:
    explicit RawOrderWriter(db::SqlConnection& sql)
        : sql_(sql)
        , csvHeader_(sql.cached(QStringLiteral(
              "INSERT INTO %1 (ponumber, committed, postatus, potype, stocklocation, srcecurrratedate, "
              "srcecurrrate, datestamp, operator, podesc, supplier, podate, supname, supadd1, supadd2, "
              "supadd3, poorigamount, porevisedamt, taxgroup, taxtotal) VALUES (?1, 0, 1, '1', ?2, ?3, "
              "1, ?3, ?4, ?5, ?6, ?3, ?7, ?8, ?9, ?10, ?11, ?11, ?12, ?13)")
                                    .arg(tableOf(sql, "poheader"))))
        , xmlHeader_(sql.cached(QStringLiteral(
              "INSERT INTO %1 (ponumber, committed, postatus, potype, stocklocation, podesc, supplier, "
              "podate, deliverydate, supname, supadd1, supadd2, supadd3, poorigamount, porevisedamt, "
              "taxgroup, taxtotal) VALUES (?1, 0, 1, '1', ?2, ?5, ?6, ?3, ?3, ?7, ?8, ?9, ?10, ?11, "
              "?11, ?12, ?13)")
                                    .arg(tableOf(sql, "poheader"))))
        , line_(sql.cached(QStringLiteral(
              "INSERT INTO %1 (polineno, ponumber, description, shortdescription, origqtyordered, "
              "revqtyordered, unitrate, unitofmeasure, conversionfactor, unitsinsum, glaccount, "
              "origextendedvalue, revextendedvalue, completed, taxgroup, taxamount, revtaxamount, "
              "taxrate) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 1, ?5, ?8, ?9, ?9, 0, ?10, ?11, ?11, ?12)")
                               .arg(tableOf(sql, "podetail"))))
        , taken_(sql.cached(
              QStringLiteral("SELECT 1 FROM %1 WHERE ponumber = ?1 COLLATE NOCASE UNION ALL SELECT 1 FROM "
                             "%2 WHERE ponumber = ?1 COLLATE NOCASE")
                  .arg(tableOf(sql, "poheader"), tableOf(sql, "HistPOH"))))
    {
    }

    // The order counter and the line counter, read once, and the line
    // numbers of every line the run writes taken from it at once.
    void readCounters(qint64 lines)
    {
        db::StatementScope read(sql_.cached(
            QStringLiteral("SELECT ponextno, ponextlineno FROM %1").arg(tableOf(sql_, "poctrl"))));
        read->step();
        lastOrder_ = std::max<qint64>(read->columnInt(0), 1) - 1;
        nextLine_ = read->columnInt(1) + 1;
        lastLine_ = read->columnInt(1) + lines;
    }
    void storeCounters()
    {
        db::StatementScope store(sql_.cached(
            QStringLiteral("UPDATE %1 SET ponextno = ?1, ponextlineno = ?2").arg(tableOf(sql_, "poctrl"))));
        store->bindInt(1, lastOrder_);
        store->bindInt(2, lastLine_);
        store->step();
    }

    // The order with its lines under the next free number; its lines' value
    // and tax make its totals. xml: as the XML import writes a header (no
    // currency or operator stamp, delivery on the order's day).
    void write(const RawOrder& order, const RawFacts& facts, bool xml, qint64 today)
    {
        QByteArray number;
        for (;;) {
            number = QByteArray::number(++lastOrder_).rightJustified(6, '0').right(6);
            db::StatementScope taken(taken_);
            taken->bindText(1, number);
            if (!taken->step())
                break;
        }
        double value = 0, tax = 0;
        for (const RawOrder::Line& line : order.lines) {
            const double extended = line.quantity * line.rate;
            const double lineTax
                = facts.taxGroup.trimmed().isEmpty() ? 0 : RoundCurrency(extended * facts.taxRate / 100);
            const double storedTax = asStored(lineTax);
            db::StatementScope insert(line_);
            insert->bindInt(1, nextLine_++);
            insert->bindText(2, number);
            insert->bindString(3, line.description);
            // The file keeps no blanks at the end of a text.
            insert->bindString(4, line.description.left(29).trimmed());
            insert->bindDouble(5, line.quantity);
            insert->bindDouble(6, line.rate);
            insert->bindString(7, line.unit.left(10));
            insert->bindString(8, facts.account);
            insert->bindDouble(9, extended);
            insert->bindString(10, facts.taxGroup);
            insert->bindDouble(11, storedTax);
            insert->bindDouble(12, facts.taxGroup.trimmed().isEmpty() ? 0 : facts.taxRate);
            insert->step();
            value += extended;
            tax += xml ? storedTax : lineTax;
        }
        db::StatementScope insert(xml ? xmlHeader_ : csvHeader_);
        insert->bindText(1, number);
        insert->bindString(2, CtlDefaultLocation);
        insert->bindInt(3, today);
        insert->bindString(4, UserID);
        insert->bindString(5, order.description);
        insert->bindString(6, order.vendor);
        insert->bindString(7, facts.vendorName);
        insert->bindString(8, facts.address1);
        insert->bindString(9, facts.address2);
        insert->bindString(10, facts.address3);
        insert->bindDouble(11, RoundCurrency(value));
        insert->bindString(12, TaxInUse() ? CtlDefaultTaxGroup : QString());
        insert->bindDouble(13, TaxInUse() ? asStored(RoundCurrency(tax)) : 0.0);
        insert->step();
    }

private:
    db::SqlConnection& sql_;
    db::SqlStatement& csvHeader_;
    db::SqlStatement& xmlHeader_;
    db::SqlStatement& line_;
    db::SqlStatement& taken_;
    qint64 lastOrder_ = 0, nextLine_ = 0, lastLine_ = 0;
};

// The least work giving the CSV import's end state: the file read and split
// once, the facts worked out once, one transaction.
[[gnu::noinline]] void rawCsvImport(db::SqlConnection& sql, RawOrderWriter& writer, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    std::vector<RawOrder> orders;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        if (fields.value(0) == "C") {
            orders.push_back({ QString::fromUtf8(fields.value(3)), QString::fromUtf8(fields.value(4)), {} });
            continue;
        }
        orders.back().lines.push_back({ QString::fromUtf8(fields.value(3) + ' ' + fields.value(6)),
            QString::fromUtf8(fields.value(15)), fields.value(13).toDouble(), fields.value(14).toDouble() });
    }
    const RawFacts facts = rawFacts(orders.front().vendor, false);
    const qint64 today = QDate::currentDate().toJulianDay();
    qint64 lines = 0;
    for (const RawOrder& order : orders)
        lines += qint64(order.lines.size());
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer.readCounters(lines);
    for (const RawOrder& order : orders)
        writer.write(order, facts, false, today);
    writer.storeCounters();
    sql.exec(QStringLiteral("COMMIT"));
    // The orders are in: the file has served.
    QFile::remove(path);
}

void csvRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    RawOrderWriter writer(sql);
    state.ResumeTiming();
    rawCsvImport(sql, writer, fileIn(folder, kCsvFile));
    state.PauseTiming();
}

// The least work giving the XML import's end state: the file read once,
// the facts worked out once, a transaction per order, the emptied file.
[[gnu::noinline]] void rawXmlImport(db::SqlConnection& sql, RawOrderWriter& writer, const QString& path)
{
    std::vector<RawOrder> orders;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&file);
        QString value;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                value.clear();
                const QStringView name = xml.name();
                if (name == u"order")
                    orders.emplace_back();
                else if (name == u"orderdetail")
                    orders.back().lines.emplace_back();
            } else if (token == QXmlStreamReader::Characters) {
                value = xml.text().toString();
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringView name = xml.name();
                if (name == u"Hsupplier")
                    orders.back().vendor = value;
                else if (name == u"Hpodesc")
                    orders.back().description = value;
                else if (name == u"Ddescription")
                    orders.back().lines.back().description = value;
                // A scope of work given follows the description.
                else if (name == u"Dscopeofwork" && !value.trimmed().isEmpty())
                    orders.back().lines.back().description += u' ' + value;
                else if (name == u"Dorigqtyordered")
                    orders.back().lines.back().quantity = value.toDouble();
                else if (name == u"Dunitrate")
                    orders.back().lines.back().rate = value.toDouble();
                else if (name == u"Dunitofmeasure")
                    orders.back().lines.back().unit = value;
            }
        }
    }
    const RawFacts facts = rawFacts(orders.front().vendor, true);
    const qint64 today = QDate::currentDate().toJulianDay();
    qint64 lines = 0;
    for (const RawOrder& order : orders)
        lines += qint64(order.lines.size());
    // The first order's transaction takes the line numbers of the run.
    bool first = true;
    for (const RawOrder& order : orders) {
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (std::exchange(first, false))
            writer.readCounters(lines);
        writer.write(order, facts, true, today);
        writer.storeCounters();
        sql.exec(QStringLiteral("COMMIT"));
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<QzExport/>\n");
}

void xmlRaw(benchmark::State& state, const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    RawOrderWriter writer(sql);
    state.ResumeTiming();
    rawXmlImport(sql, writer, fileIn(folder, kXmlFile));
    state.PauseTiming();
}

const bool registered = [] {
    // Each run imports a fresh copy of its file, made moments before: taken
    // at once, as a file that has stood still is, the wait left unmeasured.
    OpenedImportFile::QuietPeriod = {};
    bench::registerPair({ "Import", bench::bySize([](int lines) { return csvFolders.fresh(lines); }),
        csvLayer, csvRaw, [](const QString& folder) { return endState(folder, kCsvFile); },
        bench::sizes({ 1000, 10000, 100000 }) });
    bench::registerPair(
        { "XmlImport", bench::bySize([](int orders) { return xmlFolders.fresh(orders); }), xmlLayer, xmlRaw,
            [](const QString& folder) { return endState(folder, kXmlFile); }, bench::sizes({ 100, 1000, 10000, 25000 }) });
    return true;
}();
}

int main(int argc, char** argv)
{
    testsupport::isolateSettings();
    return bench::runPostings(argc, argv, [] { bench::sampleCompany(); });
}
