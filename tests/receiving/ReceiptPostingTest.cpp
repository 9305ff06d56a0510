// Receipt posting on the sample company: the road of a receipt that is its
// own invoice through every file it writes, the refusals before the
// transaction, and all or nothing under a failure at each write.
#include "receiving/ReceiptPosting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <csignal>
#include <sys/wait.h>

#include <QDate>

#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UEMDATA.h"
#include "hostexchange/InvoiceFileRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptStock.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;

namespace postingtests {

using fieldaccess::fieldOf;

const QString anchor = QStringLiteral("ANCHOR-1/2");
const QString order = QStringLiteral("P-100");
const QString returnNumber = QStringLiteral("RA-1");
const QDate received { 2026, 3, 2 };

QString dump(const char* file) { return receipttests::dumpFile(file); }

const char* const postedFiles[] = { "recheader", "recdetail", "rectrans", "recaddchg", "rectax", "poheader",
    "podetail", "raheader", "radetail", "apinhead", "apindetail", "apintrans", "invtax", "itmmastr",
    "itemlocs", "icsuppitms", "ictrans", "icvtrans", "control", "apctl", "woowed" };

std::map<QString, QString> dumpAll()
{
    std::map<QString, QString> files;
    for (const char* file : postedFiles)
        files[QLatin1String(file)] = dump(file);
    return files;
}

using receipttests::rowsWhere;

class ReceiptPostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        data->ReceiptWindowActivated = true;
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        number = data->ReceiptNumber();
        brighton = FormatVendor(QStringLiteral("BRIGHTON"));
        script.answerEvery(
            QStringLiteral("Select OK to create an invoice from this receipt."), DialogButton::Ok);
        script.answerEvery(QStringLiteral("This receipt must now be invoiced"), DialogButton::Ok);
    }
    void TearDown() override
    {
        FaultInjection::Clear();
        data->CloseDown();
        data.reset();
        SetTaxInUse(taxInUse_);
        EXPECT_EQ(script.failures(), QStringList());
    }
    void setHeader(const QVariantMap& values)
    {
        TtbTable& header = data->RecHeader;
        header.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            header.FieldByName(it.key()).SetValue(it.value());
        header.Post();
    }
    // An order of two completed lines received on this receipt: 10 boxes
    // of anchors (100 units) at MAIN for 100.00 and a job line ordered at
    // 200.00 and received at 220.00; the job line's tax split in two types.
    void receiveOrder()
    {
        appendRow("poheader",
            { { "ponumber", order }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
                { "committed", true }, { "porevisedamt", 300.0 }, { "stocklocation", "MAIN" } });
        appendRow("podetail",
            { { "ponumber", order }, { "polineno", 9001 }, { "itemcode", anchor }, { "location", "MAIN" },
                { "revextendedvalue", 100.0 }, { "valuereceived", 100.0 }, { "valuethistran", 100.0 },
                { "completed", true }, { "glaccount", "14000" } });
        appendRow("podetail",
            { { "ponumber", order }, { "polineno", 9002 }, { "job", "JOB" }, { "revextendedvalue", 200.0 },
                { "valuereceived", 220.0 }, { "valuethistran", 220.0 }, { "completed", true },
                { "glaccount", "51000" } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", order }, { "potype", 1 } });
        appendRow("rectrans",
            { { "receiptlineno", 8001 }, { "recnumber", number }, { "ponumber", order }, { "polineno", 9001 },
                { "itemcode", anchor }, { "location", "MAIN" }, { "qtyreceived", 10.0 }, { "recuom", "BOX" },
                { "recconvfact", 10.0 }, { "recqtyinsum", 100.0 }, { "recrate", 10.0 },
                { "valuereceived", 100.0 }, { "prorateamount", 10.0 }, { "description", "Anchors" } });
        appendRow("rectrans",
            { { "receiptlineno", 8002 }, { "recnumber", number }, { "ponumber", order }, { "polineno", 9002 },
                { "job", "JOB" }, { "qtyreceived", 1.0 }, { "valuereceived", 220.0 },
                { "prorateamount", 20.0 }, { "taxgroup", "ORT" }, { "taxamount", 16.5 },
                { "proratetaxamt", 1.5 }, { "description", "Framing" }, { "emWoID", "WO-1" } });
        // STATE 13.20 of which 6.60 is the buyer's liability, CITY 3.30 actual.
        appendRow("rectax",
            { { "ReceiptNo", number }, { "RecLineNo", 8002 }, { "PoNumber", order }, { "TaxType", "STATE" },
                { "ActualTax", 6.6 }, { "LiabilityTa", 6.6 }, { "linetax", 13.2 }, { "sortorder", 1 } });
        appendRow("rectax",
            { { "ReceiptNo", number }, { "RecLineNo", 8002 }, { "PoNumber", order }, { "TaxType", "CITY" },
                { "ActualTax", 3.3 }, { "LiabilityTa", 0.0 }, { "linetax", 3.3 }, { "sortorder", 2 } });
        // An own prorated add-on of 30.00 and Brighton's freight of 20.00 on its invoice F-77.
        appendRow("recaddchg",
            { { "lineno", 7001 }, { "receiptno", number }, { "addchgcode", "FRT" }, { "addchgamt", 30.0 },
                { "addchgprorate", 1 } });
        appendRow("recaddchg",
            { { "lineno", 7002 }, { "receiptno", number }, { "addchgcode", "FRT" }, { "addchgamt", 20.0 },
                { "addchgprorate", 1 }, { "altsupcode", brighton }, { "altsupinvoice", "F-77" },
                { "altsupinvdate", received }, { "altsupacctdate", received } });
        // A return authority completed on this receipt: 50.00 credit, 5.00 tax.
        appendRow("raheader", { { "ranumber", returnNumber }, { "vendor", "ACME" }, { "status", 3 } });
        appendRow("radetail",
            { { "ralineno", 6001 }, { "ranumber", returnNumber }, { "account", "51000" },
                { "complete", true }, { "completedtt", true }, { "credamount", 50.0 }, { "credtax", 5.0 } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", returnNumber }, { "potype", 5 } });
        data->RecDetail.Refresh();
        data->RecTrans.Refresh();
        setHeader(
            { { "reference", "INV-1" }, { "type", 3 }, { "recdate", received }, { "invoicedate", received },
                { "acctdate", received }, { "recvalue", 320.0 }, { "taxamount", 16.5 } });
    }
    // A new receipt of ACME becomes the current one.
    void nextReceipt()
    {
        data->StartNewReceipt();
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        number = data->ReceiptNumber();
    }
    ReceiptPosting::Outcome post()
    {
        ReceiptPosting posting(*data, handOver);
        posting.AskUnitRateComplete = [](const QString&) { return false; };
        return posting.PostReceipt();
    }
    double itemNumber(const char* name)
    {
        return rowsWhere("itmmastr", "itemcode", anchor).at(0).value(QLatin1String(name)).toDouble();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PORecView view;
    std::unique_ptr<PORecData> data;
    RecordingChangeOrderHandOver handOver;
    QString number;
    QString brighton;
    bool taxInUse_ = false;
};

TEST(ReceiptPostingRules, AddonSharesAddUpToTheAmountAtTheCent)
{
    const struct {
        std::vector<double> weights;
        double amount;
        std::vector<double> shares;
    } cases[] = {
        { { 100, 50, 50 }, 30, { 15, 7.5, 7.5 } },
        { { 1, 1, 1 }, 10, { 3.33, 3.33, 3.34 } },
        { { 49.975, 50.025 }, 100, { 49.98, 50.02 } },
        // Lines of no or negative value get no share.
        { { 0, -5, 10 }, 12, { 0, 0, 12 } },
        { { 0, 0 }, 12, { 0, 0 } },
    };
    for (const auto& c : cases) {
        const std::vector<double> shares = AddonShares(c.weights, c.amount);
        ASSERT_EQ(shares.size(), c.shares.size());
        for (size_t i = 0; i < shares.size(); ++i)
            EXPECT_NEAR(shares[i], c.shares[i], 1e-9) << "case of " << c.amount << ", line " << i;
    }
}

TEST(ReceiptPostingRules, ProratedTaxIsSplitAtTheCentInTheRowsProportion)
{
    const struct {
        double prorate, rate, actual, liability;
        ProrateTaxSplit expected;
    } cases[] = {
        { 20, 6, 6.6, 6.6, { 0.6, 0.6 } },
        { 20, 1.5, 3.3, 0, { 0.3, 0 } },
        // 0.0505 x 1/3 is not a whole cent: both parts are.
        { 10.1, 0.5, 1, 2, { 0.02, 0.03 } },
        // A row without a split keeps its actual and liability tax.
        { 20, 6, 0, 0, { 0, 0 } },
    };
    for (const auto& c : cases) {
        const ProrateTaxSplit split = SplitProrateTax(c.prorate, c.rate, c.actual, c.liability);
        EXPECT_NEAR(split.actual, c.expected.actual, 1e-9) << c.prorate << " at " << c.rate;
        EXPECT_NEAR(split.liability, c.expected.liability, 1e-9) << c.prorate << " at " << c.rate;
    }
}

TEST(ReceiptPostingRules, InvoiceSignRules)
{
    const struct {
        double value, discount, tax;
        const char* refusal;
    } cases[] = {
        { 100, -2, 0, "Discount can not be negative for a receipt that is positive." },
        { -100, 2, 0, "Discount can not be positive for a receipt that is negative." },
        { 100, 0, -5, "Tax can not be negative for a receipt that is positive." },
        { -100, 0, 5, "Tax can not be positive for a receipt that is negative." },
        { 0, 2, -5, nullptr },
        { 100, 2, 5, nullptr },
    };
    for (const auto& c : cases) {
        QString refusal;
        try {
            CheckInvoiceSigns(c.value, c.discount, c.tax);
        } catch (const Exception& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal ? QString::fromLatin1(c.refusal) : QString()) << c.value;
    }
}

TEST_F(ReceiptPostingTest, AnInvoiceReceiptWritesOrdersReturnsStockInvoicesAndHandsOverAChangeOrder)
{
    receiveOrder();
    const double onHand = itemNumber("quantityonhand");
    const double value = itemNumber("valueonhand");
    script.answer(DialogButton::Ok, QStringLiteral("Select OK to create an invoice from this receipt."));
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Receipt Posted Successfully"));

    // The order: complete, this receipt's value and claim on its header.
    const QVariantMap header = rowsWhere("poheader", "ponumber", order).at(0);
    EXPECT_EQ(header.value("postatus").toInt(), 5);
    EXPECT_DOUBLE_EQ(header.value("poreceivedamount").toDouble(), 320);
    EXPECT_EQ(header.value("claimid").toInt(), 1);
    EXPECT_EQ(rowsWhere("recdetail", "ponumber", order).at(0).value("poclaimid").toInt(), 1);
    // The return authority: completed with its credit and tax.
    const QVariantMap ra = rowsWhere("raheader", "ranumber", returnNumber).at(0);
    EXPECT_EQ(ra.value("status").toInt(), 5);
    EXPECT_DOUBLE_EQ(ra.value("recamt").toDouble(), 50);
    EXPECT_DOUBLE_EQ(ra.value("rectaxamt").toDouble(), 5);

    // Stock: 100 anchors at 110.00 (the line and its share of the add-on), one transaction, one FIFO layer.
    EXPECT_DOUBLE_EQ(itemNumber("quantityonhand"), onHand + 100);
    EXPECT_DOUBLE_EQ(itemNumber("valueonhand"), value + 110);
    EXPECT_DOUBLE_EQ(itemNumber("mostrecentcost"), 1.0);
    const auto transactions = rowsWhere("ictrans", "referenceno", number);
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(transactions[0].value("transactiontype").toInt(), 1);
    EXPECT_DOUBLE_EQ(transactions[0].value("cost").toDouble(), 110);
    EXPECT_EQ(transactions[0].value("location").toString().trimmed(), QStringLiteral("MAIN"));
    EXPECT_EQ(transactions[0].value("kqupdate").toString(), QStringLiteral("T"));
    const auto layers = rowsWhere("icvtrans", "ictranid", transactions[0].value("counter"));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].value("trantype").toInt(), 1);
    EXPECT_EQ(layers[0].value("id").toInt(), 3);
    EXPECT_DOUBLE_EQ(layers[0].value("currqty").toDouble(), 100);
    EXPECT_DOUBLE_EQ(layers[0].value("currvalue").toDouble(), 110);
    const auto lines = rowsWhere("rectrans", "recnumber", number);
    ASSERT_EQ(lines.size(), 2u);
    for (const QVariantMap& line : lines) {
        EXPECT_TRUE(line.value("confirmed").toBool());
        EXPECT_DOUBLE_EQ(line.value("confirmedvalue").toDouble(), line.value("valuereceived").toDouble());
    }
    EXPECT_EQ(lines[0].value("ictranid"), transactions[0].value("counter"));

    // The receipt's own invoice: its value with the own add-on, one line per receipt line.
    const QVariantMap invoice = rowsWhere("apinhead", "invoiceno", "INV-1").at(0);
    EXPECT_DOUBLE_EQ(invoice.value("recvalue").toDouble(), 350);
    EXPECT_TRUE(invoice.value("posted").toBool());
    EXPECT_EQ(rowsWhere("apindetail", "receiptno", number).size(), 1u);
    const auto invoiceLines = rowsWhere("apintrans", "invoiceno", "INV-1");
    ASSERT_EQ(invoiceLines.size(), 2u);
    const QVariantMap& jobLine = invoiceLines[1];
    EXPECT_DOUBLE_EQ(jobLine.value("tax").toDouble(), 18);
    // Tax rows with the prorated 1.50 split at the cent: STATE 0.60 / 0.60, CITY 0.30 actual.
    const auto taxRows = rowsWhere("invtax", "invoicelineno", jobLine.value("invoicelineno"));
    ASSERT_EQ(taxRows.size(), 2u);
    double prorated = 0;
    for (const QVariantMap& row : taxRows)
        prorated += row.value("prorateac").toDouble() + row.value("proratelb").toDouble();
    EXPECT_NEAR(prorated, 1.5, 1e-9);
    EXPECT_NEAR(jobLine.value("taxac").toDouble() + jobLine.value("taxlb").toDouble(), 18, 1e-9);
    EXPECT_NEAR(jobLine.value("taxlb").toDouble(), 7.2, 1e-9);
    // The anchor line without tax rows: its tax (none) in the vendor's column.
    EXPECT_DOUBLE_EQ(
        invoiceLines[0].value("taxac").toDouble() + invoiceLines[0].value("taxlb").toDouble(), 0);

    // Brighton's F-77: two lines sharing 20.00 by value, posted (an ordinary vendor), no approver.
    const QVariantMap freight = rowsWhere("apinhead", "invoiceno", "F-77").at(0);
    EXPECT_TRUE(freight.value("posted").toBool());
    const auto freightLines = rowsWhere("apintrans", "invoiceno", "F-77");
    ASSERT_EQ(freightLines.size(), 2u);
    EXPECT_DOUBLE_EQ(freightLines[0].value("valuereceived").toDouble(), 6.25);
    EXPECT_DOUBLE_EQ(freightLines[1].value("valuereceived").toDouble(), 13.75);
    EXPECT_TRUE(freightLines[0].value("approvalid").toString().trimmed().isEmpty());
    // Taxed at the job line's group, all of it actual for a vendor that charges it.
    EXPECT_NEAR(freightLines[1].value("tax").toDouble(), 1.03, 1e-9);
    EXPECT_NEAR(freightLines[1].value("taxac").toDouble(), 1.03, 1e-9);
    // Its header adds up to its lines and falls due by Brighton's terms (30
    // days after the invoice, no discount), as the receipt's own invoice
    // does by its vendor's.
    EXPECT_DOUBLE_EQ(freight.value("recvalue").toDouble(), 20);
    EXPECT_NEAR(freight.value("tax").toDouble(), 1.03, 1e-9);
    EXPECT_EQ(freight.value("vendorname").toString().trimmed(), QStringLiteral("Brighton Engineering Group"));
    EXPECT_EQ(freight.value("paymentdate").toDate(), received.addDays(30));
    EXPECT_FALSE(freight.value("discountdate").toDate().isValid());
    EXPECT_EQ(freight.value("accountingdate").toDate(), received);
    // Payables get it whole, in the layout of every invoice.
    TtbTable freightHeader(&QZDM->KQDATA);
    OpenTableOn(freightHeader, "apinhead");
    ASSERT_TRUE(freightHeader.Locate(QStringLiteral("invoiceno"), QStringLiteral("F-77")));
    TtbTable invoiceLine(&QZDM->KQDATA);
    OpenTableOn(invoiceLine, "apintrans");
    qint64 lineCents = 0;
    qint64 taxCents = 0;
    for (invoiceLine.First(); !invoiceLine.Eof(); invoiceLine.Next()) {
        if (invoiceLine.FieldByName(QStringLiteral("invoiceno")).AsString() != QStringLiteral("F-77"))
            continue;
        lineCents += InvoiceFileRecords::LineCents(invoiceLine);
        taxCents += std::llround(InvoiceFileRecords::LineTaxShares(invoiceLine).actual * 100);
    }
    InvoiceFileSettings settings;
    settings.dateFormat = QStringLiteral("MM/dd/yyyy");
    const auto day = [](const QDate& date) { return date.toString(QStringLiteral("MM/dd/yyyy")); };
    EXPECT_EQ(InvoiceFileRecords::invoice(freightHeader, lineCents, taxCents, false, settings),
        QStringLiteral("APIF,BRIGHTON,\"F-77\",\"\",21.03,1.03,0.00,0.00,%1,,,%2,%1,,,")
            .arg(day(received), day(received.addDays(30))));

    EXPECT_TRUE(rowsWhere("recheader", "recnumber", number).at(0).value("posted").toBool());
    // After the commit: the order received 20.00 beyond its value proposes its change order.
    ASSERT_EQ(handOver.generations.size(), 1u);
    ASSERT_EQ(handOver.generations[0].orders.size(), 1u);
    EXPECT_EQ(handOver.generations[0].orders[0].order, order);
    EXPECT_DOUBLE_EQ(handOver.generations[0].orders[0].changeValue, 20);
    EXPECT_EQ(handOver.generations[0].coDate, received);
}

// Numeric host vendor keys are right-justified: the summary vendor 900 and
// vendor 310 billing an add-on are found as a receipt stores them.
TEST_F(ReceiptPostingTest, NumericVendorsAreFoundInTheHostKeyForm)
{
    const struct {
        QString vendor;
        bool summary;
    } cases[] = {
        { FormatVendor(QStringLiteral("900")), true },
        { QStringLiteral("900"), true },
        { FormatVendor(QStringLiteral("310")), false },
        { QStringLiteral("ACME"), false },
        { QStringLiteral("NOSUCH"), false },
        { QString(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostVendorIsSummary(FormatVendor(c.vendor)), c.summary) << c.vendor.toStdString();

    // Vendor 310's invoice for its freight is posted: an ordinary vendor.
    receiveOrder();
    TtbTable addons(&QZDM->KQDATA);
    addons.SetTableName(QStringLiteral("recaddchg"));
    addons.Open();
    ASSERT_TRUE(addons.Locate(QStringLiteral("lineno"), 7002));
    addons.Edit();
    fieldOf(addons, "altsupcode").SetAsString(FormatVendor(QStringLiteral("310")));
    addons.Post();
    script.answer(DialogButton::Ok, QStringLiteral("Select OK to create an invoice from this receipt."));
    ASSERT_EQ(post(), ReceiptPosting::Outcome::Posted);
    const auto freight = rowsWhere("apinhead", "invoiceno", "F-77");
    ASSERT_EQ(freight.size(), 1u);
    EXPECT_EQ(freight[0].value("supplier").toString(), FormatVendor(QStringLiteral("310")));
    EXPECT_TRUE(freight[0].value("posted").toBool());
}

TEST_F(ReceiptPostingTest, RefusalsBeforeTheTransactionWriteNothing)
{
    receiveOrder();
    appendRow("apinhead", { { "supplier", brighton }, { "invoiceno", "OLD-9" } });
    const struct {
        const char* name;
        QVariantMap header;
        std::function<void()> arrange;
        const char* refusal;
    } cases[] = {
        { "blank reference", { { "reference", QString() } }, [] {},
            "Del Docket/Invoice field must not be blank" },
        { "item not in the item master", {},
            [&] {
                TtbTable lines(&QZDM->KQDATA);
                lines.SetTableName(QStringLiteral("rectrans"));
                lines.Open();
                ASSERT_TRUE(lines.Locate(QStringLiteral("receiptlineno"), 8001));
                lines.Edit();
                fieldOf(lines, "itemcode").SetAsString(QStringLiteral("NOSUCH"));
                lines.Post();
            },
            "Receipt line 8001 names item NOSUCH, which is not in the item master.\rThe receipt cannot be "
            "posted." },
        { "duplicate alternate invoice, another case", {},
            [&] {
                TtbTable addons(&QZDM->KQDATA);
                addons.SetTableName(QStringLiteral("recaddchg"));
                addons.Open();
                ASSERT_TRUE(addons.Locate(QStringLiteral("lineno"), 7002));
                addons.Edit();
                fieldOf(addons, "altsupinvoice").SetAsString(QStringLiteral("old-9"));
                addons.Post();
            },
            nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.header.isEmpty())
            setHeader(c.header);
        c.arrange();
        const auto before = dumpAll();
        QString refusal;
        try {
            post();
        } catch (const Exception& e) {
            refusal = e.message();
        }
        if (c.refusal)
            EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
        else
            EXPECT_TRUE(refusal.contains(QStringLiteral("Vendor BRIGHTON Invoice Number old-9")))
                << refusal.toStdString();
        EXPECT_EQ(dumpAll(), before);
        EXPECT_TRUE(handOver.generations.empty());
        setHeader({ { "reference", "INV-1" } });
    }
}

TEST_F(ReceiptPostingTest, ZeroValueAndProratedOnlyReceiptsAreNotPosted)
{
    receiveOrder();
    // An invoice of no value: the warning, whatever is pressed.
    setHeader({ { "recvalue", 0.0 } });
    const auto zero = dumpAll();
    script.answer(DialogButton::Cancel,
        QStringLiteral("This receipt has a zero value and cannot be posted as an invoice."));
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Stopped);
    EXPECT_EQ(dumpAll(), zero);
    // Only prorated costs (the own 30.00) on a delivery docket.
    setHeader({ { "recvalue", 30.0 }, { "type", 1 } });
    const auto prorated = dumpAll();
    try {
        post();
        ADD_FAILURE() << "a receipt of prorated add-ons only was posted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral(
                "The only costs on this receipt are prorated addons.  The receipt can not be posted."));
    }
    EXPECT_EQ(dumpAll(), prorated);
}

TEST_F(ReceiptPostingTest, AFailureAtAnyWriteLeavesEveryFileAsItWas)
{
    receiveOrder();
    const auto before = dumpAll();
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        ASSERT_LT(write, 200) << "the posting never got through";
        FaultInjection::FailAtWrite(write);
        ReceiptPosting::Outcome outcome = ReceiptPosting::Outcome::Stopped;
        try {
            outcome = post();
        } catch (const Exception& e) {
            // Past the commit only the release of the claim is left to fail: it is reported.
            ASSERT_TRUE(rowsWhere("recheader", "recnumber", number).at(0).value("posted").toBool())
                << "write " << write << ": " << e.message().toStdString();
            break;
        }
        FaultInjection::Clear();
        if (outcome == ReceiptPosting::Outcome::Posted)
            break;
        EXPECT_EQ(outcome, ReceiptPosting::Outcome::RolledBack);
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("An error occurred during posting and the database has been rolled back."));
        ASSERT_EQ(dumpAll(), before);
        EXPECT_TRUE(handOver.generations.empty());
        EXPECT_FALSE(data->ReceiptPostingActive);
        // The claim went with the failure: another session may take the receipt.
        TtbTable locks(&GFDM->GFDATA);
        locks.SetTableName(QStringLiteral("userlocks"));
        locks.Open();
        EXPECT_FALSE(locks.Locate(QStringLiteral("docid"), number));
        data->RecHeader.Refresh();
        ASSERT_TRUE(data->RecHeader.Locate(QStringLiteral("recnumber"), number));
    }
    EXPECT_EQ(handOver.generations.size(), 1u);
}

// The commit itself failing (here a step run just before the stores commit,
// as a counter's store is) comes after the header was stored as posted: the
// rollback must leave the files and the window's data as they were, so that
// the window's refill of the order lines writes back only what they held.
TEST_F(ReceiptPostingTest, AFailureAtTheCommitLeavesTheReceiptPendingAndItsOrderLinesAsTheyWere)
{
    receiveOrder();
    data->LoadReceiptLines();
    const auto before = dumpAll();
    FaultInjection::CallAtWrite(1, [] {
        QZDM->KQDATA.BeforeCommit(
            [] { throw EDatabaseError(QStringLiteral("the store could not commit"), 2); });
    });
    EXPECT_EQ(post(), ReceiptPosting::Outcome::RolledBack);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error occurred during posting and the database has been rolled back."));
    EXPECT_FALSE(QZDM->KQDATA.InTransaction());
    EXPECT_EQ(dumpAll(), before);
    EXPECT_EQ(data->ReceiptNumber(), number);
    EXPECT_FALSE(fieldOf(data->RecHeader, "posted").AsBoolean());
    EXPECT_EQ(data->RecHeader.State(), TDataSetState::dsBrowse);
    // What the window does next: its views read again and the order lines refilled.
    data->RecDetail.Refresh();
    data->LoadReceiptLines();
    EXPECT_EQ(dumpAll(), before);
    EXPECT_TRUE(handOver.generations.empty());
    // Nothing was lost: the same receipt posts once the fault is gone.
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_TRUE(rowsWhere("recheader", "recnumber", number).at(0).value("posted").toBool());
}

// What posting makes of one order of one line (100.00 ordered) received on
// a delivery docket: its status, its change order and the unit-rate question.
TEST_F(ReceiptPostingTest, TheOrderOutcomeOfAReceivedOrder)
{
    const struct {
        const char* name;
        const char* potype;
        double received;
        bool completed;
        double minimum;
        double blanket, revised; // of a blanket order
        int status;
        std::vector<double> changeOrders;
        bool unitRateQuestion;
    } cases[] = {
        { "more received, above the minimum", "1", 120, true, 10, 0, 100, 5, { 20 }, false },
        { "more received, below the minimum", "1", 120, true, 25, 0, 100, 5, {}, false },
        { "less received: a negative change", "1", 80, true, 10, 0, 100, 5, { -20 }, false },
        { "a line not completed stays open", "1", 120, false, 10, 0, 100, 4, {}, false },
        { "a blanket 0.02 below its amount", "2", 100, true, 10, 100, 99.98, 4, {}, false },
        { "a blanket at its amount", "2", 100, true, 10, 100, 100, 5, {}, false },
        { "a blanket less than a cent below", "2", 100, true, 10, 100, 99.995, 5, {}, false },
        { "a unit-rate order below its value", "3", 95, true, 10, 0, 100, 5, {}, false },
        { "a unit-rate order 5.00 beyond its value", "3", 105, true, 10, 0, 100, 5, {}, true },
    };
    int at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderNumber = QStringLiteral("P-E%1").arg(++at);
        data->AutoCOPO = true;
        data->MinCOValue = c.minimum;
        handOver.generations.clear();
        handOver.unitRateRuns.clear();
        appendRow("poheader",
            { { "ponumber", orderNumber }, { "supplier", "ACME" }, { "potype", c.potype }, { "postatus", 3 },
                { "committed", true }, { "blanketamt", c.blanket }, { "porevisedamt", c.revised } });
        appendRow("podetail",
            { { "ponumber", orderNumber }, { "polineno", 9600 + at }, { "poline", 1 }, { "job", "JOB" },
                { "glaccount", "51000" }, { "revextendedvalue", 100.0 }, { "valuereceived", c.received },
                { "valuethistran", c.received }, { "completed", c.completed } });
        appendRow("recdetail",
            { { "recnumber", number }, { "ponumber", orderNumber },
                { "potype", QString::fromLatin1(c.potype).toInt() } });
        appendRow("rectrans",
            { { "receiptlineno", 9600 + at }, { "recnumber", number }, { "ponumber", orderNumber },
                { "polineno", 9600 + at }, { "job", "JOB" }, { "qtyreceived", 1.0 },
                { "valuereceived", c.received } });
        setHeader({ { "reference", QStringLiteral("D-E%1").arg(at) }, { "type", 1 }, { "recdate", received },
            { "recvalue", c.received } });
        QStringList questions;
        ReceiptPosting posting(*data, handOver);
        posting.AskUnitRateComplete = [&questions](const QString& question) {
            questions << question;
            return false;
        };
        ASSERT_EQ(posting.PostReceipt(), ReceiptPosting::Outcome::Posted);
        EXPECT_EQ(rowsWhere("poheader", "ponumber", orderNumber).at(0).value("postatus").toInt(), c.status);
        std::vector<double> listed;
        for (const auto& generation : handOver.generations)
            for (const ChangeOrderCandidate& candidate : generation.orders)
                listed.push_back(candidate.changeValue);
        EXPECT_EQ(listed, c.changeOrders);
        EXPECT_EQ(questions,
            c.unitRateQuestion ? QStringList { QStringLiteral("Is unit rate order ") + orderNumber
                                     + QStringLiteral(" complete?") }
                               : QStringList());
        EXPECT_EQ(handOver.unitRateRuns.size(), c.unitRateQuestion ? 1u : 0u);
        // The next case on a receipt of its own.
        nextReceipt();
    }
}

// Posting while invoices are being sent to accounts payable is refused.
TEST_F(ReceiptPostingTest, PostingWhileInvoicesAreSentIsRefused)
{
    receiveOrder();
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendInvoices));
    const auto before = dumpAll();
    EXPECT_EQ(testsupport::refusalOf([this] { post(); }),
        "Posting to accounting is currently in progress. Please try again shortly.");
    ReleasePostingFlag(*GFDM, PostingFlag::SendInvoices);
    EXPECT_EQ(dumpAll(), before);
}

// A return authority of another vendor named on the receipt is not this
// receipt's to complete.
TEST_F(ReceiptPostingTest, OnlyTheReceiptVendorsReturnAuthorityIsPosted)
{
    receiveOrder();
    appendRow("raheader", { { "ranumber", "RA-9" }, { "vendor", brighton }, { "status", 2 } });
    appendRow("radetail",
        { { "ralineno", 6009 }, { "ranumber", "RA-9" }, { "account", "51000" }, { "complete", true },
            { "completedtt", true }, { "credamount", 40.0 }, { "credtax", 4.0 } });
    appendRow("recdetail", { { "recnumber", number }, { "ponumber", "RA-9" }, { "potype", 5 } });
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    const QVariantMap other = rowsWhere("raheader", "ranumber", "RA-9").at(0);
    EXPECT_EQ(other.value("status").toInt(), 2);
    EXPECT_DOUBLE_EQ(other.value("recamt").toDouble(), 0);
    EXPECT_EQ(rowsWhere("raheader", "ranumber", returnNumber).at(0).value("status").toInt(), 5);
}

// An order with change order 1 entered but not committed (its line at line
// 0) and change order 2 committed into it: the receipt shows and posts the
// order as committed.
TEST_F(ReceiptPostingTest, LinesOfAnUncommittedChangeOrderAreNotOnTheReceipt)
{
    const QString changed = QStringLiteral("P-CO");
    appendRow("poheader",
        { { "ponumber", changed }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
            { "committed", true }, { "porevisedamt", 150.0 } });
    const struct {
        int id, poline, povarid;
        bool completed;
    } lines[] = { { 9501, 1, 0, true }, { 9502, 0, 1, false }, { 9503, 2, 2, true } };
    for (const auto& l : lines)
        appendRow("podetail",
            { { "ponumber", changed }, { "polineno", l.id }, { "poline", l.poline }, { "povarid", l.povarid },
                { "job", "JOB" }, { "glaccount", "51000" }, { "revextendedvalue", 50.0 },
                { "valuereceived", l.completed ? 50.0 : 0.0 }, { "valuethistran", l.completed ? 50.0 : 0.0 },
                { "completed", l.completed } });
    appendRow("recdetail", { { "recnumber", number }, { "ponumber", changed }, { "potype", 1 } });
    for (const int id : { 9501, 9503 })
        appendRow("rectrans",
            { { "receiptlineno", id }, { "recnumber", number }, { "ponumber", changed }, { "polineno", id },
                { "job", "JOB" }, { "qtyreceived", 1.0 }, { "valuereceived", 50.0 } });
    data->RecDetail.Refresh();
    ASSERT_TRUE(data->RecDetail.Locate(QStringLiteral("ponumber"), changed));
    QList<qint64> shown;
    for (data->PODetail.First(); !data->PODetail.Eof(); data->PODetail.Next())
        shown << fieldOf(data->PODetail, "polineno").AsLargeInt();
    EXPECT_EQ(shown, (QList<qint64> { 9501, 9503 }));

    setHeader({ { "reference", "D-CO" }, { "type", 1 }, { "recdate", received }, { "recvalue", 100.0 } });
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_EQ(rowsWhere("poheader", "ponumber", changed).at(0).value("postatus").toInt(), 5);
}

// What this receipt received on each line of an order, as its order lines
// store it: polineno -> (qtythistran, valuethistran).
std::map<int, std::pair<double, double>> workingFieldsOf(const QString& orderNumber)
{
    std::map<int, std::pair<double, double>> lines;
    for (const QVariantMap& row : rowsWhere("podetail", "ponumber", orderNumber))
        lines[row.value("polineno").toInt()] = { row.value("qtythistran").toDouble(), row.value("valuethistran").toDouble() };
    return lines;
}

// Order P-2 is on this receipt and on receipt B beside a return authority
// each, whose lines carry the numbers of P-2's lines. Shown after B, this
// receipt's order lines show only what its own lines of P-2 hold, however
// it was reached, and posting raises P-2's received amount by exactly that.
TEST_F(ReceiptPostingTest, AReceiptFoundAfterAnotherShowsAndPostsItsOwnLines)
{
    const QString receiptA = number;
    nextReceipt();
    const QString receiptB = number;
    appendRow("poheader",
        { { "ponumber", "P-2" }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
            { "committed", true }, { "poreceivedamount", 100.0 } });
    for (const int line : { 101, 102, 103, 104 })
        appendRow("podetail",
            { { "ponumber", "P-2" }, { "polineno", line }, { "poline", line - 100 }, { "job", "JOB" },
                { "glaccount", "51000" }, { "revqtyordered", 10.0 }, { "unitrate", 2.0 },
                { "revextendedvalue", 20.0 }, { "conversionfactor", 1.0 } });
    for (const auto& [ra, line] : { std::pair { "RA-A", 102 }, std::pair { "RA-B", 103 } }) {
        appendRow("raheader", { { "ranumber", ra }, { "vendor", "ACME" }, { "status", 3 } });
        appendRow("radetail",
            { { "ralineno", line }, { "ranumber", ra }, { "account", "51000" }, { "quantity", 2.0 },
                { "rate", 2.0 }, { "amount", 4.0 } });
    }
    const auto document = [](const QString& receipt, const char* documentNo, int potype) {
        appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", documentNo }, { "potype", potype } });
    };
    int lineId = 8100;
    const auto receiptLine = [&lineId](const QString& receipt, const char* documentNo, int lineNo, double qty) {
        appendRow("rectrans",
            { { "receiptlineno", ++lineId }, { "recnumber", receipt }, { "ponumber", documentNo },
                { "polineno", lineNo }, { "poline", lineNo - 100 }, { "job", "JOB" }, { "qtyreceived", qty },
                { "recrate", 2.0 }, { "valuereceived", 2.0 * qty }, { "recconvfact", 1.0 },
                { "recqtyinsum", qty }, { "complete", qty < 0 } });
    };
    // This receipt: 5 on line 1 and 3 on line 3 of P-2; 2 credited on RA-A's line 102.
    document(receiptA, "P-2", 1);
    document(receiptA, "RA-A", 5);
    receiptLine(receiptA, "P-2", 101, 5);
    receiptLine(receiptA, "P-2", 103, 3);
    receiptLine(receiptA, "RA-A", 102, -2);
    // Receipt B: 7 on line 2 of P-2; 1 credited on RA-B's line 103.
    document(receiptB, "P-2", 1);
    document(receiptB, "RA-B", 5);
    receiptLine(receiptB, "P-2", 102, 7);
    receiptLine(receiptB, "RA-B", 103, -1);
    const std::map<int, std::pair<double, double>> own { { 101, { 5, 10 } }, { 102, { 0, 0 } },
        { 103, { 3, 6 } }, { 104, { 0, 0 } } };

    // Receipt B is shown, then this one found ("Find Receipt"), then its
    // return shown and its order again, then everything read again.
    data->RefreshReceiptTables();
    ASSERT_EQ(workingFieldsOf("P-2").at(102), std::make_pair(7.0, 14.0));
    ASSERT_TRUE(data->ShowReceipt(receiptA));
    EXPECT_EQ(workingFieldsOf("P-2"), own) << "found";
    ASSERT_TRUE(data->RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("RA-A")));
    ASSERT_TRUE(data->RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("P-2")));
    EXPECT_EQ(workingFieldsOf("P-2"), own) << "the order shown again";
    data->RefreshReceiptTables();
    EXPECT_EQ(workingFieldsOf("P-2"), own) << "read again";

    setHeader({ { "reference", "D-A" }, { "type", 1 }, { "recdate", received }, { "recvalue", 12.0 } });
    ASSERT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_DOUBLE_EQ(rowsWhere("poheader", "ponumber", "P-2").at(0).value("poreceivedamount").toDouble(), 116.0);
}

// A posting whose order lines would show other figures than its receipt
// lines hold is refused before anything is written.
TEST_F(ReceiptPostingTest, APostingWhoseOrderLinesDisagreeWithItsLinesIsRefused)
{
    const struct {
        const char* name;
        // The valuethistran of the order's line 2; its receipt line holds
        // 6.00, and another one of 6.00 stands on line extraLine.
        double shown;
        int extraLine;
        const char* refusal;
    } cases[] = {
        { "two receipt lines on one order line", 6, 2,
            "Order P-D1 line 2 shows 6.00 received on this receipt where its receipt lines hold 12.00." },
        { "a receipt line of a line the order does not have", 6, 9,
            "Order P-D2 line 9 shows 0.00 received on this receipt where its receipt lines hold 6.00." },
    };
    int at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderNumber = QStringLiteral("P-D%1").arg(++at);
        appendRow("poheader",
            { { "ponumber", orderNumber }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
                { "committed", true } });
        // Line numbers of their own for each case's order.
        const int lineNumbers = 400 + 10 * at;
        appendRow("podetail",
            { { "ponumber", orderNumber }, { "polineno", lineNumbers + 2 }, { "poline", 2 }, { "job", "JOB" },
                { "glaccount", "51000" }, { "revextendedvalue", 20.0 }, { "valuereceived", 6.0 },
                { "valuethistran", c.shown } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", orderNumber }, { "potype", 1 } });
        int lineId = 8400 + 10 * at;
        for (const int line : { 2, c.extraLine })
            appendRow("rectrans",
                { { "receiptlineno", ++lineId }, { "recnumber", number }, { "ponumber", orderNumber },
                    { "polineno", lineNumbers + line }, { "poline", line }, { "job", "JOB" }, { "qtyreceived", 3.0 },
                    { "valuereceived", 6.0 } });
        setHeader({ { "reference", QStringLiteral("D-D%1").arg(at) }, { "type", 1 }, { "recdate", received },
            { "recvalue", 6.0 } });
        const auto before = dumpAll();
        EXPECT_EQ(testsupport::refusalOf([this] { post(); }),
            std::string(c.refusal) + "\rThe receipt cannot be posted.");
        EXPECT_EQ(dumpAll(), before);
        nextReceipt();
    }
}

// Two workstations post two receipts of order P-6 at once. The other one
// shows its receipt after this one showed its own, so the order lines'
// stored working fields hold its figures, and posts it around this one's
// posting (its checks before, its transaction after). Both post, and the
// order carries what each receipt's own lines hold.
TEST_F(ReceiptPostingTest, TwoWorkstationsPostTwoReceiptsOfOneOrderAtOnce)
{
    const QString mine = number;
    nextReceipt();
    const QString theirs = number;
    appendRow("poheader",
        { { "ponumber", "P-6" }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
            { "committed", true } });
    // Line 1 received on both receipts, line 2 on theirs only.
    const struct {
        int line;
        double mine, theirs;
    } lines[] = { { 1, 205.66, 94.34 }, { 2, 0, 30 } };
    int lineId = 8600;
    for (const auto& l : lines) {
        appendRow("podetail",
            { { "ponumber", "P-6" }, { "polineno", 600 + l.line }, { "poline", l.line }, { "job", "JOB" },
                { "glaccount", "51000" }, { "revqtyordered", 1.0 }, { "revextendedvalue", 400.0 },
                { "valuereceived", l.mine + l.theirs } });
        for (const auto& [receipt, value] : { std::pair { mine, l.mine }, std::pair { theirs, l.theirs } })
            if (value != 0)
                appendRow("rectrans",
                    { { "receiptlineno", ++lineId }, { "recnumber", receipt }, { "ponumber", "P-6" },
                        { "polineno", 600 + l.line }, { "poline", l.line }, { "job", "JOB" },
                        { "qtyreceived", 1.0 }, { "valuereceived", value } });
    }
    for (const QString& receipt : { mine, theirs })
        appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "P-6" }, { "potype", 1 } });
    setHeader({ { "reference", "D-THEIRS" }, { "type", 1 }, { "recdate", received }, { "recvalue", 124.34 } });
    ASSERT_TRUE(data->ShowReceipt(mine));
    setHeader({ { "reference", "D-MINE" }, { "type", 1 }, { "recdate", received }, { "recvalue", 205.66 } });

    ReceiptPosting::Outcome outcome = ReceiptPosting::Outcome::Stopped;
    std::string refusal;
    const int status = testsupport::statusOfPausedChild(
        [this, &theirs](const std::function<void()>& pause) {
            if (!data->ShowReceipt(theirs))
                throw Exception(QStringLiteral("their receipt is not shown"));
            ReceiptPosting posting(*data, handOver);
            // Its checks passed, its transaction not begun.
            posting.Progress = [&pause](int percent) {
                if (percent == 5)
                    pause();
            };
            if (posting.PostReceipt() != ReceiptPosting::Outcome::Posted)
                throw Exception(QStringLiteral("their receipt was not posted"));
        },
        [this, &outcome, &refusal] { refusal = testsupport::refusalOf([&] { outcome = post(); }); });
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(outcome, ReceiptPosting::Outcome::Posted);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    const QVariantMap order = rowsWhere("poheader", "ponumber", "P-6").at(0);
    EXPECT_NEAR(order.value("poreceivedamount").toDouble(), 330.0, 1e-9);
    EXPECT_EQ(order.value("claimid").toInt(), 2);
    EXPECT_EQ(order.value("postatus").toInt(), 4);
    std::set<int> claims;
    for (const QString& receipt : { mine, theirs }) {
        EXPECT_TRUE(rowsWhere("recheader", "recnumber", receipt).at(0).value("posted").toBool()) << receipt.toStdString();
        claims.insert(rowsWhere("recdetail", "recnumber", receipt).at(0).value("poclaimid").toInt());
    }
    EXPECT_EQ(claims, (std::set<int> { 1, 2 }));
}

// The costs on work order WO-1001 of the invoice (amounts), read afresh.
std::vector<double> workOrderCostsOf(const QString& invoice)
{
    TtbTable costs(&EMDATA->EMDB);
    costs.SetTableName(QStringLiteral("emwotran"));
    costs.Open();
    std::vector<double> found;
    for (costs.First(); !costs.Eof(); costs.Next())
        if (fieldOf(costs, "invoiceno").AsString() == invoice)
            found.push_back(fieldOf(costs, "amount").AsFloat());
    return found;
}

// A program killed for real (SIGKILL in a child process on the same company)
// between the posting's commit and the settling of its work-order cost: the
// receipt stands posted with the cost owed, and the next posting of another
// receipt writes it once, never twice.
TEST_F(ReceiptPostingTest, AWorkOrderCostOwedByAKilledPostingIsWrittenOnceByTheNextPosting)
{
    ASSERT_TRUE(WorkOrderCostsInUse());
    // One account line on work order WO-1001, 2 x 45.00, posted as invoice K-WO-1.
    const auto receiveOnWorkOrder = [this](const QString& orderNumber, int line, const QString& workOrder) {
        appendRow("poheader",
            { { "ponumber", orderNumber }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
                { "committed", true }, { "porevisedamt", 90.0 } });
        appendRow("podetail",
            { { "ponumber", orderNumber }, { "polineno", line }, { "glaccount", "011055000" },
                { "revextendedvalue", 90.0 }, { "valuereceived", 90.0 }, { "valuethistran", 90.0 },
                { "completed", true } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", orderNumber }, { "potype", 1 } });
        appendRow("rectrans",
            { { "receiptlineno", line }, { "recnumber", number }, { "ponumber", orderNumber },
                { "polineno", line }, { "glaccount", "011055000" }, { "qtyreceived", 2.0 }, { "recrate", 45.0 },
                { "valuereceived", 90.0 }, { "description", "Hydraulic hoses" }, { "emWoID", workOrder } });
    };
    receiveOnWorkOrder(QStringLiteral("P-WO"), 8101, QStringLiteral("WO-1001"));
    setHeader({ { "reference", "K-WO-1" }, { "type", 3 }, { "recdate", received }, { "recvalue", 90.0 } });

    const int status = testsupport::statusOfKilledChild([this] {
        ReceiptPosting posting(*data, handOver);
        posting.Committed = [] { raise(SIGKILL); };
        posting.PostReceipt();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_TRUE(rowsWhere("recheader", "recnumber", number).at(0).value("posted").toBool());
    EXPECT_TRUE(workOrderCostsOf(QStringLiteral("K-WO-1")).empty());
    EXPECT_EQ(rowsWhere("woowed", "invoiceno", "K-WO-1").size(), 1u);

    // The next receipt, a delivery docket without work orders, settles what the dead program owed.
    nextReceipt();
    receiveOnWorkOrder(QStringLiteral("P-NEXT"), 8102, QString());
    setHeader({ { "reference", "D-2" }, { "type", 1 }, { "recdate", received }, { "recvalue", 90.0 } });
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_EQ(workOrderCostsOf(QStringLiteral("K-WO-1")), std::vector<double> { 90.0 });
    EXPECT_TRUE(rowsWhere("woowed", "invoiceno", "K-WO-1").empty());
    // Settling again (the start of the program) writes nothing more.
    EXPECT_EQ(SettleOwedWorkOrderCosts(QZDM->KQDATA).written, 0);
    EXPECT_EQ(workOrderCostsOf(QStringLiteral("K-WO-1")), std::vector<double> { 90.0 });
}

TEST_F(ReceiptPostingTest, ADeliveryDocketPostsStockWithoutAnInvoice)
{
    receiveOrder();
    setHeader({ { "type", 1 } });
    EXPECT_EQ(post(), ReceiptPosting::Outcome::Posted);
    EXPECT_TRUE(rowsWhere("apinhead", "invoiceno", "INV-1").empty());
    EXPECT_EQ(rowsWhere("apinhead", "invoiceno", "F-77").size(), 1u);
    EXPECT_EQ(rowsWhere("ictrans", "referenceno", number).size(), 1u);
    for (const QVariantMap& line : rowsWhere("rectrans", "recnumber", number))
        EXPECT_FALSE(line.value("confirmed").toBool());
    const QVariantMap receipt = rowsWhere("recheader", "recnumber", number).at(0);
    EXPECT_TRUE(receipt.value("posted").toBool());
    EXPECT_EQ(receipt.value("type").toInt(), 1);
}

}

namespace postingtests {

// The stock step of one receipt line on the sample's anchors (FIFO, 60 at
// MAIN in one opening layer).
class ReceiptStockTest : public ::testing::Test {
protected:
    struct Figures {
        double onHand = 0, value = 0, onOrder = 0, mainOnHand = 0, mainOnOrder = 0;
    };
    Figures figures(const QString& item = anchor, const QString& location = QStringLiteral("MAIN"))
    {
        const QVariantMap master = rowsWhere("itmmastr", "itemcode", item).at(0);
        Figures f { master.value("quantityonhand").toDouble(), master.value("valueonhand").toDouble(),
            master.value("quantityonorder").toDouble() };
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", item))
            if (row.value("location").toString().trimmed() == location) {
                f.mainOnHand = row.value("qtyonhand").toDouble();
                f.mainOnOrder = row.value("qtyonorder").toDouble();
            }
        return f;
    }
    // A receipt line with these fields, positioned on.
    TtbTable& line(const QVariantMap& values)
    {
        if (!lines.Active()) {
            lines.SetTableName(QStringLiteral("rectrans"));
            lines.Open();
        }
        lines.Append();
        fieldOf(lines, "receiptlineno").SetAsInteger(++lineNumber);
        fieldOf(lines, "recnumber").SetAsString(QStringLiteral("000900"));
        for (auto it = values.begin(); it != values.end(); ++it)
            lines.FieldByName(it.key()).SetValue(it.value());
        lines.Post();
        return lines;
    }
    int stockRows(const char* file) { return int(rowsWhere(file, "itemcode", anchor).size()); }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    TtbTable lines { &QZDM->KQDATA };
    int lineNumber = 9000;
    const ReceiptStockContext receipt { QStringLiteral("000900"), QStringLiteral("ACME"),
        QStringLiteral("D-1"), received };
};

// The quantity on order of the item and of MAIN after a line of an order of
// 10 is posted and unposted: a line takes off what it received, a completing
// line exactly what was still on order, never more; unposting gives it back.
TEST_F(ReceiptStockTest, ALineTakesOffOrderWhatWasStillOnOrderAndUnpostingGivesItBack)
{
    const struct {
        const char* name;
        double receivedBefore; // by earlier receipts
        double units;
        bool complete;
        double offOrder;
    } cases[] = {
        { "exact, completed", 0, 10, true, 10 },
        { "exact, not completed", 0, 10, false, 10 },
        { "short, completed", 0, 6, true, 10 },
        { "short, not completed", 0, 6, false, 6 },
        { "over, completed", 0, 11, true, 10 },
        { "over, not completed", 0, 11, false, 10 },
        { "the rest after an earlier receipt, over and completed", 4, 8, true, 6 },
        { "after an earlier receipt, short and completed", 4, 3, true, 6 },
    };
    int orderLine = 9300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++orderLine;
        const double toDate = c.receivedBefore + c.units;
        appendRow("podetail",
            { { "ponumber", order }, { "polineno", orderLine }, { "itemcode", anchor }, { "location", "MAIN" },
                { "unitsinsum", 10.0 }, { "unitsrecinsum", toDate } });
        const double notReceived = ReceiptStock::NotReceivedUnits(c.complete, 10, toDate);
        EXPECT_GE(notReceived, 0);
        TtbTable& posted = line({ { "itemcode", anchor }, { "location", "MAIN" }, { "ponumber", order },
            { "polineno", orderLine }, { "recqtyinsum", c.units }, { "valuereceived", c.units * 5 },
            { "complete", c.complete }, { "notrecqty", notReceived } });
        const Figures before = figures();
        {
            ReceiptStock stock(*QZDM);
            stock.PostItemReceiptLine(posted, receipt, 1);
        }
        Figures after = figures();
        EXPECT_DOUBLE_EQ(before.onOrder - after.onOrder, c.offOrder);
        EXPECT_DOUBLE_EQ(before.mainOnOrder - after.mainOnOrder, c.offOrder);
        {
            ReceiptStock stock(*QZDM);
            stock.ReverseItemReceiptLine(posted, received, 1);
        }
        after = figures();
        EXPECT_DOUBLE_EQ(after.onOrder, before.onOrder);
        EXPECT_DOUBLE_EQ(after.mainOnOrder, before.mainOnOrder);
    }
}

TEST_F(ReceiptStockTest, ReceivedLinesMoveStockAsTheirKindAsks)
{
    appendRow("poheader", { { "ponumber", order }, { "stocklocation", "SHOP" } });
    appendRow("itmmastr", { { "itemcode", "SIGNS" }, { "nonstockitem", true } });
    const struct {
        const char* name;
        QVariantMap line;
        int potype;
        Figures change;
        int transactions;
        QString location;
    } cases[] = {
        { "boxes of twelve with their add-on share",
            { { "itemcode", anchor }, { "location", "MAIN" }, { "ponumber", order }, { "recrate", 24.0 },
                { "recconvfact", 12.0 }, { "recqtyinsum", 120.0 }, { "valuereceived", 240.0 },
                { "prorateamount", 5.0 } },
            1, { 120, 245, -120, 120, -120 }, 1, QStringLiteral("MAIN") },
        { "charged to a job",
            { { "itemcode", anchor }, { "job", "JOB" }, { "recqtyinsum", 5.0 }, { "valuereceived", 10.0 } },
            1, { 0, 0, 0, 0, 0 }, 0, QString() },
        { "returned on a return authority",
            { { "itemcode", anchor }, { "location", "MAIN" }, { "ponumber", "RA-7" }, { "recqtyinsum", -4.0 },
                { "valuereceived", -8.0 } },
            5, { -4, -8, 0, -4, 0 }, 1, QStringLiteral("MAIN") },
        { "completing with three never delivered",
            { { "itemcode", anchor }, { "location", "MAIN" }, { "ponumber", order }, { "recqtyinsum", 7.0 },
                { "valuereceived", 14.0 }, { "notrecqty", 3.0 } },
            1, { 7, 14, -10, 7, -10 }, 1, QStringLiteral("MAIN") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptStock stock(*QZDM);
        const Figures before = figures();
        const int transactions = stockRows("ictrans");
        stock.PostItemReceiptLine(line(c.line), receipt, c.potype);
        const Figures after = figures();
        EXPECT_DOUBLE_EQ(after.onHand - before.onHand, c.change.onHand);
        EXPECT_DOUBLE_EQ(after.value - before.value, c.change.value);
        EXPECT_DOUBLE_EQ(after.onOrder - before.onOrder, c.change.onOrder);
        EXPECT_DOUBLE_EQ(after.mainOnHand - before.mainOnHand, c.change.mainOnHand);
        EXPECT_DOUBLE_EQ(after.mainOnOrder - before.mainOnOrder, c.change.mainOnOrder);
        EXPECT_EQ(stockRows("ictrans") - transactions, c.transactions);
        if (c.transactions > 0) {
            EXPECT_EQ(fieldOf(lines, "ictranid").AsLargeInt(),
                rowsWhere("ictrans", "itemcode", anchor).back().value("counter").toLongLong());
        }
    }
    // The boxes set the cost per stocking unit and the vendor's price; the job line its own.
    EXPECT_DOUBLE_EQ(
        rowsWhere("icsuppitms", "itemcode", anchor).at(0).value("mostrecentprice").toDouble(), 2.0);

    // A non-stock item on a stock line without a location: a transaction at
    // its order's stock location, nothing on hand.
    ReceiptStock stock(*QZDM);
    stock.PostItemReceiptLine(line({ { "itemcode", "SIGNS" }, { "ponumber", order }, { "recqtyinsum", 2.0 },
                                  { "valuereceived", 30.0 } }),
        receipt, 1);
    const auto signs = rowsWhere("ictrans", "itemcode", "SIGNS");
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].value("location").toString().trimmed(), QStringLiteral("SHOP"));
    EXPECT_DOUBLE_EQ(rowsWhere("itmmastr", "itemcode", "SIGNS").at(0).value("quantityonhand").toDouble(), 0);
    EXPECT_TRUE(rowsWhere("itemlocs", "itemcode", "SIGNS").empty());

    // A location the item has no row at gets one with what was received.
    stock.PostItemReceiptLine(line({ { "itemcode", anchor }, { "location", "YARD2" }, { "recqtyinsum", 6.0 },
                                  { "valuereceived", 12.0 } }),
        receipt, 1);
    const Figures yard = figures(anchor, QStringLiteral("YARD2"));
    EXPECT_DOUBLE_EQ(yard.mainOnHand, 6);
    // The next line there finds that row, with what the first added.
    stock.PostItemReceiptLine(line({ { "itemcode", anchor }, { "location", "YARD2" }, { "recqtyinsum", 4.0 },
                                  { "valuereceived", 8.0 } }),
        receipt, 1);
    EXPECT_DOUBLE_EQ(figures(anchor, QStringLiteral("YARD2")).mainOnHand, 10);
    int yardRows = 0;
    for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", anchor))
        yardRows += row.value("location").toString().trimmed() == QLatin1String("YARD2") ? 1 : 0;
    EXPECT_EQ(yardRows, 1);

    // An item no longer on file refuses the line, naming it.
    try {
        stock.PostItemReceiptLine(line({ { "itemcode", "GONE" }, { "recqtyinsum", 1.0 } }), receipt, 1);
        ADD_FAILURE() << "a line of an unknown item was posted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("names item GONE"))) << e.message().toStdString();
    }
}

TEST_F(ReceiptStockTest, FifoLinesOpenLayersNegativeOnesDrawThemAndReversalTakesThemBack)
{
    ReceiptStock stock(*QZDM);
    // 10 received: a new layer numbered after the opening ones.
    TtbTable& received10 = line({ { "itemcode", anchor }, { "location", "MAIN" }, { "recqtyinsum", 10.0 },
        { "valuereceived", 30.0 } });
    stock.PostItemReceiptLine(received10, receipt, 1);
    const qint64 counter = fieldOf(received10, "ictranid").AsLargeInt();
    const auto opened = rowsWhere("icvtrans", "ictranid", counter);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].value("id").toInt(), 3);
    EXPECT_DOUBLE_EQ(opened[0].value("currvalue").toDouble(), 30);

    // A negative line draws the oldest layer and opens none.
    const int layers = stockRows("icvtrans");
    stock.PostItemReceiptLine(line({ { "itemcode", anchor }, { "location", "MAIN" }, { "recqtyinsum", -5.0 },
                                  { "valuereceived", -9.25 } }),
        receipt, 1);
    EXPECT_EQ(stockRows("icvtrans"), layers);
    EXPECT_DOUBLE_EQ(rowsWhere("icvtrans", "id", 1).at(0).value("currqty").toDouble(), 55);

    // 4 of the new layer issued, then the receipt line taken back.
    {
        TtbTable all(&QZDM->KQDATA);
        all.SetTableName(QStringLiteral("icvtrans"));
        all.Open();
        ASSERT_TRUE(all.Locate(QStringLiteral("ictranid"), counter));
        all.Edit();
        fieldOf(all, "currqty").SetAsFloat(6);
        fieldOf(all, "currvalue").SetAsFloat(18);
        all.Post();
    }
    const Figures before = figures();
    ASSERT_TRUE(lines.Locate(QStringLiteral("receiptlineno"), 9001));
    stock.ReverseItemReceiptLine(lines, received, 1);
    const Figures after = figures();
    EXPECT_DOUBLE_EQ(after.onHand - before.onHand, -10);
    EXPECT_DOUBLE_EQ(after.value - before.value, -30);
    EXPECT_EQ(fieldOf(lines, "ictranid").AsLargeInt(), 0);
    EXPECT_TRUE(rowsWhere("ictrans", "counter", counter).empty());
    double reversed = 0, drawn = 0;
    for (const QVariantMap& row : rowsWhere("icvtrans", "ictranid", counter)) {
        if (row.value("trantype").toInt() == 1) {
            EXPECT_DOUBLE_EQ(row.value("currqty").toDouble(), 0);
        }
        if (row.value("trantype").toInt() == 2)
            reversed += row.value("origqty").toDouble();
        if (row.value("trantype").toInt() == 3)
            drawn += row.value("origqty").toDouble();
    }
    EXPECT_DOUBLE_EQ(reversed, -6);
    EXPECT_DOUBLE_EQ(drawn, -4);
    EXPECT_DOUBLE_EQ(rowsWhere("icvtrans", "id", 1).at(0).value("currqty").toDouble(), 51);
}

}
