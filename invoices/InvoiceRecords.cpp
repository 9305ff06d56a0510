#include "invoices/InvoiceRecords.h"

#include "data/DocumentLocks.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"

QString InvoiceStatusText(const QString& invoiceNumber, bool posted, bool voided)
{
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
    if (const auto holder = GFDM->ClaimDocument(
            DocumentType::SupplierInvoice, SupplierInvoiceDocumentId(vendor, invoiceNumber)))
        throw Exception(InvoiceInUseMessage(*holder));
}

void UnlockInvoice(const QString& vendor, const QString& invoiceNumber)
{
    if (vendor.trimmed().isEmpty() || invoiceNumber.trimmed().isEmpty())
        return;
    GFDM->UnlockDocument(DocumentType::SupplierInvoice, SupplierInvoiceDocumentId(vendor, invoiceNumber));
}
