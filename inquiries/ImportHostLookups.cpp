/*
 * Answers an import's host questions from hash tables filled on demand: each look-up tries its
 * table first and goes to the host rules only on a miss, then stores what it got. Failures are
 * stored as well, so a change to the host data during the run is not seen by codes already asked
 * for. Vendor facts are gathered once in vendor(), which both VendorExists and PutVendor use.
 */
#include "inquiries/ImportHostLookups.h"

#include <QStringList>

#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "orders/LineHostCodes.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace {

// The separator keeps neighbouring codes apart: "12","3" and "1","23" would both join to "123"
// without it and share one remembered answer.
QString lookupKey(const QStringList& parts) { return parts.join(QChar(0x1f)); }

}

ImportHostLookups::ImportHostLookups(TQZDM& module)
    : module_(module)
{
}

// The reference points into vendors_, so use it before another vendor is looked up: an insert can
// move the entries.
const ImportHostLookups::Vendor& ImportHostLookups::vendor(const QString& code)
{
    if (const auto found = vendors_.constFind(code); found != vendors_.constEnd())
        return *found;
    Vendor facts;
    facts.exists = KQAPDM != nullptr && HostVendorExists(code);
    if (facts.exists) {
        facts.name = HostVendorName(code).left(30);
        TtbTable& vendors = KQAPDM->KQSUPPLIERS;
        openIfClosed(vendors);
        // A vendor that exists but is not located here keeps its name and gets empty address
        // lines.
        if (vendors.Locate(QStringLiteral("VENDOR"), code, {})) {
            const auto v = [&vendors](const char* name) { return fieldaccess::text(vendors, name).trimmed(); };
            facts.address1 = v("VADDR1").left(30);
            facts.address2 = v("VADDR2").left(30);
            // The cut takes the end of the zip first: a 22-character city, a 2-letter state and a
            // 5-digit zip make 31 characters with the spaces, so the last digit goes.
            facts.address3 = QString(v("VCITY") + u' ' + v("VSTATE") + u' ' + v("VZIP")).left(30);
        }
    }
    return vendors_[code] = facts;
}

bool ImportHostLookups::VendorExists(const QString& code) { return vendor(code).exists; }

void ImportHostLookups::PutVendor(TtbTable& orders, const QString& code, bool withAddress)
{
    const Vendor& facts = vendor(code);
    if (!facts.exists)
        return;
    fieldaccess::fieldOf(orders, "supname").SetValue(facts.name);
    if (!withAddress)
        return;
    fieldaccess::fieldOf(orders, "supadd1").SetValue(facts.address1);
    fieldaccess::fieldOf(orders, "supadd2").SetValue(facts.address2);
    fieldaccess::fieldOf(orders, "supadd3").SetValue(facts.address3);
}

QString ImportHostLookups::GLAccount(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& location, const QString& vendor)
{
    const std::array<QString, 7> codes { job, extra, costCode, category, item, location, vendor };
    // Seven empty codes equal the array's initial state, so lastAccount_ must be tested too, or a
    // first call with no codes would return an account never looked up.
    if (lastAccount_ && codes == lastAccountCodes_)
        return *lastAccount_;
    const QString key = lookupKey({ codes.cbegin(), codes.cend() });
    auto found = accounts_.constFind(key);
    if (found == accounts_.constEnd())
        found = accounts_.insert(key, DefaultGLAccount(job, extra, costCode, category, {}, {}, item, location, vendor));
    lastAccount_ = *found;
    lastAccountCodes_ = codes;
    return *lastAccount_;
}

QString ImportHostLookups::TaxGroup(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& vendor, const QString& location)
{
    const QString key = lookupKey({ job, extra, costCode, category, item, vendor, location });
    if (const auto found = taxGroups_.constFind(key); found != taxGroups_.constEnd())
        return *found;
    // Items is moved only on a miss; after a remembered answer it stands wherever it stood before.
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
