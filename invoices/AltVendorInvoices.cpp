/*
 * Finds the add-ons of an invoice that name another vendor and invoice number, and checks, writes,
 * guards or deletes the invoices they stand for. The checks write nothing and have to come before
 * the step they protect: the creating function does not look for an existing invoice, and the
 * removing one does not ask whether a summary vendor's invoice was posted. Creation writes the
 * lines first and the header last, because the header takes its amount and tax from their sums.
 * The central tables are opened as local objects, so the caller's cursors on them stay where they
 * are.
 */
#include "invoices/AltVendorInvoices.h"

#include <initializer_list>
#include <vector>

#include <QSet>

#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/Proration.h"
#include "data/UQZDM.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "receiving/AltVendorInvoiceHeader.h"
#include "receiving/ReceiptNumbering.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

struct AltVendorAddon {
    QString vendor, invoice;
};

void openAltTable(TtbTable& table, const char* file, const char* index)
{
    // The guard is put on before the table is opened, with the names its messages use for the
    // three files.
    GuardRecordErrors(table, QLatin1String(file),
        { { "apinhead", "invoice header" }, { "apintrans", "invoice detail" }, { "apinaddchg", "invoice addon" } });
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.Open();
}

// The add-ons of the invoice that bill an alternate vendor on an invoice of its own.
std::vector<AltVendorAddon> altVendorAddons(
    TtbDatabase& database, const QString& vendor, const QString& invoice)
{
    TtbTable addons(&database);
    openAltTable(addons, "apinaddchg", "supplier;invoiceno");
    addons.SetRange({ vendor, invoice }, { vendor, invoice });
    std::vector<AltVendorAddon> found;
    // The rows are copied out, so callers can work on other tables without keeping this cursor.
    // The vendor is tested trimmed but kept as stored, because it serves as a key later.
    for (addons.First(); !addons.Eof(); addons.Next())
        if (!text(addons, "altsupplier").trimmed().isEmpty() && !text(addons, "altsupinvoice").isEmpty())
            found.push_back({ text(addons, "altsupplier"), text(addons, "altsupinvoice") });
    return found;
}

// Leaves the invoice current when found; the number in any letter case.
bool findAltInvoice(TtbTable& headers, const AltVendorAddon& addon)
{
    // The range narrows the walk to one vendor; the numbers are then compared row by row, since
    // the match ignores letter case.
    headers.SetRange({ addon.vendor }, { addon.vendor });
    for (headers.First(); !headers.Eof(); headers.Next())
        if (text(headers, "invoiceno").compare(addon.invoice, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The host vendor, by its key as stored on the add-on or trimmed; nullptr when absent.
const TtbTable* altHostVendor(const QString& vendor)
{
    if (KQAPDM == nullptr)
        return nullptr;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    // The result points at the shared KQSUPPLIERS table, not at a copy: it shows this vendor only
    // until the table is moved, so read what is needed before the next search.
    if (vendors.FindKey({ vendor }) || vendors.FindKey({ vendor.trimmed() }))
        return &vendors;
    return nullptr;
}

// A vendor the host does not know counts as an ordinary one, so its invoice is written as posted.
bool altSummaryVendor(const QString& vendor)
{
    const TtbTable* found = altHostVendor(vendor);
    return found != nullptr && HostVendorIsSummary(*found);
}

QString altInvoiceExistsMessage(const AltVendorAddon& addon)
{
    return QStringLiteral("One of the addons on this invoice is for an additional suppliers invoice that "
                          "already exists.\rThis invoice cannot be posted while this situation exists.\r"
                          "Please find the addon for Supplier ")
        + addon.vendor.trimmed() + QStringLiteral(" Invoice Number ") + addon.invoice
        + QStringLiteral(" and correct it.");
}

}

void CheckAltVendorInvoices(TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    const std::vector<AltVendorAddon> addons = altVendorAddons(database, vendor, invoiceNumber);
    if (addons.empty())
        return;
    TtbTable headers(&database);
    openAltTable(headers, "apinhead", "supplier;invoiceno");
    QSet<QString> seen;
    for (const AltVendorAddon& addon : addons) {
        // The number is upper-cased, so "ab1" and "AB1" for one vendor collide; the line break
        // keeps vendor and number from running together into another pair's key.
        const QString key = addon.vendor + QLatin1Char('\n') + addon.invoice.toUpper();
        // The add-ons already seen are tried first, then the central headers, then the host. The
        // first hit ends the check, so the message names one add-on even when several are wrong.
        if (seen.contains(key) || findAltInvoice(headers, addon)
            || (KQAPDM != nullptr && KQAPDM->HostInvoiceExists(addon.vendor, addon.invoice.trimmed())))
            throw Exception(altInvoiceExistsMessage(addon));
        seen.insert(key);
    }
}

AltVendorTaxSplit SplitAltVendorTax(double tax, bool liabilityVendor)
{
    // The whole tax goes to one side and the other is 0, so the two parts add up to the tax given.
    return liabilityVendor ? AltVendorTaxSplit { 0.0, tax } : AltVendorTaxSplit { tax, 0.0 };
}

bool CreateAltVendorInvoice(
    TtbDatabase& database, const TDataSet& addon, const QString& vendor, const QString& invoiceNumber)
{
    const QString altVendor = text(addon, "altsupplier");
    const QString altInvoice = text(addon, "altsupinvoice");
    TtbTable lines(&database);
    openAltTable(lines, "apintrans", "invoiceno;supplier");
    lines.SetRange({ invoiceNumber, vendor }, { invoiceNumber, vendor });
    // Each line's weight and the codes its new line copies, read in one
    // pass: the new lines go into the same file, and a walk after each of
    // them would read its rows again.
    const std::initializer_list<const char*> read = { "valuereceived", "job", "extra", "costcode", "category",
        "itemcode", "location", "equipment", "equipcostcode", "glaccount", "taxgroup", "description" };
    const TFieldColumns columns = lines.ReadFieldColumns(read);
    std::vector<double> weights;
    weights.reserve(std::size_t(columns.RecordCount()));
    // Column 0 is valuereceived, the weight. Record, weight and share keep the same index from
    // here on.
    for (int record = 0; record < columns.RecordCount(); ++record)
        weights.push_back(columns.AsFloat(record, 0));
    const std::vector<double> shares = ProrateToCents(weights, number(addon, "addchgamt"));
    const TtbTable* hostVendor = altHostVendor(altVendor);
    // A vendor missing at the host is not a liability vendor, so its tax goes to the actual
    // column.
    const bool liability = hostVendor != nullptr && fieldOf(*hostVendor, "VTAXCOL").AsInteger() == 2;

    TtbTable newLines(&database);
    openAltTable(newLines, "apintrans", "invoicelineno");
    // The numbers are reserved as one block and counted up from the first: with 3 lines and a
    // first number of 501 the lines get 501, 502 and 503. An invoice without lines reserves
    // nothing and still gets a header, with amount 0.
    qint64 lineNo = weights.empty() ? 0 : ReserveInvLineNos(*QZDM, static_cast<int>(weights.size()));
    double amount = 0;
    double tax = 0;
    for (std::size_t at = 0; at < weights.size(); ++at) {
        const int record = int(at);
        newLines.Append();
        fieldOf(newLines, "invoicelineno").SetAsInteger(lineNo++);
        fieldOf(newLines, "supplier").SetAsString(altVendor);
        fieldOf(newLines, "invoiceno").SetAsString(altInvoice);
        // Starts at column 1, because the value in column 0 is not copied: it goes to
        // altsupprorate, and valuereceived takes the line's share of the add-on.
        for (int column = 1; column < int(read.size()); ++column)
            fieldOf(newLines, read.begin()[column]).SetValue(columns.Value(record, column));
        fieldOf(newLines, "altsupprorate").SetAsFloat(weights[at]);
        fieldOf(newLines, "valuereceived").SetAsFloat(shares[at]);
        amount += shares[at];
        if (TaxInUse()) {
            const QString group = text(newLines, "taxgroup").trimmed();
            // Each line is rounded by itself: a share of 33.33 at 8 percent gives 2.6664, stored
            // as 2.67. A blank group or one without a rate gives 0.
            const double lineTax
                = group.isEmpty() ? 0.0 : RoundCents(shares[at] * HostTaxGroupRate(group).value_or(0) / 100);
            const AltVendorTaxSplit split = SplitAltVendorTax(lineTax, liability);
            fieldOf(newLines, "tax").SetAsFloat(lineTax);
            fieldOf(newLines, "taxAC").SetAsFloat(split.actual);
            fieldOf(newLines, "taxLB").SetAsFloat(split.liability);
            // Adding the rounded amounts makes the header's tax equal the sum of its lines.
            tax += lineTax;
        }
        newLines.Post();
    }

    const bool summary = altSummaryVendor(altVendor);
    TtbTable header(&database);
    openAltTable(header, "apinhead", "supplier;invoiceno");
    header.Append();
    fieldOf(header, "supplier").SetAsString(altVendor);
    fieldOf(header, "invoiceno").SetAsString(altInvoice);
    fieldOf(header, "invdate").SetValue(fieldOf(addon, "altsupinvdate").Value());
    fieldOf(header, "accountingdate").SetValue(fieldOf(addon, "altsupacctdate").Value());
    FillAltVendorInvoiceHeader(header, amount, tax);
    // A summary vendor's invoice stays unposted for its user to post; the same answer is returned
    // to the caller.
    fieldOf(header, "posted").SetAsBoolean(!summary);
    header.Post();
    return summary;
}

void CheckAltVendorInvoicesRemovable(
    TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    const std::vector<AltVendorAddon> addons = altVendorAddons(database, vendor, invoiceNumber);
    if (addons.empty())
        return;
    TtbTable headers(&database);
    openAltTable(headers, "apinhead", "supplier;invoiceno");
    for (const AltVendorAddon& addon : addons) {
        // An invoice that is missing, unposted or already sent does not block. Nor does an
        // ordinary vendor's, which was posted by its creation, so that its mark says nothing about
        // a user's action.
        if (!headers.FindKey({ addon.vendor, addon.invoice }) || !fieldOf(headers, "posted").AsBoolean()
            || fieldOf(headers, "postedtokq").AsBoolean() || !altSummaryVendor(addon.vendor))
            continue;
        throw Exception(QStringLiteral("The invoice ") + addon.invoice.trimmed()
            + QStringLiteral(" of summary vendor ") + addon.vendor.trimmed()
            + QStringLiteral(" created for an addon of this invoice has been posted.\r"
                             "Unpost it before unposting this invoice."));
    }
}

void RemoveAltVendorInvoices(TtbDatabase& database, const QString& vendor, const QString& invoiceNumber)
{
    const std::vector<AltVendorAddon> addons = altVendorAddons(database, vendor, invoiceNumber);
    if (addons.empty())
        return;
    TtbTable headers(&database);
    openAltTable(headers, "apinhead", "supplier;invoiceno");
    TtbTable lines(&database);
    openAltTable(lines, "apintrans", "invoiceno;supplier");
    for (const AltVendorAddon& addon : addons) {
        // A missing header makes the whole step pass over the add-on, its lines included; a sent
        // invoice is left complete.
        if (!headers.FindKey({ addon.vendor, addon.invoice }) || fieldOf(headers, "postedtokq").AsBoolean())
            continue;
        lines.SetRange({ addon.invoice, addon.vendor }, { addon.invoice, addon.vendor });
        // Deleting shrinks the range, so the loop returns to the first row until none is left.
        while (lines.First(), !lines.Eof())
            lines.Delete();
        // The headers table has not moved since FindKey, so this deletes the header of the lines
        // just removed.
        headers.Delete();
    }
}
