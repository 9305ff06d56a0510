/*
 * Picks the posted invoices and receipts dated up to a cutoff and either lists them or moves them,
 * with their dependent records, to the history files. PreProcess and TransferToHistory both start
 * with ClearRun and use the same walks, so a trial applies the rules of the real transfer. A
 * transfer moves invoices first and then receipts, one MoveDocument call per document, and notes
 * those that fail in leftLive_. The messages and the journal are built afterwards from invoices_,
 * receipts_, leftLive_ and trialHasRun_.
 */
#include "inquiries/ReceiptInvoiceHistoryMove.h"

#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::text;

const QString invoiceJournalHeading
    = QStringLiteral("Invoice No.  Rec. No.  Description/Ref  Vendor     Vendor Name   Date");
const QString gap3 = QStringLiteral("   ");
const QString gap13(13, QLatin1Char(' '));

// The pair holds the supplier first and the number second, the reverse of the caption: supplier
// V10 with invoice 123 gives "Invoice 123 of V10". Passing both texts in one arg call keeps a
// percent sign in the first from being taken as a place marker.
QString invoiceName(const ReceiptInvoiceHistoryMove::Invoice& invoice)
{
    return QStringLiteral("Invoice %1 of %2").arg(invoice.second.trimmed(), invoice.first.trimmed());
}

QString receiptName(const QString& receipt) { return QStringLiteral("Receipt ") + receipt.trimmed(); }

}

// Pairs the live tables of the run with their history tables, one pair per file. The two tax
// tables have no partner here, since their records are deleted and not moved.
struct ReceiptInvoiceHistoryMove::Moves {
    explicit Moves(ReceiptInvoiceHistoryMove& run)
        : invoiceHeader(run.invoiceHeaders_, run.histInvoiceHeaders_)
        , invoiceReceipt(run.invoiceReceipts_, run.histInvoiceReceipts_)
        , invoiceLine(run.invoiceLines_, run.histInvoiceLines_)
        , invoiceAttachment(run.invoiceAttachments_, run.histInvoiceAttachments_)
        , invoiceCharge(run.invoiceCharges_, run.histInvoiceCharges_)
        , receiptHeader(run.receiptHeaders_, run.histReceiptHeaders_)
        , receiptLine(run.receiptLines_, run.histReceiptLines_)
        , receiptOrder(run.receiptOrders_, run.histReceiptOrders_)
        , receiptAttachment(run.receiptAttachments_, run.histReceiptAttachments_)
        , receiptCharge(run.receiptCharges_, run.histReceiptCharges_)
    {
    }
    HistoryFileMove invoiceHeader;
    HistoryFileMove invoiceReceipt;
    HistoryFileMove invoiceLine;
    HistoryFileMove invoiceAttachment;
    HistoryFileMove invoiceCharge;
    HistoryFileMove receiptHeader;
    HistoryFileMove receiptLine;
    HistoryFileMove receiptOrder;
    HistoryFileMove receiptAttachment;
    HistoryFileMove receiptCharge;
};

ReceiptInvoiceHistoryMove::ReceiptInvoiceHistoryMove(TtbDatabase& database)
    : database_(database)
    , invoiceHeaders_(&database)
    , invoiceReceipts_(&database)
    , invoiceLines_(&database)
    , invoiceAttachments_(&database)
    , invoiceCharges_(&database)
    , invoiceTax_(&database)
    , receiptHeaders_(&database)
    , receiptLines_(&database)
    , receiptOrders_(&database)
    , receiptAttachments_(&database)
    , receiptCharges_(&database)
    , receiptTax_(&database)
    , histInvoiceHeaders_(&database)
    , histInvoiceReceipts_(&database)
    , histInvoiceLines_(&database)
    , histInvoiceAttachments_(&database)
    , histInvoiceCharges_(&database)
    , histReceiptHeaders_(&database)
    , histReceiptLines_(&database)
    , histReceiptOrders_(&database)
    , histReceiptAttachments_(&database)
    , histReceiptCharges_(&database)
{
    OpenTableOn(invoiceHeaders_, "apinhead", "supplier;invoiceno");
    OpenTableOn(invoiceReceipts_, "apindetail", "supplier;invoiceno");
    // Number before supplier here, unlike the other invoice files, so MoveInvoice turns the key
    // round for this table.
    OpenTableOn(invoiceLines_, "apintrans", "invoiceno;supplier");
    OpenTableOn(invoiceAttachments_, "apinatch", "supplier;invoiceno");
    OpenTableOn(invoiceCharges_, "apinaddchg", "supplier;invoiceno");
    OpenTableOn(invoiceTax_, "invtax", "invoicelineno");
    OpenTableOn(receiptHeaders_, "recheader", "recnumber");
    OpenTableOn(receiptLines_, "rectrans", "recnumber;ponumber");
    OpenTableOn(receiptOrders_, "recdetail", "recnumber");
    OpenTableOn(receiptAttachments_, "recatch", "receiptno");
    OpenTableOn(receiptCharges_, "recaddchg", "receiptno");
    OpenTableOn(receiptTax_, "rectax", "RecLineNo");
    OpenTableOn(histInvoiceHeaders_, "hstapih", "supplier;invoiceno");
    OpenTableOn(histInvoiceReceipts_, "hstapid");
    OpenTableOn(histInvoiceLines_, "hstapitr");
    OpenTableOn(histInvoiceAttachments_, "hstapinat");
    OpenTableOn(histInvoiceCharges_, "hstapiad");
    OpenTableOn(histReceiptHeaders_, "hstrech", "recnumber");
    OpenTableOn(histReceiptLines_, "hstrectr");
    OpenTableOn(histReceiptOrders_, "hstrecd");
    OpenTableOn(histReceiptAttachments_, "hstrecat");
    OpenTableOn(histReceiptCharges_, "hstrecad");
}

ReceiptInvoiceHistoryMove::~ReceiptInvoiceHistoryMove() = default;

int ReceiptInvoiceHistoryMove::ReadPostSequence()
{
    TtbTable control(&database_);
    control.SetTableName(QStringLiteral("control"));
    const TableScope scope(control);
    control.First();
    return fieldOf(control, "kqappostseq").AsInteger();
}

bool ReceiptInvoiceHistoryMove::InvoiceQualifies(int postSequence, const QDate& cutoff)
{
    // With a postSequence of 12, sequences 1 to 11 pass, while 0 and 12 do not; the cutoff day
    // itself still passes.
    const int sequence = fieldOf(invoiceHeaders_, "postingsequence").AsInteger();
    if (fieldOf(invoiceHeaders_, "invdate").AsDate() > cutoff || !fieldOf(invoiceHeaders_, "posted").AsBoolean()
        || sequence < 1 || sequence >= postSequence)
        return false;
    // The receipts read by one query of their numbers: a walk would look
    // past the invoice's last receipt among every other invoice's.
    const TFieldColumns receipts = invoiceReceipts_.ReadKeyFieldColumns(
        { text(invoiceHeaders_, "supplier"), text(invoiceHeaders_, "invoiceno") }, { "receiptno" });
    // One delivery docket among the receipts keeps the whole invoice live; a receipt number
    // without a header does not. The search moves receiptHeaders_, so this check must not run
    // inside a walk of that table.
    for (int receipt = 0; receipt < receipts.RecordCount(); ++receipt)
        if (receiptHeaders_.FindKey({ receipts.Value(receipt, 0) })
            && fieldOf(receiptHeaders_, "type").AsInteger() == ReceiptType::DeliveryDocket)
            return false;
    return true;
}

// Judges the record receiptHeaders_ stands on. Receipts of other types stay live, and whether a
// receipt's invoices have moved is not considered.
bool ReceiptInvoiceHistoryMove::ReceiptQualifies(const QDate& cutoff) const
{
    const int type = fieldOf(receiptHeaders_, "type").AsInteger();
    return fieldOf(receiptHeaders_, "recdate").AsDate() <= cutoff
        && fieldOf(receiptHeaders_, "posted").AsBoolean()
        && (type == ReceiptType::NothingToInvoice || type == ReceiptType::InvoiceReceipt);
}

// Both walks read every qualifying document before any moves, so that they
// never run over records the moves' own deletions have just taken away.
std::vector<ReceiptInvoiceHistoryMove::Invoice> ReceiptInvoiceHistoryMove::QualifyingInvoices(const QDate& cutoff)
{
    // Read once before the walk, so that the invoices are measured against one number.
    const int postSequence = ReadPostSequence();
    std::vector<Invoice> qualifying;
    for (invoiceHeaders_.First(); !invoiceHeaders_.Eof(); invoiceHeaders_.Next()) {
        if (InvoiceQualifies(postSequence, cutoff))
            qualifying.emplace_back(text(invoiceHeaders_, "supplier"), text(invoiceHeaders_, "invoiceno"));
        // Called for rejected documents too: 40 invoices and 60 receipts make 100 calls, the total
        // that ClearRun announced through RunStarted.
        if (DocumentWalked)
            DocumentWalked();
    }
    return qualifying;
}

QStringList ReceiptInvoiceHistoryMove::QualifyingReceipts(const QDate& cutoff)
{
    QStringList qualifying;
    // A range left on the table would hide receipts from the walk.
    receiptHeaders_.CancelRange();
    for (receiptHeaders_.First(); !receiptHeaders_.Eof(); receiptHeaders_.Next()) {
        if (ReceiptQualifies(cutoff))
            qualifying << text(receiptHeaders_, "recnumber");
        if (DocumentWalked)
            DocumentWalked();
    }
    return qualifying;
}

void ReceiptInvoiceHistoryMove::ClearRun()
{
    invoices_.clear();
    receipts_.clear();
    leftLive_.clear();
    // The range is dropped and the records are read again before counting, so the total covers the
    // whole of both files as they now stand.
    for (TtbTable* headers : { &invoiceHeaders_, &receiptHeaders_ }) {
        headers->CancelRange();
        headers->Refresh();
    }
    if (RunStarted)
        RunStarted(invoiceHeaders_.RecordCount() + receiptHeaders_.RecordCount());
}

// Nothing is moved: the lists are filled, and the flag then sends the journal to the live files,
// where these documents still are.
void ReceiptInvoiceHistoryMove::PreProcess(const QDate& cutoff)
{
    ClearRun();
    invoices_ = QualifyingInvoices(cutoff);
    receipts_ = QualifyingReceipts(cutoff);
    trialHasRun_ = true;
}

void ReceiptInvoiceHistoryMove::TransferToHistory(const QDate& cutoff)
{
    // Cleared before the first move, because from here on the journal has to look for moved
    // documents in the history files.
    trialHasRun_ = false;
    ClearRun();
    // Made in the first transaction that moves a document, as a move asks.
    std::optional<Moves> moves;
    // Called inside the function given to MoveDocument, so the moves are built within that
    // transaction; later documents reuse the same set. With no qualifying document none is made.
    const auto movesMade = [&]() -> Moves& {
        if (!moves)
            moves.emplace(*this);
        return *moves;
    };
    for (const Invoice& invoice : QualifyingInvoices(cutoff)) {
        // MoveDocument answers with a failure text or with nothing. A failed invoice is noted with
        // that text and the loop goes on to the next, so one failure does not stop the run.
        if (const std::optional<QString> failure
            = MoveDocument(database_, [&] { MoveInvoice(invoice, movesMade()); }))
            leftLive_.push_back({ invoiceName(invoice), *failure });
        else
            invoices_.push_back(invoice);
    }
    for (const QString& receipt : QualifyingReceipts(cutoff)) {
        if (const std::optional<QString> failure
            = MoveDocument(database_, [&] { MoveReceipt(receipt, movesMade()); }))
            leftLive_.push_back({ receiptName(receipt), *failure });
        else
            receipts_ << receipt;
    }
    moveHasRun_ = true;
}

void ReceiptInvoiceHistoryMove::MoveInvoice(const Invoice& invoice, Moves& moves)
{
    const QVariantList key { invoice.first, invoice.second };
    // Throws before the invoice's records are touched if it went away between the walk and its
    // turn. Finding it also puts invoiceHeaders_ on the record whose bookmark is taken at the end.
    if (!invoiceHeaders_.FindKey(key))
        throw Exception(QStringLiteral("The invoice is no longer in the invoice file."));
    moves.invoiceReceipt.MoveRange(key);
    moves.invoiceAttachment.MoveRange(key);
    moves.invoiceCharge.MoveRange(key);
    // Tax shares are worked out again from the lines when wanted: history
    // keeps none, so a moved line's shares are deleted with it.
    moves.invoiceLine.MoveRange({ invoice.second, invoice.first }, "invoicelineno",
        [&](const QVariant& line) { invoiceTax_.DeleteKey({ line }); });
    // The key was found again: the moves above took the other tables only.
    moves.invoiceHeader.MoveRecord(invoiceHeaders_.GetBookmark());
}

// Follows the pattern of MoveInvoice: find the header, move the dependent files, move the header
// last.
void ReceiptInvoiceHistoryMove::MoveReceipt(const QString& receipt, Moves& moves)
{
    if (!receiptHeaders_.FindKey({ receipt }))
        throw Exception(QStringLiteral("The receipt is no longer in the receipt file."));
    moves.receiptAttachment.MoveRange({ receipt });
    moves.receiptCharge.MoveRange({ receipt });
    // The index goes on with the order number, but the key stops at the receipt, so the lines for
    // every order on the receipt are taken.
    moves.receiptLine.MoveRange(
        { receipt }, "receiptlineno", [&](const QVariant& line) { receiptTax_.DeleteKey({ line }); });
    moves.receiptOrder.MoveRange({ receipt });
    moves.receiptHeader.MoveRecord(receiptHeaders_.GetBookmark());
}

QString ReceiptInvoiceHistoryMove::TransferMessage() const
{
    QString message = QString::number(receipts_.size()) + QStringLiteral(" Receipts were transferred to history and ")
        + QString::number(invoices_.size()) + QStringLiteral(" Invoices");
    if (!leftLive_.empty())
        message += QStringLiteral("\n\n") + LeftLiveLines(leftLive_).join(QLatin1Char('\n'));
    return message;
}

QString ReceiptInvoiceHistoryMove::PreProcessMessage() const
{
    return QString::number(receipts_.size()) + QStringLiteral(" Receipts and ") + QString::number(invoices_.size())
        + QStringLiteral(" Invoices meet the transfer to history criteria.");
}

QString ReceiptInvoiceHistoryMove::JournalFileName(const QDate& today) const
{
    // A trial has one fixed name, whatever the day; a transfer's name is made from today's date.
    return trialHasRun_ ? QStringLiteral("PREINVHST.TXT") : DatedJournalName(QStringLiteral("InvToHst"), today);
}

// Trial and transfer lines differ in the widths of the number and the date. gap13 leaves the
// receipt number column empty, since this line stands for an invoice.
QString ReceiptInvoiceHistoryMove::InvoiceLine(const TDataSet& header, bool preProcess) const
{
    const QString date = JournalDate(fieldOf(header, "invdate").AsDate());
    return (preProcess ? JournalColumn(text(header, "invoiceno"), 6, 7) : JournalColumn(text(header, "invoiceno"), 9, 10))
        + gap13 + JournalColumn(text(header, "description"), 22, 20) + gap3
        + JournalColumn(text(header, "supplier"), 12, 12) + gap3 + JournalColumn(text(header, "vendorname"), 20, 20)
        + gap3 + (preProcess ? date : JournalColumn(date, 9, 11));
}

QString ReceiptInvoiceHistoryMove::ReceiptLine(const TDataSet& header) const
{
    // The leading 13 blanks match "Invoice No." and its two blanks in the heading (11 + 2), so the
    // receipt number starts under "Rec. No.".
    return gap13 + JournalColumn(text(header, "recnumber"), 6, 7) + gap3
        + JournalColumn(text(header, "reference"), 9, 11) + gap3 + JournalColumn(text(header, "supplier"), 12, 12)
        + QLatin1Char(' ') + JournalColumn(text(header, "vendorname"), 20, 20) + gap3
        + JournalDate(fieldOf(header, "recdate").AsDate());
}

QStringList ReceiptInvoiceHistoryMove::JournalLines(
    const QDate& today, const QString& dataFolder, const QString& company) const
{
    const bool preProcess = trialHasRun_;
    QStringList lines { company,
        (preProcess ? QStringLiteral("PreprocessTransfer Receipts  &  Invoices  To History ")
                    : QStringLiteral("Transfer Receipts  &  Invoices  To History "))
            + JournalDate(today),
        QStringLiteral("Datafolder ") + dataFolder, QStringLiteral(" "), invoiceJournalHeading, QStringLiteral(" ") };
    // The journal reads through tables of its own: the run's tables keep
    // their positions and ranges.
    TtbTable invoices(&database_);
    TtbTable receipts(&database_);
    // A trial's documents are still live, while a transfer's are found in history.
    OpenTableOn(invoices, preProcess ? "apinhead" : "hstapih", "supplier;invoiceno");
    OpenTableOn(receipts, preProcess ? "recheader" : "hstrech", "recnumber");
    // A document that is not found in the file read here is left out, so the journal can hold
    // fewer lines than the counts in the messages.
    for (const Invoice& invoice : invoices_)
        if (invoices.FindKey({ invoice.first, invoice.second }))
            lines << InvoiceLine(invoices, preProcess);
    for (const QString& receipt : receipts_)
        if (receipts.FindKey({ receipt }))
            lines << ReceiptLine(receipts);
    if (!preProcess && !leftLive_.empty())
        lines << QStringLiteral(" ") << LeftLiveLines(leftLive_);
    return lines;
}
