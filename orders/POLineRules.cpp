/*
 * Binds rules to an order's line dataset so that editing one field checks it, rewrites codes to
 * key form and derives the fields that depend on it. Quantity, unit and conversion factor feed the
 * units total, which feeds the rate, then the extended value, then tax; each step works by writing
 * the next field and letting that field's handler run. Posting or deleting a line sums the stored
 * lines into the header. The handlers share the entry flags, the list of pending error marks and
 * the item-choosing flag, which decide what a nested event may do. Attach must run before any rule
 * takes effect.
 */
#include "orders/POLineRules.h"

#include <QVariantList>

#include "data/LineCodeChecks.h"
#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "orders/LineKind.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

const QString committedMessage
    = QStringLiteral("This order has already been committed. Use a change order to adjust order");
const QString quantityTooLarge
    = QStringLiteral("The total order value will be too large. Please enter a smaller quantity.");
// Upper limit for the value of a single line, tested by the quantity, rate and conversion factor
// validators before the new value is accepted.
constexpr double largestOrderValue = 999999999.99;
constexpr double valueCapFrom = 1e11;
constexpr double valueCap = 99999999999;

// The host code fields whose checks mark instead of refusing in copy mode.
const char* const copyModeFields[]
    = { "job", "extra", "costcode", "category", "equipment", "equipcostcode", "glaccount", "taxgroup" };

// Multiplies quantity by rate and replaces any product of 1e11 or more with 99999999999. For
// example 10 x 2.5 gives 25, while 1,000,000 x 1,000,000 gives 99999999999. Negative products pass
// through unchanged.
double CappedValue(double quantity, double rate)
{
    const double value = quantity * rate;
    return value < valueCapFrom ? value : valueCap;
}

// The description of the standard equipment cost code the check just found.
QString StandardEquipCostCodeDescription()
{
    // Depends on the shared dataset still standing on the row the check located, so it must be
    // called before anything moves that cursor. A missing module, a closed dataset or an empty one
    // gives an empty description.
    if (KQEQDM == nullptr || !KQEQDM->EQSTDCOSTCODES.Active() || KQEQDM->EQSTDCOSTCODES.IsEmpty())
        return {};
    return KQEQDM->EQSTDCOSTCODES.FieldByName(QStringLiteral("SCDESC")).AsString();
}

}

POLineRules::POLineRules(
    TQZDM& module, TDataSet& header, TDataSet& lines, POEntryFlags& flags, POLineHooks hooks)
    : module_(module)
    , header_(header)
    , lines_(lines)
    , flags_(flags)
    , hooks_(std::move(hooks))
{
}

// Fields are looked up by name here, so the line dataset must already have its fields. The
// handlers capture this object by pointer, so it has to stay in place for as long as the dataset
// can raise events.
void POLineRules::Attach()
{
    using Event = void (POLineRules::*)(TDataSet&);
    const auto bind
        = [this](Event handler) { return [this, handler](TDataSet& line) { (this->*handler)(line); }; };
    lines_.OnNewRecord = bind(&POLineRules::PODetailNewRecord);
    lines_.BeforeInsert = bind(&POLineRules::PODetailBeforeInsert);
    lines_.BeforeEdit = bind(&POLineRules::PODetailBeforeEdit);
    lines_.AfterInsert = bind(&POLineRules::PODetailAfterInsert);
    lines_.BeforePost = bind(&POLineRules::PODetailBeforePost);
    lines_.AfterPost = bind(&POLineRules::PODetailAfterPost);
    lines_.BeforeCancel = bind(&POLineRules::PODetailBeforeCancel);
    lines_.BeforeDelete = bind(&POLineRules::PODetailBeforeDelete);
    lines_.AfterDelete = bind(&POLineRules::PODetailAfterDelete);
    // A failed store is shown to the user; a failed edit or delete travels on
    // to the caller, whose handler reports it.
    lines_.OnPostError = LockedRecordHandler(QStringLiteral("order line"), true, false);
    lines_.OnEditError = lines_.OnDeleteError
        = LockedRecordHandler(QStringLiteral("order line"), false, false);

    using FieldEvent = void (POLineRules::*)(TField&);
    // A null validate or change pointer leaves that handler of the field as it was. Validation
    // comes before the change event, and the copy mode marking depends on that order.
    const auto on = [this](const char* name, FieldEvent validate, FieldEvent change) {
        TField& field = lines_.FieldByName(QLatin1String(name));
        if (validate)
            field.OnValidate = [this, validate](TField& f) { (this->*validate)(f); };
        if (change)
            field.OnChange = [this, change](TField& f) { (this->*change)(f); };
    };
    on("itemcode", &POLineRules::PODetailitemcodeValidate, &POLineRules::PODetailitemcodeChange);
    on("origqtyordered", &POLineRules::PODetailorigqtyorderedValidate,
        &POLineRules::PODetailorigqtyorderedChange);
    on("unitsinsum", nullptr, &POLineRules::PODetailunitsinsumChange);
    on("unitofmeasure", nullptr, &POLineRules::PODetailunitofmeasureChange);
    on("unitrate", &POLineRules::PODetailunitrateValidate, &POLineRules::PODetailunitrateChange);
    on("origextendedvalue", nullptr, &POLineRules::PODetailorigextendedvalueChange);
    on("taxamount", nullptr, &POLineRules::PODetailtaxamountChange);
    on("conversionfactor", &POLineRules::PODetailconversionfactorValidate,
        &POLineRules::PODetailconversionfactorChange);
    on("location", &POLineRules::PODetaillocationValidate, &POLineRules::PODetaillocationChange);
    on("standardtextcode", nullptr, &POLineRules::PODetailstandardtextcodeChange);
    on("retentioncode", &POLineRules::PODetailretentioncodeValidate, nullptr);
    on("job", &POLineRules::PODetailjobValidate, &POLineRules::PODetailjobChange);
    on("extra", &POLineRules::PODetailextraValidate, &POLineRules::PODetailextraChange);
    on("emwoid", &POLineRules::PODetailemwoidValidate, &POLineRules::PODetailemwoidChange);
    on("taxgroup", &POLineRules::PODetailtaxgroupValidate, &POLineRules::PODetailtaxgroupChange);
    // These five codes share one change handler, which branches on the field name; their
    // validators stay separate.
    on("costcode", &POLineRules::PODetailcostcodeValidate, &POLineRules::CopyModeCodeChange);
    on("category", &POLineRules::PODetailcategoryValidate, &POLineRules::CopyModeCodeChange);
    on("equipment", &POLineRules::PODetailequipmentValidate, &POLineRules::CopyModeCodeChange);
    on("equipcostcode", &POLineRules::PODetailequipcostcodeValidate, &POLineRules::CopyModeCodeChange);
    on("glaccount", &POLineRules::PODetailglaccountValidate, &POLineRules::CopyModeCodeChange);
}

// --- small accessors ---------------------------------------------------------------

double POLineRules::HeaderNumber(const char* field) const
{
    return header_.FieldByName(QLatin1String(field)).AsFloat();
}
QString POLineRules::HeaderText(const char* field) const
{
    return header_.FieldByName(QLatin1String(field)).AsString();
}
QString POLineRules::LineText(const char* field) const
{
    return lines_.FieldByName(QLatin1String(field)).AsString();
}
double POLineRules::LineNumber(const char* field) const
{
    return lines_.FieldByName(QLatin1String(field)).AsFloat();
}
// Writes through the field object, so the validate and change handlers bound in Attach take part.
// A single call can therefore update several other fields before it returns.
void POLineRules::SetLine(const char* field, const QVariant& value)
{
    lines_.FieldByName(QLatin1String(field)).SetValue(value);
}

// Does not return normally. The focus hook is optional and runs before the throw, so the user is
// already in the offending column when the message appears.
void POLineRules::RefuseInColumn(const char* field, const QString& message)
{
    if (hooks_.FocusLineColumn)
        hooks_.FocusLineColumn(QLatin1String(field));
    throw Exception(message);
}

// --- line events -------------------------------------------------------------------

void POLineRules::PODetailNewRecord(TDataSet&)
{
    // A pending item set belongs to the line on which the item was chosen, so a new line starts
    // without one.
    flags_.ItemSetPending = false;
    // A line set is a detail of its header; one appended by code belongs to it too.
    if (LineText("ponumber").isEmpty())
        SetLine("ponumber", HeaderText("ponumber"));
    // The number is taken when the line is opened, not when it is stored. ReplaceUsedLineId
    // therefore tests it again just before the insert is posted.
    SetLine("polineno", NextPOLineNo(module_));
    SetLine("deliverydate", header_.FieldByName(QStringLiteral("deliverydate")).Value());
    SetLine("conversionfactor", 1.0);
    if (TaxInUse())
        SetLine("taxgroup", HeaderText("taxgroup"));
    SetLine("retentioncode", HeaderText("retrule"));
}

void POLineRules::RefuseChangesToOrder(bool checkApproval)
{
    // The approval state matters only when advanced approval is in use; otherwise this does
    // nothing, whatever the caller passes.
    if (checkApproval && UseAdvancedApproval)
        orders::RefuseByApprovalState(header_.FieldByName(QStringLiteral("approvalstate")).AsInteger());
}

void POLineRules::PODetailBeforeInsert(TDataSet&)
{
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(committedMessage);
    RefuseChangesToOrder(true);
    if (header_.FieldByName(QStringLiteral("voided")).AsBoolean())
        throw Exception(QStringLiteral("This order has been Voided and cannot be varied."));
    // The lock comes after the checks, so a refused insert does not take it.
    if (hooks_.LockOrder)
        hooks_.LockOrder();
}

void POLineRules::PODetailBeforeEdit(TDataSet&)
{
    if (header_.FieldByName(QStringLiteral("voided")).AsBoolean())
        throw Exception(QStringLiteral("This order has been Voided and cannot be varied."));
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(committedMessage);
    // The approval check is skipped while the order is being committed, because the commit itself
    // has to edit lines. The voided and committed checks above still apply.
    RefuseChangesToOrder(!flags_.Committing);
    if (hooks_.LockOrder)
        hooks_.LockOrder();
    // Only an item chosen during this edit may bring in its set; merely reposting a line must not
    // add the set again.
    flags_.ItemSetPending = false;
}

void POLineRules::PODetailBeforeDelete(TDataSet& line)
{
    if (hooks_.LockOrder)
        hooks_.LockOrder();
    // With the Deleting flag set, the voided, committed and approval checks are skipped; a line
    // deleted on its own must pass all three.
    if (!flags_.Deleting) {
        if (header_.FieldByName(QStringLiteral("voided")).AsBoolean())
            throw Exception(QStringLiteral("This order has been Voided and cannot be varied."));
        if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
            throw Exception(committedMessage);
        RefuseChangesToOrder(true);
    }
    // The line's podetscr rows are found by its number, so they go now, while the line is still
    // current and the number can be read.
    orders::DeleteRows(module_.KQDATA, "podetscr", "polineno",
        { line.FieldByName(QStringLiteral("polineno")).AsLargeInt() });
}

void POLineRules::PODetailBeforeCancel(TDataSet& line)
{
    flags_.ItemSetPending = false;
    // Cancelling an edit leaves a stored line in place, so its podetscr rows must stay. Only a
    // line that was never stored loses them.
    if (line.State() != TDataSetState::dsInsert)
        return;
    orders::DeleteRows(module_.KQDATA, "podetscr", "polineno",
        { line.FieldByName(QStringLiteral("polineno")).AsLargeInt() });
}

// Gives the line a fresh number if its own is zero, negative or already stored. If the line holds
// 120 and podetail already has a 120, the next free number source is asked again; otherwise 120 is
// kept.
void POLineRules::ReplaceUsedLineId(TDataSet& line)
{
    TField& lineNo = line.FieldByName(QStringLiteral("polineno"));
    if (lineNo.AsLargeInt() <= 0) {
        lineNo.SetAsInteger(NextPOLineNo(module_));
        return;
    }
    // A separate table object does the search, so the cursor of the line dataset being posted does
    // not move.
    TtbTable stored(&module_.KQDATA);
    stored.SetTableName(QStringLiteral("podetail"));
    stored.SetIndexName(QStringLiteral(" 0 - polineno"));
    stored.Open();
    if (stored.FindKey({ lineNo.AsLargeInt() }))
        lineNo.SetAsInteger(NextPOLineNo(module_));
}

// Runs in a fixed order: settle the line number, drop an empty new line, refuse incomplete codes,
// then fill the derived fields. Copying and committing stop after the number, so neither the
// checks nor the derived fields apply to them.
void POLineRules::PODetailBeforePost(TDataSet& line)
{
    if (line.State() == TDataSetState::dsInsert)
        ReplaceUsedLineId(line);
    if (flags_.CopyModeFlag || flags_.Committing)
        return;
    const QString plain = RichTextToPlain(LineText("description"));
    // A new line with no description, value or tax counts as empty even if it has a quantity: 5
    // units at rate 0 without text is dropped. The description is compared as plain text because
    // rich text markup alone would look like content.
    if (IsBlank(plain) && LineNumber("origextendedvalue") == 0 && LineNumber("taxamount") == 0
        && line.State() == TDataSetState::dsInsert) {
        line.Cancel();
        // The insert has just been cancelled, so the post under way must not continue; the
        // exception stops it.
        throw EAbort();
    }
    const QString job = LineText("job");
    const QString equipment = LineText("equipment");
    if (!IsBlank(job)) {
        if (IsBlank(LineText("costcode")))
            RefuseInColumn("costcode", QStringLiteral("Cost Code cannot be blank"));
        // A category is demanded only where standard categories exist; elsewhere the cost code
        // alone is enough for a job line.
        if (StdCategoriesExist && IsBlank(LineText("category")))
            RefuseInColumn("category", QStringLiteral("Category cannot be blank"));
        if (hooks_.CheckJobBudget)
            hooks_.CheckJobBudget(line);
    }
    // Equipment and its cost code must come as a pair; this test and the next refuse either one
    // without the other.
    if (!IsBlank(equipment) && LineText("equipcostcode").isEmpty())
        RefuseInColumn("equipcostcode", QStringLiteral("Equipment Cost Code cannot be blank"));
    if (!IsBlank(LineText("equipcostcode")) && equipment.isEmpty())
        throw Exception(QStringLiteral("Equipment Code cannot be blank"));
    if (orders::lineKindOf(job, equipment, LineText("itemcode")) == orders::LineKind::Stock
        && IsBlank(LineText("location")))
        throw Exception(QStringLiteral("Order lines created for items must include a valid location."));
    // The header total already contains this line's last posted value, so that value is taken out
    // before the new one is added. With a total of 900, a line raised from 100 to 250 gives 900 +
    // 250 - 100 = 1050, which is refused for a blanket amount of 1000. Reaching the amount exactly
    // is allowed.
    if (orders::OrderTypeOf(HeaderText("potype")) == orders::OrderType::Blanket
        && HeaderNumber("poorigamount") + LineNumber("origextendedvalue") - LineNumber("revextendedvalue")
            > HeaderNumber("blanketamt"))
        throw Exception(QStringLiteral("You are exceeding the blanket order value."));
    SetLine("shortdescription", plain.left(30));
    SetLine("revqtyordered", LineNumber("origqtyordered"));
    // Must follow the blanket test, which needs the previously posted value still held in this
    // field.
    SetLine("revextendedvalue", LineNumber("origextendedvalue"));
    // A text-only line, with value, quantity and rate all zero, can be stored without an account.
    // Any other line gets a default if blank, and the result must exist when the host check is
    // available.
    if (LineNumber("origextendedvalue") != 0 || LineNumber("origqtyordered") != 0
        || LineNumber("unitrate") != 0) {
        if (IsBlank(LineText("glaccount")))
            DefaultLineAccount();
        if (hooks_.HostCodeExists
            && !hooks_.HostCodeExists(QStringLiteral("glaccount"), LineText("glaccount"))) {
            // The column is shown first because RefuseInColumn then moves the focus to it and
            // throws.
            if (hooks_.ShowLineColumn)
                hooks_.ShowLineColumn(QStringLiteral("glaccount"));
            RefuseInColumn("glaccount", QStringLiteral("Invalid General Ledger Account"));
        }
    }
    if (IsBlank(LineText("taxgroup")))
        DefaultLineTaxGroup();
    // The snapshot is taken last so that it includes the defaults written above. Lines added from
    // an item set are left out, so it keeps the values of the last line entered outside a set.
    if (!flags_.AddingSetLines) {
        const ScopedFlag snapshot(flags_.SnapshotFlag);
        lastLineValues_.clear();
        for (const QString& name : line.FieldNames())
            lastLineValues_.insert(name, line.FieldByName(name).Value());
    }
}

void POLineRules::PODetailAfterPost(TDataSet&)
{
    // A successful post ends any run of lock retries, so the next conflict starts counting from
    // zero.
    LockRetryCount = 0;
    if (flags_.CopyModeFlag)
        return;
    if (!flags_.Committing)
        RecalcOrderTotals();
    // The totals are brought up to date before the set is added. The pending flag is cleared
    // first, so one item choice is expanded at most once, and lines posted as part of a set do not
    // expand sets of their own.
    if (flags_.ItemSetPending && !flags_.AddingSetLines) {
        flags_.ItemSetPending = false;
        TtbTable& sets = module_.icItmset;
        openIfClosed(sets);
        if (sets.Locate(QStringLiteral("itemcode"), LineText("itemcode"), loCaseInsensitive))
            AddItemSetLines();
    }
}

void POLineRules::PODetailAfterDelete(TDataSet&)
{
    // While a commit or a delete of the order is running, the header is not recalculated after
    // each line.
    if (flags_.Committing || flags_.Deleting)
        return;
    lines_.DisableControls();
    SumLinesIntoHeader();
    lines_.EnableControls();
    lines_.Refresh();
}

// --- totals ------------------------------------------------------------------------

void POLineRules::SumLinesIntoHeader()
{
    // Sums through its own table object rather than the line dataset, so the user's current line
    // does not move and only stored lines count.
    TtbTable orderLines(&module_.KQDATA);
    orderLines.SetTableName(QStringLiteral("podetail"));
    orderLines.SetIndexFieldNames(QStringLiteral("ponumber"));
    orderLines.Open();
    const QVariantList order { HeaderText("ponumber") };
    // The range works on the index named above, so the index fields have to be set before it.
    orderLines.SetRange(order, order);
    double value = 0;
    double tax = 0;
    QString firstJob;
    for (orderLines.First(); !orderLines.Eof(); orderLines.Next()) {
        value += orderLines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat();
        tax += orderLines.FieldByName(QStringLiteral("taxamount")).AsFloat();
        const QString job = orderLines.FieldByName(QStringLiteral("job")).AsString();
        // Keeps the first job that is not blank, in the order the range is read; later lines with
        // other jobs do not replace it.
        if (firstJob.isEmpty() && !IsBlank(job))
            firstJob = job;
    }
    if (!TaxInUse())
        tax = 0;
    // The header fields can be written only in edit or insert state; a header already being edited
    // is not put into edit again.
    if (header_.State() != TDataSetState::dsEdit && header_.State() != TDataSetState::dsInsert)
        header_.Edit();
    // The header takes a job from its lines only when it has none of its own.
    if (HeaderText("job").isEmpty() && !firstJob.isEmpty())
        header_.FieldByName(QStringLiteral("job")).SetAsString(firstJob);
    // Original and revised amounts get the same figure, and so do the two tax totals below.
    // Rounding is applied to the finished sum, not line by line, while the footer receives the
    // unrounded sums.
    header_.FieldByName(QStringLiteral("poorigamount")).SetAsFloat(RoundCurrency(value));
    header_.FieldByName(QStringLiteral("porevisedamt")).SetAsFloat(RoundCurrency(value));
    header_.FieldByName(QStringLiteral("taxtotal")).SetAsFloat(RoundCurrency(tax));
    header_.FieldByName(QStringLiteral("revtaxtotal")).SetAsFloat(RoundCurrency(tax));
    if (hooks_.UpdateFooter)
        hooks_.UpdateFooter(value, tax, value + tax);
    header_.Post();
}

void POLineRules::RecalcOrderTotals()
{
    // Lets a caller switch off recalculation for a series of posts; the header then keeps its old
    // totals until a later recalculation.
    if (!flags_.RecalcEnabled)
        return;
    SumLinesIntoHeader();
    flags_.LinePostedSinceScroll = true;
    lines_.Refresh();
}

// --- account, tax group and price --------------------------------------------------

void POLineRules::DefaultLineAccount()
{
    if (hooks_.DefaultGLAccount)
        SetLine("glaccount", hooks_.DefaultGLAccount(lines_));
}

// Overwrites the line's tax group with the hook's answer, even if one is already present, so
// callers that want to keep a value test for blank first. Without the hook the group stays as it
// is.
void POLineRules::DefaultLineTaxGroup()
{
    if (hooks_.DefaultTaxGroup)
        SetLine("taxgroup", hooks_.DefaultTaxGroup(lines_));
}

QString POLineRules::OrderPriceList()
{
    TtbTable misc(&module_.KQDATA);
    misc.SetTableName(QStringLiteral("pohmisc"));
    misc.Open();
    return misc.Locate(QStringLiteral("ponumber"), HeaderText("ponumber"))
        ? misc.FieldByName(QStringLiteral("pricelist")).AsString()
        : QString();
}

// A row for the line's job decides, even if its price list is empty; the order's own list is used
// only when the line has no job or the job has no row.
QString POLineRules::JobOrOrderPriceList()
{
    TtbTable& jobPrices = module_.jobpricelist;
    openIfClosed(jobPrices);
    if (!IsBlank(LineText("job"))
        && jobPrices.Locate(QStringLiteral("job"), LineText("job"), loCaseInsensitive))
        return jobPrices.FieldByName(QStringLiteral("pricelist")).AsString();
    return OrderPriceList();
}

// Passes the current rate as the fallback, so an item with no price found keeps what the line
// already has.
double POLineRules::LookupLinePrice() { return linePrice(LineNumber("unitrate")); }

double POLineRules::linePrice(double fallback)
{
    QString priceList;
    // The list agreed for this supplier and job comes first; the order's list is used when there
    // is none.
    if (!IsBlank(LineText("job")))
        priceList = FindJobPriceList(module_, HeaderText("supplier"), LineText("job"));
    if (priceList.isEmpty())
        priceList = OrderPriceList();
    return LookupItemPrice(module_, LineText("itemcode"), HeaderText("supplier"), LineText("location"),
        LineText("unitofmeasure"), LineText("job"), priceList,
        header_.FieldByName(QStringLiteral("podate")).AsDate(), LineNumber("unitsinsum"), fallback);
}

// A zero rate simply takes the looked-up price. A different, non-zero rate is replaced only where
// quantity breaks apply: with 9.50 on the line and a price of 10.00, the rate becomes 10.00 if
// break1 is set and stays 9.50 if break1 is zero.
void POLineRules::RepriceForQuantityBreaks()
{
    const double price = LookupLinePrice();
    const double rate = LineNumber("unitrate");
    if (rate == 0) {
        SetLine("unitrate", price);
        return;
    }
    const QString item = LineText("itemcode");
    if (rate == price || item.isEmpty())
        return;
    // A rate typed by hand stays unless the item is priced with quantity breaks.
    const QString priceList = JobOrOrderPriceList();
    if (priceList.isEmpty())
        return;
    TtbTable& prices = module_.ICPrices;
    openIfClosed(prices);
    // A price row for the item itself settles the matter either way; the class discounts below are
    // read only when there is no such row.
    if (prices.Locate(
            QStringLiteral("pricelistcode;itemcode"), QVariantList { priceList, item }, loCaseInsensitive)) {
        if (prices.FieldByName(QStringLiteral("break1")).AsFloat() != 0)
            SetLine("unitrate", price);
        return;
    }
    TtbTable& items = module_.Items;
    openIfClosed(items);
    if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    TtbTable& discounts = module_.icclassdisc;
    openIfClosed(discounts);
    discounts.SetIndexFieldNames(QStringLiteral("pricelist;class"));
    const QVariantList key { priceList, items.FieldByName(QStringLiteral("class")).AsString() };
    discounts.SetRange(key, key);
    const QDate orderDate = header_.FieldByName(QStringLiteral("podate")).AsDate();
    bool breaks = false;
    for (discounts.First(); !discounts.Eof(); discounts.Next()) {
        const QDate start = discounts.FieldByName(QStringLiteral("startdate")).AsDate();
        const QDate end = discounts.FieldByName(QStringLiteral("enddate")).AsDate();
        // Both dates are inclusive and a missing one leaves that side open. A discount starting 1
        // March with no end date is skipped for an order dated 15 February and used for one dated
        // 1 March.
        if ((start.isValid() && start > orderDate) || (end.isValid() && end < orderDate))
            continue;
        // Only the first discount valid on the order date decides; later rows are not read.
        breaks = discounts.FieldByName(QStringLiteral("breakqty1")).AsFloat() > 0;
        break;
    }
    // The table is shared through the module, so the range is removed again; otherwise later users
    // would see only this list and class.
    discounts.CancelRange();
    if (breaks)
        SetLine("unitrate", price);
}

// --- field rules -------------------------------------------------------------------

bool POLineRules::MarkedInCopyMode(TField& field)
{
    // The mark is removed before the marker is written, because that write raises the change event
    // again and a remaining mark would repeat it endlessly. True tells the caller to do nothing
    // more; copy mode without a mark also returns true.
    if (markPending_.removeAll(field.FieldName()) > 0) {
        field.SetAsString(LineErrorMarker);
        return true;
    }
    return InCopyMode();
}

// Instead of throwing, records the field name when the host does not know the code; the change
// handler that follows then writes the error marker. Blank values and the marker itself are
// accepted, so writing the marker does not create a new mark.
void POLineRules::CopyModeCodeValidate(TField& field)
{
    markPending_.removeAll(field.FieldName());
    if (!InCopyMode())
        return;
    const QString value = field.AsString();
    if (IsBlank(value) || value == LineErrorMarker)
        return;
    if (hooks_.HostCodeExists && !hooks_.HostCodeExists(field.FieldName(), value))
        markPending_ << field.FieldName();
}

void POLineRules::CopyModeCodeChange(TField& field)
{
    if (markPending_.removeAll(field.FieldName()) > 0) {
        field.SetAsString(LineErrorMarker);
        return;
    }
    const QString name = field.FieldName();
    if (name == QLatin1String("costcode") || name == QLatin1String("category")) {
        // Writing the key form raises this handler again with the corrected text. The outer call
        // returns at once, so accounts and tax groups are derived once, from the final code.
        if (!InCopyMode()) {
            const QString keyForm = name == QLatin1String("costcode") ? FormatCostCode(field.AsString())
                                                                      : FormatCategory(field.AsString());
            if (!IsBlank(field.AsString()) && field.AsString() != keyForm) {
                field.SetAsString(keyForm);
                return;
            }
        }
        // Where standard categories exist, the cost code alone derives nothing and the category
        // does it. A code that becomes blank derives defaults only if the line has no job either,
        // since a job line still awaits its code.
        const bool derive = name == QLatin1String("costcode")
            ? !StdCategoriesExist && (!IsBlank(field.AsString()) || IsBlank(LineText("job")))
            : !IsBlank(field.AsString()) || IsBlank(LineText("job"));
        if (derive && !flags_.ClearingCodes) {
            DefaultLineAccount();
            DefaultLineTaxGroup();
        }
        return;
    }
    if (InCopyMode())
        return;
    // An equipment cost code without equipment would be refused at posting, so clearing one clears
    // the other.
    if (name == QLatin1String("equipment") && IsBlank(field.AsString()))
        SetLine("equipcostcode", QString());
    // Only a blank description is filled; text already entered on the line is kept.
    if (name == QLatin1String("equipcostcode") && flags_.ReformatPending && IsBlank(LineText("description")))
        SetLine("description", StandardEquipCostCodeDescription());
    if (WriteKeyForm(field))
        return;
    if (name == QLatin1String("equipcostcode") && !flags_.ClearingCodes) {
        DefaultLineAccount();
        DefaultLineTaxGroup();
    }
}

// Reprices only on the pass that cleared the codes. When the job was first rewritten to key form,
// the nested event has already set the rate and this outer call skips it.
void POLineRules::PODetailjobChange(TField& field)
{
    if (JobChangeClearsCodes(field))
        SetLine("unitrate", RoundCurrency(LookupLinePrice()));
}

bool POLineRules::JobChangeClearsCodes(TField& field)
{
    if (MarkedInCopyMode(field))
        return false;
    const QString keyForm = FormatJob(field.AsString());
    if (field.AsString() != keyForm) {
        field.SetAsString(keyForm);
        return false;
    }
    // While this flag is set, clearing the cost code and category does not derive an account and
    // tax group from half-emptied codes.
    const ScopedFlag clearing(flags_.ClearingCodes);
    if (ExtrasInUse)
        SetLine("extra", QString());
    SetLine("costcode", QString());
    SetLine("category", QString());
    return true;
}

void POLineRules::PODetailextraChange(TField& field)
{
    if (MarkedInCopyMode(field))
        return;
    const QString text = field.AsString();
    if (!IsBlank(text) && text != FormatExtra(text)) {
        field.SetAsString(FormatExtra(text));
        return;
    }
    // An extra made only of spaces becomes truly empty; the write raises the event again, and that
    // pass clears the codes below.
    if (IsBlank(text) && text != text.trimmed()) {
        field.SetAsString(text.trimmed());
        return;
    }
    const ScopedFlag clearing(flags_.ClearingCodes);
    SetLine("costcode", QString());
    SetLine("category", QString());
}

void POLineRules::PODetailitemcodeValidate(TField& field)
{
    const QString item = field.AsString();
    markPending_.removeAll(field.FieldName());
    if (item.isEmpty() || item == LineErrorMarker)
        return;
    TtbTable& items = module_.Items;
    // An open item table is reread so that items added since it was opened are found.
    if (items.Active())
        items.Refresh();
    else
        items.Open();
    if (items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    // A copied line with an unknown item is marked rather than refused; outside copy mode the user
    // is asked about the missing item.
    if (InCopyMode()) {
        markPending_ << field.FieldName();
        return;
    }
    ConfirmMissingItem(item, hooks_.AddItem);
    // Rereads the table so that the change handler can find an item just added.
    items.Refresh();
}

void POLineRules::PODetailitemcodeChange(TField& field)
{
    if (MarkedInCopyMode(field))
        return;
    const QString item = field.AsString();
    TtbTable& items = module_.Items;
    openIfClosed(items);
    const bool found = !item.isEmpty() && items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
    const auto itemText
        = [&items](const char* name) { return items.FieldByName(QLatin1String(name)).AsString(); };
    if (flags_.ClearingCodes && found)
        SetLine("description", itemText("itemdescription"));
    if (found) {
        // Only notes that a set may follow; the set is looked up after the line has been posted.
        flags_.ItemSetPending = true;
        // A location already on the line wins, then the order's stock location, then the default
        // from the control settings.
        if (IsBlank(LineText("location")))
            SetLine("location", HeaderText("stocklocation"));
        if (IsBlank(LineText("location")))
            SetLine("location", CtlDefaultLocation);
        SetLine("description", itemText("itemdescription"));
        // The unit is the item's default purchasing unit, else its stocking unit, else the system
        // default.
        QString unit = itemText("defaultpouom");
        if (unit.isEmpty())
            unit = itemText("stockinguom");
        if (unit.isEmpty()) {
            openIfClosed(module_.sysdesc);
            module_.sysdesc.First();
            unit = module_.sysdesc.FieldByName(QStringLiteral("podefuom")).AsString();
        }
        {
            // During this write the unit handler uses 0 as its price fallback, so a new item
            // without a price does not inherit the previous item's rate.
            const ScopedFlag choosing(choosingItem_);
            SetLine("unitofmeasure", unit);
        }
        TakeReorderQuantity(item, LineText("location"));
        TtbTable& classes = module_.ubICCat;
        openIfClosed(classes);
        // An unknown class only brings a warning; the item stays on the line.
        if (!classes.Locate(QStringLiteral("class"), itemText("class"), loCaseInsensitive))
            dialogs().warning(QStringLiteral("Warning! This item has an invalid class."));
        if (!IsBlank(LineText("job")) && IsBlank(LineText("costcode"))) {
            const QString costCode = ItemDefaultCostCode(module_, item, QString());
            if (!IsBlank(costCode))
                OfferDefaultCostCode(costCode, true);
        }
        if (!IsBlank(LineText("equipment")) && IsBlank(LineText("equipcostcode")))
            SetLine("equipcostcode", ItemDefaultEqCostCode(module_, item, LineText("equipcostcode")));
        TtbTable& vendorItems = module_.SupplierItems;
        openIfClosed(vendorItems);
        if (vendorItems.Locate(QStringLiteral("itemcode;supplier"),
                QVariantList { item, HeaderText("supplier") }, loCaseInsensitive))
            SetLine(
                "supplieritemcode", vendorItems.FieldByName(QStringLiteral("suppliersitemcode")).AsString());
    } else if (item.isEmpty()) {
        SetLine("supplieritemcode", QString());
    }
    // A line with a job or equipment takes its account when those codes are set, so only a line
    // without either gets one here. The tax group is derived in both cases.
    if (!flags_.ClearingCodes) {
        if (IsBlank(LineText("job")) && IsBlank(LineText("equipment")))
            DefaultLineAccount();
        DefaultLineTaxGroup();
    }
}

void POLineRules::PODetailorigqtyorderedValidate(TField& field)
{
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(committedMessage);
    // Uses the new quantity with the current rate: 100,000 at 10,000 makes 1,000,000,000 and is
    // refused.
    if (field.AsFloat() * LineNumber("unitrate") > largestOrderValue)
        throw Exception(quantityTooLarge);
}

void POLineRules::PODetailorigqtyorderedChange(TField& field)
{
    if (!flags_.NormalMode())
        return;
    // Converts to stocking units, so 5 boxes with a factor of 12 give 60. This write also triggers
    // the price break check, which may change the rate, so the rate must be read afterwards.
    SetLine("unitsinsum", field.AsFloat() * LineNumber("conversionfactor"));
    const double rate = LineNumber("unitrate");
    if (rate == 0)
        return;
    SetLine("origextendedvalue", CappedValue(LineNumber("origqtyordered"), rate));
}

// Prices depend on the quantity in units, so a change of quantity or of conversion factor both end
// up here.
void POLineRules::PODetailunitsinsumChange(TField&) { RepriceForQuantityBreaks(); }

// Refreshes the item and unit tables if open, then applies the unit rule again to the current
// line. The handler is called directly because the unit itself has not changed. A line in browse
// state is first put into edit, which runs the BeforeEdit checks, and it is left unposted.
void POLineRules::RereadLineItem()
{
    for (TtbTable* table : { &module_.Items, &module_.UOM2 })
        if (table->Active())
            table->Refresh();
    if (IsBlank(LineText("itemcode")) || header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        return;
    if (lines_.State() == TDataSetState::dsBrowse)
        lines_.Edit();
    PODetailunitofmeasureChange(lines_.FieldByName(QStringLiteral("unitofmeasure")));
}

void POLineRules::PODetailunitofmeasureChange(TField& field)
{
    if (!flags_.NormalMode())
        return;
    const QString item = LineText("itemcode");
    TtbTable& items = module_.Items;
    openIfClosed(items);
    if (item.isEmpty() || !items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    const double price = RoundCurrency(linePrice(choosingItem_ ? 0 : LineNumber("unitrate")));
    SetLine("unitrate", price);
    // An item without a price leaves nothing of the other item's value.
    if (choosingItem_ && price == 0)
        SetLine("origextendedvalue", 0.0);
    // The factor stays 1 for the stocking unit and for a unit with no conversion row. An item
    // stocked singly and ordered in boxes of 12 gets 12, so 3 boxes count as 36 units.
    double factor = 1.0;
    if (field.AsString() != items.FieldByName(QStringLiteral("stockinguom")).AsString()) {
        TtbTable& units = module_.UOM2;
        openIfClosed(units);
        if (units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item, field.AsString() },
                loCaseInsensitive))
            factor = units.FieldByName(QStringLiteral("conversionfactor")).AsFloat();
    }
    // Written after the rate, because it updates the units total and so starts another price break
    // check, which compares against the rate just set.
    SetLine("conversionfactor", factor);
}

void POLineRules::PODetailunitrateValidate(TField& field)
{
    if (LineNumber("origqtyordered") * field.AsFloat() > largestOrderValue)
        throw Exception(
            QStringLiteral("The total order value will be too large. Please enter a lesser rate."));
}

void POLineRules::PODetailunitrateChange(TField& field)
{
    if (flags_.CopyModeFlag && !flags_.SnapshotFlag)
        return;
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(committedMessage);
    // A zero rate leaves the extended value as it was, which allows a line to carry a value
    // without a rate. The unit handler therefore clears the value itself when a newly chosen item
    // has no price.
    if (field.AsFloat() == 0)
        return;
    SetLine("origextendedvalue", CappedValue(LineNumber("origqtyordered"), field.AsFloat()));
}

void POLineRules::PODetailorigextendedvalueChange(TField& field)
{
    if (!flags_.NormalMode())
        return;
    // The account is filled in as soon as the line gets a value, without waiting for the post.
    if (IsBlank(LineText("glaccount")))
        DefaultLineAccount();
    const QString taxGroup = LineText("taxgroup");
    if (IsBlank(taxGroup)) {
        SetLine("taxamount", 0.0);
        return;
    }
    // The hook is asked only whether the group exists; the percentage comes from the line, where
    // the tax group handler stored it. A value of 250 at a rate of 8 gives 20.
    if (TaxInUse() && hooks_.TaxGroupRate && hooks_.TaxGroupRate(taxGroup))
        SetLine("taxamount", RoundCurrency(field.AsFloat() * LineNumber("taxrate") / 100));
}

void POLineRules::PODetailtaxgroupValidate(TField& field)
{
    if (InCopyMode()) {
        if (TaxInUse())
            CopyModeCodeValidate(field);
        return;
    }
    if (!TaxInUse() || IsBlank(field.AsString()) || !hooks_.TaxGroupRate)
        return;
    // Only a group without any rate is refused; a known group whose rate is 0 passes. The key form
    // is looked up because the field is rewritten to it only later, in the change handler.
    if (!hooks_.TaxGroupRate(FormatTaxGroup(field.AsString())))
        throw Exception(QStringLiteral("Invalid tax group."));
}

void POLineRules::PODetailtaxgroupChange(TField& field)
{
    if (markPending_.removeAll(field.FieldName()) > 0) {
        field.SetAsString(LineErrorMarker);
        return;
    }
    // Unlike most value rules here, this one also runs while item set lines are being added, so
    // those lines get their tax.
    if (!TaxInUse() || !(flags_.NormalMode() || flags_.AddingSetLines))
        return;
    const QString group = field.AsString();
    if (IsBlank(group)) {
        SetLine("taxamount", 0.0);
        SetLine("taxrate", 0.0);
        return;
    }
    if (group != FormatTaxGroup(group)) {
        field.SetAsString(FormatTaxGroup(group));
        return;
    }
    const double rate = hooks_.TaxGroupRate ? hooks_.TaxGroupRate(group).value_or(0) : 0;
    // Uses the rate just looked up, because the line's stored rate is replaced only in the next
    // step. A value of 200 at 5 gives 10.
    SetLine("taxamount", RoundCurrency(LineNumber("origextendedvalue") * rate / 100));
    SetLine("taxrate", rate);
}

void POLineRules::PODetailtaxamountChange(TField& field) { SetLine("revtaxamount", field.AsFloat()); }

void POLineRules::PODetailconversionfactorValidate(TField& field)
{
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(committedMessage);
    // Tests the quantity in converted units: 1,000 x 12 at 100,000 makes 1,200,000,000 and is
    // refused.
    if (LineNumber("origqtyordered") * field.AsFloat() * LineNumber("unitrate") > largestOrderValue)
        throw Exception(quantityTooLarge);
}

void POLineRules::PODetailconversionfactorChange(TField& field)
{
    if (!flags_.NormalMode())
        return;
    SetLine("unitsinsum", LineNumber("origqtyordered") * field.AsFloat());
}

void POLineRules::PODetaillocationValidate(TField& field)
{
    const QString location = field.AsString();
    // Blank is accepted here because only stock lines need a location, and that is tested when the
    // line is posted.
    if (IsBlank(location))
        return;
    TtbTable& locations = module_.Locations;
    openIfClosed(locations);
    if (!locations.Locate(QStringLiteral("location"), location, loCaseInsensitive))
        throw Exception(QStringLiteral("Location ") + location + QStringLiteral(" Code does not exist!"));
}

void POLineRules::PODetaillocationChange(TField& field)
{
    // A new location can change the price and the reorder quantity, so both are looked up again
    // for normal entry. Copied lines keep their rate and quantity, but the account and tax group
    // below are derived for them too.
    if (!InCopyMode() && !flags_.CopyModeFlag) {
        const QString item = LineText("itemcode");
        TtbTable& items = module_.Items;
        openIfClosed(items);
        if (!item.isEmpty() && items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
            SetLine("unitrate", LookupLinePrice());
        TakeReorderQuantity(item, field.AsString());
    }
    DefaultLineAccount();
    DefaultLineTaxGroup();
}

void POLineRules::TakeReorderQuantity(const QString& item, const QString& location)
{
    // Only a line whose quantity is still zero takes the reorder quantity; an entered quantity is
    // not replaced.
    if (location.isEmpty() || LineNumber("origqtyordered") != 0)
        return;
    TtbTable& itemLocations = module_.ItemLocations;
    openIfClosed(itemLocations);
    if (!itemLocations.Locate(
            QStringLiteral("itemcode;location"), QVariantList { item, location }, loCaseInsensitive))
        return;
    const double reorder = itemLocations.FieldByName(QStringLiteral("reorderquantity")).AsFloat();
    // Going through the quantity field runs its handlers, so the units total and the extended
    // value follow.
    if (reorder != 0)
        SetLine("origqtyordered", reorder);
}

void POLineRules::PODetailstandardtextcodeChange(TField& field)
{
    if (flags_.CopyModeFlag)
        return;
    TtbTable& texts = module_.StdText;
    openIfClosed(texts);
    // A standard text found by its code replaces the whole description; an empty or unknown code
    // leaves the description alone.
    if (!field.AsString().isEmpty()
        && texts.Locate(QStringLiteral("stdtextcode"), field.AsString(), loCaseInsensitive))
        SetLine("description", texts.FieldByName(QStringLiteral("stdtext")).AsString());
}

void POLineRules::PODetailretentioncodeValidate(TField& field)
{
    const QString code = field.AsString();
    // An empty code is accepted and means that the line has no retention rule.
    if (code.isEmpty())
        return;
    TtbTable& rules = module_.Retentions;
    openIfClosed(rules);
    if (!rules.Locate(QStringLiteral("retrulecode"), code, loCaseInsensitive))
        throw Exception(code + QStringLiteral(" is not a vaild retainage code.") + QStringLiteral("\n")
            + QStringLiteral("You must select one from the drop down list."));
}
