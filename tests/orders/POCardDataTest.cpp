// The order card's rules without a display, on the sample company: its
// guards per mode, the scratch pad, the lines mirrored into a receipt with
// their quantities on order, the blanket checks, the set explosion and the
// notes of inquiry mode.

#include <tuple>

#include <QVariantList>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQJCDM.h"
#include "orders/POCardData.h"
#include "orders/ScratchPad.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Lines hold this receipt as a number in i2, so a line created on it carries 41.
const QString receiptNo = QStringLiteral("000041");

// Reads through a table of its own, so it sees the stored row and not the card's edit buffer. The
// index must name the key's columns in the same order. A missing row gives -1, which the tests use
// to show that a row is gone.
double storedFigure(const char* file, const QVariantList& key, const char* field, const char* index)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.Open();
    return table.FindKey(key) ? table.FieldByName(QLatin1String(field)).AsFloat() : -1;
}

double itemOnOrder()
{
    return storedFigure("itmmastr", { QStringLiteral("ANCHOR-1/2") }, "quantityonorder", "itemcode");
}
// The same item counted at one location; the tests expect this figure to move together with the
// item's own total.
double locationOnOrder()
{
    return storedFigure("itemlocs", { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }, "qtyonorder",
        "itemcode;location");
}

// Each test stores its orders and lines directly, then opens a card on them in one mode. The mode
// comes from global flags, so open() sets them and TearDown puts them back for the next test.
class POCardDataTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Cleared before the card closes, so a fault left over from a test that stopped early
        // cannot hit the closing.
        FaultInjection::Clear();
        // A test may have opened no card, or may have released it already.
        if (card)
            card->CloseDown();
        card.reset();
        POCardEditable = POCardForReceipt = false;
        UseAdvancedApproval = false;
        // Checked after the card has closed, so dialogs raised by the closing count as well.
        EXPECT_EQ(script.failures(), QStringList());
        EXPECT_EQ(script.pendingSteps(), 0);
    }
    void appendOrder(const QString& number, const QString& type, int status, const QVariantMap& more = {})
    {
        QVariantMap values { { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), FormatVendor(QStringLiteral("ACME")) },
            { QStringLiteral("potype"), type }, { QStringLiteral("postatus"), status },
            { QStringLiteral("committed"), status > 1 }, { QStringLiteral("podate"), QDate(2024, 6, 1) } };
        // Inserting an existing key replaces its value, so the caller's values win over the
        // defaults above.
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        company.appendOrder(values);
    }
    // A stored line of an account, as order entry left it.
    void appendStoredLine(const QString& number, int lineNo, double value, const QVariantMap& more = {})
    {
        // Writes past the card, so none of the card's guards or receipt updates run. That lets a
        // test store lines the card itself would refuse to change.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        // Some tests look a line up by this id alone, so callers give each line an id of its own,
        // even across orders.
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(lineNo);
        lines.FieldByName(QStringLiteral("poline")).SetAsInteger(1);
        lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Barricade tape"));
        lines.FieldByName(QStringLiteral("glaccount"))
            .SetAsString(FormatGLAccount(QStringLiteral("01-10-55000.00")));
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(value);
        for (auto it = more.begin(); it != more.end(); ++it)
            lines.FieldByName(it.key()).SetValue(it.value());
        lines.Post();
    }
    void open(POCardMode mode, const QString& number)
    {
        // The flags have to be set before the card is constructed, because CurrentPOCardMode
        // derives the mode from them.
        POCardEditable = mode == POCardMode::PendingOrders;
        POCardForReceipt = mode == POCardMode::Receipt;
        POCardReceiptNo = receiptNo;
        // The assignment destroys an earlier card only after the new one exists, so a test that
        // opens twice closes the first card down itself.
        card = std::make_unique<POCardData>(QZDM->KQDATA, CurrentPOCardMode());
        card->NextReceiptLineNo = [this] { return ++receiptLines; };
        // With a blanket value of 5000 the card accepts a line up to 5100.
        card->BlanketTolerance = 100;
        card->Open(number);
    }
    // A committed blanket order of 5000 on receipt receiptNo.
    void openBlanketOnReceipt()
    {
        appendOrder(
            QStringLiteral("B1"), QStringLiteral("2"), 2, { { QStringLiteral("blanketamt"), 5000.0 } });
        // This row ties the order to the receipt and is stored before the card opens.
        TtbTable documents(&QZDM->KQDATA);
        documents.SetTableName(QStringLiteral("recdetail"));
        documents.Open();
        documents.Append();
        documents.FieldByName(QStringLiteral("recnumber")).SetAsString(receiptNo);
        documents.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("B1"));
        documents.Post();
        open(POCardMode::Receipt, QStringLiteral("B1"));
    }
    // Anchors by the box of ten at the main yard.
    void appendAnchorLine(double boxes)
    {
        // Twelve boxes make 120 stocking units. The Post is what brings the receipt row and the
        // quantities on order up to date, and the new line stays current for line() and
        // receiptFigure().
        card->PODetail.Append();
        line("itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
        line("location").SetAsString(QStringLiteral("MAIN"));
        line("origqtyordered").SetAsFloat(boxes);
        card->PODetail.Post();
    }
    // Refers to the record the card stands on, so the answer changes with First, Next, Last and
    // Delete.
    TField& line(const char* name) { return card->PODetail.FieldByName(QLatin1String(name)); }
    // Finds the receipt row through the current line's id; after a delete the id has to be saved
    // beforehand and looked up with storedFigure.
    double receiptFigure(const char* field)
    {
        return storedFigure(
            "rectrans", { receiptNo, line("polineno").AsLargeInt() }, field, "recnumber;polineno");
    }

    // Members are destroyed in reverse order, so the card and the company go before the dialog
    // service they may still call.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    std::unique_ptr<POCardData> card;
    // Raised before use, so the first mirrored line gets receipt line number 501.
    qint64 receiptLines = 500;
};

TEST_F(POCardDataTest, ModesFollowTheOpenersFlags)
{
    const struct {
        bool editable, forReceipt;
        // With both flags set, editable wins over receipt.
        POCardMode mode;
    } cases[] = { { false, false, POCardMode::Inquiry }, { true, false, POCardMode::PendingOrders },
        { false, true, POCardMode::Receipt }, { true, true, POCardMode::PendingOrders } };
    for (const auto& c : cases) {
        POCardEditable = c.editable;
        POCardForReceipt = c.forReceipt;
        EXPECT_EQ(CurrentPOCardMode(), c.mode);
    }
}

TEST_F(POCardDataTest, GuardsRefuseByModeStatusApprovalAndReceipt)
{
    appendOrder(QStringLiteral("C1"), QStringLiteral("1"), 2);
    appendStoredLine(QStringLiteral("C1"), 11, 100);
    open(POCardMode::PendingOrders, QStringLiteral("C1"));
    try {
        // The refusal comes from Edit itself, before a field is touched. FAIL returns from the
        // test instead of throwing, so the catch below cannot swallow it.
        card->PODetail.Edit();
        FAIL() << "a committed order's line was edited";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral("This order has already been committed. Use a change order to adjust order"));
    }
    card->CloseDown();

    UseAdvancedApproval = true;
    // Both orders are still pending, status 1, so it is the approval state alone that locks their
    // lines.
    const struct {
        int state;
        const char* message;
    } approvals[] = { { 1, "A request for approval has been sent" }, { 3, "approved for commitment" } };
    for (const auto& a : approvals) {
        const QString number = QStringLiteral("A%1").arg(a.state);
        appendOrder(number, QStringLiteral("1"), 1, { { QStringLiteral("approvalstate"), a.state } });
        appendStoredLine(number, 20 + a.state, 100);
        open(POCardMode::PendingOrders, number);
        // The three changes run one after another on the same card, so each refusal must leave the
        // data set ready for the next attempt.
        for (const auto& change : { std::function<void()>([this] { card->PODetail.Edit(); }),
                 std::function<void()>([this] { card->PODetail.Append(); }),
                 std::function<void()>([this] { card->PODetail.Delete(); }) }) {
            try {
                change();
                FAIL() << "state " << a.state << " let a line change";
            } catch (const Exception& refusal) {
                EXPECT_TRUE(refusal.message().contains(QLatin1String(a.message)))
                    << refusal.message().toStdString();
            }
        }
        card->CloseDown();
    }
    UseAdvancedApproval = false;

    // Receipt mode: only lines of this receipt that job cost has not seen.
    openBlanketOnReceipt();
    // The first two rows are unsent, so only the receipt number can refuse them: one has none, the
    // other has 40. The third belongs to receipt 41 and gets past that check, to be refused for
    // its posting sequence.
    const struct {
        int i2, postingseq;
        const char* message;
    } receipts[] = { { 0, kNotSentPostingSeq, "not created on this receipt" },
        { 40, kNotSentPostingSeq, "not created on this receipt" }, { 41, 12, "sent to Job Cost" } };
    int lineNo = 30;
    for (const auto& r : receipts)
        appendStoredLine(QStringLiteral("B1"), ++lineNo, 10,
            { { QStringLiteral("i2"), r.i2 }, { QStringLiteral("postingseq"), r.postingseq } });
    // The lines were stored after the card opened, so it has to read them again. The loop then
    // pairs cases and lines by position, in the order of the ids 31 to 33.
    card->PODetail.Refresh();
    card->PODetail.First();
    for (const auto& r : receipts) {
        try {
            card->PODetail.Edit();
            FAIL() << "i2 " << r.i2 << " postingseq " << r.postingseq;
        } catch (const Exception& refusal) {
            EXPECT_TRUE(refusal.message().contains(QLatin1String(r.message)))
                << refusal.message().toStdString();
        }
        card->PODetail.Next();
    }
}

TEST_F(POCardDataTest, ScratchRowsAddAndSubtractIntoTheLineValue)
{
    appendOrder(QStringLiteral("P1"), QStringLiteral("1"), 1);
    appendStoredLine(QStringLiteral("P1"), 51, 0);
    open(POCardMode::PendingOrders, QStringLiteral("P1"));
    TtbTable& rows = card->ScratchPad->Rows;
    rows.Append();
    // A new row adds by default; subtracting takes a toggle.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("action")).AsInteger(), 1);
    rows.FieldByName(QStringLiteral("rate")).SetAsFloat(10);
    rows.Post();
    rows.Append();
    rows.FieldByName(QStringLiteral("rate")).SetAsFloat(4);
    rows.Post();
    // Acts on the current row, the second one, which turns 10 + 4 into 10 - 4 = 6.
    card->ScratchPad->ToggleAction();
    EXPECT_EQ(card->ScratchPad->Total(), 6.0);
    // Hands the pad's total to the line but does not store it; the Post below does, and also
    // carries the 6 into the header's amount.
    card->ScratchPadClosed();
    card->PODetail.Post();
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 6.0);
    EXPECT_EQ(card->POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 6.0);

    // A line with both a quantity and a rate keeps its own value.
    card->PODetail.Edit();
    line("origqtyordered").SetAsFloat(10);
    line("unitrate").SetAsFloat(5);
    card->PODetail.Post();
    // The pad still totals 6, but the line now has 10 at a rate of 5, so its 50 stays.
    card->ScratchPadClosed();
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 50.0);
}

TEST_F(POCardDataTest, OrderEntryPadHandsItsTotalOnlyToALineWithoutQuantityOrRate)
{
    appendOrder(QStringLiteral("P2"), QStringLiteral("1"), 1);
    // Stored directly with a value of 0, so the line does not show 10 x 5 = 50; any change to it
    // would have to come from the pad.
    appendStoredLine(QStringLiteral("P2"), 61, 0,
        { { QStringLiteral("origqtyordered"), 10.0 }, { QStringLiteral("unitrate"), 5.0 } });
    appendStoredLine(QStringLiteral("P2"), 62, 0);
    open(POCardMode::PendingOrders, QStringLiteral("P2"));
    // A second pad beside the card's own, of the order entry kind, which follows the card's
    // current line through dsPODetail.
    POScratchPad pad(QZDM->KQDATA, card->POHeader, card->dsPODetail, ScratchPadKind::OrderEntry, [] {});
    pad.Open();
    const auto addRow = [&pad](double rate, double q1, double q2, double q3) {
        pad.Rows.Append();
        pad.Rows.FieldByName(QStringLiteral("rate")).SetAsFloat(rate);
        pad.Rows.FieldByName(QStringLiteral("q1")).SetAsFloat(q1);
        pad.Rows.FieldByName(QStringLiteral("q2")).SetAsFloat(q2);
        pad.Rows.FieldByName(QStringLiteral("q3")).SetAsFloat(q3);
        pad.Rows.Post();
    };
    card->PODetail.First();
    // A quantity of zero is left out of the product instead of making it zero: 12.5 x 4 x 2 = 100.
    addRow(12.5, 4, 0, 2);
    EXPECT_EQ(pad.Total(), 100.0);
    pad.CloseForOrderEntry();
    // The line has a quantity and a rate, so the pad's 100 is not handed over and the stored 0
    // remains.
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 0.0);
    card->PODetail.Next();
    addRow(12.5, 4, 0, 2);
    addRow(1, 2, 0, 0);
    pad.CloseForOrderEntry();
    // The rows give 100 + 2 = 102. The 100 entered on the first line is not in it, since the pad
    // shows only the current line's rows.
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 102.0);
    card->PODetail.Cancel();
}

TEST_F(POCardDataTest, ReceiptModeMirrorsANewBlanketLineFullyReceived)
{
    // Taken before the line exists, so the checks measure changes and do not depend on what the
    // sample company has on order.
    const double itemBefore = itemOnOrder();
    const double locationBefore = locationOnOrder();
    openBlanketOnReceipt();
    appendAnchorLine(12);
    EXPECT_EQ(line("i2").AsInteger(), 41);
    EXPECT_EQ(line("postingseq").AsInteger(), kNotSentPostingSeq);
    EXPECT_EQ(line("qtyrecd").AsFloat(), 12.0);
    EXPECT_TRUE(line("completed").AsBoolean());
    EXPECT_EQ(receiptFigure("qtyreceived"), 12.0);
    // The receipt row keeps both measures: 12 boxes received and 12 x 10 = 120 in stocking units.
    EXPECT_EQ(receiptFigure("recqtyinsum"), 120.0);
    EXPECT_EQ(receiptFigure("receiptlineno"), 501.0);
    EXPECT_EQ(itemOnOrder(), itemBefore + 120);
    EXPECT_EQ(locationOnOrder(), locationBefore + 120);

    // A quantity change corrects on order by the difference.
    card->PODetail.Edit();
    // Going from 12 to 5 boxes takes 70 units off, so 120 above the start becomes 50.
    line("origqtyordered").SetAsFloat(5);
    card->PODetail.Post();
    EXPECT_EQ(receiptFigure("qtyreceived"), 5.0);
    EXPECT_EQ(itemOnOrder(), itemBefore + 50);
    EXPECT_EQ(locationOnOrder(), locationBefore + 50);

    // A failure on the location's quantity leaves line, receipt row and quantities as they were.
    card->PODetail.Edit();
    line("origqtyordered").SetAsFloat(7);
    // Lets the first write of the Post through and fails the second, so the test shows that work
    // already done is undone too.
    FaultInjection::FailAtWrite(2);
    EXPECT_THROW(card->PODetail.Post(), EDatabaseError);
    FaultInjection::Clear();
    // The failed Post leaves the line in edit with its 7 boxes, which have to be dropped before
    // the stored figures are compared.
    card->PODetail.Cancel();
    EXPECT_EQ(storedFigure("podetail", { line("polineno").AsLargeInt() }, "origqtyordered", "polineno"), 5.0);
    EXPECT_EQ(receiptFigure("qtyreceived"), 5.0);
    EXPECT_EQ(itemOnOrder(), itemBefore + 50);
    EXPECT_EQ(locationOnOrder(), locationBefore + 50);

    // Zeroing the line takes the receipt row and its units away.
    card->PODetail.Edit();
    // Both the quantity and the value are set to zero; the line itself stays, and only its receipt
    // row goes.
    line("origqtyordered").SetAsFloat(0);
    line("origextendedvalue").SetAsFloat(0);
    card->PODetail.Post();
    // The -1 means that the row was not found, not a negative quantity.
    EXPECT_EQ(receiptFigure("qtyreceived"), -1.0);
    EXPECT_EQ(itemOnOrder(), itemBefore);
    EXPECT_EQ(locationOnOrder(), locationBefore);
}

TEST_F(POCardDataTest, DeletingAMirroredStockLineTakesItsUnitsOffOrder)
{
    const double itemBefore = itemOnOrder();
    openBlanketOnReceipt();
    appendAnchorLine(3);
    EXPECT_EQ(itemOnOrder(), itemBefore + 30);
    // Saved before the delete, because afterwards line() no longer refers to this record.
    const qint64 lineNo = line("polineno").AsLargeInt();
    card->PODetail.Delete();
    EXPECT_EQ(storedFigure("rectrans", { receiptNo, lineNo }, "qtyreceived", "recnumber;polineno"), -1.0);
    EXPECT_EQ(itemOnOrder(), itemBefore);
    EXPECT_EQ(locationOnOrder(),
        storedFigure("itemlocs", { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }, "qtyonorder",
            "itemcode;location"));
}

TEST_F(POCardDataTest, BlanketValueWarnsAndTheToleranceRefuses)
{
    openBlanketOnReceipt();
    card->PODetail.Append();
    line("description").SetAsString(QStringLiteral("Site services"));
    line("glaccount").SetAsString(FormatGLAccount(QStringLiteral("01-10-55000.00")));
    // Above the blanket value of 5000 but within the tolerance of 100: the card warns in a dialog
    // and keeps the value. The check runs when the field is set, without waiting for Post.
    line("origextendedvalue").SetAsFloat(5050);
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("This line exceeds the Blanket Value for this order.")));
    try {
        // One above the limit of 5000 + 100. The exception leaves the field at the last accepted
        // value, 5050.
        line("origextendedvalue").SetAsFloat(5101);
        FAIL() << "the tolerance let 5101 through";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral("This line will exceed the Blanket Value for this order plus tolerance."));
    }
    EXPECT_EQ(line("origextendedvalue").AsFloat(), 5050.0);
    card->PODetail.Cancel();
}

TEST_F(POCardDataTest, ASetExplosionAddsTheMissingCostCodeInTheHostFirst)
{
    ASSERT_NE(KQJCDM, nullptr);
    const QString job = FormatJob(QStringLiteral("24-1001"));
    const QString extra = FormatExtra(QStringLiteral("2"));
    const QString costCode = FormatCostCode(QStringLiteral("03-30-100"));
    // The cost code must be missing at the start, or finding it after the Post would prove
    // nothing. The keys are in the host's format, as its lookups take them.
    ASSERT_NE(KQJCDM->CostCodeExists(job, extra, costCode), 1);
    appendOrder(QStringLiteral("P3"), QStringLiteral("1"), 1);
    open(POCardMode::PendingOrders, QStringLiteral("P3"));
    script.answerEvery(QStringLiteral("from standard category list"), DialogButton::Yes);
    script.answer(DialogButton::Ok, QStringLiteral("has associated items"));
    card->PODetail.Append();
    line("job").SetAsString(QStringLiteral("24-1001"));
    line("extra").SetAsString(QStringLiteral("2"));
    // The line's own cost code differs from the one the set brings, so the check on the new line
    // shows where its code came from.
    line("costcode").SetAsString(QStringLiteral("05-12-100"));
    line("category").SetAsString(QStringLiteral("MAT"));
    line("itemcode").SetAsString(QStringLiteral("CEMENT-94"));
    line("origqtyordered").SetAsFloat(3);
    // Three pallets of 42 bags; two rebars a bag, in stocking units.
    EXPECT_EQ(line("unitsinsum").AsFloat(), 126.0);
    // Posting the line starts the explosion: the missing cost code is added to the job, then the
    // set's item is appended as a line of its own.
    card->PODetail.Post();
    EXPECT_EQ(KQJCDM->CostCodeExists(job, extra, costCode), 1);
    card->PODetail.Last();
    EXPECT_EQ(line("itemcode").AsString(), QStringLiteral("REBAR-4"));
    EXPECT_EQ(line("costcode").AsString(), costCode);
    // Two rebars for each of the 126 bags make 252.
    EXPECT_EQ(line("origqtyordered").AsFloat(), 252.0);
    EXPECT_EQ(line("postingseq").AsInteger(), kNotSentPostingSeq);
}

TEST_F(POCardDataTest, InquiryModeStoresALineNoteFlagAndIsReadOnlyAgain)
{
    appendOrder(QStringLiteral("C2"), QStringLiteral("1"), 2);
    appendStoredLine(QStringLiteral("C2"), 71, 100);
    open(POCardMode::Inquiry, QStringLiteral("C2"));
    // Here the data set itself is read-only, hence the database error and not one of the card's
    // refusal messages.
    EXPECT_THROW(card->PODetail.Edit(), EDatabaseError);
    // Note work has to be bracketed: the flag is stored between the two calls, and after
    // EndNoteWork an Edit is refused again.
    card->BeginNoteWork();
    card->StoreLineNotesFlag(true);
    card->EndNoteWork();
    EXPECT_EQ(storedFigure("podetail", { 71 }, "notesflag", "polineno"), 1.0);
    // The card's own data set must show the flag as well, not just the stored row.
    EXPECT_TRUE(card->PODetail.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    EXPECT_THROW(card->PODetail.Edit(), EDatabaseError);
}

}

namespace {

// A receipt's failed set explosion names the blanket value only when the
// blanket check refused; any other failure gives the general message.
TEST_F(POCardDataTest, AFailedSetExplosionSaysWhyAndAddsNothing)
{
    // With the tolerance of 100 the first order may reach 300 and already stands at 100, so the
    // explosion runs into the limit. The second has ample room, which leaves the injected fault as
    // the reason for failing.
    const struct {
        double blanket;
        bool injectFault;
        const char* message;
    } cases[] = { { 200, false, "exceeded your Blanket Order value plus tolerance" },
        { 100000, true, "An error has occurred during copying" } };
    int order = 0;
    for (const auto& c : cases) {
        const QString number = QStringLiteral("X%1").arg(++order);
        appendOrder(number, QStringLiteral("2"), 2,
            { { QStringLiteral("blanketamt"), c.blanket }, { QStringLiteral("poorigamount"), 100.0 } });
        // The receipt number 41 and the unsent posting sequence let this line pass the guards of
        // receipt mode, so the failure comes from the explosion.
        appendStoredLine(number, 80 + order, 100,
            { { QStringLiteral("itemcode"), QStringLiteral("CEMENT-94") },
                { QStringLiteral("location"), QStringLiteral("MAIN") },
                { QStringLiteral("unitsinsum"), 42.0 }, { QStringLiteral("i2"), 41 },
                { QStringLiteral("postingseq"), kNotSentPostingSeq } });
        TtbTable documents(&QZDM->KQDATA);
        documents.SetTableName(QStringLiteral("recdetail"));
        documents.Open();
        documents.Append();
        documents.FieldByName(QStringLiteral("recnumber")).SetAsString(receiptNo);
        documents.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        documents.Post();
        open(POCardMode::Receipt, number);
        script.answer(DialogButton::Ok, QStringLiteral("has associated items"));
        // Armed after the card has opened, so the fault falls on the explosion's first write.
        if (c.injectFault)
            FaultInjection::FailAtWrite(1);
        // Unlike a refused edit, a failed explosion does not throw; its reason arrives as a dialog
        // message.
        card->ExplodeSet();
        FaultInjection::Clear();
        EXPECT_TRUE(script.messages().last().contains(QLatin1String(c.message)))
            << script.messages().last().toStdString();
        // The explosion is all or nothing: still one line, and the header's amount back at 100.
        EXPECT_EQ(card->PODetail.RecordCount(), 1);
        EXPECT_EQ(card->POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 100.0);
        card->CloseDown();
        // Released so that the next case starts without a card; TearDown copes with none being
        // left.
        card.reset();
    }
}

}

namespace {

// The header job takes the job's address and authorisation; a cost code on
// a line without a description names the line.
TEST_F(POCardDataTest, TheHeaderJobAndALinesCostCodeFillWhatTheyName)
{
    appendOrder(QStringLiteral("J1"), QStringLiteral("1"), 1,
        { { QStringLiteral("approvalID"), QStringLiteral("OLD") } });
    open(POCardMode::PendingOrders, QStringLiteral("J1"));
    card->POHeader.Edit();
    card->POHeader.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
    // The typed job is stored in the host's format, so the comparison formats it too.
    EXPECT_EQ(
        card->POHeader.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(card->POHeader.FieldByName(QStringLiteral("jobadd1")).AsString(),
        QStringLiteral("4100 Cedar Hills Blvd"));
    EXPECT_NE(card->POHeader.FieldByName(QStringLiteral("approvalID")).AsString(), QStringLiteral("OLD"));
    // Stores the accepted job, so the refused entries below have a value to fall back on.
    card->POHeader.Post();
    // The header job is checked as order entry checks it.
    const std::pair<const char*, const char*> refused[] = { { "99-9999", "Job does not exist!" },
        { "23-0950", "This job is closed and can not accept entries." } };
    for (const auto& [job, message] : refused) {
        SCOPED_TRACE(job);
        card->POHeader.Edit();
        try {
            card->POHeader.FieldByName(QStringLiteral("job")).SetAsString(QLatin1String(job));
            // Unlike FAIL, this does not leave the test, so the Cancel below still runs and the
            // other job is tried.
            ADD_FAILURE() << "the job was taken";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), QLatin1String(message));
        }
        // A refused job never reaches the field, which keeps the earlier one.
        EXPECT_EQ(card->POHeader.FieldByName(QStringLiteral("job")).AsString(),
            FormatJob(QStringLiteral("24-1002")));
        card->POHeader.Cancel();
    }

    card->PODetail.Append();
    // The job goes first, since a cost code is looked up within its job.
    line("job").SetAsString(QStringLiteral("24-1002"));
    line("costcode").SetAsString(QStringLiteral("03-30-100"));
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Footings"));
    card->PODetail.Cancel();
}


// Unlike order entry, the card keeps a line's rate when the job or the
// stocking units change, prices a new unit without a price list, and a new
// location re-prices the item without giving the line an account or a tax
// group.
TEST_F(POCardDataTest, TheCardKeepsTheRateWhereOrderEntryReprices)
{
    appendOrder(QStringLiteral("R1"), QStringLiteral("1"), 1);
    open(POCardMode::PendingOrders, QStringLiteral("R1"));
    card->PODetail.Append();
    line("itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
    line("location").SetAsString(QStringLiteral("MAIN"));
    // A unit prices one stocking unit at the vendor's price; its factor makes
    // that the price of the unit.
    const std::tuple<const char*, double, double> units[] = { { "EA", 1, 1.80 }, { "BOX", 10, 18.0 } };
    for (const auto& [unit, factor, rate] : units) {
        line("unitofmeasure").SetAsString(QLatin1String(unit));
        EXPECT_EQ(line("conversionfactor").AsFloat(), factor) << unit;
        EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), rate) << unit;
    }
    // A rate that differs from both unit prices, so a new pricing by the job change would show.
    line("unitrate").SetAsFloat(99);
    line("job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_EQ(line("unitrate").AsFloat(), 99.0);
    // Starting from zero, a rate filled in by the change of quantity and stocking units would show
    // at once.
    line("unitrate").SetAsFloat(0);
    line("origqtyordered").SetAsFloat(4);
    EXPECT_GT(line("unitsinsum").AsFloat(), 0.0);
    EXPECT_EQ(line("unitrate").AsFloat(), 0.0);

    // The job and the tax group are emptied and the account is set by hand, so whatever the new
    // location might bring along can be seen.
    line("job").SetAsString(QString());
    const QString account = FormatGLAccount(QStringLiteral("01-10-55000.00"));
    line("glaccount").SetAsString(account);
    line("taxgroup").SetAsString(QString());
    line("location").SetAsString(QStringLiteral("SHOP"));
    // The rate was 0 before the location changed, so a positive one shows that the item was priced
    // again.
    EXPECT_GT(line("unitrate").AsFloat(), 0.0);
    EXPECT_EQ(line("glaccount").AsString(), account);
    EXPECT_EQ(line("taxgroup").AsString().trimmed(), QString());
    card->PODetail.Cancel();
}

}
