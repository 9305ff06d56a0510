/*
 * Runs the entry of issue lines for one batch: it checks each typed code, fills the fields that
 * depend on it, and keeps the item's pending LIFO or FIFO quantity in step with the saved lines.
 * The constructor ties rules to the fields and Open ties rules to the record events, so a typed
 * value passes its check, then its change step, then the recalculation. Saving runs the line
 * checks, derives the accounts and tests the stock; afterwards the pending quantity is taken and
 * the item's associated items may be offered. Two flags steer this: quiet_ silences the field
 * rules while code writes to the line, and building_ relaxes the save while a set is added. Close
 * must come last, since it settles an unfinished line before the batch is counted.
 */
#include "inventory/IssueEntry.h"

#include <vector>

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/LineCodeChecks.h"
#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQJCDM.h"
#include "inventory/IssueBatchControl.h"
#include "inventory/PostingPreview.h"
#include "inventory/StockIssueLines.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    constexpr int entryLifo = 3;
    constexpr int entryFifo = 4;

    // Up to 15 significant digits without trailing zeros, so 12.50 reads as 12.5 and 3.0 as 3.
    QString generalFigure(double value) { return QString::number(value, 'g', 15); }

    // Moves the shared table to the record found, and callers go on to read their fields from it.
    bool entryLocated(TtbTable& table, const QString& keys, const QVariant& values)
    {
        openIfClosed(table);
        return table.Locate(keys, values, loCaseInsensitive);
    }

    // Whether file holds a record of key (in the order of the fields index names).
    bool entryFileHas(const char* file, const char* index, const QVariantList& key)
    {
        // A table of its own, so the lookup does not move the cursor of a shared one.
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(index));
        table.Open();
        return table.FindKey(key);
    }

    // One component of an item set as it will be added.
    struct SetComponent {
        QString item;
        QString costCode;
        double quantity = 0;
    };

}

// Gives the first refusal found, so the order of the tests decides which message the user sees.
// The field name tells the caller which column to focus.
std::optional<IssueLineRefusal> CheckIssueLine(const IssueLineFacts& line, bool building)
{
    if (IsBlank(line.item))
        return IssueLineRefusal { "itemcode", QStringLiteral("Item cannot be Blank") };
    if (IsBlank(line.location))
        return IssueLineRefusal { "location", QStringLiteral("Location cannot be Blank") };
    // A set component may be saved with zero, because offerSet cuts a LIFO or FIFO component down
    // to what is left, which can be nothing.
    if (line.quantity == 0 && !building)
        return IssueLineRefusal { "quantity", QStringLiteral("Quantity should not be Zero") };
    if (!IsBlank(line.job)) {
        if (IsBlank(line.costCode))
            return IssueLineRefusal { "costcode", QStringLiteral("You must enter a Cost Code!") };
        if (StdCategoriesExist && IsBlank(line.category))
            return IssueLineRefusal { "category", QStringLiteral("You must enter a Category!") };
    }
    if (!IsBlank(line.equipment) && IsBlank(line.equipCostCode))
        return IssueLineRefusal { "equipcostcode", QStringLiteral("Equipment CostCode cannot be blank.") };
    if (!IsBlank(line.job) && !IsBlank(line.equipment))
        return IssueLineRefusal {
            // Two columns conflict here, so no single one is named and beforePost throws without
            // moving the focus.
            nullptr, QStringLiteral("You cannot issue to both a Job and Equipment on the one line.")
        };
    return std::nullopt;
}

// Compares a quantity with the stock on hand less what is already spoken for. With 10 on hand and
// 4 committed, 6 passes and 7 does not. The quantity must be in stock units, so a caller holding
// another unit converts it first.
IssueAvailability CheckIssueAvailability(
    const QString& item, const QString& location, double quantity, bool building)
{
    IssueAvailability result;
    TtbTable items(&QZDM->KQDATA), locations(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.SetIndexFieldNames(QStringLiteral("itemcode"));
    items.Open();
    // An unknown or non-stock item has no stock to run short of and returns the untouched result,
    // which callers read as enough.
    if (!items.FindKey({ item.trimmed() }) || items.FieldByName(QStringLiteral("nonstockitem")).AsBoolean())
        return result;
    const int method = items.FieldByName(QStringLiteral("costingmethod")).AsInteger();
    result.layered = method == entryLifo || method == entryFifo;
    locations.SetTableName(QStringLiteral("itemlocs"));
    locations.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    locations.Open();
    if (locations.FindKey({ item.trimmed(), location.trimmed() })) {
        result.onHand = locations.FieldByName(QStringLiteral("qtyonhand")).AsFloat();
        // LIFO and FIFO items count the pending quantity of entered lines; other items count the
        // reserved quantity.
        result.committed = locations.FieldByName(
            result.layered ? QStringLiteral("lifofifopending") : QStringLiteral("reservedqty")).AsFloat();
    }
    if (result.onHand - result.committed >= quantity)
        return result;
    result.enough = false;
    result.text = QStringLiteral("You currently have ") + generalFigure(result.onHand) + QStringLiteral(" of item ")
        + item.trimmed() + QStringLiteral(" at this location of which ") + generalFigure(result.committed)
        + QStringLiteral(" are reserved.\n");
    // The wording fixes what an answer means. Only the first text is a question, and it asks about
    // cancelling, so Yes means do not issue. The other two are statements, shown or thrown by the
    // callers.
    if (!result.layered)
        result.text += QStringLiteral("You are issuing more stock then you have available. Do you want to cancel?");
    else if (building)
        result.text += QStringLiteral(
            "You are issuing more stock then you have available. The issue quantity will be reduced to the available.");
    else
        result.text += QStringLiteral("You are issuing more stock then you have available. You can not proceed.");
    return result;
}

IssueEntry::IssueEntry(IssueBatchControl& control)
    : Lines(&control.Module().KQDATA)
    , control_(control)
{
    Lines.SetTableName(QStringLiteral("icissue"));
    Lines.SetIndexFieldNames(QStringLiteral("batch;counter"));
    GuardRecordErrors(Lines, QStringLiteral("icissue"), { { "icissue", "issue line" } });
    // The fields must exist before bindFields looks them up by name, and the table is not opened
    // until Open.
    Lines.PrepareFields();
    bindFields();
}

QString IssueEntry::line(const char* field) const { return Lines.FieldByName(QLatin1String(field)).AsString(); }

double IssueEntry::number(const char* field) const { return Lines.FieldByName(QLatin1String(field)).AsFloat(); }

// Writes through the field, so its check and change step run as if the value had been typed,
// unless the call is wrapped in quietly.
void IssueEntry::setLine(const char* field, const QVariant& value)
{
    Lines.FieldByName(QLatin1String(field)).SetValue(value);
}

// Runs step with the field rules silenced. Without it, clearing one code from another's change
// step would set off further checks, questions and clearing. The flag lasts only for this scope,
// so it is lifted even when step throws.
void IssueEntry::quietly(const std::function<void()>& step)
{
    const ScopedFlag silenced(quiet_);
    step();
}

// Blank values skip the check, so a field can be emptied at any time; beforePost catches the ones
// a line cannot do without. Each field holds one check, and a second call for the same field would
// replace the first.
void IssueEntry::validate(const char* field, const std::function<void(TField&)>& check)
{
    Lines.FieldByName(QLatin1String(field)).OnValidate = [this, check](TField& f) {
        if (!quiet_ && !IsBlank(f.AsString()))
            check(f);
    };
}

// Unlike validate, this also runs for blank values, so steps that need a value test for it
// themselves.
void IssueEntry::change(const char* field, const std::function<void(TField&)>& step)
{
    Lines.FieldByName(QLatin1String(field)).OnChange = [this, step](TField& f) {
        if (!quiet_)
            step(f);
    };
}

void IssueEntry::Open()
{
    TtbTable& batches = control_.Batches;
    // The batch has to be in the filtered list; its date becomes the default issue date of new
    // lines.
    if (!batches.Locate(QStringLiteral("batchno"), control_.BatchNumber))
        throw Exception(QStringLiteral("Batch Number not Set"));
    BatchDate = batches.FieldByName(QStringLiteral("batchdate")).AsDate();
    if (!Lines.Active())
        Lines.Open();
    // The index starts with batch, so giving that field alone as both ends limits the table to
    // this batch's lines in counter order.
    Lines.SetRange({ control_.BatchNumber }, { control_.BatchNumber });
    Lines.OnNewRecord = [this](TDataSet& lines) { newLine(lines); };
    Lines.BeforePost = [this](TDataSet& lines) { beforePost(lines); };
    Lines.AfterPost = [this](TDataSet& lines) { afterPost(lines); };
    Lines.BeforeEdit = [this](TDataSet& lines) { beforeEdit(lines); };
    Lines.AfterCancel = [this](TDataSet& lines) { afterCancel(lines); };
    Lines.BeforeDelete = [this](TDataSet& lines) { beforeDelete(lines); };
}

// The checks refuse a value by throwing: Exception carries a message, while EAbort is used where
// the user has just declined a question and needs no further text. The change steps write the key
// form of a code back and clear whatever depended on the old value.
void IssueEntry::bindFields()
{
    validate("itemcode", [](TField& f) {
        if (!entryLocated(QZDM->Items, QStringLiteral("itemcode"), f.AsString().trimmed()))
            throw Exception(QStringLiteral("Item not found!"));
    });
    change("itemcode", [this](TField& f) {
        if (!IsBlank(f.AsString()))
            itemChosen();
    });
    validate("location", [](TField& f) {
        if (!entryFileHas("location", "location", { f.AsString().trimmed() }))
            throw Exception(QStringLiteral("Invalid Location"));
    });
    // A new location counts as a new choice of item: defaults and rate are fetched again, and the
    // item's set can be offered after saving.
    change("location", [this](TField& f) {
        if (!IsBlank(f.AsString()) && !IsBlank(line("itemcode")))
            itemChosen();
    });
    validate("uom", [this](TField& f) {
        // The unit is looked up together with the line's item, so the item has to be entered
        // first.
        if (!entryFileHas("unitsofm", "itemcode;alternativeuom", { line("itemcode").trimmed(), f.AsString().trimmed() }))
            throw Exception(QStringLiteral("Invalid unit of measure - ") + f.AsString());
    });
    change("uom", [this](TField& f) {
        TtbTable units(&QZDM->KQDATA);
        units.SetTableName(QStringLiteral("unitsofm"));
        units.SetIndexFieldNames(QStringLiteral("itemcode;alternativeuom"));
        units.Open();
        units.SetRange({ line("itemcode").trimmed(), f.AsString().trimmed() },
            { line("itemcode").trimmed(), f.AsString().trimmed() });
        // Without exactly one matching record the line keeps its present factor. A stored factor
        // of zero becomes 1, so that multiplying by it leaves the quantity as entered. The write
        // is not silenced, so the change of factor also recalculates the line.
        if (units.RecordCount() == 1) {
            const double factor = units.FieldByName(QStringLiteral("conversionfactor")).AsFloat();
            setLine("conversionfactor", factor == 0 ? 1.0 : factor);
        }
    });
    for (const char* field : { "quantity", "unitcost", "conversionfactor", "markeduprate" })
        change(field, [this](TField&) { recalc(); });

    validate("job", [this](TField& f) {
        if (!IsBlank(line("equipment")) || !IsBlank(line("equipcostcode"))) {
            if (!dialogs().confirmOkCancel(QStringLiteral(
                    "This line already has equipment detail. Would you like to clear the equipment fields?")))
                throw EAbort();
            // Silenced, because the change step of equipment would clear the job and debit account
            // in turn.
            quietly([this] {
                setLine("equipment", QString());
                setLine("equipcostcode", QString());
            });
        }
        // When KQJCDM is null there is nothing to check against, and the job is accepted as typed.
        if (KQJCDM != nullptr)
            AcceptLineJob(*KQJCDM, FormatJob(f.AsString()), AddJob);
    });
    change("job", [this](TField& f) {
        quietly([this, &f] {
            const QString job = FormatJob(f.AsString());
            if (f.AsString() != job)
                f.SetAsString(job);
            if (IsBlank(job)) {
                for (const char* cleared : { "extra", "costcode", "category" })
                    setLine(cleared, QString());
                // Leaves the silenced step only; the recalculation after it still runs for a
                // cleared job.
                return;
            }
            if (ExtrasInUse)
                setLine("extra", QString());
            // The debit account followed from the old job, so it is dropped here; beforePost calls
            // SetIssueAccounts before it refuses a blank one.
            for (const char* cleared : { "costcode", "debitac", "equipment" })
                setLine(cleared, QString());
            if (entryLocated(QZDM->Items, QStringLiteral("itemcode"), line("itemcode").trimmed())) {
                const QString code = QZDM->Items.FieldByName(QStringLiteral("defaultcostcode")).AsString();
                // Written silently, so the item's default cost code is filled in without the
                // checks and questions a typed one meets.
                if (!IsBlank(code))
                    setLine("costcode", code);
            }
            if (entryLocated(QZDM->jobpricelist, QStringLiteral("job"), job)) {
                setLine("pricelist", QZDM->jobpricelist.FieldByName(QStringLiteral("pricelist")).AsString());
                // The rate is set by hand because the price list's own change step is silenced
                // here.
                setLine("markeduprate", IssuePriceListRate(line("pricelist"), line("itemcode")));
            }
        });
        recalc();
    });
    validate("extra", [this](TField& f) {
        if (IsBlank(line("job")))
            throw Exception(QStringLiteral("You cannot enter an extra without a job."));
        if (KQJCDM != nullptr)
            AcceptLineExtra(*KQJCDM, line("job"), FormatExtra(f.AsString()), AddExtra);
    });
    change("extra", [this](TField& f) {
        quietly([this, &f] {
            if (f.AsString() != FormatExtra(f.AsString()))
                f.SetAsString(FormatExtra(f.AsString()));
            // These codes were chosen under the previous extra, so they are cleared and must be
            // chosen again.
            for (const char* cleared : { "costcode", "category", "debitac" })
                setLine(cleared, QString());
        });
    });
    // Accepts a cost code the job already has, or offers to add it when the user may add codes. A
    // result of 3 from CheckStdCostCode leads to the length test and a plain offer; other results
    // offer the code from the standard list. A declined question or a failed add refuses the
    // value.
    validate("costcode", [this](TField& f) {
        const QString job = line("job");
        if (IsBlank(job))
            throw Exception(QStringLiteral("You must enter a Job ID before entering a costcode."));
        if (KQJCDM == nullptr)
            return;
        const QString code = FormatCostCode(f.AsString());
        if (KQJCDM->CostCodeExists(job, line("extra"), code) == 1)
            return;
        if (!MayAddCostCodes)
            throw Exception(QStringLiteral("Cost Code ") + code + QStringLiteral(" does not exist on job ")
                + job.trimmed() + QStringLiteral("!"));
        if (KQJCDM->CheckStdCostCode(code) == 3) {
            if (LettersAndDigits(code).size() < CodeMasks.CostCodeMinLength)
                throw Exception(QStringLiteral("Not enough characters in Cost Code ") + code);
            if (!dialogs().confirmOkCancel(QStringLiteral("Cost Code ") + code + QStringLiteral(" is not valid for Job ")
                    + job.trimmed() + QStringLiteral(".\nWould you like to add it.")))
                throw EAbort();
        } else if (dialogs().ask(MessageKind::Warning,
                       QStringLiteral("Cost Code") + code
                           + QStringLiteral(" is not valid for this job do you want to add it from the standard list?"),
                       DialogButton::Yes | DialogButton::No)
            != DialogButton::Yes) {
            throw EAbort();
        }
        if (!KQJCDM->AddCostCode(job, line("extra"), code))
            throw EAbort();
    });
    change("costcode", [this](TField& f) {
        quietly([this, &f] {
            if (f.AsString() != FormatCostCode(f.AsString()))
                f.SetAsString(FormatCostCode(f.AsString()));
            setLine("category", QString());
            setLine("debitac", QString());
        });
    });
    validate("category", [this](TField& f) {
        if (IsBlank(line("job")))
            throw Exception(QStringLiteral("You must enter a Job ID before entering a category."));
        // A category is checked under its job, extra and cost code together, so these must be
        // filled in first.
        if (IsBlank(line("costcode")))
            throw Exception(QStringLiteral("You must enter a cost code before entering a category."));
        if (KQJCDM != nullptr)
            AcceptJobCategory(*KQJCDM, line("job"), line("extra"), line("costcode"), f.AsString());
    });
    change("category", [this](TField& f) {
        quietly([this, &f] {
            if (f.AsString() != FormatCategory(f.AsString()))
                f.SetAsString(FormatCategory(f.AsString()));
            setLine("debitac", QString());
        });
    });
    // The counterpart of the job check: a line goes to a job or to equipment, so the user must
    // agree to lose the job detail before an equipment code is taken.
    validate("equipment", [this](TField& f) {
        if (!IsBlank(line("job")) || !IsBlank(line("costcode")) || !IsBlank(line("category"))) {
            if (!dialogs().confirmOkCancel(
                    QStringLiteral("This line already has job detail. Would you like to clear the job fields?")))
                throw EAbort();
            quietly([this] {
                for (const char* cleared : { "category", "costcode", "job" })
                    setLine(cleared, QString());
            });
        }
        if (!LineHostCodeExists(QStringLiteral("equipment"), FormatEquipment(f.AsString()), QString()))
            throw Exception(QStringLiteral("EquipmentPlant Code not Valid."));
    });
    change("equipment", [this](TField& f) {
        quietly([this, &f] {
            if (IsBlank(f.AsString())) {
                // The cost code has no meaning without its equipment, so both go together, and the
                // job and debit account stay as they are.
                setLine("equipcostcode", QString());
                return;
            }
            if (f.AsString() != FormatEquipment(f.AsString()))
                f.SetAsString(FormatEquipment(f.AsString()));
            setLine("job", QString());
            setLine("debitac", QString());
        });
    });
    validate("equipcostcode", [](TField& f) {
        if (!LineHostCodeExists(QStringLiteral("equipcostcode"), FormatEquipCostCode(f.AsString()), QString()))
            throw Exception(QStringLiteral("Invalid Equipment Cost Code."));
    });
    change("equipcostcode", [this](TField& f) {
        quietly([this, &f] {
            if (!IsBlank(f.AsString()) && f.AsString() != FormatEquipCostCode(f.AsString()))
                f.SetAsString(FormatEquipCostCode(f.AsString()));
            setLine("debitac", QString());
        });
    });
    // Captured by name: the fuzzing build's clang captures no structured binding.
    for (const auto& [field, refusal] :
        { std::pair { "debitac", "Invalid Debit Account." }, std::pair { "creditac", "Invalid Credit Account." } })
        validate(field, [refusal = refusal](TField& f) {
            if (!LineHostCodeExists(QStringLiteral("glaccount"), FormatGLAccount(f.AsString()), QString()))
                throw Exception(QLatin1String(refusal));
        });
    // All four accounts are brought to their key form, but only debitac and creditac are also
    // checked for existence above.
    for (const char* field : { "debitac", "creditac", "icdebitac", "iccreditac" })
        change(field, [this](TField& f) {
            quietly([&f] {
                if (!IsBlank(f.AsString()) && f.AsString() != FormatGLAccount(f.AsString()))
                    f.SetAsString(FormatGLAccount(f.AsString()));
            });
        });
    validate("pricelist", [](TField& f) {
        if (!entryFileHas("icpricecode", "pricelistcode", { f.AsString().trimmed() }))
            throw Exception(QStringLiteral("Invalid Pricelist"));
    });
    // The rate is written unsilenced, so its own change step recalculates the line.
    change("pricelist", [this](TField& f) { setLine("markeduprate", IssuePriceListRate(f.AsString(), line("itemcode"))); });
    validate("emwoid", [this](TField& f) {
        if (!IsBlank(line("job")))
            throw Exception(QStringLiteral("This is a Job line and therefore cannot be used for equipment."));
        if (EMDATA == nullptr || !entryLocated(EMDATA->WoHeader, QStringLiteral("wonumber"), f.AsString().trimmed()))
            throw Exception(QStringLiteral("This is not a valid Work Order ID number"));
    });
    // Looks the work order up again and does not count on the check having left the table on it.
    // The codes are copied silently, so they raise no question about job detail.
    change("emwoid", [this](TField& f) {
        if (IsBlank(f.AsString()) || EMDATA == nullptr
            || !entryLocated(EMDATA->WoHeader, QStringLiteral("wonumber"), f.AsString().trimmed()))
            return;
        quietly([this] {
            // The work order's codes in their key form, as typed ones are kept.
            setLine("equipment", FormatEquipment(EMDATA->WoHeader.FieldByName(QStringLiteral("equipment")).AsString()));
            setLine("equipcostcode",
                FormatEquipCostCode(EMDATA->WoHeader.FieldByName(QStringLiteral("equipcostcode")).AsString()));
        });
    });
    // Derives the quantity from two readings: start 100 and end 130 give 30, and writing it
    // recalculates the line. An end of 90 is set back to 100 with quantity 0 before the exception,
    // so the line stays consistent when the user returns to it.
    change("endvalue", [this](TField&) {
        const double start = number("startvalue");
        const double end = number("endvalue");
        if (end >= start) {
            setLine("quantity", end - start);
            return;
        }
        quietly([this, start] { setLine("endvalue", start); });
        setLine("quantity", 0.0);
        throw Exception(QStringLiteral("Start Value needs to be less then End Value"));
    });
    change("startvalue", [this](TField&) {
        const double start = number("startvalue");
        const double end = number("endvalue");
        if (end >= start) {
            setLine("quantity", end - start);
        } else if (end != 0) {
            // Reached only when an end value was already entered. An end of zero counts as not yet
            // given, so typing start 100 on a new line is accepted and leaves the quantity alone.
            quietly([this, start] { setLine("endvalue", start); });
            setLine("quantity", 0.0);
            throw Exception(QStringLiteral("Start Value needs to be less then End Value"));
        }
    });
}

// Shared by the item and location steps. Everything that hangs on the item is written silently and
// the line is recalculated once at the end. The flag set first makes afterPost look for associated
// items.
void IssueEntry::itemChosen()
{
    itemChanged_ = true;
    quietly([this] {
        IssueItemChosen(Lines);
        setLine("markeduprate", IssuePriceListRate(line("pricelist"), line("itemcode")));
        // The default fills a gap only; an equipment cost code already on the line is kept.
        if (!IsBlank(line("equipment")) && IsBlank(line("equipcostcode")))
            setLine("equipcostcode", ItemDefaultEqCostCode(*QZDM, line("itemcode"), QString()));
    });
    recalc();
}

void IssueEntry::recalc()
{
    // The general figures come first, because the layered cost below depends on the line's
    // quantity and replaces the averaged cost. That second step is silenced, as a changed unitcost
    // would otherwise start recalc again.
    RecalcIssueValues(Lines, AverageCostForm::BothNonZero);
    // A LIFO or FIFO line shows the cost its posting will take from the
    // layers, after the batch's earlier lines, not the location's average.
    if (number("quantity") != 0 && !IsBlank(line("itemcode")))
        quietly([this] { CostLayeredIssueLine(*Lines.Database(), control_.BatchNumber, Lines); });
}

// Fills a new line, including those appended by offerSet. Fields that are not carried get the
// control's default location and the batch date first, and carried values from the last line are
// laid over them.
void IssueEntry::newLine(TDataSet&)
{
    quietly([this] {
        // The batch column is shown but never typed into.
        TField& batch = Lines.FieldByName(QStringLiteral("batch"));
        const bool fixed = batch.ReadOnly();
        batch.SetReadOnly(false);
        batch.SetAsInteger(control_.BatchNumber);
        batch.SetReadOnly(fixed);
        if (!CarriedFields.contains(QStringLiteral("location")))
            setLine("location", CtlDefaultLocation);
        if (!CarriedFields.contains(QStringLiteral("issuedate")))
            setLine("issuedate", BatchDate);
        // Set by afterPost, so the first line saved in the window is what later lines carry from.
        if (CarryReady)
            for (const QString& field : CarriedFields)
                if (carried_.contains(field))
                    Lines.FieldByName(field).SetValue(carried_.value(field));
        // Catches a carried date or location for which no value was there to carry, so neither
        // starts out empty.
        if (Lines.FieldByName(QStringLiteral("issuedate")).IsNull())
            setLine("issuedate", BatchDate);
        if (IsBlank(line("location")))
            setLine("location", CtlDefaultLocation);
    });
}

// Any exception here stops the save. The codes are checked before the accounts are derived from
// them, and stock comes last, so the user is not asked about quantities on a line that would be
// refused anyway.
void IssueEntry::beforePost(TDataSet&)
{
    const auto refuse = [this](const char* field, const QString& message) {
        FocusColumn(QLatin1String(field));
        throw Exception(message);
    };
    if (const auto refusal = CheckIssueLine({ line("itemcode"), line("location"), line("job"), line("costcode"),
                                                line("category"), line("equipment"), line("equipcostcode"),
                                                number("quantity") },
            building_)) {
        if (refusal->field == nullptr)
            throw Exception(refusal->message);
        refuse(refusal->field, refusal->message);
    }
    quietly([this] { SetIssueAccounts(Lines, nullptr, IssueAccountForm::BalanceSheetPrefixed); });
    if (IsBlank(line("debitac"))) {
        // The account columns are brought into view before the refusal, so that the user can see
        // the blank one and fill it.
        ShowAccountColumns();
        throw Exception(QStringLiteral("Debit Account cannot be blank.\nYou must select either a job or an equipment "
                                       "code or a GL account."));
    }
    if (IsBlank(line("creditac"))) {
        ShowAccountColumns();
        throw Exception(QStringLiteral("Credit account cannot be blank.\nSome of the setup information for this item "
                                       "may be incorrect.\nPlease rectify before attempting to enter further issues."));
    }
    // Components of a set are left out, so the next line carries from the line the user typed and
    // not from the last component.
    if (!building_) {
        for (const QString& name : Lines.FieldNames())
            carried_.insert(name, Lines.FieldByName(name).Value());
    }
    // Components are skipped because offerSet has already tested them and put its questions, and
    // no question may come up inside its transaction.
    if (!SkipAvailability && !building_)
        checkAvailability();
    // The permission to skip holds for one save that gets this far, not for the lines after it.
    SkipAvailability = false;
}

void IssueEntry::checkAvailability()
{
    if (number("quantity") == 0)
        return;
    // Brings the quantity to stock units: 2 of a unit with factor 12 are tested as 24. A missing
    // factor counts as 1.
    const double factor = number("conversionfactor") == 0 ? 1 : number("conversionfactor");
    const IssueAvailability available
        = CheckIssueAvailability(line("itemcode"), line("location"), number("quantity") * factor, false);
    if (available.enough)
        return;
    // LIFO and FIFO items cannot be issued beyond their layers, so there is no choice to offer.
    // For the rest the text asks whether to cancel, which is why Yes aborts the save.
    if (available.layered)
        throw Exception(available.text);
    if (dialogs().confirmYesNo(available.text))
        throw EAbort();
}

void IssueEntry::afterPost(TDataSet&)
{
    // Adds the saved quantity to the pending figure. For an edited line beforeEdit has already
    // taken the old one off, so a change from 5 to 8 comes to a net 3.
    AdjustLifoFifoPending(Lines, 1);
    pendingTaken_ = false;
    // A component stops here, so components that have sets of their own are not expanded in turn.
    if (building_)
        return;
    CarryReady = true;
    if (itemChanged_) {
        itemChanged_ = false;
        offerSet();
    }
}

// Takes the line's saved quantity off the pending figure while the fields still hold it. Otherwise
// the stock test on saving would count the line against itself: with 10 on hand and 8 pending from
// this line, raising it to 9 would be refused.
void IssueEntry::beforeEdit(TDataSet&)
{
    AdjustLifoFifoPending(Lines, -1);
    pendingTaken_ = true;
}

void IssueEntry::afterCancel(TDataSet&)
{
    // The flag below is set only by beforeEdit, so a cancelled new line, which had taken nothing,
    // gives nothing back.
    itemChanged_ = false;
    // An edit given up leaves the line as saved, holding its pending quantity again.
    if (pendingTaken_)
        AdjustLifoFifoPending(Lines, 1);
    pendingTaken_ = false;
}

void IssueEntry::beforeDelete(TDataSet& lines)
{
    // A line not yet saved holds no pending quantity, so there is nothing to give back.
    if (lines.State() == TDataSetState::dsInsert)
        return;
    // A line deleted in the middle of an edit has already given its quantity back in beforeEdit;
    // doing so twice would understate the pending figure.
    if (!pendingTaken_)
        AdjustLifoFifoPending(Lines, -1);
    pendingTaken_ = false;
}

// Offers to add the items associated with the line just saved, as lines of their own. It first
// works out the components with their codes and quantities, then writes them in one transaction,
// so either all the chosen ones are added or none. The parent line was saved before and stays in
// either case.
void IssueEntry::offerSet()
{
    const QString parent = line("itemcode").trimmed();
    TtbTable members(&QZDM->KQDATA);
    members.SetTableName(QStringLiteral("icitmset"));
    members.SetIndexFieldNames(QStringLiteral("itemcode;setitem"));
    members.Open();
    members.SetRange({ parent }, { parent });
    if (members.IsEmpty())
        return;
    if (!dialogs().confirmOkCancel(QStringLiteral("Item ") + parent
            + QStringLiteral(" has associated items. Would you like to add these to the issue.")))
        return;
    // Holds for the rest of the function, including the saves below and any exception.
    const ScopedFlag building(building_);
    const double parentQuantity = number("quantity");
    QHash<QString, QVariant> kept;
    // Copied now, because the first Append moves the table off the parent line.
    for (const char* field : { "job", "extra", "costcode", "category", "equipment", "equipcostcode", "debitac", "location" })
        kept.insert(QLatin1String(field), Lines.FieldByName(QLatin1String(field)).Value());
    const QString job = kept.value(QStringLiteral("job")).toString();

    // The host's codes and every question come before the transaction, so
    // that no workstation waits on the documents while the user answers.
    std::vector<SetComponent> components;
    for (members.First(); !members.Eof(); members.Next()) {
        SetComponent component;
        component.item = members.FieldByName(QStringLiteral("setitem")).AsString().trimmed();
        const double quantity = members.FieldByName(QStringLiteral("setqty")).AsFloat() * parentQuantity;
        // A set quantity of 3 with 2 parents gives 6; a product of zero becomes 1, so the
        // component still shows up with something to issue.
        component.quantity = quantity == 0 ? 1 : quantity;
        component.costCode = kept.value(QStringLiteral("costcode")).toString();
        if (!IsBlank(job) && KQJCDM != nullptr) {
            if (entryLocated(QZDM->Items, QStringLiteral("itemcode"), component.item)
                && !IsBlank(QZDM->Items.FieldByName(QStringLiteral("defaultcostcode")).AsString()))
                component.costCode = QZDM->Items.FieldByName(QStringLiteral("defaultcostcode")).AsString();
            try {
                const QString extra = kept.value(QStringLiteral("extra")).toString();
                // Missing codes are added without asking, unlike those typed on a line. This has
                // to happen before the category, which is kept under the cost code.
                if (KQJCDM->CostCodeExists(job, extra, component.costCode) != 1)
                    KQJCDM->AddCostCode(job, extra, component.costCode);
                const QString category = kept.value(QStringLiteral("category")).toString();
                if (StdCategoriesExist && CheckJobCategory(*KQJCDM, job, extra, component.costCode, category) != 1)
                    KQJCDM->CreateCategory(job, extra, component.costCode, category);
            } catch (const Exception&) {
                // A code the host will not take leaves the component on the parent's; saving checks it.
            }
        }
        const IssueAvailability available = CheckIssueAvailability(
            component.item, kept.value(QStringLiteral("location")).toString(), component.quantity, true);
        if (!available.enough) {
            if (!available.layered) {
                // Yes answers the question about cancelling, so it drops this component and goes
                // on with the next.
                if (dialogs().confirmYesNo(available.text))
                    continue;
            } else {
                dialogs().showMessage(available.text);
                // With 10 on hand and 7 pending, a wanted 6 is cut to 3. When more is pending than
                // on hand, the component goes in with zero.
                const double left = available.onHand - available.committed;
                component.quantity = left > 0 ? left : 0;
            }
        }
        components.push_back(component);
    }

    TtbDatabase& database = *Lines.Database();
    try {
        // Declared inside the try, so an exception ends the transaction before the handler rereads
        // the tables.
        TransactionGuard transaction(database);
        for (const SetComponent& component : components) {
            Lines.Append();
            quietly([&] {
                // Blank values of the parent are passed over, so they do not wipe out the defaults
                // newLine has just filled in.
                for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                    if (!it.value().toString().trimmed().isEmpty())
                        Lines.FieldByName(it.key()).SetValue(it.value());
                // Follows the copied fields, because the component's own cost code has to replace
                // the parent's.
                setLine("costcode", component.costCode);
                setLine("itemcode", component.item);
                IssueItemChosen(Lines);
                setLine("markeduprate", IssuePriceListRate(line("pricelist"), component.item));
                // The item comes first, since its defaults are needed for the rate and the values;
                // the figures are worked out once the quantity is in place.
                setLine("quantity", component.quantity);
                RecalcIssueValues(Lines, AverageCostForm::BothNonZero);
            });
            // Passes through beforePost and afterPost like a typed line, so accounts are derived
            // and the pending quantity is taken for each component.
            Lines.Post();
        }
        transaction.Commit();
    } catch (const std::exception&) {
        // The line being added when the error struck is dropped first. The item locations are
        // reread as well, since the pending quantities changed during the build belong to them.
        // The error goes no further than the message.
        if (Lines.State() != TDataSetState::dsBrowse)
            Lines.Cancel();
        Lines.Refresh();
        QZDM->ItemLocations.Refresh();
        dialogs().error(QStringLiteral("An error occurred while building the set.  Your database has been rolled back."));
    }
}

// Settles an open line before the batch is counted: one without an item is dropped, any other is
// saved. If that save is refused, the exception keeps CloseBatch from running, so the batch stays
// claimed while the user corrects the line.
void IssueEntry::Close()
{
    if (Lines.Active() && Lines.State() != TDataSetState::dsBrowse) {
        if (IsBlank(line("itemcode")))
            Lines.Cancel();
        else
            Lines.Post();
    }
    control_.CloseBatch();
}

void IssueEntry::DeleteLine()
{
    // A new line is simply dropped without a question, as nothing of it has been stored.
    if (Lines.State() == TDataSetState::dsInsert) {
        Lines.Cancel();
        return;
    }
    if (Lines.IsEmpty())
        return;
    if (dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete this entry")))
        Lines.Delete();
}

QString IssueEntry::BeginNote()
{
    // Starting the edit also runs beforeEdit, so the line's pending quantity stays released until
    // the line is saved or cancelled.
    if (Lines.State() == TDataSetState::dsBrowse)
        Lines.Edit();
    if (IsBlank(line("notes")))
        setLine("notes", QStringLiteral(" "));
    return line("notes");
}

// Cuts the note to 2048 characters and leaves shorter ones whole. The line must already be in
// edit, which BeginNote sees to.
void IssueEntry::SetNote(const QString& note) { setLine("notes", note.left(2048)); }

}
