// The field events of a requisition line. A user typing (neither quiet nor
// processing mode) is asked or refused; in quiet mode (copies, imports, item
// sets, bulk edits) a value is checked silently and only marked; in processing
// mode most events do nothing, as the lines are settled by the save checks.

#include "requisitions/URequDM.h"

#include <optional>

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/LineCodeChecks.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"
#include "requisitions/ReqRunCache.h"

namespace {

// Upper limit for quantity times rate, tested when a rate is entered. A quantity of 1000 at
// 999,999 gives 999,999,000 and passes; at 1,000,000 it gives 1,000,000,000 and is refused.
constexpr double largestLineValue = 999999999.99;
const QString jobLineMessage
    = QStringLiteral("This is a Job line and therefore cannot be used for equipment.");

// The phase is the one stored in the record found, not the code asked for; the cost code check
// compares the two to recognise a group code.
struct HostCostCode {
    QString phase;
    QString description;
};

// The host's job cost code record, group codes included.
std::optional<HostCostCode> FindHostCostCode(const QString& job, const QString& extra, const QString& code)
{
    // Only the answer 1 counts as existing. Without the host's job cost module the result is the
    // same as for an unknown code.
    if (KQJCDM == nullptr || KQJCDM->CostCodeExists(job, extra, code) != 1)
        return std::nullopt;
    TtbTable& codes = KQJCDM->costcodes;
    // A filter set elsewhere could hide the record, so it is lifted for the search and put back as
    // it was.
    const bool filtered = codes.Filtered();
    codes.SetFiltered(false);
    openIfClosed(codes);
    codes.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    std::optional<HostCostCode> found;
    // The values must follow the order of the index fields and be in the host's key form, hence
    // the three format calls.
    if (codes.FindKey({ FormatJob(job), FormatExtra(extra), FormatCostCode(code) }))
        found = HostCostCode { codes.FieldByName(QStringLiteral("PHASE")).AsString(),
            codes.FieldByName(QStringLiteral("PDESC")).AsString() };
    codes.SetFiltered(filtered);
    return found;
}

double Round4(double value) { return RoundCurrency(value); }

}

// --- helpers ---------------------------------------------------------------------

void TRequDM::ReformatField(TField& field, const QString& formatted)
{
    // Writes only on a difference, so text that is already formatted does not set off the field's
    // events again.
    if (field.AsString() != formatted)
        field.SetAsString(formatted);
}

// Leaves its answer in ReqQuietInvalid. With the flag clear, an unknown code gives true and a
// known one false; with the flag already set the answer is false either way, as the line is marked
// already.
void TRequDM::QuietCheck(const char* flag, bool found) { ReqQuietInvalid = LineFlag(flag) ? false : !found; }

// Puts a default cost code on the line if the job has it, and otherwise asks whether to add it
// from the standard list. With setsFlag, a user without the right to add codes gets the cost code
// emptied; without it the field is left alone.
void TRequDM::OfferDefaultCostCode(const QString& code, const QString& question, bool setsFlag)
{
    if (KQJCDM != nullptr && KQJCDM->CostCodeExists(LineText("job"), LineText("extra"), code) == 1) {
        SetLineIfChanged("vcostcode", false);
        SetLine("costcode", code);
        return;
    }
    // Users who may not add cost codes are not asked at all.
    if (!MayAddCostCodes) {
        if (setsFlag)
            SetLine("costcode", QString());
        else
            ReqAddStdCostCode = false;
        return;
    }
    if (dialogs().confirmYesNo(QStringLiteral("Cost Code ") + code.trimmed() + question + u'\r'
                + QStringLiteral("Do you want to add it from the standard list?"),
            MessageKind::Warning)) {
        // Must be set before the cost code is written, because that write runs the cost code
        // check, which passes this answer on to AcceptLineCostCode.
        ReqAddStdCostCode = true;
        if (setsFlag)
            SetLineIfChanged("vcostcode", false);
        SetLine("costcode", code);
    } else {
        ReqAddStdCostCode = false;
    }
}

// --- item ---------------------------------------------------------------------------

void TRequDM::ReqDetailitemcodeValidate(TField& field)
{
    const QString item = field.AsString();
    // Lines whose Source is 5 keep their item code unchecked, as do blank codes and lines in
    // processing mode.
    if (ReqProcessingMode || IsBlank(item) || LineField("Source").AsInteger() == 5)
        return;
    if (ReqQuietMode) {
        // An unmarked line is taken as good without a lookup. Only a line already marked is looked
        // up again, and its mark goes once the item is found.
        if (!LineFlag("vitemcode")) {
            ReqQuietInvalid = false;
        } else if (ItemOnFile(item)) {
            SetLine("vitemcode", false);
            ReqQuietInvalid = false;
        } else {
            ReqQuietInvalid = true;
        }
        return;
    }
    if (ItemOnFile(item)) {
        SetLine("vitemcode", false);
        return;
    }
    // Stays empty when the user may not add items, so ConfirmMissingItem can tell the two cases
    // apart. A normal return from it counts as acceptance, after which the mark is cleared; a
    // refusal has to leave by exception.
    std::function<bool(const QString&)> addItem;
    if (hooks_.MayAddItems && hooks_.MayAddItems())
        addItem = [this](const QString& code) { return hooks_.AddItem && hooks_.AddItem(code); };
    ConfirmMissingItem(item, addItem);
    SetLine("vitemcode", false);
}

// Fills the gaps of the line from the new item in order of need: location and unit first, since
// the reorder quantity and the price are looked up with them, then cost codes, price, account and
// tax group. Values already entered for location, unit, quantity and cost codes are kept.
void TRequDM::ReqDetailitemcodeChange(TField& field)
{
    const QString item = field.AsString();
    if (resolving_ || ReqQuietMode)
        return;
    if (ReqProcessingMode) {
        // The one thing done in processing mode: the rate is priced from the item if the import
        // setting asks for it and both vendor and item are known. Otherwise the rate stays.
        if (ImportUseItemPricing == 1 && !IsBlank(LineText("vendor")) && !IsBlank(item))
            SetLine("unitrate",
                LookupItemPrice(*QZDM, item, LineText("vendor"), LineText("location"),
                    LineText("unitofmeasure"), LineText("job"), HeaderText("pricelist"),
                    LineField("deliverydate").AsDate(), LineNumber("unitsinsum"), 0));
        return;
    }
    if (IsBlank(item))
        return;
    ReqItemChanged = true;
    // The header's stock location comes first, the general default location second.
    if (IsBlank(LineText("location"))) {
        const QString location = HeaderText("stocklocation");
        SetLine("location", IsBlank(location) ? CtlDefaultLocation : location);
    }
    if (ItemOnFile(item) && IsBlank(LineText("unitofmeasure"))) {
        const QString orderUnit = ItemRecord().FieldByName(QStringLiteral("defaultpouom")).AsString();
        const QString stockUnit = ItemRecord().FieldByName(QStringLiteral("stockinguom")).AsString();
        // The item's default order unit is preferred; its stocking unit is used only if there is
        // none. With both blank the unit stays empty.
        if (!IsBlank(orderUnit))
            SetLine("unitofmeasure", orderUnit);
        else if (!IsBlank(stockUnit))
            SetLine("unitofmeasure", stockUnit);
    }
    if (!IsBlank(LineText("unitofmeasure"))) {
        // Vuom marks a unit for which no factor could be taken. This comes before the quantity
        // step below, which reads conversionfactor.
        SetLineIfChanged("Vuom", !TakeUnitFactor());
    }
    TtbTable& itemLocations = QZDM->ItemLocations;
    openIfClosed(itemLocations);
    // A quantity other than zero is the user's own and is not replaced by the reorder quantity.
    if (LineNumber("origqtyordered") == 0
        && itemLocations.Locate(QStringLiteral("itemcode;location"),
            QVariantList { item, LineText("location") }, loCaseInsensitive)) {
        const double reorder = itemLocations.FieldByName(QStringLiteral("reorderquantity")).AsFloat();
        const double factor = LineNumber("conversionfactor");
        if (reorder != 0) {
            // The reorder quantity counts stocking units. If the line is ordered in that unit it
            // is taken as it is; otherwise it is divided by the factor, so 120 with a factor of 12
            // gives 10. A factor of 0 leaves the quantity at zero.
            const bool stockUnit = ItemOnFile(item)
                && ItemRecord().FieldByName(QStringLiteral("stockinguom")).AsString()
                    == LineText("unitofmeasure");
            if (stockUnit)
                SetLine("origqtyordered", reorder);
            else if (factor != 0)
                SetLine("origqtyordered", reorder / factor);
        }
    }
    if (!IsBlank(LineText("job")) && IsBlank(LineText("costcode"))) {
        const QString code = ItemDefaultCostCode(*QZDM, item, QString());
        if (!IsBlank(code))
            OfferDefaultCostCode(code, QStringLiteral(" is not valid for this job."), false);
    }
    if (!IsBlank(LineText("equipment")) && IsBlank(LineText("equipcostcode"))) {
        const QString code = ItemDefaultEqCostCode(*QZDM, item, QString());
        if (!IsBlank(code))
            SetLine("equipcostcode", code);
    }
    ResolveLineItem();
    SetLine("unitrate", LinePrice());
    // While a job change is running, account and tax group are left alone. The account is set here
    // only for lines with neither job nor equipment.
    if (!ReqJobChanging) {
        if (IsBlank(LineText("job")) && IsBlank(LineText("equipment")))
            SetLineGLAccount();
        SetLineTaxGroup();
    }
    ValidateLine();
}

// --- vendor ----------------------------------------------------------------------------

void TRequDM::ReqDetailvendorValidate(TField& field)
{
    if (ReqProcessingMode)
        return;
    const QString vendor = field.AsString();
    if (IsBlank(vendor)) {
        // A line that creates an issue may go without a vendor, so the mark is removed.
        if (LineField("GenIssue").AsInteger() == 1)
            SetLine("vvendor", false);
        return;
    }
    // During a run, a vendor accepted once is remembered and not looked up again; outside a run
    // run_ is null and each one is checked.
    if (run_ != nullptr && run_->hostVendors.contains(vendor))
        return;
    if (HostVendorOrAdded(vendor, hooks_.AddVendor)) {
        if (run_ != nullptr)
            run_->hostVendors.insert(vendor);
        return;
    }
    // Set before the throw, as nothing after it would run.
    SetLine("vvendor", true);
    throw Exception(VendorNotSetUpText(vendor));
}

void TRequDM::ReqDetailvendorChange(TField& field)
{
    // In processing mode a vendor of 0 means no vendor and is emptied, which fires this event
    // again with a blank.
    if (ReqProcessingMode && field.AsString().trimmed() == QLatin1String("0")) {
        field.SetAsString(QString());
        return;
    }
    const QString formatted = FormatVendor(field.AsString());
    // Storing the key form fires this event again, so this pass stops and the nested one does the
    // rest. The same pattern is used by the other code fields. It ends only because formatting an
    // already formatted code gives the same text.
    if (field.AsString() != formatted) {
        field.SetAsString(formatted);
        return;
    }
    if (ReqProcessingMode)
        return;
    if (!ReqQuietMode) {
        TtbTable& vendorItems = QZDM->SupplierItems;
        openIfClosed(vendorItems);
        const bool found = !IsBlank(formatted)
            && vendorItems.Locate(QStringLiteral("itemcode;supplier"),
                QVariantList { LineText("itemcode"), formatted }, loCaseInsensitive);
        // Written even when nothing is found, so that the item code of the previous vendor does
        // not stay on the line.
        SetLine("supplieritemcode",
            found ? vendorItems.FieldByName(QStringLiteral("suppliersitemcode")).AsString() : QString());
    }
    ValidateLine();
}

void TRequDM::ReqHeadersupplierValidate(TField& field)
{
    CheckHeaderVendor(field.AsString(), hooks_.AddVendor);
}

// --- location ---------------------------------------------------------------------------

void TRequDM::ReqDetaillocationValidate(TField& field)
{
    const QString location = field.AsString();
    if (ReqProcessingMode || IsBlank(location))
        return;
    // Quiet mode gets no special treatment here: an unknown location throws during copies and
    // imports too.
    if (!LocationOnFile(location, true))
        throw Exception(
            QStringLiteral("Location ") + location.trimmed() + QStringLiteral(" Code does not exist!"));
}

// Runs in each mode. A price of zero means none was found for the new location, and the present
// rate is kept.
void TRequDM::ReqDetaillocationChange(TField&)
{
    if (ItemOnFile(LineText("itemcode"))) {
        const double price = LinePrice();
        if (price != 0)
            SetLine("unitrate", Round4(price));
    }
    SetLineGLAccount();
    SetLineTaxGroup();
}

// --- job and extra ---------------------------------------------------------------------------

void TRequDM::ReqDetailjobValidate(TField& field)
{
    if (ReqProcessingMode)
        return;
    const QString job = field.AsString();
    if (ReqQuietMode) {
        // Without the job cost module a job cannot be checked and counts as found.
        if (!IsBlank(job))
            QuietCheck("vjob", KQJCDM == nullptr || KQJCDM->JobExists(job) == 1);
        return;
    }
    // A line is charged to a job or to equipment, not to both; AcceptEquipmentCode holds the other
    // half of this rule.
    if (!IsBlank(LineText("equipment")))
        throw Exception(
            QStringLiteral("This is an equipment line and therefore cannot contain job information"));
    if (IsBlank(job) || KQJCDM == nullptr)
        return;
    const QString formatted = FormatJob(job);
    // A job added here makes the line's other codes worth checking again.
    const bool known = KQJCDM->JobExists(formatted) == 1;
    AcceptLineJob(*KQJCDM, formatted, hooks_.AddJob);
    if (!known)
        RecheckLine();
    SetLine("vjob", false);
}

void TRequDM::ReqDetailjobChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    const QString job = field.AsString();
    if (!IsBlank(job) && job != FormatJob(job)) {
        field.SetAsString(FormatJob(job));
        return;
    }
    if (!IsBlank(job)) {
        // Tells the events set off by the writes below that a job change is in progress, so that
        // they can leave the account and tax group alone.
        ScopedFlag changing(ReqJobChanging);
        // An extra belongs to its job, so the one of the former job is dropped.
        if (ExtrasInUse)
            SetLine("extra", QString());
        // A cost code already on the line is kept. For a blank one the item's default is tried
        // first and the vendor's second.
        if (IsBlank(LineText("costcode"))) {
            QString code = ItemDefaultCostCode(*QZDM, LineText("itemcode"), QString());
            if (IsBlank(code) && KQAPDM != nullptr && !IsBlank(LineText("vendor")))
                code = KQAPDM->VendorDefaultCostCode(FormatVendor(LineText("vendor")), QString());
            if (!IsBlank(code))
                OfferDefaultCostCode(code, QStringLiteral(" is not valid for this job."), true);
        }
    } else if (!IsBlank(LineText("extra"))) {
        ScopedFlag changing(ReqJobChanging);
        SetLine("extra", QString());
    }
    if (ItemOnFile(LineText("itemcode")))
        SetLine("unitrate", Round4(LinePrice()));
    ValidateLine();
}

void TRequDM::ReqDetailextraValidate(TField& field)
{
    const QString extra = field.AsString();
    if (ReqProcessingMode || IsBlank(extra))
        return;
    if (ReqQuietMode) {
        // Quiet mode only records the result, and leaves out the test for a missing job that
        // follows for typed extras.
        QuietCheck(
            "vextra", KQJCDM == nullptr || HostCodeOnFile(QStringLiteral("extra"), extra, LineText("job")));
        return;
    }
    const QString job = LineText("job");
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter an extra without a job."));
    if (KQJCDM != nullptr)
        AcceptLineExtra(*KQJCDM, job, extra, hooks_.CreateExtra);
    // Reached only if the extra was accepted, since a refusal above leaves by exception.
    SetLine("vextra", false);
}

void TRequDM::ReqDetailextraChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    const QString extra = field.AsString();
    // Text made up of spaces is blank but not empty. It is cut to an empty string, and the nested
    // event goes on from there.
    if (!extra.isEmpty() && IsBlank(extra)) {
        field.SetAsString(QString());
        return;
    }
    if (!IsBlank(extra) && extra != FormatExtra(extra)) {
        field.SetAsString(FormatExtra(extra));
        return;
    }
    // Looks for a default in the same order as a job change, item before vendor. With setsFlag
    // false, a code that cannot be added leaves the field as it is.
    if (!IsBlank(extra) && IsBlank(LineText("costcode"))) {
        QString code = ItemDefaultCostCode(*QZDM, LineText("itemcode"), QString());
        if (IsBlank(code) && KQAPDM != nullptr && !IsBlank(LineText("vendor")))
            code = KQAPDM->VendorDefaultCostCode(FormatVendor(LineText("vendor")), QString());
        if (!IsBlank(code))
            OfferDefaultCostCode(code, QStringLiteral(" is not valid for this extra."), false);
    }
    ValidateLine();
}

// --- cost code and category ------------------------------------------------------------------

void TRequDM::ReqDetailcostcodeValidate(TField& field)
{
    const QString code = field.AsString();
    if (ReqProcessingMode || IsBlank(code))
        return;
    if (ReqQuietMode) {
        // As with the item, only a marked line is looked up again; an unmarked one passes. The
        // change event then reads ReqQuietInvalid, so it must be set on each path here.
        if (!LineFlag("vcostcode")) {
            ReqQuietInvalid = false;
        } else if (KQJCDM == nullptr || HostCodeOnFile(QStringLiteral("costcode"), code, LineText("job"))) {
            SetLine("vcostcode", false);
            ReqQuietInvalid = false;
        } else {
            ReqQuietInvalid = true;
            SetLine("vcostcode", true);
        }
        return;
    }
    if (KQJCDM == nullptr)
        return;
    const QString formatted = FormatCostCode(code);
    const QString job = LineText("job");
    const QString extra = LineText("extra");
    // Without a job only the standard list can be asked, where the answer 3 refuses the code. A
    // code that passes is still marked, as its place in a job is not settled.
    if (IsBlank(job)) {
        if (KQJCDM->CheckStdCostCode(formatted) == 3)
            throw Exception(QStringLiteral("Cost Code does not exist!"));
        SetLine("vcostcode", true);
        return;
    }
    // A record whose own phase differs from the code asked for is a group code and may not be used
    // on a line.
    if (const std::optional<HostCostCode> found = FindHostCostCode(job, extra, formatted)) {
        if (found->phase != formatted)
            throw Exception(QStringLiteral("Cost code must not be a group cost code."));
        SetLine("vcostcode", false);
        return;
    }
    CostCodeAddition addition;
    // AcceptLineCostCode is given the trimmed code, so the code is put back into key form before
    // the hook creates it.
    addition.add = [this](const QString& lineJob, const QString& lineExtra, const QString& shown) {
        return hooks_.CreateCostCode(lineJob, lineExtra, FormatCostCode(shown));
    };
    // Runs when the user does not want the code added: category and cost code are emptied and the
    // cursor goes back to the cost code.
    addition.declined = [this] {
        SetLine("category", QString());
        {
            // Cleared without its change rules: they would see the code being refused.
            const ScopedFlag quiet(ReqProcessingMode);
            SetLine("costcode", QString());
        }
        view_.FocusLineColumn(QStringLiteral("costcode"));
    };
    AcceptLineCostCode(*KQJCDM, job, extra, formatted.trimmed(), ReqAddStdCostCode, addition);
    // Makes a code that was just added visible in the open table before the line is checked again.
    if (KQJCDM->costcodes.Active())
        KQJCDM->costcodes.Refresh();
    // The recheck writes the code in key form while the typed code is still
    // being checked, so the field reads the typed code back: the change rules
    // would rewrite it over and over. They run once the typed code is stored.
    const ScopedFlag rechecking(costCodeRechecking_);
    RecheckLine();
}

void TRequDM::ReqDetailcostcodeChange(TField& field)
{
    if (ReqProcessingMode || costCodeRechecking_)
        return;
    const QString code = field.AsString();
    if (ReqQuietMode) {
        // Picks up what the validate event left behind and turns it into the line's error 2 and
        // the cost code mark. The result is then reset so that it does not carry over to the next
        // field.
        if (ReqQuietInvalid) {
            SetLine("LineError", 2);
            SetLine("vcostcode", true);
        }
        ReqQuietInvalid = false;
    } else {
        if (!IsBlank(code) && code != FormatCostCode(code)) {
            field.SetAsString(FormatCostCode(code));
            return;
        }
        // Only an empty description is filled, so text typed by the user stays.
        if (LineText("description").isEmpty() && !IsBlank(code))
            if (const std::optional<HostCostCode> found
                = FindHostCostCode(LineText("job"), LineText("extra"), code))
                SetLine("description", found->description);
    }
    // Where standard categories exist, account and tax group wait for the category event. A blank
    // code on a job line does not change them either.
    if (!StdCategoriesExist && (!IsBlank(code) || IsBlank(LineText("job")))) {
        SetLineGLAccount();
        SetLineTaxGroup();
    }
    if (!ReqQuietMode)
        ValidateLine();
}

void TRequDM::ReqDetailcategoryValidate(TField& field)
{
    const QString category = field.AsString();
    if (ReqProcessingMode || KQJCDM == nullptr)
        return;
    const QString job = LineText("job");
    const QString costCode = LineText("costcode");
    if (ReqQuietMode) {
        // First test: is the category on file at all? Only an unmarked line is looked up, and a
        // miss marks it. The test against job and cost code follows separately.
        if (!IsBlank(category) && !LineFlag("vcategory")
            && !HostCodeOnFile(QStringLiteral("category"), category, job)) {
            SetLine("vcategory", true);
            ReqQuietInvalid = true;
        }
        if (IsBlank(job)) {
            SetLine("vcategory", true);
            return;
        }
        // The answer 1 clears the mark, 2 and 3 leave it as it stands, and any other answer sets
        // it.
        const int result = CheckJobCategory(*KQJCDM, job, LineText("extra"), costCode, category);
        if (result == 1)
            SetLine("vcategory", false);
        else if (result != 2 && result != 3)
            SetLine("vcategory", true);
        return;
    }
    if (IsBlank(category))
        return;
    // With no job there is nothing to check the category against. A line that has a cost code
    // loses its mark, and one without keeps what it had.
    if (IsBlank(job)) {
        if (!IsBlank(costCode))
            SetLine("vcategory", false);
        return;
    }
    if (IsBlank(costCode))
        return;
    AcceptJobCategory(*KQJCDM, job, LineText("extra"), costCode, category);
}

void TRequDM::ReqDetailcategoryChange(TField& field)
{
    const QString category = field.AsString();
    // Done in each mode and for blanks as well, unlike the other codes, so copied and imported
    // categories are brought into key form too.
    if (category != FormatCategory(category)) {
        field.SetAsString(FormatCategory(category));
        return;
    }
    // An emptied category on a job line leaves account and tax group as they are; the next
    // category sets them.
    if (!IsBlank(category) || IsBlank(LineText("job"))) {
        SetLineGLAccount();
        SetLineTaxGroup();
    }
    if (!ReqQuietMode && !ReqProcessingMode)
        ValidateLine();
}

// --- equipment and work order -------------------------------------------------------------------

bool TRequDM::AcceptEquipmentCode(const QString& code, const QString& file, const char* flag,
    const QString& keyForm, const QString& missing)
{
    // The result is true only for a code that was typed and accepted. Quiet mode and blank codes
    // give false, so a caller cannot read false as a refusal; a refusal is an exception.
    if (ReqQuietMode) {
        if (!IsBlank(code))
            QuietCheck(flag, KQEQDM == nullptr || HostCodeOnFile(file, code, QString()));
        return false;
    }
    if (!IsBlank(LineText("job")))
        throw Exception(jobLineMessage);
    if (IsBlank(code))
        return false;
    // Looks for the key form, as the typed text is rewritten only later by the change event.
    // Without the equipment module the code is accepted unchecked.
    if (KQEQDM != nullptr && !HostCodeOnFile(file, keyForm, QString()))
        throw Exception(missing);
    SetLine(flag, false);
    return true;
}

void TRequDM::ReqDetailequipmentValidate(TField& field)
{
    if (ReqProcessingMode)
        return;
    const QString equipment = field.AsString();
    // Accepted equipment needs a cost code of its own, so the line is marked while that is blank.
    // When equipment is being removed the mark goes, as the change event then empties the cost
    // code.
    if (AcceptEquipmentCode(equipment, QStringLiteral("equipment"), "vequipment", FormatEquipment(equipment),
            QStringLiteral("Equipment does not exist!")))
        SetLine("vequipcostcode", IsBlank(LineText("equipcostcode")));
    else if (!ReqQuietMode && IsBlank(equipment) && !IsBlank(LineText("equipcostcode")))
        SetLine("vequipcostcode", false);
}

void TRequDM::ReqDetailequipmentChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    const QString equipment = field.AsString();
    if (!IsBlank(equipment) && equipment != FormatEquipment(equipment)) {
        field.SetAsString(FormatEquipment(equipment));
        return;
    }
    // The cost code has no meaning without its equipment and goes with it.
    if (IsBlank(equipment) && !LineText("equipcostcode").isEmpty())
        SetLine("equipcostcode", QString());
    ValidateLine();
}

void TRequDM::ReqDetailequipcostcodeValidate(TField& field)
{
    if (ReqProcessingMode)
        return;
    const QString code = field.AsString();
    // The result is not needed, because AcceptEquipmentCode clears the mark itself.
    AcceptEquipmentCode(code, QStringLiteral("equipcostcode"), "vequipcostcode", FormatEquipCostCode(code),
        QStringLiteral("Equipment Cost Code does not exist!"));
}

void TRequDM::ReqDetailequipcostcodeChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    const QString code = field.AsString();
    if (!IsBlank(code) && code != FormatEquipCostCode(code)) {
        field.SetAsString(FormatEquipCostCode(code));
        return;
    }
    // Keeps the rule set by the equipment check: equipment with a blank cost code is marked.
    if (IsBlank(code) && !IsBlank(LineText("equipment")))
        SetLine("vequipcostcode", true);
    if (!IsBlank(code) && LineText("description").isEmpty() && KQEQDM != nullptr) {
        TtbTable& codes = KQEQDM->EQSTDCOSTCODES;
        openIfClosed(codes);
        if (codes.Locate(QStringLiteral("SCCODE"), code, loCaseInsensitive))
            SetLine("description", codes.FieldByName(QStringLiteral("SCDESC")).AsString());
    }
    // Left out while a job change is running, as in the item event.
    if (!ReqJobChanging) {
        SetLineGLAccount();
        SetLineTaxGroup();
    }
    ValidateLine();
}

void TRequDM::ReqDetailemwoidValidate(TField& field)
{
    const QString number = field.AsString();
    // A blank number, or no work order module, passes without a check. Otherwise an unknown number
    // is refused in quiet and processing mode too; only the job test is limited to typing.
    if (IsBlank(number) || !EMPresent || EMDATA == nullptr)
        return;
    if (!ReqQuietMode && !IsBlank(LineText("job")))
        throw Exception(jobLineMessage);
    TtbTable& workOrders = EMDATA->WoHeader;
    openIfClosed(workOrders);
    if (!workOrders.Locate(QStringLiteral("wonumber"), number))
        throw Exception(QStringLiteral("This is not a valid Work Order ID number"));
}

void TRequDM::ReqDetailemwoidChange(TField& field)
{
    const QString number = field.AsString();
    if (IsBlank(number) || !EMPresent || EMDATA == nullptr)
        return;
    TtbTable& workOrders = EMDATA->WoHeader;
    openIfClosed(workOrders);
    if (!workOrders.Locate(QStringLiteral("wonumber"), number))
        return;
    const QString equipment = workOrders.FieldByName(QStringLiteral("equipment")).AsString();
    const QString code = workOrders.FieldByName(QStringLiteral("equipcostcode")).AsString();
    // Both writes go through the events of their own fields. Equipment comes first, since a blank
    // one would empty a cost code written before it.
    SetLine("equipment", equipment);
    SetLine("equipcostcode", code);
}

// --- ledger account and tax group -------------------------------------------------------------------

void TRequDM::ReqDetailglaccountValidate(TField& field)
{
    const QString account = field.AsString();
    if (ReqProcessingMode || IsBlank(account))
        return;
    if (ReqQuietMode) {
        QuietCheck("vglaccount",
            KQGLDM == nullptr || HostCodeOnFile(QStringLiteral("glaccount"), account, QString()));
        return;
    }
    // The key form is what gets checked, while the field still holds the typed text; the change
    // event stores the key form afterwards.
    const QString formatted = FormatGLAccount(account);
    if (KQGLDM != nullptr && !HostCodeOnFile(QStringLiteral("glaccount"), formatted, QString()))
        throw Exception(
            QStringLiteral("Account ") + formatted.trimmed() + QStringLiteral(" does not exist!"));
    SetLine("vglaccount", false);
}

void TRequDM::ReqDetailglaccountChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    const QString account = field.AsString();
    if (!IsBlank(account) && account != FormatGLAccount(account)) {
        field.SetAsString(FormatGLAccount(account));
        return;
    }
    ValidateLine();
}

void TRequDM::ReqDetailtaxgroupValidate(TField& field)
{
    const QString group = field.AsString();
    if (!TaxInUse() || IsBlank(group))
        return;
    const bool found = TaxGroupRate(FormattedTaxGroup(group)).has_value();
    // Processing mode is not skipped here as it is for most codes: it records the result like
    // quiet mode and does not throw.
    if (ReqQuietMode || ReqProcessingMode) {
        QuietCheck("vtaxgroup", found);
        return;
    }
    if (!found)
        throw Exception(QStringLiteral("Invalid tax group."));
}

void TRequDM::ReqDetailtaxgroupChange(TField& field)
{
    const QString group = field.AsString();
    if (!IsBlank(group) && group != FormattedTaxGroup(group)) {
        field.SetAsString(FormattedTaxGroup(group));
        return;
    }
    double rate = 0;
    // The rate falls to 0 for a blank group, for an unknown one and when tax is not in use, so no
    // rate of an earlier group remains.
    if (!IsBlank(group) && TaxInUse())
        rate = TaxGroupRate(group).value_or(0);
    SetLineIfChanged("taxrate", rate);
    // The rate is a percentage: a value of 250.00 at 8 gives 20.00. A blank group sets the amount
    // to zero.
    SetLineIfChanged(
        "taxamount", IsBlank(group) ? 0.0 : Round4(LineNumber("origextendedvalue") * rate / 100));
    if (ReqQuietMode) {
        // Turns the result of the quiet check into a mark on the line and resets it for the next
        // field.
        if (ReqQuietInvalid)
            SetLine("vtaxgroup", true);
        ReqQuietInvalid = false;
    } else if (!ReqProcessingMode) {
        ValidateLine();
    }
}

// --- unit, quantity, rate, value --------------------------------------------------------------------

void TRequDM::ReqDetailunitofmeasureValidate(TField& field)
{
    const QString item = LineText("itemcode");
    const QString unit = field.AsString();
    if (!ReqProcessingMode) {
        // Without an item any unit will do, so the mark is removed. With an item only success is
        // written here; the change event writes both outcomes.
        if (IsBlank(item)) {
            SetLine("Vuom", false);
        } else if (!IsBlank(unit)) {
            // The item's stocking unit is always one of its units.
            if (TakeUnitFactor())
                SetLine("Vuom", false);
        }
    }
    ValidateLine();
}

void TRequDM::ReqDetailunitofmeasureChange(TField&)
{
    if (ReqQuietMode)
        return;
    const QString item = LineText("itemcode");
    if (IsBlank(item)) {
        SetLineIfChanged("Vuom", false);
        return;
    }
    // Unit factor and price both come from the item, so an unknown item is marked and nothing
    // further is tried.
    if (!ItemOnFile(item)) {
        SetLine("vitemcode", true);
        return;
    }
    // Processing mode keeps its rate, but the unit factor below is still taken.
    if (!ReqProcessingMode) {
        const double price = LinePrice();
        if (price != 0)
            SetLine("unitrate", Round4(price));
    }
    SetLineIfChanged("Vuom", !TakeUnitFactor());
}

// Passes a new quantity on to units, rate and value, for lines of status 1 only. With a factor of
// 12 and a rate of 2.50, a quantity of 10 gives 120 units and a value of 25.00.
void TRequDM::ReqDetailorigqtyorderedChange(TField& field)
{
    if (ReqProcessingMode || LineField("linestatus").AsInteger() != 1)
        return;
    const double quantity = field.AsFloat();
    // Written before the price is asked for, so that a price depending on the number of units sees
    // the new one.
    SetLine("unitsinsum", quantity * LineNumber("conversionfactor"));
    const double price = LinePrice();
    if (price != 0)
        SetLine("unitrate", price);
    // Read back after the price step, so that the value also follows the quantity when no price
    // was found and the present rate stands.
    const double rate = LineNumber("unitrate");
    if (rate != 0)
        SetLine("origextendedvalue", rate * quantity);
}

void TRequDM::ReqDetailconversionfactorChange(TField& field)
{
    if (ReqQuietMode || ReqProcessingMode)
        return;
    // Quantity times factor, as in the quantity event, so the units agree whichever of the two
    // changes.
    SetLine("unitsinsum", LineNumber("origqtyordered") * field.AsFloat());
}

void TRequDM::ReqDetailunitrateValidate(TField& field)
{
    if (ReqProcessingMode)
        return;
    // Uses the quantity already on the line together with the rate being entered, which is not
    // accepted until this check passes.
    if (LineNumber("origqtyordered") * field.AsFloat() > largestLineValue)
        throw Exception(
            QStringLiteral("The total Requisition value will be too large. Please enter a lesser rate."));
}

void TRequDM::ReqDetailunitrateChange(TField& field)
{
    if (LineField("linestatus").AsInteger() != 1)
        return;
    const double rate = field.AsFloat();
    // A rate of 0 leaves the value alone, so a value entered without a rate is not wiped out.
    if (rate != 0)
        SetLine("origextendedvalue", rate * LineNumber("origqtyordered"));
}

void TRequDM::ReqDetailorigextendedvalueChange(TField& field)
{
    // Uses the rate that the tax group event stored: 200.00 at 7.5 gives 15.00. Without a tax
    // group the amount is not touched.
    if (!IsBlank(LineText("taxgroup")))
        SetLine("taxamount", Round4(field.AsFloat() * LineNumber("taxrate") / 100));
}

// --- create flags ------------------------------------------------------------------------------------

void TRequDM::ReqDetailGenPoChange(TField& field)
{
    // A line creates an order or an issue, not both. Setting the other flag to 0 fires its event,
    // but that one acts only on 1, so the two do not call each other without end.
    if (field.AsInteger() == 1)
        SetLineIfChanged("GenIssue", 0);
    ValidateLine();
}

void TRequDM::ReqDetailGenIssueChange(TField& field)
{
    if (field.AsInteger() == 1)
        SetLineIfChanged("GenPo", 0);
    // The price is asked for again whether the flag was set or cleared. Quiet mode keeps the rate
    // that came with the line.
    if (!ReqQuietMode)
        SetLine("unitrate", LinePrice());
    ValidateLine();
}
