/*
 * Builds a tree of invoices, distribution lines and taxes from an invoice import file. Each line
 * goes by its record type to one of three readers, which take the fields in layout order and
 * return a filled record. The lambda in read then hangs that record under the newest invoice or
 * the newest line of it, so file order alone links child to parent. A refusal leaves read as an
 * exception, so the caller never gets a partly filled result.
 */
#include "host/import/InvoiceImportFile.h"

#include <QFileInfo>

#include <set>
#include <tuple>

#include "host/HostKeys.h"
#include "host/import/ImportLine.h"

namespace {

InvoiceRecord readInvoice(ImportRecordReader& r)
{
    // The empty field after the closing comma is not in the count: a line of 15 fields plus that
    // comma splits into 16.
    const int count = r.requireFieldCount({ 15, 21 }, true);
    InvoiceRecord inv;
    inv.line = r.lineNumber();
    inv.vendor = HostKeys::vendor(r.bare(2, 10, true));
    inv.invoice = HostKeys::rightJustifyWholeNumber(r.quoted(3, 15, true).trimmed(), 15);
    inv.description = r.quoted(4, 30);
    inv.gross = r.number(5);
    inv.tax = r.number(6);
    inv.discount = r.number(7);
    r.literal(8, QStringLiteral("0.00"));
    inv.invoiceDate = r.optionalDate(9);
    inv.receivedDate = r.optionalDate(10);
    inv.discountDate = r.optionalDate(11);
    inv.paymentDate = r.optionalDate(12);
    inv.accountingDate = r.optionalDate(13);
    r.empty(14);
    r.empty(15);
    // Only the long form carries the one-time vendor; with 15 fields it stays nullopt.
    if (count == 21)
        inv.oneTimeVendor = InvoiceOneTimeVendor { r.quoted(16, 30), r.quoted(17, 30), r.quoted(18, 30),
            r.quoted(19, 30), r.quoted(20, 4), r.quoted(21, 10) };
    return inv;
}

InvoiceDistributionRecord readDistribution(ImportRecordReader& r)
{
    r.requireFieldCount({ 33 }, true);
    InvoiceDistributionRecord d;
    d.line = r.lineNumber();
    d.order = r.bare(2, 12);
    d.orderLine = r.optionalInteger(3, 1, 32767);
    d.equipment = r.bare(4, 10);
    d.equipmentCostCode = r.bare(5, 12);
    d.job = r.bare(6, 10);
    d.extra = r.bare(7, 10);
    d.costCode = r.bare(8, 12);
    d.category = r.bare(9, 3);
    d.billingItem = r.quotedOrEmpty(10, 10);
    r.empty(11);
    d.glAccount = r.bare(12, 40);
    r.empty(13);
    // Read for the check alone: a field that is no number refuses the file, but the value is not
    // kept. Field 31 is treated alike, except that it may be empty.
    r.number(14);
    d.taxGroup = r.bare(15, 6);
    d.units = r.optionalNumber(16);
    d.rate = r.optionalNumber(17);
    d.amount = r.number(18);
    d.actualTax = r.number(19);
    d.liabilityTax = r.number(20);
    r.empty(21);
    d.retention = r.number(22);
    r.literal(23, QStringLiteral("0.00"));
    r.literal(24, QStringLiteral("F"));
    for (int n = 25; n <= 30; ++n)
        r.empty(n);
    r.optionalNumber(31);
    d.description = r.quoted(32, 30);
    d.approver = r.quoted(33, 10);
    return d;
}

InvoiceTaxRecord readTax(ImportRecordReader& r)
{
    r.requireFieldCount({ 4 }, false);
    InvoiceTaxRecord t;
    t.line = r.lineNumber();
    t.taxType = r.bare(2, 6, true);
    t.actual = r.number(3);
    t.liability = r.number(4);
    return t;
}

}

InvoiceImportFile InvoiceImportFile::read(const QString& path, int dateStyle)
{
    InvoiceImportFile file;
    std::set<std::tuple<QString, QString>> seen;
    forEachImportRecord(path, QFileInfo(path).fileName(), dateStyle, [&](ImportRecordReader& r) {
        const QString type = r.recordType().trimmed();
        if (type == QLatin1String("APIF")) {
            InvoiceRecord inv = readInvoice(r);
            // The key is the vendor and invoice pair in upper case, so "ab1" and "AB1" of one
            // vendor clash, while two vendors may share an invoice number.
            if (!seen.insert(std::make_tuple(inv.vendor.toUpper(), inv.invoice.toUpper())).second)
                r.refuse(QStringLiteral("invoice %1 of vendor %2 is given twice.")
                             .arg(inv.invoice.trimmed(), inv.vendor.trimmed()));
            file.invoices.push_back(std::move(inv));
        } else if (type == QLatin1String("APDF")) {
            if (file.invoices.empty())
                r.refuse(QStringLiteral("a distribution line comes before any invoice."));
            file.invoices.back().lines.push_back(readDistribution(r));
        } else if (type == QLatin1String("APTXF")) {
            // A new invoice starts with no lines, so a tax line directly after it is refused even
            // when the invoice before had lines. The tests also keep back() off an empty vector.
            if (file.invoices.empty() || file.invoices.back().lines.empty())
                r.refuse(QStringLiteral("a tax line comes before any distribution line of its invoice."));
            file.invoices.back().lines.back().taxes.push_back(readTax(r));
        } else {
            r.refuse(QStringLiteral("\"%1\" is not a record type of this file.").arg(type));
        }
    });
    return file;
}
