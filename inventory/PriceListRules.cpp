/*
 * Hangs checks on the events of the price code, item price and class discount tables, so that an
 * edit or store through those tables runs them. A field's OnValidate judges the typed code against
 * a file, and BeforePost judges the row as a whole. A refusal either throws an Exception with its
 * message or drops the row through DropRow. The handlers hold references to tables passed to the
 * Attach functions, so those tables must outlive the events. The captions of the discount bases
 * are read separately, from SYSDESC.
 */
#include "inventory/PriceListRules.h"

#include "data/TableScope.h"
#include "inventory/SetupFieldRules.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace inventory {

using fieldaccess::text;
using setupfields::blank;

namespace {

// Drops the row being added or edited and stops what set off the check
// without a further message.
[[noreturn]] void DropRow(TDataSet& table)
{
    // Cancel comes before the throw, so the row is no longer being edited when EAbort unwinds the
    // store or field change that ran the handler.
    table.Cancel();
    throw EAbort();
}

}

void AttachPriceCodeRules(TtbTable& codes)
{
    codes.PrepareFields();
    TField& code = codes.FieldByName(QStringLiteral("pricelistcode"));
    code.OnValidate = [&codes](TField& checked) {
        const QString typed = checked.AsString().trimmed();
        if (typed.isEmpty())
            return;
        // Another row's code, letter case aside, is refused; the row's own
        // stored code is no conflict.
        TtbTable others(codes.Database());
        // The search walks a second table object, because moving codes itself would leave the row
        // being typed.
        others.SetTableName(codes.TableName());
        others.Open();
        for (others.First(); !others.Eof(); others.Next()) {
            // Only a row in edit has a stored record of its own to pass over; for a row being
            // inserted, each stored row is compared.
            if (codes.State() == TDataSetState::dsEdit && others.GetBookmark().recordId == codes.GetBookmark().recordId)
                continue;
            if (text(others, "pricelistcode").trimmed().compare(typed, Qt::CaseInsensitive) == 0)
                throw Exception(QStringLiteral("Price code already exists"));
        }
    };
    code.OnChange = [](TField& changed) { setupfields::storeReformatted(changed, changed.AsString().toUpper()); };
    codes.BeforePost = [](TDataSet& row) {
        const bool noCode = blank(text(row, "pricelistcode"));
        const bool noDescription = blank(text(row, "pricelistdesc"));
        // Both blanks are tested first: below the two refusals, a wholly empty row would raise a
        // message instead of going quietly.
        if (noCode && noDescription)
            DropRow(row);
        if (noCode)
            throw Exception(QStringLiteral("Price code cannot be blank"));
        if (noDescription)
            throw Exception(QStringLiteral("Price description cannot be blank"));
    };
}

void AttachItemPriceRules(TtbTable& prices, TtbTable& items)
{
    prices.AddCalculatedField(QStringLiteral("Description"), TFieldType::ftString, 50);
    prices.PrepareFields();
    // The description is worked out from the item file and not stored; it stays empty while the
    // row has no item code or the item file is closed.
    prices.OnCalcFields = [&items](TDataSet& row) {
        const QString item = text(row, "itemcode").trimmed();
        row.FieldByName(QStringLiteral("Description"))
            .SetAsString(item.isEmpty() || !items.Active()
                    ? QString()
                    : items.Lookup(QStringLiteral("itemcode"), item, QStringLiteral("itemdescription"))
                          .toString()
                          .trimmed());
    };
    prices.FieldByName(QStringLiteral("itemcode")).OnValidate = [&prices, &items](TField& checked) {
        const QString code = checked.AsString().trimmed();
        if (code.isEmpty())
            return;
        if (!items.Locate(QStringLiteral("itemcode"), code, loCaseInsensitive))
            throw Exception(QStringLiteral("Item ") + code + QStringLiteral(" does not exist !"));
        const QString list = text(prices, "pricelistcode").trimmed();
        TtbTable onList(prices.Database());
        onList.SetTableName(prices.TableName());
        onList.Open();
        // A match is a conflict unless it is the very record being edited, so retyping a row's own
        // item code passes. For a new row, a match of list and item is enough.
        if (onList.Locate(QStringLiteral("pricelistcode;itemcode"), QVariantList { list, code }, loCaseInsensitive)
            && (prices.State() != TDataSetState::dsEdit
                || onList.GetBookmark().recordId != prices.GetBookmark().recordId)) {
            dialogs().warning(QStringLiteral("You already have item ") + code + QStringLiteral(" in the list."));
            DropRow(prices);
        }
    };
    prices.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "pricelistcode"))) {
            dialogs().error(QStringLiteral(
                "Pricelist Code cannot be blank.  Please select a pricelist before adding items and prices."));
            DropRow(row);
        }
        // A price without an item is one no look-up ever reads.
        if (blank(text(row, "itemcode")))
            throw Exception(QStringLiteral("Item code cannot be blank"));
    };
    // Catches a duplicate that the item check cannot see, such as one stored by another
    // workstation after the code was typed. Other errors leave action as it came.
    prices.OnPostError = [](TDataSet& row, const EDatabaseError& error, TDataAction& action) {
        if (error.status() != BtrieveStatus::DuplicateKey)
            return;
        dialogs().warning(QStringLiteral("A price already exists for this item"));
        row.Cancel();
        action = TDataAction::daAbort;
    };
}

void AttachClassDiscountRules(TtbTable& discounts, TtbTable& classes)
{
    discounts.PrepareFields();
    discounts.FieldByName(QStringLiteral("class")).OnValidate = [&classes](TField& checked) {
        const QString code = checked.AsString().trimmed();
        if (!code.isEmpty() && !classes.Locate(QStringLiteral("class"), code, loCaseInsensitive))
            throw Exception(QStringLiteral("Invalid Class"));
    };
    // The field check lets an empty class through, so the row without one is caught here, when it
    // is stored.
    discounts.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "class")))
            DropRow(row);
    };
}

QStringList PriceBaseCaptions(TtbDatabase& database)
{
    TtbTable captions(&database);
    OpenTableOn(captions, "sysdesc");
    captions.First();
    QStringList names;
    // An empty SYSDESC still gives four entries, all blank, because callers count on the position
    // of each caption.
    for (const char* field : { "icuser3", "icuser4", "icuser5", "icuser6" })
        names << (captions.IsEmpty() ? QString() : text(captions, field).trimmed());
    return names;
}

}
