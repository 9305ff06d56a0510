/*
 * Gives a transaction type number its display text by its position in a fixed table.
 */
#include "inventory/StockTransactions.h"

#include <array>

namespace inventory {

QString StockTransactionTypeName(int type)
{
    // The spelling is the host's and the users': "Useage" stays.
    static const std::array<const char*, 13> names
        = { "Stock Receipt", "Job Issue", "Physical Adjustment", "Issue to a GL Account", "Stock Receipt",
              "Stock Transfer Out", "Stock Transfer In", "Sernavo Billing Sale", "Receipt Adjustment",
              "Receipt Writeoff", "Equipment Issue", "Sernavo Job Issue", "SM Inventory Useage" };
    // Types count from 1, the table from 0: type 2 reads names[1], "Job Issue".
    if (type < 1 || type > int(names.size()))
        return {};
    return QLatin1String(names[std::size_t(type - 1)]);
}

}
