// The line rules that belong to the grid: values carried down from the last
// stored line, and the components of an item set appended as lines.
#include "orders/POLineRules.h"

#include <QVariantList>

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

// Fills a new line with the values remembered from the last stored one. Nothing is carried during
// a copy, when the window names no carried fields, or until a line has been stored since the order
// was shown, which keeps one order's values out of the next.
void POLineRules::PODetailAfterInsert(TDataSet&)
{
    if (flags_.CopyModeFlag || !flags_.LinePostedSinceScroll || !hooks_.CarriedFields)
        return;
    // The three flags work together: ClearingCodes holds back account and tax-group derivation,
    // while SnapshotFlag and CopyModeFlag both being true is the state POEntryFlags::NormalMode
    // reads as carried values being written. Each is restored on leaving, also after an exception.
    const ScopedFlag clearing(flags_.ClearingCodes);
    const ScopedFlag snapshot(flags_.SnapshotFlag);
    const ScopedFlag copyMode(flags_.CopyModeFlag);
    lines_.DisableControls();
    try {
        // Fields are written in the order the hook lists them, and one without a remembered value
        // keeps what the insert gave it.
        for (const QString& field : hooks_.CarriedFields())
            if (lastLineValues_.contains(field))
                lines_.FieldByName(field).SetValue(lastLineValues_.value(field));
    } catch (...) {
        // The grid's controls are switched back on before the exception goes on, or the grid would
        // stay frozen after a refused value.
        lines_.EnableControls();
        throw;
    }
    lines_.EnableControls();
}

// Appends one line per component of the current line's item set, all of them or none. It first
// copies what it needs from the current line and the set table, then prepares cost codes, and only
// then writes lines inside a transaction.
void POLineRules::AddItemSetLines()
{
    const QString item = LineText("itemcode");
    if (!dialogs().confirmOkCancel(QStringLiteral("Item ") + item
            + QStringLiteral(" has associated items. Would you like to add these to the order.")))
        return;
    // Taken before any append, because appending moves the current record away from the line that
    // holds the set item.
    QVariantMap stored;
    for (const char* field :
        { "unitsinsum", "job", "extra", "costcode", "category", "equipment", "equipcostcode", "location" })
        stored.insert(QLatin1String(field), lines_.FieldByName(QLatin1String(field)).Value());

    TtbTable sets(&module_.KQDATA);
    sets.SetTableName(QStringLiteral("icitmset"));
    sets.SetIndexFieldNames(QStringLiteral("itemcode"));
    sets.Open();
    // Start and end of the range are the same item, so the loop reads just that item's components.
    // An item without any leaves the list empty and no line is added.
    sets.SetRange({ item }, { item });
    std::vector<std::pair<QString, double>> components;
    for (sets.First(); !sets.Eof(); sets.Next())
        components.emplace_back(sets.FieldByName(QStringLiteral("setitem")).AsString(),
            sets.FieldByName(QStringLiteral("setqty")).AsFloat());

    // Cost codes are prepared for every component before the transaction starts and before the
    // first line is appended. Lines without a job skip this.
    const QString job = stored.value(QStringLiteral("job")).toString();
    if (!job.trimmed().isEmpty() && hooks_.PrepareSetCostCode)
        for (const auto& component : components)
            hooks_.PrepareSetCostCode(job, stored.value(QStringLiteral("extra")).toString(),
                ItemDefaultCostCode(module_, component.first, stored.value(QStringLiteral("costcode")).toString()),
                stored.value(QStringLiteral("category")).toString());

    const ScopedFlag adding(flags_.AddingSetLines);
    lines_.DisableControls();
    try {
        // The guard lives inside the try block, so an exception destroys it, uncommitted, before
        // the handler below runs.
        TransactionGuard transaction(module_.KQDATA);
        for (const auto& [component, setQuantity] : components)
            AppendSetComponent(stored, component, setQuantity);
        transaction.Commit();
    } catch (const Exception&) {
        // Lines and header are both read again, since their buffers may still show values that the
        // rollback took out of the database.
        orders::RereadAfterRollback(lines_);
        orders::RereadAfterRollback(header_);
        dialogs().warning(QStringLiteral("An error has occurred during copying.  Your database has been rolled "
                                         "back.\rPlease Check the configuration of your set and try again."));
        return;
    }
    lines_.EnableControls();
}

// Builds and posts one component line: codes from the set item's line, texts from the item tables,
// then unit and quantity. It catches nothing, so a failure reaches AddItemSetLines and undoes the
// whole set.
void POLineRules::AppendSetComponent(const QVariantMap& stored, const QString& component, double setQuantity)
{
    const auto value = [&stored](const char* field) { return stored.value(QLatin1String(field)).toString(); };
    lines_.Append();
    {
        // Copy mode covers only the codes and texts in this block, so a code missing at the host
        // is marked instead of refused. Unit and quantity are written after it has ended.
        const ScopedFlag copyMode(flags_.CopyModeFlag);
        if (!value("job").trimmed().isEmpty()) {
            SetLine("job", value("job"));
            SetLine("extra", value("extra"));
            SetLine("costcode", ItemDefaultCostCode(module_, component, value("costcode")));
            SetLine("category", value("category"));
        }
        if (!value("equipment").trimmed().isEmpty()) {
            SetLine("equipment", value("equipment"));
            SetLine("equipcostcode", value("equipcostcode"));
        }
        TtbTable& items = module_.Items;
        if (!items.Active())
            items.Open();
        const bool found = items.Locate(QStringLiteral("itemcode"), component, loCaseInsensitive);
        if (found)
            SetLine("description", items.FieldByName(QStringLiteral("itemdescription")).AsString());
        SetLine("itemcode", component);
        TtbTable& vendorItems = module_.SupplierItems;
        if (!vendorItems.Active())
            vendorItems.Open();
        // The match needs both the component and the order's vendor, as another vendor may use a
        // different code for the same item.
        if (vendorItems.Locate(QStringLiteral("itemcode;supplier"), QVariantList { component, HeaderText("supplier") },
                loCaseInsensitive))
            SetLine("supplieritemcode", vendorItems.FieldByName(QStringLiteral("suppliersitemcode")).AsString());
        SetLine("location", value("location"));
    }
    // The item is located again because the Items table is shared, and handlers run by the
    // assignments above may have moved it.
    TtbTable& items = module_.Items;
    const bool found = items.Locate(QStringLiteral("itemcode"), component, loCaseInsensitive);
    QString unit = found ? items.FieldByName(QStringLiteral("stockinguom")).AsString() : QString();
    const QString orderUnit = found ? items.FieldByName(QStringLiteral("defaultpouom")).AsString() : QString();
    // An unknown item, or one without a stocking unit, takes the default unit from the first
    // sysdesc row.
    if (unit.isEmpty()) {
        if (!module_.sysdesc.Active())
            module_.sysdesc.Open();
        module_.sysdesc.First();
        unit = module_.sysdesc.FieldByName(QStringLiteral("podefuom")).AsString();
    }
    SetLine("unitofmeasure", unit);
    // The set quantity is per unit of the set item: with setqty 2 and unitsinsum 6 on the original
    // line, the component gets 12.
    const double quantity = setQuantity * stored.value(QStringLiteral("unitsinsum")).toDouble();
    SetLine("origqtyordered", quantity);
    // The order unit is used only when the quantity is a whole number of it.
    if (!orderUnit.isEmpty()) {
        TtbTable& units = module_.UOM2;
        if (!units.Active())
            units.Open();
        if (units.Locate(
                QStringLiteral("itemcode;alternativeuom"), QVariantList { component, orderUnit }, loCaseInsensitive)) {
            const double factor = units.FieldByName(QStringLiteral("conversionfactor")).AsFloat();
            if (const std::optional<double> packs = WholeOrderUnits(quantity, factor)) {
                // Unit and quantity are replaced together, so the number always counts the unit
                // shown. Without a conversion row or a whole result, the stocking unit and
                // quantity written above stand.
                SetLine("unitofmeasure", orderUnit);
                SetLine("origqtyordered", *packs);
            }
        }
    }
    // Posted before the next component is appended, so each line is checked and stored on its own
    // within the shared transaction.
    lines_.Post();
}
