/*
 * Posts a receipt: it checks it, writes the results in one transaction, and after the commit hands
 * over the change orders that follow from it. PostReceipt drives the run. CheckBeforePosting
 * builds the working tables, sets their ranges on this receipt and totals its lines, and the
 * writing steps rely on all three. WriteTransaction updates orders and return authorities first,
 * then writes invoices and stock, and marks the header posted last. What the orders call for is
 * collected in changeOrders_ and unitRateOrders_ during the transaction and used by AfterCommit
 * once nothing can be rolled back.
 */
#include "receiving/ReceiptPosting.h"

#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/PostingFlags.h"
#include "data/Proration.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UKQTXDM.h"
#include "orders/ChangeOrderRecords.h"
#include "maintenance/StoreTables.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Database.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Filter.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DialogService.h"
#include "receiving/AltVendorInvoiceHeader.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptLocks.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/ReceiptStock.h"
#include "receiving/ReceiptWorkingFields.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::add;
using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Copies through the field's general Value, so the same helper serves text, dates and amounts.
void postingCopy(TDataSet& to, const char* toField, const TDataSet& from, const char* fromField)
{
    fieldOf(to, toField).SetValue(fieldOf(from, fromField).Value());
}

// Whether the host has the vendor, in its key form: numeric codes are
// right-justified there, so a trimmed code would miss them.
bool postingFindVendor(const QString& vendor) { return HostVendorExists(FormatVendor(vendor)); }

// The value received of the receipt's lines (those the table shows), after
// checking that the item master holds every line's item (the first line in
// order that names a missing one is refused). The columns the check needs,
// not whole records, and each item by its key alone: a receipt has
// thousands of lines.
double postingLineTotalWithItemsOnFile(TtbDatabase& database, TtbTable& lines)
{
    const StoreTable items = FindStoreTable(database, QStringLiteral("itmmastr"));
    db::SqlStatement& findItem = items.keyRange(QStringLiteral("1"), { QStringLiteral("itemcode") });
    const TFieldColumns read = lines.ReadFieldColumns({ "itemcode", "valuereceived", "receiptlineno" });
    double total = 0;
    for (int row = 0; row < read.RecordCount(); ++row) {
        const QString item = read.Value(row, 0).toString().trimmed();
        // A line without an item skips the check, but its value still counts in the total.
        if (!item.isEmpty()) {
            // One prepared statement serves all the lines, so each look-up gets its own scope and
            // binds its own item code.
            db::StatementScope find(findItem);
            find->bind(1, items.stored(QStringLiteral("itemcode"), item));
            if (!find->step())
                throw Exception(ReceiptStock::MissingItemMessage(read.Value(row, 2).toLongLong(), item));
        }
        total += read.AsFloat(row, 1);
    }
    return total;
}

// Gives 0 when the tax module is absent or the type is not on file. The row's prorated tax then
// comes to 0, and the last row of the line takes up the difference in WriteInvoiceTax. The table
// is left open for the rows that follow.
double postingTaxTypeRate(const QString& type)
{
    if (KQTXDM == nullptr)
        return 0;
    TtbTable& types = KQTXDM->TaxType;
    if (!types.Active())
        types.Open();
    return types.FindKey({ type.trimmed() }) ? types.FieldByName(QStringLiteral("TRATE")).AsFloat() : 0.0;
}

}

// --- the change-order hand-over ------------------------------------------------------

void RecordingChangeOrderHandOver::GenerateChangeOrders(
    const std::vector<ChangeOrderCandidate>& orders, const QDate& coDate, bool showForm)
{
    // Nothing is generated here. The arguments of each call are kept in call order, so whoever
    // holds this object can read afterwards what posting asked for.
    generations.push_back({ orders, coDate, showForm });
}

void RecordingChangeOrderHandOver::CompleteUnitRateOrder(const QString& order)
{
    completedUnitRateOrders << order;
}

void RecordingChangeOrderHandOver::UnitRateChangeOrders(const QStringList& orders)
{
    unitRateRuns.push_back(orders);
}

// --- arithmetic -----------------------------------------------------------------------

std::vector<double> AddonShares(const std::vector<double>& weights, double amount)
{
    // The result is read by position: CreateAltVendorInvoice takes shares[at] for the line that
    // gave weights[at], so the order of the weights must be kept.
    return ProrateToCents(weights, amount);
}

// Splits the tax on a prorated amount in the proportion of the row's actual and liability tax.
// With 200 prorated at rate 10, actual 6 and liability 2, the tax is 20.00, of which 5.00 is
// liability and 15.00 actual.
ProrateTaxSplit SplitProrateTax(double prorateAmount, double rate, double actualTax, double liabilityTax)
{
    const double whole = actualTax + liabilityTax;
    // Guards the division below. Two zeros come back as zeros, and amounts that cancel out come
    // back unchanged.
    if (whole == 0)
        return { actualTax, liabilityTax };
    const double amount = RoundCents(prorateAmount * rate / 100);
    const double liability = RoundCents(amount * liabilityTax / whole);
    // The actual part is what remains, not a rounding of its own, so the two always add up to the
    // amount. With 10.01 shared 1 to 2, liability is 6.67 and actual 3.34.
    return { RoundCents(amount - liability), liability };
}

// Sets the confirmed figures to the received ones. WriteInvoice calls it before the invoice line
// is written, because that line takes its quantity and rate from the confirmed fields. The line
// must already be in edit.
void ConfirmReceiptLineAsReceived(TDataSet& line)
{
    const double quantity = number(line, "qtyreceived");
    const double value = number(line, "valuereceived");
    fieldOf(line, "confirmedqty").SetAsFloat(quantity);
    // The line's own rate wins. Without one it is worked out from the value: 4 received for 50.00
    // gives 12.5. When both rate and quantity are 0, confirmedrate keeps what it held.
    if (const double rate = number(line, "recrate"); rate != 0)
        fieldOf(line, "confirmedrate").SetAsFloat(rate);
    else if (quantity != 0)
        fieldOf(line, "confirmedrate").SetAsFloat(value / quantity);
    fieldOf(line, "confirmedvalue").SetAsFloat(value);
    fieldOf(line, "confirmed").SetAsBoolean(true);
}

// Each pair names the invoice line's field first and the receipt line's field second;
// WriteInvoiceLine depends on that order. Quantity and rate come from the confirmed fields, the
// value from valuereceived. The tax is not in the list because it is the sum of two receipt
// fields.
const std::vector<std::pair<const char*, const char*>>& InvoiceLineCopiedFields()
{
    static const std::vector<std::pair<const char*, const char*>> copied {
        { "receiptlineno", "receiptlineno" }, { "ponumber", "ponumber" }, { "poline", "poline" },
        { "polineno", "polineno" }, { "qtyreceived", "confirmedqty" }, { "valuereceived", "valuereceived" },
        { "rate", "confirmedrate" }, { "uom", "recuom" }, { "convfact", "recconvfact" },
        { "qtyinsum", "recqtyinsum" }, { "job", "job" }, { "extra", "extra" }, { "costcode", "costcode" },
        { "category", "category" }, { "location", "location" }, { "itemcode", "itemcode" },
        { "SupplierItemCode", "SupplierItemCode" }, { "equipment", "equipment" },
        { "equipcostcode", "equipcostcode" }, { "eqodometer", "eqodometer" }, { "emWOID", "emWoID" },
        { "glaccount", "glaccount" }, { "taxgroup", "taxgroup" }, { "description", "description" },
        { "recprorate", "prorateamount" }, { "recadsupprorate", "altsupprorate" },
        { "retention", "retentionamt" }, { "approvalid", "approvalid" }
    };
    return copied;
}

// Discount and tax must have the sign of the receipt's value or be 0. A value of 100 with a
// discount of -5 is refused, a value of -100 with the same discount passes, and a value of 0
// passes with either sign.
void CheckInvoiceSigns(double recValue, double discount, double tax)
{
    if (recValue > 0 && discount < 0)
        throw Exception(QStringLiteral("Discount can not be negative for a receipt that is positive."));
    if (recValue < 0 && discount > 0)
        throw Exception(QStringLiteral("Discount can not be positive for a receipt that is negative."));
    if (recValue > 0 && tax < 0)
        throw Exception(QStringLiteral("Tax can not be negative for a receipt that is positive."));
    if (recValue < 0 && tax > 0)
        throw Exception(QStringLiteral("Tax can not be positive for a receipt that is negative."));
}

namespace {

// The key contains the base name of the running program, so a program under another file name
// keeps its own setting.
QString postDialogKey()
{
    return QStringLiteral("\\Software\\Quorvel\\")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        + QStringLiteral("\\PORecPost");
}

}

int DefaultPostDocumentType()
{
    TRegistry registry;
    // 2 stands for a delivery docket in the registry, so a missing key, a missing value or an
    // unreadable one leads to a docket.
    int saved = 2;
    if (registry.OpenKeyReadOnly(postDialogKey()) && registry.ValueExists(QStringLiteral("DocType"))) {
        try {
            saved = registry.ReadInteger(QStringLiteral("DocType"));
        } catch (const ERegistryException&) {
            // A value that is not a number counts as never set.
        }
    }
    // Only a saved 1 means an invoice; any other number is taken as a docket.
    return saved - 1 == 0 ? ReceiptType::InvoiceReceipt : ReceiptType::DeliveryDocket;
}

// Stores 1 or 2, the coding DefaultPostDocumentType reads, not the ReceiptType value itself. If
// the key cannot be opened or created, the choice is dropped without a message.
void SavePostDocumentType(int type)
{
    TRegistry registry;
    if (registry.OpenKey(postDialogKey(), true))
        registry.WriteInteger(QStringLiteral("DocType"), type == ReceiptType::InvoiceReceipt ? 1 : 2);
}

// --- posting ------------------------------------------------------------------------------

struct ReceiptPosting::Tables {
    // An order line as committed (lines of uncommitted change orders left out),
    // as posting reads it: the few columns it needs, not the whole wide row, for
    // a receipt may hold hundreds of orders and thousands of lines.
    struct PostedOrderLine {
        qint64 number = 0; // polineno
        qint64 line = 0; // poline
        double revisedValue = 0; // revextendedvalue
        double valueReceived = 0;
        double unitsOrdered = 0; // unitsinsum
        double unitsReceived = 0; // unitsrecinsum
        bool completed = false;
        bool hasAccount = false; // glaccount not blank
    };

    // Reads an order's committed lines in the order a range on
    // ponumber;polineno walks them.
    class OrderLinesAsCommitted final {
    public:
        // The filter is compiled against the order line table's own field definitions: a name the
        // table does not have is answered with nullopt.
        explicit OrderLinesAsCommitted(TtbDatabase& database)
            : lines_(FindStoreTable(database, QStringLiteral("podetail")))
            , committed_(db::compileFilter(
                  orders::CommittedOrderLinesFilter(),
                  [this](const QString& name) -> std::optional<FieldDef> {
                      const FieldDef* field = lines_.file->def.findField(name);
                      return field == nullptr ? std::nullopt : std::optional<FieldDef>(*field);
                  },
                  false, false))
            , read_(lines_.sql().cached(selectText()))
        {
        }

        // Gives an empty list for an order without committed lines. The values are copied out, so
        // the caller may walk them while other statements run.
        std::vector<PostedOrderLine> Of(const QString& order) const
        {
            std::vector<PostedOrderLine> lines;
            db::StatementScope read(read_);
            read->bind(1, lines_.stored(QStringLiteral("ponumber"), order));
            // Parameter 1 is the order number, so the filter's first parameter, index 0, is bound
            // as 2.
            for (int i = 0; i < committed_.params.size(); ++i)
                read->bind(i + 2, committed_.params[i]);
            while (read->step()) {
                int bytes = 0;
                const char* account = read->columnText(7, &bytes);
                // The columns are read by their place in selectText's SELECT list, and the values
                // fill PostedOrderLine in the order its members are declared. A column added or
                // moved must be changed in all three places.
                lines.push_back({ read->columnInt(0), read->columnInt(1), read->columnDouble(2),
                    read->columnDouble(3), read->columnDouble(4), read->columnDouble(5), read->columnInt(6) != 0,
                    !QString::fromUtf8(account, bytes).trimmed().isEmpty() });
            }
            return lines;
        }

    private:
        // The filter's own parameters follow the order's number.
        QString selectText() const
        {
            // The number is compared without regard to case, and the record id at the end gives
            // lines with the same polineno a fixed order.
            return QStringLiteral(
                "SELECT polineno, poline, revextendedvalue, valuereceived, "
                "unitsinsum, unitsrecinsum, completed, glaccount FROM %1 WHERE ponumber = ?1 "
                "COLLATE NOCASE AND %2 ORDER BY ponumber COLLATE NOCASE, polineno, %3")
                .arg(lines_.table, committed_.sql, db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)));
        }

        // The members are initialised in this order, which matters: the filter looks up fields
        // through lines_, and the statement's text needs both lines_ and committed_. read_ refers
        // to a cached statement that this object does not own.
        StoreTable lines_;
        db::SqlCondition committed_;
        db::SqlStatement& read_;
    };

    explicit Tables(TtbDatabase& database)
        : orders(&database)
        , orderLines(database)
        , returns(&database)
        , returnLines(&database)
        , invoices(&database)
        , invoiceDocuments(&database)
        , lines(&database)
        , taxRows(&database)
        , invoiceTax(&database)
        , addons(&database)
        , alternateLines(&database)
        , stock(*QZDM)
    {
        // The last argument names the key the table is walked and searched by. Ranges and FindKey
        // calls further on pass their values in that order, such as supplier and then invoice
        // number for apinhead.
        OpenReceiptTable(orders, "poheader", "ponumber");
        OpenReceiptTable(returns, "raheader", "ranumber");
        OpenReceiptTable(returnLines, "radetail", "ranumber");
        OpenReceiptTable(invoices, "apinhead", "supplier;invoiceno");
        OpenReceiptTable(invoiceDocuments, "apindetail", nullptr);
        OpenReceiptTable(lines, "rectrans", "recnumber;polineno");
        OpenReceiptTable(taxRows, "rectax", "RecLineNo");
        OpenReceiptTable(invoiceTax, "invtax", nullptr);
        OpenReceiptTable(addons, "recaddchg", "receiptno");
        OpenReceiptTable(alternateLines, "apintrans", nullptr);
    }
    TtbTable orders;
    OrderLinesAsCommitted orderLines;
    TtbTable returns, returnLines, invoices, invoiceDocuments, lines, taxRows, invoiceTax, addons,
        alternateLines;
    ReceiptStock stock;
};

ReceiptPosting::ReceiptPosting(PORecData& data, ChangeOrderHandOver& handOver)
    : data_(data)
    , handOver_(handOver)
{
    // Held as a member that can be assigned, so another way of answering can replace the dialog.
    // No is the default button, so a hasty Enter does not complete an order.
    AskUnitRateComplete = [](const QString& question) {
        return dialogs().ask(MessageKind::Confirmation, question, DialogButton::Yes | DialogButton::No,
                   DialogButton::No)
            == DialogButton::Yes;
    };
}

// Defined here, where Tables is a complete type, because destroying tables_ needs its full
// definition.
ReceiptPosting::~ReceiptPosting() = default;

// Returns Stopped when the user declines or a zero-value invoice is refused, RolledBack when the
// transaction failed, and Posted after the commit. Failed checks leave as exceptions before the
// transaction starts.
ReceiptPosting::Outcome ReceiptPosting::PostReceipt()
{
    // PostOrder appends to both lists. Without clearing them, a second posting would hand over the
    // orders of the one before, or of one that was rolled back.
    changeOrders_.clear();
    unitRateOrders_.clear();
    if (!CheckBeforePosting())
        return Outcome::Stopped;
    Progress(5);
    const QString receiptNumber = data_.ReceiptNumber();
    const TtbTable& header = data_.RecHeader;
    // Keeps the values that the stock step, the tax columns and AfterCommit need, so they do not
    // depend on the header still standing on this receipt.
    receipt_ = { receiptNumber, text(header, "supplier"), text(header, "reference"),
        fieldOf(header, "recdate").AsDate() };
    documentTypes_.clear();
    bool committed = false;
    // Cancel on a held record's question ends the posting as a failure
    // whose question was its message.
    bool cancelled = false;
    try {
        WriteTransaction();
        committed = true;
    } catch (const Exception&) {
    } catch (const EAbort&) {
        cancelled = true;
    }
    if (!committed) {
        // A failure leaves WriteTransaction before it lowers this flag itself, so it is lowered
        // here.
        data_.ReceiptPostingActive = false;
        {
            // The views still hold what the rolled-back transaction wrote (a
            // failing commit comes after the header was marked posted and left
            // the pending list). They are read again with the order lines'
            // refill held off: refilled from those views it would write their
            // working fields outside any transaction; read again they hold
            // what the rollback restored, and nothing needs writing.
            const ScopedFlag refillHeldOff(data_.ReceiptPostingActive);
            // The claim goes whatever happened, so the receipt never stays held.
            UnlockReceipt(receiptNumber);
            orders::RereadAllAfterRollback({ &data_.RecHeader, &data_.APINTran, &data_.RecDetail, &data_.RecTrans,
                &data_.PODetail, &data_.RADetail });
        }
        if (!cancelled)
            dialogs().error(PostingRolledBackMessage());
        return Outcome::RolledBack;
    }
    Committed();
    // Before any message: a program closed at the message still wrote them.
    QString unsettled;
    try {
        // WriteInvoiceLine only records work order costs as owed, inside the transaction; they are
        // settled here, after the commit. A failure cannot undo the receipt, so its text is kept
        // and shown after the success message.
        SettleOwedWorkOrderCostsOrThrow(QZDM->KQDATA);
    } catch (const Exception& failure) {
        unsettled = failure.message();
    }
    data_.RecHeader.Refresh();
    dialogs().showMessage(QStringLiteral("Receipt Posted Successfully"));
    if (!unsettled.isEmpty())
        dialogs().error(unsettled);
    if (summaryVendorInvoice_)
        dialogs().warning(
            QStringLiteral("Some additional vendor invoices were created for summary vendors.\r"
                           "These will need to be posted through the invoice entry screen before "
                           "they transfer to Accounts Payable."));
    // A claim that cannot be released must not cost the committed receipt
    // its change orders: its failure is reported after them.
    std::exception_ptr unlockFailure;
    try {
        UnlockReceipt(receiptNumber);
    } catch (const Exception&) {
        unlockFailure = std::current_exception();
    }
    AfterCommit();
    // The caller then gets the exception instead of Posted, although the receipt is committed and
    // its change orders have been handed over.
    if (unlockFailure)
        std::rethrow_exception(unlockFailure);
    return Outcome::Posted;
}

// Refuses with an exception when the data does not allow posting, and returns false when the user
// backs out. On the way it prepares what the transaction uses: the tables, the ranges on addons
// and lines, lineTotal_, receivedOnReceipt_ and the two flags on returns and summary vendors.
bool ReceiptPosting::CheckBeforePosting()
{
    // A header still being edited is stored first, so the checks below and the invoice work from
    // the values on the screen.
    TtbTable& header = data_.RecHeader;
    if (editing(header))
        header.Post();
    if (GFDM != nullptr
        && (PostingFlagSet(*GFDM, PostingFlag::SendOrders)
            || PostingFlagSet(*GFDM, PostingFlag::SendInvoices)))
        throw Exception(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
    if (text(header, "reference").trimmed().isEmpty())
        throw Exception(QStringLiteral("Del Docket/Invoice field must not be blank"));
    tables_ = std::make_unique<Tables>(QZDM->KQDATA);
    // These pointers lead to fields of the line table inside the Tables object just replaced, so
    // they must go with it. WriteInvoiceLine fills them again at the first line.
    invoiceLineCopies_.clear();
    const QString receiptNumber = data_.ReceiptNumber();
    // Needs the tables created above, and leaves in receivedOnReceipt_ the amount per order that
    // PostOrder adds to the order.
    CheckOrderLinesAgree();
    const int type = fieldOf(header, "type").AsInteger();
    const double value = number(header, "recvalue");

    returnOnlyWithoutValue_ = false;
    if (value == 0) {
        TtbTable documents(&QZDM->KQDATA);
        OpenTableOn(documents, "recdetail", "recnumber");
        documents.SetRange({ receiptNumber }, { receiptNumber });
        // A receipt without documents does not count as one made up of returns.
        bool allReturns = !documents.IsEmpty();
        for (documents.First(); !documents.Eof(); documents.Next())
            allReturns = allReturns && fieldOf(documents, "potype").AsInteger() == kReturnAuthorityDocument;
        returnOnlyWithoutValue_ = allReturns;
        if (type == ReceiptType::InvoiceReceipt) {
            // The answer is not used: either button stops the posting, since an invoice cannot be
            // made from a zero value.
            dialogs().ask(MessageKind::Warning,
                QStringLiteral("This receipt has a zero value and cannot be posted as an invoice."),
                DialogButton::Ok | DialogButton::Cancel);
            return false;
        }
        if (!dialogs().confirmOkCancel(
                QStringLiteral("This receipt has a zero value.Do you want to continue?")))
            return false;
    }
    if (type == ReceiptType::InvoiceReceipt
        && !dialogs().confirmOkCancel(
            QStringLiteral("Select OK to create an invoice from this receipt.\r"
                           "The invoice will be transferred to Accounts Payable the "
                           "next time you send invoices to accounting")))
        return false;
    if (type == ReceiptType::DeliveryDocket
        && !dialogs().confirmOkCancel(QStringLiteral(
            "This receipt must now be invoiced and confirmed before it can be sent to Accounts Payable.")))
        return false;

    summaryVendorInvoice_ = false;
    double prorated = 0;
    TtbTable& addons = tables_->addons;
    // The range stays set after this loop. WriteTransaction and its second walk over the addons
    // rely on it.
    addons.SetRange({ receiptNumber }, { receiptNumber });
    for (addons.First(); !addons.Eof(); addons.Next()) {
        const QString vendor = text(addons, "altsupcode");
        const QString invoice = text(addons, "altsupinvoice");
        // An addon with both a vendor and an invoice number becomes an invoice of its own in
        // CreateAltVendorInvoice, so that invoice must not exist yet. Checking here refuses the
        // receipt before anything is written.
        if (!vendor.trimmed().isEmpty() && !invoice.trimmed().isEmpty()) {
            if (tables_->invoices.FindKey({ vendor.trimmed(), invoice.trimmed() }))
                throw Exception(
                    QStringLiteral(
                        "One of the addons on this receipt is for an alternative suppliers invoice "
                        "that already exists.\rThis receipt cannot be posted while this situation "
                        "exists.\rPlease find the addon for Vendor ")
                    + vendor.trimmed() + QStringLiteral(" Invoice Number ") + invoice
                    + QStringLiteral(" and correct it."));
            if (HostVendorIsSummary(FormatVendor(vendor)))
                summaryVendorInvoice_ = true;
        } else if (fieldOf(addons, "addchgprorate").AsInteger() == 1) {
            prorated += number(addons, "addchgamt");
        }
    }
    // Refuses a receipt whose whole value is prorated addons, for example a value of 150.00 with
    // 150.00 prorated, as no line value is left to carry them. The comparison allows half a cent
    // for inexact doubles. The first test lets a zero-value receipt without addons through.
    if (prorated != 0 && std::abs(prorated - value) < 0.005 && !returnOnlyWithoutValue_)
        throw Exception(QStringLiteral(
            "The only costs on this receipt are prorated addons.  The receipt can not be posted."));

    // One shared lock for the look-up of every line's item, not one each.
    const ReadGuard reading(QZDM->KQDATA);
    // This range also stays set: the stock, invoice and alternative vendor walks go over the same
    // table and see just this receipt's lines.
    tables_->lines.SetRange({ receiptNumber }, { receiptNumber });
    lineTotal_ = postingLineTotalWithItemsOnFile(QZDM->KQDATA, tables_->lines);
    return true;
}

// Writes the whole posting or nothing: an exception on the way leaves the transaction uncommitted,
// and PostReceipt then restores the views.
void ReceiptPosting::WriteTransaction()
{
    // The line counters stay open while the lines draw their numbers: a
    // table closed inside the transaction gives up its share of the
    // transaction's record claims one by one, which grows with every line.
    const TableScope counters(QZDM->APCtl);
    TransactionGuard transaction(QZDM->KQDATA);
    data_.ReceiptPostingActive = true;
    // Comes before any stock is posted, because it fills documentTypes_ and tells the stock step
    // what each order line had on order.
    PostDocuments();
    Progress(10);

    TtbTable& lines = tables_->lines;
    ownProrated_ = 0;
    TtbTable& addons = tables_->addons;
    for (addons.First(); !addons.Eof(); addons.Next()) {
        const bool alternate = !text(addons, "altsupcode").trimmed().isEmpty();
        // Prorated addons without another vendor belong to the receipt's own supplier, and
        // WriteInvoice adds them to that invoice's value. An addon with a vendor is left out of
        // this sum.
        if (fieldOf(addons, "addchgprorate").AsInteger() == 1 && !alternate)
            ownProrated_ += number(addons, "addchgamt");
        if (alternate && !text(addons, "altsupinvoice").trimmed().isEmpty())
            CreateAltVendorInvoice(addons);
    }
    Progress(25);

    TtbTable& header = data_.RecHeader;
    const int type = fieldOf(header, "type").AsInteger();
    if (type == ReceiptType::InvoiceReceipt && !returnOnlyWithoutValue_) {
        WriteInvoice();
    } else {
        Progress(65);
        // A docket gets no invoice, so its lines just move stock. They are invoiced later.
        for (lines.First(); !lines.Eof(); lines.Next())
            PostStock(lines);
    }
    // The numbers drawn per line are stored before the header is: a failure
    // storing them is then one like any other write's, before the receipt
    // leaves the pending list.
    QZDM->InvoiceLineNumbers.Store();
    QZDM->CostLayerNumbers.Store();
    header.Edit();
    // A receipt of returns without value has nothing that could be invoiced later, so it must not
    // stay a delivery docket.
    if (type != ReceiptType::InvoiceReceipt && returnOnlyWithoutValue_)
        fieldOf(header, "type").SetAsInteger(ReceiptType::NothingToInvoice);
    fieldOf(header, "posted").SetAsBoolean(true);
    header.Post();
    Progress(100);
    data_.ReceiptPostingActive = false;
    // Must remain the last step: whatever throws before it still rolls the whole posting back.
    transaction.Commit();
}

void ReceiptPosting::PostDocuments()
{
    TtbTable documents(&QZDM->KQDATA);
    OpenReceiptTable(documents, "recdetail", "recnumber;ponumber");
    const QString receiptNumber = data_.ReceiptNumber();
    documents.SetRange({ receiptNumber }, { receiptNumber });
    for (documents.First(); !documents.Eof(); documents.Next()) {
        // The key is trimmed and in capitals; PostStock looks the type up in the same form, so
        // spacing or case in a line's order number does not matter.
        documentTypes_.insert(
            text(documents, "ponumber").trimmed().toUpper(), fieldOf(documents, "potype").AsInteger());
        if (fieldOf(documents, "potype").AsInteger() == kReturnAuthorityDocument)
            PostReturnAuthority(documents);
        else
            PostOrder(documents);
    }
}

// Brings an order's status, received amount and claim number up to date, and notes whether it
// needs a change order. The claim number is raised by one on the order and copied to the receipt's
// document, which ties this receipt to that claim.
void ReceiptPosting::PostOrder(TDataSet& document)
{
    const QString documentNumber = text(document, "ponumber").trimmed();
    const bool unitRateDocument = fieldOf(document, "potype").AsInteger() == orders::OrderType::UnitRate;
    bool complete = true;
    double difference = 0;
    // What this receipt's own lines of the order hold, never the order lines'
    // working fields: they show whichever receipt was shown last.
    const double thisReceipt = receivedOnReceipt_.value(documentNumber.toUpper());
    for (const Tables::PostedOrderLine& line : tables_->orderLines.Of(documentNumber)) {
        // Positive when less was received than ordered. Lines of 100 received for 90 and 50
        // received for 55 give 10 and -5: a difference of 5 for most orders, but -5 for a
        // unit-rate document.
        const double d = line.revisedValue - line.valueReceived;
        // A unit-rate order counts only what was received beyond a line's value.
        if (!unitRateDocument || d < 0)
            difference += d;
        // The stock step then knows what the line still had on order.
        tables_->stock.KnowOrderLine(documentNumber, line.number, line.unitsOrdered, line.unitsReceived);
        // A line without an account never holds the order open; one with an account must be marked
        // completed.
        if (!line.completed && line.hasAccount)
            complete = false;
    }
    // By documentNumber among all orders: another receipt may have completed it meanwhile.
    TtbTable& orders = tables_->orders;
    if (!orders.FindKey({ documentNumber }))
        return;
    const int orderType = orders::OrderTypeOf(text(orders, "potype"));
    // A blanket order stays open while its revised amount is more than a cent below the blanket
    // amount, even if its lines are completed: 1000 against 400 stays open, 1000 against 1000 may
    // close.
    if (orderType == orders::OrderType::Blanket
        && number(orders, "blanketamt") - 0.01 > number(orders, "porevisedamt"))
        complete = false;
    orders.Edit();
    // 5 marks the order as completely received, 4 as received in part.
    fieldOf(orders, "postatus").SetAsInteger(complete ? 5 : 4);
    const bool qualifies = (orderType == orders::OrderType::PurchaseOrder && data_.AutoCOPO)
        || (orderType == orders::OrderType::Subcontract && data_.AutoCOSub);
    // A change order is made just for a completed order whose difference reaches MinCOValue in
    // either direction. The sign is turned because the order must move towards what was received:
    // 100 ordered and 90 received gives -10.
    if (qualifies && complete && difference != 0
        && (difference >= data_.MinCOValue || difference <= -data_.MinCOValue))
        changeOrders_.push_back({ documentNumber, RoundCents(-difference) });
    if (orderType == orders::OrderType::UnitRate && difference != 0)
        unitRateOrders_ << documentNumber;
    add(orders, "poreceivedamount", thisReceipt);
    const qint64 claim = fieldOf(orders, "claimid").AsLargeInt() + 1;
    fieldOf(orders, "claimid").SetAsInteger(claim);
    orders.Post();
    document.Edit();
    fieldOf(document, "poclaimid").SetAsInteger(claim);
    document.Post();
}

// Compares, for each order on the receipt, what its order lines show as received with what the
// receipt lines hold, and throws at the first mismatch. It also sums the receipt lines per order
// for PostOrder. Return authorities are skipped.
void ReceiptPosting::CheckOrderLinesAgree()
{
    receivedOnReceipt_.clear();
    const QString receipt = data_.ReceiptNumber().trimmed();
    TtbTable documents(&QZDM->KQDATA);
    OpenReceiptTable(documents, "recdetail", "recnumber;ponumber");
    documents.SetRange({ receipt }, { receipt });
    std::map<QString, DocumentReceiptLines> receiptLines = ReadReceiptLinesByDocument(QZDM->KQDATA, receipt);
    for (documents.First(); !documents.Eof(); documents.Next()) {
        if (fieldOf(documents, "potype").AsInteger() == kReturnAuthorityDocument)
            continue;
        const QString order = text(documents, "ponumber").trimmed();
        // An order without receipt lines gets an empty set here, so each of its lines is compared
        // as 0 with 0.
        DocumentReceiptLines held = std::move(receiptLines[order.toUpper()]);
        double received = 0;
        for (const auto& entry : held)
            received += entry.second.value;
        receivedOnReceipt_.insert(order.toUpper(), received);
        for (const Tables::PostedOrderLine& line : tables_->orderLines.Of(order)) {
            // What this receipt shows on the line is what its window fills in
            // from its own lines. The order line's stored working fields are
            // no witness: another workstation's receipt of the same order
            // fills them with its own figures at any moment.
            const ReceiptLineHeld* shown = HeldFor(held, line.number);
            const double shownValue = shown == nullptr ? 0 : shown->value;
            // HeldFor gives one receipt line, while this covers each one with the same polineno.
            // An order line split over receipt lines of 40 and 60 shows one of them against a held
            // 100, and the receipt is refused.
            const auto [first, last] = held.equal_range(line.number);
            double lineHeld = 0;
            for (auto it = first; it != last; ++it)
                lineHeld += it->second.value;
            // What has been matched is removed, so the entries left after the loop belong to no
            // committed order line.
            held.erase(first, last);
            CheckLineAgrees(order, line.line, shownValue, lineHeld);
        }
        // A receipt line of an order line the order does not have (or no
        // longer has as committed) is on no order line at all.
        for (const auto& entry : held)
            CheckLineAgrees(order, entry.second.line, 0, entry.second.value);
    }
}

// Both amounts are rounded to cents before they are compared, so 10.004 agrees with 10.00 while
// 10.01 does not. Half a cent is allowed because rounded doubles may still differ in their last
// digits.
void ReceiptPosting::CheckLineAgrees(const QString& order, qint64 line, double shown, double held)
{
    if (std::abs(RoundCents(shown) - RoundCents(held)) < 0.005)
        return;
    throw Exception(QStringLiteral("Order ") + order + QStringLiteral(" line ") + QString::number(line)
        + QStringLiteral(" shows ") + QString::number(shown, 'f', 2)
        + QStringLiteral(" received on this receipt where its receipt lines hold ")
        + QString::number(held, 'f', 2) + QStringLiteral(".\rThe receipt cannot be posted."));
}

// Adds the credit and tax of the lines marked completedtt to the return authority and sets its
// status. Lines without an account do not hold it open.
void ReceiptPosting::PostReturnAuthority(TDataSet& document)
{
    const QString documentNumber = text(document, "ponumber").trimmed();
    bool complete = true;
    double credit = 0;
    double tax = 0;
    TtbTable& lines = tables_->returnLines;
    // There is no First here: the walk starts where SetRange leaves the table, on the first line
    // in the range.
    for (lines.SetRange({ documentNumber }, { documentNumber }); !lines.Eof(); lines.Next()) {
        if (!fieldOf(lines, "complete").AsBoolean() && !text(lines, "account").trimmed().isEmpty())
            complete = false;
        if (fieldOf(lines, "completedtt").AsBoolean()) {
            credit += number(lines, "credamount");
            tax += number(lines, "credtax");
        }
    }
    TtbTable& returns = tables_->returns;
    // Only the receipt's vendor's return authority of that number.
    if (!returns.FindKey({ documentNumber })
        || text(returns, "vendor").trimmed().compare(receipt_.vendor.trimmed(), Qt::CaseInsensitive) != 0)
        return;
    const int status = fieldOf(returns, "status").AsInteger();
    // Only statuses 2 to 4 are taken further. One that an earlier posting set to 5 is therefore
    // not credited again, while one left at 4 can receive more.
    if (status < 2 || status > 4)
        return;
    returns.Edit();
    fieldOf(returns, "status").SetAsInteger(complete ? 5 : 4);
    add(returns, "recamt", credit);
    add(returns, "rectaxamt", tax);
    returns.Post();
}

// Creates the invoice of another vendor for one addon and spreads the addon's amount over the
// receipt's lines. The header is stored first with its keys and dates, then the lines, and it is
// edited again at the end because its amount and tax are known only by then.
void ReceiptPosting::CreateAltVendorInvoice(const TDataSet& addon)
{
    const QString vendor = text(addon, "altsupcode");
    const QString invoice = text(addon, "altsupinvoice");
    TtbTable& invoices = tables_->invoices;
    invoices.Append();
    fieldOf(invoices, "supplier").SetAsString(vendor);
    fieldOf(invoices, "invoiceno").SetAsString(invoice);
    postingCopy(invoices, "invdate", addon, "altsupinvdate");
    postingCopy(invoices, "accountingdate", addon, "altsupacctdate");
    invoices.Post();

    TtbTable& lines = tables_->lines;
    // Weights are gathered in one walk and used in a second over the same table and range, so
    // position `at` means the same line in both. Nothing in between may change the lines or their
    // order.
    std::vector<double> weights;
    for (lines.First(); !lines.Eof(); lines.Next())
        weights.push_back(number(lines, "valuereceived"));
    const std::vector<double> shares = AddonShares(weights, number(addon, "addchgamt"));
    // The vendor's own tax column takes the tax of its lines.
    const bool liability = TaxLiabilityVendor(vendor);
    // Lines of their own table: the receipt window's would give them an approver.
    TtbTable& invoiceLines = tables_->alternateLines;
    double amount = 0;
    double tax = 0;
    size_t at = 0;
    for (lines.First(); !lines.Eof(); lines.Next(), ++at) {
        invoiceLines.Append();
        fieldOf(invoiceLines, "invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
        fieldOf(invoiceLines, "supplier").SetAsString(vendor);
        fieldOf(invoiceLines, "invoiceno").SetAsString(invoice);
        for (const char* name : { "job", "extra", "costcode", "category", "itemcode", "location", "equipment",
                 "equipcostcode", "glaccount", "taxgroup", "description" })
            postingCopy(invoiceLines, name, lines, name);
        // Keeps the receipt line's own value, the basis of the share; the share itself goes into
        // valuereceived.
        fieldOf(invoiceLines, "altsupprorate").SetAsFloat(weights[at]);
        // Lines of zero or negative value still get an invoice line, but no share and no tax, and
        // they add nothing to the invoice's totals.
        if (weights[at] > 0) {
            fieldOf(invoiceLines, "valuereceived").SetAsFloat(shares[at]);
            amount += shares[at];
            if (TaxInUse()) {
                // A tax group the host does not know counts as rate 0. A share of 30.00 at rate 10
                // gives 3.00 of tax, put in taxLB for a liability vendor and in taxAC for others;
                // the other column gets 0.
                const double rate = HostTaxGroupRate(text(lines, "taxgroup")).value_or(0);
                const double lineTax = RoundCents(shares[at] * rate / 100);
                fieldOf(invoiceLines, "tax").SetAsFloat(lineTax);
                fieldOf(invoiceLines, "taxLB").SetAsFloat(liability ? lineTax : 0.0);
                fieldOf(invoiceLines, "taxAC").SetAsFloat(liability ? 0.0 : lineTax);
                tax += lineTax;
            }
        }
        invoiceLines.Post();
    }
    invoices.Edit();
    FillAltVendorInvoiceHeader(invoices, amount, tax);
    // The invoice of a summary vendor, or of a vendor the host does not have, stays unposted. The
    // first case is what PostReceipt's closing warning is about.
    if (postingFindVendor(vendor) && !HostVendorIsSummary(FormatVendor(vendor)))
        fieldOf(invoices, "posted").SetAsBoolean(true);
    invoices.Post();
}

// Writes the supplier's invoice: its header, the record that links it to the receipt, and then one
// invoice line per receipt line. The header values come from the receipt, apart from recvalue.
void ReceiptPosting::WriteInvoice()
{
    TtbTable& header = data_.RecHeader;
    TtbTable& invoices = tables_->invoices;
    invoices.Append();
    postingCopy(invoices, "invoiceno", header, "reference");
    postingCopy(invoices, "supplier", header, "supplier");
    postingCopy(invoices, "invdate", header, "invoicedate");
    postingCopy(invoices, "accountingdate", header, "acctdate");
    postingCopy(invoices, "paymentdate", header, "paydate");
    postingCopy(invoices, "discountdate", header, "discdate");
    postingCopy(invoices, "datereceived", header, "recdate");
    postingCopy(invoices, "description", header, "invoicedesc");
    postingCopy(invoices, "discount", header, "discount");
    for (const char* name :
        { "vendorname", "vendoradd1", "vendoradd2", "vendorcity", "vendorstate", "vendorzip" })
        postingCopy(invoices, name, header, name);
    // Worked out from the lines and not copied from the header: lines of 100.00 and own prorated
    // addons of 10.00 give 110.00. Addons invoiced by other vendors are not in it.
    fieldOf(invoices, "recvalue").SetAsFloat(RoundCents(lineTotal_ + ownProrated_));
    postingCopy(invoices, "retention", header, "retentionamt");
    postingCopy(invoices, "tax", header, "taxamount");
    fieldOf(invoices, "posted").SetAsBoolean(true);
    invoices.Post();
    TtbTable& documents = tables_->invoiceDocuments;
    documents.Append();
    postingCopy(documents, "supplier", header, "supplier");
    postingCopy(documents, "invoiceno", header, "reference");
    postingCopy(documents, "receiptno", header, "recnumber");
    documents.Post();
    Progress(35);

    // Most lines have no split by tax type: the key alone tells, before a
    // range is set on a line's rows.
    const StoreTable taxRows = FindStoreTable(QZDM->KQDATA, QStringLiteral("rectax"));
    // WriteInvoiceTax runs this statement for each line, so it must be set before the walk starts.
    // LIMIT 1 is enough because just the presence of a row matters.
    taxRowsOfLine_ = &taxRows.sql().cached(
        QStringLiteral("SELECT 1 FROM %1 WHERE RecLineNo = ?1 LIMIT 1").arg(taxRows.table));
    TtbTable& lines = tables_->lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // The line is in edit while it is confirmed and its stock is posted, so the changes of
        // both steps can go into one write.
        lines.Edit();
        ConfirmReceiptLineAsReceived(lines);
        PostStock(lines);
        // Posts only if the stock step has left the line in edit. The line is stored before its
        // invoice line is made from it.
        if (editing(lines))
            lines.Post();
        // Each line's invoice line follows it at once: one walk over the lines.
        WriteInvoiceLine(lines);
    }
    Progress(65);
}

void ReceiptPosting::WriteInvoiceLine(TDataSet& line)
{
    TtbTable& header = data_.RecHeader;
    TtbTable& invoiceLine = data_.APINTran;
    invoiceLine.Append();
    postingCopy(invoiceLine, "invoiceno", header, "reference");
    postingCopy(invoiceLine, "supplier", header, "supplier");
    postingCopy(invoiceLine, "receiptno", header, "recnumber");
    if (invoiceLineCopies_.empty()) {
        // The fields are found once per posting: a receipt has many lines.
        for (const auto& [to, from] : InvoiceLineCopiedFields())
            invoiceLineCopies_.emplace_back(&fieldOf(invoiceLine, to), &fieldOf(line, from));
    }
    // Works on the receipt line the table stands on now: the pointers are to fields, not to
    // values, so they serve each line in turn.
    for (const auto& [to, from] : invoiceLineCopies_)
        to->SetValue(from->Value());
    // Set before WriteInvoiceTax, which measures its rest against it. A line tax of 12.50 and a
    // prorated tax of 1.25 give 13.75.
    fieldOf(invoiceLine, "tax")
        .SetAsFloat(RoundCurrency(number(line, "taxamount") + number(line, "proratetaxamt")));
    WriteInvoiceTax(line, invoiceLine);
    invoiceLine.Post();
    // The invoice line carries the receipt line's work order.
    if (!text(line, "emWoID").trimmed().isEmpty() && WorkOrderCostsInUse())
        OweWorkOrderCost(QZDM->KQDATA, InvoiceLineWorkOrderCost(invoiceLine));
}

// Divides the invoice line's tax between taxAC and taxLB. A line with rows by tax type gets an
// invtax row for each of them, and its two columns are their sums; a line without rows is divided
// from its own fields. The invoice line is in edit throughout and is posted by the caller.
void ReceiptPosting::WriteInvoiceTax(TDataSet& line, TtbTable& invoiceLine)
{
    const double prorateAmount = number(line, "prorateamount");
    const double prorateTax = number(line, "proratetaxamt");
    const bool liabilityVendor = TaxLiabilityVendor(receipt_.vendor);
    const qint64 receiptLine = fieldOf(line, "receiptlineno").AsLargeInt();
    bool split = false;
    {
        db::StatementScope any(*taxRowsOfLine_);
        any->bindInt(1, receiptLine);
        split = any->step();
    }
    if (!split) {
        // Without a split by tax type the line's own actual and liability tax
        // stand, and what they do not carry (the prorated tax, or the whole
        // tax of a line whose split was never made) goes to the vendor's column.
        double actual = number(line, "taxamountAC");
        double liability = number(line, "taxamountLB");
        // With a tax of 13.75, an actual tax of 12.50 and no liability tax, the rest is 1.25. It
        // goes to taxLB for a liability vendor and to taxAC otherwise, so the two columns add up
        // to the line's tax.
        const double rest = RoundCurrency(number(invoiceLine, "tax") - actual - liability);
        (liabilityVendor ? liability : actual) += rest;
        fieldOf(invoiceLine, "taxAC").SetAsFloat(actual);
        fieldOf(invoiceLine, "taxLB").SetAsFloat(liability);
        return;
    }
    TtbTable& rows = tables_->taxRows;
    rows.SetRange({ receiptLine }, { receiptLine });
    TtbTable& taxes = tables_->invoiceTax;
    double prorated = 0;
    double actualSum = 0;
    double liabilitySum = 0;
    for (; !rows.Eof(); rows.Next()) {
        taxes.Append();
        for (const char* name :
            { "ReceiptNo", "RecLineNo", "PoNumber", "TaxType", "ActualTax", "LiabilityTa" })
            postingCopy(taxes, name, rows, name);
        postingCopy(taxes, "invoicelineno", invoiceLine, "invoicelineno");
        postingCopy(taxes, "invoiceNo", invoiceLine, "invoiceno");
        postingCopy(taxes, "supplier", invoiceLine, "supplier");
        ProrateTaxSplit split;
        if (prorateTax != 0)
            split = SplitProrateTax(prorateAmount, postingTaxTypeRate(text(rows, "TaxType")),
                number(rows, "ActualTax"), number(rows, "LiabilityTa"));
        // The last row takes what the cents of the rows leave of the line's
        // prorated tax, in the vendor's column.
        const bool last = rows.MoveBy(1) == 0;
        if (!last)
            rows.MoveBy(-1);
        if (last && prorateTax != 0) {
            // With a prorated tax of 1.00 over three rows of 0.33 each, the last row finds 0.01
            // missing and becomes 0.34.
            const double difference = RoundCents(prorateTax - prorated - split.actual - split.liability);
            (liabilityVendor ? split.liability : split.actual) += difference;
        }
        fieldOf(taxes, "ProrateAC").SetAsFloat(split.actual);
        fieldOf(taxes, "ProrateLB").SetAsFloat(split.liability);
        taxes.Post();
        // Added after the correction, with the figures as stored. The sums below read the tax back
        // from the row just posted, so they match what invtax holds.
        prorated += split.actual + split.liability;
        actualSum += split.actual + number(taxes, "ActualTax");
        liabilitySum += split.liability + number(taxes, "LiabilityTa");
    }
    fieldOf(invoiceLine, "taxAC").SetAsFloat(RoundCurrency(actualSum));
    fieldOf(invoiceLine, "taxLB").SetAsFloat(RoundCurrency(liabilitySum));
}

// Leaves out lines without an item, as they have no stock. The line arrives in edit from
// WriteInvoice but not from the docket walk, so the stock step has to cope with both.
void ReceiptPosting::PostStock(TDataSet& line)
{
    if (text(line, "itemcode").trimmed().isEmpty())
        return;
    // A line whose order is not among the receipt's documents is treated as one of a purchase
    // order.
    const int potype
        = documentTypes_.value(text(line, "ponumber").trimmed().toUpper(), orders::OrderType::PurchaseOrder);
    tables_->stock.PostItemReceiptLine(line, receipt_, potype);
}

// Runs after the commit, so a failure here leaves the receipt posted. Change orders are handed
// over in one call, dated with the receipt's date.
void ReceiptPosting::AfterCommit()
{
    if (!changeOrders_.empty() && (data_.AutoCOPO || data_.AutoCOSub))
        handOver_.GenerateChangeOrders(changeOrders_, receipt_.recDate, data_.ShowCODlg);
    // The user is asked about each unit-rate order in turn, and one answered with Yes is completed
    // before the next question.
    for (const QString& order : unitRateOrders_)
        if (AskUnitRateComplete(QStringLiteral("Is unit rate order ") + order + QStringLiteral(" complete?")))
            handOver_.CompleteUnitRateOrder(order);
    // Passes on the whole list whatever the answers were, and after the questions, so the orders
    // just completed are already marked.
    if (!unitRateOrders_.isEmpty())
        handOver_.UnitRateChangeOrders(unitRateOrders_);
}
