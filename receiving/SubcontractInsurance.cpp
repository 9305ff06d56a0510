/*
 * Brings together the order's insurance record, header and date and hands them to the shared
 * insurance check, marked as a receipt's use.
 */
#include "receiving/SubcontractInsurance.h"

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "orders/SubcontractDetails.h"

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
    // Comes before the check, so that cover renewed here is what the check sees.
    if (mayEnterOrders && orderFound)
        orders::RefreshVendorInsurance(insurance, orderHeaders);
    // Without an order header the date is null, and the check still runs.
    const QDate orderDate
        = orderFound ? orderHeaders.FieldByName(QStringLiteral("podate")).AsDateTime().date() : QDate();
    orders::CheckSubcontractInsurance(
        insurance, orderDate, orders::InsuranceControlLevels(), orders::InsuranceCheckUse::Receipt);
}
