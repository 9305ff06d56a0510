/*
 * Keeps a return line consistent while it is typed, copied from an order or stored. Attach ties
 * the rules to the line dataset's events, so it must run before lines are entered. Assigning a
 * field that has rules runs Validate, which refuses by throwing, and then Change, which derives
 * further fields by assigning them and so starts the same pair again. Posting completes and checks
 * the whole line, and the stored lines are then summed into the header. Flags in the shared state
 * steer this: CopyFlag relaxes the checks, Quiet holds back account defaults, and AmountGuard
 * stops the calculation from nesting.
 */
#include "returns/RALineRules.h"

#include <algorithm>

#include <QVariantList>

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/LineCodeChecks.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"
#include "returns/RANumbering.h"

namespace {

const QString jobLineMessage
    = QStringLiteral("This is a Job line and therefore cannot be used for equipment.");
const QString editMessage
    = QStringLiteral("This return authority has been committed and can not be changed.");
const QString insertMessage
    = QStringLiteral("This return authorization has been committed and can not be changed.");

// The host code fields whose checks only mark in the copy, with the host
// field LineHostCodeExists knows them by.
const std::pair<const char*, const char*> copyCodeFields[] = { { "job", "job" }, { "extra", "extra" },
    { "costcode", "costcode" }, { "category", "category" }, { "equipment", "equipment" },
    { "equipcostcode", "equipcostcode" }, { "account", "glaccount" }, { "taxgroup", "taxgroup" } };

// A null result also serves as the test for a field that is not a host code. The item code is
// absent from the table, so callers name it separately.
const char* HostFieldOf(const QString& field)
{
    for (const auto& [line, host] : copyCodeFields)
        if (field == QLatin1String(line))
            return host;
    return nullptr;
}

// The key form of a code field; the value itself for other fields.
QString KeyFormOf(const QString& field, const QString& value)
{
    if (field == QLatin1String("job"))
        return FormatJob(value);
    if (field == QLatin1String("extra"))
        return FormatExtra(value);
    if (field == QLatin1String("costcode"))
        return FormatCostCode(value);
    if (field == QLatin1String("category"))
        return FormatCategory(value);
    if (field == QLatin1String("equipment"))
        return FormatEquipment(value);
    if (field == QLatin1String("equipcostcode"))
        return FormatEquipCostCode(value);
    if (field == QLatin1String("account"))
        return FormatGLAccount(value);
    if (field == QLatin1String("taxgroup"))
        return FormatTaxGroup(value);
    return value;
}

// Callers dereference KQJCDM after this, so the pointer is tested as well as the flag.
bool JobCostOpen() { return JCPresent && KQJCDM != nullptr; }

// Besides answering, this leaves Items on the row it found, and ItemChange reads that row. A blank
// code counts as not found.
bool ItemFound(TQZDM& module, const QString& item)
{
    openIfClosed(module.Items);
    return !IsBlank(item) && module.Items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
}

bool HostKnows(const char* hostField, const QString& value, const QString& job)
{
    return LineHostCodeExists(QLatin1String(hostField), value, job);
}

}

RALineRules::RALineRules(TQZDM& module, TDataSet& header, TDataSet& lines, RAState& state, RALineHooks hooks)
    : module_(module)
    , header_(header)
    , lines_(lines)
    , state_(state)
    , hooks_(std::move(hooks))
{
}

QString RALineRules::Text(const char* field) const
{
    return lines_.FieldByName(QLatin1String(field)).AsString();
}
double RALineRules::Number(const char* field) const
{
    return lines_.FieldByName(QLatin1String(field)).AsFloat();
}
void RALineRules::Set(const char* field, const QVariant& value)
{
    lines_.FieldByName(QLatin1String(field)).SetValue(value);
}
// The checks still run for the assigned value; what Quiet suppresses is the new account and tax
// group that some change rules would otherwise work out.
void RALineRules::SetQuietly(const char* field, const QVariant& value)
{
    const ScopedFlag quiet(state_.Quiet);
    Set(field, value);
}
QString RALineRules::Vendor() const { return header_.FieldByName(QStringLiteral("vendor")).AsString(); }

// Does not return: the focus is moved first, if the window supplied a hook for it, and the
// exception then ends the caller's work.
void RALineRules::RefuseInColumn(const char* field, const QString& message)
{
    if (hooks_.FocusLineColumn)
        hooks_.FocusLineColumn(QLatin1String(field));
    throw Exception(message);
}

void RALineRules::Attach()
{
    lines_.PrepareFields();
    lines_.BeforeEdit = [this](TDataSet&) { BeforeEditOrChange(editMessage); };
    lines_.BeforeInsert = [this](TDataSet&) { BeforeEditOrChange(insertMessage); };
    lines_.BeforeDelete = [this](TDataSet&) { BeforeEditOrChange(insertMessage); };
    lines_.OnNewRecord = [this](TDataSet&) { NewRecord(); };
    lines_.BeforePost = [this](TDataSet&) { BeforePost(); };
    lines_.AfterPost = [this](TDataSet&) { AfterPost(); };
    lines_.AfterDelete = [this](TDataSet&) { RecalcTotals(); };
    // Fields missing from this list, such as description, unitsinsum and taxamount, can be
    // assigned by the rules without setting off further rules.
    for (const char* name :
        { "job", "extra", "costcode", "category", "equipment", "equipcostcode", "account", "itemcode",
            "location", "taxgroup", "racode", "quantity", "conversion", "rate", "amount", "uom" }) {
        TField& field = lines_.FieldByName(QLatin1String(name));
        field.OnValidate = [this](TField& f) { Validate(f); };
        field.OnChange = [this](TField& f) { Change(f); };
    }
}

void RALineRules::BeforeEditOrChange(const QString& message)
{
    // Anything but an open header refuses, whether the line is being edited, inserted or deleted.
    // The quantity check uses it too, with its own message.
    if (header_.FieldByName(QStringLiteral("status")).AsInteger() != RAStatus::Open)
        throw Exception(message);
}

void RALineRules::NewRecord()
{
    // The number is taken from the header as it stands, so the header must have been stored before
    // a line is added.
    Set("ranumber", header_.FieldByName(QStringLiteral("ranumber")).AsString());
    Set("conversion", 1.0);
    // Copied lines take the order line's values alone.
    if (state_.CopyFlag || !state_.CarryDownValid || !hooks_.CarriedFields)
        return;
    // The snapshot holds the whole previous line, but just the fields the window names are
    // carried. They pass the normal checks in the order given, so a cost code listed ahead of its
    // job would be refused.
    for (const QString& field : hooks_.CarriedFields()) {
        const auto value = state_.CarryDown.constFind(field);
        if (value == state_.CarryDown.constEnd())
            continue;
        const ScopedFlag quiet(state_.Quiet);
        lines_.FieldByName(field).SetValue(*value);
    }
}

// --- checks ----------------------------------------------------------------------

void RALineRules::Validate(TField& field)
{
    const QString name = field.FieldName();
    if (HostFieldOf(name) != nullptr || name == QLatin1String("itemcode")) {
        // A mark left by an earlier value is removed first, so that Change reacts to the value
        // being checked now.
        marked_.removeAll(name);
        // A copy is not stopped by an unknown code: it is marked here, and CopyFormChange then
        // puts the error text in its place.
        if (state_.CopyFlag) {
            CopyFormValidate(field);
            return;
        }
    }
    const QString value = field.AsString();
    if (name == QLatin1String("job"))
        CheckJob(value);
    else if (name == QLatin1String("extra"))
        CheckExtra(value);
    else if (name == QLatin1String("costcode"))
        CheckCostCode(value);
    else if (name == QLatin1String("category"))
        CheckCategory(value);
    else if (name == QLatin1String("equipment")) {
        // Job and equipment exclude each other on a line. CheckJob holds the same rule from the
        // other side, so whichever is entered second is refused.
        if (!IsBlank(Text("job")) && !IsBlank(value))
            throw Exception(jobLineMessage);
        // Without the equipment module there is nothing to look the code up in, and it is accepted
        // as typed. Account codes are treated the same way.
        if (!IsBlank(value) && EQPresent && !HostKnows("equipment", FormatEquipment(value), QString()))
            throw Exception(QStringLiteral("Equipment does not exist!"));
    } else if (name == QLatin1String("equipcostcode")) {
        // Blank is accepted before the other tests, so the code can be cleared whatever the line
        // holds.
        if (IsBlank(value))
            return;
        if (!IsBlank(Text("job")))
            throw Exception(jobLineMessage);
        if (IsBlank(Text("equipment")))
            throw Exception(QStringLiteral("You need to have an Equipment code first."));
        if (EQPresent && !HostKnows("equipcostcode", FormatEquipCostCode(value), QString()))
            throw Exception(QStringLiteral("Equipment Cost Code does not exist!"));
    } else if (name == QLatin1String("account")) {
        if (!IsBlank(value) && GLPresent && !HostKnows("glaccount", FormatGLAccount(value), QString()))
            throw Exception(
                QStringLiteral("Account ") + FormatGLAccount(value) + QStringLiteral(" does not exist!"));
    } else if (name == QLatin1String("itemcode"))
        CheckItem(value);
    else if (name == QLatin1String("location")) {
        if (IsBlank(value))
            return;
        openIfClosed(module_.Locations);
        if (!module_.Locations.Locate(QStringLiteral("location"), value, loCaseInsensitive))
            throw Exception(QStringLiteral("Location ") + value + QStringLiteral(" Code does not exist!"));
    } else if (name == QLatin1String("taxgroup")) {
        if (TaxInUse() && !IsBlank(value) && !HostTaxGroupRate(value).has_value())
            throw Exception(QStringLiteral("Invalid tax group."));
    } else if (name == QLatin1String("racode")) {
        // 0 is a line without a type (a copied line whose type name matched none).
        const int code = field.AsInteger();
        const bool known = std::any_of(state_.ReturnTypes.cbegin(), state_.ReturnTypes.cend(),
            [code](const RAReturnType& type) { return type.racode == code; });
        if (code != 0 && !known)
            throw Exception(QStringLiteral("Invalid Return Code"));
    } else if (name == QLatin1String("quantity")) {
        BeforeEditOrChange(QStringLiteral("This RA has already been committed and cannot be adjusted"));
        // The field already yields the new quantity here, while the rate is the one on the line. A
        // product equal to the limit still passes.
        if (field.AsFloat() * Number("rate") > kRALineValueLimit)
            throw Exception(
                QStringLiteral("The total RA value will be too large. Please enter a smaller quantity."));
    } else if (name == QLatin1String("conversion")) {
        if (Number("quantity") * Number("rate") > kRALineValueLimit)
            throw Exception(
                QStringLiteral("The total ra value will be too large. Please enter a smaller quantity."));
    }
}

void RALineRules::CopyFormValidate(TField& field)
{
    const QString value = field.AsString();
    // The error text must pass: CopyFormChange assigns it, which brings the field back here, and
    // marking it again would repeat the replacement without end.
    if (IsBlank(value) || value == kRACodeError)
        return;
    const QString name = field.FieldName();
    bool known = true;
    if (name == QLatin1String("itemcode")) {
        known = ItemFound(module_, value);
    } else {
        // Picks the host module that could know the code. If that module is not in use, the code
        // stays known and is copied as it is.
        const bool hostOpen = name == QLatin1String("equipment") || name == QLatin1String("equipcostcode")
            ? EQPresent
            : name == QLatin1String("account")  ? GLPresent
            : name == QLatin1String("taxgroup") ? TaxInUse()
                                                : JCPresent;
        // Cost codes and categories are looked up as given, the others in key form.
        const bool asGiven = name == QLatin1String("costcode") || name == QLatin1String("category");
        if (hostOpen)
            known = HostKnows(HostFieldOf(name), asGiven ? value : KeyFormOf(name, value), Text("job"));
    }
    // The mark is the message to the change rule, which runs after this and replaces the value.
    if (!known)
        marked_ << name;
}

void RALineRules::CheckJob(const QString& typed)
{
    const QString job = FormatJob(typed);
    if (!IsBlank(job) && !IsBlank(Text("equipment")))
        throw Exception(
            QStringLiteral("This is an equipment line and therefore cannot contain job information"));
    // A blank job passes so that it can be cleared, and without job cost the code is accepted
    // unchecked.
    if (!IsBlank(job) && JobCostOpen())
        AcceptLineJob(*KQJCDM, job, hooks_.AddJob);
}

void RALineRules::CheckExtra(const QString& extra)
{
    if (IsBlank(extra))
        return;
    const QString job = Text("job");
    // An extra is looked up under its job, so the job has to be on the line already.
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter an extra without a job."));
    if (JobCostOpen())
        AcceptLineExtra(*KQJCDM, job, extra, hooks_.AddExtra);
}

void RALineRules::CheckCostCode(const QString& typed)
{
    if (IsBlank(typed))
        return;
    const QString job = Text("job");
    if (IsBlank(job))
        RefuseInColumn("job", QStringLiteral("You cannot enter a costcode without a job."));
    // AddFromStandard carries the user's answer from ApplyDefaultCostCode, which sets it just
    // before assigning the code and so before this check runs.
    if (JobCostOpen())
        AcceptLineCostCode(*KQJCDM, job, Text("extra"), typed.trimmed(), state_.AddFromStandard);
}

void RALineRules::CheckCategory(const QString& category)
{
    if (IsBlank(category))
        return;
    const QString job = Text("job");
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter a category without a job."));
    if (!JobCostOpen())
        return;
    // A category is judged against the job, extra and cost code on the line at this moment, so
    // those have to be assigned before it.
    const QString extra = Text("extra");
    const QString costCode = Text("costcode");
    AcceptJobCategory(*KQJCDM, job, extra, costCode, category);
}

void RALineRules::CheckItem(const QString& item)
{
    if (IsBlank(item) || ItemFound(module_, item))
        return;
    ConfirmMissingItem(item, hooks_.AddItem);
    // Reached when the missing item was not refused. The re-read lets ItemChange find an item that
    // has just been added.
    module_.Items.Refresh();
}

// --- change rules -------------------------------------------------------------

bool RALineRules::ReplaceByKeyForm(TField& field)
{
    // A true result means the assignment has already run the rules for the formatted code, so the
    // caller must stop. On that inner pass value and key form agree, the result is false, and the
    // rules proceed.
    const QString keyForm = KeyFormOf(field.FieldName(), field.AsString());
    if (IsBlank(field.AsString()) || field.AsString() == keyForm)
        return false;
    field.SetAsString(keyForm);
    return true;
}

bool RALineRules::CopyFormChange(TField& field)
{
    const QString name = field.FieldName();
    // The mark is taken off before the error text is assigned, since the assignment comes straight
    // back here. For an unknown job the inner pass finds no mark and ends in the copy branch,
    // leaving the error text on the line.
    if (marked_.removeAll(name) > 0) {
        field.SetAsString(kRACodeError);
        return true;
    }
    if (!state_.CopyFlag)
        return false;
    // The copy assigns the order's account and tax group after these.
    const bool derives
        = (name == QLatin1String("category") && (!IsBlank(field.AsString()) || IsBlank(Text("job"))))
        || name == QLatin1String("location")
        || (name == QLatin1String("costcode") && !StdCategoriesExist
            && (!IsBlank(field.AsString()) || IsBlank(Text("job"))));
    // The derived values serve fields the order does not fill; the account from the order is
    // assigned afterwards and wins.
    if (derives)
        DefaultAccountAndTaxGroup();
    return true;
}

void RALineRules::Change(TField& field)
{
    const QString name = field.FieldName();
    const bool amountField = name == QLatin1String("quantity") || name == QLatin1String("conversion")
        || name == QLatin1String("rate");
    // During a copy the order's own amount and units are kept, so nothing is calculated from these
    // three fields.
    if (amountField) {
        if (!state_.CopyFlag)
            CalculateAmount();
        return;
    }
    if (name == QLatin1String("racode"))
        return;
    // Has to come before the plain CopyFlag test below, because it replaces marked codes and
    // derives the account for a few fields even while copying.
    if ((HostFieldOf(name) != nullptr || name == QLatin1String("itemcode")
            || name == QLatin1String("location"))
        && CopyFormChange(field))
        return;
    if (state_.CopyFlag)
        return;
    if (HostFieldOf(name) != nullptr && ReplaceByKeyForm(field))
        return;
    if (name == QLatin1String("job"))
        JobChange();
    else if (name == QLatin1String("extra"))
        ExtraChange();
    else if (name == QLatin1String("costcode"))
        CostCodeChange();
    else if (name == QLatin1String("category")) {
        // Clearing the category on a job line leaves the account alone; a filled category, or a
        // line without a job, has it worked out again.
        if (!IsBlank(field.AsString()) || IsBlank(Text("job")))
            DefaultAccountAndTaxGroup();
    } else if (name == QLatin1String("equipment")) {
        if (IsBlank(field.AsString()))
            SetQuietly("equipcostcode", QString());
    } else if (name == QLatin1String("equipcostcode")) {
        // The description is filled while it is blank, so text the user typed is kept.
        if (IsBlank(Text("description")) && !IsBlank(field.AsString()))
            Set("description", HostStdEquipCostCodeDescription(field.AsString()));
        if (!state_.Quiet)
            DefaultAccountAndTaxGroup();
    } else if (name == QLatin1String("itemcode"))
        ItemChange();
    else if (name == QLatin1String("location")) {
        // A new location may mean another price, but the job's price list is searched just when
        // the unit changes.
        if (ItemFound(module_, Text("itemcode")))
            RatePriceChange(false);
        DefaultAccountAndTaxGroup();
    } else if (name == QLatin1String("uom")) {
        if (ItemFound(module_, Text("itemcode"))) {
            RatePriceChange(true);
            const QString item = Text("itemcode");
            const double factor = UOMConversionFactor(module_, item, field.AsString());
            // A factor of 0 is stored as 1, so a quantity of 5 gives 5 units. The assignment also
            // recalculates the amount with the rate found above.
            Set("conversion", factor == 0 ? 1.0 : factor);
        }
    } else if (name == QLatin1String("amount")) {
        // An account already on the line stays; a blank one gets the default as soon as there is
        // an amount.
        if (IsBlank(Text("account")))
            Set("account",
                DefaultGLAccount(Text("job"), Text("extra"), Text("costcode"), Text("category"),
                    Text("equipment"), Text("equipcostcode"), Text("itemcode"), Text("location"), Vendor()));
        TaxChange();
    } else if (name == QLatin1String("taxgroup"))
        TaxChange();
}

void RALineRules::JobChange()
{
    // Quiet holds for the whole method, because the fields set here pass through half-finished
    // combinations for which an account should not be derived.
    const ScopedFlag quiet(state_.Quiet);
    if (IsBlank(Text("job"))) {
        Set("extra", QString());
        Set("costcode", QString());
        Set("category", QString());
        return;
    }
    // The extra is cleared before the cost code is chosen, since the cost code is looked up under
    // job and extra together. Clearing it also clears the cost code and category of the previous
    // job.
    if (ExtrasInUse)
        Set("extra", QString());
    ApplyDefaultCostCode(CostCodeForm::Job);
    Set("category", QString());
}

void RALineRules::ExtraChange()
{
    // Without an extra, the cost code and category chosen under it no longer apply. With a new
    // one, a default cost code is looked for instead.
    if (IsBlank(Text("extra"))) {
        const ScopedFlag quiet(state_.Quiet);
        Set("costcode", QString());
        Set("category", QString());
        return;
    }
    ApplyDefaultCostCode(CostCodeForm::Extra);
}

void RALineRules::CostCodeChange()
{
    const QString code = Text("costcode");
    if (IsBlank(Text("description")) && !IsBlank(code))
        Set("description", HostCostCodeDescription(Text("job"), Text("extra"), code));
    // Where standard categories exist, the account waits for the category, whose own change
    // derives it. Otherwise the cost code is the last job code entered and it is derived here.
    if (!StdCategoriesExist && (!IsBlank(code) || IsBlank(Text("job"))) && !state_.Quiet)
        DefaultAccountAndTaxGroup();
}

void RALineRules::ApplyDefaultCostCode(CostCodeForm form)
{
    // The item's default comes before the vendor's. After a change of item the vendor's is not
    // consulted at all, since the item is what prompted the search.
    QString candidate = ItemDefaultCostCode(module_, Text("itemcode"), QString());
    if (IsBlank(candidate) && form != CostCodeForm::Item && KQAPDM != nullptr)
        candidate = KQAPDM->VendorDefaultCostCode(Vendor(), QString());
    // What happens without a usable default depends on the caller: entering the column or changing
    // the item leaves the line alone, a new job drops the cost code, and a new extra drops the
    // category too. JobChange clears the category itself.
    const auto clear = [this, form] {
        if (form == CostCodeForm::Column || form == CostCodeForm::Item)
            return;
        SetQuietly("costcode", QString());
        if (form == CostCodeForm::Extra)
            SetQuietly("category", QString());
    };
    if (IsBlank(candidate)) {
        clear();
        return;
    }
    // Without job cost there is no list to check against, so the default is taken unseen.
    // Otherwise it must exist for this job and extra.
    if (!JobCostOpen() || KQJCDM->CostCodeExists(Text("job"), Text("extra"), candidate) == 1) {
        SetQuietly("costcode", candidate);
        return;
    }
    // A user who may not add cost codes is not asked and the default is dropped. After a change of
    // item the question is put regardless.
    if (form != CostCodeForm::Item && !MayAddCostCodes) {
        clear();
        return;
    }
    const QString wording = form == CostCodeForm::Extra ? QStringLiteral(" is not valid for this extra.")
                                                        : QStringLiteral(" is not valid for this job.");
    if (dialogs().confirmYesNo(QStringLiteral("Cost Code ") + candidate.trimmed() + wording
                + QStringLiteral("\rDo you want to add it from the standard list?"),
            MessageKind::Warning)) {
        // Set before the assignment, because CheckCostCode reads it while the code is being
        // assigned.
        state_.AddFromStandard = true;
        SetQuietly("costcode", candidate);
    } else {
        state_.AddFromStandard = false;
        clear();
    }
}

void RALineRules::ItemChange()
{
    const QString item = Text("itemcode");
    // Also positions Items, from which the values below are read. They are taken before any field
    // is set, since the rules started by those assignments use the same table.
    if (!ItemFound(module_, item))
        return;
    TtbTable& items = module_.Items;
    const auto itemText
        = [&items](const char* name) { return items.FieldByName(QLatin1String(name)).AsString(); };
    const QString itemClass = itemText("class");
    const QString itemDefaultUnit = itemText("defaultpouom");
    const QString stockingUnit = itemText("stockinguom");
    if (IsBlank(Text("location")))
        SetQuietly("location", CtlDefaultLocation);
    // Unlike the cost code rules, a new item replaces a description that is already there.
    Set("description", itemText("itemdescription"));
    // The unit comes from the item's order unit, then its stocking unit, then the system default.
    // With a blank order unit and a stocking unit of EA, the line gets EA.
    QString unit = !IsBlank(itemDefaultUnit) ? itemDefaultUnit : stockingUnit;
    if (IsBlank(unit)) {
        openIfClosed(module_.sysdesc);
        module_.sysdesc.First();
        unit = module_.sysdesc.FieldByName(QStringLiteral("podefuom")).AsString();
    }
    // This assignment starts the unit's change rule, which looks up the rate and the conversion
    // for the new item.
    Set("uom", unit);
    openIfClosed(module_.ubICCat);
    // An unknown class brings a warning and nothing more; the item stays on the line.
    if (!module_.ubICCat.Locate(QStringLiteral("class"), itemClass, loCaseInsensitive))
        dialogs().warning(QStringLiteral("Warning! This item has an invalid class."));
    if (!IsBlank(Text("job")) && IsBlank(Text("costcode")))
        ApplyDefaultCostCode(CostCodeForm::Item);
    if (!IsBlank(Text("equipment")) && IsBlank(Text("equipcostcode")))
        EquipCostCodeColumnEnter();
    // A line with neither job nor equipment has no cost code rule to derive its account, so the
    // item does it here.
    if (!state_.Quiet && IsBlank(Text("job")) && IsBlank(Text("equipment")))
        DefaultAccountAndTaxGroup();
}

void RALineRules::RatePriceChange(bool withJobPriceList)
{
    const QString job = Text("job");
    const QString priceList = withJobPriceList ? FindJobPriceList(module_, Vendor(), job) : QString();
    // Both callers make sure that the item exists first. The line's present rate is handed in
    // along with the unit, location and RA date, and assigning the rounded result recalculates the
    // amount.
    const double rate
        = LookupItemPrice(module_, Text("itemcode"), Vendor(), Text("location"), Text("uom"), job, priceList,
            header_.FieldByName(QStringLiteral("radate")).AsDate(), Number("unitsinsum"), Number("rate"));
    Set("rate", RoundCurrency(rate));
}

void RALineRules::TaxChange()
{
    const QString group = Text("taxgroup");
    // Starts at 0 and is assigned in every case, so a tax left from an earlier group disappears
    // when the group is blank or unknown. An amount of 200 at a rate of 7.5 gives 15.
    double tax = 0;
    if (!IsBlank(group) && TaxInUse())
        if (const std::optional<double> rate = HostTaxGroupRate(group))
            tax = RoundCurrency(Number("amount") * *rate / 100);
    Set("taxamount", tax);
}

void RALineRules::CalculateAmount()
{
    if (state_.AmountGuard)
        return;
    const ScopedFlag guard(state_.AmountGuard);
    const double rate = Number("rate");
    const double quantity = Number("quantity");
    // A conversion of 0 counts as 1 for the amount, while the units below use it as it stands.
    const double conversion = Number("conversion") == 0 ? 1.0 : Number("conversion");
    if (rate != 0)
        Set("amount", rate * conversion);
    Set("unitsinsum", quantity * Number("conversion"));
    // Replaces the amount set above once there is a quantity. With rate 4 and conversion 12,
    // quantity 0 gives 48, and quantity 5 gives 20 with 60 units. A rate of 0 leaves the amount
    // alone, so one typed by hand survives.
    if (quantity != 0 && rate != 0)
        Set("amount", rate * quantity);
}

void RALineRules::DefaultAccountAndTaxGroup()
{
    // Overwrites whatever account and tax group the line holds, so callers decide when that is
    // allowed. Outside a copy, assigning the tax group recalculates the tax as well.
    Set("account",
        DefaultGLAccount(Text("job"), Text("extra"), Text("costcode"), Text("category"), Text("equipment"),
            Text("equipcostcode"), Text("itemcode"), Text("location"), Vendor()));
    const QString group = DefaultTaxGroup(Text("job"), Text("extra"), Text("costcode"), Text("category"),
        Text("itemcode"), header_.FieldByName(QStringLiteral("taxgroup")).AsString(), Vendor(), QString());
    Set("taxgroup", group);
}

// --- column-enter defaults ---------------------------------------------------------

void RALineRules::CostCodeColumnEnter()
{
    if (IsBlank(Text("job")) || !IsBlank(Text("costcode")))
        return;
    // The line must be in edit before a default can be assigned, and this also runs the guard that
    // refuses an RA that is no longer open.
    lines_.Edit();
    ApplyDefaultCostCode(CostCodeForm::Column);
}

void RALineRules::CategoryColumnEnter()
{
    if (IsBlank(Text("costcode")) || !IsBlank(Text("category")) || KQAPDM == nullptr)
        return;
    const QString category = KQAPDM->VendorDefaultCategory(Vendor(), QString());
    // Leaving before the Edit call means that just passing through the column does not put a line
    // into edit when the vendor has no default.
    if (IsBlank(category))
        return;
    lines_.Edit();
    Set("category", category);
}

void RALineRules::EquipCostCodeColumnEnter()
{
    const QString item = Text("itemcode");
    if (IsBlank(item) || IsBlank(Text("equipment")) || !IsBlank(Text("equipcostcode")))
        return;
    const QString code = ItemDefaultEqCostCode(module_, item, QString());
    // Tested here so that an unknown default is passed over in silence. Assigned unchecked, it
    // would raise the message meant for typed codes.
    if (IsBlank(code) || !EQPresent || !HostKnows("equipcostcode", FormatEquipCostCode(code), QString()))
        return;
    // ItemChange calls this on a line already being entered, so a line is put into edit only from
    // browse state.
    if (lines_.State() == TDataSetState::dsBrowse)
        lines_.Edit();
    Set("equipcostcode", code);
}

// --- storing ---------------------------------------------------------------------

void RALineRules::BeforePost()
{
    // Copied lines skip this block: they may lack a return type or hold the error text, and all
    // they need is a line number.
    if (!state_.CopyFlag) {
        // An empty line is cancelled and the post aborted silently, which SavePending takes as a
        // normal outcome.
        if (IsBlank(Text("description")) && Number("amount") == 0 && Number("taxamount") == 0) {
            lines_.Cancel();
            throw EAbort();
        }
        // Code 0 passes the field check for the sake of copied lines, so a line entered by hand is
        // held to a real type here.
        if (lines_.FieldByName(QStringLiteral("racode")).AsInteger() < 1)
            RefuseInColumn("racode", QStringLiteral("A return type must be selected."));
        if (!IsBlank(Text("job"))) {
            if (IsBlank(Text("costcode")))
                RefuseInColumn("costcode", QStringLiteral("Cost Code cannot be blank"));
            if (StdCategoriesExist && IsBlank(Text("category")))
                RefuseInColumn("category", QStringLiteral("Category cannot be blank"));
        }
        // Equipment and its cost code are required together, so the next test covers the opposite
        // gap. A line with neither passes both.
        if (!IsBlank(Text("equipment")) && IsBlank(Text("equipcostcode")))
            RefuseInColumn("equipcostcode", QStringLiteral("Equipment Cost Code cannot be blank"));
        if (!IsBlank(Text("equipcostcode")) && IsBlank(Text("equipment")))
            RefuseInColumn("equipment", QStringLiteral("Equipment Code cannot be blank"));
        // A line without an amount may be stored without an account. With one, the account is
        // checked again, because it may have just been defaulted or never entered.
        if (Number("amount") != 0) {
            if (IsBlank(Text("account")))
                Set("account",
                    DefaultGLAccount(Text("job"), Text("extra"), Text("costcode"), Text("category"),
                        Text("equipment"), Text("equipcostcode"), Text("itemcode"), Text("location"),
                        Vendor()));
            if (GLPresent && !HostKnows("glaccount", FormatGLAccount(Text("account")), QString())) {
                if (hooks_.ShowLineColumn)
                    hooks_.ShowLineColumn(QStringLiteral("account"));
                RefuseInColumn("account", QStringLiteral("Invalid General Ledger Account"));
            }
        }
        // Filling the group now also runs its change rule, so the tax amount is right before the
        // line is stored.
        if (IsBlank(Text("taxgroup")))
            Set("taxgroup",
                DefaultTaxGroup(Text("job"), Text("extra"), Text("costcode"), Text("category"),
                    Text("itemcode"), header_.FieldByName(QStringLiteral("taxgroup")).AsString(), Vendor(),
                    QString()));
        // Taken after the checks, so a refused line does not replace the values carried from the
        // previous one. Copied lines are not captured.
        state_.CarryDown.clear();
        for (const QString& name : lines_.FieldNames())
            state_.CarryDown.insert(name, lines_.FieldByName(name).Value());
    }
    // Drawn last, so a line refused above uses no number, and a line that has one keeps it.
    if (lines_.FieldByName(QStringLiteral("ralineno")).AsLargeInt() < 1)
        Set("ralineno", NextRALineNo(module_));
}

void RALineRules::AfterPost()
{
    state_.CarryDownValid = true;
    // During a copy the totals would be recomputed for each line; CopyFromOrder does it once at
    // the end.
    if (!state_.CopyFlag)
        RecalcTotals();
}

void RALineRules::RecalcTotals()
{
    const QString number = header_.FieldByName(QStringLiteral("ranumber")).AsString();
    if (number.isEmpty())
        return;
    // A cursor of its own leaves the user's place in the line grid alone, and it sums the lines as
    // stored.
    TtbTable lines(&module_.KQDATA);
    lines.SetTableName(QStringLiteral("radetail"));
    lines.SetIndexFieldNames(QStringLiteral("ranumber"));
    lines.Open();
    lines.SetRange({ number }, { number });
    double amount = 0;
    double tax = 0;
    QString firstJob;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        amount += lines.FieldByName(QStringLiteral("amount")).AsFloat();
        tax += lines.FieldByName(QStringLiteral("taxamount")).AsFloat();
        const QString job = lines.FieldByName(QStringLiteral("job")).AsString();
        if (firstJob.isEmpty() && !IsBlank(job))
            firstJob = job;
    }
    // A header already in edit or insert keeps that state, so the post below stores its other
    // pending changes along with the totals.
    if (header_.State() == TDataSetState::dsBrowse)
        header_.Edit();
    // A job already on the header is left alone; a blank one takes the first job found on the
    // lines. Assigning it runs the header's job rules, which copy the delivery address.
    const bool fillJob = IsBlank(header_.FieldByName(QStringLiteral("job")).AsString()) && !IsBlank(firstJob);
    if (fillJob)
        header_.FieldByName(QStringLiteral("job")).SetAsString(firstJob);
    // Lines of 100 and 50 with taxes of 7 and 3.5 give 150 and 10.5. With no lines left, both
    // totals become 0.
    header_.FieldByName(QStringLiteral("amount")).SetAsFloat(amount);
    header_.FieldByName(QStringLiteral("taxamt")).SetAsFloat(tax);
    header_.Post();
    // Told after the post, so the window reads a header that is already stored.
    if (fillJob && hooks_.HeaderJobFilled)
        hooks_.HeaderJobFilled();
    if (hooks_.ShowTotals)
        hooks_.ShowTotals(amount, tax);
}
