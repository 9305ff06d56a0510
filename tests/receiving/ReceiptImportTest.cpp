// The receipt import on the sample company: the field reader, the table of
// the import's cases (grouping, sorting, checks and their explanations, the
// rejects written back), hostile files, the stock step and the invoice
// records, a posting that fails on the second receipt of a file, numbering
// that runs out, a second process importing the same file meanwhile, and
// runs killed at several points whose rerun imports no line twice.
#include "receiving/ReceiptImport.h"
#include "data/ImportFileFields.h"
#include "data/ImportedLines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <sys/wait.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/TaxDistribution.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;

namespace importtests {

using fieldaccess::fieldOf;

const QString anchor = QStringLiteral("ANCHOR-1/2");

// The rows of file whose field holds value (all rows when name is null), as maps.
std::vector<QVariantMap> importRows(const char* file, const char* name = nullptr, const QString& value = {})
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.Open();
    std::vector<QVariantMap> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        if (name != nullptr && table.FieldByName(QLatin1String(name)).AsString().trimmed() != value)
            continue;
        QVariantMap row;
        for (const QString& n : table.FieldNames())
            row[n.toLower()] = table.FieldByName(n).Value();
        rows.push_back(row);
    }
    return rows;
}

double importNumber(const char* file, const char* keyField, const QString& key, const char* field)
{
    const auto rows = importRows(file, keyField, key);
    return rows.empty() ? 0.0 : rows.front().value(QLatin1String(field)).toDouble();
}

double anchorsAtMain(const char* field)
{
    for (const QVariantMap& row : importRows("itemlocs", "itemcode", anchor))
        if (row.value(QStringLiteral("location")).toString().trimmed() == QLatin1String("MAIN"))
            return row.value(QLatin1String(field)).toDouble();
    return 0;
}

class ReceiptImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dateFormat_ = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        file = testsupport::freshDir(QStringLiteral("import")) + QStringLiteral("/receipts.csv");
        addOrders();
    }
    // P-100: a stock line of anchors (10 boxes of 10 for 100.00) and a job
    // line (20 at 10.00); P-200 one job line; P-300 is Brighton's; P-400 not
    // committed; P-500 closed; P-600 a blanket order used below its blanket
    // amount.
    void addOrders()
    {
        order("P-100", "ACME");
        stockLine("P-100", 1, 9101);
        jobLine("P-100", 2, 9102);
        order("P-200", "ACME");
        jobLine("P-200", 1, 9201);
        order("P-300", "BRIGHTON");
        jobLine("P-300", 1, 9301);
        order("P-400", "ACME", 1);
        jobLine("P-400", 1, 9401);
        order("P-500", "ACME", 5);
        jobLine("P-500", 1, 9501);
        order("P-600", "ACME", 2, "2", 1000.0);
        jobLine("P-600", 1, 9601);
    }
    // The orders as addOrders makes them and no receipt or invoice, for a
    // case after another on the same company (the stock keeps what came in).
    void freshOrders()
    {
        for (const char* name : { "poheader", "podetail", "recheader", "recdetail", "rectrans", "apinhead",
                 "apindetail", "apintrans" }) {
            TtbTable table(&QZDM->KQDATA);
            table.SetTableName(QLatin1String(name));
            table.Open();
            table.EmptyTable();
        }
        addOrders();
    }
    void TearDown() override
    {
        FaultInjection::Clear();
        FormatSettings::SetShortDateFormat(dateFormat_);
        SetTaxInUse(taxInUse_);
        EXPECT_EQ(script.failures(), QStringList());
    }
    void order(
        const QString& number, const char* vendor, int status = 2, const char* type = "1", double blanket = 0)
    {
        appendRow("poheader",
            { { "ponumber", number }, { "supplier", QString::fromLatin1(vendor) },
                { "supname", QString(QStringLiteral("Name of ") + QLatin1String(vendor)) },
                { "potype", QString::fromLatin1(type) }, { "postatus", status }, { "committed", status != 1 },
                { "porevisedamt", 300.0 }, { "blanketamt", blanket }, { "stocklocation", "MAIN" },
                { "approvalID", "APPR" } });
    }
    void stockLine(const QString& number, int poline, int id)
    {
        appendRow("podetail",
            { { "ponumber", number }, { "polineno", id }, { "poline", poline }, { "itemcode", anchor },
                { "location", "MAIN" }, { "unitofmeasure", "BOX" }, { "conversionfactor", 10.0 },
                { "revqtyordered", 10.0 }, { "unitsinsum", 100.0 }, { "revextendedvalue", 100.0 },
                { "unitrate", 10.0 }, { "glaccount", "14000" },
                { "description", "Anchors 1/2 in, galvanised, box of 10" } });
    }
    void jobLine(const QString& number, int poline, int id)
    {
        appendRow("podetail",
            { { "ponumber", number }, { "polineno", id }, { "poline", poline }, { "job", "JOB" },
                { "unitofmeasure", "EA" }, { "conversionfactor", 1.0 }, { "revqtyordered", 20.0 },
                { "unitsinsum", 20.0 }, { "revextendedvalue", 200.0 }, { "unitrate", 10.0 },
                { "glaccount", "51000" }, { "description", "Grease" } });
    }
    void writeFile(const QStringList& lines)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& line : lines)
            out.write((line + QStringLiteral("\r\n")).toUtf8());
    }
    QStringList fileLines() const
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return { QStringLiteral("<no file>") };
        QStringList lines = QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    ReceiptImportResult run(ReceiptImportOptions options = {})
    {
        options.fileName = file;
        ReceiptImport import(*QZDM);
        return import.Run(options);
    }
    // The receipt lines of a receipt, by order line.
    std::vector<QVariantMap> receiptLines(const QString& receipt)
    {
        return importRows("rectrans", "recnumber", receipt);
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QString file;
    QString dateFormat_;
    bool taxInUse_ = false;
};

TEST(SplitCsvField, SplitsOnCommasAndKeepsQuotedCommas)
{
    const QString longTail = QString(300, QLatin1Char('x'));
    const struct {
        QString line;
        int field;
        QString value;
    } cases[] = {
        { "A100,ACME,03/02/2026", 2, "ACME" },
        { "A100,ACME,03/02/2026", 3, "03/02/2026" },
        { "A100,ACME", 5, "" },
        { "\"A,100\",ACME", 1, "A,100" },
        { "\"A,100\",ACME", 2, "ACME" },
        { "A100,\"ACME\"", 2, "ACME" },
        // A quote inside a field is kept; an empty quoted field is empty.
        { "A1\"00,ACME", 1, "A1\"00" },
        { "\"\",ACME", 1, "" },
        { "A100,,x", 2, "" },
        // Far beyond 255 characters the fields are read in full.
        { longTail + ",B,C", 1, longTail },
        { longTail + ",B,C", 3, "C" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCsvField(c.line, c.field), c.value)
            << c.line.left(40).toStdString() << " #" << c.field;
        // The line walked once reads every field, and field 0, as the walk to each does.
        const CsvFieldSpans fields(c.line);
        for (int field = 0; field <= 6; ++field)
            EXPECT_EQ(fields(field), SplitCsvField(c.line, field)) << c.line.left(40).toStdString() << " #" << field;
    }
}

TEST(ReceiptImportMessages, ClosingMessageCountsTheReceiptsAndTheRejects)
{
    EXPECT_EQ(ImportClosingMessage(3, 0), QStringLiteral("3 receipts were imported and posted."));
    EXPECT_EQ(ImportClosingMessage(1, 0), QStringLiteral("1 receipt was imported and posted."));
    EXPECT_EQ(ImportClosingMessage(0, 2),
        QStringLiteral("0 receipts were imported and posted.\r2 lines were rejected and have been written back to "
                       "the original import file complete with explanations."));
}

// The cases of the import, each on the orders as SetUp makes them: the file, the
// options, how many receipts with how many lines each, and the file
// afterwards (each reject followed by its explanations).
struct ImportCase {
    const char* name;
    QStringList lines;
    ReceiptImportOptions options;
    std::vector<int> linesPerReceipt;
    QStringList after;
};

const QString acme = QStringLiteral(",ACME,03/02/2026,");
const QString padding(260, QLatin1Char(' '));
const ReceiptImportOptions closedRejected { {}, kImportAsDeliveryDockets, false, true };
const ReceiptImportOptions overValueRejected { {}, kImportAsDeliveryDockets, true, false };
const ReceiptImportOptions asInvoices { {}, kImportAsInvoices, false, false };

const ImportCase importCases[] = {
    { "TwoLinesOfOneReferenceThenASecondReceipt",
        { "A100" + acme + "P-100,2,5,10,,,", "A100" + acme + "P-100,1,1,10,,,",
            "A101" + acme + "P-200,1,1,10,,," },
        {}, { 2, 1 }, {} },
    { "IdenticalLinesAndLinesDifferingInCaseReadOnce",
        { "A100" + acme + "P-100,2,5,10,,,", "A100" + acme + "P-100,2,5,10,,,",
            "a100" + acme + "p-100,2,5,10,,," },
        {}, { 1 }, {} },
    { "ScatteredLinesOfOneReferenceFormOneReceipt",
        { "A100" + acme + "P-100,2,5,10,,,", "B200" + acme + "P-200,1,1,10,,,",
            "A100" + acme + "P-100,1,1,10,,," },
        {}, { 2, 1 }, {} },
    // A reference is a key: blanks around it make no second receipt, nor
    // (as invoices) a second invoice of the same delivery.
    { "ReferencesDifferingOnlyByBlanksFormOneReceipt",
        { "A100" + acme + "P-100,2,5,10,,,", "A100 " + acme + "P-100,1,1,10,,,", " A100" + acme + "P-200,1,1,10,,," },
        {}, { 3 }, {} },
    { "ReferencesDifferingOnlyByBlanksFormOneInvoice",
        { "A100" + acme + "P-100,2,5,10,,,", "A100 " + acme + "P-100,1,1,10,,,", " A100" + acme + "P-200,1,1,10,,," },
        asInvoices, { 3 }, {} },
    { "APositionBeyond255CharactersIsRead", { "A100" + acme + padding + "P-200,1,1,10,,," }, {}, { 1 }, {} },
    { "UnknownVendorAndBadDateSideBySide", { "A100,NOBODY,13/45/2026,P-200,1,1,10,,," }, {}, {},
        { "A100,NOBODY,13/45/2026,P-200,1,1,10,,,",
            "Invalid Vendor :Invalid Receipt Date :Vendor not consistant with the PONumber :" } },
    { "EveryCheckOfOrderLineAndNumbers",
        { ",ACME,03/02/2026,P-999,1,1,10,,,", "A1" + acme + "P-400,1,1,10,,,",
            "A2" + acme + "P-300,x,q,r,a,t,z", "A3" + acme + "P-200,7,1,10,,," },
        {}, {},
        { ",ACME,03/02/2026,P-999,1,1,10,,,",
            "Blank Reference Field :Invalid PONumber :Invalid PO Line Number :",
            "A1" + acme + "P-400,1,1,10,,,", " Order is not committed :", "A2" + acme + "P-300,x,q,r,a,t,z",
            "Vendor not consistant with the PONumber :Invalid PO Line Number :Invalid Qty :Invalid Rate :"
            "Invalid Amount :Invalid Tax :Invalid Retainage :",
            "A3" + acme + "P-200,7,1,10,,,", "Invalid PO Line Number :" } },
    { "ClosedOrderRejectedWithTheOption", { "A1" + acme + "P-500,1,1,10,,," }, closedRejected, {},
        { "A1" + acme + "P-500,1,1,10,,,", " Order is closed :" } },
    { "ClosedOrderTakenWithoutTheOption", { "A1" + acme + "P-500,1,1,10,,," }, {}, { 1 }, {} },
    { "AmountOverOutstandingGivenInTheFileWithTheOption",
        { "A1" + acme + "P-200,1,1,10,250,,", "A2" + acme + "P-100,2,30,10,,," }, overValueRejected, { 1 },
        { "A1" + acme + "P-200,1,1,10,250,,", "Amount exceeds outstanding order value :" } },
    { "AmountOverOutstandingWithoutTheOption", { "A1" + acme + "P-200,1,1,10,250,," }, {}, { 1 }, {} },
    { "ADateWithTheOtherSeparator", { "A1,ACME,03-02-2026,P-200,1,1,10,,," }, {}, { 1 }, {} },
    { "EveryLineRejectedPostsNothing", { "A1,ACME,03/02/2026,P-999,1,1,10,,," }, {}, {},
        { "A1,ACME,03/02/2026,P-999,1,1,10,,,", "Invalid PONumber :Invalid PO Line Number :" } },
};

TEST_F(ReceiptImportTest, TheImportTable)
{
    for (const ImportCase& c : importCases) {
        SCOPED_TRACE(c.name);
        freshOrders();
        writeFile(c.lines);
        const ReceiptImportResult result = run(c.options);
        EXPECT_EQ(fileLines(), c.after);
        EXPECT_EQ(result.rejected, c.after.size() / 2);
        ASSERT_EQ(result.receipts.size(), qsizetype(c.linesPerReceipt.size()));
        EXPECT_EQ(importRows("recheader").size(), c.linesPerReceipt.size());
        for (size_t i = 0; i < c.linesPerReceipt.size(); ++i) {
            const QString receipt = result.receipts.at(qsizetype(i));
            EXPECT_EQ(int(receiptLines(receipt).size()), c.linesPerReceipt[i]);
            EXPECT_TRUE(importRows("recheader", "recnumber", receipt).front().value("posted").toBool());
        }
        // The other separator was for this run only.
        EXPECT_EQ(FormatSettings::ShortDateFormat(), QStringLiteral("MM/dd/yyyy"));
    }
}

TEST_F(ReceiptImportTest, AQuotedReferenceAndAComputedAmount)
{
    writeFile({ "\"A,100\",ACME,03/02/2026,P-200,1,10,5.5,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 1);
    const QVariantMap header = importRows("recheader", "recnumber", result.receipts.at(0)).front();
    EXPECT_EQ(header.value("reference").toString(), QStringLiteral("A,100"));
    EXPECT_EQ(header.value("recvalue").toDouble(), 55.0);
    EXPECT_EQ(header.value("vendorname").toString(), QStringLiteral("Name of ACME"));
    EXPECT_EQ(header.value("type").toInt(), kImportAsDeliveryDockets);
    const QVariantMap line = receiptLines(result.receipts.at(0)).front();
    EXPECT_EQ(line.value("valuereceived").toDouble(), 55.0);
    EXPECT_EQ(line.value("approvalid").toString(), QStringLiteral("APPR"));
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "valuereceived"), 55.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "qtyrecd"), 10.0);
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-200", "postatus"), 4.0);
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-200", "poreceivedamount"), 55.0);
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-200", "claimid"), 1.0);
}

TEST_F(ReceiptImportTest, CompletedLinesCompleteTheOrderButABlanketBelowItsAmountStaysOpen)
{
    writeFile({ "A1,ACME,03/02/2026,P-200,1,20,10,,,", "A2,ACME,03/02/2026,P-600,1,20,10,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 2);
    EXPECT_TRUE(importRows("podetail", "polineno", "9201").front().value("completed").toBool());
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-200", "postatus"), 5.0);
    EXPECT_TRUE(importRows("podetail", "polineno", "9601").front().value("completed").toBool());
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-600", "postatus"), 4.0);
}

TEST_F(ReceiptImportTest, StockLinesTakeTheStockStepWithoutANegativeLayer)
{
    const double onHand = anchorsAtMain("qtyonhand");
    const double onOrder = anchorsAtMain("qtyonorder");
    size_t layers = 0;
    for (const QVariantMap& row : importRows("icvtrans", "itemcode", anchor))
        layers += row.value("trantype").toInt() == 1 ? 1 : 0;
    // 5 boxes of 10 in; then 2 boxes back on a receipt of its own.
    writeFile({ "A1,ACME,03/02/2026,P-100,1,5,10,,,", "A2,ACME,03/03/2026,P-100,1,-2,10,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 2);
    EXPECT_EQ(anchorsAtMain("qtyonhand"), onHand + 30);
    EXPECT_EQ(anchorsAtMain("qtyonorder"), onOrder - 30);
    const auto stock = importRows("ictrans", "itemcode", anchor);
    ASSERT_GE(stock.size(), 2u);
    for (const QVariantMap& row : stock)
        if (row.value("referenceno").toString().trimmed() == result.receipts.at(0)) {
            EXPECT_EQ(row.value("kqupdate").toString(), QStringLiteral("T"));
            EXPECT_EQ(row.value("transactiontype").toInt(), 1);
            EXPECT_EQ(row.value("quantity").toDouble(), 50.0);
        }
    // One new layer of 50; the 20 back were drawn from the layers, not put into a negative one.
    size_t newLayers = 0;
    for (const QVariantMap& row : importRows("icvtrans", "itemcode", anchor))
        if (row.value("trantype").toInt() == 1) {
            ++newLayers;
            EXPECT_GE(row.value("origqty").toDouble(), 0.0);
        }
    EXPECT_EQ(newLayers, layers + 1);
    EXPECT_NE(receiptLines(result.receipts.at(1)).front().value("ictranid").toInt(), 0);
}

// The file takes order lines 1, 10, 2 in that order (as text); the stock
// step numbers their stock transactions in the order lines' order, and each
// receipt line names its own, the first receipt of the run or a later one.
TEST_F(ReceiptImportTest, EachLineNamesItsOwnStockTransactionWhateverOrderTheFileTakesThemIn)
{
    order("P-700", "ACME");
    for (const int poline : { 1, 2, 10 })
        stockLine("P-700", poline, 9700 + poline);
    writeFile({ "A1,ACME,03/02/2026,P-100,1,1,10,,,", "A2,ACME,03/02/2026,P-700,1,1,10,,,",
        "A2,ACME,03/02/2026,P-700,10,3,10,,,", "A2,ACME,03/02/2026,P-700,2,2,10,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 2);
    for (const QString& receipt : result.receipts) {
        QMap<qint64, QVariantMap> stock;
        for (const QVariantMap& row : importRows("ictrans", "referenceno", receipt))
            stock.insert(row.value("counter").toLongLong(), row);
        std::map<int, qint64> counterOfOrderLine;
        for (const QVariantMap& line : receiptLines(receipt)) {
            SCOPED_TRACE(line.value("poline").toInt());
            const auto own = stock.constFind(line.value("ictranid").toLongLong());
            ASSERT_NE(own, stock.cend());
            EXPECT_EQ(own->value("quantity").toDouble(), line.value("recqtyinsum").toDouble());
            counterOfOrderLine[line.value("polineno").toInt()] = own.key();
        }
        EXPECT_EQ(counterOfOrderLine.size(), std::size_t(stock.size()));
        qint64 before = 0;
        for (const auto& [orderLine, counter] : counterOfOrderLine) {
            EXPECT_GT(counter, before) << orderLine;
            before = counter;
        }
    }
}

// 11 boxes of the 10 ordered complete the line: nothing is left outstanding
// and exactly the 100 units on order come off order, as through the window.
TEST_F(ReceiptImportTest, AnOverReceiptTakesOffOrderOnlyWhatWasOnOrder)
{
    const double onOrder = anchorsAtMain("qtyonorder");
    const double itemOnOrder = importNumber("itmmastr", "itemcode", anchor, "quantityonorder");
    writeFile({ "A1,ACME,03/02/2026,P-100,1,11,10,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 1);
    const QVariantMap line = receiptLines(result.receipts.at(0)).front();
    EXPECT_TRUE(line.value("complete").toBool());
    EXPECT_EQ(line.value("recqtyinsum").toDouble(), 110.0);
    EXPECT_EQ(line.value("notrecqty").toDouble(), 0.0);
    EXPECT_EQ(anchorsAtMain("qtyonorder"), onOrder - 100);
    EXPECT_EQ(importNumber("itmmastr", "itemcode", anchor, "quantityonorder"), itemOnOrder - 100);
}

TEST_F(ReceiptImportTest, InvoicesAreWrittenWithTheSingleTaxSplit)
{
    appendRow("apinhead", { { "supplier", "ACME" }, { "invoiceno", "INV-9" } });
    writeFile({ "INV-9,ACME,03/02/2026,P-200,1,1,10,,,", "INV-10,ACME,03/02/2026,P-200,1,2,10,,4.5,",
        "INV-10,ACME,03/02/2026,P-100,1,1,10,,,7" });
    ReceiptImportOptions options;
    options.receiptType = kImportAsInvoices;
    const ReceiptImportResult result = run(options);
    EXPECT_EQ(fileLines(),
        QStringList({ "INV-9,ACME,03/02/2026,P-200,1,1,10,,,", "Invoice already exists for this Vendor :" }));
    ASSERT_EQ(result.receipts.size(), 1);
    const QString receipt = result.receipts.at(0);
    const auto invoice = importRows("apinhead", "invoiceno", "INV-10");
    ASSERT_EQ(invoice.size(), 1u);
    EXPECT_TRUE(invoice.front().value("posted").toBool());
    EXPECT_EQ(invoice.front().value("recvalue").toDouble(), 30.0);
    EXPECT_EQ(invoice.front().value("tax").toDouble(), 4.5);
    EXPECT_EQ(invoice.front().value("retention").toDouble(), 7.0);
    EXPECT_EQ(invoice.front().value("invdate").toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(importRows("apindetail", "receiptno", receipt).size(), 1u);
    const bool liability = TaxLiabilityVendor(QStringLiteral("ACME"));
    const auto invoiceLines = importRows("apintrans", "receiptno", receipt);
    ASSERT_EQ(invoiceLines.size(), 2u);
    for (const QVariantMap& line : invoiceLines) {
        const double tax = line.value("tax").toDouble();
        EXPECT_EQ(line.value("taxac").toDouble(), liability ? 0.0 : tax);
        EXPECT_EQ(line.value("taxlb").toDouble(), liability ? tax : 0.0);
    }
    for (const QVariantMap& line : receiptLines(receipt)) {
        EXPECT_TRUE(line.value("confirmed").toBool());
        EXPECT_EQ(line.value("confirmedvalue").toDouble(), line.value("valuereceived").toDouble());
    }
}

// A clerk tells the imported lines apart by the order line's description, on
// the receipt and on the invoice made from it, cut to the 30 characters a
// receipt line holds as on a receipt entered by hand.
TEST_F(ReceiptImportTest, ImportedLinesCarryTheOrderLinesDescription)
{
    writeFile({ "INV-20,ACME,03/02/2026,P-100,1,1,10,,,", "INV-20,ACME,03/02/2026,P-100,2,2,10,,," });
    ReceiptImportOptions options;
    options.receiptType = kImportAsInvoices;
    const ReceiptImportResult result = run(options);
    ASSERT_EQ(result.receipts.size(), 1);
    const QString receipt = result.receipts.at(0);
    const auto descriptionsOf = [](const std::vector<QVariantMap>& rows) {
        QStringList descriptions;
        for (const QVariantMap& row : rows)
            descriptions << row.value("description").toString().trimmed();
        descriptions.sort();
        return descriptions;
    };
    const QStringList expected { "Anchors 1/2 in, galvanised, bo", "Grease" };
    EXPECT_EQ(descriptionsOf(receiptLines(receipt)), expected);
    EXPECT_EQ(descriptionsOf(importRows("apintrans", "receiptno", receipt)), expected);
}

// A failure inside the second receipt of a file, at several of its writes
// (numbering, building, posting): the first receipt stays posted, the second
// leaves no trace and its lines go back to the file with the reason.
TEST_F(ReceiptImportTest, AFailedSecondReceiptIsRolledBackWholeAndItsLinesRejected)
{
    script.answerEvery(QStringLiteral("An error occurred during posting"), DialogButton::Ok);
    const QStringList lines { "A1,ACME,03/02/2026,P-200,1,1,10,,,", "A2,ACME,03/02/2026,P-100,1,2,10,,,",
        "A2,ACME,03/02/2026,P-100,2,3,10,,," };
    for (const int write : { 1, 3, 6, 12, 16 }) {
        SCOPED_TRACE(write);
        freshOrders();
        writeFile(lines);
        const double onHand = anchorsAtMain("qtyonhand");
        ReceiptImportOptions options;
        options.fileName = file;
        ReceiptImport import(*QZDM);
        import.ReceiptCommitted = [write](const QString&) { FaultInjection::FailAtWrite(write);
    };
    const ReceiptImportResult result = import.Run(options);
    FaultInjection::Clear();
    ASSERT_EQ(result.receipts.size(), 1);
    EXPECT_EQ(result.rejected, 2);
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.at(0), lines.at(1));
    EXPECT_TRUE(after.at(1).startsWith(QStringLiteral("Receipt rolled back : ")))
        << after.at(1).toStdString();
    EXPECT_EQ(after.at(2), lines.at(2));
    EXPECT_EQ(importRows("recheader").size(), 1u);
    EXPECT_EQ(importRows("rectrans").size(), 1u);
    EXPECT_EQ(importRows("recdetail").size(), 1u);
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-100", "postatus"), 2.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9101", "qtyrecd"), 0.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9102", "valuereceived"), 0.0);
    EXPECT_EQ(anchorsAtMain("qtyonhand"), onHand);
    EXPECT_EQ(importNumber("poheader", "ponumber", "P-200", "postatus"), 4.0);
}
}

// A company's first receipt makes its line counters' record; rolled back,
// the record goes with it, and every later receipt of the run makes it
// again instead of failing on the record the rollback removed.
TEST_F(ReceiptImportTest, AFailedFirstReceiptOfACompanyRollsBackAlone)
{
    script.answerEvery(QStringLiteral("An error occurred during posting"), DialogButton::Ok);
    TtbTable counters(&QZDM->KQDATA);
    counters.SetTableName(QStringLiteral("apctl"));
    counters.Open();
    counters.EmptyTable();
    counters.Close();
    writeFile({ "A1,ACME,03/02/2026,P-200,1,1,10,,,", "B2,ACME,03/02/2026,P-200,1,1,10,,,",
        "C3,ACME,03/02/2026,P-200,1,1,10,,,", "D4,ACME,03/02/2026,P-200,1,1,10,,," });
    ReceiptImportOptions options;
    options.fileName = file;
    ReceiptImport import(*QZDM);
    // The first receipt's commit fails: the write after its only line.
    import.Progress = [](int processed, int) {
        if (processed == 1)
            FaultInjection::FailAtWrite(1);
    };
    const ReceiptImportResult result = import.Run(options);
    EXPECT_EQ(result.receipts.size(), 3);
    EXPECT_EQ(result.rejected, 1);
    EXPECT_EQ(importRows("recheader").size(), 3u);
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(after.at(0).startsWith(QStringLiteral("A1,"))) << after.at(0).toStdString();
}

TEST_F(ReceiptImportTest, AnItemMissingFromTheItemMasterRejectsItsReceipt)
{
    script.answerEvery(QStringLiteral("An error occurred during posting"), DialogButton::Ok);
    appendRow("podetail",
        { { "ponumber", "P-200" }, { "polineno", 9202 }, { "poline", 2 }, { "itemcode", "NO-SUCH-ITEM" },
            { "conversionfactor", 1.0 }, { "revqtyordered", 5.0 }, { "revextendedvalue", 50.0 },
            { "glaccount", "14000" } });
    writeFile({ "A1,ACME,03/02/2026,P-100,2,1,10,,,", "B1,ACME,03/02/2026,P-200,1,1,10,,,",
        "B1,ACME,03/02/2026,P-200,2,1,10,,," });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 1);
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), 4);
    EXPECT_TRUE(after.at(1).contains(QStringLiteral("NO-SUCH-ITEM"))) << after.at(1).toStdString();
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "valuereceived"), 0.0);
    EXPECT_EQ(script.messages().count(
                  QStringLiteral("An error occurred during posting and the database has been rolled back.")),
        1);
}

TEST_F(ReceiptImportTest, RefusalsBeforeTheRunWriteNothing)
{
    ReceiptImport import(*QZDM);
    const auto refusal = [&import](const QString& name) {
        try {
            ReceiptImportOptions options;
            options.fileName = name;
            import.Run(options);
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal({}), QStringLiteral("You must select an import file first."));
    EXPECT_EQ(refusal(file + QStringLiteral(".none")), QStringLiteral("Import file does not exist."));
    const QStringList lines { "A1,ACME,03/02/2026,P-200,1,1,10,,," };
    writeFile(lines);
    for (const int flag : { PostingFlag::SendOrders, PostingFlag::SendInvoices }) {
        ASSERT_TRUE(ClaimPostingFlag(*GFDM, flag));
        EXPECT_EQ(refusal(file),
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        ReleasePostingFlag(*GFDM, flag);
    }
    EXPECT_TRUE(importRows("recheader").empty());
    EXPECT_EQ(fileLines(), lines);
}
}

namespace importtests {

TEST_F(ReceiptImportTest, WhenEveryCandidateNumberIsTakenTheRunStopsAndKeepsItsLines)
{
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        control.Open();
        control.First();
        control.Edit();
        fieldOf(control, "nextreceiptno").SetAsInteger(1);
        control.Post();
        TtbTable receipts(&QZDM->KQDATA);
        receipts.SetTableName(QStringLiteral("recheader"));
        receipts.Open();
        TransactionGuard transaction(QZDM->KQDATA);
        for (int n = 1; n <= kImportReceiptNumberCandidates; ++n) {
            receipts.Append();
            fieldOf(receipts, "recnumber").SetAsString(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')));
            receipts.Post();
        }
        transaction.Commit();
    }
    const QStringList lines { "A1,ACME,03/02/2026,P-200,1,1,10,,,", "BAD,NOBODY,03/02/2026,P-200,1,1,10,,,",
        "A2,ACME,03/02/2026,P-100,2,1,10,,," };
    writeFile(lines);
    const ReceiptImportResult result = run();
    EXPECT_TRUE(result.receipts.isEmpty());
    EXPECT_TRUE(result.stopReason.contains(QStringLiteral("20000"))) << result.stopReason.toStdString();
    EXPECT_EQ(importRows("recheader").size(), size_t(kImportReceiptNumberCandidates));
    EXPECT_TRUE(importRows("rectrans").empty());
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "qtyrecd"), 0.0);
    // Nothing was imported: the file is as it was.
    EXPECT_EQ(fileLines(), lines);
}

}

namespace importtests {

TEST_F(ReceiptImportTest, RetentionFollowsTheLinesRuleWithItsTaxShareUnlessTheFileGivesOne)
{
    appendRow("poretrule", { { "retrulecode", "R2" }, { "parameter1", 2.5 } });
    for (const auto& [poline, id] : { std::pair { 2, 9202 }, std::pair { 3, 9203 } })
        appendRow("podetail",
            { { "ponumber", "P-200" }, { "polineno", id }, { "poline", poline }, { "job", "JOB" },
                { "conversionfactor", 1.0 }, { "revqtyordered", 20.0 }, { "revextendedvalue", 200.0 },
                { "retentioncode", "R2" }, { "glaccount", "51000" } });
    // 2.5 % of 100.00 is 2.50, and its share of the tax 10 % more; 4.00 given in the file stands.
    writeFile({ "A1,ACME,03/02/2026,P-200,2,10,10,,10,", "A1,ACME,03/02/2026,P-200,3,10,10,,10,4" });
    const ReceiptImportResult result = run();
    ASSERT_EQ(result.receipts.size(), 1);
    EXPECT_DOUBLE_EQ(importNumber("podetail", "polineno", "9202", "retheld"), 2.75);
    EXPECT_DOUBLE_EQ(importNumber("podetail", "polineno", "9203", "retheld"), 4.0);
    EXPECT_DOUBLE_EQ(importNumber("recheader", "recnumber", result.receipts.at(0), "retentionamt"), 6.75);
    EXPECT_DOUBLE_EQ(importNumber("recheader", "recnumber", result.receipts.at(0), "taxamount"), 20.0);
}

}

namespace importtests {

// A run killed for real (SIGKILL in a child process on the same company):
// in the middle of a receipt, right after the first and the second commit,
// in the last receipt, and after the file was rewritten while the lines
// taken were still recorded. The rerun imports every good line exactly once.
struct KillPoint {
    const char* name;
    // Killed once this many lines were processed (0: not so).
    int afterLine;
    // Killed right after this commit (0: not so).
    int afterCommit;
    // Killed once the file was rewritten.
    bool afterRewrite;
};

void PrintTo(const KillPoint& k, std::ostream* out) { *out << k.name; }

class ReceiptImportKilled : public ReceiptImportTest, public ::testing::WithParamInterface<KillPoint> { };

TEST_P(ReceiptImportKilled, TheRerunImportsNoLineTwice)
{
    const QStringList lines { "A1,ACME,03/02/2026,P-200,1,1,10,,,", "A2,ACME,03/02/2026,P-100,1,2,10,,,",
        "A2,ACME,03/02/2026,P-100,2,3,10,,,", "A3,ACME,03/02/2026,P-600,1,4,10,,,",
        "BAD,NOBODY,03/02/2026,P-100,2,3,10,,," };
    writeFile(lines);
    const KillPoint kill = GetParam();
    const int status = testsupport::statusOfKilledChild([this, &kill] {
        ReceiptImportOptions options;
        options.fileName = file;
        ReceiptImport import(*QZDM);
        int commits = 0;
        import.Progress = [&kill](int processed, int) {
            if (processed == kill.afterLine)
                raise(SIGKILL);
        };
        import.ReceiptCommitted = [&kill, &commits](const QString&) {
            if (++commits == kill.afterCommit)
                raise(SIGKILL);
        };
        import.FileWritten = [&kill] {
            if (kill.afterRewrite)
                raise(SIGKILL);
        };
        import.Run(options);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The killed run's flag: a dead workstation's flags are freed by the
    // session check; the child here was this process's own session.
    ReleasePostingFlag(*GFDM, PostingFlag::ImportReceipts);

    const ReceiptImportResult rerun = run();
    EXPECT_EQ(importRows("recheader").size(), 3u);
    EXPECT_EQ(importRows("rectrans").size(), 4u);
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "qtyrecd"), 1.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9101", "qtyrecd"), 2.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9102", "qtyrecd"), 3.0);
    EXPECT_EQ(importNumber("podetail", "polineno", "9601", "qtyrecd"), 4.0);
    // What is left is the rejected line with its explanation (after a kill
    // past the rewrite the rerun explains that file's lines once more).
    const QStringList after = fileLines();
    ASSERT_EQ(after.size(), kill.afterRewrite ? 4 : 2);
    EXPECT_EQ(rerun.rejected, kill.afterRewrite ? 2 : 1);
    EXPECT_EQ(after.at(0), lines.at(4));
    for (const QString& good : lines.mid(0, 4))
        EXPECT_FALSE(after.contains(good)) << good.toStdString();
    // Nothing of the runs is left on record.
    EXPECT_TRUE(importRows("implines").empty());
}

const KillPoint killPoints[] = {
    { "InTheMiddleOfAReceipt", 2, 0, false },
    { "RightAfterTheFirstCommit", 0, 1, false },
    { "RightAfterTheSecondCommit", 0, 2, false },
    { "InTheLastReceipt", 4, 0, false },
    { "AfterTheFileWasRewritten", 0, 0, true },
};

INSTANTIATE_TEST_SUITE_P(Killed, ReceiptImportKilled, ::testing::ValuesIn(killPoints),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });
}

namespace importtests {

// Files as a careless or hostile source writes them, each on the orders as
// SetUp makes them: the bytes, the receipts posted, and the file afterwards
// (kept byte for byte when nothing was taken or rejected, else rewritten
// with every line not posted, each reject followed by its explanations).
struct HostileCase {
    const char* name;
    QByteArray bytes;
    int receipts;
    // The file's lines afterwards (CR LF, LF or CR as the file ended them);
    // empty with keptAsItWas.
    QStringList after;
    bool keptAsItWas = false;
};

const QByteArray good1 = "A1,ACME,03/02/2026,P-200,1,1,10,,,";
const QByteArray good2 = "A2,ACME,03/02/2026,P-100,2,1,10,,,";
const QByteArray nul(1, '\0');

const HostileCase hostileCases[] = {
    { "LinesEndedByCrAlone", good1 + "\r" + good2 + "\r", 2, {} },
    { "LinesEndedByLf", good1 + "\n" + good2 + "\n", 2, {} },
    // A complete file's last line is a record however it ends.
    { "ALastLineWithoutItsLineEnd", good1 + "\r\nA101,ACME,03/02/2026,P-200,1,1,2,,,", 2, {} },
    { "InfiniteQuantity", "A1,ACME,03/02/2026,P-200,1,inf,10,,,\r\n" + good2 + "\r\n", 1,
        { "A1,ACME,03/02/2026,P-200,1,inf,10,,,", "Invalid Qty :" } },
    { "RateNotANumber", "A1,ACME,03/02/2026,P-200,1,1,nan,,,\r\n", 0,
        { "A1,ACME,03/02/2026,P-200,1,1,nan,,,", "Invalid Rate :" } },
    { "AmountBeyondADouble", "A1,ACME,03/02/2026,P-200,1,1,10,1e308,,\r\n", 0,
        { "A1,ACME,03/02/2026,P-200,1,1,10,1e308,,", "Invalid Amount :" } },
    { "TwentyDigitTax", "A1,ACME,03/02/2026,P-200,1,1,10,,12345678901234567890,\r\n", 0,
        { "A1,ACME,03/02/2026,P-200,1,1,10,,12345678901234567890,", "Invalid Tax :" } },
    { "QuantityTimesRateBeyondAnAmount", "A1,ACME,03/02/2026,P-200,1,100000000,100000000,,,\r\n", 0,
        { "A1,ACME,03/02/2026,P-200,1,100000000,100000000,,,", "Invalid Amount :" } },
    { "ANulInAField", "A1" + nul + ",ACME,03/02/2026,P-200,1,1,10,,,\r\n", 0,
        { "A1" + QString(QChar(0)) + ",ACME,03/02/2026,P-200,1,1,10,,,",
            "A field holds a NUL character :" } },
    // A NUL in a key field is looked up nowhere: the line alone is refused.
    { "ANulInTheVendor", "A1,AC" + nul + "ME,03/02/2026,P-200,1,1,10,,,\r\n" + good2 + "\r\n", 1,
        { "A1,AC" + QString(QChar(0)) + "ME,03/02/2026,P-200,1,1,10,,,",
            "A field holds a NUL character :" } },
    { "ANulInTheOrder", "A1,ACME,03/02/2026,P-2" + nul + "00,1,1,10,,,\r\n" + good2 + "\r\n", 1,
        { "A1,ACME,03/02/2026,P-2" + QString(QChar(0)) + "00,1,1,10,,,",
            "A field holds a NUL character :" } },
    // Codes longer than their fields are refused before any look-up: cut,
    // they would land on the order, vendor or invoice of that start.
    { "AnOrderLongerThanItsField", "A1,ACME,03/02/2026,P-200XYZXYZXYZ,1,1,10,,,\r\n" + good2 + "\r\n", 1,
        { "A1,ACME,03/02/2026,P-200XYZXYZXYZ,1,1,10,,,",
            "PONumber P-200XYZXYZXYZ is longer than its 12 characters :" } },
    { "AVendorLongerThanItsField", "A1,ACMEACMEACME,03/02/2026,P-200,1,1,10,,,\r\n", 0,
        { "A1,ACMEACMEACME,03/02/2026,P-200,1,1,10,,,",
            "Vendor ACMEACMEACME is longer than its 10 characters :" } },
    { "AReferenceLongerThanItsField", "A1234567890123456,ACME,03/02/2026,P-200,1,1,10,,,\r\n", 0,
        { "A1234567890123456,ACME,03/02/2026,P-200,1,1,10,,,",
            "Reference A1234567890123456 is longer than its 15 characters :" } },
    // UTF-16 with its mark is read, and written back so.
    { "AUtf16FileWithItsMark",
        EncodeTextFile(
            QStringLiteral("A1,ACME,03/02/2026,P-200,1,inf,10,,,\r\n") + QString::fromUtf8(good2) + "\r\n",
            TextEncoding::Utf16LittleEndian),
        1, { "A1,ACME,03/02/2026,P-200,1,inf,10,,,", "Invalid Qty :" } },
    { "AnEmptyFile", "", 0, {}, true },
    { "OnlyLineEnds", "\r\n\r\n\n\r", 0, {}, true },
};

TEST_F(ReceiptImportTest, HostileFiles)
{
    for (const HostileCase& c : hostileCases) {
        SCOPED_TRACE(c.name);
        freshOrders();
        const double received = importNumber("podetail", "polineno", "9201", "qtyrecd");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.bytes);
        }
        const QDateTime written = QFileInfo(file).lastModified();
        const ReceiptImportResult result = run();
        EXPECT_EQ(result.receipts.size(), c.receipts);
        EXPECT_EQ(importRows("recheader").size(), size_t(c.receipts));
        EXPECT_EQ(result.rejected > 0, !c.after.isEmpty());
        if (c.receipts == 0) {
            EXPECT_EQ(importNumber("podetail", "polineno", "9201", "qtyrecd"), received);
        }
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        if (c.keptAsItWas) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(QFileInfo(file).lastModified(), written);
        } else {
            EXPECT_EQ(SplitTextLines(DecodeTextFile(bytes).text), c.after);
            EXPECT_EQ(DecodeTextFile(bytes).encoding, DecodeTextFile(c.bytes).encoding);
        }
        EXPECT_TRUE(importRows("implines").empty());
    }
}

// Two workstations (processes) import one file at once: the second is
// refused with the receipt import's message while the first runs, and the
// file is posted once.
TEST_F(ReceiptImportTest, ASecondProcessImportingTheSameFileIsRefused)
{
    writeFile({ QString::fromUtf8(good1), QString::fromUtf8(good2), "BAD,NOBODY,03/02/2026,P-100,2,3,10,,," });
    std::string refusal;
    const int status = testsupport::statusOfPausedChild(
        [this](const std::function<void()>& pause) {
            ReceiptImportOptions options;
            options.fileName = file;
            ReceiptImport import(*QZDM);
            // Half way through the first receipt the other workstation tries.
            import.Progress = [&pause](int processed, int) {
                if (processed == 1)
                    pause();
            };
            if (import.Run(options).receipts.size() != 2)
                throw Exception(QStringLiteral("the first workstation did not post the file"));
        },
        [this, &refusal] { refusal = testsupport::refusalOf([this] { run(); }); });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(refusal, PostingFlagRefusal(PostingFlag::ImportReceipts).toStdString());
    EXPECT_EQ(importRows("recheader").size(), 2u);
    EXPECT_EQ(importRows("rectrans").size(), 2u);
    EXPECT_EQ(importNumber("podetail", "polineno", "9201", "qtyrecd"), 1.0);
    EXPECT_EQ(fileLines().size(), 2);
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportReceipts));
}
}

namespace importtests {

// A receipt of more lines than one row of the record holds is recorded in
// several rows inside its transaction; each of its lines, in any letter
// case, counts as taken until the file was rewritten.
TEST_F(ReceiptImportTest, ALongReceiptIsRecordedInSeveralRows)
{
    QStringList lines;
    for (int i = 1; i <= 130; ++i)
        lines << QStringLiteral("A1,ACME,03/02/2026,P-200,1,0.%1,10,,,").arg(i, 3, 10, QLatin1Char('0'));
    writeFile(lines);
    ReceiptImportOptions options;
    options.fileName = file;
    ReceiptImport import(*QZDM);
    size_t rows = 0;
    int taken = 0;
    import.FileWritten = [&] {
        rows = importRows("implines").size();
        const ImportedLines recorded(QZDM->KQDATA, file);
        for (const QString& line : std::as_const(lines))
            taken += recorded.Taken(line.toLower()) ? 1 : 0;
    };
    const ReceiptImportResult result = import.Run(options);
    ASSERT_EQ(result.receipts.size(), 1);
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(taken, 130);
    EXPECT_TRUE(importRows("implines").empty());
    EXPECT_FALSE(ImportedLines(QZDM->KQDATA, file).Taken(lines.first()));
}

// A line is recorded by the first 16 hex digits of the SHA-256 of its text
// with letter case folded, in UTF-8, as rows an earlier run left hold it:
// ASCII text is folded apart from the rest and must hash alike.
TEST_F(ReceiptImportTest, ALineIsRecordedByTheHashOfItsFoldedText)
{
    const QString lines[] = { QStringLiteral("A1,ACME,03/02/2026,P-200,1,1,10,,,"),
        QStringLiteral("Caf\u00e9 STRASSE,\u00c9T\u00c9,\u01c5,\u00e5") };
    for (const QString& line : lines) {
        ImportedLines(QZDM->KQDATA, file).Record(QStringLiteral("000001"), { line });
        const QString stored = importRows("implines").back().value(QStringLiteral("lines")).toString();
        const QByteArray digest = QCryptographicHash::hash(line.toCaseFolded().toUtf8(), QCryptographicHash::Sha256);
        EXPECT_EQ(stored, QString::fromLatin1(digest.toHex().left(16))) << line.toStdString();
        const ImportedLines recorded(QZDM->KQDATA, file);
        EXPECT_TRUE(recorded.Taken(line.toUpper())) << line.toStdString();
        EXPECT_TRUE(recorded.Taken(line.toLower())) << line.toStdString();
    }
}

}
