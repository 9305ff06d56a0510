/*
 * Hooks the checks of an item class onto the events of its table, so that they run whichever code
 * edits the record. A validation handler throws to refuse a value, and a change handler then
 * rewrites an accepted one in its stored form. Deletion first looks for an item that still uses
 * the class.
 */
#include "inventory/ItemClassRules.h"

#include "data/TableScope.h"
#include "inventory/SetupFieldRules.h"
#include "platform/db/FieldAccess.h"
#include "shell/ControlAccountRules.h"

namespace inventory {

using namespace setupfields;

// The text is tried as typed before its key form. Without a lookup table nothing can be found, so
// the account is refused.
QString FoundClassAccount(const QString& typed)
{
    const AccountLookup lookup = ControlAccountLookup();
    const QString key = ControlAccountKey(typed);
    if (lookup.table != nullptr) {
        if (hostHas(*lookup.table, lookup.keyField, typed))
            return typed;
        if (hostHas(*lookup.table, lookup.keyField, key))
            return key;
    }
    throw Exception((GLPresent ? QStringLiteral("Base Account ") : QStringLiteral(" Account "))
        + typed.trimmed() + QStringLiteral(" not found."));
}

// Both ends of the range are the same class, so only its items are walked. Codes B20, A15 and C01
// give A15; no items give an empty string, which the delete check takes as not in use.
QString ItemOfClass(TtbDatabase& database, const QString& itemClass)
{
    TtbTable items(&database);
    OpenTableOn(items, "itmmastr", "class");
    items.SetRange({ itemClass }, { itemClass });
    QString first;
    // Duplicates of the class key come in the order stored: the first by
    // item code is the one named.
    for (; !items.Eof(); items.Next()) {
        const QString code = fieldaccess::text(items, "itemcode").trimmed();
        if (first.isEmpty() || code < first)
            first = code;
    }
    return first;
}

QString ClassInUseMessage(const QString& item)
{
    return QStringLiteral("This class is currently assigned to an Item Code ") + item
        + QStringLiteral(" and cannot be deleted.");
}

void AttachItemClassRules(TtbTable& classes)
{
    // The fields must exist before FieldByName can hang handlers on them, also on a table that is
    // not open yet.
    classes.PrepareFields();
    TField& code = classes.FieldByName(QStringLiteral("class"));
    code.OnValidate = [](TField& checked) {
        const TDataSet& table = checked.DataSet();
        // A new record may take any code; only an edit of a stored one is held to its old code.
        if (table.State() != TDataSetState::dsEdit)
            return;
        const QString old = checked.OldValue().toString();
        // Case is ignored because the change handler puts the code in upper case: ab retyped as AB
        // passes, AC is refused. An old code that is blank may still be filled in.
        if (!blank(old) && old.trimmed().compare(checked.AsString().trimmed(), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("You can not change an item class code."));
    };
    code.OnChange = [](TField& changed) { storeReformatted(changed, changed.AsString().toUpper()); };

    for (const char* name : { "stockaccount", "revaccount", "costaccount" }) {
        TField& account = classes.FieldByName(QLatin1String(name));
        // A blank account is allowed. The returned form is not used here, only the exception that
        // refuses the value.
        account.OnValidate = [](TField& checked) {
            if (!blank(checked.AsString()))
                FoundClassAccount(checked.AsString());
        };
        account.OnChange
            = [](TField& changed) { storeReformatted(changed, ControlAccountKey(changed.AsString())); };
    }

    TField& taxGroup = classes.FieldByName(QStringLiteral("taxgroup"));
    taxGroup.OnValidate = [](TField& checked) { CheckTaxGroup(checked); };
    taxGroup.OnChange
        = [](TField& changed) { storeReformatted(changed, FormatTaxGroup(changed.AsString())); };

    // Throwing here stops the delete before the record is touched. The cast holds because the
    // handler is only ever attached to a TtbTable.
    classes.BeforeDelete = [](TDataSet& table) {
        const QString itemClass = fieldaccess::text(table, "class").trimmed();
        if (blank(itemClass))
            return;
        const QString item = ItemOfClass(*static_cast<TtbTable&>(table).Database(), itemClass);
        if (!item.isEmpty())
            throw Exception(ClassInUseMessage(item));
    };
    // Only a duplicate key is turned into a silent abort; other errors keep the action they came
    // with.
    classes.OnPostError = [](TDataSet&, const EDatabaseError& error, TDataAction& action) {
        if (error.status() == BtrieveStatus::DuplicateKey)
            action = TDataAction::daAbort;
    };
}

}
