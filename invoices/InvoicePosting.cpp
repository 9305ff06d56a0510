/*
 * Posts, unposts or deletes the invoice window's current invoice, with the changes of each
 * operation written in one database transaction. Checks and questions come first; PrepareToPost
 * belongs ahead of PostInvoice, since it claims the invoice and applies the payment terms. Each
 * operation then builds a Run, which has its own table cursors on the same database and gathers
 * the receipt lines that the invoice's lines name. That list drives the stock corrections and the
 * reset of receipts. The window's tables in data_ are read again afterwards, and failure messages
 * appear once the hourglass is gone.
 */
#include "invoices/InvoicePosting.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QVariantList>

#include "data/PostingFlags.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UKQAPDM.h"
#include "invoices/APInvData.h"
#include "invoices/AltVendorInvoices.h"
#include "invoices/InvoiceCostLayers.h"
#include "invoices/InvoiceRecords.h"
#include "invoices/InvoiceWorkOrders.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Goes through OpenInvoiceTable, so a table opened for posting also gets the record error wording
// of GuardInvoiceTable.
void postingOpen(TtbTable& table, const char* file, const char* index)
{
    OpenInvoiceTable(table, file, index);
}

// The invoice line fields WalkLines decides by, in this order.
enum WalkedLineField { walkedReceiptLine, walkedReceipt, walkedJob, walkedEquipment, walkedItem };

// Whether the invoice line (record of lines) is an item typed on the invoice.
bool typedItemLine(const TFieldColumns& lines, int record)
{
    // A line with an item and the other three fields blank or only spaces counts; the same line
    // with a job filled in does not, and neither does a wholly blank line.
    const auto blank = [&](WalkedLineField field) { return lines.Value(record, field).toString().trimmed().isEmpty(); };
    return blank(walkedReceipt) && blank(walkedJob) && blank(walkedEquipment) && !blank(walkedItem);
}

// A receipt line counts as stock when it has an item and is charged to neither a job nor
// equipment. WritePosting corrects stock cost only for such lines.
bool stockReceiptLine(const TDataSet& line)
{
    return !text(line, "itemcode").trimmed().isEmpty() && text(line, "job").trimmed().isEmpty()
        && text(line, "equipment").trimmed().isEmpty();
}

// Whether a host invoice file holds vendor's invoice under OIVND;OIINV.
bool hostFileHolds(TtbTable& file, const QString& vendor, const QString& invoice)
{
    openIfClosed(file);
    // An earlier range is dropped before the index changes, and this one is dropped before
    // returning, because the file belongs to KQAPDM and stays open for its next user.
    file.CancelRange();
    file.SetIndexFieldNames(QStringLiteral("OIVND;OIINV"));
    // The key takes the invoice number as RightJustifyCode15 returns it; a search with the plain
    // number could miss an invoice that is there. One key used as both ends of the range admits
    // exact matches only.
    const QVariantList key { vendor, RightJustifyCode15(invoice) };
    file.SetRange(key, key);
    const bool held = !file.IsEmpty();
    file.CancelRange();
    return held;
}

// The view's hourglass for the length of a scope.
class InvoiceRunHourglass final {
public:
    explicit InvoiceRunHourglass(APInvView& view)
        : view_(view)
    {
        view_.ShowHourglass(true);
    }
    // Runs on a normal return and while an exception unwinds, so the hourglass is not left on.
    // Copying is barred because the end of a copy would hide it while the first object's scope is
    // still running.
    ~InvoiceRunHourglass() { view_.ShowHourglass(false); }
    InvoiceRunHourglass(const InvoiceRunHourglass&) = delete;
    InvoiceRunHourglass& operator=(const InvoiceRunHourglass&) = delete;

private:
    APInvView& view_;
};

// Shows one dialog per message in list order, and none for an empty list. Callers run it after the
// hourglass scope has ended.
void showInvoiceRunErrors(const QStringList& errors)
{
    for (const QString& error : errors)
        dialogs().error(error);
}

}

// The tables and the lines one operation works on.
struct InvoicePosting::Run {
    explicit Run(TtbDatabase& database, const QString& vendor, const QString& invoice)
        : receipts(&database)
        , invoiceLines(&database)
        , receiptLines(&database)
        , receiptHeaders(&database)
        , addons(&database)
        , invoices(&database)
        , vendor(vendor)
        , invoice(invoice)
    {
        // The column order of each index sets the order of the values given to SetRange and
        // FindKey: apintrans takes invoice then vendor, while apindetail, apinaddchg and apinhead
        // take vendor then invoice. Swapping a pair would look under the wrong key.
        postingOpen(receipts, "apindetail", "supplier;invoiceno");
        postingOpen(invoiceLines, "apintrans", "invoiceno;supplier");
        postingOpen(receiptLines, "rectrans", "receiptlineno");
        postingOpen(receiptHeaders, "recheader", "recnumber");
        postingOpen(addons, "apinaddchg", "supplier;invoiceno");
        postingOpen(invoices, "apinhead", "supplier;invoiceno");
    }

    // The receipt lines this invoice's lines name, by receipt, in line order.
    std::map<QString, std::vector<qint64>> NamedReceiptLines()
    {
        // Without a stock step the walk only reads, so WriteDeletion can use it and leave the
        // lines as they are.
        return WalkLines(nullptr);
    }

    // The receipt lines this invoice's lines name, as NamedReceiptLines gives
    // them, gathered while each typed item line goes through stockStep (when
    // given), which returns the stock transaction the line then links (0:
    // none).
    std::map<QString, std::vector<qint64>> WalkLines(const std::function<qint64(TtbTable&)>& stockStep)
    {
        std::map<QString, std::vector<qint64>> named;
        invoiceLines.SetRange({ invoice, vendor }, { invoice, vendor });
        // The few fields the walk decides by, read for every line in one
        // pass: only the typed item lines are then read whole.
        const TFieldColumns lines
            = invoiceLines.ReadFieldColumns({ "receiptlineno", "receiptno", "job", "equipment", "itemcode" });
        for (int record = 0; record < lines.RecordCount(); ++record) {
            if (const qint64 line = lines.Value(record, walkedReceiptLine).toLongLong(); line > 0)
                named[lines.Value(record, walkedReceipt).toString().trimmed()].push_back(line);
            if (stockStep && typedItemLine(lines, record)) {
                // The bookmark makes the whole row current, since the column read holds only five
                // fields. The new ictransid is written after stockStep returns, so while unposting
                // the step still sees the old link.
                invoiceLines.GotoBookmark(lines.Bookmark(record));
                const qint64 counter = stockStep(invoiceLines);
                invoiceLines.Edit();
                fieldOf(invoiceLines, "ictransid").SetAsInteger(counter);
                invoiceLines.Post();
            }
        }
        invoiceLines.CancelRange();
        return named;
    }

    QStringList Receipts()
    {
        // The numbers are copied out first, which lets WriteDeletion delete apindetail rows while
        // it goes through the list. A receipt with two rows appears twice.
        QStringList numbers;
        receipts.SetRange({ vendor, invoice }, { vendor, invoice });
        for (receipts.First(); !receipts.Eof(); receipts.Next())
            numbers << text(receipts, "receiptno").trimmed();
        receipts.CancelRange();
        return numbers;
    }

    // Makes the receipt line numbered line current. An invoice names a
    // receipt's lines mostly in their order, numbered one after another:
    // then the line is the row after the one left, which a step reads ahead
    // with its neighbours where a seek reads one row at a time.
    bool GoToReceiptLine(qint64 line)
    {
        if (line == lastReceiptLine + 1 && lastReceiptLine > 0) {
            receiptLines.Next();
            // The row reached is checked because the numbers can have gaps and the cursor may have
            // been moved since the last call. A mismatch falls through to the seek.
            if (!receiptLines.Eof() && fieldOf(receiptLines, "receiptlineno").AsLargeInt() == line) {
                lastReceiptLine = line;
                return true;
            }
        }
        // A miss stores 0, so the next call seeks instead of stepping from an unknown position.
        lastReceiptLine = receiptLines.FindKey({ line }) ? line : 0;
        return lastReceiptLine != 0;
    }

    void SetReceiptType(const QString& receipt, int type)
    {
        // A receipt without a header is passed over silently, and a header that already has the
        // type is not written again.
        if (receiptHeaders.FindKey({ receipt }) && fieldOf(receiptHeaders, "type").AsInteger() != type) {
            receiptHeaders.Edit();
            fieldOf(receiptHeaders, "type").SetAsInteger(type);
            receiptHeaders.Post();
        }
    }

    TtbTable receipts, invoiceLines, receiptLines, receiptHeaders, addons, invoices;
    QString vendor, invoice;
    bool summaryVendorInvoice = false;
    // The receipt line GoToReceiptLine left current; 0 when none.
    qint64 lastReceiptLine = 0;
};

// Only a reference is kept, so data must outlive this object.
InvoicePosting::InvoicePosting(APInvData& data)
    : data_(data)
{
}

InvoicePosting::~InvoicePosting() = default;

QString InvoicePosting::UnpostRolledBackMessage()
{
    return QStringLiteral("This procedure has failed and your data has been rolled back.");
}

QString InvoicePosting::DeleteRolledBackMessage()
{
    return QStringLiteral("An error occurred while deleting this invoice. Nothing has been deleted.");
}

// --- posting ---------------------------------------------------------------------------------

bool InvoicePosting::PrepareToPost(const std::function<void()>& askSummaryVendor)
{
    // Both parts of the invoice key must be filled before the claim and the key lookups below,
    // which would otherwise work with a blank key.
    if (data_.InvoiceNumber().trimmed().isEmpty())
        throw Exception(QStringLiteral("Invoice number can not be blank."));
    if (data_.Vendor().trimmed().isEmpty())
        throw Exception(QStringLiteral("Vendor can not be blank."));
    data_.LockInvoice();
    // The line still being typed is stored first (a new line left blank is
    // dropped), so that the invoice's value judged is the one posted.
    data_.APINTrans.CheckBrowseMode();
    TtbTable& header = data_.APINHead;
    if (number(header, "recvalue") == 0
        && !dialogs().confirmYesNo(QStringLiteral("This invoice has a zero value, do you want to proceed?")))
        return false;
    // Edit is called only from the browse state, as the header may already be in edit or insert.
    // This method does not itself store the header.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    // The details are asked for only while vendorname is blank, so a name entered earlier is kept.
    if (text(header, "vendorname").trimmed().isEmpty() && HostVendorIsSummary(data_.Vendor()))
        askSummaryVendor();

    // Held until the method returns, so ApplyTerms runs under the flag too.
    const ScopedFlag batch(data_.BatchUpdate);
    QString terms;
    // VPMTDAY is read from the current row of KQSUPPLIERS without a seek of its own, so this read
    // must directly follow HostVendorExists.
    if (HostVendorExists(data_.Vendor()))
        terms = QString::number(fieldOf(KQAPDM->KQSUPPLIERS, "VPMTDAY").AsInteger());
    TtbTable lines(header.Database());
    postingOpen(lines, "apintrans", "invoiceno;supplier");
    TtbTable orders(header.Database());
    postingOpen(orders, "poheader", "ponumber");
    const auto orderTerms = [&](const QString& order) {
        return orders.FindKey({ order }) ? text(orders, "paymentterms").trimmed() : QString();
    };
    lines.SetRange({ data_.InvoiceNumber(), data_.Vendor() }, { data_.InvoiceNumber(), data_.Vendor() });
    lines.First();
    // The first line's order, when it has terms, overrides the host vendor's. With host terms 30
    // and orders A, A and B at 14, 14 and 60, terms becomes 14, the second A is skipped, and B
    // brings up the warning while 14 stays.
    if (!lines.Eof()) {
        const QString first = orderTerms(text(lines, "ponumber").trimmed());
        if (!first.isEmpty())
            terms = first;
    }
    QString previous;
    for (; !lines.Eof(); lines.Next()) {
        const QString order = text(lines, "ponumber").trimmed();
        // Only neighbouring repeats are skipped, since previous holds just the last order: A, B, A
        // looks A up twice. Leading lines without an order equal the empty previous and are
        // skipped as well.
        if (order == previous)
            continue;
        previous = order;
        const QString these = orderTerms(order);
        if (terms.isEmpty() && !these.isEmpty())
            terms = these;
        else if (!these.isEmpty() && !terms.isEmpty() && these != terms)
            dialogs().warning(
                QStringLiteral("You have received against multiple Purchase Orders with varying "
                               "Payment Terms.  The first terms code encountered has been used"));
    }
    // The string is empty when neither the host vendor nor an order gave terms.
    data_.ApplyTerms(terms);
    return true;
}

// Tax and discount may not have the opposite sign to the invoice value. A value of 100 with tax -5
// is refused, as is -100 with tax 10, while zero amounts pass either way. A value of 0 falls under
// the second rule, so tax 5 on it is refused too.
void InvoicePosting::CheckBeforePosting()
{
    CheckAltVendorInvoices(*data_.APINHead.Database(), data_.Vendor(), data_.InvoiceNumber());
    const TtbTable& header = data_.APINHead;
    const double value = number(header, "recvalue");
    const double tax = number(header, "tax");
    const double discount = number(header, "discount");
    const QString rules
        = QStringLiteral("The invoice totals for this invoice do not conform to Accounts Payables Rules.\r");
    if (value > 0 && (tax < 0 || discount < 0))
        throw Exception(rules
            + QStringLiteral("Taxes and discount amounts must be positive with a positive value invoice."));
    if (value <= 0 && (tax > 0 || discount > 0))
        throw Exception(rules
            + QStringLiteral("Taxes and discount amounts must be negative with a negative value invoice."));
}

// The refusals come before the Run is built and the transaction starts, so a throw or Stopped
// leaves the posting unwritten.
InvoicePosting::Outcome InvoicePosting::PostInvoice()
{
    CheckBeforePosting();
    if (number(data_.APINHead, "recvalue") == 0
        && !dialogs().confirmYesNo(
            QStringLiteral("This invoice has a zero value. Are you sure you want to continue posting?"),
            MessageKind::Warning))
        return Outcome::Stopped;
    if (PostingFlagSet(*GFDM, PostingFlag::SendInvoices))
        throw Exception(PostingInProgressMessage());

    // Built outside the callback because summaryVendorInvoice is read after the transaction has
    // ended.
    Run run(*data_.APINHead.Database(), data_.Vendor(), data_.InvoiceNumber());
    const RunResult result = WriteOrRollBack(
        [this, &run] {
            Progress(80);
            // An invoice already posted is left as it is, which keeps its stock from being posted
            // twice. The transaction still commits, so the outcome is Done.
            if (!data_.IsPosted())
                WritePosting(run);
        },
        PostingRolledBackMessage());
    QStringList errors = result.errors;
    // Posting shows a stock refusal with the other messages.
    if (!result.refusal.isEmpty())
        errors.prepend(result.refusal);
    showInvoiceRunErrors(errors);
    // The flag may have been set before a later step failed, so it counts only after a commit; a
    // rollback takes those invoices away again.
    if (result.outcome == Outcome::Done && run.summaryVendorInvoice)
        dialogs().warning(QStringLiteral("Some additional vendor invoices were created for summary vendors.\r"
                                         "These will need to be posted before they transfer to Accounts "
                                         "Payable."));
    Progress(100);
    return result.outcome;
}

// Must run inside the transaction of WriteOrRollBack, where a throw from one step undoes the steps
// before it.
void InvoicePosting::WritePosting(Run& run)
{
    // a. Receipts every line of which is confirmed are invoiced.
    TtbTable receiptLines(run.receiptLines.Database());
    // A second cursor on rectrans is needed because this step ranges by receipt, while
    // run.receiptLines stays on the receiptlineno index that GoToReceiptLine seeks by.
    postingOpen(receiptLines, "rectrans", "recnumber;ponumber");
    for (const QString& receipt : run.Receipts()) {
        receiptLines.SetRange({ receipt }, { receipt });
        // A receipt without lines starts as false and keeps its type. With three lines of which
        // the second is unconfirmed, the loop ends there and the type is not changed either.
        bool all = !receiptLines.IsEmpty();
        for (receiptLines.First(); all && !receiptLines.Eof(); receiptLines.Next())
            all = fieldOf(receiptLines, "confirmed").AsBoolean();
        receiptLines.CancelRange();
        if (all)
            run.SetReceiptType(receipt, ReceiptType::NothingToInvoice);
    }

    TtbTable& header = data_.APINHead;
    InvoiceCostLayers stock(
        *QZDM, { data_.InvoiceNumber(), data_.Vendor(), fieldOf(header, "invdate").AsDateTime().date() });
    // b. Typed item lines into stock; the receipt lines the others name are
    // gathered on the way.
    std::map<QString, std::vector<qint64>> named;
    {
        const ScopedFlag posting(data_.Posting);
        named = run.WalkLines([&stock](TtbTable& line) { return stock.PostLineStock(line); });
    }
    // c. The receipt lines this invoice confirmed, corrected in stock; those
    // that reopen their order line are noted for step e on the way.
    std::vector<qint64> underConfirmed;
    // The map goes by receipt and keeps line order within each, so consecutive line numbers follow
    // one another and GoToReceiptLine can step. A named line that is not found is skipped.
    for (const auto& [receipt, numbers] : named)
        for (const qint64 line : numbers) {
            if (!run.GoToReceiptLine(line))
                continue;
            if (stockReceiptLine(run.receiptLines))
                stock.PostCostDifference(run.receiptLines);
            // Only the number is kept, because the cursor moves on; step e seeks the line afresh.
            if (InvoiceCostLayers::UnderConfirmed(run.receiptLines))
                underConfirmed.push_back(line);
        }
    // d. The invoices of add-ons billed by other vendors.
    {
        // Their line numbers come from the counters, held open for the run.
        const TableScope counters(QZDM->APCtl);
        run.addons.SetRange({ run.vendor, run.invoice }, { run.vendor, run.invoice });
        // An add-on with a blank altsupplier creates nothing here. One true result from
        // CreateAltVendorInvoice is enough to set the flag, and later false results do not clear
        // it.
        for (run.addons.First(); !run.addons.Eof(); run.addons.Next())
            if (!text(run.addons, "altsupplier").trimmed().isEmpty()
                && ::CreateAltVendorInvoice(*run.addons.Database(), run.addons, run.vendor, run.invoice))
                run.summaryVendorInvoice = true;
        run.addons.CancelRange();
    }
    // e. Value-only order lines confirmed here for less than received.
    for (const qint64 line : underConfirmed)
        if (run.receiptLines.FindKey({ line }))
            stock.ReopenUnderConfirmedLine(run.receiptLines);
    // f. The work-order costs the lines owe, settled after the commit.
    OweInvoiceWorkOrderCosts(*header.Database(), run.vendor, run.invoice, true);
    // g. The posted flag.
    const ScopedFlag posting(data_.Posting);
    // The header may still be open from PrepareToPost, in which case this Post stores those edits
    // together with the flag.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    fieldOf(header, "posted").SetAsBoolean(true);
    header.Post();
}

InvoicePosting::RunResult InvoicePosting::WriteOrRollBack(
    const std::function<void()>& write, const QString& rolledBackMessage)
{
    RunResult result;
    const InvoiceRunHourglass hourglass(data_.View());
    try {
        data_.View().SetLinesUpdating(false);
        // The guard is local to the try block, so it is destroyed before a handler's body runs.
        // AfterRollback therefore rereads the tables with the transaction already ended.
        TransactionGuard transaction(*data_.APINHead.Database());
        write();
        transaction.Commit();
    } catch (const InvoiceStockRefusal& refusal) {
        // The stock refusal has its handler ahead of the general one so that its own message
        // reaches the caller. For other failures refusal stays empty, which is how callers tell
        // them apart.
        AfterRollback();
        result.refusal = refusal.message();
        result.outcome = Outcome::RolledBack;
    } catch (const Exception&) {
        AfterRollback();
        result.errors << rolledBackMessage;
        result.outcome = Outcome::RolledBack;
    } catch (const EAbort&) {
        // Cancel on a held record's question: the question was the message.
        AfterRollback();
        result.outcome = Outcome::RolledBack;
    }
    // Runs after a rollback too, and its message goes behind rolledBackMessage.
    result.errors << FinishRun(result.outcome);
    return result;
}

void InvoicePosting::AfterRollback()
{
    // Cleared before the reread, so the tables are not read again under the posting flag.
    data_.Posting = false;
    orders::RereadAllAfterRollback(
        { &data_.APINHead, &data_.APINDetail, &data_.APINTrans, &data_.RecTrans, &data_.RecHeader });
    data_.View().ShowInvoice();
}

QStringList InvoicePosting::FinishRun(Outcome outcome)
{
    // Comes first so that the lines repaint again even if settling the costs fails.
    data_.View().SetLinesUpdating(true);
    QStringList errors;
    // The invoice is already committed or rolled back here, so a failure is only reported: the
    // outcome can be Done with a message in errors.
    try {
        SettleOwedWorkOrderCostsOrThrow(*data_.APINHead.Database());
    } catch (const Exception& failure) {
        errors << failure.message();
    }
    // After a rollback this is not needed, because AfterRollback has already reread the tables and
    // shown the invoice.
    if (outcome == Outcome::Done) {
        data_.APINTrans.Refresh();
        data_.RecTrans.Refresh();
        data_.View().ShowInvoice();
    }
    return errors;
}

// --- unposting -------------------------------------------------------------------------------

InvoicePosting::Outcome InvoicePosting::UnpostInvoice()
{
    if (!dialogs().confirmYesNo(QStringLiteral("This invoice has been posted. Do you want to unpost it?")))
        return Outcome::Stopped;
    if (fieldOf(data_.APINHead, "postedtokq").AsBoolean()) {
        // An invoice marked as sent can still be unposted when neither host file holds it, once
        // the user presses OK. With KQAPDM null no file is looked at, held stays false and the
        // same question is asked.
        bool held = false;
        if (KQAPDM != nullptr)
            held = hostFileHolds(KQAPDM->APINVOICES, data_.Vendor(), data_.InvoiceNumber())
                || hostFileHolds(KQAPDM->New_API_R1, data_.Vendor(), data_.InvoiceNumber());
        if (held)
            throw Exception(
                QStringLiteral("This invoice has been posted to Accounts Payable and therefore cannot be "
                               "changed.\rIf you need to unpost this invoice then you must delete it "
                               "from Accounts Payable first."));
        if (!dialogs().confirmOkCancel(
                QStringLiteral("This invoice has been sent to Accounts Payable but has either "
                               "been deleted or has yet to be imported.\rIf you are sure you "
                               "want to unpost this invoice press OK otherwise press Cancel"),
                MessageKind::Warning))
            return Outcome::Stopped;
    }
    CheckAltVendorInvoicesRemovable(*data_.APINHead.Database(), data_.Vendor(), data_.InvoiceNumber());
    data_.LockInvoice();
    Run run(*data_.APINHead.Database(), data_.Vendor(), data_.InvoiceNumber());
    const RunResult result = WriteOrRollBack(
        [this, &run] {
            // Spans the whole of WriteUnposting, while the Posting flag is raised there only
            // around certain steps.
            const ScopedFlag unposting(data_.Unposting);
            WriteUnposting(run);
        },
        UnpostRolledBackMessage());
    showInvoiceRunErrors(result.errors);
    // Unposting refuses with the stock refusal after the other messages.
    if (!result.refusal.isEmpty())
        throw Exception(result.refusal);
    return result.outcome;
}

void InvoicePosting::WriteUnposting(Run& run)
{
    TtbTable& header = data_.APINHead;
    {
        const ScopedFlag posting(data_.Posting);
        if (header.State() == TDataSetState::dsBrowse)
            header.Edit();
        fieldOf(header, "posted").SetAsBoolean(false);
        fieldOf(header, "postedtokq").SetAsBoolean(false);
        fieldOf(header, "postingsequence").SetAsInteger(0);
        header.Post();
    }
    // Typed item lines out of stock; the receipt lines the others name are
    // gathered on the way.
    InvoiceCostLayers stock(
        *QZDM, { data_.InvoiceNumber(), data_.Vendor(), fieldOf(header, "invdate").AsDateTime().date() });
    std::map<QString, std::vector<qint64>> named;
    {
        const ScopedFlag posting(data_.Posting);
        // Returning 0 makes WalkLines clear the line's ictransid once UnpostLineStock is done with
        // the line.
        named = run.WalkLines([&stock](TtbTable& line) {
            stock.UnpostLineStock(line);
            return qint64(0);
        });
    }
    // This takes in the receipts that the invoice's lines name, even one that posting left alone
    // because a line was unconfirmed; SetReceiptType writes only where the type differs.
    for (const auto& [receipt, numbers] : named)
        if (!numbers.empty())
            run.SetReceiptType(receipt, ReceiptType::DeliveryDocket);

    // The add-on vendors' invoices this posting created, but sent ones.
    RemoveAltVendorInvoices(*header.Database(), run.vendor, run.invoice);
    // The last argument is false here and true in WritePosting. FinishRun settles what is owed
    // after the commit.
    OweInvoiceWorkOrderCosts(*header.Database(), run.vendor, run.invoice, false);

    const ScopedFlag posting(data_.Posting);
    for (const auto& [receipt, numbers] : named)
        for (const qint64 line : numbers)
            if (run.GoToReceiptLine(line))
                stock.UnpostCostDifference(run.receiptLines);
}

// --- deletion --------------------------------------------------------------------------------

InvoicePosting::Outcome InvoicePosting::VoidInvoice()
{
    TtbTable& header = data_.APINHead;
    if (data_.InvoiceNumber().trimmed().isEmpty())
        throw Exception(QStringLiteral("Invoice number can not be blank."));
    if (data_.Vendor().trimmed().isEmpty())
        throw Exception(QStringLiteral("Vendor can not be blank."));
    if (fieldOf(header, "postedtokq").AsBoolean())
        throw Exception(QStringLiteral(
            "This invoice has been posted to Accounts Payable and therefore cannot be deleted."));
    if (fieldOf(header, "posted").AsBoolean())
        throw Exception(QStringLiteral("This invoice has been Posted and therefore cannot be deleted"));
    // An invoice still being inserted has no stored header to delete, so dropping the entry is
    // enough, and no question is asked.
    if (header.State() == TDataSetState::dsInsert) {
        header.Cancel();
        return Outcome::Stopped;
    }
    // A line still being typed is dropped before the question, so it stays dropped even if the
    // user answers no.
    if (data_.APINTrans.State() == TDataSetState::dsInsert)
        data_.APINTrans.Cancel();
    if (!dialogs().confirmYesNo(
            QStringLiteral("Are you sure you want to delete this invoice?"), MessageKind::Warning))
        return Outcome::Stopped;
    if (editing(header))
        header.Cancel();
    // Copies are taken because the header is gone after the deletion, and UnlockInvoice still
    // needs the key.
    const QString vendor = data_.Vendor();
    const QString invoice = data_.InvoiceNumber();
    Run run(*header.Database(), vendor, invoice);
    Outcome outcome = Outcome::Done;
    QStringList errors;
    {
        // The scope ends before showInvoiceRunErrors, so the hourglass is off when the message
        // appears.
        const InvoiceRunHourglass hourglass(data_.View());
        try {
            data_.View().SetLinesUpdating(false);
            TransactionGuard transaction(*header.Database());
            // The deletion has its own transaction instead of WriteOrRollBack, so FinishRun does
            // not run and no owed work-order costs are settled here.
            WriteDeletion(run);
            transaction.Commit();
        } catch (const Exception&) {
            AfterRollback();
            errors << DeleteRolledBackMessage();
            outcome = Outcome::RolledBack;
        } catch (const EAbort&) {
            AfterRollback();
            outcome = Outcome::RolledBack;
        }
        data_.View().SetLinesUpdating(true);
        // Done after success and failure alike; a table that is not open is left out.
        for (TtbTable* table : { &data_.APINHead, &data_.APINDetail, &data_.APINTrans, &data_.RecHeader })
            if (table->Active())
                table->Refresh();
        // The claim is given up only once the invoice is gone. After a rollback the invoice still
        // exists and its claim is not released here.
        if (outcome == Outcome::Done)
            UnlockInvoice(vendor, invoice);
        data_.View().ShowInvoice();
    }
    showInvoiceRunErrors(errors);
    return outcome;
}

void InvoicePosting::WriteDeletion(Run& run)
{
    // The receipt lines are changed through the window's own RecTrans, so the window is put into
    // receipt mode before ShowReceiptLines is used.
    if (!data_.ReceiptMode)
        data_.ToggleMode();
    // Gathered before the loop, because storing a receipt line unconfirmed removes the invoice
    // line that names it.
    const std::map<QString, std::vector<qint64>> named = run.NamedReceiptLines();
    for (const QString& receipt : run.Receipts()) {
        // A receipt whose lines the invoice does not name gets an empty set: its lines and type
        // stay as they are, but its apindetail row is still deleted.
        const auto found = named.find(receipt);
        const std::set<qint64> lines = found == named.end()
            ? std::set<qint64>()
            : std::set<qint64>(found->second.begin(), found->second.end());
        bool changed = false;
        {
            // Storing a line unconfirmed removes its invoice line and puts
            // its order line back as received (the window's rules).
            const ScopedFlag eventsOff(data_.FieldEventsOff);
            data_.ShowReceiptLines(receipt);
            TtbTable& line = data_.RecTrans;
            for (line.First(); !line.Eof(); line.Next()) {
                if (lines.count(fieldOf(line, "receiptlineno").AsLargeInt()) == 0)
                    continue;
                line.Edit();
                fieldaccess::set(line, "confirmedqty", 0);
                fieldaccess::set(line, "confirmedvalue", 0);
                fieldOf(line, "confirmed").SetAsBoolean(false);
                fieldaccess::set(line, "confirmedrate", 0);
                line.Post();
                changed = true;
            }
        }
        if (changed)
            run.SetReceiptType(receipt, ReceiptType::DeliveryDocket);
        run.receipts.SetRange({ run.vendor, run.invoice }, { run.vendor, run.invoice });
        // One row is deleted per pass, and the loop stops at once because the delete moves the
        // cursor. A receipt listed twice comes round twice, so both rows go.
        for (run.receipts.First(); !run.receipts.Eof(); run.receipts.Next())
            if (text(run.receipts, "receiptno").trimmed() == receipt) {
                run.receipts.Delete();
                break;
            }
        run.receipts.CancelRange();
    }
    run.addons.SetRange({ run.vendor, run.invoice }, { run.vendor, run.invoice });
    // Each delete is followed by First rather than Next, so no row is skipped; the loop ends when
    // the range is empty.
    for (run.addons.First(); !run.addons.Eof(); run.addons.First())
        run.addons.Delete();
    run.addons.CancelRange();
    TtbTable& lines = data_.APINTrans;
    // Storing the receipt lines may have removed invoice lines behind this table's back, so it is
    // read again before the rest are deleted.
    lines.Refresh();
    // This empties whatever the table shows, so APINTrans must still be confined to this invoice
    // here.
    for (lines.First(); !lines.IsEmpty(); lines.First())
        lines.Delete();
    // The header goes last, after the rows that carry its key.
    if (run.invoices.FindKey({ run.vendor, run.invoice }))
        run.invoices.Delete();
}
