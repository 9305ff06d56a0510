/*
 * Decides what an item record may hold and hands out its billing interface codes. The refusal
 * functions only judge values and return a reason, which lets the spreadsheet import use the
 * costing rule on its own; AttachItemMasterRules hangs them, with further checks, on a table's
 * fields and its BeforePost. Those handlers work with the ItemEditState that the caller keeps up
 * to date. BillingCodes is a snapshot of the codes in use, read once and then kept current through
 * Take and Release, so the bulk generator can number a whole table without reading it again for
 * each item.
 */
#include "inventory/ItemMasterRules.h"

#include "data/TableScope.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "inventory/SetupFieldRules.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::number;
    using fieldaccess::text;
    using setupfields::blank;
    using setupfields::hostHas;
    using setupfields::storeReformatted;

    constexpr int BillingCodeLength = 10;
    constexpr int LastBillingTry = 10'000'000;

    bool layered(int method) { return method == Lifo || method == Fifo; }

    const QString PressEscape = QStringLiteral("\r\rPress Escape to clear the change.");

    // A refused save shows the field it names first.
    [[noreturn]] void refuseSave(ItemEditState& state, const QString& field, const QString& message)
    {
        if (field.size() > 0 && state.focusField)
            state.focusField(field);
        throw Exception(message);
    }

    void attachHostCodeRules(TtbTable& items)
    {
        TField& taxGroup = items.FieldByName(QStringLiteral("taxgroup"));
        taxGroup.OnValidate = [](TField& checked) { setupfields::CheckTaxGroup(checked); };
        taxGroup.OnChange = [](TField& changed) { storeReformatted(changed, FormatTaxGroup(changed.AsString())); };

        TField& costCode = items.FieldByName(QStringLiteral("defaultcostcode"));
        costCode.OnValidate = [](TField& checked) {
            // When JCPresent is false or KQJCDM is null there is no list to look in, and the code
            // is accepted without a check.
            if (blank(checked.AsString()) || !JCPresent || KQJCDM == nullptr)
                return;
            TtbTable& codes = KQJCDM->STDCOSTCODES;
            if (!hostHas(codes, QStringLiteral("SPHASE"), FormatCostCode(checked.AsString())))
                throw Exception(QStringLiteral("Cost Code does not exist!"));
            // Reads the row that hostHas found, so it must follow that search with no other move
            // of the table in between.
            if (codes.FieldByName(QStringLiteral("SPGPHAS")).AsInteger() == 1)
                throw Exception(QStringLiteral("Cost Code is a group cost code!"));
        };
        costCode.OnChange = [](TField& changed) { storeReformatted(changed, FormatCostCode(changed.AsString())); };

        TField& equipmentCode = items.FieldByName(QStringLiteral("defaulteqcostcode"));
        equipmentCode.OnValidate = [](TField& checked) {
            if (blank(checked.AsString()) || !EQPresent || KQEQDM == nullptr)
                return;
            if (!hostHas(KQEQDM->EQSTDCOSTCODES, QStringLiteral("SCCODE"), FormatEquipCostCode(checked.AsString())))
                throw Exception(QStringLiteral("Cost Code does not exist!"));
        };
        equipmentCode.OnChange
            = [](TField& changed) { storeReformatted(changed, FormatEquipCostCode(changed.AsString())); };
    }

}

const QStringList& CostingMethodNames()
{
    static const QStringList names { QStringLiteral("Avg Cost"), QStringLiteral("Std Cost"), QStringLiteral("LIFO"),
        QStringLiteral("FIFO"), QStringLiteral("Last Cost") };
    return names;
}

// An empty result allows the change. The non stock test comes first because it holds for new items
// and items without a balance too; the later test only guards existing items with stock or value.
std::optional<QString> CostingMethodRefusal(int from, int to, bool adding, bool hasBalance, bool nonStock)
{
    if (nonStock && layered(to))
        return QStringLiteral("A non stock item can not have a costing method of Lifo or Fifo.");
    // Average cost to last cost, or LIFO to FIFO, passes with stock on hand since both ends are on
    // the same side; average cost to FIFO or back does not.
    if (adding || !hasBalance || layered(from) == layered(to))
        return std::nullopt;
    const QString reason = QStringLiteral(" on this item\rbecause it currently has stock on hand or value on hand.");
    return layered(to) ? QStringLiteral("You cannot change the costing method to lifo or fifo") + reason + PressEscape
                       : QStringLiteral("You cannot change the costing method from lifo or fifo") + reason + PressEscape;
}

// Balances are tested before the method, so an item with both obstacles reports the balances
// first. The flag chooses between a warning and an error box in AttachItemMasterRules.
std::optional<NonStockRefusal> NonStockItemRefusal(bool hasBalance, int method)
{
    if (hasBalance)
        return NonStockRefusal { QStringLiteral("By changing this item to a non stock item you will be disabling\r"
                                                "the count and valuation control facilities for this item.\r"
                                                "This item currently has balances which must be cleared before "
                                                "changing\r\rPress ESCAPE to clear the change."),
            true };
    if (layered(method))
        return NonStockRefusal { QStringLiteral("The costing method for a nonstock item must not be LIFO or FIFO"),
            false };
    return std::nullopt;
}

BillingCodes::BillingCodes(TtbDatabase& database)
{
    TtbTable items(&database);
    items.SetReadOnly(true);
    OpenTableOn(items, "itmmastr");
    for (items.First(); !items.Eof(); items.Next()) {
        const QString code = text(items, "reference").trimmed();
        if (!code.isEmpty())
            Take(code, text(items, "itemcode").trimmed());
    }
}

// Empty means the code is free. Codes are compared trimmed and in upper case, so "ab1" and "AB1"
// are the same code here.
std::optional<QString> BillingCodes::Holder(const QString& code) const
{
    const auto found = holders_.find(code.trimmed().toUpper());
    if (found == holders_.end())
        return std::nullopt;
    return found->second;
}

void BillingCodes::Take(const QString& code, const QString& item) { holders_[code.trimmed().toUpper()] = item; }

void BillingCodes::Release(const QString& code) { holders_.erase(code.trimmed().toUpper()); }

// Starts from the first 10 characters of the item code and accepts them when they are free or
// already this item's own. Otherwise a number replaces the end instead of lengthening it: with
// WIDGET-LAR taken, WIDGET-LARGE tries WIDGET-LA1, WIDGET-LA2 and so on, and at 10 WIDGET-L10.
QString BillingCodes::NewBillingCode(const QString& itemCode) const
{
    QString code = itemCode.trimmed().left(BillingCodeLength);
    const std::optional<QString> holder = Holder(code);
    if (!holder || holder->compare(itemCode.trimmed(), Qt::CaseInsensitive) == 0)
        return code;
    for (int n = 1; n <= LastBillingTry; ++n) {
        const QString digits = QString::number(n);
        // Works on the code of the last try, whose old digits are cut off with the tail. A code no
        // longer than the number becomes the number alone: "AB" gives A1 to A9, then 10.
        code = code.left(std::max<qsizetype>(0, code.size() - digits.size())) + digits;
        if (!Holder(code))
            return code;
    }
    return code;
}

QString NewBillingCode(TtbDatabase& database, const QString& itemCode)
{
    return BillingCodes(database).NewBillingCode(itemCode);
}

int GenerateAllBillingCodes(TtbDatabase& database, const std::function<void(int done, int total)>& step)
{
    int given = 0;
    try {
        BillingCodes codes(database);
        TransactionGuard transaction(database);
        TtbTable items(&database);
        OpenTableOn(items, "itmmastr", "itemcode");
        const int total = items.RecordCount();
        // Items whose code fits in 10 characters go first and can take it whole; longer ones are
        // then shortened around them. If the long codes went first, WIDGET-LARGE could take
        // WIDGET-LAR away from the item of that name.
        for (const bool longCodes : { false, true }) {
            // done starts again in the second pass, so step is called twice per item: 50 items
            // report 1 to 50 two times.
            int done = 0;
            for (items.First(); !items.Eof(); items.Next()) {
                const QString item = text(items, "itemcode").trimmed();
                if ((item.size() > BillingCodeLength) == longCodes && blank(text(items, "reference"))) {
                    const QString code = codes.NewBillingCode(item);
                    items.Edit();
                    items.FieldByName(QStringLiteral("reference")).SetAsString(code);
                    items.Post();
                    // Without this the next item could be given the same code, because codes was
                    // read before the loop.
                    codes.Take(code, item);
                    ++given;
                }
                if (step)
                    step(++done, total);
            }
        }
        transaction.Commit();
    } catch (const std::exception&) {
        throw Exception(QStringLiteral(
            "An error occurred whilst generating billing interface codes and your database has been rolled back."));
    }
    return given;
}

// Quantity and value are tested apart, so value left on a quantity of zero still counts, as does a
// negative figure.
bool HasBalance(const TDataSet& item) { return number(item, "quantityonhand") != 0 || number(item, "valueonhand") != 0; }

// The handlers hold items and state by reference, so both must live as long as the handlers can
// run. The caller has to set state.methodAtEditStart when an edit begins, since nothing here does.
void AttachItemMasterRules(TtbTable& items, ItemEditState& state)
{
    items.PrepareFields();
    attachHostCodeRules(items);

    items.FieldByName(QStringLiteral("class")).OnValidate = [&items](TField& checked) {
        const QString itemClass = checked.AsString().trimmed();
        if (itemClass.isEmpty())
            return;
        TtbTable classes(items.Database());
        classes.SetReadOnly(true);
        OpenTableOn(classes, "icclass", "class");
        if (!classes.Locate(QStringLiteral("class"), itemClass, loCaseInsensitive))
            throw Exception(QStringLiteral("Invalid class type"));
    };

    items.FieldByName(QStringLiteral("costingmethod")).OnValidate = [&items, &state](TField& checked) {
        const bool adding = items.State() == TDataSetState::dsInsert;
        // Judged against the method at the start of the edit and not the last value tried, so
        // several changes in one edit are all measured from the same method.
        if (const auto refusal = CostingMethodRefusal(state.methodAtEditStart, checked.AsInteger(), adding,
                HasBalance(items), items.FieldByName(QStringLiteral("nonstockitem")).AsBoolean())) {
            dialogs().error(*refusal);
            throw EAbort();
        }
    };

    items.FieldByName(QStringLiteral("nonstockitem")).OnValidate = [&items](TField& checked) {
        if (!checked.AsBoolean())
            return;
        // Pairs with the costing method's check, so a non stock item with LIFO or FIFO is refused
        // whichever of the two fields is set last.
        if (const auto refusal = NonStockItemRefusal(HasBalance(items), items.FieldByName(QStringLiteral("costingmethod")).AsInteger())) {
            if (refusal->warning)
                dialogs().warning(refusal->text);
            else
                dialogs().error(refusal->text);
            throw EAbort();
        }
    };

    items.FieldByName(QStringLiteral("reference")).OnValidate = [&items, &state](TField& checked) {
        const QString code = checked.AsString().trimmed();
        if (code.size() > BillingCodeLength)
            throw Exception(QStringLiteral("Billing Interface Code must be no longer than 10 characters."));
        // While state.generatingCodes is set, the search for duplicates, which reads the whole
        // item table, is left out; the length limit above still holds.
        if (code.isEmpty() || state.generatingCodes)
            return;
        const QString own = text(items, "itemcode").trimmed();
        const BillingCodes inUse(*items.Database());
        const std::optional<QString> holder = inUse.Holder(code);
        if (holder && holder->compare(own, Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("Duplicate billing interface code."));
    };

    items.BeforePost = [&state](TDataSet& item) {
        if (blank(text(item, "itemcode")))
            refuseSave(state, QString(), QStringLiteral("You must enter an item code for this item."));
        if (blank(text(item, "itemdescription")))
            refuseSave(state, QString(), QStringLiteral("You must enter an item description for this item."));
        if (blank(text(item, "class")))
            refuseSave(state, QStringLiteral("class"), QStringLiteral("You must select an item class for this item."));
        if (item.FieldByName(QStringLiteral("costingmethod")).AsInteger() == 0)
            refuseSave(state, QStringLiteral("costingmethod"),
                QStringLiteral("You must select a costing method for this item."));
        // Every receipt, issue and count of the item is in its stocking unit.
        if (blank(text(item, "stockinguom")))
            refuseSave(state, QStringLiteral("stockinguom"),
                QStringLiteral("You must select a stocking unit of measure for item %1.")
                    .arg(text(item, "itemcode").trimmed()));
    };
}

// Values are matched to these names by position, and ApplyPrefill counts on the two units being
// last, so a new field belongs ahead of them here and in the lists of values alike.
const QStringList& PrefillFields()
{
    static const QStringList fields { QStringLiteral("itemdescription"), QStringLiteral("barcode"),
        QStringLiteral("class"), QStringLiteral("standardcost"), QStringLiteral("costingmethod"),
        QStringLiteral("taxgroup"), QStringLiteral("surfaceareaperuom"), QStringLiteral("defaultcostcode"),
        QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("d1"),
        QStringLiteral("d2"), QStringLiteral("a3"), QStringLiteral("a4"), QStringLiteral("rxphasecode"),
        QStringLiteral("rxitemcode"), QStringLiteral("rxitemcat"), QStringLiteral("rxbomclass"),
        QStringLiteral("rxbompos"), QStringLiteral("rxplucode"), QStringLiteral("uncode"),
        QStringLiteral("unlegalname"), QStringLiteral("uncommonname"), QStringLiteral("unclass"),
        QStringLiteral("stockinguom"), QStringLiteral("defaultpouom") };
    return fields;
}

void ApplyPrefill(TDataSet& item, const QStringList& values)
{
    const QStringList& fields = PrefillFields();
    for (int k = 0; k < fields.size() && k < values.size(); ++k) {
        TField& field = item.FieldByName(fields[k]);
        // With 28 fields the units are at 26 and 27. They fill only a blank field, while the
        // others overwrite what is there, even with an empty value.
        const bool unit = k >= fields.size() - 2;
        if (!unit || blank(field.AsString()))
            field.SetAsString(values[k]);
    }
}

}
