#include "hostexchange/InvoiceSend.h"

#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "data/Money.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "hostexchange/HostSend.h"
#include "hostexchange/ImportRecord.h"
#include "hostexchange/OrderSend.h"
#include "maintenance/StoreTables.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

// Named, so that a build merging the sources of the folder keeps these
// apart from the order send's.
namespace invoicesend {

using namespace Qt::StringLiterals;
using fieldaccess::fieldOf;
using fieldaccess::text;

class SendRun final {
public:
    SendRun(TtbDatabase& data, const InvoiceSendHost& host)
        : host_(host)
        , control(&data)
        , headers(&data)
        , lines(&data)
        , taxes(&data)
        , headerStore(FindStoreTable(data, u"apinhead"_s))
    {
        control.SetTableName(QStringLiteral("control"));
        OpenForSend(headers, "apinhead", "postedtokq", QStringLiteral("invoice"));
        OpenForSend(lines, "apintrans", "invoiceno;supplier", QStringLiteral("invoice line"));
        OpenForSend(taxes, "invtax", "invoicelineno", QStringLiteral("invoice line tax"));
        OpenHostFile(host_.payables.KQSUPPLIERS, "VENDOR");
        if (host_.jobCost != nullptr)
            OpenHostFile(host_.jobCost->COMMITMENTS, "SUB");
        if (host_.tax != nullptr)
            OpenHostFile(host_.tax->TaxType, "TAX");
    }

    // Whether the vendor is the host's one-time vendor (type 4); asked once
    // per vendor, as most of a send's invoices come from a few vendors.
    bool oneTimeVendor(const QString& vendor)
    {
        auto found = oneTime_.find(vendor);
        if (found == oneTime_.end()) {
            TtbTable& vendors = host_.payables.KQSUPPLIERS;
            const bool oneTime = vendors.Locate(QStringLiteral("VENDOR"), vendor, loCaseInsensitive)
                && HostVendorIsSummary(vendors);
            found = oneTime_.emplace(vendor, oneTime).first;
        }
        return found->second;
    }

    // Whether the host job cost holds the order committed (SCMMTED 1).
    bool committed(const QString& order)
    {
        auto found = committed_.find(order);
        if (found == committed_.end()) {
            TtbTable& commitments = host_.jobCost->COMMITMENTS;
            const QString key = IsWholeNumber(order) ? RightJustifyCode12(order) : order;
            const bool held = commitments.FindKey({ key }) && fieldOf(commitments, u"SCMMTED"_s).AsInteger() == 1;
            found = committed_.emplace(order, held).first;
        }
        return found->second;
    }

    double taxRate(const QString& type)
    {
        auto found = rates_.find(type);
        if (found == rates_.end()) {
            TtbTable& types = host_.tax->TaxType;
            const double rate = types.FindKey({ type }) ? fieldOf(types, u"TRATE"_s).AsFloat() : 0.0;
            found = rates_.emplace(type, rate).first;
        }
        return found->second;
    }

    bool keepsUnits(const QString& costCode, const QString& category)
    {
        const auto key = std::make_pair(costCode, category);
        auto found = units_.find(key);
        if (found == units_.end())
            found = units_.emplace(key, OrderSend::KeepsUnits(*host_.jobCost, costCode, category)).first;
        return found->second;
    }

    InvoiceSendHost host_;
    std::map<QString, bool> committed_;
    std::map<QString, bool> oneTime_;
    std::map<QString, double> rates_;
    std::map<std::pair<QString, QString>, bool> units_;
    TtbTable control, headers, lines, taxes;
    StoreTable headerStore; // the headers as SQL writes them, for the marks
    InvoiceFileSettings file;
};

// Invoices of the previous send that neither host invoice file holds are
// marked unsent, so this send writes them again.
void RevalidatePreviousSend(SendRun& run, int previous, const std::function<void(const QString&)>& warn)
{
    TKQAPDM& ap = run.host_.payables;
    try {
        OpenHostFile(ap.APINVOICES, "OIVND;OIINV");
        OpenHostFile(ap.New_API_R1, "OIVND;OIINV");
    } catch (const Exception&) {
        if (warn)
            warn(InvoiceSend::CannotRecheckMessage);
        return;
    }
    TtbTable& headers = run.headers;
    headers.SetIndexFieldNames(QStringLiteral("postingsequence"));
    headers.SetRange({ previous }, { previous });
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const QVariantList key { text(headers, u"supplier"_s), RightJustifyCode15(text(headers, u"invoiceno"_s)) };
        if (!ap.APINVOICES.FindKey(key) && !ap.New_API_R1.FindKey(key)) {
            headers.Edit();
            fieldOf(headers, u"postedtokq"_s).SetValue(false);
            headers.Post();
        }
    }
    headers.CancelRange();
    ap.New_API_R1.Close();
}

// Ranges run.lines on the lines of the current invoice.
void RangeLines(SendRun& run)
{
    const QVariantList key { text(run.headers, u"invoiceno"_s), text(run.headers, u"supplier"_s) };
    run.lines.SetRange(key, key);
}

// Whether the line's order is committed in the host's job cost, or needs no
// look-up (no order, a return authority, job cost not in use).
bool OrderCommitted(SendRun& run)
{
    if (run.host_.jobCost == nullptr)
        return true;
    const QString order = text(run.lines, u"ponumber"_s);
    if (order.trimmed().isEmpty() || (!IsWholeNumber(order) && order.startsWith(QLatin1String("RA"))))
        return true;
    return run.committed(order);
}

// Writes the invoice's records when it is sendable; true when written.
// The APDF record of the current line and its APTXF records.
void AppendLineRecords(SendRun& run, QStringList& records)
{
    if (const std::optional<QString> line = InvoiceFileRecords::distribution(run.lines, run.file))
        records << *line;
    if (!InvoiceFileRecords::TaxTypesWritten(run.lines, run.file))
        return;
    const int lineNo = fieldOf(run.lines, u"invoicelineno"_s).AsInteger();
    run.taxes.SetRange({ lineNo }, { lineNo });
    records << InvoiceFileRecords::taxes(run.lines, run.taxes, run.file);
    run.taxes.CancelRange();
}

bool SendInvoice(SendRun& run, InvoiceSendResult& result)
{
    TtbTable& header = run.headers;
    if (!fieldOf(header, u"posted"_s).AsBoolean() || fieldOf(header, u"postedtokq"_s).AsBoolean())
        return false;
    RangeLines(run);
    qint64 lineCents = 0;
    qint64 taxCents = 0;
    // One walk of the lines (the range stands on the first already) checks
    // the orders, adds up the cents and builds the line records, which are
    // kept only when the invoice goes; a record that cannot be written
    // refuses the send only then.
    QStringList records;
    std::exception_ptr refused;
    for (; !run.lines.Eof(); run.lines.Next()) {
        if (!OrderCommitted(run)) {
            result.heldBack << QStringLiteral("Vendor ") + text(header, u"supplier"_s).trimmed()
                    + QStringLiteral(" Invoice ") + text(header, u"invoiceno"_s).trimmed();
            return false;
        }
        lineCents += InvoiceFileRecords::LineCents(run.lines);
        taxCents += RoundToCents(InvoiceFileRecords::LineTaxShares(run.lines).actual);
        if (!refused) {
            try {
                AppendLineRecords(run, records);
            } catch (const ESendRefused&) {
                refused = std::current_exception();
            }
        }
    }
    if (lineCents == 0)
        return false;
    if (refused)
        std::rethrow_exception(refused);
    result.lines << InvoiceFileRecords::invoice(
        header, lineCents, taxCents, run.oneTimeVendor(text(header, u"supplier"_s)), run.file);
    result.lines << records;
    return true;
}

}

InvoiceSend::InvoiceSend(TtbDatabase& data, InvoiceSendHost host, std::function<void(const QString&)> warn,
    std::function<void(int, int)> progress)
    : data_(data)
    , host_(host)
    , warn_(std::move(warn))
    , progress_(std::move(progress))
{
}

InvoiceSendResult InvoiceSend::Run(bool sendItems, const QString& dateFormat)
{
    using invoicesend::fieldOf;
    using invoicesend::text;
    TransactionGuard transaction(data_);
    invoicesend::SendRun run(data_, host_);
    OpenControl(run.control);
    const SendKind& kind = SendKinds::Invoices();
    if (fieldOf(run.control, u"kqappostseq"_s).AsInteger() >= LastSequence)
        throw ESendRefused(QStringLiteral("Invoices cannot be sent: the payables send sequence has reached %1, "
                                          "the last number an invoice can be marked with.")
                               .arg(LastSequence));
    run.file.dateFormat = dateFormat;
    run.file.useUnits = fieldOf(run.control, u"useunits"_s).AsBoolean();
    run.file.sendItems = sendItems;
    run.file.taxInUse = host_.tax != nullptr;
    if (host_.jobCost != nullptr)
        run.file.keepsUnits = [&run](const QString& costCode, const QString& category) {
            return run.keepsUnits(costCode, category);
        };
    if (host_.tax != nullptr)
        run.file.taxRate = [&run](const QString& type) { return run.taxRate(type); };

    InvoiceSendResult result;
    result.sequence = RaiseSendSequence(run.control, kind);
    if (result.sequence > 1)
        invoicesend::RevalidatePreviousSend(run, result.sequence - 1, warn_);

    TtbTable& headers = run.headers;
    headers.SetIndexFieldNames(QStringLiteral("postedtokq"));
    headers.SetRange({ false }, { false });
    const int count = headers.RecordCount();
    std::vector<qint64> sent;
    int done = 0;
    for (headers.First(); !headers.Eof(); headers.Next()) {
        if (invoicesend::SendInvoice(run, result))
            sent.push_back(headers.ClaimCurrentForTransaction());
        if (progress_)
            progress_(++done, count);
    }
    // Each invoice's range replaces the one before; cancelling each would
    // seek the line table once more per invoice.
    run.lines.CancelRange();
    headers.CancelRange();
    MarkRows(run.headerStore, sent, { { u"postingsequence"_s, result.sequence }, { u"postedtokq"_s, true } });
    result.sent = int(sent.size());
    transaction.Commit();
    return result;
}
