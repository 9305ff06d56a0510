/*
 * Opens the item, unit and location tables that stock lines are looked up in, and hangs the
 * account handlers on the fields of a line table. An account is checked by its formatted form and
 * then stored in that form, so what the user types need not match the host's key form as long as
 * its formatted form exists there.
 */
#include "inventory/StockLineFields.h"

#include "data/TableScope.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "inventory/PhysicalPosting.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace inventory {

namespace {

    // Setting the key form runs the field's events once more, with nothing left to change.
    void keepKeyForm(TField& field)
    {
        const QString typed = field.AsString();
        if (IsBlank(typed))
            return;
        const QString formatted = FormatGLAccount(typed);
        if (formatted != typed)
            field.SetAsString(formatted);
    }

}

StockLineLookups::StockLineLookups(TtbDatabase& database)
    : Items(&database)
    , Units(&database)
    , Locations(&database)
{
    OpenTableOn(Items, "itmmastr", "itemcode");
    OpenTableOn(Units, "unitsofm", "itemcode;alternativeuom");
    OpenTableOn(Locations, "location", "location");
}

// On success Items stays on the found record, and the receipt rules read its stocking unit and
// most recent cost from there.
bool StockLineLookups::FindItem(const QString& item)
{
    Items.Refresh();
    return Items.FindKey({ item.trimmed() });
}

// A blank location passes here; a receipt line without one is refused when it is stored.
void StockLineLookups::CheckLocation(const QString& location)
{
    const QString code = location.trimmed();
    if (!code.isEmpty() && !Locations.FindKey({ code }))
        throw Exception(QStringLiteral("Invalid Location"));
}

void AttachLineAccountRules(TDataSet& lines, bool intercompanyKeyForm)
{
    const std::pair<const char*, const char*> checked[]
        = { { "debitac", "Invalid Debit Account." }, { "creditac", "Invalid Credit Account." } };
    for (const auto& [name, refusal] : checked) {
        TField& field = lines.FieldByName(QLatin1String(name));
        // The message is captured as a string of its own because the handler runs after this
        // function has returned. A blank account passes, so a line can stand without accounts
        // until the defaults fill them.
        field.OnValidate = [message = QString::fromLatin1(refusal)](TField& account) {
            const QString typed = account.AsString();
            if (!IsBlank(typed) && !HostGLAccountExists(FormatGLAccount(typed)))
                throw Exception(message);
        };
        field.OnChange = keepKeyForm;
    }
    if (intercompanyKeyForm)
        for (const char* name : { "icdebitac", "iccreditac" })
            lines.FieldByName(QLatin1String(name)).OnChange = keepKeyForm;
}

}
