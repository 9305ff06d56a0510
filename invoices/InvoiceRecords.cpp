/*
 * Supplies the rules that invoice code shares: status wording, total, the claim on an invoice and
 * the opening of its tables. LockInvoice and UnlockInvoice build the document id in the same way,
 * so a claim is released only by the same vendor and number. Tables opened through
 * OpenInvoiceTable get their error wording from one list.
 */
#include "invoices/InvoiceRecords.h"

#include "data/DocumentLocks.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"

QString InvoiceStatusText(const QString& invoiceNumber, bool posted, bool voided)
{
    // A blank number has no status, whatever the flags say. Otherwise voided wins over posted.
    if (invoiceNumber.trimmed().isEmpty())
        return {};
    if (voided)
        return QStringLiteral("Voided");
    return posted ? QStringLiteral("Posted") : QStringLiteral("Pending");
}

double InvoiceGrandTotal(double recvalue, double tax) { return recvalue + tax; }

QString InvoiceInUseMessage(const QString& holder)
{
    return QStringLiteral("The Current invoice is already being processed on another workstation by ")
        + holder + QStringLiteral(".\n  You cannot modify it at this time.");
}

void LockInvoice(const QString& vendor, const QString& invoiceNumber)
{
    if (vendor.trimmed().isEmpty() || invoiceNumber.trimmed().isEmpty())
        return;
    // A returned value names the holder and stops the caller; an empty result lets it go on.
    if (const auto holder = GFDM->ClaimDocument(
            DocumentType::SupplierInvoice, SupplierInvoiceDocumentId(vendor, invoiceNumber)))
        throw Exception(InvoiceInUseMessage(*holder));
}

void UnlockInvoice(const QString& vendor, const QString& invoiceNumber)
{
    // LockInvoice claims nothing for a blank key, so there is nothing to release.
    if (vendor.trimmed().isEmpty() || invoiceNumber.trimmed().isEmpty())
        return;
    GFDM->UnlockDocument(DocumentType::SupplierInvoice, SupplierInvoiceDocumentId(vendor, invoiceNumber));
}

void GuardInvoiceTable(TtbTable& table, const char* file)
{
    GuardRecordErrors(table, QLatin1String(file),
        { { "apinhead", "invoice header" }, { "apindetail", "invoice detail" },
            { "apintrans", "invoice transaction" }, { "apinaddchg", "invoice addon" },
            { "recheader", "receipt header", false }, { "recdetail", "receipt detail", false },
            { "rectrans", "receipt transaction" }, { "recaddchg", "receipt addon", false },
            { "podetail", "order detail", false }, { "poheader", "order header", false },
            { "itemlocs", "item location", false }, { "ictrans", "item transactions" },
            { "icsuppitms", "item supplier record" }, { "itmmastr", "item", false },
            { "icvtrans", "item cost layer" }, { "rectax", "receipt tax distribution" },
            { "invtax", "invoice tax distribution" } });
}

void OpenInvoiceTable(TtbTable& table, const char* file, const char* index)
{
    // The guard goes on first, so it is already in place while the table opens.
    GuardInvoiceTable(table, file);
    OpenTableOn(table, file, index);
}
