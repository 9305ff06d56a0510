/*
 * Drives the entry of vendor invoices: header, linked receipts, lines, add-ons and totals, with
 * the view told what to show. SetUpTables ties the detail tables to the header, SetUpHandlers
 * attaches the checks to table and field events, and Open starts a new invoice. AddReceipt links
 * receipts, and RecalcTotals spreads add-ons over the lines and stores the totals. FieldEventsOff,
 * BatchUpdate and Posting make handlers stand back while the program itself writes. The lock on an
 * invoice is released through shownVendor_ and shownNumber_, which follow the header.
 */
#include "invoices/APInvData.h"

#include <vector>

#include "data/GridCaptions.h"
#include "data/LockHandler.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendorEntry.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "invoices/InvoiceConfirmation.h"
#include "invoices/InvoiceAddons.h"
#include "invoices/InvoiceLineRules.h"
#include "invoices/InvoiceRecords.h"
#include "invoices/InvoiceTotals.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "receiving/ReceiptTermsDates.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

}

// The order counts: the helpers take this object once its tables are bound, and SetUpHandlers then
// calls Attach on all three of them.
APInvData::APInvData(TtbDatabase& database, APInvView& view)
    : view_(view)
{
    SetUpTables(database);
    lineRules_ = std::make_unique<InvoiceLineRules>(*this);
    confirmation_ = std::make_unique<InvoiceConfirmation>(*this);
    addons_ = std::make_unique<InvoiceAddons>(*this);
    SetUpHandlers();
    AddVendor = [](const QString& vendor) { AddVendorInHost(vendor); };
}

APInvData::~APInvData() = default;

void APInvData::SetUpTables(TtbDatabase& database)
{
    const auto table = [&database](TtbTable& t, const char* name, const char* file) {
        t.SetDatabase(&database);
        t.Name = QLatin1String(name);
        t.SetTableName(QLatin1String(file));
    };
    // Master fields pair with index fields by position, so both lists need the same order. That is
    // why apintrans, ordered by invoiceno;supplier, names its master fields in that order too.
    const auto detail = [&](TtbTable& t, const char* name, const char* file, const char* indexFields,
                            TDataSource& master, const char* masterFields) {
        table(t, name, file);
        t.SetIndexFieldNames(QLatin1String(indexFields));
        t.SetMasterSource(&master);
        t.SetMasterFields(QLatin1String(masterFields));
    };
    table(APINHead, "APINHead", "apinhead");
    APINHead.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
    APINHead.AddCalculatedField(QStringLiteral("StatusText"), TFieldType::ftString, 20);
    APINHead.AddCalculatedField(QStringLiteral("GrandTotal"), TFieldType::ftFloat);
    APINHead.AddCalculatedField(QStringLiteral("HostVendorName"), TFieldType::ftString, 30);
    detail(APINDetail, "APINDetail", "apindetail", "supplier;invoiceno", dsAPINHead, "supplier;invoiceno");
    detail(APINTrans, "APINTrans", "apintrans", "invoiceno;supplier", dsAPINHead, "invoiceno;supplier");
    detail(APINAddons, "APINAddons", "apinaddchg", "supplier;invoiceno", dsAPINHead, "supplier;invoiceno");
    detail(APINAtch, "APINAtch", "apinatch", "supplier;invoiceno", dsAPINHead, "supplier;invoiceno");
    // The vendor's posted receipts still open for invoicing.
    detail(RecHeader, "RecHeader", "recheader", "supplier", dsAPINHead, "supplier");
    RecHeader.SetFilter(QStringLiteral("type = %1 and posted = true").arg(ReceiptType::DeliveryDocket));
    RecHeader.SetFiltered(true);
    table(RH2, "RH2", "recheader");
    table(RecTrans, "RecTrans", "rectrans");
    RecTrans.SetIndexFieldNames(QStringLiteral("recnumber;polineno"));
    table(INVTAX, "INVTAX", "invtax");
    INVTAX.SetIndexFieldNames(QStringLiteral("invoicelineno"));
    // APInvCheck and APInvList are further cursors on the header file. Searching them leaves
    // APINHead where it is, so no header scroll or pending insert is disturbed.
    table(APInvCheck, "APInvCheck", "apinhead");
    APInvCheck.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
    APInvCheck.SetReadOnly(true);
    table(APInvList, "APInvList", "apinhead");
    APInvList.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
    APInvList.SetReadOnly(true);
    APInvList.AddCalculatedField(QStringLiteral("StatusText"), TFieldType::ftString, 20);
    APInvList.OnCalcFields = [](TDataSet& list) {
        fieldOf(list, "StatusText")
            .SetAsString(InvoiceStatusText(text(list, "invoiceno"), fieldOf(list, "posted").AsBoolean(),
                fieldOf(list, "voided").AsBoolean()));
    };
    table(APCtl, "APCtl", "apctl");
}

void APInvData::SetUpHandlers()
{
    const auto handlers = [](TtbTable& t, const char* description, bool withDelete) {
        const auto handler = LockedRecordHandler(QLatin1String(description), false, false);
        t.OnPostError = handler;
        t.OnEditError = handler;
        if (withDelete)
            t.OnDeleteError = handler;
    };
    handlers(APINHead, "invoice header", true);
    handlers(APINDetail, "invoice detail", true);
    handlers(APINTrans, "invoice transaction", true);
    handlers(APINAddons, "invoice addon", true);
    handlers(RecHeader, "receipt header", false);
    handlers(RH2, "receipt header", false);
    handlers(RecTrans, "receipt transaction", true);
    GuardInvoiceTable(INVTAX, "invtax");
    // The counter's edit re-reads it, so a number is raised from the stored value.
    APCtl.OnPostError = LockedRecordHandler(QStringLiteral("control file"), false, false);
    APCtl.OnEditError = LockedRecordHandler(QStringLiteral("control file"), false, true);

    // The field handlers below are hung on field objects, so these are prepared here, before Open
    // opens the table.
    APINHead.PrepareFields();
    APINHead.OnNewRecord = [this](TDataSet& d) { APINHeadNewRecord(d); };
    APINHead.BeforeEdit = [this](TDataSet& d) { APINHeadBeforeEdit(d); };
    APINHead.BeforePost = [this](TDataSet& d) { APINHeadBeforePost(d); };
    APINHead.AfterPost = [this](TDataSet&) { view_.ShowInvoice(); };
    APINHead.AfterCancel = [this](TDataSet&) { view_.ShowInvoice(); };
    APINHead.BeforeDelete = [this](TDataSet& d) { APINHeadBeforeDelete(d); };
    APINHead.BeforeScroll = [this](TDataSet& d) { APINHeadBeforeScroll(d); };
    APINHead.AfterScroll = [this](TDataSet& d) { APINHeadAfterScroll(d); };
    APINHead.OnCalcFields = [this](TDataSet& d) { APINHeadCalcFields(d); };
    fieldOf(APINHead, "invoiceno").OnValidate = [this](TField& f) { invoicenoValidate(f); };
    fieldOf(APINHead, "supplier").OnValidate = [this](TField& f) { supplierValidate(f); };
    fieldOf(APINHead, "supplier").OnChange = [this](TField& f) { supplierChange(f); };
    fieldOf(APINHead, "invdate").OnChange = [this](TField& f) { invdateChange(f); };

    // Moving in the receipts list shows that receipt's lines, marked.
    APINDetail.AfterScroll = [this](TDataSet& receipts) {
        // Walks made by the program must not reload the receipt lines at each step, and while the
        // tables are being opened RecTrans may not be ready yet.
        if (FieldEventsOff || BatchUpdate || !RecTrans.Active())
            return;
        ShowReceiptLines(receipts.IsEmpty() ? QString() : text(receipts, "receiptno"));
        MarkLinesOnInvoice();
    };
    // Adding or removing a receipt link changes the invoice, so it is claimed before the link
    // table is touched.
    const auto lockFirst = [this](TDataSet&) { LockInvoice(); };
    APINDetail.BeforeInsert = lockFirst;
    APINDetail.BeforeDelete = lockFirst;
    addons_->Attach();
    lineRules_->Attach();
    confirmation_->Attach();
}

// --- opening and closing ------------------------------------------------------------------

void APInvData::Open()
{
    // New headers start with this date. It is today at first and then follows the last invoice
    // date entered, through invdateChange.
    RememberedInvoiceDate = QDate::currentDate();
    {
        const TableScope captions(QZDM->sysdesc);
        QZDM->sysdesc.First();
        DefaultUOMText = text(QZDM->sysdesc, "podefuom").trimmed();
    }
    for (TtbTable* t : { &APINHead, &APINDetail, &APINTrans, &APINAddons, &APINAtch, &RecHeader, &RH2,
             &RecTrans, &APInvCheck, &APInvList, &APCtl })
        t->Open();
    // INVTAX stays closed where tax is not in use, so code that reads it has to ask TaxInUse()
    // first.
    if (TaxInUse())
        INVTAX.Open();
    lineRules_->PrepareFields();
    PrepareOfferedLineFields(RecTrans, EntryGrid::RecTrans);
    // The receipt line columns the company's words do not name.
    const std::pair<const char*, const char*> captions[] = { { "ponumber", "Order" },
        { "Description", "Description" }, { "location", "Location" }, { "origpoqty", "Qty Ordered" },
        { "origpovalue", "Value Ordered" }, { "qtyreceived", "Qty Received" },
        { "valuereceived", "Value Received" }, { "confirmedqty", "Qty Confirmed" },
        { "confirmedrate", "Rate Confirmed" }, { "confirmedvalue", "Value Confirmed" },
        { "confirmedtaxamount", "Tax Confirmed" }, { "taxamount", "Tax" }, { "taxgroup", "Tax Group" },
        { "complete", "Complete" }, { "confirmed", "Confirmed" }, { "recnumber", "Receipt" },
        { "retentioncode", "Retainage Code" }, { "retentionamt", "Retainage" },
        { "retentionoverride", "Retainage Override" }, { "prorateamount", "Addon Amount" },
        { "altsupprorate", "Alt Vendor Addon" }, { "approvalid", "Approval ID" },
        { "SupplierItemCode", "Vendor Item" } };
    // A caption is set just where the label still equals the field name. A field taxgroup labelled
    // "taxgroup" becomes "Tax Group", while one already given another label keeps it. Fields the
    // table lacks are skipped.
    for (const auto& [name, caption] : captions)
        if (TField* field = RecTrans.FindField(QLatin1String(name));
            field != nullptr && field->DisplayLabel().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            field->SetDisplayLabel(QLatin1String(caption));
    ShowReceiptLines(QString());
    StartNewInvoice();
}

void APInvData::CloseDown()
{
    UnlockInvoice(shownVendor_, shownNumber_);
    if (APINHead.Active() && editing(APINHead)) {
        // A header without a vendor or number would be refused by APINHeadBeforePost, so it is
        // dropped instead of posted.
        if (Vendor().trimmed().isEmpty() || InvoiceNumber().trimmed().isEmpty())
            APINHead.Cancel();
        else
            APINHead.Post();
    }
}

// --- the invoice --------------------------------------------------------------------

QString APInvData::Vendor() const { return text(APINHead, "supplier"); }
QString APInvData::InvoiceNumber() const { return text(APINHead, "invoiceno"); }
bool APInvData::IsPosted() const { return fieldOf(APINHead, "posted").AsBoolean(); }

void APInvData::LockInvoice()
{
    // A header being inserted has no stored key to claim yet; APINHeadBeforePost claims it when it
    // is first posted. While Posting is set, the program's own writes skip the claim.
    if (Posting || APINHead.State() == TDataSetState::dsInsert)
        return;
    ::LockInvoice(Vendor(), InvoiceNumber());
}

// Posts a pending header if both parts of its key are filled. A half-filled one is left in its
// edit state for the caller to deal with.
void APInvData::PostPendingHeader()
{
    if (editing(APINHead) && !Vendor().trimmed().isEmpty() && !InvoiceNumber().trimmed().isEmpty())
        APINHead.Post();
}

void APInvData::StartNewInvoice()
{
    PostPendingHeader();
    // If a half-filled header is still pending, the table is not in browse state and no second
    // insert is started; the view simply returns to the number field.
    if (APINHead.State() == TDataSetState::dsBrowse) {
        newInvoicePending_ = true;
        APINHead.Insert();
    }
    Posting = false;
    view_.ShowInvoice();
    view_.FocusField(QStringLiteral("invoiceno"));
}

// Clears the way for a move to another invoice. A new header with vendor and number is posted, an
// incomplete one is cancelled. If the post is refused, the exception also stops the move. Edits to
// a stored header are not handled here.
void APInvData::SettleNewHeader()
{
    newInvoicePending_ = false;
    if (APINHead.State() != TDataSetState::dsInsert)
        return;
    if (Vendor().trimmed().isEmpty() || InvoiceNumber().trimmed().isEmpty())
        APINHead.Cancel();
    else
        APINHead.Post();
}

void APInvData::GoFirst()
{
    SettleNewHeader();
    APINHead.First();
}

void APInvData::GoPrior()
{
    SettleNewHeader();
    APINHead.Prior();
}

void APInvData::GoNext()
{
    SettleNewHeader();
    APINHead.Next();
}

void APInvData::GoLast()
{
    SettleNewHeader();
    APINHead.Last();
}

bool APInvData::GoToInvoice(const QString& vendor, const QString& invoiceNumber)
{
    SettleNewHeader();
    // Settling may just have stored a new invoice, so the list is read again to include it.
    APInvList.Refresh();
    return APINHead.FindKey({ vendor, invoiceNumber });
}

// Finds the first list row whose vendor begins with the typed text, allowing for leading blanks in
// the stored code. A number is tried right-aligned, widest first: "42" with 8 blanks in front,
// then 7, down to none. A number of more than 10 digits is not searched for and gives false. Other
// text is tried with 0 to 9 blanks in front.
bool APInvData::SearchInvoiceList(const QString& typed)
{
    const auto find = [this](const QString& prefix) {
        return APInvList.Locate(QStringLiteral("supplier"), prefix, loCaseInsensitive | loPartialKey);
    };
    if (IsWholeNumber(typed)) {
        const QString digits = typed.trimmed();
        for (int width = 10; width >= digits.size(); --width)
            if (find(digits.rightJustified(width)))
                return true;
        return false;
    }
    for (int blanks = 0; blanks <= 9; ++blanks)
        if (find(QString(blanks, u' ') + typed))
            return true;
    return false;
}

// Stores the header edits made so far and goes straight back into edit state. A header still being
// inserted is left alone, since posting it would make the new invoice final.
void APInvData::PostHeaderEdits()
{
    if (APINHead.State() != TDataSetState::dsEdit)
        return;
    APINHead.Post();
    APINHead.Edit();
}

// Throws with the reason when the invoice may no longer change. The transfer to Accounts Payable
// is tested first, so an invoice that carries both marks gets the more specific message.
void APInvData::CheckInvoiceChangeable() const
{
    if (fieldOf(APINHead, "postedtokq").AsBoolean())
        throw Exception(QStringLiteral(
            "This invoice has been posted to Accounts Payable and therefore cannot be changed."));
    if (IsPosted())
        throw Exception(QStringLiteral("This invoice has been Posted and therefore cannot be changed"));
    if (fieldOf(APINHead, "voided").AsBoolean())
        throw Exception(QStringLiteral("This invoice has been Voided and therefore cannot be changed"));
}

void APInvData::ToggleMode()
{
    if (ReceiptMode) {
        ReceiptMode = false;
        // RecalcTotals returns at once while field events are off, so the flag has to be down
        // before the call.
        FieldEventsOff = false;
        RecalcTotals();
    } else {
        // A line still being edited is stored before the display switches to the receipts.
        if (editing(APINTrans))
            APINTrans.Post();
        ReceiptMode = true;
    }
    view_.ShowInvoice();
}

// --- header handlers -------------------------------------------------------------------

void APInvData::APINHeadNewRecord(TDataSet& header)
{
    fieldOf(header, "invdate").SetValue(RememberedInvoiceDate);
    fieldOf(header, "accountingdate").SetValue(RememberedInvoiceDate);
}

void APInvData::APINHeadBeforeEdit(TDataSet& header)
{
    LockInvoice();
    // Posting, unposting and batch updates write to headers that may already be posted or voided,
    // so the two refusals below are for changes by the user.
    if (Posting || Unposting || BatchUpdate)
        return;
    if (fieldOf(header, "voided").AsBoolean())
        throw Exception(QStringLiteral("This invoice has been Voided and therefore cannot be changed"));
    if (fieldOf(header, "posted").AsBoolean())
        throw Exception(QStringLiteral("This invoice has been Posted and therefore cannot be changed"));
}

bool APInvData::InvoiceExistsInPurchasing(const QString& vendor, const QString& number)
{
    // The refresh brings in invoices stored since the cursor last read the file, such as those
    // from other workstations.
    APInvCheck.Refresh();
    return APInvCheck.FindKey({ vendor, number });
}

void APInvData::APINHeadBeforePost(TDataSet& header)
{
    const QString vendor = Vendor();
    const QString number = InvoiceNumber();
    // With both parts blank nothing has been entered; EAbort stops the post without a message
    // text, unlike the two cases below.
    if (vendor.trimmed().isEmpty() && number.trimmed().isEmpty())
        throw EAbort();
    if (number.trimmed().isEmpty()) {
        view_.FocusField(QStringLiteral("invoiceno"));
        throw Exception(QStringLiteral("Invoice number cannot be blank"));
    }
    if (vendor.trimmed().isEmpty()) {
        view_.FocusField(QStringLiteral("supplier"));
        throw Exception(QStringLiteral("Vendor cannot be blank"));
    }
    // The key of a stored invoice cannot be changed, as the field checks refuse it, so the search
    // for duplicates concerns new headers alone.
    if (header.State() != TDataSetState::dsInsert)
        return;
    // Empties the number and puts the focus on it before throwing, so the user can type another
    // one at once. The throw also keeps the steps after the check from running.
    const auto refuse = [&](const QString& message) {
        fieldOf(header, "invoiceno").Clear();
        view_.FocusField(QStringLiteral("invoiceno"));
        throw Exception(message);
    };
    if (InvoiceExistsInPurchasing(vendor, number))
        refuse(QStringLiteral("Invoice Number already exists in Purchasing!"));
    // Without the accounts payable module this second check is skipped, and the search in
    // Purchasing is the one that counts.
    if (KQAPDM != nullptr && KQAPDM->HostInvoiceExists(vendor, number.trimmed()))
        refuse(QStringLiteral("Invoice Number already exists in Accounts Payable!"));
    newInvoicePending_ = false;
    // From now on every change claims the invoice, and this session holds it.
    ::LockInvoice(vendor, number);
    // Remembers the key just locked, so that scrolling away or closing releases this invoice.
    shownVendor_ = vendor;
    shownNumber_ = number;
}

void APInvData::APINHeadBeforeDelete(TDataSet&) { LockInvoice(); }

void APInvData::APINHeadBeforeScroll(TDataSet&)
{
    // The lock belongs to the invoice being left, so it goes before the move. Clearing the key
    // afterwards keeps a later release from naming that invoice again.
    UnlockInvoice(shownVendor_, shownNumber_);
    shownVendor_.clear();
    shownNumber_.clear();
}

void APInvData::APINHeadAfterScroll(TDataSet&)
{
    shownVendor_ = Vendor();
    shownNumber_ = InvoiceNumber();
    // Opening the header scrolls before its details are open.
    if (APINDetail.Active() && RecTrans.Active())
        ShowReceiptLines(APINDetail.IsEmpty() ? QString() : text(APINDetail, "receiptno"));
    // The footers sum the lines of the invoice now shown, as they are stored.
    if (APINTrans.Active())
        view_.ShowFooters(InvoiceFooterSums(ReadLineFigures(nullptr)));
    view_.ShowInvoice();
}

void APInvData::APINHeadCalcFields(TDataSet& header)
{
    fieldOf(header, "StatusText")
        .SetAsString(InvoiceStatusText(text(header, "invoiceno"), fieldOf(header, "posted").AsBoolean(),
            fieldOf(header, "voided").AsBoolean()));
    fieldOf(header, "GrandTotal")
        .SetAsFloat(InvoiceGrandTotal(number(header, "recvalue"), number(header, "tax")));
    QString name;
    // The name stays blank when the accounts payable module or its vendor table is not available
    // or no vendor is entered. The table is shared, so the search is made inside a TableScope.
    if (KQAPDM != nullptr && KQAPDM->KQSUPPLIERS.Active() && !text(header, "supplier").trimmed().isEmpty()) {
        TtbTable& vendors = KQAPDM->KQSUPPLIERS;
        const TableScope scope(vendors);
        if (vendors.FindKey({ text(header, "supplier") }))
            name = text(vendors, "VNAME");
    }
    fieldOf(header, "HostVendorName").SetAsString(name);
}

void APInvData::invoicenoValidate(TField& field)
{
    if (APINHead.State() != TDataSetState::dsInsert)
        throw Exception(
            QStringLiteral("You cannot change the invoice number. Press escape to cancel the change."));
    // The number may be typed before the vendor, and then this check has no vendor to go by.
    // supplierValidate repeats it once the vendor is known, so both orders of entry are covered.
    if (!field.AsString().trimmed().isEmpty() && InvoiceExistsInPurchasing(Vendor(), field.AsString()))
        throw Exception(QStringLiteral("Invoice Number already exists!"));
}

void APInvData::supplierValidate(TField& field)
{
    const QString code = field.AsString();
    if (code.trimmed().isEmpty())
        return;
    if (APINHead.State() != TDataSetState::dsInsert)
        throw Exception(QStringLiteral(
            "You cannot change the vendor for an invoice. Press escape to cancel the change."));
    // The typed code is not formatted yet, while supplierChange stores the formatted form; the
    // search has to use the latter to match stored invoices.
    if (!InvoiceNumber().trimmed().isEmpty()
        && InvoiceExistsInPurchasing(FormatVendor(code), InvoiceNumber()))
        throw Exception(QStringLiteral("Invoice Number already exists!"));
    CheckHeaderVendor(code, AddVendor);
}

void APInvData::supplierChange(TField& field)
{
    const QString code = field.AsString();
    // Writing the formatted code fires this handler again, and that inner call does the remaining
    // work. It relies on FormatVendor leaving an already formatted code unchanged; otherwise the
    // calls would not end.
    if (code != FormatVendor(code)) {
        field.SetAsString(FormatVendor(code));
        return;
    }
    QString name;
    // Cleared first, so a vendor unknown to the host does not inherit the terms of the one entered
    // before.
    TermsCode.clear();
    if (HostVendorExists(code)) {
        // The reads below rely on HostVendorExists having left the vendor table on this vendor's
        // row.
        const TtbTable& vendor = KQAPDM->KQSUPPLIERS;
        // A summary vendor gives no name here, so vendorname is stored blank for it. Other names
        // are cut to 29 characters.
        if (!HostVendorIsSummary(vendor))
            name = text(vendor, "VNAME").left(29);
        TermsCode = QString::number(fieldOf(vendor, "VPMTDAY").AsInteger());
    }
    fieldOf(APINHead, "vendorname").SetAsString(name);
    // The invoice date a new header starts with is the date shown: its due
    // date follows the vendor's terms from then on, not only once the date
    // is changed.
    if (!TermsCode.isEmpty() && !fieldOf(APINHead, "invdate").IsNull())
        ApplyTerms(TermsCode);
}

void APInvData::invdateChange(TField& field)
{
    const QDate date = field.AsDateTime().date();
    if (date != RememberedInvoiceDate)
        RememberedInvoiceDate = date;
    // The accounting date follows each change of the invoice date, so one entered separately is
    // replaced.
    if (fieldOf(APINHead, "accountingdate").AsDateTime().date() != RememberedInvoiceDate)
        fieldOf(APINHead, "accountingdate").SetValue(RememberedInvoiceDate);
    if (HostVendorExists(Vendor()))
        ApplyTerms(TermsCode);
}

// --- terms ----------------------------------------------------------------------------

void APInvData::ApplyTerms(const QString& termsCode)
{
    // The date fields can be written just in an edit or insert state. From browse, Edit() also
    // brings in the lock and the refusals of APINHeadBeforeEdit.
    if (APINHead.State() == TDataSetState::dsBrowse)
        APINHead.Edit();
    const QDate invoiceDate = fieldOf(APINHead, "invdate").AsDateTime().date();
    const double amount = number(APINHead, "recvalue");
    TtbTable& terms = QZDM->terms;
    const TableScope scope(terms);
    // Terms that are blank or not found are passed on as a null table, which leaves the outcome to
    // DocumentTermsDates.
    const bool found = !termsCode.trimmed().isEmpty() && terms.FindKey({ termsCode.trimmed() });
    std::optional<TermsDates> dates
        = DocumentTermsDates(found ? &terms : nullptr, Vendor(), invoiceDate, amount);
    // No result means the payment and discount dates stay as they are.
    if (!dates)
        return;
    // An invoice's terms without days fall due at once.
    if (found && !dates->paydate)
        dates->paydate = QDate::currentDate();
    PutTermsDates(APINHead, *dates, "paymentdate", "discountdate");
}

// --- receipts on the invoice ----------------------------------------------------------

void APInvData::PrepareAddReceipts()
{
    LockInvoice();
    RecHeader.SetFiltered(true);
    CheckInvoiceChangeable();
    if (InvoiceNumber().trimmed().isEmpty())
        throw Exception(QStringLiteral("An invoice number is required before adding receipts."));
    if (Vendor().trimmed().isEmpty())
        throw Exception(QStringLiteral("Vendor must be nominated before selecting a receipt."));
    // Reached after the checks have passed; when one of them throws, the display mode is
    // unchanged.
    ReceiptMode = true;
    view_.ShowInvoice();
}

bool APInvData::HasInvoiceLine(qint64 receiptLineNumber) const
{
    // A cursor of its own searches the lines, so APINTrans keeps its place and its handlers stay
    // quiet.
    TtbTable lines(APINTrans.Database());
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.SetIndexFieldNames(QStringLiteral("invoiceno;receiptlineno"));
    lines.Open();
    return lines.FindKey({ InvoiceNumber(), receiptLineNumber });
}

void APInvData::ShowReceiptLines(const QString& receiptNumber)
{
    RecTrans.SetRange({ receiptNumber }, { receiptNumber });
    view_.ShowReceiptNumber(receiptNumber);
}

// Links a receipt to the invoice and marks which of its lines the invoice already holds. False
// means that the number or vendor is blank or that the receipt is not among those offered for this
// vendor. For a receipt already linked the link step is skipped and the marks are set afresh. No
// invoice lines are created here.
bool APInvData::AddReceipt(const QString& receiptNumber)
{
    const QString wanted = receiptNumber.trimmed();
    if (wanted.isEmpty() || Vendor().trimmed().isEmpty())
        return false;
    RecHeader.Refresh();
    bool found = false;
    // Numbers are compared trimmed. Leaving the loop at the match keeps RecHeader on that receipt,
    // and the reads further down depend on it.
    for (RecHeader.First(); !RecHeader.Eof(); RecHeader.Next())
        if (text(RecHeader, "recnumber").trimmed() == wanted) {
            found = true;
            break;
        }
    if (!found)
        return false;
    LockInvoice();
    CheckInvoiceChangeable();
    {
        // Walking the links would otherwise run the scroll handler, which reloads and marks
        // receipt lines, for each link passed.
        const ScopedFlag eventsOff(FieldEventsOff);
        bool linked = false;
        for (APINDetail.First(); !APINDetail.Eof(); APINDetail.Next())
            if (text(APINDetail, "receiptno").trimmed() == wanted) {
                linked = true;
                break;
            }
        if (!linked) {
            if (!editing(APINHead))
                APINHead.Edit();
            // The first receipt supplies the received date; later ones leave it alone.
            if (fieldOf(APINHead, "datereceived").IsNull())
                fieldOf(APINHead, "datereceived").SetValue(fieldOf(RecHeader, "recdate").Value());
            // Name and address are copied as a set, and a blank name is what triggers it. An
            // invoice that has a vendor name keeps its address as it is, even where parts are
            // empty.
            if (text(APINHead, "vendorname").trimmed().isEmpty())
                for (const char* name :
                    { "vendorname", "vendoradd1", "vendoradd2", "vendorcity", "vendorstate", "vendorzip" })
                    fieldOf(APINHead, name).SetAsString(text(RecHeader, name));
            // The header is stored before the link is appended, so the link does not refer to an
            // invoice that has not been saved.
            APINHead.Post();
            APINDetail.Append();
            fieldOf(APINDetail, "receiptno").SetAsString(text(RecHeader, "recnumber"));
            fieldOf(APINDetail, "invoiceno").SetAsString(InvoiceNumber());
            fieldOf(APINDetail, "supplier").SetAsString(Vendor());
            APINDetail.Post();
        }
    }
    ShowReceiptLines(text(RecHeader, "recnumber"));
    {
        const ScopedFlag batch(BatchUpdate);
        WithControlsDisabled(RecTrans, [this] {
            TtbTable lines(APINTrans.Database());
            lines.SetTableName(QStringLiteral("apintrans"));
            lines.SetIndexFieldNames(QStringLiteral("invoiceno;receiptlineno"));
            lines.Open();
            for (RecTrans.First(); !RecTrans.Eof(); RecTrans.Next()) {
                RecTrans.Edit();
                // A receipt line that is on the invoice takes over the invoiced figures and counts
                // as confirmed. For the others just the conftt mark is cleared; their confirmed
                // figures stay.
                if (lines.FindKey({ InvoiceNumber(), fieldOf(RecTrans, "receiptlineno").AsLargeInt() })) {
                    const double quantity = number(lines, "qtyreceived");
                    const double value = number(lines, "valuereceived");
                    double rate = number(lines, "rate");
                    // A missing rate is worked out from the value: 10.00 for a quantity of 4 gives
                    // 2.50. With quantity 0 the rate stays 0, which avoids a division by zero.
                    if (rate == 0 && quantity != 0)
                        rate = value / quantity;
                    fieldOf(RecTrans, "confirmedqty").SetAsFloat(quantity);
                    fieldOf(RecTrans, "confirmedvalue").SetAsFloat(value);
                    fieldOf(RecTrans, "confirmedrate").SetAsFloat(rate);
                    fieldOf(RecTrans, "confirmed").SetAsBoolean(true);
                    fieldOf(RecTrans, "conftt").SetAsBoolean(true);
                } else {
                    fieldOf(RecTrans, "conftt").SetAsBoolean(false);
                }
                RecTrans.Post();
            }
        });
    }
    return true;
}

void APInvData::MarkLinesOnInvoice()
{
    if (!WindowActivated)
        return;
    const ScopedFlag batch(BatchUpdate);
    WithControlsDisabled(RecTrans, [this] {
        for (RecTrans.First(); !RecTrans.Eof(); RecTrans.Next()) {
            const bool onInvoice = HasInvoiceLine(fieldOf(RecTrans, "receiptlineno").AsLargeInt());
            // Lines whose mark is already right are passed over, which saves an edit and a post
            // for each.
            if (fieldOf(RecTrans, "conftt").AsBoolean() == onInvoice)
                continue;
            RecTrans.Edit();
            fieldOf(RecTrans, "conftt").SetAsBoolean(onInvoice);
            RecTrans.Post();
        }
    });
}

// Asks, checks that the invoice may change, and has the confirmation helper remove the receipt.
// False means there was no receipt, the user said no or nothing was removed.
bool APInvData::DeleteReceipt()
{
    LockInvoice();
    ReceiptMode = true;
    if (APINDetail.IsEmpty())
        return false;
    // Copied before the removal, since the current link row may be gone afterwards while the
    // number is still needed.
    const QString receipt = text(APINDetail, "receiptno");
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete ") + receipt.trimmed()
            + QStringLiteral(" from this invoice.")))
        return false;
    CheckInvoiceChangeable();
    const bool removed = confirmation_->RemoveReceipt(receipt);
    ShowReceiptLines(APINDetail.IsEmpty() ? QString() : text(APINDetail, "receiptno"));
    if (removed)
        MarkLinesOnInvoice();
    return removed;
}

// --- totals ----------------------------------------------------------------------------

std::vector<InvoiceLineFigures> APInvData::ReadLineFigures(std::vector<TBookmark>* places)
{
    // Ten figures of each of the invoice's wide lines: read alone.
    const TFieldColumns figures
        = APINTrans.ReadFieldColumns({ "valuereceived", "prorateamount", "altsupprorate", "recprorate",
            "recadsupprorate", "tax", "proratetaxamt", "retention", "taxAC", "taxLB" });
    std::vector<InvoiceLineFigures> lines;
    lines.reserve(std::size_t(figures.RecordCount()));
    for (int i = 0; i < figures.RecordCount(); ++i) {
        const auto figure = [&](int column) { return figures.AsFloat(i, column); };
        // Values are taken by position, so the list of field names above must keep the order of
        // the members of InvoiceLineFigures. For example, figure(5) is tax, the sixth name.
        lines.push_back({ figure(0), figure(1), figure(2), figure(3), figure(4), figure(5), figure(6),
            figure(7), figure(8), figure(9) });
        // Bookmarks go in step with the figures: places[i] is the row that lines[i] was read from.
        if (places != nullptr)
            places->push_back(figures.Bookmark(i));
    }
    return lines;
}

// Spreads the add-ons over the lines, writes back the shares that changed and stores the sums in
// the header. Lines and header are written in one transaction, so they stay in step if a write
// fails. It does nothing while events are off, during batch updates or without an invoice number.
void APInvData::RecalcTotals()
{
    if (FieldEventsOff || BatchUpdate || InvoiceNumber().trimmed().isEmpty())
        return;
    // With Posting set, the edits below neither claim the invoice again nor meet the posted and
    // voided checks of the header.
    const ScopedFlag posting(Posting);
    view_.SetLinesUpdating(false);
    // The destructor turns the line display back on at every exit, including a throw.
    struct Resume {
        APInvView& view;
        ~Resume() { view.SetLinesUpdating(true); }
    } resume { view_ };
    if (editing(APINHead))
        APINHead.Post();
    // Add-ons are split by who charges them: 30 with no alternate vendor and 12 with one give own
    // 30 and alternate 12. Amounts of zero are skipped.
    double own = 0, alternate = 0;
    for (APINAddons.First(); !APINAddons.Eof(); APINAddons.Next()) {
        const double amount = number(APINAddons, "addchgamt");
        if (amount == 0)
            continue;
        (text(APINAddons, "altsupplier").trimmed().isEmpty() ? own : alternate) += amount;
    }
    std::vector<TBookmark> places;
    std::vector<InvoiceLineFigures> lines = ReadLineFigures(&places);
    // ProrateInvoice puts the new shares into lines itself, so the old figures are copied first to
    // tell which lines have to be written.
    const std::vector<InvoiceLineFigures> before = lines;
    InvoiceTotals totals = ProrateInvoice(lines, own, alternate, TaxInUse());
    LastRecalcLineWrites = 0;
    try {
        // Inside a confirmation the caller's transaction holds the totals too.
        std::optional<TransactionGuard> guard;
        if (!APINHead.Database()->InTransaction())
            guard.emplace(*APINHead.Database());
        WithControlsDisabled(APINTrans, [&] {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].prorateamount == before[i].prorateamount
                    && lines[i].altsupprorate == before[i].altsupprorate)
                    continue;
                // The figures were read in one go without moving the table, so it has to be put on
                // the right row before the edit.
                APINTrans.GotoBookmark(places[i]);
                APINTrans.Edit();
                fieldOf(APINTrans, "prorateamount").SetAsFloat(lines[i].prorateamount);
                fieldOf(APINTrans, "altsupprorate").SetAsFloat(lines[i].altsupprorate);
                APINTrans.Post();
                ++LastRecalcLineWrites;
                // The share's change rule re-derives the line's add-on tax:
                // the totals take the line as stored.
                lines[i].proratetaxamt = number(APINTrans, "proratetaxamt");
                lines[i].tax = number(APINTrans, "tax");
                lines[i].taxAC = number(APINTrans, "taxAC");
                lines[i].taxLB = number(APINTrans, "taxLB");
            }
        });
        if (LastRecalcLineWrites > 0) {
            // The shares stand as written: summing again changes none of them.
            std::vector<InvoiceLineFigures> stored = lines;
            // The tax stored with a line may differ from the first calculation, so the sums are
            // taken again. The call works on a copy because it writes into its argument.
            totals = ProrateInvoice(stored, own, alternate, TaxInUse());
        }
        APINHead.Edit();
        fieldOf(APINHead, "recvalue").SetAsFloat(totals.recvalue);
        fieldOf(APINHead, "tax").SetAsFloat(totals.tax);
        fieldOf(APINHead, "retention").SetAsFloat(totals.retention);
        fieldOf(APINHead, "proratetotal").SetAsFloat(totals.proratetotal);
        fieldOf(APINHead, "addsupproratetot").SetAsFloat(totals.addsupproratetot);
        APINHead.Post();
        // Committed after the header post, so line shares and header totals become permanent
        // together. Within a caller's transaction there is no guard, and the commit is left to the
        // caller.
        if (guard)
            guard->Commit();
    } catch (...) {
        // The rollback undid the lines; the header shows its stored totals.
        if (editing(APINTrans))
            APINTrans.Cancel();
        if (editing(APINHead))
            APINHead.Cancel();
        // A guard made in the try block is already gone at this point, so these reads show the
        // rows after its rollback. In a caller's transaction nothing has been undone yet; the
        // rethrow passes that decision on.
        APINTrans.Refresh();
        APINHead.Refresh();
        throw;
    }
    view_.ShowFooters(totals.footers);
}

// Looks up the order line through a cursor of its own. The text is returned if exactly one row has
// the number; otherwise the result is empty.
QString APInvData::OrderLineShortDescription(qint64 orderLineNumber) const
{
    TtbTable lines(APINHead.Database());
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("polineno"));
    lines.Open();
    lines.SetRange({ orderLineNumber }, { orderLineNumber });
    return lines.RecordCount() == 1 ? text(lines, "shortdescription") : QString();
}
