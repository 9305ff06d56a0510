// Confirming receipt lines on an invoice, on the sample company: the
// confirmations as record changes, the over-confirmation questions, lines
// confirmed elsewhere, a failure at any write of an action, the tax split of
// confirmed and typed lines with their add-on tax, and the prompts.
#include "invoices/InvoiceConfirmation.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <functional>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/TaxDistribution.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

// Confirms receipt lines on one invoice and follows the effect through the stored files: the
// receipt line, its order line, the invoice line and the tax rows. Tests pick a receipt line with
// select, act through InvoiceConfirmation, and read the outcome back through tables opened afresh.
// Some tests compare whole files before and after, since undoing or failing an action must leave
// nothing behind. This text is the one that must be shown last when a write fails within an
// action.
const QString confirmRolledBack
    = QStringLiteral("An error occurred while changing this invoice. Your database has been rolled back.");

// Every record of a file, each as its fields' values.
QStringList fileRows(const char* file)
{
    // Rows come in the table's own order and are compared by position, so a changed value, an
    // added row and a missing row all show as a difference.
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.Open();
    QStringList rows;
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList values;
        for (int i = 0; i < table.FieldCount(); ++i)
            values << table.Fields(i).AsString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The files compared before and after an action. A file that an action starts to write must be
// added here, or a leftover in it goes unnoticed.
const char* const touchedFiles[]
    = { "podetail", "rectrans", "recheader", "apintrans", "apinhead", "apindetail", "invtax", "apctl" };

std::map<std::string, QStringList> everyFile()
{
    std::map<std::string, QStringList> files;
    for (const char* file : touchedFiles)
        files[file] = fileRows(file);
    return files;
}

// Sets how a tax dialog behaves, under the registry key of that dialog. The true given to OpenKey
// creates the key when it does not exist yet.
void setPrompt(const char* key, int value)
{
    TRegistry registry;
    registry.OpenKey(QStringLiteral("\\SOFTWARE\\Quorvel\\PO\\") + QLatin1String(key), true);
    registry.WriteInteger(QStringLiteral("prompt"), value);
}

// Receipt 000090 with four lines, each with an order line, is written before APInvData opens. Then
// the invoice A-21007 is stored and the receipt put on it, which makes its lines available in
// RecTrans. No line is confirmed on this invoice when a test begins.
class InvoiceConfirmationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        taxWas = TaxInUse();
        useWas = APTaxUse();
        SetTaxInUse(true);
        SetAPTaxUse(1);
        // This flag belongs to the class and outlives a test. Without the reset, a warning given
        // in one test would be missing in the next.
        InvoiceConfirmation::RateWarningGiven = false;
        acme = FormatVendor(QStringLiteral("ACME"));
        append("recheader",
            { { "recnumber", "000090" }, { "supplier", acme }, { "posted", true }, { "type", 1 },
                { "recdate", QDate(2024, 2, 20) } });
        // 901 a stock line, 902 a taxed job line with an add-on share, 903
        // confirmed on another invoice, 904 a job line without a unit rate.
        receiptLine(901, 1001,
            { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "qtyreceived", 12 },
                { "valuereceived", 216.0 }, { "recrate", 18.0 } });
        receiptLine(902, 1002,
            { { "job", "24-1002" }, { "costcode", "06-10-100" }, { "qtyreceived", 10 },
                { "valuereceived", 100.0 }, { "recrate", 10.0 }, { "taxgroup", "ORT" }, { "taxamount", 7.5 },
                { "prorateamount", 10.0 }, { "proratetaxamt", 0.75 } });
        receiptLine(903, 1003,
            { { "job", "24-1002" }, { "qtyreceived", 5 }, { "valuereceived", 50.0 }, { "confirmed", true },
                { "confirmedqty", 5 }, { "confirmedvalue", 50.0 } });
        receiptLine(904, 1004, { { "job", "24-1002" }, { "qtyreceived", 10 }, { "valuereceived", 100.0 } });
        for (const auto& [type, tax] : { std::pair { "STATE", 6.0 }, std::pair { "CITY", 1.5 } })
            append("rectax",
                { { "ReceiptNo", "000090" }, { "RecLineNo", 902 }, { "TaxType", type }, { "ActualTax", tax },
                    { "linetax", tax }, { "sortorder", QString::fromLatin1(type) == "STATE" ? 1 : 2 } });
        data = std::make_unique<APInvData>(QZDM->KQDATA, view);
        data->Open();
        data->WindowActivated = true;
        fieldOf(data->APINHead, "supplier").SetAsString(QStringLiteral("ACME"));
        fieldOf(data->APINHead, "invoiceno").SetAsString(QStringLiteral("A-21007"));
        data->APINHead.Post();
        ASSERT_TRUE(data->AddReceipt(QStringLiteral("000090")));
        // Stands in for the tax dialog and only counts its openings. It makes no tax rows, which
        // is why some tests find none after a confirmation.
        data->Confirmation().DistributeTax = [this] { ++taxDialogs; };
    }
    void TearDown() override
    {
        FaultInjection::Clear();
        data->CloseDown();
        data.reset();
        SetTaxInUse(taxWas);
        SetAPTaxUse(useWas);
        EXPECT_EQ(script.failures(), QStringList());
    }
    void append(const char* table, const QVariantMap& values) { receipttests::appendRow(table, values); }
    // A receipt line of 000090 and its order line, received in full.
    void receiptLine(int number, int orderLine, QVariantMap values, const char* receipt = "000090")
    {
        values.insert({ { "receiptlineno", number }, { "recnumber", receipt }, { "polineno", orderLine },
            { "ponumber", "100" } });
        append("rectrans", values);
        // The order line starts with the quantity and value received. That is the state it must
        // return to when a confirmation is taken back.
        append("podetail",
            { { "polineno", orderLine }, { "ponumber", "100" }, { "qtyrecd", values.value("qtyreceived") },
                { "valuereceived", values.value("valuereceived") }, { "revextendedvalue", 400.0 } });
    }
    // Confirmation calls without a line argument work on the current record of RecTrans, so a test
    // selects the line first.
    void select(int receiptLine)
    {
        ASSERT_TRUE(data->RecTrans.Locate(QStringLiteral("receiptlineno"), receiptLine));
    }
    InvoiceConfirmation& confirmation() { return data->Confirmation(); }
    // Gives an invalid QVariant when the key is not found. Tests use this to see whether an
    // invoice line exists: they ask for its invoicelineno and check isValid. The key's values must
    // follow the order of the index fields.
    QVariant stored(const char* file, const char* index, QVariantList key, const char* field)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(index));
        table.Open();
        return table.FindKey(key) ? table.FieldByName(QLatin1String(field)).Value() : QVariant();
    }
    QVariant invoiceLine(int receiptLine, const char* field)
    {
        return stored("apintrans", "invoiceno;receiptlineno", { "A-21007", receiptLine }, field);
    }
    double orderLine(int orderLine, const char* field)
    {
        return stored("podetail", "polineno", { orderLine }, field).toDouble();
    }
    // The invoice rows of a receipt line: type actual/liability prorated AC/LB.
    QStringList taxRows(int receiptLine)
    {
        QStringList result;
        // The tax rows hang on the invoice line's number and not on the receipt line's, so that
        // number is looked up first.
        const qint64 line = invoiceLine(receiptLine, "invoicelineno").toLongLong();
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("invtax"));
        rows.SetIndexFieldNames(QStringLiteral("invoicelineno"));
        rows.Open();
        rows.SetRange({ line }, { line });
        for (rows.First(); !rows.Eof(); rows.Next())
            result << QStringLiteral("%1 %2/%3 %4/%5")
                          .arg(fieldOf(rows, "TaxType").AsString().trimmed())
                          .arg(number(rows, "ActualTax"), 0, 'f', 2)
                          .arg(number(rows, "LiabilityTa"), 0, 'f', 2)
                          .arg(number(rows, "ProrateAC"), 0, 'f', 2)
                          .arg(number(rows, "ProrateLB"), 0, 'f', 2);
        return result;
    }
    // Types a figure in the detail dialog; a refusal keeps the box's value.
    void typeInDetail(const char* field, double value)
    {
        try {
            fieldOf(data->RecTrans, field).SetAsFloat(value);
        } catch (const EAbort&) {
        }
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    APInvView view;
    std::unique_ptr<APInvData> data;
    QString acme;
    int taxDialogs = 0;
    bool taxWas = false;
    int useWas = 0;
};

TEST_F(InvoiceConfirmationTest, ConfirmingInFullAndBackLeavesEveryFileAsBefore)
{
    const auto before = everyFile();
    select(902);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_EQ(confirmation().LineStatus(), 1);
    EXPECT_DOUBLE_EQ(invoiceLine(902, "qtyreceived").toDouble(), 10);
    EXPECT_DOUBLE_EQ(invoiceLine(902, "valuereceived").toDouble(), 100);
    // The line's own tax of 7.50 plus the 0.75 of tax on its add-on share.
    EXPECT_DOUBLE_EQ(invoiceLine(902, "tax").toDouble(), 8.25);
    // Single tax: the ordinary vendor charges it.
    EXPECT_DOUBLE_EQ(invoiceLine(902, "taxAC").toDouble(), 8.25);
    EXPECT_EQ(invoiceLine(902, "receiptno").toString().trimmed(), QStringLiteral("000090"));
    // Confirming the full quantity leaves the order line at 10: what is confirmed takes the place
    // of what was received and is not added to it.
    EXPECT_DOUBLE_EQ(orderLine(1002, "qtyrecd"), 10);
    // The line's value with its share of the receipt's add-ons.
    EXPECT_DOUBLE_EQ(number(data->APINHead, "recvalue"), 110);

    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_EQ(confirmation().LineStatus(), 0);
    EXPECT_FALSE(invoiceLine(902, "invoicelineno").isValid());
    // A line of a value alone keeps its value.
    receiptLine(905, 1005, { { "glaccount", "01-10-55000.00" }, { "valuereceived", 150.0 } });
    // Shows the receipt's lines anew, so that the line just written to the file can be selected.
    data->ShowReceiptLines(QStringLiteral("000090"));
    select(905);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_DOUBLE_EQ(invoiceLine(905, "valuereceived").toDouble(), 150);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    auto after = everyFile();
    // Only the counter of invoice line numbers moved on, and the value line was added.
    after["apctl"] = before.at("apctl");
    for (const char* file : { "rectrans", "podetail" })
        after[file].removeLast();
    EXPECT_EQ(after, before);
}

// A line of 4 received at 2.50 for 10.50 (not 4 x 2.50) confirmed in full,
// by a toggle or by Confirm All, keeps its received value and tax.
TEST_F(InvoiceConfirmationTest, ConfirmingInFullKeepsTheReceivedValueAndTax)
{
    receiptLine(906, 1006,
        { { "job", "24-1002" }, { "qtyreceived", 4 }, { "recrate", 2.5 }, { "valuereceived", 10.5 },
            { "taxgroup", "ORT" }, { "taxamount", 0.79 } });
    data->ShowReceiptLines(QStringLiteral("000090"));
    const struct {
        const char* name;
        std::function<bool()> confirm;
    } actions[] = {
        { "toggled", [&] { return confirmation().ToggleLineConfirmation(); } },
        { "Confirm All", [&] { return confirmation().ConfirmAll(); } },
    };
    // Both ways of confirming run on the same line. Each round ends by taking the confirmation
    // back, so that the second starts from an open line.
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        select(906);
        ASSERT_TRUE(action.confirm());
        // Selected again, since the action need not leave the cursor on this line.
        select(906);
        EXPECT_DOUBLE_EQ(number(data->RecTrans, "confirmedvalue"), 10.5);
        EXPECT_DOUBLE_EQ(number(data->RecTrans, "confirmedtaxamount"), 0.79);
        // The confirmed rate is the received 2.50 and not 10.50 ÷ 4 = 2.625; rate and value are
        // each kept as received, even though they do not multiply out.
        EXPECT_DOUBLE_EQ(number(data->RecTrans, "confirmedrate"), 2.5);
        EXPECT_DOUBLE_EQ(invoiceLine(906, "valuereceived").toDouble(), 10.5);
        EXPECT_DOUBLE_EQ(invoiceLine(906, "tax").toDouble(), 0.79);
        ASSERT_TRUE(confirmation().ToggleLineConfirmation());
        EXPECT_FALSE(invoiceLine(906, "invoicelineno").isValid());
    }
}

TEST_F(InvoiceConfirmationTest, DetailConfirmationsAsRecordChanges)
{
    // One visit to the detail dialog: the figures typed in turn, the replies in the order the
    // questions come, and how the dialog is left. The expected figures are those of the invoice
    // line and of the order line while the confirmation stands.
    struct Case {
        const char* name;
        int receiptLine;
        std::vector<std::pair<const char*, double>> typed;
        std::vector<std::pair<DialogButton, QString>> answers;
        bool ok; // OK, else Cancel
        double quantity, value; // the invoice line afterwards (quantity < 0: none)
        double orderQuantity, orderValue; // the order line afterwards
    };
    const QString more = QStringLiteral("You are confirming more than was received.");
    const QString stock = QStringLiteral("Adjusting this quantity will adjust the item quantity on hand.");
    const QString exceeding
        = QStringLiteral("You are exceeding the received value of this line.\nDo you want to continue?");
    const std::vector<Case> cases = {
        { "8 of 10 at the received rate", 902, { { "confirmedqty", 8 } }, {}, true, 8, 80, 8, 80 },
        { "0.01 over asks; No keeps the value", 902, { { "confirmedvalue", 100.01 } },
            { { DialogButton::No, exceeding } }, true, 10, 100, 10, 100 },
        { "0.01 over asks; Yes takes it", 902, { { "confirmedvalue", 100.01 } },
            { { DialogButton::Yes, exceeding } }, true, 10, 100.01, 10, 100.01 },
        { "Cancel on the stock warning", 901, { { "confirmedqty", 11 } }, { { DialogButton::Cancel, stock } },
            true, 12, 216, 12, 216 },
        { "11 of 12 boxes", 901, { { "confirmedqty", 11 } }, { { DialogButton::Ok, stock } }, true, 11, 198,
            11, 198 },
        { "13 of 12 asks; No", 901, { { "confirmedqty", 13 } },
            { { DialogButton::Ok, stock }, { DialogButton::No, more } }, true, 12, 216, 12, 216 },
        { "a higher rate asks", 902, { { "confirmedrate", 11 } },
            { { DialogButton::Yes,
                QStringLiteral("Your confirmation rate is greater than the received rate.") } },
            true, 10, 110, 10, 110 },
        // Without a unit rate the received rate is 100.00 ÷ 10 received, not ÷ the 8 confirmed.
        { "8 at 12.00 against 10 for 100.00", 904, { { "confirmedqty", 8 }, { "confirmedrate", 12 } },
            { { DialogButton::Yes,
                QStringLiteral("Your confirmation rate is greater than the received rate.") } },
            true, 8, 96, 8, 96 },
        { "Cancel stores nothing", 902, { { "confirmedqty", 8 } }, {}, false, -1, 0, 10, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.receiptLine);
        // Queued before the dialog opens, because the questions come while the figures are typed.
        for (const auto& [reply, text] : c.answers)
            script.answer(reply, text);
        ASSERT_TRUE(confirmation().BeginDetail());
        for (const auto& [field, value] : c.typed)
            typeInDetail(field, value);
        if (c.ok) {
            ASSERT_TRUE(confirmation().ApplyDetail());
        } else {
            // After a cancel there is nothing left to store: StorePendingLine succeeds and no
            // invoice line appears.
            confirmation().CancelDetail();
            ASSERT_TRUE(confirmation().StorePendingLine());
        }
        confirmation().EndDetail();
        // No reply may be left over, which proves that each expected question was really asked.
        EXPECT_EQ(script.pendingSteps(), 0);
        if (c.quantity < 0) {
            EXPECT_FALSE(invoiceLine(c.receiptLine, "invoicelineno").isValid());
        } else {
            EXPECT_DOUBLE_EQ(invoiceLine(c.receiptLine, "qtyreceived").toDouble(), c.quantity);
            // The tolerance lies well below a cent, so it lets small differences in the value pass
            // but not a cent too many.
            EXPECT_NEAR(invoiceLine(c.receiptLine, "valuereceived").toDouble(), c.value, 0.0011);
        }
        const int order = c.receiptLine + 100;
        // The order line follows the confirmation: with 8 of 10 confirmed it holds 8 received for
        // 80.00, not the 10 for 100.00 of the receipt.
        EXPECT_DOUBLE_EQ(orderLine(order, "qtyrecd"), c.orderQuantity);
        EXPECT_NEAR(orderLine(order, "valuereceived"), c.orderValue, 0.0011);
        // Unconfirmed again, the order line is as received.
        select(c.receiptLine);
        if (confirmation().LineStatus() == 1) {
            ASSERT_TRUE(confirmation().ToggleLineConfirmation());
        }
        EXPECT_DOUBLE_EQ(orderLine(order, "qtyrecd"), number(data->RecTrans, "qtyreceived"));
        EXPECT_DOUBLE_EQ(orderLine(order, "valuereceived"), number(data->RecTrans, "valuereceived"));
    }
    // The stock warning's Help button leads to its own topic.
    const auto stockWarning = std::find_if(script.shown().begin(), script.shown().end(),
        [&stock](const ShownDialog& shown) { return shown.text.startsWith(stock); });
    ASSERT_NE(stockWarning, script.shown().end());
    EXPECT_EQ(stockWarning->helpContext, 23);
}

TEST_F(InvoiceConfirmationTest, AValueMoreThanANinthOfACentOverAsks)
{
    script.answer(DialogButton::No,
        QStringLiteral("You are confirming more than was received.\nYou are confirming "
                       "more than the received value of this line.\nDo you want to continue?"));
    // True means that the user declined and the new figure must not be taken. Here 11 against 10
    // received is too many, and at 10.00 each also too much value, 110.00 against 100.00, so one
    // question names both.
    EXPECT_TRUE(confirmation().CheckOverConfirmation(ConfirmedFigure::Quantity, 100, 10, 10, 0, 10, 11));
    // Received 10 for 100.00; kinds quantity, rate and value.
    const auto asks = [&](ConfirmedFigure kind, double value, double rate, double quantity) {
        // Whether a question came is read from the number of dialogs shown before and after the
        // call. The return value cannot tell: it is false both when nothing was asked and when the
        // reply was Yes.
        const int shown = static_cast<int>(script.shown().size());
        script.answerEvery(QStringLiteral("Do you want to continue?"), DialogButton::Yes);
        EXPECT_FALSE(confirmation().CheckOverConfirmation(kind, 100, 10, 10, value, rate, quantity));
        return static_cast<int>(script.shown().size()) > shown;
    };
    // An excess of 0.009 in the value passes without a question; from 0.01 on it is asked.
    EXPECT_FALSE(asks(ConfirmedFigure::Value, 100.009, 10, 10));
    EXPECT_TRUE(asks(ConfirmedFigure::Value, 100.01, 10, 10));
    // For a typed quantity the value is worked out from rate and quantity, and the 0 passed as
    // value is not what is compared: 10 x 10.0009 = 100.009 passes, 10 x 10.001 = 100.01 asks.
    EXPECT_FALSE(asks(ConfirmedFigure::Quantity, 0, 10.0009, 10));
    EXPECT_TRUE(asks(ConfirmedFigure::Quantity, 0, 10.001, 10));
    // A rate is judged by itself: one unit at 10.01 is worth far less than the 100.00 received,
    // yet it asks because the received rate is 10.00.
    EXPECT_TRUE(asks(ConfirmedFigure::Rate, 0, 10.01, 1));
}

TEST_F(InvoiceConfirmationTest, ALineConfirmedElsewhereCannotBeToggledConfirmedOrOpened)
{
    const QStringList before = fileRows("rectrans");
    select(903);
    // True means only that the toggle did not fail; for a line confirmed elsewhere it changes
    // nothing, as the comparison of rectrans shows. BeginDetail does answer false, so the dialog
    // must not be opened.
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_FALSE(confirmation().BeginDetail());
    EXPECT_EQ(fileRows("rectrans"), before);
    // Confirm All passes over this line without stopping and still confirms the other three.
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_FALSE(invoiceLine(903, "invoicelineno").isValid());
    for (int line : { 901, 902, 904 })
        EXPECT_TRUE(invoiceLine(line, "invoicelineno").isValid()) << line;
    select(903);
    // LineStatus gives 0 for an open line, 1 for one confirmed on this invoice and 2 for one
    // confirmed on another.
    EXPECT_EQ(confirmation().LineStatus(), 2);
    EXPECT_DOUBLE_EQ(orderLine(1003, "qtyrecd"), 5);
}

TEST_F(InvoiceConfirmationTest, ConfirmAllTakesALineConfirmedHereBackToReceivedOnItsOwnInvoiceLine)
{
    select(902);
    ASSERT_TRUE(confirmation().BeginDetail());
    typeInDetail("confirmedqty", 8);
    ASSERT_TRUE(confirmation().ApplyDetail());
    confirmation().EndDetail();
    // Kept to show that Confirm All reuses the invoice line: same number, and still one line for
    // this receipt line rather than a second.
    const QVariant number = invoiceLine(902, "invoicelineno");
    ASSERT_TRUE(number.isValid());
    ASSERT_DOUBLE_EQ(orderLine(1002, "qtyrecd"), 8);
    ASSERT_TRUE(confirmation().ConfirmAll());
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.SetIndexFieldNames(QStringLiteral("invoiceno;receiptlineno"));
    lines.Open();
    lines.SetRange({ "A-21007", 902 }, { "A-21007", 902 });
    EXPECT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(invoiceLine(902, "invoicelineno"), number);
    // Confirm All does not keep the 8 typed before; invoice line and order line both go back to
    // the 10 for 100.00 received.
    EXPECT_DOUBLE_EQ(invoiceLine(902, "qtyreceived").toDouble(), 10);
    EXPECT_DOUBLE_EQ(invoiceLine(902, "valuereceived").toDouble(), 100);
    EXPECT_DOUBLE_EQ(orderLine(1002, "qtyrecd"), 10);
    EXPECT_DOUBLE_EQ(orderLine(1002, "valuereceived"), 100);
    for (int line : { 901, 904 })
        EXPECT_TRUE(invoiceLine(line, "invoicelineno").isValid()) << line;
    EXPECT_FALSE(invoiceLine(903, "invoicelineno").isValid());
}

// 3.00 a unit against 10.00 for 4 received: the rate is above the received one.
TEST_F(InvoiceConfirmationTest, ConfirmAllWarnsOnceOfARateAboveTheReceivedOneOnlyForLinesItConfirms)
{
    const QString warning = QStringLiteral("The confirmed rate is greater than the received unit rate.");
    // Counts the warnings since the test began, so an unchanged 1 after another Confirm All means
    // that none was added.
    const auto warnings = [&] { return script.messages().filter(warning).size(); };
    // Its rate of 3.00 is above 10.00 ÷ 4 = 2.50 and would warn if it were confirmed here, but it
    // is already taken by another invoice.
    receiptLine(908, 1008,
        { { "job", "24-1002" }, { "qtyreceived", 4 }, { "recrate", 3.0 }, { "valuereceived", 10.0 },
            { "confirmed", true }, { "confirmedqty", 4 }, { "confirmedvalue", 10.0 } });
    data->ShowReceiptLines(QStringLiteral("000090"));
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_EQ(warnings(), 0) << "a line confirmed on another invoice";
    // Any confirmed rate counts as the warning's turn: a program started afresh.
    InvoiceConfirmation::RateWarningGiven = false;
    receiptLine(907, 1007,
        { { "job", "24-1002" }, { "qtyreceived", 4 }, { "recrate", 3.0 }, { "valuereceived", 10.0 } });
    data->ShowReceiptLines(QStringLiteral("000090"));
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_EQ(warnings(), 1);
    // The warning changes nothing: the line is worth the 10.00 received and not 4 x 3.00 = 12.00.
    EXPECT_DOUBLE_EQ(invoiceLine(907, "valuereceived").toDouble(), 10);
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_EQ(warnings(), 1) << "given once while the program runs";
}

TEST_F(InvoiceConfirmationTest, AFailureAtAnyWriteOfAnActionLeavesEveryFileAsBefore)
{
    // Ten more lines on a receipt of their own give Confirm All and the removal many writes, and
    // so many places to fail.
    for (int line = 0; line < 10; ++line)
        receiptLine(950 + line, 2000 + line,
            { { "job", "24-1002" }, { "qtyreceived", 2 }, { "valuereceived", 30.0 }, { "recrate", 15.0 } },
            "000091");
    append(
        "recheader", { { "recnumber", "000091" }, { "supplier", acme }, { "posted", true }, { "type", 1 } });
    ASSERT_TRUE(data->AddReceipt(QStringLiteral("000091")));
    const QString removal = QStringLiteral("Are you sure you want to delete 000091 from this invoice.");
    struct Action {
        const char* name;
        std::function<bool()> run;
    };
    // The order of the actions matters, as each starts from what the one before left: a line is
    // toggled, then all are confirmed, then the receipt with its confirmed lines is removed.
    const std::vector<Action> actions = {
        { "toggle",
            [&] {
                // Goes back to the first line on each attempt, so that every attempt toggles the
                // same line wherever the failed one left the cursor.
                data->RecTrans.First();
                return confirmation().ToggleLineConfirmation();
            } },
        { "Confirm All over ten lines", [&] { return confirmation().ConfirmAll(); } },
        { "removing the receipt",
            [&] {
                // The question comes again on each attempt, so the reply is queued within the
                // action and not once outside.
                script.answer(DialogButton::Yes, removal);
                data->APINDetail.Locate(QStringLiteral("receiptno"), QStringLiteral("000091"));
                return data->DeleteReceipt();
            } },
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        // Runs the action with its first write failing, then its second, and so on, until failAt
        // is beyond its last write and it goes through. Since a failed attempt leaves everything
        // as it was, each attempt starts from the same state.
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            const auto before = everyFile();
            FaultInjection::FailAtWrite(failAt);
            const bool done = action.run();
            // Disarmed before the result is looked at, so that a failure not yet used up cannot
            // strike later work.
            FaultInjection::Clear();
            if (done) {
                // Every write of the action failed once on the way here.
                EXPECT_GT(failAt, 3);
                break;
            }
            EXPECT_EQ(script.messages().last(), confirmRolledBack);
            // The counter file is compared too: after a rollback even the invoice line numbers
            // must not have moved on, unlike after an action that is taken back.
            EXPECT_EQ(everyFile(), before);
            // The receipt line must not stay in edit after a rollback, or the next attempt would
            // begin on a half-changed record.
            EXPECT_EQ(data->RecTrans.State(), TDataSetState::dsBrowse);
            // Ends the loop with a failure if an action never goes through, which would otherwise
            // run on forever.
            ASSERT_LT(failAt, 200);
        }
    }
    // Removed: its lines open again, no invoice line of it left.
    EXPECT_EQ(data->APINDetail.RecordCount(), 1);
    for (int line = 0; line < 10; ++line)
        EXPECT_FALSE(invoiceLine(950 + line, "invoicelineno").isValid());
    EXPECT_DOUBLE_EQ(orderLine(2000, "qtyrecd"), 2);
}

TEST_F(InvoiceConfirmationTest, RemovingAReceiptUnconfirmsOnlyTheReceiptNamedInTheQuestion)
{
    receiptLine(
        960, 2100, { { "job", "24-1002" }, { "qtyreceived", 4 }, { "valuereceived", 40.0 } }, "000092");
    append(
        "recheader", { { "recnumber", "000092" }, { "supplier", acme }, { "posted", true }, { "type", 1 } });
    ASSERT_TRUE(data->AddReceipt(QStringLiteral("000092")));
    ASSERT_TRUE(confirmation().ConfirmAll());
    {
        // As an earlier posting of this invoice would have left it.
        TtbTable receipts(&QZDM->KQDATA);
        receipts.SetTableName(QStringLiteral("recheader"));
        receipts.SetIndexFieldNames(QStringLiteral("recnumber"));
        receipts.Open();
        ASSERT_TRUE(receipts.FindKey({ "000092" }));
        receipts.Edit();
        fieldOf(receipts, "type").SetAsInteger(2);
        receipts.Post();
    }
    // 000090 is on the invoice already. Adding it again makes its lines the ones shown, so that
    // Confirm All works on them and no longer on those of 000092.
    ASSERT_TRUE(data->AddReceipt(QStringLiteral("000090")));
    ASSERT_TRUE(confirmation().ConfirmAll());
    // The list's current receipt is 000092 while the receipt box shows 000090.
    ASSERT_TRUE(data->APINDetail.Locate(QStringLiteral("receiptno"), QStringLiteral("000092")));
    // From here on, the receipt list and the lines shown belong to different receipts. The removal
    // must follow the list, whose receipt is named in the question, and not the lines on show.
    data->ShowReceiptLines(QStringLiteral("000090"));
    script.answer(
        DialogButton::Yes, QStringLiteral("Are you sure you want to delete 000092 from this invoice."));
    ASSERT_TRUE(data->DeleteReceipt());
    EXPECT_FALSE(invoiceLine(960, "invoicelineno").isValid());
    // Unconfirmed, the order line holds the 4 received, as before.
    EXPECT_DOUBLE_EQ(orderLine(2100, "qtyrecd"), 4);
    // Removing the receipt also sets its type back from 2 to 1.
    EXPECT_EQ(stored("recheader", "recnumber", { "000092" }, "type").toInt(), 1);
    EXPECT_FALSE(stored("rectrans", "receiptlineno", { 960 }, "confirmed").toBool());
    // The lines of 000090, though they were the ones shown, keep their invoice lines.
    for (int line : { 901, 902, 904 })
        EXPECT_TRUE(invoiceLine(line, "invoicelineno").isValid()) << line;
}

TEST_F(InvoiceConfirmationTest, SplitTaxRowsCarryTheAddonTaxToTheCent)
{
    SetAPTaxUse(3);
    setPrompt("INVDISTax", 2);
    // In full: the receipt's rows are copied with their add-on tax.
    select(902);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    // The add-on tax of 0.75 falls on the rows as the taxes of the add-on share of 10.00: 0.60 at
    // 6 % and 0.15 at 1.5 %.
    EXPECT_EQ(taxRows(902), (QStringList { "STATE 6.00/0.00 0.60/0.00", "CITY 1.50/0.00 0.15/0.00" }));
    EXPECT_DOUBLE_EQ(invoiceLine(902, "taxAC").toDouble(), 8.25);
    // taxAC holds the line's tax with the add-on tax, 7.50 + 0.75; rexTaxAC holds the 7.50 alone.
    EXPECT_DOUBLE_EQ(invoiceLine(902, "rexTaxAC").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(invoiceLine(902, "taxLB").toDouble(), 0);
    EXPECT_EQ(taxDialogs, 0);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());

    // A part of the line copies no rows: the line's totals come from rows
    // the tax dialog would make.
    ASSERT_TRUE(confirmation().BeginDetail());
    typeInDetail("confirmedqty", 8);
    ASSERT_TRUE(confirmation().ApplyDetail());
    confirmation().EndDetail();
    EXPECT_EQ(taxRows(902), QStringList());
    // 8 of 10 give a tax of 6.00 on 80.00; the add-on tax of 0.75 is not reduced, which makes
    // 6.75.
    EXPECT_DOUBLE_EQ(invoiceLine(902, "tax").toDouble(), 6.75);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());

    // A credit line whose add-on tax is a cent off its rows' shares: the
    // remainder goes to the last row's larger part, so the rows add up.
    struct Case {
        const char* name;
        double value, tax, share, shareTax;
        QStringList rows;
    };
    // In both cases the add-on share of 10.00 gives 0.60 and 0.15, together 0.75 against a stored
    // 0.76. The missing cent is put on the last row, CITY, which becomes 0.16. For a credit the
    // same holds with the signs turned round.
    const std::vector<Case> cases = {
        { "a cent over", 100, 7.5, 10, 0.76, { "STATE 6.00/0.00 0.60/0.00", "CITY 1.50/0.00 0.16/0.00" } },
        { "a credit line", -100, -7.5, -10, -0.76,
            { "STATE -6.00/0.00 -0.60/0.00", "CITY -1.50/0.00 -0.16/0.00" } },
    };
    int number = 970;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiptLine(number, 3000 + number,
            { { "job", "24-1002" }, { "qtyreceived", c.value < 0 ? -10 : 10 }, { "valuereceived", c.value },
                { "taxgroup", "ORT" }, { "taxamount", c.tax }, { "prorateamount", c.share },
                { "proratetaxamt", c.shareTax } });
        // The two rows take four fifths and one fifth of the tax: 6.00 and 1.50 of 7.50, in the
        // proportion of 6 % to 1.5 %.
        for (const auto& [type, tax] : { std::pair { "STATE", 0.8 }, std::pair { "CITY", 0.2 } })
            append("rectax",
                { { "ReceiptNo", "000090" }, { "RecLineNo", number }, { "TaxType", type },
                    { "ActualTax", c.tax * tax }, { "linetax", c.tax * tax } });
        data->ShowReceiptLines(QStringLiteral("000090"));
        select(number);
        ASSERT_TRUE(confirmation().ToggleLineConfirmation());
        EXPECT_EQ(taxRows(number), c.rows);
        // The line's total takes the add-on tax with its extra cent: 7.50 + 0.76 = 8.26.
        EXPECT_NEAR(invoiceLine(number, "taxAC").toDouble(), c.tax + c.shareTax, 0.00001);
        ++number;
    }
}

TEST_F(InvoiceConfirmationTest, TheTaxDialogOpensOnAToggleButNotInConfirmAllWithPromptOne)
{
    SetAPTaxUse(3);
    setPrompt("INVDISTax", 1);
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_EQ(taxDialogs, 0);
    select(902);
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_EQ(taxDialogs, 1);
    // With 0 Confirm All opens the dialog as well. It does so for 902 although that line is
    // already confirmed, and the lines without tax add nothing to the count.
    setPrompt("INVDISTax", 0);
    ASSERT_TRUE(confirmation().ConfirmAll());
    EXPECT_EQ(taxDialogs, 2);

    // "Distribute Taxes" on a line whose invoice line has no tax.
    select(904);
    confirmation().EditLineTaxes();
    EXPECT_EQ(script.messages().last(), QStringLiteral("You can not edit taxes for an unconfirmed line"));
    // The message replaces the dialog: the count does not move.
    EXPECT_EQ(taxDialogs, 2);
}

TEST_F(InvoiceConfirmationTest, TheDistributionOfAConfirmedLineAndItsFinish)
{
    SetAPTaxUse(3);
    setPrompt("INVDISTax", 2);
    select(902);
    ASSERT_TRUE(confirmation().BeginDetail());
    typeInDetail("confirmedqty", 8);
    ASSERT_TRUE(confirmation().ApplyDetail());
    confirmation().EndDetail();
    // The split and the finish work on the invoice line and its tax rows, so both are brought to
    // the selected receipt line before anything is distributed.
    ASSERT_TRUE(confirmation().FindInvoiceLine());
    TtbTable& line = confirmation().InvoiceLine();
    confirmation().ShowLineTaxRows();
    // 80.00 at 6 % and 1.5 % of a confirmed tax of 6.00; the add-on share 10.00.
    const auto split = ConfirmedLineTaxSplit(data->APINHead, data->RecTrans, line, data->INVTAX);
    split->Distribute();
    // Brings the totals of the rows into the invoice line but does not store it; without the Post
    // that follows, they would not be found in the file.
    FinishConfirmedLineTaxes(data->RecTrans, line, data->INVTAX);
    line.Post();
    // The rows follow the confirmed 80.00, 4.80 at 6 % and 1.20 at 1.5 %, while the add-on tax
    // still comes from the whole share of 10.00.
    EXPECT_EQ(taxRows(902), (QStringList { "STATE 4.80/0.00 0.60/0.00", "CITY 1.20/0.00 0.15/0.00" }));
    EXPECT_DOUBLE_EQ(invoiceLine(902, "taxAC").toDouble(), 6.75);
    EXPECT_DOUBLE_EQ(invoiceLine(902, "rexTaxAC").toDouble(), 6.0);
    // A row moved to 3.00 actual and 2.00 liability splits its add-on tax alike.
    EXPECT_EQ(SplitAddonTax(0.5, 3, 2), std::make_pair(0.3, 0.2));
    // With no tax in either column there is no proportion to split by, and both parts are 0.
    EXPECT_EQ(SplitAddonTax(0.5, 0, 0), std::make_pair(0.0, 0.0));
}

TEST_F(InvoiceConfirmationTest, TheTaxOfATypedLineAndItsRows)
{
    SetAPTaxUse(3);
    data->ToggleMode();
    TtbTable& line = data->APINTrans;
    int screens = 0;
    // Takes the place of the dialog and does its work without a window: distribute the tax over
    // the rows, then total them into the line. It counts its calls, so the test can tell when the
    // dialog would have opened.
    data->Lines().ScreenDistributeTax = [&] {
        ++screens;
        const auto split = ScreenLineTaxSplit(data->APINHead, line, data->INVTAX);
        split->Distribute();
        FinishScreenLineTaxes(line, data->INVTAX);
    };
    // "Never Show" and a group of two types: no rows, the whole tax on the
    // vendor's side, never 0.
    setPrompt("INVscreenDISTax", 1);
    line.Append();
    fieldOf(line, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
    fieldOf(line, "taxgroup").SetAsString(QStringLiteral("ORT"));
    // The tax group is set before the value, so entering 100.00 can work out the tax of 7.50 at
    // once.
    fieldOf(line, "valuereceived").SetAsFloat(100);
    EXPECT_DOUBLE_EQ(number(line, "tax"), 7.5);
    EXPECT_DOUBLE_EQ(number(line, "taxAC"), 7.5);
    EXPECT_DOUBLE_EQ(number(line, "taxLB"), 0);
    EXPECT_EQ(screens, 0);
    line.Post();

    // "Show": the rows are made and totalled; a new tax removes them first.
    setPrompt("INVscreenDISTax", 0);
    line.Edit();
    // A tax typed by hand replaces the 7.50 worked out before and opens the distribution. The two
    // new rows add up to the 12.00.
    fieldOf(line, "tax").SetAsFloat(12);
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(data->INVTAX.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(number(line, "rexTaxAC"), 12);
    EXPECT_DOUBLE_EQ(number(line, "taxAC"), 12);
    // Existing rows stay as they are; only missing types are added.
    data->INVTAX.First();
    data->INVTAX.Edit();
    fieldOf(data->INVTAX, "ActualTax").SetAsFloat(1);
    fieldOf(data->INVTAX, "LiabilityTa").SetAsFloat(5);
    data->INVTAX.Post();
    // Deletes the second row, so that one tax type is missing and the next distribution has
    // something to add.
    data->INVTAX.Last();
    data->INVTAX.Delete();
    data->Lines().ScreenDistributeTax();
    EXPECT_EQ(data->INVTAX.RecordCount(), 2);
    // The added type shares what the kept row leaves of 12.00.
    EXPECT_DOUBLE_EQ(number(line, "rexTaxAC"), 7);
    EXPECT_DOUBLE_EQ(number(line, "recTaxLB"), 5);
    data->INVTAX.First();
    EXPECT_DOUBLE_EQ(number(data->INVTAX, "ActualTax"), 1);
    EXPECT_DOUBLE_EQ(number(data->INVTAX, "LiabilityTa"), 5);
    // A tax of 0 removes the rows and clears both columns, so that no tax type stays behind on an
    // untaxed line.
    fieldOf(line, "tax").SetAsFloat(0);
    EXPECT_EQ(data->INVTAX.RecordCount(), 0);
    EXPECT_DOUBLE_EQ(number(line, "taxAC"), 0);
    EXPECT_DOUBLE_EQ(number(line, "taxLB"), 0);
    line.Post();
}

TEST_F(InvoiceConfirmationTest, TheRetainageCodeOfAReceiptLineIsCheckedAndItsAmountKept)
{
    // 10 % of 100.00 held, with the tax's share: 10.75.
    append("poretrule", { { "retrulecode", "R10" }, { "parameter1", 10.0 } });
    select(902);
    TtbTable& line = data->RecTrans;
    line.Edit();
    // The refused code leaves the line in edit, so a valid one can be typed straight away.
    EXPECT_EQ(
        testsupport::refusalOf([&] { fieldOf(line, "retentioncode").SetAsString(QStringLiteral("ZZZ")); }),
        "Invalid retainage code.");
    fieldOf(line, "retentioncode").SetAsString(QStringLiteral("R10"));
    // 10 % of 100.00 is 10.00 and 10 % of the tax of 7.50 is 0.75. The override takes the same
    // amount.
    EXPECT_DOUBLE_EQ(number(line, "retentionamt"), 10.75);
    EXPECT_DOUBLE_EQ(number(line, "retentionoverride"), 10.75);
    // Stored before the toggle, which then carries both the amount and the code to the invoice
    // line.
    line.Post();
    ASSERT_TRUE(confirmation().ToggleLineConfirmation());
    EXPECT_DOUBLE_EQ(invoiceLine(902, "retention").toDouble(), 10.75);
    EXPECT_EQ(invoiceLine(902, "retentionrule").toString().trimmed(), QStringLiteral("R10"));
}

}
