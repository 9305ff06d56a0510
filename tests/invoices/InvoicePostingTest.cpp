// Posting, unposting and deleting an invoice on the sample company: the
// stock and layer corrections of confirmed receipt lines (FIFO and LIFO) and
// of typed item lines, every file back as it was after unposting, a failure
// at any write of each operation, the refusals, and a receipt on two
// invoices of which one is deleted.
#include "invoices/InvoicePosting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "data/LockHandler.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceCostLayers.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/invoices/InvoiceFileSnapshot.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using invoicetests::postingSnapshot;
using receipttests::appendRow;

// A cost layer as the tests seed it. The value is for the whole layer, not per unit: 10 units at
// 50 cost 5.00 each.
struct Layer {
    int id;
    QDate date;
    double quantity, value;
    bool own; // opened by the receipt's stock transaction
};

// A quantity with its total value, used for a layer, a correction and a location alike.
// Corrections are signed, so a reduction has both figures below zero.
struct Row {
    double quantity, value;
};

// The window's side of the runs: the hourglass shown and gone again, and
// the messages shown while it was up (there should be none).
class PostingView final : public APInvView {
public:
    // Keeps only a reference to the script, which therefore has to outlive the view; the fixture
    // declares script ahead of view for that.
    explicit PostingView(const ScriptedDialogService& script)
        : script_(script)
    {
    }
    void ShowHourglass(bool shown) override
    {
        if (shown) {
            ++runs;
            // The number of dialogs shown so far is noted when the run starts, so that hiding the
            // hourglass can count those that came in between.
            shownBefore_ = script_.shown().size();
        } else {
            // Adds up over all runs of a test. A test that expects a question during a run has to
            // set the count back to zero, or TearDown fails it.
            messagesUnderHourglass += script_.shown().size() - shownBefore_;
        }
        up = shown;
    }
    int runs = 0;
    bool up = false;
    std::size_t messagesUnderHourglass = 0;

private:
    const ScriptedDialogService& script_;
    std::size_t shownBefore_ = 0;
};

// Gives each test its own sample company with one item at MAIN, a stock transaction and the header
// of receipt 000090. A test adds its layers and lines, calls open() and then works through
// posting; TearDown checks the dialogs and the hourglass for all of them.
class InvoicePostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acme = FormatVendor(QStringLiteral("ACME"));
        // The layer file is emptied first, because correction() sums its records without looking
        // at the item. What it finds is then only what the test or the posting wrote.
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        while (!layers.IsEmpty())
            layers.Delete();
        // 20 units worth 150.00 are what the two layers used by most correction cases add up to:
        // 10 for 100.00 and 10 for 50.00. Method 4 is FIFO in those cases, and costing() changes
        // it.
        appendRow("itmmastr",
            { { "itemcode", item }, { "costingmethod", 4 }, { "quantityonhand", 20 },
                { "valueonhand", 150.0 } });
        appendRow("itemlocs",
            { { "itemcode", item }, { "location", "MAIN" }, { "qtyonhand", 20 }, { "valueonhand", 150.0 } });
        // Written by hand instead of with appendRow because the counter of the new record is
        // needed afterwards.
        TtbTable trans(&QZDM->KQDATA);
        trans.SetTableName(QStringLiteral("ictrans"));
        trans.Open();
        trans.Append();
        fieldOf(trans, "itemcode").SetAsString(item);
        fieldOf(trans, "location").SetAsString(QStringLiteral("MAIN"));
        fieldOf(trans, "transactiontype").SetAsInteger(1);
        fieldOf(trans, "quantity").SetAsFloat(10);
        fieldOf(trans, "cost").SetAsFloat(50);
        trans.Post();
        // The test never sets the counter, so it is read back after Post. It ties the receipt line
        // and the receipt's own layer to this stock transaction.
        receiptTran = fieldOf(trans, "counter").AsLargeInt();
        appendRow("recheader",
            { { "recnumber", "000090" }, { "supplier", acme }, { "posted", true }, { "type", 1 },
                { "recdate", QDate(2024, 2, 20) } });
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave a write failure armed. It is cleared
        // before CloseDown, so that closing cannot run into it.
        FaultInjection::Clear();
        // There is no data if the test ended before open().
        if (data) {
            data->CloseDown();
            data.reset();
        }
        // These checks hold for every test of the fixture: the script met no failure, the
        // hourglass is down again, and no message is left counted under it.
        EXPECT_EQ(script.failures(), QStringList());
        EXPECT_FALSE(view.up);
        EXPECT_EQ(view.messagesUnderHourglass, 0u);
    }
    // Changes the item that SetUp stored, so it belongs before the posting. It returns void
    // because the ASSERT macros can only be used in such a function.
    void costing(int method)
    {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), item));
        items.Edit();
        fieldOf(items, "costingmethod").SetAsInteger(method);
        items.Post();
    }
    // Original and current figures start out equal, so nothing has been drawn from the layer yet.
    // A layer that is not the receipt's own gets transaction 0 and cannot be taken for it.
    void layer(const Layer& l)
    {
        appendRow("icvtrans",
            { { "itemcode", item }, { "location", "MAIN" }, { "trantype", 1 }, { "trandate", l.date },
                { "id", l.id }, { "origqty", l.quantity }, { "origvalue", l.value },
                { "currqty", l.quantity }, { "currvalue", l.value },
                { "ictranid", l.own ? receiptTran : 0 } });
    }
    // Receipt line 901 (10 received for 50.00) confirmed on invoice number of
    // ACME; the display mark stays clear: posting goes by the invoice lines.
    void confirmedLine(double quantity, double value, const QString& invoice = QStringLiteral("A-21007"),
        int receiptLine = 901)
    {
        // The confirmed figures stand beside the received ones, and the correction is their
        // difference: confirming 8 for 48.00 against 10 for 50.00 gives -2 units and -2.00. The
        // conversion factor of 1 keeps received and stock units the same.
        appendRow("rectrans",
            { { "receiptlineno", receiptLine }, { "recnumber", "000090" }, { "ponumber", "100" },
                { "polineno", 1001 }, { "itemcode", item }, { "location", "MAIN" }, { "qtyreceived", 10 },
                { "recqtyinsum", 10 }, { "recconvfact", 1 }, { "valuereceived", 50.0 }, { "confirmed", true },
                { "confirmedqty", quantity }, { "confirmedvalue", value }, { "ictranid", receiptTran } });
        invoiceOf(invoice, value);
        // The invoice line takes the receipt line's number as its own, so a test finds both
        // records under 901 or 902.
        appendRow("apintrans",
            { { "invoicelineno", receiptLine }, { "invoiceno", invoice }, { "supplier", acme },
                { "receiptno", "000090" }, { "receiptlineno", receiptLine }, { "itemcode", item },
                { "location", "MAIN" }, { "qtyreceived", quantity }, { "valuereceived", value } });
    }
    // Stores the header and the record that ties receipt 000090 to the invoice. The invoice's
    // value is given by the caller and not summed from lines, so it has to agree with the lines
    // the test adds.
    void invoiceOf(const QString& invoice, double value)
    {
        appendRow("apinhead",
            { { "invoiceno", invoice }, { "supplier", acme }, { "invdate", QDate(2024, 3, 1) },
                { "recvalue", value } });
        appendRow(
            "apindetail", { { "invoiceno", invoice }, { "supplier", acme }, { "receiptno", "000090" } });
    }
    // The posting is built on the same data object that has just moved to the invoice, so
    // PostInvoice, UnpostInvoice and VoidInvoice act on the invoice named here.
    void open(const QString& invoice = QStringLiteral("A-21007"))
    {
        data = std::make_unique<APInvData>(QZDM->KQDATA, view);
        data->Open();
        data->WindowActivated = true;
        ASSERT_TRUE(data->GoToInvoice(acme, invoice));
        posting = std::make_unique<InvoicePosting>(*data);
    }
    Row layerLeft(int id)
    {
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        // Only kind 1 records are layers here; the correction's kind 3 records lie in the same
        // file and must not be mistaken for one.
        for (layers.First(); !layers.Eof(); layers.Next())
            if (fieldOf(layers, "trantype").AsInteger() == 1 && fieldOf(layers, "id").AsInteger() == id)
                return { number(layers, "currqty"), number(layers, "currvalue") };
        // A layer that is not there gives -1 for both figures. No case expects that, so a lost
        // layer fails the comparison instead of passing as an empty one.
        return { -1, -1 };
    }
    // The correction (kind 9) and its layer records (kind 3), summed.
    std::pair<Row, Row> correction()
    {
        TtbTable trans(&QZDM->KQDATA);
        trans.SetTableName(QStringLiteral("ictrans"));
        trans.Open();
        // Assigned in the loop and not added up, so with several corrections the last one read
        // would count. The correction cases post a single receipt line; zeros mean that no
        // correction was written.
        Row kind9 { 0, 0 };
        for (trans.First(); !trans.Eof(); trans.Next())
            if (fieldOf(trans, "transactiontype").AsInteger() == 9)
                kind9 = { number(trans, "quantity"), number(trans, "cost") };
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.Open();
        // Summed, because one correction may be spread over several layer records. In the case of
        // a reduction from an older layer the records together must still come to -2 units and
        // -2.00.
        Row kind3 { 0, 0 };
        for (layers.First(); !layers.Eof(); layers.Next())
            if (fieldOf(layers, "trantype").AsInteger() == 3) {
                kind3.quantity += number(layers, "origqty");
                kind3.value += number(layers, "origvalue");
            }
        return { kind9, kind3 };
    }
    Row location()
    {
        TtbTable locations(&QZDM->KQDATA);
        locations.SetTableName(QStringLiteral("itemlocs"));
        locations.SetIndexFieldNames(QStringLiteral("itemcode;location"));
        locations.Open();
        // EXPECT and not ASSERT, since the method returns a value.
        EXPECT_TRUE(locations.FindKey({ item, QStringLiteral("MAIN") }));
        return { number(locations, "qtyonhand"), number(locations, "valueonhand") };
    }
    // Reads one field through a table of its own, so the result comes from the file and not from
    // the record data stands on. The key values follow the order of the index fields. Without a
    // record the result is an invalid QVariant, which converts to 0 or false; a test for absence
    // therefore asks isValid().
    QVariant stored(const char* file, const char* index, QVariantList key, const char* field)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(index));
        table.Open();
        return table.FindKey(key) ? table.FieldByName(QLatin1String(field)).Value() : QVariant();
    }

    const QString item = QStringLiteral("LAYER-9");
    QString acme;
    qint64 receiptTran = 0;
    // The order of these members matters: the installation and the view both refer to the script,
    // so it is built before them and destroyed after them.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PostingView view { script };
    std::unique_ptr<APInvData> data;
    std::unique_ptr<InvoicePosting> posting;
};

// One receipt line of 10 units for 50.00, confirmed at other figures. The expected kind9 is
// confirmed minus received, kind3 the sum of the layer records, and after lists by id what each
// layer has left. An empty list checks no layer.
struct CorrectionCase {
    const char* name;
    int method;
    std::vector<Layer> layers;
    double confirmedQty, confirmedValue;
    // Expected: the correction, its layer records, the layers after.
    Row kind9, kind3;
    std::vector<std::pair<int, Row>> after;
};

// GoogleTest finds this by its signature and prints the case's name in a failure; without it the
// struct would come out as raw bytes.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

// The receipt's own layer carries the receipt's date and the other one is earlier, so FIFO reaches
// the older layer first and LIFO the own one.
const QDate olderLayer(2024, 1, 5), ownLayer(2024, 2, 20);

const CorrectionCase correctionCases[] = {
    { "FIFO_OwnLayerOnly", 4, { { 2, ownLayer, 10, 50, true } }, 8, 48, { -2, -2 }, { -2, -2 },
        { { 2, { 8, 48 } } } },
    { "LIFO_OwnLayerOnly", 3, { { 2, ownLayer, 10, 50, true } }, 8, 48, { -2, -2 }, { -2, -2 },
        { { 2, { 8, 48 } } } },
    // The units come from the oldest layer; the value moves by 2.00 only.
    { "FIFO_ReductionFromAnOlderLayer", 4,
        { { 1, olderLayer, 10, 100, false }, { 2, ownLayer, 10, 50, true } }, 8, 48, { -2, -2 }, { -2, -2 },
        { { 1, { 8, 80 } }, { 2, { 10, 68 } } } },
    { "LIFO_ReductionFromTheOwnLayer", 3,
        { { 1, olderLayer, 10, 100, false }, { 2, ownLayer, 10, 50, true } }, 8, 48, { -2, -2 }, { -2, -2 },
        { { 1, { 10, 100 } }, { 2, { 8, 48 } } } },
    { "FIFO_IncreaseOnTheOwnLayer", 4, { { 1, olderLayer, 10, 100, false }, { 2, ownLayer, 10, 50, true } },
        12, 66, { 2, 16 }, { 2, 16 }, { { 1, { 10, 100 } }, { 2, { 12, 66 } } } },
    // The receipt's layer was issued in full: the increase still goes there.
    { "LIFO_IncreaseOnAUsedUpOwnLayer", 3, { { 1, olderLayer, 10, 100, false }, { 2, ownLayer, 0, 0, true } },
        12, 66, { 2, 16 }, { 2, 16 }, { { 1, { 10, 100 } }, { 2, { 2, 16 } } } },
    { "FIFO_NoLayerTheDifferencesAlone", 4, {}, 12, 66, { 2, 16 }, { 0, 0 }, {} },
    { "AverageCost_ValueOnly", 1, { { 2, ownLayer, 10, 50, true } }, 10, 55, { 0, 5 }, { 0, 0 },
        { { 2, { 10, 50 } } } },
};

// Adds the case parameter to the fixture, so the plain tests above and below can go on using
// InvoicePostingTest without one.
class InvoiceCorrectionTest : public InvoicePostingTest,
                              public ::testing::WithParamInterface<CorrectionCase> { };

// A confirmed line corrects stock as its item's costing asks; unposting puts
// every file back.
TEST_P(InvoiceCorrectionTest, CorrectsStockAndLayersAndUnpostingRestoresEveryFile)
{
    const CorrectionCase& c = GetParam();
    // Costing, layers and line are all stored before open(), and the snapshot follows it, so the
    // comparison at the end covers only what posting and unposting did.
    costing(c.method);
    for (const Layer& l : c.layers)
        layer(l);
    confirmedLine(c.confirmedQty, c.confirmedValue);
    open();
    const auto before = postingSnapshot();
    const Row stockBefore = location();

    ASSERT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::Done);
    const auto [kind9, kind3] = correction();
    EXPECT_DOUBLE_EQ(kind9.quantity, c.kind9.quantity);
    EXPECT_DOUBLE_EQ(kind9.value, c.kind9.value);
    EXPECT_DOUBLE_EQ(kind3.quantity, c.kind3.quantity);
    EXPECT_DOUBLE_EQ(kind3.value, c.kind3.value);
    // Checked layer by layer besides the sums, because the sums alone would not show whether the
    // units came from the right layer.
    for (const auto& [id, left] : c.after) {
        EXPECT_DOUBLE_EQ(layerLeft(id).quantity, left.quantity) << id;
        EXPECT_DOUBLE_EQ(layerLeft(id).value, left.value) << id;
    }
    // The location moves by the correction alone: from 20 units for 150.00 a correction of -2 and
    // -2.00 leaves 18 for 148.00.
    EXPECT_DOUBLE_EQ(location().quantity, stockBefore.quantity + c.kind9.quantity);
    EXPECT_DOUBLE_EQ(location().value, stockBefore.value + c.kind9.value);
    EXPECT_TRUE(data->IsPosted());
    // After posting, the receipt line holds the number of a stock transaction in ictranidconf; 0
    // would mean that none was recorded.
    EXPECT_NE(stored("rectrans", "receiptlineno", { 901 }, "ictranidconf").toLongLong(), 0);
    // The most recent cost is the confirmed price per unit, not the received one: 48.00 for 8
    // gives 6.00 where the receipt said 5.00.
    EXPECT_DOUBLE_EQ(stored("itmmastr", "itemcode", { item }, "mostrecentcost").toDouble(),
        c.confirmedValue / c.confirmedQty);

    // The answer is laid ready before the call, since the question comes up inside UnpostInvoice.
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to unpost it?"));
    ASSERT_EQ(posting->UnpostInvoice(), InvoicePosting::Outcome::Done);
    auto after = postingSnapshot();
    auto expected = before;
    // icsuppitms is taken out of both snapshots, so its contents are not compared; all other files
    // in the snapshot must match exactly.
    after.erase("icsuppitms");
    expected.erase("icsuppitms");
    EXPECT_EQ(after, expected);
    // One hourglass run for the posting and one for the unposting.
    EXPECT_EQ(view.runs, 2);
}

// GoogleTest builds the test names from these, so a case's name must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Costing, InvoiceCorrectionTest, ::testing::ValuesIn(correctionCases),
    [](const ::testing::TestParamInfo<CorrectionCase>& info) { return std::string(info.param.name); });

// Two boxes of 12 come in as 24 stock units. Their value is the line's 48.00 plus the shares of
// 3.00 and 1.00, so 52.00 goes to the item, the location, the stock transaction and the layer. The
// item ends at 20 + 24 = 44 units and 150.00 + 52.00 = 202.00.
TEST_F(InvoicePostingTest, TypedItemLinesComeIntoStockWithALayerAndUnpostingRefusesIssuedStock)
{
    invoiceOf(QStringLiteral("A-21007"), 48);
    // 2 boxes of 12 at 24.00 with add-on shares of 3.00 and 1.00.
    appendRow("apintrans",
        { { "invoicelineno", 950 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "itemcode", item },
            { "location", "YARD" }, { "qtyreceived", 2 }, { "rate", 24.0 }, { "convfact", 12 },
            { "qtyinsum", 24 }, { "valuereceived", 48.0 }, { "prorateamount", 3.0 },
            { "altsupprorate", 1.0 } });
    open();
    const auto before = postingSnapshot();
    ASSERT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::Done);
    // The add-on shares stay out of the most recent cost: 48.00 over 24 units is 2.00, whereas
    // 52.00 would give about 2.17.
    EXPECT_DOUBLE_EQ(stored("itmmastr", "itemcode", { item }, "mostrecentcost").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(stored("itmmastr", "itemcode", { item }, "quantityonhand").toDouble(), 44);
    EXPECT_DOUBLE_EQ(stored("itmmastr", "itemcode", { item }, "valueonhand").toDouble(), 202);
    EXPECT_DOUBLE_EQ(stored("itemlocs", "itemcode;location", { item, "YARD" }, "valueonhand").toDouble(), 52);
    // Posting writes the stock transaction's counter into the invoice line; the transaction and
    // its layer are then looked up by it.
    const qint64 counter = stored("apintrans", "invoicelineno", { 950 }, "ictransid").toLongLong();
    ASSERT_NE(counter, 0);
    EXPECT_DOUBLE_EQ(stored("ictrans", "counter", { counter }, "cost").toDouble(), 52);
    EXPECT_DOUBLE_EQ(stored("icvtrans", "ictranid", { counter }, "currvalue").toDouble(), 52);

    // An issue drew 1 unit from the layer: unposting is refused and rolled back.
    {
        // The block closes this table before the unposting starts, so the test itself does not
        // keep the layer open.
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.SetIndexFieldNames(QStringLiteral("ictranid"));
        layers.Open();
        ASSERT_TRUE(layers.FindKey({ counter }));
        layers.Edit();
        fieldOf(layers, "currqty").SetAsFloat(23);
        layers.Post();
    }
    // A snapshot of its own, because the refused unposting must come back to the posted state with
    // 23 units in the layer, not to the state before posting.
    const auto issued = postingSnapshot();
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to unpost it?"));
    EXPECT_EQ(posting->UnpostInvoice(), InvoicePosting::Outcome::RolledBack);
    EXPECT_EQ(script.messages().last(), InvoicePosting::UnpostRolledBackMessage());
    EXPECT_EQ(postingSnapshot(), issued);
    {
        // With the layer back at its full 24 units nothing counts as issued any more, and the same
        // unposting goes through.
        TtbTable layers(&QZDM->KQDATA);
        layers.SetTableName(QStringLiteral("icvtrans"));
        layers.SetIndexFieldNames(QStringLiteral("ictranid"));
        layers.Open();
        ASSERT_TRUE(layers.FindKey({ counter }));
        layers.Edit();
        fieldOf(layers, "currqty").SetAsFloat(24);
        layers.Post();
    }
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to unpost it?"));
    ASSERT_EQ(posting->UnpostInvoice(), InvoicePosting::Outcome::Done);
    // The new location record stays, emptied; everything else is as before.
    auto after = postingSnapshot();
    // The erase must report one entry, which shows that itemlocs really was in the snapshot. It is
    // left out because SetUp made no record at YARD; the posting did, and unposting empties that
    // record without deleting it.
    EXPECT_EQ(after.erase("itemlocs"), 1u);
    auto expected = before;
    expected.erase("itemlocs");
    expected.erase("icsuppitms");
    after.erase("icsuppitms");
    EXPECT_EQ(after, expected);
    EXPECT_DOUBLE_EQ(stored("itemlocs", "itemcode;location", { item, "YARD" }, "qtyonhand").toDouble(), 0);
}

// Another workstation holds MAIN's item location while a typed stock line
// at MAIN is posted: the posting asks about the item location, and Cancel
// ends it as a failure (rolled back, no second message); once the record is
// free the posting goes through.
TEST_F(InvoicePostingTest, AHeldItemLocationAsksToRetryAndCancelRollsThePostingBack)
{
    invoiceOf(QStringLiteral("A-21007"), 24);
    appendRow("apintrans",
        { { "invoicelineno", 951 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "itemcode", item },
            { "location", "MAIN" }, { "qtyreceived", 2 }, { "rate", 12.0 }, { "convfact", 1 },
            { "qtyinsum", 2 }, { "valuereceived", 24.0 } });
    open();
    const auto before = postingSnapshot();
    {
        // A second table on the same database plays the other workstation. Its Edit holds the
        // record until Cancel, so the whole first posting has to run inside this block.
        TtbTable held(&QZDM->KQDATA);
        held.SetTableName(QStringLiteral("itemlocs"));
        held.SetIndexFieldNames(QStringLiteral("itemcode;location"));
        held.Open();
        ASSERT_TRUE(held.FindKey({ item, QStringLiteral("MAIN") }));
        held.Edit();
        // The retry count starts at its limit, so the question comes at once and not after a row
        // of silent retries.
        LockRetryCount = kMaxSilentLockRetries;
        script.answer(DialogButton::Cancel,
            QStringLiteral("The item location is currently in use by another user do you wish to retry"));
        EXPECT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::RolledBack);
        held.Cancel();
    }
    // The question comes while the run holds its transaction, under the hourglass.
    EXPECT_EQ(view.messagesUnderHourglass, 1u);
    // The one expected message has been checked; the count goes back to zero because TearDown
    // accepts none.
    view.messagesUnderHourglass = 0;
    // Cancel already told the user how the posting ends, so the general message about rolling back
    // must not follow it.
    EXPECT_FALSE(script.messages().contains(PostingRolledBackMessage()));
    EXPECT_EQ(postingSnapshot(), before);
    EXPECT_FALSE(data->IsPosted());
    // The same posting object is used again after the rollback, and 20 units become 22.
    ASSERT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::Done);
    EXPECT_DOUBLE_EQ(stored("itemlocs", "itemcode;location", { item, "MAIN" }, "qtyonhand").toDouble(), 22);
}

// The n-th write of posting, unposting and deletion fails: every file as it
// was, and the operation's message.
TEST_F(InvoicePostingTest, AFailureAtAnyWriteRollsEachOperationBack)
{
    // The set-up mixes a confirmed receipt line, a typed stock line and an add-on, so that the
    // failures fall on writes to several files. The layers add up to the item's 20 units and
    // 150.00.
    layer({ 1, QDate(2024, 1, 5), 10, 100, false });
    layer({ 2, QDate(2024, 2, 20), 10, 50, true });
    confirmedLine(8, 48);
    appendRow("apintrans",
        { { "invoicelineno", 950 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "itemcode", item },
            { "location", "MAIN" }, { "qtyreceived", 2 }, { "qtyinsum", 2 }, { "valuereceived", 12.0 } });
    appendRow("apinaddchg", { { "lineno", 1 }, { "invoiceno", "A-21007" }, { "supplier", acme } });
    open();
    const auto pending = postingSnapshot();
    int failAt = 1;
    // Write 1 fails, then write 2 and so on, until failAt lies beyond the last write and the
    // operation succeeds. With seven writes, rounds 1 to 7 would roll back and round 8 would end
    // the loop.
    for (;; ++failAt) {
        SCOPED_TRACE(failAt);
        FaultInjection::FailAtWrite(failAt);
        const InvoicePosting::Outcome outcome = posting->PostInvoice();
        // Disarmed directly after the call, so that the checks below cannot meet the failure.
        FaultInjection::Clear();
        if (outcome == InvoicePosting::Outcome::Done)
            break;
        EXPECT_EQ(script.messages().last(), PostingRolledBackMessage());
        EXPECT_EQ(postingSnapshot(), pending);
        EXPECT_FALSE(data->IsPosted());
        // Ends the test if the posting never succeeds; the loop has no other limit.
        ASSERT_LT(failAt, 100);
    }
    // Shows that the loop did test something: at least writes 1 to 5 failed and were rolled back
    // before a posting went through.
    EXPECT_GT(failAt, 5);
    const auto posted = postingSnapshot();
    for (failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        // The question comes again in each round, so each round needs its own answer.
        script.answer(DialogButton::Yes, QStringLiteral("Do you want to unpost it?"));
        FaultInjection::FailAtWrite(failAt);
        // The invoice's claim is written before the transaction: failing
        // there, the unposting stops with the error and has changed nothing.
        InvoicePosting::Outcome outcome = InvoicePosting::Outcome::Stopped;
        try {
            outcome = posting->UnpostInvoice();
        } catch (const Exception&) {
        }
        FaultInjection::Clear();
        if (outcome == InvoicePosting::Outcome::Done)
            break;
        // Only a rollback has a message to check. An unposting stopped by the exception keeps the
        // outcome Stopped, but the files must be unchanged in both cases.
        if (outcome == InvoicePosting::Outcome::RolledBack) {
            EXPECT_EQ(script.messages().last(), InvoicePosting::UnpostRolledBackMessage());
        }
        EXPECT_EQ(postingSnapshot(), posted);
        ASSERT_LT(failAt, 100);
    }
    auto unposted = postingSnapshot();
    auto expected = pending;
    unposted.erase("icsuppitms");
    expected.erase("icsuppitms");
    EXPECT_EQ(unposted, expected);
    // Taken anew rather than reusing pending, because unposting need not leave icsuppitms as it
    // was and the deletion is compared with all files.
    const auto beforeDelete = postingSnapshot();
    for (failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this invoice?"));
        FaultInjection::FailAtWrite(failAt);
        // The last write, releasing the claim after the commit, fails with
        // its error once the invoice is gone (checked below).
        InvoicePosting::Outcome outcome = InvoicePosting::Outcome::Done;
        try {
            outcome = posting->VoidInvoice();
        } catch (const Exception&) {
        }
        FaultInjection::Clear();
        // An exception also arrives here as Done and ends the loop. The lookups after the loop are
        // what prove that the invoice is really gone.
        if (outcome == InvoicePosting::Outcome::Done)
            break;
        EXPECT_EQ(script.messages().last(), InvoicePosting::DeleteRolledBackMessage());
        EXPECT_EQ(postingSnapshot(), beforeDelete);
        // The next round needs the invoice as the current one again, and finding it also shows
        // that the rollback brought it back.
        ASSERT_TRUE(data->GoToInvoice(acme, QStringLiteral("A-21007")));
        ASSERT_LT(failAt, 100);
    }
    EXPECT_GT(failAt, 3);
    EXPECT_FALSE(stored("apinhead", "supplier;invoiceno", { acme, "A-21007" }, "invoiceno").isValid());
    EXPECT_FALSE(stored("apintrans", "invoicelineno", { 950 }, "invoiceno").isValid());
    EXPECT_FALSE(stored("apinaddchg", "lineno", { 1 }, "invoiceno").isValid());
    // Deleting the invoice frees its receipt line, so the line can be confirmed again.
    EXPECT_FALSE(stored("rectrans", "receiptlineno", { 901 }, "confirmed").toBool());
}

// These refusals come as exceptions, unlike a failure within the run, which returns RolledBack.
// The cases share one open invoice, so each has to clear away what it added before the next
// begins.
TEST_F(InvoicePostingTest, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        double value, tax, discount;
        QString altInvoice;
        bool sending;
        QString message;
    };
    const QString rules
        = QStringLiteral("The invoice totals for this invoice do not conform to Accounts Payables Rules.\r");
    const QString positive = rules
        + QStringLiteral("Taxes and discount amounts must be positive with a positive value invoice.");
    const QString negative = rules
        + QStringLiteral("Taxes and discount amounts must be negative with a negative value invoice.");
    // The signs of tax and discount must follow the sign of the value. A value of zero falls under
    // the negative rule, so a tax of 1 is refused with that message. The add-on names x-9 while
    // the stored invoice is X-9: the match ignores case, and the message shows the number as
    // typed.
    const std::vector<Case> cases {
        { "positive value, negative discount", 100, 0, -2, {}, false, positive },
        { "positive value, negative tax", 100, -1, 0, {}, false, positive },
        { "negative value, positive tax", -50, 5, 0, {}, false, negative },
        { "zero value, positive tax", 0, 1, 0, {}, false, negative },
        { "an add-on vendor's invoice exists", 100, 0, 0, QStringLiteral("x-9"), false,
            QStringLiteral(
                "One of the addons on this invoice is for an additional suppliers invoice that already "
                "exists.\rThis invoice cannot be posted while this situation exists.\rPlease find the "
                "addon for Supplier ACME Invoice Number x-9 and correct it.") },
        { "invoices are being sent", 100, 0, 0, {}, true, PostingInProgressMessage() },
    };
    confirmedLine(8, 48);
    appendRow("apinhead", { { "invoiceno", "X-9" }, { "supplier", acme } });
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TtbTable& header = data->APINHead;
        header.Edit();
        fieldOf(header, "recvalue").SetAsFloat(c.value);
        fieldOf(header, "tax").SetAsFloat(c.tax);
        fieldOf(header, "discount").SetAsFloat(c.discount);
        data->Posting = true;
        header.Post();
        data->Posting = false;
        if (!c.altInvoice.isEmpty())
            appendRow("apinaddchg",
                { { "lineno", 7 }, { "invoiceno", "A-21007" }, { "supplier", acme },
                    { "altsupplier", "ACME" }, { "altsupinvoice", c.altInvoice } });
        if (c.sending) {
            ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendInvoices));
        }
        const auto before = postingSnapshot();
        // Returning normally is the failure here, so ADD_FAILURE stands right after the call and
        // the message is compared only in the handler.
        try {
            posting->PostInvoice();
            ADD_FAILURE() << "posted";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), c.message);
        }
        EXPECT_EQ(postingSnapshot(), before);
        if (c.sending)
            ReleasePostingFlag(*GFDM, PostingFlag::SendInvoices);
        if (!c.altInvoice.isEmpty()) {
            // The add-on would have the next case refused for the wrong reason, so the file is
            // emptied again.
            TtbTable addons(&QZDM->KQDATA);
            addons.SetTableName(QStringLiteral("apinaddchg"));
            addons.Open();
            while (!addons.IsEmpty())
                addons.Delete();
        }
    }
    // Posted, the invoice cannot be deleted.
    data->Posting = true;
    // The last case left a value of 100; the header goes back to the confirmed line's 48.00
    // without tax or discount, so that the posting is accepted.
    data->APINHead.Edit();
    fieldOf(data->APINHead, "recvalue").SetAsFloat(48);
    fieldOf(data->APINHead, "tax").SetAsFloat(0);
    fieldOf(data->APINHead, "discount").SetAsFloat(0);
    data->APINHead.Post();
    data->Posting = false;
    ASSERT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::Done);
    try {
        posting->VoidInvoice();
        ADD_FAILURE() << "deleted";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral("This invoice has been Posted and therefore cannot be deleted"));
    }
}

// Lines 901 and 902 of one receipt are confirmed on two invoices; deleting
// the second frees only its own line, whatever the display mark says.
TEST_F(InvoicePostingTest, AReceiptOnTwoInvoicesOneDeleted)
{
    // Both lines belong to receipt 000090, each with its own invoice header and invoice line; only
    // the line number tells which one the deletion may free.
    confirmedLine(10, 50);
    confirmedLine(5, 25, QStringLiteral("B-300"), 902);
    open(QStringLiteral("B-300"));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this invoice?"));
    ASSERT_EQ(posting->VoidInvoice(), InvoicePosting::Outcome::Done);
    EXPECT_EQ(view.runs, 1);
    EXPECT_FALSE(stored("rectrans", "receiptlineno", { 902 }, "confirmed").toBool());
    // The other invoice's line keeps its confirmation and its 50.00, which would be lost if the
    // deletion went by the receipt as a whole.
    EXPECT_TRUE(stored("rectrans", "receiptlineno", { 901 }, "confirmed").toBool());
    EXPECT_DOUBLE_EQ(stored("rectrans", "receiptlineno", { 901 }, "confirmedvalue").toDouble(), 50);
    EXPECT_FALSE(stored("apintrans", "invoicelineno", { 902 }, "invoiceno").isValid());
    EXPECT_EQ(stored("apintrans", "invoicelineno", { 901 }, "invoiceno").toString().trimmed(), "A-21007");
    EXPECT_FALSE(stored("apinhead", "supplier;invoiceno", { acme, "B-300" }, "invoiceno").isValid());
    // The receipt stays at type 1; a receipt whose lines are all confirmed and posted becomes type
    // 2, as the last test shows.
    EXPECT_EQ(stored("recheader", "recnumber", { "000090" }, "type").toInt(), 1);
}

}

namespace {

// A receipt line whose item, or its record at the location, is gone refuses
// the posting, naming them, and changes nothing.
TEST_F(InvoicePostingTest, AMissingItemOrLocationRefusesThePostingNamingThem)
{
    confirmedLine(8, 48);
    open();
    TtbTable locations(&QZDM->KQDATA);
    locations.SetTableName(QStringLiteral("itemlocs"));
    locations.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    locations.Open();
    ASSERT_TRUE(locations.FindKey({ item, QStringLiteral("MAIN") }));
    locations.Delete();
    // Taken after the location record is deleted, so the missing record is part of the state the
    // refused posting must leave alone.
    const auto before = postingSnapshot();
    // This refusal is found during the run, so it comes back as RolledBack with a message and not
    // as an exception.
    EXPECT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::RolledBack);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral(
            "Receipt line 901 names item LAYER-9 at location MAIN, which the item has no record of.\r"
            "The invoice cannot be posted."));
    EXPECT_EQ(postingSnapshot(), before);
    EXPECT_FALSE(data->IsPosted());

    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.SetIndexFieldNames(QStringLiteral("itemcode"));
    items.Open();
    ASSERT_TRUE(items.FindKey({ item }));
    items.Delete();
    // The location record is still missing too, but the message names only the item: the item is
    // looked for first.
    EXPECT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::RolledBack);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("Receipt line 901 names item LAYER-9, which is not in the item master.\r"
                       "The invoice cannot be posted."));
}

}

namespace {

// A value-only order line received for 1,000.00 and confirmed for 900.00
// reopens the line and its complete order; confirmed in full it does not.
TEST_F(InvoicePostingTest, AValueOnlyLineConfirmedForLessReopensItsOrder)
{
    // One number serves as order, order line, receipt line and invoice line, which keeps the two
    // orders apart. The lines have no item and no quantity, so only the values can tell whether an
    // order is filled: 900.00 of 1,000.00 leaves 100.00 open.
    for (const auto& [line, confirmed] : { std::pair { 1001, 900.0 }, std::pair { 1002, 1000.0 } }) {
        const QString order = QString::number(line);
        appendRow("poheader", { { "ponumber", order }, { "supplier", acme }, { "postatus", 5 } });
        appendRow("podetail", { { "polineno", line }, { "ponumber", order }, { "completed", true } });
        appendRow("rectrans",
            { { "receiptlineno", line }, { "recnumber", "000090" }, { "ponumber", order },
                { "polineno", line }, { "valuereceived", 1000.0 }, { "confirmed", true },
                { "confirmedvalue", confirmed } });
        appendRow("apintrans",
            { { "invoicelineno", line }, { "invoiceno", "A-21007" }, { "supplier", acme },
                { "receiptno", "000090" }, { "receiptlineno", line }, { "valuereceived", confirmed } });
    }
    // One header for both lines, stored after the loop with 900.00 + 1,000.00. confirmedLine() is
    // no help here, as it would store a header for each line and always names the item.
    invoiceOf(QStringLiteral("A-21007"), 1900);
    open();
    ASSERT_EQ(posting->PostInvoice(), InvoicePosting::Outcome::Done);
    // Status 5 is the complete order and 4 the reopened one. The second order, confirmed in full,
    // shows that posting leaves status 5 alone when nothing is short.
    EXPECT_EQ(stored("poheader", "ponumber", { "1001" }, "postatus").toInt(), 4);
    EXPECT_FALSE(stored("podetail", "polineno", { 1001 }, "completed").toBool());
    EXPECT_EQ(stored("poheader", "ponumber", { "1002" }, "postatus").toInt(), 5);
    EXPECT_TRUE(stored("podetail", "polineno", { 1002 }, "completed").toBool());
    // Every line of the receipt is confirmed: it is invoiced.
    EXPECT_EQ(stored("recheader", "recnumber", { "000090" }, "type").toInt(), 2);
}

}
