#include "inquiries/ImportHostLookups.h"

#include <QStringList>

#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "orders/LineHostCodes.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace {

QString lookupKey(const QStringList& parts) { return parts.join(QChar(0x1f)); }

}

ImportHostLookups::ImportHostLookups(TQZDM& module)
    : module_(module)
{
}

QString ImportHostLookups::GLAccount(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& location, const QString& vendor)
{
    const QString key = lookupKey({ job, extra, costCode, category, item, location, vendor });
    if (const auto found = accounts_.constFind(key); found != accounts_.constEnd())
        return *found;
    return accounts_[key] = DefaultGLAccount(job, extra, costCode, category, {}, {}, item, location, vendor);
}

QString ImportHostLookups::TaxGroup(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& vendor, const QString& location)
{
    const QString key = lookupKey({ job, extra, costCode, category, item, vendor, location });
    if (const auto found = taxGroups_.constFind(key); found != taxGroups_.constEnd())
        return *found;
    if (!item.isEmpty()) {
        openIfClosed(module_.Items);
        module_.Items.Locate(QStringLiteral("itemcode"), item, {});
    }
    return taxGroups_[key] = DefaultTaxGroup(job, extra, costCode, category, item, {}, vendor, location);
}

std::optional<double> ImportHostLookups::TaxRate(const QString& group)
{
    if (const auto found = taxRates_.constFind(group); found != taxRates_.constEnd())
        return *found;
    return taxRates_[group] = HostTaxGroupRate(group);
}
