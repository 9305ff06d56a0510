#pragma once
// TAltSupplierAddon ("Alternate Vendor Addon Entry"): the vendor who bills
// the invoice's current add-on on an invoice of its own, with that vendor's
// invoice number and dates (the shared alternate-vendor dialog over
// APINADDCHG). The row's rules find the vendor as typed or in key form and
// date the vendor's invoice today (InvoiceAddons).

#include "data/host/forms/AltVendorAddonDialog.h"

class APInvData;

class TAltSupplierAddon final : public TAltVendorAddonDialog {
    Q_OBJECT
public:
    // Bound to the add-ons window's current row, put into edit.
    explicit TAltSupplierAddon(APInvData& data, QWidget* parent = nullptr);
};
