/*
 * Sends orders through an XML file in both directions and checks what reaches the order tables. A
 * test writes the file itself or has ExportOrdersXml write it. Check then judges the orders, Write
 * stores those that passed, RecalcImportedOrderTotals and CommitImportedOrders finish them, and
 * RemoveWrittenOrders takes the written ones out of the file. An order can drop out at Check,
 * which puts it on the reject list, or at Write, which counts it as failed; it then stays in the
 * file. The last test needs no company and compares XmlOrderText with the DOM's own save.
 */
#include "inquiries/XmlOrderFile.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/ImportedOrderCommit.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/xml/XmlDocument.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/inquiries/InquiryRows.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using fieldaccess::fieldOf;

// Gives a test its company, a folder for its files and a month-first date format. QTemporaryDir
// deletes the folder together with the fixture, so the tests leave their files where they are.
class XmlOrderFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format is a setting outside the fixture, so the old value is kept for TearDown to
        // put back.
        savedFormat = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        // The automatic commit holds the user's limit.
        company.setUser({ { QStringLiteral("poapplmt"), 100000.0 } });
    }
    void TearDown() override { FormatSettings::SetShortDateFormat(savedFormat); }

    // Truncate lets a second call with the same name replace the file, which the tests with case
    // tables rely on. The QFile closes as the function returns, so the content is on disk before
    // the caller hands the path to Check.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("orders.xml"))
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // Opened without text mode, so the bytes come back as they are stored and a comparison with
    // what was written is exact.
    QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // An order with file number `number` of two lines (10 x 2.5 and 4 x 3).
    void csvOrder(const QString& number)
    {
        // The order goes in through the CSV import. The helper returns nothing because a
        // googletest ASSERT can stand only in a void function.
        const QString path = folder.filePath(QStringLiteral("orders.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("C,%1,0,Round trip,ACME,02/03/2026\r\n"
                                  "CI,%1,,First,,,text,,,,,,,10,2.5,EA,0\r\n"
                                  "CI,%1,,Second,,,text,,,,,,,4,3,EA,0\r\n")
                       .arg(number)
                       .toUtf8());
        // Closed by hand because file is still in scope when the import reads the path; bytes left
        // in its buffer would be missing from what the import sees.
        file.close();
        CsvOrderImport import(*QZDM);
        import.FileNumbers = true;
        import.Check(path);
        // With FileNumbers set the order keeps the number given in the file, so the caller can go
        // on to name it.
        ASSERT_EQ(import.Write(), QStringList { number });
    }


    // The sample order 000001 exported and imported again as a new order
    // (written: the one order written).
    void importSampleOrderAnew(QStringList& written)
    {
        // FileNumbers is left as it is, so the order comes back under a number of its own, known
        // from written. That is an out parameter because the ASSERTs below need a void function.
        const QString path = folder.filePath(QStringLiteral("QZOrders.XML"));
        ExportOrdersXml(QZDM->KQDATA, { QStringLiteral("000001") }, path);
        XmlOrderImport import(*QZDM);
        import.Check(path);
        ASSERT_EQ(import.ValidOrders(), 1) << import.RejectList().toStdString();
        written = import.Write();
        ASSERT_EQ(written.size(), 1) << import.Failures().join(u'\n').toStdString();
    }

    // Sets field in every row of table whose ponumber is order: in poheader that is the header, in
    // podetail all lines of the order. Stored numbers are trimmed before they are compared. The
    // edits share one transaction.
    void setOnOrder(const QString& order, const char* table, const char* field, const QVariant& value)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        TransactionGuard transaction(QZDM->KQDATA);
        for (rows.First(); !rows.Eof(); rows.Next())
            if (fieldOf(rows, "ponumber").AsString().trimmed() == order) {
                rows.Edit();
                fieldOf(rows, field).SetValue(value);
                rows.Post();
            }
        transaction.Commit();
    }


    OrderEntryCompany company;
    QTemporaryDir folder;
    QString savedFormat;
};

TEST_F(XmlOrderFileTest, ExportedOrderComesBackAsANewPendingOrder)
{
    csvOrder(QStringLiteral("XR1"));
    // What the round trip does not carry: status, revised amount, and what
    // the order received (a new order starts with nothing received).
    setOnOrder(QStringLiteral("XR1"), "poheader", "postatus", 4);
    // 999 is far from the 37 that the lines add up to, so a total taken from the file instead of
    // worked out from the lines would show.
    setOnOrder(QStringLiteral("XR1"), "poheader", "porevisedamt", 999.0);
    setOnOrder(QStringLiteral("XR1"), "poheader", "poreceivedamount", 30.0);
    setOnOrder(QStringLiteral("XR1"), "podetail", "qtyrecd", 10.0);
    setOnOrder(QStringLiteral("XR1"), "podetail", "unitsrecinsum", 10.0);
    setOnOrder(QStringLiteral("XR1"), "podetail", "valuereceived", 25.0);
    setOnOrder(QStringLiteral("XR1"), "podetail", "completed", true);
    const QString path = folder.filePath(QStringLiteral("QZOrders.XML"));
    ExportOrdersXml(QZDM->KQDATA, { QStringLiteral("XR1") }, path);
    QByteArray exported = read(path);
    EXPECT_TRUE(exported.contains("<QzExport>")) << exported.toStdString();
    // The export does write the status and the received amounts. The status of 1 and the zeros
    // checked further down are therefore the import's work and not due to gaps in the file.
    EXPECT_TRUE(exported.contains("<Hpostatus>4</Hpostatus>"));
    EXPECT_TRUE(exported.contains("<Hporeceivedamount>30</Hporeceivedamount>"));
    EXPECT_TRUE(exported.contains("<Dvaluereceived>25</Dvaluereceived>"));
    // The received quantity under the name a buyout file gives it.
    exported.replace("Dqtyrecd>", "Dboughtout>");
    // The text replaced above ends in ">" and so matches the opening and the closing tag alike,
    // which keeps the elements well formed. The file name is given because this must overwrite the
    // exported file, the one path points to.
    write(exported, QStringLiteral("QZOrders.XML"));

    XmlOrderImport import(*QZDM);
    import.Check(path);
    ASSERT_EQ(import.ValidOrders(), 1) << import.RejectList().toStdString();
    const QStringList written = import.Write();
    ASSERT_EQ(written.size(), 1);
    const QString order = written.first();
    // XR1 is still on file, so the import has to draw another number.
    EXPECT_NE(order, QStringLiteral("XR1"));
    RecalcImportedOrderTotals(QZDM->KQDATA, written);
    EXPECT_EQ(importtest::RowCount("podetail", order), 2);
    EXPECT_EQ(importtest::HeaderValue(order, "postatus").toInt(), 1);
    EXPECT_EQ(importtest::HeaderValue(order, "supplier").toString().trimmed(), QStringLiteral("ACME"));
    // 10 x 2.5 and 4 x 3, worked out from the lines; neither the 999 nor the 30 received set above
    // comes along.
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(order, "porevisedamt").toDouble(), 25 + 12);
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(order, "poreceivedamount").toDouble(), 0);
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // podetail also holds the lines of XR1, which do have received quantities and would
            // fail the checks below.
            if (fieldOf(lines, "ponumber").AsString().trimmed() != order)
                continue;
            for (const char* received : { "qtyrecd", "unitsrecinsum", "valuereceived" })
                EXPECT_EQ(fieldOf(lines, received).AsFloat(), 0) << received;
            EXPECT_FALSE(fieldOf(lines, "completed").AsBoolean());
        }
    }
    // Takes the order from status 1 to 2. Its total of 37 is well within the user's limit of
    // 100000 set in SetUp.
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import XML Orders"));
    EXPECT_EQ(importtest::HeaderValue(order, "postatus").toInt(), 2);
    import.RemoveWrittenOrders();
    EXPECT_FALSE(read(path).contains("<order>"));
}

TEST_F(XmlOrderFileTest, EachOrderIsCheckedAndWrittenOnItsOwn)
{
    // valid is the outcome of Check and written that of Write. They part in the case of the line
    // without quantities, which passes the check and fails on writing. status is read for written
    // orders alone, so the 0 elsewhere has no meaning.
    const struct {
        const char* label;
        QByteArray order;
        bool valid;
        bool written;
        int status;
    } cases[] = {
        { "header values after the first line are used",
            "<order><orderdetail><Ddescription>a</Ddescription><Dorigqtyordered>1</Dorigqtyordered>"
            "<Dunitrate>2</Dunitrate></orderdetail><Hsupplier>ACME</Hsupplier><Hstatus>3</Hstatus></order>",
            true, true, 3 },
        { "a status of 7 gives 1",
            "<order><Hsupplier>ACME</Hsupplier><Hstatus>7</Hstatus><orderdetail><Drevqtyordered>1</Drevqtyordered>"
            "</orderdetail></order>",
            true, true, 1 },
        { "an extra beginning with a capital is not looked up",
            "<order><Hsupplier>ACME</Hsupplier><orderdetail><Djob>24-1002</Djob><Dextra>ZZ</Dextra>"
            "<Dcostcode>06-10-100</Dcostcode><Dorigqtyordered>1</Dorigqtyordered></orderdetail></order>",
            true, true, 1 },
        { "a line without quantities fails its order",
            "<order><Hsupplier>ACME</Hsupplier><orderdetail><Ddescription>none</Ddescription></orderdetail></order>",
            true, false, 0 },
        { "an unknown vendor",
            "<order><Hponumber>BAD</Hponumber><Hsupplier>NOBODY</Hsupplier></order>", false, false, 0 },
        { "a bad line number",
            "<order><Hsupplier>ACME</Hsupplier><orderdetail><Dunitrate>x</Dunitrate></orderdetail></order>", false,
            false, 0 },
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file and reads it with an import object of its own, so
        // nothing is carried over from the case before.
        const QString path = write("<?xml version=\"1.0\" standalone=\"yes\"?><QzExport>" + c.order + "</QzExport>");
        XmlOrderImport import(*QZDM);
        import.Check(path);
        EXPECT_EQ(import.ValidOrders(), c.valid ? 1 : 0) << c.label;
        const QStringList written = import.Write();
        ASSERT_EQ(written.size(), c.written ? 1 : 0) << c.label;
        import.RemoveWrittenOrders();
        // The order must remain in the file exactly when it was not written, whether Check refused
        // it or Write failed.
        EXPECT_EQ(read(path).contains("<order>"), !c.written) << c.label;
        if (c.written) {
            EXPECT_EQ(importtest::HeaderValue(written.first(), "postatus").toInt(), c.status) << c.label;
            EXPECT_EQ(importtest::HeaderValue(written.first(), "supplier").toString().trimmed(), QStringLiteral("ACME")) << c.label;
        }
        // FailedOrders is asked for orders that passed Check and then failed in Write; the two
        // cases that Check refuses are left out here.
        if (c.valid && !c.written) {
            EXPECT_EQ(import.FailedOrders(), 1) << c.label;
        }
    }
}

TEST_F(XmlOrderFileTest, RejectListNamesTheOrdersAndWhatFailed)
{
    // One order with a bad header, one with a bad line and one with both. A3 shows that the lines
    // are still checked after the header has failed.
    const QString path = write("<QzExport>"
                               "<order><Hponumber>A1</Hponumber><Hsupplier>NOBODY</Hsupplier></order>"
                               "<order><Hponumber>A2</Hponumber><Hsupplier>ACME</Hsupplier>"
                               "<orderdetail><Djob>99-9999</Djob></orderdetail></order>"
                               "<order><Hponumber>A3</Hponumber><Hsupplier>NOBODY</Hsupplier>"
                               "<orderdetail><Dunitrate>x</Dunitrate></orderdetail></order>"
                               "</QzExport>");
    XmlOrderImport import(*QZDM);
    import.Check(path);
    EXPECT_EQ(import.RejectedOrders(), 3);
    // Each entry starts with a comma and a blank, the first one too. The two errors of A3 are
    // joined into one entry and do not make two.
    EXPECT_EQ(import.RejectList(),
        QStringLiteral(", A1- Header error, A2- Detail line error, A3- Header and Detail line error"));
}

TEST_F(XmlOrderFileTest, DamagedOrHostileFilesWriteNothing)
{
    // The first lacks its closing tag, the second declares an entity of its own, the third refers
    // to an entity that is declared nowhere. The second is well-formed XML and is refused all the
    // same.
    const QByteArray files[] = {
        "<QzExport><order><Hsupplier>ACME</Hsupplier></order>",
        "<?xml version=\"1.0\"?><!DOCTYPE QzExport [<!ENTITY x \"ACME\">]>"
        "<QzExport><order><Hsupplier>&x;</Hsupplier></order></QzExport>",
        "<QzExport><order><Hsupplier>&undeclared;</Hsupplier></order></QzExport>",
    };
    // Without an order number RowCount takes the whole table, so an order stored under any number
    // would be noticed.
    const int before = importtest::RowCount("poheader");
    for (const QByteArray& content : files) {
        const QString path = write(content);
        XmlOrderImport import(*QZDM);
        EXPECT_THROW(import.Check(path), Exception) << content.toStdString();
        // A file that cannot be read must be left byte for byte as it was.
        EXPECT_EQ(read(path), content);
    }
    EXPECT_EQ(importtest::RowCount("poheader"), before);
    XmlOrderImport missing(*QZDM);
    // Caught by hand because the message is looked at. ADD_FAILURE reports a Check that returns as
    // if the file were there. The end alone is compared, since the path before it changes with the
    // temporary folder.
    try {
        missing.Check(folder.filePath(QStringLiteral("none.xml")));
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().endsWith(
            QStringLiteral("\"\nDoes not exist, please check the file name and try again")));
    }
}

TEST_F(XmlOrderFileTest, AFailedOrderStaysInTheFileAndTheDateFormatStays)
{
    // A day-first date under a month-first format reads with the other
    // separator for this run only.
    const QString path = write("<QzExport>"
                               "<order><Hsupplier>ACME</Hsupplier><Hpodate>12-31-2004</Hpodate>"
                               "<orderdetail><Dorigqtyordered>2</Dorigqtyordered></orderdetail></order>"
                               "<order><Hsupplier>ACME</Hsupplier>"
                               "<orderdetail><Dorigqtyordered>3</Dorigqtyordered></orderdetail></order>"
                               "</QzExport>");
    const int before = importtest::RowCount("poheader");
    XmlOrderImport import(*QZDM);
    import.Check(path);
    ASSERT_EQ(import.ValidOrders(), 2);
    import.BeforeOrderWritten = [](int order) {
        // Orders are counted from 0, so this stops the second one, with the quantity of 3, after
        // the first has been written.
        if (order == 1)
            throw Exception(QStringLiteral("injected"));
    };
    const QStringList written = import.Write();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(import.FailedOrders(), 1);
    // One order more: the first stayed written although the second failed.
    EXPECT_EQ(importtest::RowCount("poheader"), before + 1);
    // 12-31-2004 has dashes where the format has slashes, yet it is read as month, day and year
    // and gives 31 December 2004.
    EXPECT_EQ(importtest::HeaderValue(written.first(), "podate").toDate(), QDate(2004, 12, 31));
    // Reading the other separator must not leave the format changed for the code that runs next.
    EXPECT_EQ(FormatSettings::ShortDateFormat(), QStringLiteral("MM/dd/yyyy"));
    import.RemoveWrittenOrders();
    const QByteArray left = read(path);
    // The written order is gone and the failed one is left for another try, known here by its
    // quantity of 3.
    EXPECT_EQ(left.count("<order>"), 1);
    EXPECT_TRUE(left.contains("<Dorigqtyordered>3</Dorigqtyordered>"));
}

// A tax group the host lacks: the line takes the default tax group of its
// codes, the header the setup's default.
TEST_F(XmlOrderFileTest, TaxGroupsTheHostLacksTakeTheDefaults)
{
    // Without tax groups in use there is no default to compare with, so the test is reported as
    // skipped and not as passed.
    if (!TaxInUse())
        GTEST_SKIP() << "the sample company keeps no tax groups";
    const QString path = write("<QzExport><order><Hsupplier>ACME</Hsupplier><Htaxgroup>NOPE</Htaxgroup>"
                               "<orderdetail><Dtaxgroup>NOPE</Dtaxgroup><Dorigqtyordered>1</Dorigqtyordered>"
                               "<Dunitrate>10</Dunitrate></orderdetail></order></QzExport>");
    XmlOrderImport import(*QZDM);
    import.Check(path);
    const QStringList written = import.Write();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(importtest::HeaderValue(written.first(), "taxgroup").toString(), CtlDefaultTaxGroup);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    // The order has a single line, so the first match on its number is that line. ASSERT is needed
    // because the next checks read the current record.
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), written.first(), {}));
    // The line in the file gives no codes, so the expected group is worked out from empty ones,
    // the vendor and the setup's location.
    EXPECT_EQ(fieldOf(lines, "taxgroup").AsString(),
        DefaultTaxGroup({}, {}, {}, {}, {}, {}, QStringLiteral("ACME"), CtlDefaultLocation));
    EXPECT_NE(fieldOf(lines, "taxgroup").AsString().trimmed(), QStringLiteral("NOPE"));
}

// The README order (a stock, a job, an equipment and an account line) comes
// back under a new number with its four lines, committed.
TEST_F(XmlOrderFileTest, TheSampleOrderRoundTrips)
{
    // Stores the sample order 000001 that the helper below exports.
    inquirytest::storeReceivedAndInvoicedOrder(company);
    // The stored lines took ids 1 to 4 without the counter.
    company.setOrderControl({ { "ponextlineno", 100 } });
    QStringList written;
    // Stops here if the helper failed. A fatal failure ends the helper alone, and written.first()
    // below would then be called on an empty list.
    ASSERT_NO_FATAL_FAILURE(importSampleOrderAnew(written));
    RecalcImportedOrderTotals(QZDM->KQDATA, written);
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import XML Orders"));
    EXPECT_EQ(importtest::RowCount("podetail", written.first()), 4);
    EXPECT_EQ(importtest::HeaderValue(written.first(), "postatus").toInt(), 2);
    // The total of the four original lines. The test of the changed order below expects the same
    // figure.
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(written.first(), "porevisedamt").toDouble(), 1316);
}

// Files as a careless or hostile source writes them: which orders pass and
// why the others do not, what is written (an order line id drawn for each
// line written and for nothing else), and the file afterwards: the orders
// not written stay, a file of which nothing was written is kept as it was.
TEST_F(XmlOrderFileTest, HostileFiles)
{
    // A line with nothing wrong, 1 at 2, for the cases that are about the header or the number.
    const QByteArray line
        = "<orderdetail><Dorigqtyordered>1</Dorigqtyordered><Dunitrate>2</Dunitrate></orderdetail>";
    // Puts the given fields behind a known vendor. Without a detail the order gets the plain line,
    // so order({}) is an order that passes.
    const auto order = [&line](const QByteArray& header, const QByteArray& detail = {}) -> QByteArray {
        return "<order><Hsupplier>ACME</Hsupplier>" + header + (detail.isEmpty() ? line : detail)
            + "</order>";
    };
    const auto detail
        = [](const QByteArray& fields) -> QByteArray { return "<orderdetail>" + fields + "</orderdetail>"; };
    // One file of orders with what is expected of it. In most cases a single value is at fault,
    // and the order's number shows it in the reject list.
    const struct {
        const char* name;
        QByteArray orders;
        // Set where the number itself is tested. XH1 and xh1 count as the same number, so the
        // second is refused, and a number of 15 characters is refused against a limit of 12.
        bool fileNumbers;
        // Orders that pass Check. In LinesPastTheOrdersTotal each line of 9,000,000,000,000 fits
        // by itself, but the two make 18,000,000,000,000 and H13 is refused; H14 beside it passes,
        // which leaves 1.
        int valid;
        // The whole list, compared as it stands. A job is measured after its dashes are taken out:
        // 24-1002-ABCDE becomes 241002ABCDE, 11 characters against 10. An empty entry means that
        // no order was refused.
        QString rejectList;
        // Orders that Write stores; in these cases it equals valid, so an order that passes Check
        // is expected to go in.
        int written;
    } cases[] = {
        { "AnOrderNumberGivenTwice",
            order("<Hponumber>XH1</Hponumber>") + order("<Hponumber>xh1</Hponumber>"), true, 1,
            ", xh1- Order number repeated in the file", 1 },
        { "InfiniteQuantity",
            order("<Hponumber>H2</Hponumber>", detail("<Dorigqtyordered>inf</Dorigqtyordered>")), false, 0,
            ", H2- Detail line error", 0 },
        { "RateBeyondADouble",
            order("<Hponumber>H3</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Dunitrate>1e308</Dunitrate>")),
            false, 0, ", H3- Detail line error", 0 },
        { "TwentyDigitAmount",
            order("<Hponumber>H4</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Dorigextendedvalue>12345678901234567890</"
                       "Dorigextendedvalue>")),
            false, 0, ", H4- Detail line error", 0 },
        { "QuantityTimesRateBeyondAnAmount",
            order("<Hponumber>H5</Hponumber>",
                detail("<Dorigqtyordered>100000000</Dorigqtyordered><Dunitrate>100000000</Dunitrate>")),
            false, 0, ", H5- Detail line error", 0 },
        { "RetainageBeyondItsField", order("<Hponumber>H6</Hponumber><Hretainage>1000000</Hretainage>"),
            false, 0, ", H6- Header error", 0 },
        { "OriginalAmountNotANumber",
            order("<Hponumber>H7</Hponumber><Hpooriginalamount>nan</Hpooriginalamount>"), false, 0,
            ", H7- Header error", 0 },
        { "AnOrderWithoutLinesDrawsNoLineId", "<order><Hsupplier>ACME</Hsupplier></order>" + order({}), false,
            2, {}, 2 },
        // Codes longer than their fields are refused before any look-up:
        // cut, they would land on the item, location or order of that start.
        { "AnItemLongerThanItsField",
            order("<Hponumber>H8</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Ditemcode>CUTITEM-ABCDEFGHIJKLXYZ</Ditemcode>")),
            false, 0, ", H8- Detail line error (Item code CUTITEM-ABCDEFGHIJKLXYZ is longer than its 20 characters)", 0 },
        { "ALineLocationLongerThanItsField",
            order("<Hponumber>H9</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Dlocation>CUTLOC0123XYZ</Dlocation>")),
            false, 0, ", H9- Detail line error (Location CUTLOC0123XYZ is longer than its 10 characters)", 0 },
        { "AStockLocationLongerThanItsField",
            order("<Hponumber>H10</Hponumber><Hstocklocation>CUTLOC0123XYZ</Hstocklocation>"), false, 0,
            ", H10- Header error (Stock location CUTLOC0123XYZ is longer than its 10 characters)", 0 },
        { "AJobLongerThanItsField",
            order("<Hponumber>H11</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Djob>24-1002-ABCDE</Djob>")),
            false, 0, ", H11- Detail line error (Job 241002ABCDE is longer than its 10 characters)", 0 },
        { "AUnitLongerThanItsField",
            order("<Hponumber>H15</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Dunitofmeasure>EACHEACHEAC</Dunitofmeasure>")),
            false, 0, ", H15- Detail line error (Unit EACHEACHEAC is longer than its 10 characters)", 0 },
        { "ARequisitionNumberLongerThanItsField",
            order("<Hponumber>H16</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Drequisitionno>REQ12345678</Drequisitionno>")),
            false, 0,
            ", H16- Detail line error (Requisition number REQ12345678 is longer than its 10 characters)", 0 },
        { "AVendorLongerThanItsField", "<order><Hsupplier>ACMEACMEACME</Hsupplier><Hponumber>H12</Hponumber>" + line
                + "</order>",
            false, 0, ", H12- Header error (Vendor ACMEACMEACME is longer than its 10 characters)", 0 },
        { "AFileNumberLongerThanItsField", order("<Hponumber>CUTORDER0012XYZ</Hponumber>"), true, 0,
            ", CUTORDER0012XYZ- Header error (PO Number CUTORDER0012XYZ is longer than its 12 characters)", 0 },
        // Lines that each fit, beside an order that goes in.
        { "LinesPastTheOrdersTotal",
            order("<Hponumber>H13</Hponumber>",
                detail("<Dorigqtyordered>1</Dorigqtyordered><Dunitrate>9000000000000</Dunitrate>")
                    + detail("<Dorigqtyordered>1</Dorigqtyordered><Dunitrate>9000000000000</Dunitrate>"))
                + order("<Hponumber>H14</Hponumber>"),
            false, 1, ", H13- Detail line error (Order total too large)", 1 },
        { "NoOrders", {}, false, 0, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = "<QzExport>" + c.orders + "</QzExport>";
        const QString path = write(content);
        // The rows and the counter are read before the import, because the earlier cases have left
        // orders of their own in the same company.
        const int orders = importtest::RowCount("poheader");
        const int lines = importtest::RowCount("podetail");
        const qint64 counter = importtest::NextOrderLineCounter();
        XmlOrderImport import(*QZDM);
        import.FileNumbers = c.fileNumbers;
        import.Check(path);
        EXPECT_EQ(import.ValidOrders(), c.valid);
        EXPECT_EQ(import.RejectList(), c.rejectList);
        const QStringList written = import.Write();
        EXPECT_EQ(written.size(), c.written);
        EXPECT_EQ(importtest::RowCount("poheader"), orders + c.written);
        // The counter must rise by exactly the lines stored. In AnOrderWithoutLinesDrawsNoLineId
        // two orders go in with one line between them, so it rises by 1; for a refused order it
        // does not move.
        EXPECT_EQ(importtest::NextOrderLineCounter(), counter + (importtest::RowCount("podetail") - lines));
        import.RemoveWrittenOrders();
        // With nothing written the file must be the same byte for byte. Otherwise it is enough to
        // count: OrderCount includes the refused orders, so the repeated number gives 2 - 1 = 1
        // order left.
        if (c.written == 0) {
            EXPECT_EQ(read(path), content);
        } else {
            EXPECT_EQ(read(path).count("<order>"), import.OrderCount() - c.written);
        }
    }
}

// The first order exported after a change order (its anchors raised from 12
// to 17 boxes, a line of 2 added) and a receipt, then imported anew and
// committed: a new order has had no change order, so its lines start with
// revised equal to ordered, its totals are its lines', the quantity put on
// order is its lines' and its descriptions, addresses and requisition
// numbers come back as the export wrote them.
TEST_F(XmlOrderFileTest, AnOrderImportedAnewAgreesWithItself)
{
    inquirytest::storeReceivedAndInvoicedOrder(company);
    company.setOrderControl({ { "ponextlineno", 100 } });
    const QString longDescription = QStringLiteral("Wedge Anchor 1/2 x 4-1/4 in, zinc plated, box of 10");
    {
        // The block ends the use of this table and its transaction before the export reads the
        // order.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        TransactionGuard transaction(QZDM->KQDATA);
        ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber;polineno"), QVariantList { QStringLiteral("000001"), 1 }, {}));
        lines.Edit();
        fieldOf(lines, "description").SetAsString(longDescription);
        fieldOf(lines, "shortdescription").SetAsString(longDescription.left(30));
        // The change order raises 12 boxes to 17, and 17 x 18 gives the 306 below. The ordered
        // quantity is left at 12, which is what the new order has to start from.
        fieldOf(lines, "revqtyordered").SetAsFloat(17);
        fieldOf(lines, "revextendedvalue").SetAsFloat(306);
        // Ten units to the box, so the quantity on order must later rise by units and not by
        // boxes.
        fieldOf(lines, "conversionfactor").SetAsFloat(10);
        fieldOf(lines, "requisitionno").SetAsString(QStringLiteral("REQ77"));
        lines.Post();
        lines.Append();
        fieldOf(lines, "ponumber").SetAsString(QStringLiteral("000001"));
        fieldOf(lines, "polineno").SetAsInteger(5);
        fieldOf(lines, "poline").SetAsInteger(5);
        fieldOf(lines, "description").SetAsString(QStringLiteral("Added by change order"));
        // A line added by a change order has nothing ordered and 2 revised. The new order keeps
        // the line, but it adds nothing to the total.
        fieldOf(lines, "origqtyordered").SetAsFloat(0);
        fieldOf(lines, "revqtyordered").SetAsFloat(2);
        fieldOf(lines, "unitrate").SetAsFloat(18);
        fieldOf(lines, "revextendedvalue").SetAsFloat(36);
        lines.Post();
        transaction.Commit();
    }
    // Parts of the vendor's and the job's address. They are set on the header before the export so
    // that the test can see whether they come back.
    for (const auto& [field, text] : { std::pair { "supadd1", "1 Mill Road" }, std::pair { "supadd3", "Springfield" },
             std::pair { "supaddstate", "OR" }, std::pair { "supaddzip", "97477" }, std::pair { "jobadd3", "Eugene" },
             std::pair { "jobstate", "OR" }, std::pair { "jobzip", "97401" } })
        setOnOrder(QStringLiteral("000001"), "poheader", field, QString::fromLatin1(text));
    // Opens the table anew at each call, so the second call reads what the commit has stored. The
    // look-up is checked with EXPECT because ASSERT cannot stand in a function that returns a
    // value.
    const auto onOrder = [] {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        EXPECT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"), {}));
        return fieldOf(items, "quantityonorder").AsFloat();
    };
    // Taken after the sample order is stored and changed, so the difference at the end belongs to
    // the imported order alone.
    const double onOrderBefore = onOrder();

    QStringList written;
    ASSERT_NO_FATAL_FAILURE(importSampleOrderAnew(written));
    const QString order = written.first();
    // The totals are right as the order is written, before any later step.
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(order, "poorigamount").toDouble(), 1316);
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(order, "porevisedamt").toDouble(), 1316);
    RecalcImportedOrderTotals(QZDM->KQDATA, written);
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import XML Orders"));
    EXPECT_EQ(importtest::HeaderValue(order, "postatus").toInt(), 2);
    // Asked again after the recalculation and the commit, since neither may bring the revised
    // figures back.
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(order, "porevisedamt").toDouble(), 1316);
    EXPECT_EQ(importtest::HeaderValue(order, "supadd3").toString().trimmed(), QStringLiteral("Springfield"));
    EXPECT_EQ(importtest::HeaderValue(order, "supaddzip").toString().trimmed(), QStringLiteral("97477"));
    EXPECT_EQ(importtest::HeaderValue(order, "jobadd3").toString().trimmed(), QStringLiteral("Eugene"));

    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    double total = 0;
    int count = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // The table still holds the changed order 000001, whose revised quantities differ from the
        // ordered ones and would fail below.
        if (fieldOf(lines, "ponumber").AsString().trimmed() != order)
            continue;
        ++count;
        const double ordered = fieldOf(lines, "origqtyordered").AsFloat();
        SCOPED_TRACE(fieldOf(lines, "description").AsString().toStdString());
        // Holds for the added line as well: nothing ordered means nothing revised.
        EXPECT_DOUBLE_EQ(fieldOf(lines, "revqtyordered").AsFloat(), ordered);
        EXPECT_DOUBLE_EQ(fieldOf(lines, "revextendedvalue").AsFloat(), fieldOf(lines, "origextendedvalue").AsFloat());
        // Units are the ordered quantity times the conversion factor; for the anchors 12 x 10 =
        // 120.
        EXPECT_DOUBLE_EQ(fieldOf(lines, "unitsinsum").AsFloat(), ordered * fieldOf(lines, "conversionfactor").AsFloat());
        total += fieldOf(lines, "revextendedvalue").AsFloat();
        if (fieldOf(lines, "itemcode").AsString().trimmed() == QLatin1String("ANCHOR-1/2")) {
            // Compared in full, beyond the 30 characters of the short description, so a long text
            // that was cut or replaced by the short one would show.
            EXPECT_EQ(fieldOf(lines, "description").AsString(), longDescription);
            EXPECT_EQ(fieldOf(lines, "shortdescription").AsString().trimmed(), longDescription.left(30).trimmed());
            EXPECT_EQ(fieldOf(lines, "requisitionno").AsString().trimmed(), QStringLiteral("REQ77"));
            EXPECT_DOUBLE_EQ(ordered, 12);
        }
    }
    // The four lines of the sample order and the one added by the change order, which comes back
    // although nothing is ordered on it.
    EXPECT_EQ(count, 5);
    EXPECT_DOUBLE_EQ(total, 1316);
    // 12 boxes of 10. The revised 17 would have given 170, and leaving out the conversion factor
    // 12.
    EXPECT_DOUBLE_EQ(onOrder() - onOrderBefore, 12 * 10);
}

// The record of the orders a run took knows each by its text: every order
// must give the text the DOM's save gives, whether it is written directly
// (plain elements and texts) or by the save (anything else).
TEST(XmlOrderTextTest, IsWhatASaveOfTheOrderWrites)
{
    // Starts with plain orders, among them escaped characters, a tab, a line break and letters
    // outside ASCII. Then come attributes, CDATA, a comment, text between elements, a processing
    // instruction, a prefixed name and an element nested one level deeper.
    const QByteArray orders[] = {
        "<order><Hsupplier>ACME</Hsupplier><orderdetail><Ddescription>Item 1</Ddescription>"
        "<Dunitofmeasure/></orderdetail></order>",
        "<order/>",
        "<order><Hpodesc>Nuts &amp; bolts &lt;M8&gt; \"x\" 'y' a]]&gt;b</Hpodesc></order>",
        "<order><Hpodesc>tab\there</Hpodesc><Hsupadd1>line\nbreak</Hsupadd1></order>",
        "<order><Hpodesc>Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa9</Hpodesc></order>",
        "<order><Hpodesc kind=\"short\">x</Hpodesc></order>",
        "<order type=\"1\"><Hpodesc>x</Hpodesc></order>",
        "<order><Hpodesc><![CDATA[a<b]]></Hpodesc></order>",
        "<order><Hpodesc>a<!-- note -->b</Hpodesc></order>",
        "<order>loose<Hpodesc>x</Hpodesc>text</order>",
        "<order><Hpodesc>x<?pi data?></Hpodesc></order>",
        "<order><x:Hpodesc xmlns:x=\"urn:x\">x</x:Hpodesc></order>",
        "<order><orderdetail><Dnote><Dpart>deep</Dpart></Dnote></orderdetail></order>",
    };
    // Each order alone, then followed by text, by a comment and by another
    // order: what follows decides the line end.
    for (const QByteArray& order : orders)
        for (const QByteArray& after : { QByteArray(), QByteArray("tail"), QByteArray("<!--c-->"), order }) {
            // The order is the first child element whatever is put after it, so the same element
            // is compared with different neighbours.
            const QDomDocument document
                = xml::parseDocument("<QzExport>" + order + after + "</QzExport>", QStringLiteral("test"));
            const QDomElement element = document.documentElement().firstChildElement();
            QString saved;
            QTextStream out(&saved);
            // An indent of 0 adds no blanks but still writes line ends, which -1 would leave out.
            // The text to be matched therefore includes them.
            element.save(out, 0);
            out.flush();
            EXPECT_EQ(XmlOrderText(element), saved) << QByteArray(order + after).toStdString();
        }
}

}
