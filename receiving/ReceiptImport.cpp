#include "receiving/ReceiptImport.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <QCollator>
#include <QDir>
#include <QHash>
#include <QSet>

#include "data/ImportFileFields.h"
#include "data/ImportRunFlag.h"
#include "data/ImportedLines.h"
#include "data/Money.h"
#include "data/ItemPricing.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRecords.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "receiving/ReceiptLineFromOrder.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/ReceiptStock.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::add;
using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Reference, vendor, date, order, line, quantity, rate, amount, tax, retainage.
constexpr int kImportLineFields = 10;

void importCopy(TDataSet& to, const char* toField, const TDataSet& from, const char* fromField)
{
    fieldOf(to, toField).SetValue(fieldOf(from, fromField).Value());
}

// The receipt's vendor fields and the order fields they are taken from.
constexpr std::pair<const char*, const char*> kVendorFromOrder[] = { { "supplier", "supplier" },
    { "vendorname", "supname" }, { "vendoradd1", "supadd1" }, { "vendoradd2", "supadd2" },
    { "vendorcity", "supadd3" }, { "vendorstate", "supaddstate" }, { "vendorzip", "supaddzip" } };

}

namespace receiptimport {

// A file line read into its values; valid only when its explanations are empty.
struct ImportLine {
    QString text;
    QString reference;
    QString vendor;
    QString order;
    int poline = 0;
    QDate date;
    double quantity = 0, rate = 0, amount = 0, tax = 0, retainage = 0;
};

// The text of the file and how it was written, to write it back the same way.
struct ImportFile {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    QString lineEnd = QStringLiteral("\r\n");
};

}

namespace {

using receiptimport::ImportFile;
using receiptimport::ImportLine;

ImportFile readImportFile(const OpenedImportFile& opened)
{
    ImportFile read;
    const DecodedText decoded = DecodeTextFile(opened.Bytes());
    const QString& content = decoded.text;
    read.encoding = decoded.encoding;
    read.lineEnd = DominantLineEnd(content);
    for (const QString& line : SplitTextLines(content))
        if (!line.isEmpty())
            read.lines << line;
    return read;
}

// What the record of a receipt's lines holds besides them, so that a line
// added to the receipt after it went in is known: its reference and vendor
// as its lines give them, apart as no line of a file is.
QString receiptKey(const QString& reference, const QString& vendor)
{
    constexpr QChar apart(0x1f);
    return apart + reference + apart + vendor;
}

// Lines in ascending order of their whole text by the system's collation,
// letter case aside; a line equal to an earlier one but for letter case once.
// The reference is compared trimmed, as it is read: the lines of a receipt
// stay together however many blanks surround its reference.
QStringList sortedImportLines(const QStringList& lines)
{
    QCollator collation;
    collation.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(lines.size()));
    for (const QString& line : lines) {
        const QString reference = SplitCsvField(line, 1);
        const QString trimmed = reference.trimmed();
        keyed.emplace_back(trimmed.size() == reference.size() ? line : ReplaceCsvField(line, 1, trimmed), line);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
        [&collation](const auto& a, const auto& b) { return collation.compare(a.first, b.first) < 0; });
    QStringList once;
    const QString* last = nullptr;
    for (const auto& [key, line] : keyed) {
        if (last == nullptr || last->compare(key, Qt::CaseInsensitive) != 0)
            once << line;
        last = &key;
    }
    return once;
}

}

QString ImportClosingMessage(int posted, int rejected)
{
    QString message = posted == 1 ? QStringLiteral("1 receipt was imported and posted.")
                                  : QStringLiteral("%1 receipts were imported and posted.").arg(posted);
    if (rejected > 0)
        message += QStringLiteral("\r") + QString::number(rejected)
            + QStringLiteral(
                " lines were rejected and have been written back to the original import file complete with "
                "explanations.");
    return message;
}

// The run's tables and state.
struct ReceiptImport::Work {
    Work(TQZDM& module, const ReceiptImportOptions& options)
        : module(module)
        , options(options)
        , orders(&module.KQDATA)
        , orderLines(&module.KQDATA)
        , invoices(&module.KQDATA)
        , invoiceDocuments(&module.KQDATA)
        , invoiceLines(&module.KQDATA)
        , header(&module.KQDATA)
        , documents(&module.KQDATA)
        , lines(&module.KQDATA)
        , linesOfOrder(&module.KQDATA)
        , linesOfReceipt(&module.KQDATA)
        , nextOrders(&module.KQDATA)
        , receiptsOfVendor(&module.KQDATA)
    {
        stock.emplace(module);
        OpenTableOn(orders, "poheader", "ponumber");
        OpenTableOn(nextOrders, "poheader", "ponumber");
        OpenTableOn(orderLines, "podetail", "ponumber;poline");
        OpenTableOn(header, "recheader", "recnumber");
        OpenTableOn(documents, "recdetail", "recnumber;ponumber");
        OpenTableOn(lines, "rectrans", "recnumber;polineno");
        OpenTableOn(linesOfOrder, "podetail", "ponumber");
        OpenTableOn(receiptsOfVendor, "recheader", "supplier");
        // Receipts posted as delivery dockets write no invoice.
        if (options.receiptType == kImportAsInvoices) {
            OpenTableOn(invoices, "apinhead", "supplier;invoiceno");
            OpenTableOn(invoiceDocuments, "apindetail", nullptr);
            OpenTableOn(invoiceLines, "apintrans", nullptr);
            OpenTableOn(linesOfReceipt, "rectrans", "recnumber;polineno");
        }
    }

    // The stop of the run when no receipt number is free.
    struct NumbersTaken {
        QString message;
    };

    QString Check(const QString& line, ImportLine& read);
    bool ReadDate(const QString& text, QDate& date);
    void StartReceipt(const ImportLine& line);
    void WriteHeader();
    void AddLine(const ImportLine& line);
    void PostReceipt();
    // The stock step of each line of a receipt that writes no invoice.
    void PostStock();
    void WriteInvoice();
    void WriteInvoiceLine();
    // Posts the open receipt and commits it with the record of the lines it
    // took; on a failure the receipt is rolled back and its lines rejected.
    // False when it failed.
    bool CommitReceipt();
    void FailReceipt(const QString& reason, const QString& alsoRejected = {});
    void Reject(const QString& line, const QString& explanations);
    // Whether vendor (as its orders and receipts hold it) has a receipt of
    // reference, by the store and this run's receipts.
    bool VendorHasReceipt(const QString& vendor, const QString& reference);
    void RollBack();
    // The rejects so far and the lines from `from` on.
    QStringList FileLines(int from) const;
    // The file rewritten once, with the rejects and the lines from `from` on,
    // and the record of the lines taken forgotten; a run that took, rejected
    // and skipped nothing leaves the file as it was.
    void FinishFile(int from);

    TQZDM& module;
    // The fields a line's codes and numbers are checked against, found once
    // for the file.
    struct CheckedFields {
        const ImportField reference { QStringLiteral("APINHEAD"), QStringLiteral("invoiceno") };
        const ImportField vendor { QStringLiteral("RECHEADER"), QStringLiteral("supplier") };
        const ImportField order { QStringLiteral("POHEADER"), QStringLiteral("ponumber") };
        const ImportField quantity { QStringLiteral("RECTRANS"), QStringLiteral("qtyreceived") };
        const ImportField rate { QStringLiteral("RECTRANS"), QStringLiteral("recrate") };
        // Where the order line adds the amount up.
        const ImportField amount { QStringLiteral("PODETAIL"), QStringLiteral("valuereceived") };
        const ImportField tax { QStringLiteral("RECTRANS"), QStringLiteral("taxamount") };
        const ImportField retainage { QStringLiteral("RECTRANS"), QStringLiteral("retentionamt") };
    };
    const CheckedFields fields;
    ReceiptImportOptions options;
    ImportFile file;
    // The file as it was opened and read, the only one rewritten.
    const OpenedImportFile* opened = nullptr;
    // The lines earlier runs of this file took; they are neither imported
    // nor written back.
    std::optional<ImportedLines> taken;
    bool takenBefore = false;
    QStringList sorted;
    QString dateFormat;
    TtbTable orders, orderLines, invoices, invoiceDocuments, invoiceLines, header, documents, lines;
    // The lines of one order and of one receipt, looked for and walked at
    // the posting each in a table of its own: the tables the lines are
    // found and written through keep their place.
    TtbTable linesOfOrder, linesOfReceipt;
    // The order of a line that does not join the open receipt is checked
    // here: orders stays on the open receipt's order, which its posting
    // then finds without reading it again.
    TtbTable nextOrders;
    // The receipts' references of each vendor a line named, read once by
    // the vendor's key (case folded, as the keys compare).
    TtbTable receiptsOfVendor;
    QHash<QString, QSet<QString>> referencesOf;
    // Whether the host ledger knows each vendor a line named, looked up
    // once per run.
    QHash<QString, bool> hostVendors;
    // The receipts lines were added to after an earlier run posted them
    // (their keys): the record of them outlives the file's rewrite.
    QStringList continuedReceipts;
    // Made anew after a rollback: its tables may hold a record half-changed.
    std::optional<ReceiptStock> stock;

    // The receipt being built: its transaction, key, number and lines.
    std::unique_ptr<TransactionGuard> transaction;
    QString openReference, openVendor;
    ReceiptStockContext receipt;
    QStringList receiptLines;
    // The receipt's header and its documents are written once, at its
    // posting, with their final values: meanwhile the vendor fields its
    // first line's order gave, and its orders in the order their first
    // lines came (the order of the documents), with what it received of
    // each.
    std::vector<QVariant> vendorFields;
    struct ReceiptOrder {
        QString number;
        int type = 0;
        double value = 0;
    };
    std::vector<ReceiptOrder> receiptOrders;
    QHash<QString, std::size_t> orderAt;
    double recValue = 0, taxAmount = 0, retention = 0;
    // The receipt's lines so far that go into stock.
    int stockLines = 0;
    // The receipt's lines as the stock step reads them, in the order they
    // were stored, with the stock transaction number each was stored with.
    struct ReceivedLine {
        ReceiptStockLine line;
        qint64 storedTransaction = 0;
    };
    std::vector<ReceivedLine> received;
    // Whether the vendor's taxes are the buyer's, looked up once per
    // receipt and only by a receipt that writes an invoice.
    std::optional<bool> liabilityVendor;
    // The last date read and the format it was read in: a receipt's lines
    // mostly give the same date.
    struct DateRead {
        QString text, formatBefore, formatAfter;
        QDate date;
    };
    std::optional<DateRead> lastDate;

    // The receipt that failed: its later lines follow it into the rejects.
    std::optional<std::pair<QString, QString>> failedKey;
    QString failedReason;

    QStringList rejects;
    ReceiptImportResult result;
    std::function<void(const QString&)> committed;
    std::function<void()> fileWritten;
};

bool ReceiptImport::Work::ReadDate(const QString& text, QDate& date)
{
    if (lastDate && lastDate->text == text && lastDate->formatBefore == dateFormat) {
        date = lastDate->date;
        dateFormat = lastDate->formatAfter;
        return date.isValid();
    }
    const QString formatBefore = dateFormat;
    // The other separator stays in use for the rest of this run only.
    date = ReadImportDateSwitching(text, dateFormat);
    lastDate = DateRead { text, formatBefore, dateFormat, date };
    return date.isValid();
}

QString ReceiptImport::Work::Check(const QString& line, ImportLine& read)
{
    QString why;
    read.text = line;
    // The line is walked once for the many fields read from it.
    const CsvFieldSpans csv(line);
    if (CsvFieldCount(line) < kImportLineFields)
        why += InvalidFieldCountText() + QStringLiteral(" :");
    // A value the store cannot hold is looked up nowhere.
    if (HoldsNulCharacter(line))
        return why + QStringLiteral("A field holds a NUL character :");
    // A byte the file's code page leaves undefined: stored, it would be an
    // invisible mark on the receipt and its invoice.
    if (HoldsC1Control(line))
        why += QStringLiteral("A field holds a control character :");
    // Trimmed as every key is: blanks around a reference would otherwise
    // make a second receipt or invoice of the same delivery.
    read.reference = csv(1).trimmed();
    if (read.reference.isEmpty())
        why += QStringLiteral("Blank Reference Field :");

    read.vendor = csv(2).trimmed();
    read.order = csv(4).trimmed();
    const QString vendorKey = FormatVendor(read.vendor);
    // A code longer than its field is looked up nowhere: cut, it would find
    // another record (the reference is the invoice's key).
    QString tooLong;
    const struct {
        const char* caption;
        const QString& code;
        const ImportField& field;
    } codes[] = { { "Reference", read.reference, fields.reference }, { "Vendor", vendorKey, fields.vendor },
        { "PONumber", read.order, fields.order } };
    for (const auto& c : codes)
        if (const QString reason = c.field.CodeTooLong(QLatin1String(c.caption), c.code); !reason.isEmpty())
            tooLong += reason + QStringLiteral(" :");
    if (!tooLong.isEmpty())
        return why + tooLong;
    auto hostVendor = hostVendors.constFind(vendorKey);
    if (hostVendor == hostVendors.cend())
        hostVendor = hostVendors.insert(vendorKey, orders::LocateHostVendor(vendorKey));
    if (!*hostVendor)
        why += QStringLiteral("Invalid Vendor :");
    else if (options.receiptType == kImportAsInvoices && invoices.FindKey({ vendorKey, read.reference }))
        why += QStringLiteral("Invoice already exists for this Vendor :");

    if (!ReadDate(csv(3).trimmed(), read.date))
        why += QStringLiteral("Invalid Receipt Date :");

    TtbTable& orderTable
        = transaction && read.reference == openReference && read.vendor == openVendor ? orders : nextOrders;
    const bool orderFound = !read.order.isEmpty() && orderTable.FindKey({ read.order });
    // The receipt takes its vendor from the order, as its header stores it.
    QString orderVendor;
    if (!orderFound) {
        why += QStringLiteral("Invalid PONumber :");
    } else {
        orderVendor = text(orderTable, "supplier");
        if (orderVendor.trimmed().toUpper() != read.vendor.toUpper())
            why += QStringLiteral("Vendor not consistant with the PONumber :");
        const int status = fieldOf(orderTable, "postatus").AsInteger();
        if (options.rejectClosedOrders && status == orders::OrderStatus::Complete)
            why += QStringLiteral(" Order is closed :");
        if (status == orders::OrderStatus::Pending)
            why += QStringLiteral(" Order is not committed :");
    }

    const QString lineText = csv(5).trimmed();
    bool whole = IsWholeNumber(lineText);
    read.poline = whole ? lineText.toInt(&whole) : 0;
    const bool lineFound = whole && orderFound && orderLines.FindKey({ read.order, read.poline });
    if (!lineFound)
        why += QStringLiteral("Invalid PO Line Number :");

    // Each number must fit where it is stored.
    const struct {
        int field;
        double ImportLine::*value;
        const char* explanation;
        const ImportField& storedIn;
    } numbers[] = { { 6, &ImportLine::quantity, "Invalid Qty :", fields.quantity },
        { 7, &ImportLine::rate, "Invalid Rate :", fields.rate },
        { 8, &ImportLine::amount, "Invalid Amount :", fields.amount },
        { 9, &ImportLine::tax, "Invalid Tax :", fields.tax },
        { 10, &ImportLine::retainage, "Invalid Retainage :", fields.retainage } };
    bool amountGiven = false;
    for (const auto& n : numbers) {
        const QString value = csv(n.field).trimmed();
        if (value.isEmpty())
            continue;
        const std::optional<double> number = n.storedIn.ReadNumber(value);
        if (!number) {
            why += QLatin1String(n.explanation);
            continue;
        }
        read.*n.value = *number;
        if (n.field == 8)
            amountGiven = true;
    }
    if (options.rejectOverOrderValue && amountGiven && lineFound
        && RoundCents(
               read.amount - (number(orderLines, "revextendedvalue") - number(orderLines, "valuereceived")))
            > 0)
        why += QStringLiteral("Amount exceeds outstanding order value :");
    if (read.amount == 0 && read.rate != 0 && read.quantity != 0) {
        read.amount = read.rate * read.quantity;
        if (!fields.amount.Fits(read.amount))
            why += QStringLiteral("Invalid Amount :");
    }
    // The receipt is posted: a line added to it afterwards would make a
    // second receipt of the delivery, or meet its invoice. Known by the
    // record of this file's runs, which keeps such a receipt for as long as
    // the file holds a line of it; and whatever the file, by the vendor's
    // receipts, so that no run makes a second receipt of a reference.
    if (why.isEmpty()) {
        const QString key = receiptKey(read.reference, read.vendor);
        if (taken->Taken(key)) {
            why = QStringLiteral("Added after its receipt was imported :");
            if (!continuedReceipts.contains(key))
                continuedReceipts << key;
        } else if (VendorHasReceipt(orderVendor, read.reference)) {
            why = QStringLiteral("Receipt already exists for this Vendor :");
        }
    }
    return why;
}

bool ReceiptImport::Work::VendorHasReceipt(const QString& vendor, const QString& reference)
{
    const QString vendorKey = vendor.trimmed().toCaseFolded();
    auto known = referencesOf.find(vendorKey);
    if (known == referencesOf.end()) {
        known = referencesOf.insert(vendorKey, {});
        receiptsOfVendor.SetRange({ vendor }, { vendor });
        for (; !receiptsOfVendor.Eof(); receiptsOfVendor.Next())
            known->insert(text(receiptsOfVendor, "reference").trimmed().toCaseFolded());
        receiptsOfVendor.CancelRange();
    }
    return known->contains(reference.trimmed().toCaseFolded());
}

void ReceiptImport::Work::StartReceipt(const ImportLine& line)
{
    transaction = std::make_unique<TransactionGuard>(module.KQDATA);
    openReference = line.reference;
    openVendor = line.vendor;
    receiptLines.clear();
    receiptOrders.clear();
    orderAt.clear();
    liabilityVendor.reset();
    recValue = taxAmount = retention = 0;
    stockLines = 0;
    received.clear();
    QString number;
    try {
        number = NextReceiptNumber(module, header, kImportReceiptNumberCandidates);
    } catch (const EReceiptNumbersTaken& taken) {
        throw NumbersTaken { taken.message() };
    }
    orders.FindKey({ line.order });
    vendorFields.clear();
    for (const auto& [to, from] : kVendorFromOrder)
        vendorFields.push_back(fieldOf(orders, from).Value());
    receipt = { number, text(orders, "supplier"), line.reference, line.date };
}

void ReceiptImport::Work::WriteHeader()
{
    header.Append();
    fieldOf(header, "recnumber").SetAsString(receipt.receiptNumber);
    for (std::size_t i = 0; i < std::size(kVendorFromOrder); ++i)
        fieldOf(header, kVendorFromOrder[i].first).SetValue(vendorFields[i]);
    fieldOf(header, "reference").SetAsString(receipt.reference);
    fieldOf(header, "recdate").SetAsDate(receipt.recDate);
    fieldOf(header, "type").SetAsInteger(options.receiptType);
    fieldOf(header, "recvalue").SetAsFloat(RoundCurrency(recValue));
    fieldOf(header, "taxamount").SetAsFloat(RoundCurrency(taxAmount));
    fieldOf(header, "retentionamt").SetAsFloat(RoundCurrency(retention));
    fieldOf(header, "posted").SetAsBoolean(true);
    header.Post();
}

void ReceiptImport::Work::AddLine(const ImportLine& line)
{
    receiptLines << line.text;
    if (!orders.FindKey({ line.order }) || !orderLines.FindKey({ line.order, line.poline }))
        throw Exception(
            QStringLiteral("Order %1 line %2 is no longer on file.").arg(line.order).arg(line.poline));
    // The receipt's document of an order comes with its first line.
    const QString orderNumber = text(orders, "ponumber");
    auto at = orderAt.constFind(orderNumber.trimmed());
    if (at == orderAt.cend()) {
        at = orderAt.insert(orderNumber.trimmed(), receiptOrders.size());
        receiptOrders.push_back({ orderNumber, text(orders, "potype").trimmed().toInt() });
    }

    // A line without a unit factor counts its units one to one.
    double factor = number(orderLines, "conversionfactor");
    if (factor == 0)
        factor = 1;
    const double units = factor * line.quantity;
    const double valueBefore = number(orderLines, "valuereceived");
    const double revisedValue = number(orderLines, "revextendedvalue");

    orderLines.Edit();
    add(orderLines, "qtyrecd", line.quantity);
    fieldOf(orderLines, "qtythistran").SetAsFloat(line.quantity);
    fieldOf(orderLines, "thistranunitrate").SetAsFloat(line.rate);
    add(orderLines, "unitsrecinsum", units);
    fieldOf(orderLines, "valuethistran").SetAsFloat(line.amount);
    add(orderLines, "valuereceived", line.amount);

    double held = 0;
    const QString retentionCode = text(orderLines, "retentioncode").trimmed();
    if (!retentionCode.isEmpty()) {
        held = CalcRetention(module, retentionCode, revisedValue, valueBefore, line.amount);
        if (line.tax != 0 && line.amount != 0)
            held += line.tax / line.amount * held;
    }
    if (line.retainage != 0)
        held = line.retainage;
    fieldOf(orderLines, "retheldthistran").SetAsFloat(held);
    add(orderLines, "retheld", held);

    const bool complete = revisedValue - number(orderLines, "valuereceived") <= 0
        || (line.quantity != 0 && number(orderLines, "revqtyordered") - number(orderLines, "qtyrecd") <= 0);
    fieldOf(orderLines, "completed").SetAsBoolean(complete);
    fieldOf(orderLines, "completedthistran").SetAsBoolean(complete);

    lines.Append();
    fieldOf(lines, "receiptlineno").SetAsInteger(module.ReceiptLineNumbers.Next());
    fieldOf(lines, "recnumber").SetAsString(receipt.receiptNumber);
    importCopy(lines, "ponumber", orders, "ponumber");
    importCopy(lines, "receivedtosite", orderLines, "receivedthistran");
    CopyOrderLineIntoReceiptLine(orderLines, lines);
    importCopy(lines, "origpoqty", orderLines, "revqtyordered");
    importCopy(lines, "origpovalue", orderLines, "revextendedvalue");
    if (line.tax != 0) {
        fieldOf(lines, "taxamount").SetAsFloat(line.tax);
        // Imported lines carry no split by tax type: the whole tax is the
        // vendor's or the buyer's, as the vendor collects it.
        if (TaxInUse())
            ApplySingleTax(lines, receipt.vendor);
    }
    fieldOf(lines, "qtyreceived").SetAsFloat(line.quantity);
    fieldOf(lines, "recrate").SetAsFloat(line.rate);
    fieldOf(lines, "valuereceived").SetAsFloat(line.amount);
    importCopy(lines, "recuom", orderLines, "unitofmeasure");
    fieldOf(lines, "recconvfact").SetAsFloat(factor);
    fieldOf(lines, "recqtyinsum").SetAsFloat(units);
    importCopy(lines, "approvalid", orders, "approvalID");
    fieldOf(lines, "retentionamt").SetAsFloat(held);
    fieldOf(lines, "complete").SetAsBoolean(complete);
    fieldOf(lines, "notrecqty")
        .SetAsFloat(ReceiptStock::NotReceivedUnits(
            complete, number(orderLines, "unitsinsum"), number(orderLines, "unitsrecinsum")));
    // The posting takes the lines in their order lines' order, mostly the
    // order they came in: a line is stored with the stock transaction
    // number it is expected to take, and written again only if it took another.
    qint64 expected = 0;
    if (ReceiptStockLine::IntoStock(lines)) {
        expected = stock->ExpectedStockTransaction(stockLines++);
        if (expected != 0)
            fieldOf(lines, "ictranid").SetAsInteger(expected);
    }
    orderLines.Post();
    lines.Post();
    // What the stock step of a receipt that writes no invoice reads of the
    // line, as stored.
    if (options.receiptType != kImportAsInvoices)
        received.push_back({ ReceiptStockLine::Of(lines), expected });
    // The stock step takes the units still on order from here, not from a
    // read of the line just written.
    stock->KnowOrderLine(text(orders, "ponumber"), fieldOf(orderLines, "polineno").AsLargeInt(),
        number(orderLines, "unitsinsum"), number(orderLines, "unitsrecinsum"));

    receiptOrders[*at].value += line.amount;
    recValue += line.amount;
    taxAmount += line.tax;
    retention += held;
}

void ReceiptImport::Work::PostReceipt()
{
    const QString& receiptNumber = receipt.receiptNumber;
    for (const ReceiptOrder& receiptOrder : receiptOrders) {
        const QString order = receiptOrder.number.trimmed();
        // Complete unless a line not completed carries an account: the
        // first such line is looked for, and the order's lines are walked
        // only when it carries none.
        const bool lineOpen = linesOfOrder.Locate(
            QStringLiteral("ponumber;completed"), QVariantList { order, false }, loCaseInsensitive);
        bool complete = !lineOpen || text(linesOfOrder, "glaccount").trimmed().isEmpty();
        if (lineOpen && complete) {
            linesOfOrder.SetRange({ order }, { order });
            for (; !linesOfOrder.Eof() && complete; linesOfOrder.Next())
                complete = fieldOf(linesOfOrder, "completed").AsBoolean()
                    || text(linesOfOrder, "glaccount").trimmed().isEmpty();
            linesOfOrder.CancelRange();
        }
        if (!orders.FindKey({ order }))
            throw Exception(QStringLiteral("Order %1 is no longer on file.").arg(order));
        if (orders::OrderTypeOf(text(orders, "potype")) == orders::OrderType::Blanket
            && number(orders, "porevisedamt") < number(orders, "blanketamt") - 0.01)
            complete = false;
        orders.Edit();
        fieldOf(orders, "postatus")
            .SetAsInteger(complete ? orders::OrderStatus::Complete : orders::OrderStatus::PartiallyReceived);
        add(orders, "poreceivedamount", receiptOrder.value);
        const qint64 claim = fieldOf(orders, "claimid").AsLargeInt() + 1;
        fieldOf(orders, "claimid").SetAsInteger(claim);
        orders.Post();
        documents.Append();
        fieldOf(documents, "recnumber").SetAsString(receiptNumber);
        fieldOf(documents, "ponumber").SetAsString(receiptOrder.number);
        fieldOf(documents, "potype").SetAsInteger(receiptOrder.type);
        fieldOf(documents, "poclaimid").SetAsInteger(claim);
        documents.Post();
    }

    WriteHeader();
    if (options.receiptType != kImportAsInvoices) {
        PostStock();
        return;
    }
    WriteInvoice();
    TtbTable& line = linesOfReceipt;
    for (line.SetRange({ receiptNumber }, { receiptNumber }); !line.Eof(); line.Next()) {
        // The line is confirmed and given its stock transaction in one write.
        line.Edit();
        ConfirmReceiptLineAsReceived(line);
        if (!text(line, "itemcode").trimmed().isEmpty())
            stock->PostItemReceiptLine(line, receipt, 1);
        if (editing(line))
            line.Post();
        WriteInvoiceLine();
    }
}

void ReceiptImport::Work::PostStock()
{
    // In the order the store keeps a receipt's lines in (by order line,
    // then as stored), which numbers their stock transactions: the lines as
    // read when they were stored, not read again.
    std::stable_sort(received.begin(), received.end(),
        [](const ReceivedLine& a, const ReceivedLine& b) { return a.line.orderLine < b.line.orderLine; });
    for (const ReceivedLine& read : received) {
        if (read.line.item.trimmed().isEmpty())
            continue;
        const qint64 counter = stock->PostItemReceipt(read.line, receipt, 1);
        if (counter == read.storedTransaction)
            continue;
        if (!lines.Locate(QStringLiteral("receiptlineno"), read.line.receiptLine))
            throw Exception(QStringLiteral("Receipt line %1 is no longer on file.").arg(read.line.receiptLine));
        lines.Edit();
        fieldOf(lines, "ictranid").SetAsInteger(counter);
        lines.Post();
    }
}

void ReceiptImport::Work::WriteInvoice()
{
    invoices.Append();
    fieldOf(invoices, "invoiceno").SetAsString(receipt.reference);
    importCopy(invoices, "supplier", header, "supplier");
    for (const char* name : { "invdate", "accountingdate", "paymentdate", "discountdate", "datereceived" })
        fieldOf(invoices, name).SetAsDate(receipt.recDate);
    for (const char* name :
        { "vendorname", "vendoradd1", "vendoradd2", "vendorcity", "vendorstate", "vendorzip" })
        importCopy(invoices, name, header, name);
    fieldOf(invoices, "recvalue").SetAsFloat(RoundCurrency(recValue));
    importCopy(invoices, "retention", header, "retentionamt");
    importCopy(invoices, "tax", header, "taxamount");
    fieldOf(invoices, "posted").SetAsBoolean(true);
    invoices.Post();
    invoiceDocuments.Append();
    importCopy(invoiceDocuments, "supplier", header, "supplier");
    fieldOf(invoiceDocuments, "invoiceno").SetAsString(receipt.reference);
    fieldOf(invoiceDocuments, "receiptno").SetAsString(receipt.receiptNumber);
    invoiceDocuments.Post();
}

void ReceiptImport::Work::WriteInvoiceLine()
{
    invoiceLines.Append();
    fieldOf(invoiceLines, "invoicelineno").SetAsInteger(NextInvLineNo(module));
    fieldOf(invoiceLines, "invoiceno").SetAsString(receipt.reference);
    fieldOf(invoiceLines, "supplier").SetAsString(receipt.vendor);
    fieldOf(invoiceLines, "receiptno").SetAsString(receipt.receiptNumber);
    for (const auto& [to, from] : InvoiceLineCopiedFields())
        importCopy(invoiceLines, to, linesOfReceipt, from);
    const double tax = RoundCurrency(number(linesOfReceipt, "taxamount") + number(linesOfReceipt, "proratetaxamt"));
    fieldOf(invoiceLines, "tax").SetAsFloat(tax);
    // What the line's actual and liability tax do not carry goes to the
    // vendor's column, so the two always add up to the tax sent.
    double actual = number(linesOfReceipt, "taxamountAC");
    double liability = number(linesOfReceipt, "taxamountLB");
    if (!liabilityVendor)
        liabilityVendor = TaxLiabilityVendor(receipt.vendor);
    (*liabilityVendor ? liability : actual) += RoundCurrency(tax - actual - liability);
    fieldOf(invoiceLines, "taxAC").SetAsFloat(actual);
    fieldOf(invoiceLines, "taxLB").SetAsFloat(liability);
    invoiceLines.Post();
}

void ReceiptImport::Work::RollBack()
{
    transaction.reset();
    stock.reset();
    stock.emplace(module);
    for (TtbTable* table : { &orders, &nextOrders, &orderLines, &invoices, &invoiceDocuments, &invoiceLines, &header,
             &documents, &lines, &linesOfOrder, &linesOfReceipt, &module.Control, &module.APCtl })
        if (table->Active()) {
            if (editing(*table))
                table->Cancel();
            table->CancelRange();
        }
    // The control records the next receipt draws from are read again: a
    // record the receipt made (a company's first) is gone with it.
    for (TtbTable* control : { &module.Control, &module.APCtl })
        if (control->Active())
            control->Refresh();
}

void ReceiptImport::Work::Reject(const QString& line, const QString& explanations)
{
    rejects << line << explanations;
    ++result.rejected;
}

void ReceiptImport::Work::FailReceipt(const QString& reason, const QString& alsoRejected)
{
    RollBack();
    const QString explanation = QStringLiteral("Receipt rolled back : ") + reason;
    for (const QString& line : std::as_const(receiptLines))
        Reject(line, explanation);
    if (!alsoRejected.isEmpty() && !receiptLines.contains(alsoRejected))
        Reject(alsoRejected, explanation);
    receiptLines.clear();
    failedKey = std::make_pair(openReference, openVendor);
    failedReason = explanation;
    openReference.clear();
    openVendor.clear();
    dialogs().error(PostingRolledBackMessage());
}

QStringList ReceiptImport::Work::FileLines(int from) const
{
    QStringList out = rejects;
    for (int i = from; i < sorted.size(); ++i)
        out << sorted.at(i);
    return out;
}

void ReceiptImport::Work::FinishFile(int from)
{
    if (result.receipts.isEmpty() && rejects.isEmpty() && !takenBefore)
        return;
    const QStringList kept = FileLines(from);
    QString content;
    for (const QString& line : kept)
        content += line + file.lineEnd;
    const QByteArray bytes = EncodeTextFile(content, file.encoding);
    // What the file was to keep: the rejects and the lines not processed.
    if (const QString note = opened->RewriteOrSaveBeside(bytes, QStringLiteral("receipts"),
            kept.isEmpty() ? QString() : QStringLiteral("rejected and unprocessed lines"));
        !note.isEmpty()) {
        result.fileNote = note;
        // They are beside the file now: a rerun of the file at the name
        // passes them over rather than keeping them twice.
        taken->RecordKeptBeside(kept);
        return;
    }
    fileWritten();
    // The file no longer holds the lines taken: a later run of it reads
    // whatever it then holds afresh, but for the receipts it holds lines
    // added to, which stay posted.
    taken->ForgetAllBut(continuedReceipts);
}

bool ReceiptImport::Work::CommitReceipt()
{
    const QString receiptNumber = receipt.receiptNumber;
    try {
        PostReceipt();
        taken->Record(receiptNumber, receiptLines + QStringList { receiptKey(openReference, openVendor) });
        transaction->Commit();
    } catch (const Exception& failure) {
        FailReceipt(failure.message());
        return false;
    }
    transaction.reset();
    if (const auto known = referencesOf.find(receipt.vendor.trimmed().toCaseFolded()); known != referencesOf.end())
        known->insert(receipt.reference.trimmed().toCaseFolded());
    receiptLines.clear();
    openReference.clear();
    openVendor.clear();
    result.receipts << receiptNumber;
    committed(receiptNumber);
    return true;
}

ReceiptImport::ReceiptImport(TQZDM& module)
    : module_(module)
{
}

ReceiptImport::~ReceiptImport() = default;

ReceiptImportResult ReceiptImport::Run(const ReceiptImportOptions& options)
{
    if (options.fileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("You must select an import file first."));
    const OpenedImportFile opened(options.fileName, QStringLiteral("Import file does not exist."), Waiting);
    // Read as one-byte text it would be all NUL characters, every line a
    // reject, and its rewrite would spoil it.
    if (LooksLikeUtf16WithoutMark(opened.Bytes()))
        throw Exception(QStringLiteral("The import file %1 is written in UTF-16 without a byte-order mark, which "
                                       "the import does not read; nothing was imported and the file is left as "
                                       "it is. Save it as UTF-8, or as Unicode text with its mark.")
                            .arg(QDir::toNativeSeparators(options.fileName)));
    if (GFDM != nullptr
        && (PostingFlagSet(*GFDM, PostingFlag::SendOrders)
            || PostingFlagSet(*GFDM, PostingFlag::SendInvoices)))
        throw Exception(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
    return RunHoldingPostingFlag(
        PostingFlag::ImportReceipts, [this, &options, &opened] { return RunFile(options, opened); });
}

ReceiptImportResult ReceiptImport::RunFile(const ReceiptImportOptions& options, const OpenedImportFile& opened)
{
    // The counters stay open for the run: a table closed inside a
    // transaction gives up its share of the transaction's record claims.
    const TableScope counters(module_.APCtl);
    const TableScope receiptCounter(module_.Control);
    work_ = std::make_unique<Work>(module_, options);
    Work& w = *work_;
    w.committed = ReceiptCommitted;
    w.fileWritten = FileWritten;
    w.dateFormat = FormatSettings::ShortDateFormat();
    w.opened = &opened;
    w.file = readImportFile(opened);
    w.taken.emplace(module_.KQDATA, options.fileName);
    QStringList unread;
    for (const QString& line : std::as_const(w.file.lines)) {
        if (w.taken->Taken(line))
            w.takenBefore = true;
        else
            unread << line;
    }
    w.sorted = sortedImportLines(unread);
    // A file whose receipts went in must not stay looking like one whose
    // did not: its rewrite is known to be possible before anything is posted.
    if (!w.sorted.isEmpty()) {
        if (const QString refusal = opened.ChangeRefusal(opened.Identity().size); !refusal.isEmpty())
            throw Exception(QStringLiteral("The import file %1 could not be rewritten after the import (%2), so "
                                           "nothing was imported.")
                                .arg(QDir::toNativeSeparators(options.fileName), refusal));
        // A file changed since it was read is a writer still at it.
        opened.RefuseIfChanged();
    }

    int index = 0;
    try {
        for (; index < w.sorted.size(); ++index) {
            const QString& text = w.sorted.at(index);
            ImportLine line;
            QString why = w.Check(text, line);
            if (why.isEmpty() && w.failedKey && *w.failedKey == std::make_pair(line.reference, line.vendor))
                why = w.failedReason;
            if (!why.isEmpty()) {
                w.Reject(text, why);
            } else {
                const bool sameReceipt
                    = w.transaction && line.reference == w.openReference && line.vendor == w.openVendor;
                if (w.transaction && !sameReceipt) {
                    // What was checked against the receipt taken back, or
                    // before it was posted (a reference differing from its
                    // in letter case alone), is checked again.
                    const bool sameButForCase = line.reference.compare(w.openReference, Qt::CaseInsensitive) == 0
                        && line.vendor.compare(w.openVendor, Qt::CaseInsensitive) == 0;
                    if (!w.CommitReceipt() || sameButForCase)
                        why = w.Check(text, line);
                }
                if (!why.isEmpty()) {
                    w.Reject(text, why);
                } else {
                    try {
                        if (!sameReceipt)
                            w.StartReceipt(line);
                        w.AddLine(line);
                    } catch (const Exception& failure) {
                        w.FailReceipt(failure.message(), text);
                    }
                }
            }
            Progress(index + 1, int(w.sorted.size()));
        }
        if (w.transaction)
            w.CommitReceipt();
        w.FinishFile(index);
    } catch (const Work::NumbersTaken& taken) {
        w.RollBack();
        w.result.stopReason = taken.message;
        // The receipt being started and every later line stay in the file.
        const int from = index - int(w.receiptLines.size());
        w.FinishFile(std::max(0, from));
    } catch (...) {
        // The file stays as it was; the record of the receipts committed
        // keeps their lines from being taken again.
        w.RollBack();
        throw;
    }
    return w.result;
}
