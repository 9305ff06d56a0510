// The defaults a line takes when the focus enters one of its code columns:
// the category and description of the cost code, the item's or vendor's
// default cost code, and the item's default equipment cost code.
#include "orders/POLineRules.h"

#include <QVariantList>

#include "data/ItemPricing.h"
#include "orders/LineHostCodes.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

void POLineRules::CategoryColumnEnter()
{
    lines_.Edit();
    const QString costCode = LineText("costcode");
    if (IsBlank(costCode))
        return;
    if (IsBlank(LineText("description"))) {
        const QString description = HostCostCodeDescription(LineText("job"), LineText("extra"), costCode);
        if (!description.isEmpty())
            SetLine("description", description);
    }
    if (IsBlank(LineText("category")) && KQAPDM != nullptr) {
        const QString category = KQAPDM->VendorDefaultCategory(HeaderText("supplier"), QString());
        if (!IsBlank(category))
            SetLine("category", category);
    }
}

void POLineRules::CostCodeColumnEnter()
{
    if (!IsBlank(LineText("costcode")) || IsBlank(LineText("job")))
        return;
    QString costCode = ItemDefaultCostCode(module_, LineText("itemcode"), QString());
    if (IsBlank(costCode) && KQAPDM != nullptr)
        costCode = KQAPDM->VendorDefaultCostCode(HeaderText("supplier"), QString());
    if (IsBlank(costCode))
        return;
    // A default is written into the line, which a grid only browsing holds read-only.
    lines_.Edit();
    OfferDefaultCostCode(costCode, MayAddCostCodes);
}

void POLineRules::EquipCostCodeColumnEnter()
{
    const QString item = LineText("itemcode");
    if (item.isEmpty() || IsBlank(LineText("equipment")) || !IsBlank(LineText("equipcostcode")))
        return;
    const QString code = ItemDefaultEqCostCode(module_, item, QString());
    const QString field = QStringLiteral("equipcostcode");
    if (IsBlank(code) || !(HostHas(field, code) || HostHas(field, FormatEquipCostCode(code))))
        return;
    lines_.Edit();
    SetLine("equipcostcode", code);
}
