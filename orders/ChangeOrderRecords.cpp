/*
 * Translates change-order codes and numbers, and computes what a change moves in quantity and
 * value. Both calculations restate the whole line and subtract what it was before, so a new unit
 * or rate also reaches the quantity already ordered.
 */
#include "orders/ChangeOrderRecords.h"

#include <cmath>

#include "data/Money.h"
#include "data/host/HostKeyFormat.h"

namespace orders {

QString ChangeOrderStatusName(int postatus)
{
    switch (postatus) {
    case ChangeOrderStatus::Pending:
        return QStringLiteral("Pending");
    case ChangeOrderStatus::Committed:
        return QStringLiteral("Committed");
    case ChangeOrderStatus::Voided:
        return QStringLiteral("Voided");
    default:
        return {};
    }
}

const QStringList& ReportingStatusNames()
{
    static const QStringList names
        = { QStringLiteral("Pending"), QStringLiteral("Approved"), QStringLiteral("Denied") };
    return names;
}

// Code 0 or 4 falls outside the list, where value() gives an empty string.
QString ReportingStatusName(int status) { return ReportingStatusNames().value(status - 1); }

QString ChangeOrderNumberText(int number) { return RightJustifyCode5(QString::number(number)); }

int ChangeOrderNumberValue(const QString& povarno) { return povarno.trimmed().toInt(); }

StockingChange ChangeInStockingUnits(
    double qtythistran, double revqtyordered, double convfactthistran, double conversionfactor)
{
    StockingChange change;
    if (convfactthistran != 0)
        change.convfactor = convfactthistran;
    else if (conversionfactor != 0)
        change.convfactor = conversionfactor;
    // With 10 ordered at factor 1 and 2 more at factor 12: (2 + 10) x 12 - 1 x 10 = 134.
    change.qtyordinsum = (qtythistran + revqtyordered) * change.convfactor - conversionfactor * revqtyordered;
    return change;
}

double ChangeValue(double revqtyordered, double qtythistran, double thistranunitrate, double unitrate)
{
    // 10 at rate 5, raised by 2 at rate 6: 12 x 6 - 10 x 5 = 22.
    return RoundCurrency((revqtyordered + qtythistran) * thistranunitrate - revqtyordered * unitrate);
}

QString CommittedOrderLinesFilter() { return QStringLiteral("povarid = 0 or poline <> 0"); }

}
