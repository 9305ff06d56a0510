/*
 * Puts orders and return authorities on the receipt being entered, takes them off again, and
 * receives or un-receives whole order lines. Additions end in StoreDocument, which writes the
 * document row in one transaction; removal goes through ReleaseCurrentDocument, which undoes the
 * receipt's effect on the owner's lines before the row is deleted. Order lines carry to-date
 * totals beside working fields for this receipt, and LoadReceiptLines refills the latter from the
 * stored receipt lines. The methods share the tables of data_ and their cursors, so the order,
 * return or document concerned must be the current row before a helper is called.
 */
#include "receiving/ReceiptDocuments.h"

#include "data/ReceiptKinds.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/POEntryFlags.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptLineRules.h"
#include "receiving/ReceiptLocks.h"
#include "receiving/ReceiptWorkingFields.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::set;
using fieldaccess::text;

const QString postedReceipt = QStringLiteral("This receipt is posted and cannot be altered.");
const QString voidedReceipt = QStringLiteral("This receipt has been voided and cannot be altered.");
const QString onAnotherReceipt = QStringLiteral("This order is currently on an unposted receipt. Are you "
                                                "sure you want to add this order to this receipt ?");

// The table re-read, so that other workstations' changes count.
TtbTable& refreshed(TtbTable& table)
{
    // Callers follow this with FindKey, so they neither depend on the row left current here nor on
    // the table having been open before.
    if (table.Active())
        table.Refresh();
    else
        table.Open();
    return table;
}

// The order's type as a number: 1 when it has none.
int orderType(const TDataSet& order)
{
    // toInt gives 0 for blank or non-numeric text, so ok is what tells a missing type from a
    // stored 0.
    bool ok = false;
    const int type = text(order, "potype").trimmed().toInt(&ok);
    return ok ? type : orders::OrderType::PurchaseOrder;
}

// How many receipts (posted or not) list the document.
int receiptsHolding(TtbDatabase& database, const QString& number)
{
    // A separate table object scans all of recdetail, so the cursor of data_.RecDetail stays on
    // the document being handled. The count includes the current receipt's own row as long as that
    // row has not been deleted.
    TtbTable documents(&database);
    documents.SetTableName(QStringLiteral("recdetail"));
    documents.SetReadOnly(true);
    documents.Open();
    int count = 0;
    for (documents.First(); !documents.Eof(); documents.Next())
        count += text(documents, "ponumber").trimmed() == number.trimmed();
    return count;
}

// Voiding hands back only to documents still open for receiving: an
// order committed and neither pending nor complete, a return authority of
// status 2 to 4.
bool ownerOpen(const TDataSet& owner, bool isReturn)
{
    if (isReturn) {
        const int status = fieldOf(owner, "status").AsInteger();
        return status >= 2 && status <= 4;
    }
    // Both conditions must hold: an order with status 3 that is not committed is still not open.
    const int status = fieldOf(owner, "postatus").AsInteger();
    return fieldOf(owner, "committed").AsBoolean() && status != 1 && status != 5;
}

}

ReceiptDocuments::ReceiptDocuments(PORecData& data, ReceiptLineRules& rules)
    : data_(data)
    , rules_(rules)
{
}

void ReceiptDocuments::CheckReceiptOpen(const QString& postedText, const QString& voidedText)
{
    // The lock comes before the flags are read; a receipt without a number has nothing to lock
    // yet. Posted is tested first, so a receipt that is both posted and voided gives the posted
    // message.
    if (!data_.ReceiptNumber().trimmed().isEmpty())
        data_.LockReceipt();
    if (fieldOf(data_.RecHeader, "posted").AsBoolean())
        throw Exception(postedText);
    if (fieldOf(data_.RecHeader, "voided").AsBoolean())
        throw Exception(voidedText);
}

// --- adding --------------------------------------------------------------------------------

bool ReceiptDocuments::AddTypedOrder(const QString& typed)
{
    // The result is false only when the order is found but turned away: another vendor, a status
    // outside 2 to 4, or a failed store. A blank or unknown number, an order already on the
    // receipt and a declined question all give true.
    const QString number = typed.trimmed();
    const bool onReceipt = data_.RecDetail.Locate(QStringLiteral("ponumber"), number, loCaseInsensitive);
    bool keep = true;
    TtbTable& order = data_.POH;
    // The tests run left to right, so the order table is re-read only for a number worth looking
    // up. FindKey also makes the order current, which AddFoundOrder relies on.
    if (!onReceipt && !number.isEmpty() && refreshed(order).FindKey({ number })) {
        const int status = fieldOf(order, "postatus").AsInteger();
        if (status == 3 && !dialogs().confirmYesNo(onAnotherReceipt)) {
            data_.LoadReceiptLines();
            return true;
        }
        // A receipt without a vendor accepts an order from any vendor. Otherwise the two are
        // compared without case or outer blanks, so "acme " matches "ACME".
        const QString vendor = text(data_.RecHeader, "supplier").trimmed();
        if (!vendor.isEmpty() && vendor.toUpper() != text(order, "supplier").trimmed().toUpper())
            keep = false;
        else if (status < 2 || status > 4)
            keep = false;
        else
            keep = AddFoundOrder();
    }
    // Refilling happens whether or not an order was added, so the working fields match the stored
    // receipt lines on return.
    data_.LoadReceiptLines();
    return keep;
}

bool ReceiptDocuments::AddOrder(const QString& number)
{
    // Unlike the typed route, this one does not compare vendors; the order's vendor is written to
    // the receipt by TakeOrderVendor.
    TtbTable& order = refreshed(data_.POH);
    if (!order.FindKey({ number.trimmed() }))
        return false;
    if (fieldOf(order, "postatus").AsInteger() == 3 && !dialogs().confirmYesNo(onAnotherReceipt))
        return false;
    // An order already listed counts as added, and no second document row is written.
    if (data_.RecDetail.Locate(QStringLiteral("ponumber"), number.trimmed(), loCaseInsensitive))
        return true;
    return AddFoundOrder();
}

bool ReceiptDocuments::AddFoundOrder()
{
    // The order to add must be the current row of POH. Its number is taken from that row rather
    // than from the caller, so the receipt stores the order's own spelling.
    const TtbTable& order = data_.POH;
    const QString number = text(order, "ponumber").trimmed();
    // The insurance check for a subcontract runs before StoreDocument writes anything.
    if (orders::OrderTypeOf(text(order, "potype")) == orders::OrderType::Subcontract)
        data_.CheckSubcontractInsurance(number);
    return StoreDocument(number, orderType(order), false);
}

bool ReceiptDocuments::AddReturn(const QString& number)
{
    // A return already on the receipt gives false here, whereas AddOrder gives true for an order
    // already listed.
    if (number.trimmed().isEmpty()
        || data_.RecDetail.Locate(QStringLiteral("ponumber"), number.trimmed(), loCaseInsensitive))
        return false;
    TtbTable& authority = refreshed(data_.RAH);
    if (!authority.FindKey({ number.trimmed() }))
        return false;
    if (fieldOf(authority, "status").AsInteger() == 3
        && !dialogs().confirmYesNo(
            QStringLiteral("This return is currently on an unposted receipt. Are you sure "
                           "you want to add this order to this receipt ?")))
        return false;
    return StoreDocument(number.trimmed(), 5, true);
}

void ReceiptDocuments::TakeOrderVendor()
{
    // Only fills the header from the current POH row; the caller posts it. A header already in
    // insert or edit keeps its state, so values entered so far are not lost.
    TtbTable& header = data_.RecHeader;
    const TtbTable& order = data_.POH;
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    // The vendor is written only when it differs beyond case and outer blanks, so a receipt
    // holding "acme" keeps that spelling when the order says "ACME".
    const QString vendor = text(order, "supplier");
    if (text(header, "supplier").trimmed().toUpper() != vendor.trimmed().toUpper())
        fieldOf(header, "supplier").SetAsString(vendor);
    // The address is copied even when the vendor is unchanged, so the receipt shows the address of
    // the order added last. The order's third address line goes into the receipt's city.
    const std::pair<const char*, const char*> address[]
        = { { "vendorname", "supname" }, { "vendoradd1", "supadd1" }, { "vendoradd2", "supadd2" },
              { "vendorcity", "supadd3" }, { "vendorstate", "supaddstate" }, { "vendorzip", "supaddzip" } };
    for (const auto& [receiptField, orderField] : address)
        fieldOf(header, receiptField).SetAsString(text(order, orderField).trimmed());
}

bool ReceiptDocuments::StoreDocument(const QString& number, int potype, bool isReturn)
{
    TtbDatabase& database = *data_.RecHeader.Database();
    // A new receipt is numbered and stored first: a failed add then leaves
    // it on file without the document rather than losing it.
    if (data_.RecHeader.State() == TDataSetState::dsInsert) {
        // Only an order supplies a vendor and address; a new receipt started from a return is
        // stored with the header as it stands.
        if (!isReturn)
            TakeOrderVendor();
        data_.RecHeader.Post();
    }
    try {
        // The guard lives inside the try block, so after an exception it is already destroyed when
        // the handler starts re-reading the tables.
        TransactionGuard transaction(database);
        if (isReturn) {
            if (data_.RecHeader.State() != TDataSetState::dsBrowse)
                data_.RecHeader.Post();
            TtbTable& authority = data_.RAH;
            authority.Edit();
            // Status 3 is the value AddReturn asks about, so adding the same return to another
            // receipt brings up the question.
            fieldOf(authority, "status").SetAsInteger(3);
            authority.Post();
        } else {
            // For a new receipt this is the second call: the first Post ended the insert, and this
            // puts the header back into edit for the Post below.
            TakeOrderVendor();
            data_.RecHeader.Post();
        }
        data_.RecDetail.Append();
        fieldOf(data_.RecDetail, "recnumber").SetAsString(data_.ReceiptNumber());
        fieldOf(data_.RecDetail, "ponumber").SetAsString(number);
        // The type is kept on the document row, so removal can tell a return from an order without
        // reading the owner first.
        fieldOf(data_.RecDetail, "potype").SetAsInteger(potype);
        data_.RecDetail.Post();
        transaction.Commit();
    } catch (...) {
        // The open tables may still show values that were rolled back, so all four are re-read
        // before the view is redrawn.
        orders::RereadAllAfterRollback({ &data_.RecHeader, &data_.RecDetail, &data_.POH, &data_.RAH });
        data_.View().ShowReceipt();
        // Rethrowing here sorts the failure by type: an Exception becomes a message and a false
        // result, while anything else passes on to the caller, with the tables already re-read.
        try {
            throw;
        } catch (const Exception&) {
            dialogs().error(
                QStringLiteral("An error occurred during receipting. Your database has been rolled back."));
            return false;
        }
    }
    // The new document must be current first, because LoadReceiptLines fills the lines of the
    // current document only.
    data_.RecDetail.Locate(QStringLiteral("ponumber"), number);
    if (!data_.ReceiptPostingActive)
        data_.LoadReceiptLines();
    data_.View().ShowDocument();
    return true;
}

// --- removing ------------------------------------------------------------------------------

void ReceiptDocuments::RemoveDocument()
{
    CheckReceiptOpen(postedReceipt, voidedReceipt);
    TtbTable& document = data_.RecDetail;
    if (document.IsEmpty())
        return;
    const QString documentNo = text(document, "ponumber").trimmed();
    const bool isReturn = fieldOf(document, "potype").AsInteger() == kReturnAuthorityDocument;
    // A document row with a blank number is removed without a question, and no owner or lines are
    // touched for it.
    if (!documentNo.isEmpty()) {
        const QString question = isReturn
            ? QStringLiteral("Do you really want to delete return authority number ") + documentNo
                + QStringLiteral(" from this receipt ?")
            : QStringLiteral("Do you really want to delete order number ") + documentNo
                + QStringLiteral(" from this receipt ?");
        if (!dialogs().confirmYesNo(question))
            return;
    }
    // The false argument releases the owner whatever its status. The lines are reloaded only when
    // the entry succeeded.
    const bool ok = rules_.RunEntry([this] { ReleaseCurrentDocument(false); });
    if (ok) {
        data_.LoadReceiptLines();
        data_.View().ShowDocument();
    }
}

void ReceiptDocuments::ReleaseCurrentDocument(bool onlyOpenOwner)
{
    TtbTable& document = data_.RecDetail;
    const QString documentNo = text(document, "ponumber").trimmed();
    const bool isReturn = fieldOf(document, "potype").AsInteger() == kReturnAuthorityDocument;
    if (!documentNo.isEmpty()) {
        // Counted before the document row is deleted, so this receipt is included and a result of
        // 1 means no other receipt lists the document.
        const int holding = receiptsHolding(*document.Database(), documentNo);
        TtbTable& owner = isReturn ? refreshed(data_.RAH) : refreshed(data_.POH);
        // With onlyOpenOwner set, an owner that is not open keeps its status, but its lines are
        // still restored below.
        if (owner.FindKey({ documentNo }) && (!onlyOpenOwner || ownerOpen(owner, isReturn))) {
            owner.Edit();
            // Example: a count of 1 puts the owner back to status 2; a count of 2 leaves it on
            // another receipt and gives status 4.
            fieldOf(owner, isReturn ? "status" : "postatus").SetAsInteger(holding > 1 ? 4 : 2);
            owner.Post();
        }
        // The flag stays raised while the lines are rewritten and drops by itself at the end of
        // this block, also when a step throws.
        const ScopedFlag loading(data_.LoadingReceiptLines);
        if (isReturn)
            RestoreReturnLines(documentNo);
        else
            RestoreOrderLines(documentNo);
    }
    // The row goes last, so a failure while restoring lines leaves the document on the receipt.
    document.Delete();
}

void ReceiptDocuments::RestoreDocumentLines(const QString& documentNo, TtbTable& lines, const char* lineKey,
    const std::function<void(const TtbTable& receiptLine)>& restore)
{
    TtbTable& receiptLines = data_.RecTrans;
    receiptLines.Refresh();
    receiptLines.First();
    // Delete moves the cursor to the following row by itself, so Next is called only for rows of
    // other documents. Calling it after a Delete as well would skip a line.
    while (!receiptLines.Eof()) {
        if (text(receiptLines, "ponumber").trimmed() != documentNo) {
            receiptLines.Next();
            continue;
        }
        // A receipt line with no quantity, no value and no completion mark changed nothing on the
        // owner, so it is deleted without a restore.
        const bool empty = number(receiptLines, "qtyreceived") == 0
            && number(receiptLines, "valuereceived") == 0 && !fieldOf(receiptLines, "complete").AsBoolean();
        if (!empty
            && lines.Locate(QLatin1String(lineKey), fieldOf(receiptLines, "polineno").AsInteger())) {
            // The restore callback runs between Edit and Post with the matching line current, so
            // it only has to set fields.
            lines.Edit();
            restore(receiptLines);
            lines.Post();
        }
        receiptLines.Delete();
    }
}

void ReceiptDocuments::RestoreOrderLines(const QString& documentNo)
{
    TtbTable& lines = data_.PODetail;
    RestoreDocumentLines(documentNo, lines, "polineno", [&lines](const TtbTable& receiptLine) {
        // Takes the stored amounts of the receipt line out of the order line's to-date totals.
        // Example: 500 received to date with 200 on this receipt leaves 300.
        ReceiptLineRules::MoveShare(lines,
            { number(receiptLine, "valuereceived"), number(receiptLine, "recqtyinsum"),
                number(receiptLine, "taxamount"), number(receiptLine, "retentionamt") },
            -1);
        for (const char* name : { "valuethistran", "qtythistran", "retheldthistran", "thistranunitrate",
                 "unitsrecsumttt", "txrecamttt", "convfactthistran" })
            set(lines, name, 0);
        fieldOf(lines, "reccondthistran").SetAsInteger(1);
        fieldOf(lines, "uomthistran").SetAsString(QString());
        // The completed mark is lifted only when this receipt set it; a line completed by an
        // earlier receipt stays completed.
        if (fieldOf(lines, "completedthistran").AsBoolean()) {
            fieldOf(lines, "completedthistran").SetAsBoolean(false);
            fieldOf(lines, "completed").SetAsBoolean(false);
        }
    });
}

void ReceiptDocuments::RestoreReturnLines(const QString& documentNo)
{
    TtbTable& lines = data_.RADetail;
    RestoreDocumentLines(documentNo, lines, "ralineno", [&lines](const TtbTable&) {
        // The credit fields are cleared outright rather than reduced by a share, which is why the
        // receipt line passed in is not used.
        for (const char* name : { "credqty", "credrate", "credamount", "credtax", "credqtyinsum" })
            set(lines, name, 0);
        fieldOf(lines, "complete").SetAsBoolean(false);
        fieldOf(lines, "completedtt").SetAsBoolean(false);
    });
}

// --- working fields -------------------------------------------------------------------------

void ReceiptDocuments::LoadReceiptLines()
{
    // All three tables must be open; until then the call does nothing.
    if (!data_.RecTrans.Active() || !data_.PODetail.Active() || !data_.RADetail.Active())
        return;
    const ScopedFlag loading(data_.LoadingReceiptLines);
    data_.RecTrans.Refresh();
    if (data_.RecDetail.IsEmpty())
        return;
    // The held lines are read once for the whole document and then matched to each owner line by
    // line number.
    const DocumentReceiptLines held = ReadDocumentReceiptLines(
        *data_.RecHeader.Database(), data_.ReceiptNumber(), text(data_.RecDetail, "ponumber"));
    const bool isReturn = data_.CurrentDocumentType() == kReturnAuthorityDocument;
    TtbTable& lines = isReturn ? data_.RADetail : data_.PODetail;
    // Lines are compared before they are written: as stored now, another
    // workstation's receipt holding the same order may have changed them.
    if (lines.State() == TDataSetState::dsBrowse)
        lines.Refresh();
    if (isReturn)
        RefillReturnLines(lines, held);
    else
        RefillOrderLines(lines, held);
}

void ReceiptDocuments::RefillOrderLines(TtbTable& lines, const DocumentReceiptLines& held)
{
    if (lines.IsEmpty())
        return;
    // The scan moves the cursor, so the user's row is bookmarked and restored. The empty check
    // above ensures there is a row to mark.
    const TBookmark position = lines.GetBookmark();
    for (lines.First(); !lines.Eof(); lines.Next())
        FillOrderLineWorkingFields(lines, HeldFor(held, fieldOf(lines, "polineno").AsLargeInt()));
    lines.GotoBookmark(position);
}

void ReceiptDocuments::RefillReturnLines(TtbTable& lines, const DocumentReceiptLines& held)
{
    if (lines.IsEmpty())
        return;
    const TBookmark position = lines.GetBookmark();
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const ReceiptLineHeld* line = HeldFor(held, fieldOf(lines, "ralineno").AsLargeInt());
        const bool complete = line != nullptr && line->complete;
        // A line whose mark already agrees is not written. One without a held receipt line counts
        // as not complete, so an old mark on it is cleared.
        if (fieldOf(lines, "completedtt").AsBoolean() == complete)
            continue;
        lines.Edit();
        fieldOf(lines, "completedtt").SetAsBoolean(complete);
        lines.Post();
    }
    lines.GotoBookmark(position);
}

void ReceiptDocuments::LoadEveryDocumentsLines()
{
    const QString receipt = data_.ReceiptNumber().trimmed();
    if (receipt.isEmpty())
        return;
    TtbDatabase& database = *data_.RecHeader.Database();
    const ScopedFlag loading(data_.LoadingReceiptLines);
    // Separate tables are used for the scan, so the window's current document and line stay where
    // they are.
    TtbTable documents(&database);
    OpenReceiptTable(documents, "recdetail", "recnumber;ponumber");
    // The range works on the leading index field, recnumber, and limits the loop to this receipt's
    // documents.
    documents.SetRange({ receipt }, { receipt });
    TtbTable orderLines(&database);
    // The order as committed: lines of uncommitted change orders are not received.
    orderLines.SetFilter(orders::CommittedOrderLinesFilter());
    orderLines.SetFiltered(true);
    OpenReceiptTable(orderLines, "podetail", "ponumber;polineno");
    TtbTable returnLines(&database);
    OpenReceiptTable(returnLines, "radetail", "ranumber");
    std::map<QString, DocumentReceiptLines> receiptLines = ReadReceiptLinesByDocument(database, receipt);
    for (documents.First(); !documents.Eof(); documents.Next()) {
        const QString number = text(documents, "ponumber").trimmed();
        // The map is looked up by upper-case number. A document without receipt lines yields an
        // empty set, which the refill treats as nothing held.
        const DocumentReceiptLines held = std::move(receiptLines[number.toUpper()]);
        const bool isReturn = fieldOf(documents, "potype").AsInteger() == kReturnAuthorityDocument;
        TtbTable& lines = isReturn ? returnLines : orderLines;
        lines.SetRange({ number }, { number });
        if (isReturn)
            RefillReturnLines(lines, held);
        else
            RefillOrderLines(lines, held);
    }
    // The window's views show what was written behind them.
    for (TtbTable* view : { &data_.PODetail, &data_.RADetail })
        if (view->Active() && view->State() == TDataSetState::dsBrowse)
            view->Refresh();
}

// --- receiving whole lines ----------------------------------------------------------------

void ReceiptDocuments::ReceiveRest(bool completeLine)
{
    TtbTable& line = data_.PODetail;
    line.Edit();
    // This receipt's earlier share is taken out first, so receiving a partly received line again
    // does not count it twice.
    const ReceiptShare stored = rules_.StoredShare();
    ReceiptLineRules::MoveShare(line, stored, -1);
    // With this receipt's share out, the to-date fields hold the earlier receipts.
    // A line ordered by value alone has no quantity to receive.
    const double ordered = number(line, "revqtyordered");
    // Example: 10 ordered and 5 received to date, 1 of them on this receipt. With that share out
    // qtyrecd is 4, so 6 are received now.
    const double quantity = ordered != 0 ? ordered - number(line, "qtyrecd") : 0.0;
    const double value = number(line, "revextendedvalue") - number(line, "valuereceived");
    set(line, "qtythistran", quantity);
    set(line, "valuethistran", value);
    set(line, "convfactthistran", number(line, "conversionfactor"));
    fieldOf(line, "uomthistran").SetAsString(text(line, "unitofmeasure"));
    set(line, "unitsrecsumttt", quantity * number(line, "convfactthistran"));
    fieldOf(line, "reccondthistran").SetAsInteger(1);
    // The order's unit rate wins; without one the rate is derived, for example 300 over 6 gives
    // 50. With neither, the rate already on the line stays, and the tests avoid dividing by zero.
    if (number(line, "unitrate") != 0)
        set(line, "thistranunitrate", number(line, "unitrate"));
    else if (value != 0 && quantity != 0)
        set(line, "thistranunitrate", value / quantity);
    // The order matters: tax and retention are worked out from the quantities and values just set,
    // and only then is the complete working share added to the to-date totals.
    ReceiptLineRules::ComputeLineTax(line);
    rules_.ReceiptLineRetention();
    ReceiptLineRules::MoveShare(line, ReceiptLineRules::WorkingShare(line), +1);
    if (completeLine) {
        fieldOf(line, "completedthistran").SetAsBoolean(true);
        fieldOf(line, "completed").SetAsBoolean(true);
    }
    line.Post();
}

void ReceiptDocuments::ReceiveAll()
{
    CheckReceiptOpen(QStringLiteral("Receipt is posted. You cannot edit the detail"),
        QStringLiteral("Order is Voided. You cannot edit the detail"));
    if (data_.RecDetail.IsEmpty())
        return;
    const ScopedFlag receiveAll(data_.ReceiveAllActive);
    const ScopedFlag recalc(data_.LineRecalcActive);
    // The approval is looked up once for the order and kept for the whole run.
    data_.ReceiveAllApprovalID = data_.OrderApprovalID(text(data_.RecDetail, "ponumber"));
    // Unit-rate lines are received but not marked complete, so a later receipt can still take more
    // on them.
    const bool completeLines = data_.CurrentDocumentType() != orders::OrderType::UnitRate;
    TtbTable& lines = data_.PODetail;
    const TBookmark position = lines.GetBookmark();
    rules_.RunEntry([&] {
        for (lines.First(); !lines.Eof(); lines.Next())
            if (!fieldOf(lines, "completed").AsBoolean())
                ReceiveRest(completeLines);
    });
    // The bookmark is restored whether or not the entry succeeded.
    if (!lines.IsEmpty())
        lines.GotoBookmark(position);
    data_.View().RefreshLines();
}

void ReceiptDocuments::ReceiveOrUnreceiveLine()
{
    TtbTable& line = data_.PODetail;
    if (data_.ReceiptNumber().trimmed().isEmpty() || data_.RecDetail.IsEmpty() || line.IsEmpty()
        || fieldOf(line, "polineno").AsInteger() < 1)
        return;
    const ScopedFlag recalc(data_.LineRecalcActive);
    // Any quantity, value or completion from this receipt makes the call undo it; an untouched
    // line is received in full instead.
    const bool touched = number(line, "qtythistran") != 0 || number(line, "valuethistran") != 0
        || fieldOf(line, "completedthistran").AsBoolean();
    if (touched) {
        rules_.RunEntry([&] {
            line.Edit();
            // The stored share leaves the to-date totals before the working fields are zeroed.
            ReceiptLineRules::MoveShare(line, rules_.StoredShare(), -1);
            for (const char* name :
                { "retheldthistran", "valuethistran", "txrecamttt", "qtythistran", "unitsrecsumttt" })
                set(line, name, 0);
            // The rate goes back to the order's own, or to the ordered value over the ordered
            // quantity, such as 500 over 10 for 50. Without either, it is left as it is.
            const double ordered = number(line, "revqtyordered");
            if (number(line, "unitrate") != 0)
                set(line, "thistranunitrate", number(line, "unitrate"));
            else if (ordered != 0)
                set(line, "thistranunitrate", number(line, "revextendedvalue") / ordered);
            fieldOf(line, "reccondthistran").SetAsInteger(1);
            fieldOf(line, "uomthistran").SetAsString(QString());
            set(line, "convfactthistran", number(line, "conversionfactor"));
            // As on removal, only a completion made by this receipt is taken back.
            if (fieldOf(line, "completedthistran").AsBoolean()) {
                fieldOf(line, "completedthistran").SetAsBoolean(false);
                fieldOf(line, "completed").SetAsBoolean(false);
            }
            line.Post();
        });
    } else if (!fieldOf(line, "completed").AsBoolean()) {
        const bool unitRate = data_.CurrentDocumentType() == orders::OrderType::UnitRate;
        // Both quantity and value must exceed the order. Example: 12 received of 10 with the value
        // also over stops a unit-rate line here, since receiving the rest would book negative
        // amounts.
        const bool overOrdered = number(line, "revqtyordered") - number(line, "qtyrecd") < 0
            && number(line, "revextendedvalue") - number(line, "valuereceived") < 0;
        if (unitRate && overOrdered)
            return;
        rules_.RunEntry([&] { ReceiveRest(!unitRate); });
    }
    data_.View().RefreshLines();
}
