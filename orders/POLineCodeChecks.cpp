// The checks of an order line's host codes as they are typed: job, extra,
// cost code, category, equipment, equipment cost code, GL account and work
// order. Codes are kept in
// the host's key form; a code found only in key form is rewritten by the
// field's change handler. In copy mode the checks only mark missing codes.

#include "orders/POLineRules.h"

#include "data/LineCodeChecks.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// Job and equipment exclude each other on a line. The equipment, equipment cost code and work
// order checks refuse with this text, and PODetailjobValidate refuses from the other side.
const QString jobLineMessage = QStringLiteral("This is a Job line and therefore cannot be used for equipment.");

// Job-cost codes are checked against the host's ledger when one is open.
bool JobCostOpen() { return KQJCDM != nullptr; }
// Dereferences the ledger pointer without a test, so callers ask JobCostOpen first.
TKQJCDM& JobCost() { return *KQJCDM; }

// Work orders are numbered by the equipment-maintenance module; the number
// must match exactly. Leaves the work order current when found.
bool WorkOrderFound(const QString& number)
{
    // Needs EMDATA, so both work order handlers test WorkOrdersInUse before they get here.
    TtbTable& workOrders = EMDATA->WoHeader;
    openIfClosed(workOrders);
    return workOrders.Locate(QStringLiteral("wonumber"), number);
}

bool WorkOrdersInUse() { return EMPresent && EMDATA != nullptr; }
}

// Without a HostCodeExists hook every code counts as present, so the line can still be filled in
// when nothing can answer for the host.
bool POLineRules::HostHas(const QString& field, const QString& code) const
{
    return !hooks_.HostCodeExists || hooks_.HostCodeExists(field, code);
}

// First half of a two-step rewrite: the accepted form of the code is parked in formattedCode_, and
// WriteKeyForm later puts it into the field. When HeldCodeForm throws, neither the parked code nor
// the flag is touched, so no rewrite is left pending for a refused code.
void POLineRules::CheckTypedOrKeyForm(
    const QString& field, const QString& typed, const QString& keyForm, const QString& missingMessage)
{
    formattedCode_ = HeldCodeForm([&](const QString& code) { return HostHas(field, code); }, typed, keyForm, missingMessage);
    flags_.ReformatPending = true;
}

// Second half of the rewrite, returning true only when the field's text was really replaced. A
// code already in its accepted form is left alone.
bool POLineRules::WriteKeyForm(TField& field)
{
    if (!flags_.ReformatPending)
        return false;
    // Cleared before the assignment below, so a change handler run again by that assignment does
    // not pick up the same pending code a second time.
    flags_.ReformatPending = false;
    if (field.AsString() == formattedCode_)
        return false;
    field.SetAsString(formattedCode_);
    return true;
}

void POLineRules::PODetailjobValidate(TField& field)
{
    CopyModeCodeValidate(field);
    if (InCopyMode())
        return;
    const QString keyForm = FormatJob(field.AsString());
    // A blank job clears the column and is accepted before the equipment test, so an equipment
    // line can still have its job emptied.
    if (IsBlank(keyForm))
        return;
    if (!IsBlank(LineText("equipment")))
        throw Exception(QStringLiteral("This is an equipment line and therefore cannot contain job information"));
    // With no job-cost ledger open the job is taken as typed. Otherwise AcceptLineJob receives the
    // key form, along with the hook that can offer to add a job the host lacks.
    if (JobCostOpen())
        AcceptLineJob(JobCost(), keyForm, hooks_.AddJob);
}

void POLineRules::PODetailextraValidate(TField& field)
{
    if (!TypedCodeToCheck(field))
        return;
    // An extra exists only within a job, so the job has to be filled in first. The ledger check
    // below needs both.
    const QString job = LineText("job");
    if (IsBlank(job))
        throw Exception(QStringLiteral("You cannot enter an extra without a job."));
    if (JobCostOpen())
        AcceptLineExtra(JobCost(), job, field.AsString(), hooks_.AddExtra);
}

void POLineRules::PODetailcostcodeValidate(TField& field)
{
    if (!TypedCodeToCheck(field))
        return;
    const QString job = LineText("job");
    // Unlike the extra and category checks, this refusal names the column that has to be filled
    // in.
    if (IsBlank(job))
        RefuseInColumn("job", QStringLiteral("You cannot enter a costcode without a job."));
    // ItemCostCodeAccepted tells the check that the user has already agreed to this code in
    // OfferDefaultCostCode.
    if (JobCostOpen())
        AcceptLineCostCode(
            JobCost(), job, LineText("extra"), field.AsString().trimmed(), flags_.ItemCostCodeAccepted);
}

// Writes a default cost code only if the job has it, no ledger can tell, or the user agrees to add
// it. With mayAsk false, a code the job lacks is dropped silently and the line keeps its blank
// cost code.
void POLineRules::OfferDefaultCostCode(const QString& code, bool mayAsk)
{
    if (!JobCostOpen() || JobCost().CostCodeExists(LineText("job"), LineText("extra"), code) == 1) {
        SetLine("costcode", code);
        return;
    }
    if (!mayAsk)
        return;
    if (dialogs().confirmYesNo(QStringLiteral("Cost Code ") + code.trimmed()
                + QStringLiteral(" is not valid for this job.") + u'\r'
                + QStringLiteral("Do you want to add it from the standard list?"),
            MessageKind::Warning)) {
        // Must be set before SetLine, because PODetailcostcodeValidate reads it while checking the
        // code being written.
        flags_.ItemCostCodeAccepted = true;
        SetLine("costcode", code);
    } else {
        flags_.ItemCostCodeAccepted = false;
    }
}

void POLineRules::PODetailcategoryValidate(TField& field)
{
    if (!TypedCodeToCheck(field))
        return;
    const QString job = LineText("job");
    if (job.isEmpty())
        throw Exception(QStringLiteral("You cannot enter a category without a job."));
    if (!JobCostOpen())
        return;
    const QString extra = LineText("extra");
    const QString costCode = LineText("costcode");
    const QString category = field.AsString();
    // Results 1 and 3 accept the category as typed, 2 means it can be added after a question, and
    // any other result refuses it.
    switch (CheckJobCategory(JobCost(), job, extra, costCode, category)) {
    case 1:
    case 3:
        return;
    case 2:
        // Declining the question and a failed creation end alike, in a silent EAbort that stops
        // the change. The category is created in its formatted form, while the question shows it
        // as typed.
        if (!dialogs().confirmYesNo(
                QStringLiteral("Add category ") + category + QStringLiteral(" from standard category list?"))
            || !JobCost().CreateCategory(job, extra, costCode, FormatCategory(category)))
            throw EAbort();
        return;
    default:
        throw Exception(QStringLiteral("Invalid Category. Please use a standard category."));
    }
}

// Common entry of the checks that ignore blank codes. Copy-mode handling runs first, even for a
// blank value, and then false is returned so the caller's refusals cannot interrupt a copy.
bool POLineRules::TypedCodeToCheck(TField& field)
{
    CopyModeCodeValidate(field);
    return !InCopyMode() && !IsBlank(field.AsString());
}

void POLineRules::PODetailequipmentValidate(TField& field)
{
    if (!TypedCodeToCheck(field))
        return;
    const QString typed = field.AsString();
    if (!IsBlank(LineText("job")))
        throw Exception(jobLineMessage);
    CheckTypedOrKeyForm(field.FieldName(), typed, FormatEquipment(typed), QStringLiteral("Equipment does not exist!"));
}

void POLineRules::PODetailequipcostcodeValidate(TField& field)
{
    if (!TypedCodeToCheck(field))
        return;
    const QString typed = field.AsString();
    if (!IsBlank(LineText("job")))
        throw Exception(jobLineMessage);
    // The cost code belongs to a piece of equipment, so the equipment has to be entered first.
    // Code that fills both fields must keep that order, as PODetailemwoidChange does.
    if (IsBlank(LineText("equipment")))
        throw Exception(QStringLiteral("You need to have an Equipment code first."));
    CheckTypedOrKeyForm(
        field.FieldName(), typed, FormatEquipCostCode(typed), QStringLiteral("Equipment Cost Code does not exist!"));
}

// An account has no job or equipment condition, so it may stand on either kind of line. The
// refusal shows the key form instead of the typed text.
void POLineRules::PODetailglaccountValidate(TField& field)
{
    CopyModeCodeValidate(field);
    if (InCopyMode())
        return;
    const QString typed = field.AsString();
    if (typed.isEmpty())
        return;
    const QString keyForm = FormatGLAccount(typed);
    CheckTypedOrKeyForm(
        field.FieldName(), typed, keyForm, QStringLiteral("Account ") + keyForm + QStringLiteral(" does not exist!"));
}

void POLineRules::PODetailemwoidValidate(TField& field)
{
    const QString number = field.AsString();
    if (!WorkOrdersInUse() || number.isEmpty())
        return;
    // The job conflict is tested only outside copy mode, whereas the existence test below applies
    // in both.
    if (!InCopyMode() && !IsBlank(LineText("job")))
        throw Exception(jobLineMessage);
    // Copied lines are refused too: a work order is never marked "ERROR".
    if (!WorkOrderFound(number))
        throw Exception(QStringLiteral("This is not a valid Work Order ID number"));
}

// Takes the equipment and its cost code from the work order. WorkOrderFound is called again here
// for its side effect: it makes the work order's row current, and the two fields are read from
// that row.
void POLineRules::PODetailemwoidChange(TField& field)
{
    if (!WorkOrdersInUse() || field.AsString().isEmpty() || !WorkOrderFound(field.AsString()))
        return;
    const TtbTable& workOrder = EMDATA->WoHeader;
    const QString equipment = workOrder.FieldByName(QStringLiteral("equipment")).AsString();
    const QString equipCostCode = workOrder.FieldByName(QStringLiteral("equipcostcode")).AsString();
    // Equipment goes first because the equipment cost code is refused on a line without equipment.
    // Both values are written even when blank, replacing what the line held.
    SetLine("equipment", equipment);
    SetLine("equipcostcode", equipCostCode);
}
