/*
 * Sets up the count entry grid over the item-location rows and answers its questions on order,
 * filter and cell look. AttachStockCountRules adds item fields by lookup, then hangs checks on the
 * row's edit and on two of its fields. The remaining functions touch no table: they turn a column
 * name and text into a key order, a filter expression or a CountCell.
 */
#include "inventory/StockCountRules.h"

#include "data/TableScope.h"
#include "inventory/CostLayers.h"
#include "inventory/PhysicalCounts.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Filter.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::text;

    // The row's `itemcode` is matched with the `itemcode` of items, and the value of itemField
    // found there is shown under name.
    void addItemField(
        TtbTable& rows, TtbTable& items, const char* name, TFieldType type, int size, const char* itemField)
    {
        rows.AddLookupField(QLatin1String(name), type, size, &items, QStringLiteral("itemcode"),
            QStringLiteral("itemcode"), QLatin1String(itemField));
    }

    // Fields the filter compares as a whole. `stocktakecount` is not among them, so it is matched
    // by its beginning, like text.
    const QStringList numberFields { QStringLiteral("qtyonhand"), QStringLiteral("reorderquantity"),
        QStringLiteral("stocktakeqty"), QStringLiteral("unitrate"), QStringLiteral("valueonhand") };

}

// The handlers keep references to module and rows, so both must live as long as the handlers can
// run.
void AttachStockCountRules(TQZDM& module, TtbTable& rows, TtbTable& items, std::function<void()> notPrepared)
{
    addItemField(rows, items, "Class", TFieldType::ftString, 10, "class");
    addItemField(rows, items, "Description", TFieldType::ftString, 60, "itemdescription");
    addItemField(rows, items, "UOM", TFieldType::ftString, 10, "stockinguom");
    addItemField(rows, items, "CostingMethod", TFieldType::ftInteger, 0, "costingmethod");
    // The lookup fields are added before this call and fetched by name only after it.
    rows.PrepareFields();
    // Hidden from the user but still needed: the check on `adjustedunitrate` reads the method from
    // it.
    rows.FieldByName(QStringLiteral("CostingMethod")).SetVisible(false);
    for (const char* field : { "qtyonhand", "stocktakeqty", "unitrate", "adjustedunitrate",
             "maxquantity", "minquantity", "reorderquantity" })
        rows.FieldByName(QLatin1String(field)).SetDisplayFormat(QStringLiteral("0.0000"));

    rows.BeforeEdit = [&module, &rows, notPrepared = std::move(notPrepared)](TDataSet&) {
        // Nothing is thrown, so the edit goes on after the call. An empty notPrepared also skips
        // the location check.
        if (notPrepared && !LocationPrepared(module, text(rows, "location").trimmed()))
            notPrepared();
    };
    rows.FieldByName(QStringLiteral("stocktakecount")).OnValidate = [](TField& count) {
        if (count.GivenText().size() > CountTextSize)
            throw Exception(CountTooLongText(count.GivenText()));
    };
    rows.FieldByName(QStringLiteral("adjustedunitrate")).OnValidate = [&rows](TField& rate) {
        // A rate of 0 passes for every item, so a LIFO or FIFO row can still be set back to 0.
        if (rate.AsFloat() != 0
            && CostedByLayers(rows.FieldByName(QStringLiteral("CostingMethod")).AsInteger())) {
            dialogs().warning(QStringLiteral(
                "You can not adjust the unit rate of Lifo/Fifo items.\nPress ESCAPE to cancel the change"));
            // The dialog has already given the reason, so the exception that stops the change
            // carries no text.
            throw EAbort();
        }
    };
}

// The picture lets through more characters than the stored count has room for, which is why
// `stocktakecount` has a length check as well.
QString CountPicture() { return QStringLiteral("[-]*11[#][.[#][#][#][#]]"); }

QString StockCountOrder(const QString& fieldName)
{
    if (fieldName.compare(QLatin1String("itemcode"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("location;itemcode");
    if (fieldName.compare(QLatin1String("binlocation"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("location;binlocation");
    return QString();
}

QStringList StockCountFilterFields()
{
    return { QStringLiteral("binlocation\tBin Location"), QStringLiteral("itemcode\tItem Code"),
        QStringLiteral("qtyonhand\tQty on Hand"), QStringLiteral("reorderquantity\tReorder Quantity"),
        QStringLiteral("stocktakecount\tActual Count"), QStringLiteral("stocktakeqty\tQty at Prep Time"),
        QStringLiteral("unitrate\tUnit Rate at Prep"), QStringLiteral("valueonhand\tValue on Hand") };
}

QString StockCountFilter(const QString& field, const QString& text)
{
    if (text.isEmpty())
        return QString();
    // A number gives qtyonhand = '5' for " 5 ", while text gives itemcode = 'AB*' for "AB", the
    // star standing for any ending.
    if (numberFields.contains(field, Qt::CaseInsensitive))
        return field + QStringLiteral(" = ") + QuotedStr(text.trimmed());
    return field + QStringLiteral(" = ") + QuotedStr(text + QLatin1Char('*'));
}

CountCell StockCountCell(const QString& fieldName, const QString& shownText, int costingMethod)
{
    if (fieldName.compare(QLatin1String("stocktakecount"), Qt::CaseInsensitive) == 0)
        return shownText.trimmed().isEmpty() ? CountCell::Plain : CountCell::Entered;
    if (fieldName.compare(QLatin1String("adjustedunitrate"), Qt::CaseInsensitive) == 0) {
        // The method is tested before the text, so a rate shown in a LIFO or FIFO row is still
        // Fixed.
        if (CostedByLayers(costingMethod))
            return CountCell::Fixed;
        // "0.0000" is how the display format of AttachStockCountRules shows a zero rate, so it
        // counts as nothing entered.
        return shownText.trimmed().isEmpty() || shownText.trimmed() == QLatin1String("0.0000")
            ? CountCell::Plain
            : CountCell::Entered;
    }
    return CountCell::Fixed;
}

}
