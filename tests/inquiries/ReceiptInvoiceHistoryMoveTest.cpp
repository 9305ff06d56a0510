// The move of invoices and receipts to history without a display, on the
// sample company with documents written straight into its files: which
// documents qualify, the history records equal to the live ones field by
// field, attachments and add-on charges going with a document without
// lines, a document that fails left whole and live while the run goes on,
// and a move killed for real in the middle of a document.

#include "inquiries/ReceiptInvoiceHistoryMove.h"


#include <QDate>
#include <QMap>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "tests/inquiries/HistoryRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace receiptinvoicehistorytest {

using storedrows::appendStored;

const QDate cutoff(2026, 12, 15);
// SetUp stores this as the control record's kqappostseq. invoice() gives a postingsequence of 3,
// which lies below it and lets the invoice move; an invoice with 0, or with 5 itself, stays live.
constexpr int lastInvoiceSend = 5;

using historyrows::Record;
using historyrows::recordsOf;

// Works on its own copy of values and lets changes win: an entry with the same key is replaced, a
// new key is added. So { "type", 1 } turns the default receipt of type 2 into one of type 1 and
// leaves its other fields as they were.
QVariantMap with(QVariantMap values, const QVariantMap& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

class ReceiptInvoiceHistoryMoveTest : public ::testing::Test {
public:
    // Stores the last invoice sending that the move compares against. Without a known value here
    // the case of an invoice from the last sending would have no boundary to sit on.
    void SetUp() override
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        const TableScope scope(control);
        control.First();
        control.Edit();
        control.FieldByName(QStringLiteral("kqappostseq")).SetAsInteger(lastInvoiceSend);
        control.Post();
    }
    // The armed failure is state outside the fixture, so one that has not fired when its test ends
    // would otherwise hit the writes of a later test.
    void TearDown() override { FaultInjection::Clear(); }

    // A posted receipt of type 2 dated before the cut-off, changed by values.
    void receipt(const QString& number, const QVariantMap& values = {})
    {
        appendStored("recheader",
            with({ { "recnumber", number }, { "recdate", QDate(2026, 12, 2) }, { "posted", true }, { "type", 2 },
                     { "supplier", "ACME" }, { "vendorname", "Acme Supply" }, { "reference", "DKT-1" } },
                values));
    }
    // lineNo is what a tax share in rectax refers to as RecLineNo, so the tests give each receipt
    // line a number of its own.
    void receiptLine(const QString& number, int lineNo, const QVariantMap& values = {})
    {
        appendStored("rectrans",
            with({ { "receiptlineno", lineNo }, { "recnumber", number }, { "ponumber", "PO-1" },
                     { "valuereceived", 617.28 }, { "taxamount", 0.07 } },
                values));
    }
    // A posted invoice sent in an earlier run, dated before the cut-off.
    void invoice(const QString& number, const QVariantMap& values = {})
    {
        appendStored("apinhead",
            with({ { "supplier", "ACME" }, { "invoiceno", number }, { "invdate", QDate(2026, 12, 3) },
                     { "posted", true }, { "postingsequence", 3 }, { "description", "Anchors" },
                     { "vendorname", "Acme Supply" } },
                values));
    }
    // Writes the link alone; the receipt need not exist. The tests use this with numbers that are
    // not on file, such as R-X.
    void invoiceCovers(const QString& number, const QString& receiptNo)
    {
        appendStored("apindetail", { { "supplier", "ACME" }, { "invoiceno", number }, { "receiptno", receiptNo } });
    }
    // A record in invtax names its line by invoicelineno alone, without the invoice number, so
    // line numbers must differ between invoices as well as within one.
    void invoiceLine(const QString& number, int lineNo, const QString& receiptNo)
    {
        appendStored("apintrans",
            { { "invoicelineno", lineNo }, { "invoiceno", number }, { "supplier", "ACME" },
                { "receiptno", receiptNo }, { "valuereceived", 617.28 }, { "tax", 0.07 } });
    }

    // Live and moved are looked up separately, in the live file and in the history file, so that a
    // document found in both or in neither does not pass for a moved one.
    bool invoiceLive(const QString& number) { return !recordsOf("apinhead", "invoiceno", number).empty(); }
    bool invoiceMoved(const QString& number) { return !recordsOf("hstapih", "invoiceno", number).empty(); }
    bool receiptLive(const QString& number) { return !recordsOf("recheader", "recnumber", number).empty(); }
    bool receiptMoved(const QString& number) { return !recordsOf("hstrech", "recnumber", number).empty(); }

    OrderEntryCompany company;
};

struct InvoiceCase {
    const char* invoice;
    // Changes to the defaults of invoice(). An empty map means posted, sent with sequence 3 and
    // dated 3 December, twelve days before the cut-off.
    QVariantMap header;
    // The receipt it covers: its type, or 0 for a receipt no longer on file.
    int receiptType;
    // The expected answer for the trial list and the history file, and the opposite of the one for
    // the live file.
    bool moves;
};

// Like InvoiceCase, but over the defaults of receipt(): posted, type 2, dated 2 December.
struct ReceiptCase {
    const char* receipt;
    QVariantMap header;
    bool moves;
};

TEST_F(ReceiptInvoiceHistoryMoveTest, TheTrialRunAndTheMoveTakeTheDocumentsThatQualify)
{
    // Three of these move: I-EARLIER, I-ONCUTOFF and I-RECGONE. The cut-off day itself still
    // counts as in time, and a covered receipt of type 2 or 3, or one gone from the file, does not
    // hold its invoice back.
    const InvoiceCase invoices[] = {
        { "I-EARLIER", {}, 2, true },
        { "I-NEVERSENT", { { "postingsequence", 0 } }, 2, false },
        { "I-LASTSEND", { { "postingsequence", lastInvoiceSend } }, 2, false },
        { "I-UNPOSTED", { { "posted", false } }, 3, false },
        { "I-ONCUTOFF", { { "invdate", cutoff } }, 3, true },
        { "I-AFTERCUT", { { "invdate", cutoff.addDays(1) } }, 2, false },
        // A delivery docket still waiting for its invoice keeps the invoice.
        { "I-DOCKET", {}, 1, false },
        { "I-RECGONE", {}, 0, true },
    };
    // R-TYPE3 and R-ONCUTOFF move; together with R-INVSTAYS below they make the three receipts of
    // the closing message.
    const ReceiptCase receipts[] = {
        { "R-TYPE3", { { "type", 3 } }, true },
        { "R-DOCKET", { { "type", 1 } }, false },
        { "R-UNPOSTED", { { "posted", false } }, false },
        { "R-ONCUTOFF", { { "recdate", cutoff } }, true },
        { "R-AFTERCUT", { { "recdate", cutoff.addDays(1) } }, false },
    };
    for (const InvoiceCase& c : invoices) {
        // Drops "I-" and keeps at most eight characters, so I-NEVERSENT covers C-NEVERSEN. The
        // results must stay distinct, or two invoices would share one receipt and its type.
        const QString covered = QStringLiteral("C-") + QLatin1String(c.invoice).mid(2, 8);
        // The covered receipts are dated the day after the cut-off so that none of them moves and
        // adds to the counts in the message. For type 0 nothing is stored while the link below is
        // still written, which makes the case of a receipt gone from the file.
        if (c.receiptType != 0)
            receipt(covered, { { "type", c.receiptType }, { "recdate", cutoff.addDays(1) } });
        invoiceCovers(QLatin1String(c.invoice), covered);
    }
    for (const ReceiptCase& c : receipts)
        receipt(QLatin1String(c.receipt), c.header);
    // A receipt that qualifies moves though the invoice covering it stays.
    receipt(QStringLiteral("R-INVSTAYS"));
    // Sequence 0 keeps this invoice live, while its receipt is posted, of type 2 and early enough
    // to go on its own account.
    invoice(QStringLiteral("I-STAYS"), { { "postingsequence", 0 } });
    invoiceCovers(QStringLiteral("I-STAYS"), QStringLiteral("R-INVSTAYS"));
    for (const InvoiceCase& c : invoices)
        invoice(QLatin1String(c.invoice), c.header);

    ReceiptInvoiceHistoryMove move(QZDM->KQDATA);
    // The trial run fills both lists. They are copied before the transfer because afterwards the
    // same two calls give the documents that really moved, as the failure test below counts them.
    move.PreProcess(cutoff);
    std::vector<QString> listedInvoices;
    for (const auto& [supplier, number] : move.Invoices())
        listedInvoices.push_back(number);
    const QStringList listedReceipts = move.Receipts();
    move.TransferToHistory(cutoff);

    for (const InvoiceCase& c : invoices) {
        SCOPED_TRACE(c.invoice);
        const QString number = QLatin1String(c.invoice);
        // Counting instead of searching also catches an invoice that is listed twice.
        EXPECT_EQ(std::count(listedInvoices.begin(), listedInvoices.end(), number), c.moves ? 1 : 0);
        EXPECT_EQ(invoiceMoved(number), c.moves);
        EXPECT_EQ(invoiceLive(number), !c.moves);
    }
    for (const ReceiptCase& c : receipts) {
        SCOPED_TRACE(c.receipt);
        EXPECT_EQ(listedReceipts.contains(QLatin1String(c.receipt)), c.moves);
        EXPECT_EQ(receiptMoved(QLatin1String(c.receipt)), c.moves);
        EXPECT_EQ(receiptLive(QLatin1String(c.receipt)), !c.moves);
    }
    EXPECT_TRUE(receiptMoved(QStringLiteral("R-INVSTAYS")));
    EXPECT_TRUE(invoiceLive(QStringLiteral("I-STAYS")));
    EXPECT_TRUE(move.LeftLiveDocuments().empty());
    EXPECT_EQ(move.TransferMessage(), QStringLiteral("3 Receipts were transferred to history and 3 Invoices"));
}

TEST_F(ReceiptInvoiceHistoryMoveTest, HistoryRecordsHoldTheLiveValuesFieldByField)
{
    // 1234.56 and 0.07 have no exact binary form, so a rounding on the way to history shows as a
    // difference. The note of 2047 characters does the same for a text that is cut.
    receipt(QStringLiteral("R-H1"),
        { { "recvalue", 1234.56 }, { "taxamount", 0.07 }, { "notes", QString(2047, u'n') },
            { "invoicedesc", "not kept" } });
    receiptLine(QStringLiteral("R-H1"), 7101, { { "confirmedvalue", 12.34 }, { "taxrate", 8.125 } });
    receiptLine(QStringLiteral("R-H1"), 7102, { { "multitax", true } });
    appendStored("rectax", { { "ReceiptNo", "R-H1" }, { "RecLineNo", 7101 }, { "linetax", 0.07 } });
    appendStored("recdetail", { { "recnumber", "R-H1" }, { "ponumber", "PO-1" }, { "potype", 2 } });
    appendStored("recatch", { { "receiptno", "R-H1" }, { "attachment", "/dockets/h1.pdf" } });
    appendStored("recaddchg", { { "lineno", 7201 }, { "receiptno", "R-H1" }, { "addchgamt", 45.67 } });
    invoice(QStringLiteral("I-H1"), { { "tax", 0.07 }, { "ppspercent", 2.5 }, { "apinvnote", "Paid early" } });
    invoiceCovers(QStringLiteral("I-H1"), QStringLiteral("R-H1"));
    invoiceLine(QStringLiteral("I-H1"), 7301, QStringLiteral("R-H1"));
    appendStored("invtax", { { "invoicelineno", 7301 }, { "linetax", 0.07 } });
    appendStored("apinatch", { { "supplier", "ACME" }, { "invoiceno", "I-H1" }, { "attachment", "/inv/h1.pdf" } });
    appendStored("apinaddchg",
        { { "lineno", 7401 }, { "supplier", "ACME" }, { "invoiceno", "I-H1" }, { "addchgamt", 3.21 } });

    // A live file and its history file. field and value pick out the same document in both, so one
    // look-up serves before and after the move. rectax and invtax have no entry because tax shares
    // are not kept.
    struct Pair {
        const char* live;
        const char* history;
        const char* field;
        QVariant value;
    };
    const Pair pairs[] = {
        { "recheader", "hstrech", "recnumber", "R-H1" },
        { "rectrans", "hstrectr", "recnumber", "R-H1" },
        { "recdetail", "hstrecd", "recnumber", "R-H1" },
        { "recatch", "hstrecat", "receiptno", "R-H1" },
        { "recaddchg", "hstrecad", "receiptno", "R-H1" },
        { "apinhead", "hstapih", "invoiceno", "I-H1" },
        { "apindetail", "hstapid", "invoiceno", "I-H1" },
        { "apintrans", "hstapitr", "invoiceno", "I-H1" },
        { "apinatch", "hstapinat", "invoiceno", "I-H1" },
        { "apinaddchg", "hstapiad", "invoiceno", "I-H1" },
    };
    // Has to be read before the move, which deletes the live records. Entry i belongs to pairs[i].
    std::vector<std::vector<Record>> before;
    for (const Pair& p : pairs)
        before.push_back(recordsOf(p.live, p.field, p.value));

    ReceiptInvoiceHistoryMove move(QZDM->KQDATA);
    move.TransferToHistory(cutoff);
    EXPECT_EQ(move.TransferMessage(), QStringLiteral("1 Receipts were transferred to history and 1 Invoices"));

    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(p.history);
        EXPECT_TRUE(recordsOf(p.live, p.field, p.value).empty());
        historyrows::expectHistoryHoldsLive(before[i], recordsOf(p.history, p.field, p.value));
    }
    // Compared with the numbers written at the top and not with the live copy: a value already
    // wrong in the live record would agree with its history record and pass the loop above.
    EXPECT_EQ(recordsOf("hstrech", "recnumber", "R-H1").at(0).value("recvalue").toDouble(), 1234.56);
    EXPECT_EQ(recordsOf("hstrecad", "receiptno", "R-H1").at(0).value("addchgamt").toDouble(), 45.67);
    EXPECT_EQ(recordsOf("hstrectr", "recnumber", "R-H1").at(0).value("taxrate").toDouble(), 8.125);
    // Tax shares are not kept.
    EXPECT_TRUE(recordsOf("rectax", "reclineno", 7101).empty());
    EXPECT_TRUE(recordsOf("invtax", "invoicelineno", 7301).empty());
}

// A document without lines still takes its attachments and add-on charges;
// another receipt's charges stay where they are.
TEST_F(ReceiptInvoiceHistoryMoveTest, ADocumentWithoutLinesTakesItsAttachmentsAndAddOns)
{
    receipt(QStringLiteral("R-BARE"));
    appendStored("recatch", { { "receiptno", "R-BARE" }, { "attachment", "/dockets/bare.pdf" } });
    appendStored("recaddchg", { { "lineno", 7501 }, { "receiptno", "R-BARE" }, { "addchgamt", 10.0 } });
    // Type 1 keeps this receipt live. Its charge 7502 shows that add-on charges are picked by
    // receipt number and do not all go along with R-BARE.
    receipt(QStringLiteral("R-OTHER"), { { "type", 1 } });
    appendStored("recaddchg", { { "lineno", 7502 }, { "receiptno", "R-OTHER" }, { "addchgamt", 20.0 } });
    invoice(QStringLiteral("I-BARE"));
    appendStored("apinatch", { { "supplier", "ACME" }, { "invoiceno", "I-BARE" }, { "attachment", "/i.pdf" } });
    appendStored("apinaddchg",
        { { "lineno", 7601 }, { "supplier", "ACME" }, { "invoiceno", "I-BARE" }, { "addchgamt", 5.0 } });

    ReceiptInvoiceHistoryMove move(QZDM->KQDATA);
    move.TransferToHistory(cutoff);

    EXPECT_TRUE(receiptMoved(QStringLiteral("R-BARE")));
    EXPECT_TRUE(invoiceMoved(QStringLiteral("I-BARE")));
    EXPECT_EQ(recordsOf("hstrecat", "receiptno", "R-BARE").size(), 1u);
    EXPECT_EQ(recordsOf("hstrecad", "receiptno", "R-BARE").size(), 1u);
    EXPECT_EQ(recordsOf("hstapinat", "invoiceno", "I-BARE").size(), 1u);
    EXPECT_EQ(recordsOf("hstapiad", "invoiceno", "I-BARE").size(), 1u);
    // The first entry names std::tuple and so fixes the element type to which the other braces are
    // converted. The records must be gone from the live files as well as present in history.
    for (const auto& [file, field, value] : { std::tuple { "recatch", "receiptno", "R-BARE" },
             { "recaddchg", "receiptno", "R-BARE" }, { "apinatch", "invoiceno", "I-BARE" },
             { "apinaddchg", "invoiceno", "I-BARE" } })
        EXPECT_TRUE(recordsOf(file, field, value).empty()) << file;
    EXPECT_EQ(recordsOf("recaddchg", "receiptno", "R-OTHER").size(), 1u);
    EXPECT_TRUE(recordsOf("hstrecad", "receiptno", "R-OTHER").empty());
}

struct FailureCase {
    const char* name;
    // Called by the test just before the transfer, so the count of writes starts with the move and
    // leaves out the writes that stored the documents.
    std::function<void()> arm;
    // Compared in full with the document named in the LeftLive entry. Its first word also tells
    // the test which kind of document was meant to fail.
    const char* document;
    const char* reasonPart;
};

// WithParamInterface adds GetParam() to the fixture above, so the helpers that store and look up
// documents serve here too.
class ReceiptInvoiceHistoryMoveFailure : public ReceiptInvoiceHistoryMoveTest,
                                         public ::testing::WithParamInterface<FailureCase> { };

// googletest finds this function through the namespace of its argument and prints a parameter with
// it; without it a failing case would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Two invoices and two receipts, each with a line; the failure hits the
// first invoice or the first receipt, and the rest move.
TEST_P(ReceiptInvoiceHistoryMoveFailure, TheDocumentStaysWholeAndLiveAndTheRunGoesOn)
{
    for (const char* number : { "R-F1", "R-F2" }) {
        receipt(QLatin1String(number));
        receiptLine(QLatin1String(number), number[3] == '1' ? 7701 : 7702);
        appendStored("recaddchg", { { "lineno", number[3] == '1' ? 7711 : 7712 }, { "receiptno", number } });
    }
    appendStored("rectax", { { "ReceiptNo", "R-F1" }, { "RecLineNo", 7701 } });
    for (const char* number : { "I-F1", "I-F2" }) {
        invoice(QLatin1String(number));
        // R-X is not on file and so does not hold the invoice back. The link itself still costs
        // the move two writes, a copy and a deletion.
        invoiceCovers(QLatin1String(number), QStringLiteral("R-X"));
        invoiceLine(QLatin1String(number), number[3] == '1' ? 7801 : 7802, QStringLiteral("R-X"));
    }
    // I-F1 alone has a tax share, so it takes seven writes and I-F2 six. With the two for R-F1's
    // charge that is 7 + 6 + 2 = 15, and the sixteenth falls on R-F1's tax share. One more record
    // stored for either invoice would shift the numbers in failureCases.
    appendStored("invtax", { { "invoicelineno", 7801 } });

    ReceiptInvoiceHistoryMove move(QZDM->KQDATA);
    GetParam().arm();
    move.TransferToHistory(cutoff);

    const bool invoiceFails = QLatin1String(GetParam().document).startsWith(QLatin1String("Invoice"));
    const char* failed = invoiceFails ? "I-F1" : "R-F1";
    if (invoiceFails) {
        EXPECT_TRUE(invoiceLive(QLatin1String(failed)));
        EXPECT_FALSE(invoiceMoved(QLatin1String(failed)));
        EXPECT_EQ(recordsOf("apindetail", "invoiceno", failed).size(), 1u);
        EXPECT_EQ(recordsOf("apintrans", "invoiceno", failed).size(), 1u);
        EXPECT_EQ(recordsOf("invtax", "invoicelineno", 7801).size(), 1u);
        // The link had already been copied to hstapid when the third write failed, so finding
        // nothing there shows that the earlier writes of the document were undone.
        for (const char* history : { "hstapid", "hstapitr" })
            EXPECT_TRUE(recordsOf(history, "invoiceno", failed).empty()) << history;
        EXPECT_TRUE(receiptMoved(QStringLiteral("R-F1")));
    } else {
        EXPECT_TRUE(receiptLive(QLatin1String(failed)));
        EXPECT_FALSE(receiptMoved(QLatin1String(failed)));
        EXPECT_EQ(recordsOf("rectrans", "recnumber", failed).size(), 1u);
        // The charge was copied and deleted just before the write that failed. Both steps must
        // have been taken back: one live record here, none in hstrecad below.
        EXPECT_EQ(recordsOf("recaddchg", "receiptno", failed).size(), 1u);
        EXPECT_EQ(recordsOf("rectax", "reclineno", 7701).size(), 1u);
        EXPECT_TRUE(recordsOf("hstrectr", "recnumber", failed).empty());
        EXPECT_TRUE(recordsOf("hstrecad", "receiptno", failed).empty());
        EXPECT_TRUE(invoiceMoved(QStringLiteral("I-F1")));
    }
    EXPECT_TRUE(invoiceMoved(QStringLiteral("I-F2")));
    EXPECT_TRUE(receiptMoved(QStringLiteral("R-F2")));
    // Four documents less the one that failed. The cast brings the signed size Qt gives to
    // std::size_t before the two are added.
    EXPECT_EQ(move.Invoices().size() + std::size_t(move.Receipts().size()), 3u);
    // Ends the test if it fails, because the next line needs an entry at 0.
    ASSERT_EQ(move.LeftLiveDocuments().size(), 1u);
    const LeftLive& left = move.LeftLiveDocuments().at(0);
    EXPECT_EQ(left.document, QLatin1String(GetParam().document));
    EXPECT_TRUE(left.reason.contains(QLatin1String(GetParam().reasonPart))) << left.reason.toStdString();
    // The same line closes both the message and the journal, so it is built once here from the
    // parts the move recorded.
    const QString line = left.document + QStringLiteral(" was left live: ") + left.reason;
    EXPECT_TRUE(move.TransferMessage().endsWith(line));
    EXPECT_EQ(move.JournalLines(cutoff, QStringLiteral("/data/"), QStringLiteral("Co")).last(), line);
}

const FailureCase failureCases[] = {
    // The third write: the invoice's receipt link is in history, its line's
    // tax share is being deleted.
    { "InjectedWriteInAnInvoice", [] { FaultInjection::FailAtWrite(3); }, "Invoice I-F1 of ACME",
        "Injected write failure" },
    // The sixteenth: both invoices took thirteen writes (I-F1 seven with its
    // tax share), R-F1's add-on charge two; its line's tax share is being
    // deleted.
    { "InjectedWriteInAReceipt", [] { FaultInjection::FailAtWrite(16); }, "Receipt R-F1",
        "Injected write failure" },
};

// googletest accepts letters, digits and underscores in these names and wants them unique, which
// is why the cases are named in one word.
INSTANTIATE_TEST_SUITE_P(Failures, ReceiptInvoiceHistoryMoveFailure, ::testing::ValuesIn(failureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A move killed for real in the middle of its second invoice (SIGKILL in a
// child process on the same company): the first invoice is in history
// whole, the second live whole, and the next move takes it.
TEST_F(ReceiptInvoiceHistoryMoveTest, AKillInTheMiddleOfAnInvoiceLeavesItLiveWhole)
{
    // The invoices get no receipt link here: its writes would put the kill in another place. The
    // lines are numbered 7901 to 7903 and 7951 to 7953.
    for (const QString& number : { QStringLiteral("I-K1"), QStringLiteral("I-K2") }) {
        invoice(number);
        const int base = number == QLatin1String("I-K1") ? 7900 : 7950;
        for (int i = 1; i <= 3; ++i)
            invoiceLine(number, base + i, QStringLiteral("R-X"));
    }
    // I-K1 takes four writes (its three lines copied by one and deleted by
    // another, the header copied and deleted); the kill falls on the third
    // of I-K2.
    historyrows::killMoveAtWrite(
        7, [] { ReceiptInvoiceHistoryMove(QZDM->KQDATA).TransferToHistory(cutoff); });
    // A fatal failure inside the helper ends the helper and not this test, so it is asked for
    // here. Otherwise the checks below would judge a kill that did not happen as planned.
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(invoiceMoved(QStringLiteral("I-K1")));
    EXPECT_EQ(recordsOf("hstapitr", "invoiceno", "I-K1").size(), 3u);
    EXPECT_TRUE(recordsOf("apintrans", "invoiceno", "I-K1").empty());
    // Writes 5 and 6 had copied and deleted I-K2's lines when the kill came at 7, the copy of its
    // header. SIGKILL gives the process no chance to undo anything itself, yet the three lines
    // must be live again and history must hold none.
    EXPECT_TRUE(invoiceLive(QStringLiteral("I-K2")));
    EXPECT_EQ(recordsOf("apintrans", "invoiceno", "I-K2").size(), 3u);
    EXPECT_TRUE(recordsOf("hstapitr", "invoiceno", "I-K2").empty());
    EXPECT_FALSE(invoiceMoved(QStringLiteral("I-K2")));

    // A new object, so this run goes by what the files hold. It lists I-K2 alone, which shows that
    // I-K1 is not taken a second time.
    ReceiptInvoiceHistoryMove rerun(QZDM->KQDATA);
    rerun.TransferToHistory(cutoff);
    ASSERT_EQ(rerun.Invoices().size(), 1u);
    EXPECT_EQ(rerun.Invoices().at(0).second, QStringLiteral("I-K2"));
    EXPECT_EQ(recordsOf("hstapitr", "invoiceno", "I-K2").size(), 3u);
}

}
