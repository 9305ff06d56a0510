// Item sets: the components of a set item become lines of the requisition
// right below the line that named the set, after the host's job cost has
// been given the cost codes and categories those lines will use.

#include "requisitions/URequDM.h"

#include <vector>

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"

namespace {

// One component of a set, with the quantity that goes into a single unit of the set.
struct SetComponent {
    QString item;
    double quantity = 0;
};

// What the component lines take from the line that named the set.
struct ParentLine {
    double unitsInSum = 0;
    QString job, extra, costCode, category, equipment, equipCostCode, location;
    int rowNo = 0;
    bool invalidCostCode = false;
    bool invalidCategory = false;
};

// Reads through a table of its own, opened read-only, so no shared table loses its index, range or
// position. The result is in setitem order, which becomes the order of the new lines, and is empty
// when the item has no components.
std::vector<SetComponent> setComponents(TtbDatabase& database, const QString& item)
{
    TtbTable sets(&database);
    sets.SetTableName(QStringLiteral("icitmset"));
    sets.SetIndexFieldNames(QStringLiteral("itemcode;setitem"));
    sets.SetReadOnly(true);
    sets.Open();
    // The range is on the first index field alone and so covers every component of the item.
    sets.SetRange({ item }, { item });
    std::vector<SetComponent> components;
    for (sets.First(); !sets.Eof(); sets.Next())
        components.push_back({ sets.FieldByName(QStringLiteral("setitem")).AsString(),
            sets.FieldByName(QStringLiteral("setqty")).AsFloat() });
    return components;
}

}

// Asks first, then adds one line per component of the current line's item. Missing job-cost codes
// are created before the transaction; the lines themselves are stored together or not at all.
void TRequDM::AddItemSetLines()
{
    const QString item = LineText("itemcode");
    if (!dialogs().confirmOkCancel(QStringLiteral("Item ") + item
            + QStringLiteral(" has associated items. Would you like to add these to the order.")))
        return;
    // Copied now because Append makes the new line current, and LineText and its like would then
    // read that one instead of the line that named the set.
    ParentLine parent;
    parent.unitsInSum = LineNumber("unitsinsum");
    parent.job = LineText("job");
    parent.extra = LineText("extra");
    parent.costCode = LineText("costcode");
    parent.category = LineText("category");
    parent.equipment = LineText("equipment");
    parent.equipCostCode = LineText("equipcostcode");
    parent.location = LineText("location");
    parent.rowNo = ReqDetail.FieldByName(QStringLiteral("ReqRowNo")).AsInteger();
    parent.invalidCostCode = LineFlag("vcostcode");
    parent.invalidCategory = LineFlag("vcategory");

    TtbDatabase& database = *ReqDetail.Database();
    const std::vector<SetComponent> components = setComponents(database, item);
    ScopedFlag adding(AddingSetLines);
    const GridUpdatesPaused paused(view_);

    // The host additions come first and stay even when the lines fail: a
    // code the host lacks is one the user would have to add anyway. One
    // component's failure (its own message shown by the job-cost module)
    // does not keep the others from their codes; its line is then flagged
    // by its save checks.
    if (!IsBlank(parent.job) && KQJCDM != nullptr) {
        for (const SetComponent& component : components) {
            try {
                // Unfiltered and read again for each component, as the one before may have added a
                // category.
                KQJCDM->CATEGORIES.SetFiltered(false);
                KQJCDM->CATEGORIES.Refresh();
                const QString costCode = ItemDefaultCostCode(*QZDM, component.item, parent.costCode);
                // A cost code already flagged as invalid on the parent line is not created in the
                // host's job cost. The cost code comes before the category, which is created under
                // it.
                if (!parent.invalidCostCode
                    && KQJCDM->CostCodeExists(parent.job, parent.extra, costCode) != 1)
                    hooks_.CreateCostCode(parent.job, parent.extra, costCode);
                if (!parent.invalidCategory && StdCategoriesExist && !IsBlank(parent.category)
                    && CheckJobCategory(*KQJCDM, parent.job, parent.extra, costCode, parent.category) != 1)
                    KQJCDM->CreateCategory(parent.job, parent.extra, costCode, parent.category);
            } catch (const Exception& error) {
                dialogs().warning(error.message());
            }
        }
    }

    TtbTable& items = QZDM->Items;
    TtbTable& units = QZDM->UOM2;
    openIfClosed(items);
    openIfClosed(units);
    try {
        TransactionGuard transaction(database);
        // Numbering goes on from the parent: with the parent at row 4, three components get rows
        // 5, 6 and 7.
        int rowNo = parent.rowNo;
        for (const SetComponent& component : components) {
            ReqDetail.Append();
            {
                // Quiet mode covers only the copying of fields; the unit, the quantity and the
                // checks come after it has ended.
                ScopedFlag quiet(ReqQuietMode);
                const bool found
                    = items.Locate(QStringLiteral("itemcode"), component.item, loCaseInsensitive);
                const auto master = [&](const char* field) {
                    return found ? items.FieldByName(QLatin1String(field)).AsString() : QString();
                };
                if (!IsBlank(parent.job)) {
                    SetLine("job", parent.job);
                    SetLine("extra", parent.extra);
                    SetLine("category", parent.category);
                    const QString defaultCode = master("defaultcostcode");
                    // The component's own default cost code goes before the parent's, which is
                    // used only when the item has none or is not on file.
                    SetLine("costcode", IsBlank(defaultCode) ? parent.costCode : defaultCode);
                }
                if (!IsBlank(parent.equipment)) {
                    SetLine("equipment", parent.equipment);
                    SetLine("equipcostcode", parent.equipCostCode);
                }
                if (LineText("description").trimmed().isEmpty())
                    SetLine("description", master("itemdescription"));
                SetLine("itemcode", component.item);
                SetLine("location", parent.location);
                SetLine("ReqRowNo", ++rowNo);
            }
            openIfClosed(QZDM->SupplierItems);
            // Looked up again because the field changes above may have moved the shared items
            // table off this record.
            const bool found = items.Locate(QStringLiteral("itemcode"), component.item, loCaseInsensitive);
            const QString stockingUnit
                = found ? items.FieldByName(QStringLiteral("stockinguom")).AsString() : QString();
            const QString orderUnit
                = found ? items.FieldByName(QStringLiteral("defaultpouom")).AsString() : QString();
            // The line starts in the stocking unit, and changes to the order unit below only if
            // the quantity can be expressed in it.
            SetLine("unitofmeasure", IsBlank(stockingUnit) ? DefaultOrderUnit : stockingUnit);
            // A component with a set quantity of 2 under a parent with 10 units gets 20, still in
            // the stocking unit.
            const double quantity = component.quantity * parent.unitsInSum;
            SetLine("origqtyordered", quantity);
            if (!IsBlank(orderUnit)
                && units.Locate(QStringLiteral("itemcode;alternativeuom"),
                    QVariantList { component.item, orderUnit }, loCaseInsensitive)) {
                const double factor = units.FieldByName(QStringLiteral("conversionfactor")).AsFloat();
                // A factor of zero or less is not used, and without a result from WholeOrderUnits
                // the line keeps its stocking unit and quantity. Unit and quantity change
                // together, so that they always belong to each other.
                if (factor > 0)
                    if (const std::optional<double> packs = WholeOrderUnits(quantity, factor)) {
                        SetLine("unitofmeasure", orderUnit);
                        SetLine("origqtyordered", *packs);
                    }
            }
            {
                // With this flag on, ResolveVendor follows its batch rule: a line with neither
                // rate nor value gets the vendor's price and a value of quantity times rate. The
                // quantity must therefore be final before this point.
                ScopedFlag processing(ReqProcessingMode);
                // Starts at 1, the value GenerateIssues accepts, before the checks run.
                SetLine("LineError", 1);
                // Comes before the vendor check because it may fill in the vendor.
                ResolveLineItem();
                CheckLineVendor();
                CheckLineGLAccount();
                CheckLineLocation();
                CheckLineCategory();
                CheckLineEquipment();
            }
            // Runs once processing mode is back to what it was, and before the post, so that what
            // it sets on the line is stored with it.
            ValidateLine();
            ReqDetail.Post();
        }
        transaction.Commit();
    } catch (const std::exception&) {
        // The transaction guard is gone when this handler runs, so both sets are read again as
        // they stand after the rollback. Codes created in the host's job cost above are not part
        // of that transaction and remain.
        orders::RereadAfterRollback(ReqDetail);
        orders::RereadAfterRollback(ReqHeader);
        dialogs().warning(
            QStringLiteral("An error has occurred during copying.  Your database has been rolled back.")
            + QLatin1Char('\r')
            + QStringLiteral("Please Check the configuration of your set and try again."));
    }
}
