// Unposting and voiding receipts on the sample company: a receipt posted
// and taken back (stock, layers, orders and return authorities), the
// refusals, the deletion of a pending receipt with what it gives back, and
// all or nothing under a failure at each write.
#include "receiving/ReceiptUnposting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QDate>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptPosting.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

namespace unpostingtests {

using fieldaccess::fieldOf;
using receipttests::appendRow;

const QString anchor = QStringLiteral("ANCHOR-1/2");
// An order whose number looks like a return authority's: the document's
// type, not the number, says what it is.
const QString order = QStringLiteral("RA100");
// Used both as the key of the return authority's own files and as the ponumber of receipt rows.
// There only potype tells the two kinds apart: 1 for the order, 5 for the return authority.
const QString returnNumber = QStringLiteral("RA-1");
const QDate received { 2026, 3, 2 };

// Snapshot for the all-or-nothing checks, one text per file under the file's name, so that two
// snapshots can be compared whole or file by file. No field is left out, so a changed counter or
// flag counts as a difference too.
std::map<QString, QString> unpostDumpAll()
{
    std::map<QString, QString> files;
    // A file missing from this list is not compared. The invoice files apindetail and apinhead are
    // not in it, so a file that unposting or voiding starts to write has to be added here to be
    // covered.
    for (const char* file :
        { "recheader", "recdetail", "rectrans", "recaddchg", "rectax", "recatch", "poheader", "podetail",
            "raheader", "radetail", "itmmastr", "itemlocs", "ictrans", "icvtrans", "control", "apctl" })
        files[QLatin1String(file)] = receipttests::dumpFile(file);
    return files;
}

// Reads through a table opened for the call, so it shows what the file holds and not what the
// receipt's own data tables have loaded. The maps have lower-case keys, whatever the spelling of
// name.
std::vector<QVariantMap> unpostRows(const char* file, const char* name, const QVariant& value)
{
    return receipttests::rowsWhere(file, name, value);
}

// Deletes the rows of file whose field equals value; returns them.
std::vector<QVariantMap> takeRows(const char* file, const char* name, const QVariant& value)
{
    // Read before anything is deleted, so that the caller can give the rows to appendRow and have
    // them back.
    std::vector<QVariantMap> taken = unpostRows(file, name, value);
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.Open();
    table.First();
    // Next is called only for a row that stays. The loop counts on Delete leaving the cursor on
    // the following row; a Next after it would step over that row, and two matches in succession
    // would lose just one.
    while (!table.Eof()) {
        if (table.FieldByName(QLatin1String(name)).AsString().trimmed() == value.toString().trimmed())
            table.Delete();
        else
            table.Next();
    }
    return taken;
}

// Takes the first match. With no matching row at(0) throws and the test fails, but a name that is
// not a lower-case field name yields an empty value and so reads as 0. Check the spelling when the
// expected figure is 0.
double field(const char* file, const char* key, const QVariant& value, const char* name)
{
    return unpostRows(file, key, value).at(0).value(QLatin1String(name)).toDouble();
}

// Quantities of the anchors: the item, MAIN, and what MAIN's layers hold.
struct AnchorStock {
    // A location without a MAIN row leaves the main figures at 0, and no layers leave layered at
    // 0.
    double onHand = 0, value = 0, onOrder = 0, mainOnHand = 0, mainValue = 0, mainOnOrder = 0, layered = 0;
};

// Brings together three files that have to agree on the anchors: the item's totals, the location's
// row and the cost layers. A test takes one before and one after and compares the fields.
AnchorStock anchorStock()
{
    AnchorStock s;
    const QVariantMap item = unpostRows("itmmastr", "itemcode", anchor).at(0);
    s.onHand = item.value("quantityonhand").toDouble();
    s.value = item.value("valueonhand").toDouble();
    s.onOrder = item.value("quantityonorder").toDouble();
    for (const QVariantMap& row : unpostRows("itemlocs", "itemcode", anchor))
        if (row.value("location").toString().trimmed() == QLatin1String("MAIN")) {
            s.mainOnHand = row.value("qtyonhand").toDouble();
            s.mainValue = row.value("valueonhand").toDouble();
            s.mainOnOrder = row.value("qtyonorder").toDouble();
        }
    // Just the kind-1 rows are layers with a remaining quantity. Kinds 2 and 3 record what was
    // taken out of layers, and would distort the sum.
    for (const QVariantMap& row : unpostRows("icvtrans", "itemcode", anchor))
        if (row.value("location").toString().trimmed() == QLatin1String("MAIN")
            && row.value("trantype").toInt() == 1)
            s.layered += row.value("currqty").toDouble();
    return s;
}

// Each test starts with a pending receipt for one supplier, held in data, with its number in
// number. receive() fills it by writing rows straight into the files, post() posts it, and the
// tests then unpost it and look at the files.
class ReceiptUnpostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        data->ReceiptWindowActivated = true;
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        // The rows that receive() and enter() append carry this number; that is what attaches them
        // to the open receipt.
        number = data->ReceiptNumber();
        // A standing answer, because a test may post more than once, as the one that posts again
        // after unposting does.
        script.answerEvery(QStringLiteral("This receipt must now be invoiced"), DialogButton::Ok);
    }
    void TearDown() override
    {
        // Comes first: a test that stopped at a failed ASSERT may have left a failure armed, and
        // it would then strike a write made while closing down.
        FaultInjection::Clear();
        data->CloseDown();
        data.reset();
        // Checked after the data is closed, so that trouble with a dialog during closing is
        // reported as well.
        EXPECT_EQ(script.failures(), QStringList());
    }
    void setHeader(const QVariantMap& values)
    {
        // Goes through the receipt's own header table, not a second one as appendRow does, so the
        // current header row in data has the new values at once.
        TtbTable& header = data->RecHeader;
        header.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            header.FieldByName(it.key()).SetValue(it.value());
        header.Post();
    }
    // Order RA100 completed by this receipt: 10 anchors at MAIN for 20.00
    // (units units, value value) and a job line of 50.00; return authority
    // RA-1 completed with a credit of 50.00 and tax 5.00.
    void receive(double units = 10, double value = 20)
    {
        // The revised amount 70.00 is the anchors' 20.00 plus the job line's 50.00. The 5.00
        // already received stands for earlier receipts: posting adds to it, and unposting has to
        // come back to 5.00 and not to 0.
        appendRow("poheader",
            { { "ponumber", order }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
                { "committed", true }, { "porevisedamt", 70.0 }, { "poreceivedamount", 5.0 },
                { "stocklocation", "MAIN" } });
        // Received value equals the line's full value and the line is marked completed, so posting
        // finds nothing outstanding and can close the order.
        appendRow("podetail",
            { { "ponumber", order }, { "polineno", 9001 }, { "itemcode", anchor }, { "location", "MAIN" },
                { "unitsinsum", units }, { "revextendedvalue", value }, { "valuereceived", value },
                { "valuethistran", value }, { "completed", true }, { "glaccount", "14000" } });
        appendRow("podetail",
            { { "ponumber", order }, { "polineno", 9002 }, { "job", "JOB" }, { "revextendedvalue", 50.0 },
                { "valuereceived", 50.0 }, { "valuethistran", 50.0 }, { "completed", true },
                { "glaccount", "51000" } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", order }, { "potype", 1 } });
        appendRow("rectrans",
            { { "receiptlineno", 8001 }, { "recnumber", number }, { "ponumber", order }, { "polineno", 9001 },
                { "itemcode", anchor }, { "location", "MAIN" }, { "qtyreceived", units },
                { "recconvfact", 1.0 }, { "recqtyinsum", units }, { "valuereceived", value },
                { "description", "Anchors" } });
        // Has a job and no item code, so it adds to the order's value without moving stock.
        appendRow("rectrans",
            { { "receiptlineno", 8002 }, { "recnumber", number }, { "ponumber", order }, { "polineno", 9002 },
                { "job", "JOB" }, { "qtyreceived", 1.0 }, { "valuereceived", 50.0 },
                { "description", "Framing" } });
        appendRow("raheader", { { "ranumber", returnNumber }, { "vendor", "ACME" }, { "status", 3 } });
        appendRow("radetail",
            { { "ralineno", 6001 }, { "ranumber", returnNumber }, { "account", "51000" }, { "credqty", 4.0 },
                { "complete", true }, { "completedtt", true }, { "credamount", 50.0 }, { "credtax", 5.0 } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", returnNumber }, { "potype", 5 } });
        // The receipt mirrors the return line with the signs turned: quantity 4 becomes -4, credit
        // 50.00 becomes -50.00 and tax 5.00 becomes -5.00. It names no item, so the stock figures
        // come from the anchor line alone.
        appendRow("rectrans",
            { { "receiptlineno", 8003 }, { "recnumber", number }, { "ponumber", returnNumber },
                { "polineno", 6001 }, { "glaccount", "51000" }, { "qtyreceived", -4.0 },
                { "valuereceived", -50.0 }, { "taxamount", -5.0 }, { "complete", true } });
        // The rows above were written through other tables; the receipt's own tables have to read
        // them again before the header is completed and the receipt posted.
        data->RefreshReceiptTables();
        // The job line's 50.00 and the credit's 50.00 cancel out, which leaves the anchors' value:
        // 20.00 by default. The tax is the credit's alone.
        setHeader({ { "reference", "D-1" }, { "type", 1 }, { "recdate", received },
            { "recvalue", value + 50 - 50 }, { "taxamount", -5.0 } });
    }
    // The ASSERTs here end this helper and not the test that calls it, so after a failed posting
    // the test goes on and reports further failures that follow from the first.
    void post()
    {
        ReceiptPosting posting(*data, handOver);
        posting.AskUnitRateComplete = [](const QString&) { return false; };
        ASSERT_EQ(posting.PostReceipt(), ReceiptPosting::Outcome::Posted);
        // UnpostReceipt takes no number and works on the receipt that data shows, so the posted
        // one is brought back on display.
        ASSERT_TRUE(data->ShowReceipt(number));
    }
    // Asks the file, not data's header, which may still hold the row as it was last read.
    bool posted() { return unpostRows("recheader", "recnumber", number).at(0).value("posted").toBool(); }

    // The order of these members matters: installation takes script and so follows it, and data,
    // which is built with view, is declared after view and thus destroyed before it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PORecView view;
    std::unique_ptr<PORecData> data;
    RecordingChangeOrderHandOver handOver;
    QString number;
};

TEST_F(ReceiptUnpostingTest, APostedReceiptComesBackWithItsStockOrdersAndReturns)
{
    // Taken before receive(), but that only writes order, return and receipt rows; the stock
    // figures first move in post().
    const AnchorStock before = anchorStock();
    receive();
    post();
    ASSERT_EQ(field("poheader", "ponumber", order, "postatus"), 5);
    ASSERT_EQ(field("raheader", "ranumber", returnNumber, "status"), 5);
    EXPECT_EQ(data->RecHeader.FieldByName(QStringLiteral("posted")).AsBoolean(), true);
    // The receipt line's ictranid is the counter of its stock transaction and also marks the layer
    // rows. It has to be read now, since unposting sets it back to 0 on the line.
    const qint64 counter = unpostRows("rectrans", "receiptlineno", 8001).at(0).value("ictranid").toLongLong();
    ASSERT_GT(counter, 0);
    // 4 of the 10 the receipt brought in have been issued since.
    {
        // Only the layer is changed: 6 left at 2.00 each, so 12.00. The item's and location's
        // totals still include all 10, which is why they return to the starting figures when the
        // full 10 come off.
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        ASSERT_TRUE(layers.Locate(QStringLiteral("ictranid"), counter));
        layers.Edit();
        fieldOf(layers, "currqty").SetAsFloat(6);
        fieldOf(layers, "currvalue").SetAsFloat(12);
        layers.Post();
    }
    // Row 1 is the layer the sample starts with. Read just before unposting, so that the
    // difference below is what unposting alone drew from it.
    const double openingLayer = field("icvtrans", "id", 1, "currqty");

    ASSERT_TRUE(ReceiptUnposting(*data).UnpostReceipt());

    EXPECT_FALSE(posted());
    // On hand and on order as before the receipt: the full 10 came off.
    const AnchorStock after = anchorStock();
    EXPECT_DOUBLE_EQ(after.onHand, before.onHand);
    EXPECT_DOUBLE_EQ(after.value, before.value);
    EXPECT_DOUBLE_EQ(after.onOrder, before.onOrder);
    EXPECT_DOUBLE_EQ(after.mainOnOrder, before.mainOnOrder);
    EXPECT_DOUBLE_EQ(after.mainOnHand, before.mainOnHand);
    EXPECT_DOUBLE_EQ(after.mainValue, before.mainValue);
    // The stock transaction itself is deleted, while the layer rows that carry its counter stay as
    // a record and are added up below.
    EXPECT_TRUE(unpostRows("ictrans", "counter", counter).empty());
    EXPECT_EQ(unpostRows("rectrans", "receiptlineno", 8001).at(0).value("ictranid").toLongLong(), 0);
    // The receipt's layer emptied with a kind-2 record of what it held; the
    // 4 issued taken from the opening layer with kind-3 records.
    double reversed = 0, reversedValue = 0, drawn = 0;
    for (const QVariantMap& row : unpostRows("icvtrans", "ictranid", counter)) {
        const int kind = row.value("trantype").toInt();
        // A layer that is used up stays in the file with a quantity of 0.
        if (kind == 1) {
            EXPECT_DOUBLE_EQ(row.value("currqty").toDouble(), 0);
        }
        if (kind == 2) {
            reversed += row.value("origqty").toDouble();
            reversedValue += row.value("origvalue").toDouble();
        }
        if (kind == 3)
            drawn += row.value("origqty").toDouble();
    }
    // The two parts make up the receipt: 6 still in its layer, worth 12.00 at 2.00 each, and 4
    // drawn from elsewhere, 10 in all. Both are recorded as negative quantities.
    EXPECT_DOUBLE_EQ(reversed, -6);
    EXPECT_DOUBLE_EQ(reversedValue, -12);
    EXPECT_DOUBLE_EQ(drawn, -4);
    EXPECT_DOUBLE_EQ(field("icvtrans", "id", 1, "currqty"), openingLayer - 4);
    // The order (numbered like a return) back to 3 with its received amount;
    // the return authority's credit and tax taken off, back to 3.
    EXPECT_EQ(field("poheader", "ponumber", order, "postatus"), 3);
    EXPECT_DOUBLE_EQ(field("poheader", "ponumber", order, "poreceivedamount"), 5);
    EXPECT_EQ(field("raheader", "ranumber", returnNumber, "status"), 3);
    EXPECT_DOUBLE_EQ(field("raheader", "ranumber", returnNumber, "recamt"), 0);
    EXPECT_DOUBLE_EQ(field("raheader", "ranumber", returnNumber, "rectaxamt"), 0);
    // The receipt is pending again: shown, and posted once more as before.
    data->RecHeader.Refresh();
    EXPECT_FALSE(data->RecHeader.FieldByName(QStringLiteral("posted")).AsBoolean());
    // With the list narrowed to pending receipts, finding this one shows that it counts as pending
    // again.
    data->ShowPendingReceiptsOnly();
    EXPECT_TRUE(data->ShowReceipt(number));
    // Posting a second time shows that unposting left the order, return and receipt lines in a
    // state that can be posted, not merely with the right statuses.
    post();
    EXPECT_EQ(field("poheader", "ponumber", order, "postatus"), 5);
}

TEST_F(ReceiptUnpostingTest, ANegativeLinePutsWhatComesBackIntoALayer)
{
    const AnchorStock before = anchorStock();
    // Three anchors going back at 1.85 each, 5.55 in all. Posting such a line draws from the
    // layers where an ordinary line would open one.
    receive(-3, -5.55);
    post();
    const AnchorStock drawn = anchorStock();
    EXPECT_DOUBLE_EQ(drawn.layered, before.layered - 3);

    ASSERT_TRUE(ReceiptUnposting(*data).UnpostReceipt());
    const AnchorStock after = anchorStock();
    EXPECT_DOUBLE_EQ(after.mainOnHand, before.mainOnHand);
    EXPECT_DOUBLE_EQ(after.layered, before.layered);
    std::vector<QVariantMap> opened;
    // The quantity picks out the new layer: exactly one kind-1 row of the anchors may have started
    // with 3. The location is not part of the search and is checked separately.
    for (const QVariantMap& row : unpostRows("icvtrans", "itemcode", anchor))
        if (row.value("trantype").toInt() == 1 && row.value("origqty").toDouble() == 3)
            opened.push_back(row);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_DOUBLE_EQ(opened[0].value("currqty").toDouble(), 3);
    // The layer comes back at the value of the receipt line, 3 at 1.85, so the quantity and its
    // cost are both restored.
    EXPECT_DOUBLE_EQ(opened[0].value("currvalue").toDouble(), 5.55);
    EXPECT_EQ(opened[0].value("location").toString().trimmed(), QStringLiteral("MAIN"));
}

TEST_F(ReceiptUnpostingTest, EachRefusalChangesNothing)
{
    receive();
    post();
    const QString brighton = QStringLiteral("BRIGHTON");
    // Shared by the two cases that remove a header: apply fills it and undo writes the rows back,
    // so it must outlive both calls.
    std::vector<QVariantMap> taken;
    const auto putBack = [](const char* file, const std::vector<QVariantMap>& rows) {
        for (const QVariantMap& row : rows)
            appendRow(file, row);
    };
    // Each case sets up one obstacle, names the exact message expected and removes the obstacle
    // again, so that the same posted receipt serves them all.
    const struct {
        const char* name;
        std::function<void()> apply;
        std::function<void()> undo;
        QString message;
    } cases[] = {
        { "its invoice still exists",
            [&] {
                appendRow("apindetail",
                    { { "supplier", "ACME" }, { "invoiceno", "INV-9" }, { "receiptno", number } });
            },
            [&] { takeRows("apindetail", "receiptno", number); },
            ReceiptUnposting::RelatedInvoiceMessage(QStringLiteral("INV-9")) },
        { "an add-on vendor's invoice still exists",
            [&] {
                // The add-on says f-77 and the invoice is filed as F-77: the match must disregard
                // case, and the message quotes the add-on's spelling.
                appendRow("recaddchg",
                    { { "lineno", 7001 }, { "receiptno", number }, { "altsupcode", brighton },
                        { "altsupinvoice", "f-77" }, { "addchgamt", 20.0 } });
                appendRow("apinhead", { { "supplier", brighton }, { "invoiceno", "F-77" } });
            },
            [&] {
                takeRows("recaddchg", "receiptno", number);
                takeRows("apinhead", "invoiceno", "F-77");
            },
            ReceiptUnposting::RelatedAddonInvoiceMessage(QStringLiteral("f-77"), brighton) },
        { "its order went to history", [&] { taken = takeRows("poheader", "ponumber", order); },
            [&] { putBack("poheader", taken); }, ReceiptUnposting::MissingOrderMessage(order) },
        { "its return authority went to history",
            [&] { taken = takeRows("raheader", "ranumber", returnNumber); },
            [&] { putBack("raheader", taken); }, ReceiptUnposting::MissingReturnMessage(returnNumber) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply();
        // Taken after apply, so the obstacle itself is not seen as a change made by unposting.
        const auto before = unpostDumpAll();
        // A refusal arrives as an exception with its message. A failed write is different:
        // UnpostReceipt then returns false and shows a message, as the test of failing writes
        // expects.
        try {
            ReceiptUnposting(*data).UnpostReceipt();
            ADD_FAILURE() << "unposted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // EXPECT and not ASSERT, so that undo still runs and the next case does not meet this
        // one's obstacle.
        EXPECT_EQ(unpostDumpAll(), before);
        EXPECT_TRUE(posted());
        c.undo();
    }
    EXPECT_TRUE(ReceiptUnposting::MissingOrderMessage(order).contains(
        QStringLiteral("may have been transferred to history.\rReceipt cannot be unposted.")));
}

TEST_F(ReceiptUnpostingTest, AFailureAtAnyWriteOfUnpostingLeavesEveryFileAsItWas)
{
    receive();
    post();
    const auto before = unpostDumpAll();
    // Each round lets one more write succeed before the failure: the first round fails at write 1,
    // the second at write 2, and so on until unposting gets through. New writes in unposting are
    // therefore covered without changing the test.
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        ASSERT_LT(write, 200) << "the unposting never got through";
        // Armed directly before the call, so that the count starts with unposting's own writes.
        FaultInjection::FailAtWrite(write);
        const bool unposted = ReceiptUnposting(*data).UnpostReceipt();
        FaultInjection::Clear();
        if (unposted)
            break;
        EXPECT_EQ(script.messages().last(),
            QStringLiteral(
                "An error occurred while unposting this receipt and the database has been rolled back."));
        // Has to stop the test: the next round starts from these files, and after an incomplete
        // rollback its result would mean nothing.
        ASSERT_EQ(unpostDumpAll(), before);
    }
    EXPECT_FALSE(posted());
}

// --- voiding ----------------------------------------------------------------------------------

class ReceiptVoidingTest : public ReceiptUnpostingTest {
protected:
    // On this pending receipt: order P-200 with 10 anchors received and
    // completed (its to-date fields hold them) and a job line touched by a
    // line of nothing; a coded add-on with its line and tax row; a file
    // link; return authority RA-2 with a line credited 30.00.
    void enter(const QString& orderNo, const QString& returnNo)
    {
        appendRow("poheader",
            { { "ponumber", orderNo }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 3 },
                { "committed", true } });
        // The to-date fields equal those of this receipt, 10 units and 20.00, so giving the
        // receipt back must leave exactly 0 in them.
        appendRow("podetail",
            { { "ponumber", orderNo }, { "polineno", lineBase + 1 }, { "itemcode", anchor },
                { "unitsinsum", 20.0 }, { "conversionfactor", 1.0 }, { "qtyrecd", 10.0 },
                { "unitsrecinsum", 10.0 }, { "valuereceived", 20.0 }, { "qtythistran", 10.0 },
                { "unitsrecsumttt", 10.0 }, { "valuethistran", 20.0 }, { "completed", true },
                { "completedthistran", true }, { "glaccount", "14000" } });
        // The 35.00 came from elsewhere. The receipt line for it below has neither quantity nor
        // value, so voiding must leave the amount alone.
        appendRow("podetail",
            { { "ponumber", orderNo }, { "polineno", lineBase + 2 }, { "job", "JOB" },
                { "valuereceived", 35.0 }, { "glaccount", "51000" } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", orderNo }, { "potype", 1 } });
        appendRow("rectrans",
            { { "receiptlineno", lineBase + 11 }, { "recnumber", number }, { "ponumber", orderNo },
                { "polineno", lineBase + 1 }, { "itemcode", anchor }, { "qtyreceived", 10.0 },
                { "recqtyinsum", 10.0 }, { "valuereceived", 20.0 }, { "complete", true } });
        appendRow("rectrans",
            { { "receiptlineno", lineBase + 12 }, { "recnumber", number }, { "ponumber", orderNo },
                { "polineno", lineBase + 2 }, { "job", "JOB" } });
        appendRow("rectax",
            { { "ReceiptNo", number }, { "RecLineNo", lineBase + 11 }, { "TaxType", "STATE" },
                { "ActualTax", 1.0 } });
        appendRow("recaddchg",
            { { "lineno", lineBase + 21 }, { "receiptno", number }, { "addchgcode", "FRT" },
                { "addchgamt", 9.0 } });
        // Tied to the add-on by recaddonid and to no order line, so voiding has nothing to give
        // back for it and just deletes it.
        appendRow("rectrans",
            { { "receiptlineno", lineBase + 13 }, { "recnumber", number }, { "recaddonid", lineBase + 21 },
                { "valuereceived", 9.0 } });
        appendRow("recatch", { { "receiptno", number }, { "attachment", "/tmp/docket.pdf" } });
        appendRow("raheader", { { "ranumber", returnNo }, { "vendor", "ACME" }, { "status", 3 } });
        // 2 units at 15.00 make the credit of 30.00. Voiding has to clear the rate and the tax
        // along with the quantities and the amount.
        appendRow("radetail",
            { { "ralineno", lineBase + 31 }, { "ranumber", returnNo }, { "account", "51000" },
                { "credqty", 2.0 }, { "credqtyinsum", 2.0 }, { "credrate", 15.0 }, { "credamount", 30.0 },
                { "credtax", 3.0 }, { "complete", true }, { "completedtt", true } });
        appendRow("recdetail", { { "recnumber", number }, { "ponumber", returnNo }, { "potype", 5 } });
        appendRow("rectrans",
            { { "receiptlineno", lineBase + 14 }, { "recnumber", number }, { "ponumber", returnNo },
                { "polineno", lineBase + 31 }, { "qtyreceived", -2.0 }, { "valuereceived", -30.0 },
                { "complete", true } });
        data->RefreshReceiptTables();
    }
    bool voidReceipt()
    {
        // Queued anew for every call, since the question is put each time a pending receipt is
        // voided.
        script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this receipt?"));
        return ReceiptUnposting(*data).VoidReceipt();
    }
    // Start of the line numbers enter() uses: +1 and +2 for order lines, +11 to +14 for receipt
    // lines, +21 for the add-on, +31 for the return line. The tests look lines up by number alone,
    // so a second enter() in one test needs another base.
    int lineBase = 9100;
};

TEST_F(ReceiptVoidingTest, VoidingGivesEveryLineBackAndDeletesTheReceipt)
{
    // What remains decides the status: with no other receipt the order and the return go back to
    // 2, with another one still listing them they go to 4.
    const struct {
        const char* name;
        int otherReceipts;
        int status;
    } cases[] = { { "the only receipt", 0, 2 }, { "one of two receipts", 1, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderNo = QStringLiteral("P-%1").arg(lineBase);
        const QString returnNo = QStringLiteral("RA-%1").arg(lineBase);
        enter(orderNo, returnNo);
        for (int i = 0; i < c.otherReceipts; ++i) {
            // A recdetail row under another receipt number is all it takes for the document to
            // count as being on a second receipt; that receipt has no header or lines here.
            appendRow("recdetail", { { "recnumber", "999990" }, { "ponumber", orderNo }, { "potype", 1 } });
            appendRow("recdetail", { { "recnumber", "999990" }, { "ponumber", returnNo }, { "potype", 5 } });
        }
        ASSERT_TRUE(voidReceipt());

        EXPECT_EQ(field("poheader", "ponumber", orderNo, "postatus"), c.status);
        EXPECT_EQ(field("raheader", "ranumber", returnNo, "status"), c.status);
        const QVariantMap anchors = unpostRows("podetail", "polineno", lineBase + 1).at(0);
        for (const char* name :
            { "qtyrecd", "unitsrecinsum", "valuereceived", "qtythistran", "unitsrecsumttt", "valuethistran" })
            EXPECT_DOUBLE_EQ(anchors.value(QLatin1String(name)).toDouble(), 0) << name;
        EXPECT_FALSE(anchors.value("completed").toBool());
        EXPECT_FALSE(anchors.value("completedthistran").toBool());
        // The line of nothing is deleted without touching its order line.
        EXPECT_DOUBLE_EQ(field("podetail", "polineno", lineBase + 2, "valuereceived"), 35);
        const QVariantMap returned = unpostRows("radetail", "ralineno", lineBase + 31).at(0);
        for (const char* name : { "credqty", "credqtyinsum", "credrate", "credamount", "credtax" })
            EXPECT_DOUBLE_EQ(returned.value(QLatin1String(name)).toDouble(), 0) << name;
        EXPECT_FALSE(returned.value("complete").toBool());
        EXPECT_FALSE(returned.value("completedtt").toBool());
        // The files name the receipt's number differently, so each is paired with its own key. A
        // row left in any of them would belong to a receipt that no longer exists.
        for (const auto& [file, key] : { std::pair { "recheader", "recnumber" }, { "recdetail", "recnumber" },
                 { "rectrans", "recnumber" }, { "recaddchg", "receiptno" }, { "recatch", "receiptno" },
                 { "rectax", "ReceiptNo" } })
            EXPECT_TRUE(unpostRows(file, key, number).empty()) << file;

        // The next case on a receipt of its own.
        lineBase += 100;
        // The voided receipt is gone, so a new header is stored and number replaced before enter()
        // runs again. The base goes from 9100 to 9200, which also gives the second case its own
        // order, P-9200, and return, RA-9200.
        data->StartNewReceipt();
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        number = data->ReceiptNumber();
    }
}

TEST_F(ReceiptVoidingTest, APostedReceiptIsNotVoidedAndNoKeepsIt)
{
    enter(QStringLiteral("P-1"), QStringLiteral("RA-9"));
    const auto before = unpostDumpAll();
    script.answer(DialogButton::No, QStringLiteral("Are you sure you want to delete this receipt?"));
    EXPECT_FALSE(ReceiptUnposting(*data).VoidReceipt());
    EXPECT_EQ(unpostDumpAll(), before);

    // Sets the flag alone, without a real posting: it is enough for the refusal, and no stock is
    // involved.
    setHeader({ { "posted", true } });
    ASSERT_TRUE(data->ShowReceipt(number));
    try {
        // No answer is queued for this call, since the refusal is expected as an exception and not
        // after the question.
        ReceiptUnposting(*data).VoidReceipt();
        ADD_FAILURE() << "a posted receipt was voided";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Receipt is already posted"));
    }
}

TEST_F(ReceiptVoidingTest, AFailureAtAnyWriteOfVoidingLeavesEveryFileAsItWas)
{
    enter(QStringLiteral("P-1"), QStringLiteral("RA-9"));
    const auto before = unpostDumpAll();
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        ASSERT_LT(write, 200) << "the voiding never got through";
        // Each round asks again, so each needs its own Yes.
        script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this receipt?"));
        FaultInjection::FailAtWrite(write);
        bool voided = false;
        try {
            // A failure can show in two ways. Before the commit VoidReceipt returns false and
            // everything is rolled back; after it the call throws, though the receipt is already
            // deleted.
            voided = ReceiptUnposting(*data).VoidReceipt();
        } catch (const Exception& e) {
            // Past the commit only the release of the claim is left to fail: it is reported.
            FaultInjection::Clear();
            // An exception is accepted only if the header is really gone. The loop ends there, as
            // no receipt is left for another round.
            ASSERT_TRUE(unpostRows("recheader", "recnumber", number).empty())
                << "write " << write << ": " << e.message().toStdString();
            break;
        }
        FaultInjection::Clear();
        if (voided)
            break;
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("A database error has occurred. Please restart the application and try the "
                           "operation again."));
        const auto after = unpostDumpAll();
        // Compared file by file first, so that the report names the file that differs; the ASSERT
        // on the whole then stops the test before a further round.
        for (const auto& [file, rows] : before)
            EXPECT_EQ(after.at(file), rows) << file.toStdString();
        ASSERT_EQ(after, before);
        // The rollback restored the files; data's tables read them again so that the next round
        // voids from the stored rows.
        data->RefreshReceiptTables();
    }
    EXPECT_TRUE(unpostRows("recheader", "recnumber", number).empty());
}

}
