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

bool TRequDM::ItemOnFile(const QString& item)
{
    if (IsBlank(item))
        return false;
    TtbTable& items = QZDM->Items;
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
    const QString formatted = FormatVendor(vendor);
    if (run_ != nullptr)
        if (const auto known = run_->vendorsFound.constFind(formatted); known != run_->vendorsFound.cend())
            return *known;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    openIfClosed(vendors);
    const bool found = vendors.Locate(QStringLiteral("VENDOR"), formatted, loCaseInsensitive);
    if (run_ != nullptr)
        run_->vendorsFound.insert(formatted, found);
    return found;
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
    const QString key = ReqRunCache::MemoKey({ ignoreCase ? QStringLiteral("i") : QStringLiteral("c"), location });
    if (const auto known = run_->locationsFound.constFind(key); known != run_->locationsFound.cend())
        return *known;
    return *run_->locationsFound.insert(key, search());
}

bool TRequDM::HostCodeOnFile(const QString& field, const QString& value, const QString& job)
{
    if (run_ == nullptr)
        return LineHostCodeExists(field, value, job);
    const QString key = ReqRunCache::MemoKey({ field, value, job });
    if (const auto known = run_->hostCodesFound.constFind(key); known != run_->hostCodesFound.cend())
        return *known;
    const bool found = LineHostCodeExists(field, value, job);
    run_->hostCodesFound.insert(key, found);
    return found;
}

std::optional<double> TRequDM::TaxGroupRate(const QString& group)
{
    if (run_ == nullptr)
        return HostTaxGroupRate(group);
    if (const auto known = run_->taxRates.constFind(group); known != run_->taxRates.cend())
        return *known;
    const std::optional<double> rate = HostTaxGroupRate(group);
    run_->taxRates.insert(group, rate);
    return rate;
}

QString TRequDM::JobPriceList(const QString& vendor, const QString& job)
{
    if (run_ == nullptr)
        return FindJobPriceList(*QZDM, vendor, job);
    const QString key = ReqRunCache::MemoKey({ vendor, job });
    if (const auto known = run_->jobPriceLists.constFind(key); known != run_->jobPriceLists.cend())
        return *known;
    const QString list = FindJobPriceList(*QZDM, vendor, job);
    run_->jobPriceLists.insert(key, list);
    return list;
}
