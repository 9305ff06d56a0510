#include "orders/OrderRows.h"

#include "platform/core/Errors.h"
#include "platform/db/Table.h"

namespace orders {

void DeleteRows(TtbDatabase& database, const char* file, const char* keyFields, const QVariantList& values)
{
    TtbTable table(&database);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(keyFields));
    table.Open();
    table.SetRange(values, values);
    while (!table.IsEmpty())
        table.Delete();
}

void RereadAfterRollback(TDataSet& dataSet)
{
    if (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert)
        dataSet.Cancel();
    while (dataSet.ControlsDisabled())
        dataSet.EnableControls();
    dataSet.Refresh();
}

void RefuseByApprovalState(int approvalState)
{
    if (approvalState == 1)
        throw Exception(QStringLiteral("A request for approval has been sent for this order and therefore it "
                                       "cannot be modified at this time."));
    if (approvalState == 3)
        throw Exception(QStringLiteral(
            "This order has been approved for commitment and therefore it cannot be modified at this time."));
}

}
