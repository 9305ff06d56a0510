// The checks of a whole requisition line: the save sequence, the save checks
// that settle the invalid-value flags, the line error with the checks of issue
// lines, the default account and tax group, the price and the stock on hand,
// carry-down of starred columns and the re-check of every line.

#include "requisitions/URequDM.h"

#include <algorithm>
#include <cstdint>

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"
#include "requisitions/ReqRunCache.h"

namespace {

constexpr int processedLineSource = 5;

const char* const invalidFlags[] = { "Vuom", "vvendor", "vitemcode", "vcategory", "vjob", "vextra",
    "vcostcode", "vequipment", "vequipcostcode", "vlocation", "vglaccount", "vtaxgroup" };

}

// --- field access --------------------------------------------------------------

namespace {

// A field of the data set by name, found once for each literal naming it.
template <typename Known> TField& reqFieldByLiteral(Known& known, const TDataSet& dataSet, const char* field)
{
    auto& slot = known.recent[(reinterpret_cast<std::uintptr_t>(field) >> 3) % known.recent.size()];
    if (slot.first == field)
        return *slot.second;
    const auto found = known.all.find(field);
    TField& named = found != known.all.end() ? *found->second : dataSet.FieldByName(QLatin1String(field));
    if (found == known.all.end())
        known.all.emplace(field, &named);
    slot = { field, &named };
    return named;
}

}

TField& TRequDM::LineField(const char* field) const
{
    return reqFieldByLiteral(lineFields_, ReqDetail, field);
}

QString TRequDM::LineText(const char* field) const { return LineField(field).AsString(); }
double TRequDM::LineNumber(const char* field) const { return LineField(field).AsFloat(); }
bool TRequDM::LineFlag(const char* field) const { return LineField(field).AsBoolean(); }
TField& TRequDM::HeaderField(const char* field) const
{
    return reqFieldByLiteral(headerFields_, ReqHeader, field);
}

QString TRequDM::HeaderText(const char* field) const { return HeaderField(field).AsString(); }

void TRequDM::SetLine(const char* field, const QVariant& value) { LineField(field).SetValue(value); }

void TRequDM::SetLineIfChanged(const char* field, const QVariant& value) { SetIfChanged(LineField(field), value); }

void TRequDM::SetIfChanged(TField& field, const QVariant& value)
{
    // A false flag leaves an empty one as it is. The type is asked first:
    // most values set are not flags, and converting them costs more.
    if (field.Value() == value || (value.typeId() == QMetaType::Bool && !value.toBool() && field.IsNull()))
        return;
    EnsureLineEdit();
    field.SetValue(value);
}

void TRequDM::EnsureLineEdit()
{
    if (ReqDetail.State() == TDataSetState::dsBrowse)
        ReqDetail.Edit();
}

// --- defaults, price and stock ----------------------------------------------------------

void TRequDM::SetLineGLAccount()
{
    // The save keeps an account already on the line. Within a run the
    // answer would come from the run's memo and change nothing else: it
    // need not be asked then.
    const auto keepsAccount
        = [this] { return !ReqProcessingMode && saving_ && !IsBlank(LineText("glaccount")); };
    if (run_ != nullptr && keepsAccount())
        return;
    const QString job = LineText("job"), extra = LineText("extra"), costCode = LineText("costcode"),
                  category = LineText("category"), equipment = LineText("equipment"),
                  eqCostCode = LineText("equipcostcode"), item = LineText("itemcode"),
                  location = LineText("location"), vendor = LineText("vendor");
    const auto account = [&] {
        return DefaultGLAccount(
            job, extra, costCode, category, equipment, eqCostCode, item, location, vendor);
    };
    QString accountFound;
    if (run_ != nullptr) {
        // The item counts only for a line without job and equipment, and
        // then only through its class (the stock account of its category):
        // the lines of one class share an answer.
        QString itemKnown, itemClass;
        if (!item.isEmpty() && IsBlank(job) && IsBlank(equipment)) {
            const bool onFile = ItemOnFile(item);
            itemKnown = onFile ? QStringLiteral("+") : QStringLiteral("-");
            if (onFile)
                itemClass = ItemRecord().FieldByName(QStringLiteral("class")).AsString();
        }
        accountFound = run_->glAccounts.Answer(
            { job, extra, costCode, category, equipment, eqCostCode, itemKnown, itemClass, location, vendor },
            account);
    } else {
        accountFound = account();
    }
    if (keepsAccount())
        return;
    SetLineIfChanged("glaccount", accountFound);
}

void TRequDM::SetLineTaxGroup()
{
    if ((saving_ || ReqProcessingMode) && !IsBlank(LineText("taxgroup")))
        return;
    // The item's own group comes from the item record the rule finds current.
    QString item = LineText("itemcode");
    if (!ItemOnFile(item))
        item.clear();
    const QString job = LineText("job"), extra = LineText("extra"), costCode = LineText("costcode"),
                  category = LineText("category"), headerGroup = HeaderText("taxgroup"),
                  vendor = LineText("vendor");
    const auto group = [&] {
        // The rule reads the item current in Items, where a run that reads
        // items narrowly has not moved it.
        if (!item.isEmpty() && &ItemRecord() != &QZDM->Items) {
            openIfClosed(QZDM->Items);
            QZDM->Items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
        }
        return DefaultTaxGroup(job, extra, costCode, category, item, headerGroup, vendor, QString());
    };
    if (run_ == nullptr) {
        SetLineIfChanged("taxgroup", group());
        return;
    }
    // The item counts through its own group and its class's (the group of
    // its category), read from the item record the rule finds current.
    QString itemKnown, itemGroup, itemClass;
    if (!IsBlank(item)) {
        itemKnown = QStringLiteral("+");
        itemGroup = ItemRecord().FieldByName(QStringLiteral("taxgroup")).AsString();
        itemClass = ItemRecord().FieldByName(QStringLiteral("class")).AsString();
    }
    SetLineIfChanged("taxgroup",
        run_->taxGroups.Answer(
            { job, extra, costCode, category, itemKnown, itemGroup, itemClass, headerGroup, vendor }, group));
}

double TRequDM::LineQtyOnHand()
{
    // Painted for every line: a line without an item has no stock to look up.
    if (IsBlank(LineText("itemcode")))
        return 0;
    TtbTable& itemLocations = QZDM->ItemLocations;
    openIfClosed(itemLocations);
    const QVariant onHand = itemLocations.Lookup(QStringLiteral("itemcode;location"),
        QVariantList { LineText("itemcode"), LineText("location") }, QStringLiteral("qtyonhand"));
    return onHand.isNull() ? 0 : onHand.toDouble();
}

double TRequDM::LinePrice()
{
    const QString item = LineText("itemcode");
    const double factor = LineNumber("conversionfactor");
    if (LineField("GenIssue").AsInteger() == 1) {
        SetLineIfChanged("GenPo", 0);
        TtbTable& itemLocations = QZDM->ItemLocations;
        openIfClosed(itemLocations);
        if (itemLocations.Locate(QStringLiteral("itemcode;location"),
                QVariantList { item, LineText("location") }, loCaseInsensitive)) {
            const double quantity = itemLocations.FieldByName(QStringLiteral("qtyonhand")).AsFloat();
            const double value = itemLocations.FieldByName(QStringLiteral("valueonhand")).AsFloat();
            if (quantity > 0 && value > 0)
                return value / quantity * factor;
        }
        if (!ItemOnFile(item))
            return 0;
        return ItemRecord().FieldByName(QStringLiteral("mostrecentcost")).AsFloat() * factor;
    }
    const QString vendor = LineText("vendor"), job = LineText("job");
    QString priceList = HeaderText("pricelist");
    const QString jobList = JobPriceList(vendor, job);
    if (!jobList.isEmpty())
        priceList = jobList;
    return LookupItemPrice(*QZDM, item, vendor, LineText("location"), LineText("unitofmeasure"), job, priceList,
        HeaderField("reqdate").AsDate(), LineNumber("origqtyordered"), LineNumber("unitrate"));
}

// --- the line error ---------------------------------------------------------------------------

void TRequDM::ValidateLine()
{
    if (ReqQuietMode || LineField("Source").AsInteger() == processedLineSource)
        return;
    EnsureLineEdit();
    const bool hasJob = !IsBlank(LineText("job"));
    const bool hasCostCode = !IsBlank(LineText("costcode"));
    const bool hasEquipment = !IsBlank(LineText("equipment"));
    const bool hasEqCostCode = !IsBlank(LineText("equipcostcode"));
    if (JCPresent) {
        if (hasCostCode && !hasJob)
            SetLineIfChanged("vjob", true);
        if (hasJob && !hasCostCode)
            SetLineIfChanged("vcostcode", true);
    }
    if (StdCategoriesExist && hasJob && IsBlank(LineText("category")))
        SetLineIfChanged("vcategory", true);
    if (EQPresent && hasEquipment != hasEqCostCode)
        SetLineIfChanged("vequipcostcode", true);
    bool anyInvalid = false;
    for (const char* flag : invalidFlags)
        anyInvalid = anyInvalid || LineFlag(flag);
    SetLineIfChanged("LineError", anyInvalid ? 2 : 1);

    const int genPo = LineField("GenPo").AsInteger();
    const auto genIssue = [&] { return LineField("GenIssue").AsInteger(); };
    const bool hasItem = !IsBlank(LineText("itemcode"));
    if ((genPo == 1 && IsBlank(LineText("vendor"))) || (genIssue() == 1 && !hasItem)
        || (hasEquipment && !hasEqCostCode) || (hasJob && !hasCostCode))
        SetLineIfChanged("LineError", 2);
    if (genIssue() != 1)
        return;
    if (LineQtyOnHand() < LineNumber("origqtyordered") && ItemOnFile(LineText("itemcode"))
        && !ItemRecord().FieldByName(QStringLiteral("nonstockitem")).AsBoolean()) {
        dialogs().warning(QStringLiteral("You are issuing more stock then you have available."));
        SetLine("GenIssue", 0);
    }
    const auto refuseIssue = [&](const QString& message) {
        dialogs().showMessage(message);
        SetLine("GenIssue", 0);
        SetLineIfChanged("LineError", 2);
    };
    if (genIssue() == 1 && LineField("LineError").AsInteger() != 2 && !hasJob && !hasEquipment)
        refuseIssue(QStringLiteral("Requisition Issues must be issues to a Job or Equipment "));
    if (genIssue() == 1 && IsBlank(LineText("location")))
        refuseIssue(QStringLiteral("Requisition Issues must have a location"));
    if (genIssue() == 1 && LineNumber("origqtyordered") == 0)
        refuseIssue(QStringLiteral("Requisition Issues must have a Quantity"));
    if (genIssue() == 1 && !hasItem)
        refuseIssue(QStringLiteral("Requisition Issues must have an Itemcode"));
}

// --- save checks ------------------------------------------------------------------------------

void TRequDM::CheckLineUOM()
{
    const QString item = LineText("itemcode");
    const QString unit = LineText("unitofmeasure");
    if (IsBlank(item)) {
        if (!IsBlank(unit))
            SetLineIfChanged("Vuom", false);
        return;
    }
    if (LineFlag("vitemcode") || !ItemOnFile(item))
        return;
    if (IsBlank(unit)) {
        SetLine("unitofmeasure", ItemRecord().FieldByName(QStringLiteral("stockinguom")).AsString());
        SetLineIfChanged("Vuom", false);
        return;
    }
    SetLineIfChanged("Vuom", !TakeUnitFactor());
}

bool TRequDM::TakeUnitFactor()
{
    const double factor = UOMConversionFactor(*QZDM, LineText("itemcode"), LineText("unitofmeasure"));
    SetLineIfChanged("conversionfactor", factor != 0 ? factor : 1.0);
    return factor != 0;
}

void TRequDM::CheckLineVendor()
{
    const QString vendor = LineText("vendor");
    if (!IsBlank(vendor)) {
        const QString formatted = FormatVendor(vendor);
        SetLineIfChanged("vendor", formatted);
        const bool found = FindVendor(formatted);
        SetLineIfChanged("vvendor", !found);
        if (!found)
            SetLineIfChanged("LineError", 2);
    } else if (LineField("GenPo").AsInteger() == 1) {
        SetLineIfChanged("vvendor", true);
        SetLineIfChanged("LineError", 2);
    }
    const QString item = LineText("itemcode");
    if (!IsBlank(LineText("vendor")) || !ItemOnFile(item))
        return;
    TtbTable& vendorItems = QZDM->SupplierItems;
    openIfClosed(vendorItems);
    vendorItems.SetIndexFieldNames(QStringLiteral("itemcode;supplier"));
    bool first = true;
    for (vendorItems.FindNearest({ item }); !vendorItems.Eof()
         && vendorItems.FieldByName(QStringLiteral("itemcode")).AsString().compare(item, Qt::CaseInsensitive)
             == 0;
         vendorItems.Next()) {
        const QString supplier = vendorItems.FieldByName(QStringLiteral("supplier")).AsString();
        if (first) {
            SetLine("vendor", supplier);
            SetLineIfChanged("vvendor", false);
            first = false;
        }
        if (vendorItems.FieldByName(QStringLiteral("preferred")).AsBoolean()) {
            SetLine("vendor", supplier);
            SetLine(
                "supplieritemcode", vendorItems.FieldByName(QStringLiteral("suppliersitemcode")).AsString());
            const double price = vendorItems.FieldByName(QStringLiteral("mostrecentprice")).AsFloat();
            if (price != 0)
                SetLine("unitrate", price);
        }
    }
}

void TRequDM::CheckLineLocation()
{
    const QString location = LineText("location");
    if (IsBlank(location))
        return;
    const bool found = LocationOnFile(location, false);
    SetLineIfChanged("vlocation", !found);
    if (!found)
        SetLineIfChanged("LineError", 2);
}

void TRequDM::CheckLineJobCostCode()
{
    if (!JCPresent || KQJCDM == nullptr)
        return;
    const QString job = LineText("job");
    const QString extra = LineText("extra");
    if (!IsBlank(LineText("costcode")))
        SetLineIfChanged("costcode", FormatCostCode(LineText("costcode")));
    const QString costCode = LineText("costcode");
    if (IsBlank(costCode)) {
        if (!IsBlank(job))
            SetLineIfChanged("vcostcode", true);
        return;
    }
    if (KQJCDM->CostCodeExists(job, extra, costCode) == 1) {
        for (const char* flag : { "vcostcode", "vextra", "vjob" })
            SetLineIfChanged(flag, false);
        return;
    }
    SetLineIfChanged("vcostcode", true);
    SetLineIfChanged("LineError", 2);
    if (!IsBlank(extra)) {
        if (KQJCDM->ExtraExists(job, extra) == 1) {
            SetLineIfChanged("vextra", false);
            SetLineIfChanged("vjob", false);
            return;
        }
        SetLineIfChanged("vextra", true);
    }
    if (!IsBlank(job))
        SetLineIfChanged("vjob", KQJCDM->JobExists(job) != 1);
}

void TRequDM::CheckLineCategory()
{
    if (!IsBlank(LineText("category")))
        SetLineIfChanged("category", FormatCategory(LineText("category")));
    if (!IsBlank(LineText("costcode")))
        SetLineIfChanged("costcode", FormatCostCode(LineText("costcode")));
    const QString category = LineText("category");
    const auto failed = [&] {
        SetLineIfChanged("vcategory", true);
        SetLineIfChanged("LineError", 2);
        CheckLineJobCostCode();
    };
    if (!IsBlank(category)) {
        if (KQJCDM != nullptr
            && CheckJobCategory(*KQJCDM, LineText("job"), LineText("extra"), LineText("costcode"), category)
                == 1) {
            for (const char* flag : { "vcategory", "vcostcode", "vextra", "vjob" })
                SetLineIfChanged(flag, false);
        } else {
            failed();
        }
    } else if (IsBlank(LineText("costcode")) && IsBlank(LineText("extra")) && IsBlank(LineText("job"))) {
        for (const char* flag : { "vcategory", "vcostcode", "vextra", "vjob" })
            SetLineIfChanged(flag, false);
    } else {
        failed();
    }
    SetLineGLAccount();
    SetLineTaxGroup();
}

void TRequDM::CheckLineEquipment()
{
    if (!EQPresent)
        return;
    const QString job = LineText("job");
    if (!IsBlank(LineText("equipment")))
        SetLineIfChanged("equipment", FormatEquipment(LineText("equipment")));
    if (!IsBlank(LineText("equipcostcode")))
        SetLineIfChanged("equipcostcode", FormatEquipCostCode(LineText("equipcostcode")));
    const QString equipment = LineText("equipment");
    const QString eqCostCode = LineText("equipcostcode");
    bool badEquipment = !IsBlank(equipment) && !HostCodeOnFile(QStringLiteral("equipment"), equipment, job);
    const bool badCostCode
        = !IsBlank(eqCostCode) && !HostCodeOnFile(QStringLiteral("equipcostcode"), eqCostCode, job);
    if (!IsBlank(eqCostCode) && IsBlank(equipment))
        badEquipment = true;
    SetLineIfChanged("vequipment", badEquipment);
    SetLineIfChanged("vequipcostcode", badCostCode);
}

void TRequDM::CheckLineGLAccount()
{
    const QString account = LineText("glaccount");
    if (IsBlank(account)) {
        SetLineGLAccount();
        return;
    }
    const QString job = LineText("job");
    if (HostCodeOnFile(QStringLiteral("glaccount"), account, job))
        return;
    const QString formatted = FormatGLAccount(account);
    if (HostCodeOnFile(QStringLiteral("glaccount"), formatted, job)) {
        SetLineIfChanged("vglaccount", false);
        SetLineIfChanged("glaccount", formatted);
    } else {
        SetLineIfChanged("vglaccount", true);
        SetLineIfChanged("LineError", 2);
    }
}

void TRequDM::RunLineChecks(bool categoryOrCostCode)
{
    SetLineIfChanged("LineError", 1);
    ResolveLineItem();
    CheckLineUOM();
    CheckLineVendor();
    CheckLineLocation();
    if (categoryOrCostCode && !StdCategoriesExist)
        CheckLineJobCostCode();
    else
        CheckLineCategory();
    CheckLineEquipment();
    CheckLineGLAccount();
}

void TRequDM::RecheckLine()
{
    if (LineField("Source").AsInteger() > 4)
        return;
    EnsureLineEdit();
    RunLineChecks(false);
    view_.RepaintGrid();
}

// --- record events -------------------------------------------------------------------------

void TRequDM::ReqDetailBeforePost(TDataSet& line)
{
    if (ReqProcessingMode)
        return;
    ScopedFlag saving(saving_);
    if (!ReqSortMode && LineField("Source").AsInteger() == processedLineSource) {
        line.Cancel();
        throw Exception(QStringLiteral("This line has been posted and cannot be changed"));
    }
    const bool noItem = IsBlank(LineText("itemcode"));
    const bool noDescription = LineText("description").trimmed().isEmpty();
    const bool noValue = LineNumber("origextendedvalue") == 0;
    if (noItem && noDescription && IsBlank(LineText("vendor")) && IsBlank(LineText("job")) && noValue) {
        if (line.State() == TDataSetState::dsInsert)
            line.Cancel();
        throw EAbort();
    }
    if (LineField("Reqlineno").AsInteger() < 1)
        SetLine("Reqlineno", NextRequisitionLineNo());
    RunLineChecks(true);
    ValidateLine();
    if (ReqQuietMode)
        return;
    if (noItem && noDescription && noValue) {
        if (line.State() == TDataSetState::dsInsert)
            line.Cancel();
        throw EAbort();
    }
    SetLine("shortdescription", RichTextToPlain(LineText("description")).left(30));
    if (LineNumber("origextendedvalue") != 0) {
        if (IsBlank(LineText("glaccount")))
            SetLineGLAccount();
        if (!HostCodeOnFile(QStringLiteral("glaccount"), LineText("glaccount"), LineText("job"))) {
            view_.ShowLineColumn(QStringLiteral("glaccount"));
            view_.FocusLineColumn(QStringLiteral("GLAccount"));
            throw Exception(QStringLiteral("Invalid General Ledger Account"));
        }
    }
    if (IsBlank(LineText("taxgroup")))
        SetLineTaxGroup();
    if (!AddingSetLines) {
        ReqCarryDownValues.clear();
        for (int i = 0; i < line.FieldCount(); ++i)
            ReqCarryDownValues << line.Fields(i).Value();
    }
}

void TRequDM::ReqDetailAfterPost(TDataSet&)
{
    if (run_)
        run_->NoteLineNo(LineField("Reqlineno").AsInteger());
    if (GeneratingIssues || ReqSortMode)
        return;
    if (batchRun_) {
        lineIsNew_ = false;
        return;
    }
    if (!ReqQuietMode) {
        if (!DeferHeaderTotals)
            UpdateRequisitionTotals();
        if (ReqItemChanged && !AddingSetLines && hooks_.AddItemSetLines) {
            TtbTable& sets = QZDM->icItmset;
            openIfClosed(sets);
            if (sets.Locate(QStringLiteral("itemcode"), LineText("itemcode"), loCaseInsensitive))
                hooks_.AddItemSetLines();
        }
    }
    if (lineIsNew_) {
        lineIsNew_ = false;
        if (!DeferHeaderTotals)
            UpdateHeaderStatus();
    }
}

void TRequDM::ReqDetailBeforeCancel(TDataSet&)
{
    ReqItemChanged = false;
    lineIsNew_ = false;
}

void TRequDM::ReqDetailBeforeScroll(TDataSet& line)
{
    if (line.State() != TDataSetState::dsEdit && line.State() != TDataSetState::dsInsert)
        return;
    try {
        line.Post();
    } catch (const EAbort&) {
        // The save itself cancelled an empty line: nothing was typed to lose.
        if (line.State() != TDataSetState::dsBrowse)
            throw;
    }
}

void TRequDM::ReqDetailAfterInsert(TDataSet& line)
{
    if (ReqQuietMode || !ReqCarryDownReady || ReqCarryDownValues.size() != line.FieldCount())
        return;
    ScopedFlag jobChanging(ReqJobChanging);
    ScopedFlag quiet(ReqQuietMode);
    const GridUpdatesPaused paused(view_);
    ApplyStarredValues();
}

void TRequDM::ApplyStarredValues()
{
    for (int i = 0; i < ReqDetail.FieldCount(); ++i) {
        TField& field = ReqDetail.Fields(i);
        if (field.IsStored() && field.DisplayLabel().startsWith(QLatin1Char('*')))
            field.SetValue(ReqCarryDownValues.at(i));
    }
}

// --- all lines ----------------------------------------------------------------------------------

void TRequDM::RecheckOpenLine()
{
    ScopedFlag processing(ReqProcessingMode);
    RunLineChecks(false);
    ValidateLine();
}

void TRequDM::CheckImportedLine(const std::optional<QString>& rulesKey)
{
    using Stage = ReqRunCache::ImportedLineRules::Stage;
    // A line set to be issued is checked against its quantity and the
    // stock: its rules read more than the key holds.
    std::optional<ReqRunCache::ImportedLineRules>* known
        = run_ != nullptr && rulesKey && LineField("GenIssue").AsInteger() != 1 ? &run_->importedLineRules
                                                                                : nullptr;
    const bool sameKey = known != nullptr && *known && (*known)->rulesKey == *rulesKey;
    TField& taxGroup = LineField("taxgroup");
    TField& taxRate = LineField("taxrate");
    TField& tax = LineField("taxamount");
    if (sameKey && (*known)->stage == Stage::Kept) {
        // As the rules set them: the group first, through its events (they
        // set its rate and the tax on this line's amount, to the cent), then
        // what the checks changed.
        for (const auto& [field, value] : (*known)->changes)
            if (field == &taxGroup)
                SetIfChanged(*field, value);
        const ScopedFlag checked(ReqQuietMode, false);
        const ScopedFlag processing(ReqProcessingMode);
        for (const auto& [field, value] : (*known)->changes)
            if (field != &taxGroup && field != &taxRate && field != &tax)
                SetIfChanged(*field, value);
        return;
    }
    // The changes are taken down on the second line of a key: rows that
    // share no key with the row before them cost no look at the line.
    const bool takeDown = sameKey && (*known)->stage == Stage::Seen;
    std::vector<QVariant> before;
    if (takeDown)
        for (int i = 0; i < ReqDetail.FieldCount(); ++i)
            before.push_back(ReqDetail.Fields(i).IsStored() ? ReqDetail.Fields(i).Value() : QVariant());
    // The events of the group, or those of the amount where the group was
    // there before it, leave the tax on the amount to the cent.
    SetLineTaxGroup();
    {
        // Not quiet: as the re-check of every line that follows the import
        // runs them, so that it finds nothing to change.
        const ScopedFlag checked(ReqQuietMode, false);
        RecheckOpenLine();
    }
    if (known == nullptr)
        return;
    if (!sameKey) {
        known->emplace(ReqRunCache::ImportedLineRules { *rulesKey, Stage::Seen, {} });
        return;
    }
    if (!takeDown)
        return;
    // Kept only where every change can be set again as above: the tax
    // group with the rate and tax its events set, the account (whose events
    // do nothing within a run) and fields without events (the line error,
    // the invalid-value flags).
    std::vector<std::pair<TField*, QVariant>> changes;
    bool groupChanged = false, taxChanged = false, replayable = true;
    for (int i = 0; i < ReqDetail.FieldCount() && replayable; ++i) {
        TField& field = ReqDetail.Fields(i);
        if (!field.IsStored())
            continue;
        QVariant after = field.Value();
        if (after == before[std::size_t(i)])
            continue;
        groupChanged = groupChanged || &field == &taxGroup;
        taxChanged = taxChanged || &field == &taxRate || &field == &tax;
        replayable = &field == &taxGroup || &field == &taxRate || &field == &tax || &field == &LineField("glaccount")
            || (!field.OnChange && !field.OnValidate);
        changes.emplace_back(&field, std::move(after));
    }
    (*known)->stage = replayable && (groupChanged || !taxChanged) ? Stage::Kept : Stage::Refused;
    (*known)->changes = std::move(changes);
}

void TRequDM::ValidateAllLines(const std::vector<TBookmark>& checked)
{
    ReqDetail.CheckBrowseMode();
    const TBookmark current = ReqDetail.GetBookmark();
    ScopedFlag processing(ReqProcessingMode);
    TransactionGuard guard(ReqDetail.Database() ? *ReqDetail.Database() : QZDM->KQDATA);
    const LineRun run(*this);
    // Sorted once: an import passes thousands, each looked for once.
    std::vector<qint64> passed;
    passed.reserve(checked.size());
    for (const TBookmark& line : checked)
        passed.push_back(line.recordId);
    std::sort(passed.begin(), passed.end());
    passed.erase(std::unique(passed.begin(), passed.end()), passed.end());
    const auto toCheck = [&](int source, qint64 recordId) {
        return source < processedLineSource && !std::binary_search(passed.begin(), passed.end(), recordId);
    };
    // Where every open line was checked as it was stored (a new requisition
    // imported), no line is walked at all.
    bool walk = true;
    // The checked lines are lines of this requisition: as many as it shows
    // are all of them, and none need be read to know it.
    if (!passed.empty() && ReqDetail.RecordCount() == qsizetype(passed.size())) {
        walk = false;
    } else if (!passed.empty()) {
        const TFieldColumns lines = ReqDetail.ReadFieldColumns({ "Source" });
        walk = false;
        for (int line = 0; line < lines.RecordCount() && !walk; ++line)
            walk = toCheck(lines.Value(line, 0).toInt(), lines.Bookmark(line).recordId);
    }
    // Unfiltered and in row order, the walk passes every line the totals are
    // worked out from, in their order, as it leaves it: the totals need no
    // read of the lines of their own then.
    const bool walkSumsLines
        = walk && !ReqDetail.Filtered() && ReqDetail.IndexFieldNames() == DetailTotals.IndexFieldNames();
    LineSums sums;
    {
        LockRequisition();
        ScopedFlag deferred(DeferHeaderTotals);
        // The checks change no field of the lines' order, so the walk keeps
        // its place; a line they leave as it was is not stored again.
        if (walk)
            for (ReqDetail.First(); !ReqDetail.Eof(); ReqDetail.Next()) {
                if (toCheck(LineField("Source").AsInteger(), ReqDetail.GetBookmark().recordId)) {
                    ReqDetail.Edit();
                    RecheckOpenLine();
                    ReqDetail.CheckBrowseMode();
                }
                if (walkSumsLines)
                    sums.Add(LineField("Source").AsInteger() == processedLineSource,
                        LineNumber("origextendedvalue"), LineNumber("Estimate"), LineNumber("taxamount"),
                        LineText("job"));
            }
    }
    // Where no line is walked, the run that stored and checked every open
    // line stored the requisition's totals with them and showed them: they
    // stand, and reading every line again would find them unchanged.
    if (walk)
        ApplyRequisitionTotals(walkSumsLines ? sums : SumLines());
    guard.Commit();
    if (!current.isNull() && ReqDetail.BookmarkValid(current))
        ReqDetail.GotoBookmark(current);
}
