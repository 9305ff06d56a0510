/*
 * Applies the entry rules of invoice lines through the record and field events of APINTrans.
 * Attach hooks the handlers; a validate handler refuses an entry by throwing, and the change
 * handler then fills the dependent fields. Since those are written through SetLine, their own
 * handlers run in turn, and one entry can travel from job to cost code to account to approver, or
 * from quantity to value to tax and retainage. Handlers that bring a code into its standard form
 * write the field again and return, leaving the rest to the nested call. FieldEventsOff silences
 * many handlers but not the figure calculations that lack that test, and Cascade stops a job
 * change from triggering the same resets twice.
 */
#include "invoices/InvoiceLineRules.h"

#include "data/ControlSettings.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/ItemPricing.h"
#include "data/LineCodeChecks.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQTXDM.h"
#include "data/host/UKQJCDM.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "invoices/InvoiceWorkOrders.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::fieldOf;

QString costCodeQuestion(const QString& code, const char* forWhat)
{
    return QStringLiteral("Cost Code ") + code.trimmed() + QStringLiteral(" is not valid for this ")
        + QLatin1String(forWhat) + QStringLiteral(".\rDo you want to add it from the standard list?");
}

}

InvoiceLineRules::InvoiceLineRules(APInvData& data)
    : data_(data)
{
}

QString InvoiceLineRules::LineText(const char* name) const
{
    return fieldOf(data_.APINTrans, name).AsString();
}

// Writes through the field, so the target's validate and change handlers run before this returns.
// Callers depend on that chain, and the order of their SetLine calls matters for it.
void InvoiceLineRules::SetLine(const char* name, const QVariant& value)
{
    fieldOf(data_.APINTrans, name).SetValue(value);
}

// The focus moves first, because the exception ends the method and the user should land in the
// column that needs correcting.
void InvoiceLineRules::Refuse(const char* column, const QString& message)
{
    FocusColumn(QLatin1String(column));
    throw Exception(message);
}

bool InvoiceLineRules::HasReceipt() const { return !IsBlank(LineText("receiptno")); }

// The handlers capture this object and the line table by reference, so both must live as long as
// the events can fire.
void InvoiceLineRules::Attach()
{
    TtbTable& lines = data_.APINTrans;
    // The fields must exist before the handlers can be hung on them, so this comes ahead of the
    // fieldOf calls below.
    lines.PrepareFields();
    lines.OnNewRecord = [this](TDataSet& d) { NewRecord(d); };
    lines.BeforeInsert = [this](TDataSet& d) { BeforeInsert(d); };
    lines.BeforeEdit = [this](TDataSet& d) { BeforeEdit(d); };
    lines.BeforePost = [this](TDataSet& d) { BeforePost(d); };
    lines.AfterPost = [this](TDataSet& d) { AfterPost(d); };
    lines.BeforeDelete = [this](TDataSet& d) { BeforeDelete(d); };
    lines.AfterDelete = [this](TDataSet& d) { AfterDelete(d); };
    // Either handler may be null: fields such as tax have nothing to refuse, and location gets its
    // change handler separately below.
    const auto bind = [&](const char* name, void (InvoiceLineRules::*validate)(TField&),
                          void (InvoiceLineRules::*change)(TField&)) {
        TField& field = fieldOf(lines, name);
        if (validate)
            field.OnValidate = [this, validate](TField& f) { (this->*validate)(f); };
        if (change)
            field.OnChange = [this, change](TField& f) { (this->*change)(f); };
    };
    bind("job", &InvoiceLineRules::jobValidate, &InvoiceLineRules::jobChange);
    bind("extra", &InvoiceLineRules::extraValidate, &InvoiceLineRules::extraChange);
    bind("costcode", &InvoiceLineRules::costcodeValidate, &InvoiceLineRules::costcodeChange);
    bind("category", &InvoiceLineRules::categoryValidate, &InvoiceLineRules::categoryChange);
    bind("equipment", &InvoiceLineRules::equipmentValidate, &InvoiceLineRules::equipmentChange);
    bind("equipcostcode", &InvoiceLineRules::equipcostcodeValidate, &InvoiceLineRules::equipcostcodeChange);
    bind("itemcode", &InvoiceLineRules::itemcodeValidate, &InvoiceLineRules::itemcodeChange);
    // This check has no FieldEventsOff test, unlike the change handler after it, so a work order
    // is validated even while the other events are off.
    fieldOf(lines, "emWOID").OnValidate
        = [&lines](TField& field) { ValidateInvoiceLineWorkOrder(lines, field.AsString()); };
    fieldOf(lines, "emWOID").OnChange = [this, &lines](TField&) {
        if (!data_.FieldEventsOff)
            InvoiceLineWorkOrderChange(lines);
    };
    bind("glaccount", &InvoiceLineRules::glaccountValidate, &InvoiceLineRules::glaccountChange);
    bind("taxgroup", &InvoiceLineRules::taxgroupValidate, &InvoiceLineRules::taxgroupChange);
    bind("valuereceived", nullptr, &InvoiceLineRules::valuereceivedChange);
    bind("prorateamount", nullptr, &InvoiceLineRules::prorateamountChange);
    bind("tax", nullptr, &InvoiceLineRules::taxChange);
    bind("uom", nullptr, &InvoiceLineRules::uomChange);
    bind("location", &InvoiceLineRules::locationValidate, nullptr);
    fieldOf(lines, "location").OnChange = [this](TField&) {
        if (!data_.FieldEventsOff)
            DefaultLineAccount();
    };
    bind("retentionrule", &InvoiceLineRules::retentionruleValidate, &InvoiceLineRules::retentionruleChange);
    bind("SupplierItemCode", nullptr, &InvoiceLineRules::SupplierItemCodeChange);
    // Quantity and rate share one calculation, and it also runs while FieldEventsOff is set, so
    // the value follows these two fields in that state as well.
    const auto recalc = [this](TField&) { RecalcLineValue(); };
    fieldOf(lines, "qtyreceived").OnChange = recalc;
    fieldOf(lines, "rate").OnChange = recalc;
}

void InvoiceLineRules::PrepareFields()
{
    TtbTable& lines = data_.APINTrans;
    PrepareOfferedLineFields(lines, EntryGrid::APInTrans);
    fieldOf(lines, "glaccount").SetDisplayLabel(QStringLiteral("Account"));
    const std::pair<const char*, const char*> captions[] = { { "location", "Location" },
        { "description", "Description" }, { "qtyreceived", "Quantity" }, { "uom", "Unit" },
        { "rate", "Rate" }, { "valuereceived", "Value" }, { "taxgroup", "Tax Group" }, { "tax", "Tax" },
        { "prorateamount", "Addon Amount" }, { "retentionrule", "Retainage Code" },
        { "retention", "Retainage" }, { "SupplierItemCode", "Vendor Item" }, { "eqodometer", "Meter" },
        { "emWOID", "Work Order ID" } };
    // A caption is set only where the label still equals the field name, so a label assigned
    // earlier stays. Fields that are not on the table are passed over.
    for (const auto& [name, caption] : captions)
        if (TField* field = lines.FindField(QLatin1String(name));
            field && field->DisplayLabel().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            field->SetDisplayLabel(QLatin1String(caption));
    fieldOf(lines, "category").SetDisplayWidth(4);
    // Affects the display alone; the stored quantity and rate keep their full precision.
    for (const char* name : { "qtyreceived", "rate" })
        fieldOf(lines, name).SetDisplayFormat(QStringLiteral("0.0000"));
    fieldOf(lines, "eqodometer").SetDisplayFormat(QStringLiteral("0.00"));
    if (!EMPresent)
        WithdrawLineField(lines, QStringLiteral("emWOID"));
    // The split into actual and liability tax is the host payables' own when it splits taxes by type.
    if (!TaxInUse() || APTaxUse() != 3)
        for (const char* name : { "taxAC", "taxLB" })
            WithdrawLineField(lines, QLatin1String(name));
}

// --- record events ----------------------------------------------------------------------

void InvoiceLineRules::CheckLineChangeable(const char* deniedOnPosted)
{
    // Called ahead of the voided and posted tests, so that they are made after the invoice is
    // locked.
    data_.LockInvoice();
    // Posting and unposting write to lines themselves, so the refusals below must not stop them.
    if (data_.Posting || data_.Unposting)
        return;
    if (fieldOf(data_.APINHead, "voided").AsBoolean())
        throw Exception(QStringLiteral("This invoice has been Voided and therefore cannot be changed"));
    if (data_.IsPosted())
        throw Exception(QLatin1String(deniedOnPosted));
}

// The number is taken when the line is started, not when it is saved, so an abandoned line can
// leave a gap in the numbering.
void InvoiceLineRules::NewRecord(TDataSet& line)
{
    fieldOf(line, "invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
    fieldOf(line, "invoiceno").SetAsString(data_.InvoiceNumber());
    fieldOf(line, "supplier").SetAsString(data_.Vendor());
}

// The header has to be saved first because NewRecord copies its invoice number and vendor into the
// line. A header still in edit could yet change them.
void InvoiceLineRules::BeforeInsert(TDataSet&)
{
    if (data_.APINHead.State() != TDataSetState::dsBrowse || IsBlank(data_.InvoiceNumber()))
        throw Exception(QStringLiteral("The invoice must be saved before lines are added."));
    CheckLineChangeable("This invoice has been posted.  You can not add any additional lines.");
}

void InvoiceLineRules::BeforeEdit(TDataSet&)
{
    CheckLineChangeable("This invoice has been posted.  You can not edit lines.");
    // A receipt line's figures belong to the receipt, so it opens for editing only during posting,
    // in receipt mode or in a batch update.
    if (!data_.Posting && !data_.ReceiptMode && HasReceipt() && !data_.BatchUpdate)
        throw Exception(
            QStringLiteral("You can not edit a line created from a receipt on the invoice window.\r"
                           "Use the detail window (F6) from the receipting window."));
}

// The last check before a line is stored. It tests combinations of fields, which the single
// validate handlers cannot do while the user is still filling in the line.
void InvoiceLineRules::BeforePost(TDataSet& line)
{
    // Comes before the early return, so that a line written without the window also gets a number.
    if (fieldOf(line, "invoicelineno").AsLargeInt() < 1)
        fieldOf(line, "invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
    if (!data_.WindowActivated || data_.FieldEventsOff)
        return;
    // A line with value 0 may stay without an account, for instance a plain description. A line of
    // 25.00 or of -25.00 may not.
    if (fieldOf(line, "valuereceived").AsFloat() != 0 && IsBlank(LineText("glaccount"))) {
        // The column may be hidden, and the focus could not go to a hidden column.
        fieldOf(line, "glaccount").SetVisible(true);
        Refuse("glaccount", QStringLiteral("GL Account must not be blank for an amount line."));
    }
    // A job needs a cost code, and a category too where standard categories exist. Without a job
    // these codes have no meaning, so leftovers are cleared and not refused.
    if (!IsBlank(LineText("job"))) {
        if (IsBlank(LineText("costcode")))
            Refuse("costcode", QStringLiteral("Costcode cannot be blank."));
        if (StdCategoriesExist && IsBlank(LineText("category")))
            Refuse("category", QStringLiteral("Category cannot be blank."));
    } else {
        for (const char* name : { "extra", "costcode", "category" })
            if (!LineText(name).isEmpty())
                fieldOf(line, name).Clear();
    }
    // Equipment and equipment cost code go together: this test and the next refuse a line that has
    // just one of them.
    if (!IsBlank(LineText("equipment")) && IsBlank(LineText("equipcostcode")))
        Refuse("equipcostcode", QStringLiteral("Equipment Cost Code cannot be blank"));
    if (!IsBlank(LineText("equipcostcode")) && IsBlank(LineText("equipment")))
        Refuse("equipment", QStringLiteral("Equipment Code cannot be blank"));
    // A meter reading without equipment belongs to nothing and is reset to 0 without a message.
    if (IsBlank(LineText("equipment")) && fieldOf(line, "eqodometer").AsFloat() != 0)
        fieldOf(line, "eqodometer").SetAsFloat(0);
}

// Posting stores lines as it goes and is left out here, so the invoice totals are not recalculated
// after each of them.
void InvoiceLineRules::AfterPost(TDataSet&)
{
    if (!data_.Posting && !data_.FieldEventsOff)
        data_.RecalcTotals();
}

void InvoiceLineRules::BeforeDelete(TDataSet& line)
{
    // Runs before the tax rows are touched, so a refused deletion leaves them in place.
    CheckLineChangeable("This invoice has been posted.  You can not delete lines.");
    if (!TaxInUse())
        return;
    TtbTable& rows = data_.INVTAX;
    openIfClosed(rows);
    const qint64 number = fieldOf(line, "invoicelineno").AsLargeInt();
    rows.SetRange({ number }, { number });
    // The range shrinks with each deletion, so the loop returns to the first remaining row until
    // the range is empty.
    while (!rows.IsEmpty()) {
        rows.First();
        rows.Delete();
    }
    // INVTAX is shared with taxChange, and the range of a deleted line must not stay on it.
    rows.CancelRange();
}

void InvoiceLineRules::AfterDelete(TDataSet&)
{
    if (!data_.FieldEventsOff)
        data_.RecalcTotals();
}

void InvoiceLineRules::DeleteLine()
{
    TtbTable& lines = data_.APINTrans;
    // A line from a receipt is passed over without a message, as is an empty table. A posted
    // invoice is refused before Delete is called.
    if (lines.IsEmpty() || HasReceipt())
        return;
    if (data_.IsPosted())
        throw Exception(QStringLiteral("This invoice has been posted.  You can not delete lines."));
    lines.Delete();
}

// --- defaults ---------------------------------------------------------------------------

void InvoiceLineRules::DefaultLineAccount()
{
    if (data_.FieldEventsOff)
        return;
    // Replaces the present account with the default for the codes now on the line. The write runs
    // glaccountChange, which sets the approver for the new account.
    SetLine("glaccount",
        DefaultGLAccount(LineText("job"), LineText("extra"), LineText("costcode"), LineText("category"),
            LineText("equipment"), LineText("equipcostcode"), LineText("itemcode"), LineText("location"),
            data_.Vendor()));
}

void InvoiceLineRules::DefaultLineTaxGroup()
{
    if (data_.FieldEventsOff)
        return;
    TtbTable& items = QZDM->Items;
    const TableScope scope(items);
    if (!IsBlank(LineText("itemcode")))
        items.FindKey({ LineText("itemcode") });
    // Writing the group runs taxgroupChange, so the line's tax is worked out again in the same
    // step.
    SetLine("taxgroup",
        DefaultTaxGroup(LineText("job"), LineText("extra"), LineText("costcode"), LineText("category"),
            LineText("itemcode"), QString(), data_.Vendor(), QString()));
}

// With quantity 3, rate 2.50 and a factor of 12, the value becomes 7.50 and the stock quantity 36.
void InvoiceLineRules::RecalcLineValue()
{
    TtbTable& line = data_.APINTrans;
    const double quantity = fieldOf(line, "qtyreceived").AsFloat();
    const double rate = fieldOf(line, "rate").AsFloat();
    // A rate of 0 leaves the value as typed, so an amount can be entered without a price. The
    // stock quantity below is still updated.
    if (rate != 0)
        SetLine("valuereceived", RoundCurrency(quantity * rate));
    SetLine("qtyinsum", quantity * fieldOf(line, "convfact").AsFloat());
}

// The item's default goes before the vendor's, and the result is blank when neither has one.
// Callers must handle the blank themselves.
QString InvoiceLineRules::DefaultCostCodeCandidate() const
{
    QString candidate = ItemDefaultCostCode(*QZDM, LineText("itemcode"), QString());
    if (IsBlank(candidate) && KQAPDM != nullptr)
        candidate = KQAPDM->VendorDefaultCostCode(data_.Vendor(), QString());
    return candidate;
}

// A code the job already has is set without a question. Otherwise the user decides, and clearOnNo
// says whether a No also empties the cost code and category now on the line.
void InvoiceLineRules::OfferCostCode(const QString& candidate, const QString& question, bool clearOnNo)
{
    if (KQJCDM == nullptr || KQJCDM->CostCodeExists(LineText("job"), LineText("extra"), candidate) == 1) {
        SetLine("costcode", candidate);
        return;
    }
    if (dialogs().confirmYesNo(question, MessageKind::Warning)) {
        // Must be set before the code is written: SetLine runs costcodeValidate, which passes this
        // flag on when the job does not have the code yet.
        AddFromStandardList = true;
        SetLine("costcode", candidate);
        return;
    }
    AddFromStandardList = false;
    if (clearOnNo) {
        SetLine("costcode", QString());
        SetLine("category", QString());
    }
}

// Offers a default as the user enters a column that is still blank. Nothing is written when the
// column already has a value.
void InvoiceLineRules::ColumnEntered(const QString& field)
{
    TtbTable& line = data_.APINTrans;
    if (line.IsEmpty() && line.State() != TDataSetState::dsInsert)
        return;
    // The line goes into edit state only once there is a default to write, so moving through the
    // columns does not alter it.
    const auto ensureEditing = [&line] {
        if (line.State() == TDataSetState::dsBrowse)
            line.Edit();
    };
    if (field.compare(QLatin1String("category"), Qt::CaseInsensitive) == 0) {
        if (IsBlank(LineText("category")) && !IsBlank(LineText("costcode")) && KQAPDM != nullptr) {
            const QString category = KQAPDM->VendorDefaultCategory(data_.Vendor(), QString());
            if (!IsBlank(category)) {
                ensureEditing();
                SetLine("category", category);
            }
        }
    } else if (field.compare(QLatin1String("costcode"), Qt::CaseInsensitive) == 0) {
        if (!IsBlank(LineText("costcode")) || IsBlank(LineText("job")))
            return;
        const QString candidate = DefaultCostCodeCandidate();
        if (IsBlank(candidate))
            return;
        // Here a code the job lacks is offered only to users who may add cost codes. A No leaves
        // the line as it was, since the column was blank to begin with.
        if (KQJCDM != nullptr && KQJCDM->CostCodeExists(LineText("job"), LineText("extra"), candidate) == 1) {
            ensureEditing();
            SetLine("costcode", candidate);
        } else if (MayAddCostCodes) {
            if (dialogs().confirmYesNo(costCodeQuestion(candidate, "job"))) {
                ensureEditing();
                AddFromStandardList = true;
                SetLine("costcode", candidate);
            } else {
                AddFromStandardList = false;
            }
        }
    } else if (field.compare(QLatin1String("equipcostcode"), Qt::CaseInsensitive) == 0) {
        // The default comes from the item, so item and equipment must both be present and the
        // equipment cost code still blank.
        if (IsBlank(LineText("itemcode")) || !IsBlank(LineText("equipcostcode"))
            || IsBlank(LineText("equipment")))
            return;
        const QString code = ItemDefaultEqCostCode(*QZDM, LineText("itemcode"), QString());
        if (!IsBlank(code) && KQEQDM != nullptr
            && LineHostCodeExists(QStringLiteral("equipcostcode"), code, QString())) {
            ensureEditing();
            SetLine("equipcostcode", code);
        }
    }
}

// --- job, extra, cost code, category -----------------------------------------------------

void InvoiceLineRules::jobValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    // Comes before the test for a blank entry, so on a receipt line the job cannot be emptied
    // either.
    if (HasReceipt())
        throw Exception(QStringLiteral(
            "This line is applied to a Purchase Order and therefore the Job cannot be changed."));
    // Job and equipment exclude each other; equipmentValidate holds the same rule from the other
    // side.
    if (!IsBlank(LineText("equipment")))
        throw Exception(
            QStringLiteral("This line has equipment information and cannot have job information as well."));
    const QString keyForm = FormatJob(field.AsString());
    if (IsBlank(keyForm) || KQJCDM == nullptr)
        return;
    AcceptLineJob(*KQJCDM, keyForm, AddJob);
}

// Resets what depended on the former job. The order is extra, cost code, then category, since a
// cost code is looked up for the job together with its extra.
void InvoiceLineRules::jobChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    const QString job = field.AsString();
    if (job != FormatJob(job)) {
        // Writing the standard form runs this handler again, and that nested call does the
        // remaining work. It passes the test because the text now equals its own formatted form.
        field.SetAsString(FormatJob(job));
        return;
    }
    if (IsBlank(job)) {
        for (const char* name : { "extra", "costcode", "category" })
            SetLine(name, QString());
        DefaultLineAccount();
        DefaultLineTaxGroup();
        // Setting the account above may already have filled in the approver, so this fills a field
        // that is still blank and leaves an existing approver alone.
        if (IsBlank(LineText("approvalid")))
            SetLine("approvalid", InvoiceApprover(job, LineText("glaccount")));
        return;
    }
    // While this is set, extraChange returns at once and costcodeChange leaves the category alone.
    // Without it, clearing the extra would offer the default cost code, and the code below would
    // offer it again. It covers the rest of the method.
    const ScopedFlag cascade(Cascade);
    if (ExtrasInUse)
        SetLine("extra", QString());
    const QString candidate = DefaultCostCodeCandidate();
    // Without the job cost module nothing can be looked up, so each code counts as present and no
    // question is asked.
    const auto jobHas = [this, &job](const QString& code) {
        return KQJCDM == nullptr || KQJCDM->CostCodeExists(job, LineText("extra"), code) == 1;
    };
    if (IsBlank(candidate)) {
        SetLine("costcode", QString());
    } else if (!jobHas(candidate)) {
        OfferCostCode(candidate, costCodeQuestion(candidate, "job"), true);
    } else if (const QString current = LineText("costcode"); !IsBlank(current) && !jobHas(current)) {
        // A default the job has leaves the cost code to the user; one the
        // new job lacks does not stay on the line.
        SetLine("costcode", QString());
    }
    // Done here because costcodeChange does not clear the category while Cascade is set.
    if (!LineText("category").isEmpty())
        SetLine("category", QString());
}

void InvoiceLineRules::extraValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (HasReceipt())
        throw Exception(QStringLiteral(
            "This line is applied to a Purchase Order and therefore the Extra cannot be changed."));
    const QString extra = field.AsString();
    if (IsBlank(extra))
        return;
    const QString job = LineText("job");
    // An extra is a subdivision of a job and cannot be looked up without one. A blank extra has
    // already been accepted above.
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter an extra without a job."));
    if (KQJCDM != nullptr)
        AcceptLineExtra(*KQJCDM, job, extra, CreateExtra);
}

// A new extra makes the cost code and category of the former one doubtful, so they are cleared or
// replaced by the default.
void InvoiceLineRules::extraChange(TField& field)
{
    if (data_.FieldEventsOff || Cascade)
        return;
    const QString extra = field.AsString();
    if (IsBlank(extra)) {
        // Turns an entry of blanks into an empty one. The nested call clears the cost code and
        // category too, and the two lines below then repeat that with no further effect.
        if (!extra.isEmpty())
            field.SetAsString(QString());
        SetLine("costcode", QString());
        SetLine("category", QString());
        return;
    }
    if (extra != FormatExtra(extra)) {
        field.SetAsString(FormatExtra(extra));
        return;
    }
    const QString candidate = DefaultCostCodeCandidate();
    if (IsBlank(candidate)) {
        SetLine("costcode", QString());
        SetLine("category", QString());
        return;
    }
    OfferCostCode(candidate, costCodeQuestion(candidate, "extra"), true);
}

// Accepts a code the job and extra already have, and hands an unknown one to AcceptLineCostCode
// together with the user's earlier answer about the standard list.
void InvoiceLineRules::costcodeValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (HasReceipt())
        throw Exception(QStringLiteral(
            "This line is applied to a Purchase Order and therefore the Cost Code cannot be changed."));
    const QString entry = field.AsString();
    if (IsBlank(entry))
        return;
    const QString job = LineText("job");
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter a costcode without a job."));
    if (KQJCDM == nullptr)
        return;
    const QString extra = LineText("extra");
    const QString code = FormatCostCode(entry);
    TtbTable& codes = KQJCDM->costcodes;
    openIfClosed(codes);
    // Job, extra and code are searched in their standard forms, so an entry typed in another form
    // still finds its record.
    if (codes.Locate(QStringLiteral("PJOB;PEXTRA;PHASE"),
            QVariantList { FormatJob(job), FormatExtra(extra), code }, loCaseInsensitive)) {
        // The search ignores case, so the record found can differ in spelling from the formatted
        // entry. Such a match is refused rather than taken as the same code.
        if (codes.FieldByName(QStringLiteral("PHASE")).AsString() != code)
            throw Exception(QStringLiteral("Cost code must not be a group cost code."));
        return;
    }
    AcceptLineCostCode(*KQJCDM, job, extra, code, AddFromStandardList);
}

// A new cost code drops the category that belonged to the old one, except during a job change,
// which clears it itself.
void InvoiceLineRules::costcodeChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    const QString code = field.AsString();
    if (!IsBlank(code) && code != FormatCostCode(code)) {
        field.SetAsString(FormatCostCode(code));
        return;
    }
    if (!IsBlank(code)) {
        if (!Cascade)
            SetLine("category", QString());
        // With standard categories in use, the account and tax group wait until categoryChange
        // runs, because the category is part of both defaults. Without them the cost code is the
        // last piece.
        if (!StdCategoriesExist) {
            DefaultLineAccount();
            DefaultLineTaxGroup();
        }
    } else if (IsBlank(LineText("job"))) {
        DefaultLineAccount();
        DefaultLineTaxGroup();
    }
}

void InvoiceLineRules::categoryValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (HasReceipt())
        throw Exception(QStringLiteral(
            "This line is applied to a Purchase Order and therefore the Category cannot be changed."));
    const QString category = field.AsString();
    if (IsBlank(category))
        return;
    const QString job = LineText("job");
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter a category without a job."));
    if (KQJCDM == nullptr)
        return;
    const QString extra = LineText("extra");
    const QString costCode = LineText("costcode");
    AcceptJobCategory(*KQJCDM, job, extra, costCode, category);
}

void InvoiceLineRules::categoryChange(TField& field)
{
    const QString category = field.AsString();
    // Stands before the FieldEventsOff test, so a category is brought into its standard form even
    // when it is written with the events off.
    if (category != FormatCategory(category)) {
        field.SetAsString(FormatCategory(category));
        return;
    }
    if (data_.FieldEventsOff)
        return;
    // Clearing the category on a job line leaves the defaults alone: the line is incomplete at
    // that point, and an account worked out now would lack the category.
    if (!IsBlank(category) || IsBlank(LineText("job"))) {
        DefaultLineAccount();
        DefaultLineTaxGroup();
    }
}

// --- equipment, item, account, tax -----------------------------------------------------

void InvoiceLineRules::equipmentValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (!IsBlank(LineText("job")))
        throw Exception(
            QStringLiteral("This line has job information and cannot have equipment information as well."));
    const QString code = FormatEquipment(field.AsString());
    // A blank entry passes, which lets the user remove the equipment. Without the equipment module
    // the code is taken unchecked.
    if (!IsBlank(code) && KQEQDM != nullptr
        && !LineHostCodeExists(QStringLiteral("equipment"), code, QString()))
        throw Exception(QStringLiteral("Equipment does not exist!"));
}

// Only brings the code into its standard form. The account default waits for the equipment cost
// code, whose change handler sets it.
void InvoiceLineRules::equipmentChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (field.AsString() != FormatEquipment(field.AsString()))
        field.SetAsString(FormatEquipment(field.AsString()));
}

void InvoiceLineRules::equipcostcodeValidate(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (!IsBlank(LineText("job")))
        throw Exception(
            QStringLiteral("This line has job information and cannot have equipment information as well."));
    const QString code = FormatEquipCostCode(field.AsString());
    if (!IsBlank(code) && KQEQDM != nullptr
        && !LineHostCodeExists(QStringLiteral("equipcostcode"), code, QString()))
        throw Exception(QStringLiteral("Equipment Cost Code does not exist!"));
}

void InvoiceLineRules::equipcostcodeChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    const QString code = field.AsString();
    if (code != FormatEquipCostCode(code)) {
        field.SetAsString(FormatEquipCostCode(code));
        return;
    }
    // Fills a blank description and leaves one the user typed. The description is read from the
    // current record of EQSTDCOSTCODES, so the lookup in this condition has to come directly
    // before it.
    if (IsBlank(LineText("description")) && !IsBlank(code) && KQEQDM != nullptr
        && LineHostCodeExists(QStringLiteral("equipcostcode"), code, QString()))
        SetLine("description", KQEQDM->EQSTDCOSTCODES.FieldByName(QStringLiteral("SCDESC")).AsString());
    DefaultLineAccount();
}

void InvoiceLineRules::itemcodeValidate(TField& field)
{
    if (data_.FieldEventsOff || IsBlank(field.AsString()))
        return;
    TtbTable& items = QZDM->Items;
    const TableScope scope(items);
    // Reads the table afresh, so an item added in the meantime at another workstation is found and
    // not refused.
    items.Refresh();
    if (!items.FindKey({ field.AsString().trimmed() }))
        throw Exception(QStringLiteral("Item not found"));
}

// Fills in what the item brings along: location, description, unit, cost codes, the vendor's item
// code, account and tax group. The unit leads on to rate and value through uomChange.
void InvoiceLineRules::itemcodeChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    const QString item = field.AsString().trimmed();
    if (!item.isEmpty()) {
        // The item's figures are copied out first and the table scope closed, because the SetLine
        // calls below run handlers that search the item table again.
        QString unit, itemClass, description;
        {
            TtbTable& items = QZDM->Items;
            const TableScope scope(items);
            if (items.FindKey({ item })) {
                description = fieldOf(items, "itemdescription").AsString();
                unit = fieldOf(items, "defaultpouom").AsString().trimmed();
                // The purchasing unit goes first, then the stocking unit. If both are blank, the
                // line gets the module's default unit further down.
                if (unit.isEmpty())
                    unit = fieldOf(items, "stockinguom").AsString().trimmed();
                itemClass = fieldOf(items, "class").AsString().trimmed();
            }
        }
        if (IsBlank(LineText("location")))
            SetLine("location", CtlDefaultLocation);
        SetLine("description", description);
        // Location and item must be on the line by now, because writing the unit runs uomChange,
        // which prices the line from them.
        SetLine("uom", unit.isEmpty() ? data_.DefaultUOMText : unit);
        {
            TtbTable& classes = QZDM->ICCat;
            const TableScope scope(classes);
            // A warning and not a refusal: the item stays on the line. An item with a blank class
            // is looked up too.
            if (!classes.FindKey({ itemClass }))
                dialogs().showMessage(QStringLiteral("Warning! This item has an invalid class."));
        }
        // Asked only when the cost code is still blank, so changing the item does not replace a
        // code already chosen.
        if (!IsBlank(LineText("job")) && IsBlank(LineText("costcode"))) {
            const QString candidate = ItemDefaultCostCode(*QZDM, item, QString());
            if (!IsBlank(candidate))
                OfferCostCode(candidate, costCodeQuestion(candidate, "job"), true);
        }
        TtbTable& vendorItems = QZDM->SupplierItems;
        const TableScope scope(vendorItems);
        if (vendorItems.FindKey({ item, FormatVendor(data_.Vendor()) }))
            SetLine("SupplierItemCode", fieldOf(vendorItems, "suppliersitemcode").AsString());
    } else if (!LineText("SupplierItemCode").isEmpty()) {
        SetLine("SupplierItemCode", QString());
    }
    if (!IsBlank(LineText("equipment")) && IsBlank(LineText("equipcostcode"))) {
        const QString code = ItemDefaultEqCostCode(*QZDM, item, QString());
        if (!IsBlank(code))
            SetLine("equipcostcode", code);
    }
    // On a job or equipment line the account follows from the cost code, category or equipment
    // cost code handlers, so the item alone does not set it.
    if (IsBlank(LineText("job")) && IsBlank(LineText("equipment")))
        DefaultLineAccount();
    DefaultLineTaxGroup();
}

void InvoiceLineRules::glaccountValidate(TField& field)
{
    // Cleared first, so that the form accepted for an earlier entry cannot be written over this
    // one when the method returns early.
    acceptedAccount_.clear();
    if (data_.FieldEventsOff || IsBlank(field.AsString()) || KQGLDM == nullptr)
        return;
    const QString entry = field.AsString().toUpper();
    // Both the entry as typed and its formatted version are passed on, and the form that was
    // accepted is remembered. A validate handler does not change the field itself, so
    // glaccountChange writes it.
    acceptedAccount_ = LineHostCodeForm(
        QStringLiteral("glaccount"), entry, FormatGLAccount(entry), QStringLiteral("Account does not exist!"));
}

void InvoiceLineRules::glaccountChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    if (!acceptedAccount_.isEmpty() && acceptedAccount_ != field.AsString()) {
        // Copied and cleared before the write, because SetAsString runs glaccountValidate again,
        // which resets this member. The nested call then finds the field equal to the accepted
        // form and goes on to set the approver.
        const QString accepted = acceptedAccount_;
        acceptedAccount_.clear();
        field.SetAsString(accepted);
        return;
    }
    SetLine("approvalid", InvoiceApprover(LineText("job"), field.AsString()));
}

void InvoiceLineRules::taxgroupValidate(TField& field)
{
    if (data_.FieldEventsOff || !TaxInUse() || IsBlank(field.AsString()))
        return;
    // Tests whether the group has a rate, not how high it is, so a group at 0 percent is accepted.
    if (!HostTaxGroupRate(FormatTaxGroup(field.AsString())))
        throw Exception(QStringLiteral("Invalid tax group."));
}

// Works out two taxes with one rate. With a value of 200.00, a recprorate of 10.00 and 5 percent,
// the tax is 210 * 5 / 100 = 10.50. A prorateamount of 40.00 gives a proratetaxamt of 2.00.
void InvoiceLineRules::ApplyTaxGroup()
{
    TtbTable& line = data_.APINTrans;
    const QString group = LineText("taxgroup");
    if (IsBlank(group)) {
        SetLine("tax", 0.0);
        SetLine("proratetaxamt", 0.0);
        return;
    }
    const double rate = KQTXDM != nullptr ? HostTaxGroupRate(group).value_or(0.0) : 0.0;
    const double tax = RoundCurrency(
        (fieldOf(line, "valuereceived").AsFloat() + fieldOf(line, "recprorate").AsFloat()) * rate / 100.0);
    // Written only when it differs, because taxChange deletes the line's tax rows and may ask for
    // a new distribution. An equal amount must not cost the user the split already entered.
    if (fieldOf(line, "tax").AsFloat() != tax)
        SetLine("tax", tax);
    SetLine("proratetaxamt", RoundCurrency(fieldOf(line, "prorateamount").AsFloat() * rate / 100.0));
}

void InvoiceLineRules::taxgroupChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    const QString group = field.AsString();
    if (group != FormatTaxGroup(group)) {
        field.SetAsString(FormatTaxGroup(group));
        return;
    }
    ApplyTaxGroup();
}

// --- figures ---------------------------------------------------------------------------------

void InvoiceLineRules::valuereceivedChange(TField&)
{
    if (!data_.FieldEventsOff) {
        // Fills a missing account only; one already on the line is kept when the amount changes.
        if (IsBlank(LineText("glaccount")))
            DefaultLineAccount();
        if (TaxInUse()) {
            // A line with no job, equipment, item or tax group has had no other entry to bring a
            // group in, so the amount triggers the default.
            if (IsBlank(LineText("job")) && IsBlank(LineText("equipment")) && IsBlank(LineText("itemcode"))
                && IsBlank(LineText("taxgroup")))
                DefaultLineTaxGroup();
            // Read after the default above, which may just have filled it. In that case the tax is
            // already set, and the comparison below avoids setting it twice.
            const QString group = LineText("taxgroup");
            const std::optional<double> rate
                = IsBlank(group) || KQTXDM == nullptr ? std::nullopt : HostTaxGroupRate(group);
            if (rate) {
                const TtbTable& line = data_.APINTrans;
                const double tax = RoundCurrency(
                    (fieldOf(line, "valuereceived").AsFloat() + fieldOf(line, "recprorate").AsFloat()) * *rate
                    / 100.0);
                if (fieldOf(line, "tax").AsFloat() != tax)
                    SetLine("tax", tax);
            } else if (IsBlank(group)) {
                SetLine("tax", 0.0);
            }
        }
    }
    // Outside the FieldEventsOff test and after the tax, because retainage includes a share of the
    // tax and must follow each change of value.
    ApplyRetention();
}

void InvoiceLineRules::ApplyRetention()
{
    const TtbTable& line = data_.APINTrans;
    const QString rule = LineText("retentionrule");
    // Without a rule the retainage already on the line is kept, not set to 0.
    if (IsBlank(rule))
        return;
    SetLine("retention",
        InvoiceLineRetention(*line.Database(), rule, fieldOf(line, "valuereceived").AsFloat(),
            fieldOf(line, "tax").AsFloat(), fieldOf(line, "polineno").AsLargeInt()));
}

// Without an order line the retainage rests on the line's value alone. With one, the order's
// extended value and the amount received earlier count as well. If the order line is not found,
// the result is 0.
double InvoiceLineRetention(
    TtbDatabase& database, const QString& rule, double value, double tax, qint64 orderLine)
{
    double retention = 0;
    if (orderLine < 1) {
        retention = CalcRetention(*QZDM, rule, value, 0, value);
    } else {
        TtbTable orderLines(&database);
        orderLines.SetTableName(QStringLiteral("podetail"));
        orderLines.SetIndexFieldNames(QStringLiteral("polineno"));
        orderLines.Open();
        // The order line's received value is taken to include this line already, so it is
        // subtracted to get the earlier amount. With 600.00 received and a line of 200.00, 400.00
        // counts as earlier.
        if (orderLines.FindKey({ orderLine }))
            retention = CalcRetention(*QZDM, rule, fieldOf(orderLines, "revextendedvalue").AsFloat(),
                fieldOf(orderLines, "valuereceived").AsFloat() - value, value);
    }
    // Adds the tax in proportion: a retention of 10.00 on a value of 100.00 with tax of 5.00
    // becomes 10.50. The test prevents a division by 0.
    if (value != 0)
        retention += retention * tax / value;
    return RoundCurrency(retention);
}

void InvoiceLineRules::prorateamountChange(TField&)
{
    if (!TaxInUse())
        return;
    const QString group = LineText("taxgroup");
    const std::optional<double> rate
        = IsBlank(group) || KQTXDM == nullptr ? std::nullopt : HostTaxGroupRate(group);
    // Without a usable rate the tax on the addon is set to 0, so no figure from a former group
    // remains.
    SetLine("proratetaxamt",
        rate ? RoundCurrency(fieldOf(data_.APINTrans, "prorateamount").AsFloat() * *rate / 100.0) : 0.0);
}

void InvoiceLineRules::taxChange(TField& field)
{
    // During posting the tax and its split are final, so a change of the field must not remove the
    // rows.
    if (!TaxInUse() || data_.Posting)
        return;
    const int prompt = SavedInvoiceTaxPrompt(InvoiceTaxPromptKind::Screen);
    TtbTable& line = data_.APINTrans;
    SetLine("taxAC", 0.0);
    SetLine("taxLB", 0.0);
    // The split by type no longer fits the new tax.
    TtbTable& rows = data_.INVTAX;
    openIfClosed(rows);
    const qint64 lineNumber = fieldOf(line, "invoicelineno").AsLargeInt();
    rows.SetRange({ lineNumber }, { lineNumber });
    while (!rows.IsEmpty())
        rows.Delete();
    const double tax = field.AsFloat();
    if (tax == 0)
        return;
    // The whole tax goes to one side: with 12.00, a liability vendor gets taxLB 12.00 and taxAC 0,
    // and another vendor the reverse.
    const bool liability = TaxLiabilityVendor(data_.Vendor());
    SetLine("taxAC", liability ? 0.0 : tax);
    SetLine("taxLB", liability ? tax : 0.0);
    // Only a setting of 3 splits taxes by type, so otherwise the single amount above is the final
    // result.
    if (APTaxUse() != 3)
        return;
    if (prompt == 0)
        ScreenDistributeTax();
    // Without rows (none distributed, or "Never Show") the line keeps its
    // single tax: the whole tax stays accounted for.
    rows.SetRange({ lineNumber }, { lineNumber });
    // Rows from the distribution replace the single split, since the line's figures are then
    // summed from them.
    if (!rows.IsEmpty())
        SumInvoiceLineTaxes(line, rows);
}

// The rate is priced first, with the stock quantity still at its former factor. Writing it already
// recalculates the value; the new factor is then stored and the line calculated once more.
void InvoiceLineRules::uomChange(TField&)
{
    if (data_.FieldEventsOff)
        return;
    const TtbTable& line = data_.APINTrans;
    const QString item = LineText("itemcode");
    // The price is looked up as of the invoice date, not the day of entry.
    const QDate date = fieldOf(data_.APINHead, "invdate").AsDateTime().date();
    SetLine("rate",
        LookupItemPrice(*QZDM, item, data_.Vendor(), LineText("location"), LineText("uom"), LineText("job"),
            QString(), date, fieldOf(line, "qtyinsum").AsFloat(), fieldOf(line, "rate").AsFloat()));
    SetLine("convfact", UOMConversionFactor(*QZDM, item, LineText("uom")));
    // Needed because convfact has no change handler: without this call qtyinsum would keep the old
    // factor. For 2 boxes of 12 it becomes 24.
    RecalcLineValue();
}

void InvoiceLineRules::locationValidate(TField& field)
{
    if (data_.FieldEventsOff || IsBlank(field.AsString()))
        return;
    TtbTable& locations = QZDM->Locations;
    const TableScope scope(locations);
    // Searched without regard to case, so an entry in lower case is accepted as well.
    if (!locations.Locate(QStringLiteral("location"), field.AsString().trimmed(), loCaseInsensitive))
        throw Exception(QStringLiteral("Location does not exist"));
}

void InvoiceLineRules::retentionruleValidate(TField& field)
{
    if (data_.FieldEventsOff || IsBlank(field.AsString()))
        return;
    TtbTable& rules = QZDM->Retentions;
    const TableScope scope(rules);
    if (!rules.Locate(QStringLiteral("retrulecode"), field.AsString().trimmed(), loCaseInsensitive))
        throw Exception(QStringLiteral("Retainage Code not valid."));
}

void InvoiceLineRules::retentionruleChange(TField&)
{
    if (data_.FieldEventsOff)
        return;
    const TtbTable& line = data_.APINTrans;
    const double value = fieldOf(line, "valuereceived").AsFloat();
    double retention = CalcRetention(*QZDM, LineText("retentionrule"), value, 0, value);
    // The same proportion as in InvoiceLineRetention, written as a factor: a value of 200.00 with
    // tax of 10.00 gives 1.05, so a retention of 20.00 becomes 21.00. A value of 0 leaves the
    // retention without a tax share.
    if (value != 0)
        retention *= 1 + fieldOf(line, "tax").AsFloat() / value;
    SetLine("retention", RoundCurrency(retention));
}

// Works in two directions. With an item on the line the code is recorded for this vendor and item;
// without one the code is used to find the item.
void InvoiceLineRules::SupplierItemCodeChange(TField& field)
{
    if (data_.FieldEventsOff)
        return;
    TtbTable& vendorItems = QZDM->SupplierItems;
    const TableScope scope(vendorItems);
    vendorItems.Refresh();
    const QString code = field.AsString().trimmed();
    if (code.isEmpty())
        return;
    const QString vendor = FormatVendor(data_.Vendor());
    const QString item = LineText("itemcode").trimmed();
    if (!item.isEmpty()) {
        if (vendorItems.FindKey({ item, vendor })) {
            // A code already on file for the vendor is kept, and what was typed then stands on
            // this line only.
            if (IsBlank(fieldOf(vendorItems, "suppliersitemcode").AsString())) {
                vendorItems.Edit();
                fieldOf(vendorItems, "suppliersitemcode").SetAsString(code);
                vendorItems.Post();
            }
        } else {
            vendorItems.Append();
            fieldOf(vendorItems, "suppliersitemcode").SetAsString(code);
            fieldOf(vendorItems, "supplier").SetAsString(vendor);
            fieldOf(vendorItems, "itemcode").SetAsString(item);
            vendorItems.Post();
        }
        return;
    }
    // Setting the item runs itemcodeChange, which writes the vendor's code to the line and so
    // calls this handler again. By then the item is filled and its code on file, so the nested
    // call stores nothing and the chain ends.
    if (vendorItems.Locate(
            QStringLiteral("supplier;suppliersitemcode"), QVariantList { vendor, code }, loCaseInsensitive))
        SetLine("itemcode", fieldOf(vendorItems, "itemcode").AsString());
}
