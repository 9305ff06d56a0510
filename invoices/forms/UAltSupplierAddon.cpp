/*
 * Fits the shared alternate-vendor dialog to the invoice's add-on rows, giving it a title and a
 * help topic for each entry box.
 */
#include "invoices/forms/UAltSupplierAddon.h"

#include "invoices/APInvData.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Help.h"

TAltSupplierAddon::TAltSupplierAddon(APInvData& data, QWidget* parent)
    : TAltVendorAddonDialog(data.APINAddons, "altsupplier", parent)
{
    setObjectName(QStringLiteral("AltSupplierAddon"));
    setWindowTitle(QStringLiteral("Alternate Vendor Addon Entry"));
    // The boxes come from the base class, whose constructor has already run.
    const std::pair<QWidget*, int> topics[] = { { Vendor, 1321 }, { InvoiceNo, 1485 }, { Amount, 1486 },
        { InvoiceDate, 1487 }, { AcctDate, 1488 } };
    for (const auto& [box, topic] : topics)
        box->setProperty("helpContext", topic);
    BindFocusedHelp(*this, 0);
}
