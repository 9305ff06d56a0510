// The look-ups of the line rules. Outside a run each is asked of its file;
// within a run (TRequDM::LineRun) an answer is kept for the run's length,
// since the run's transaction holds the write lock and no line rule adds an
// item, vendor, location or host code while it stores lines quietly.

#include "requisitions/URequDM.h"

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQAPDM.h"
#include "orders/LineHostCodes.h"
#include "platform/db/OpenIfClosed.h"
#include "requisitions/ReqRunCache.h"

TDataSet& TRequDM::ItemRecord() const
{
    if (run_ != nullptr)
        if (TtbTable* narrow = run_->NarrowItems())
            return *narrow;
    return QZDM->Items;
}

bool TRequDM::ItemOnFile(const QString& item)
{
    if (IsBlank(item))
        return false;
    TtbTable& items = run_ != nullptr && run_->NarrowItems() != nullptr ? *run_->NarrowItems() : QZDM->Items;
    openIfClosed(items);
    if (run_ != nullptr) {
        if (run_->missingItems.contains(item))
            return false;
        // Item codes are unique without regard to case: an item current
        // under this code is the one the search would find.
        if (items.State() == TDataSetState::dsBrowse && !items.Eof() && !items.Bof()) {
            const QString current = items.FieldByName(QStringLiteral("itemcode")).AsString();
            if (current == item || current.compare(item, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    const bool found = items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
    if (run_ != nullptr && !found)
        run_->missingItems.insert(item);
    return found;
}

bool TRequDM::FindVendor(const QString& vendor)
{
    if (KQAPDM == nullptr)
        return true;
    const auto search = [&] {
        TtbTable& vendors = KQAPDM->KQSUPPLIERS;
        openIfClosed(vendors);
        return vendors.Locate(QStringLiteral("VENDOR"), FormatVendor(vendor), loCaseInsensitive);
    };
    return run_ == nullptr ? search() : run_->vendorsFound.Answer({ vendor }, search);
}

bool TRequDM::LocationOnFile(const QString& location, bool ignoreCase)
{
    const auto search = [&] {
        TtbTable& locations = QZDM->Locations;
        openIfClosed(locations);
        return locations.Locate(
            QStringLiteral("location"), location, ignoreCase ? loCaseInsensitive : TLocateOptions());
    };
    if (run_ == nullptr)
        return search();
    return run_->locationsFound.Answer(
        { ignoreCase ? QStringLiteral("i") : QStringLiteral("c"), location }, search);
}

bool TRequDM::HostCodeOnFile(const QString& field, const QString& value, const QString& job)
{
    const auto search = [&] { return LineHostCodeExists(field, value, job); };
    return run_ == nullptr ? search() : run_->hostCodesFound.Answer({ field, value, job }, search);
}

std::optional<double> TRequDM::TaxGroupRate(const QString& group)
{
    const auto search = [&] { return HostTaxGroupRate(group); };
    return run_ == nullptr ? search() : run_->taxRates.Answer({ group }, search);
}

QString TRequDM::FormattedTaxGroup(const QString& group)
{
    const auto format = [&] { return FormatTaxGroup(group); };
    return run_ == nullptr ? format() : run_->formattedTaxGroups.Answer({ group }, format);
}

QString TRequDM::JobPriceList(const QString& vendor, const QString& job)
{
    const auto search = [&] { return FindJobPriceList(*QZDM, vendor, job); };
    return run_ == nullptr ? search() : run_->jobPriceLists.Answer({ vendor, job }, search);
}
