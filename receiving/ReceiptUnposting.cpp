/*
 * Reverses a posted receipt or deletes a pending one, each inside one transaction. Unposting first
 * looks for invoices, then inside the transaction for missing documents, and only then changes
 * stock, document totals and the posted mark. It works through tables of its own, so the window's
 * header is refreshed afterwards. Voiding works through the window's own views instead: it
 * releases document after document, then deletes what remains and the header last. After a failure
 * both reread the window's tables, so that the screen does not show changes that were rolled back.
 */
#include "receiving/ReceiptUnposting.h"

#include <QDate>
#include <QHash>

#include "data/Money.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "maintenance/StoreTables.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/ReceiptLocks.h"
#include "receiving/ReceiptStock.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;


const QString unpostRolledBack
    = QStringLiteral("An error occurred while unposting this receipt and the database has been rolled back.");
const QString voidRolledBack = QStringLiteral(
    "A database error has occurred. Please restart the application and try the operation again.");

// What unposting takes off one order or return authority.
struct DocumentReversal {
    int potype = orders::OrderType::PurchaseOrder;
    // Sums of valuereceived and taxamount over the receipt's lines of this document, with their
    // signs as stored. The tax is used for return authorities alone.
    double value = 0;
    double tax = 0;
};

}

ReceiptUnposting::ReceiptUnposting(PORecData& data)
    : data_(data)
{
}

QString ReceiptUnposting::RelatedInvoiceMessage(const QString& invoice)
{
    return QStringLiteral("Related invoice ") + invoice
        + QStringLiteral(" still exists.\rPlease delete this invoice through enter invoices before trying to "
                         "unpost this receipt.");
}

QString ReceiptUnposting::RelatedAddonInvoiceMessage(const QString& invoice, const QString& vendor)
{
    return QStringLiteral("Related invoice ") + invoice + QStringLiteral(" for vendor ") + vendor
        + QStringLiteral(" still exists.\rPlease delete invoice this through enter invoices before trying to "
                         "unpost this receipt.");
}

QString ReceiptUnposting::MissingOrderMessage(const QString& order)
{
    return QStringLiteral("Related Order ") + order
        + QStringLiteral(" does not exist as a current Order and may have been transferred to history.\r"
                         "Receipt cannot be unposted.");
}

QString ReceiptUnposting::MissingReturnMessage(const QString& returnAuthority)
{
    return QStringLiteral("Related Return Authority ") + returnAuthority
        + QStringLiteral(" does not exist as a current Order and may have been transferred to history.\r"
                         "Receipt cannot be unposted.");
}

// --- unposting -------------------------------------------------------------------------------

bool ReceiptUnposting::UnpostReceipt()
{
    const QString receipt = data_.ReceiptNumber();
    // Stands outside the try block so that its refusal reaches the caller with its own message.
    CheckInvoicesGone(receipt);
    // The refusal is carried out of the block as text. Thrown inside, it would be caught below and
    // shown as a database failure.
    QString refusal;
    try {
        TransactionGuard transaction(QZDM->KQDATA);
        refusal = MissingDocument(receipt);
        if (refusal.isEmpty()) {
            ReverseReceipt(receipt);
            transaction.Commit();
        }
    } catch (const Exception&) {
        // The window's rows may hold values from the transaction that was undone, so they are read
        // again before the message appears.
        orders::RereadAllAfterRollback({ &data_.RecHeader, &data_.RecTrans });
        dialogs().error(unpostRolledBack);
        return false;
    }
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // ReverseReceipt cleared the posted mark through another table object; without this the window
    // would go on showing the receipt as posted.
    data_.RecHeader.Refresh();
    return true;
}

// Looks for the receipt's own invoice by receipt number, then walks its add-on charges and looks
// for each one's invoice by vendor and invoice number. The first one found throws, so the user is
// told of one invoice at a time. An add-on without a vendor is passed over.
void ReceiptUnposting::CheckInvoicesGone(const QString& receipt)
{
    TtbDatabase& database = QZDM->KQDATA;
    TtbTable documents(&database);
    OpenTableOn(documents, "apindetail", "receiptno");
    if (documents.FindKey({ receipt }))
        throw Exception(RelatedInvoiceMessage(text(documents, "invoiceno").trimmed()));
    TtbTable addons(&database);
    OpenTableOn(addons, "recaddchg", "receiptno");
    TtbTable invoices(&database);
    OpenTableOn(invoices, "apinhead", "supplier;invoiceno");
    addons.SetRange({ receipt }, { receipt });
    for (addons.First(); !addons.Eof(); addons.Next()) {
        const QString vendor = text(addons, "altsupcode").trimmed();
        const QString invoice = text(addons, "altsupinvoice");
        if (!vendor.isEmpty() && invoices.FindKey({ vendor, invoice.trimmed() }))
            throw Exception(RelatedAddonInvoiceMessage(invoice, text(addons, "altsupcode")));
    }
}

// Returns the message for the first document that is no longer current, or an empty string when
// unposting may go on. It only reads, and must run before ReverseReceipt, which passes over a
// document it cannot find without a word.
QString ReceiptUnposting::MissingDocument(const QString& receipt)
{
    TtbDatabase& database = QZDM->KQDATA;
    TtbTable documents(&database);
    OpenTableOn(documents, "recdetail", "recnumber");
    TtbTable orders(&database);
    OpenTableOn(orders, "poheader", "ponumber");
    TtbTable returns(&database);
    OpenTableOn(returns, "raheader", "ranumber");
    documents.SetRange({ receipt }, { receipt });
    for (documents.First(); !documents.Eof(); documents.Next()) {
        const QString documentNo = text(documents, "ponumber").trimmed();
        // Lines may belong to no document, and such a row has nothing to look up.
        if (documentNo.isEmpty())
            continue;
        if (fieldOf(documents, "potype").AsInteger() == kReturnAuthorityDocument) {
            if (!returns.FindKey({ documentNo }))
                return MissingReturnMessage(documentNo);
        } else if (!orders.FindKey({ documentNo })) {
            return MissingOrderMessage(documentNo);
        }
    }
    return {};
}

// Works in three passes: collect the receipt's documents, reverse the lines while adding up their
// value and tax, then write each document's totals once. It depends on the caller's transaction,
// since a stop between the passes would leave stock and document totals out of step.
void ReceiptUnposting::ReverseReceipt(const QString& receipt)
{
    TtbDatabase& database = QZDM->KQDATA;
    TtbTable header(&database);
    OpenReceiptTable(header, "recheader", "recnumber");
    if (!header.FindKey({ receipt }))
        return;
    const QDate recDate = fieldOf(header, "recdate").AsDate();

    // Each order and return authority is written once with the sum of its
    // lines: the same result as line by line, at a write per document.
    QHash<QString, DocumentReversal> reversals;
    TtbTable documents(&database);
    OpenReceiptTable(documents, "recdetail", "recnumber");
    documents.SetRange({ receipt }, { receipt });
    // The key is trimmed and in capitals, and the line pass below must form it the same way to
    // find its document. Rows with the same number share one entry, which keeps the type read
    // last.
    for (documents.First(); !documents.Eof(); documents.Next())
        reversals[text(documents, "ponumber").trimmed().toUpper()].potype
            = fieldOf(documents, "potype").AsInteger();

    ReceiptStock stock(*QZDM);
    // What each order line had on order, read once per order (the stock
    // step would read each line's order line on its own).
    const StoreTable orderLines = FindStoreTable(database, QStringLiteral("podetail"));
    // Only orders have rows in podetail to prepare; return authorities and the blank key are left
    // out. This must come before the line pass, which is where the stock step needs the
    // quantities.
    for (auto it = reversals.cbegin(); it != reversals.cend(); ++it) {
        if (it.key().isEmpty() || it->potype == kReturnAuthorityDocument)
            continue;
        db::StatementScope read(orderLines.keyRange(
            QStringLiteral("polineno, unitsinsum, unitsrecinsum"), { QStringLiteral("ponumber") }));
        read->bind(1, orderLines.stored(QStringLiteral("ponumber"), it.key()));
        while (read->step())
            stock.KnowOrderLine(it.key(), read->columnInt(0), read->columnDouble(1), read->columnDouble(2));
    }
    TtbTable lines(&database);
    OpenReceiptTable(lines, "rectrans", "recnumber;polineno");
    lines.SetRange({ receipt }, { receipt });
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QString documentNo = text(lines, "ponumber").trimmed().toUpper();
        const auto document = reversals.find(documentNo);
        // A line whose document is not among the collected ones still has its stock reversed, as
        // type 1, but adds to no document's totals.
        const int potype = document == reversals.end() ? 1 : document->potype;
        // A line without an item code has no stock to take back, yet its value still counts below.
        if (!text(lines, "itemcode").trimmed().isEmpty())
            stock.ReverseItemReceiptLine(lines, recDate, potype);
        if (documentNo.isEmpty() || document == reversals.end())
            continue;
        // Lines of 100 and 50 on one order give 150, which is taken off that order in a single
        // write.
        document->value += number(lines, "valuereceived");
        document->tax += number(lines, "taxamount");
    }

    TtbTable orders(&database);
    OpenReceiptTable(orders, "poheader", "ponumber");
    TtbTable returns(&database);
    OpenReceiptTable(returns, "raheader", "ranumber");
    for (auto it = reversals.cbegin(); it != reversals.cend(); ++it) {
        // The blank key stands for rows without a document, so there is no header to correct.
        if (it.key().isEmpty())
            continue;
        const bool isReturn = it->potype == kReturnAuthorityDocument;
        TtbTable& owner = isReturn ? returns : orders;
        if (!owner.FindKey({ it.key() }))
            continue;
        owner.Edit();
        TField& status = fieldOf(owner, isReturn ? "status" : "postatus");
        // Only a complete document (5) is reopened to 3; any other status stays as it is.
        if (status.AsInteger() == 5)
            status.SetAsInteger(3);
        // The signs differ but both totals shrink: recamt 200 plus a line value of -50 gives 150,
        // and poreceivedamount 200 minus 50 gives 150.
        if (isReturn) {
            // A return's receipt lines carry its credit and tax negated.
            fieldOf(owner, "recamt").SetAsFloat(RoundCurrency(number(owner, "recamt") + it->value));
            fieldOf(owner, "rectaxamt").SetAsFloat(RoundCurrency(number(owner, "rectaxamt") + it->tax));
        } else {
            fieldOf(owner, "poreceivedamount")
                .SetAsFloat(RoundCurrency(number(owner, "poreceivedamount") - it->value));
        }
        owner.Post();
    }

    // The posted mark is cleared last, in the same transaction, so the receipt becomes pending
    // only together with its reversed stock and totals.
    header.Edit();
    fieldOf(header, "posted").SetAsBoolean(false);
    header.Post();
}

// --- voiding ---------------------------------------------------------------------------------

bool ReceiptUnposting::VoidReceipt()
{
    const QString receipt = data_.ReceiptNumber();
    if (receipt.trimmed().isEmpty())
        return false;
    // The receipt is claimed before its posted mark is read and before the user is asked, so the
    // answer applies to a receipt this user holds.
    data_.LockReceipt();
    if (fieldOf(data_.RecHeader, "posted").AsBoolean())
        throw Exception(QStringLiteral("Receipt is already posted"));
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete this receipt?")))
        return false;
    try {
        TransactionGuard transaction(QZDM->KQDATA);
        TtbTable& documents = data_.RecDetail;
        documents.Refresh();
        // Goes back to the first row each time instead of calling Next, because the rows vanish as
        // they are handled. The loop ends only on an empty view, so it relies on
        // ReleaseCurrentDocument taking the current document out of it.
        for (documents.First(); !documents.IsEmpty(); documents.First())
            data_.Documents().ReleaseCurrentDocument(true);
        DeleteReceipt(receipt);
        transaction.Commit();
    } catch (const Exception&) {
        // Releasing documents goes through order and return tables as well as the receipt's, so
        // all of these views are reread.
        orders::RereadAllAfterRollback({ &data_.PODetail, &data_.RADetail, &data_.RecTrans, &data_.RecDetail,
            &data_.POH, &data_.RAH, &data_.RecHeader });
        dialogs().error(voidRolledBack);
        return false;
    }
    // The lock is given up once the deletion is committed, when there is no longer a receipt for
    // another user to open.
    UnlockReceipt(receipt);
    return true;
}

void ReceiptUnposting::DeleteReceipt(const QString& receipt)
{
    TtbDatabase& database = QZDM->KQDATA;
    // What is left are the lines of the coded add-ons and lines of no
    // document; deleting them through the window's view takes their tax rows too.
    TtbTable& lines = data_.RecTrans;
    // The view is reread first because releasing the documents may have changed its rows. The loop
    // then deletes from the top until nothing is left.
    lines.Refresh();
    for (lines.First(); !lines.IsEmpty(); lines.First())
        lines.Delete();
    orders::DeleteRows(database, "recaddchg", "receiptno", { receipt });
    orders::DeleteRows(database, "recatch", "receiptno", { receipt });
    TtbTable header(&database);
    OpenTableOn(header, "recheader", "recnumber");
    // The header goes after its dependent rows, and one that is already gone is no error.
    if (header.FindKey({ receipt }))
        header.Delete();
}
