#include "receiving/SubcontractInsurance.h"

#include <QDate>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/UKQAPDM.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"

namespace {

// The host vendor's field prefixes of the four kinds, in the order's order.
const char* const vendorPrefixes[] = { "VGLI", "VAI", "VWCI", "VUI" };

QString caption(int kind)
{
    switch (kind) {
    case 1:
        return InsuranceType1;
    case 2:
        return InsuranceType2;
    case 3:
        return InsuranceType3;
    default:
        return InsuranceType4;
    }
}

QDate dateOf(const TtbTable& table, const QString& field)
{
    return table.FieldByName(field).AsDateTime().date();
}

// Offers the vendor's cover of each kind that expires later than the order's.
void offerVendorCover(TtbTable& insurance, const QString& vendor)
{
    if (KQAPDM == nullptr)
        return;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    const TableScope scope(vendors);
    if (!vendors.FindKey({ vendor }))
        return;
    insurance.Edit();
    for (int kind = 1; kind <= 4; ++kind) {
        const QString order = orders::InsuranceFieldPrefix(kind);
        const QString host = QLatin1String(vendorPrefixes[kind - 1]);
        if (!(dateOf(vendors, host + QStringLiteral("EXP"))
                > dateOf(insurance, order + QStringLiteral("expd"))))
            continue;
        if (!dialogs().confirmYesNo(QStringLiteral("The ") + caption(kind)
                + QStringLiteral(
                    " insurance details for this vendor have changed.  Do you want to update them?")))
            continue;
        const std::pair<const char*, const char*> fields[]
            = { { "co", "CMP" }, { "pcy", "POL" }, { "effd", "EFF" }, { "expd", "EXP" }, { "lim", "LIM" } };
        for (const auto& [own, theirs] : fields)
            insurance.FieldByName(order + QLatin1String(own))
                .SetValue(vendors.FieldByName(host + QLatin1String(theirs)).Value());
    }
    insurance.Post();
}

}

void CheckSubcontractInsurance(TtbDatabase& database, const QString& orderNumber, bool mayEnterOrders)
{
    TtbTable insurance(&database);
    insurance.SetTableName(QStringLiteral("poheadsd"));
    insurance.Open();
    if (!insurance.FindKey({ orderNumber }))
        return;
    TtbTable& orderHeaders = QZDM->POH;
    const TableScope headers(orderHeaders);
    const bool orderFound = orderHeaders.FindKey({ orderNumber });
    if (mayEnterOrders && orderFound)
        offerVendorCover(insurance, orderHeaders.FieldByName(QStringLiteral("supplier")).AsString());
    int levels[4] = { 1, 1, 1, 1 };
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        for (int kind = 1; kind <= 4; ++kind)
            levels[kind - 1] = QZDM->POCtl.FieldByName(QStringLiteral("subins%1").arg(kind)).AsInteger();
    }
    const QDate orderDate = orderFound ? dateOf(orderHeaders, QStringLiteral("podate")) : QDate();
    for (int kind = 1; kind <= 4; ++kind) {
        const int level = levels[kind - 1];
        if (level <= 1)
            continue;
        const QString prefix = orders::InsuranceFieldPrefix(kind);
        const bool incomplete
            = insurance.FieldByName(prefix + QStringLiteral("co")).AsString().trimmed().isEmpty()
            || insurance.FieldByName(prefix + QStringLiteral("pcy")).AsString().trimmed().isEmpty()
            || dateOf(insurance, prefix + QStringLiteral("expd")) < orderDate;
        if (!incomplete)
            continue;
        const QString text = QStringLiteral("The ") + caption(kind)
            + QStringLiteral(
                " insurance details for this subcontractor are either not complete or not up to date.");
        if (level == 2) {
            if (!dialogs().confirmOkCancel(text, MessageKind::Warning))
                throw EAbort();
        } else {
            dialogs().error(text);
            throw EAbort();
        }
    }
}
