#include "orders/OrderLineHostHooks.h"

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "orders/LineHostCodes.h"
#include "platform/db/DataSet.h"
#include "platform/db/Table.h"

namespace {

QString hookText(const TDataSet& table, const char* name)
{
    return table.FieldByName(QLatin1String(name)).AsString();
}

// Makes the item current in the central item table; false when there is none.
bool locateHookItem(const QString& item)
{
    TtbTable& items = QZDM->Items;
    if (!items.Active())
        items.Open();
    return items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
}

}

void SetHostLineHooks(POLineHooks& hooks, const TDataSet& header, const TDataSet& lines)
{
    hooks.DefaultGLAccount = [&header](const TDataSet& line) {
        return DefaultGLAccount(hookText(line, "job"), hookText(line, "extra"), hookText(line, "costcode"),
            hookText(line, "category"), hookText(line, "equipment"), hookText(line, "equipcostcode"),
            hookText(line, "itemcode"), hookText(line, "location"), hookText(header, "supplier"));
    };
    hooks.DefaultTaxGroup = [&header](const TDataSet& line) {
        // The item's own group is read from the item record the rule finds
        // current; an item not on file contributes nothing.
        QString item = hookText(line, "itemcode");
        if (!IsBlank(item) && !locateHookItem(item))
            item.clear();
        return DefaultTaxGroup(hookText(line, "job"), hookText(line, "extra"), hookText(line, "costcode"),
            hookText(line, "category"), item, hookText(header, "taxgroup"), hookText(header, "supplier"),
            hookText(header, "stocklocation"));
    };
    hooks.HostCodeExists = [&lines](const QString& field, const QString& value) {
        return LineHostCodeExists(field, value, hookText(lines, "job"));
    };
    hooks.TaxGroupRate = [](const QString& group) { return HostTaxGroupRate(group); };
}
