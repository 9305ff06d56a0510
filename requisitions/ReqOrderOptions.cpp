// The ranges and order types of an order run and the dialog's settings.

#include "requisitions/ReqOrderOptions.h"

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"
#include "platform/settings/Registry.h"

// Tests values against the ranges of an order run, keeps the dialog's settings in the registry,
// decides whether subcontracts may be made and checks a range entry. Holds does not ask Active: a
// range open on both sides takes every value. Load and Save must agree on keys and value names, or
// a saved setting is not found again.
bool ReqTextRange::Active() const { return !IsBlank(First) || !IsBlank(Last); }

bool ReqTextRange::Holds(const QString& value) const
{
    // Character order, not numeric: with First "200" the value "1000" is refused, since '1' sorts
    // before '2'.
    if (!IsBlank(First) && value < First)
        return false;
    return IsBlank(Last) || value <= Last;
}

bool ReqDateRange::Holds(const QDate& value) const
{
    if (First.isValid() && (!value.isValid() || value < First))
        return false;
    // An invalid QDate sorts before every valid one, so without the isValid check an undated value
    // would pass a range that has only a Last.
    return !Last.isValid() || (value.isValid() && value <= Last);
}

namespace {
// The two key names differ by one letter and hold different values; making them alike would leave
// settings already stored unread.
const QString reqGenPOKeyOfCreateType = QStringLiteral("\\Software\\Quorvel\\RequGenPO");
const QString reqGenPOKeyOfVendorType = QStringLiteral("\\Software\\Quorvel\\ReqGenPO");
}

ReqGenPOSettings ReqGenPOSettings::Load()
{
    ReqGenPOSettings settings;
    TRegistry registry;
    if (registry.OpenKeyReadOnly(reqGenPOKeyOfCreateType)
        && registry.ValueExists(QStringLiteral("OrderCreateType")))
        settings.OrderCreateType = registry.ReadInteger(QStringLiteral("OrderCreateType"));
    registry.CloseKey();
    if (registry.OpenKeyReadOnly(reqGenPOKeyOfVendorType)) {
        settings.VenType = registry.ReadInteger(QStringLiteral("VenType"));
        if (registry.ValueExists(QStringLiteral("SeparateOrders")))
            settings.SeparateOrders = registry.ReadBool(QStringLiteral("SeparateOrders"));
    }
    return settings;
}

void ReqGenPOSettings::Save() const
{
    TRegistry registry;
    registry.OpenKey(reqGenPOKeyOfCreateType, true);
    registry.WriteInteger(QStringLiteral("OrderCreateType"), OrderCreateType);
    registry.CloseKey();
    registry.OpenKey(reqGenPOKeyOfVendorType, true);
    registry.WriteInteger(QStringLiteral("VenType"), VenType);
    registry.WriteBool(QStringLiteral("SeparateOrders"), SeparateOrders);
}

bool SubcontractsAllowed()
{
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        if (!QZDM->POCtl.FieldByName(QStringLiteral("usepo4")).AsBoolean())
            return false;
    }
    // Once usepo4 is set, a blank user, no GFDM or no user record still allows; only a record with
    // potype4 off refuses.
    if (UserID.trimmed().isEmpty() || GFDM == nullptr)
        return true;
    TtbTable& users = GFDM->Users;
    const TableScope scope(users);
    if (!users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
        return true;
    return users.FieldByName(QStringLiteral("potype4")).AsBoolean();
}

QString CheckedRangeEntry(ReqRangeKind kind, const QString& text, const QStringList& entries)
{
    // A blank bound leaves the range open, so it need not be in the list.
    if (IsBlank(text))
        return text;
    QString entry = text;
    QString message = QStringLiteral("Code not a valid selection.");
    switch (kind) {
    case ReqRangeKind::Vendor:
        entry = FormatVendor(text);
        message = QStringLiteral("Vendor code not a valid selection.");
        break;
    case ReqRangeKind::Job:
        entry = FormatJob(text);
        message = QStringLiteral("Job code not a valid selection.");
        break;
    case ReqRangeKind::CostCode:
        entry = FormatCostCode(text);
        message = QStringLiteral("Cost code not a valid selection.");
        break;
    case ReqRangeKind::WBS:
        break;
    }
    // The normalised text is compared, case and all; an empty list refuses every text that is not
    // blank.
    if (!entries.contains(entry))
        throw Exception(message);
    return entry;
}
