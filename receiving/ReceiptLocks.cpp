/*
 * Claims and releases receipts through GFDM's document locks and opens tables with the
 * record-error handling that receipts use. Claiming and releasing by number both ignore a blank
 * one, so callers may pass a receipt not yet stored.
 */
#include "receiving/ReceiptLocks.h"

#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"

QString ReceiptInUseMessage()
{
    return QStringLiteral("The Current receipt is already being processed on another workstation.  "
                          "You cannot modify it at this time.");
}

void LockReceipt(const QString& receiptNumber)
{
    if (receiptNumber.trimmed().isEmpty())
        return;
    // A true result means the claim failed because another session holds the receipt.
    if (GFDM->ClaimDocument(DocumentType::Receipt, receiptNumber))
        throw Exception(ReceiptInUseMessage());
}

void UnlockReceipt(const QString& receiptNumber)
{
    if (!receiptNumber.trimmed().isEmpty())
        GFDM->UnlockDocument(DocumentType::Receipt, receiptNumber);
}

void UnlockFirstReceipt()
{
    TtbTable& locks = GFDM->UserLocks;
    const TableScope scope(locks);
    for (locks.First(); !locks.Eof(); locks.Next()) {
        // Both the document type and the user must match, so claims on other documents and those
        // of other users stay.
        if (locks.FieldByName(QStringLiteral("doctype")).AsInteger() == DocumentType::Receipt
            && locks.FieldByName(QStringLiteral("userid"))
                    .AsString()
                    .compare(SessionUserName, Qt::CaseInsensitive)
                == 0) {
            locks.Delete();
            // Stops at the first match, so further receipt claims of this user remain.
            return;
        }
    }
}

void OpenReceiptTable(TtbTable& table, const char* file, const char* index)
{
    // The handler is attached before the table is opened, so it is in place from the opening on.
    // One list of record names serves whichever file is passed.
    GuardRecordErrors(table, QLatin1String(file),
        { { "recheader", "receipt header" }, { "recdetail", "receipt detail" },
            { "rectrans", "receipt transaction" }, { "recaddchg", "receipt addon" },
            { "rectax", "receipt tax distribution" }, { "poheader", "order header", false },
            { "podetail", "order detail", false }, { "apinhead", "Invoice Header" },
            { "apindetail", "Invoice Detail" }, { "apintrans", "invoice transaction" },
            { "invtax", "invoice tax distribution" }, { "ictrans", "item transaction" },
            { "raheader", "RA Header", false }, { "radetail", "RA detail", false },
            { "itmmastr", "item", false }, { "itemlocs", "item location", false },
            { "icsuppitms", "item supplier record" }, { "icvtrans", "item cost layer" } });
    OpenTableOn(table, file, index);
}
