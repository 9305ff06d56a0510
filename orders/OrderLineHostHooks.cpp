#include "orders/OrderLineHostHooks.h"

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "orders/LineHostCodes.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/DataSet.h"
#include "platform/db/Table.h"

namespace {

using fieldaccess::text;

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
        return DefaultGLAccount(text(line, "job"), text(line, "extra"), text(line, "costcode"),
            text(line, "category"), text(line, "equipment"), text(line, "equipcostcode"),
            text(line, "itemcode"), text(line, "location"), text(header, "supplier"));
    };
    hooks.DefaultTaxGroup = [&header](const TDataSet& line) {
        // The item's own group is read from the item record the rule finds
        // current; an item not on file contributes nothing.
        QString item = text(line, "itemcode");
        if (!IsBlank(item) && !locateHookItem(item))
            item.clear();
        return DefaultTaxGroup(text(line, "job"), text(line, "extra"), text(line, "costcode"),
            text(line, "category"), item, text(header, "taxgroup"), text(header, "supplier"),
            text(header, "stocklocation"));
    };
    hooks.HostCodeExists = [&lines](const QString& field, const QString& value) {
        return LineHostCodeExists(field, value, text(lines, "job"));
    };
    hooks.TaxGroupRate = [](const QString& group) { return HostTaxGroupRate(group); };
}
