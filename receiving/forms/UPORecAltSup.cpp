/*
 * Opens the shared alternate-vendor dialog on the receipt's add-ons, then replaces blank or long
 * outdated dates in the current one with today's.
 */
#include "receiving/forms/UPORecAltSup.h"

#include <QDate>

#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "receiving/PORecData.h"

TPORecAltSup::TPORecAltSup(PORecData& data, QWidget* parent)
    : TAltVendorAddonDialog(data.RecAddons, "altsupcode", parent)
{
    setObjectName(QStringLiteral("PORecAltSup"));
    setWindowTitle(QStringLiteral("Alternate Vendor Addon Setup"));
    const QDate today = QDate::currentDate();
    for (const char* name : { "altsupinvdate", "altsupacctdate" }) {
        TField& field = fieldaccess::fieldOf(addon_, name);
        const QDate date = field.AsDate();
        // daysTo is negative for a date still to come, so a future date stays, as does one exactly
        // 10000 days old.
        if (!date.isValid() || date.daysTo(today) > 10000)
            field.SetAsDate(today);
    }
}
